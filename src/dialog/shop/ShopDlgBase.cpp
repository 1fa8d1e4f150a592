/*
 * Common ground of the shop's purchase dialogs: control lookup, price rows, choice of payer,
 * requests and replies. A derived dialog loads its layout and finds its controls, then FillPrices
 * records each option's id, text and payable amount in m_priceRows, which later clicks read
 * instead of computing prices again. SendGuarded and SendFollowUp raise m_awaitingResult, and
 * TakesResult lets a reply in only while it is raised. The reply handlers read the whole message
 * before acting on it, then show a notice and mostly close the dialog. The small setters accept
 * null controls, so a layout may lack some of them.
 */
#include "dialog/shop/ShopDlgBase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/shop/ShopHost.h"
#include "dialog/shop/ShopResultTexts.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/FriendNameList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"

// Outlives a single dialog: while it is non-zero, FormatOption prints options at the full price.
uint8_t g_bShopGiftMode       = 0;
// Bridges the gap between the wear question and its answer: ReadPurchaseResult stores the code and
// OnWearAnswer uses it.
int32_t g_nLastBoughtItemCode = 0;

namespace {

// M coins are missing on purpose of the rule: they are the currency that the card and pet
// discounts may lower.
bool IsFullPriceCurrency(uint8_t currency) {
    return currency == CURRENCY_G || currency == CURRENCY_POINTS || currency == CURRENCY_GOLD_LEAF;
}

// Categories the pet's discount never lowers: props, pills, effects and the pet goods.
bool IsPetRuleCategory(int32_t category) {
    // Exact codes, not ranges: 41000 is held at full price, 41001 would not be.
    constexpr int32_t LISTED[] = {200,   201,   202,   21000, 22000, 23000,
                                  24000, 41000, 42000, 43000, 44000, 45000};
    return std::find(std::begin(LISTED), std::end(LISTED), category) != std::end(LISTED);
}

}  // namespace

// --- the discount rules -----------------------------------------------------------------------

float shopprice::CardOrPet(const ShopPriceInputs& in, uint8_t currency, int32_t category) {
    // The result is in tenths of the price. Without a pet, a factor of 3.0 to 9.0, or 0, counts as
    // a card's and leaves G, points and gold leaves at full price: 8.0 gives 10.0 for G and 8.0
    // for M. A factor of 9.5 is outside that band and applies to each currency alike.
    const float d = in.factor;
    if (!in.petDiscount) {
        const bool card = (d >= 3.0f && d <= 9.0f) || d == 0.0f;
        return card && IsFullPriceCurrency(currency) ? 10.0f : d;
    }
    // A pet's discount also spares the listed categories, whatever their currency.
    return IsPetRuleCategory(category) || IsFullPriceCurrency(currency) ? 10.0f : d;
}

// Turns the percentage into tenths, so 85 becomes about 8.5 at level 12. An empty result means
// that no upgrade applies: none is held, the level is 0, or the level is 1 to 10 in buy mode 3 or
// 5. The caller then falls back to another discount.
std::optional<float> shopprice::Upgrade(const ShopPriceInputs& in) {
    if (in.upgrade == 0) {
        return std::nullopt;
    }
    const bool low = in.level >= 1 && in.level <= 10;
    if (in.level >= 11 || (low && in.buyMode != 3 && in.buyMode != 5)) {
        return static_cast<float>(in.upgrade) * 0.1f + 0.0000001f;
    }
    return std::nullopt;
}

// Drops the fraction instead of rounding: 99 at 8.5 is 84.15 and costs 84.
int32_t shopprice::Truncated(int32_t price, float discount) {
    return static_cast<int32_t>(static_cast<float>(price) * discount * 0.1f);
}

// Multiplies before dividing, since integer division would otherwise turn percentages below 100
// into 0: 85 of 99 is 8415 / 100, or 84.
int32_t shopprice::UpgradePart(uint8_t upgrade, int32_t price) {
    return static_cast<int32_t>(upgrade) * price / 100;
}

bool shopprice::IsCardGift(int32_t cardCode) {
    return cardCode == 101036 || cardCode == 101037;
}

// --- life -------------------------------------------------------------------------------------

CShopDlgBase::CShopDlgBase() {
    SetEffectFlags(true, true, false);
}

CShopDlgBase::~CShopDlgBase() {
    if (UI() == nullptr) {
        return;
    }
    // A refusal's box stays over the closing dialog: only the pop-up menus go.
    HideOwnPopMenu();
    // A gift locks the screen until its reply. Without this, a dialog destroyed while waiting
    // would leave the screen disabled.
    UnlockScreen();
    if (m_loaded != 0) {
        CloseOwnDialogLayout();
    }
}

// m_loaded is set only on success. The destructor closes the layout on the strength of it, and
// Find reports missing controls only once it is set.
bool CShopDlgBase::LoadLayout(const std::string& file) {
    m_layout = LAYOUT_FOLDER + file;
    if (!LoadFeatureDialog(*this, m_layout.c_str())) {
        return false;
    }
    m_loaded = 1;
    return true;
}

