// The beat-battle play state's life: construction from the room, the keys of its key window and
// the exit. Everything the state owns is released in Exit; the destructor only waits for a mode
// thread that a state left while loading may still run.

#include "state/gameplay_kx/StateGamePlay_KX.h"

#include "avatar/KXDancer.h"

#include <bit>
#include <cstdio>

#include "dialog/ChatListView.h"
#include "dialog/IUIHost.h"
#include "dialog/statis/StatisticDlg_KX.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "note/KXDancePool.h"
#include "note/KXMode.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/gameplay/StateGameplay_Dancers.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/KeyBindings.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/SceneNode.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"
#include "world/StageScene.h"

namespace {

// The six cameras of F2: eye and target.
constexpr float kKxFixedCameras[6][6] = {
    {-3, 46, -181, -2, 38, 21},  {-96, 85, -126, -11, 38, 66}, {147, 97, -85, -29, 38, 110},
    {-3, 163, -154, -2, 38, 21}, {-1, 476, -60, -2, 38, 21},   {-4, 38, -346, -2, 38, 21},
};

}  // namespace

CStateGamePlay_KX::CStateGamePlay_KX() : CStateGamePlay_KX(KXPlayRoomOfRecord()) {
    // The loading picture: one of Loading_2..17, by the shared generator.
    const uint32_t draw    = m_hooks.random ? m_hooks.random() : GetMtRandom().Next();
    const uint32_t picture = ((draw >> 17) & 0xF) + 2;
    AddLoadingPicture("Loading_" + std::to_string(picture) + ".png");
    DrawLoading();
}

CStateGamePlay_KX::CStateGamePlay_KX(const KXPlayRoom& room) : m_room(room) {
    for (size_t i = 0; i < m_fixedCameras.size(); ++i) {
        const float* const c = kKxFixedCameras[i];
        m_fixedCameras[i]    = std::make_unique<CCamera>();
        m_fixedCameras[i]->InitLookAt(Vec3{c[0], c[1], c[2]}, Vec3{c[3], c[4], c[5]});
    }
    m_seatPositions.fill(KX_NO_POSITION);
    m_tagOrder = PlayTagOrderAtStart();
    // NumLock: SDL reports the keypad's scan codes whatever NumLock says, so nothing is switched.
}

CStateGamePlay_KX::~CStateGamePlay_KX() {
    if (m_modeThread.joinable()) {
        m_modeThread.join();
    }
}

