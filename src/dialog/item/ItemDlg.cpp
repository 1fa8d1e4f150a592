// The inventory's frame: its layout, the item lists rebuilt from the owned-item list, the item
// pages and tabs, the detail panel and the replies the frame reads. The owned-item list reads
// 7001 and 7018 before the dialog does and asks for every further page itself; the dialog
// never sends a page request, or each page would be asked for twice.

#include "dialog/item/ItemDlg.h"

#include <algorithm>
#include <cstdlib>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/item/ItemDlg_Tables.h"
#include "gamedata/DialogTexts.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/HonourTitle.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

using namespace itemdlg;

namespace {

// Keeps the inventory window in step with the owned items and the server's replies. A new bag list
// goes into m_sourceRows, RebuildShownList filters that by the chosen tab into m_rows, and
// FillItemPage draws the page of m_rows that starts at pageStart. Buttons and selections refer to
// m_rows, so a handler that changes it clears the slots and draws them again. Replies arrive
// through OnMsg, which hands each one to its reader; several readers also update the local
// player's record. Controls are reached through Find, so one that the layout lacks is skipped.
void SendEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

std::string Decimal(int32_t value) {
    return std::to_string(value);
}

// True when the code is any special item the local player wears.
bool IsWorn(const CPlayerInfo& player, int32_t code) {
    return std::find(std::begin(player.equippedByKind), std::end(player.equippedByKind), code) !=
           std::end(player.equippedByKind);
}

// The windows of the item actions, hidden and disabled until an item opens one.
constexpr const char* ACTION_WINDOWS[] = {"WinInvitation", "WinChooseChenghao", "WinBannerUse",
                                          "ReportListWin", "BannerObjList",     "WinRadarUse",
                                          "WinAvatarBag",  "NewYear_Change",    "Win_Marquee"};
// Looked up so the layout is checked whole; what they do belongs to the item actions.
constexpr const char* ACTION_CONTROLS[] = {"BirthDayCard2",
                                           "VevivSweetExp",
                                           "Win1",
                                           "Win2",
                                           "Win3",
                                           "Win4",
                                           "Win5",
                                           "Win6",
                                           "BannerCaption",
                                           "BannerReceiver",
                                           "BannerText",
                                           "BannerObj",
                                           "SendBanner",
                                           "CloseBanner",
                                           "RadarObj",
                                           "UseRadar",
                                           "CloseRadar",
                                           "ChooseChenghao",
                                           "CloseChenghao",
                                           "ChooseChenghaolist",
                                           "CloseInvitation",
                                           "InvitationTitle",
                                           "InvitationNumRest",
                                           "InvitationText",
                                           "InviteFriendList",
                                           "SendInvitation",
                                           "CloseInvitation1",
                                           "InviteAll",
                                           "Btn_CloseLottery",
                                           "Btn_BeginLottery",
                                           "AvatarChangeOk",
                                           "AvatarChangeEsc",
                                           "AvatarBagClose",
                                           "MarqueeOK",
                                           "MarqueeCancle",
                                           "Marqueel",
                                           "edit2",
                                           "edit3",
                                           "ConfirmChange",
                                           "ChangeClose"};
// The layout's tab controls. Their order carries no meaning, because SelectTab takes the item
// class from the value of the clicked control.
constexpr const char* ITEM_TABS[]   = {"funcprop", "pill", "garnish", "effectplayer", "actioncard"};
// One text for each of PrizeExplain1 to PrizeExplain3, picked by n - 1, so the array and that loop
// must keep the same length.
constexpr const char* PRIZE_TEXTS[] = {"所需福币1250", "所需福币2500", "所需福币5000"};

}  // namespace

// --- classes ------------------------------------------------------------------------------------

int32_t CItemDlg::ItemClassOf(int32_t code) {
    // The order of the tests matters, as the number ranges overlap the special cases. Pills and
    // special tools are asked for first, then 100986-100998 are garnish although they lie below
    // 200000. Of the rest, 150000 is a tool, 250000 garnish and 350000 CLASS_ALL. An item of
    // CLASS_ALL appears only on the tab that shows everything.
    if (code < 100000 || code > 1000000) {
        return CLASS_ALL;
    }
    if (g_pItemInfoMgr != nullptr && g_pItemInfoMgr->IsPill(code)) {
        return CLASS_PILL;
    }
    if (g_pItemInfoMgr != nullptr && g_pItemInfoMgr->IsSpecialTool(code)) {
        return CLASS_ACTION;
    }
    if (code >= 100986 && code <= 100998) {
        return CLASS_GARNISH;
    }
    if (code < 200000) {
        return CLASS_TOOL;
    }
    return code < 300000 ? CLASS_GARNISH : CLASS_ALL;
}

// --- life ---------------------------------------------------------------------------------------

CItemDlg::CItemDlg() {
    // The held use message gets its id once here, so code that fills it later need not set it.
    SetEffectFlags(true, true, true);
    m_heldUseMsg.ID(MSG_ITEM_USE);
}

