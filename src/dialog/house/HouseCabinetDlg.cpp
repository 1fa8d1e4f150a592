// The wardrobe's frame: its layout, the lists rebuilt from the item pages its owner hands on,
// the category and box tabs, the paging and the selection. The owned-item list reads 7001
// before the dialog does and asks for each further page itself; the wardrobe asks only for a
// fresh list, or every page would be asked for twice.

#include "dialog/house/HouseCabinetDlg.h"

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/house/HouseCabinetDlg_local.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

using namespace housecabinet;

namespace {

struct CabinetCategoryTab {
    const char* name;
    int32_t     filter;
    int32_t     classPage;
};
// In the order of the tab rows; the class page says which row of tabs shows it.
constexpr CabinetCategoryTab CABINET_CATEGORY_TABS[] = {
    {"label_all", 21, 0},      {"label_head", 1, 0},    {"label_upcoat", 2, 0},
    {"label_downcoat", 3, 0},  {"label_hand", 4, 0},    {"label_shoes", 5, 0},
    {"label_face", 6, 0},      {"label_glasses", 7, 0}, {"label_necklace", 9, 1},
    {"label_wing", 8, 1},      {"label_tail", 11, 1},   {"label_pate", 12, 1},
    {"label_shoulder", 13, 1}, {"label_waist", 14, 1},  {"label_knee", 15, 1},
    {"label_ring", 16, 1},     {"label_arm", 17, 2},    {"label_uparm", 18, 2},
};
constexpr int32_t CABINET_CLASS_PAGES = 3;

}  // namespace

// --- rules --------------------------------------------------------------------------------------

int32_t CHouseCabinetDlg::PartGroup(int32_t partKind) {
    return partKind < 0 ? -1 : partKind % 100;
}

int32_t CHouseCabinetDlg::PartGroupOfCode(int32_t code) {
    return PartGroup(FindDressInfo(code).partKind);
}

bool CHouseCabinetDlg::PassesFilter(int32_t filter, int32_t group) {
    if (filter == FILTER_ALL || group == filter) {
        return true;
    }
    switch (filter) {
        case 2:
            return group == 50;
        case 7:
            return group == 51 || group == 57;
        default:
            // tails to upper arms: their second kinds lie 47 further on
            return filter >= 11 && filter <= 18 && group == filter + 47;
    }
}

int32_t CHouseCabinetDlg::WornSlotOfGroup(int32_t group) {
    if (group == 50) {
        return 2;
    }
    if (group == 51) {
        return 1;
    }
    if (group == 57) {
        return 7;
    }
    if (group >= 58 && group <= 66) {
        return group - 47;
    }
    return group >= 0 && group <= 20 ? group : -1;
}

int32_t CHouseCabinetDlg::PageCount(uint16_t capacity) {
    return (static_cast<int32_t>(capacity) - 1) / SLOTS + 1;  // 0 gives one page too
}

int32_t CHouseCabinetDlg::FilledSlots(size_t listSize, int32_t first) {
    if (first < 0 || static_cast<size_t>(first) >= listSize) {
        return 0;
    }
    return static_cast<int32_t>(std::min<size_t>(SLOTS, listSize - static_cast<size_t>(first)));
}

// --- life ---------------------------------------------------------------------------------------

CHouseCabinetDlg::CHouseCabinetDlg() {
    SetEffectFlags(true, true, true);
}

CHouseCabinetDlg::~CHouseCabinetDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnMessageBox();
        HideOwnPopMenu();
        CloseOwnDialogLayout();
    }
}

CPlayerInfo* CHouseCabinetDlg::Local() {
    return LocalPlayerRecord();
}

