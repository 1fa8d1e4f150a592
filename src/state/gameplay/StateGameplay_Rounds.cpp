// The round kinds' frame: the rounds' dances and charts, the setup of the two sides, each
// round's intro on the server's moment, the round's dance with its group reports, the change of
// round the server asks for, and the finale from the winning side's walk to the result screen.

#include <algorithm>
#include <cstring>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarModel.h"
#include "avatar/DanceSequence.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/gameplay/TurnPlateDlg.h"
#include "dialog/statis/StatisticDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/MsgIds.h"
#include "note/CtlNotesShow.h"
#include "note/NoteBoard.h"
#include "note/NoteContainer.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Intro.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "world/StageScene.h"

namespace {

// StopRoundChart writes this play phase into an engine, and RoundStep reads it from the current
// board to take the chart as over. A stopped chart and one that ended by itself therefore go on to
// the round's result or the finale by the same path.
constexpr uint8_t  kRoundChartEnded = 5;
// Indexed with endStep - 7, so steps 7, 8 and 9 must keep consecutive numbers in this order. Step
// 8 reads entry 1 and waits 3000 ms. From the timer set in step 5 to leaving step 9, the three
// waits add up to 5700 ms.
constexpr uint32_t kPunishWaitMs[]  = {2000, 3000, 700};  // steps 7, 8, 9
// Finale step 2 runs its body at this pace, measured on m_finaleTimer. The turn plate's arrival is
// tested in that body too, so it can be noticed up to this long after it came.
constexpr uint32_t kDrawEveryMs     = 3000;
constexpr int32_t  kSoundFinale     = 26;

// Unsigned subtraction keeps the result right across the clock's wrap: a stamp of 0xFFFFFF00 and a
// now of 0x00000100 give 0x200, which is 512 ms. The stamp must not lie after now, or the
// difference becomes huge and counts as elapsed.
bool RoundElapsed(uint32_t now, uint32_t stamp, uint32_t interval) {
    return now - stamp >= interval;
}

uint32_t RoundSeatCount(const std::array<bool, PLAY_SEATS>& seated) {
    return uint32_t(std::count(seated.begin(), seated.end(), true));
}

}  // namespace

// Teams count from 1 and frames from 0, so team 2 takes frames[1]. Team 0, a team above 3 or a
// list too short for the team gives nothing, which ShowContestants takes as leaving the bar's
// picture alone.
std::optional<TexFrame> PlayBloodFrame(const std::vector<TexFrame>& frames, uint8_t team) {
    if (team < 1 || team > 3 || team > frames.size()) {
        return std::nullopt;
    }
    return frames[team - 1];
}

// Direction 1 moves the whole 800 by 600 field right to {300, 0, 1100, 600}, and the other values
// leave it at {0, 0, 800, 600}. The right edge is derived from the left one, so the width cannot
// change with the direction.
DevRect PlayNotesShowRect(uint8_t noteDirection) {
    const int32_t x = noteDirection == 1 ? 300 : 0;
    return {x, 0, x + 800, 600};
}

std::optional<PlayNotesShowPlace> PlayRoundNotesShowPlace(uint8_t keyMode, uint8_t noteStyle,
                                                          uint8_t noteDirection, uint32_t players,
                                                          uint8_t localSlot) {
    if (keyMode != 0 || noteStyle != PLAY_NOTE_STYLE_3D || (players != 4 && players != 6) ||
        localSlot >= players) {
        return std::nullopt;
    }
    PlayNotesShowPlace place;
    // The first half of the slots faces the second half, so both members of a pair get the same
    // round. With 6 players the half is 3: slots 1 and 4 both give round 1. The player and slot
    // checks above also keep this from dividing by zero.
    place.round = localSlot % (players / 2);
    place.rect  = PlayNotesShowRect(noteDirection);
    return place;
}

// The shift drops the low 17 bits and the remaining 15 choose among the three files. A random
// value of 0x00020000 gives 1 and so VOICE_0014, while 0x00060000 gives 3, wraps to 0 and plays
// VOICE_0013.
const char* PlayFinaleVoice(uint32_t random) {
    static constexpr const char* kVoices[] = {"SE\\VOICE_0013.wav", "SE\\VOICE_0014.wav",
                                              "SE\\VOICE_0015.wav"};
    return kVoices[(random >> 17) % 3];
}

namespace {

// The music of a round's song: "music\\" and its file name with an ".ogg" ending.
std::string RoundMusicPath(const SongRecord& song) {
    const std::string name = song.GetMusicName();
    // The last four characters are cut as the ending, whatever they are: "abc.mp3" becomes "abc"
    // and then "music\abc.ogg". A name of four characters or fewer has no room for a base and an
    // ending, so it is kept whole. LoadRounds builds its chart path by the same rule.
    const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    return "music\\" + base + ".ogg";
}

}  // namespace

// --- loading ---------------------------------------------------------------------------------

void CStateGameplay::StartRoundLoader() {
    const uint32_t players = RoundSeatCount(m_room.seated);
    // A round is one pair, so 6 seated players dance 3 rounds and 4 dance 2. With another count
    // the lists below stay empty, and the loader thread still runs and reports itself done, which
    // lets RoundSetup go on to its own check of the seats.
    const uint32_t rounds  = players == 6 ? 3 : players == 4 ? 2 : 0;  // the setup checks the seats
    // The two lists are filled side by side, so index r is round r in both, with a null record for
    // a song that was not found. They are complete before the thread starts, because
    // LoadRoundDances walks them there without a lock.
    m_roundSongRecords.clear();
    m_roundSequences.clear();
    for (uint32_t r = 0; r < rounds; ++r) {
        PlaySongLookup lookup = ChoosePlaySong(m_sel, m_room);
        // The song id sits in the low 16 bits of the room's value, so 0x00020015 means song 0x15.
        // The same mask is applied for the error text, the chart, the recording and the replay's
        // comparison, and these must stay alike.
        lookup.id             = m_room.roundSongs[r] & 0xFFFF;
        m_roundSongRecords.push_back(FindPlaySong(lookup));
        m_roundSequences.push_back(std::make_unique<CDanceSequence>());
    }
    m_loaderStart    = Now();
    // Cleared before the thread starts. Cleared afterwards, it could overwrite the mark of a
    // loader that finished quickly, and the setup would wait for it without end.
    m_playLoaderDone = false;
    // The thread works on this object, so the state must outlive it. m_playLoader must hold no
    // joinable thread at this point, since assigning over one ends the program. The done mark is
    // set last, after the dances or the m_load replacement have finished.
    m_playLoader     = std::thread([this] {
        if (m_load) {
            m_load();
        } else {
            LoadRoundDances();
        }
        m_playLoaderDone = true;
    });
}

// Runs on the loader thread and fills the sequences StartRoundLoader made. The first round that
// fails ends the loop and leaves the later dances unread. The error is handed over with
// SetStateLoadError, as an exception leaving a thread's function would end the program.
void CStateGameplay::LoadRoundDances() {
    try {
        for (size_t r = 0; r < m_roundSequences.size(); ++r) {
            if (m_roundSongRecords[r] == nullptr) {
                ThrowError(__FILE__, __LINE__, "CStateGameplay::LoadRoundDances",
                           "round %zu's song %d is in no song list", r + 1,
                           m_room.roundSongs[r] & 0xFFFF);
            }
            // The dance and the motions it binds come from two different packs, and the current
            // pack is a setting that stays until it is reset. Each read therefore sets its own
            // pack and resets it. The dance is loaded first, so that BindMotions has its content
            // to work on.
            SetCurrentPack("Datas\\Dance.bin");
            const std::string dance = m_roundSongRecords[r]->GetDanceName();
            m_roundSequences[r]->Load(dance.c_str());
            ResetCurrentPack();
            SetCurrentPack("Datas\\Motion.bin");
            m_roundSequences[r]->BindMotions();
            ResetCurrentPack();
        }
    } catch (const CMrvException& e) {
        // A throw in Load or BindMotions skips the reset after it, so the pack is put back here.
        // Without this, later file reads would still go to the dance or motion pack.
        ResetCurrentPack();
        SetStateLoadError(e.what());
    }
}

// Makes and starts a recorder just once, so a second call keeps what is already recorded.
// m_recorder owns it and the session gets a plain pointer, which must not be used after m_recorder
// is replaced or destroyed.
void CStateGameplay::StartRoundRecording() {
    if (!m_recorder) {
        m_recorder = std::make_unique<CReplayRecorder>();
        m_recorder->Reset();
        m_recorder->StartRecording();
        m_session->recorder = m_recorder.get();
    }
}