// The expression picker is released while the dialog's layout still exists; the layout itself is
// closed only if it was created and the UI is still there.
CItemDlg::~CItemDlg() {
    ReleaseExpressionPicker();
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CItemDlg::Create() {
    LoadUIPictures(PICTURES, "inventory");
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    // Comes first because the rest of Create works on the views and labels that this looks up;
    // before it the view arrays hold nothing to load models into.
    CreateControls();
    const CPlayerInfo* const local        = LocalPlayerRecord();
    // Without a local player record the name is empty, and the request, the label and the edit box
    // all take the empty name.
    const std::string nickname     = local != nullptr ? std::string(TextOf(local->nickname)) : "";
    CMsg              request(MSG_PANEL_BACKGROUND_REQUEST);
    request << nickname;
    GameSend(request, 1);
    SetLabel("NickName", nickname);
    ShowBalances();
    if (auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find("edit1"))) {
        edit->GetTextEngine()->SetText(nickname.c_str());
        edit->Enable(false);
    }

    LoadGrowLotteryAwards();
    // The current pack is shared state. It points at the item pack only while the models load and
    // is then set back to the UI pack, so every model load belongs between the two calls.
    SetCurrentPack("Datas\\Daoju.bin");
    for (Ctl2D::CCtlAvtShow* const view : m_equipViews) {
        if (view != nullptr) {
            view->LoadModel("daoju.hrc", 1);
        }
    }
    for (Ctl2D::CCtlAvtShow* const view : m_slotViews) {
        if (view != nullptr) {
            view->LoadModel("daoju.hrc", 1);
        }
    }
    if (m_detailView != nullptr) {
        m_detailView->LoadModel("daoju.hrc", 1);
    }
    SetCurrentPack("Datas\\UI.bin");
    LabelCategories();
    FillFriendLists();

    m_page        = 1;
    m_selectedRow = -1;
    CountPages();
    SetLabel("ItemCurrentPage", Decimal(m_page));
    // Paging stays off until OnItemBagList has rows to page through and enables both buttons.
    EnableControl("ItemPageUp", false);
    EnableControl("ItemPageDown", false);
    // Both ends of a range are included. The map leads from an item code to its equipment
    // category, and OnPlayerRecord uses it to turn to the page where an item just used is now
    // worn.
    for (const CodeRange& r : EQUIPPED_SLOT_RANGES) {
        for (int32_t code = r.first; code <= r.last; ++code) {
            m_equipSlotMap[code] = r.category;
        }
    }
    // -1 means that no use is waiting for an answer.
    m_pendingUseCode = -1;
    m_pendingUseSlot = -1;
    m_lastBagSoundMs = ClockNowMs();
    ClearItemSlots();
    m_closed = 0;
    // The requests go out last, when controls, maps and page state are ready for the replies.
    OnShow();
}

