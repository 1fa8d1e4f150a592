#include "dialog/shop/ShoppingBagDlg.h"

#include "gamedata/ItemInfo.h"

CShoppingBagDlg::CShoppingBagDlg(uint8_t discountPercent, int32_t discountThreshold,
                                 std::string bulletin, const std::vector<const CItemInfo*>& bag,
                                 const std::vector<const CSetInfo*>& packages, CStateShop* shop)
    : CShopBuyAllDlg(nullptr, {}, shop),
      m_discountPercent(discountPercent),
      m_discountThreshold(discountThreshold),
      m_bulletin(std::move(bulletin)) {
    for (const CItemInfo* const item : bag) {
        AddFirstOption(item, m_chosenIds);
    }
    for (const CSetInfo* const pack : packages) {
        AddFirstOption(pack, m_chosenIds);
    }
}

// Results

void CShoppingBagDlg::OnBuyResult(CMsg& msg) {
    ReadListPurchase(msg, true);
}
