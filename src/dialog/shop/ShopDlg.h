#pragma once

// Buys one item for the player, or lets a friend pay for it: the plain, pet and gold-leaf
// layouts. A pet asks for its partner's name first; a purchase by the player offers to pay
// with H coins (OK) or M coins alone (Cancel), and either answer buys.

#include <cstdint>
#include <string>

#include "dialog/shop/ShopDlgBase.h"

class CShopDlg : public CShopDlgBase {
public:
    static constexpr int32_t PET_CATEGORY = 41000;

    CShopDlg(bool pet, const CItemInfo* item, IShopHost* shop, bool goldLeaf, int32_t buyMode,
             int32_t fixedPrice);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Buy();
    void OnPartnerNameOk();
    void OnHCoinAnswer(int32_t answer);
    void OnPartnerHCoinAnswer(int32_t answer);
    void OnVoucherConfirm(int32_t answer);
    void OnVoucher500() { OnVoucher(1, 500); }
    void OnVoucher1000() { OnVoucher(2, 1000); }
    void OnPaymentSelect(Ctl2D::CCtlEventSink* sender, int32_t row);
    void OnVoucherCancel();

    // The layout of the flags: gold leaves first, then the pet, else the plain one.
    static const char* LayoutFor(bool pet, bool goldLeaf);
    // The pet's description by its item code (GBK); empty for a code outside the table.
    static std::string PetDescription(int32_t code);
    static const char* HCoinQuestion();  // UTF-8

protected:
    // The voucher row follows the option chosen last.
    void OnPriceChosen(size_t row) override;

private:
    uint8_t m_bVoucherList = 0;  // the M list is offered, which vouchers may pay
    void    FillOptions();
    void OnVoucher(uint8_t kind, int32_t value);
    void SendSelfPurchase();
    // The refusal text (UTF-8) of an event option out of its period, null when it may be bought.
    const char* EventRefusal() const;
};