// Looks up the layout's controls once, sets their starting state and binds the handlers. Names
// whose result is dropped are looked up so that Find caches them and logs the ones the layout
// lacks.
void CItemDlg::CreateControls() {
    Find("WinItemMain");
    Find("BirthDayCard");
    ShowControl("BirthDayCard", false);
    BindFeatureCancel(*this, "Close");
    // Close is bound by the shared helper and not through Find, so its name is entered by hand to
    // keep the record of looked-up names complete.
    m_lookedUp.insert("Close");
    for (const char* name : {"CharBackEquipped", "ListBackEquipped", "DeleteItem"}) {
        Find(name);
        EnableControl(name, false);
    }
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Find("ButtonCharBack"))) {
        button->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { TakeOffCharBack(); }));
    }
    if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Find("ButtonListBack"))) {
        button->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { TakeOffListBack(); }));
    }
    if (auto* const nick = Label("NickName")) {
        nick->SetTextColour(0xFFFFFFD5);
    }
    BindClick("SelMCard", &CItemDlg::SelectMCards);
    BindClick("SelPCard", &CItemDlg::SelectPCards);
    BindClick("CloseCard", &CItemDlg::CloseCards);
    BindClick("ItemEquippedPageUp", &CItemDlg::EquippedPageUp);
    BindClick("ItemEquippedPageDown", &CItemDlg::EquippedPageDown);
    BindClick("ItemPageUp", &CItemDlg::ItemPageUp);
    BindClick("ItemPageDown", &CItemDlg::ItemPageDown);
    BindClick("MarqueeOK", &CItemDlg::OnNicknameOk);
    BindClick("MarqueeCancle", &CItemDlg::CloseNicknamePanel);
    BindClick("ChooseChenghao", &CItemDlg::OnChooseTitle);
    BindClick("CloseChenghao", &CItemDlg::OnCloseTitleList);
    for (const char* name : {"MotionCard", "PreCard", "CloseCard", "Win_GrowLottery"}) {
        Find(name);
        ShowControl(name, false);
    }
    for (const char* name :
         {"ItemEquippedCurrentPage", "ItemEquippedTotalPage", "BuyItemSlot", "ItemCurrentPage",
          "ItemTotalPage", "MoneyGPic", "MoneyMPic", "ItemAmount", "ItemName", "LimitLevel",
          "LimitTime", "ItemDesc", "Money_G", "Money_M", "Money_P", "Money_J", "edit1"}) {
        Find(name);
    }
    SetLabel("ItemEquippedCurrentPage", "1");
    SetLabel("ItemEquippedTotalPage", Decimal(m_equipPages));
    m_detailView = View("ItemSel");
    // Control names count from 1 and arrays from 0, hence i = n - 1. The handlers capture n by
    // value, as the loop variable is gone when they run.
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        const size_t i = static_cast<size_t>(n - 1);
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(FindN("ItemEquippedCate", n))) {
            label->SetTextColour(0xFF0B527B);
        }
        m_equipViews[i] = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindN("ItemEquipped", n));
        m_slotViews[i]  = dynamic_cast<Ctl2D::CCtlAvtShow*>(FindN("CabinetItem", n));
        for (Ctl2D::CCtlAvtShow* const view : {m_equipViews[i], m_slotViews[i]}) {
            if (view != nullptr) {
                view->SetViewMode(0);
                // The views only show the item; clicks, double clicks and hovering are bound to
                // the buttons of the same number.
                view->Enable(false);
            }
        }
        FindN("EquipFlagBack", n);
        if (auto* const row = dynamic_cast<Ctl2D::CCtlButton*>(FindN("ItemEquippedButton", n))) {
            row->Enable(false);
            // TakeOffRow counts rows from 0, while SelectSlot and the cabinet handlers below take
            // the button's number from 1.
            row->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, n](Ctl2D::CCtlEventSink*, int32_t) { TakeOffRow(n - 1); }));
        }
        if (auto* const slot = dynamic_cast<Ctl2D::CCtlButton*>(FindN("CabinetButton", n))) {
            slot->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, n](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { SelectSlot(n); }));
            slot->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, n](Ctl2D::CCtlEventSink*, int32_t) { OnCabinetDoubleClick(n); }));
            slot->m_onHover.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, n](Ctl2D::CCtlEventSink*, int32_t leaving) {
                    // The handler is also called when the pointer leaves, with a value other than
                    // 0; only entering counts as a hover.
                    if (leaving == 0) {
                        OnCabinetHover(n, ClockNowMs());
                    }
                }));
        }
    }
    for (const char* name : ITEM_TABS) {
        if (Ctl2D::CCtlEventSink* const tab = Find(name)) {
            // All tabs share one handler, which tells them apart by the sender.
            tab->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { SelectTab(sender); }));
        }
    }
    for (int32_t n = 1; n <= 3; ++n) {
        FindN("ConfirmChangeCheck", n);
        FindN("GetPrizeAvt", n);
        if (auto* const prize = dynamic_cast<Ctl2D::CCtlLabel*>(FindN("PrizeExplain", n))) {
            prize->SetText(Gbk(PRIZE_TEXTS[n - 1]));
            prize->Show(false);
        }
    }
    for (int32_t n = 1; n <= 10; ++n) {
        FindN("Avt_LotteryAward", n);
        FindN("Lab_LotteryAwardName", n);
    }
    for (int32_t n = 1; n <= 9; ++n) {
        for (const char* stem :
             {"AvatarCabinetButton", "AvatarCabinetWear", "AvatarEquipFlagBack", "AvatarEquipFlag",
              "AvatarExpireFlag", "AvatarExpireText", "AvatarTime"}) {
            FindN(stem, n);
        }
    }
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("AvatarBagScroll"))) {
        scroll->SetLineStep(1);
        // Nine rows to a page, matching the nine numbered avatar controls above and the rows - 9
        // limit in OnAvatarItemPage.
        scroll->SetPageSize(9);
    }
    CreateBannerControls();
    SetLabel("InvitationReceiver", Gbk("0 位好友"));
    for (const char* name : ACTION_CONTROLS) {
        Find(name);
    }
    // Hidden as well as disabled. The disabled state is also read later: OnAvatarItemPage takes a
    // disabled WinAvatarBag to mean that the bag is not open.
    for (const char* name : ACTION_WINDOWS) {
        Find(name);
        ShowControl(name, false);
        EnableControl(name, false);
    }
    CreateInvitationControls();
    CreateManageControls();
    CreateLuckyBagControls();
}

// Sends the two list requests and shows the views again that OnHide hid. The rows themselves are
// drawn only when a bag list arrives.
void CItemDlg::OnShow() {
    const int32_t first = 0;
    CMsg          list(MSG_ITEM_LIST_NEXT);
    list.WriteData(&first, sizeof first);
    GameSend(list, 1);
    SendEmpty(MSG_ITEM_LIST_MORE);
    for (Ctl2D::CCtlAvtShow* const view : m_equipViews) {
        if (view != nullptr) {
            view->Show(true);
        }
    }
    for (Ctl2D::CCtlAvtShow* const view : m_slotViews) {
        if (view != nullptr) {
            view->Show(true);
        }
    }
    if (m_detailView != nullptr) {
        m_detailView->Show(true);
    }
}

