// The shop's message dispatch. The shop reads the player record (2001), the worn items (5026),
// a known player's flags (4528), the answers passed on to a promoter or a student (4506, 4516),
// the catalogue's page notice (5001), its money replies, the flash sale, and other players'
// requests with the results of the player's own; any other message is offered to every open
// dialog in a fixed order, each rewound to the start of its body, so that each takes only what
// it awaits. The award exchange dialog then gets every message as well.

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/PromoterAnswers.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"

namespace {

// Pairs a message id with the member that reads it. An entry fits only readers that take the
// message and nothing else; OnPlayerInfoAck, which takes none, and OnPromoterAnswer, which also
// needs a bool, therefore stay in the switch of OnMessage.
struct ShopRoute {
    uint16_t id;
    void (CStateShop::*read)(CMsg&);
};

// The requests of other players and the results of the player's own.
constexpr ShopRoute SHOP_SOCIAL_ROUTES[] = {
    {MSG_ROOM_INVITE, &CStateShop::OnRoomInvite},
    {MSG_ROOM_ENTER_REPLY, &CStateShop::OnRoomEnterAck},
    {MSG_PROMOTER_INVITE, &CStateShop::OnPromoterInvite},
    {MSG_STUDENT_APPLY_ASK, &CStateShop::OnStudentApply},
    {MSG_COUPLE_APPLY_ASK, &CStateShop::OnCoupleApply},
    {MSG_COUPLE_APPLY_RESULT, &CStateShop::OnCoupleApplyResult},
    {MSG_RING_CHANGE_ASK, &CStateShop::OnRingChangeApply},
    {MSG_RING_CHANGE_RESULT, &CStateShop::OnRingChangeResult},
    {MSG_COHABIT_INVITE_RESULT, &CStateShop::OnCohabitInviteResult},
    {MSG_COHABIT_INVITE, &CStateShop::OnCohabitInvite},
    {MSG_COHABIT_HOUSE_READY, &CStateShop::OnHouseRoomEntryAck},
    {MSG_COHABIT_JOINED, &CStateShop::OnCohabitAnswerAck},
};

// The dialogs a message goes on to, in order.
constexpr ShopDialog SHOP_MESSAGE_ORDER[] = {
    ShopDialog::Buy,     ShopDialog::Gift,        ShopDialog::PetGift,
    ShopDialog::PackBuy, ShopDialog::PackGift,    ShopDialog::OnsaleBuy,
    ShopDialog::BuyAll,  ShopDialog::ShoppingBag, ShopDialog::EventInquiry,
};

}  // namespace

// Each id takes one of three ways: a reader from the social table, a case of the switch, or the
// default, which offers it to the open dialogs. The table is searched first, so an id listed there
// would not reach a case of its own.
void CStateShop::OnMessage(CMsg& msg) {
    msg.Clear();
    const uint16_t id    = msg.GetID();
    const auto route = std::find_if(std::begin(SHOP_SOCIAL_ROUTES), std::end(SHOP_SOCIAL_ROUTES),
                                    [id](const ShopRoute& r) { return r.id == id; });
    if (route != std::end(SHOP_SOCIAL_ROUTES)) {
        (this->*route->read)(msg);
    } else {
        switch (id) {
            case MSG_PLAYER_INFO:
                OnPlayerInfoAck();
                break;
            case MSG_PROMOTER_FLAGS:
                // The flags belong to the player manager, not to the shop; without a manager the
                // message is dropped.
                if (g_pPlayerInfoMgr != nullptr) {
                    g_pPlayerInfoMgr->UpdateKnownPlayerFlags(msg);
                }
                break;
            case MSG_PROMOTER_ANSWER_SENT:
                // No field of the message is read. The text depends on the answer that
                // OnPromoterInviteAnswer stored when it sent the reply, so m_lastInviteAnswer has
                // to keep its value until this confirmation comes.
                ShowPromoterAnswerSent(m_lastInviteAnswer);
                break;
            case MSG_STUDENT_ANSWER_SENT:
                ShowStudentAnswerSent();
                break;
            case MSG_SHOP_WORN_ITEMS:
                OnWornItemsAck(msg);
                break;
            // Its own empty case keeps this id out of the default, so the dialogs of
            // SHOP_MESSAGE_ORDER are not offered it.
            case MSG_ITEM_LIST:
                break;  // the item dialog's; the shop has none
            case MSG_VOUCHER_COUNT:
                OnVoucherCountAck(msg);
                break;
            case MSG_BAG_BULLETIN:
                OnBagDiscountAck(msg);
                break;
            case MSG_ITEM_USED:
                OnItemResultAck(msg);
                break;
            case MSG_PET_DISCOUNT:
                UpdateDiscount(msg);
                break;
            case MSG_PET_STATE:
                OnPetStateAck(msg);
                break;
            case MSG_STAR_ITEM_BUY_RESULT:
                OnStarItemBuyAck(msg);
                break;
            case MSG_STUDENT_ENLIST_RESULT:
                // Two ids share one reader. True means the player asked as the promoter, so the
                // answer comes from a would-be student; false means the player asked as the
                // student, and an acceptance then marks the player as having a promoter.
                OnPromoterAnswer(msg, true);
                break;
            case MSG_STUDENT_APPLY_RESULT:
                OnPromoterAnswer(msg, false);
                break;
            case MSG_MONEY:
                OnMoneyAck(msg);
                break;
            case MSG_COUPON_OFFER:
                OnCouponOfferAck(msg);
                break;
            case MSG_SHOP_BALANCE:
                OnBalanceAck(msg);
                break;
            case MSG_STORAGE_EXPANDED:
                OnSpaceResultAck(msg);
                break;
            case MSG_PET_ADVENTURE:
                OnPetAdventureAck(msg);
                break;
            case MSG_FLASH_SALE_INFO:
                OnFlashSaleStateAck(msg);
                break;
            case MSG_FLASH_SALE_STATE:
                OnFlashSaleState(msg);
                break;
            case MSG_CATALOGUE_OTHER:
                ResetScrollRange();  // no fields: a page of the catalogue came in
                break;
            default:
                // Reached only by ids without a table entry or a case. A dialog of
                // SHOP_MESSAGE_ORDER that comes to need an id handled above would not see it until
                // the message is passed on here too.
                PassToDialogs(msg);
                break;
        }
    }
    // Stands outside the branches, so this dialog also sees what the shop has read itself. It is
    // looked up after the handlers have run, and it is absent from SHOP_MESSAGE_ORDER, which keeps
    // it from getting one message twice.
    if (CDialogBase* const award = GetDialog(ShopDialog::AwardExchange)) {
        msg.Clear();
        award->OnMsg(&msg);
    }
}

