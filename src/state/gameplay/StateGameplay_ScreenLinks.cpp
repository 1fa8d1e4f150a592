// What the play state lends its screen: the six fixed cameras F2 walks through, the note engine's
// item slots and item effects, the local player's pet and baby for the companion view, the
// hunting tool and the shared message box.

#include <array>
#include <memory>

#include "avatar/AvatarBuilder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/RoomData.h"
#include "note/NoteBoard.h"
#include "platform/LogMgr.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "state/gameplay/StateGameplay_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"

namespace {

// The preset views of the stage: eye, then the point looked at.
constexpr std::array<std::array<Vec3, 2>, 6> kFixedCameras{{
    {{{-3, 46, -181}, {-2, 38, 21}}},
    {{{-96, 85, -126}, {-11, 38, 66}}},
    {{{147, 97, -85}, {-29, 38, 110}}},
    {{{-3, 163, -154}, {-2, 38, 21}}},
    {{{-1, 476, -60}, {-2, 38, 21}}},
    {{{-4, 38, -346}, {-2, 38, 21}}},
}};

// The fixed cameras live with the screen's links; the camera manager is put back on its default
// camera when they go while one of them is current, so it never holds a camera that is gone.
class CPlayFixedCameras {
public:
    CPlayFixedCameras() {
        for (size_t i = 0; i < m_cameras.size(); ++i) {
            m_cameras[i] = std::make_unique<CCamera>();
            m_cameras[i]->InitLookAt(kFixedCameras[i][0], kFixedCameras[i][1]);
        }
    }
    ~CPlayFixedCameras() {
        if (g_pCameraMgr == nullptr) {
            return;
        }
        for (const auto& camera : m_cameras) {
            if (g_pCameraMgr->GetCurrentCamera() == camera.get()) {
                g_pCameraMgr->UseDefaultCamera();
            }
        }
    }
    CPlayFixedCameras(const CPlayFixedCameras&)            = delete;
    CPlayFixedCameras& operator=(const CPlayFixedCameras&) = delete;

    // Holds camera `index`, or lets the cameras switch by themselves again for -1.
    void Fix(bool hold, int32_t index) {
        if (g_pCameraMgr == nullptr) {
            return;
        }
        g_pCameraMgr->SetAutoSwitch(hold);
        if (hold && index >= 0 && static_cast<size_t>(index) < m_cameras.size()) {
            g_pCameraMgr->ChangeCamera(m_cameras[static_cast<size_t>(index)].get());
        }
    }

private:
    std::array<std::unique_ptr<CCamera>, 6> m_cameras;
};

}  // namespace

std::function<void(bool hold, int32_t camera)> PlayFixedCameraLink() {
    auto cameras = std::make_shared<CPlayFixedCameras>();
    return [cameras](bool hold, int32_t index) { cameras->Fix(hold, index); };
}

std::function<void(const std::string& gbk)> PlayMessageBoxLink() {
    return [](const std::string& text) {
        if (CDialogBase::UI() != nullptr) {
            CDialogBase::UI()->OpenMessageBox(0, 1, 0, 0);
            CDialogBase::UI()->SetMessageString(text);
        }
    };
}

// The local player's record while its companions may be built: a local dancer that stands in
// without a model of its own gets no companion model either.
CPlayerInfo* CStateGameplay::CompanionOwner() const {
    const CDancer* const dancer = m_session->rules.dancer;
    if (g_pRoomData == nullptr || m_room.ownSeat >= PLAY_SEATS ||
        (dancer != nullptr && dancer->GetModel() == nullptr)) {
        return nullptr;
    }
    return g_pRoomData->GetSeatPlayer(m_room.ownSeat);
}

void CStateGameplay::LinkScreen(PlayScreenSetup& setup, PlayScreenLinks& links) {
    // The local player's companions: the current pet and the baby.
    const CPlayerInfo* const own = g_pRoomData != nullptr && m_room.ownSeat < PLAY_SEATS
                                       ? g_pRoomData->GetSeatPlayer(m_room.ownSeat)
                                       : nullptr;
    if (own != nullptr) {
        if (const CAvatarInfo* const pet = own->GetCarriedPet()) {
            setup.petKind  = pet->kind;
            setup.petStage = pet->stage;
        }
        if (const CAvatarLook* const baby = own->GetBaby()) {
            setup.babyKind = baby->kind;
        }
    }

    links.fixCamera        = PlayFixedCameraLink();
    links.startCameraListB = [] {
        if (g_pCameraMgr != nullptr &&
            (g_pGameConfig == nullptr || g_pGameConfig->GetViewFixed() != 1)) {
            g_pCameraMgr->StartListB();
        }
    };
    links.itemSlots = [this](bool enable) {
        if (m_board) {
            for (int32_t slot = 0; slot < 3; ++slot) {
                m_board->GetNote()->EnableItemSlot(slot, enable ? 1 : 0);
            }
        }
    };
    links.targetItem = [this](uint8_t seat, uint8_t item) { ShowItemOnTarget(seat, item); };
    links.takeItem   = [this](int32_t slot) -> uint8_t {
        return m_board ? m_board->GetNote()->TakeItem(slot) : 0;
    };
    links.itemEffect = [this](int32_t item) {
        if (m_board) {
            m_board->StartItemEffect(item);
        }
    };
    links.stopNoteBlink = [this] {
        if (m_board) {
            m_board->StopNoteBlink();
        }
    };
    // The companion models are built on the loading thread, into the view that owns them.
    links.petModel = [this]() -> CAvatarModel* {
        CPlayerInfo* const player = CompanionOwner();
        return player != nullptr && player->GetCarriedPet() != nullptr
                   ? CreatePetModel(*player->GetCarriedPet(), false, 1)
                   : nullptr;
    };
    links.babyModel = [this]() -> CAvatarModel* {
        CPlayerInfo* const player = CompanionOwner();
        return player != nullptr && player->GetBaby() != nullptr
                   ? CreateBabyModel(*player->GetBaby())
                   : nullptr;
    };
    // The best tool the hunter's skills allow, while the monster stands, the chart runs and
    // the hunter has a ball left to throw.
    links.huntTool = [this]() -> int32_t {
        const CPlayRules& rules = m_session->rules;
        if (rules.hunt == nullptr || rules.monsterState == 2 || !rules.hunt->CanCatch() ||
            (m_board && m_board->GetNote()->GetPlayPhase() == PLAY_CHART_ENDED)) {
            return -1;
        }
        for (int32_t tool = 2; tool >= 0; --tool) {
            if (rules.hunt->SkillTest(tool)) {
                return tool;
            }
        }
        return -1;
    };
    links.waitingPlayer = [this] { return m_session->IsWaitingPlayer(m_room.ownSeat); };
    links.messageBox    = PlayMessageBoxLink();
}
