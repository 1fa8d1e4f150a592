/*
 * Lists several items as rows that can be ticked and repriced, shows what they cost and what money
 * would be left, and buys the ticked ones. The rows live in m_rows; a fixed set of ROW_GROUPS
 * control groups shows a window onto them, so each handler turns its group n into row scroll
 * position + n. OnOk gathers the chosen option ids in m_chosenIds, and Buy sends them in one
 * message when the player pays, or as a chain of single bills when a friend does. OnMsg takes the
 * answers; a friend's bill that is accepted sets off the next one.
 */
#include "dialog/shop/ShopBuyAllDlg.h"

#include <algorithm>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/shop/ShopHost.h"
#include "dialog/shop/ShopResultTexts.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

// Delegates first, so m_pShop is set before any row is added.
CShopBuyAllDlg::CShopBuyAllDlg(const CSetInfo*                            triedSet,
                               const std::array<const CItemInfo*, TRIED>& tried, IShopHost* shop)
    : CShopBuyAllDlg(shop) {
    m_pPack = triedSet;
    for (const CItemInfo* const item : tried) {
        AddRow(item);
    }
}

CShopBuyAllDlg::CShopBuyAllDlg(IShopHost* shop) {
    m_pShop = shop;
}

void CShopBuyAllDlg::AddRow(const CItemInfo* item) {
    if (item == nullptr) {
        return;
    }
    // An item that is null or priced in another currency makes no row, so a row's index need not
    // match the item's place in the source list.
    if (std::optional<CPlayerInfoPage> row = CPlayerInfoPage::FromItem(*item)) {
        m_rows.push_back(std::move(*row));
    }
}

const char* CShopBuyAllDlg::NoChoiceText() {
    return "请选择至少一件商品";
}

const char* CShopBuyAllDlg::FullPriceQuestion() {
    return "您装备有打折卡或者免费卡，全身购买将无法使用这些道具，确定按原价购买吗？";
}

void CShopBuyAllDlg::Create() {
    if (!LoadLayout(LayoutFile())) {
        MarkClosed();
        return;
    }
    InitMoneyLabels();
    const bool bag = IsBag();
    FindBagControls();
    FindFriendList("ShoppingMap");
    ShoppingMap = m_friendMap;
    // The friend button and the name box start disabled, and the bag form hides them as well.
    Enable(FriendList, false);
    Show(FriendList, !bag);
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Enable(m_playerName, false);
    Show(m_playerName, !bag);
    // The friend window opens over the rows' lists: they close as it opens.
    BindClick(FriendList, [this] { HideRowLists(); });
    ok = FindClick("ok", &CShopBuyAllDlg::OnOk);
    FindPaymentChoice(!bag, 2);
    BindClick(payment, [this] { HideRowLists(); });
    Show(curpayment, !bag);
    if (payment_list != nullptr) {
        // The bag form has its own handler for the payment list, so just one of the two is bound.
        if (bag) {
            payment_list->m_onMemberClick.Add(
                NewDelegate(this, &CShopBuyAllDlg::OnPaymentSelectSimple));
        } else {
            payment_list->m_onMemberClick.Add(NewDelegate(this, &CShopBuyAllDlg::OnPaymentSelect));
        }
    }
    if (!bag) {
        Win_BG_PayWithoutRoll = Find("Win_BG_PayWithoutRoll");
        Show(Win_BG_PayWithoutRoll, true);
        Win_BG_PayWithRoll = Find("Win_BG_PayWithRoll");
        Show(Win_BG_PayWithRoll, false);
    }
    // The groups are found before the scroll bar is bound, since FillRows writes into their
    // controls.
    for (size_t n = 0; n < ROW_GROUPS; ++n) {
        FindRowGroup(n);
    }
    G_Total    = FindAs<Ctl2D::CCtlLabel>("G_Total");
    M_Total    = FindAs<Ctl2D::CCtlLabel>("M_Total");
    ItemScroll = FindAs<Ctl2D::CCtlScrollBar>("ItemScroll");
    if (ItemScroll != nullptr) {
        ItemScroll->SetLineStep(1);
        ItemScroll->m_onPosition.Add(NewDelegate(this, &CShopBuyAllDlg::FillRows));
        const auto rows = static_cast<int32_t>(m_rows.size());
        // At the last position the last group shows the last row: with 7 rows, position 7 -
        // ROW_GROUPS plus group ROW_GROUPS - 1 is row 6. Fewer than four rows leave nothing to
        // scroll.
        ItemScroll->SetRange(0, rows < 4 ? 0 : rows - static_cast<int32_t>(ROW_GROUPS));
    }
    UpdatePaymentButton();
    // Passes ItemScroll as the sender because FillRows ignores any other. Without a scroll bar
    // both are null and compare equal, so the first rows are still filled.
    FillRows(ItemScroll, 0);
    UpdateTotals();
    FillFriendList();
}

