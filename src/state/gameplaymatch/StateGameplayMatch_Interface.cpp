// The match's screen: the dance play's play screen (CPlayScreen) on the match's own layouts,
// built on the loading thread, and what the match adds to it: the song banner and labels the
// rounds fill, the stage's map and race, the screen steps of a round's start and of a stage's
// knock-out, the dancers' name tags in depth order, and the lane keys of the round's board.
// The one rule: the screen shows, the session decides; nothing here changes the match's rules.

#include <algorithm>
#include <climits>
#include <string>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlSprite.h"
#include "2DControl/CtlStatic.h"
#include "avatar/Dancer.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/gameplaymatch/StateGameplayMatch_local.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using namespace gameplaymatch;
using namespace playscreen;

namespace {

constexpr int32_t  kMatchFullLife   = 1000;
constexpr uint32_t kMatchAllSeats   = 16;
constexpr size_t   kMatchStageSteps = 10;
constexpr size_t   kMatchStages     = 5;
constexpr float    kMatchStageMove  = 250.0f;
// Beside the map the race rises level with it, above the chat list the tilted field lifts.
constexpr float    kMatchRaceRise   = 30.0f;
constexpr int      kMatchShowTimeSound = 78;  // the show-time banner comes in
constexpr int      kMatchBonusSound    = 84;  // the bonus rolls into the score
constexpr uint32_t kMatchRankOwn       = 0xFFFEFF96;
constexpr uint32_t kMatchRankOther     = 0xFFFFAE11;
constexpr uint32_t kMatchRankLine      = 0xFFA61B00;

// The banner's labels: hidden until a start brings them up.
constexpr const char* kMatchBannerLabels[] = {"s_musicname", "s_musiclevel", "s_musicbpm"};

}  // namespace

PlayScreenSetup MatchScreenSetup(const MatchPlayRoom& room, bool stage, uint8_t noteDirection,
                                 uint8_t notePadPos) {
    PlayScreenSetup s;
    s.match         = stage ? 2 : 1;
    s.gameKind      = !stage && room.teamMode == ITEM_BATTLE ? ITEM_BATTLE : 0;
    s.showTime      = stage ? 0 : room.showTime;
    s.inputMode     = room.inputDevice == 0 ? 0 : 1;
    s.spectator     = room.ownSeat >= PLAY_SEATS;
    s.ownSeat       = room.ownSeat;
    s.noteDirection = noteDirection;
    // The plain match's own layout keeps the note field on the left; the item battle's, the
    // ShowTime's and the stage's leave it where the player put it.
    s.notePadPos = MatchLayoutResetsPad(room, stage) ? 0 : notePadPos;
    return s;
}

bool MatchLayoutResetsPad(const MatchPlayRoom& room, bool stage) {
    return !stage && room.teamMode != ITEM_BATTLE && room.showTime != 1;
}

CPlayScreen* CStateGameplayMatch::GetScreen() const {
    return m_screen.get();
}

CNoteBoard* CStateGameplayMatch::GetBoard() const {
    return Board(m_curRound);
}

bool CStateGameplayMatch::IsChartStarted() const {
    return m_phase == MATCH_PHASE_STARTED || m_phase == MATCH_PHASE_PLAYING;
}

