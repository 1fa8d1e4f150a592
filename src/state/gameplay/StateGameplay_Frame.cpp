// One frame of ordinary play (game kinds 0, 5, 6, 8, 9 and 11): the phase machine from the end
// of loading through the server's start, the intro, the chart and the song to the result
// screen, and the song end that opens it.
//
// Phases: 0 loading, 1 waiting for the note block, 2 waiting for the start, 3 intro, 4 chart
// before the music, 5 playing, 6 replay view, 7 leaving without dancers. The end of the chart
// does not change the phase: the song end opens the result screen in phase 5.

#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_local.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Effects.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Modes.h"
#include "state/gameplay/StateGameplay_Screen.h"

#include <algorithm>

#include "2DControl/CtlEventSink.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "dialog/IUIHost.h"
#include "dialog/partner/PartnerGameDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/FriendNameList.h"
#include "net/MsgIds.h"
#include "note/NoteBoard.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "system/BillboardSet.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/CameraMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

constexpr uint16_t kChartEnded      = 5;
// The monster's dance: its first group, and the last before it goes round again.
constexpr uint32_t kMonsterFirstGroup = 4;
constexpr uint32_t kMonsterLastGroup  = 50;
constexpr int32_t  kSoundCountRoll  = 84;

bool Passed(uint32_t now, uint32_t stamp, uint32_t interval) {
    return now - stamp >= interval;
}

// Hides each named control of the screen whose condition holds.
void HideWhere(CPlayScreen& screen, std::initializer_list<std::pair<const char*, bool>> controls) {
    for (const auto& [name, hide] : controls) {
        if (Ctl2D::CCtlEventSink* const control = hide ? screen.Control(name) : nullptr) {
            control->Show(false);
        }
    }
}

}  // namespace

std::optional<size_t> PlayFaceOffRival(const std::vector<uint32_t>& scores, size_t leader) {
    if (leader >= scores.size()) {
        return std::nullopt;
    }
    std::optional<size_t> rival;
    for (size_t i = 0; i < scores.size(); ++i) {
        if (i != leader && scores[i] < scores[leader] && (!rival || scores[i] < scores[*rival])) {
            rival = i;
        }
    }
    if (!rival) {
        return std::nullopt;
    }
    // Two dancers sharing the lowest score: nobody is singled out.
    for (size_t i = 0; i < scores.size(); ++i) {
        if (i != *rival && i != leader && scores[i] == scores[*rival]) {
            return std::nullopt;
        }
    }
    return rival;
}

bool PlayLevelTaskPasses(const PlayLevelTask& t) {
    const uint32_t all  = t.counts[0] + t.counts[1] + t.counts[2] + t.counts[3];
    const uint32_t hits = t.counts[0] + t.counts[1];
    // Rates in whole percent, compared without rounding up: 199 of 200 is not 100.
    const auto rateAtLeast = [all](uint32_t part, uint32_t percent) {
        return all > 0 && uint64_t(part) * 100 >= uint64_t(percent) * all;
    };
    const bool perfectHits = all > 0 && hits == all;
    const uint32_t lv = t.songLevel;
    switch (t.level) {
        case 3: return lv >= 3 && t.maxCombo >= 50;
        case 5: return t.gameKind == 0 && t.teamLayout != 0 && t.maxCombo >= 50;
        case 7: return t.gameKind == 2 && t.friendsAdded > 0;
        case 9: return t.cabinetItems >= 4;
        case 11: return lv >= 5 && t.maxCombo >= 100;
        case 13: return PlayRoundKind(t.gameKind);
        case 15: return t.keyMode == 5 && rateAtLeast(hits, 80);
        case 17: return lv >= 6 && t.maxCombo >= 100;
        case 19: return lv >= 7 && t.counts[3] <= 20;
        case 22: return lv >= 3 && t.keyMode == 2 && t.maxCombo >= 50;
        case 24: return lv >= 8 && t.maxCombo >= 200;
        case 29: return lv >= 5 && t.speedIndex == 5;
        case 34: return lv >= 6 && t.speedIndex == 5;
        case 39: return lv >= 7 && t.speedIndex == 0;
        case 41: return lv >= 6 && t.counts[3] <= 3;
        case 44: return lv >= 7 && rateAtLeast(hits, 98);
        case 49: return lv >= 8 && rateAtLeast(t.counts[0], 90);
        case 54: return lv >= 9 && rateAtLeast(t.counts[0], 90);
        case 59: return lv >= 10 && t.maxCombo >= 400;
        case 64: return lv >= 11 && t.maxCombo >= 600;
        case 69: return lv >= 11 && t.speedIndex == 6;
        case 74: return lv >= 12 && t.speedIndex == 6;
        case 79: return lv >= 9 && t.speedIndex == 7 && perfectHits;
        case 84: return lv >= 10 && t.speedIndex == 7 && perfectHits;
        case 89: return lv >= 11 && t.speedIndex == 7 && perfectHits;
        case 94: return lv >= 12 && t.speedIndex == 7 && perfectHits;
        case 98: return lv >= 13 && t.speedIndex == 7 && perfectHits;
        default: return true;
    }
}