// Starts the recorder first, so that each round's song can be entered in it as its board is built.
// LinkRounds comes after the loop because it moves the first board out of the list, which needs
// the list to be complete.
void CStateGameplay::LoadRounds() {
    StartRoundRecording();
    m_roundBoards.clear();
    for (size_t r = 0; r < m_roundSongRecords.size(); ++r) {
        const SongRecord* const song = m_roundSongRecords[r];
        if (song == nullptr) {
            continue;  // the loader has told why
        }
        const std::string name = song->GetMusicName();
        const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
        m_roundBoards.push_back(BuildChartBoard(
            "Music\\" + base + ".ogg", m_room.roundSongs[r] & 0xFFFF, m_room.roundNoteSettings[r]));
        if (m_recorder) {
            // BeginReplayRound later compares this number with the room's song, masked the same
            // way, before it dances the round again. Storing the unmasked value would make it
            // refuse rounds whose upper bits are set.
            m_recorder->SetRoundMusic(int32_t(r), m_room.roundSongs[r] & 0xFFFF);
        }
    }
    LinkRounds();
}

// Every round's engine reports its judgements and its music start; the first round's also
// its marks and the screen's periods.
void CStateGameplay::LinkRounds() {
    for (size_t r = 0; r < m_roundBoards.size(); ++r) {
        CNewNote* const note = m_roundBoards[r]->GetNote();
        // The handlers capture this object, so the engines must not report after the state is
        // gone. They are added to every board and not just the current one, because
        // SwitchRoundBoard brings in the later boards without linking them again.
        note->m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([this](SGradeRecord* record) {
            // A waiting player's chart runs to watch; it judges nobody.
            if (!m_session->rounds.contestant) {
                return;
            }
            // The rules get the grade through a pointer and may change it. The result is written
            // back into the record, so that whoever reads the record after this handler sees the
            // rules' grade and not the engine's first one.
            uint8_t grade = static_cast<uint8_t>(record->grade);
            m_session->rules.OnJudgement(&grade);
            record->grade = grade;
        }));
        note->m_onStartMarker.Add(NewDelegateFn<int32_t, CNewNote*>(
            [this](int32_t, CNewNote*) { m_session->OnMusicStart(); }));
        if (r == 0) {
            BindPlayMarks(*note, *m_session);
        }
    }
    if (!m_roundBoards.empty()) {
        // From here on the place of the current round in m_roundBoards is empty, because its board
        // has moved into m_board. The lookups in StopRoundChart, BeginReplayRound and
        // BuildRoundNotesShow depend on m_boardRound naming that empty place.
        m_board      = std::move(m_roundBoards[0]);
        m_boardRound = 0;
        WireScreenToNotes();
    }
}

// The current round's board is m_board; the others wait in their places.
void CStateGameplay::SwitchRoundBoard(uint32_t round) {
    // Puts the current board back in its own place before taking the next one out. Going from
    // round 0 to 1 fills place 0 and empties place 1. A round past the list changes nothing, so
    // the current board stays in use.
    if (round == m_boardRound || round >= m_roundBoards.size()) {
        return;
    }
    m_roundBoards[m_boardRound] = std::move(m_board);
    m_board                     = std::move(m_roundBoards[round]);
    m_boardRound                = round;
}

void CStateGameplay::StopRoundChart(uint32_t round) {
    // The current round is looked up in m_board because its place in the list is empty. A round
    // with neither has no chart to stop and is passed over.
    CNoteBoard* const board = round == m_boardRound          ? m_board.get()
                              : round < m_roundBoards.size() ? m_roundBoards[round].get()
                                                             : nullptr;
    if (board != nullptr) {
        board->GetNote()->SetPlayPhase(kRoundChartEnded);
    }
}

// The session calls this through roundHooks.nextRound when the rounds move on. The board is
// switched first, because the beat is worked out from the new chart's song time and measures with
// the header of the round's dance. The round must be a valid index into s.rounds.sequences, which
// is read without a check.
void CStateGameplay::NextRoundChart(uint32_t round) {
    CPlaySession& s = *m_session;
    SwitchRoundBoard(round);
    const CDanceSequence* const sequence = s.rounds.sequences[round];
    const uint32_t              header   = sequence != nullptr ? sequence->GetHeaderValue() : 0;
    m_beatLength  = m_board ? PlayBeatLength(m_board->GetNote()->GetSongTime(),
                                             m_board->GetNote()->GetMeasureCount(), header)
                                 .value_or(0)
                            : 0;
    s.beatLength  = float(m_beatLength);
    // The first group's beats times the beat length, in clock milliseconds: 16 beats of 500 ms
    // make a group of 8000 ms. A missing dance, a dance without groups or a beat of 0 gives 0,
    // which RoundStep reads as a group that does not end.
    s.groupLength = sequence != nullptr && sequence->GetGroupCount() > 0
                        ? uint32_t(float(sequence->GetGroupBeatCount(0)) * s.beatLength)
                        : 0;
    if (m_intro) {
        // This only arms the start effect. StepRoundPlay passes the time to StepStartEffects in a
        // following frame or step, and counts from the moment noted here.
        m_intro->startEffectPending = true;
        m_intro->startEffectTime    = Now();
    }
    ShowRoundSongLabels(round);
    if (m_roundView) {
        m_roundView->Show("Start2", false);
        m_roundView->Start("Start1");
    }
}

