// The clubhouse's life: its picture folders, the screen and its handlers, the opening requests,
// the panel transitions, the furniture that opens the dialogs, the frame step that drives them,
// and the ways out. Leaving plays the closing transitions; the switch is asked for when
// "tranwin42" ends.

#include "state/familyroom/StateFamilyRoom.h"

#include <string>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/family/AfficheAmendDlg.h"
#include "dialog/family/BadgeExchangeDlg.h"
#include "dialog/family/CheckInDlg.h"
#include "dialog/family/FamilyFortuneDlg.h"
#include "dialog/family/MessageBoardDlg.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/mail/MailDlg.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/PlayerPanel.h"
#include "state/familyroom/StateFamilyRoom_local.h"
#include "system/PackFile.h"

using namespace familyroom;

namespace {

constexpr const char* FAMILY_ROOM_PICTURES[] = {
    "MessageBoardDlg\\", "CheckInDlg\\", "FamilyFortuneDlg\\", "AfficheAmend\\",
    "BadgeExchange\\",   "FamilyRoom\\", "VevivCallDlg\\"};
constexpr const char* ROOM_SCREEN_LAYOUT     = "FamilyRoom\\FamilyRoom.xml";
constexpr int32_t     ROOM_HALL_CODE_RETURN  = 11;
constexpr int32_t     ROOM_HALL_CODE_HOUSE   = 32;
constexpr int32_t     ROOM_STATE_FAMILY_CTR  = 23;
constexpr int32_t     ROOM_STATE_FAMILY_SHOP = 25;
constexpr float       ROOM_AVATAR_YAW        = -30;
constexpr int32_t     ROOM_AVATAR_MOTION     = 3;
constexpr float       ROOM_AVATAR_SCALE      = 2.9f;

// Each panel's entry and exit transition.
constexpr const char* ROOM_PANEL_OPEN[]      = {"tranwin11", "tranwin21", "tranwin31"};
constexpr const char* ROOM_PANEL_CLOSE[]     = {"tranwin12", "tranwin22", "tranwin32"};
constexpr const char* ROOM_TRANSITIONS[]     = {"tranwin01", "tranwin02", "tranwin11", "tranwin12",
                                                "tranwin21", "tranwin22", "tranwin31", "tranwin32",
                                                "tranwin41", "tranwin42"};
constexpr uint32_t    ROOM_AFFICHE_COLOURS[] = {0xFF002F08, 0xFF2D0000, 0xFF410040};

// After the state's own handling, whatever the id.
constexpr FamilyRoomDialog ROOM_LATER_LISTENERS[] = {
    FamilyRoomDialog::Refine, FamilyRoomDialog::EventInquiry, FamilyRoomDialog::PlayerInformation,
    FamilyRoomDialog::HouseInformation};

void RoomTip(const std::string& name, const char* utf8) {
    if (hall::Find(name) != nullptr) {
        SetUIControlTip(name, Gbk(utf8));
    }
}

}  // namespace

int32_t FamilyFurnitureStyles(int32_t type) {
    switch (type) {
        case FURNITURE_CHECKIN:
        case FURNITURE_BOARD:
            return 5;
        case FURNITURE_AFFICHE:
        case FURNITURE_CLOCK:
        case FURNITURE_CASHBOX:
            return 3;
        default:
            return 0;
    }
}

CStateFamilyRoom::CStateFamilyRoom() = default;

CStateFamilyRoom::~CStateFamilyRoom() {
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    m_chat.Unbind();
}

int32_t CStateFamilyRoom::VisitedId() const {
    return g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_visitedFamilyId : -1;
}

bool CStateFamilyRoom::IsOwnFamily() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->hasFamily != 0 && local->familyId == VisitedId();
}

void CStateFamilyRoom::SendFamilyId(uint16_t id) {
    const int32_t family = VisitedId();
    m_msg                = CMsg(id);
    m_msg.WriteData(&family, sizeof family);
    hall::Send(m_msg, 0);
}