std::vector<uint8_t> PlaySmallBodySlots(const std::array<uint8_t, PLAY_SEATS + 1>& seatSlot,
                                        const std::array<bool, PLAY_SEATS>&     smallBody) {
    std::vector<uint8_t> slots;
    for (size_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (smallBody[seat] && seatSlot[seat] < PLAY_SEATS) {
            slots.push_back(seatSlot[seat]);
        }
    }
    return slots;
}

void ScaleSmallBodyDancers(const CPlaySession& session) {
    if (g_pRoomData == nullptr) {
        return;
    }
    std::array<bool, PLAY_SEATS> small{};
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        small[seat] = player != nullptr && player->statusItems[2] != 0;
    }
    for (const uint8_t slot : PlaySmallBodySlots(session.seatSlot, small)) {
        const CDancer* const dancer = session.slots[slot].get();
        if (dancer != nullptr && dancer->GetModel() != nullptr) {
            dancer->GetModel()->SetScale(0.5f, 0.5f, 0.5f);
        }
    }
}

// A song that is still loading long after it should have finished: the player is told and
// taken back to the room, which waits for the loader before it comes.
void CStateGameplay::LoadTimeOut() {
    if (m_loadTimedOut || Now() - m_loaderStart <= PLAY_LOAD_LIMIT_MS) {
        return;
    }
    m_loadTimedOut = true;
    MRV_LOG_ERROR("the song is still loading after %u s; back to the room",
                  PLAY_LOAD_LIMIT_MS / 1000);
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 1, 0, 0);
        UI()->SetMessageString(Gbk("歌曲载入时间过长，返回房间。"));
    }
    Request(PLAY_STATE_ROOM);
}

