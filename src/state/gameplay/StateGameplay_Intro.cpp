// The song intro: the mode intros of phase 3 on the server's clock, the chart's start with the
// mode's panels and logo, and the song information with its start effects once the logo has run.

#include "state/gameplay/StateGameplay_Intro.h"

#include <algorithm>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlEventSink.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "avatar/WingFlyEffect.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_Screen_local.h"
#include "state/gameplay/StateGameplay_Session.h"
#include "system/CameraMgr.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"

namespace {

// Runs the intro as a set of one-way steps measured from the session's start moment. Step picks
// the cameras, holds a hunt until its entrance cameras have ended, lets ModeIntros keep the frame
// while a mode's window lasts, and then calls EndIntro, which starts the chart through the
// startChart callback. After that StepSongInfo waits for the mode's second logo, StepStartEffects
// follows it, and StepWing ties the wing to the local dancer's gauge. Controls, 2D effects and
// sounds go through PlayIntroView, so the timing logic does not depend on the real screen.
constexpr uint32_t kWingStepMs      = 1200;
constexpr uint32_t kItemPiecesMs    = 1100;
constexpr uint32_t kDegreeEffectMs  = 1000;
constexpr uint32_t kDegreeLogo7Ms   = 4000;
constexpr uint32_t kMoveUpFadeMs    = 4000;
constexpr int32_t  kMoveUpSegments  = 5;  // the move-up space shows until the fifth segment end
constexpr int32_t  kSoundDegree     = 282;
constexpr int32_t  kSoundItemBattle = 95;
constexpr int32_t  kSoundItemPieces = 96;
constexpr int32_t  kSoundMoveUp     = 116;
constexpr int32_t  kSoundShowTime   = 77;
constexpr int32_t  kDegreeEffect    = 123;
constexpr int32_t  kSoundShowTimeLogo = 78;   // loops under the show-time logo
constexpr int32_t  kSoundDrumLogo     = 215;

// The degree logo's steps after its 3D effect: the ms past which each comes.
constexpr uint32_t kDegreeSteps[]   = {1025, 1075, 1125, 1175, 1225};
constexpr uint32_t kDegreeLogo4Step = 1125;

// The item battle's pieces in the order they come up, with the ms past which each does.
struct ItemPiece {
    // The table must stay in ascending order of time, because ItemBattle tests just the next entry
    // and a later one cannot overtake it.
    const char* control;
    const char* effect;
    uint32_t    after;
};
constexpr ItemPiece kItemPieces[] = {
    {"ItemBattle3", "ScaleItem2", 1399},   {"ItemStar5", "ScaleItemStar5", 1799},
    {"ItemStar4", "ScaleItemStar4", 1999}, {"ItemStar6", "ScaleItemStar6", 2149},
    {"ItemStar2", "ScaleItemStar2", 2199}, {"ItemStar1", "ScaleItemStar1", 2349},
    {"ItemStar3", "ScaleItemStar3", 2599},
};

// The play screen as the intro sees it.
class CScreenIntroView final : public PlayIntroView {
public:
    // The view keeps a reference to the owning pointer, not the screen itself, and looks names up
    // on each call. A screen replaced later is therefore picked up, and while there is none every
    // lookup yields null. The pointer object must outlive the view.
    explicit CScreenIntroView(const std::unique_ptr<CPlayScreen>& screen) : m_screen(screen) {}

    bool HasEffect(const std::string& effect) override { return Fx(effect) != nullptr; }
    bool Shown(const std::string& control) override {
        const Ctl2D::CCtlEventSink* const c = Ctl(control);
        return c != nullptr && c->IsShownFlag();
    }
    void Show(const std::string& control, bool show) override {
        playscreen::Show(Ctl(control), show);
    }
    void Move(const std::string& control, float dx, float dy) override {
        playscreen::Move(Ctl(control), dx, dy);
    }
    void Start(const std::string& effect) override { playscreen::Restart(Fx(effect)); }
    // Only a CCtlEffect can tell whether it runs, so another kind of effect, or a missing one,
    // counts as not running.
    bool Running(const std::string& effect) override {
        const auto* const fx = dynamic_cast<const Ctl2D::CCtlEffect*>(Fx(effect));
        return fx != nullptr && fx->IsRunning();
    }
    // A missing effect counts as unfinished, not as done, so whatever waits for its end keeps
    // waiting.
    bool Finished(const std::string& effect) override {
        const Ctl2D::ICtlEffect* const fx = Fx(effect);
        return fx != nullptr && fx->IsFinished();
    }
    void Sound(int32_t index) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 0, 0);
        }
    }
    // Differs from Sound in the second argument, which makes the sound repeat; nothing in this
    // view stops it again.
    void LoopSound(int32_t index) override {
        if (g_pSoundMgr != nullptr) {
            g_pSoundMgr->PlaySE(index, 1, 0);
        }
    }