void CStateFamilyRoom::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : FAMILY_ROOM_PICTURES) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateFamilyRoom::Load2DInterface() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    if (UI() == nullptr) {
        return;
    }
    UI()->CloseMessageBox();
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreen(ROOM_SCREEN_LAYOUT);
    ResetCurrentPack();
    const CPicFolderScope folder(PICTURE_FOLDER);
    BindControls();
    CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvatarShow"));
        ShowPanelFigure(view, *local, ROOM_AVATAR_YAW, ROOM_AVATAR_MOTION, "clubhouse");
        if (view != nullptr) {
            view->rootScale = ROOM_AVATAR_SCALE;
        }
    }
}

void CStateFamilyRoom::BindControls() {
    const auto click = [this](const std::string& name, void (CStateFamilyRoom::*handler)()) {
        if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
        } else {
            MRV_LOG_WARNING("the clubhouse's layout has no control \"%s\"", name.c_str());
        }
    };
    for (const char* name : ROOM_TRANSITIONS) {
        if (auto* const effect = dynamic_cast<Ctl2D::CCtlEffect*>(hall::FindEffect(name))) {
            effect->m_onEnd.Add(NewDelegate(this, &CStateFamilyRoom::OnTransitionDone));
        }
    }
    if (Ctl2D::CCtlEventSink* const surface = hall::Find("shortcut")) {
        surface->m_onKeyDown.Add(NewDelegateFn<uint32_t, uint32_t, Ctl2D::CCtlEventSink*>(
            [](uint32_t key, uint32_t, Ctl2D::CCtlEventSink*) {
                if (g_pChatSysMgr != nullptr) {
                    g_pChatSysMgr->OnHistoryKey(static_cast<int>(key));
                }
            }));
    }
    hall::Show("WinMain", true);
    Check("RoomDisposal", false);
    click("RoomDisposal", &CStateFamilyRoom::OnRoomDisposalClick);
    click("FamilyCenter", &CStateFamilyRoom::OnFamilyCenterClick);
    click("MyFamily", &CStateFamilyRoom::OnMyFamilyClick);
    click("FamilyShop", &CStateFamilyRoom::OnFamilyShopClick);
    click("BadgeExchange", &CStateFamilyRoom::OnBadgeExchangeClick);
    RoomTip("ReturnToHall", "返回");
    click("ReturnToHall", &CStateFamilyRoom::OnEscape);
    click("afficheamend", &CStateFamilyRoom::OnAfficheAmendClick);
    BindFurniture();
    BindDecoration();
    BindVisitors();

    for (const char* name :
         {"ShapeLevel", "ShapeGMoney", "ShapeMMoney", "ShapeHonor", "ListFamilyname",
          "ListFamilyShaikh", "ListFamilyPopulation", "ListFamilyPop"}) {
        if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(name)) {
            label->SetText("");
            label->SetTextColour(0xFF000000);
        }
    }
    if (Ctl2D::CCtlLabel* const head = Find<Ctl2D::CCtlLabel>("HeadName")) {
        head->SetTextColour(0xFF86B544);
    }
    hall::Show("HouseUserShape", true);

    // Chat: the friend and family lists stay hidden; a line names its speaker.
    for (const char* name : {"FriendChatList", "FamilyChatList"}) {
        hall::Show(name, false);
        hall::Enable(name, false);
    }
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        if (auto* const list = dynamic_cast<Ctl2D::CCtlListCtrl*>(hall::Find(name))) {
            list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink*, int32_t) { OnChatLineClick(); }));
        }
    }
    RoomTip("familyfamily", "消息盒子");
    hall::Enable("familyfamily", false);
    RoomTip("familyhouse", "娱乐场所");
    RoomTip("familyrank", "赛事查询");
    RoomTip("familywedding", "信息咨询");
    if (Ctl2D::CCtlEventSink* const house = hall::Find("familyhouse")) {
        house->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { m_social.OpenApplyPopMenu(); }));
    }
    if (Ctl2D::CCtlEventSink* const wedding = hall::Find("familywedding")) {
        wedding->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { m_social.OpenFormalPopMenu(); }));
    }
    if (Ctl2D::CCtlEventSink* const rank = hall::Find("familyrank")) {
        rank->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                OpenDialog(FamilyRoomDialog::EventInquiry, std::make_unique<CEventInquiresDlg>());
            }));
        rank->Show(false);
    }
}

