#pragma once

// The replay state (state 18): a recorded dance, couple, pair or key-music game played again
// from its file: the stage, the dressed dancers, their steps and every recorded event at its
// time; optionally the playback is captured to a video file. The house television's stand-in
// names the file ("-replay=NAME"); the state leaves for the state it came from.
//
// Phases: 0 the interface is up and the set-up has not run (a key-music file waits for 2070),
// 1 ready, 4 playing; the state leaves once the fade that Finish starts has ended, or at once
// after a failure that a person is told about (an unreadable file, a song no list holds, a
// failed 2070, a capture whose first frame cannot be taken).
//
// The one rule: every field of the file is outside input. The reader checks the file; the
// playback checks each event's fields against its tables (ReplayView.h).

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gamedata/room/ReplayFile.h"
#include "state/HeartDisplay.h"
#include "state/IState.h"
#include "state/ReplayView.h"

class CMsg;
class CPhotoFrameDlg;
class CReplayRecorder;
class CVideoWriter;
struct SongRecord;
namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
class CCtlWindow;
}

constexpr uint32_t REPLAY_FADE_MS          = 1000;
constexpr uint32_t    REPLAY_SONG_WAIT_MS     = 15000;  // for the server's song lists
constexpr uint8_t  REPLAY_VIDEO_FPS        = 20;
constexpr uint32_t REPLAY_LIGHT_STEP_MS    = 100;
constexpr uint8_t  REPLAY_KEY_MUSIC_KIND   = 2;  // byte 144 of the game-info block
constexpr size_t   REPLAY_NOTE_BLOCK       = 84;
constexpr uint32_t REPLAY_WINK_MS          = 200;
constexpr uint32_t REPLAY_HEART_BILLBOARDS = 44;  // big heart, front, 41 small, middle
constexpr uint32_t    REPLAY_CAMERA_KEY       = 60;  // F2 steps the preset cameras
constexpr int32_t     REPLAY_PRESET_CAMERAS   = 6;
constexpr int32_t     REPLAY_NO_PRESET_CAMERA = -1;
constexpr const char* REPLAY_ROUND_VOICE      = "SE\\VOICE_0016.wav";

enum ReplayPhase : int32_t {
    REPLAY_PHASE_SETUP   = 0,
    REPLAY_PHASE_READY   = 1,
    REPLAY_PHASE_PLAYING = 4,
};

// --- the set-up's tables ----------------------------------------------------------------------
struct ReplayCameraPlan {
    std::vector<int32_t> sets;       // loaded in this order
    bool                 startMain;  // the main camera list starts
};
// `firstTag`: a file of tag 01. `layout`: byte 43 of the game-info block.
ReplayCameraPlan ReplayCameraSets(uint8_t teamMode, bool firstTag, uint8_t layout, uint32_t players,
                                  int32_t scene);
// The rotation of a seat's dancer in the pair rounds (team modes 1 and 7), in degrees; none
// for a seat past the table (seats 4 and 5 of a four-player game).
std::optional<float> ReplayPairRotation(uint32_t players, uint32_t seat);
// The two seats of a pair round; none past the game's rounds.
std::optional<std::array<uint8_t, 2>> ReplayPairSeats(uint32_t players, uint32_t round);
// Rounds of a round game: pairs with 4 players 2, with 6 players 3; team mode 3 has 5.
uint32_t ReplayRoundCount(uint8_t teamMode, uint32_t players);
// The song's lead-in before the events play: beat length x beats of group 0.
uint32_t ReplayStartDelay(uint32_t beatLength, uint32_t firstGroupBeats);
// A recorded heart pattern, or 0 or 1 drawn for 255 (`draw` gives the random number).
uint8_t ReplayWinkPattern(uint8_t recorded, uint32_t draw);
// The four mascot nicknames (GBK).
bool ReplayIsMascotName(const std::string& nickname);
// The camera key's next preset camera: none, 0..5, then none again.
int32_t ReplayNextPresetCamera(int32_t index);
// Where a couple member stands for the love test's actions 38-40 (x, z and its rotation); none
// for other categories.
struct ReplayCouplePlace {
    float x = 0, z = 0, yaw = 0;
};
std::optional<ReplayCouplePlace> ReplayCouplePlaceOf(int32_t category, bool secondPartner);