void CHouseCabinetDlg::Create() {
    // No state loads the house's pictures: the wardrobe opens over rooms and houses alike.
    LoadUIPictures(PICTURES, "wardrobe");
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindControls();
    for (const char* name : {"RenewWin", "price_list", "back1", "back2", "OpenWin",
                             "WearCurrentPage", "WearTotalPage"}) {
        ShowControl(name, false);
    }
    for (const CabinetCategoryTab& tab : CABINET_CATEGORY_TABS) {
        SelectButton(tab.name, tab.filter == FILTER_ALL);
    }
    m_classPage = 0;
    ShowCategoryPage();
    m_filter = FILTER_ALL;
    m_tab    = Tab::Coat;
    SelectButton("coat", true);
    SelectButton("gift", false);
    EnableControl("WearWin", true);
    ShowControl("WearWin", true);
    EnableControl("OtherWin", false);
    ShowControl("OtherWin", false);
    EnableControl("DeleteCostume", false);
    ShowControl("OtherAllSlot", false);
    for (int32_t i = 0; i < SLOTS; ++i) {
        if (Ctl2D::CCtlAvtShow* const view = View(CabinetSlot("CabinetWear", i))) {
            view->SetViewMode(0);
            view->Enable(false);
        }
        EnableControl(CabinetSlot("CabinetButton", i), false);
        SelectButton(CabinetSlot("CabinetButton", i), false);
        for (const char* stem : {"EquipFlagBack", "EquipFlag", "ExpireFlag", "ExpireText"}) {
            ShowControl(CabinetSlot(stem, i), false);
        }
    }
    const CPlayerInfo* const local = Local();
    if (local != nullptr) {
        BuildAvatarPreview(true);
        ShowBalances();
    }
    ClearPage();
    m_firstIndex  = 0;
    m_currentPage = 1;
    m_pageCount   = PageCount(local != nullptr ? local->wardrobeSlots : 0);
    m_selection   = -1;
    m_giftFirst = 0, m_giftPage = 1, m_giftPageCount = 1, m_giftSelection = -1;
    m_salePrice = 0, m_spacePrompt = -1, m_renewPending = 0, m_renewPrice = 0, m_renewIndex = -1;
    SetLabel("WearCurrentPage", "1");
    SetLabel("WearTotalPage", std::to_string(m_pageCount));
    ShowPageLabels(1, m_pageCount);

    AskForList();
    for (const char* name : {"coat", "gift", "leftarrow", "rightarrow"}) {
        EnableControl(name, false);  // until the list is whole
    }
    m_selectedCode = NO_ITEM;
}

void CHouseCabinetDlg::BindControls() {
    BindFeatureCancel(*this, "cLose");
    BindFeatureCancel(*this, "close");
    for (const CabinetCategoryTab& tab : CABINET_CATEGORY_TABS) {
        if (Ctl2D::CCtlEventSink* const control = Find(tab.name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    OnCategoryClick(sender);
                }));
        }
    }
    for (const char* name : {"coat", "gift"}) {
        if (Ctl2D::CCtlEventSink* const control = Find(name)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { OnTabClick(sender); }));
        }
    }
    BindClick("classup", &CHouseCabinetDlg::OnClassUpClick);
    BindClick("classdown", &CHouseCabinetDlg::OnClassDownClick);
    BindClick("OtherAllSlot", &CHouseCabinetDlg::OnOtherAllSlotClick);
    BindClick("leftarrow", &CHouseCabinetDlg::OnPrevPage);
    BindClick("rightarrow", &CHouseCabinetDlg::OnNextPage);
    BindClick("other_all_coat", &CHouseCabinetDlg::OnBuySpaceClick);
    BindClick("DeleteCostume", &CHouseCabinetDlg::OnSplitClick);
    BindClick("open", &CHouseCabinetDlg::OnOpenClick);
    BindClick("notopen", &CHouseCabinetDlg::OnNotOpenClick);
    BindClick("renew", &CHouseCabinetDlg::OnRenewClick);
    if (Ctl2D::CCtlEventSink* const notRenew = Find("notrenew")) {
        notRenew->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { OnNotRenew(sender); }));
    }
    if (Ctl2D::CCtlEventSink* const price = Find("price")) {
        price->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { OnPriceButton(sender); }));
    }
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(Find("price_list"))) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnPriceRowSelect(row); }));
    }
    for (int32_t i = 0; i < SLOTS; ++i) {
        Ctl2D::CCtlButton* const slot = Button(CabinetSlot("CabinetButton", i));
        if (slot == nullptr) {
            continue;
        }
        slot->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnCabinetButtonClick(i); }));
        slot->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this, i](Ctl2D::CCtlEventSink*, int32_t) { OnCabinetButtonDblClick(i); }));
        slot->m_onRightDown.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this, i](Ctl2D::CCtlEventSink*, int32_t) { OnCabinetButtonRClick(i); }));
    }
}