void CShopBuyAllDlg::FindRowGroup(size_t n) {
    RowGroup&         group = m_groups[n];
    const std::string index = std::to_string(n);
    group.WinItem           = Find(("WinItem" + index).c_str());
    // A group with no row behind it starts hidden.
    Show(group.WinItem, n < m_rows.size());
    if (IsBag()) {
        group.ItemShow = FindAs<Ctl2D::CCtlAvtShow>(("ItemShow" + index).c_str());
        if (group.ItemShow != nullptr) {
            group.ItemShow->SetViewMode(0);
            // Only previews that have a row at the start are registered.
            if (n < m_rows.size()) {
                m_previews.push_back(group.ItemShow);
            }
        }
    }
    group.ItemName = FindAs<Ctl2D::CCtlLabel>(("ItemName" + index).c_str());
    group.CurPrice = FindAs<Ctl2D::CCtlLabel>(("CurPrice" + index).c_str());
    group.select   = FindAs<Ctl2D::CCtl3StateButton>(("select" + index).c_str());
    if (group.select != nullptr) {
        // The lambda outlives this call, so it captures the control's pointer; OnSelect later
        // compares that pointer with each group's box.
        Ctl2D::CCtlEventSink* const box = group.select;
        BindClick(box, [this, box] { OnSelect(box); });
    }
    group.price = Find(("price" + index).c_str());
    // The group number is captured by value, so each button keeps its own.
    BindClick(group.price, [this, n] { OnRowPriceButton(n); });
    group.price_list = FindAs<Ctl2D::CCtlComboButton>(("price_list" + index).c_str());
    if (group.price_list != nullptr) {
        Show(group.price_list, false);
        group.price_list->m_onMemberClick.Add(NewDelegate(this, &CShopBuyAllDlg::OnRowPriceSelect));
    }
}

int32_t CShopBuyAllDlg::ScrollPosition() const {
    return ItemScroll != nullptr ? ItemScroll->GetPosition() : 0;
}

void CShopBuyAllDlg::FillRows(Ctl2D::CCtlEventSink* sender, int32_t position) {
    if (sender != ItemScroll) {
        return;
    }
    for (size_t n = 0; n < ROW_GROUPS; ++n) {
        const RowGroup& group = m_groups[n];
        // The sum is taken in 64 bits, so it cannot overflow, and a negative position is caught by
        // the test below.
        const int64_t   r     = int64_t{position} + static_cast<int64_t>(n);
        if (r < 0 || r >= static_cast<int64_t>(m_rows.size())) {
            Show(group.WinItem, false);
            continue;
        }
        CPlayerInfoPage& row = m_rows[static_cast<size_t>(r)];
        Show(group.WinItem, true);
        if (group.ItemShow != nullptr) {
            // The row's own item: the bag's list may hold items that made no row.
            group.ItemShow->ShowItem(row.itemCode, ShownMale() ? 1 : 0);
        }
        SetLabel(group.ItemName, row.name);
        // A repaired selection can change the row's price, so the totals are worked out again.
        if (row.RepairSelection()) {
            UpdateTotals();
        }
        const CPriceChoice* const chosen = row.Chosen();
        SetLabel(group.CurPrice, chosen != nullptr ? chosen->text : std::string());
        if (group.select != nullptr) {
            group.select->SetChecked(row.checked != 0);
        }
        if (group.price_list != nullptr) {
            const std::vector<Ctl2D::CCtlButton*>& items = group.price_list->GetItems();
            for (size_t k = 0; k < items.size() && k < row.choices.size(); ++k) {
                items[k]->SetText(row.choices[k].text);
            }
            // Entries past this row's choices may still hold the texts of the row the group showed
            // before, so the list is told to show only as many as there are choices.
            group.price_list->ShowItems(static_cast<uint32_t>(row.choices.size()));
        }
    }
}

