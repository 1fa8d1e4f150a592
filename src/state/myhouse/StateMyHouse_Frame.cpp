// The own house's frame and messages: the music, the item-pack cycle and the scene, the leave
// once the fade is over, the own figure, the activity hub's requests, every owned dialog driven
// in a fixed order and freed once finished (with the chains in which one finished dialog opens
// the next), the partner-job result that waits for a free screen, the head panel and the music
// title; then the message switch and the hand-on to the open dialogs.
//
// The one rule: a finished dialog leaves its slot first and its flags are read while it still
// lives; what it opens takes the slot after it is gone and runs from the next frame.

#include <string>
#include <utility>

#include "2DControl/CtlStatic.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/PopupRequests.h"
#include "dialog/angel/CarnieDlg.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/house/AvtDepartDlg.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HouseTvDlg.h"
#include "dialog/item/ItemDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "dialog/wings/ChinbangDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/myhouse/StateMyHouse_local.h"
#include "world/StageScene.h"

namespace {

// The dialogs that take the message after the house, in this order.
constexpr MyHouseDialog MY_HOUSE_PASS_ON[] = {
    MyHouseDialog::Refine,    MyHouseDialog::Treasure,      MyHouseDialog::RightsGame,
    MyHouseDialog::LoveTree,  MyHouseDialog::Rainbow,       MyHouseDialog::Wings,
    MyHouseDialog::Bangle,    MyHouseDialog::Mail,          MyHouseDialog::Event,
    MyHouseDialog::Cabinet,   MyHouseDialog::Certificate,   MyHouseDialog::BangleShow,
    MyHouseDialog::Item,      MyHouseDialog::Player,        MyHouseDialog::Tv,
    MyHouseDialog::PetInfo,   MyHouseDialog::ExchangeAward, MyHouseDialog::Carnie,
    MyHouseDialog::AngelGift, MyHouseDialog::Wish,          MyHouseDialog::Angel,
    MyHouseDialog::WishList,  MyHouseDialog::WishGiftList,  MyHouseDialog::Pieces,
    MyHouseDialog::Depart};

struct RoomRefusal {
    int32_t     code;
    const char* text;
};
constexpr RoomRefusal MY_HOUSE_ROOM_REFUSALS[] = {
    {-1, "该舞台不存在"},
    {-2, "该舞台已满"},
    {-3, "密码输入错误"},
    {-4, "该舞台正在游戏中"},
    {-6, "至少需要10级才可进入该房间，请继续加油吧"},
};

}  // namespace

void CStateMyHouse::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    StepItemPack();
    if (m_scene != nullptr) {
        m_scene->Update();
    }
    CarryOutLeave();
    if (m_avatar != nullptr) {
        if (m_avatar->GetModel() != nullptr) {
            m_avatar->UpdateWalk();
            m_avatar->Update();
            m_avatar->PlayPetIdle();
        }
        m_avatar->UpdateStatusEffects();
    }
    ServeActivityHub();
    for (const MyHouseDialog slot :
         {MyHouseDialog::Refine, MyHouseDialog::Treasure, MyHouseDialog::RightsGame,
          MyHouseDialog::LoveTree, MyHouseDialog::Rainbow, MyHouseDialog::Certificate,
          MyHouseDialog::BangleShow, MyHouseDialog::Wings, MyHouseDialog::Bangle,
          MyHouseDialog::Event, MyHouseDialog::Mail}) {
        DriveAndFree(slot);
    }
    StepWardrobe();
    StepItems();
    for (const MyHouseDialog slot :
         {MyHouseDialog::Certificate, MyHouseDialog::BangleShow, MyHouseDialog::Player,
          MyHouseDialog::ExchangeAward, MyHouseDialog::Plant, MyHouseDialog::PlantDo,
          MyHouseDialog::GetPlant, MyHouseDialog::Lingqu, MyHouseDialog::WormGame,
          MyHouseDialog::PlantGame, MyHouseDialog::MyCheckout}) {
        DriveAndFree(slot);
    }
    StepTelevision();
    DriveAndFree(MyHouseDialog::PetInfo);
    DriveAndFree(MyHouseDialog::RiskResult);
    StepRiskResult();
    if (m_headPanel != nullptr && m_avatar != nullptr) {
        float head[2] = {0, 0};
        m_avatar->GetHeadScreenPos(head);
        m_headPanel->m_x = head[0];
        m_headPanel->m_y = head[1];
    }
    UpdateMusicTitle(m_shownTrack, Now());
    StepCarnival();
    DriveAndFree(MyHouseDialog::Pieces);
}

