/*
 * Runs a pot-filling game as a small state machine: the start click begins a turn, Update moves
 * the pot by the clock, and the space bar decides how the turn ends. Pressing the key only starts
 * the lane's effect; when that effect ends, OnPourEnd judges the aim, and letting go judges the
 * fill. A turn is over at the left edge, where NextTurn sets up another pot or settles the game.
 * Whoever starts a moving or filling phase must also reset m_phaseStart, because positions and
 * fill are worked out from it.
 */
#include "dialog/garden/PlantGameDlg.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlWindow.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/garden/GardenPlace_local.h"
#include "dialog/garden/GardenRequests.h"
#include "gamedata/house/GrowSysData.h"
#include "net/InstanceMgr.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "system/UIPicMgr.h"

namespace {

constexpr const char* LAYOUT = "MiniGame\\PlantGameDlg.xml";

constexpr int32_t SOUND_POUR    = 276;  // looped while the colour pours
constexpr int32_t SOUND_EASY    = 277;  // the music loops of the three difficulties
constexpr int32_t SOUND_FAIL    = 280;
constexpr int32_t SOUND_SUCCEED = 281;

constexpr float   LEAVE_X      = -50.0f;  // a pot this far left is gone
constexpr float   DROP_RATE    = 0.5f;    // pixels per ms while the pot comes down
constexpr float   DROP_DEPTH   = 300.0f;
constexpr int64_t FILL_MS      = 50;  // a fill-rate step: one percent per 50 ms
// Whole pixels between aim and target: up to 15 starts the fill, 16 to 79 spoils the pot, and from
// 80 the pour counts for nothing.
constexpr int32_t LAND_RANGE   = 80;  // a pour ending this far off is not a landing
constexpr int32_t FILL_RANGE   = 15;
constexpr int32_t PERFECT_AIM  = 5;
constexpr int32_t GOOD_FILL    = 97;
constexpr int32_t PERFECT_FILL = 99;
constexpr int32_t PERFECT_TOP  = 101;

// Percent per FILL_MS, so lane 1 fills twice as fast: the good range of 97 to 104 lasts 400 ms on
// lane 0 (4850 to 5249) and 200 ms on lane 1 (2425 to 2624).
constexpr std::array<int32_t, CPlantGameDlg::LANES> FILL_RATE{1, 2};
constexpr std::array<float, CPlantGameDlg::LANES>   POT_Y_OFFSET{190.0f, 132.0f};
constexpr DevRect                                   PLAY_CLIP{67, 52, 705, 557};

constexpr const char* LANE_PICTURES[] = {"flowerstart%d", "flowergood%d", "perfect%d",
                                         "Full%d",        "Huapen%d",     "Bad%d"};

// The percent poured after `ms`, in whole numbers so that 97 comes at 4850 ms and not a
// rounding later.
int32_t FillAfter(uint32_t ms, int32_t lane) {
    // The product is taken in 64 bits so that a long time cannot overflow it, and the division
    // comes last: 2430 ms on lane 1 gives 4860 / 50 = 97, while 2424 ms gives 96.
    return static_cast<int32_t>(int64_t{ms} * FILL_RATE[static_cast<size_t>(lane)] / FILL_MS);
}

std::string Lane(const char* pattern, int32_t lane) {
    return garden::Named(pattern, lane);
}

Ctl2D::CCtlWindow* Window(const std::string& name) {
    return garden::Find<Ctl2D::CCtlWindow>(name);
}

void MoveTo(const std::string& name, float x, float y) {
    if (Ctl2D::CCtlWindow* const window = Window(name)) {
        window->m_x = x;
        window->m_y = y;
    }
}

void Clip(const std::string& name) {
    if (Ctl2D::CCtlWindow* const window = Window(name)) {
        window->m_clip     = 1;
        window->m_clipRect = PLAY_CLIP;
    }
}

void RestartEffect(Ctl2D::ICtlEffect* effect) {
    if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(effect)) {
        fade->Restart();
    } else if (auto* const move = dynamic_cast<Ctl2D::CEftPointBase*>(effect)) {
        move->Restart();
    }
}

void StopEffect(Ctl2D::ICtlEffect* effect) {
    if (effect != nullptr) {
        effect->Stop();
    }
}

CSoundMgr* Sound() {
    return g_pSoundMgr;
}

}  // namespace

CPlantGameDlg::CPlantGameDlg(uint8_t pot, uint8_t doubled) : m_pot(pot), m_co(doubled) {
    if (States() != nullptr) {
        States()->m_miniGameOpen = 1;
    }
    SetEffectFlags(true, true, true);
}