private:
    Ctl2D::CCtlEventSink* Ctl(const std::string& name) {
        return m_screen ? m_screen->LookUp(name) : nullptr;
    }
    Ctl2D::ICtlEffect* Fx(const std::string& name) {
        return m_screen ? m_screen->LookUpFx(name) : nullptr;
    }

    const std::unique_ptr<CPlayScreen>& m_screen;  // the state's: gone with the screen
};

}  // namespace

std::unique_ptr<PlayIntroView> MakePlayScreenIntroView(const std::unique_ptr<CPlayScreen>& screen) {
    return std::make_unique<CScreenIntroView>(screen);
}

CPlayIntro::CPlayIntro(CPlaySession& session, PlayIntroSetup setup,
                       std::unique_ptr<PlayIntroView> view)
    : familyBattle(setup.familyBattle),
      roomFamilyBattle(setup.familyBattle),
      m_session(session),
      m_setup(setup),
      m_view(std::move(view)) {
    // The eye stands 1000 units before the origin, and the near and far planes at 800 and 1200
    // leave the effect 200 units of depth on either side of it.
    m_degreeView       = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
    m_degreeProjection = MatrixPerspectiveLH(800.0f, 600.0f, 800.0f, 1200.0f);
}

CPlayIntro::~CPlayIntro() {
    Unbind();
}

// The camera manager's listener list holds a delegate to this object, so it must be taken out
// before the object dies. The bound flag makes a second call, or one without a camera set, do
// nothing.
void CPlayIntro::Unbind() {
    if (m_cameraBound && g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_cameraListeners.Remove(NewDelegate(this, &CPlayIntro::OnCameraEnd));
    }
    m_cameraBound = false;
}

// Without a callback the three thresholds are all zero.
std::array<int32_t, 3> CPlayIntro::Thresholds() const {
    return thresholds ? thresholds() : std::array<int32_t, 3>{};
}

// --- the start of the dance -------------------------------------------------------------------

// Only the first mode that applies shows its logo.
void CPlayIntro::StartFirstLogo() {
    const PlayIntroSetup& s = m_setup;
    PlayIntroView&        v = *m_view;
    // The order of the tests is the priority: show time with sub-kind 4 starts just the show-time
    // logo. The family battle row also needs its effect in the layout; without it the later rows
    // get their turn.
    if (s.showTime == 1) {
        v.Start("TransShowTime1");
        v.Start("Cirwin1");
        v.Start("Cirwin2");
        v.LoopSound(kSoundShowTimeLogo);
    } else if (roomFamilyBattle != 0 && v.HasEffect("TransFamilyBattle1")) {
        v.Start("TransFamilyBattle1");
    } else if (s.subKind == 4) {
        v.Start("TransNewLean1");
        v.Start("NewLeanCirwin1");
        v.Start("NewLeanCirwin2");
    } else if (s.keyMode == 4) {
        v.Start("TransDrum1");
        v.Sound(kSoundDrumLogo);
    } else if (s.keyMode == 5) {
        v.Start(s.channelMode == 2 ? "TransNUVOkey1" : "TransSixkey1");
    } else if (s.keyMode == 6) {
        v.Start("TransNUVOkey1");
    } else if (s.gameKind == 8) {
        v.Start("TransBubble1");
    } else if (s.gameKind == 7) {
        v.Start("TransFamilly1");
    } else if (s.subKind == 2) {
        v.Start("TransHunter1");
    }
}

// --- phase 3 ----------------------------------------------------------------------------------