// Plays a random motion of the category for the dancer's gender. A slot without a dancer or model
// is ignored. Looped idles go straight to the model and are not recorded, while one-offs go
// through PlayEndMotion and are.
void CStateGameplay::PlayRoundMotion(uint8_t slot, uint8_t category, bool loop) {
    CDancer* const      dancer = slot < PLAY_SEATS ? m_session->slots[slot].get() : nullptr;
    CAvatarModel* const model  = dancer != nullptr ? dancer->GetModel() : nullptr;
    if (model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    int32_t                index = 0;
    CMotionResource* const motion =
        g_pMotionLib->GetRandomMotion(category, dancer->gender != 0, &index);
    if (loop) {
        model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
        return;
    }
    // A one-off plays at the motions' own pace, whatever the dance left the player at.
    dancer->PlayEndMotion(motion, PLAY_ROUND_FRAME_STEP);
    if (m_recorder) {
        // The index that GetRandomMotion drew is stored beside the category. The category alone
        // would not tell a replay which of its motions was seen, since another draw could pick a
        // different one.
        m_recorder->RecordEvent(m_session->GetSongTime(), slot, 13, category, index);
    }
}

// The counterpart of PlayRoundMotion for a motion the caller has already chosen. It is played as a
// one-off and recorded under the same event 13 with category and index, so a recording does not
// tell drawn and fixed motions apart.
void CStateGameplay::PlayRoundFixedMotion(uint8_t slot, uint8_t category, uint8_t index) {
    CDancer* const dancer = slot < PLAY_SEATS ? m_session->slots[slot].get() : nullptr;
    if (dancer == nullptr || dancer->GetModel() == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    dancer->PlayEndMotion(g_pMotionLib->GetMotion(category, index, dancer->gender != 0),
                          PLAY_ROUND_FRAME_STEP);
    if (m_recorder) {
        m_recorder->RecordEvent(m_session->GetSongTime(), slot, 13, category, index);
    }
}

// Callers pass both an action for a pet and a motion for a baby, since they do not know which
// companion the dancer has. A baby kind is tested first, then a usable level, and a companion with
// neither takes a random motion of its kind.
void CStateGameplay::PlayRoundCompanion(uint8_t slot, int32_t petAction, int32_t babyMotion) {
    CDancer* const      dancer    = slot < PLAY_SEATS ? m_session->slots[slot].get() : nullptr;
    CAvatarModel* const companion = dancer != nullptr ? dancer->GetCompanion() : nullptr;
    if (companion == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    CMotionResource* motion = nullptr;
    if (dancer->babyKind != 0) {
        SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
        motion = g_pMotionLib->GetRandomBabyMotion(babyMotion, dancer->babyKind);
    } else if (dancer->companionLevel != 0 && dancer->companionLevel != DANCER_NONE) {
        SetCurrentPack("Datas\\petmotion.bin");
        companion->PlayPetMotion(uint8_t(petAction), uint32_t(dancer->companionKind),
                                 dancer->companionLevel, 1, 1, false);
        // This branch plays its motion by itself and returns early, so it has to reset the pack
        // here. The other two branches reach the reset at the end, also when no motion was found.
        ResetCurrentPack();
        return;
    } else {
        SetCurrentPack("Datas\\petmotion.bin");
        motion = g_pMotionLib->GetRandomKindMotion(petAction, uint32_t(dancer->companionKind));
    }
    if (motion != nullptr) {
        companion->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
    }
    ResetCurrentPack();
}

// Called on each frame of the over phase and again from finale step 4, so m_petEndSound limits it
// to one sound. The mark is set only after the checks, and it is set even when there is no round
// view to play through.
void CStateGameplay::PlayPetSoundOnce() {
    if (m_petEndSound || m_session->rules.spectator || m_room.ownSeat >= PLAY_SEATS) {
        return;
    }
    const CPlayerInfo* const own = m_room.players[m_room.ownSeat].get();
    if (own == nullptr || own->GetCarriedPet() == nullptr) {
        return;
    }
    m_petEndSound = true;
    if (m_roundView) {
        m_roundView->Sound(PLAY_ROUND_PET_SOUND);
    }
}

void CStateGameplay::ShowContestants() {
    if (!m_screen) {
        return;
    }
    const PlayRounds& r    = m_session->rounds;
    const auto        show = [this](const char* name, const CDancer* dancer, size_t side) {
        const uint8_t slot = m_session->RoundSlotOf(dancer);
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_screen->Control(name))) {
            // A dancer without a slot clears the label, so the name from the round before does not
            // stay on the screen.
            label->SetTextString(slot != PLAY_NO_SLOT ? m_room.names[slot] : std::string());
        }
        // A team byte outside 1-3 keeps the bar's picture.
        auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(
            m_screen->Control(side == 0 ? "lefthp_progress" : "righthp_progress"));
        if (bar != nullptr && dancer != nullptr) {
            if (const auto frame = PlayBloodFrame(m_screen->BloodFrames()[side], dancer->team)) {
                bar->SetSingleFrame(*frame);
            }
        }
    };
    show("CurPlayer1Name", r.left, 0);
    show("CurPlayer2Name", r.right, 1);
}

// --- the frame -------------------------------------------------------------------------------

// While the first gift reveal stages the dancers, each one whose motion has ended takes its pose
// of the ceremony: afloat the flying idle, else the pose the turn plate gave it, else standing.
void CStateGameplay::StepRoundRevealPoses() {
    const CPlaySession& s = *m_session;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        // Seat and slot are two numberings: the room's players and looks go by seat, the session's
        // dancers by slot, and seatSlot leads from one to the other. An unseated place has no
        // valid slot, which the bounds test turns into a null dancer.
        const uint8_t      slot   = s.seatSlot[seat];
        const CPlayerInfo* player = m_room.players[seat].get();
        CDancer* const     dancer = slot < PLAY_SEATS ? s.slots[slot].get() : nullptr;
        if (!m_room.seated[seat] || dancer == nullptr || dancer->GetModel() == nullptr ||
            dancer->IsMotionPlaying() || g_pMotionLib == nullptr) {
            continue;
        }
        const uint8_t pose = player != nullptr ? player->ceremonyPose : PLAY_ROUND_NO_POSE;
        // The idles are started as loops, while a ceremony pose plays once. When the pose ends,
        // IsMotionPlaying lets the dancer through the checks above again and the pose is started
        // anew.
        const bool    loop = m_room.looks[seat].flying || pose == PLAY_ROUND_NO_POSE;
        const std::optional<uint8_t> category =
            m_room.looks[seat].flying     ? std::optional<uint8_t>(PLAY_ROUND_IDLE_FLYING)
            : pose == PLAY_ROUND_NO_POSE ? std::optional<uint8_t>(PLAY_ROUND_IDLE)
                                         : PlayCeremonyPoseMotion(pose);
        // PlayCeremonyPoseMotion can give no category for a pose. The dancer is then left as it is
        // instead of being put into an unrelated motion.
        if (category) {
            dancer->GetModel()->PlayMotion(
                g_pMotionLib->GetRandomMotion(*category, dancer->gender != 0), loop ? 1 : 0, 1, 0,
                0, -1, -1);
        }
    }
}

// Runs one frame. While loading it does nothing but the setup; afterwards it steps the song info,
// the results, the benches and the finale, then the current phase, and the dancers last, so that
// they move by what this frame decided. The order matters, since several steps end the frame
// early.
void CStateGameplay::StepRoundPlay() {
    CPlaySession& s = *m_session;
    if (s.giftRevealA) {
        StepRoundRevealPoses();
    }
    if (s.phase == PLAY_PHASE_LEAVING) {
        return;
    }
    if (s.phase == PLAY_PHASE_LOADING) {
        RoundSetup();
        return;
    }
    StepRoundSongInfo();
    if (m_intro) {
        m_intro->StepStartEffects(Now());
    }
    // Tested before the milestones, the screen and the dance, so that none of these run on once
    // the room has been asked for.
    if (RoundEarlyEnd()) {
        return;
    }
    StepMilestones();
    StepScreen();
    // The stage, the replay behind the results and the dancers go on while the results show;
    // only a finished result screen ends the frame.
    if (m_result) {
        RunResult();
        // m_result is tested a second time because RunResult can leave it empty. Either way the
        // rest of the frame, which would use the session's dancers, is skipped.
        if (!m_result || m_result->IsFinished()) {
            return;
        }
    }
    // The two contestants leave the bench, any walk they had there stopped; the rest sit on it.
    for (const auto& dancer : s.slots) {
        if (!dancer) {
            continue;
        }
        const bool contestant = dancer.get() == s.rounds.left || dancer.get() == s.rounds.right;
        // The walk is cut only in the frame in which the dancer leaves the bench, while bench is
        // still set. A walk that begins later finds bench at 0 here and goes on undisturbed.
        if (contestant && dancer->bench != 0) {
            dancer->walking      = 0;
            dancer->stopAtTarget = 0;
            dancer->walkRequest  = 0;
        }
        dancer->bench = contestant ? 0 : 1;
    }
    if (m_stage) {
        m_stage->Update();
    }
    s.StepHandTrails();
    // The first gift reveal moves the dancers itself: no finale step and no dance meanwhile.
    if (!s.giftRevealA) {
        StepRoundSongEnd();
    }
    if (s.replayPlaying && m_roundReplayOnce) {
        // Done before the life bars and the dance of this frame, since both read rounds.left and
        // rounds.right and should already see the replay's pair.
        BeginRoundReplay();
    }
    if (m_screen) {
        for (auto [name, dancer] : {std::pair{"lefthp_progress", s.rounds.left},
                                    std::pair{"righthp_progress", s.rounds.right}}) {
            if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(m_screen->Control(name))) {
                // The bar is set from the dancer's life on each frame, so no other code has to
                // report a change. A side without a dancer shows the floor value instead of the
                // last dancer's life.
                bar->SetPos(dancer != nullptr ? dancer->life : DANCER_LIFE_FLOOR);
            }
        }
    }
    switch (s.phase) {
        case PLAY_PHASE_WAIT_START:
            // The frame ends here, so no knock-out test, dance or ranking takes place until the
            // phase has left the wait.
            DrawLoadingPicture(0, 1, 4);
            return;
        case PLAY_PHASE_INTRO:
            RoundIntro();
            break;
        default:
            RoundStep();
            break;
    }
    s.CheckRoundKnockOut();
    s.CheckRoundGameOver();
    s.StepSwapWalks();
    // Contestants are recognised by comparing pointers with rounds.left and rounds.right. Once
    // BeginRoundReplay or EndReplayRound has put replay dancers there, no dancer in the slots
    // matches, so all of them idle and lose their hit effect below.
    for (const auto& dancer : s.slots) {
        if (!dancer || s.giftRevealA) {
            continue;
        }
        if (dancer.get() == s.rounds.left || dancer.get() == s.rounds.right) {
            dancer->UpdateDance(m_sel.gameKind);
        } else {
            dancer->ResumeIdle();
        }
        dancer->Update();
    }
    // The two contestants carry the hit effect (the replay's own in the replay view); everyone
    // aside goes without.
    for (const auto& dancer : s.slots) {
        if (dancer && dancer.get() != s.rounds.left && dancer.get() != s.rounds.right) {
            dancer->HideHitEffect();
        }
    }
    for (CDancer* const dancer : {s.rounds.left, s.rounds.right}) {
        if (dancer != nullptr) {
            dancer->ShowHitEffect();
        }
    }
    if (m_notesShow != nullptr) {
        // Decided anew on each frame. The field belongs to the engine of one round, so it
        // disappears when another board becomes current, and at game over even if the phase has
        // not moved yet.
        m_notesShow->Show(m_boardRound == m_notesShowRound && s.phase < PLAY_PHASE_OVER &&
                          !s.rounds.gameOver);
    }
    if (!s.replayPlaying) {
        s.UpdateRanking();
    }
}

