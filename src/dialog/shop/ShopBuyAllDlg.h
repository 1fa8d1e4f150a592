#pragma once

// Buys everything the mall's try-on avatar wears in one request, or bills a friend item by
// item. Each G- or M-priced item is a row with a tick and a choice of price options; three rows
// show at a time over a scroll bar, and every change recomputes the totals of the ticked rows
// and the money left. A friend can pay only while every ticked row is priced in M coins.

#include <array>
#include <cstdint>
#include <vector>

#include "dialog/shop/PlayerInfoPage.h"
#include "dialog/shop/ShopDlgBase.h"

namespace Ctl2D {
class CCtlScrollBar;
}

class CShopBuyAllDlg : public CShopDlgBase {
public:
    static constexpr size_t TRIED = 21;

    CShopBuyAllDlg(const CSetInfo* triedSet, const std::array<const CItemInfo*, TRIED>& tried,
                   IShopHost* shop);

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Buy();  // 5020 with every chosen option, or the first bill of a friend-pays list

    const std::vector<int32_t>& GetChosenIds() const { return m_chosenIds; }

    // --- rows ---------------------------------------------------------------------------------
    static constexpr size_t ROW_GROUPS = 3;  // rows on screen at a time

    // The rows from the scroll position on into the three groups; only the scroll bar's own.
    void FillRows(Ctl2D::CCtlEventSink* sender, int32_t position);
    void OnSelect(Ctl2D::CCtlEventSink* sender);  // a row's tick
    void OnRowPriceSelect(Ctl2D::CCtlEventSink* sender, int32_t index);
    void OnPaymentSelect(Ctl2D::CCtlEventSink* sender, int32_t row);
    // Collects the ticked rows' options; with a discount in force the full price is asked first.
    void OnOk();
    void OnDiscountConfirm(int32_t answer);  // Yes buys
    // A ticked row not priced in M coins takes the friend's payment away.
    void         UpdatePaymentButton();
    virtual void UpdateTotals();

    const std::vector<CPlayerInfoPage>& GetRows() const { return m_rows; }
    static const char*                  NoChoiceText();       // UTF-8
    static const char*                  FullPriceQuestion();  // UTF-8
    // Results: the list purchase (5021) and each bill of a friend-pays list (5017), the next
    // bill going out only after the last was accepted.
    virtual void OnBuyResult(CMsg& msg);
    void         OnBillResult(CMsg& msg);
    uint8_t      GetBillsSent() const { return m_sendIndex; }
    uint8_t      GetBillsAccepted() const { return m_accepted; }

protected:
    virtual const char* LayoutFile() const { return "ShopBuyAllDlg.xml"; }

    std::vector<int32_t> m_chosenIds;

    // --- rows ---------------------------------------------------------------------------------
    // The bag makes its rows itself.
    explicit CShopBuyAllDlg(IShopHost* shop);
    void AddRow(const CItemInfo* item);
    // What the bag does differently as the layout is taken up.
    virtual bool IsBag() const { return false; }
    virtual void FindBagControls() {}
    int32_t      ScrollPosition() const;
    // The money the local player has, 0 without a record.
    struct Money {
        int64_t g = 0;
        int64_t m = 0;
    };
    static Money PlayerMoney();
    void         ShowMoneyLeft(int64_t g, int64_t m, int64_t gTotal, int64_t mTotal);

    // One group of row controls on screen.
    struct RowGroup {
        Ctl2D::CCtlEventSink*    WinItem    = nullptr;
        Ctl2D::CCtlAvtShow*      ItemShow   = nullptr;  // the bag's only
        Ctl2D::CCtlLabel*        ItemName   = nullptr;
        Ctl2D::CCtlLabel*        CurPrice   = nullptr;
        Ctl2D::CCtl3StateButton* select     = nullptr;
        Ctl2D::CCtlEventSink*    price      = nullptr;
        Ctl2D::CCtlComboButton*  price_list = nullptr;
    };

    std::vector<CPlayerInfoPage>     m_rows;
    std::array<RowGroup, ROW_GROUPS> m_groups{};
    Ctl2D::CCtlScrollBar*            ItemScroll = nullptr;
    Ctl2D::CCtlLabel*                G_Total    = nullptr;
    Ctl2D::CCtlLabel*                M_Total    = nullptr;

    // Results.
    void    ReadListPurchase(CMsg& msg, bool bag);
    uint8_t m_sendIndex = 0;  // the bill last sent
    uint8_t m_accepted  = 0;  // bills the friend accepted

private:
    void FindRowGroup(size_t n);
    void OnRowPriceButton(size_t n);
    void HideRowLists(size_t except = ROW_GROUPS);
};
