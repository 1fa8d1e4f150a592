/*
 * Runs the worm minigame as a step machine that Update advances one step per call. Buttons and the
 * ends of the two logo effects set m_step, while the note lane reports hits, misses and distance
 * through listeners that change lives and progress. A round goes from STEP_BUILD through
 * STEP_READY, STEP_START and STEP_RUNNING to STEP_RESULT, resting in STEP_IDLE while a logo plays.
 * A win closes the dialog after a delay, a loss waits for the player, and ReportAndClose sends the
 * outcome at most once.
 */
#include "dialog/minigame/WormGameDlg.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "2DControl/CtlBeatupNote.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/GameConfig.h"
#include "gamedata/GameLinks.h"
#include "gamedata/house/GrowSysData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* WORM_LAYOUT  = "MiniGame\\WormGameDlg.xml";
constexpr const char* WORM_FOLDER  = "MiniGame\\";
constexpr const char* WORM_LOGOS[] = {"TransformLogo0", "TransformLogo1"};
// The decorations at the catching lines, by lane.
constexpr const char* WORM_DECORATIONS[WORM_LANES] = {"LT", "L", "LB", "RT", "R", "RB"};
constexpr const char* WORM_DIFFICULTIES[]          = {"BNDiffEasy", "BNDiffNomal", "BNDiffHard"};

constexpr int32_t WORM_BAR_MIN = 0;
constexpr int32_t WORM_BAR_MAX = 99;

// Every control the game looks up; one the layout lacks is logged once and skipped.
constexpr const char* WORM_CONTROLS[] = {
    "BNclose", "BNplayAgain",   "BNDiffEasy", "BNDiffNomal", "BNDiffHard",  "LBHP1", "LBHP2",
    "LBHP3",   "LBHP4",         "LBHP5",      "LBHP6",       "BNStartGame", "LBWin", "LBLose",
    "BUNote",  "pro_bugs",      "LT",         "L",           "LB",          "RT",    "R",
    "RB",      "win_difficult", "win_nboard", "win_hp",      "win_tips"};

// Adapts a plain callback to the control's command event. A control missing from the layout is
// passed over, so the rest of the dialog still gets its handlers.
void WormBind(const std::string& name, std::function<void()> handler) {
    if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                handler();
            }));
    }
}

std::string WormLifeIcon(int32_t life) {
    return layerctl::Named("LBHP%d", life);
}

// A lane decoration's picture: rewound to its first frame; it then plays to its last.
void WormRewindDecoration(int32_t lane) {
    if (lane < 0 || lane >= WORM_LANES) {
        return;
    }
    const auto* const decoration =
        layerctl::Find<Ctl2D::CCtlStatic>(WORM_DECORATIONS[static_cast<size_t>(lane)]);
    if (decoration != nullptr && decoration->GetBackground() != nullptr) {
        decoration->GetBackground()->Stop();
    }
}

// Accepts null and other effect types by doing nothing. No end event follows in that case, and
// Update then stays in STEP_IDLE.
void WormStartLogo(Ctl2D::ICtlEffect* effect) {
    if (auto* const move = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        move->Restart();
    }
}

void WormRewindLogo(Ctl2D::ICtlEffect* effect) {
    if (effect != nullptr) {
        effect->Stop();
    }
}

void WormShowAll(std::initializer_list<const char*> names, bool shown) {
    for (const char* name : names) {
        layerctl::Show(name, shown);
    }
}

}  // namespace

// Packs seven single bytes in a fixed order, with a constant 1 after the slot. That constant is
// spelled uint8_t{1} because a plain 1 would mix types and the braced list could not be deduced.
CMsg WormResultRequest(uint8_t slot, uint8_t twoPlayer, uint8_t won, uint8_t difficulty,
                       uint8_t location, uint8_t partner) {
    CMsg msg(MSG_GARDEN_GAME_RESULT);
    for (const uint8_t field : {slot, uint8_t{1}, twoPlayer, won, difficulty, location, partner}) {
        MsgWriteByte(msg, field);
    }
    return msg;
}

// Marks a minigame as open for the dialog's whole lifetime; the destructor takes the mark back.
CWormGameDlg::CWormGameDlg(uint8_t slot, uint8_t twoPlayer) : m_slot(slot), m_co(twoPlayer) {
    if (States() != nullptr) {
        States()->m_miniGameOpen = 1;
    }
}