int32_t CStateGameplay::StepNormalPlay() {
    CPlaySession& s = *m_session;
    // The song information once the mode's logo has run, and the second start effect after it.
    m_intro->StepSongInfo(Now());
    m_intro->StepStartEffects(Now());
    if (s.phase == PLAY_PHASE_LOADING) {
        if (const int32_t busy = PollPlayLoading(); busy != 0) {
            LoadTimeOut();
            return busy;
        }
        PhaseZero();
        if (s.phase == PLAY_PHASE_LEAVING) {
            return 0;
        }
    }
    if (s.phase == PLAY_PHASE_NOTE_BLOCK && m_sel.keyMode == 2) {
        if (s.keyMusicReady) {
            s.phase = PLAY_PHASE_WAIT_START;
            s.SendPlayReady();
        }
        DrawLoadingPicture(0, 1, 4);
        return 0;
    }
    StepScreen();
    StepMilestones();
    if (m_notesShow != nullptr) {
        // A show-time period plays on the show-time field, which starts afresh each period; the
        // first field comes back when the period ends.
        const bool live   = s.phase < PLAY_PHASE_OVER;
        const bool period = m_showTimeNotesShow != nullptr && s.rules.showTimeActive;
        m_notesShow->Show(live && !period);
        if (m_showTimeNotesShow != nullptr) {
            if (live && period && !m_showTimeNotesShow->IsShownFlag()) {
                m_showTimeNotesShow->ResetEffects();
            }
            m_showTimeNotesShow->Show(live && period);
        }
    }
    if (m_partnerGameDlg) {
        RunPartnerGame();
        if (!m_partnerGameDlg || m_partnerGameDlg->IsClosed()) {
            return 0;
        }
    }
    // The results run over the song: the stage, the dancers and the song's time go on behind
    // them until they are closed.
    if (m_result) {
        RunResult();
        if (!m_result || m_result->IsFinished()) {
            return 0;
        }
    }
    if (m_stage) {
        m_stage->Update();
    }
    s.StepHandTrails();
    if (!s.giftRevealA && !s.giftRevealB) {
        StepSongEnd();
    }
    // The replay behind the results has begun: the song is over.
    if (s.replayPlaying && s.phase == PLAY_PHASE_PLAYING) {
        s.phase = PLAY_PHASE_OVER;
    }
    switch (s.phase) {
        case PLAY_PHASE_WAIT_START:
            DrawLoadingPicture(0, 1, 4);
            return 0;
        case PLAY_PHASE_INTRO:
            StepIntro();
            break;
        case PLAY_PHASE_CHART:
            MusicStart();
            break;
        case PLAY_PHASE_PLAYING:
            Playing();
            m_intro->StepWing(Now());
            break;
        default:
            break;
    }
    if (s.phase >= PLAY_PHASE_CHART) {
        BoardAndSongEnd();
    }
    if (s.phase == PLAY_PHASE_OVER) {
        ReplayAfterSong();
    }
    if (!s.replayPlaying) {
        s.RefreshRankPanel();
        s.rules.StepKnockOuts();
        s.UpdateStage();
        FollowDancer();
    } else {
        // A GAME OVER's pictures run to their end over the replay that follows it at once.
        s.rules.StepKnockOuts();
    }
    // The leave answer's fade: the next state once the screen is black. A certification
    // always ends in the hall, which then knows the challenge was danced.
    if (s.nextState != 0 && !m_requested && m_room.partnerGame == 0) {
        const bool black = UI() == nullptr || (UI()->IsFading() && UI()->IsFadeDone());
        if (black && (m_room.bytes.subKind != 3 || s.hallReady)) {
            if (m_room.bytes.subKind == 3) {
                s.nextState = PLAY_STATE_HALL;
                if (g_pAngelBadgeMgr != nullptr) {
                    g_pAngelBadgeMgr->returned = 1;
                }
            }
            Request(s.nextState);
        }
    }
    // Reminder sounds, once each, past their second.
    const uint32_t seconds = (Now() - m_reminderBase) / 1000;
    for (size_t i = 0; i < m_reminders.size(); ++i) {
        const uint32_t bound = i == 0 ? PLAY_REMINDER_FIRST : PLAY_REMINDER_SECOND;
        if (m_reminders[i] > bound && seconds > m_reminders[i]) {
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySE(PLAY_SOUND_REMINDER, 0, 0);
            }
            m_reminders[i] = PLAY_NO_REMINDER;
        }
    }
    return 0;
}

// The replay after the song: the time stands at the song's length, and what the song showed
// of its modes goes; the player's pet says goodbye once.
void CStateGameplay::ReplayAfterSong() {
    CPlaySession& s = *m_session;
    if (m_screen) {
        m_screen->ShowSongTime(m_screen->GetSetup().songSeconds);
        HideWhere(*m_screen, {{"DrumSpace", m_sel.keyMode == 4},
                              {"itemavtar", m_sel.gameKind == 5},
                              {"space", m_sel.showTime == 1},
                              {"PetShow", true},
                              {"Key_shift", m_room.bytes.subKind == 4},
                              {"NVM_RING", m_sel.keyMode == 6 || PlainRoom()}});
    }
    if (m_room.bytes.subKind == 4 && m_screenEffects) {
        m_screenEffects->RemoveLeanEffects();
    }
    if (m_afterSongBegun) {
        return;
    }
    m_afterSongBegun = true;
    // The item attacks' marks on the note field: nothing times them out any more.
    if (m_board) {
        if (const CDancer* const local = s.rules.dancer; local != nullptr && local->activeItem != 0) {
            m_board->StopItemEffect(local->activeItem);
        }
        if (s.items.defenceStart != 0) {
            m_board->StopItemEffect(PLAY_ITEM_DEFENCE);
        }
    }
    HidePetShowForEnd();  // the pet's goodbye, once a game
}