// The room's names are read here, on the loading thread: the main thread pumps no messages
// while the state loads, so the record holds still.
void CStateGameplayMatch::Load2DInterface() {
    const uint8_t direction = g_pGameConfig != nullptr ? g_pGameConfig->GetNoteDirection() : 0;
    uint8_t       pad       = g_pGameConfig != nullptr ? g_pGameConfig->GetNotePadPos() : 0;
    if (MatchLayoutResetsPad(m_room, m_stage) && g_pGameConfig != nullptr) {
        g_pGameConfig->SetNotePadPos(0);
        pad = 0;
    }
    PlayScreenSetup setup = MatchScreenSetup(m_room, m_stage, direction, pad);
    if (g_pRoomData != nullptr) {
        for (uint8_t seat = 0; seat < kMatchAllSeats; ++seat) {
            const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
            if (player == nullptr) {
                continue;
            }
            const std::string name(TextOf(player->nickname));
            if (seat < PLAY_SEATS) {
                setup.seatNames[seat] = name;
                m_seatTeams[seat]     = player->teamByte;
            } else {
                setup.spectators.push_back(name);
            }
        }
    }
    m_seatNames = setup.seatNames;
    m_screen    = std::make_unique<CPlayScreen>(*m_session, std::move(setup), ScreenLinks());
    m_screen->Bind(m_screenServices, m_session->hooks);
    // ShowTime's figures are kept for the end, when the bonus rolls into the score.
    m_session->hooks.showEnergy = [this, shown = m_session->hooks.showEnergy](uint32_t score,
                                                                              int32_t  bonus) {
        // Once the end has begun its bonus roll stands; a late echo rolls nothing back.
        if (m_resultStep != 0) {
            return;
        }
        m_energyScore = score;
        m_energyBonus = bonus;
        if (shown) {
            shown(score, bonus);
        }
    };
    // The rank list shows the match's own ranking: dance mats first, sides by their leaders.
    m_session->hooks.refreshRankPanel = [this] {
        m_rankShown.reset();
        RankDancers();
    };
    m_screen->Load2DInterface();
    BindScreenServices();
    // A plain sprite of the state's own drawing: the GAME OVER pictures over the note field.
    m_gameOverQuad = std::make_unique<Ctl2D::CCtlSprite>();
    // The mode panel by team mode: PK shows its own head, the others the plain one.
    ShowModePanel();
    // The item battle's gauge is its items: no life gauge there.
    if (!m_stage && m_room.teamMode == ITEM_BATTLE) {
        Show(m_screen->LookUp("WinMyHp"), false);
    }
    if (m_stage) {
        BuildStagePieces();
    }
}

// F2's views, the spectator's leaving notice, and the item slots of the round being played.
PlayScreenLinks CStateGameplayMatch::ScreenLinks() {
    PlayScreenLinks links;
    links.fixCamera  = PlayFixedCameraLink();
    links.messageBox = m_stage ? StageLeaveLink() : PlayMessageBoxLink();
    links.itemSlots  = [this](bool enable) {
        if (CNoteBoard* const board = Board(m_curRound)) {
            for (int32_t slot = 0; slot < 3; ++slot) {
                board->GetNote()->EnableItemSlot(slot, enable ? 1 : 0);
            }
        }
    };
    links.takeItem = [this](int32_t slot) -> uint8_t {
        CNoteBoard* const board = Board(m_curRound);
        return board != nullptr ? board->GetNote()->TakeItem(slot) : 0;
    };
    links.itemEffect = [this](int32_t item) {
        if (CNoteBoard* const board = Board(m_curRound)) {
            board->StartItemEffect(item);
        }
    };
    links.actionKey     = [this] { return OnActionKey(); };
    links.effectEnded   = [this](Ctl2D::ICtlEffect* effect) { OnScreenEffectEnded(effect); };
    links.stopNoteBlink = [this] {
        if (CNoteBoard* const board = Board(m_curRound)) {
            board->StopNoteBlink();
        }
    };
    return links;
}

// The rounds name the song on the screen's labels, and the frame brings the banner in and out.
// Services a test has set stay its own.
void CStateGameplayMatch::BindScreenServices() {
    if (!m_svc.setLabel) {
        m_svc.setLabel = [this](const char* name, const std::string& text) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(m_screen->LookUp(name))) {
                label->SetText(text);  // plain text: a song's name is never a format
            }
        };
    }
    if (!m_svc.bannerUp) {
        m_svc.bannerUp = [this] {
            for (const char* name : kMatchBannerLabels) {
                Show(m_screen->LookUp(name), true);
            }
            Restart(m_screen->LookUpFx("Start1"));
        };
    }
    if (!m_svc.bannerMayCome) {
        m_svc.bannerMayCome = [this] {
            const auto finished = [this](const char* name) {
                const Ctl2D::ICtlEffect* const fx = m_screen->LookUpFx(name);
                return fx == nullptr || fx->IsFinished();
            };
            if (!m_stage && m_room.showTime == 1) {
                return finished("TransShowTime2") && finished("Cirwin1") && finished("Cirwin2");
            }
            const Ctl2D::CCtlEventSink* const level     = m_screen->LookUp("s_musiclevel");
            const bool                        levelDown = level == nullptr || !level->IsShownFlag();
            if (!m_stage && m_room.teamMode == ITEM_BATTLE) {
                return levelDown && finished("TransItemBattle2");
            }
            return levelDown;
        };
    }
    if (!m_svc.bannerInDone) {
        m_svc.bannerInDone = [this] {
            const Ctl2D::ICtlEffect* const in = m_screen->LookUpFx("Start1");
            return in == nullptr || in->IsFinished();
        };
    }
    if (!m_svc.opponentPortrait) {
        m_svc.opponentPortrait = [this](uint32_t frame) {
            if (frame < m_portraitFrames.size()) {
                CPlayScreen::ShowFrame(m_screen->LookUp("touxiangR"), m_portraitFrames[frame]);
            }
        };
    }
    if (!m_svc.bannerOut) {
        m_svc.bannerOut = [this] { Restart(m_screen->LookUpFx("Start2")); };
    }
}

