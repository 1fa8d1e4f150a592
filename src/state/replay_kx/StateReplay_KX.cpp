// The beat-battle replay's life: built from the file's header, loaded on the live state's two
// threads, stepped each frame on the recorded events, and left through a fade for the state it
// came from. A file that cannot be played says so and leaves the same way.

#include "state/replay_kx/StateReplay_KX.h"

#include "2DControl/CtlEdit.h"
#include "avatar/KXDancer.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/ReplayRecorder.h"
#include "note/KXMode.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

std::optional<std::filesystem::path> RkxConfiguredFile() {
    const std::string name = g_pGameConfig != nullptr ? g_pGameConfig->m_replayName : "";
    return ReplayPathOfName(name);
}

}  // namespace

CStateReplay_KX::CStateReplay_KX() : CStateReplay_KX(RkxConfiguredFile()) {
    const uint32_t picture = ((GetMtRandom().Next() >> 17) & 0xF) + 2;
    AddLoadingPicture("Loading_" + std::to_string(picture) + ".png");
    DrawLoading();
}

CStateReplay_KX::CStateReplay_KX(std::optional<std::filesystem::path> file, KXPlayHooks hooks)
    : CStateReplay_KX(SourceOf(std::move(file)), std::move(hooks)) {}

CStateReplay_KX::CStateReplay_KX(Source source, KXPlayHooks hooks)
    : CStateGamePlay_KX(KXReplayRoomOf(source.header.header)), m_path(std::move(source.path)) {
    m_hooks = std::move(hooks);
    // Nothing a replay does reaches the server.
    m_hooks.send = [](const CMsg&, int32_t) {};
    m_headerRead = source.header.status == ReplayReadStatus::Read;
    if (!m_headerRead) {
        MRV_LOG_WARNING("beat-battle replay: %s cannot be played",
                        m_path ? m_path->string().c_str() : "(no file named)");
    }
    m_judgedGrades.clear();
    m_judgedHalfBars.clear();
    m_judgedSeats.clear();
    ResetSeatMoves();
}

CStateReplay_KX::~CStateReplay_KX() {
    if (m_modeThread.joinable()) {
        m_modeThread.join();
    }
}

CPlayerInfo* CStateReplay_KX::SeatPlayer(uint8_t seat) const {
    return seat < m_players.size() ? m_players[seat].get() : nullptr;
}

CKXDancer* CStateReplay_KX::SeatDancer(uint8_t seat) const {
    return GetDancer(SeatToPosition(seat));
}

void CStateReplay_KX::OnMessage(CMsg&) {}

void CStateReplay_KX::LoadStageCameras() {
    m_cameraLoads = KXReplayCameraSets(m_room.scene, m_room.players, m_room.subMode);
    if (g_pCameraMgr == nullptr) {
        return;
    }
    try {
        SetCurrentPack("Datas\\Camera.bin");
        for (const KXCameraLoad& load : m_cameraLoads) {
            if (load.pet) {
                g_pCameraMgr->LoadPetCameraSet(load.set);
            } else {
                g_pCameraMgr->LoadCameraSet(load.set);
            }
        }
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the beat-battle replay's cameras of scene %d: %s", m_room.scene, e.what());
    }
    ResetCurrentPack();
}

void CStateReplay_KX::ResetSeatMoves() {
    m_seatMoves.fill(KXSeatMove{});
}

