#include "dialog/shop/ShopBuyAllDlg.h"

#include "2DControl/CtlEdit.h"
#include "gamedata/ItemInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

CShopBuyAllDlg::CShopBuyAllDlg(const CSetInfo*                            triedSet,
                               const std::array<const CItemInfo*, TRIED>& tried, CStateShop* shop) {
    m_pShop = shop;
    m_pPack = triedSet;
    for (const CItemInfo* const item : tried) {
        AddFirstOption(item, m_chosenIds);
    }
}

void CShopBuyAllDlg::AddFirstOption(const CItemInfo* item, std::vector<int32_t>& ids) {
    if (item == nullptr) {
        return;
    }
    const std::vector<CItemPriceOption>& options =
        item->currency == CURRENCY_M ? item->optionsM : item->optionsG;
    if (!options.empty()) {
        ids.push_back(options.front().recordId);
    }
}

void CShopBuyAllDlg::Create() {
    if (!LoadLayout(LayoutFile())) {
        MarkClosed();
        return;
    }
    InitMoneyLabels();
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    ok           = FindClick("ok", &CShopBuyAllDlg::Buy);
    FillFriendList();
}

void CShopBuyAllDlg::OnMsg(CMsg* msg) {
    static constexpr ResultReply REPLIES[] = {{MSG_SHOP_BILLED, "list bill"},
                                              {MSG_BAG_BOUGHT, "list purchase"}};
    TakeReplies(msg, REPLIES);
}

void CShopBuyAllDlg::Buy() {
    if (m_chosenIds.empty()) {
        return;
    }
    if (m_nPayKind == PAY_SELF) {
        CMsg          msg(MSG_BAG_BUY);
        const int32_t count = static_cast<int32_t>(m_chosenIds.size());
        msg.WriteData(&count, sizeof count);
        for (const int32_t id : m_chosenIds) {
            msg.WriteData(&id, sizeof id);
        }
        LockScreen();
        SendGuarded(msg);
    } else if (m_nPayKind == PAY_FRIEND) {
        m_sendIndex = 0;
        LockScreen();
        SendBill(m_chosenIds[m_sendIndex]);
    }
}
