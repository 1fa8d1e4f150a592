// The replay state's life: construction, the screen, the file, the key-music notes (2069 and
// 2070), the failures a person is told about, and the way back to the state it came from.

#include "state/replay/StateReplay.h"
#include "state/replay/StateReplay_local.h"

#include <cstring>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEventSink.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "dialog/cohabit/PhotoFrameDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Clock.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/VideoWriter.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"

namespace {

// Takes a replay from its file to the setup and back out again. Initialize loads the screen and
// then reads the file; most kinds go straight to RunSetup, while a key-music replay first asks the
// server for its notes and is set up when OnMessage gets them. Leaving is split in three: Finish
// starts the fade and stops the song, Leave asks for the next state, and Exit releases what the
// replay holds. Guards such as m_failed, m_fading and m_left make repeated calls harmless.
constexpr const char* REPLAY_PICTURE_FOLDERS[] = {"replay\\", "arrow\\", "Hearts\\",
                                                  "PhotoFrameDlg\\"};
constexpr const char* REPLAY_LAYOUT            = "replay\\replay.xml";
constexpr const char* REPLAY_CAPTURE_LAYOUT    = "replay\\recordavi.xml";
constexpr uint32_t    REPLAY_MUSIC_MARK        = 0x00FFFFFF;

}  // namespace

// --- messages ---------------------------------------------------------------------------------

CMsg MakeReplayNotesRequest(const std::array<int32_t, REPLAY_ROUNDS>& roundMusic) {
    std::vector<uint32_t> ids;
    for (const int32_t music : roundMusic) {
        if (music >= 0) {
            ids.push_back(uint32_t(music) + REPLAY_MUSIC_MARK);
        }
    }
    CMsg msg(MSG_REPLAY_NOTES_REQUEST);
    MsgWriteByte(msg, uint32_t(ids.size()));
    for (const uint32_t id : ids) {
        msg.WriteData(&id, sizeof id);
    }
    return msg;
}

// All reads are done first and checked once at the end, so a short message gives nullopt and its
// partly filled notes are discarded.
std::optional<ReplayNotes> ReadReplayNotes(CMsg& msg) {
    ReplayNotes notes;
    uint8_t     ignored = 0;
    msg.ReadData(&notes.result, sizeof notes.result);
    MsgReadByte(msg, ignored);
    msg.ReadData(notes.first.data(), notes.first.size());
    msg.ReadData(notes.second.data(), notes.second.size());
    if (msg.IsBad()) {
        MRV_LOG_WARNING("replay notes (2070) of %zu bytes ignored: 173 expected",
                        msg.GetBodySize());
        return std::nullopt;
    }
    return notes;
}

// --- life -------------------------------------------------------------------------------------

CStateReplay::CStateReplay() : m_recorder(std::make_unique<CReplayRecorder>()) {
    m_makeScene = [](CStateReplay& state) { return MakeSampleReplayScene(state); };
    m_readFile  = [] {
        const std::string name = g_pGameConfig != nullptr ? g_pGameConfig->m_replayName : "";
        const auto        path = ReplayPathOfName(name);
        if (!path) {
            return ReplayReadResult{};
        }
        return ReadReplayFile(*path, REPLAY_TAGS_DANCE);
    };
    // The recorder asks Now() each time, so a clock given later through SetClock reaches it as
    // well.
    m_recorder->SetClock([this] { return Now(); });
    // Started before Initialize, which asks IsCapturing to decide whether Exit or the capture
    // label is shown.
    if (g_pGameConfig != nullptr && g_pGameConfig->GetRecordVideo() != 0) {
        StartCapture();
    }
}

// Exit calls FinishCapture too, so it must bear a second call. This one covers a state destroyed
// without passing through Exit.
CStateReplay::~CStateReplay() {
    FinishCapture();
}

void CStateReplay::SetClock(Clock clock) {
    m_clock = std::move(clock);
}

uint32_t CStateReplay::Now() const {
    return m_clock ? m_clock() : ClockNowMs();
}