void CHouseCabinetDlg::BindClick(const std::string& name, void (CHouseCabinetDlg::*action)()) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, action](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*action)(); }));
    }
}

void CHouseCabinetDlg::OnOpened() {
    ShowControl("AvatarShow", true);
    for (int32_t i = 0; i < SLOTS; ++i) {
        ShowControl(CabinetSlot("CabinetWear", i), true);
    }
}

void CHouseCabinetDlg::OnTransition() {
    ShowControl("AvatarShow", false);
    for (int32_t i = 0; i < SLOTS; ++i) {
        ShowControl(CabinetSlot("CabinetWear", i), false);
    }
}

// --- controls -----------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CHouseCabinetDlg::Find(const std::string& name) const {
    return UI() != nullptr ? UI()->FindControl(name) : nullptr;
}

Ctl2D::CCtlButton* CHouseCabinetDlg::Button(const std::string& name) const {
    return dynamic_cast<Ctl2D::CCtlButton*>(Find(name));
}

Ctl2D::CCtlAvtShow* CHouseCabinetDlg::View(const std::string& name) const {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(Find(name));
}

void CHouseCabinetDlg::SetLabel(const std::string& name, const std::string& text) const {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Find(name))) {
        label->SetText(text);
    }
}

void CHouseCabinetDlg::ShowControl(const std::string& name, bool show) const {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(show);
    }
}

void CHouseCabinetDlg::EnableControl(const std::string& name, bool enable) const {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Enable(enable);
    }
}

void CHouseCabinetDlg::SelectButton(const std::string& name, bool selected) const {
    if (Ctl2D::CCtlButton* const button = Button(name)) {
        button->SetPressed(selected);
    }
}

void CHouseCabinetDlg::UnselectSlots() const {
    for (int32_t i = 0; i < SLOTS; ++i) {
        SelectButton(CabinetSlot("CabinetButton", i), false);
    }
}

void CHouseCabinetDlg::ShowPageLabels(int32_t page, int32_t count) const {
    SetLabel("lblPage", std::to_string(page) + " / " + std::to_string(count));
}

void CHouseCabinetDlg::ShowCategoryPage() const {
    for (const CabinetCategoryTab& tab : CABINET_CATEGORY_TABS) {
        ShowControl(tab.name, tab.classPage == m_classPage);
    }
}

void CHouseCabinetDlg::ShowBalances() const {
    const CPlayerInfo* const local = Local();
    if (local == nullptr) {
        return;
    }
    SetLabel("Money_G", std::to_string(local->gMoney));
    SetLabel("Money_M", std::to_string(local->mMoney));
    SetLabel("Money_P", std::to_string(local->pMoney));
    SetLabel("Money_J", std::to_string(local->goldLeaves));
    SetLabel("G_count", std::to_string(local->gMoney) + " G");
    SetLabel("M_count", std::to_string(local->mMoney) + " M");
}

void CHouseCabinetDlg::BuildAvatarPreview(bool withMotion) {
    const CPlayerInfo* const local = Local();
    if (local == nullptr) {
        return;
    }
    const uint8_t male = local->gender == 1 ? 1 : 0;
    try {
        SetCurrentPack("Datas\\Avatar.bin");
        if (Ctl2D::CCtlAvtShow* const show = View("AvatarShow")) {
            CAvatarModel* const model = CreatePlayerAvatar(*local, false, true, false);
            show->SetModelOffset(0, 0, 0);
            show->rootScale = 2.0f;
            show->SetModel(model, male);
            if (withMotion) {
                show->SetMotion(3, 1);
            }
        }
        for (int32_t i = 0; i < SLOTS; ++i) {
            if (Ctl2D::CCtlAvtShow* const view = View(CabinetSlot("CabinetWear", i))) {
                view->LoadModel(male != 0 ? "mshop0001.hrc" : "wshop0001.hrc", male);
            }
            if (Ctl2D::CCtlEventSink* const button = Find(CabinetSlot("CabinetButton", i))) {
                button->SetTipText("");
            }
        }
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the wardrobe's figures are missing: %s", e.what());
    }
    ResetCurrentPack();
}

