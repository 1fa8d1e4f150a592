// The shared house's life: construction (pot count, loading picture), the picture folders, the
// exit that frees the figures, the scene and every dialog in a fixed order, Escape, the leave
// request, and the destructor. Exit and the destructor clear what they free, so a second Exit
// or a destructor after Exit frees nothing twice.

#include "state/cohabithouse/StateMyCohabitHouse.h"

#include <string>

#include "2DControl/CtlStatic.h"
#include "avatar/BillboardAnim.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/room/ReplayFile.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/LightNode.h"
#include "system/ModelNode.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// Loaded in this order; the exit unloads all but "arrow\" and "PlantExpr\", which stay.
constexpr const char* HOUSE_PICTURES[] = {
    "My3dHouse\\", "room\\",        "myhousedlg\\",         "arrow\\",
    "Plant\\",     "Bubble2\\",     "CohabitHouseSetDlg\\", "PlantExpr\\",
    "PlantTip\\",  "InterMotion\\", "VevivCallDlg\\",       "Baby\\"};
constexpr const char* HOUSE_UNLOADED_PICTURES[] = {
    "My3dHouse\\",          "room\\",        "myhousedlg\\", "Plant\\",        "Bubble2\\",
    "CohabitHouseSetDlg\\", "InterMotion\\", "PlantTip\\",   "VevivCallDlg\\", "Baby\\"};

// Whether the UI pack holds a picture folder: the garden and decoration folders come with their
// own dialogs, and a missing one must not stop the house from loading.
bool HasPictureFolder(const char* folder) {
    SetCurrentPack(UI_PICTURE_PACK);  // as the picture manager reads it
    CPackFile  file;
    const bool found = file.Open(std::string(folder) + "ani.dat");
    file.Close();
    ResetCurrentPack();
    return found;
}

}  // namespace

uint8_t HousePotCount(uint8_t houseLevel) {
    switch (houseLevel) {
        case 1:
            return 3;
        case 2:
            return 4;
        case 3:
            return 6;
        default:
            return 0;
    }
}

int32_t HouseSceneOfLevel(uint8_t houseLevel) {
    return houseLevel >= 1 && houseLevel <= 3 ? 38 + houseLevel : -1;
}

int32_t HouseLoadingPicture(int32_t draw) {
    // The generator gives 0..32767; a negative draw (none from it) still names a picture.
    return static_cast<int32_t>(static_cast<uint32_t>(draw) % 4u) + 1;
}

HouseTaskPick PickHouseTask(const std::map<int32_t, std::unique_ptr<CCohabitTaskRecord>>& tasks) {
    HouseTaskPick pick;
    for (const uint8_t wanted : {uint8_t{1}, uint8_t{255}, uint8_t{0}}) {
        for (const auto& [code, task] : tasks) {
            if (task != nullptr && task->state == wanted) {
                pick.state = wanted;
                pick.task  = *task;
                return pick;
            }
        }
    }
    return pick;
}

int32_t HouseReplayState(const std::string& name) {
    return IsBeatBattleReplay(name, REPLAY_TAGS_SHARED_HOUSE) ? HOUSE_STATE_REPLAY_KX
                                                              : HOUSE_STATE_REPLAY;
}

CStateMyCohabitHouse::CStateMyCohabitHouse() {
    if (IState::States() != nullptr) {
        m_previousState = IState::States()->GetPreviousId();
    }
    if (g_pHouseRoomData != nullptr) {
        m_potCount = HousePotCount(g_pHouseRoomData->m_info.m_houseType);
    }
    if (AddLoadingPicture("LoadingS_" + std::to_string(HouseLoadingPicture(CrtRand())) + ".png")) {
        DrawLoadingPicture(0, LOADING_ALIGN_RIGHT, LOADING_ALIGN_BOTTOM);
    }
}

CStateMyCohabitHouse::~CStateMyCohabitHouse() {
    m_chat.Unbind();  // the manager lets go of the figures before they go
    for (auto& avatar : m_avatars) {
        if (avatar != nullptr) {
            avatar->LinkModels(nullptr);
            avatar.reset();
        }
    }
    for (auto& root : m_overlayRoots) {
        root.reset();
    }
    OpenDialog(HouseDialog::InterMotion, nullptr);
    RemoveTaskMark();
    OpenDialog(HouseDialog::Depart, nullptr);
    m_bubbleHolder.reset();
    if (m_exited == 0) {
        Exit();  // a state dropped before its exit step still lets go of the scene
    }
}