// The life gauge and its glowing tip, which rides the gauge's end: a hunter's own gauge in the
// hunt. Out of life, the tip goes; a full gauge shows its full mark.
void CStateGameplay::StepLifeGauge() {
    const CDancer* const dancer = m_session->rules.dancer;
    if (dancer == nullptr || !m_screen) {
        return;
    }
    const bool hunt   = m_room.bytes.subKind == 2;
    const auto bar    = dynamic_cast<Ctl2D::CCtlProgressBar*>(
        m_screen->Control(hunt ? "MonsterMyhp_progress" : "myhp_progress"));
    const auto tip    = dynamic_cast<Ctl2D::CCtlProgressBar*>(
        m_screen->Control(hunt ? "MonsterMyhpEft_Progress" : "HpEft_Progress"));
    const int32_t life = dancer->life;
    if (bar != nullptr && m_sel.gameKind != 1) {
        bar->SetPos(life);
    }
    if (dancer->IsDown()) {
        if (tip != nullptr && m_sel.gameKind != 1 && !hunt) {
            tip->Show(false);
        }
    } else if (bar != nullptr && tip != nullptr && tip->GetWidth() > 0) {
        // It stays within the gauge: a tip as wide as its gauge rides on its fill alone.
        const float end  = bar->m_x + float((life + 150) * bar->GetWidth() / 1150) + 14.0f -
                           float(tip->GetWidth());
        const float last = bar->m_x + float(std::max(bar->GetWidth() - tip->GetWidth(), 0));
        tip->m_x         = std::clamp(end, bar->m_x, last);
        tip->SetPos((tip->GetMax() - tip->GetMin()) * 14 / tip->GetWidth() + life);
    }
    const uint8_t sub = m_room.bytes.subKind;
    if (sub != 1 && sub != 2 && sub != 3) {
        if (Ctl2D::CCtlEventSink* const full = m_screen->Control("MyFullHp")) {
            full->Show(life >= 1000);
        }
    }
}

// The stage cameras look at the local dancer; a spectator's, and a knocked-out player's, at the
// dancer in front.
void CStateGameplay::FollowDancer() {
    const CPlaySession&  s      = *m_session;
    const CDancer*       dancer = s.rules.dancer;
    if (s.rules.spectator || dancer == nullptr || dancer->IsDown()) {
        dancer = s.DancerAtSeat(s.leaders.seats[0]);
    }
    if (dancer != nullptr && g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_offset = dancer->basePosition;
    }
}

void BindPlayMarks(CNewNote& note, CPlaySession& session) {
    CPlaySession* const s = &session;
    note.m_onPetMarkHit.Add(NewDelegateFn<int32_t*>([s](int32_t*) { s->OnCookieMark(); }));
    const std::array<std::pair<CDelegateList<int32_t*>*, uint16_t>, 4> reports{{
        {&note.m_onMark1Hit, MSG_PLAY_BONUS_B},
        {&note.m_onMark2Hit, MSG_PLAY_BONUS_C},
        {&note.m_onMark3Hit, MSG_PLAY_BONUS_D},
        {&note.m_onMark4Hit, MSG_PLAY_BONUS_F},
    }};
    for (const auto& [list, id] : reports) {
        list->Add(NewDelegateFn<int32_t*>([s, id = id](int32_t*) { s->OnBonusMark(id); }));
    }
    note.m_onMark5Hit.Add(NewDelegateFn<int32_t*>([s](int32_t* value) {
        s->OnBonusMarkG(value != nullptr ? static_cast<uint8_t>(*value) : 0);
    }));
}

