#pragma once

// The common base of the mall's eight buy and gift dialogs: the controls they share, the
// drop-down and friend-picking behaviour, the price options under the discount rules, the
// balance labels and the guarded requests. Every purchase, bill and gift goes out through the
// security-password guard with flag 1, and a dialog reads a result only while it awaits one, so
// a reply that reaches several open dialogs is taken by the one that asked.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CItemInfo;
class CMsg;
class CPlayerInfo;
class CSetInfo;
class IShopHost;
struct CItemPriceOption;
namespace Ctl2D {
class CCtlAvtShow;
class CCtl3StateButton;
class CCtlComboButton;
class CCtlEdit;
class CCtlLabel;
class CCtlReportList;
}  // namespace Ctl2D

// 1 after the grid's or the strip's gift button, 0 after their buy button.
extern uint8_t g_bShopGiftMode;
// The item code of the last purchase that asked whether to wear it now.
extern int32_t g_nLastBoughtItemCode;

// What the discount rules read when a dialog fills its price options.
struct ShopPriceInputs {
    float   factor      = 10.0f;  // D, tenths of the full price
    bool    petDiscount = false;  // F: D is the pet's discount, not a card's
    uint8_t upgrade     = 0;      // u, percent; 0 none
    int32_t level       = 0;      // L
    int32_t cardCode    = 0;
    int32_t buyMode     = 0;  // the shop section 3 or 5 the dialog came from, else 0
    bool    giftMode    = false;
};

// Which of the item's prices a dialog offers, by the shop's currency and category.
enum class ShopPriceList { Points, GoldLeaf, Home, M, G };

namespace shopprice {
// W starts as D; the card rule when F is clear, the pet rule when it is set.
float CardOrPet(const ShopPriceInputs& in, uint8_t currency, int32_t category);
// The upgrade discount's W when it applies, else nullopt.
std::optional<float> Upgrade(const ShopPriceInputs& in);
// Price × W × 0.1 cut toward zero; u × price / 100.
int32_t Truncated(int32_t price, float discount);
int32_t UpgradePart(uint8_t upgrade, int32_t price);
bool    IsCardGift(int32_t cardCode);  // cards whose gifts pay full price
}  // namespace shopprice

class CShopDlgBase : public CDialogBase {
public:
    static constexpr const char* LAYOUT_FOLDER    = "ShopDlg\\";
    static constexpr uint32_t    FRIEND_COLOUR    = 0xFF7B0B42u;
    static constexpr uint32_t    G_COLOUR         = 0xFF0B527Bu;
    static constexpr uint32_t    G_SHORT          = 0xFFFF0000u;
    static constexpr size_t      MESSAGE_BYTES    = 150;  // a gift message this long is refused
    static constexpr int32_t     PACKAGE_CATEGORY = 14000;

    enum PayKind : uint8_t { PAY_SELF = 0, PAY_FRIEND = 1, PAY_VOUCHER = 2 };

    CShopDlgBase();
    ~CShopDlgBase() override;

    void OnTransition() override;
    void OnOpened() override;
    void Update() override;

    void InitMoneyLabels();
    void ShowBalanceAfter(int32_t kind, int32_t amount);  // 0 G, 1 M
    void FillFriendList();                                // the friend names, once each

    // The player's choice of a price row; a row past the options changes nothing.
    void OnPriceSelect(Ctl2D::CCtlEventSink* sender, int32_t row);
    void OnPaymentSelectSimple(Ctl2D::CCtlEventSink* sender, int32_t row);
    // The payment row of the dialogs with a roll background: any row but the voucher's puts the
    // plain background back.
    void ApplyPaymentRow(int32_t row);
    void OnFriendPicked(Ctl2D::CCtlEventSink* sender, int32_t row);

    // The results of a purchase (5003), a flash-sale purchase (59001) and a bill (5017), and the
    // answer to the question whether to wear the bought item now.
    void OnBuyResult(CMsg& msg);
    void OnFlashBuyResult(CMsg& msg);
    void OnBillResult(CMsg& msg);
    void OnWearAnswer(int32_t answer);
    bool IsHouseNoticePending() const { return m_bHouseNoticePending != 0; }

