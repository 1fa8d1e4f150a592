/*
 * Sells a single item, from filling the dialog's controls to sending the request. Create picks a
 * layout, binds the controls and has FillOptions build the price rows; the row in force sets
 * m_nOptionId, which the option requests carry. Buy then branches on m_nPayKind: the player's own
 * payment goes through the H coin question, a friend's goes out as a bill, and a voucher goes out
 * directly. A pet the player pays for takes a naming step in between. Because answers come back
 * later through callbacks, the option, payer, voucher kind and partner name wait in members
 * between steps. Replies are left to the base class.
 */
#include "dialog/shop/ShopDlg.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/shop/ShopHost.h"
#include "gamedata/CodeText.h"
#include "gamedata/GameConfig.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Looked up by exact item code, so a new pet needs its own row even where it shares its text with
// others.
constexpr CodeText PET_TEXTS[] = {
    {1000000, "经验附加  "},
    {1000001, "经验附加  "},
    {1000015, "经验附加  "},
    {1000305, "经验附加  "},
    {1000308, "经验附加  "},
    {1000310, "经验附加  "},
    {1000002, "蓄力强化 "},
    {1000008, "蓄力强化 "},
    {1000017, "蓄力强化 "},
    {1000003, "Bad，Miss抵消 "},
    {1000009, "Bad，Miss抵消 "},
    {1000010, "Bad，Miss抵消 "},
    {1000307, "Bad，Miss抵消 "},
    {1000309, "Bad，Miss抵消 "},
    {1000004, "抵挡道具攻击 "},
    {1000005, "抵挡道具攻击 "},
    {1000016, "抵挡道具攻击 "},
    {1000006, "购物折扣 "},
    {1000007, "购物折扣 "},
    {1000011, "开朗活泼，心情值减少速度减半"},
    {1000012, "开朗活泼，心情值减少速度减半"},
    {1000013, "开朗活泼，心情值减少速度减半"},
    {1000014, "开朗活泼，心情值减少速度减半"},
    {1000018, "开朗活泼，心情值减少速度减半"},
    {1000122, "性感妖娆的猫女，可以进化2次"},
    {1000123, "可爱无敌的小公主，可以进化2次"},
};

// Options of one gender only, and the gender that may not buy them.
constexpr int32_t FOR_MEN_ONLY[]   = {101251, 201251, 301251, 401251};
constexpr int32_t FOR_WOMEN_ONLY[] = {101250, 201250, 301250, 401250};