// Previews are hidden while the dialog moves and come back in OnOpened. Only those entered in
// m_previews take part.
void CShopDlgBase::OnTransition() {
    for (Ctl2D::CCtlEventSink* const preview : m_previews) {
        Show(preview, false);
    }
}

void CShopDlgBase::OnOpened() {
    for (Ctl2D::CCtlEventSink* const preview : m_previews) {
        Show(preview, true);
    }
}

// Shows the notice a frame after OnWearAnswer asked for it, so the new box is not opened from
// within the answer callback of the old one. The flag is cleared first, so the notice appears
// once.
void CShopDlgBase::Update() {
    // The player would not wear the bought item now: it waits in the house.
    if (m_bHouseNoticePending != 0) {
        m_bHouseNoticePending = 0;
        Box(1, "该物品已送至我的小屋中");
        Close();
    }
}

// --- controls ---------------------------------------------------------------------------------

Ctl2D::CCtlEventSink* CShopDlgBase::Find(const char* name) {
    // A missing control is logged and kept in m_missing but still returned as null; the caller
    // carries on through the setters that tolerate it.
    Ctl2D::CCtlEventSink* const control =
        UI() != nullptr ? UI()->FindControl(name) : nullptr;
    if (control == nullptr && m_loaded != 0) {
        MRV_LOG_WARNING("the shop dialog %s has no control %s", m_layout.c_str(), name);
        m_missing.emplace_back(name);
    }
    return control;
}

void CShopDlgBase::BindClick(Ctl2D::CCtlEventSink* control, std::function<void()> click) {
    if (control == nullptr) {
        return;
    }
    // Passes on real clicks only. The cancel and close buttons are bound separately because they
    // must react to other commands as well.
    control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
        [click = std::move(click)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
            if (code == Ctl2D::CTL_CODE_CLICK) {
                click();
            }
        }));
}

void CShopDlgBase::Show(Ctl2D::CCtlEventSink* control, bool show) {
    if (control != nullptr) {
        control->Show(show);
    }
}

void CShopDlgBase::Enable(Ctl2D::CCtlEventSink* control, bool enable) {
    if (control != nullptr) {
        control->Enable(enable);
    }
}

void CShopDlgBase::Toggle(Ctl2D::CCtlEventSink* control) {
    if (control != nullptr) {
        control->Show(!control->IsShownFlag());
    }
}

void CShopDlgBase::SetLabel(Ctl2D::CCtlLabel* label, const std::string& gbk) {
    if (label != nullptr) {
        label->SetText(gbk);
    }
}

std::string CShopDlgBase::EditText(Ctl2D::CCtlEdit* edit) {
    // A missing control or text engine reads as empty text, the same as a box left blank.
    return edit != nullptr && edit->GetTextEngine() != nullptr ? edit->GetTextEngine()->GetText()
                                                               : std::string();
}

void CShopDlgBase::SetEditText(Ctl2D::CCtlEdit* edit, const std::string& gbk) {
    if (edit != nullptr && edit->GetTextEngine() != nullptr) {
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
}

void CShopDlgBase::Untick(Ctl2D::CCtlEventSink* check) {
    // The parameter is a general control, so anything that is not a three-state button, null
    // included, is left alone.
    if (auto* const box = dynamic_cast<Ctl2D::CCtl3StateButton*>(check)) {
        box->SetChecked(false);
    }
}

// The map's name differs between layouts and is passed in. It is hidden here along with the Friend
// panel, and the two are later shown and hidden together.
void CShopDlgBase::FindFriendList(const char* map) {
    Friend_List = FindAs<Ctl2D::CCtlReportList>("Friend_List");
    if (Friend_List != nullptr) {
        Friend_List->m_onRowClick.Add(NewDelegate(this, &CShopDlgBase::OnFriendPicked));
    }
    FriendList = FindClick("FriendList", &CShopDlgBase::OnFriendListButton);
    Friend     = Find("Friend");
    Show(Friend, false);
    m_friendMap = Find(map);
    Show(m_friendMap, false);
}

void CShopDlgBase::FindPriceList() {
    price      = FindClick("price", &CShopDlgBase::OnPriceButton);
    price_list = FindAs<Ctl2D::CCtlComboButton>("price_list");
    if (price_list != nullptr) {
        Show(price_list, false);
        price_list->m_onMemberClick.Add(NewDelegate(this, &CShopDlgBase::OnPriceSelect));
    }
}

void CShopDlgBase::FindPaymentChoice(bool shown, size_t rows) {
    payment = FindAs<Ctl2D::CCtl3StateButton>("payment");
    BindClick(payment, [this] { OnPaymentButton(); });
    Untick(payment);
    Show(payment, shown);
    curpayment = FindAs<Ctl2D::CCtlLabel>("curpayment");
    SetLabel(curpayment, Gbk("自己支付"));
    payment_list = FindAs<Ctl2D::CCtlComboButton>("payment_list");
    if (payment_list == nullptr) {
        return;
    }
    Show(payment_list, false);
    // The order has to match PAY_SELF, PAY_FRIEND and PAY_VOUCHER, because the number of the
    // clicked row is stored as m_nPayKind.
    const char* const names[] = {"自己支付", "好友支付", "代金券支付"};
    // The smallest of the three limits wins: a caller asking for 2 rows in a list of 3 items gets
    // 2, and a short layout is never indexed past its end.
    const size_t      count   = std::min({rows, std::size(names), payment_list->GetItems().size()});
    for (size_t i = 0; i < count; ++i) {
        payment_list->GetItems()[i]->SetText(Gbk(names[i]));
    }
    payment_list->ShowItems(static_cast<uint32_t>(count));
}

bool CShopDlgBase::TakesResult(CMsg* msg, std::initializer_list<uint16_t> ids) {
    if (msg == nullptr) {
        return false;
    }
    // A fresh friend list is taken at any time, with or without a request pending. Returning false
    // keeps it from being handled as a purchase reply.
    if (msg->GetID() == MSG_FRIEND_LIST) {
        FillFriendList();
        return false;
    }
    // A dialog that asked for nothing leaves the reply to the one that did.
    return m_awaitingResult != 0 && std::find(ids.begin(), ids.end(), msg->GetID()) != ids.end();
}

void CShopDlgBase::TakePurchaseReplies(CMsg* msg) {
    if (!TakesResult(msg, {MSG_SHOP_BOUGHT, MSG_FLASH_SALE_BOUGHT, MSG_SHOP_BILLED})) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_SHOP_BOUGHT:
            OnBuyResult(*msg);
            break;
        case MSG_FLASH_SALE_BOUGHT:
            OnFlashBuyResult(*msg);
            break;
        // Can only be the bill reply, as the filter above lets just three ids through. A fourth id
        // added there needs its own case here.
        default:
            OnBillResult(*msg);
            break;
    }
}