void CStateFamilyRoom::BindFurniture() {
    const auto bindEach = [this](const char* pattern, int32_t count,
                                 void (CStateFamilyRoom::*handler)()) {
        for (int32_t s = 0; s < count; ++s) {
            Ctl2D::CCtlEventSink* const control = hall::Find(hall::Named(pattern, s));
            if (control == nullptr) {
                continue;
            }
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*handler)(); }));
            control->Show(false);
            control->Enable(false);
        }
    };
    bindEach("clockshow%d", FamilyFurnitureStyles(FURNITURE_CLOCK),
             &CStateFamilyRoom::OnClockClick);
    bindEach("BnFamBBS%d", FamilyFurnitureStyles(FURNITURE_BOARD), &CStateFamilyRoom::OnBoardClick);
    bindEach("BnFamCheckIn%d", FamilyFurnitureStyles(FURNITURE_CHECKIN),
             &CStateFamilyRoom::OnCheckInClick);
    bindEach("BnFamFortune%d", FamilyFurnitureStyles(FURNITURE_CASHBOX),
             &CStateFamilyRoom::OnFortuneClick);
    for (int32_t s = 0; s < FamilyFurnitureStyles(FURNITURE_AFFICHE); ++s) {
        hall::Show(hall::Named("affiche%d", s), false);
        hall::Show(hall::Named("affichehead%d", s), false);
        if (Ctl2D::CCtlLabel* const label =
                Find<Ctl2D::CCtlLabel>(hall::Named("affichedetail%d", s))) {
            label->SetText("");
            label->SetLayoutMode(5);
            label->SetTextColour(ROOM_AFFICHE_COLOURS[s]);
        }
    }
    // The built-in styles until the family's choice arrives.
    for (int32_t type = 0; type < FURNITURE_TYPES; ++type) {
        m_style[static_cast<size_t>(type)] = 0;
        if (type == FURNITURE_AFFICHE) {
            hall::Show("affiche0", true);
            hall::Show("affichehead0", true);
        } else {
            const std::string name = hall::Named(FURNITURE_CONTROL[type], 0);
            hall::Show(name, true);
            hall::Enable(name, true);
        }
    }
    if (g_pFamilyMgr != nullptr) {
        SetLabelText("affichedetail0", g_pFamilyMgr->m_current.announcement);
    }
}

void CStateFamilyRoom::FillOwnFigure() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    const auto level = static_cast<uint16_t>(local->level);
    SetLabelText("ShapeLevel", level == 0xFFFF ? std::string("???")
                               : level < 196   ? std::to_string(level)
                                               : std::to_string(level - 195));
    SetLabelText("ShapeGMoney", std::to_string(local->gMoney));
    SetLabelText("ShapeMMoney", std::to_string(local->mMoney));
    SetLabelText("ShapeHonor", std::to_string(local->level80Points));
    SetLabelText("HeadName", std::string(TextOf(local->nickname)));
}