CWormGameDlg::~CWormGameDlg() {
    if (States() != nullptr) {
        States()->m_miniGameOpen = 0;
    }
    if (CSoundMgr* const sound = g_pSoundMgr) {
        // Reverses what Create did to the sound: background music returns and the looping effect
        // started there ends.
        sound->PlayBGM(0, 1);
        sound->SetMusicStopped(false);  // the stop at Create said otherwise
        sound->StopLoopSE();
    }
    m_boxAtReport.CloseBox(*this);
    if (UI() != nullptr) {
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

// Prefers m_clock when one is set, then the instance's local time, and gives 0 when neither
// exists. The same source seeds the board and times the closing after a win.
uint32_t CWormGameDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

void CWormGameDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(WORM_FOLDER);  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the worm game shows without its pictures: %s", e.what());
        }
    }
    // Without a layout there are no controls to bind, so this leaves before any handler, key map
    // or sound is set up.
    if (!LoadFeatureDialog(*this, WORM_LAYOUT)) {
        return;
    }
    // Only reports; nothing is fetched or stored here. Later calls look controls up by name again.
    for (const char* name : WORM_CONTROLS) {
        if (layerctl::Find(name) == nullptr) {
            MRV_LOG_WARNING("the worm game's layout has no control \"%s\"; it is skipped", name);
        }
    }
    WormBind("BNclose", [this] { ReportAndClose(); });
    SetCancelControl(layerctl::Find("BNclose"));
    WormBind("BNplayAgain", [this] { OnPlayAgain(); });
    for (int32_t difficulty = 1; difficulty <= 3; ++difficulty) {
        WormBind(WORM_DIFFICULTIES[difficulty - 1],
                 [this, difficulty] { OnDifficulty(difficulty); });
    }
    WormBind("BNStartGame", [this] { OnStartGame(); });

    layerctl::Enable("BNplayAgain", false);
    for (int32_t i = 0; i < 3; ++i) {
        layerctl::Check(WORM_DIFFICULTIES[i], i == 0);
    }
    for (int32_t life = 1; life <= LIVES; ++life) {
        layerctl::Show(WormLifeIcon(life), false);
    }
    WormShowAll({"BNStartGame", "LBWin", "LBLose", "BUNote", "win_tips"}, false);

    m_lane = layerctl::Find<Ctl2D::CCtlBeatupNote>("BUNote");
    // These four listeners drive lives, sounds and the progress bar. The lane can also be absent,
    // so m_lane is tested for null wherever it is used.
    if (m_lane != nullptr) {
        m_lane->m_onHits.Add(NewDelegate(this, &CWormGameDlg::OnLaneHits));
        m_lane->m_onLoss.Add(NewDelegate(this, &CWormGameDlg::OnLaneMiss));
        m_lane->m_onKeyPress.Add(NewDelegate(this, &CWormGameDlg::OnLaneHit));
        m_lane->m_onMeanDistance.Add(NewDelegate(this, &CWormGameDlg::OnProgress));
    } else {
        MRV_LOG_WARNING("the worm game's \"BUNote\" is no note lane; nothing moves");
    }
    if (auto* const bar = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_bugs")) {
        bar->SetRange(WORM_BAR_MIN, WORM_BAR_MAX);
        bar->SetPos(WORM_BAR_MAX);
        bar->SetTextColour(0xFFFFFFFFu);
    }
    for (int32_t lane = 0; lane < WORM_LANES; ++lane) {
        const auto* const decoration =
            layerctl::Find<Ctl2D::CCtlStatic>(WORM_DECORATIONS[static_cast<size_t>(lane)]);
        if (decoration != nullptr && decoration->GetBackground() != nullptr) {
            decoration->GetBackground()->Stop();
            decoration->GetBackground()->SetRepeatTimes(1);
        }
    }
    for (size_t i = 0; i < std::size(m_logo); ++i) {
        m_logo[i] = UI()->FindEffect(WORM_LOGOS[i]);
        if (auto* const effect = dynamic_cast<Ctl2D::CCtlEffect*>(m_logo[i])) {
            // The end of each logo moves the step machine on, so without this listener the game
            // would remain in STEP_IDLE after the animation.
            effect->m_onEnd.Add(NewDelegate(this, &CWormGameDlg::OnLogoEffectEnd));
        } else {
            MRV_LOG_WARNING("the worm game's layout has no effect \"%s\"; its step waits",
                            WORM_LOGOS[i]);
        }
    }

    if (g_pGameConfig != nullptr) {
        g_pGameConfig->ApplyWormKeyMap();
    }
    if (CSoundMgr* const sound = g_pSoundMgr) {
        sound->PlayLoopSE(SOUND_MUSIC);
        sound->StopBGM();
    }
}

void CWormGameDlg::OnMsg(CMsg* /*msg*/) {}

// A missing lane counts as finished, so STEP_RUNNING cannot wait on it forever.
bool CWormGameDlg::LaneFinished() const {
    return m_lane == nullptr || m_lane->IsEmpty();
}

