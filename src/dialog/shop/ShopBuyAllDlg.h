#pragma once

// Buys everything the mall's try-on avatar wears in one request, or bills a friend item by
// item. Its rows and their price choices are not built yet: each tried item is bought with its
// first option, and its layout is not among the sample data, so opened it logs and closes.

#include <array>
#include <cstdint>
#include <vector>

#include "dialog/shop/ShopDlgBase.h"

class CShopBuyAllDlg : public CShopDlgBase {
public:
    static constexpr size_t TRIED = 21;

    CShopBuyAllDlg(const CSetInfo* triedSet, const std::array<const CItemInfo*, TRIED>& tried,
                   CStateShop* shop);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Buy();  // 5020 with every chosen option, or the first bill of a friend-pays list

    const std::vector<int32_t>& GetChosenIds() const { return m_chosenIds; }

    // Results: the list purchase (5021) and each bill of a friend-pays list (5017), the next
    // bill going out only after the last was accepted.
    virtual void OnBuyResult(CMsg& msg);
    void         OnBillResult(CMsg& msg);
    uint8_t      GetBillsSent() const { return m_sendIndex; }
    uint8_t      GetBillsAccepted() const { return m_accepted; }

protected:
    static void         AddFirstOption(const CItemInfo* item, std::vector<int32_t>& ids);
    virtual const char* LayoutFile() const { return "ShopBuyAllDlg.xml"; }

    std::vector<int32_t> m_chosenIds;

    // Results.
    void    ReadListPurchase(CMsg& msg, bool bag);
    uint8_t m_sendIndex = 0;  // the bill last sent
    uint8_t m_accepted  = 0;  // bills the friend accepted
};