// Called again on each loading frame until the loader is done, then builds the whole round game in
// one go. The order is charts, dancers and stage, rounds, hooks, beat and screen. Each part needs
// the ones before it, and the phase leaves loading only at the very end.
void CStateGameplay::RoundSetup() {
    CPlaySession& s = *m_session;
    DrawLoadingPicture(0, 1, 4);
    if (const int32_t busy = PollPlayLoading(); busy != 0) {
        LoadTimeOut();
        return;
    }
    const uint32_t players = RoundSeatCount(m_room.seated);
    s.rules.playerCount    = players;
    if (players == 0 && m_room.emptyLeave != 0) {
        s.phase = PLAY_PHASE_LEAVING;
        Request(PLAY_STATE_HALL);
        return;
    }
    if (!PlayRoundCount(m_room.seated, players)) {
        // Seats that make no valid pairs start no rounds, and the empty list tells BeginRounds so.
        // The return comes before the setup, so no boards or dancers are made for such a game.
        s.BeginRounds({});  // tells the server the dance is over
        return;
    }
    s.rules.SetLifeDeltas();
    // A setup given from outside replaces the charts, the stage and the dancers, but not the steps
    // after it. These must therefore cope with a missing board, screen or stage, as the tests
    // below do.
    if (m_setup) {
        m_setup();
    } else {
        // The charts first: the replay's game info takes the first round's song time.
        LoadRounds();
        SetupRoundPlay();
        if (g_pSceneMgr != nullptr && m_stage && m_stage->GetSceneModel() != nullptr) {
            g_pSceneMgr->GetRoot()->AddChild(m_stage->GetSceneModel());
        }
        LinkDancers();
    }
    // Written a second time, so that BeginRounds and the later steps find the number of seated
    // players whatever the setup has left in it.
    s.rules.playerCount = players;
    // The session gets plain pointers and m_roundSequences keeps the dances. That list must not be
    // cleared or refilled while the session still plays rounds from it.
    std::vector<const CDanceSequence*> sequences;
    for (const auto& sequence : m_roundSequences) {
        sequences.push_back(sequence.get());
    }
    if (!s.BeginRounds(std::move(sequences))) {
        return;
    }
    for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
        if (m_room.looks[slot].flying) {
            // The flag is only raised here and not cleared, so a dancer that BeginRounds already
            // marked as flying stays so. The carrier flag below is copied either way.
            s.rounds.flying[slot] = true;
        }
        s.rounds.carrier[slot] = m_room.looks[slot].carrier;
    }
    m_genderPk             = m_sel.gameKind == 1 && m_room.genderPk != 0;
    // The session decides when a round ends or changes, and these hooks let it act on charts,
    // sound and screen that belong to the state. They are set only after BeginRounds has
    // succeeded, and they capture this object, which must outlive their use.
    s.roundHooks.stopChart = [this](uint32_t round) { StopRoundChart(round); };
    s.roundHooks.nextRound = [this](uint32_t round) { NextRoundChart(round); };
    s.roundHooks.stopSong  = [] {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->StopSong();
        }
    };
    s.roundHooks.playSong = [](const std::string& path) {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->LoadSong(path);
            g_pSoundMgr->ResumeSong();
        }
    };
    s.roundHooks.showNames = [this] { ShowContestants(); };
    s.roundHooks.motion    = [this](uint8_t slot, uint8_t category, bool loop) {
        PlayRoundMotion(slot, category, loop);
    };
    s.roundHooks.motionPlaying = [](const CDancer& dancer) {
        const CAvatarModel* const model = dancer.GetModel();
        // Bit 0 of the flags means that a motion is running. Finale step 3 tests the same bit to
        // learn when the dancers have finished.
        return model != nullptr && (model->GetMotionFlags() & 1) != 0;
    };
    if (m_screen) {
        m_roundView = MakePlayScreenIntroView(m_screen);
    }
    // The first round's beat; a chart or dance without a length ends no group.
    const CDanceSequence* const first  = s.rounds.sequences[0];
    const uint32_t              header = first != nullptr ? first->GetHeaderValue() : 0;
    m_beatLength                       = m_board ? PlayBeatLength(m_board->GetNote()->GetSongTime(),
                                                                  m_board->GetNote()->GetMeasureCount(), header)
                                 .value_or(0)
                                                 : 0;
    s.beatLength                       = float(m_beatLength);
    s.groupIndex                       = 0;
    // The same reckoning as in NextRoundChart, done here for round 0 because that hook serves the
    // later rounds only. sequences[0] can be read since BeginRounds has accepted the list.
    s.groupLength                      = first != nullptr && first->GetGroupCount() > 0
                                             ? uint32_t(float(first->GetGroupBeatCount(0)) * s.beatLength)
                                             : 0;
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
    ShowContestants();
    ShowRoundSongLabels(0);
    ShowRoundSongLength(0);
    BuildRoundNotesShow();
    s.phase = PLAY_PHASE_WAIT_START;
    // Sent last, when the boards, hooks and note field are in place and the phase is already
    // waiting. The server may start the dance on this message, so nothing the intro needs may be
    // left to do after it.
    s.SendPlayReady();
}

void CStateGameplay::RoundIntro() {
    CPlaySession&  s   = *m_session;
    const uint32_t now = ServerNow();
    // Wrap-safe: the start lies behind when now - start is the shorter way round.
    if (now - s.startMoment >= s.startMoment - now && now != s.startMoment) {
        // Still before the start. With a start of 1000 and a now of 900, now - start wraps to
        // nearly 2^32 while start - now is 100, so the frame waits. At 1100 the two change places
        // and the intro begins. Equal moments give 0 on both sides and would wait too without the
        // extra test.
        return;
    }
    const uint8_t kind = m_sel.gameKind;
    // The family logo is started in every round unless it is still running. The four flags with
    // their sweeps belong to a single-gender PK and come before its first round only.
    if (m_roundView && kind == 7 && !m_roundView->Running("TransFamilly2")) {
        m_roundView->Start("TransFamilly2");
    } else if (m_roundView && kind == 1 && m_genderPk && s.rounds.index == 0) {
        for (const auto& [flag, sweep] :
             {std::pair{"PKFlag1", "PKFlagIn1"}, std::pair{"PKFlag2", "PKFlagIn2"},
              std::pair{"PKFlag3", "PKFlagIn3"}, std::pair{"PKFlag4", "PKFlagIn4"}}) {
            m_roundView->Show(flag, true);
            m_roundView->Start(sweep);
        }
    }
    // Leaving the intro phase makes this method run once per round. RoundStep then holds in the
    // chart phase until the engine's start marker has reported the music. introPending is what
    // StepRoundSongInfo waits for when there are no flags to show first.
    s.phase        = PLAY_PHASE_CHART;
    s.introPending = 1;
    if (m_board) {
        CNewNote* const note = m_board->GetNote();
        // The reset has to come before StartPlay, as it would otherwise wipe the play that has
        // just begun.
        note->ResetPlayState();
        // The round's banner before its countdown; only a contestant sees the countdown and
        // has its pet's luck.
        note->ShowRoundBanner(int32_t(s.rounds.index), s.rounds.contestant ? 1 : 0);
        note->SetLuckyEnabled(s.rounds.contestant);
        note->StartPlay(0);
    }
    const uint32_t r = s.rounds.index;
    if (r == 0) {
        PlayVoice(PLAY_ROUND_START_VOICE);
    }
    ShowRoundSongLabels(r);
    if (r < m_roundSongRecords.size() && m_roundSongRecords[r] != nullptr &&
        g_pSoundMgr != nullptr) {
        // The song is loaded but not resumed here, unlike in the playSong hook, so that it is
        // ready when the chart reaches its music.
        g_pSoundMgr->LoadSong(RoundMusicPath(*m_roundSongRecords[r]));
    }
    ShowRoundSongLength(r);
    for (CDancer* const dancer : {s.rounds.left, s.rounds.right}) {
        if (dancer != nullptr) {
            dancer->ResetCompanionPose();
        }
    }
    s.rounds.resultShown = false;
    m_chartStarted       = true;
}

