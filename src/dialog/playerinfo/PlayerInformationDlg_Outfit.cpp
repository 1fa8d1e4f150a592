// The bag that buys what the viewed player wears: one row per worn catalogue item, three rows
// on screen over a scroll bar, a tick and a price choice per row, the totals with the bag
// discount the server announces (5024), and one guarded list purchase (5020) with its result
// (5021). The rows are rebuilt from the catalogue at every opening.

#include <cstdio>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "dialog/IUIHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "dialog/shop/ShopResultTexts.h"
#include "gamedata/CodeText.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"

namespace {

// The index handed to PlaySE when 5021 reports success; a refusal plays no sound in this handler.
constexpr int32_t BAG_BOUGHT_SOUND = 242;
// Counts GBK bytes, not characters: a Chinese character takes two, so 127 bytes hold at most 63 of
// them and one single-byte character.
constexpr size_t  BULLETIN_BYTES   = 127;

// 5021's refusals; any other code is "未知错误".
constexpr CodeText BAG_RESULTS[] = {
    {-1, "商品信息错误,请检查"},
    {-2, "密码错误 请检查"},
    {-3, "G币/M币/积分不足 请检查"},
    {-4, "空间不足 请检查"},
    {-5, "未知错误"},
    {-8, "不能购买异性服装 请检查"},
    {-13, "已经有这样的物品"},
    {-14, "道具个数达到上限，不能再购买"},
};

// A code missing from the table, such as 7, makes TextForCode return null, and the fallback gives
// it the same text as -5. The result is therefore never null and can go straight to a message box.
const char* BagResultText(int32_t code) {
    const char* const text = TextForCode(BAG_RESULTS, code);
    return text != nullptr ? text : "未知错误";
}

// Builds the name of a control in one screen group: Indexed("price", 2) gives "price2". The number
// is the group on screen, not the row in m_outfitRows; the scroll position links the two.
std::string Indexed(const char* prefix, size_t n) {
    return prefix + std::to_string(n);
}

}  // namespace

// Wires the bag's controls to their handlers and leaves the bag hidden and disabled. No row exists
// yet: OnBuyOtherEquipedClick builds the rows and only then shows the window.
void CPlayerInformationDlg::CreateOutfit() {
    if (Ctl2D::CCtlEventSink* const buy = C("BuyOtherEquipedButton")) {
        buy->m_onCommand.Add(NewDelegate(this, &CPlayerInformationDlg::OnBuyOtherEquipedClick));
    }
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("ItemScroll"))) {
        scroll->SetLineStep(1);
        // An empty range keeps the bar at the top until an opening knows how many rows there are
        // and sets the real one.
        scroll->SetRange(0, 0);
        scroll->m_onPosition.Add(NewDelegate(this, &CPlayerInformationDlg::FillOutfitRows));
    }
    // The panel buys for the player's own account: the payment choice stays hidden and inert.
    if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(Find("payment_list"))) {
        const char* const                      entries[] = {"自己支付", "好友支付"};
        const std::vector<Ctl2D::CCtlButton*>& items     = list->GetItems();
        // Stops at the shorter of the two lists, so a layout with fewer or more than two entries
        // is never indexed past its end.
        for (size_t i = 0; i < items.size() && i < std::size(entries); ++i) {
            items[i]->SetText(Gbk(entries[i]));
        }
        list->Show(false);
    }
    Bind("bagClose", &CPlayerInformationDlg::OnShoppingBagClose);
    Find("payment");
    Show("payment", false);
    Find("curpayment");
    SetText("curpayment", "自己支付");
    Show("curpayment", false);
    if (auto* const bulletin = dynamic_cast<Ctl2D::CCtlLabel*>(C("bulletin"))) {
        bulletin->SetLayoutMode(5);
    }
    Bind("ok", &CPlayerInformationDlg::OnBagOkClick);
    Bind("cancel", &CPlayerInformationDlg::OnShoppingBagClose);
    const CPlayerInfo* const me = LocalPlayerRecord();
    char                     money[32];
    // The longest 32-bit number has 11 characters with its sign, so it fits the buffer with its
    // suffix. A missing player record reads as 0. UpdateOutfitTotals later replaces both texts
    // with what would be left after the purchase.
    std::snprintf(money, sizeof money, "%d G", me != nullptr ? me->gMoney : 0);
    Find("G_count");
    SetText("G_count", money);
    std::snprintf(money, sizeof money, "%d M", me != nullptr ? me->mMoney : 0);
    Find("M_count");
    SetText("M_count", money);
    for (const char* name : {"G_Total", "M_Total", "lblDiscountG", "lblDiscountM"}) {
        Find(name);
    }
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        Find(Indexed("WinItem", n));
        Show(Indexed("WinItem", n), false);
        if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(Find(Indexed("ItemShow", n)))) {
            show->SetViewMode(0);
            show->Show(false);
        }
        Find(Indexed("ItemName", n));
        Find(Indexed("CurPrice", n));
        // A single click changes one row and a double click changes them all, so both events are
        // wired on the same box. A control of another type still gets the click handler but no
        // double click.
        if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(
                Bind(Indexed("select", n), &CPlayerInformationDlg::OnOutfitSelect))) {
            box->m_onDoubleClick.Add(NewDelegate(this, &CPlayerInformationDlg::OnOutfitSelectAll));
        }
        Bind(Indexed("price", n), &CPlayerInformationDlg::OnPriceClick);
        if (auto* const list =
                dynamic_cast<Ctl2D::CCtlComboButton*>(Find(Indexed("price_list", n)))) {
            list->Show(false);
            list->m_onMemberClick.Add(
                NewDelegate(this, &CPlayerInformationDlg::OnOutfitPriceSelect));
        }
    }
    Find("PlayerShoppingBag");
    Show("PlayerShoppingBag", false);
    Enable("PlayerShoppingBag", false);
}