void CStateFamilyRoom::Initialize() {
    FillOwnFigure();
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool officer = local != nullptr && (local->familyRole == 2 || local->familyRole == 255) &&
                         !TextOf(local->familyName).empty() && local->hasFamily != 0;
    hall::Show("afficheamend", officer);

    CRoomChatLink::Layout layout;
    layout.screen = ChatScreen::Plain;  // its lines go out as the clubhouse's own
    m_chat.Bind(layout, {});

    SendFamilyId(MSG_FAMILY_ROOM_STYLES_REQUEST);
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Ask(FamilyList::RoomPlayers);
    }
    m_msg = CMsg(MSG_FAMILY_ROOM_PLAYERS_REQUEST);
    hall::Send(m_msg, 0);
    m_msg = CMsg(MSG_FAMILY_ANNOUNCEMENT_REQUEST);
    hall::Send(m_msg, 0);
    m_msg = CMsg(MSG_FAMILY_BY_NAME);
    m_msg << (g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_visitedFamilyName : std::string());
    hall::Send(m_msg, 1);

    StartEffect("tranwin01");
    StartEffect("tranwin31");
    StartEffect("tranwin41");
}

// --- panels --------------------------------------------------------------------------------------

void CStateFamilyRoom::SwitchPanel(int32_t panel) {
    m_previousPanel = m_panel;
    m_panel         = panel;
    if (m_previousPanel == panel) {
        return;
    }
    // An entry still on its way would hold the panel's alpha against the exit.
    hall::Reset(hall::FindEffect(ROOM_PANEL_OPEN[m_previousPanel]));
    StartEffect(ROOM_PANEL_CLOSE[m_previousPanel]);
}

void CStateFamilyRoom::OnTransitionDone(Ctl2D::ICtlEffect* effect) {
    if (effect == nullptr) {
        return;
    }
    const std::string& name = effect->GetName();
    if (m_leaving != 0) {
        if (name == "tranwin42") {
            RequestNextState();
        }
        return;
    }
    if (name != "tranwin12" && name != "tranwin22" && name != "tranwin32") {
        return;
    }
    hall::Show("DisposalWin", m_panel == PANEL_DECORATION);
    hall::Show("HouseListWin", m_panel == PANEL_VISITORS);
    hall::Show("HouseUserShape", m_panel == PANEL_FIGURE);
    if (m_panel == PANEL_DECORATION) {
        Check("RoomDisposal", true);
    } else if (m_panel == PANEL_FIGURE) {
        Check("RoomDisposal", false);
    }
    hall::Reset(hall::FindEffect(ROOM_PANEL_CLOSE[m_panel]));
    StartEffect(ROOM_PANEL_OPEN[m_panel]);
}

void CStateFamilyRoom::OnVisitorListClick() {
    m_firstVisitorRow = 0;
    FillMemberList();
    SwitchPanel(PANEL_VISITORS);
}

void CStateFamilyRoom::OnOwnFigureClick() {
    SwitchPanel(PANEL_FIGURE);
}

// --- leaving -------------------------------------------------------------------------------------

void CStateFamilyRoom::StartLeave(int32_t next) {
    if (m_leaving != 0) {
        return;  // one way out at a time
    }
    m_nextState = next;
    m_leaving   = 1;
    m_requestBg = 1;
    hall::EnableScreen(false);
    SendFamilyId(MSG_FAMILY_ROOM_LEAVE);
    for (const char* opening : {ROOM_PANEL_OPEN[m_panel], "tranwin01", "tranwin41"}) {
        hall::Reset(hall::FindEffect(opening));
    }
    StartEffect(ROOM_PANEL_CLOSE[m_panel]);
    StartEffect("tranwin02");
    if (hall::FindEffect("tranwin42") == nullptr) {
        RequestNextState();  // a layout without the transition leaves at once
        return;
    }
    StartEffect("tranwin42");
}

void CStateFamilyRoom::RequestNextState() {
    if (m_switchRequested != 0 || IState::States() == nullptr) {
        return;
    }
    if (IState::States()->RequestWayOut(m_nextState, m_requestBg != 0)) {
        m_switchRequested = 1;
        return;
    }
    // A way to a state the table does not hold leaves the player here.
    MRV_LOG_INFO("the clubhouse's way to state %d is not in the state table; it stays",
                 m_nextState);
    m_leaving = 0;
    hall::EnableScreen(true);
    StartEffect(ROOM_PANEL_OPEN[m_panel]);
    StartEffect("tranwin01");
    StartEffect("tranwin41");
}

