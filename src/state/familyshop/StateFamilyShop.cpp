// The family shop's life: its picture folders, the screen and its handlers, the first requests,
// the frame step that runs the event inquiry, the messages and the ways out. Leaving plays the
// three leave transitions; the next state is asked for once, when the first of them reports
// itself finished.

#include "state/familyshop/StateFamilyShop.h"

#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/IState.h"
#include "state/familyshop/StateFamilyShop_local.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using familyshop::CATEGORIES;
using familyshop::Category;
using familyshop::Check;
using familyshop::Find;
using familyshop::Named;
using familyshop::SetLabelText;
using familyshop::SetNumber;

namespace {

// The call dialog's set last: the pop-up keeps it until the leave.
constexpr const char* SHOP_PIC_FOLDERS[] = {"FamilyShop\\",
                                            "FamilyShop\\SignIn_small\\",
                                            "FamilyShop\\Message_small\\",
                                            "FamilyShop\\Affiche_small\\",
                                            "FamilyShop\\Clock_small\\",
                                            "FamilyShop\\CashBox_small\\",
                                            "FamilyShop\\Prop_small\\",
                                            "VevivCallDlg\\"};
constexpr size_t      SHOP_CALL_PICTURES = std::size(SHOP_PIC_FOLDERS) - 1;
constexpr const char* SHOP_LAYOUT     = "FamilyShop\\FamilyShop.xml";
constexpr const char* SHOP_FILE       = ".\\FamilyShop.dat";
constexpr const char* COME_EFFECTS[]  = {"tranwinComeUp", "tranwinComeLeft", "tranwinComeRight"};
constexpr const char* LEAVE_EFFECTS[] = {"tranwinLeaveUp", "tranwinLeaveLeft", "tranwinLeaveRight"};
constexpr int32_t     HALL_BACK_CODE     = 11;
constexpr int32_t     HALL_HOUSE_CODE    = 32;
constexpr int32_t     CENTRE_RANKINGS   = 1;
constexpr int32_t     CENTRE_OWN_FAMILY = 2;

void Click(const std::string& name, std::function<void()> handler) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                handler();
            }));
    }
}

void ShopTip(const std::string& name, const char* utf8) {
    if (hall::Find(name) != nullptr) {
        SetUIControlTip(name, Gbk(utf8));
    }
}

}  // namespace

CStateFamilyShop::CStateFamilyShop() = default;

CStateFamilyShop::~CStateFamilyShop() = default;

std::vector<FamilyShopItem>& CStateFamilyShop::Items(int32_t category) {
    static std::vector<FamilyShopItem> none;
    if (category < 1 || category > FAMILY_SHOP_CATEGORIES) {
        none.clear();
        return none;
    }
    return m_items[static_cast<size_t>(category - 1)];
}

bool CStateFamilyShop::LoadShopFile(const std::string& path) {
    // The manager's reader; the shop keeps its own copy, whose state bytes it marks.
    if (g_pFamilyMgr == nullptr) {
        return false;
    }
    const bool read = g_pFamilyMgr->LoadShopFile(path);
    for (size_t s = 0; s < m_items.size(); ++s) {
        m_items[s] = g_pFamilyMgr->m_shop[s];
    }
    return read;
}

void CStateFamilyShop::LoadPics() {
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : SHOP_PIC_FOLDERS) {
            g_pUIPicMgr->LoadPics(folder);
        }
    }
}

void CStateFamilyShop::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreen(SHOP_LAYOUT);
    ResetCurrentPack();
    UI()->CloseMessageBox();
    const CPicFolderScope folder(familyshop::PICTURE_FOLDER);
    BindControls();
}