// The stage's map (ten steps, two a stage) and its race; the chat's moves take the map and the
// race along.
void CStateGameplayMatch::BuildStagePieces() {
    CPlayScreen& screen = *m_screen;
    SetCurrentPack("Datas\\UI.bin");
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnimList("GamePlay\\PlayMatchStage\\normalmove.an", &m_moveFrames);
        g_pUIPicMgr->GetAnimList("GamePlay\\PlayMatchStage\\touxiang.an", &m_portraitFrames);
        g_pUIPicMgr->GetAnimList("GamePlay\\PlayMatchStage\\award.an", &m_awardFrames);
    }
    ResetCurrentPack();
    for (size_t d = 1; d <= kMatchStageSteps; ++d) {
        const std::string n = std::to_string(d);
        screen.LookUpFx("scalewin" + n);
        Show(screen.LookUp("stage_win" + n), false);
        Ctl2D::CCtlEventSink* const award = screen.LookUp("item" + n);
        Show(award, false);
        if (d - 1 < m_awardFrames.size()) {
            CPlayScreen::ShowFrame(award, m_awardFrames[d - 1]);
        }
        Show(screen.LookUp("boom" + n), false);
    }
    for (size_t s = 1; s <= kMatchStages; ++s) {
        Show(screen.LookUp("BG_Stage" + std::to_string(s)), false);
        Show(screen.LookUp("BG_Stage" + std::to_string(s) + "_bg"), false);
    }
    for (const char* name :
         {"CurPlayer1Name", "CurPlayer2Name", "Stage_Me_Progress", "Stage_NPC_Progress",
          "stageprogresscenter", "touxiangL", "touxiangR"}) {
        screen.LookUp(name);
    }
    Show(screen.LookUp("Stage"), true);
    Show(screen.LookUp("WinMyEnergy"), false);
    const PlayScreenSetup& s = screen.GetSetup();
    if (MatchChatMovesUp(s.noteDirection, s.notePadPos)) {
        Move(screen.LookUp("Stage"), -kMatchStageMove, 0);
        Move(screen.LookUp("StageProgress"), kMatchStageMove, -kMatchRaceRise);
    }
}

void CStateGameplayMatch::ShowModePanel() {
    const bool pk = m_room.teamMode == 1;
    Show(m_screen->LookUp("normalgame"), !pk);
    Show(m_screen->LookUp("PKgame"), pk);
}

// A round's start on the server's word (4028): the panel of the seats is emptied for the
// ranking to fill, the life gauge is full, and the show-time banner comes in.
void CStateGameplayMatch::ShowPlayStart() {
    if (!m_screen) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    Show(screen.LookUp("win2"), true);
    if (m_room.showTime != 1 || m_stage) {
        for (const char* name : {"myhp_progress", "HpEft_Progress"}) {
            if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(screen.LookUp(name))) {
                bar->SetPos(kMatchFullLife);
            }
        }
    }
    // The start only puts away the other mode's panel: a watcher's stay hidden.
    const uint8_t mode = m_room.teamMode;
    if (mode == 0 || mode == 2 || (!m_stage && mode == ITEM_BATTLE)) {
        Show(screen.LookUp("PKgame"), false);
    } else if (mode == 1) {
        Show(screen.LookUp("normalgame"), false);
    }
    for (int seat = 0; seat < int(PLAY_SEATS); ++seat) {
        for (const std::string& name :
             {"nick" + std::to_string(seat), "score" + std::to_string(seat)}) {
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(screen.LookUp(name))) {
                label->SetText("");
            }
        }
        Show(screen.LookUp("hp" + std::to_string(seat) + "_progress"), false);
    }
    if (!m_stage && m_room.showTime == 1) {
        Restart(screen.LookUpFx("TransShowTime1"));
        Restart(screen.LookUpFx("Cirwin1"));
        Restart(screen.LookUpFx("Cirwin2"));
        m_session->rules.Sound(kMatchShowTimeSound);
    }
    m_session->RefreshRankPanel();
}