void CShopDlgBase::OnFriendListButton() {
    // Opens or closes the friend panel with its map and shuts the two drop-downs, so the lists do
    // not cover each other.
    Toggle(Friend);
    Toggle(m_friendMap);
    Show(price_list, false);
    Show(payment_list, false);
}

void CShopDlgBase::OnPriceButton() {
    Toggle(price_list);
    Show(payment_list, false);
    Show(Friend, false);
    Show(m_friendMap, false);
    if (payment != nullptr) {
        Untick(payment);
        // OnPaymentButton shuts the name box while the payment list is open. Moving from there
        // straight to the prices has to open it again for a friend who pays.
        if (m_nPayKind == PAY_FRIEND) {
            EnableNameBox(true);
        }
    }
}

void CShopDlgBase::OnPaymentButton() {
    Toggle(payment_list);
    Show(price_list, false);
    Show(Friend, false);
    Show(m_friendMap, false);
    // A ticked button goes with an open list: the name box stays shut until a payer is settled,
    // and on closing it returns only for a friend.
    const bool ticked = payment != nullptr && payment->IsChecked();
    EnableNameBox(!ticked && m_nPayKind == PAY_FRIEND);
}

void CShopDlgBase::EnableNameBox(bool enable) {
    Enable(NameBox(), enable);
    Enable(FriendList, enable);
}

// --- money labels -----------------------------------------------------------------------------

void CShopDlgBase::InitMoneyLabels() {
    ItemName              = FindAs<Ctl2D::CCtlLabel>("ItemName");
    CurPrice              = FindAs<Ctl2D::CCtlLabel>("CurPrice");
    G_count               = FindAs<Ctl2D::CCtlLabel>("G_count");
    const CPlayerInfo* me = LocalPlayerRecord();
    if (G_count != nullptr && me != nullptr) {
        // One label serves both currencies: in the gold-leaf layout G_count carries the leaves
        // instead of the G coins.
        G_count->SetText(m_bGoldLeaf != 0 ? std::to_string(me->goldLeaves) + Gbk(" 金叶子")
                                          : std::to_string(me->gMoney) + " G");
    }
    M_count = FindAs<Ctl2D::CCtlLabel>("M_count");
    if (M_count != nullptr && me != nullptr) {
        M_count->SetText(std::to_string(me->mMoney) + " M");
    }
    cancel = Find("cancel");
    close  = Find("close");
    for (Ctl2D::CCtlEventSink* const control : {cancel, close}) {
        if (control != nullptr) {
            // Any command, Escape's included, leaves without buying.
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { Close(); }));
        }
    }
    // The close button stands in where a layout has no cancel button.
    SetCancelControl(cancel != nullptr ? cancel : close);
}

// Previews the balance for the option in force. Kind 0 touches only the G label, kind 1 only the M
// label and m_bEnoughMoney, and other kinds change nothing. With 300 M and a price of 500 the
// label reads -200 M and the flag drops to 0. Both labels must exist even though one is written;
// otherwise the flag keeps its earlier value too.
void CShopDlgBase::ShowBalanceAfter(int32_t kind, int32_t amount) {
    const CPlayerInfo* const me = LocalPlayerRecord();
    if (G_count == nullptr || M_count == nullptr || me == nullptr) {
        return;
    }
    if (kind == 0) {
        const int64_t g = int64_t{me->gMoney} - amount;  // balance and price both from outside
        G_count->SetText(std::to_string(g) + " G");
        G_count->SetTextColour(g < 0 ? G_SHORT : G_COLOUR);
    } else if (kind == 1) {
        const int64_t m = int64_t{me->mMoney} - amount;
        M_count->SetText(std::to_string(m) + " M");
        // From the choice in force, so a cheaper option chosen after a dearer one lifts the
        // refusal again.
        m_bEnoughMoney = m < 0 ? 0 : 1;
    }
}