// The index in m_outfitRows of the row drawn in group 0. Without a scroll bar the list counts as
// unscrolled.
int32_t CPlayerInformationDlg::OutfitFirstRow() const {
    const auto* const scroll = dynamic_cast<const Ctl2D::CCtlScrollBar*>(C("ItemScroll"));
    return scroll != nullptr ? scroll->GetPosition() : 0;
}

// Finds which screen group a clicked control belongs to by comparing it with the named control of
// each group. OUTFIT_GROUPS means no match, so callers must test for it before using the result as
// an index.
size_t CPlayerInformationDlg::OutfitGroupOf(const char*                 prefix,
                                            const Ctl2D::CCtlEventSink* sender) const {
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        // The null test matters because a control missing from the layout also looks up as null
        // and would otherwise match a null sender.
        if (sender != nullptr && C(Indexed(prefix, n)) == sender) {
            return n;
        }
    }
    return OUTFIT_GROUPS;
}

// Opens the bag in three steps: worn codes become catalogue records, records with prices become
// rows, and the scroll bar, rows and totals are then drawn from them. With an empty catalogue it
// opens with no rows.
void CPlayerInformationDlg::OnBuyOtherEquipedClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    // Outside the shop the catalogue may not be in yet: ask for it, and the rows fill once it
    // is (Update).
    if (g_pItemInfoMgr != nullptr && g_pItemInfoMgr->GetAllItems().empty() &&
        g_pItemInfoMgr->CheckItemCacheOnce()) {
        m_outfitAwaitsCatalogue = 1;
    }
    // The worn list holds plain pointers to records the catalogue owns, so it is emptied and
    // looked up afresh here, and emptied again on closing.
    m_outfitWorn.clear();
    m_outfitRows.clear();
    // An earlier opening may have left the button off because of an item of the other gender.
    Enable("ok", true);
    const CPlayerInfo* const me            = LocalPlayerRecord();
    // Any non-zero gender counts as male; zero, or no local record, counts as female.
    const uint8_t myGender      = me != nullptr && me->gender != 0 ? GENDER_MALE : GENDER_FEMALE;
    if (g_pItemInfoMgr != nullptr) {
        const auto& catalogue = g_pItemInfoMgr->GetAllItems();
        for (size_t slot = 0; slot < PLAYER_NAMED_SLOTS; ++slot) {
            const int32_t code = m_shownPlayer->worn[slot];
            if (code == ITEM_CODE_EMPTY) {
                continue;
            }
            for (const std::unique_ptr<CItemInfo>& record : catalogue) {
                if (record->code != code) {
                    continue;
                }
                // Clothes of the other gender cannot be bought: the bag shows them, unbuyable.
                if (record->gender != myGender && record->gender != GENDER_BOTH) {
                    // One such item turns the button off for the whole bag, whichever rows are
                    // ticked.
                    Enable("ok", false);
                }
                m_outfitWorn.push_back(record.get());
                break;
            }
        }
    }
    Show("PlayerShoppingBag", true);
    Enable("PlayerShoppingBag", true);
    for (const CItemInfo* const item : m_outfitWorn) {
        std::optional<CPlayerInfoPage> row = CPlayerInfoPage::FromItem(*item);
        // Items with nothing to choose from get no row, so an index in m_outfitRows need not match
        // the one in m_outfitWorn.
        if (row.has_value() && !row->choices.empty()) {
            m_outfitRows.push_back(std::move(*row));
        }
    }
    const auto rows = static_cast<int32_t>(m_outfitRows.size());
    if (auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(C("ItemScroll"))) {
        // The range is the last possible first row: with three groups, 5 rows give 5 - 3 = 2, so
        // the lowest position shows rows 2, 3 and 4. Three rows or fewer give 0 and do not scroll.
        scroll->SetRange(0, rows > static_cast<int32_t>(OUTFIT_GROUPS)
                                ? rows - static_cast<int32_t>(OUTFIT_GROUPS)
                                : 0);
        scroll->SetPosition(0);  // drawn from the first row below
    }
    // The bar is passed as the sender because FillOutfitRows ignores any other control.
    FillOutfitRows(C("ItemScroll"), 0);
    UpdateOutfitTotals();
    // The main window stays disabled while the bag is open; OnShoppingBagClose must enable it
    // again.
    Enable("WinPlayerInfo", false);
}

