#include "dialog/shop/ShopOnsaleDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "gamedata/ItemInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

CShopOnsaleDlg::CShopOnsaleDlg(const CItemInfo* item, CStateShop* shop) {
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
    ShoppingMap = Find("ShoppingMap");
    m_friendMap = ShoppingMap;
    Show(ShoppingMap, false);
    Friend = Find("Friend");
    Show(Friend, false);
    Friend_List = FindAs<Ctl2D::CCtlReportList>("Friend_List");
    if (Friend_List != nullptr) {
        Friend_List->m_onRowClick.Add(NewDelegate(this, &CShopOnsaleDlg::OnFriendPicked));
    }
    FriendList = FindClick("FriendList", &CShopOnsaleDlg::OnFriendListButton);
    Enable(FriendList, false);
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Enable(m_playerName, false);
    ok         = FindClick("ok", &CShopOnsaleDlg::Buy);
    price      = FindClick("price", &CShopOnsaleDlg::OnPriceButton);
    price_list = FindAs<Ctl2D::CCtlComboButton>("price_list");
    if (price_list != nullptr) {
        Show(price_list, false);
        price_list->m_onMemberClick.Add(NewDelegate(this, &CShopOnsaleDlg::OnPriceSelect));
    }
    payment = FindAs<Ctl2D::CCtl3StateButton>("payment");
    BindClick(payment, [this] { OnPaymentButton(); });
    Untick(payment);
    Show(payment, m_pItem->currency == CURRENCY_M);
    curpayment = FindAs<Ctl2D::CCtlLabel>("curpayment");
    SetLabel(curpayment, Gbk("自己支付"));
    payment_list = FindAs<Ctl2D::CCtlComboButton>("payment_list");
    if (payment_list != nullptr) {
        Show(payment_list, false);
        const char* const rows[] = {"自己支付", "好友支付"};
        for (size_t i = 0; i < 2 && i < payment_list->GetItems().size(); ++i) {
            payment_list->GetItems()[i]->SetText(Gbk(rows[i]));
        }
        payment_list->ShowItems(2);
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
    const float w = shopprice::CardOrPet(in, item.currency, item.category);
    FillPrices(
        item, list, list == ShopPriceList::M ? 1 : 0, [w](size_t) { return w; },
        [in, w](int32_t price) -> std::optional<int32_t> {
            return in.upgrade > 0 ? shopprice::UpgradePart(in.upgrade, price)
                                  : shopprice::Truncated(price, w);
        });
}

void CShopOnsaleDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_FRIEND_LIST:
            FillFriendList();
            break;
        case MSG_SHOP_BOUGHT:
            TakeResult(*msg, "sale purchase");
            break;
        case MSG_SHOP_BILLED:
            TakeResult(*msg, "sale bill");
            break;
        default:
            break;
    }
}



void CShopOnsaleDlg::Buy() {
    if (m_nPayKind == PAY_SELF) {
        CMsg          msg(MSG_SHOP_BUY);
        const uint8_t zero  = 0;
        const int32_t noneH = 0;
        msg.WriteData(&m_nOptionId, sizeof m_nOptionId);
        msg.WriteData(&m_fromRecommend, sizeof m_fromRecommend);
        msg.WriteData(&zero, sizeof zero);
        msg.WriteData(&noneH, sizeof noneH);
        SendGuarded(msg);
    } else if (m_nPayKind == PAY_FRIEND) {
        CMsg msg(MSG_SHOP_BILL);
        msg << EditText(NameBox());
        msg.WriteData(&m_nOptionId, sizeof m_nOptionId);
        SendGuarded(msg);
    }
}