void CShopDlgBase::FillFriendList() {
    if (Friend_List == nullptr) {
        return;
    }
    // Rebuilt from nothing, since this runs again whenever a new friend list arrives. Without a
    // name list the control is left empty.
    Friend_List->DeleteAllItems();
    if (g_pFriendNameList == nullptr) {
        return;
    }
    int32_t row = 0;
    for (const std::string& name : g_pFriendNameList->GetNames()) {
        // A negative result means the row was not added; stopping here keeps row in step with the
        // rows that exist.
        if (Friend_List->AddItem(name.c_str()) < 0) {
            break;
        }
        Friend_List->SetItemText(row, 0, name.c_str());
        Friend_List->SetCellColor(row, 0, FRIEND_COLOUR);
        Friend_List->SetCellBold(row, 0, true);
        ++row;
    }
}

void CShopDlgBase::OnFriendPicked(Ctl2D::CCtlEventSink* /*sender*/, int32_t /*row*/) {
    std::string name;
    if (Friend_List != nullptr) {
        // Reads the list's own selection instead of the row handed in. With nothing selected the
        // name stays empty, and the name box is cleared.
        const int32_t picked = Friend_List->GetCurSel();
        if (picked >= 0) {
            Friend_List->GetCellText(picked, 0, &name);
        }
    }
    SetEditText(NameBox(), name);
    Show(Friend, false);
    Show(m_friendMap, false);
}

// Rows other than the three payment kinds are ignored. The voucher row is merely recorded as the
// payer: the name box and label stay as they were.
void CShopDlgBase::OnPaymentSelectSimple(Ctl2D::CCtlEventSink* /*sender*/, int32_t row) {
    if (row == PAY_SELF) {
        SetEditText(NameBox(), "");
        EnableNameBox(false);
        SetLabel(curpayment, Gbk("自己支付"));
    } else if (row == PAY_FRIEND) {
        EnableNameBox(true);
        SetLabel(curpayment, Gbk("好友支付"));
    } else if (row != PAY_VOUCHER) {
        return;
    }
    m_nPayKind = static_cast<uint8_t>(row);
    Untick(payment);
    Show(payment_list, false);
}

// The range is checked before anything changes, which also keeps the later cast to a byte from
// wrapping. The voucher row opens the name box but leaves the label and the two backgrounds alone.
void CShopDlgBase::ApplyPaymentRow(int32_t row) {
    if (row < PAY_SELF || row > PAY_VOUCHER) {
        return;
    }
    if (row == PAY_SELF) {
        SetEditText(NameBox(), "");
        EnableNameBox(false);
        SetLabel(curpayment, Gbk("自己支付"));
    } else {
        EnableNameBox(true);
        if (row == PAY_FRIEND) {
            SetLabel(curpayment, Gbk("好友支付"));
        }
    }
    if (row != PAY_VOUCHER) {
        Show(Win_BG_PayWithoutRoll, true);
        Show(Win_BG_PayWithRoll, false);
    }
    m_nPayKind = static_cast<uint8_t>(row);
    Untick(payment);
    Show(payment_list, false);
}

// --- questions and requests -------------------------------------------------------------------

void CShopDlgBase::Box(int32_t kind, const char* utf8) {
    // Takes UTF-8 and converts it; Ask and Notice expect text already in GBK, so one converted by
    // the caller belongs there.
    if (UI() != nullptr) {
        UI()->OpenMessageBox(kind, 0, 0, 0);
        UI()->SetMessageString(Gbk(utf8));
    }
}

void CShopDlgBase::Ask(int32_t kind, const std::string& gbk,
                       std::function<void(int32_t)> onAnswer) {
    if (UI() == nullptr) {
        return;
    }
    // The question does not block: the method returns with the box open and onAnswer runs later.
    // If no box can be had, onAnswer is never called and the action it guards does not happen.
    UI()->OpenMessageBox(kind, 0, 0, 0);
    UI()->SetMessageString(gbk);
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // The box can outlive the dialog, and the callbacks capture the dialog's this pointer. The
        // weak life token is tested at the time of the answer, so a late answer to a destroyed
        // dialog is dropped.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [life = GetLife(), onAnswer = std::move(onAnswer)](int32_t answer) {
                if (life.lock() != nullptr) {
                    onAnswer(answer);
                }
            }));
    }
}

// Raises the flag before sending, as TakesResult turns away replies while it is down.
void CShopDlgBase::SendGuarded(const CMsg& msg) {
    m_awaitingResult = 1;
    CSecurityPassword::GetInstance().Send(msg, 1);
}