void CShopBuyAllDlg::OnSelect(Ctl2D::CCtlEventSink* sender) {
    for (size_t n = 0; n < ROW_GROUPS; ++n) {
        const RowGroup& group = m_groups[n];
        if (group.select == nullptr || group.select != sender) {
            continue;
        }
        const int64_t r = int64_t{ScrollPosition()} + static_cast<int64_t>(n);
        if (r >= 0 && r < static_cast<int64_t>(m_rows.size())) {
            // The tick is stored in the row because the box is shared: after a scroll it stands
            // for another row. At position 2 the box of group 1 belongs to row 3.
            m_rows[static_cast<size_t>(r)].checked = group.select->IsChecked() ? 1 : 0;
        }
        UpdatePaymentButton();
        UpdateTotals();
        return;
    }
}

void CShopBuyAllDlg::OnRowPriceButton(size_t n) {
    // This row's list is toggled and then spared by HideRowLists, while the other lists and the
    // friend and payment windows close, so one list at most stays open.
    Toggle(m_groups[n].price_list);
    HideRowLists(n);
    Untick(payment);
    Show(Friend, false);
    Show(ShoppingMap, false);
    Show(payment_list, false);
    if (m_nPayKind == PAY_FRIEND) {
        EnableNameBox(true);
    }
}

void CShopBuyAllDlg::HideRowLists(size_t except) {
    for (size_t n = 0; n < ROW_GROUPS; ++n) {
        // A value that matches no group closes them all.
        if (n != except) {
            Show(m_groups[n].price_list, false);
        }
    }
}

void CShopBuyAllDlg::OnRowPriceSelect(Ctl2D::CCtlEventSink* sender, int32_t index) {
    for (size_t n = 0; n < ROW_GROUPS; ++n) {
        RowGroup& group = m_groups[n];
        if (group.price_list == nullptr || group.price_list != sender) {
            continue;
        }
        // An index the list does not have changes nothing and leaves the list open.
        if (index < 0 || static_cast<size_t>(index) >= group.price_list->GetItems().size()) {
            return;
        }
        const int64_t r = int64_t{ScrollPosition()} + static_cast<int64_t>(n);
        if (r >= 0 && r < static_cast<int64_t>(m_rows.size())) {
            CPlayerInfoPage& row = m_rows[static_cast<size_t>(r)];
            // Choose falls back to the first choice when the row has fewer choices than the list
            // has entries, so the label is set from Chosen and not from the index.
            row.Choose(static_cast<size_t>(index));
            const CPriceChoice* const chosen = row.Chosen();
            SetLabel(group.CurPrice, chosen != nullptr ? chosen->text : std::string());
            UpdateTotals();
        }
        // Closes the list even when no row stands behind the group.
        Show(group.price_list, false);
        return;
    }
}

void CShopBuyAllDlg::OnPaymentSelect(Ctl2D::CCtlEventSink* /*sender*/, int32_t row) {
    ApplyPaymentRow(row);
}