// The replay behind the results shows the recording's first pair dancing: the replay dancers
// of seats 0 and half the recorded players, facing each other.
void CStateGameplay::BeginRoundReplay() {
    CPlaySession& s   = *m_session;
    // Cleared at once, because StepRoundPlay calls this on each frame in which the replay plays
    // with the mark still up. A second run would put the first pair back on the floor in a later
    // round.
    m_roundReplayOnce = false;
    const uint32_t players =
        m_recorder ? ReplayGetU32(m_recorder->GetHeader().data(), 20) : s.rules.playerCount;
    // With 6 recorded players the pair is replays 0 and 3, with 4 it is 0 and 2. From here on
    // rounds.left and rounds.right name replay dancers, so the life bars and the hit effects
    // follow them.
    const uint8_t half = players == 6 ? 3 : 2;
    s.rounds.left      = s.replays[0].get();
    s.rounds.right     = s.replays[half].get();
    if (s.rounds.left != nullptr) {
        s.rounds.left->yaw = 270.0f;
    }
    if (s.rounds.right != nullptr) {
        s.rounds.right->yaw = 90.0f;
    }
}

// A recorded round starts again behind the results: its song plays from the start, the beat
// follows its chart and dance, and its pair sets off on the first group. A round the recording
// does not hold, or whose song is not this game's, is refused (logged once).
std::optional<float> CStateGameplay::BeginReplayRound(uint32_t round) {
    CPlaySession&  s     = *m_session;
    // The header holds one 4-byte song number per round, so round 2 is read 8 bytes past the start
    // of the table. Without a recorder, or past REPLAY_ROUNDS, the number is -1, which fails the
    // test below like a foreign song.
    const int32_t  music = m_recorder && round < REPLAY_ROUNDS
                               ? int32_t(ReplayGetU32(m_recorder->GetHeader().data(),
                                                      REPLAY_AT_ROUND_MUSIC + 4 * round))
                               : -1;
    // The replay borrows this game's dance, chart and song record for the round, so the recorded
    // song must be the same one. Another song would be danced with the wrong steps and beat.
    const bool     ours  = music >= 0 && round < m_roundSongRecords.size() &&
                      round < m_roundSequences.size() &&
                      music == int32_t(m_room.roundSongs[round] & 0xFFFF) &&
                      m_roundSongRecords[round] != nullptr;
    if (!ours) {
        if (!m_replayRoundRefused) {
            m_replayRoundRefused = true;
            MRV_LOG_WARNING("the replay's round %u (song %d) is not one of this game's rounds",
                            round, music);
        }
        return std::nullopt;
    }
    const std::string path = RoundMusicPath(*m_roundSongRecords[round]);
    if (s.roundHooks.playSong) {
        s.roundHooks.playSong(path);
    }
    const CDanceSequence* const dance = m_roundSequences[round].get();
    m_replayRoundSequence             = dance;
    const CNoteBoard* const board     = round == m_boardRound ? m_board.get()
                                        : round < m_roundBoards.size() ? m_roundBoards[round].get()
                                                                       : nullptr;
    if (board != nullptr) {
        const CNewNote* const note = board->GetNote();
        // If the chart gives no beat, the previous round's beat stays in force. NextRoundChart
        // differs here and sets 0 in that case.
        if (const auto beat = PlayBeatLength(note->GetSongTime(), note->GetMeasureCount(),
                                             dance->GetHeaderValue())) {
            m_beatLength = *beat;
            s.beatLength = float(*beat);
        }
    }
    if (dance->GetGroupCount() == 0) {
        // A dance without groups still counts as started, with a length of 0. The caller can tell
        // this from a refused round, which returns no value at all.
        return 0.0f;
    }
    for (CDancer* const d : {s.rounds.left, s.rounds.right}) {
        if (d != nullptr) {
            d->SetDanceGroup(dance->GetGroup(0), dance->GetGroupDuration(0));
            d->StepDance();
        }
    }
    // The length of the first group in clock milliseconds, for example 16 beats of 500 ms as 8000.
    // The pair has just set off on that group, so this is when the next one is due.
    return float(dance->GetGroupBeatCount(0)) * float(m_beatLength);
}

// A recorded round's end: the song stops and, while rounds remain, the recording's next pair
// (seats r and half + r) takes the floor.
void CStateGameplay::EndReplayRound(uint32_t next) {
    CPlaySession& s = *m_session;
    PlayCall(s.roundHooks.stopSong);
    const uint32_t players =
        m_recorder ? ReplayGetU32(m_recorder->GetHeader().data(), REPLAY_INFO_PLAYERS) : 0;
    // With 6 players half is 3: a next of 1 brings replays 1 and 4 to the floor, and a next of 3
    // leaves the last pair where it is. Without a recorder half is 0, so nothing but the song's
    // stop happens.
    const uint32_t half = players == 6 ? 3 : players == 4 ? 2 : 0;
    if (next < half) {
        s.rounds.left  = s.replays[next].get();
        s.rounds.right = s.replays[half + next].get();
    }
}

// The round's song length stands first on the clock until its music runs.
void CStateGameplay::ShowRoundSongLength(uint32_t round) {
    const SongRecord* const song =
        round < m_roundSongRecords.size() ? m_roundSongRecords[round] : nullptr;
    if (m_screen && song != nullptr) {
        m_screen->ShowSongLength(song->GetSeconds(m_room.difficulty));
    }
}

// Runs in the chart, playing and over phases. It first looks for the end of the round or the game,
// by the chart or by both dancers being done, and then steps the phase. ShowRoundResult can change
// session state on the way, which is why the phase is read only afterwards.
void CStateGameplay::RoundStep() {
    CPlaySession&  s   = *m_session;
    PlayRounds&    r   = s.rounds;
    const uint32_t now = Now();
    if (!r.gameOver) {
        s.ReportRoundMotionsDone();
    } else if (!r.finalEvent) {
        // finalEvent limits the game-over event to one entry in the recording, although this
        // branch is reached on each later frame.
        r.finalEvent = true;
        if (m_recorder) {
            m_recorder->RecordEvent(s.GetSongTime(), -1, 10);
        }
    }
    if (m_board) {
        // The entry after the last seat holds the local player's own slot. The bounds test is
        // needed before it is used as an index, because a local player without a slot has no place
        // in knockedOut.
        const uint8_t own  = s.seatSlot[PLAY_SEATS];
        const bool    down = !s.rules.spectator && own < PLAY_SEATS && r.knockedOut[own];
        m_board->Update(down || !r.contestant ? 0 : 1);
        s.rules.noteCombo = int32_t(s.rules.dancer != nullptr ? s.rules.dancer->count : 0);
        if (m_board->GetNote()->GetPlayPhase() == kRoundChartEnded) {
            if (!r.gameOver) {
                s.ShowRoundResult();
            } else if (!m_songEnded) {
                // The chart running out after the game was decided opens the finale at step 1.
                // m_songEnded is not cleared here again, so an engine that stays in the ended
                // phase cannot restart it on the next frame.
                m_songEnded = true;
                r.endStep   = 1;
            }
        }
    }
    // Both counters hold the number of rounds a side has finished: in the second round, with index
    // 1, each has to reach 2. One side being done is not enough, since its opponent is still
    // dancing.
    if (!r.gameOver && r.leftDone == r.index + 1 && r.rightDone == r.index + 1) {
        s.ShowRoundResult();
    }
    // Opens the finale without waiting for the chart to end. Step 6 puts endStep back to 0, so
    // m_songEnded is the part of this test that keeps the finale from starting a second time
    // behind the results.
    if (r.gameOver && !m_songEnded && r.endStep == 0) {
        m_songEnded = true;
        r.endStep   = 1;
    }
    const CDanceSequence* const sequence = s.sequence;
    switch (s.phase) {
        case PLAY_PHASE_CHART:
            if (!s.musicStarted) {
                break;
            }
            r.switched   = false;
            s.phase      = PLAY_PHASE_PLAYING;
            // The first group is timed from the frame in which the music is seen to run, not from
            // the chart's start. The pair gets group 0 here because OnRoundGroupEnd is called only
            // when a group is over, so nothing else would start them.
            s.groupTimer = now;
            if (m_recorder) {
                m_recorder->RecordEvent(s.GetSongTime(), -1, 4);
            }
            if (sequence != nullptr && sequence->GetGroupCount() > 0) {
                for (CDancer* dancer : {r.left, r.right}) {
                    if (dancer != nullptr) {
                        dancer->SetDanceGroup(sequence->GetGroup(0), sequence->GetGroupDuration(0));
                        dancer->StepDance();
                    }
                }
            }
            break;
        case PLAY_PHASE_PLAYING:
            if (m_playStampPending) {
                m_playStamp        = now;
                m_playStampPending = false;
            }
            ScaleSmallBodies();
            if (m_screen) {
                m_screen->ShowSongTime(SongRemainingSeconds(now));
            }
            // A group without a length would end every frame: it never ends instead.
            if (s.groupLength == 0 || !RoundElapsed(now, s.groupTimer, s.groupLength)) {
                break;
            }
            // The timer restarts at this frame and not at the exact end of the group. If a group
            // of 8000 ms is caught at 8016, the next one ends at 16016 at the earliest.
            s.groupTimer = now;
            // At the end of the first group after a request, the recording learns how far this
            // moment lies from the start of play. Both marks are cleared even without a recorder,
            // so an old request is not carried out later.
            if (r.timeBasePending || m_timeBasePending) {
                if (m_recorder) {
                    m_recorder->SetTimeBase(now - s.playStart);
                }
                r.timeBasePending = m_timeBasePending = false;
            }
            s.OnRoundGroupEnd();
            break;
        case PLAY_PHASE_OVER:
            if (m_roundView) {
                m_roundView->Show("PetShow", false);
            }
            PlayPetSoundOnce();
            if (m_screen) {
                m_screen->ShowSongTime(SongRemainingSeconds(now), PlaySongTimeOrder::LengthFirst);
            }
            break;
        default:
            break;
    }
}