// The write order is the message format: option, recommend flag, voucher kind, H coin choice, then
// the partner's name. The name comes last so that it can be left out for purchases without one.
void CShopDlgBase::SendPurchase(uint8_t recommend, int32_t useH, const std::string& partner) {
    CMsg          msg(MSG_SHOP_BUY);
    const uint8_t noVoucher = 0;  // a purchase the player pays never carries a voucher
    msg.WriteData(&m_nOptionId, sizeof m_nOptionId);
    msg.WriteData(&recommend, sizeof recommend);
    msg.WriteData(&noVoucher, sizeof noVoucher);
    msg.WriteData(&useH, sizeof useH);
    if (!partner.empty()) {
        msg << partner;
    }
    SendGuarded(msg);
}

// Builds the bill without sending it, so the caller can choose between SendGuarded and
// SendFollowUp. The payer's name is read from the name box at this moment, not when the friend was
// picked.
CMsg CShopDlgBase::MakeBill(int32_t option, const std::string& partner) const {
    CMsg msg(MSG_SHOP_BILL);
    msg << EditText(NameBox());
    msg.WriteData(&option, sizeof option);
    if (!partner.empty()) {
        msg << partner;
    }
    return msg;
}

void CShopDlgBase::SendBill(int32_t option, const std::string& partner) {
    SendGuarded(MakeBill(option, partner));
}

void CShopDlgBase::SendFollowUp(const CMsg& msg) {
    m_awaitingResult = 1;
    if (!CSecurityPassword::GetInstance().SendFollowUp(msg, 1)) {
        // The message was not sent, so the claim on a reply is withdrawn; otherwise this dialog
        // would take one meant for another.
        m_awaitingResult = 0;
    }
}

void CShopDlgBase::LockScreen() {
    if (UI() != nullptr) {
        UI()->EnableScreen(false);
    }
    // Remembers that this dialog did the locking, so that UnlockScreen enables the screen only in
    // that case and can be called more than once.
    m_screenLocked = 1;
}

void CShopDlgBase::UnlockScreen() {
    if (m_screenLocked != 0 && UI() != nullptr) {
        UI()->EnableScreen(true);
    }
    m_screenLocked = 0;
}

// Checks the length and the recipient before a gift is sent and shows one message at most. A text
// of exactly MESSAGE_BYTES is already too long. When both are wrong, the length is reported;
// closeBoxFirst matters only when the recipient alone is missing.
bool CShopDlgBase::GiftTextsPass(const std::string& recipient, const std::string& message,
                                 bool closeBoxFirst) {
    const bool tooLong = message.size() >= MESSAGE_BYTES;
    if (recipient.empty()) {
        if (!tooLong && closeBoxFirst && UI() != nullptr) {
            UI()->CloseMessageBox();
        }
        Box(1, tooLong ? "留言字数太长" : "请输入受赠者昵称");
        return false;
    }
    if (tooLong) {
        Box(1, "留言字数太长");
        return false;
    }
    return true;
}

void CShopDlgBase::SendGiftRequest(const std::string& recipient, const std::string& title,
                                   const std::string& message, bool flashSale) {
    CMsg msg(flashSale ? MSG_FLASH_SALE_GIFT : MSG_SHOP_GIFT);
    msg << recipient << title << message;
    // The two messages name the goods differently: a flash sale by the item's recordId, the shop
    // by the chosen option followed by a zero byte.
    if (flashSale) {
        const int32_t product = m_pItem != nullptr ? m_pItem->recordId : 0;
        msg.WriteData(&product, sizeof product);
    } else {
        const uint8_t zero = 0;
        msg.WriteData(&m_nOptionId, sizeof m_nOptionId);
        msg.WriteData(&zero, sizeof zero);
    }
    // Locked only now: a refused gift leaves the screen as it was.
    LockScreen();
    SendGuarded(msg);
}

const char* CShopDlgBase::UpgradeGiftQuestion() {
    return "升级折扣只能自行购买，不能赠送和账单购买，确定按原价购买吗？";
}

// --- price options ----------------------------------------------------------------------------

ShopPriceInputs CShopDlgBase::ReadPriceInputs() const {
    // Values whose source is missing, the shop or the player record, keep the defaults of
    // ShopPriceInputs.
    ShopPriceInputs in;
    if (m_pShop != nullptr) {
        in.factor      = m_pShop->GetDiscountFactor();
        in.petDiscount = m_pShop->IsPetDiscountActive();
    }
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        CPlayerInfo& me = *local;
        // Has to come before the level is copied, because the upgrade rules depend on which side
        // of 10 it falls.
        me.UpdateLevel();
        in.upgrade  = me.upgradeDiscount;
        in.level    = me.level;
        in.cardCode = me.discountCardCode;
    }
    in.buyMode  = m_nBuyMode;
    in.giftMode = g_bShopGiftMode != 0;
    return in;
}

// The order of the tests decides: points win over everything, gold leaves come next, then the home
// category, and only then the choice between M and G. A caller that does not know gold leaves gets
// G for that mode, or Home if it knows homes and the category fits. Without a shop the mode counts
// as M.
ShopPriceList CShopDlgBase::ChoosePriceList(bool knowsGoldLeaf, bool knowsHome) const {
    const int32_t mode = m_pShop != nullptr ? m_pShop->GetListMode() : IShopHost::LIST_MODE_M;
    if (mode == IShopHost::LIST_MODE_P) {
        return ShopPriceList::Points;
    }
    if (mode == IShopHost::LIST_MODE_JJ && knowsGoldLeaf) {
        return ShopPriceList::GoldLeaf;
    }
    if (knowsHome && m_pShop != nullptr && m_pShop->GetCategory() == IShopHost::HOME_CATEGORY) {
        return ShopPriceList::Home;
    }
    return mode == IShopHost::LIST_MODE_M ? ShopPriceList::M : ShopPriceList::G;
}