void CPlayerInformationDlg::OnShoppingBagClose(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_outfitAwaitsCatalogue = 0;
    m_outfitWorn.clear();
    m_outfitRows.clear();
    m_outfitChosenIds.clear();
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        Show(Indexed("price_list", n), false);
    }
    Show("PlayerShoppingBag", false);
    Enable("PlayerShoppingBag", false);
    Enable("WinPlayerInfo", true);
}

// Draws the groups from the given first row on. It is both the scroll bar's callback and a plain
// call after the rows change, so it takes the position as an argument and does not read the bar.
void CPlayerInformationDlg::FillOutfitRows(Ctl2D::CCtlEventSink* sender, int32_t position) {
    if (sender == nullptr || sender != C("ItemScroll")) {
        return;
    }
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        // Summed in 64 bits so that a large position cannot overflow. With 2 rows at position 0,
        // group 2 gets r = 2, which is past the end, and is hidden.
        const int64_t r = int64_t{position} + static_cast<int64_t>(n);
        if (r < 0 || r >= static_cast<int64_t>(m_outfitRows.size())) {
            Show(Indexed("WinItem", n), false);
            continue;
        }
        CPlayerInfoPage& row = m_outfitRows[static_cast<size_t>(r)];
        Show(Indexed("WinItem", n), true);
        if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(C(Indexed("ItemName", n)))) {
            name->SetText(row.name);
        }
        // Must run before Chosen is read below, so that the price label shows the repaired choice.
        // A changed choice also changes the sums, hence the new totals.
        if (row.RepairSelection()) {
            UpdateOutfitTotals();
        }
        const CPriceChoice* const chosen = row.Chosen();
        if (auto* const price = dynamic_cast<Ctl2D::CCtlLabel*>(C(Indexed("CurPrice", n)))) {
            price->SetText(chosen != nullptr ? chosen->text : std::string());
        }
        if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(C(Indexed("select", n)))) {
            box->SetChecked(row.checked != 0);
        }
        if (auto* const list = dynamic_cast<Ctl2D::CCtlComboButton*>(C(Indexed("price_list", n)))) {
            const std::vector<Ctl2D::CCtlButton*>& items = list->GetItems();
            for (size_t k = 0; k < items.size() && k < row.choices.size(); ++k) {
                items[k]->SetText(row.choices[k].text);
            }
            list->ShowItems(static_cast<uint32_t>(row.choices.size()));
        }
    }
}

