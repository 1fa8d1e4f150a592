#pragma once

// The song intro of ordinary play: between the server's start moment and the chart's start each
// game mode shows its logo, waits its window and, in show time, demonstrates the wing gauge;
// then the chart starts, the mode's panels and second logo come up, and once that logo has run
// the song's name, level and tempo come up with the two start effects.
//
// The intro reaches the screen only through PlayIntroView, by control and effect names, so it
// runs against any layout (a name the layout lacks is skipped) and against a test's stand-in.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "world/EffectEmitter.h"

class CPlaySession;
class CPlayScreen;
class CWingFlyEffect;

// The screen side of the intro. Effects count as finished when their finished flag is set:
// false for an effect never started and while it runs.
class PlayIntroView {
public:
    virtual ~PlayIntroView()                                          = default;
    virtual bool HasEffect(const std::string& effect)                 = 0;
    virtual bool Shown(const std::string& control)                    = 0;
    virtual void Show(const std::string& control, bool show)          = 0;
    virtual void Move(const std::string& control, float dx, float dy) = 0;
    virtual void Start(const std::string& effect)                     = 0;  // from its beginning
    virtual bool Running(const std::string& effect)                   = 0;
    virtual bool Finished(const std::string& effect)                  = 0;
    virtual void Sound(int32_t index)                                 = 0;
    virtual void LoopSound(int32_t index) { Sound(index); }
};

// The view of the screen the pointer holds, whichever that is at the time (none: nothing shown);
// a missing control or effect is logged once by the screen.
std::unique_ptr<PlayIntroView> MakePlayScreenIntroView(const std::unique_ptr<CPlayScreen>& screen);

struct PlayIntroSetup {
    uint8_t gameKind = 0, keyMode = 0, showTime = 0;  // the play selectors
    uint8_t subKind = 0, channelMode = 0, noteDirection = 0;
    uint8_t familyBattle = 0;  // the room's flag
    uint8_t partnerGame  = 0;
    bool    spectator    = false;
};

// Times of the mode intros, ms after the start moment.
inline constexpr uint32_t PLAY_INTRO_MODE_MS      = 5000;
inline constexpr uint32_t PLAY_INTRO_FAMILY_MS    = 3000;
inline constexpr uint32_t PLAY_INTRO_SHORT_MS     = 800;
inline constexpr uint32_t PLAY_INTRO_SHOW_TIME_MS = 6200;
inline constexpr uint32_t PLAY_START2_DELAY_MS    = 4000;  // Start2 after Start1 began

class CPlayIntro {
public:
    CPlayIntro(CPlaySession& session, PlayIntroSetup setup, std::unique_ptr<PlayIntroView> view);
    ~CPlayIntro();
    CPlayIntro(const CPlayIntro&)            = delete;
    CPlayIntro& operator=(const CPlayIntro&) = delete;

    // The server's start of the dance: the mode's first logo, the one that runs over the wait.
    void StartFirstLogo();
    // Phase 3, on the server-synchronised clock (`now` is the local one). Ends the intro by
    // calling startChart (phase 4, the chart) and showing the mode's panels and logo.
    void Step(uint32_t serverNow, uint32_t now);
    // Every frame, every phase: the song information once the mode's logo has run, then Start2.
    void StepSongInfo(uint32_t now);
    void StepStartEffects(uint32_t now);
    // Every frame of the song, after the intro: the move-up wing comes with the note engine's
    // special period and shows the local gauge; the show-time wing ends its demonstration, then
    // shows the local gauge too.
    void StepWing(uint32_t now);
    // A camera track of the monster-hunt intro ended.
    void OnCameraEnd(int32_t index);
    // Takes the camera end handler out of the camera manager's listeners.
    void Unbind();

    void SetView(std::unique_ptr<PlayIntroView> view) { m_view = std::move(view); }

    // The state's side: the chart's start (phase 4, the note engine), the gauge thresholds.
    std::function<void()>                   startChart;
    std::function<std::array<int32_t, 3>()> thresholds;
    // The hunt's entrance at the intro's camera ends, counted from 1: the monster and the
    // hunters come on the stage.
    std::function<void(uint32_t end)> huntEntrance;

    // --- what the intro keeps ---------------------------------------------------------------
    uint32_t demoStamp          = 0;  // local time the wing demonstration began; 0 none
    uint8_t  demoStep           = 0;
    uint8_t  monsterIntroFlag   = 0;
    uint32_t cameraEndCount     = 0;
    uint8_t  cameraSetFlag      = 0;
    int32_t  degreeStep         = -1;  // the degree logo's steps, -1 before it starts
    uint8_t  familyBattle       = 0;   // the state's copy of the room's flag
    uint8_t  roomFamilyBattle   = 0;   // the room's flag as the song-information rows read it
    bool     startEffectPending = false;
    uint32_t startEffectTime    = 0;
    const CWingFlyEffect* GetWing() const { return m_wing.get(); }
    void                  ReleaseWing();  // the song is over
    bool                  DegreeEffectShown() const { return m_degreeEffect.IsCreated(); }

private:
    bool                   ModeIntros(uint32_t elapsed, uint32_t now);
    void                   DegreeLogo(uint32_t elapsed);
    void                   ItemBattle(uint32_t elapsed);
    void                   MoveUp(uint32_t elapsed);
    void                   ShowTime(uint32_t now);
    void                   PrepareShowTimeWing(uint32_t now);
    void                   MoveUpWing();
    void                   HuntIdles();
    void                   IntroCameras();
    void                   EndIntro();
    void                   ShowSongInfo(uint32_t now);
    std::array<int32_t, 3> Thresholds() const;

    CPlaySession&                   m_session;
    PlayIntroSetup                  m_setup;
    std::unique_ptr<PlayIntroView>  m_view;
    std::unique_ptr<CWingFlyEffect> m_wing;
    CEffectEmitter                  m_degreeEffect;
    Matrix                          m_degreeView{}, m_degreeProjection{};
    uint8_t                         m_itemPiece     = 0;  // item battle pieces shown so far
    bool                            m_moveUpFaded   = false;
    bool                            m_moveUpDone    = false;
    bool                            m_showTimeBegun = false;
    bool                            m_cameraBound   = false;
    bool                            m_huntCameras   = false;  // set 129 loaded
    bool                            m_songInfoShown = false;
    std::optional<int32_t>          m_wingValue;  // the gauge the wing was last given
};