void CPlayIntro::Step(uint32_t serverNow, uint32_t now) {
    // The cameras are chosen even before the start moment, so they already run while the clock is
    // waited for.
    IntroCameras();
    const uint32_t moment = m_session.startMoment;
    // The signed difference works across a wrap of the clock. With the moment at 1500 and the
    // server at 1000 it is -500 and the frame ends; from 1500 on, elapsed counts up from 0.
    if (static_cast<int32_t>(serverNow - moment) < 0) {
        return;
    }
    const uint32_t elapsed = serverNow - moment;
    if (m_setup.subKind == 2) {
        // The hunters and the monster enter on the intro cameras; their end handler says when.
        if (monsterIntroFlag == 0) {
            // The logo is started again each time it has run out, so it lasts as long as the
            // entrance does.
            if (!m_view->Running("TransHunter2")) {
                m_view->Start("TransHunter2");
            }
            HuntIdles();
            return;
        }
        // The first frame after the entrance swaps the entrance cameras for set 129, once, and
        // then goes on to the mode rows below.
        if (!m_huntCameras) {
            m_huntCameras = true;
            if (g_pCameraMgr != nullptr) {
                g_pCameraMgr->ClearCameraLists();
                g_pCameraMgr->LoadCameraSet(129);
                g_pCameraMgr->StartMainList();
            }
            HuntIdles();
        }
    }
    if (ModeIntros(elapsed, now)) {
        return;
    }
    // No window holds the frame any more. StartChart, called from here, moves the session out of
    // the intro phase.
    EndIntro();
}

// Picks the camera set once for sub-kinds 2 and 4; others keep the manager's cameras as they are.
// The flag is raised even without a camera manager. Only the hunt listens for camera ends, since
// its entrance is paced by them.
void CPlayIntro::IntroCameras() {
    if (cameraSetFlag != 0) {
        return;
    }
    const uint32_t players = m_session.rules.playerCount;
    if (m_setup.subKind == 2) {
        cameraSetFlag = 1;
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->ClearCameraLists();
            // A lone hunter gets set 127, any other player count set 128.
            g_pCameraMgr->LoadCameraSet(players == 1 ? 127 : 128);
            g_pCameraMgr->StartMainList();
            g_pCameraMgr->m_cameraListeners.Add(NewDelegate(this, &CPlayIntro::OnCameraEnd));
            m_cameraBound = true;
        }
    } else if (m_setup.subKind == 4) {
        cameraSetFlag = 1;
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->ClearCameraLists();
            g_pCameraMgr->LoadCameraSet(players < 4 ? 134 : 135);
            g_pCameraMgr->StartListE();
        }
    }
}

// Counts the ends of the entrance cameras and opens the gate that Step waits at. The delegate
// stays bound afterwards, so the test of monsterIntroFlag is what keeps the ends of later cameras
// from being counted.
void CPlayIntro::OnCameraEnd(int32_t /*index*/) {
    if (m_setup.subKind != 2 || monsterIntroFlag != 0) {
        return;
    }
    // One hunter enters with the monster on the first camera; more enter in two groups.
    ++cameraEndCount;
    if (huntEntrance) {
        huntEntrance(cameraEndCount);
    }
    // One player needs two ends, more need three. With four players huntEntrance gets 1, 2 and 3,
    // and the third call is followed by the flag.
    const uint32_t ends = m_session.rules.playerCount <= 1 ? 2 : 3;
    if (cameraEndCount >= ends) {
        monsterIntroFlag = 1;
    }
}

// Dancers whose motion has run out take a random idle; stand-ins without a model are skipped.
void CPlayIntro::HuntIdles() {
    if (g_pMotionLib == nullptr) {
        return;
    }
    // The second bound keeps the index inside the six seats even if the dancer count were larger.
    for (uint32_t slot = 0; slot < m_session.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const      dancer = m_session.slots[slot].get();
        CAvatarModel* const model  = dancer != nullptr ? dancer->GetModel() : nullptr;
        if (model == nullptr || !PlayMotionStopped(model)) {
            continue;
        }
        // raisedFlag is tested first and wins with category 45; otherwise flagB chooses between 21
        // when zero and 46 when set.
        const int32_t category = dancer->raisedFlag != 0 ? 45 : dancer->flagB == 0 ? 21 : 46;
        model->PlayMotion(g_pMotionLib->GetRandomMotion(category, dancer->gender != 0), 0, 1, 0, 0,
                          -1, -1);
    }
}