void CStateReplay_KX::MainStep() {
    if (PollModeLoading() != 0) {
        DrawLoading();
        return;
    }
    TakeReadFile();
    if (m_ending && !m_left && Now() - m_fadeStart >= KX_REPLAY_FADE_MS) {
        Leave();
    }
    if (m_failed || m_left) {
        return;
    }
    if (KXCrazyMode(m_room.subMode)) {
        StepCrazyPanel();
    }
    StepSongClock();
    if (m_playPhase == 0) {
        LoadAvatars();
        ResetSeatMoves();
        for (uint8_t seat = 0; seat < KX_PLAYER_SEATS_N; ++seat) {
            const CPlayerInfo* const player = SeatPlayer(seat);
            if (player == nullptr || !m_recorder) {
                continue;
            }
            m_recorder->AddPlayer(*player, seat, nullptr);
            if (const CKXDancer* const dancer = SeatDancer(seat)) {
                m_recorder->SetSeatPosition(seat, dancer->basePosition.x, dancer->basePosition.y,
                                            dancer->basePosition.z);
            }
        }
        m_songStartTime = Now();
        m_playPhase     = 2;
        if (g_pCameraMgr != nullptr) {
            g_pCameraMgr->StartMainList();
        }
    }
    PlayDueEvents();
    FeedRecordedMoves();
    UpdateStagePositions();
    StepExpressions();
    StepFlash();
    // The cameras look on the own dancer wherever its recorded moves took it.
    if (m_ownDancer != nullptr && g_pCameraMgr != nullptr) {
        g_pCameraMgr->m_offset = m_ownDancer->basePosition;
    }
    if (m_stage) {
        m_stage->Update();
    }
    for (const auto& dancer : m_dancers) {
        if (dancer) {
            dancer->UpdateHandTrail();
        }
    }
    if (m_playPhase == 4) {
        m_playPhase = 5;
    } else if (m_playPhase == 5) {
        DispatchPendingDances();
        if (m_room.subMode == 9) {
            CompareTeamBars();
        }
    }
}

void CStateReplay_KX::StepFlash() {
    if (m_bonusFlashOn == 0 || Now() - m_bonusFlashTime <= KX_REPLAY_FLASH_MS) {
        return;
    }
    for (const uint32_t position : m_bonusFlashSeats) {
        if (CKXDancer* const dancer = GetDancer(position)) {
            dancer->HideHitEffect();
            dancer->ShowHitEffect();
        }
    }
    m_bonusFlashOn = 0;
}

void CStateReplay_KX::Render3D() {
    if (m_modeThread.joinable() || !m_stageAttached) {
        return;
    }
    if (m_stage) {
        m_stage->Render();
    }
    if (g_pRenderSys != nullptr) {
        for (const auto& dancer : m_dancers) {
            if (dancer) {
                dancer->RenderHandTrails(g_pRenderSys);
            }
        }
    }
    if (m_rules) {
        m_rules->Update();
    }
}

void CStateReplay_KX::OnKeyDown(uint32_t key, uint32_t flags, Ctl2D::CCtlEventSink* sender) {
    // Only the camera key: a replay has no seat to leave and no chat to scroll.
    if (key == KX_KEY_F2) {
        CStateGamePlay_KX::OnKeyDown(key, flags, sender);
    }
}

void CStateReplay_KX::OnReplayExit(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    EndReplay();
}

void CStateReplay_KX::EndReplay() {
    if (m_ending) {
        return;
    }
    m_ending    = true;
    m_fadeStart = Now();
    if (UI() != nullptr) {
        UI()->FadeOut(KX_REPLAY_FADE_MS);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopSong();
    }
}

void CStateReplay_KX::Fail(const std::string& why) {
    if (m_failed) {
        return;
    }
    m_failed = true;
    MRV_LOG_ERROR("the beat-battle replay cannot be played: %s", GbkToUtf8(why).c_str());
    if (UI() != nullptr) {
        UI()->ShowLayerNotice(why);
    }
    EndReplay();
}

void CStateReplay_KX::Leave() {
    m_left       = true;
    int32_t next = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    if (next <= 0 || next == STATE_REPLAY_KX) {
        next = STATE_COMMUNITY_HALL;
    }
    LeaveTo(next);
}

void CStateReplay_KX::Exit() {
    if (m_modeThread.joinable()) {
        m_modeThread.join();
    }
    ReleasePlay();
    m_pendingDances.clear();
    for (auto& player : m_players) {
        player.reset();
    }
}