const std::vector<CItemPriceOption>& CShopDlgBase::OptionsOf(const CItemInfo& item,
                                                             ShopPriceList    list) {
    // Only G has options of its own; the other lists read optionsM. The reference points into the
    // item and is valid only as long as the item is.
    return list == ShopPriceList::G ? item.optionsG : item.optionsM;
}

std::string CShopDlgBase::FormatOption(const CItemInfo& item, int32_t index) const {
    // Depends on m_fDiscount, which therefore has to be set for the row in question before each
    // call.
    return item.FormatPriceText(index, g_bShopGiftMode != 0 ? 10.0f : m_fDiscount);
}

// Fills the drop-down and m_priceRows together, one entry per option, and selects the first. The
// callbacks supply what differs between lists: the printed discount, the amount taken off the
// balance and, if given, another text for the drop-down. OnPriceChosen is not called for the first
// option; a dialog that needs it calls it afterwards. An item without options leaves m_nOptionId
// as it was.
void CShopDlgBase::FillPrices(const CItemInfo& item, ShopPriceList list, int32_t kind,
                              const DiscountOf& discount, const PayableOf& payable,
                              const RowTextOf& rowText) {
    const std::vector<CItemPriceOption>& options = OptionsOf(item, list);
    // Options beyond the rows of the drop-down are left out, as they could not be shown or picked.
    // Without a drop-down there is no such limit.
    const size_t rows = price_list != nullptr ? price_list->GetItems().size() : options.size();
    // Kept for OnPriceSelect, which has to charge later picks to the same currency.
    m_balanceKind     = kind;
    m_priceRows.clear();
    for (size_t i = 0; i < options.size() && i < rows; ++i) {
        // Must precede FormatOption, which reads the discount from this member.
        m_fDiscount       = discount(i);
        const auto  index = static_cast<int32_t>(i);
        std::string text  = FormatOption(item, index);
        // Takes its own copy of the text before rowText may replace it, so the price label and the
        // drop-down can differ for the same option.
        PriceRow    row{options[i].recordId, text, payable(options[i].price)};
        if (i == 0) {
            m_nOptionId = row.optionId;
            SetLabel(CurPrice, text);
            if (row.payable.has_value()) {
                ShowBalanceAfter(kind, *row.payable);
            }
        }
        if (rowText) {
            text = rowText(i, text);
        }
        if (price_list != nullptr) {
            price_list->GetItems()[i]->SetText(text);
        }
        m_priceRows.push_back(std::move(row));
        ++m_nOptionCount;
    }
    if (price_list != nullptr) {
        price_list->ShowItems(static_cast<uint32_t>(m_nOptionCount));
    }
}

void CShopDlgBase::OnPriceSelect(Ctl2D::CCtlEventSink* /*sender*/, int32_t row) {
    // The clicked row indexes m_priceRows directly, which works because FillPrices adds one entry
    // for each row it fills.
    if (row < 0 || static_cast<size_t>(row) >= m_priceRows.size()) {
        return;
    }
    const PriceRow& chosen = m_priceRows[static_cast<size_t>(row)];
    m_nOptionId            = chosen.optionId;
    SetLabel(CurPrice, chosen.text);
    // An option without a payable amount leaves the balance of the previous choice on screen.
    if (chosen.payable.has_value()) {
        ShowBalanceAfter(m_balanceKind, *chosen.payable);
    }
    Show(price_list, false);
    // Called last, so that an override already sees the new m_nOptionId.
    OnPriceChosen(static_cast<size_t>(row));
}

void CShopDlgBase::ShowSinglePrice(const CItemInfo& item) {
    SetLabel(CurPrice, item.FormatPriceText(-1, 10.0f));
    // There is no option to choose, so the item's own recordId takes its place in the request.
    m_nOptionId = item.recordId;
    Show(price, false);
}

// Locks the choice of price and writes the one that holds. A pack count of 3, 7 days and a price
// of 50 read as 3个装, 7天 and 50M; a pack count of -1 is left out and -1 days is shown as permanent.
void CShopDlgBase::ShowFixedPrice(const CItemInfo& item, bool withPayment) {
    Enable(price, false);
    if (withPayment) {
        Enable(payment, false);
    }
    std::string text;
    if (item.packCount != -1) {
        text += std::to_string(item.packCount) + Gbk("个装  ");
    }
    text += item.days == -1 ? Gbk("永久  ") : std::to_string(item.days) + Gbk("天  ");
    text += std::to_string(m_nFixedPrice) + "M";
    SetLabel(CurPrice, text);
    const CPlayerInfo* const me = LocalPlayerRecord();
    if (M_count != nullptr && me != nullptr) {
        M_count->SetText(std::to_string(me->mMoney - m_nFixedPrice) + " M");
    }
}