// Equipment and slot views lose their effect and image before they are hidden, so no old item
// shows when OnShow brings them back; the detail view is only hidden.
void CItemDlg::OnHide() {
    for (auto* views : {&m_equipViews, &m_slotViews}) {
        for (Ctl2D::CCtlAvtShow* const view : *views) {
            if (view != nullptr) {
                view->HideEffect();
                view->SetItemImage("");
                view->Show(false);
            }
        }
    }
    if (m_detailView != nullptr) {
        m_detailView->Show(false);
    }
}

// --- controls -----------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CItemDlg::Find(const std::string& name) {
    // The name is noted whether or not the control exists. Only hits are cached, so a control
    // missed before the layout was built can still be found later.
    m_lookedUp.insert(name);
    if (const auto it = m_controls.find(name); it != m_controls.end()) {
        return it->second;
    }
    Ctl2D::CCtlEventSink* const control =
        UI() != nullptr ? UI()->FindControl(name) : nullptr;
    if (control == nullptr) {
        // The insert succeeds only the first time a name is missed, so a control used on every
        // redraw is logged once.
        if (m_missing.insert(name).second) {
            MRV_LOG_WARNING("the inventory's layout has no %s; skipped", name.c_str());
        }
        return nullptr;
    }
    m_controls[name] = control;
    return control;
}

// Joins stem and number: "CabinetItem" and 3 give "CabinetItem3".
Ctl2D::CCtlEventSink* CItemDlg::FindN(const char* stem, int32_t n) {
    return Find(stem + std::to_string(n));
}

// Gives null both for a missing control and for one of another type, so callers need a single
// check.
Ctl2D::CCtlLabel* CItemDlg::Label(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(Find(name));
}

Ctl2D::CCtlAvtShow* CItemDlg::View(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(Find(name));
}

// The action is a member function without arguments, called on this dialog. Handlers are added,
// not replaced, so binding the same control twice would run both.
void CItemDlg::BindClick(const std::string& name, void (CItemDlg::*action)()) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, action](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { (this->*action)(); }));
    }
}

void CItemDlg::SetLabel(const std::string& name, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = Label(name)) {
        label->SetText(text);
    }
}

void CItemDlg::ShowControl(const std::string& name, bool show) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Show(show);
    }
}

void CItemDlg::EnableControl(const std::string& name, bool enable) {
    if (Ctl2D::CCtlEventSink* const control = Find(name)) {
        control->Enable(enable);
    }
}

// Copies the four balances from the player's record. Without a record the labels keep what they
// show.
void CItemDlg::ShowBalances() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    SetLabel("Money_G", Decimal(local->gMoney));
    SetLabel("Money_M", Decimal(local->mMoney));
    SetLabel("Money_P", Decimal(local->pMoney));
    SetLabel("Money_J", Decimal(local->goldLeaves));
}

// --- messages -----------------------------------------------------------------------------------

void CItemDlg::OnMsg(CMsg* msg) {
    // Before its layout is built the readers still keep the lists; a missing control is
    // skipped.
    if (msg == nullptr) {
        // Returns before the message is touched, so the readers below can take a reference.
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_PLAYER_INFO:
            OnPlayerRecord(*msg);
            break;
        case MSG_ITEM_LIST_APPEND:
            OnItemBagList(*msg);
            break;
        case MSG_ITEM_LIST:
            OnAvatarItemPage(*msg);
            break;
        case MSG_ITEM_SOLD:
            OnItemSold(*msg);
            break;
        case MSG_ITEM_DISCARDED:
            OnDiscarded(*msg);
            break;
        case MSG_PANEL_BACKGROUND:
            OnBackgroundState(*msg);
            break;
        case MSG_FRIEND_LIST:
            FillFriendLists();  // the friend name list has read it
            break;
        case MSG_MAIL_SENT:
            OnInvitationMailResult(*msg);
            break;
        case MSG_RADAR_RESULT:
            OnRadarResult(*msg);
            break;
        case MSG_BANNER_QUEUE_POSITION:
            OnBannerQueue(*msg);
            break;
        case MSG_BANNER_SENT:
            OnBannerSent(*msg);
            break;
        // Three kinds of broadcast share one reader.
        case MSG_BANNER:
        case MSG_CALL:
        case MSG_VEVIV_CALL:
            OnBannerBroadcast(*msg);
            break;
        case MSG_STORAGE_EXPANDED:
            OnBuySpaceResult(*msg);
            break;
        case MSG_ITEM_SALE_PRICE:
            OnSalePrice(*msg);
            break;
        case MSG_CLOTHES_TRADED_IN:
            OnTradeInResult(*msg);
            break;
        case MSG_LUCKY_BAG_PRIZE:
            OnLuckyBagResult(*msg);
            break;
        case MSG_GROW_LOTTERY_RESULT:
            OnLotteryResult(*msg);
            break;
        case MSG_ITEM_USED:
            OnItemUsed(*msg);
            break;
        case MSG_TREASURE_BOX_OPENED:
            OnTreasureBox(*msg);
            break;
        case MSG_ATTRIBUTE_CARD_USED:
            OnAttributeCard(*msg);
            break;
        case MSG_SNOWFLAKE_EXCHANGED:
            OnSnowflakeExchanged(*msg);
            break;
        case MSG_RICE_BALL_EATEN:
            OnRiceBall(*msg);
            break;
        case MSG_ALCHEMY_MATERIAL_GAINED:
            OnAlchemyMaterial(*msg);
            break;
        case MSG_SPIRIT_LIMIT_CARD_USED:
            OnSpiritLimitCard(*msg);
            break;
        case MSG_STAR_SPIRIT_GAIN:
            OnSpiritCard(*msg);
            break;
        case MSG_EVENT_GIFT_GAINED:
            OnEventGift(*msg);
            break;
        case MSG_OWN_TITLE:
            OnTitleResult(*msg);
            break;
        default:
            break;
    }
}

