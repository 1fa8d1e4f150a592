/*
 * Prices and sends a pet gift on top of the shared gift dialog. The inherited Create and OnOk
 * reach these overrides through virtual calls, so the flow stays the same while the price rules
 * and the checks before sending are replaced.
 */
#include "dialog/shop/ShopPetGiftDlg.h"

#include "2DControl/CtlEdit.h"
#include "gamedata/item/ItemInfo.h"

CShopPetGiftDlg::CShopPetGiftDlg(const CItemInfo* item, IShopHost* shop, int32_t fixedPrice)
    : CShopGiftDlg(item, shop, fixedPrice) {}

void CShopPetGiftDlg::FillOptions() {
    const CItemInfo&      item = *m_pItem;
    const ShopPriceInputs in   = ReadPriceInputs();
    const ShopPriceList   list = ChoosePriceList(false);
    if (list == ShopPriceList::Points) {
        ShowSinglePrice(item);
        return;
    }
    // No home page of its own: the M list or the G list by the currency.
    const bool    m    = list == ShopPriceList::M || list == ShopPriceList::Home;
    const float   w    = shopprice::CardOrPet(in, item.currency, item.category);
    const int32_t kind = m ? 1 : 0;
    FillPrices(
        item, m ? ShopPriceList::M : ShopPriceList::G, kind, [w](size_t) { return w; },
        [w](int32_t price) -> std::optional<int32_t> { return shopprice::Truncated(price, w); });
}

void CShopPetGiftDlg::SendGift() {
    const std::string recipient = EditText(m_playerName);
    const std::string message   = EditText(Content);
    // OnOk leaves a pet gift's texts untested, so they are checked here, with or without the
    // question.
    if (!GiftTextsPass(recipient, message, false)) {
        return;
    }
    SendGiftRequest(recipient, EditText(Title), message, m_nFixedPrice != 0);
}
