#pragma once

// Gives a pack to a friend: recipient, title and message, and the pack's six previews.

#include "dialog/shop/ShopDlgBase.h"

class CShopPackGiftDlg : public CShopDlgBase {
public:
    CShopPackGiftDlg(const CSetInfo* pack, IShopHost* shop);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnOk();
    void SendGift();
    void OnUpgradeAnswer(int32_t answer);

private:
    void FillOptions();
};