// Both conditions are needed because closing in mid-round also asks: lives may be left while worms
// are still coming, and that is no win.
bool CWormGameDlg::IsWon() const {
    return m_lives > 0 && LaneFinished();
}

void CWormGameDlg::BuildBoard() {
    const WormDifficulty row = WormDifficultyRow(m_difficulty);
    // Seeded before the first draw, so the board follows from the time and the difficulty row
    // alone: the same seed and row give the same worms.
    CrtSrand(Now());
    m_speed = row.speed;
    if (m_lane != nullptr) {
        m_lane->SetSpeed(m_speed);
    }
    // The note width serves as column spacing, which makes progressTotal a distance comparable
    // with what OnProgress adds up. Width 50 and last column 80 give 51 * 80 = 4080.
    const int32_t spacing = m_lane != nullptr ? m_lane->GetNoteWidth() : 0;
    m_board               = BuildWormBoard([] { return CrtRand(); }, row, spacing);
    m_progressTotal       = m_board.progressTotal;
    m_progress            = 0;
    if (m_lane != nullptr) {
        int32_t lanes = WORM_LANES, length = m_board.length;
        if (!m_lane->LoadGrid(m_board.cells.data(), m_board.cells.size(), lanes, length)) {
            MRV_LOG_WARNING("the worm game's lanes refused a board of %d columns", length);
        }
    }
}

// Handles one step per call, so a step set here takes effect on the next call. Steps that start an
// animation set STEP_IDLE and leave it to OnLogoEffectEnd to continue.
void CWormGameDlg::Update() {
    switch (m_step) {
        case STEP_BUILD:
            BuildBoard();
            // Refilled for each round, since a lost one left the count at 0.
            m_lives = LIVES;
            if (m_lane != nullptr) {
                m_lane->ResetClock();
            }
            m_step = STEP_READY;
            break;
        case STEP_INTRO:
            WormStartLogo(m_logo[0]);
            WormShowAll({"win_difficult", "win_hp", "win_nboard"}, false);
            m_step = STEP_IDLE;
            break;
        case STEP_READY:
            WormStartLogo(m_logo[1]);
            WormShowAll({"win_difficult", "BNStartGame", "win_tips"}, false);
            m_step = STEP_IDLE;
            break;
        case STEP_START:
            if (m_lane != nullptr) {
                m_lane->Start();
                m_lane->Show(true);
            }
            // Counted only once the lane really starts; ReportAndClose sends nothing while this is
            // 0, so leaving from the difficulty screen reports no result.
            ++m_gamesStarted;
            m_step = STEP_RUNNING;
            break;
        case STEP_RUNNING:
            // Either an emptied lane or the last lost life ends the round.
            if (LaneFinished() || m_lives <= 0) {
                layerctl::Show("BUNote", false);
                m_step = STEP_RESULT;
            }
            break;
        case STEP_RESULT:
            WormShowAll({"LBWin", "LBLose"}, false);
            // Lives alone decide here: if the lane empties as the last life goes, the round is
            // lost.
            if (m_lives > 0) {
                layerctl::Show("LBWin", true);
                layerctl::Enable("BNplayAgain", false);
                m_winTime = Now();
                m_step    = STEP_WON;
            } else {
                layerctl::Show("LBLose", true);
                layerctl::Enable("BNplayAgain", true);
                m_step = STEP_IDLE;
            }
            break;
        case STEP_WON:
            // The difference of unsigned times stays right across a wrap of the clock: from
            // 0xFFFFFFF0 to 0x10 it is 32.
            if (Now() - m_winTime >= WIN_CLOSE_MS) {
                // Set before closing, so another Update call does not close the dialog a second
                // time.
                m_step = STEP_IDLE;
                ReportAndClose();
            }
            break;
        default:
            break;
    }
}

void CWormGameDlg::OnLogoEffectEnd(Ctl2D::ICtlEffect* effect) {
    // An effect the layout lacks leaves a null in m_logo, and a null argument would otherwise
    // match it and start the wrong step.
    if (effect == nullptr) {
        return;
    }
    if (effect == m_logo[0]) {
        WormShowAll({"win_difficult", "BNStartGame", "win_tips"}, true);
        m_step = STEP_IDLE;
    } else if (effect == m_logo[1]) {
        WormShowAll({"win_hp", "win_nboard"}, true);
        for (int32_t life = 1; life <= LIVES; ++life) {
            layerctl::Show(WormLifeIcon(life), true);
        }
        // The lane begins only now, after the logo, with the life icons already in view.
        m_step = STEP_START;
    }
}