void CStateFamilyShop::BindControls() {
    for (const char* const* names : {COME_EFFECTS, LEAVE_EFFECTS}) {
        for (int32_t i = 0; i < 3; ++i) {
            if (auto* const effect = dynamic_cast<Ctl2D::CCtlEffect*>(hall::FindEffect(names[i]))) {
                effect->m_onEnd.Add(NewDelegate(this, &CStateFamilyShop::OnTransitionDone));
            }
        }
    }
    ShopTip("leaveFamilyShopBn", "返回");
    Click("leaveFamilyShopBn", [this] { OnLeaveClick(); });
    hall::Enable("previewBn", false);
    Click("previewBn", [this] { OnPreviewClick(); });
    Click("Go2FamCenter", [this] { OnGoToCentre(CENTRE_RANKINGS); });
    Click("Go2MyFam", [this] { OnGoToCentre(CENTRE_OWN_FAMILY); });
    Click("sawPre", [this] { OnClosePreview(); });
    Click("cancelPay", [this] { OnClosePay(); });
    Click("payClose", [this] {
        const Ctl2D::CCtlEventSink* const pay = hall::Find("WinPay");
        if (pay != nullptr && pay->IsShownFlag()) {
            OnClosePay();
        }
    });
    Click("confirmPay", [this] { OnConfirmPayClick(); });
    Click("cancelSendFM", [this] { OnCloseMail(); });
    Click("leaveSendFM", [this] { OnCloseMail(); });
    Click("confirmSendFM", [this] { OnSendFamilyMailClick(); });
    if (auto* const payers = dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find("payment_list"))) {
        payers->DeleteAllItems();
        payers->SetItemText(payers->AddItem(""), 0, Gbk("自己支付").c_str());
        payers->SetItemText(payers->AddItem(""), 0, Gbk("家族金库").c_str());
        payers->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnPaymentSelect(row); }));
    }
    hall::Show("payment_list", false);
    Check("payment", false);
    Click("payment", [this] { OnPaymentToggle(); });
    for (const char* name : {"WinSawPre", "WinPay", "WinFamMessage", "FamilyMailBG1",
                             "LB_Payment_Mine", "lblMyBill"}) {
        hall::Show(name, false);
    }
    hall::Enable("EditFMailAddress", false);
    for (const char* name : {"MyMMoney", "FamilyMMoney"}) {
        if (Ctl2D::CCtlLabel* const money = Find<Ctl2D::CCtlLabel>(name)) {
            money->SetOutlineColour(0xff000000);
        }
    }
    if (Ctl2D::CCtlLabel* const title = Find<Ctl2D::CCtlLabel>("lblTitle")) {
        title->SetOutlineColour(0xff86b544);
    }
    SetLabelText("curpayment", Gbk("家族金库"));
    for (int32_t c = 1; c <= FAMILY_SHOP_CATEGORIES; ++c) {
        const Category& category = CATEGORIES[c - 1];
        if (category.marker != nullptr) {
            hall::Show(category.marker, false);
            Check(category.marker, false);
        }
        Check(category.tab, false);
        Click(category.tab, [this, c] { OnCategoryTabClick(c); });
    }
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("FamilyShop_scroll"))) {
        scroll->SetLineStep(1);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnPageChanged(position); }));
    }
    ShopTip("familyfamily", "消息盒子");
    hall::Enable("familyfamily", false);
    ShopTip("familyhouse", "娱乐场所");
    Click("familyhouse", [this] { m_social.OpenApplyPopMenu(); });
    ShopTip("familyrank", "赛事查询");
    hall::Show("familyrank", false);
    Click("familyrank", [this] {
        m_eventInquiry.reset();
        m_eventInquiry = std::make_unique<CEventInquiresDlg>();
    });
    ShopTip("familywedding", "信息咨询");
    Click("familywedding", [this] { m_social.OpenFormalPopMenu(); });
    for (int32_t row = 1; row <= FAMILY_SHOP_ROWS; ++row) {
        Check(Named("CBChoseElem_%d", row), false);
        Click(Named("CBChoseElem_%d", row), [this, row] { OnChooseRowClick(row); });
        Click(Named("buynormal_%d", row), [this, row] { OnBuyClick(row); });
        for (const char* hidden :
             {"normal_%d", "popularity_%d", "LBOwn_%d", "LabelGoodsNormal_%d"}) {
            hall::Show(Named(hidden, row), false);
        }
        for (const Category& category : CATEGORIES) {
            hall::Show(Named(category.rowMark, row), false);
        }
    }
    for (const Category& category : CATEGORIES) {
        for (int32_t i = 1; i <= category.previews; ++i) {
            hall::Show(Named(category.preview, i), false);
        }
    }
}

void CStateFamilyShop::Initialize() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(hall::Find("EditFMailAddress"))) {
        if (edit->GetTextEngine() != nullptr) {
            edit->GetTextEngine()->SetText(Gbk("家族全体成员").c_str());
        }
    }
    if (!LoadShopFile(SHOP_FILE)) {
        MRV_LOG_WARNING("the family shop shows what it could read of %s", SHOP_FILE);
    }
    for (int32_t c = 1; c <= FAMILY_SHOP_CATEGORIES; ++c) {
        Check(CATEGORIES[c - 1].tab, c == 1);
    }
    m_category = 1;
    SetRange(1);
    EmptyRows();
    FillRows(0, true);
    ShowPagePictures();
    for (const Category& category : CATEGORIES) {
        if (category.marker != nullptr) {
            hall::Enable(category.marker, false);
        }
    }
    SendRefreshes();
    for (const char* name : COME_EFFECTS) {
        hall::Restart(hall::FindEffect(name));
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    SetOwnMoney(local != nullptr ? local->mMoney : 0);
}