void CItemDlg::OnItemBagList(CMsg& /*msg*/) {
    // The owned-item list has read it: a short one it refused changes nothing here either.
    if (g_pMyItemList == nullptr || !g_pMyItemList->IsLastAppendWhole()) {
        MRV_LOG_WARNING("the item bag list was not taken by the owned items; ignored");
        return;
    }
    // The player record may be missing. The source rows and the card counts are still built then;
    // only the steps that compare with worn items or write to the record are left out.
    CPlayerInfo* const local = LocalPlayerRecord();
    m_sourceRows.clear();
    // Emptied here as well because RebuildShownList returns at once when there are no source rows,
    // and the old rows would otherwise stay on show.
    m_rows.clear();
    m_mCardRows.clear();
    m_pCardRows.clear();
    m_weddingCards = m_birthdayCards = 0;
    for (const CMyItem& item : g_pMyItemList->GetLastAppended()) {
        const int32_t code = item.code;
        if (local != nullptr) {
            for (const int16_t kind : M_CARD_KINDS) {
                if (local->equippedByKind[kind] == code) {
                    m_mCardRows.push_back(item);
                    // One match is enough: the break keeps an item from being entered twice when
                    // several kinds hold the same code.
                    break;
                }
            }
            for (const int16_t kind : P_CARD_KINDS) {
                if (local->equippedByKind[kind] == code) {
                    m_pCardRows.push_back(item);
                    break;
                }
            }
        }
        // Only these code ranges enter the cabinet, ends included. An item with code 650000 falls
        // in the gap between the first two and is not shown, though the worn-card lists above may
        // still take it.
        if ((code >= 100000 && code <= 600000) || (code >= 699999 && code <= 999999) ||
            (code >= 1120000 && code <= 1129999)) {
            m_sourceRows.push_back(item);
        }
        if (code == 100985) {
            if (local != nullptr) {
                // For this item the list's own mark tells whether it is worn. The flag and the
                // code are written together, so a mark of 0 clears both, and only a worn one joins
                // the P cards.
                local->specialWearFlag = item.markB;
                local->specialWearCode = item.markB == 0 ? 0 : code;
            }
            if (item.markB == 0) {
                continue;
            }
            m_pCardRows.push_back(item);
        }
        if (code == 100052) {
            // Counts are added up, as the same card may lie in several slots; both sums started
            // from 0 above.
            m_weddingCards += static_cast<uint16_t>(item.count);
        } else if (code == 100725) {
            m_birthdayCards += static_cast<uint16_t>(item.count);
        }
    }
    // Filtering comes first, then the slots are emptied, then the current page is drawn:
    // FillItemPage only switches slots on and relies on an empty page.
    RebuildShownList();
    FillEquipped();
    ClearItemSlots();
    FillItemPageIfAny();
    EnableControl("ItemPageUp", true);
    EnableControl("ItemPageDown", true);
}

void CItemDlg::OnAvatarItemPage(CMsg& msg) {
    int32_t count = 0;
    uint8_t reset = 0;
    msg.ReadData(&count, sizeof count);
    msg.ReadData(&reset, sizeof reset);
    // The two values are read to make sure the message is whole; the rows come from the owned-item
    // list, which has already taken them.
    if (msg.IsBad() || g_pMyItemList == nullptr) {
        return;
    }
    // The owned-item list keeps every page (and starts over on a reset); the bag is its
    // avatar items.
    m_bagRows.clear();
    for (const CMyItem& item : g_pMyItemList->items) {
        // Avatar items are known by their shared slot number, not by their code.
        if (item.slotNo == AVATAR_SLOT) {
            m_bagRows.push_back(item);
        }
    }
    Ctl2D::CCtlEventSink* const bag = Find("WinAvatarBag");
    // With the bag window closed the rows are kept but nothing is drawn.
    if (bag == nullptr || bag->IsDisabled() ||
        m_bagScroll >= static_cast<int32_t>(m_bagRows.size())) {
        return;
    }
    auto* const   scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("AvatarBagScroll"));
    const int32_t rows   = static_cast<int32_t>(m_bagRows.size());
    if (rows < 10) {
        m_bagScroll = 0;
        if (scroll != nullptr) {
            scroll->SetRange(0, 0);
        }
    } else {
        // The scroll position is the index of the first visible row. With 12 rows it may run from
        // 0 to 3, and at 3 the nine places show rows 3 to 11. With fewer than 10 rows there is
        // nothing to scroll.
        m_bagScroll = std::clamp(m_bagScroll, 0, rows - 9);
        if (scroll != nullptr) {
            scroll->SetRange(0, rows - 9);
            scroll->SetPosition(m_bagScroll);
        }
    }
    DrawAvatarBagPage();
}