// The rows of the mode intros in order; true while a row's window runs (the frame ends there).
bool CPlayIntro::ModeIntros(uint32_t elapsed, uint32_t now) {
    const PlayIntroSetup& s = m_setup;
    // The rows are not exclusive, and an earlier one hides a later one while its window lasts.
    // Sub-kind 1 with key mode 3 spends the whole of PLAY_INTRO_MODE_MS on the degree logo, so
    // MoveUp never shows, yet MoveUpWing still follows.
    if (s.subKind == 1 && elapsed < PLAY_INTRO_MODE_MS) {
        DegreeLogo(elapsed);
        return true;
    }
    if (s.gameKind == 5 && elapsed < PLAY_INTRO_MODE_MS) {
        ItemBattle(elapsed);
        return true;
    }
    if (roomFamilyBattle != 0 && elapsed < PLAY_INTRO_FAMILY_MS) {
        // Nothing is driven here: the row just holds the chart back for its window, as do the two
        // short ones below.
        return true;
    }
    if (s.showTime == 1 && elapsed < PLAY_INTRO_SHORT_MS) {
        return true;
    }
    if (s.subKind == 4 && elapsed < PLAY_INTRO_SHORT_MS) {
        return true;
    }
    if (s.keyMode == 3) {
        if (elapsed < PLAY_INTRO_MODE_MS) {
            MoveUp(elapsed);
            return true;
        }
        // Reached on every later frame of this mode, so MoveUpWing guards itself against a second
        // run.
        MoveUpWing();
    }
    if (s.showTime == 1 && elapsed < PLAY_INTRO_SHOW_TIME_MS) {
        // Spectators wait out the same window without the wing's demonstration, so their chart is
        // not let go early.
        if (!s.spectator) {
            ShowTime(now);
        }
        return true;
    }
    return false;
}

// degreeStep runs from below 0 up to 7 and never goes back, so each part starts once however the
// frames fall.
void CPlayIntro::DegreeLogo(uint32_t elapsed) {
    if (degreeStep < 0) {
        m_view->Start("TransDegreeLogo");
        degreeStep = 0;
    }
    if (degreeStep == 0 && elapsed > kDegreeEffectMs) {
        m_view->Sound(kSoundDegree);
        m_degreeEffect.SetTransform(0, 0, 0, 0, 0, 0, 200, 200, 200);
        m_degreeEffect.Create(kDegreeEffect, 2, 0, 1, &m_degreeView, &m_degreeProjection);
        degreeStep = 1;
    }
    // Steps 1..5 pass their moments; the logo's fourth part comes with the third of them.
    while (degreeStep >= 1 && degreeStep <= 5 && elapsed > kDegreeSteps[degreeStep - 1]) {
        if (kDegreeSteps[degreeStep - 1] == kDegreeLogo4Step) {
            m_view->Start("TransDegreeLogo4");
        }
        ++degreeStep;
    }
    // The 3D effect is released before the closing part starts, and step 7 ends the sequence.
    if (degreeStep == 6 && elapsed > kDegreeLogo7Ms) {
        m_degreeEffect.Reset();
        m_view->Start("TransDegreeLogo7");
        degreeStep = 7;
    }
}

// Brings the pieces up one after another, using the shown state of the first two controls as its
// memory. In a partner game the opening piece is skipped and the sequence begins with the second.
void CPlayIntro::ItemBattle(uint32_t elapsed) {
    if (!m_view->Shown("ItemBattle1") && m_setup.partnerGame == 0) {
        m_view->Show("ItemBattle", true);
        m_view->Show("ItemBattle1", true);
        m_view->Start("TransItemBattle1");
        m_view->Start("CirItem2");
        m_view->Start("CirItem3");
        m_view->Sound(kSoundItemBattle);
        return;
    }
    // The second piece comes first: the later ones wait for it, and nothing else shows it.
    if (!m_view->Shown("ItemBattle2")) {
        if (elapsed >= kItemPiecesMs) {
            m_view->Show("ItemBattle2", true);
            m_view->Start("ScaleItem1");
            m_view->Sound(kSoundItemPieces);
        }
        return;
    }
    // At most one piece comes up per frame: if the frames stall until 2000 ms, those due at 1399,
    // 1799 and 1999 appear over three frames.
    if (m_itemPiece < std::size(kItemPieces) && elapsed > kItemPieces[m_itemPiece].after) {
        const ItemPiece& piece = kItemPieces[m_itemPiece++];
        m_view->Show(piece.control, true);
        m_view->Start(piece.effect);
    }
}