void CStateGameplay::PhaseZero() {
    CPlaySession& s = *m_session;
    uint32_t players = 0;
    for (const bool seated : m_room.seated) {
        players += seated ? 1 : 0;
    }
    s.rules.playerCount = players;
    if (players == 0 && m_room.emptyLeave != 0) {
        s.phase = PLAY_PHASE_LEAVING;
        Request(PLAY_STATE_HALL);
        return;
    }
    if (m_setup) {
        m_setup();
    }
    if (m_loverFailed) {
        // Couples need two, four or six players: the song ends here for this client.
        CMsg msg(MSG_PLAY_DANCE_END);
        PlayWrite<uint8_t>(msg, 1);
        PlayWrite<uint8_t>(msg, 0);
        Send(msg, 1);
        s.phase = PLAY_PHASE_LEAVING;
        return;
    }
    // The note engine's events, the play screen's among them.
    if (m_board) {
        CNewNote* const note = m_board->GetNote();
        note->m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([this](SGradeRecord* record) {
            uint8_t grade = static_cast<uint8_t>(record->grade);
            m_session->rules.OnJudgement(&grade);
            record->grade = grade;
        }));
        note->m_onStartMarker.Add(
            NewDelegateFn<int32_t, CNewNote*>([this](int32_t, CNewNote*) { m_session->OnMusicStart(); }));
        note->m_onBubble.Add(NewDelegateFn<int32_t>([this](int32_t n) { m_session->OnBubble(n); }));
        note->m_onItemNote.Add(NewDelegateFn<int32_t>([this](int32_t column) { OnItemNote(column); }));
        // The new-lean boards call for a move with their sound.
        if (m_room.bytes.subKind == 4) {
            note->m_onLeanEvent.Add(NewDelegateFn<int32_t>([this](int32_t event) {
                if (event == CNewNote::LEAN_REQUESTED) {
                    m_session->rules.Sound(PLAY_SOUND_LEAN);
                }
            }));
        }
        // Move-up segments end on the level lane; the report's level shows on the key panel.
        note->m_onMoveUpLane6.Add(NewDelegateFn<int32_t, int32_t>([this](int32_t segment, int32_t grade) {
            CPlayRules& rules = m_session->rules;
            rules.OnSegmentEnd(segment, static_cast<uint8_t>(grade));
            if (m_board && rules.room.keyMode == 3) {
                m_board->GetNote()->SetMoveUpLevel(rules.moveUpLevel);
            }
        }));
        BindPlayMarks(*note, *m_session);
        WireScreenToNotes();
        BuildPlayNotesShow();
    }
    if (m_sequence && s.sequence == nullptr) {
        s.sequence = m_sequence.get();
    }
    if (s.sequence != nullptr) {
        s.groupLength = static_cast<uint32_t>(float(s.sequence->GetGroupBeatCount(s.groupIndex)) * s.beatLength);
    }
    if (m_monsterSequence) {
        m_monsterGroupLength =
            m_monsterSequence->GetGroupBeatCount(m_monsterGroup) * m_monsterBeatLength;
    }
    s.phase = m_sel.keyMode == 2 ? PLAY_PHASE_NOTE_BLOCK : PLAY_PHASE_WAIT_START;
    s.SendPlayReady();
}

// The row is the local player's rank as the panel last had it; a spectator takes no item.
void CStateGameplay::OnItemNote(int32_t column) {
    const uint8_t slot = m_session->seatSlot[PLAY_SEATS];
    if (!m_board || slot >= PLAY_SEATS) {
        return;
    }
    m_board->GetNote()->PutItem(m_session->ranking.slotRanks[slot], column);
}

void CStateGameplay::StepIntro() {
    m_intro->Step(ServerNow(), Now());
}

void CStateGameplay::MusicStart() {
    CPlaySession& s = *m_session;
    if (!s.musicStarted) {
        return;
    }
    s.phase      = PLAY_PHASE_PLAYING;
    s.groupTimer = Now();
    m_beatTimer  = s.groupTimer;
    if (m_room.bytes.subKind == 2) {
        m_monsterGroup = kMonsterFirstGroup;
        StartMonsterGroup();
        ++m_monsterGroup;  // danced once, as every group up to the last
    }
    if (s.sequence == nullptr || s.groupIndex >= s.sequence->GetGroupCount()) {
        return;
    }
    const CDanceGroup* const group    = s.sequence->GetGroup(s.groupIndex);
    const float              duration = s.sequence->GetGroupDuration(s.groupIndex);
    for (uint32_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = s.slots[slot].get();
        if (dancer == nullptr) {
            continue;
        }
        dancer->SetDanceGroup(group, duration);
        dancer->StepDance();
        // A pet room's companion dances its own sequence for the length of the song's group.
        const PlayCompanionDance& pet = s.companions[slot];
        if (m_sel.gameKind == 6 && dancer->GetCompanion() != nullptr && pet.sequence != nullptr &&
            pet.groupIndex < pet.sequence->GetGroupCount()) {
            dancer->SetCompanionDanceGroup(pet.sequence->GetGroup(pet.groupIndex), duration);
            dancer->StepCompanionDance();
        }
    }
}

// The monster's group at its index, for that group's length.
void CStateGameplay::StartMonsterGroup() {
    if (m_monster == nullptr || !m_monsterSequence) {
        return;
    }
    const CDanceGroup* const group = m_monsterSequence->GetGroup(m_monsterGroup);
    if (group == nullptr) {
        return;
    }
    m_monster->SetCompanionDanceGroup(group, m_monsterSequence->GetGroupDuration(m_monsterGroup));
    m_monster->StepCompanionDance();
}