// Does not stop at a taker: each open dialog of the list gets the message, so a dialog has to
// ignore ids that are not its own. The slot is looked up on each turn, so a dialog opened or
// closed by an earlier OnMsg is taken as it then stands.
void CStateShop::PassToDialogs(CMsg& msg) {
    for (const ShopDialog slot : SHOP_MESSAGE_ORDER) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            msg.Clear();  // each reader starts at the body
            dialog->OnMsg(&msg);
        }
    }
}

// Takes no message: it redraws from the local record, which has to hold the new values before this
// runs. Without a record nothing changes.
void CStateShop::OnPlayerInfoAck() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local == nullptr) {
        return;
    }
    // The H-coin label Hmine is left out, because that balance comes with its own reply and is
    // shown by OnBalanceAck.
    shop::ShowMoney("Gmine", local->gMoney);
    shop::ShowMoney("Mmine", local->mMoney);
    shop::ShowMoney("Pmine", local->pMoney);
    shop::ShowMoney("Jmine", local->goldLeaves);
    // The player data replaced its pets: the shown pet is taken afresh unless a tried one stands.
    if (m_petTriedOn == 0) {
        // TakePlayerPet sets m_petTriedOn back to 0 and replaces the shown copy, so calling it
        // during a trial would throw the tried pet away.
        TakePlayerPet();
    }
    // Both sources of the factor, the card code and the carried pet, are read from the record that
    // has just been refreshed.
    RecomputeDiscount();
    ResetPreview();
}

// The message holds the whole outfit, not a change to it. All checks come before the first write,
// so a refused message leaves the record and m_worn as they were.
void CStateShop::OnWornItemsAck(CMsg& msg) {
    CPlayerInfo* const local = LocalPlayerRecord();
    uint32_t count = 0;
    MsgReadDword(msg, count);
    // Dividing the bytes left avoids a product that could wrap where size_t has 32 bits: a count
    // of 0x40000001 times 4 gives 4 and would pass with 4 bytes left, while 4 / 4 = 1 refuses it.
    // With 12 bytes left, up to three codes pass; surplus bytes are tolerated.
    if (msg.IsBad() || count > msg.GetRemaining() / sizeof(uint32_t)) {
        MRV_LOG_WARNING("worn items (5026): %u codes promised, %zu bytes follow; ignored", count,
                        msg.GetRemaining());
        return;
    }
    if (local == nullptr) {
        MRV_LOG_WARNING("worn items (5026) before the player's record; ignored");
        return;
    }
    // Entries the message does not mention must end up empty rather than keep the old part, so the
    // whole row is cleared before the codes are stored.
    for (size_t i = 0; i < WORN_ENTRIES; ++i) {
        local->worn[i] = static_cast<int32_t>(EMPTY_CODE);
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code = 0;
        MsgReadDword(msg, code);
        const int32_t kind = FindDressInfo(static_cast<int32_t>(code)).partKind;
        // A code the dress table does not hold (kind -1) or whose kind names no worn entry is
        // not stored.
        const int slot = kind < 0 ? -1 : WornSlotOfKind(kind);
        // The upper bound protects the array should WornSlotOfKind name a slot beyond the worn
        // entries. The loop goes on, so one unusable code does not cost the others.
        if (slot < 0 || static_cast<size_t>(slot) >= WORN_ENTRIES) {
            continue;
        }
        // If two codes fall on the same slot, the later one stands.
        local->worn[slot] = static_cast<int32_t>(code);
    }
    // Has to run between the storing loop and the copy below, so that m_worn receives the defaults
    // along with the codes.
    local->FillDefaultParts();
    // Only the row of the player's own gender is overwritten; the outfit held for the other gender
    // stays as it is.
    for (size_t i = 0; i < WORN_ENTRIES; ++i) {
        m_worn[m_ownGender][i] = static_cast<uint32_t>(local->worn[i]);
    }
    ResetPreview();
}