    bool               AwaitsResult() const { return m_awaitingResult != 0; }
    int32_t            GetOptionId() const { return m_nOptionId; }
    int32_t            GetOptionCount() const { return m_nOptionCount; }
    float              GetDiscount() const { return m_fDiscount; }
    uint8_t            GetPayKind() const { return m_nPayKind; }
    uint8_t            GetVoucherKind() const { return m_nVoucherKind; }
    int32_t            GetVoucherBase() const { return m_nVoucherBase; }
    int32_t            GetFixedPrice() const { return m_nFixedPrice; }  // 0: the options
    bool               HasEnoughMoney() const { return m_bEnoughMoney != 0; }
    bool               IsScreenLocked() const { return m_screenLocked != 0; }
    const std::string& GetLayout() const { return m_layout; }
    // The names the dialog looked for and its layout lacks.
    const std::vector<std::string>& GetMissingControls() const { return m_missing; }
    void                            SetFromRecommend(bool on) { m_bFromRecommend = on ? 1 : 0; }

protected:
    // One written row of the price list: what choosing it shows and buys.
    struct PriceRow {
        int32_t                optionId = 0;
        std::string            text;
        std::optional<int32_t> payable;  // none: the balances are not shown
    };
    // The discount W of option i and the amount the first option shows as payable.
    using DiscountOf = std::function<float(size_t index)>;
    using PayableOf  = std::function<std::optional<int32_t>(int32_t price)>;
    using RowTextOf  = std::function<std::string(size_t index, const std::string& text)>;

    // The layout from the UI pack; false (logged, closed) when it cannot be read.
    bool LoadLayout(const std::string& file);
    // A named control of the layout; one the layout lacks is logged and null.
    Ctl2D::CCtlEventSink* Find(const char* name);
    template <class T>
    T* FindAs(const char* name) {
        return dynamic_cast<T*>(Find(name));
    }
    template <class D>
    Ctl2D::CCtlEventSink* FindClick(const char* name, void (D::*handler)()) {
        Ctl2D::CCtlEventSink* const control = Find(name);
        BindClick(control, [this, handler] { (static_cast<D*>(this)->*handler)(); });
        return control;
    }
    void               BindClick(Ctl2D::CCtlEventSink* control, std::function<void()> click);
    static void        Show(Ctl2D::CCtlEventSink* control, bool show);
    static void        Enable(Ctl2D::CCtlEventSink* control, bool enable);
    static void        Toggle(Ctl2D::CCtlEventSink* control);
    static void        SetLabel(Ctl2D::CCtlLabel* label, const std::string& gbk);
    static std::string EditText(Ctl2D::CCtlEdit* edit);
    static void        SetEditText(Ctl2D::CCtlEdit* edit, const std::string& gbk);
    void               Untick(Ctl2D::CCtlEventSink* check);

    // The name box: `PlayerName`, or the pack's `PaiderName`.
    Ctl2D::CCtlEdit* NameBox() const { return m_playerName; }
    void             EnableNameBox(bool enable);
    // The drop-downs, one open at a time: the friends with their map, the prices, the payments
    // (the gift dialogs have no payment choice).
    void OnFriendListButton();
    void OnPriceButton();
    void OnPaymentButton();

    // The friend drop-down: its rows name the friend, its button opens it with the map named
    // here; the panel and the map start shut.
    void FindFriendList(const char* map);
    // The price button and its drop-down, whose rows choose the option.
    void FindPriceList();
    // The payment tick (shown for `shown`), its label and the drop-down's first `rows` names
    // (self, friend, voucher); the caller binds the rows' choice.
    void FindPaymentChoice(bool shown, size_t rows);

    // Whether the dialog reads `msg` as its result: one of `ids` while it awaits one. The
    // friend names refill on every friend list.
    bool TakesResult(CMsg* msg, std::initializer_list<uint16_t> ids);
    // The purchase, flash-sale purchase and bill results of the dialogs that buy one thing.
    void TakePurchaseReplies(CMsg* msg);