// Once a motion of the monster ends (a hit's or a group's), it dances its next group: groups 4
// to 50 once, then 5 to 50 over and over. A caught or defeated monster dances no more.
void CStateGameplay::StepMonsterDance(uint32_t now) {
    CPlaySession& s = *m_session;
    if (m_room.bytes.subKind != 2 || m_monster == nullptr || !m_monsterSequence ||
        m_monster->GetCompanion() == nullptr || s.huntState.state != 0 ||
        m_monster->GetCompanion()->GetHierarchy() == nullptr) {
        return;
    }
    const CMotionPlayer* const player = m_monster->GetCompanion()->GetHierarchy()->GetMotionPlayer();
    if (player != nullptr && player->IsPlaying()) {
        return;
    }
    StartMonsterGroup();
    m_monsterGroup = m_monsterGroup > kMonsterLastGroup - 1 ? kMonsterFirstGroup + 1
                                                            : m_monsterGroup + 1;
    s.huntState.blink = false;
    if (m_monster->GetCompanion() != nullptr) {
        m_monster->GetCompanion()->ClearTint();
    }
    s.huntState.tinted  = false;
    m_monsterDanceStamp = now;
}

void CStateGameplay::Playing() {
    CPlaySession& s   = *m_session;
    const uint32_t now = Now();
    if (m_playStampPending) {
        m_playStamp        = now;
        m_playStampPending = false;
    }
    ScaleSmallBodies();
    StepMonsterDance(now);
    const uint8_t kind = m_sel.gameKind;
    if (!s.rules.spectator && kind != 5 && m_sel.showTime == 0 && m_sel.keyMode != 3 &&
        m_sel.keyMode != 4 && m_sel.keyMode != 6) {
        StepLifeGauge();
    }
    s.StepSeatPowerDances();
    if (m_screen) {
        m_screen->ShowSongTime(SongRemainingSeconds(now));
    }
    if (m_sel.keyMode == 3) {
        // Move-up dances beat by beat and reports its segments, never its groups.
        const auto beat = static_cast<uint32_t>(s.beatLength);
        if (beat != 0 && Passed(now, m_beatTimer, beat)) {
            m_beatTimer = now;
            s.OnMoveUpBeat();
        }
        return;
    }
    // A group without a length would end every frame: it never ends instead.
    if (s.groupLength == 0 || !Passed(now, s.groupTimer, s.groupLength)) {
        return;
    }
    s.groupTimer = now;
    if (m_timeBasePending && !s.rules.spectator) {
        if (m_recorder) {
            m_recorder->SetTimeBase(now - s.playStart);
        }
        m_timeBasePending = false;
    }
    s.OnGroupBoundary();
}

void CStateGameplay::ScaleSmallBodies() {
    if (g_pRoomData == nullptr || m_endScene) {
        return;
    }
    ScaleSmallBodyDancers(*m_session);
}

// The key-music play counts its own time; the others ask the music.
int32_t CStateGameplay::SongRemainingSeconds(uint32_t now) const {
    if (m_room.bytes.keyMode == 6) {
        const int32_t length    = m_screen ? m_screen->GetSetup().songSeconds : 0;
        const int32_t remaining = length - static_cast<int32_t>((now - m_playStamp) / 1000);
        return remaining < 0 ? length : remaining;
    }
    return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSongRemaining() : 0;
}

void CStateGameplay::BoardAndSongEnd() {
    if (!m_board) {
        return;
    }
    m_board->Update(1);
    CNewNote* const note = m_board->GetNote();
    m_session->rules.noteCombo = static_cast<int32_t>(m_session->rules.dancer != nullptr
                                                          ? m_session->rules.dancer->count
                                                          : 0);
    if (note->GetPlayPhase() != kChartEnded) {
        return;
    }
    if (!m_songEnded) {
        HandOffSongEnd();
    }
    // The chart is over: the hunt's monster gauge and the key-music life panel go with it.
    if (m_screen) {
        const bool hunt = m_room.bytes.subKind == 2, keyMusic = m_room.bytes.channelMode == 2;
        HideWhere(*m_screen, {{"WinMonsterHp", hunt},
                              {"NUVOHpBack", keyMusic},
                              {"NUVOhp_progress", keyMusic},
                              {"myNUVOscore", keyMusic},
                              {"NUVOFullHp", keyMusic}});
    }
}

