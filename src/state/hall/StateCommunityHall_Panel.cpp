// The lobby page's panel about the local player: the record's texts when it arrives (2001) or its
// money changes (2087, 12003), and the own item list (7018, on every page), which sets the worn
// slots and counters, the figure and the own row, then closes with the loudspeaker hint and the
// reward notices or the new-mail prompt. Without a local record each of them does nothing.


#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/PlayerPanel.h"
#include "state/PlayerTexts.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/PackFile.h"

namespace {

constexpr int16_t  STAR_LEVEL        = 196;
constexpr uint32_t NAME_COLOUR       = 0xFF2B3A55;  // the panel's text on its light card
constexpr uint16_t KIND_BADGE        = 2;
constexpr float    FIGURE_YAW        = -30.0f;
constexpr int32_t  FIGURE_MOTION     = 3;

}  // namespace

// --- pure parts -------------------------------------------------------------------------------

int32_t CStateCommunityHall::PanelBarPosition(int32_t experience, int32_t level) {
    if (level < 1 || level >= TOP_LEVEL) {
        return 0;
    }
    return ExperiencePercent(experience, level);
}

// --- 2001, 2087, 12003 ------------------------------------------------------------------------

void CStateCommunityHall::OnPlayerInfoAck() {
    m_lastRoute            = "OnPlayerInfoAck";
    CPlayerInfo* const own = LocalPlayerRecord();
    if (own == nullptr) {
        return;
    }
    CPlayerInfo& p = *own;
    FilterOwnDeviceKeys(p);
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("charname"))) {
        name->SetText(TextOf(p.nickname));
        name->SetTextColour(p.level >= STAR_LEVEL ? HALL_COLOUR_HIGH_LEVEL : NAME_COLOUR);
    }
    SetPanelLabel("charlevel", PanelLevelText(p.level));
    FillPanelMoney(p);
    SetPanelLabel("charwinrate", WinRateText(p));
    const std::string won = Gbk("胜 "), lost = Gbk("负");
    SetPanelLabel("charperformance",
                  std::to_string(p.danceWins) + won + std::to_string(p.danceLosses) + lost);
    p.UpdateLevel80();
    SetPanelLabel("KXcharperformance",
                  "LV " + std::to_string(p.level80) + " (" + std::to_string(p.level80Points) + ")");
    SetPanelLabel("charrank", std::to_string(p.moneySpare[1]));
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(hall::Find("exp_progress"))) {
        bar->SetPos(PanelBarPosition(p.experience, p.level));
        bar->ShowText(false);  // the label beside it says it
        SetPanelLabel("charexprate",
                      p.level == TOP_LEVEL ? Gbk("已到最高级") : bar->GetPercentText());
    }
    hall::SendEmpty(MSG_PET_ITEM_LIST_REQUEST);
    Announce(p);
}

void CStateCommunityHall::OnMoneyAck(CMsg& msg) {
    m_lastRoute                            = "OnMoneyAck";
    const std::optional<MoneyUpdate> money = ReadMoneyUpdate(msg);
    if (!money) {
        return;
    }
    CPlayerInfo* const p = LocalPlayerRecord();
    if (p == nullptr) {
        return;
    }
    p->moneySpare[0] = money->card;
    p->mMoney        = money->m;
    p->gMoney        = money->g;
    p->pMoney        = money->p;
    if (money->goldLeaves) {
        p->moneySpare[1] = *money->goldLeaves;  // the hall keeps the fifth value apart
    }
    SetPanelLabel("charM", std::to_string(p->mMoney));
    SetPanelLabel("charG", std::to_string(p->gMoney));
    SetPanelLabel("charP", std::to_string(p->pMoney));
}

void CStateCommunityHall::OnPartnerMoneyAck() {
    m_lastRoute = "OnPartnerMoneyAck";
    if (g_pPartnerMgr != nullptr && g_pPartnerMgr->busy != 0) {
        return;
    }
    if (const CPlayerInfo* const p = LocalPlayerRecord()) {
        SetPanelLabel("charM", std::to_string(p->mMoney));
    }
}

// --- 7018 -------------------------------------------------------------------------------------

void CStateCommunityHall::OnItemListAck(CMsg& msg) {
    m_lastRoute = "OnItemListAck";
    // The owned-item list has read the message first; a short one it refused changes nothing.
    if (g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        MRV_LOG_WARNING("item list %u was not taken by the owned items; ignored", msg.GetID());
        return;
    }
    CPlayerInfo* const p = LocalPlayerRecord();
    if (p != nullptr) {
        ApplyOwnItems(*p, g_pMyItemList->GetLastAppended(), HALL_OWN_ITEMS);
        if (Ctl2D::CCtlEventSink* const send = hall::Find("ChatSendButton")) {
            send->SetTipText(LoudspeakerTooltip(*p));
        }
    }
    // The lobby's start-up wait ends with the items: the box goes and the screen takes input.
    if (GetDialog(HallDialog::Item) == nullptr) {
        if (UI() != nullptr && UI()->GetMessageBox() != nullptr &&
            UI()->GetMessageBox()->GetKind() == 0) {
            UI()->CloseMessageBox();
        }
        hall::EnableScreen(true);
    }
    // The frame count starts again once the list is worn, as the figure is built anew.
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNormalTimer() != nullptr) {
        g_pInstanceMgr->GetNormalTimer()->Setup(0, 0);
    }
    if (p == nullptr) {
        return;
    }
    ShowOwnFigure();
    if (m_userList != nullptr && m_userList->GetItemCount() > 0) {
        const int32_t badge = p->equippedByKind[KIND_BADGE];
        std::string   picture;
        if (badge != ITEM_CODE_EMPTY) {
            picture = "Item2D_PackUse\\" + FindDressInfo(badge).pictureName;
        } else {
            picture = p->inputDevice == 1 ? "Item2D_PackUse\\empty.an" : "StateCommunityHall\\twt.an";
        }
        const CPicFolderScope root("");  // named from the picture root
        m_userList->SetCellAnimation(0, 5, picture.c_str());
    }
    RunItemListNotices();
}

void CStateCommunityHall::ShowOwnFigure() {
    auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvatarShow"));
    CPlayerInfo* const p    = LocalPlayerRecord();
    if (show == nullptr || p == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\Avatar.bin");
    CAvatarModel* const model = CreatePlayerAvatar(*p, true, false, false);
    ResetCurrentPack();
    if (model == nullptr) {
        MRV_LOG_WARNING("the hall's own figure could not be built");
        return;
    }
    const uint8_t male = p->gender == 1 ? 1 : 0;
    if (CAvatarInfo* const pet = p->GetCarriedPet()) {
        SetCurrentPack("Datas\\petavatar.bin");
        CAvatarModel* const petModel = CreatePetModel(*pet, false, 0);
        ResetCurrentPack();
        show->SetModelWithPet(model, petModel, male, pet);
        show->SetMotionWithPet(FIGURE_MOTION, pet, 1);
    } else if (p->babyId != -1 && p->GetBaby() != nullptr) {
        SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
        CAvatarModel* const baby = CreateBabyModel(*p->GetBaby());
        ResetCurrentPack();
        show->SetModelWithBaby(model, baby, male, p->GetBaby());
        show->SetMotionWithBaby(FIGURE_MOTION, p->GetBaby(), 1);
    } else {
        show->SetModel(model, male);
        show->viewFactor = 2.6f;
        show->SetMotion(FIGURE_MOTION, 1);
    }
    show->yaw = FIGURE_YAW;
}