void CStateFamilyRoom::OnEscape() {
    for (const FamilyRoomDialog which :
         {FamilyRoomDialog::MessageBoard, FamilyRoomDialog::CheckIn, FamilyRoomDialog::Fortune,
          FamilyRoomDialog::AfficheAmend, FamilyRoomDialog::BadgeExchange}) {
        if (CDialogBase* const dialog = GetDialog(which)) {
            dialog->Cancel();
        }
    }
    if (IState::States() != nullptr && m_leaving == 0) {
        IState::States()->m_hallAction = ROOM_HALL_CODE_RETURN;
    }
    StartLeave(STATE_COMMUNITY_HALL);
}

void CStateFamilyRoom::OnFamilyCenterClick() {
    if (g_pFamilyMgr != nullptr && m_leaving == 0) {
        g_pFamilyMgr->m_tabAfterRoom = 1;
    }
    StartLeave(ROOM_STATE_FAMILY_CTR);
}

void CStateFamilyRoom::OnMyFamilyClick() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr || TextOf(local->familyName).empty() || local->hasFamily == 0) {
        hall::Box(1, "对不起，您还没有家族！");
        return;
    }
    if (g_pFamilyMgr != nullptr && m_leaving == 0) {
        g_pFamilyMgr->m_tabAfterRoom = 2;
    }
    StartLeave(ROOM_STATE_FAMILY_CTR);
}

void CStateFamilyRoom::OnFamilyShopClick() {
    StartLeave(ROOM_STATE_FAMILY_SHOP);
}

void CStateFamilyRoom::LeaveForSocial(const SocialLeave& way) {
    StartLeave(way.next);
}

void CStateFamilyRoom::EnterSharedHouse() {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction     = ROOM_HALL_CODE_HOUSE;
        IState::States()->m_redirectToHall = 1;
    }
    StartLeave(STATE_COHABIT_HOUSE);
}

void CStateFamilyRoom::OpenSocialDialog(SocialDialog which) {
    MRV_LOG_INFO("the clubhouse offers no dialog %d from its menus", static_cast<int>(which));
}

// --- furniture -----------------------------------------------------------------------------------

void CStateFamilyRoom::OnClockClick() {
    m_msg = CMsg(MSG_FAMILY_ROOM_CLOCK_REQUEST);
    hall::Send(m_msg, 0);
}

void CStateFamilyRoom::OnBoardClick() {
    OpenDialog(FamilyRoomDialog::MessageBoard, std::make_unique<CMessageBoardDlg>());
}

void CStateFamilyRoom::OnCheckInClick() {
    if (!IsOwnFamily()) {
        hall::Box(1, "对不起，无法查看其它家族点将台！");
        return;
    }
    OpenDialog(FamilyRoomDialog::CheckIn, std::make_unique<CCheckInDlg>());
}

void CStateFamilyRoom::OnFortuneClick() {
    if (!IsOwnFamily()) {
        hall::Box(1, "对不起，无法查看其它家族金库！");
        return;
    }
    OpenDialog(FamilyRoomDialog::Fortune, std::make_unique<CFamilyFortuneDlg>());
}

void CStateFamilyRoom::OnAfficheAmendClick() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool officer = local != nullptr && (local->familyRole == 255 || local->familyRole == 2);
    if (!IsOwnFamily() || !officer) {
        hall::Box(1, "对不起，您没有相应权限！");
        return;
    }
    OpenDialog(FamilyRoomDialog::AfficheAmend, std::make_unique<CAfficheAmendDlg>());
}

void CStateFamilyRoom::OnBadgeExchangeClick() {
    Check("BadgeExchange", true);
    OpenDialog(FamilyRoomDialog::BadgeExchange, std::make_unique<CBadgeExchangeDlg>());
}