void CItemDlg::OnPlayerRecord(CMsg& msg) {
    // Starts at -1, so only a value really read as 0 counts as success.
    int32_t result = -1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        return;
    }
    if (result == 0 && LocalPlayerRecord() != nullptr) {
        if (m_pendingUseCode != -1) {
            const auto    it    = m_equipSlotMap.find(m_pendingUseCode);
            const int32_t index = it != m_equipSlotMap.end() ? it->second : -1;
            // The page turns only when the category is valid and lies outside the rows now shown.
            // A code without a category gives -1 and leaves the page alone.
            if (index >= 0 && index < EQUIP_CATEGORIES &&
                (index < m_equipFirst || index >= m_equipFirst + ITEM_PAGE_ROWS)) {
                // The integer division rounds down to the first row of a page: index 2 *
                // ITEM_PAGE_ROWS gives that same first row and page 3.
                m_equipFirst = index / ITEM_PAGE_ROWS * ITEM_PAGE_ROWS;
                m_equipPage  = m_equipFirst / ITEM_PAGE_ROWS + 1;
                SetLabel("ItemEquippedCurrentPage", Decimal(m_equipPage));
                FillEquipped();
            }
            // Cleared even when no page was turned, so a later player record does not move the
            // page for an old use.
            m_pendingUseCode = -1;
        }
        FillEquipped();
        ClearItemSlots();
        RebuildShownList();
        FillItemPageIfAny();
    }
    // The G balance is refreshed for a failed result too, as long as the message was whole.
    if (const CPlayerInfo* const local = LocalPlayerRecord()) {
        SetLabel("Money_G", Decimal(local->gMoney));
    }
}

void CItemDlg::OnItemSold(CMsg& msg) {
    uint16_t slot   = 0;
    // Nothing is removed until the server confirms: a short message or a result other than 0
    // leaves lists, record and money as they were.
    int32_t  result = -1;
    msg.ReadData(&slot, sizeof slot);
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    // Matched by slot and not by code, since several slots may hold the same item.
    const auto bySlot = [slot](const CMyItem& item) { return item.slotNo == slot; };
    if (const auto it = std::find_if(m_rows.begin(), m_rows.end(), bySlot); it != m_rows.end()) {
        m_rows.erase(it);
    }
    // The source keeps it otherwise, and the next tab would bring the sold item back.
    if (const auto it = std::find_if(m_sourceRows.begin(), m_sourceRows.end(), bySlot);
        it != m_sourceRows.end()) {
        m_sourceRows.erase(it);
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        // A quick-use place that pointed at the sold slot is emptied, or it would still offer an
        // item that is gone.
        for (UseSlot& use : local->useSlots) {
            if (use.position == static_cast<int16_t>(slot)) {
                use.position = -1;
                use.code     = ITEM_CODE_EMPTY;
            }
        }
        // Special items are worn under their slot number.
        if (slot < PLAYER_ITEM_KINDS) {
            local->equippedByKind[slot] = ITEM_CODE_EMPTY;
        }
        local->gMoney = AddMoney(local->gMoney, m_salePrice);  // the price came from outside
        SetLabel("Money_G", Decimal(local->gMoney));
    }
    // Reset once credited, so the price cannot be added again by a later reply.
    m_salePrice = 0;
    // The list is shorter now, and a selection beyond its end would point at no row.
    if (m_selectedRow >= static_cast<int32_t>(m_rows.size())) {
        m_selectedRow = -1;
    }
    ClearDetail();
    ClearItemSlots();
    FillItemPageIfAny();
}

void CItemDlg::OnDiscarded(CMsg& msg) {
    // Starts at 1, so the reply has to say 0 for the discard to count.
    uint8_t result = 1;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    // The discarded row is not taken out here; the list is asked for again and the rows change
    // when it arrives.
    SendEmpty(MSG_ITEM_LIST_MORE);
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(FindN("CabinetButton", n))) {
            button->SetPressed(false);
        }
    }
    EnableControl("DeleteItem", false);
    m_selectedRow = -1;
}

void CItemDlg::OnBackgroundState(CMsg& msg) {
    int32_t value = 0;
    msg.ReadData(&value, sizeof value);
    CPlayerInfo* const local = LocalPlayerRecord();
    if (msg.IsBad() || local == nullptr) {
        return;
    }
    // Both 0 and -1 mean that no background is worn.
    const bool worn             = value != 0 && value != -1;
    local->specialStateFlag     = worn ? 1 : 0;
    local->specialStateValue    = worn ? value : 0;
    // The background belongs to the last equipment category. Its worn kind is updated along with
    // the flag and value, so everything that looks at equippedByKind agrees with them.
    const int16_t kind          = CATEGORY_WORN_KIND[EQUIP_CATEGORIES - 1];
    local->equippedByKind[kind] = worn ? value : ITEM_CODE_EMPTY;
}