// The logo window's own shown state makes the opening happen once. The fade needs a flag of its
// own, as elapsed stays past its moment.
void CPlayIntro::MoveUp(uint32_t elapsed) {
    if (!m_view->Shown("WinMoveUpLogo")) {
        m_view->Show("WinMoveUpLogo", true);
        m_view->Sound(kSoundMoveUp);
        m_view->Start("ScaleMoveUp");
        m_view->Start("MoveUpTransItemBattle1");
    }
    if (!m_moveUpFaded && elapsed >= kMoveUpFadeMs) {
        m_moveUpFaded = true;
        m_view->Start("AlphaMoveUpLogo2");
    }
}

void CPlayIntro::MoveUpWing() {
    if (m_moveUpDone) {
        return;
    }
    m_moveUpDone = true;
    // StepSongInfo holds the song information of key mode 3 back until this window is hidden.
    m_view->Show("WinMoveUpLogo", false);
    const std::array<int32_t, 3> keys = Thresholds();
    m_wing = std::make_unique<CWingFlyEffect>(WING_FLY_EFFECTS, 494, 237, 507, 547, 0, keys.data(),
                                              100.0f, true);
    m_wing->SetProgress(0);
    // The wing exists from here but stays hidden until StepWing finds a special period.
    m_wing->shown = false;
}

// Sets the stage for the demonstration. Only key mode 0 gets a gauge here, and with note direction
// 1 it is the lean panel without a wing, the score being moved 250 up.
void CPlayIntro::PrepareShowTimeWing(uint32_t now) {
    if (m_setup.keyMode == 0) {
        if (m_setup.noteDirection == 1) {
            m_view->Show("WinMyEnergyLean", true);
            m_view->Start("TransShowTimeLean1");
            m_view->Move("ShowTimeScore", 0, -250);
        } else {
            const std::array<int32_t, 3> keys = Thresholds();
            m_wing        = std::make_unique<CWingFlyEffect>(WING_FLY_EFFECTS, 22, 14, 510, 29, 0,
                                                      keys.data(), 100.0f, false);
            m_wing->shown = true;
            m_wing->SetProgress(0);
            m_view->Show("WinMyEnergy", true);
        }
    }
    // A demoStamp other than zero means the demonstration is still running; demoStep is the index
    // of the next threshold to climb to.
    demoStamp = now;
    demoStep  = 1;
}

// The wing climbs to the second and third thresholds and falls back, once, to show the player
// what filling the gauge looks like.
void CPlayIntro::ShowTime(uint32_t now) {
    if (!m_showTimeBegun) {
        m_showTimeBegun = true;
        PrepareShowTimeWing(now);
        m_view->Show("ShowTimeScore", true);
        m_view->Sound(kSoundShowTime);
    }
    if (m_setup.keyMode != 0) {
        return;
    }
    // Without a wing there is nothing to demonstrate, so the stamp is cleared and the
    // demonstration counts as over.
    if (m_setup.noteDirection == 1 || !m_wing) {
        demoStamp = 0;
        return;
    }
    m_wing->Update();
    if (demoStamp == 0) {
        return;
    }
    const std::array<int32_t, 3> keys = Thresholds();
    // 1200 ms after the stamp the wing heads for keys[1], after 2400 ms for keys[2], and demoStep
    // is then 3. The glide lasts as long as one step, so a climb is due to end when the next
    // begins.
    if (demoStep < 3 && now - demoStamp >= kWingStepMs * demoStep) {
        m_wing->SetGlide(kWingStepMs);
        m_wing->SetProgress(keys[demoStep]);
        ++demoStep;
    } else if (demoStep == 3 && m_wing->GetDisplayedValue() >= keys[2]) {
        demoStamp = 0;
        m_wing->SetGlide(1);
        m_wing->SetProgress(0);
    }
}

void CPlayIntro::ReleaseWing() {
    m_wing.reset();
}

// Keeps the wing on the local dancer's gauge once it exists. Key mode 3 shows it during special
// periods only; show time does so for players, and other modes leave at once.
void CPlayIntro::StepWing(uint32_t now) {
    if (!m_wing) {
        return;
    }
    const CDancer* const local = m_session.rules.dancer;
    if (m_setup.keyMode == 3) {
        const bool period = m_session.rules.specialPeriod;
        m_wing->shown     = period;
        m_view->Show("MoveUpSpace", period && m_session.rules.segmentCount < kMoveUpSegments);
    } else if (m_setup.showTime == 1 && !m_setup.spectator) {
        // A demonstration the intro did not finish runs on before the wing shows the gauge.
        if (demoStamp != 0) {
            ShowTime(now);
            // ShowTime has already updated the wing in this frame, so the update below must not
            // run as well.
            return;
        }
    } else {
        return;
    }
    m_wing->Update();
    // A gauge given again would restart the glide towards where the wing already goes.
    if (local != nullptr && m_wingValue != local->gauge) {
        m_wingValue = local->gauge;
        m_wing->SetProgress(local->gauge);
    }
}