// --- song end ------------------------------------------------------------------------------

void CStateGameplay::HandOffSongEnd() {
    if (m_songEndState == 0) {
        m_songEnded   = true;
        m_songEndStep = 1;
        // Show time's bonus rolls into the energy score as the stage winds down.
        if (m_sel.showTime == 1 && m_screen && m_screen->RollEnergyBonusIn()) {
            PlaySound(kSoundCountRoll);
        }
    } else if (m_songEndState == 3) {
        m_songEnded = true;
        if (m_session->rules.spectator && g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlayBGM(-1, 1);
        }
        OpenResultDialog();
    }
}

void CStateGameplay::StepSongEnd() {
    if (m_sel.gameKind == 2) {
        // The couples' own end: their motions, the love test and the photos come first.
        if (m_songEndStep == 1) {
            m_songEndStep  = 0;
            m_loverEndStep = 1;
        }
        return;
    }
    CPlaySession& s = *m_session;
    switch (m_songEndStep) {
        case 1:
            if (s.rules.spectator && g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayBGM(-1, 1);
            }
            m_songEndStep = 4;
            if (m_sel.gameKind == 5 && m_screen) {
                playscreen::Show(m_screen->Control("itemtimer"), false);
            }
            RemoveLeanMarks();
            // The room stands the face-off for the song: the wait starts now.
            m_faceOff     = true;
            m_faceOffTime = Now();
            BeginFaceOff();
            break;
        case 4:
            if (StepSongEndWait()) {
                m_songEndStep = 5;
                PoseSongEnd();
            }
            break;
        case 5:
            if (StepEndPoses()) {
                m_songEndStep = 6;
            }
            break;
        case 6:
            if (g_pCameraMgr != nullptr) {
                const bool freeView = g_pGameConfig == nullptr || g_pGameConfig->GetViewFixed() == 0;
                if (m_faceOff) {
                    g_pCameraMgr->StopListC();
                } else if (m_sel.gameKind == 5 && freeView) {
                    g_pCameraMgr->StopListB();
                }
            }
            m_songEndStep = 0;
            OpenResultDialog();
            break;
        default:
            break;
    }
}

bool CStateGameplay::CheckLevelTask() const {
    const CDancer* const local = m_session->rules.dancer;
    if (local == nullptr) {
        return false;
    }
    PlayLevelTask task;
    const CPlayerInfo* const own = g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(m_room.ownSeat) : nullptr;
    task.level      = own != nullptr ? own->level : 0;
    task.songLevel  = m_songLevel;
    task.gameKind   = m_sel.gameKind;
    task.keyMode    = m_sel.keyMode;
    task.teamLayout = m_room.teamLayout;
    task.speedIndex = m_room.speedIndex;
    task.maxCombo   = local->peak;
    task.counts     = {local->perfect, local->cool, local->bad, local->miss};
    if (g_pPlayerInfoMgr != nullptr) {
        task.friendsAdded = g_pPlayerInfoMgr->m_friendsAdded;
        task.cabinetItems = g_pPlayerInfoMgr->m_cabinetCount;
    }
    return PlayLevelTaskPasses(task);
}

