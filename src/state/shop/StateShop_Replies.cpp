// The small replies the mall reads while the player shops: the moneys and the discount card
// (2087), the coupon offer (5027), the H-coin balance (5029), a bought wardrobe or item space
// (7009), the voucher count (63443) and the partner pet's outing (11013), whose result dialog
// waits while a buy or gift dialog is open.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/IUIHost.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/item/StorageSpace.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"

namespace {

constexpr int32_t SHOP_COUPON_SOUND = 296;

// The dialogs an outing's result waits for.
constexpr ShopDialog SHOP_ADVENTURE_HOLDERS[] = {
    ShopDialog::Buy,      ShopDialog::Gift,      ShopDialog::PetGift, ShopDialog::PackBuy,
    ShopDialog::PackGift, ShopDialog::OnsaleBuy, ShopDialog::BuyAll,  ShopDialog::AwardExchange,
};

}  // namespace

// Serves both kinds of number control. The clamp has to come before the unsigned cast, where -5
// would turn into 4294967291. A name that finds no control, or one of another kind, is ignored.
void shop::ShowMoney(const char* name, int32_t value) {
    // A balance below nothing shows as nothing.
    const int32_t               shown   = std::max(value, 0);
    Ctl2D::CCtlEventSink* const control = hall::Find(name);
    if (auto* const number = dynamic_cast<Ctl2D::CCtlNumLabel*>(control)) {
        number->SetNumber(static_cast<uint32_t>(shown));
    } else if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control)) {
        label->SetNumber(shown);
    }
}

// Nothing is written unless the message was read whole and a record exists, so the moneys and the
// card change together.
void CStateShop::OnMoneyAck(CMsg& msg) {
    const std::optional<MoneyUpdate> money = ReadMoneyUpdate(msg);
    CPlayerInfo* const               local = LocalPlayerRecord();
    if (!money || local == nullptr) {
        return;
    }
    local->discountCardCode = money->card;
    local->mMoney           = money->m;
    local->gMoney           = money->g;
    local->pMoney           = money->p;
    // The gold leaves are optional in this message; when absent, the record keeps its old number
    // and that one is shown.
    if (money->goldLeaves) {
        local->goldLeaves = *money->goldLeaves;
    }
    shop::ShowMoney("Gmine", local->gMoney);
    shop::ShowMoney("Mmine", local->mMoney);
    shop::ShowMoney("Pmine", local->pMoney);
    shop::ShowMoney("Jmine", local->goldLeaves);
    // The card code may have changed, so the factor is renewed once the new code is in the record.
    RecomputeDiscount();
}

void CStateShop::OnCouponOfferAck(CMsg& msg) {
    uint8_t discount = 0;
    MsgReadByte(msg, discount);
    if (hall::Short(msg, "the coupon offer")) {
        return;
    }
    // A discount of 0 is stored as well, which takes back an earlier offer; the box and the sound
    // are left to a real offer.
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        local->couponDiscount = discount;
    }
    if (discount == 0 || UI() == nullptr) {
        return;
    }
    UI()->OpenMessageBox(16, 0, 0, 0);
    // The box has to be open before its text is set. The discount arrives in tenths, so 85 is
    // shown as 8.5.
    UI()->ShowMessageDiscountText(static_cast<float>(discount) * 0.1f);
    hall::PlaySE(SHOP_COUPON_SOUND);
}

// The balance follows only a result of 0; reading it after a refusal would run past the end of the
// message. The figure is shown but not kept in the player's record.
void CStateShop::OnBalanceAck(CMsg& msg) {
    int32_t result = 0, balance = 0;
    msg.ReadData(&result, sizeof result);
    if (result == 0) {
        msg.ReadData(&balance, sizeof balance);
    }
    if (hall::Short(msg, "the H-coin balance") || result != 0) {
        return;
    }
    shop::ShowMoney("Hmine", balance);
}

void CStateShop::OnSpaceResultAck(CMsg& msg) {
    const std::optional<StorageSpaceReply> reply = ReadStorageSpaceReply(msg);
    if (!reply) {
        return;
    }
    if (reply->result != 0) {
        hall::Box(1, STORAGE_SPACE_REFUSED);
        return;
    }
    // The confirmation comes even without a player record; only the stored space and the money
    // label depend on one.
    hall::BoxGbk(1, StorageSpaceText(*reply, StorageSpaceGrown(reply->kind)));
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        ApplyStorageSpace(*reply, *local);
        // Shown after ApplyStorageSpace, so the label has the record's money as it stands after
        // the purchase.
        shop::ShowMoney("Gmine", local->gMoney);
    }
}

void CStateShop::OnVoucherCountAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t count  = 0;
    msg.ReadData(&result, sizeof result);
    // A failed read may leave result at its initial 0, so the message's state is tested as well
    // before the count is read.
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&count, sizeof count);
    }
    if (hall::Short(msg, "the voucher count")) {
        return;
    }
    m_voucherCount = result == 0 ? count : 0;  // a refusal leaves none to spend
}

// --- the partner's outing ----------------------------------------------------------------------

void CStateShop::OnPetAdventureAck(CMsg& msg) {
    const std::optional<PetAdventure> adventure = ReadPetAdventure(msg);
    if (!adventure) {
        return;
    }
    m_adventure                     = PetAdventureResult{};
    const PetAdventureNotice notice = PetAdventureNoticeOf(*adventure);
    if (notice.box != nullptr) {
        hall::Box(1, notice.box);
    }
    // Gold is credited only for a successful outing of kind 1. Adding it here updates the label at
    // once, ahead of the record requested below.
    if (adventure->result == 0 && adventure->kind == 1) {
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->gMoney = AddMoney(local->gMoney, adventure->gold);
            shop::ShowMoney("Gmine", local->gMoney);
        }
    }
    // The result is stored before the choice, because ShowAdventureResult takes it from
    // m_adventure whether it runs now or after the holding dialog has closed.
    if (notice.result) {
        m_adventure = *notice.result;
        if (IsAdventureHeld()) {
            m_adventurePending = 1;
        } else {
            ShowAdventureResult();
        }
    }
    // Sent after every readable reply, refusals included, so the record is fetched afresh whatever
    // the outcome.
    hall::SendEmpty(MSG_PLAYER_INFO_REQUEST);
}

// True while at least one listed slot is occupied. The shopping bag and the event inquiry are not
// listed, so they do not delay the result.
bool CStateShop::IsAdventureHeld() const {
    return std::any_of(std::begin(SHOP_ADVENTURE_HOLDERS), std::end(SHOP_ADVENTURE_HOLDERS),
                       [this](ShopDialog slot) { return GetDialog(slot) != nullptr; });
}

// Drops the pending mark first, so a result that had to wait is opened once.
void CStateShop::ShowAdventureResult() {
    m_adventurePending = 0;
    OpenDialog(ShopDialog::AdventureResult,
               std::make_unique<CRiskResultDlg>(m_adventure.count, m_adventure.items));
}