void CShopBuyAllDlg::UpdatePaymentButton() {
    // One ticked row outside M coins is enough to take the payment choice away. Unticked rows do
    // not count, and with nothing ticked the choice is offered.
    const bool notM = std::any_of(m_rows.begin(), m_rows.end(), [](const CPlayerInfoPage& row) {
        return row.checked != 0 && row.currency != CURRENCY_M;
    });
    if (!notM) {
        Show(payment, !IsBag());
        return;
    }
    // The shown flag limits the reset to the moment the button goes away; later calls find it
    // hidden and leave the payment alone. Going back to PAY_SELF matters because OnOk and Buy act
    // on m_nPayKind, which could otherwise still name a friend.
    if (payment != nullptr && payment->IsShownFlag()) {
        Show(payment, false);
        Show(Friend, false);
        Show(ShoppingMap, false);
        OnPaymentSelect(nullptr, PAY_SELF);
    }
}

CShopBuyAllDlg::Money CShopBuyAllDlg::PlayerMoney() {
    const CPlayerInfo* const me = LocalPlayerRecord();
    // Without a local player record the money is a default Money.
    return me != nullptr ? Money{me->gMoney, me->mMoney} : Money{};
}

// Takes what would be left and what is spent as separate values. The amount left goes below zero
// when the ticked rows cost more than the player has. Each is clamped on its own, as the labels
// are given 32-bit numbers.
void CShopBuyAllDlg::ShowMoneyLeft(int64_t g, int64_t m, int64_t gTotal, int64_t mTotal) {
    if (M_count != nullptr) {
        M_count->SetNumber(ClampToLabel(m));
    }
    if (G_count != nullptr) {
        G_count->SetNumber(ClampToLabel(g));
    }
    if (M_Total != nullptr) {
        M_Total->SetNumber(ClampToLabel(mTotal));
    }
    if (G_Total != nullptr) {
        G_Total->SetNumber(ClampToLabel(gTotal));
    }
}

void CShopBuyAllDlg::UpdateTotals() {
    const Money         money  = PlayerMoney();
    // Summed afresh from the rows each time, so no running total has to follow the ticks, choices
    // and repairs.
    const CheckedTotals totals = SumCheckedRows(m_rows);
    ShowMoneyLeft(money.g - totals.g, money.m - totals.m, totals.g, totals.m);
}

void CShopBuyAllDlg::OnOk() {
    // Emptied first, so a second OK after a declined question does not add to the earlier list.
    m_chosenIds.clear();
    for (CPlayerInfoPage& row : m_rows) {
        // A row that is ticked but has no price choices is left out.
        const CPriceChoice* const chosen = row.checked != 0 ? row.Chosen() : nullptr;
        if (chosen != nullptr) {
            m_chosenIds.push_back(chosen->optionId);
        }
    }
    if (m_chosenIds.empty()) {
        Box(1, NoChoiceText());
        return;
    }
    const float factor = m_pShop != nullptr ? m_pShop->GetDiscountFactor() : 10.0f;
    // 10.0f stands for no discount here, as the value used without a shop shows. A friend's
    // payment skips the question too.
    if (m_nPayKind != PAY_SELF || factor == 10.0f) {
        Buy();
        return;
    }
    // A discount card or a free card does not reach a list purchase.
    Ask(6, Gbk(FullPriceQuestion()), [this](int32_t answer) { OnDiscountConfirm(answer); });
}

void CShopBuyAllDlg::OnDiscountConfirm(int32_t answer) {
    // Only the answer 3 goes on to buy; any other sends nothing and leaves the dialog open.
    if (answer == 3) {
        Buy();
    }
}

void CShopBuyAllDlg::OnMsg(CMsg* msg) {
    // After this filter only two messages remain: the answer for a whole list and the answer for a
    // single bill.
    if (!TakesResult(msg, {MSG_SHOP_BILLED, MSG_BAG_BOUGHT})) {
        return;
    }
    if (msg->GetID() == MSG_BAG_BOUGHT) {
        OnBuyResult(*msg);
    } else {
        OnBillResult(*msg);
    }
}