// Gives back what Create took: the background music was stopped for the game's loop, and a pour
// may still be sounding if the dialog closes during a fill.
CPlantGameDlg::~CPlantGameDlg() {
    if (States() != nullptr) {
        States()->m_miniGameOpen = 0;
    }
    if (CSoundMgr* const sound = Sound()) {
        sound->SetMusicStopped(false);
        sound->SetChangeTrack(true);
        sound->StopLoopSE();
        sound->StopSE(0);
    }
    m_boxAtResult.CloseBox(*this);
    if (UI() != nullptr) {
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

uint32_t CPlantGameDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

// Takes the start and target positions from the layout, so they must be read before a turn moves
// anything. No turn begins here; Update does nothing until the start click.
void CPlantGameDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics("MiniGame\\");  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the flower-pot game shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    garden::Bind("BNclose", [this] { SendResult(); });
    garden::Bind("BNplayAgain", [this] { OnPlayAgainClick(); });
    garden::Bind("easy", [this] { OnDifficultyClick(1); });
    garden::Bind("normal", [this] { OnDifficultyClick(2); });
    garden::Bind("hard", [this] { OnDifficultyClick(3); });
    garden::Bind("start", [this] { OnStartClick(); });
    if (Ctl2D::CCtlEventSink* const keys = garden::Find("shortcut")) {
        keys->m_onKeyDown.Add(NewDelegate(this, &CPlantGameDlg::OnKeyDown));
        keys->m_onKeyUp.Add(NewDelegate(this, &CPlantGameDlg::OnKeyUp));
    }
    garden::Enable("BNplayAgain", false);
    for (const char* hidden : {"Win", "Lose", "wingame", "LabelGamestart", "LabelGamestop"}) {
        garden::Show(hidden, false);
    }
    garden::Check("easy", true);
    garden::Check("normal", false);
    garden::Check("hard", false);
    for (int32_t lane = 0; lane < LANES; ++lane) {
        for (const char* bar : {"Flower_progress%d", "Notfull_progress%d"}) {
            if (auto* const progress = garden::Find<Ctl2D::CCtlProgressBar>(Lane(bar, lane))) {
                progress->SetFillMode(3);
                progress->SetRange(0, 100);
                progress->SetPos(0);
                progress->SetText(" ");
            }
            garden::Show(Lane(bar, lane), false);
            Clip(Lane(bar, lane));
        }
        for (const char* picture : LANE_PICTURES) {
            garden::Show(Lane(picture, lane), false);
            Clip(Lane(picture, lane));
        }
        if (const Ctl2D::CCtlWindow* const start = Window(Lane("Flower_progress%d", lane))) {
            m_laneStart[static_cast<size_t>(lane)] = {start->m_x, start->m_y};
        }
    }
    for (const char* label : {"LabelGamestart", "LabelGamestop"}) {
        Clip(label);
    }
    if (const Ctl2D::CCtlWindow* const target = Window("LabelGamestart")) {
        m_targetX = target->m_x + static_cast<float>(target->GetWidth()) / 2.0f;
    }
    for (size_t i = 0; i < m_trans.size(); ++i) {
        m_trans[i] = UI()->FindEffect("TransColor" + std::to_string(i + 1));
        if (auto* const effect = dynamic_cast<Ctl2D::CCtlEffect*>(m_trans[i])) {
            effect->m_onEnd.Add(NewDelegate(this, &CPlantGameDlg::OnEffectEnd));
        }
    }
    if (CSoundMgr* const sound = Sound()) {
        sound->PlayLoopSE(SOUND_EASY);
        sound->StopBGM();
    }
    m_loopSound = SOUND_EASY;
}

void CPlantGameDlg::OnMsg(CMsg* /*msg*/) {}

// The difficulty less one indexes SPEED, so anything outside 1 to 3 is turned away first. The
// speeds give slide rates of about 0.13, 0.2 and 0.33 pixels per ms, and the loops are sounds 277
// to 279.
void CPlantGameDlg::OnDifficultyClick(int32_t difficulty) {
    constexpr std::array<int32_t, 3> SPEED{20, 30, 50};
    if (difficulty < 1 || difficulty > 3) {
        return;
    }
    garden::Check("easy", difficulty == 1);
    garden::Check("normal", difficulty == 2);
    garden::Check("hard", difficulty == 3);
    m_speed      = SPEED[static_cast<size_t>(difficulty - 1)];
    m_difficulty = difficulty;
    m_loopSound  = SOUND_EASY + difficulty - 1;
    if (CSoundMgr* const sound = Sound()) {
        sound->StopLoopSE();
        sound->PlayLoopSE(m_loopSound);
    }
}

// Refills the tries only; the turn and good-pot counts must already be zero, as they are in a new
// dialog and after OnPlayAgainClick.
void CPlantGameDlg::OnStartClick() {
    garden::Show("winnormal", false);
    garden::Show("wingame", true);
    garden::Show("LabelGamestop", true);
    for (const char* hidden : {"LabelGamestart", "Win", "Lose"}) {
        garden::Show(hidden, false);
    }
    m_triesLeft = TRIES;
    NextTurn();
}

// Settles the game or sets up the next pot. After a start with zeroed counts, m_triesLeft is 5
// less the turns played plus the good pots: nine turns with six good ones leave 5 - 9 + 6 = 2. The
// icons are drawn before this turn's try is taken, so they include it.
void CPlantGameDlg::NextTurn() {
    for (int32_t i = 0; i < TRIES; ++i) {
        garden::Show(garden::Named("life%d", i), i < m_triesLeft);
    }
    // The twelfth turn's end decides by the good pots, even when it used the last try.
    if (m_turnsPlayed >= TURNS) {
        m_win = GetGoodPots() >= WINS_NEEDED ? 1 : 0;
        garden::Show(m_win != 0 ? "Win" : "Lose", true);
        if (m_win != 0) {
            m_resultShown = 1;
            m_endTime     = Now();
        }
        garden::Enable("BNplayAgain", m_win == 0);
        m_phase = Phase::Ended;
        return;
    }
    // The good pots need no count here: five misses in at most eleven turns leave at most six good
    // ones, one short of WINS_NEEDED.
    if (m_triesLeft <= 0) {
        m_win = 0;
        garden::Show("Lose", true);
        m_phase = Phase::Ended;
        garden::Enable("BNplayAgain", true);
        return;
    }
    const int32_t draw = m_draw ? m_draw() : CrtRand();
    m_lane             = (draw & 1) != 0 ? 1 : 0;
    m_turnActive       = 1;
    m_phaseStart       = Now();
    const auto& start  = m_laneStart[static_cast<size_t>(m_lane)];
    MoveTo(Lane("Flower_progress%d", m_lane), start[0], start[1]);
    garden::Show(Lane("Flower_progress%d", m_lane), false);
    SetBars(0);
    m_potX = start[0];
    m_potY = start[1];
    MoveTo(Lane("flowerstart%d", m_lane), m_potX, m_potY);
    garden::Show(Lane("flowerstart%d", m_lane), true);
    garden::Show(Lane("Huapen%d", m_lane), true);
    ++m_turnsPlayed;
    m_phase     = Phase::Dropping;
    m_spaceHeld = 0;
    m_landed    = 0;
    m_landingX  = 0;
    m_fill      = 0;
    StopEffect(m_trans[1]);
    // The try is paid in advance and OnKeyUp gives it back for a good pot, so the ways of failing
    // need no bookkeeping of their own.
    --m_triesLeft;
    m_perfect     = 0;
    m_resultShown = 0;
}

void CPlantGameDlg::SetBars(int32_t fill) {
    for (const char* bar : {"Flower_progress%d", "Notfull_progress%d"}) {
        if (auto* const progress = garden::Find<Ctl2D::CCtlProgressBar>(Lane(bar, m_lane))) {
            progress->SetPos(fill);
            progress->SetText(" ");
        }
    }
}

// SetBars works on m_lane, so the member itself is the loop counter. It ends at 2, past the
// two-element lane arrays, and must be put back before it is used again.
void CPlantGameDlg::ResetLanes() {
    const int32_t lane = m_lane;
    for (m_lane = 0; m_lane < LANES; ++m_lane) {
        SetBars(0);
        for (const char* bar : {"Flower_progress%d", "Notfull_progress%d"}) {
            garden::Show(Lane(bar, m_lane), false);
        }
        for (const char* picture : LANE_PICTURES) {
            garden::Show(Lane(picture, m_lane), false);
        }
    }
    m_lane = lane;
}

// Every lane picture follows the pot; the pot's base sits lower by the lane's offset.
void CPlantGameDlg::FollowPot(float x, float y) {
    for (const char* name : {"flowerstart%d", "flowergood%d", "perfect%d", "Flower_progress%d",
                             "Notfull_progress%d", "Full%d", "Bad%d"}) {
        MoveTo(Lane(name, m_lane), x, y);
    }
    MoveTo(Lane("Huapen%d", m_lane), x, y + POT_Y_OFFSET[static_cast<size_t>(m_lane)]);
}

void CPlantGameDlg::StopPour() {
    if (CSoundMgr* const sound = Sound()) {
        sound->StopSE(0);
    }
}

// Positions come from the time since the phase began, not from steps added per frame, so the frame
// rate does not change the speed.
void CPlantGameDlg::Update() {
    if (m_turnActive == 0) {
        return;
    }
    const uint32_t now     = Now();
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const uint32_t elapsed = now - m_phaseStart;
    const auto&    start   = m_laneStart[static_cast<size_t>(m_lane)];
    switch (m_phase) {
        case Phase::Dropping:
            if (elapsed < DROP_MS) {
                m_potY = start[1] + static_cast<float>(elapsed) * DROP_RATE;
            } else {
                m_potY       = start[1] + DROP_DEPTH;
                m_phase      = Phase::Sliding;
                m_phaseStart = now;
            }
            FollowPot(m_potX, m_potY);
            break;
        case Phase::Sliding:
            // On easy, 3000 ms move the pot about 400 pixels, from 600 to 200. The slide goes on
            // while the key's effect runs, so the player has to press before the pot reaches the
            // target.
            m_potX = start[0] - static_cast<float>(elapsed) * GetSlideRate();
            FollowPot(m_potX, m_potY);
            // A pot spoilt in OnPourEnd also ends here, since a miss leaves the phase at Sliding.
            if (m_potX <= LEAVE_X) {
                ResetLanes();
                NextTurn();  // the try is lost
            }
            break;
        case Phase::Filling:
            m_fill = FillAfter(elapsed, m_lane);
            SetBars(m_fill);
            if (m_fill >= OVERFLOW_FILL) {
                StopPour();
                garden::Show(Lane("Flower_progress%d", m_lane), false);
                MoveTo(Lane("Full%d", m_lane), m_potX, m_potY);
                garden::Show(Lane("Full%d", m_lane), true);
                garden::Show("LabelGamestop", true);
                garden::Show("LabelGamestart", false);
                StopEffect(m_trans[1]);
                PlaySound(SOUND_FAIL);
                m_phase      = Phase::Leaving;
                m_phaseStart = now;
                m_spaceHeld  = 0;
            }
            break;
        case Phase::Leaving:
            // Starts from where the pot landed, because m_phaseStart was reset; counting from the
            // lane's start would throw the pot back to the right.
            m_potX = m_landingX - static_cast<float>(elapsed) * GetSlideRate();
            FollowPot(m_potX, m_potY);
            if (m_potX <= LEAVE_X) {
                m_phase = Phase::Ended;
                ResetLanes();
                NextTurn();
            }
            break;
        case Phase::Ended:
            // m_turnActive stays 1 after the last turn so that this wait can run; m_resultShown is
            // set only for a win, so a lost game stays open.
            if (m_resultShown != 0 && now - m_endTime > RESULT_WAIT_MS) {
                SendResult();
            }
            break;
    }
}

// Pressing judges nothing yet: the shared effect and the lane's own (the first for lane 0, the
// third for lane 1) start over, and the landing is decided when the lane's effect ends.
void CPlantGameDlg::OnKeyDown(uint32_t key, uint32_t /*modifiers*/,
                              Ctl2D::CCtlEventSink* /*sender*/) {
    if (key != KEY_SPACE) {
        return;
    }
    m_spaceHeld = 1;
    RestartEffect(m_trans[1]);
    RestartEffect(m_trans[m_lane == 0 ? 0 : 2]);
}

// The null test matters because an effect the layout lacks leaves a null in m_trans, which a null
// argument would match.
void CPlantGameDlg::OnEffectEnd(Ctl2D::ICtlEffect* effect) {
    if (effect != nullptr && (effect == m_trans[0] || effect == m_trans[2])) {
        OnPourEnd();
    }
}

void CPlantGameDlg::OnPourEnd() {
    if (m_turnActive == 0) {
        return;
    }
    // Both sides are cut to whole pixels before they are compared. On lane 0 a pot at 250.7 aims
    // at 315; with the target at 300 that is 15 off, just close enough to fill but not for a
    // perfect pot.
    const int32_t aim = static_cast<int32_t>(m_potX + AIM_OFFSET[static_cast<size_t>(m_lane)]);
    const int32_t d   = std::abs(aim - static_cast<int32_t>(m_targetX));
    if (d >= LAND_RANGE || m_landed != 0) {
        return;  // still on its way: the player may press again
    }
    m_landed = 1;
    garden::Show("LabelGamestop", false);
    garden::Show("LabelGamestart", true);
    // The key must still be down when the effect ends; letting go earlier spoils the pot however
    // good the aim.
    if (d <= FILL_RANGE && m_spaceHeld != 0) {
        m_phase = Phase::Filling;
        if (CSoundMgr* const sound = Sound()) {
            sound->PlaySE(SOUND_POUR, 0, 1);
        }
        m_landingX = m_potX;
        MoveTo(Lane("Flower_progress%d", m_lane), m_potX, m_potY);
        m_phaseStart = Now();
        garden::Show(Lane("Flower_progress%d", m_lane), true);
        garden::Show(Lane("flowerstart%d", m_lane), false);
        m_perfect = d <= PERFECT_AIM ? 1 : 0;
        return;
    }
    // The phase is left as it is: the spoilt pot slides on to the left edge, and m_landed keeps
    // another press from saving it.
    PlaySound(SOUND_FAIL);
    for (const char* name : {"Flower_progress%d", "flowerstart%d", "flowergood%d", "perfect%d"}) {
        garden::Show(Lane(name, m_lane), false);
    }
    MoveTo(Lane("Bad%d", m_lane), m_potX, m_potY);
    garden::Show(Lane("Bad%d", m_lane), true);
}

void CPlantGameDlg::OnKeyUp(uint32_t key, uint32_t /*modifiers*/,
                            Ctl2D::CCtlEventSink* /*sender*/) {
    if (key != KEY_SPACE || m_spaceHeld == 0) {
        return;
    }
    m_spaceHeld = 0;
    StopEffect(m_trans[1]);
    garden::Show("LabelGamestop", true);
    garden::Show("LabelGamestart", false);
    if (m_phase != Phase::Filling) {
        return;
    }
    const uint32_t now = Now();
    StopPour();
    m_phase = Phase::Leaving;
    // Worked out from the clock again, since the value of the last Update may be a frame old. If
    // it has already reached 105 here, the pot fails in the branch below.
    m_fill  = FillAfter(now - m_phaseStart, m_lane);
    if (m_fill >= GOOD_FILL && m_fill < OVERFLOW_FILL) {
        ++m_goodPots[static_cast<size_t>(m_lane)];
        PlaySound(SOUND_SUCCEED);
        garden::Show(Lane("Flower_progress%d", m_lane), false);
        // Both halves must hold: the aim judged on landing and a fill of 99 or 100.
        const bool perfect      = m_perfect != 0 && m_fill >= PERFECT_FILL && m_fill < PERFECT_TOP;
        const std::string shown = Lane(perfect ? "perfect%d" : "flowergood%d", m_lane);
        MoveTo(shown, m_potX, m_potY);
        garden::Show(shown, true);
        ++m_triesLeft;  // a good pot costs no try
    } else {
        MoveTo(Lane("Notfull_progress%d", m_lane), m_potX, m_potY);
        SetBars(m_fill);
        garden::Show(Lane("Notfull_progress%d", m_lane), true);
        garden::Show(Lane("Flower_progress%d", m_lane), false);
        PlaySound(SOUND_FAIL);
    }
    // Set last, because the fill above is measured from the old start; Leaving is timed from the
    // release.
    m_phaseStart = now;
}

// Clearing m_turnActive halts Update, so the finished game's phase has no effect until
// OnStartClick refills the tries and begins a new turn.
void CPlantGameDlg::OnPlayAgainClick() {
    garden::Enable("BNplayAgain", false);
    garden::Show("winnormal", true);
    for (const char* hidden : {"wingame", "LabelGamestart", "LabelGamestop", "Win", "Lose"}) {
        garden::Show(hidden, false);
    }
    m_goodPots    = {};
    m_turnsPlayed = 0;
    m_resultShown = 0;
    m_turnActive  = 0;
}

// The close button and the end of a won game's wait both lead here, and m_resultSent lets only the
// first one through.
void CPlantGameDlg::SendResult() {
    if (m_resultSent != 0) {
        return;
    }
    m_resultSent          = 1;
    const uint8_t inHouse = GardenInHouseByte();
    // Read before m_partnerCare is cleared below, as the message carries the old value.
    const uint8_t pending =
        g_pGrowSysData != nullptr ? static_cast<uint8_t>(g_pGrowSysData->m_partnerCare) : 0;
    if ((m_co == 0 && m_win != 0) || m_co == 1) {
        SendCareGameResult(m_pot, m_co, m_win, static_cast<uint8_t>(m_difficulty), inHouse,
                           pending);
    }
    if (g_pGrowSysData != nullptr) {
        g_pGrowSysData->m_partnerCare = 0;
    }
    m_boxAtResult.Take();
    Close();
}