// N is deduced from the array, so a code can be added to a table without touching the calls.
template <size_t N>
bool IsIn(const int32_t (&codes)[N], int32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// A partner name may hold none of these anywhere, the first character included.
bool HasIllegalNameCharacter(const std::string& gbk) {
    // Four of these, @ ^ | and ~, are also valid second bytes of a GBK character, so a plain byte
    // search would refuse ordinary Chinese names. The loop therefore has to walk character by
    // character.
    constexpr std::string_view ILLEGAL = "$#@%*|~^";
    for (size_t i = 0; i < gbk.size(); ++i) {
        // A lead byte at the very end has no trail byte to skip. It falls through to the search,
        // where it matches none of the ASCII symbols.
        if (GbkIsLeadByte(gbk[i]) && i + 1 < gbk.size()) {
            ++i;  // a double-byte character's trail byte is no symbol
            continue;
        }
        if (ILLEGAL.find(gbk[i]) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Only stores the choices; no control is touched before Create. A null item is accepted here and
// turned away there.
CShopDlg::CShopDlg(bool pet, const CItemInfo* item, IShopHost* shop, bool goldLeaf, int32_t buyMode,
                   int32_t fixedPrice) {
    m_bPet        = pet ? 1 : 0;
    m_pItem       = item;
    m_pShop       = shop;
    m_bGoldLeaf   = goldLeaf ? 1 : 0;
    m_nBuyMode    = buyMode;
    m_nFixedPrice = fixedPrice;
}

const char* CShopDlg::LayoutFor(bool pet, bool goldLeaf) {
    if (goldLeaf) {
        return "JinBiNormalBuy.xml";
    }
    return pet ? "ShopPetDlg.xml" : "ShopDlg.xml";
}

std::string CShopDlg::PetDescription(int32_t code) {
    const char* const text = TextForCode(PET_TEXTS, code);
    return text != nullptr ? Gbk(text) : std::string();
}

const char* CShopDlg::HCoinQuestion() {
    return "本次交易有剩余H币可供支付,是否使用H币支付?(H币支付金额不足部分,由M币自动补足)";
}

// Controls are found before anything writes to them: InitMoneyLabels finds ItemName, CurPrice and
// the balances, FindPriceList the drop-down, and FillOptions fills them afterwards. The setters
// ignore a null control, so a wrong order would show up only as blank labels.
void CShopDlg::Create() {
    // The rest of the method dereferences m_pItem unchecked and relies on this return.
    if (m_pItem == nullptr || !LoadLayout(LayoutFor(m_bPet != 0, m_bGoldLeaf != 0))) {
        MarkClosed();
        return;
    }
    InitMoneyLabels();
    if (m_bPet != 0) {
        buypet  = Find("buypet");
        namepet = Find("namepet");
        // The naming panel starts hidden; Buy swaps it in for buypet once the player pays for a
        // pet.
        Enable(namepet, false);
        Show(namepet, false);
        nameok     = FindClick("nameok", &CShopDlg::OnPartnerNameOk);
        namecansel = Find("namecansel");
        BindClick(namecansel, [this] { Close(); });
        Petname  = FindAs<Ctl2D::CCtlEdit>("Petname");
        function = FindAs<Ctl2D::CCtlLabel>("function");
        SetLabel(function, PetDescription(m_pItem->code));
    }
    FindFriendList("ShoppingMap");
    ShoppingMap = m_friendMap;
    // The player is the payer at first, so the friend button and the name box stay shut until
    // OnPaymentSelect picks the friend row.
    Enable(FriendList, false);
    m_playerName = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Enable(m_playerName, false);
    ok = FindClick("ok", &CShopDlg::Buy);
    FindPriceList();
    Show(price, true);
    const bool vouchers = m_bGoldLeaf == 0 && m_bPet == 0;
    // The payer can be chosen only for an item priced in M coins; the voucher row exists only in
    // the plain layout.
    FindPaymentChoice(m_pItem->currency == CURRENCY_M, vouchers ? 3 : 2);
    if (payment_list != nullptr) {
        if (payment_list->GetItems().size() > 2 && vouchers) {
            payment_list->GetItems()[2]->Enable(false);  // until the voucher rule opens it
        }
        payment_list->m_onMemberClick.Add(NewDelegate(this, &CShopDlg::OnPaymentSelect));
    }
    if (vouchers) {
        djq = Find("djq");
        Show(djq, false);
        djq1 = FindClick("djq1", &CShopDlg::OnVoucher500);
        djq2 = FindClick("djq2", &CShopDlg::OnVoucher1000);
        Enable(djq1, false);
        Enable(djq2, false);
        cancle              = FindClick("cancle", &CShopDlg::OnVoucherCancel);
        const int32_t count = m_pShop != nullptr ? m_pShop->GetVoucherCount() : 0;
        // A count of 1 opens djq1 alone, 2 opens both, and any other value, 0 or 3 for instance,
        // leaves both shut.
        Enable(djq1, count == 1 || count == 2);
        Enable(djq2, count == 2);
    }
    Win_BG_PayWithoutRoll = Find("Win_BG_PayWithoutRoll");
    Show(Win_BG_PayWithoutRoll, true);
    Win_BG_PayWithRoll = Find("Win_BG_PayWithRoll");
    Show(Win_BG_PayWithRoll, false);
    SetLabel(ItemName, m_pItem->name);
    // Has to follow FindPaymentChoice and the disabling of the voucher row: for the M list it ends
    // in OnPriceChosen, which needs payment_list and may open that row again.
    FillOptions();
    ShowItemPreview(*m_pItem);
    FillFriendList();
    // Comes last because it overwrites the price and M balance that FillOptions has just shown.
    // Zero stands for no fixed price.
    if (m_nFixedPrice != 0) {
        ShowFixedPrice(*m_pItem, true);
    }
}

// Picks the price list and gives FillPrices its rules: the discount to print, the amount to take
// off the shown balance and, for the M list, a separate text for the drop-down. Discounts are in
// tenths, so 10.0 is the full price and 8.0 is 80 percent.
void CShopDlg::FillOptions() {
    const CItemInfo&      item = *m_pItem;
    const ShopPriceInputs in   = ReadPriceInputs();
    const ShopPriceList   list = ChoosePriceList(true);
    // These two have one price and no options, so the choice of payer goes as well.
    if (list == ShopPriceList::Points || list == ShopPriceList::GoldLeaf) {
        ShowSinglePrice(item);
        Show(payment, false);
        return;
    }
    // The two discounts use different units: an upgrade is a percentage, w is in tenths. A price
    // of 200 becomes 160 with an upgrade of 80, and also with no upgrade and a w of 8.0.
    const auto upgradeOr = [in](int32_t price, float w) {
        return in.upgrade > 0 ? shopprice::UpgradePart(in.upgrade, price)
                              : shopprice::Truncated(price, w);
    };
    if (list == ShopPriceList::Home) {
        FillPrices(
            item, list, 1, [](size_t) { return 10.0f; },
            [upgradeOr](int32_t price) { return upgradeOr(price, 10.0f); });
        return;
    }
    const float w = shopprice::CardOrPet(in, item.currency, item.category);
    if (list == ShopPriceList::G) {
        FillPrices(
            item, list, 0, [w](size_t) { return w; },
            [upgradeOr, w](int32_t price) { return upgradeOr(price, w); });
        return;
    }
    // An upgrade discount takes precedence over the card's or pet's; where Upgrade returns
    // nothing, w stays in force.
    const float mW      = shopprice::Upgrade(in).value_or(w);
    const bool  low     = in.level >= 1 && in.level <= 10;
    // With an upgrade of 80 and a price of 500, level 15 takes 400 off the balance, while level 5
    // in buy mode 3 takes the full 500. At level 0 with an upgrade there is no amount, and the
    // shown balance stays as it is.
    const auto  payable = [in, low, mW](int32_t price) -> std::optional<int32_t> {
        if (in.upgrade == 0) {
            return shopprice::Truncated(price, mW);
        }
        if (in.level == 0) {
            return std::nullopt;
        }
        return low && (in.buyMode == 3 || in.buyMode == 5)
                    ? price
                    : shopprice::UpgradePart(in.upgrade, price);
    };
    // A permanent option keeps its full price in the list for a low level with an upgrade
    // discount; the chosen price above keeps the discounted text.
    const auto rowText = [&item, in, low](size_t i, const std::string& text) {
        const CItemPriceOption& option = item.optionsM[i];
        return low && in.upgrade != 0 && option.days == -1
                   ? item.FormatPriceText(static_cast<int32_t>(i), 10.0f)
                   : text;
    };
    FillPrices(
        item, list, 1, [mW](size_t) { return mW; }, payable, rowText);
    // Set before the call below, which keeps the voucher row shut while this is 0. FillPrices
    // selects the first option without calling OnPriceChosen, so row 0 has to be announced here.
    m_bVoucherList = 1;
    OnPriceChosen(0);
}

// Runs after each pick in the drop-down and once for the first row. It shuts the voucher row
// before testing anything, so an early return past that point leaves it shut.
void CShopDlg::OnPriceChosen(size_t row) {
    if (m_bGoldLeaf != 0 || m_bPet != 0 || payment_list == nullptr ||
        payment_list->GetItems().size() <= 2) {
        return;
    }
    Ctl2D::CCtlEventSink* const voucherRow = payment_list->GetItems()[2];
    voucherRow->Enable(false);
    // Both sizes are checked because m_priceRows can be shorter than optionsM when the drop-down
    // has fewer rows than the item has options.
    if (m_bVoucherList == 0 || m_pItem == nullptr || row >= m_priceRows.size() ||
        row >= m_pItem->optionsM.size()) {
        return;
    }
    // A voucher pays only for a timed piece of clothing at full price.
    const CItemInfo& item   = *m_pItem;
    const float      factor = m_pShop != nullptr ? m_pShop->GetDiscountFactor() : 10.0f;
    // Rounding to hundredths keeps float noise out of the limit: 9.9 gives 990 and fails, 9.95
    // gives 995 and passes. A permanent option is recognised by the word in its row text, not by
    // its days, so rewording FormatPriceText would change this rule.
    if (item.category >= 1 && item.category <= 199 && std::lround(factor * 100.0f) > 990 &&
        item.pricePercent == 100 && m_priceRows[row].text.find(Gbk("永久 ")) == std::string::npos) {
        m_nVoucherBase = item.optionsM[row].price;
        voucherRow->Enable(true);
    }
}

void CShopDlg::OnMsg(CMsg* msg) {
    TakePurchaseReplies(msg);
}

// --- the drop-downs ---------------------------------------------------------------------------



void CShopDlg::OnVoucherCancel() {
    // Reopens the controls that choosing the voucher row had shut.
    Show(djq, false);
    Enable(price, true);
    Enable(payment, true);
    Enable(FriendList, true);
    m_nVoucherKind = 0;  // a voucher given up is not sent with a later purchase
}

void CShopDlg::OnPaymentSelect(Ctl2D::CCtlEventSink* /*sender*/, int32_t row) {
    if (row < PAY_SELF || row > PAY_VOUCHER) {
        return;
    }
    if (row == PAY_VOUCHER) {
        EnableNameBox(true);
        SetLabel(curpayment, Gbk("代金券支付"));
        Show(djq, true);
        // With price and payer locked while the vouchers are open, the option cannot move away
        // from the price held in m_nVoucherBase.
        Enable(price, false);
        Enable(payment, false);
        Enable(FriendList, false);
        SetEditText(NameBox(), "");
    } else {
        if (row == PAY_SELF) {
            SetEditText(NameBox(), "");
        }
        // The name box opens only for a friend. A name already typed survives a second pick of the
        // friend row, while paying oneself clears it.
        EnableNameBox(row == PAY_FRIEND);
        SetLabel(curpayment, Gbk(row == PAY_SELF ? "自己支付" : "好友支付"));
        Show(Win_BG_PayWithoutRoll, true);
        Show(Win_BG_PayWithRoll, false);
        m_nVoucherKind = 0;
    }
    m_nPayKind = static_cast<uint8_t>(row);
    Untick(payment);
    Show(payment_list, false);
}

// --- buying -----------------------------------------------------------------------------------

const char* CShopDlg::EventRefusal() const {
    // Kind 1 refuses the valentine pair and lets the newYear pair through, kind 2 does the
    // reverse, and any other kind, including the 0 used without a config, refuses both pairs.
    // Option 202102 thus passes under kind 2 only.
    const int32_t kind      = g_pGameConfig != nullptr ? g_pGameConfig->GetFestiveKind() : 0;
    const int32_t id        = m_nOptionId;
    const bool    valentine = id == 202102 || id == 202103;
    const bool    newYear   = id == 100965 || id == 100966;
    if (kind == 1 && valentine) {
        return "不在情人节活动期间!";
    }
    if (kind == 2 && newYear) {
        return "不在新年活动期间！";
    }
    if (kind != 1 && kind != 2 && (valentine || newYear)) {
        return "不在活动期间！";
    }
    return nullptr;
}

void CShopDlg::Buy() {
    if (m_pItem == nullptr) {
        return;
    }
    // Settled before the other branches: this request names the item by recordId instead of an
    // option and asks for no payer.
    if (m_nFixedPrice != 0) {
        CMsg msg(MSG_FLASH_SALE_BUY);
        msg.WriteData(&m_pItem->recordId, sizeof m_pItem->recordId);
        SendGuarded(msg);
        return;
    }
    if (m_bPet != 0 && m_nPayKind == PAY_SELF) {
        if (m_bEnoughMoney == 0) {
            Box(1, "G币/M币/积分不足 请检查");
            Close();
            return;  // no naming step for a pet the player cannot pay
        }
        // Nothing is sent yet. The purchase continues in OnPartnerNameOk once a name is entered.
        Enable(namepet, true);
        Show(namepet, true);
        Enable(buypet, false);
        Show(buypet, false);
        return;
    }
    if (const char* const refusal = EventRefusal()) {
        Box(1, refusal);
        Close();
        return;
    }
    if (m_nPayKind == PAY_SELF) {
        const CPlayerInfo* const me   = LocalPlayerRecord();
        // Without a player record this is false, so men-only options are refused. Both gender
        // refusals leave the dialog open for another option, unlike the event refusal above.
        const bool male = me != nullptr && me->gender != 0;
        if (IsIn(FOR_MEN_ONLY, m_nOptionId) && !male) {
            Box(1, "女生购买无效!");
            return;
        }
        if (IsIn(FOR_WOMEN_ONLY, m_nOptionId) && male) {
            Box(1, "男生购买无效!");
            return;
        }
        // Returns at once; the purchase goes out from the answer callback.
        Ask(3, Gbk(HCoinQuestion()), [this](int32_t answer) { OnHCoinAnswer(answer); });
    } else if (m_nPayKind == PAY_FRIEND) {
        SendBill(m_nOptionId);
    } else if (m_nPayKind == PAY_VOUCHER) {
        // Same message as a purchase with coins, but it ends after the voucher kind: no H coin
        // choice follows.
        CMsg msg(MSG_SHOP_BUY);
        msg.WriteData(&m_nOptionId, sizeof m_nOptionId);
        msg.WriteData(&m_bFromRecommend, sizeof m_bFromRecommend);
        msg.WriteData(&m_nVoucherKind, sizeof m_nVoucherKind);
        SendGuarded(msg);
        // A voucher kind serves one request, so pressing the button again does not send it twice.
        m_nVoucherKind = 0;
    }
}

void CShopDlg::SendSelfPurchase() {
    SendPurchase(m_bFromRecommend, m_nUseHCoin);
}

void CShopDlg::OnHCoinAnswer(int32_t answer) {
    // A choice of payment: OK pays with H coins first, any other answer with M coins alone.
    m_nUseHCoin = answer == 1 ? 1 : 0;
    SendSelfPurchase();
}

void CShopDlg::OnPartnerNameOk() {
    m_strPartnerName        = EditText(Petname);
    // The symbol check runs on the filtered text, so a listed symbol that the filter puts in
    // refuses the name too. Length is measured on the typed name, and that is the name sent.
    const std::string shown = CWordFilter().Filter(m_strPartnerName);
    if (HasIllegalNameCharacter(shown)) {
        Box(1, "伙伴名含有非法字符 ");
        return;
    }
    const size_t bytes = m_strPartnerName.size();
    // Lengths are in GBK bytes: 4 to 12 pass, which is two to six Chinese characters or four to
    // twelve Latin letters. A single Chinese character, 2 bytes, is too short.
    if (bytes > 12) {
        Box(1, "伙伴名过长 ");
        return;
    }
    if (bytes >= 1 && bytes <= 3) {
        Box(1, "伙伴名过短 ");
        return;
    }
    if (bytes == 0) {
        Box(1, "伙伴名不能为空! ");
        return;
    }
    // The name cannot be empty here, which matters because SendPurchase and SendBill leave the
    // field out for an empty one.
    if (m_nPayKind == PAY_SELF) {
        Ask(3, Gbk(HCoinQuestion()), [this](int32_t answer) { OnPartnerHCoinAnswer(answer); });
    } else if (m_nPayKind == PAY_FRIEND) {
        SendBill(m_nOptionId, m_strPartnerName);
    }
}

void CShopDlg::OnPartnerHCoinAnswer(int32_t answer) {
    m_nUseHCoin = answer == 1 ? 1 : 0;
    SendPurchase(m_bFromRecommend, m_nUseHCoin, m_strPartnerName);
}

// With a base of 800, the 500 voucher leaves 300 and the question names that sum in M coins. The
// 1000 voucher gives -200, so the question warns that no change is given; an exact match gets the
// same text.
void CShopDlg::OnVoucher(uint8_t kind, int32_t value) {
    m_nVoucherKind         = kind;
    const int32_t     d    = m_nVoucherBase - value;
    const std::string text = d > 0 ? Gbk("代金券总额小于购买物品金额，仍需扣除") +
                                         std::to_string(d) + Gbk("M币，是否继续")
                                   : Gbk("代金券总额大于购买物品金额，不找零，是否继续");
    Ask(3, text, [this](int32_t answer) { OnVoucherConfirm(answer); });
}

void CShopDlg::OnVoucherConfirm(int32_t answer) {
    if (answer == 1) {
        // Goes back through Buy with the voucher row still chosen as payer, so the event check
        // runs before the request is sent.
        Buy();
    } else {
        m_nVoucherKind = 0;  // a declined voucher is not sent with a later purchase
    }
}