// --- lists and pages ----------------------------------------------------------------------------

void CItemDlg::RebuildShownList() {
    // An empty source leaves everything as it is, m_rows included, so callers that need an empty
    // list clear m_rows themselves.
    if (m_sourceRows.empty()) {
        return;
    }
    SetLabel("ItemCurrentPage", Decimal(m_page));
    ClearDetail();
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(FindN("CabinetButton", n))) {
            button->SetPressed(false);
        }
    }
    m_rows.clear();
    ClearItemSlots();
    for (const CMyItem& item : m_sourceRows) {
        // The tab for everything takes each row; the others take only rows of their own class, as
        // ItemClassOf judges it. The order of the source is kept.
        if (m_tabClass == CLASS_ALL || ItemClassOf(item.code) == m_tabClass) {
            m_rows.push_back(item);
        }
    }
    // Has to follow the filter, because the count falls back on m_rows while the bag's size is
    // unknown.
    CountPages();
}

void CItemDlg::CountPages() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const int32_t            slots = local != nullptr ? local->bagSlots : 0;
    // The pages are the bag's; until the server has told its size they are the rows'.
    const int32_t places = slots > 0 ? slots : static_cast<int32_t>(m_rows.size());
    // With as many places as a page has rows the result is 1, with one more it is 2. The lower
    // limit keeps the label at 1 or above whatever the bag's size.
    m_totalPages         = std::max(1, (places - 1) / ITEM_PAGE_ROWS + 1);
    SetLabel("ItemTotalPage", Decimal(m_totalPages));
}

// Brings every slot to its empty state: button off, view cleared, worn mark hidden. It does not
// touch m_rows or the selection, so a page can be redrawn without losing either.
void CItemDlg::ClearItemSlots() {
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        EnableControl("CabinetButton" + Decimal(n), false);
        ClearView(m_slotViews[static_cast<size_t>(n - 1)]);
        ShowControl("EquipFlagBack" + Decimal(n), false);
    }
}

// Both money pictures are hidden here, so SelectSlot only has to show the one it needs.
void CItemDlg::ClearDetail() {
    ShowControl("MoneyGPic", false);
    ShowControl("MoneyMPic", false);
    for (const char* name : {"ItemAmount", "ItemName", "LimitLevel", "LimitTime", "ItemDesc"}) {
        SetLabel(name, "");
    }
    ClearView(m_detailView);
}

void CItemDlg::FillItemPageIfAny() {
    // Pages follow the bag's size, so a page can lie wholly behind the last row. It is then left
    // as ClearItemSlots made it, with every button off.
    if (pageStart < static_cast<int32_t>(m_rows.size())) {
        FillItemPage();
    }
}

void CItemDlg::FillItemPage() {
    const int32_t size = static_cast<int32_t>(m_rows.size());
    if (pageStart < 0 || pageStart >= size) {
        return;
    }
    // The last page may be short: with three rows left only three slots are filled, and the others
    // stay disabled.
    const int32_t      rows  = std::min(ITEM_PAGE_ROWS, size - pageStart);
    const CPlayerInfo* local = LocalPlayerRecord();
    for (int32_t slot = 0; slot < rows; ++slot) {
        const CMyItem& row = m_rows[static_cast<size_t>(pageStart + slot)];
        // A row without an item keeps its place on the page, but its button stays disabled.
        if (row.code == NO_SELECTION) {
            continue;
        }
        EnableControl("CabinetButton" + Decimal(slot + 1), true);
        DrawSlot(slot, row.code);
        if (local != nullptr && IsWorn(*local, row.code)) {
            ShowControl("EquipFlagBack" + Decimal(slot + 1), true);
        }
    }
}

// The index is 64 bits wide, so pageStart plus a button number cannot overflow before the test.
// The pointer leads into m_rows and is good only until that list changes.
const CMyItem* CItemDlg::RowAt(int64_t index) const {
    if (index < 0 || index >= static_cast<int64_t>(m_rows.size())) {
        return nullptr;
    }
    return &m_rows[static_cast<size_t>(index)];
}

void CItemDlg::MarkSelection() {
    for (int32_t n = 1; n <= ITEM_PAGE_ROWS; ++n) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(FindN("CabinetButton", n))) {
            // The selection is an index into m_rows, not a button number, so turning the page
            // releases the button and turning back presses it again.
            button->SetPressed(m_selectedRow >= 0 && m_selectedRow == pageStart + n - 1);
        }
    }
}