// The round's chart starts: the first round reveals the life gauge, an item battle its item
// window, a show time its banner's way out.
void CStateGameplayMatch::ShowRoundStart() {
    if (!m_screen) {
        return;
    }
    CPlayScreen& screen    = *m_screen;
    const bool   spectator = m_room.ownSeat >= PLAY_SEATS;
    if (!m_stage && m_room.teamMode == ITEM_BATTLE) {
        if (!spectator) {
            Show(screen.LookUp("winitem"), true);
        }
        Restart(screen.LookUpFx("TransItemBattle2"));
        // The tilted notes' item timer, which the round change put away.
        if (screen.GetSetup().noteDirection == 1) {
            Show(screen.LookUp("TimeBack1"), true);
        }
    }
    if (!m_stage && m_room.showTime == 1) {
        Restart(screen.LookUpFx("TransShowTime2"));
        Restart(screen.LookUpFx("Cirwin1"));
        Restart(screen.LookUpFx("Cirwin2"));
    }
    if (m_curRound == 0 && (m_stage || m_room.showTime != 1)) {
        for (const char* name : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack"}) {
            Show(screen.LookUp(name), true);
        }
    }
}

// The local player knocked out of the stage watches: no mode panel, the spectators' notice.
void CStateGameplayMatch::ShowStageOut() {
    if (!m_screen) {
        return;
    }
    Show(m_screen->LookUp("normalgame"), false);
    Show(m_screen->LookUp("PKgame"), false);
    Show(m_screen->LookUp("AudiLabel"), true);
}

// The room left on a black screen with its start notice up: the match shows from here, and its
// screen takes the keys.
void CStateGameplayMatch::RaiseScreen() {
    if (UI() != nullptr) {
        UI()->DismissMessageBox();
        UI()->StopFade();
    }
    if (!m_screen) {
        return;
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(m_screen->Control("ShortCutWin"))) {
        SetEditFocus(*edit);
    }
    BindChat();
}

// The screen goes before the layer roots that hold its name tags are emptied: its destructor
// unbinds its listeners from the controls still standing.
void CStateGameplayMatch::DropScreen() {
    UnbindChat();
    PlayHooks& hooks       = m_session->hooks;
    hooks.showOwnScore     = nullptr;
    hooks.showEnergy       = nullptr;
    hooks.teamScore        = nullptr;
    hooks.refreshRankPanel = nullptr;
    m_svc.setLabel         = nullptr;
    m_svc.bannerUp         = nullptr;
    m_svc.bannerMayCome    = nullptr;
    m_svc.bannerInDone     = nullptr;
    m_svc.bannerOut        = nullptr;
    m_svc.opponentPortrait = nullptr;
    m_screenServices       = PlayServices{};
    m_screen.reset();
    m_rankShown.reset();
    if (UI() != nullptr) {
        UI()->ClearSubLayers();
    }
}

// Once a frame: the keys while a round is on, the life gauge, and the name tags over the
// dancers that stand on the stage, nearer ones over farther ones.
void CStateGameplayMatch::StepScreen() {
    if (!m_screen) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    screen.inputEnabled = m_phase >= MATCH_PHASE_COUNT_IN;
    screen.Step(Now());
    SortNameTags();
}