void CHouseCabinetDlg::AskForList() const {
    CabinetSendCode(MSG_ITEM_LIST_NEXT, 0);
}

void CHouseCabinetDlg::ReturnToWardrobe() const {
    ShowControl("RenewWin", false);
    ShowControl("OpenWin", false);
    EnableControl("HouseCabinetWin", true);
    ShowControl("HouseCabinetWin", true);
}

void CHouseCabinetDlg::AnswerTo(void (CHouseCabinetDlg::*handler)(int32_t)) {
    if (UI() == nullptr) {
        return;
    }
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        box->m_onAnswer.Add(
            NewDelegateFn<int32_t>([life = GetLife(), this, handler](int32_t answer) {
                if (life.lock() != nullptr) {
                    (this->*handler)(answer);
                }
            }));
    }
}

// --- messages -----------------------------------------------------------------------------------

void CHouseCabinetDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated()) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_ITEM_LIST:
            OnItemListAck(*msg);
            break;
        case MSG_ITEM_USED:
            OnWearAck(*msg);
            break;
        case MSG_STORAGE_EXPANDED:
            OnBuySpaceAck(*msg);
            break;
        case MSG_ITEM_DISCARDED:
            OnDeleteItemAck(*msg);
            break;
        case MSG_PLAYER_INFO:
            OnPlayerInfoAck(*msg);
            break;
        case MSG_MONEY:
            OnMoneyAck(*msg);
            break;
        case MSG_ITEM_SOLD:
            OnSellAck(*msg);
            break;
        case MSG_ITEM_SALE_PRICE:
            OnItemOfferAck(*msg);
            break;
        case MSG_ITEM_RENEWED:
            OnRenewAck(*msg);
            break;
        default:
            break;
    }
}

void CHouseCabinetDlg::OnItemListAck(CMsg& msg) {
    CPlayerInfo* const local = Local();
    if (local == nullptr) {
        return;
    }
    int32_t count = 0;
    uint8_t reset = 0, more = 0;
    msg.ReadData(&count, sizeof count);
    msg.ReadData(&reset, sizeof reset);
    std::vector<CMyItem> page;
    if (msg.IsBad() || !ReadOwnedItems(msg, count, page)) {
        MRV_LOG_WARNING("the wardrobe's item page is short; ignored");
        return;
    }
    msg.ReadData(&more, sizeof more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wardrobe's item page ends early; ignored");
        return;
    }
    if (reset == 1) {
        m_fullList.clear();
        m_giftList.clear();
        m_shownList.clear();
        std::fill_n(local->worn, 21, NO_ITEM);
    }
    std::vector<CMyItem> wornShown;
    for (const CMyItem& item : page) {
        if (m_fullList.size() + m_giftList.size() >= ITEM_LIMIT) {
            if (!m_itemLimitLogged) {
                MRV_LOG_WARNING(
                    "the wardrobe holds %zu items, far beyond any wardrobe; the rest of the list "
                    "is not kept",
                    m_fullList.size() + m_giftList.size());
                m_itemLimitLogged = true;
            }
            break;
        }
        if (item.slotNo == IN_GIFT_BOX) {
            m_giftList.push_back(item);
            continue;
        }
        if (item.slotNo != IN_WARDROBE) {
            continue;
        }
        m_fullList.push_back(item);
        const int32_t group = PartGroupOfCode(item.code);
        if (PassesFilter(m_filter, group)) {
            if (item.markB != 0) {
                wornShown.push_back(item);
            } else {
                m_shownList.push_back(item);
            }
        }
        if (item.markB == 1) {
            const int32_t slot = WornSlotOfGroup(group);
            if (slot >= 0) {
                local->worn[slot] = item.code;
            }
        }
    }
    // Worn items stand first, the latest worn before the earlier: one move of the list a page.
    m_shownList.insert(m_shownList.begin(), wornShown.rbegin(), wornShown.rend());
    m_listWhole = more != 1;
    if (more == 1) {
        return;  // the owned-item list asks for the next page
    }
    CabinetSendEmpty(MSG_ITEM_LIST_MORE);
    SortByPartGroup(m_fullList);
    local->FillDefaultParts();
    BuildAvatarPreview(false);
    RefillCurrentTab();
    for (const char* name : {"coat", "gift", "leftarrow", "rightarrow"}) {
        EnableControl(name, true);
    }
}