uint32_t CStateMyCohabitHouse::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0;
}

CRoomAvatar* CStateMyCohabitHouse::GetResident(int32_t i) const {
    return i >= 0 && i < RESIDENTS ? m_avatars[static_cast<size_t>(i)].get() : nullptr;
}

Ctl2D::CCtlChatBubble* CStateMyCohabitHouse::GetBubble(int32_t resident, int32_t which) const {
    if (resident < 0 || resident >= RESIDENTS) {
        return nullptr;
    }
    return which == 0 ? m_bubbles[static_cast<size_t>(resident)]
                      : m_bubbles2[static_cast<size_t>(resident)];
}

void CStateMyCohabitHouse::OpenDialog(HouseDialog slot, std::unique_ptr<CDialogBase> dialog) {
    std::unique_ptr<CDialogBase>& held = m_dialogs[static_cast<size_t>(slot)];
    held.reset();  // the old one goes before the new one takes the slot
    held = std::move(dialog);
}

void CStateMyCohabitHouse::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : HOUSE_PICTURES) {
        if (!HasPictureFolder(folder)) {
            MRV_LOG_WARNING("the shared house's picture folder %s is not in the UI pack", folder);
            continue;
        }
        g_pUIPicMgr->LoadPics(folder);
    }
}

void CStateMyCohabitHouse::Exit() {
    if (m_exited != 0) {
        return;
    }
    m_exited = 1;
    m_chat.Unbind();
    for (size_t i = 0; i < m_avatars.size(); ++i) {
        m_activeBubbles[i] = nullptr;
        if (m_avatars[i] != nullptr) {
            m_avatars[i]->LinkModels(nullptr);  // the scene root does not own the figures
            m_avatars[i].reset();
        }
    }
    if (m_scene != nullptr && m_scene->GetSceneModel() != nullptr &&
        m_scene->GetSceneModel()->GetParent() != nullptr) {
        m_scene->GetSceneModel()->GetParent()->RemoveChild(m_scene->GetSceneModel());
    }
    m_scene.reset();
    if (m_light != nullptr && m_light->GetParent() != nullptr) {
        m_light->GetParent()->RemoveChild(m_light.get());
    }
    m_light.reset();
    if (g_pCameraMgr != nullptr && m_camera != nullptr &&
        g_pCameraMgr->GetCurrentCamera() == m_camera.get()) {
        g_pCameraMgr->UseDefaultCamera();
    }
    m_camera.reset();
    // The dialogs in their order, the state manager's shared pop-up after the event inquiry.
    for (size_t i = 0; i <= static_cast<size_t>(HouseDialog::PlantGame); ++i) {
        m_dialogs[i].reset();
        if (static_cast<HouseDialog>(i) == HouseDialog::Event && IState::States() != nullptr) {
            IState::States()->SetPopup(0, nullptr);
        }
    }
    StageHouseData().inHouseState = false;  // the next stage is no house's
    // A call pop-up goes with its pictures: left standing, it would show on the next screen
    // as text without its panel.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : HOUSE_UNLOADED_PICTURES) {
            if (HasPictureFolder(folder)) {
                g_pUIPicMgr->UnloadPics(folder);
            }
        }
    }
    OpenDialog(HouseDialog::PhotoSticker, nullptr);
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->FreeEffects();
    }
}

// Escape closes the first open of the panel, the mail and the activity dialogs, then leaves as
// the exit button does.
void CStateMyCohabitHouse::OnEscape() {
    for (const HouseDialog slot :
         {HouseDialog::PlayerInfo, HouseDialog::Mail, HouseDialog::Refine, HouseDialog::Treasure,
          HouseDialog::RightsGame, HouseDialog::LoveTree, HouseDialog::Rainbow}) {
        if (CDialogBase* const open = GetDialog(slot)) {
            open->Close();
            break;
        }
    }
    RequestLeave(HOUSE_LEAVE_BACK);
}