// Recomputes the sums from the ticked rows and shows the money that would remain. Call it after
// any change to a tick, a price choice or the discount; it keeps no sums between calls.
void CPlayerInformationDlg::UpdateOutfitTotals() {
    const CPlayerInfo* const me     = LocalPlayerRecord();
    const int64_t            gMoney = me != nullptr ? me->gMoney : 0;
    const int64_t            mMoney = me != nullptr ? me->mMoney : 0;
    const CheckedTotals      totals =
        SumCheckedRows(m_outfitRows, m_bagDiscountKnown != 0 ? m_discount : 100);
    // The discount needs both its numbers: none until the server has named them.
    const bool discounted = m_bagDiscountKnown != 0 && totals.m >= m_discountThreshold;
    // The threshold is compared with the M total alone, but once it is reached both currencies use
    // their reduced sums.
    Show("lblDiscountG", discounted);
    Show("lblDiscountM", discounted);
    int64_t    gLeft  = gMoney - totals.g;
    int64_t    mLeft  = mMoney - totals.m;
    const auto number = [this](const char* name, int64_t value) {
        if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C(name))) {
            label->SetNumber(ClampToLabel(value));
        }
    };
    // For example, with 1000 M, a total of 600 and a reduced total of 540, M_count shows 460 in
    // place of 400, while M_Total still shows 600. A remainder may go negative; nothing here
    // blocks the purchase, and the server answers it with -3.
    if (discounted) {
        gLeft = gMoney - totals.gAtPercent;
        mLeft = mMoney - totals.mAtPercent;
        number("lblDiscountM", totals.mAtPercent);
        number("lblDiscountG", totals.gAtPercent);
    }
    number("M_Total", totals.m);
    number("G_Total", totals.g);
    number("M_count", mLeft);
    number("G_count", gLeft);
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        if (Ctl2D::CCtlEventSink* const box = C(Indexed("select", n))) {
            SetTip(box, IsChecked(Indexed("select", n)) ? "双击全部取消" : "双击全部选中");
        }
    }
}

void CPlayerInformationDlg::OnOutfitSelect(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const size_t n = OutfitGroupOf("select", sender);
    if (n == OUTFIT_GROUPS) {
        return;
    }
    // Group plus scroll position gives the row: group 1 at position 2 is row 3.
    const int64_t r = int64_t{OutfitFirstRow()} + static_cast<int64_t>(n);
    if (r >= 0 && r < static_cast<int64_t>(m_outfitRows.size())) {
        m_outfitRows[static_cast<size_t>(r)].checked = IsChecked(Indexed("select", n)) ? 1 : 0;
    }
    if (C("payment") != nullptr && C("payment")->IsShownFlag()) {
        Show("payment", false);
    }
    UpdateOutfitTotals();
}

// The clicked box decides for all rows, including those scrolled out of view: if it is ticked when
// the event arrives, every row is cleared, otherwise every row is ticked. The visible boxes are
// then redrawn from the rows.
void CPlayerInformationDlg::OnOutfitSelectAll(Ctl2D::CCtlEventSink* sender, int32_t) {
    const auto* const box   = dynamic_cast<const Ctl2D::CCtl3StateButton*>(sender);
    const uint8_t     ticks = box != nullptr && box->IsChecked() ? 0 : 1;
    for (CPlayerInfoPage& row : m_outfitRows) {
        row.checked = ticks;
    }
    FillOutfitRows(C("ItemScroll"), OutfitFirstRow());
    UpdateOutfitTotals();
}

// Toggles the price list of the clicked group and closes the others, so at most one is open. A
// sender that matches no group closes them all.
void CPlayerInformationDlg::OnPriceClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const size_t clicked = OutfitGroupOf("price", sender);
    for (size_t n = 0; n < OUTFIT_GROUPS; ++n) {
        Ctl2D::CCtlEventSink* const list = C(Indexed("price_list", n));
        if (list != nullptr) {
            list->Show(n == clicked && !list->IsShownFlag());
        }
    }
    if (auto* const payment = dynamic_cast<Ctl2D::CCtl3StateButton*>(C("payment"))) {
        payment->SetChecked(false);
    }
    Show("payment_list", false);
}