void CHouseCabinetDlg::RefillCurrentTab() {
    ClearPage();
    if (IsCoatTab()) {
        if (m_shownList.size() > static_cast<size_t>(m_firstIndex)) {
            FillWearPage();
        }
    } else if (IsGiftTab() && m_giftList.size() > static_cast<size_t>(m_giftFirst)) {
        FillGiftPage();
    }
}

void CHouseCabinetDlg::OnPlayerInfoAck(CMsg& msg) {
    CPlayerInfo* const local  = Local();
    int32_t            result = -1;
    msg.ReadData(&result, sizeof result);
    if (local == nullptr || msg.IsBad() || result != 0) {
        return;
    }
    // The record carries no positions of its worn items: the wardrobe's own worn marks say
    // which of its items are on.
    std::fill_n(local->worn, 21, NO_ITEM);
    for (const CMyItem& item : m_fullList) {
        const int32_t slot = WornSlotOfGroup(PartGroupOfCode(item.code));
        if (item.markB == 1 && slot >= 0) {
            local->worn[slot] = item.code;
        }
    }
    local->FillDefaultParts();
    BuildAvatarPreview(false);
    RefillCurrentTab();
}

void CHouseCabinetDlg::OnMoneyAck(CMsg& msg) {
    int32_t values[4] = {};
    msg.ReadData(values, sizeof values);
    CPlayerInfo* const local = Local();
    if (msg.IsBad() || local == nullptr) {
        return;
    }
    local->moneySpare[0] = values[0];
    local->mMoney        = values[1];
    local->gMoney        = values[2];
    local->pMoney        = values[3];
    SetLabel("Money_G", std::to_string(local->gMoney));
    SetLabel("Money_M", std::to_string(local->mMoney));
    SetLabel("Money_P", std::to_string(local->pMoney));
}

// --- tabs and pages -----------------------------------------------------------------------------

void CHouseCabinetDlg::OnCategoryClick(Ctl2D::CCtlEventSink* tab) {
    EnableControl("DeleteCostume", false);
    for (const CabinetCategoryTab& entry : CABINET_CATEGORY_TABS) {
        const bool clicked = Find(entry.name) == tab && tab != nullptr;
        SelectButton(entry.name, clicked);
        if (clicked) {
            m_filter = entry.filter;
        }
    }
    m_firstIndex  = 0;
    m_currentPage = 1;
    SetLabel("WearCurrentPage", "1");
    ShowPageLabels(1, m_pageCount);
    UnselectSlots();
    AskForList();
}

void CHouseCabinetDlg::OnClassUpClick() {
    if (m_classPage > 0) {
        --m_classPage;
    }
    ShowCategoryPage();
}

void CHouseCabinetDlg::OnClassDownClick() {
    if (m_classPage < CABINET_CLASS_PAGES - 1) {
        ++m_classPage;
    }
    ShowCategoryPage();
}

void CHouseCabinetDlg::OnTabClick(Ctl2D::CCtlEventSink* tab) {
    UnselectSlots();
    m_tab = Tab::None;
    SelectButton("coat", false);
    SelectButton("gift", false);
    for (const char* name : {"WearWin", "OtherWin"}) {
        EnableControl(name, false);
        ShowControl(name, false);
    }
    ClearPage();
    if (tab != nullptr && tab == Find("coat")) {
        EnableControl("other_all_coat", true);
        ShowControl("other_all_coat", true);
        m_tab = Tab::Coat;
        SelectButton("coat", true);
        EnableControl("WearWin", true);
        ShowControl("WearWin", true);
        SetLabel("WearCurrentPage", std::to_string(m_currentPage));
        SetLabel("WearTotalPage", std::to_string(m_pageCount));
        ShowPageLabels(m_currentPage, m_pageCount);
        for (const CabinetCategoryTab& entry : CABINET_CATEGORY_TABS) {
            ShowControl(entry.name, true);
        }
        ShowCategoryPage();  // the tab row keeps to its class page
        ShowControl("OtherAllSlot", false);
        if (m_shownList.size() > static_cast<size_t>(m_firstIndex)) {
            FillWearPage();
        }
    } else if (tab != nullptr && tab == Find("gift")) {
        EnableControl("DeleteCostume", false);
        ShowControl("other_all_coat", true);
        EnableControl("other_all_coat", false);
        m_tab = Tab::Gift;
        SelectButton("gift", true);
        EnableControl("OtherWin", true);
        ShowControl("OtherWin", true);
        SetLabel("WearCurrentPage", std::to_string(m_giftPage));
        SetLabel("WearTotalPage", std::to_string(m_giftPageCount));
        ShowPageLabels(m_giftPage, m_giftPageCount);
        for (const CabinetCategoryTab& entry : CABINET_CATEGORY_TABS) {
            ShowControl(entry.name, false);
        }
        ShowControl("OtherAllSlot", true);
        SelectButton("OtherAllSlot", true);
        if (m_giftList.size() > static_cast<size_t>(m_giftFirst)) {
            FillGiftPage();
        }
    }
}