// --- the chart's start ------------------------------------------------------------------------

void CPlayIntro::EndIntro() {
    const PlayIntroSetup& s      = m_setup;
    PlayIntroView&        v      = *m_view;
    // Sub-kinds 1 and 3 share the degree panels, although the degree logo belongs to sub-kind 1
    // alone.
    const bool            degree = s.subKind == 1 || s.subKind == 3;
    if (s.showTime == 0) {
        if (s.gameKind == 5 && !s.spectator) {
            v.Show("winitem", true);
        }
        if (s.keyMode == 3) {
            v.Show(degree ? "myscore_degree" : "myscore", true);
        }
    }
    if (startChart) {
        startChart();
    }
    if (s.showTime == 0) {
        // Game kind 1, key mode 6 and the hunt do without the ordinary life gauge.
        const bool ownGauge = s.gameKind != 1 && s.keyMode != 6 && s.subKind != 2;
        if (s.channelMode == 2) {
            v.Show("NUVOhp_progress", true);
            v.Show("myNUVOscore", true);
        } else if (s.subKind == 2 && !s.spectator) {
            v.Show("WinMonsterHp", true);
            v.Show("MonsterMyhp_progress", true);
            v.Show("MonsterMyhpEft_Progress", true);
        }
        if (ownGauge) {
            v.Show("myhp_progress", true);
            v.Show("HpEft_Progress", true);
        }
        if (!degree && s.subKind != 2) {
            v.Show("MyFullHp", true);
        }
        if (s.subKind == 2) {
            v.Show("monster_progress1", true);
            v.Show("monster_progress2", false);
        }
        // Must come after the rows above, because it hides two controls they may have just shown.
        // Key mode 3 thus keeps myhp_progress but neither its effect bar nor the full mark.
        if (s.keyMode == 3) {
            v.Show("HpEft_Progress", false);
            v.Show("MyFullHp", false);
        }
        // One background at most is shown: channel mode 2 comes before the degree one, and a mode
        // without its own gauge may end up with none.
        if (s.channelMode == 2) {
            v.Show("NUVOHpBack", true);
        } else if (degree) {
            v.Show("MyHpBack_degree", true);
        } else if (ownGauge) {
            v.Show("MyHpBack", true);
        }
    }
    if (familyBattle != 0 && v.HasEffect("TransFamilyBattle2")) {
        familyBattle     = 0;
        roomFamilyBattle = 0;
        v.Start("TransFamilyBattle2");
    } else if (s.showTime == 1) {
        v.Start("TransShowTime2");
        v.Start("Cirwin1");
        v.Start("Cirwin2");
    } else if (s.subKind == 4) {
        v.Start("TransNewLean2");
        v.Start("NewLeanCirwin1");
        v.Start("NewLeanCirwin2");
    } else if (s.gameKind == 5) {
        v.Start("TransItemBattle2");
    }
    // These start independently of the chain above: show time with key mode 4 runs both
    // TransShowTime2 and TransDrum2. A logo already running is left alone, not restarted.
    const std::pair<bool, const char*> alsoLogos[] = {
        {s.keyMode == 4, "TransDrum2"},
        {s.keyMode == 5, "TransSixkey2"},
        {s.gameKind == 8, "TransBubble2"},
        {s.keyMode == 6, "TransNUVOkey2"},
    };
    for (const auto& [when, name] : alsoLogos) {
        if (when && !v.Running(name)) {
            v.Start(name);
        }
    }
}

// --- the song information ---------------------------------------------------------------------