// --- messages ---------------------------------------------------------------------------------
// 2069: the note settings of a key-music replay's rounds: u8 count, then each round's music id
// + 0x00FFFFFF. Rounds without music (-1) are not asked for.
CMsg MakeReplayNotesRequest(const std::array<int32_t, REPLAY_ROUNDS>& roundMusic);
struct ReplayNotes {
    int32_t                                result = 0;
    std::array<uint8_t, REPLAY_NOTE_BLOCK> first{}, second{};
};
// 2070; none (logged) for a short message.
std::optional<ReplayNotes> ReadReplayNotes(CMsg& msg);

// --- the scene --------------------------------------------------------------------------------
// The cameras the love test's events make current.
enum class ReplayCamera : uint8_t {
    Fixed,      // the stage seen from the front
    TakePhoto,  // "Couple\TakePhoto.cv"
    LoverTest,  // "Couple\lovertest.cv"
};

// What the state builds and drives in its scene: the stage, the dancers, the song, the
// cameras and the heart billboards. The sample packs' one, or a test's.
class IReplayScene : public PlayReplayStage {
public:
    // Builds the stage, the dressed dancers and their sequences from the file; false (logged)
    // when the song's dance cannot be loaded.
    virtual bool     Build(const ReplayContents& file, const SongRecord* song) = 0;
    virtual uint32_t FirstGroupBeats() const                                   = 0;
    virtual void     LoadCameraSet(int32_t set)                                = 0;
    virtual void     StartMainCameras()                                        = 0;
    // The round's song from its start; false when it cannot be loaded.
    virtual bool StartSong(const std::string& path) = 0;
    virtual void StopSong()                         = 0;
    virtual bool SongPlaying() const                = 0;
    virtual void StartDances()                      = 0;  // group 0
    // The stage light's colour cycle: its first colour, then the next.
    virtual void StartLights() {}
    virtual void StepLights() {}
    virtual void Update(uint32_t now)               = 0;
    // The frame for the video: 800 x 600 x 4 bytes, rows bottom-up; empty when none.
    virtual std::vector<uint8_t> GrabFrame() { return {}; }
    // A couple whose two seats left loses its heart display.
    virtual void DropHearts(uint8_t /*couple*/) {}
    // The hand trails of the seats that trail (CStateReplay::Trails): advanced every frame
    // and drawn in the 3D pass.
    virtual void RenderTrails() {}
    // Heart displays built (44 billboards per couple), for the tests.
    virtual size_t HeartBillboards() const { return 0; }
    // Where a couple's big heart stands; none without its display.
    virtual std::optional<Vec3> HeartPosition(uint8_t /*couple*/) const { return std::nullopt; }

    // A key-music file's note board: the song's chart with the room's note settings; false
    // (logged) when the chart cannot be read. Started with the playback, stepped every frame.
    virtual bool BuildNotes(const SongRecord& /*song*/) { return false; }
    virtual void StartNotes() {}
    virtual void UpdateNotes() {}
    virtual void RenderNotes() {}

    // Cameras: one of the love test's, a preset (0..5, or none to give the camera back to the
    // lists), the lists emptied.
    virtual void UseCamera(ReplayCamera /*camera*/) {}
    virtual void UsePresetCamera(int32_t /*index*/) {}
    virtual void ClearCameraLists() {}
    // The heart burst over the couple of the love test (made anew), or gone.
    virtual void HeartBurst(bool /*on*/) {}
    // A seat's hit effect, and every dancer's hand trails off (the win and lose actions).
    virtual void ShowHitEffect(uint8_t /*seat*/, bool /*shown*/) {}
    virtual void TrailsOff() {}
    // The mascot's walk or motion of `round` on a seat's dancer, and effect 20 after a pose.
    virtual void MascotMotion(uint8_t /*seat*/, bool /*walk*/, uint32_t /*round*/) {}
    virtual void ShowEffect20(uint8_t /*seat*/) {}
    // A voice over the song (a whole sample).
    virtual void PlayVoice(const std::string& /*path*/) {}

    // The recorded pet's show (room mode 2): whether its dancer stands, whether it is still busy
    // with a motion or a group, a group of its own dance (one past its dance: nothing), one of
    // its pet motions, and its red tint.
    virtual bool ShowPetStands() const { return false; }
    // Whether the recorded pet's dance set-up has reported ready; the song waits for it.
    virtual bool ShowPetDanceReady() const { return true; }
    virtual bool ShowPetBusy() const { return false; }
    virtual void ShowPetGroup(uint32_t /*group*/) {}
    virtual void ShowPetMotion(int32_t /*motion*/) {}
    virtual void ShowPetTint(bool /*red*/) {}
    // An action played with the seat's own pet (a pose in a game of pets, index drawn).
    virtual void PetAction(uint8_t seat, int32_t category, int32_t /*petKind*/,
                           uint8_t /*petLevel*/) {
        Motion(seat, category, 255);
    }
};