void CShopBuyAllDlg::Buy() {
    if (m_chosenIds.empty()) {
        return;
    }
    if (m_nPayKind == PAY_SELF) {
        CMsg          msg(MSG_BAG_BUY);
        // The count goes first and the ids follow, four bytes each: three chosen rows make 16
        // bytes.
        const int32_t count = static_cast<int32_t>(m_chosenIds.size());
        msg.WriteData(&count, sizeof count);
        for (const int32_t id : m_chosenIds) {
            msg.WriteData(&id, sizeof id);
        }
        LockScreen();
        SendGuarded(msg);
    } else if (m_nPayKind == PAY_FRIEND) {
        // Both counters restart, so each attempt begins with the first id. Only that bill is sent
        // here; OnBillResult sends the others one by one.
        m_sendIndex = 0;
        m_accepted  = 0;
        LockScreen();
        SendBill(m_chosenIds[m_sendIndex]);
    }
}

// Results

void CShopBuyAllDlg::OnBuyResult(CMsg& msg) {
    ReadListPurchase(msg, false);
}

void CShopBuyAllDlg::ReadListPurchase(CMsg& msg, bool bag) {
    int32_t result = 0;
    int32_t fame   = 0;
    msg.ReadData(&result, sizeof result);
    // The fame value is read only for a success. Reading it after a refusal could run past the end
    // and make a valid refusal look short.
    if (result == 0) {
        msg.ReadData(&fame, sizeof fame);
    }
    // A short message is dropped before ResultTaken, so it does not count as the awaited answer.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the list purchase result %u is short; ignored", msg.GetID());
        return;
    }
    ResultTaken();
    UnlockScreen();
    if (result != 0) {
        const ShopOutcome outcome = shopresult::Purchase(ShopPurchaseReply::ListBuy, result, 0);
        Notice(outcome.box, outcome.text);
        Close();
        return;
    }
    PlayPurchaseSound();
    std::string text = Gbk("购买成功 请去我的小屋查收");
    // The bag form adds the fame text only from 1 upwards, the other form for any value but 0.
    if (bag ? fame >= 1 : fame != 0) {
        text += shopresult::FameSuffix(fame);
    }
    Notice(1, text);
    // The bag is emptied only here, after a success, so a refused purchase keeps its contents.
    if (bag && m_pShop != nullptr) {
        m_pShop->EmptyShoppingBag();
    }
    SendPurchaseRefresh();
    Close();
}

void CShopBuyAllDlg::OnBillResult(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the list bill result %u is short; ignored", msg.GetID());
        return;
    }
    ResultTaken();
    // Moves on to the next id before the result is looked at; from here m_sendIndex names the bill
    // still to send.
    ++m_sendIndex;
    // A refusal ends the chain. If the third of five bills is refused, m_accepted is 2 and the
    // notice tells of the two that went through; if the first is refused, it gives the reason
    // instead.
    if (result != 0) {
        Notice(1,
               m_accepted != 0 ? shopresult::ChainStopped(m_accepted) : shopresult::Bill(result));
        Close();
        return;
    }
    ++m_accepted;
    if (m_sendIndex < m_chosenIds.size()) {
        // The password, if any, was given for the first bill: the rest follow without it.
        SendFollowUp(MakeBill(m_chosenIds[m_sendIndex]));
        // Still awaiting a result means the follow-up went out, and its answer comes back through
        // OnMsg. Otherwise the chain ends here with the number accepted so far.
        if (AwaitsResult()) {
            return;
        }
        MRV_LOG_WARNING("the list's bill %u could not follow; the list stops", m_sendIndex);
        Notice(1, shopresult::ChainStopped(m_accepted));
        Close();
        return;
    }
    // Reached only when each bill was accepted.
    Notice(1, shopresult::Bill(0));
    Close();
}
