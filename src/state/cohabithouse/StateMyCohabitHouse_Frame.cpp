// The shared house's frame: the item-show request until answered, the device reset, the task
// mark, every owned dialog driven in a fixed order and freed once finished, the chains in which
// one finished dialog opens the next, a replay chosen on the television, the dissolve questions,
// the periodic requests, the figures and their overlays, and the leave once the fade is over.
//
// The one rule: a finished dialog leaves its slot first and its flags are read while it still
// lives; what it opens takes the slot after it is gone and runs from the next frame.

#include <string>
#include <utility>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlStatic.h"
#include "avatar/BillboardAnim.h"
#include "avatar/RoomAvatar.h"
#include "dialog/ChatListView.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PopupRequests.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/SeatBubbles.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/cohabithouse/StateMyCohabitHouse_local.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/RenderSysD3D.h"
#include "world/StageScene.h"

namespace {

constexpr const char* DISSOLVE_TEXT =
    "解除爱的小屋需要花费1000M币，而且爱的小屋中的物品将全部消失，不过您可以在1天之内恢复爱的小屋，"
    "是否真的解散";
constexpr const char* CANCEL_DISSOLVE_TEXT = "确定取消解散";

bool MailCacheHasUnread() {
    if (g_pMailCache == nullptr) {
        return false;
    }
    CMailCache::Iterator it;
    for (const MailRecord* mail = g_pMailCache->First(it); mail != nullptr;
         mail                   = g_pMailCache->Next(it)) {
        if (mail->isRead == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CStateMyCohabitHouse::MainStep() {
    if (m_firstFrameDone == 0) {
        m_firstFrameDone = 1;
        m_babyStamp      = Now();
    }
    if (m_packRequestPending != 0) {
        SendHouseEmpty(MSG_ITEM_SHOW_REQUEST);
    }
    // A reset that failed is tried again here; the house photo is taken again after it.
    if (g_pRenderSys != nullptr && g_pRenderSys->IsResetPending()) {
        g_pRenderSys->RestoreLostDevice();
        g_pRenderSys->SetResetPending(false);
        m_restorePhoto = 1;
    }
    if (m_restorePhoto != 0) {
        m_restorePhoto = 0;
        MRV_LOG_INFO("the device was reset; the shared house shows no photo yet to restore");
    }
    AnimateTaskMark();
    UpdatePackPhases();
    DriveAndFree(HouseDialog::Event, false);
    ServePopupRequests();
    StepHousePhoto();
    StepPhotoBooth();
    m_chat.Update();
    DriveAndFree(HouseDialog::InterMotion, false);
    SendPeriodicRequests();
    StepOwnPet();
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    UpdateMusicTitle(m_shownTrack, Now());
    if (m_scene != nullptr) {
        m_scene->Update();
    }
    CarryOutLeave();
    UpdateOwnMovement();
    UpdateResidents();
    UpdatePopMenu();
    for (const HouseDialog slot :
         {HouseDialog::WormGame, HouseDialog::PlantGame, HouseDialog::MyCheckout,
          HouseDialog::Plant, HouseDialog::Lingqu, HouseDialog::PlantDo, HouseDialog::GetPlant,
          HouseDialog::MailBox}) {
        DriveAndFree(slot, true);
    }
    StepWardrobe();
    for (const HouseDialog slot : {HouseDialog::BabyInfo, HouseDialog::Item,
                                   HouseDialog::MusicPlayer, HouseDialog::ExchangeAward}) {
        DriveAndFree(slot, true);
    }
    DriveAndFree(HouseDialog::Task, true);
    StepTelevision();
    DriveAndFree(HouseDialog::PetInfo, true);
    StepHouseInfo();
    DriveAndFree(HouseDialog::Decoration, false);
    DriveAndFree(HouseDialog::RiskResult, false);
    StepRiskResult();  // runs from the next frame
    StepOverlays();
    StepPlayerInfo();
    for (const HouseDialog slot :
         {HouseDialog::Refine, HouseDialog::Treasure, HouseDialog::RightsGame,
          HouseDialog::LoveTree, HouseDialog::Rainbow}) {
        DriveAndFree(slot, false);
    }
    StepMail();
    StepCarnival();
    DriveAndFree(HouseDialog::Pieces, false);
    for (size_t i = 0; i < m_avatars.size(); ++i) {
        CSeatBubbles::ShowWhileSaying(m_activeBubbles[i], m_avatars[i] != nullptr);
    }
}

std::unique_ptr<CDialogBase> CStateMyCohabitHouse::Drive(HouseDialog slot, bool quiet) {
    std::unique_ptr<CDialogBase>& held = m_dialogs[static_cast<size_t>(slot)];
    if (held == nullptr) {
        return nullptr;
    }
    held->Run();
    std::unique_ptr<CDialogBase> done;
    if (held != nullptr && held->IsClosed()) {
        done = std::move(held);
    }
    if (quiet) {
        for (auto& avatar : m_avatars) {
            if (avatar != nullptr) {
                avatar->ResetPetExpression();
                avatar->ResetBabyExpression();
            }
        }
    }
    return done;
}

bool CStateMyCohabitHouse::AnyOpen(std::initializer_list<HouseDialog> slots) const {
    for (const HouseDialog slot : slots) {
        if (GetDialog(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

// The shared pop-up's requests: the wardrobe on its own, then the first of the others, the
// ways out through the hall (back, or on to the shops) among them.
void CStateMyCohabitHouse::ServePopupRequests() {
    IPopupRequests*    asked = nullptr;
    CDialogBase* const popup = AskingPopup(asked);
    if (popup == nullptr) {
        return;
    }
    if (asked->requests[IPopupRequests::Wardrobe] != 0) {
        asked->requests[IPopupRequests::Wardrobe] = 0;
        popup->MarkClosed();
        OpenDialog(HouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    }
    for (const IPopupRequests::Request request :
         {IPopupRequests::Items, IPopupRequests::PartnerPet, IPopupRequests::Refine,
          IPopupRequests::Community, IPopupRequests::Shop, IPopupRequests::Match,
          IPopupRequests::EventInquiry}) {
        if (asked->requests[request] == 0) {
            continue;
        }
        asked->requests[request] = 0;
        popup->MarkClosed();
        switch (request) {
            case IPopupRequests::Items:
                OpenDialog(HouseDialog::Item, std::make_unique<CItemDlg>());
                break;
            case IPopupRequests::PartnerPet:
                OpenDialog(HouseDialog::PetInfo, std::make_unique<CPetInfoDlg>());
                break;
            case IPopupRequests::Refine:
                OpenDialog(HouseDialog::Refine, std::make_unique<CRefineDlg>());
                break;
            case IPopupRequests::Community:
                RequestLeave(HOUSE_LEAVE_BACK);
                break;
            case IPopupRequests::Shop:
                RequestLeave(HOUSE_LEAVE_SHOP);
                break;
            default:
                OpenDialog(HouseDialog::Event, std::make_unique<CEventInquiresDlg>());
                break;
        }
        return;
    }
}

// The own pet's state at most once a minute while a pet is out; the baby's every minute.
void CStateMyCohabitHouse::SendPeriodicRequests() {
    const uint32_t now = Now();
    if (g_pPlayerInfoMgr != nullptr &&
        g_pPlayerInfoMgr->TakePetStatusTurn(now, HOUSE_PET_REPORT_MS)) {
        SendHouseEmpty(MSG_PET_STATE_REQUEST);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (ClockElapsed(m_babyStamp, now) >= HOUSE_BABY_REPORT_MS) {
        m_babyStamp = now;
        if (local != nullptr && local->GetBaby() != nullptr) {
            SendHouseEmpty(MSG_BABY_STATE_REQUEST);
        }
    }
}

// A wardrobe that closes asking for a split opens the depart dialog with its choice; the
// depart dialog, once done, opens a fresh wardrobe.
void CStateMyCohabitHouse::StepWardrobe() {
    if (std::unique_ptr<CDialogBase> done = Drive(HouseDialog::Cabinet, true)) {
        auto* const cabinet = dynamic_cast<CHouseCabinetDlg*>(done.get());
        if (cabinet != nullptr && cabinet->GetDepartRequest().asked != 0) {
            CHouseCabinetDlg::DepartRequest& request = cabinet->GetDepartRequest();
            request.asked                            = 0;
            OpenDialog(HouseDialog::Depart, std::make_unique<CAvtDepartDlg>(
                                                request.itemCode, request.shown, request.selected));
        }
    }
    if (Drive(HouseDialog::Depart, false) != nullptr) {
        OpenDialog(HouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    }
}

void CStateMyCohabitHouse::StepTelevision() {
    std::unique_ptr<CDialogBase> done = Drive(HouseDialog::Tv, true);
    auto* const                  tv   = dynamic_cast<CHouseTvDlg*>(done.get());
    const bool                   play = tv != nullptr && tv->IsPlayRequested();
    done.reset();
    if (play) {
        StartReplay();
    }
}

// The replay state reads the file itself; here only its kind is read, to pick the state.
void CStateMyCohabitHouse::StartReplay() {
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 0, 0, 0);
        UI()->FadeOut(HOUSE_FADE_MS);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
    m_nextState = HouseReplayState(g_pGameConfig != nullptr ? g_pGameConfig->m_replayName : "");
    m_notifyBackground = 1;
    m_leaving          = 1;
}

// The house information's two questions; the restore question replaces the dissolve question
// when both were asked.
void CStateMyCohabitHouse::StepHouseInfo() {
    std::unique_ptr<CDialogBase> done = Drive(HouseDialog::HouseInfo, true);
    auto* const                  info = dynamic_cast<CCohabitHouseInfoDlg*>(done.get());
    if (info == nullptr) {
        return;
    }
    const bool dissolve = info->IsDissolveRequested();
    const bool restore  = info->IsRestoreRequested();
    done.reset();
    if (UI() == nullptr) {
        return;
    }
    const struct {
        bool        asked;
        const char* text;
        void (CStateMyCohabitHouse::*answer)(int32_t);
    } questions[] = {
        {dissolve, DISSOLVE_TEXT, &CStateMyCohabitHouse::OnDissolveConfirm},
        {restore, CANCEL_DISSOLVE_TEXT, &CStateMyCohabitHouse::OnCancelDissolveConfirm}};
    for (const auto& question : questions) {
        if (!question.asked) {
            continue;
        }
        UI()->OpenMessageBox(3, 0, 0, 0);
        UI()->SetMessageString(Gbk(question.text));
        ListenToSocialBox(question.answer);
    }
}

// The pet outing's result waits until none of these dialogs is open.
void CStateMyCohabitHouse::StepRiskResult() {
    if (m_riskResultPending == 0 ||
        AnyOpen({HouseDialog::Cabinet, HouseDialog::MusicPlayer, HouseDialog::PetInfo,
                 HouseDialog::RiskResult, HouseDialog::MailBox, HouseDialog::Tv, HouseDialog::Item,
                 HouseDialog::Mail, HouseDialog::PlayerInfo, HouseDialog::ExchangeAward,
                 HouseDialog::HouseInfo, HouseDialog::Decoration, HouseDialog::BabyInfo,
                 HouseDialog::InterMotion, HouseDialog::Refine, HouseDialog::Treasure,
                 HouseDialog::RightsGame, HouseDialog::LoveTree, HouseDialog::Rainbow})) {
        return;
    }
    std::array<int32_t, CRiskResultDlg::SLOTS> codes{};
    for (size_t i = 1; i < m_riskResult.size() && i - 1 < codes.size(); ++i) {
        codes[i - 1] = m_riskResult[i];
    }
    OpenDialog(HouseDialog::RiskResult, std::make_unique<CRiskResultDlg>(m_riskResult[0], codes));
    m_riskResultPending = 0;
}

void CStateMyCohabitHouse::StepOverlays() {
    for (size_t i = 0; i < m_avatars.size(); ++i) {
        Ctl2D::CCtlStatic* const root = m_overlayRoots[i].get();
        if (root == nullptr || m_avatars[i] == nullptr) {
            continue;
        }
        float head[2] = {0, 0};
        m_avatars[i]->GetHeadScreenPos(head);
        root->m_x = head[0];
        root->m_y = head[1];
        root->Show(true);
    }
    // The farther figure's marks are drawn first, so the nearer's stand over them.
    static_assert(RESIDENTS == 2);
    Ctl2D::CCtlStatic* const first  = m_overlayRoots[0].get();
    Ctl2D::CCtlStatic* const second = m_overlayRoots[1].get();
    if (first == nullptr || second == nullptr || m_avatars[0] == nullptr ||
        m_avatars[1] == nullptr || first->GetParent() != second->GetParent() ||
        first->GetParent() == nullptr) {
        return;
    }
    const bool               firstFarther = m_avatars[0]->avatarDepth > m_avatars[1]->avatarDepth;
    Ctl2D::CCtlStatic* const farther      = firstFarther ? first : second;
    Ctl2D::CCtlStatic* const nearer       = firstFarther ? second : first;
    for (const Ctl2D::CCtlWindow* at = first->GetParent()->GetFirstChild(); at != nullptr;
         at                          = at->GetNextSibling()) {
        if (at == farther) {
            return;  // already drawn before the nearer
        }
        if (at == nearer) {
            first->GetParent()->AddChild(farther);
            return;
        }
    }
}

// The panel's owner protocol: a whisper fills the chat edit; a finished panel may ask for
// alchemy, a certificate, a bangle, a mail or a house's information.
void CStateMyCohabitHouse::StepPlayerInfo() {
    auto* const open = dynamic_cast<CPlayerInformationDlg*>(GetDialog(HouseDialog::PlayerInfo));
    if (open != nullptr && !open->IsClosed()) {
        const PlayerInfoRequest request = ReadPlayerInfoRequests(*open, false);
        if (request.action == PlayerInfoAction::Whisper && !request.name.empty()) {
            if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
                edit->GetTextEngine()->SetText(request.name.c_str());
            }
        }
    }
    std::unique_ptr<CDialogBase> done  = Drive(HouseDialog::PlayerInfo, true);
    auto* const                  panel = dynamic_cast<CPlayerInformationDlg*>(done.get());
    if (panel == nullptr) {
        return;
    }
    const PlayerInfoRequest request = ReadPlayerInfoRequests(*panel, false);
    done.reset();
    switch (request.action) {
        case PlayerInfoAction::Alchemy:
            OpenDialog(HouseDialog::Refine, std::make_unique<CRefineDlg>());
            break;
        case PlayerInfoAction::Certificate:
            OpenDialog(HouseDialog::Certificate, std::make_unique<CCertificateDlg>());
            break;
        case PlayerInfoAction::Bangle:
            OpenDialog(HouseDialog::BangleShow, std::make_unique<CBangleSystemShowDlg>());
            break;
        case PlayerInfoAction::Mail: {
            auto mail = std::make_unique<CMailDlg>();
            mail->SetRecipient(request.name.c_str());
            OpenDialog(HouseDialog::Mail, std::move(mail));
            break;
        }
        case PlayerInfoAction::HouseInfo:
            OpenDialog(HouseDialog::HouseInfo,
                       std::make_unique<CCohabitHouseInfoDlg>(request.name));
            break;
        default:
            break;
    }
}

// A closed mail dialog leaves the "mail" button hidden while unread mail is left.
void CStateMyCohabitHouse::StepMail() {
    if (Drive(HouseDialog::Mail, false) == nullptr) {
        return;
    }
    m_hasUnreadMail = MailCacheHasUnread() ? 1 : 0;
    hall::Show("mail", m_hasUnreadMail == 0);
    hall::Enable("mail", m_hasUnreadMail == 0);
}

// The carnival's dialogs hand over by the request code: a closed one is followed by the dialog
// the chain names, in its own slot.
void CStateMyCohabitHouse::StepCarnival() {
    static constexpr std::pair<CarnivalDialog, HouseDialog> SLOTS[] = {
        {CarnivalDialog::Carnie, HouseDialog::Carnie},
        {CarnivalDialog::AngelGift, HouseDialog::AngelGift},
        {CarnivalDialog::Wish, HouseDialog::Wish},
        {CarnivalDialog::Angel, HouseDialog::Angel},
        {CarnivalDialog::WishList, HouseDialog::WishList},
        {CarnivalDialog::WishGiftList, HouseDialog::WishGiftList},
        {CarnivalDialog::Refine, HouseDialog::Refine},
        {CarnivalDialog::Pieces, HouseDialog::Pieces},
        {CarnivalDialog::TreasureHouse, HouseDialog::Treasure},
        {CarnivalDialog::RightsGame, HouseDialog::RightsGame},
        {CarnivalDialog::Rainbow, HouseDialog::Rainbow},
        {CarnivalDialog::Certificate, HouseDialog::Certificate},
        {CarnivalDialog::BangleShow, HouseDialog::BangleShow},
        {CarnivalDialog::LoveTree, HouseDialog::LoveTree},
    };
    for (const auto& [closing, slot] : SLOTS) {
        if (closing > CarnivalDialog::WishGiftList) {
            break;  // the activity dialogs are driven with the house's others
        }
        if (Drive(slot, false) == nullptr || g_pDialogRequest == nullptr) {
            continue;
        }
        const CarnivalDialog next = NextCarnivalDialog(closing, *g_pDialogRequest);
        for (const auto& [kind, nextSlot] : SLOTS) {
            if (kind == next) {
                OpenDialog(nextSlot, MakeCarnivalDialog(next));
            }
        }
    }
    DriveAndFree(HouseDialog::Certificate, false);
    DriveAndFree(HouseDialog::BangleShow, false);
}

// Leaving takes the frame in which the fade has finished: the activity dialogs go, then the
// state manager (and the background manager when asked) gets the next state.
void CStateMyCohabitHouse::CarryOutLeave() {
    if (m_leaving == 0 || m_nextState == -1) {
        return;
    }
    if (UI() != nullptr && UI()->IsFading() && !UI()->IsFadeDone()) {
        return;
    }
    for (const HouseDialog slot :
         {HouseDialog::Certificate, HouseDialog::BangleShow, HouseDialog::PlayerInfo,
          HouseDialog::Mail, HouseDialog::Refine, HouseDialog::Treasure, HouseDialog::RightsGame,
          HouseDialog::LoveTree, HouseDialog::Rainbow}) {
        OpenDialog(slot, nullptr);
    }
    if (m_notifyBackground != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
    m_leaving = 0;
}
