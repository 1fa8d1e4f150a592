/*
 * Sells a whole pack as one record, to the player or through a bill to a friend. Create binds the
 * controls and fills prices and contents; picking a payment row goes through ApplyPaymentRow, and
 * Buy acts on m_nPayKind. The price rules sit in FillOptions, where list, discount, level and
 * category decide what is payable.
 */
#include "dialog/shop/ShopPackDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "gamedata/item/ItemInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

CShopPackDlg::CShopPackDlg(const CSetInfo* pack, IShopHost* shop, int32_t section)
    : m_section(section) {
    m_pPack     = pack;
    m_pShop     = shop;
    // The option is the pack's own record from the start. A null pack gives 0 here and makes
    // Create close the dialog.
    m_nOptionId = pack != nullptr ? pack->recordId : 0;
}

void CShopPackDlg::Create() {
    if (m_pPack == nullptr || !LoadLayout("ShopPackDlg.xml")) {
        MarkClosed();
        return;
    }
    InitMoneyLabels();
    FindFriendList("Friend_List_Map");
    Enable(FriendList, false);
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PaiderName");
    Enable(m_playerName, false);
    FindPriceList();
    FindPaymentChoice(m_pPack->currency == CURRENCY_M, 2);
    if (payment_list != nullptr) {
        payment_list->m_onMemberClick.Add(NewDelegate(this, &CShopPackDlg::OnPaymentSelect));
    }
    Win_BG_PayWithoutRoll = Find("Win_BG_PayWithoutRoll");
    Show(Win_BG_PayWithoutRoll, true);
    Win_BG_PayWithRoll = Find("Win_BG_PayWithRoll");
    Show(Win_BG_PayWithRoll, false);
    ok = FindClick("ok", &CShopPackDlg::Buy);
    SetLabel(ItemName, m_pPack->name);
    FillOptions();
    ShowPackContents(*m_pPack);
    FillFriendList();
}

void CShopPackDlg::FillOptions() {
    const CSetInfo&       pack = *m_pPack;
    const ShopPriceInputs in   = ReadPriceInputs();
    const ShopPriceList   list = ChoosePriceList(false);
    if (list == ShopPriceList::Points) {
        ShowSinglePrice(pack);
        return;
    }
    // The Home and G lists ignore the level: UpgradePart applies as soon as the discount is above
    // zero.
    const auto upgradeOrPrice = [in](int32_t price) -> std::optional<int32_t> {
        return in.upgrade > 0 ? shopprice::UpgradePart(in.upgrade, price) : price;
    };
    const auto full = [](size_t) { return 10.0f; };
    if (list == ShopPriceList::Home) {
        FillPrices(pack, list, 1, full, upgradeOrPrice);
        return;
    }
    if (list == ShopPriceList::G) {
        FillPrices(pack, list, 0, full, upgradeOrPrice);
        return;
    }
    float w = 10.0f;
    // From level 11 the discount itself sets the weight, in tenths: 80 gives about 8.0. Category
    // 200 stays at 10, and below level 11 a PACKAGE_CATEGORY pack takes in.factor.
    if (in.level >= 11) {
        if (in.upgrade != 0 && pack.category != 200) {
            w = static_cast<float>(in.upgrade) * 0.1f + 0.0000001f;
        }
    } else if (pack.category == PACKAGE_CATEGORY) {
        w = in.factor;
    }
    // With no discount the price is cut by w. With a discount of 80 and a price of 1000, level 0
    // gives no payable price, level 5 gives 1000 and level 12 gives UpgradePart(80, 1000), except
    // that category 200 still pays 1000.
    const auto payable = [in, w, &pack](int32_t price) -> std::optional<int32_t> {
        if (in.upgrade == 0) {
            return shopprice::Truncated(price, w);
        }
        if (in.level == 0) {
            return std::nullopt;
        }
        if (in.level <= 10 || pack.category == 200) {
            return price;
        }
        return shopprice::UpgradePart(in.upgrade, price);
    };
    FillPrices(
        pack, list, 1, [w](size_t) { return w; }, payable);
}

void CShopPackDlg::OnMsg(CMsg* msg) {
    TakePurchaseReplies(msg);
}

void CShopPackDlg::OnPaymentSelect(Ctl2D::CCtlEventSink* /*sender*/, int32_t row) {
    ApplyPaymentRow(row);
}

void CShopPackDlg::Buy() {
    if (m_nPayKind == PAY_SELF) {
        SendPurchase(0, 0);
    } else if (m_nPayKind == PAY_FRIEND) {
        SendBill(m_nOptionId);
    }
}
