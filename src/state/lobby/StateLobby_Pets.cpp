// The lobby's pet notices: an outing's result (11013), the pet panel (11015) and a level change
// (11025), and the pet status poll (11018). The preview shows the current pet; its scale follows
// the levels of the kinds that grow. A result that comes while one of the lobby's dialogs is
// open waits for them to close.

#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/lobby/AddFriendDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/lobby/QuickEnterDlg.h"
#include "dialog/lobby/RoomCreateDlg.h"
#include "dialog/lobby/RoomInFormationDlg.h"
#include "dialog/lobby/RoomPasswordDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "state/lobby/StateLobby.h"
#include "system/PackFile.h"

namespace {

constexpr float   LOBBY_PET_VIEW_SCALE  = 3.0f;
constexpr float   LOBBY_PET_MODEL_SCALE = 2.5f;

void LobbyPetBox(const char* utf8) {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
        CDialogBase::UI()->SetMessageString(Gbk(utf8));
    }
}

void ShowLobbyControl(const char* name, bool shown) {
    if (Ctl2D::CCtlEventSink* const control =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr) {
        control->Show(shown);
    }
}

CAvatarInfo* LobbyCurrentPet() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? local->GetCarriedPet() : nullptr;
}

}  // namespace

void CStateLobby::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (!adventure) {
        return;
    }
    const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
    m_adventure                     = notice.result.value_or(PetAdventureResult{});
    if (notice.box != nullptr) {
        LobbyPetBox(notice.box);
    }
    if (notice.result) {
        // The lobby's money changes with the own record that 2000 brings back.
        if (IsAdventureHeldBack()) {
            m_adventurePending = 1;
        } else {
            ShowAdventureResult();
        }
    }
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_PLAYER_INFO_REQUEST), 1);
    }
}

bool CStateLobby::IsAdventureHeldBack() const {
    return m_createDlg || m_passwordDlg || m_quickDlg || m_optionDlg || m_infoDlg ||
           m_addFriendDlg || m_friendNoticeDlg || m_mailDlg || m_petDlg || m_adventureDlg ||
           m_itemDlg || m_playerDlg;
}

void CStateLobby::ShowAdventureResult() {
    m_adventurePending = 0;
    m_adventureDlg     = std::make_unique<CRiskResultDlg>(m_adventure.count, m_adventure.items);
}

void CStateLobby::PollPetStatus() {
    if (g_pInstanceMgr == nullptr || g_pInstanceMgr->GetLocalTime() == nullptr ||
        g_pInstanceMgr->GetNetHandler() == nullptr || g_pPlayerInfoMgr == nullptr) {
        return;
    }
    if (g_pPlayerInfoMgr->TakePetStatusTurn(g_pInstanceMgr->GetLocalTime()->GetTime())) {
        g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_PET_STATE_REQUEST), 1);
    }
}

void CStateLobby::OnPetItemListAck() {
    const bool hasPet = LobbyCurrentPet() != nullptr;
    if (hasPet) {
        if (Ctl2D::CCtlEventSink* const back =
                UI() != nullptr ? UI()->FindControl("PetBG") : nullptr) {
            back->Show(true);
            back->Enable(false);
        }
        ShowLobbyControl("PetShow", false);
        ShowLobbyControl("PetAvatarShow", true);
        BuildPetPreview();
    } else {
        ShowLobbyControl("Pet", true);
        ShowLobbyControl("PetBG", false);
        ShowLobbyControl("PetShow", true);
        ShowLobbyControl("PetAvatarShow", false);
    }
    ShowLobbyControl("expre", false);
}

void CStateLobby::OnPetLevelAck(CMsg& msg) {
    const std::optional<PetLevel> level = ReadPetLevel(msg);
    const CPlayerInfo* const      local = LocalPlayerRecord();
    const CAvatarInfo* const pet = level && local != nullptr ? ApplyPetLevel(*level, *local) : nullptr;
    if (pet != nullptr && pet == local->GetCarriedPet()) {
        BuildPetPreview();
    }
}

void CStateLobby::BuildPetPreview() {
    CAvatarInfo* const pet = LobbyCurrentPet();
    if (pet == nullptr || m_petShow == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\PetAvatar.bin");
    if (CAvatarModel* const model = CreatePetModel(*pet, true, 1)) {
        m_petShow->SetModelKeepMode(model);
    } else {
        MRV_LOG_WARNING("the lobby's pet of kind %d could not be built", pet->kind);
    }
    SetUpPetView(m_petShow, pet);
    m_petMotion = 0;
    if (pet->kind < PET_KIND_NO_MOTION) {
        m_petShow->SetPetMotion(0, pet->kind, 1, 1);
        m_petMotion = 1;
    } else if (pet->kind >= PET_KIND_FIRST_MOTION) {
        SetCurrentPack("Datas\\petmotion.bin");
        m_petShow->SetPetMotionEx(0, pet->kind, 1, 1, pet->level);
        m_petMotion = 1;
    }
}

void CStateLobby::SetUpPetView(Ctl2D::CCtlAvtShow* view, const CAvatarInfo* pet) {
    if (view == nullptr || pet == nullptr) {
        return;
    }
    // The growing kinds get smaller as they grow; any other level keeps the first size.
    float scale = LOBBY_PET_MODEL_SCALE;
    if ((pet->kind == 1000122 || pet->kind == 1000123) && pet->level >= 2 && pet->level <= 3) {
        scale = pet->level == 2 ? 1.5f : 1.0f;
    }
    view->SetModelOffset(0.0f, 0.0f, 0.0f);
    view->rootScale = LOBBY_PET_VIEW_SCALE;
    if (view->mainModel != nullptr) {
        view->mainModel->SetScale(scale, scale, scale);
    }
    m_petScale = scale;
}
