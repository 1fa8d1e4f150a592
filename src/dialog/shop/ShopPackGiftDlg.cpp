/*
 * Sends a whole pack as a gift. Create binds the recipient's fields, fills prices and previews,
 * and ties ok to OnOk. A local player with an upgrade discount is asked first, and only answer 3
 * goes on to SendGift; without a discount OnOk calls it directly. SendGift checks the texts and
 * posts the request, and OnMsg passes the reply to ReadGiftResult.
 */
#include "dialog/shop/ShopPackGiftDlg.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

CShopPackGiftDlg::CShopPackGiftDlg(const CSetInfo* pack, IShopHost* shop) {
    m_pPack              = pack;
    m_pShop              = shop;
    // Keeps a null pack from being read; Create then closes the dialog before the pack is used.
    m_nOptionId          = pack != nullptr ? pack->recordId : 0;
    m_bRecipientEditable = 1;
}

void CShopPackGiftDlg::Create() {
    if (m_pPack == nullptr || !LoadLayout("ShopPackGiftDlg.xml")) {
        MarkClosed();
        return;
    }
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Title        = FindAs<Ctl2D::CCtlEdit>("Title");
    Content      = FindAs<Ctl2D::CCtlEdit>("Content");
    for (Ctl2D::CCtlEdit* const edit : {m_playerName, Title, Content}) {
        Enable(edit, m_bRecipientEditable != 0);
    }
    FindFriendList("ShopPackDlgMap");
    Show(FriendList, m_bRecipientEditable != 0);
    InitMoneyLabels();
    ok = FindClick("ok", &CShopPackGiftDlg::OnOk);
    FindPriceList();
    SetLabel(ItemName, m_pPack->name);
    FillOptions();
    ShowPackContents(*m_pPack);
    FillFriendList();
}

void CShopPackGiftDlg::FillOptions() {
    const CSetInfo&       pack = *m_pPack;
    const ShopPriceInputs in   = ReadPriceInputs();
    const ShopPriceList   list = ChoosePriceList(false);
    if (list == ShopPriceList::Points) {
        ShowSinglePrice(pack);
        return;
    }
    // The upgrade discount plays no part in these prices: Home and G options are payable at the
    // listed price.
    const auto plain = [](int32_t price) -> std::optional<int32_t> { return price; };
    const auto full  = [](size_t) { return 10.0f; };
    if (list == ShopPriceList::Home) {
        FillPrices(pack, list, 1, full, plain);
    } else if (list == ShopPriceList::G) {
        FillPrices(pack, list, 0, full, plain);
    } else {
        // Only a PACKAGE_CATEGORY pack is weighted by the factor; at 10, in tenths, the others
        // stay at full price.
        const float w = pack.category == PACKAGE_CATEGORY ? in.factor : 10.0f;
        FillPrices(
            pack, list, 1, [w](size_t) { return w; },
            [w](int32_t price) -> std::optional<int32_t> {
                return shopprice::Truncated(price, w);
            });
    }
}

void CShopPackGiftDlg::OnMsg(CMsg* msg) {
    if (TakesResult(msg, {MSG_SHOP_GIVEN})) {
        ReadGiftResult(*msg, false);
    }
}


void CShopPackGiftDlg::OnOk() {
    const CPlayerInfo* const me = LocalPlayerRecord();
    // A missing player record is treated as no discount, so the gift goes straight to SendGift.
    if (me == nullptr || me->upgradeDiscount == 0) {
        SendGift();
        return;
    }
    // The texts are not tested yet; that waits for SendGift, after the answer.
    Ask(6, Gbk(UpgradeGiftQuestion()), [this](int32_t answer) { OnUpgradeAnswer(answer); });
}

void CShopPackGiftDlg::OnUpgradeAnswer(int32_t answer) {
    if (answer == 3) {
        SendGift();
    }
}

void CShopPackGiftDlg::SendGift() {
    const std::string recipient = EditText(m_playerName);
    const std::string message   = EditText(Content);
    if (!GiftTextsPass(recipient, message, false)) {
        return;
    }
    SendGiftRequest(recipient, EditText(Title), message, false);
}