// The rank list by display position; its labels are written only when what they show changes,
// as the ranking runs every frame.
void CStateGameplayMatch::ShowRankList() {
    if (!m_screen) {
        return;
    }
    const CPlaySession& s = *m_session;
    MatchRankList       list;
    for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
        const CDancer* const dancer   = s.slots[slot].get();
        const uint8_t        position = m_slotRank[slot];
        if (dancer == nullptr || position >= list.rows.size()) {
            continue;
        }
        const uint8_t seat  = s.SeatOfDancer(dancer);
        list.rows[position] = {seat, dancer->score, seat == m_room.ownSeat};
        if (seat != m_room.ownSeat || m_spectator != 0 || s.rules.spectator) {
            continue;
        }
        // With sides the own rank is the side's place among the sides, not the row's: a second
        // member of the leading pair is first of two, not third.
        const bool sides = m_teamKind != 0;
        if (!sides) {
            list.ownRank = position + 1u;
        } else if (dancer->team >= 1 && dancer->team <= m_teamPlace.size() &&
                   m_teamPlace[dancer->team - 1u] >= 0) {
            list.ownRank = uint32_t(m_teamPlace[dancer->team - 1u]) + 1u;
        }
    }
    if (list.ownRank != 0) {
        for (uint8_t slot = 0; slot < s.dancerCount && slot < PLAY_SEATS; ++slot) {
            list.count += m_slotRank[slot] != 255 && s.slots[slot] ? 1u : 0u;
        }
        if (m_teamKind != 0) {
            list.count = uint32_t(std::count_if(m_teamPlace.begin(), m_teamPlace.end(),
                                                [](int32_t place) { return place >= 0; }));
        }
    }
    if (m_rankShown == list) {
        return;
    }
    CPlayScreen& screen = *m_screen;
    for (size_t r = 0; r < list.rows.size(); ++r) {
        const MatchRankRow& row = list.rows[r];
        auto* const         nick =
            dynamic_cast<Ctl2D::CCtlLabel*>(screen.Control("nick" + std::to_string(r)));
        auto* const score =
            dynamic_cast<Ctl2D::CCtlLabel*>(screen.Control("score" + std::to_string(r)));
        const bool used = row.seat < PLAY_SEATS;
        for (Ctl2D::CCtlLabel* const label : {nick, score}) {
            if (label != nullptr) {
                TextColour(label, row.own ? kMatchRankOwn : kMatchRankOther);
                Shadow(label, 1, kMatchRankLine);
                label->Show(used);
            }
        }
        if (nick != nullptr) {
            nick->SetText(used ? m_seatNames[row.seat] : std::string());
        }
        if (score != nullptr) {
            score->SetText(used ? std::to_string(int64_t{row.score}) : std::string());
        }
    }
    if (list.ownRank != 0) {
        if (auto* const rank = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen.Control("MyCurRank"))) {
            rank->SetSignedNumber(int32_t(list.ownRank));
        }
        if (auto* const count = dynamic_cast<Ctl2D::CCtlNumLabel*>(screen.Control("PlayerCount"))) {
            count->SetSignedNumber(int32_t(list.count));
        }
    }
    m_rankShown = list;
}

// The last song danced: the bonus rolls into the score, with its sound when there was one.
void CStateGameplayMatch::RollShowBonus() {
    if (!m_screen) {
        return;
    }
    const int64_t total = int64_t{m_energyScore} + m_energyBonus;
    if (auto* const score = dynamic_cast<Ctl2D::CCtlNumLabel*>(m_screen->Control("EnergyScore"))) {
        score->RollTo(int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX)));
    }
    if (auto* const bonus = dynamic_cast<Ctl2D::CCtlNumLabel*>(m_screen->Control("EnergyBonus"))) {
        bonus->RollTo(0);
    }
    if (m_energyBonus > 0) {
        m_session->rules.Sound(kMatchBonusSound);
    }
}

void CStateGameplayMatch::SortNameTags() {
    CPlaySession&                                s = *m_session;
    std::array<std::optional<float>, PLAY_SEATS> depth{};
    // Behind the results the tags are the seats' own and follow their replay dancers.
    const uint32_t tags = s.replayPlaying ? PLAY_SEATS : s.dancerCount;
    for (uint8_t slot = 0; slot < tags && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = !s.replayPlaying  ? s.slots[slot].get()
                                : m_playbackStage ? m_playbackStage->ReplayDancer(slot)
                                                  : nullptr;
        // A dancer without a figure stands nowhere on the screen: it has no tag to place.
        if (dancer == nullptr || dancer->GetModel() == nullptr) {
            continue;
        }
        const uint8_t seat = s.replayPlaying ? slot : s.SeatOfDancer(dancer);
        if (!m_tagShown[slot] && seat < PLAY_SEATS) {
            m_tagShown[slot] = true;
            m_screen->ShowNameTag(slot, m_seatNames[seat], PlayTeamColour(m_seatTeams[seat]),
                                  seat == m_room.ownSeat);
        }
        float at[2] = {};
        dancer->GetScreenPos(at);
        depth[slot] = dancer->screenDepth;
        m_screen->PlaceNameTag(slot, at[0], at[1]);
    }
    PlaySortTagOrder(m_tagOrder, depth);
    if (UI() != nullptr) {
        UI()->SetSubLayerOrder(m_tagOrder.data());
    }
}

// The lane keys of the round being played; a spectator's judge nothing.
void CStateGameplayMatch::OnKey(int32_t lane, bool down, std::optional<uint32_t> stamp) {
    CNoteBoard* const board = Board(m_curRound);
    if (board == nullptr || m_session->rules.spectator || lane < 0 ||
        m_phase < MATCH_PHASE_STARTED) {
        return;
    }
    if (down) {
        board->OnKeyDown(lane, stamp);
    } else {
        board->OnKeyUp(lane, stamp);
    }
}