// The recorded pet's dance in a pet show: the group that follows `group`; after group 50 the
// dance goes on from group 5.
uint32_t ReplayNextShowPetGroup(uint32_t group);

class CStateReplay : public IState {
public:
    using Sender     = std::function<void(const CMsg&, int32_t)>;
    using SceneMaker = std::function<std::unique_ptr<IReplayScene>(CStateReplay&)>;
    using FileReader = std::function<ReplayReadResult()>;
    using Clock      = std::function<uint32_t()>;
    // The song record of a song id; `keyMusic` looks in the key-music list.
    using SongFinder = std::function<const SongRecord*(int32_t id, bool keyMusic)>;

    CStateReplay();
    ~CStateReplay() override;

    void LoadPics() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override;
    void RenderOverUI() override;

    // Replacements for tests: where messages go, the scene, the file and the clock.
    void SetSender(Sender sender) { m_send = std::move(sender); }
    void SetSceneMaker(SceneMaker maker) { m_makeScene = std::move(maker); }
    void SetFileReader(FileReader reader) { m_readFile = std::move(reader); }
    void SetClock(Clock clock);
    void SetSongFinder(SongFinder finder) { m_findSong = std::move(finder); }
    // Where the captured video goes (the user's data folder by default).
    void SetVideoFolder(std::filesystem::path folder) { m_videoFolder = std::move(folder); }

    // The "Exit" button and the end of the game: fade out, stop the song, close the round's
    // span of the video's sound.
    void Finish();