void CStateReplay::Send(const CMsg& msg, int32_t flag) const {
    if (m_send) {
        m_send(msg, flag);
    } else if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

// Exit unloads by the same folder list, so a folder added there is both loaded and released.
void CStateReplay::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    for (const char* const folder : REPLAY_PICTURE_FOLDERS) {
        g_pUIPicMgr->LoadPics(folder);
    }
    ResetCurrentPack();
}

void CStateReplay::Initialize() {
    if (g_pSceneMgr != nullptr) {
        g_pSceneMgr->ClearScene();
    }
    if (UI() != nullptr) {
        IUIHost& ui = *UI();
        ui.StopFade();
        ui.EnableScreen(true);
        SetCurrentPack("Datas\\UI.bin");
        ui.LoadScreen(REPLAY_LAYOUT);
        ui.LoadLayer10(REPLAY_CAPTURE_LAYOUT);
        ResetCurrentPack();
        m_exitButton = ui.FindControl("Exit");
        m_aviLabel   = ui.FindControl("label_avi");
        if (m_exitButton != nullptr) {
            m_exitButton->m_onCommand.Add(NewDelegate(this, &CStateReplay::OnExitClick));
        }
        m_shortcutWin = ui.FindControl("ShortCutWin");
        if (m_shortcutWin != nullptr) {
            m_shortcutWin->m_onKeyDown.Add(NewDelegate(this, &CStateReplay::OnShortcutKey));
        }
        // The shortcut box keeps the typing, so no key of the replay lands in another box.
        if (auto* const keys = dynamic_cast<Ctl2D::CCtlEdit*>(m_shortcutWin)) {
            SetEditFocus(*keys);
        }
        // A capture ends only with the game: its Exit is hidden.
        if (m_exitButton != nullptr) {
            m_exitButton->Show(!IsCapturing());
        }
        if (m_aviLabel != nullptr) {
            m_aviLabel->Show(IsCapturing());
        }
        BuildNameTags();
    }
    // Comes last because it can fail at once or go on to the setup, and both may need the screen
    // loaded above. It also runs without a UI.
    ReadFile();
}

void CStateReplay::ReadFile() {
    // Taken before the file is read, so the reading time counts as part of the wait.
    m_songWaitStart       = Now();
    ReplayReadResult read = m_readFile();
    if (read.status != ReplayReadStatus::Read || !read.contents) {
        Fail(Gbk("这个录像文件无法读取。"));
        return;
    }
    m_file                     = std::move(read.contents);
    m_tag                      = read.tag;
    // Bound after the move, so it refers to the header this state now owns and not to the local
    // read result.
    const ReplayHeader& header = m_file->header;
    if (g_pRoomData != nullptr) {
        g_pRoomData->m_teamMode = ReplayTeamMode(header);
    }
    if (ReplayPlayKind(header) == REPLAY_KEY_MUSIC_KIND) {
        std::array<int32_t, REPLAY_ROUNDS> music{};
        for (size_t round = 0; round < REPLAY_ROUNDS; ++round) {
            // The music numbers lie four bytes apart, so round 2 is read 8 bytes past the first.
            // The cast turns 0xFFFFFFFF into -1, which the request then skips.
            music[round] = int32_t(ReplayGetU32(header.data(), REPLAY_AT_ROUND_MUSIC + 4 * round));
        }
        // Set before sending, since OnMessage drops notes that nobody is waiting for.
        m_waitingNotes = true;
        Send(MakeReplayNotesRequest(music), 1);
        return;
    }
    RunSetup();
}

void CStateReplay::OnMessage(CMsg& msg) {
    if (msg.GetID() != MSG_REPLAY_NOTES) {
        return;
    }
    const std::optional<ReplayNotes> notes = ReadReplayNotes(msg);
    // Clearing the mark below means a repeated reply is dropped here and cannot run the setup
    // twice. A short reply leaves the mark set, so a later whole one is still accepted.
    if (!notes || !m_waitingNotes) {
        return;
    }
    m_waitingNotes = false;
    if (notes->result != 0) {
        Fail(Gbk("无法取得这首键音歌曲的设置，录像无法播放。"));
        return;
    }
    // The notes have to be in the room data before the setup runs.
    ApplyNotes(*notes);
    RunSetup();
}