// Stores the picked price in the row behind the group, then updates that group's label and the
// totals without redrawing the other rows.
void CPlayerInformationDlg::OnOutfitPriceSelect(Ctl2D::CCtlEventSink* sender, int32_t index) {
    const size_t n = OutfitGroupOf("price_list", sender);
    if (n == OUTFIT_GROUPS) {
        return;
    }
    const auto* const list = dynamic_cast<const Ctl2D::CCtlComboButton*>(sender);
    if (list == nullptr || index < 0 || static_cast<size_t>(index) >= list->GetItems().size()) {
        return;
    }
    const int64_t r = int64_t{OutfitFirstRow()} + static_cast<int64_t>(n);
    if (r >= 0 && r < static_cast<int64_t>(m_outfitRows.size())) {
        CPlayerInfoPage& row = m_outfitRows[static_cast<size_t>(r)];
        row.Choose(static_cast<size_t>(index));
        const CPriceChoice* const chosen = row.Chosen();
        if (auto* const price = dynamic_cast<Ctl2D::CCtlLabel*>(C(Indexed("CurPrice", n)))) {
            price->SetText(chosen != nullptr ? chosen->text : std::string());
        }
        UpdateOutfitTotals();
    }
    Show(Indexed("price_list", n), false);
}

// Collects the option ids of the ticked rows and sends them as one purchase. Prices are not sent,
// only ids; a ticked row without a chosen price is left out.
void CPlayerInformationDlg::OnBagOkClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    m_outfitChosenIds.clear();
    for (CPlayerInfoPage& row : m_outfitRows) {
        const CPriceChoice* const chosen = row.checked != 0 ? row.Chosen() : nullptr;
        if (chosen != nullptr) {
            m_outfitChosenIds.push_back(chosen->optionId);
        }
    }
    if (m_outfitChosenIds.empty()) {
        Box("请选择至少一件商品");
        return;
    }
    CMsg          msg(MSG_BAG_BUY);
    // The message is a 32-bit count followed by that many 32-bit ids: two ticked rows write 2, id,
    // id.
    const int32_t count = static_cast<int32_t>(m_outfitChosenIds.size());
    msg.WriteData(&count, sizeof count);
    for (const int32_t id : m_outfitChosenIds) {
        msg.WriteData(&id, sizeof id);
    }
    // Blocks further input while the purchase is pending, so it cannot be sent twice; OnBagBuyAck
    // enables the screen again.
    if (UI() != nullptr) {
        UI()->EnableScreen(false);
    }
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void CPlayerInformationDlg::OnBagBuyAck(CMsg& msg) {
    int32_t result = 0;
    int32_t fame   = 0;
    msg.ReadData(&result, sizeof result);
    // The fame value is read only after a success, as a refusal is taken to hold the code alone.
    if (result == 0) {
        msg.ReadData(&fame, sizeof fame);
    }
    if (Short(msg)) {
        return;
    }
    if (UI() != nullptr) {
        UI()->EnableScreen(true);
    }
    if (result != 0) {
        Box(BagResultText(result));
        return;
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(BAG_BOUGHT_SOUND, 0, 0);
    }
    std::string text = Gbk("购买成功 请去我的小屋查收");
    if (fame >= 1) {
        text += shopresult::FameSuffix(fame);
    }
    // The text was converted to GBK above, hence BoxGbk and not Box, which is given the UTF-8
    // literals.
    BoxGbk(text);
    Send(CMsg(MSG_PURCHASE_REFRESH), 1);
}

// Reads the whole message before storing anything, so one that is cut short leaves the previous
// discount and bulletin in place.
void CPlayerInformationDlg::OnBagDiscount(CMsg& msg) {
    uint8_t     percent   = 0;
    int32_t     threshold = 0;
    std::string bulletin;
    MsgReadByte(msg, percent);
    msg.ReadData(&threshold, sizeof threshold);
    msg >> bulletin;
    if (Short(msg)) {
        return;
    }
    m_discount          = percent;
    m_discountThreshold = threshold;
    m_bagDiscountKnown  = 1;
    m_bulletin          = GbkTruncate(bulletin, BULLETIN_BYTES);
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("bulletin"))) {
        label->SetText(m_bulletin);
    }
    // A closed bag needs no update here, since opening it computes the totals anyway.
    if (C("PlayerShoppingBag") != nullptr && C("PlayerShoppingBag")->IsShownFlag()) {
        UpdateOutfitTotals();
    }
}