// --- the header's menus ---------------------------------------------------------------------

namespace {

// One layout holds both the Apply and the Formal menu, which is why each opening function hides
// the other's menu.
constexpr const char* SHOP_MENU_LAYOUT = "StateCommunityHall\\PopMenu.xml";

}  // namespace

// Builds the menu anew on each call, binds its entries, fits them to the shop and only then shows
// it at the cursor. Entries 0 and 2 lead somewhere; 1 is disabled and 3 hidden.
void CStateShop::OnHouseMenu() {
    if (UI() == nullptr) {
        return;
    }
    // The pack has to be current while the layout loads, and is reset straight after so that later
    // loads do not look into it.
    SetCurrentPack("Datas\\UI.bin");
    UI()->CreatePopMenu(SHOP_MENU_LAYOUT);
    ResetCurrentPack();
    // Binding follows CreatePopMenu because the named controls come from that layout. All four
    // entries are bound, including the two that are unavailable; OnHouseMenuEntry sorts those out.
    for (int32_t entry = 0; entry < 4; ++entry) {
        Bind(hall::Named("Apply_Pop%d", entry),
             [this](Ctl2D::CCtlEventSink* sender) { OnHouseMenuEntry(sender); });
    }
    hall::Show("NewLabel", false);
    hall::Enable("Apply_Pop1", false);
    hall::Show("Apply_Pop3", false);
    if (auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("Apply_Pop_Menu"))) {
        menu->MoveToCursor();
        menu->Show(true);
    }
    hall::Show("Formal_Pop_Menu", false);
}

// The menu is put away before the sender is looked at, so choosing an entry that leads nowhere
// still closes it.
void CStateShop::OnHouseMenuEntry(Ctl2D::CCtlEventSink* sender) {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    // Disabled and hidden entries never act, whatever reaches them.
    if (sender == nullptr || sender->IsDisabled() || !sender->IsShownFlag()) {
        return;
    }
    if (shop::Is(sender, "Apply_Pop0")) {
        LeaveFor(ShopExit::HallPlaces);
    } else if (shop::Is(sender, "Apply_Pop2")) {
        LeaveFor(ShopExit::House);
    }
}

// Works like OnHouseMenu on the same layout with the roles exchanged: the Formal entries are bound
// and the Apply menu is hidden. Of the five entries only the last is disabled.
void CStateShop::OnWeddingMenu() {
    if (UI() == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\UI.bin");
    UI()->CreatePopMenu(SHOP_MENU_LAYOUT);
    ResetCurrentPack();
    for (int32_t entry = 0; entry < 5; ++entry) {
        Bind(hall::Named("Formal_Pop%d", entry),
             [this](Ctl2D::CCtlEventSink* sender) { OnWeddingMenuEntry(sender); });
    }
    hall::Enable("Formal_Pop4", false);
    if (auto* const menu = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find("Formal_Pop_Menu"))) {
        menu->MoveToCursor();
        menu->Show(true);
    }
    hall::Show("Apply_Pop_Menu", false);
}

// Entries 0, 2 and 3 leave the shop, while entry 1 opens a dialog on top of it. Disabled or hidden
// entries are turned away as in the house menu.
void CStateShop::OnWeddingMenuEntry(Ctl2D::CCtlEventSink* sender) {
    if (UI() != nullptr) {
        UI()->HidePopMenu();
    }
    if (sender == nullptr || sender->IsDisabled() || !sender->IsShownFlag()) {
        return;
    }
    if (shop::Is(sender, "Formal_Pop0")) {
        LeaveFor(ShopExit::Family);
    } else if (shop::Is(sender, "Formal_Pop1")) {
        // From here on, OnMessage hands this dialog each message it dispatches, and an outing's
        // result waits until the slot is empty again.
        OpenDialog(ShopDialog::AwardExchange, std::make_unique<CExchangeAwardDlg>());
    } else if (shop::Is(sender, "Formal_Pop2")) {
        LeaveFor(ShopExit::HallItems);
    } else if (shop::Is(sender, "Formal_Pop3")) {
        LeaveFor(ShopExit::Ranking);
    }
}

// Its slot is the last in SHOP_MESSAGE_ORDER, so other open dialogs are offered a message before
// it.
void CStateShop::OnEventInquiry() {
    OpenDialog(ShopDialog::EventInquiry, std::make_unique<CEventInquiresDlg>());
}