// The three buttons behave as one choice: picking one clears the other two. Values outside 1 to 3
// leave the earlier choice standing.
void CWormGameDlg::OnDifficulty(int32_t difficulty) {
    if (difficulty < 1 || difficulty > 3) {
        return;
    }
    m_difficulty = difficulty;
    for (int32_t i = 0; i < 3; ++i) {
        layerctl::Check(WORM_DIFFICULTIES[i], i == difficulty - 1);
    }
}

void CWormGameDlg::OnStartGame() {
    // With 0 there is no chosen row, and the button stays visible for another try.
    if (m_difficulty == 0) {
        return;
    }
    layerctl::Show("BNStartGame", false);
    m_lives = LIVES;
    m_step  = STEP_BUILD;
}

void CWormGameDlg::OnPlayAgain() {
    WormShowAll({"LBWin", "LBLose"}, false);
    layerctl::Enable("BNplayAgain", false);
    // Both logos are rewound before STEP_INTRO starts the first again, so neither stands at the
    // end of its last run.
    WormRewindLogo(m_logo[1]);
    WormRewindLogo(m_logo[0]);
    for (int32_t i = 0; i < 3; ++i) {
        layerctl::Check(WORM_DIFFICULTIES[i], i == 0);
    }
    m_step       = STEP_INTRO;
    // Matches the check mark set just above: index 0 is the button for difficulty 1.
    m_difficulty = 1;
}

void CWormGameDlg::ReportAndClose() {
    if (m_reported == 0 && m_difficulty != 0 && m_gamesStarted > 0) {
        // Set even when the rule below sends nothing, so a later call cannot report either.
        m_reported       = 1;
        const bool  won  = IsWon();
        const auto* grow = g_pGrowSysData;
        // With m_co at 0 only a win is sent; with 1 the result goes out won or lost. The last two
        // bytes are low bytes of wider values, so 0x0102 would go out as 2.
        if ((m_co == 0 && won) || m_co == 1) {
            GameSend(WormResultRequest(
                         m_slot, m_co, won ? 1 : 0, static_cast<uint8_t>(m_difficulty),
                         grow != nullptr ? static_cast<uint8_t>(grow->m_inHouse & 0xFF) : 0,
                         grow != nullptr ? static_cast<uint8_t>(grow->m_partnerCare & 0xFF) : 0),
                     1);
        }
    }
    m_boxAtReport.Take();
    Close();
}

// --- the lane control's listeners -----------------------------------------------------------

void CWormGameDlg::OnLaneHits(Ctl2D::CCtlEventSink* /*sender*/, Ctl2D::CBeatupNoteField* /*field*/,
                              const std::vector<int32_t>* hits) {
    if (hits == nullptr) {
        return;
    }
    for (const int32_t hit : *hits) {
        if (hit >= 0) {
            PlaySound(SOUND_HIT);
        }
    }
}

// Lives stop at 0: a miss after the last life has no icon left to hide.
void CWormGameDlg::OnLaneMiss(Ctl2D::CCtlEventSink* /*sender*/, Ctl2D::CBeatupNoteField* /*field*/,
                              int32_t /*lane*/) {
    if (m_lives > 0) {
        --m_lives;
        // The count is lowered first, so the icon to hide is the one just above it: going from 3
        // to 2 hides LBHP3.
        layerctl::Show(WormLifeIcon(m_lives + 1), false);
    }
    PlaySound(SOUND_MISS);
}

// Bound to the key press event, so it answers each press it is told of; the sound of a worm
// actually hit comes from OnLaneHits.
void CWormGameDlg::OnLaneHit(Ctl2D::CCtlEventSink* /*sender*/, Ctl2D::CBeatupNoteField* /*field*/,
                             int32_t lane) {
    WormRewindDecoration(lane);
    PlaySound(SOUND_KEY);
}

// With no distance to cover (no worm placed) the bar stays where it stands.
void CWormGameDlg::OnProgress(Ctl2D::CCtlEventSink* /*sender*/, Ctl2D::CBeatupNoteField* /*field*/,
                              float distance) {
    if (m_progressTotal <= 0) {
        return;
    }
    const auto total = static_cast<float>(m_progressTotal);
    // Distances add up and are kept within 0 and the total, so the share computed below cannot
    // leave 0 to 100.
    m_progress       = std::clamp(m_progress + distance, 0.0f, total);
    auto* const bar  = layerctl::Find<Ctl2D::CCtlProgressBar>("pro_bugs");
    if (bar == nullptr) {
        return;
    }
    // With a total of 4080 and 1020.7 covered, the floor is 1020 and the bar goes to 25. A full
    // 100 is cut to the bar's maximum of 99.
    const double percent = std::floor(m_progress) / total * 100.0;
    bar->SetPos(std::clamp(static_cast<int32_t>(percent), bar->GetMin(), bar->GetMax()));
}
