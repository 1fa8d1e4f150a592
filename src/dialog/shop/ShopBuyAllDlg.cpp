#include "dialog/shop/ShopBuyAllDlg.h"

#include "2DControl/CtlEdit.h"
#include "dialog/shop/ShopResultTexts.h"
#include "gamedata/ItemInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/shop/StateShop.h"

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
        const int32_t count = static_cast<int32_t>(m_chosenIds.size());
        msg.WriteData(&count, sizeof count);
        for (const int32_t id : m_chosenIds) {
            msg.WriteData(&id, sizeof id);
        }
        LockScreen();
        SendGuarded(msg);
    } else if (m_nPayKind == PAY_FRIEND) {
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
    if (result == 0) {
        msg.ReadData(&fame, sizeof fame);
    }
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
    if (bag ? fame >= 1 : fame != 0) {
        text += shopresult::FameSuffix(fame);
    }
    Notice(1, text);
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
    ++m_sendIndex;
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
        if (AwaitsResult()) {
            return;
        }
        MRV_LOG_WARNING("the list's bill %u could not follow; the list stops", m_sendIndex);
        Notice(1, shopresult::ChainStopped(m_accepted));
        Close();
        return;
    }
    Notice(1, shopresult::Bill(0));
    Close();
}
