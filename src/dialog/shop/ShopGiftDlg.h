#pragma once

// Gives one item to a friend: recipient, title and message, the price options and, with an
// upgrade discount, a question first whether to pay the full price. The pet gift shares it.

#include <cstdint>

#include "dialog/shop/ShopDlgBase.h"

class CShopGiftDlg : public CShopDlgBase {
public:
    CShopGiftDlg(const CItemInfo* item, IShopHost* shop, int32_t fixedPrice);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void         OnOk();
    virtual void SendGift();
    void         OnUpgradeAnswer(int32_t answer);
    // A gift's result (5009) and a flash-sale gift's (59007).
    void OnGiftResult(CMsg& msg);
    void OnFlashGiftResult(CMsg& msg);

protected:
    virtual const char* LayoutFile() const { return "ShopGiftDlg.xml"; }
    virtual void        FillOptions();
    // The recipient's controls, found and bound before the money labels.
    void         FindRecipientControls();
    void         FillCommon();  // the controls after the money labels, to the fixed price
    virtual bool IsPetGift() const { return false; }
};