std::unique_ptr<CDialogBase> CStateMyHouse::Drive(MyHouseDialog slot) {
    std::unique_ptr<CDialogBase>& held = m_dialogs[static_cast<size_t>(slot)];
    if (held == nullptr) {
        return nullptr;
    }
    held->Run();
    if (held != nullptr && held->IsClosed()) {
        return std::move(held);
    }
    return nullptr;
}

bool CStateMyHouse::AnyOpen(std::initializer_list<MyHouseDialog> slots) const {
    for (const MyHouseDialog slot : slots) {
        if (GetDialog(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

// --- leaving
// ---------------------------------------------------------------------------------------

void CStateMyHouse::StartFadeOut(int32_t next) {
    m_nextState    = next;
    m_toBackground = 1;
    m_leaving      = 1;
    if (UI() != nullptr) {
        UI()->FadeOut(MY_HOUSE_FADE_MS);
    }
}

void CStateMyHouse::LeaveForHall(int32_t hallCode) {
    hall::Restart(hall::FindEffect("tranwin12"));
    hall::Restart(hall::FindEffect("tranwin22"));
    hall::Box(0, "");
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = hallCode;
    }
    StartFadeOut(MY_HOUSE_TO_HALL);
}

void CStateMyHouse::LeaveForSocial(const SocialLeave& way) {
    // The set has stored the hall code and the redirect already.
    hall::Restart(hall::FindEffect("tranwin12"));
    hall::Restart(hall::FindEffect("tranwin22"));
    hall::Box(0, "");
    StartFadeOut(way.next);
}

// The hub blanks the box itself; the switch waits for the fade as every way out does.
bool CStateMyHouse::LeaveForStarAgency() {
    StartFadeOut(STATE_VEVIV_STAR);
    return true;
}

void CStateMyHouse::EnterSharedHouse() {
    hall::Restart(hall::FindEffect("tranwin12"));
    hall::Restart(hall::FindEffect("tranwin22"));
    hall::Box(0, "");
    StartFadeOut(MY_HOUSE_TO_SHARED);
    SendMyHouse(CMsg(MSG_HOUSE_INFO_REQUEST));
}

void CStateMyHouse::OpenSocialDialog(SocialDialog which) {
    if (which == SocialDialog::AwardExchange) {
        OpenDialog(MyHouseDialog::ExchangeAward, std::make_unique<CExchangeAwardDlg>());
    } else {
        OpenDialog(MyHouseDialog::Carnie, std::make_unique<CCarnieDlg>());
    }
}

// The switch is asked for once, in the frame in which the fade has finished; the house keeps
// running until the state manager switches.
void CStateMyHouse::CarryOutLeave() {
    if (m_leaving == 0 || m_nextState == -1) {
        return;
    }
    if (UI() != nullptr && !(UI()->IsFading() && UI()->IsFadeDone())) {
        return;
    }
    OpenDialog(MyHouseDialog::Refine, nullptr);
    OpenDialog(MyHouseDialog::Treasure, nullptr);
    if (m_toBackground != 0 && IState::States() != nullptr) {
        IState::States()->RequestBackground(m_nextState);
    }
    if (IState::States() != nullptr) {
        IState::States()->RequestState(m_nextState);
    }
    ++m_switchRequests;
    m_leaving = 0;
}

// --- the activity hub ----------------------------------------------------------------------------

// The wardrobe request on its own, then the first of the others the house serves: its dialogs,
// the ways out through the hall (back, or on to the shops), the garden's menu and the event
// inquiry that the hub's match button asks for.
void CStateMyHouse::ServeActivityHub() {
    IPopupRequests*    asked = nullptr;
    CDialogBase* const hub = AskingPopup(asked);
    if (hub == nullptr) {
        return;
    }
    if (asked->requests[IPopupRequests::Wardrobe] != 0) {
        asked->requests[IPopupRequests::Wardrobe] = 0;
        hub->MarkClosed();
        OpenDialog(MyHouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    }
    for (const IPopupRequests::Request request :
         {IPopupRequests::Items, IPopupRequests::PartnerPet, IPopupRequests::Community,
          IPopupRequests::Shop, IPopupRequests::Garden, IPopupRequests::Match,
          IPopupRequests::EventInquiry}) {
        if (asked->requests[request] == 0) {
            continue;
        }
        asked->requests[request] = 0;
        hub->MarkClosed();
        switch (request) {
            case IPopupRequests::Items:
                OpenDialog(MyHouseDialog::Item, std::make_unique<CItemDlg>());
                break;
            case IPopupRequests::PartnerPet:
                OpenDialog(MyHouseDialog::PetInfo, std::make_unique<CPetInfoDlg>());
                break;
            case IPopupRequests::Community:
                LeaveForHall(MY_HOUSE_HALL_BACK);
                break;
            case IPopupRequests::Shop:
                LeaveForHall(MY_HOUSE_HALL_SHOP);
                break;
            case IPopupRequests::Garden:
                OpenPlantPopMenu();
                break;
            default:
                OpenDialog(MyHouseDialog::Event, std::make_unique<CEventInquiresDlg>());
                break;
        }
        return;
    }
}

// --- dialogs that open others --------------------------------------------------------------------

// A wardrobe that closes asking for a split opens the depart dialog with its choice; the depart
// dialog, once done, opens a fresh wardrobe.
void CStateMyHouse::StepWardrobe() {
    if (std::unique_ptr<CDialogBase> done = Drive(MyHouseDialog::Cabinet)) {
        auto* const cabinet = dynamic_cast<CHouseCabinetDlg*>(done.get());
        if (cabinet != nullptr && cabinet->GetDepartRequest().asked != 0) {
            CHouseCabinetDlg::DepartRequest& request = cabinet->GetDepartRequest();
            request.asked                            = 0;
            auto depart =
                std::make_unique<CAvtDepartDlg>(request.itemCode, request.shown, request.selected);
            done.reset();
            OpenDialog(MyHouseDialog::Depart, std::move(depart));
        }
    }
    if (Drive(MyHouseDialog::Depart) != nullptr) {
        OpenDialog(MyHouseDialog::Cabinet, std::make_unique<CHouseCabinetDlg>());
    }
}

// The items dialog may leave request 11: the own certificate.
void CStateMyHouse::StepItems() {
    if (Drive(MyHouseDialog::Item) == nullptr || g_pDialogRequest == nullptr ||
        g_pDialogRequest->action != 11) {
        return;
    }
    g_pDialogRequest->action = 0;
    if (g_pPlayerInfoMgr != nullptr) {
        if (const CPlayerInfo* const local = LocalPlayerRecord()) {
            g_pPlayerInfoMgr->SetTargetName(std::string(TextOf(local->nickname)), local->gender);
        }
    }
    OpenDialog(MyHouseDialog::Certificate, std::make_unique<CCertificateDlg>());
}

void CStateMyHouse::StepTelevision() {
    std::unique_ptr<CDialogBase> done = Drive(MyHouseDialog::Tv);
    auto* const                  tv   = dynamic_cast<CHouseTvDlg*>(done.get());
    const bool                   play = tv != nullptr && tv->IsPlayRequested();
    done.reset();
    if (play) {
        StartReplay();
    }
}

// The replay state reads the file itself; here only its kind is read, to pick the state.
void CStateMyHouse::StartReplay() {
    if (UI() != nullptr) {
        UI()->OpenMessageBox(0, 0, 0, 0);
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->StopBGM();
    }
    StartFadeOut(MyHouseReplayState(g_pGameConfig != nullptr ? g_pGameConfig->m_replayName : ""));
}

// The partner's job result waits until none of these dialogs is open.
void CStateMyHouse::StepRiskResult() {
    if (m_riskPending == 0 ||
        AnyOpen({MyHouseDialog::Cabinet, MyHouseDialog::Player, MyHouseDialog::PetInfo,
                 MyHouseDialog::RiskResult, MyHouseDialog::Mail, MyHouseDialog::Tv,
                 MyHouseDialog::Item, MyHouseDialog::ExchangeAward, MyHouseDialog::Certificate})) {
        return;
    }
    OpenDialog(MyHouseDialog::RiskResult,
               std::make_unique<CRiskResultDlg>(m_riskCount, m_riskCodes));
    m_riskPending = 0;
}

// The carnival's dialogs hand over through the one chain: a closed hub or angel dialog leaves a
// request code that names the next.
void CStateMyHouse::StepCarnival() {
    static constexpr std::pair<CarnivalDialog, MyHouseDialog> SLOTS[] = {
        {CarnivalDialog::Carnie, MyHouseDialog::Carnie},
        {CarnivalDialog::AngelGift, MyHouseDialog::AngelGift},
        {CarnivalDialog::Wish, MyHouseDialog::Wish},
        {CarnivalDialog::Angel, MyHouseDialog::Angel},
        {CarnivalDialog::WishList, MyHouseDialog::WishList},
        {CarnivalDialog::WishGiftList, MyHouseDialog::WishGiftList},
        {CarnivalDialog::Refine, MyHouseDialog::Refine},
        {CarnivalDialog::Pieces, MyHouseDialog::Pieces},
        {CarnivalDialog::TreasureHouse, MyHouseDialog::Treasure},
        {CarnivalDialog::RightsGame, MyHouseDialog::RightsGame},
        {CarnivalDialog::Rainbow, MyHouseDialog::Rainbow},
        {CarnivalDialog::Certificate, MyHouseDialog::Certificate},
        {CarnivalDialog::BangleShow, MyHouseDialog::BangleShow},
        {CarnivalDialog::LoveTree, MyHouseDialog::LoveTree},
    };
    if (g_pDialogRequest == nullptr) {
        return;
    }
    for (const auto& [closing, slot] : SLOTS) {
        if (closing > CarnivalDialog::WishGiftList || Drive(slot) == nullptr) {
            continue;  // only the hub and the angel system hand over
        }
        const CarnivalDialog next = NextCarnivalDialog(closing, *g_pDialogRequest);
        if (next == CarnivalDialog::Certificate && g_pPlayerInfoMgr != nullptr) {
            // In the own house the certificate is the player's own.
            if (const CPlayerInfo* const local = LocalPlayerRecord()) {
                g_pPlayerInfoMgr->SetTargetName(std::string(TextOf(local->nickname)),
                                                local->gender);
            }
        }
        for (const auto& [kind, nextSlot] : SLOTS) {
            if (kind == next) {
                OpenDialog(nextSlot, MakeCarnivalDialog(next));
            }
        }
    }
}

// --- messages ------------------------------------------------------------------------------------

void CStateMyHouse::OnMessage(CMsg& msg) {
    msg.Clear();
    if (!m_social.OnMessage(msg)) {
        msg.Clear();
        switch (msg.GetID()) {
            case MSG_PLAYER_INFO:
            case MSG_PET_ITEM_LIST:
                RefreshCompanions();
                break;
            case MSG_ROOM_ENTER_REPLY:
                OnEnterRoomReply(msg);
                break;
            case MSG_OWN_TITLE:
                OnTitleChange(msg);
                break;
            case MSG_MAIL_LIST:
                OnMailList(msg);
                break;
            case MSG_ITEM_LIST:
                OnItemList(msg);
                break;
            case MSG_ITEM_LIST_APPEND:
                OnFunctionItems(msg);
                break;
            case MSG_PET_ADVENTURE:
                OnPartnerJob(msg);
                break;
            case MSG_PET_LEVEL:
                OnPetState(msg);
                break;
            case MSG_GARDEN_PLANTED:
                OnSowAck(msg);
                break;
            case MSG_GARDEN:
                OnGardenInfo(msg);
                break;
            case MSG_GARDEN_CARED:
                OnCareAck(msg);
                break;
            case MSG_GARDEN_CO_RESULT:
                OnMiniGameAck(msg);
                break;
            case MSG_GARDEN_HARVESTED:
                OnHarvestAck(msg);
                break;
            case MSG_GARDEN_POT_CHANGED:
                OnPlantGrowth(msg);
                break;
            case MSG_GARDEN_PLANT_REMOVED:
                OnPlantRemoved(msg);
                break;
            case MSG_GARDEN_REWARD:
                OnRewardAck(msg);
                break;
            case MSG_GARDEN_LOG:
                OnVisitLog(msg);
                break;
            case MSG_GARDEN_FRIENDS:
                OnFriendList(msg);
                break;
            case MSG_ITEM_SHOW:
                OnItemPack(msg);
                break;
            case MSG_RAINBOW_TASK:
                OnRainbowTask(msg);
                break;
            default:
                break;
        }
    }
    PassOn(msg);
}

// Rewound once, before the first dialog.
void CStateMyHouse::PassOn(CMsg& msg) {
    msg.Clear();
    for (const MyHouseDialog slot : MY_HOUSE_PASS_ON) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            dialog->OnMsg(&msg);
        }
    }
}

void CStateMyHouse::OnEnterRoomReply(CMsg& msg) {
    const int32_t result = MyHouseRead<int32_t>(msg);
    const int32_t code   = result != 0 ? MyHouseRead<int32_t>(msg) : 0;
    if (!MyHouseWhole(msg, "room entry reply")) {
        return;
    }
    if (result == 0) {
        if (UI() != nullptr) {
            UI()->OpenMessageBox(0, 0, 0, 0);
        }
        StartFadeOut(MY_HOUSE_TO_ROOM);
        return;
    }
    for (const RoomRefusal& row : MY_HOUSE_ROOM_REFUSALS) {
        if (row.code == code) {
            hall::Box(1, row.text);
        }
    }
}
