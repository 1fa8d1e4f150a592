/*
 * Runs the gift form for one item, from laying out its controls to showing the server's answer.
 * Create loads the layout, binds the recipient's controls and then prices the options. OnOk sends
 * at once or, when the local player has an upgrade discount, asks first and lets OnUpgradeAnswer
 * go on. Both ways meet in the virtual SendGift, so a derived dialog can set its own refusals.
 * OnMsg then hands the reply to ReadGiftResult, telling a flash-sale gift from a plain one.
 */
#include "dialog/shop/ShopGiftDlg.h"

#include <algorithm>
#include <iterator>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/IUIHost.h"
#include "dialog/shop/ShopDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

// Event options go as gifts only from the game's end; these go to their buyer alone.
constexpr int32_t GIFT_EVENT_OPTIONS[]  = {202102, 202103, 100965, 100966};
// Refused only while no fixed price is set; with one, SendGift lets these codes through.
constexpr int32_t GIFT_GENDER_OPTIONS[] = {101250, 101251, 201250, 201251,
                                           301250, 301251, 401250, 401251};

template <size_t N>
bool GiftListed(const int32_t (&codes)[N], int32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// No player record counts as no discount, which makes OnOk send without the question.
uint8_t LocalUpgrade() {
    const CPlayerInfo* const me = LocalPlayerRecord();
    return me != nullptr ? me->upgradeDiscount : 0;
}

}  // namespace

CShopGiftDlg::CShopGiftDlg(const CItemInfo* item, IShopHost* shop, int32_t fixedPrice) {
    m_pItem              = item;
    m_pShop              = shop;
    m_nFixedPrice        = fixedPrice;
    m_bRecipientEditable = 1;
}

void CShopGiftDlg::FindRecipientControls() {
    const bool editable = m_bRecipientEditable != 0;
    m_playerName        = FindAs<Ctl2D::CCtlEdit>("PlayerName");
    Title        = FindAs<Ctl2D::CCtlEdit>("Title");
    Content      = FindAs<Ctl2D::CCtlEdit>("Content");
    for (Ctl2D::CCtlEdit* const edit : {m_playerName, Title, Content}) {
        Enable(edit, editable);
    }
    FindFriendList("Map1");
    Show(FriendList, editable);
}

void CShopGiftDlg::FillCommon() {
    ok = FindClick("ok", &CShopGiftDlg::OnOk);
    FindPriceList();
    Show(price, true);
    if (IsPetGift()) {
        function = FindAs<Ctl2D::CCtlLabel>("function");
        SetLabel(function, CShopDlg::PetDescription(m_pItem->code));
    }
    SetLabel(ItemName, m_pItem->name);
    FillOptions();
    ShowItemPreview(*m_pItem);
    FillFriendList();
    // Comes after FillOptions, which has already put up the list prices; the fixed price has to
    // follow them.
    if (m_nFixedPrice != 0) {
        ShowFixedPrice(*m_pItem, false);
    }
}

void CShopGiftDlg::Create() {
    // The null test stands first, because the steps below dereference m_pItem.
    if (m_pItem == nullptr || !LoadLayout(LayoutFile())) {
        MarkClosed();
        return;
    }
    FindRecipientControls();
    InitMoneyLabels();
    FillCommon();
}

void CShopGiftDlg::FillOptions() {
    const CItemInfo&      item = *m_pItem;
    const ShopPriceInputs in   = ReadPriceInputs();
    ShopPriceList         list = ChoosePriceList(true);
    if (list == ShopPriceList::GoldLeaf) {
        ShowSinglePrice(item);
        return;
    }
    if (list == ShopPriceList::Points) {
        // The points price shows, and the lists are offered all the same.
        ShowSinglePrice(item);
        // From here a points item is weighted as a G one: CardOrPet gives w and kind is 0.
        list = ShopPriceList::G;
    }
    const auto trunc = [](float w) {
        return
            [w](int32_t price) -> std::optional<int32_t> { return shopprice::Truncated(price, w); };
    };
    float   w    = 10.0f;
    int32_t kind = 1;
    // Weights are tenths, 10 being full price. In the M list a card gift or an active pet discount
    // ends at 10, and anything else takes CardOrPet's weight; a list that is neither M nor G keeps
    // 10 and kind 1.
    if (list == ShopPriceList::M) {
        w = in.factor;
        if (shopprice::IsCardGift(in.cardCode)) {
            w = 10.0f;
        } else if (!in.petDiscount) {
            w = shopprice::CardOrPet(in, item.currency, item.category);
        }
        if (in.petDiscount) {
            w = 10.0f;  // the pet's discount is the player's own
        }
    } else if (list == ShopPriceList::G) {
        w    = shopprice::CardOrPet(in, item.currency, item.category);
        kind = 0;
    }
    FillPrices(
        item, list, kind, [w](size_t) { return w; }, trunc(w));
}

void CShopGiftDlg::OnMsg(CMsg* msg) {
    if (!TakesResult(msg, {MSG_SHOP_GIVEN, MSG_FLASH_SALE_GIVEN})) {
        return;
    }
    if (msg->GetID() == MSG_SHOP_GIVEN) {
        OnGiftResult(*msg);
    } else {
        OnFlashGiftResult(*msg);
    }
}

void CShopGiftDlg::OnGiftResult(CMsg& msg) {
    ReadGiftResult(msg, false);
}

void CShopGiftDlg::OnFlashGiftResult(CMsg& msg) {
    ReadGiftResult(msg, true);
}

void CShopGiftDlg::OnOk() {
    if (LocalUpgrade() == 0) {
        SendGift();
        return;
    }
    // A bad recipient or message is refused before the question is put. The pet gift skips this
    // test and leaves it to its own SendGift.
    if (!IsPetGift() && !GiftTextsPass(EditText(m_playerName), EditText(Content), true)) {
        return;
    }
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
    }
    Ask(6, Gbk(UpgradeGiftQuestion()), [this](int32_t answer) { OnUpgradeAnswer(answer); });
}

void CShopGiftDlg::OnUpgradeAnswer(int32_t answer) {
    // An answer other than 3 sends nothing and leaves the form as it was.
    if (answer == 3) {
        SendGift();
    }
}

void CShopGiftDlg::SendGift() {
    const std::string recipient = EditText(m_playerName);
    const std::string title     = EditText(Title);
    const std::string message   = EditText(Content);
    // Tested before the texts, so an event option closes the dialog even when the recipient is
    // empty.
    if (GiftListed(GIFT_EVENT_OPTIONS, m_nOptionId)) {
        Box(1, "请购买后在游戏结束时赠送!");
        Close();
        return;
    }
    if (!GiftTextsPass(recipient, message, true)) {
        return;
    }
    if (m_nFixedPrice == 0 && GiftListed(GIFT_GENDER_OPTIONS, m_nOptionId)) {
        Box(1, "此物品无法赠送!");
        return;
    }
    SendGiftRequest(recipient, title, message, m_nFixedPrice != 0);
}
