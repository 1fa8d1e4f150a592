/*
 * Fills the buy-all dialog's rows from the shopping bag and lays the bag discount over its totals.
 * The constructor adds the rows, Create hooks the double-click on the tick boxes, and UpdateTotals
 * sums m_rows to choose between full and discounted prices. OnSelectAll writes the ticks into
 * m_rows first, redraws from them and then asks for new totals, so the row data and not the boxes
 * decide what is summed.
 */
#include "dialog/shop/ShoppingBagDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "gamedata/item/ItemInfo.h"
#include "platform/Gbk.h"

CShoppingBagDlg::CShoppingBagDlg(uint8_t discountPercent, int32_t discountThreshold,
                                 std::string bulletin, const std::vector<const CItemInfo*>& bag,
                                 const std::vector<const CSetInfo*>& packages, IShopHost* shop)
    : CShopBuyAllDlg(shop),
      m_discountPercent(discountPercent),
      m_discountThreshold(discountThreshold),
      m_bulletin(std::move(bulletin)) {
    for (const CSetInfo* const pack : packages) {
        AddRow(pack);
    }
    for (const CItemInfo* const item : bag) {
        AddRow(item);
    }
}

void CShoppingBagDlg::FindBagControls() {
    G_discount = FindAs<Ctl2D::CCtlLabel>("G_discount");
    Show(G_discount, false);
    M_discount = FindAs<Ctl2D::CCtlLabel>("M_discount");
    Show(M_discount, false);
    auto* const bulletin = FindAs<Ctl2D::CCtlLabel>("bulletin");
    if (bulletin != nullptr && !m_bulletin.empty()) {
        bulletin->SetText(m_bulletin);
        bulletin->SetLayoutMode(5);  // runs across as a marquee
    }
}

void CShoppingBagDlg::Create() {
    CShopBuyAllDlg::Create();
    // The base Create has to run first, since this loop hooks the tick boxes held in m_groups.
    for (const RowGroup& group : m_groups) {
        if (group.select != nullptr) {
            group.select->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this](Ctl2D::CCtlEventSink* sender, int32_t) { OnSelectAll(sender); }));
        }
    }
}

void CShoppingBagDlg::OnSelectAll(Ctl2D::CCtlEventSink* sender) {
    const auto* const box   = dynamic_cast<const Ctl2D::CCtl3StateButton*>(sender);
    // The box's state before the change decides for all rows. A sender that is no three-state
    // button counts as unticked and ticks everything.
    const uint8_t     ticks = box != nullptr && box->IsChecked() ? 0 : 1;
    for (CPlayerInfoPage& row : m_rows) {
        row.checked = ticks;
    }
    FillRows(ItemScroll, ScrollPosition());
    UpdateTotals();
}

void CShoppingBagDlg::UpdateTotals() {
    const Money         money   = PlayerMoney();
    const CheckedTotals totals  = SumCheckedRows(m_rows, m_discountPercent);
    // M-coins alone open the discount, but it then covers G prices too. With a threshold of 1000,
    // ticked rows of 999 pay in full and rows of 1000 pay the percent.
    const bool          reached = totals.m >= m_discountThreshold;
    Show(G_discount, reached);
    Show(M_discount, reached);
    if (reached) {
        if (M_discount != nullptr) {
            M_discount->SetNumber(ClampToLabel(totals.mAtPercent));
        }
        if (G_discount != nullptr) {
            G_discount->SetNumber(ClampToLabel(totals.gAtPercent));
        }
        ShowMoneyLeft(money.g - totals.gAtPercent, money.m - totals.mAtPercent, totals.g, totals.m);
    } else {
        ShowMoneyLeft(money.g - totals.g, money.m - totals.m, totals.g, totals.m);
    }
    for (const RowGroup& group : m_groups) {
        if (group.select != nullptr) {
            group.select->SetTipText(
                Gbk(group.select->IsChecked() ? "双击全部取消" : "双击全部选中"));
        }
    }
}

// Results

void CShoppingBagDlg::OnBuyResult(CMsg& msg) {
    ReadListPurchase(msg, true);
}