void CPlayIntro::StepSongInfo(uint32_t now) {
    const PlayIntroSetup& s = m_setup;
    PlayIntroView&        v = *m_view;
    CPlaySession&         p = m_session;
    // The rows that wait for a logo show the information once; a layout without the level label
    // cannot tell, so the intro remembers it.
    const bool levelHidden = !m_songInfoShown && !v.Shown("s_musiclevel");
    // Points at the pending flag to clear once the information shows; the rows in the last branch
    // switch it to introPending.
    uint8_t*   flag        = &p.logoPending;
    bool       comes       = false;
    if (s.showTime == 1) {
        // All three effects must be over. This row and the next rely on logoPending, not on the
        // level label, to fire once.
        comes = p.logoPending != 0 && v.Finished("TransShowTime2") && v.Finished("Cirwin1") &&
                v.Finished("Cirwin2");
    } else if (s.subKind == 4) {
        comes = p.logoPending != 0 && v.Finished("TransNewLean2") && v.Finished("NewLeanCirwin1") &&
                v.Finished("NewLeanCirwin2");
    } else if (s.gameKind == 5) {
        comes = levelHidden && v.Finished("TransItemBattle2");
    } else if (roomFamilyBattle != 0) {
        comes =
            levelHidden && v.HasEffect("TransFamilyBattle2") && v.Finished("TransFamilyBattle2");
    } else if (s.keyMode == 3) {
        comes = levelHidden && v.Finished("MoveUpTransItemBattle1") && !v.Shown("WinMoveUpLogo");
    } else if (s.keyMode == 4) {
        comes = levelHidden && v.Finished("TransDrum2");
    } else {
        flag = &p.introPending;
        if (s.keyMode == 5) {
            comes = levelHidden && v.Finished("TransSixkey2");
        } else if (s.gameKind == 8) {
            comes = levelHidden && v.Finished("TransBubble2");
        } else if (s.keyMode == 6) {
            comes = levelHidden && v.Finished("TransNUVOkey2");
        } else if (s.subKind == 2) {
            comes = levelHidden && v.Finished("TransHunter2");
        } else {
            // A mode without a logo shows the information as soon as introPending is set; sub-kind
            // 1 also waits for the degree logo's closing part.
            comes = levelHidden && p.introPending != 0 &&
                    (s.subKind != 1 || v.Finished("TransDegreeLogo7"));
        }
    }
    if (!comes) {
        return;
    }
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        v.Show(label, true);
    }
    v.Start("Start1");
    *flag              = 0;
    // From here levelHidden stays false, which closes the rows that depend on it even if the label
    // never reports itself as shown.
    m_songInfoShown    = true;
    startEffectPending = true;
    startEffectTime    = now;
}

// Start2 needs both the end of Start1 and more than the delay since it began, so the later of the
// two decides. Clearing the flag keeps it to one start.
void CPlayIntro::StepStartEffects(uint32_t now) {
    if (startEffectPending && m_view->Finished("Start1") &&
        now - startEffectTime > PLAY_START2_DELAY_MS) {
        m_view->Start("Start2");
        startEffectPending = false;
    }
}

// --- the play state's side --------------------------------------------------------------------

void CStateGameplay::BuildIntro() {
    // The setup is a copy of the selection and room as they stand now; later changes to them do
    // not reach the intro through it. The session must exist already, as it is dereferenced here.
    PlayIntroSetup setup;
    setup.gameKind      = m_sel.gameKind;
    setup.keyMode       = m_sel.keyMode;
    setup.showTime      = m_sel.showTime;
    setup.subKind       = m_room.bytes.subKind;
    setup.channelMode   = m_room.bytes.channelMode;
    setup.noteDirection = m_room.bytes.noteDirection;
    setup.familyBattle  = m_room.familyBattle;
    setup.partnerGame   = m_room.partnerGame;
    setup.spectator     = m_session->rules.spectator;
    m_intro = std::make_unique<CPlayIntro>(*m_session, setup, MakePlayScreenIntroView(m_screen));
    // Both callbacks capture this state, so the intro must not be used after the state is gone.
    m_intro->startChart = [this] { StartChart(); };
    m_intro->thresholds = [this] { return m_thresholds; };
}

// Needs BuildIntro to have run, since m_intro is used without a test.
void CStateGameplay::SetIntroView(std::unique_ptr<PlayIntroView> view) {
    m_intro->SetView(std::move(view));
}

// The end of the intro: the chart runs from here; the bubble kind starts its field and tells
// the server.
void CStateGameplay::StartChart() {
    // The phase changes even when there is no note board; then just the notes and the bubble field
    // are left out.
    m_session->phase = PLAY_PHASE_CHART;
    if (m_board) {
        CNewNote* const note = m_board->GetNote();
        note->StartPlay(0);
        if (m_sel.gameKind == 8) {
            note->InitBubbleStacks();
            m_session->OnBubble(-1);
        }
    }
    m_chartStarted = true;
}