// --- the finale ------------------------------------------------------------------------------

void CStateGameplay::FinaleCameras(uint8_t set) {
    // Set 0 means that the finale asks for no change, and the cameras stay as they are.
    if (set != 0) {
        PlayCall(m_session->hooks.loadCameras, PlaySwitchCameras(set));
    }
}

// Plays the effect on the round's view and records it. The two closing effects are stored as event
// 20 and the others as 19. The recording is made even without a view, so it does not depend on
// what this screen could show.
void CStateGameplay::FinaleEffect(const char* effect) {
    if (m_roundView) {
        m_roundView->Start(effect);
    }
    if (m_recorder) {
        m_recorder->RecordEvent(
            m_session->GetSongTime(), -1,
            std::strcmp(effect, "TransPunish2") == 0 || std::strcmp(effect, "TransFamillywin2") == 0
                ? 20
                : 19);
    }
}

// One step per frame, and the numbers do not run in order. A single-gender PK goes 1, 4, 5, 7, 8,
// 9, 2, 10, 11, 3, 6, 0. A family battle leaves out 2 and 10, and the other games go from 5
// straight to 6. Step 2 also goes to 6 when nobody won.
void CStateGameplay::StepRoundSongEnd() {
    CPlaySession&  s       = *m_session;
    PlayRounds&    r       = s.rounds;
    const uint32_t now     = Now();
    const uint32_t players = s.rules.playerCount;
    const uint8_t  kind    = m_sel.gameKind;
    switch (r.endStep) {
        case 1:
            if (m_screen) {
                m_screen->inputEnabled = false;
            }
            r.endStep = 4;
            break;
        case 4: {
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlaySE(kSoundFinale, 1, 1);
            }
            if (m_roundView) {
                m_roundView->Show("PetShow", false);
            }
            PlayPetSoundOnce();
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                if (CDancer* const dancer = s.slots[slot].get();
                    dancer != nullptr && dancer->GetCompanion() != nullptr) {
                    PlayRoundCompanion(slot, 0, 1);
                    dancer->HideEffect55();
                    dancer->ShowEffect55();
                }
            }
            if (!s.rules.spectator) {
                PlayVoice(PlayFinaleVoice(m_random ? m_random() : GetMtRandom().Next()));
            }
            std::array<std::optional<uint32_t>, PLAY_SEATS> scores;
            std::array<PlayFamilySeat, PLAY_SEATS>          families;
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                if (dancer == nullptr) {
                    continue;
                }
                // Empty slots keep no score at all instead of 0, so PlayRoundFinaleOf can tell a
                // missing dancer from one that scored nothing. The status of 1 set below is what
                // step 5 looks for in its first frame.
                scores[slot]                    = dancer->score;
                dancer->status                  = 1;
                const CPlayerInfo* const player = m_room.players[slot].get();
                families[slot]                  = {
                                     player != nullptr,
                    player != nullptr ? std::string(player->familyName) : std::string(),
                                     dancer->life};
            }
            m_finale = PlayRoundFinaleOf(players, scores);
            if (kind == 7 && m_room.ownSeat < PLAY_SEATS && m_room.players[m_room.ownSeat]) {
                m_ownFamily =
                    PlayRoundOwnFamily(players, m_finale.winner, true,
                                       m_room.players[m_room.ownSeat]->familyName, families);
            }
            FinaleCameras(m_finale.firstCamera);
            r.endStep = 5;
            break;
        }
        case 5: {
            // This step takes two frames. In the first, each dancer goes from status 1 to 2, has
            // its old walk stopped and its target recorded, and placed stays false. In the second,
            // each is put on its stand with status 3, and the finale moves on.
            bool placed = false;
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                if (dancer == nullptr) {
                    continue;
                }
                const uint8_t stand = m_finale.stands[slot];
                // A stand without a place on this stage falls back to the origin, so the dancer
                // still gets a defined position.
                const Vec3    at    = PlayRoundStand(players, stand).value_or(Vec3{});
                const float   face  = PlayRoundFinaleFacing(players, stand);
                if (dancer->status == 1) {
                    dancer->walking      = 0;
                    dancer->stopAtTarget = 0;
                    dancer->status       = 2;
                    if (m_recorder) {
                        // Recorded events carry integers, so the coordinates go in as the bits of
                        // their floats and keep their exact value.
                        m_recorder->RecordEvent(s.GetSongTime(), slot, 2, ReplayFloatBits(at.x),
                                                ReplayFloatBits(at.y), ReplayFloatBits(at.z), -1);
                    }
                    continue;
                }
                // The walk's interval is 0 ms: the dancers stand in place the frame after.
                dancer->basePosition = at;
                dancer->yaw          = face;
                dancer->status       = 3;
                dancer->ResetCompanionPose();
                placed               = true;
            }
            if (placed) {
                // m_genderPk is set for game kind 1 only, so the two cases exclude each other.
                // Other games have no ceremony and go straight to the closing step 6.
                const bool punish = m_genderPk || kind == 7;
                r.endStep         = punish ? 7 : 6;
                if (r.endStep == 7) {
                    if (kind == 1) {
                        FinaleEffect("TransPunish1");
                    } else if (m_ownFamily) {
                        FinaleEffect("TransFamillywin1");
                    }
                }
                m_finaleTimer = now;
            }
            break;
        }
        case 7:
        case 8:
        case 9: {
            const uint32_t wait = kPunishWaitMs[r.endStep - 7];
            if (!RoundElapsed(now, m_finaleTimer, wait)) {
                break;
            }
            m_finaleTimer = now;
            if (r.endStep == 7) {
                r.endStep = 8;
            } else if (r.endStep == 8) {
                r.endStep = 9;
                if (kind == 7 && m_ownFamily) {
                    FinaleEffect("TransFamillywin2");
                } else if (kind == 1) {
                    FinaleEffect("TransPunish2");
                }
            } else {
                // A family battle has no punishment to draw, so it passes over the draw and the
                // turn plate and goes to the celebration.
                r.endStep = kind == 7 ? 11 : 2;
            }
            break;
        }
        case 2:
            if (!RoundElapsed(now, m_finaleTimer, kDrawEveryMs)) {
                break;
            }
            m_finaleTimer = now;
            // A negative winner stands for a draw. There is no losing side to punish, so the
            // finale closes at once.
            if (m_finale.winner < 0) {
                r.endStep = 6;
                break;
            }
            // Only the room master's client draws, so that the players do not send different
            // results; the others wait for turnPlateReceived. This step comes round every 3
            // seconds until then, and m_punishDrawn keeps the master from drawing a second time.
            if (m_room.ownSeat == m_room.masterSeat && !m_punishDrawn) {
                const uint32_t               draw = m_random ? m_random() : GetMtRandom().Next();
                const uint8_t                pose = PlayRoundPunishmentDraw(draw);
                std::array<bool, PLAY_SEATS> seated{};
                for (uint8_t seat = 0; seat < PLAY_SEATS && seat < players; ++seat) {
                    // A seat counts only if it is occupied in the room and still has a dancer.
                    // Seats from the player count on stay false.
                    seated[seat] = s.slots[seat] != nullptr && m_room.seated[seat];
                }
                const auto bytes = PlayRoundPunishment(players, m_finale.winner, pose, seated);
                CMsg       msg(MSG_PLAY_PUNISHMENT);
                for (uint8_t b : bytes) {
                    PlayWrite<uint8_t>(msg, b);
                }
                Send(msg, 0);
                m_punishDrawn = true;
            }
            if (s.turnPlateReceived) {
                r.endStep = 10;
            }
            break;
        case 10:
            // Without a turn plate the step is passed in one frame. Otherwise the plate is run on
            // each frame until it finishes, and it is destroyed before the celebration starts.
            if (m_turnPlate) {
                m_turnPlate->Run();
                if (!m_turnPlate->IsFinished()) {
                    break;
                }
                m_turnPlate.reset();
            }
            r.endStep = 11;
            break;
        case 11: {
            // Set before the test for a winner, so that a game without one also goes on to step 3
            // and cannot stay here.
            r.endStep = 3;
            if (m_finale.winner < 0) {
                break;
            }
            FinaleCameras(m_finale.secondCamera);
            const uint32_t h = players / 2;
            for (uint8_t slot = 0; slot < players && slot < PLAY_SEATS; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                if (dancer == nullptr) {
                    continue;
                }
                // Slots below half are side 0 and the rest side 1, and equal truth values mean the
                // slot is on the winning side. With 6 players and winner 1, slots 3, 4 and 5 give
                // false == false and so count as winners.
                const bool winner = (slot < h) == (m_finale.winner == 0);
                if (winner) {
                    // The MVP's celebration is the category's first motion, the others' the
                    // second in PK and the first in a family battle.
                    const bool mvp = slot == m_finale.mvp;
                    if (mvp || m_finale.winner == 1) {
                        PlayRoundCompanion(slot, 5, 3);
                    }
                    PlayRoundFixedMotion(slot, kind == 7 ? PLAY_ROUND_WIN_CLAN : PLAY_ROUND_WIN_PK,
                                         mvp || kind == 7 ? 0 : 1);
                    continue;
                }
                const CPlayerInfo* const player = m_room.players[slot].get();
                const uint8_t pose = player != nullptr ? player->ceremonyPose : PLAY_ROUND_NO_POSE;
                // In PK, a loser to whom the turn plate gave no pose has no punishment. It keeps
                // its clothes and motion and is not recorded.
                if (kind == 1 && pose == PLAY_ROUND_NO_POSE) {
                    continue;
                }
                if (CAvatarModel* const model = dancer->GetModel()) {
                    model->WearPresetOutfit(pose, dancer->gender);
                    model->SetBodyShape(1, 1);
                }
                if (m_recorder) {
                    m_recorder->RecordEvent(s.GetSongTime(), slot, 21, pose);
                }
                PlayRoundCompanion(slot, 4, 4);
                if (kind == 7) {
                    PlayRoundMotion(slot, 4, false);
                } else if (const auto category = PlayPunishmentMotion(pose)) {
                    PlayRoundMotion(slot, *category, false);
                }
                dancer->yaw = 0.0f;
            }
            // Through the round's screen, as its other effects go.
            if (s.turnPlateResult != PLAY_NO_TURN_RESULT &&
                PlayPunishmentMotion(s.turnPlateResult) && m_roundView) {
                m_roundView->Sound(PLAY_ROUND_PUNISHMENT_SOUND);
            }
            break;
        }
        // Waits for the celebration and punishment motions to end and gives each finished dancer
        // its idle. m_endMotions adds up over the frames, and with 4 dancers the finale closes at
        // 4. The idle is a loop that sets the playing bit, so a dancer that has taken it is not
        // counted again.
        case 3: {
            uint32_t counted = 0;
            for (uint8_t slot = 0; slot < PLAY_SEATS; ++slot) {
                CDancer* const dancer = s.slots[slot].get();
                if (dancer == nullptr) {
                    continue;
                }
                ++counted;
                const CAvatarModel* const model = dancer->GetModel();
                if (model != nullptr && (model->GetMotionFlags() & 1) != 0) {
                    continue;  // still in its motion, or in the idle it took once it ended
                }
                ++m_endMotions;
                PlayRoundCompanion(slot, 0, 1);
                const CPlayerInfo* const player = m_room.players[slot].get();
                const uint8_t pose = player != nullptr ? player->ceremonyPose : PLAY_ROUND_NO_POSE;
                const auto    ceremony = kind == 1 ? PlayCeremonyPoseMotion(pose) : std::nullopt;
                // The first match wins: the pose of the ceremony in PK, then flying, then the
                // carrier's idle in PK, and plain standing last. A dancer with a pose therefore
                // keeps it even if it also flies.
                const uint8_t idle     = ceremony                ? *ceremony
                                         : s.rounds.flying[slot] ? PLAY_ROUND_IDLE_FLYING
                                         : kind == 1 && s.rounds.carrier[slot] ? PLAY_ROUND_IDLE_CARRIER
                                                                               : PLAY_ROUND_IDLE;
                if (model != nullptr) {
                    PlayRoundMotion(slot, idle, true);
                }
            }
            // Without a punishment from the turn plate a PK does not wait for the motions. The
            // results open over dancers that may still be celebrating.
            const bool noPunishment = kind == 1 && s.turnPlateResult == PLAY_NO_TURN_RESULT;
            if (noPunishment || (counted > 0 && m_endMotions >= counted) ||
                m_finale.mvp == PLAY_ROUND_NO_MVP) {
                r.endStep = 6;
            }
            break;
        }
        case 6:
            FinaleCameras(PLAY_ROUND_CAMERA_END);
            // Step 0 has no case in the switch, so the finale rests from here on. The closing
            // event is recorded before the result dialog opens, so the recording is complete by
            // the time the results can play it.
            r.endStep = 0;
            for (const auto& dancer : s.slots) {
                if (dancer) {
                    dancer->status = 3;
                }
            }
            if (m_recorder) {
                m_recorder->RecordEvent(s.GetSongTime(), -1, 7);
            }
            OpenResultDialog();
            break;
        default:
            break;
    }
}