// --- previews ---------------------------------------------------------------------------------

bool CShopDlgBase::ShownMale() const {
    return m_pShop != nullptr && m_pShop->GetShownGender() != 0;
}

void CShopDlgBase::ShowItemPreview(const CItemInfo& item) {
    AvatarItem = FindAs<Ctl2D::CCtlAvtShow>("AvatarItem");
    if (AvatarItem != nullptr) {
        AvatarItem->SetViewMode(0);
        AvatarItem->ShowItem(item.code, ShownMale() ? 1 : 0);
        // Entered here so that OnTransition and OnOpened hide and show it with the dialog.
        m_previews.push_back(AvatarItem);
    }
}

// Control names count from 1 and slots from 0, so slot 0 belongs to num_1 and AvatarItem1.
void CShopDlgBase::ShowPackContents(const CSetInfo& pack) {
    // All counts are hidden first, because the loop below shows only those of filled slots with a
    // pack count. Other categories show none.
    for (int32_t k = 1; k <= static_cast<int32_t>(CSetInfo::SLOTS); ++k) {
        const std::string name = "num_" + std::to_string(k);
        Show(Find(name.c_str()), false);
    }
    if (pack.category == PACKAGE_CATEGORY) {
        for (size_t k = 0; k < CSetInfo::SLOTS; ++k) {
            const CItemInfo& slot = pack.slots[k];
            if (slot.code == IShopHost::EMPTY_CODE || slot.packCount == -1) {
                continue;
            }
            const std::string name  = "num_" + std::to_string(k + 1);
            auto* const       label = FindAs<Ctl2D::CCtlLabel>(name.c_str());
            SetLabel(label, "x " + std::to_string(slot.packCount));
            Show(label, true);
        }
    }
    // Previews are filled for packs of each category, and a layout with fewer preview controls
    // than slots is accepted.
    for (size_t k = 0; k < CSetInfo::SLOTS; ++k) {
        const std::string name    = "AvatarItem" + std::to_string(k + 1);
        auto* const       preview = FindAs<Ctl2D::CCtlAvtShow>(name.c_str());
        if (preview != nullptr) {
            preview->SetViewMode(0);
            preview->ShowItem(pack.slots[k].code, ShownMale() ? 1 : 0);
            m_previews.push_back(preview);
        }
    }
}

// --- results ----------------------------------------------------------------------------------

namespace {

constexpr int32_t PURCHASE_SOUND = 242;
// Belongs to the wear question, a box of kind 6. The questions of kind 3 in CShopDlg test for 1
// instead, so the two cannot be exchanged.
constexpr int32_t ANSWER_YES     = 3;

void SendDirect(uint16_t id, int flag) {
    GameSend(CMsg(id), flag);
}

// The state is tested after the read, so false means the message was too short and the value must
// not be used.
bool ReadInt(CMsg& msg, int32_t& value) {
    msg.ReadData(&value, sizeof value);
    return !msg.IsBad();
}

}  // namespace

CPlayerInfo* CShopDlgBase::LocalRecord() {
    return LocalPlayerRecord();
}

void CShopDlgBase::PlayPurchaseSound() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlaySE(PURCHASE_SOUND, 0, 0);
    }
}

void CShopDlgBase::SendPurchaseRefresh() {
    SendDirect(MSG_PURCHASE_REFRESH, 1);
}

uint32_t CShopDlgBase::FlashLimit() const {
    return m_pShop != nullptr ? m_pShop->GetFlashCanBuy() : 0;
}

void CShopDlgBase::Notice(int32_t kind, const std::string& gbk) {
    if (UI() != nullptr) {
        UI()->OpenMessageBox(kind, 0, 0, 0);
        // An empty text leaves the box with whatever wording its kind brings.
        if (!gbk.empty()) {
            UI()->SetMessageString(gbk);
        }
    }
}

void CShopDlgBase::OnBuyResult(CMsg& msg) {
    ReadPurchaseResult(msg, false);
}

void CShopDlgBase::OnFlashBuyResult(CMsg& msg) {
    ReadPurchaseResult(msg, true);
}

// Both ends of the range are excluded: 41000 and 45000 are not offered for wearing, 40999 and
// 45001 are. Pets and festive items are not either.
bool CShopDlgBase::AsksToWear() const {
    return m_pItem != nullptr && m_bPet == 0 &&
           (m_pItem->category < 41000 || m_pItem->category > 45000) && m_pItem->isFestive == 0;
}