    int32_t                      GetPhase() const { return m_phase; }
    int32_t                      GetNextState() const { return m_nextState; }
    const std::string&           GetFailure() const { return m_failure; }
    uint32_t                     GetStartDelay() const { return m_startDelay; }
    const ReplayCameraPlan&      GetCameraPlan() const { return m_cameraPlan; }
    const CReplayRecorder*       GetRecorder() const { return m_recorder.get(); }
    const CPlayReplayView*       GetView() const { return m_view.get(); }
    const CReplayHearts&         GetHearts() const { return m_hearts; }
    IReplayScene*                GetScene() const { return m_scene.get(); }
    bool                         IsCapturing() const;
    uint32_t                     GetCapturedFrames() const { return m_capturedFrames; }
    const std::filesystem::path& GetVideoPath() const { return m_videoPath; }
    bool                         IsMascotGame() const { return m_mascot; }
    const CPhotoFrameDlg*        GetPhotoFrame() const { return m_photoFrame.get(); }
    // Whether a seat's dancer lays its hand trails: the pair of a pair round, otherwise every
    // dancer that has not finished; none with a pet's or baby's game or after a win or lose.
    bool Trails(uint8_t seat) const;
    // A seated dancer's name tag ("" while none shows) and whether its arrow shows.
    std::string NameTagText(uint8_t seat) const;
    bool        ArrowShown(uint8_t seat) const;
    int32_t     GetPresetCamera() const { return m_presetCamera; }
    // The two seats that dance in a pair round (255: none).
    const std::array<uint8_t, 2>& GetActivePair() const { return m_activePair; }
    // The recorded pet's show: the next group of its dance, whether its tint blinks, whether
    // its dance is over.
    uint32_t GetShowPetGroup() const { return m_petGroup; }
    bool     ShowPetBlinking() const { return m_petBlink; }
    bool     ShowPetDanceOver() const { return m_petDanceOver; }
    // Whether the camera key works now.
    bool ShortcutOpen() const { return m_shortcutOpen; }
    // What the list cameras follow: the own seat's couple display, 60 below its big heart, in a
    // couples' game; else the own seat's dancer, or the origin once it has finished or is gone.
    Vec3 FollowPoint() const;
    // The camera key (F2) and the other keys of the hidden shortcut window.
    void OnShortcutKey(uint32_t key, uint32_t flags, Ctl2D::CCtlEventSink* sender);

private:
    friend class CReplayStageLink;
    void     StartRoundSong(uint32_t round);
    void     EndRound();
    void     ReadFile();
    void     RunSetup();
    void     Fail(const std::string& why);
    void     Leave();
    void     StartSong();
    void     StepPlayback();
    bool     PlaybackOver() const;
    void     ApplyNotes(const ReplayNotes& notes);
    void     Send(const CMsg& msg, int32_t flag) const;
    void     OnExitClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t data);
    void     ClosePhotoFrame();
    void     StartBanner(int32_t kind);  // kinds 19 and 20
    // The pet show (room mode 2 with a recorded pet).
    bool PetShowGame() const;
    bool OpenPetShow();  // false while the pets' dance is not ready
    void StepPetShow(uint32_t now);
    void PetShowEvent(int32_t kind);    // 37, 38, 39
    void PetShowCheer(int32_t motion);  // actions 4 and 85
    // The newer couples' files: the song and then the steps start later than the events.
    void StepDelayedStart(uint32_t now);
    // The name tags (StateReplay_Labels.cpp).
    void     BuildNameTags();
    void     ShowNameTags();
    void     PlaceNameTags();
    void     TakePair(uint32_t round);
    bool     RoundTeamModeGame() const;
    uint32_t Players() const;
    uint32_t Now() const;
    // The video (StateReplay_Capture.cpp).
    void StartCapture();
    void CaptureFrame();
    void CloseAudioSpan();
    void FinishCapture();

    Sender     m_send;
    SceneMaker m_makeScene;
    FileReader m_readFile;
    Clock      m_clock;
    SongFinder m_findSong;

    std::unique_ptr<CReplayRecorder> m_recorder;
    std::optional<ReplayContents>    m_file;
    int                              m_tag = 0;
    std::unique_ptr<IReplayScene>    m_scene;
    std::unique_ptr<PlayReplayStage> m_link;
    std::unique_ptr<CPlayReplayView> m_view;
    const SongRecord*                m_song = nullptr;
    CReplayHearts                    m_hearts;
    ReplayCameraPlan                 m_cameraPlan;
    std::string                      m_failure;
    std::string                      m_songPath;
    int32_t                          m_phase           = REPLAY_PHASE_SETUP;
    int32_t                          m_nextState       = -1;
    uint32_t                         m_songStart       = 0;
    uint32_t                         m_startDelay      = 0;
    uint32_t                         m_fadeStart       = 0;
    uint32_t                         m_roundIndex      = 0;
    uint32_t                         m_lightStamp      = 0;
    bool                             m_playbackStarted = false;
    bool                             m_waitingNotes    = false;
    bool                             m_fading          = false;
    bool                             m_failed          = false;
    bool                             m_left            = false;
    bool                             m_ended           = false;
    bool                             m_mascot          = false;
    bool                               m_awaitingSongs   = false;
    uint32_t                           m_songWaitStart   = 0;
    bool                               m_freeCamera      = true;   // kind 14 takes it away
    bool                               m_shortcutOpen    = false;  // a couples' song has started
    bool                               m_cameraVariant   = false;  // action 39's photo track
    bool                               m_trailsOn        = false;
    int32_t                            m_presetCamera    = REPLAY_NO_PRESET_CAMERA;
    std::array<uint8_t, 2>             m_activePair{REPLAY_NO_SEAT, REPLAY_NO_SEAT};
    std::array<bool, REPLAY_SEATS>     m_seatLeft{};
    bool                               m_songDelayed  = false;  // a couples' song waits
    bool                               m_stepsDelayed = false;  // and its steps after it
    uint32_t                           m_petGroup     = 0;
    bool                               m_petsGreeted  = false;  // the pet show's owners
    bool                               m_petsWaiting  = false;  // for the pets' dance
    bool                               m_petDanceOver = false;
    bool                               m_petBlink     = false;
    bool                               m_petTintNext  = false;
    uint32_t                           m_petBlinkMark = 0;
    std::unique_ptr<CPhotoFrameDlg>    m_photoFrame;
    std::array<Ctl2D::CCtlWindow*, 16> m_tagPanels{};  // one a sub-layer
    std::array<Ctl2D::CCtlLabel*, REPLAY_SEATS>     m_nameLabels{};
    std::array<Ctl2D::CCtlEventSink*, REPLAY_SEATS> m_arrows{};
    std::array<int32_t, 16>                         m_tagOrder{};
    Ctl2D::CCtlEventSink*            m_exitButton      = nullptr;
    Ctl2D::CCtlEventSink*            m_aviLabel        = nullptr;
    Ctl2D::CCtlEventSink*                           m_shortcutWin     = nullptr;

    // The video.
    struct RoundAudio {
        std::string path;
        uint32_t    startMs = 0, endMs = 0;
        bool        used = false, open = false;
    };
    std::unique_ptr<CVideoWriter>         m_video;
    std::filesystem::path                 m_videoFolder;
    std::filesystem::path                 m_videoPath;
    std::string                           m_videoStamp;
    uint32_t                              m_capturedFrames = 0;
    std::array<RoundAudio, REPLAY_ROUNDS> m_roundAudio{};
};
