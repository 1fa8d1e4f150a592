#pragma once

// Gives one pet item to a friend: the gift dialog's controls with the pet's description, its
// own price rules and no event or one-gender refusals.

#include <cstdint>

#include "dialog/shop/ShopGiftDlg.h"

class CShopPetGiftDlg : public CShopGiftDlg {
public:
    CShopPetGiftDlg(const CItemInfo* item, IShopHost* shop, int32_t fixedPrice);

    void SendGift() override;

protected:
    const char* LayoutFile() const override { return "ShopPetGift.xml"; }
    void        FillOptions() override;
    bool        IsPetGift() const override { return true; }
};