void CStateGameplay::OpenResultDialog() {
    CPlaySession& s = *m_session;
    const bool passed = CheckLevelTask();
    uint8_t    special = 0;
    const auto& sc     = s.rules.specialCounts;
    const uint32_t specialAll = sc[0] + sc[1] + sc[2] + sc[3];
    if (PlainRoom() && m_room.familyBattle == 0 && specialAll != 0) {
        special = static_cast<uint8_t>(sc[0] * 100 / specialAll);
    }
    const bool gamePhase3 = g_pRoomData != nullptr && g_pRoomData->GetGamePhase() == 3;
    if (!gamePhase3) {
        CMsg msg(MSG_PLAY_SONG_END);
        PlayWrite<uint32_t>(msg, s.bonusCounter);
        Send(msg, 0);
    }
    m_result = std::make_unique<CStatisticDlg>(m_sel.gameKind, passed ? 1 : 0, 0,
                                               m_ownFamily ? 1 : 0,
                                               s.bonusCounter, special);
    s.bonusCounter = 0;
    StatisRoom room;
    if (g_pRoomData != nullptr) {
        room = StatisRoomOf(*g_pRoomData, m_room.ownSeat < PLAY_SEATS ? m_room.names[m_room.ownSeat] : "");
    }
    room.gameKind     = m_room.bytes.gameKind;
    room.keyMode      = m_sel.keyMode;
    room.showTime     = m_sel.showTime;
    room.subKind      = m_room.bytes.subKind;
    room.familyBattle = m_room.familyBattle;
    room.teamPlay     = m_room.teamLayout;
    room.festiveKind  = m_room.festiveKind;
    if (s.actPrizes != nullptr) {
        room.activityPrizes = s.actPrizes->pending;  // the balloons of the own row
    }
    m_result->SetRoom(room);
    if (m_room.festiveKind != 0) {
        const CPlayerInfo* const local =
            m_room.ownSeat < PLAY_SEATS ? m_room.players[m_room.ownSeat].get() : nullptr;
        m_result->SetGiftStock(
            PlayGiftStockOf(local, g_pMyItemList != nullptr ? g_pMyItemList->items
                                                             : std::vector<CMyItem>{}));
    }
    if (m_clock) {
        m_result->SetClock(m_clock);
    }
    if (m_screenEffects) {
        m_screenEffects->RemoveFriendEffects();
    }
    if (m_screen) {
        playscreen::Show(m_screen->Control("win2"), false);
    }
    if (m_intro) {
        m_intro->ReleaseWing();
    }
    m_result->SetSpectatorFlag(s.rules.spectator ? 1 : 0);
    if (m_board) {
        m_result->SetNoteTotal(static_cast<uint32_t>(m_board->GetNote()->GetNoteCount()));
    }
    s.rules.resultOpen = true;
    s.hooks.resultDialog = [this](CMsg& msg) { HandMessageToResult(msg); };
    StopKeyPressCount();  // the result rows report what the song's keys counted
}

void CStateGameplay::RunResult() {
    m_result->Run();
    if (!m_resultRan) {
        m_resultRan = true;
        if (m_earlyResults) {
            CMsg early = std::move(*m_earlyResults);
            m_earlyResults.reset();
            HandMessageToResult(early);
        }
    }
    if (!m_result->IsFinished()) {
        return;
    }
    if (m_room.partnerGame != 0 && !m_partnerPlayed) {
        // A partner song ends in the cup game, which names the next state itself.
        if (m_result->GetSaveReplay() != 0 && !m_session->rules.spectator && m_recorder) {
            m_recorder->Save(ReplayFolder());
        }
        const uint8_t win             = m_result->GetWinFlag();
        m_session->hooks.resultDialog = nullptr;
        m_result.reset();
        m_partnerGameDlg = std::make_unique<CPartnerGameDlg>(win);
        if (UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        if (g_pRoomData != nullptr) {
            g_pRoomData->m_resultsReceived = 1;
        }
        CPartnerGameDlg* const game    = m_partnerGameDlg.get();
        m_session->hooks.partnerDialog = [game](CMsg& msg) { game->OnMsg(&msg); };
        return;
    }
    const bool black = UI() == nullptr || (UI()->IsFading() && UI()->IsFadeDone());
    if (!black || m_requested) {
        return;
    }
    int32_t next = m_result->GetNextState();
    // A certification song always ends in the hall, which then names the gift of a pass.
    if (m_room.bytes.subKind == 3) {
        next = PLAY_STATE_HALL;
        if (g_pAngelBadgeMgr != nullptr) {
            g_pAngelBadgeMgr->returned = 1;
        }
    }
    if (!m_room.hallReturned) {
        next = PLAY_STATE_HALL;
        if (g_pRoomData != nullptr) {
            m_room.hallReturned = true;
        }
    }
    // The result's save button asks for the replay; a spectator has no game of its own.
    if (m_result->GetSaveReplay() != 0 && !m_session->rules.spectator && m_recorder) {
        m_recorder->Save(ReplayFolder());
    }
    m_session->hooks.resultDialog = nullptr;
    m_result.reset();
    Request(next);
}

void CStateGameplay::RunPartnerGame() {
    m_partnerGameDlg->Run();
    if (!m_partnerGameDlg->IsClosed() || m_requested) {
        return;
    }
    const bool black =
        UI() == nullptr || (UI()->IsFading() && UI()->IsFadeDone());
    if (!black) {
        return;
    }
    const int32_t next             = m_partnerGameDlg->GetNextState();
    m_session->hooks.partnerDialog = nullptr;
    m_partnerGameDlg.reset();
    Request(next);
}