void CStateReplay::ApplyNotes(const ReplayNotes& notes) {
    if (g_pRoomData == nullptr) {
        return;
    }
    g_pRoomData->m_noteSettings[0].assign(notes.first.begin(), notes.first.end());
    g_pRoomData->m_noteSettings2[0].assign(notes.second.begin(), notes.second.end());
}

// The first failure is kept and shown; later ones are ignored, so a follow-up error can't hide the
// cause. The text is GBK for the screen and is converted to UTF-8 for the log.
void CStateReplay::Fail(const std::string& why) {
    if (m_failed) {
        return;
    }
    m_failed  = true;
    m_failure = why;
    MRV_LOG_ERROR("the replay cannot be played: %s", GbkToUtf8(why).c_str());
    if (UI() != nullptr) {
        UI()->ShowLayerNotice(why);
    }
}

void CStateReplay::OnExitClick(int32_t /*code*/, Ctl2D::CCtlEventSink* /*sender*/,
                               uint32_t /*data*/) {
    if (!IsCapturing()) {
        Finish();
    }
}

// Starts the fade but does not change the state; Leave does that. The guard keeps a second click
// from restarting the fade and its start time.
void CStateReplay::Finish() {
    if (m_fading) {
        return;
    }
    m_fading    = true;
    m_fadeStart = Now();
    if (UI() != nullptr) {
        UI()->FadeOut(REPLAY_FADE_MS);
    }
    if (m_scene) {
        m_scene->StopSong();
    }
    CloseAudioSpan();
}

void CStateReplay::Leave() {
    if (m_left) {
        return;
    }
    m_left      = true;
    // A previous id of 0 or below means there is no state to go back to, so the community hall is
    // taken instead.
    m_nextState = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (m_nextState <= 0) {
        m_nextState = STATE_COMMUNITY_HALL;
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
}

void CStateReplay::Render3D() {
    if (m_scene && m_phase != REPLAY_PHASE_SETUP) {
        m_scene->RenderTrails();
    }
}

void CStateReplay::RenderOverUI() {
    if (m_scene && m_phase != REPLAY_PHASE_SETUP) {
        m_scene->RenderNotes();
    }
}

void CStateReplay::Exit() {
    CloseAudioSpan();
    m_photoFrame.reset();
    if (UI() != nullptr) {
        // The name is looked up again and compared with the stored pointer before use. If another
        // screen has been loaded, the old control may be gone, and calling Remove through the
        // stored pointer would touch freed memory.
        if (m_exitButton != nullptr && UI()->FindControl("Exit") == m_exitButton) {
            m_exitButton->m_onCommand.Remove(NewDelegate(this, &CStateReplay::OnExitClick));
        }
        if (m_shortcutWin != nullptr && UI()->FindControl("ShortCutWin") == m_shortcutWin) {
            m_shortcutWin->m_onKeyDown.Remove(NewDelegate(this, &CStateReplay::OnShortcutKey));
        }
    }
    m_exitButton  = nullptr;
    m_shortcutWin = nullptr;
    // The tags live in the UI manager's sub-layers, which outlive every screen: they go with
    // the replay, or they float over whatever state comes next.
    if (UI() != nullptr) {
        UI()->ClearSubLayers();
    }
    m_tagPanels.fill(nullptr);
    m_nameLabels.fill(nullptr);
    m_arrows.fill(nullptr);
    m_view.reset();
    if (m_scene) {
        m_scene->StopSong();
    }
    m_scene.reset();
    // The song's dance motions were bound for this replay: its dancers are gone with the scene.
    if (g_pMotionLib != nullptr) {
        g_pMotionLib->ClearDanceMotions();
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSE(1);
    }
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    if (UI() != nullptr) {
        UI()->StopFade();
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* const folder : REPLAY_PICTURE_FOLDERS) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    FinishCapture();
}
