/*
 * Sells one on-sale item, paid by the player or billed to a friend. Create binds the controls and
 * prices the options, a click on ok reaches Buy, and OnMsg leaves the replies to
 * TakePurchaseReplies. The payment kind held at the click decides which request Buy sends.
 */
#include "dialog/shop/ShopOnsaleDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "gamedata/item/ItemInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

CShopOnsaleDlg::CShopOnsaleDlg(const CItemInfo* item, IShopHost* shop) {
    m_pItem = item;
    m_pShop = shop;
}

void CShopOnsaleDlg::Create() {
    if (m_pItem == nullptr || !LoadLayout("ShopOnsaleDlg.xml")) {
        MarkClosed();
        return;
    }
    InitMoneyLabels();
    auto* const normal = FindAs<Ctl2D::CCtlLabel>("NormalPrice");
    SetLabel(normal, m_pItem->FormatNormalPriceText(0));
    FindFriendList("ShoppingMap");
    ShoppingMap = m_friendMap;
    Enable(FriendList, false);
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Enable(m_playerName, false);
    ok = FindClick("ok", &CShopOnsaleDlg::Buy);
    FindPriceList();
    // Done before FillOptions, which hides payment for a points item.
    FindPaymentChoice(m_pItem->currency == CURRENCY_M, 2);
    if (payment_list != nullptr) {
        payment_list->m_onMemberClick.Add(
            NewDelegate(this, &CShopOnsaleDlg::OnPaymentSelectSimple));
    }
    SetLabel(ItemName, m_pItem->name);
    FillOptions();
    ShowItemPreview(*m_pItem);
    FillFriendList();
}

void CShopOnsaleDlg::FillOptions() {
    const CItemInfo&      item = *m_pItem;
    const ShopPriceInputs in   = ReadPriceInputs();
    const ShopPriceList   list = ChoosePriceList(false, false);
    if (list == ShopPriceList::Points) {
        ShowSinglePrice(item);
        Show(payment, false);
        return;
    }
    // Without an upgrade discount the payable price is cut by w; above zero UpgradePart works it
    // out from the discount instead, while w still goes to FillPrices as the weight.
    const float w = shopprice::CardOrPet(in, item.currency, item.category);
    FillPrices(
        item, list, list == ShopPriceList::M ? 1 : 0, [w](size_t) { return w; },
        [in, w](int32_t price) -> std::optional<int32_t> {
            return in.upgrade > 0 ? shopprice::UpgradePart(in.upgrade, price)
                                  : shopprice::Truncated(price, w);
        });
}

void CShopOnsaleDlg::OnMsg(CMsg* msg) {
    TakePurchaseReplies(msg);
}

void CShopOnsaleDlg::Buy() {
    // A payment kind other than these two sends nothing. m_fromRecommend goes out only with the
    // player's own purchase, and must be set before the click to count.
    if (m_nPayKind == PAY_SELF) {
        SendPurchase(m_fromRecommend, 0);
    } else if (m_nPayKind == PAY_FRIEND) {
        SendBill(m_nOptionId);
    }
}