void CStateFamilyShop::SendRefreshes() {
    const int32_t id = g_pFamilyMgr != nullptr ? g_pFamilyMgr->m_current.id : -1;
    CMsg          states(MSG_FAMILY_ROOM_STYLES_REQUEST);
    states.WriteData(&id, sizeof id);
    hall::Send(states);
    hall::EnableScreen(false);
    hall::SendEmpty(MSG_HALL_ENTER);  // the owned items (7589)
    hall::EnableScreen(false);
    const CPlayerInfo* const local = LocalPlayerRecord();
    hall::SendName(MSG_FAMILY_BY_NAME,
                   local != nullptr ? std::string(TextOf(local->familyName)) : "");
}

void CStateFamilyShop::SetOwnMoney(int32_t money) {
    m_ownMoney = money;
    SetNumber("MyMMoney", money);
}

void CStateFamilyShop::MainStep() {
    if (m_eventInquiry != nullptr) {
        m_eventInquiry->Run();
        if (m_eventInquiry != nullptr && m_eventInquiry->IsClosed()) {
            m_eventInquiry.reset();
        }
    }
}

void CStateFamilyShop::Exit() {
    m_eventInquiry.reset();
    if (g_pUIPicMgr != nullptr) {
        for (size_t i = 0; i < SHOP_CALL_PICTURES; ++i) {
            g_pUIPicMgr->UnloadPics(SHOP_PIC_FOLDERS[i]);
        }
    }
    // The call pop-up goes with its pictures; slot 1 is the quit prompt's.
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(IStateMgrHost::POPUP_SLOTS - 1, nullptr);
    }
    if (g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->UnloadPics(SHOP_PIC_FOLDERS[SHOP_CALL_PICTURES]);
    }
}

// --- messages ------------------------------------------------------------------------------------

void CStateFamilyShop::OnMessage(CMsg& msg) {
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_FAMILY_MAIL_SENT:
            OnFamilyMailAck(msg);
            return;
        case MSG_FAMILY_DETAILS:
            OnFamilyInfoAck(msg);
            return;
        case MSG_FAMILY_ROOM_STYLES:
            OnItemStatesAck(msg);
            return;
        case MSG_FAMILY_ITEMS:
            OnOwnedItemsAck(msg);
            return;
        case MSG_FAMILY_SHOP_BUY_ACK:
            OnBuyAck(msg);
            return;
        default:
            break;
    }
    if (m_social.OnMessage(msg)) {
        return;
    }
    if (m_eventInquiry != nullptr) {
        msg.Clear();
        m_eventInquiry->OnMsg(&msg);
    }
}

// --- leaving -------------------------------------------------------------------------------------

void CStateFamilyShop::StartLeave(int32_t next) {
    if (m_leaveFlag != 0) {
        return;
    }
    m_nextState = next;
    m_leaveFlag = 1;
    hall::EnableScreen(false);
    bool any = false;
    for (const char* name : LEAVE_EFFECTS) {
        Ctl2D::ICtlEffect* const effect = hall::FindEffect(name);
        any                             = any || effect != nullptr;
        hall::Restart(effect);
    }
    if (!any) {
        OnTransitionDone(nullptr);  // a layout without the transitions leaves at once
    }
}

void CStateFamilyShop::OnTransitionDone(Ctl2D::ICtlEffect* /*effect*/) {
    if (m_leaveFlag == 0) {
        return;
    }
    // Three transitions end; the request goes once.
    if (m_requested != 0 || IState::States() == nullptr) {
        return;
    }
    if (IState::States()->RequestWayOut(m_nextState, false)) {
        m_requested = 1;
        return;
    }
    MRV_LOG_INFO("the family shop's way to state %d is not in the state table; it stays",
                 m_nextState);
    m_leaveFlag = 0;
    hall::EnableScreen(true);
}

void CStateFamilyShop::OnLeaveClick() {
    for (const char* name : {"WinSawPre", "WinPay", "WinFamMessage"}) {
        hall::Show(name, false);
    }
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = HALL_BACK_CODE;
    }
    StartLeave(STATE_COMMUNITY_HALL);
}

void CStateFamilyShop::OnEscape() {
    OnLeaveClick();
}

void CStateFamilyShop::OnGoToCentre(int32_t tab) {
    if (tab == CENTRE_OWN_FAMILY) {
        const CPlayerInfo* const local = LocalPlayerRecord();
        if (local == nullptr || TextOf(local->familyName).empty() || local->hasFamily == 0) {
            hall::Box(1, "对不起，您还没有家族！");
            return;
        }
    }
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->m_tabAfterShop = tab;
    }
    StartLeave(STATE_FAMILY_CENTER);
}

void CStateFamilyShop::LeaveForSocial(const SocialLeave& way) {
    StartLeave(way.next);
}

void CStateFamilyShop::EnterSharedHouse() {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction     = HALL_HOUSE_CODE;
        IState::States()->m_redirectToHall = 1;
    }
    StartLeave(STATE_COHABIT_HOUSE);
}