uint32_t CStateGamePlay_KX::Now() const {
    if (m_hooks.now) {
        return m_hooks.now();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

uint32_t CStateGamePlay_KX::NormalNow() const {
    if (m_hooks.normalNow) {
        return m_hooks.normalNow();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNormalTimer() != nullptr
               ? g_pInstanceMgr->GetNormalTimer()->GetTime()
               : Now();
}

void CStateGamePlay_KX::Send(const CMsg& msg, int32_t flag) const {
    if (m_hooks.send) {
        m_hooks.send(msg, flag);
    } else if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(msg, flag);
    }
}

void CStateGamePlay_KX::PlaySE(int32_t index) {
    if (m_hooks.playSE) {
        m_hooks.playSE(index);
    } else if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(index, 0, 0);
    }
}

void CStateGamePlay_KX::LeaveTo(int32_t state) {
    m_nextStateId    = state;
    m_stateRequested = true;
    if (m_hooks.request) {
        m_hooks.request(state);
        return;
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestBackground(state);
        IState::States()->RequestState(state);
    }
}

uint32_t CStateGamePlay_KX::GetElapsedMs() const {
    return Now() - m_songStartTime;
}

uint32_t CStateGamePlay_KX::SongMs() const {
    return m_rules ? static_cast<uint32_t>(m_rules->GetSongMs()) : 0;
}

bool CStateGamePlay_KX::Recording() const {
    return m_recorder && m_recorder->IsRecording();
}

void CStateGamePlay_KX::RecordBeat28(uint8_t kind, uint8_t value) {
    if (Recording()) {
        m_recorder->RecordBeatEvent28(SongMs(), m_room.ownSeat, kind, value);
    }
}

void CStateGamePlay_KX::RecordLevelChange(uint8_t* level, int32_t* modeAndReady, float* gauge) {
    if (Recording()) {
        m_recorder->RecordBeatEvent31(
            SongMs(), m_room.ownSeat, *level, static_cast<uint8_t>((*modeAndReady >> 8) & 0xFF),
            static_cast<uint8_t>(*modeAndReady & 0xFF), std::bit_cast<int32_t>(*gauge));
    }
}

void CStateGamePlay_KX::RecordPetLevelChange(uint8_t* level, uint8_t* turn) {
    if (Recording()) {
        m_recorder->RecordBeatEvent32(SongMs(), m_room.ownSeat, *level, *turn);
    }
}

void CStateGamePlay_KX::OnSongOverEvent(uint8_t*) {
    if (m_endPhase == 0 && !m_resultDialog) {
        m_endPhase = 1;
    }
}

void CStateGamePlay_KX::OnKeyDown(uint32_t key, uint32_t flags, Ctl2D::CCtlEventSink*) {
    if (key == KX_KEY_Q && (flags & KX_QUIT_FLAG) != 0 && m_room.ownSeat >= KX_PLAYER_SEATS_N &&
        !m_giftRunning) {
        Send(CMsg(MSG_ROOM_LEAVE), 1);
        if (IUIHost* const ui = UIOpenMessageBox(0, 0, 0, 0)) {
            ui->SetMessageString(Gbk("退回大厅……"));
        }
    } else if (key == KX_KEY_F2) {
        m_fixedCameraIndex = KXNextFixedCamera(m_fixedCameraIndex);
        if (g_pCameraMgr != nullptr) {
            if (m_fixedCameraIndex < 0) {
                g_pCameraMgr->SetAutoSwitch(false);
            } else {
                g_pCameraMgr->SetAutoSwitch(true);
                g_pCameraMgr->ChangeCamera(
                    m_fixedCameras[static_cast<size_t>(m_fixedCameraIndex)].get());
            }
        }
    }
    if (g_pChatSysMgr != nullptr && m_chatBound) {
        g_pChatSysMgr->OnHistoryKey(static_cast<int>(key));
    }
}

void CStateGamePlay_KX::Exit() {
    if (m_modeThread.joinable()) {
        m_modeThread.join();
    }
    UnbindChat();
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->ApplyKeyMap();
    }
    if (m_keySourceSet && g_pKeyBindings != nullptr) {
        g_pKeyBindings->SetSourceFilter(m_savedKeySource);
    }
    ReleasePlay();
    Send(CMsg(MSG_PLAY_LEFT), 1);
}

void CStateGamePlay_KX::ReleasePlay() {
    // The stage and the cameras go before the camera manager could draw through them again.
    if (m_stage && m_stageAttached && g_pSceneMgr != nullptr && g_pSceneMgr->GetRoot() != nullptr &&
        m_stage->GetSceneModel() != nullptr) {
        g_pSceneMgr->GetRoot()->RemoveChild(m_stage->GetSceneModel());
    }
    m_stage.reset();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
        g_pCameraMgr->ClearCameraLists();
    }
    m_resultDialog.reset();
    m_recorder.reset();
    // A dancer's figures leave the scene with it.
    m_ownDancer = nullptr;
    for (auto& dancer : m_dancers) {
        dancer.reset();
    }
    if (g_pTextureMgr != nullptr) {
        for (const uint32_t picture : m_trailTextures) {
            if (picture != 0) {
                g_pTextureMgr->Release(picture);
            }
        }
    }
    m_trailTextures.clear();
    for (auto& camera : m_fixedCameras) {
        camera.reset();
    }
    UnbindControls();
    // The hand-made windows live in the overlay roots, which outlast the state.
    if (UI() != nullptr) {
        UI()->ClearSubLayers();
    }
    m_seatWindows.fill(nullptr);
    m_giftPanels.fill(nullptr);
    m_giftTotals = {};
    m_giftGrid   = {};
    m_seatNameLabels.fill(nullptr);
    m_seatArrows.fill(nullptr);
    m_rules.reset();
    m_dancePool.reset();
    UnloadModePictures();
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
        g_pSoundMgr->StopSE(1);
        g_pSoundMgr->FreeEffects();
    }
}