// --- the round screen's extras ----------------------------------------------------------------

void CStateGameplay::SetRoundView(std::unique_ptr<PlayIntroView> view) {
    // Takes over the view and destroys the one before it. RoundSetup makes its own view when there
    // is a screen, so one set earlier than that lasts only in a game without a screen.
    m_roundView = std::move(view);
}

void CStateGameplay::ShowRoundSongLabels(uint32_t round) {
    const SongRecord* const song =
        round < m_roundSongRecords.size() ? m_roundSongRecords[round] : nullptr;
    if (!m_screen || song == nullptr) {
        return;
    }
    const int32_t level = song->GetLevel(static_cast<int>(m_room.difficulty));
    // The title and the level each have two labels, one of the start effect and one that stays on
    // the screen. A label the screen does not have, or a control of another type, casts to null
    // and is left out.
    for (const char* name : {"s_musicname", "musicname"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_screen->Control(name))) {
            label->SetText(song->GetTitle());
        }
    }
    for (const char* name : {"s_musiclevel", "musiclev"}) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_screen->Control(name))) {
            label->SetNumber(level);
        }
    }
    if (auto* const bpm = dynamic_cast<Ctl2D::CCtlLabel*>(m_screen->Control("s_musicbpm"))) {
        bpm->SetNumber(static_cast<int32_t>(song->GetBpm()));
    }
}