    // A notice box; a question whose answer reaches `onAnswer` while the dialog lives.
    void Box(int32_t kind, const char* utf8);
    void Ask(int32_t kind, const std::string& gbk, std::function<void(int32_t)> onAnswer);

    // Through the security-password guard with flag 1; the dialog then awaits its result.
    void SendGuarded(const CMsg& msg);
    // A later request of the same decision (the next bill of a list): guarded, no second
    // password; the dialog awaits its result again.
    void SendFollowUp(const CMsg& msg);
    // A result was read whole: later replies of its kind are another dialog's.
    void ResultTaken() { m_awaitingResult = 0; }
    // The local player's record, null before it arrives.
    static CPlayerInfo* LocalRecord();
    // The flash sale's limit per person as the shop holds it now.
    uint32_t FlashLimit() const;
    // A notice box with a GBK text; an empty text leaves the box's own.
    void Notice(int32_t kind, const std::string& gbk);
    // After a purchase: its sound, and the refresh that follows a success (2086).
    static void PlayPurchaseSound();
    static void SendPurchaseRefresh();
    // The chosen option as the player pays (no voucher, the H-coin choice) and as the friend in
    // the name box pays; a pet's partner name follows when it has one.
    void SendPurchase(uint8_t recommend, int32_t useH, const std::string& partner = {});
    void SendBill(int32_t option, const std::string& partner = {});
    // The bill of an option for the friend in the name box.
    CMsg MakeBill(int32_t option, const std::string& partner = {}) const;
    void LockScreen();
    void UnlockScreen();
    // A gift's result (5009, or 59007 when `flashSale`): a refusal keeps the dialog for a new try.
    void ReadGiftResult(CMsg& msg, bool flashSale);

    // The gift checks every gift dialog makes before it sends: the recipient and the message's
    // length, each refusal in a box. `closeBoxFirst` closes an open box before the first.
    bool GiftTextsPass(const std::string& recipient, const std::string& message,
                       bool closeBoxFirst);
    // 5008, or 59006 for a flash-sale gift; the screen behind locks as it goes.
    void SendGiftRequest(const std::string& recipient, const std::string& title,
                         const std::string& message, bool flashSale);
    // With an upgrade discount the player first confirms the full price of a gift.
    static const char* UpgradeGiftQuestion();  // UTF-8

    // The price options.
    ShopPriceInputs ReadPriceInputs() const;
    // `knowsHome` false: the home page offers the list of the currency toggle.
    ShopPriceList ChoosePriceList(bool knowsGoldLeaf, bool knowsHome = true) const;
    static const std::vector<CItemPriceOption>& OptionsOf(const CItemInfo& item,
                                                          ShopPriceList    list);
    // After a choice of the price list's row (the first one as the options fill).
    virtual void OnPriceChosen(size_t /*row*/) {}
    // Writes one row per option, the first into `CurPrice`, `m_nOptionId` and the balances.
    void FillPrices(const CItemInfo& item, ShopPriceList list, int32_t kind,
                    const DiscountOf& discount, const PayableOf& payable,
                    const RowTextOf& rowText = {});
    // Points or gold leaves: one price, the product id to buy, no list.
    void ShowSinglePrice(const CItemInfo& item);
    // A flash-sale price fixed by the shop in place of the options.
    void        ShowFixedPrice(const CItemInfo& item, bool withPayment);
    std::string FormatOption(const CItemInfo& item, int32_t index) const;

    // The item's preview in `AvatarItem`.
    void ShowItemPreview(const CItemInfo& item);
    // A pack's six previews and, for the packages' category, each slot's count.
    void ShowPackContents(const CSetInfo& pack);
    bool ShownMale() const;