// Handles both kinds of purchase reply. It first settles which success text applies, then reads
// the message, and ends in a refusal, the wear question or a plain notice. Only the question keeps
// the dialog open, until it is answered.
void CShopDlgBase::ReadPurchaseResult(CMsg& msg, bool flashSale) {
    const char* const what   = flashSale ? "flash-sale purchase" : "purchase";
    int32_t           result = 0;
    int32_t           fame   = 0;
    int32_t           bought = 0;
    // A text found by the item skips the wear question.
    const char* text = nullptr;
    if (m_pItem != nullptr) {
        const int32_t code     = m_pItem->code;
        const int32_t category = m_pItem->category;
        if (code == 100789) {
            text = "购买成功";
        } else if (category == 21000 || category == 22000 || category == 23000 ||
                   category == 24000 || code >= 1120000) {
            text = "购买成功 请去道具包查收";
        } else if (code >= 1090000 && code <= 1099999) {
            text = "购买成功,请到伙伴食物栏查看 ";
        }
    }
    // Has to be known before reading, because the bought code is read only when the question will
    // be asked.
    const bool wear = text == nullptr && AsksToWear();
    // A refusal carries the result alone; a success adds fame and, for wearable goods, the bought
    // code. A message that is too short changes nothing: the dialog goes on waiting, since
    // ResultTaken has not run.
    if (!ReadInt(msg, result) || (result == 0 && !ReadInt(msg, fame)) ||
        (result == 0 && wear && !ReadInt(msg, bought))) {
        MRV_LOG_WARNING("the %s result %u is short; ignored", what, msg.GetID());
        return;
    }
    ResultTaken();
    if (result != 0) {
        const ShopOutcome outcome = shopresult::Purchase(
            flashSale ? ShopPurchaseReply::FlashBuy : ShopPurchaseReply::Buy, result, FlashLimit());
        Notice(outcome.box, outcome.text);
        Close();
        return;
    }
    if (!flashSale) {
        SendDirect(MSG_SHOP_BALANCE_REQUEST, 0);
        SendDirect(MSG_VOUCHER_COUNT_REQUEST, 1);
    }
    if (CPlayerInfo* const me = LocalRecord()) {
        me->upgradeDiscount = 0;  // used up by this purchase
    }
    PlayPurchaseSound();
    const std::string suffix = fame != 0 ? shopresult::FameSuffix(fame) : std::string();
    if (wear) {
        g_nLastBoughtItemCode = bought;
        Ask(6, Gbk("购买成功，是否要立即穿戴？") + suffix,
            [this](int32_t answer) { OnWearAnswer(answer); });
        // Sent without waiting for the answer, as the purchase stands whether or not the item is
        // put on.
        SendPurchaseRefresh();
        return;  // the answer closes the dialog
    }
    if (text == nullptr) {
        const bool pet = m_pItem != nullptr && m_pItem->code >= 1000000 && m_pItem->code <= 1009999;
        // The conditions bind together before the choice: only a pet from a flash sale that also
        // brought fame is announced as sent by mail, and everything else left here points to the
        // house.
        text =
            flashSale && fame != 0 && pet ? "购买成功 请去邮件查收" : "购买成功 请去我的小屋查收";
    }
    SendPurchaseRefresh();
    Notice(1, Gbk(text) + suffix);
    Close();
}

void CShopDlgBase::OnWearAnswer(int32_t answer) {
    // Any answer but Yes only sets the flag; Update shows the notice and closes the dialog.
    if (answer != ANSWER_YES) {
        m_bHouseNoticePending = 1;  // the next frame tells where the item went
        return;
    }
    const CPlayerInfo* const me   = LocalRecord();
    bool                     worn = false;
    if (me != nullptr) {
        const int32_t* const named = std::begin(me->worn);
        // Searches the first PLAYER_NAMED_SLOTS entries of worn. An item found there is already
        // on, so no use request is sent for it.
        worn = std::find(named, named + PLAYER_NAMED_SLOTS, g_nLastBoughtItemCode) !=
               named + PLAYER_NAMED_SLOTS;
    }
    if (!worn) {
        CMsg msg(MSG_ITEM_USE);
        msg.WriteData(&g_nLastBoughtItemCode, sizeof g_nLastBoughtItemCode);
        GameSend(msg, 1);
    }
    Close();
}

void CShopDlgBase::OnBillResult(CMsg& msg) {
    int32_t result = 0;
    if (!ReadInt(msg, result)) {
        MRV_LOG_WARNING("the bill result %u is short; ignored", msg.GetID());
        return;
    }
    // Past this point the bill is settled for this dialog: accepted or refused, it shows the text
    // for the result and closes.
    ResultTaken();
    Notice(1, shopresult::Bill(result));
    Close();
}

void CShopDlgBase::ReadGiftResult(CMsg& msg, bool flashSale) {
    int32_t result = 0;
    int32_t fame   = 0;
    // Fame follows only a successful gift, so a refusal with the result alone is complete and must
    // not be rejected as short.
    if (!ReadInt(msg, result) || (result == 0 && !ReadInt(msg, fame))) {
        MRV_LOG_WARNING("the gift result %u is short; ignored", msg.GetID());
        return;
    }
    ResultTaken();
    // Undoes the lock from SendGiftRequest for both outcomes; after a refusal the dialog stays
    // open and has to be usable again.
    UnlockScreen();
    if (result != 0) {
        // The dialog stays, the recipient still typed, for another try.
        Notice(1, shopresult::Gift(result, flashSale, FlashLimit()));
        return;
    }
    std::string text = Gbk("赠送成功!");
    if (fame != 0) {
        text += shopresult::FameSuffix(fame);
    }
    text += "\n" + Gbk("恭喜您与该好友的亲密度增加1点！");
    Notice(1, text);
    SendPurchaseRefresh();
    Close();
}