// The song's name, level and tempo come up once with the first start effect: after the PK
// flags in a single-gender PK, after the family logo in a family battle, else with the intro.
void CStateGameplay::StepRoundSongInfo() {
    if (!m_roundView || m_roundInfoShown) {
        return;
    }
    CPlaySession&  s    = *m_session;
    PlayIntroView& v    = *m_roundView;
    const uint8_t  kind = m_sel.gameKind;
    // The labels may already be visible without this method having shown them. It then leaves them
    // alone and starts no effect.
    if (v.Shown("s_musiclevel")) {
        return;
    }
    bool comes = (!m_genderPk || kind == 7) && s.introPending == 1;
    if (m_genderPk && kind == 1 && v.Finished("PKFlagIn4")) {
        comes = true;
    }
    if (kind == 7 && v.Finished("TransFamilly2")) {
        comes          = true;
        // Taken back so that the same intro is not announced again by the pending mark after the
        // logo has brought the labels up.
        s.introPending = 0;
    }
    if (!comes) {
        return;
    }
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        v.Show(label, true);
    }
    v.Start("Start1");
    m_roundInfoShown = true;
    if (m_intro) {
        m_intro->startEffectPending = true;
        m_intro->startEffectTime    = Now();
    }
}

// The server's results before the last round's end (a side gone for good): from round 1 on the
// rounds stop and the room comes back; in round 0 they wait on.
bool CStateGameplay::RoundEarlyEnd() {
    // The frame stops for as long as this returns true, also while the request is under way. The
    // room is asked for once, and only when the loader is idle, so the state is not left while its
    // thread still works on it.
    if (m_session->rounds.index == 0 || g_pRoomData == nullptr ||
        g_pRoomData->m_itemUseNotice == 0) {
        return false;
    }
    if (PollPlayLoading() == 0 && !m_requested) {
        MRV_LOG_INFO("the results came before the rounds ended; back to the room");
        Request(PLAY_STATE_ROOM);
    }
    return true;
}

void CStateGameplay::PlayVoice(const char* path) {
    // A given player function replaces the sound system completely. Otherwise one track is made at
    // the first voice and used again, so a new voice takes the place of the one before.
    if (m_playVoice) {
        m_playVoice(path);
        return;
    }
    if (g_pSoundMgr == nullptr) {
        return;  // no sound system: no voice either
    }
    if (!m_voice) {
        m_voice = std::make_unique<CMusicTrack>();
    }
    m_voice->Play(path, 0, false, true);
}

// A 3D note field on a board's note engine, loaded with the song's chart and hidden until the
// frame shows it; null when it cannot show the chart, and the flat field stays.
Ctl2D::CCtlNotesShow* CStateGameplay::NewNotesShow(bool showTime, const DevRect& rect,
                                                   float scale, float lower, CNoteBoard& board,
                                                   const std::string&          chart,
                                                   const std::vector<uint8_t>& header) {
    // LoadNote gets the header as a bare pointer without a length, so its size has to be right
    // before anything is made.
    if (header.size() != NOTE_CONTAINER_HEADER_BYTES) {
        return nullptr;
    }
    auto show = std::make_unique<Ctl2D::CCtlNotesShow>(showTime);
    if (!show->Create(nullptr, &rect, UI()->GetLayerRoot(UI_LAYER_PLAY))) {
        MRV_LOG_WARNING("the 3D note field could not be made");
        return nullptr;
    }
    show->SetNodeScale(scale);
    show->SetViewOffset(0, lower, 0);
    show->SetDifficulty(m_room.difficulty);
    // The engine is bound before the chart is loaded. A read error is logged and treated like a
    // failed load, and the unique pointer then removes the half-made field on the way out.
    show->BindNoteObject(board.GetNote());
    bool loaded = false;
    try {
        loaded = show->LoadNote(chart.c_str(), nullptr, nullptr, header.data());
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the 3D note field cannot read its chart: %s", e.what());
    }
    if (!loaded) {
        return nullptr;
    }
    show->Show(false);
    // The caller owns the field from here on and keeps it as a plain pointer; DropNotesShow is
    // where it is deleted. All earlier returns give null and leave nothing behind.
    return show.release();
}

// The local player's round in 3D: the field reads that round's note engine, so it goes before
// the boards do; the flat field of that engine steps aside.
void CStateGameplay::BuildRoundNotesShow() {
    DropNotesShow();
    const CPlaySession& s = *m_session;
    if (UI() == nullptr || s.rules.spectator) {
        return;
    }
    const auto place =
        PlayRoundNotesShowPlace(m_sel.keyMode, m_room.noteStyle, m_room.bytes.noteDirection,
                                s.rules.playerCount, s.seatSlot[PLAY_SEATS]);
    if (!place || place->round >= m_roundSongRecords.size() ||
        m_roundSongRecords[place->round] == nullptr) {
        return;
    }
    const uint32_t    r     = place->round;
    // The player's round need not be the current one: with 4 players slot 3 plays round 1, whose
    // board still waits in the list while m_board holds round 0.
    CNoteBoard* const board = r == m_boardRound          ? m_board.get()
                              : r < m_roundBoards.size() ? m_roundBoards[r].get()
                                                         : nullptr;
    if (board == nullptr) {
        return;
    }
    const std::string name = m_roundSongRecords[r]->GetMusicName();
    const std::string base = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    // Lower than the ordinary board's, under the contestants.
    m_notesShow = NewNotesShow(false, place->rect, 1.2f, -10, *board, "Music\\" + base + ".ogg",
                               m_room.roundNoteSettings[r]);
    if (m_notesShow == nullptr) {
        return;  // the flat board shows the round instead
    }
    // The round's engine draws no flat field under it, only its judgements and counts.
    board->GetNote()->SetHiddenField(true);
    m_notesShowRound = r;
}

// A song of the other kinds in the 3D note style (not in six-key or key-music play): the field
// over the board's place, the flat field left with its judgements. Show-time builds its own
// field of the show-time meshes beside it, hidden.
void CStateGameplay::BuildPlayNotesShow() {
    DropNotesShow();
    if (UI() == nullptr || !m_board || m_room.noteStyle != PLAY_NOTE_STYLE_3D ||
        m_sel.keyMode == 5 || m_sel.keyMode == 6) {
        return;
    }
    const DevRect rect = PlayNotesShowRect(m_room.bytes.noteDirection);
    m_notesShow = NewNotesShow(false, rect, 1.1f, 0, *m_board, m_chartPath, m_room.noteSettings);
    if (m_notesShow == nullptr) {
        return;
    }
    m_board->GetNote()->SetHiddenField(true);
    if (m_sel.showTime == 1) {
        // Both fields read the same engine and chart. If this second one cannot be made, the
        // pointer is null and the ordinary field stays in use.
        m_showTimeNotesShow =
            NewNotesShow(true, rect, 1.1f, 0, *m_board, m_chartPath, m_room.noteSettings);
    }
}

void CStateGameplay::DropNotesShow() {
    // Deleting null does nothing, so this can be called at any time. The pointers are cleared
    // because the frame tests m_notesShow before using it, and the build methods call this first
    // and may then return without a new field.
    delete m_notesShow;  // leaves the play layer
    m_notesShow = nullptr;
    delete m_showTimeNotesShow;
    m_showTimeNotesShow = nullptr;
}

// The contestants' trails; the UI layer under the note field only for the local contestant,
// whose 3D field lies in it.
void CStateGameplay::DrawRoundOverStage() {
    CRenderSysD3D* const render = g_pRenderSys;
    const PlayRounds&    r      = m_session->rounds;
    if (render == nullptr) {
        return;
    }
    for (CDancer* const dancer : {r.left, r.right}) {
        if (dancer != nullptr) {
            dancer->RenderHandTrails(render);
        }
    }
    if (r.index < r.count && r.contestant) {
        // The stage has filled the depth buffer by now. Setting it back to 1.0, the far end, keeps
        // the stage from covering the layer that is drawn over it; the colours are left alone.
        render->Clear(DevClear::ZBuffer, 0, 1.0f, 0);
        if (UI() != nullptr) {
            UI()->RenderLayer2();
        }
    }
}

// The round's board until the round is over (only its judgements under the 3D field); a
// knocked-out contestant's board draws without its effects.
void CStateGameplay::RenderRoundBoard() {
    const CPlaySession& s = *m_session;
    const PlayRounds&   r = s.rounds;
    if (s.phase >= PLAY_PHASE_OVER || r.index >= r.count) {
        return;
    }
    const uint8_t own  = s.seatSlot[PLAY_SEATS];
    // A spectator has no life to lose, and a local player without a slot has no entry to read, so
    // neither counts as knocked out.
    const bool    down = !s.rules.spectator && own < PLAY_SEATS && r.knockedOut[own];
    m_board->Render(down ? 0 : 1);
    // Drawing the board can change render states, so they are put back for the sprites that
    // follow. The early return above draws nothing and has nothing to put back.
    RestoreSpriteRenderState();
}