    // Controls (null when the layout lacks them).
    Ctl2D::CCtlEventSink*    price                 = nullptr;
    Ctl2D::CCtlComboButton*  price_list            = nullptr;
    Ctl2D::CCtl3StateButton* payment               = nullptr;
    Ctl2D::CCtlComboButton*  payment_list          = nullptr;
    Ctl2D::CCtlEventSink*    ShoppingMap           = nullptr;
    Ctl2D::CCtlEventSink*    Friend                = nullptr;
    Ctl2D::CCtlEventSink*    buypet                = nullptr;
    Ctl2D::CCtlEventSink*    namepet               = nullptr;
    Ctl2D::CCtlEventSink*    nameok                = nullptr;
    Ctl2D::CCtlEventSink*    namecansel            = nullptr;
    Ctl2D::CCtlEdit*         Petname               = nullptr;
    Ctl2D::CCtlLabel*        function              = nullptr;
    Ctl2D::CCtlEventSink*    cancel                = nullptr;
    Ctl2D::CCtlEventSink*    close                 = nullptr;
    Ctl2D::CCtlEventSink*    ok                    = nullptr;
    Ctl2D::CCtlEventSink*    FriendList            = nullptr;
    Ctl2D::CCtlEdit*         m_playerName          = nullptr;
    Ctl2D::CCtlEdit*         Title                 = nullptr;
    Ctl2D::CCtlEdit*         Content               = nullptr;
    Ctl2D::CCtlAvtShow*      AvatarItem            = nullptr;
    Ctl2D::CCtlReportList*   Friend_List           = nullptr;
    Ctl2D::CCtlLabel*        ItemName              = nullptr;
    Ctl2D::CCtlLabel*        CurPrice              = nullptr;
    Ctl2D::CCtlLabel*        curpayment            = nullptr;
    Ctl2D::CCtlLabel*        G_count               = nullptr;
    Ctl2D::CCtlLabel*        M_count               = nullptr;
    Ctl2D::CCtlEventSink*    djq                   = nullptr;
    Ctl2D::CCtlEventSink*    djq1                  = nullptr;
    Ctl2D::CCtlEventSink*    djq2                  = nullptr;
    Ctl2D::CCtlEventSink*    cancle                = nullptr;
    Ctl2D::CCtlEventSink*    Win_BG_PayWithoutRoll = nullptr;
    Ctl2D::CCtlEventSink*    Win_BG_PayWithRoll    = nullptr;
    // The friend window's companion: `ShoppingMap`, `Map1`, `Friend_List_Map` or
    // `ShopPackDlgMap`, as the dialog has it.
    Ctl2D::CCtlEventSink* m_friendMap = nullptr;

    // Record.
    uint8_t          m_bPet               = 0;
    int32_t          m_nBuyMode           = 0;
    uint8_t          m_bEnoughMoney       = 1;
    IShopHost*       m_pShop              = nullptr;
    const CItemInfo* m_pItem              = nullptr;
    uint8_t          m_bRecipientEditable = 0;
    int32_t          m_nOptionId          = 0;
    float            m_fDiscount          = 10.0f;
    int32_t          m_nOptionCount       = 0;
    uint8_t          m_nPayKind           = PAY_SELF;
    uint8_t          m_bGoldLeaf          = 0;
    int32_t          m_nUseHCoin          = 0;
    std::string      m_strPartnerName;
    uint8_t          m_nVoucherKind        = 0;
    int32_t          m_nVoucherBase        = 0;
    uint8_t          m_bHouseNoticePending = 0;
    const CSetInfo*  m_pPack               = nullptr;
    uint8_t          m_bFromRecommend      = 0;
    int32_t          m_nFixedPrice         = 0;

    std::vector<PriceRow>              m_priceRows;
    int32_t                            m_balanceKind = 0;
    std::vector<Ctl2D::CCtlEventSink*> m_previews;  // shown while the dialog rests

private:
    void ReadPurchaseResult(CMsg& msg, bool flashSale);
    // Whether a successful purchase of the dialog's item asks to wear it now.
    bool AsksToWear() const;

    std::string              m_layout;
    std::vector<std::string> m_missing;
    uint8_t                  m_loaded         = 0;
    uint8_t                  m_awaitingResult = 0;
    uint8_t                  m_screenLocked   = 0;
};