void CItemDlg::SelectSlot(int32_t button) {
    // The row is fetched before the button number is tested; RowAt answers null for an index
    // outside the list, so the early lookup does no harm.
    const CMyItem* const row = RowAt(int64_t{pageStart} + button - 1);
    if (button < 1 || button > ITEM_PAGE_ROWS || row == nullptr) {
        return;  // a stale button of an emptied page
    }
    // Enabled for every item first; the title check below takes it back for title cards, so the
    // two steps must keep this order.
    EnableControl("DeleteItem", true);
    ClearDetail();
    m_selectedRow  = pageStart + button - 1;
    m_selectedCode = row->code;
    MarkSelection();
    if (CHonourTitle(LocalPlayerRecord(), row->code).FindTable() != nullptr) {
        EnableControl("DeleteItem", false);  // title cards are never discarded
    }
    DrawDetail(row->code);
    // Currency 1 shows the M picture and 0 the G picture. A higher value shows neither, as
    // ClearDetail has already hidden both.
    ShowControl(row->currency == 1 ? "MoneyMPic" : "MoneyGPic", row->currency <= 1);
    SetLabel("ItemName", std::string(TextOf(row->name)));
    // Items marked as having no count keep the amount label empty, as ClearDetail left it.
    if (static_cast<uint16_t>(row->count) != NO_COUNT) {
        SetLabel("ItemAmount", "X" + Decimal(row->count));
    }
    SetLabel("LimitLevel", Gbk("等级限制：") + Decimal(row->levelLimit) + Gbk("级"));
    SetLabel("LimitTime", Gbk("到期时间：") + "\r\n" + std::string(TextOf(row->validity)));
    const std::string* const text =
        g_pItemInfoMgr != nullptr ? g_pItemInfoMgr->FindDescription(row->code) : nullptr;
    SetLabel("ItemDesc", text != nullptr ? *text : "");
}

void CItemDlg::ItemPageUp() {
    if (m_page <= 1) {
        return;
    }
    // Page number and start index move together, one page of rows at a time; changing only one
    // would show rows that do not belong to the number on the label.
    --m_page;
    pageStart -= ITEM_PAGE_ROWS;
    ClearItemSlots();
    FillItemPageIfAny();
    SetLabel("ItemCurrentPage", Decimal(m_page));
    // Drawing a page does not set the pressed state, so it is worked out again for the rows now
    // shown.
    MarkSelection();
}

void CItemDlg::ItemPageDown() {
    // The limit is the bag's page count, so the player can turn to pages that hold no item yet.
    if (m_page >= m_totalPages) {
        return;
    }
    ++m_page;
    pageStart += ITEM_PAGE_ROWS;
    ClearItemSlots();
    FillItemPageIfAny();
    SetLabel("ItemCurrentPage", Decimal(m_page));
    MarkSelection();
}

void CItemDlg::SelectTab(Ctl2D::CCtlEventSink* tab) {
    if (tab == nullptr) {
        return;
    }
    EnableControl("DeleteItem", false);
    for (const char* name : ITEM_TABS) {
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Find(name))) {
            button->SetPressed(button == tab);
        }
    }
    // The class number is the control's value in the layout; a value that is not a number gives 0.
    m_tabClass = std::atoi(tab->GetValue().c_str());
    ShowControl("BuyItemSlot", m_tabClass == CLASS_ALL);
    // The rows of the new tab are different ones, so the old page and selection would point at
    // unrelated items. They are reset before the rebuild, which writes the page label.
    m_page        = 1;
    pageStart     = 0;
    m_selectedRow = -1;
    RebuildShownList();
    // RebuildShownList leaves the old rows in place when the source is empty; without this the
    // previous tab's rows would be drawn.
    if (m_sourceRows.empty()) {
        m_rows.clear();
    }
    FillItemPage();
}

// No item opens the nickname change and no request carries a new name: its OK only checks what
// was typed.
void CItemDlg::OnNicknameOk() {
    // A missing edit box reads as empty text, which the check below reports as an empty nickname.
    const auto typedIn = [this](const char* name) -> std::string {
        const auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Find(name));
        return edit != nullptr ? std::string(edit->GetTextEngine()->GetText()) : std::string();
    };
    const std::string typed = typedIn("edit2");
    const std::string again = typedIn("edit3");
    if (UI() != nullptr && (typed.empty() || typed != again)) {
        UI()->OpenMessageBox(1, 0, 0, 0);
        UI()->SetMessageString(
            Gbk(typed.empty() ? "新昵称为空，请输入昵称" : "输入的两次新昵称不同，请重新输入"));
        return;
    }
    CloseNicknamePanel();
}

void CItemDlg::CloseNicknamePanel() {
    // The main window is enabled again along with hiding the panel, so the inventory can be used
    // once the panel is gone.
    EnableControl("WinItemMain", true);
    ShowControl("Win_Marquee", false);
}

void CItemDlg::OnCabinetDoubleClick(int32_t button) {
    const int32_t        slot = button - 1;
    // The double-clicked row is looked up from the page start, without regard to the row selected
    // by a single click.
    const CMyItem* const row  = RowAt(int64_t{pageStart} + slot);
    if (row == nullptr) {
        return;
    }
    // Stored before the question, so the slot is known whichever way the use goes on.
    m_useSlot = slot;
    const int32_t registered =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->m_coupleCertificateCode : 0;
    // A certificate other than the registered one is asked about before it is used. Without a
    // player manager the registered code counts as 0, so a certificate with any other code leads
    // to the question.
    if (IsCertificate(row->code) && row->code != registered) {
        AskCertificateFirst(slot);
        return;
    }
    UseItem(slot);
}