// --- dialogs -------------------------------------------------------------------------------------

CDialogBase* CStateFamilyRoom::GetDialog(FamilyRoomDialog slot) const {
    return slot < FamilyRoomDialog::Count ? m_dialogs[static_cast<size_t>(slot)].get() : nullptr;
}

void CStateFamilyRoom::OpenDialog(FamilyRoomDialog slot, std::unique_ptr<CDialogBase> dialog) {
    if (slot < FamilyRoomDialog::Count) {
        ReplaceDialog(m_dialogs[static_cast<size_t>(slot)], std::move(dialog));
    }
}

void CStateFamilyRoom::RunPlayerInformation() {
    auto& slot = m_dialogs[static_cast<size_t>(FamilyRoomDialog::PlayerInformation)];
    if (slot == nullptr) {
        return;
    }
    slot->Run();
    auto* const panel = dynamic_cast<CPlayerInformationDlg*>(slot.get());
    std::string whisper;
    if (panel != nullptr && panel->TakeWhisperRequest(whisper)) {
        if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("ChatEdit"))) {
            if (edit->GetTextEngine() != nullptr) {
                edit->GetTextEngine()->SetText(whisper.c_str());
            }
        }
    }
    if (!slot->IsClosed()) {
        return;
    }
    PlayerInfoRequest request;
    if (panel != nullptr) {
        request = ReadPlayerInfoRequests(*panel, false);
    }
    slot.reset();
    if (request.action == PlayerInfoAction::Alchemy) {
        OpenDialog(FamilyRoomDialog::Refine, std::make_unique<CRefineDlg>());
    } else if (request.action == PlayerInfoAction::Mail) {
        auto mail = std::make_unique<CMailDlg>();
        mail->SetRecipient(request.name.c_str());
        OpenDialog(FamilyRoomDialog::Mail, std::move(mail));
    } else if (request.action == PlayerInfoAction::HouseInfo) {
        OpenDialog(FamilyRoomDialog::HouseInformation,
                   std::make_unique<CCohabitHouseInfoDlg>(request.name));
    }
}

void CStateFamilyRoom::RunDialogs() {
    const auto run = [this](FamilyRoomDialog which) {
        auto& dialog = m_dialogs[static_cast<size_t>(which)];
        if (dialog == nullptr) {
            return false;
        }
        dialog->Run();
        if (dialog != nullptr && dialog->IsClosed()) {
            dialog.reset();
            return true;
        }
        return false;
    };
    run(FamilyRoomDialog::MessageBoard);
    run(FamilyRoomDialog::CheckIn);
    run(FamilyRoomDialog::EventInquiry);
    if (run(FamilyRoomDialog::Fortune)) {
        if (const CPlayerInfo* const local = LocalPlayerRecord()) {
            SetLabelText("ShapeMMoney", std::to_string(local->mMoney));
        }
    }
    run(FamilyRoomDialog::AfficheAmend);
    if (run(FamilyRoomDialog::BadgeExchange)) {
        Check("BadgeExchange", false);
    }
    RunPlayerInformation();
    run(FamilyRoomDialog::HouseInformation);
    run(FamilyRoomDialog::Refine);
    run(FamilyRoomDialog::Mail);
}

void CStateFamilyRoom::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    m_chat.Update();
    RunDialogs();
}

void CStateFamilyRoom::Exit() {
    m_chat.Unbind();
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Forget(FamilyList::RoomPlayers);  // only the clubhouse shows them
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : FAMILY_ROOM_PICTURES) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    // The call pop-up goes with its pictures; slot 1 is the quit prompt's.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
}

void CStateFamilyRoom::PassToDialogs(CMsg& msg) {
    for (const FamilyRoomDialog which : ROOM_LATER_LISTENERS) {
        if (CDialogBase* const dialog = GetDialog(which)) {
            msg.Clear();
            dialog->OnMsg(&msg);
        }
    }
}