void CHouseCabinetDlg::OnOtherAllSlotClick() {
    UnselectSlots();
    EnableControl("DeleteCostume", false);
    SelectButton("OtherAllSlot", true);
    AskForList();
}

void CHouseCabinetDlg::OnPrevPage() {
    const bool coat = IsCoatTab();
    const bool gift = IsGiftTab();
    if (coat && m_currentPage > 1) {
        m_firstIndex -= SLOTS;
        --m_currentPage;
        ClearPage();
        if (m_shownList.size() > static_cast<size_t>(m_firstIndex)) {
            FillWearPage();
        }
    } else if (gift && m_giftPage > 1) {
        m_giftFirst -= SLOTS;
        --m_giftPage;
        ClearPage();
        if (m_giftList.size() > static_cast<size_t>(m_giftFirst)) {
            FillGiftPage();
        }
    } else {
        return;
    }
    OnPageTurned(coat);
}

void CHouseCabinetDlg::OnNextPage() {
    const bool coat = IsCoatTab();
    const bool gift = IsGiftTab();
    if (coat && m_currentPage < m_pageCount) {
        m_firstIndex += SLOTS;
        ++m_currentPage;
        ClearPage();
        if (m_shownList.size() > static_cast<size_t>(m_firstIndex)) {
            FillWearPage();
        }
    } else if (gift && m_giftPage < m_giftPageCount) {
        m_giftFirst += SLOTS;
        ++m_giftPage;
        ClearPage();
        if (m_giftList.size() > static_cast<size_t>(m_giftFirst)) {
            FillGiftPage();
        }
    } else {
        return;
    }
    OnPageTurned(coat);
}

void CHouseCabinetDlg::OnPageTurned(bool coat) {
    const int32_t page      = coat ? m_currentPage : m_giftPage;
    const int32_t count     = coat ? m_pageCount : m_giftPageCount;
    const int32_t first     = coat ? m_firstIndex : m_giftFirst;
    const int32_t selection = coat ? m_selection : m_giftSelection;
    SetLabel("WearCurrentPage", std::to_string(page));
    ShowPageLabels(page, count);
    UnselectSlots();
    if (selection >= first && selection < first + SLOTS) {
        SelectButton(CabinetSlot("CabinetButton", selection % SLOTS), true);
    }
}

void CHouseCabinetDlg::OnCabinetButtonClick(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    const bool   coat  = IsCoatTab();
    const size_t index = static_cast<size_t>(m_firstIndex + slot);
    // A slot past the list holds nothing to choose.
    if (coat && index >= m_shownList.size()) {
        return;
    }
    const int32_t giftIndex = (m_giftPage - 1) * SLOTS + slot;
    if (!coat && IsGiftTab() && static_cast<size_t>(giftIndex) >= m_giftList.size()) {
        return;
    }
    if (coat) {
        EnableControl("DeleteCostume", true);
    }
    for (int32_t i = 0; i < SLOTS; ++i) {
        SelectButton(CabinetSlot("CabinetButton", i), i == slot);
    }
    if (index < m_shownList.size()) {
        m_selectedCode = m_shownList[index].code;  // the wardrobe's list, on either tab
    }
    if (coat) {
        m_selection = (m_currentPage - 1) * SLOTS + slot;
    } else if (IsGiftTab()) {
        m_giftSelection = giftIndex;
    }
}
