// The mall's flash sale: the sale's state (59003), its phase and countdown (59005), the panel
// of the current and the next product, the countdown each frame with its polls (59004), and the
// buy and gift buttons, which open the shop's dialogs at the sale's fixed price.
//
// The countdown runs on the local clock from the moment its seconds arrived. A countdown past
// 0 asks for the next phase at most once a second, besides the regular poll.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "dialog/shop/ShopDlg.h"
#include "dialog/shop/ShopGiftDlg.h"
#include "dialog/shop/ShopPetGiftDlg.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"

namespace {

constexpr int32_t     FLASH_PET_FIRST = 1000000;  // pet codes go to the pet gift dialog
constexpr int32_t     FLASH_PET_LAST  = 1009999;
// Added on entering a product and subtracted on leaving, so the view returns to its size.
constexpr float       FLASH_ZOOM      = 0.07f;
constexpr const char* FLASH_NOT_YET   = "该商品的抢购时间未到，请稍候再试";

// The countdown's windows are looked up by name on every frame: the names are made once, so
// the shop's idle frame allocates nothing.
const std::string FLASH_BUYING_WIN  = "SpecialBuyingWin";
const std::string FLASH_WAITING_WIN = "SpecialWaitingWin";
const std::string FLASH_BEGIN_TIME  = "begintime";
const std::string FLASH_LEAVE_TIME  = "leavetime";

// The poll is an empty message, made once: a frame that polls allocates nothing either (the
// link seals into a buffer it keeps).
const CMsg FLASH_POLL(MSG_FLASH_SALE_POLL);

// A missing control, or one that is no label, is skipped silently.
void SetFlashText(const char* name, const std::string& text) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(text);
    }
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

std::string Coins(uint32_t value) {
    return Number(value) + "M";
}

// The name is a fixed array that may be full without a terminator, so strnlen bounds the copy.
// Items for neither gender get no suffix.
std::string NameText(const CItemInfo& item) {
    const std::string name(item.name, strnlen(item.name, sizeof item.name));
    if (item.gender == GENDER_MALE) {
        return name + Gbk("(男)");
    }
    if (item.gender == GENDER_FEMALE) {
        return name + Gbk("(女)");
    }
    return name;
}

// What both product views show of a record: the item on its view and the description as the
// button's tooltip.
struct FlashView {
    // The fields hold control names, not pointers; ShowFlashSale looks the controls up when it
    // fills a view.
    const char* view;
    const char* button;
    const char* name;
    const char* level;
};
constexpr FlashView FLASH_CURRENT = {"avtSpecialProduct", "SpecialProduct", "ProductName",
                                     "ProductLv"};
constexpr FlashView FLASH_NEXT = {"avtNextSpecialProduct", "NextSpecialProduct", "NextProductName",
                                  "NextProductLv"};

// ShowFlashSale empties these labels before filling them, so a product missing from the catalogue
// leaves blanks and not the previous product's numbers. A label added to the panel belongs here as
// well. PriceNum is absent because it falls back to "0".
constexpr const char* FLASH_TEXTS[] = {
    "ProductName",      "ProductLv",
    "SpecialPrice",     "Price",
    "Percent",          "CashSave",
    "ProductCashSave",  "CanBuyCount",
    "ProductSaled",     "ProductLeave",
    "NextProductName",  "NextProductLv",
    "NextProductTime",  "NextProductBuyCount",
    "NextSpecialPrice", "NextPrice",
    "NextPercent",      "NextCashSave",
    "NextProductLeave",
};

}  // namespace

// The result is the price in tenths of the list price, as Chinese discounts are written: 300
// against 400 gives 300 * 10.0 / 400 = 7.5, shown as 7.5折. Multiplying by 10.0 moves the sum to
// double, so large prices do not overflow.
std::string ShopFlashPercentText(uint32_t specialPrice, uint32_t listPrice) {
    if (listPrice == 0) {
        return "";  // nothing to compare with
    }
    char text[32];
    std::snprintf(text, sizeof text, "%0.1f", specialPrice * 10.0 / listPrice);
    return text + Gbk("折");
}

// 3725 seconds become 01:02:05. Hours are not folded into days, so 90000 seconds read 25:00:00,
// and a negative count reads 00:00:00.
std::string ShopFlashCountdownText(int64_t seconds) {
    if (seconds < 0) {
        seconds = 0;
    }
    char text[40];
    std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return text;
}

// --- the sale's state (59003) ------------------------------------------------------------------

void CStateShop::OnFlashSaleStateAck(CMsg& msg) {
    // The message holds a result, a phase byte and, up to FLASH_SELLING, nine 32-bit values. They
    // are read into locals and checked before m_flash changes, so a message cut short leaves the
    // previous state whole.
    int32_t result = 0;
    uint8_t phase  = 0;
    msg.ReadData(&result, sizeof result);
    if (hall::Short(msg, "the flash sale") || result != 0) {
        return;
    }
    MsgReadByte(msg, phase);
    uint32_t fields[9] = {};
    if (!msg.IsBad() && phase <= FLASH_SELLING) {
        // The values arrive as one block of 36 bytes. Their order is that of the assignments
        // below, so the two must change together.
        msg.ReadData(fields, sizeof fields);
    }
    if (hall::Short(msg, "the flash sale")) {
        return;
    }
    m_flash.phase = phase;
    if (phase <= FLASH_SELLING) {
        m_flash.product          = fields[0];
        m_flash.remaining        = fields[1];
        m_flash.canBuy           = fields[2];
        m_flash.total            = fields[3];
        m_flash.specialPrice     = fields[4];
        m_flash.nextProduct      = fields[5];
        m_flash.nextRemaining    = fields[6];
        m_flash.nextCount        = fields[7];
        m_flash.nextSpecialPrice = fields[8];
    } else if (m_flash.firstShow != 0) {
        // Clearing firstShow keeps ShowFlashSale from opening the panel for a sale that has no
        // goods. It also limits the notice to the first answer after the tab was opened; later
        // polls stay quiet.
        m_flash.firstShow = 0;
        hall::Box(1, "抢购店目前没有商品，请等待下一期开放");
    }
    ShowFlashSale();
}

// --- the panel ---------------------------------------------------------------------------------

void CStateShop::OnFlashSaleTab() {
    // The panel does not open yet. firstShow stays set until the poll's answer reaches
    // OnFlashSaleStateAck, which opens it if the phase is no later than FLASH_SELLING.
    OnPackageShortcut();
    m_flash.firstShow = 1;
    hall::Send(FLASH_POLL, 0);
}

// The switch to the panel happens once per opening. Later answers only renew its contents, so a
// poll does not bring the panel back after the player has moved on to a category.
void CStateShop::ShowFlashSale() {
    if (m_flash.firstShow != 0) {
        m_flash.firstShow = 0;
        // This mark tells OnGenderClick and OnScroll to leave the hidden grid alone.
        // ResetCategorySelection clears it when a category is chosen.
        shop::Check("Shop_29", true);
        hall::Show("SpecialBuyWin", true);
        for (int32_t tab = 0; tab < MAIN_TABS; ++tab) {
            shop::Check(hall::Named("Shop_%d", tab), false);
        }
        for (const char* name : {"G", "M", "P", "jj", "chakan"}) {
            hall::Enable(name, false);
        }
        for (const char* panel : {"Exclusive", "Clothing", "Cosmetology", "Property", "Shoppet",
                                  "Recent", "Elaboratewin", "suitwin", "normalwin"}) {
            hall::Show(panel, false);
        }
    }
    // Both views are emptied first, because the code below fills a view only when its product is
    // found.
    for (const FlashView& v : {FLASH_CURRENT, FLASH_NEXT}) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find(v.view))) {
            view->Clear();
        }
        if (Ctl2D::CCtlEventSink* const button = hall::Find(v.button)) {
            button->ShowTip(false);
        }
    }
    for (const char* name : FLASH_TEXTS) {
        SetFlashText(name, "");
    }
    SetFlashText("PriceNum", "0");
    hall::Show("PriceX", false);
    hall::Show("NextPriceX", false);

    // Fills what the two views have in common and returns the record, or null if the catalogue
    // lacks it; the callers then fill the price labels only for a found product. Once an item is
    // found m_catalogue cannot be null, so the lookup of the description needs no test of its own.
    const auto show = [this](const FlashView& v, uint32_t productId) -> const CItemInfo* {
        const CItemInfo* const item =
            m_catalogue != nullptr ? m_catalogue->FindProduct(static_cast<int32_t>(productId))
                                   : nullptr;
        if (item == nullptr) {
            return nullptr;
        }
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find(v.view))) {
            // The pack chosen here must be reset after the item is loaded. The exception is caught
            // in between, so a failed load still reaches ResetCurrentPack and the rest of the
            // panel is filled as usual.
            SetCurrentPack("Datas\\Avatar.bin");
            try {
                view->ShowItem(item->code, item->gender == GENDER_MALE ? 1 : 0);
            } catch (const CMrvException& e) {
                MRV_LOG_ERROR("the flash sale cannot show item %d: %s", item->code, e.what());
            }
            ResetCurrentPack();
        }
        if (Ctl2D::CCtlEventSink* const button = hall::Find(v.button)) {
            const std::string* const text = m_catalogue->FindDescription(item->code);
            button->SetTipText(text != nullptr ? *text : std::string());
            button->ShowTip(text != nullptr && !text->empty());
        }
        SetFlashText(v.name, NameText(*item));
        SetFlashText(v.level, "LV" + Number(item->levelLimit));
        return item;
    };

    if (const CItemInfo* const item = show(FLASH_CURRENT, m_flash.product)) {
        const auto list = static_cast<uint32_t>(item->price);
        SetFlashText("SpecialPrice", Coins(m_flash.specialPrice));
        SetFlashText("PriceNum", Number(m_flash.specialPrice));
        hall::Show("PriceX", true);
        SetFlashText("Price", Coins(list));
        SetFlashText("Percent", ShopFlashPercentText(m_flash.specialPrice, list));
        // The subtraction is done in 64 bits: a special price of 600 against a list price of 500
        // gives -100, where unsigned 32-bit values would wrap to a huge number.
        const std::string saved = Number(int64_t{list} - m_flash.specialPrice);
        SetFlashText("CashSave", saved);
        SetFlashText("ProductCashSave", saved);
        SetFlashText("CanBuyCount", Number(m_flash.canBuy));
        // Sold is derived, not sent: a total of 100 with 37 remaining shows 63.
        SetFlashText("ProductSaled", Number(int64_t{m_flash.total} - m_flash.remaining));
        SetFlashText("ProductLeave", Number(m_flash.remaining));
    }
    if (const CItemInfo* const item = show(FLASH_NEXT, m_flash.nextProduct)) {
        const auto list = static_cast<uint32_t>(item->price);
        // A term of -1 days marks an item that does not expire; other values are shown as a number
        // of days.
        SetFlashText("NextProductTime",
                     item->days == -1 ? Gbk("永久") : Number(item->days) + Gbk("天"));
        SetFlashText("NextProductBuyCount", Number(m_flash.nextCount) + Gbk("件"));
        SetFlashText("NextSpecialPrice", Coins(m_flash.nextSpecialPrice));
        hall::Show("NextPriceX", true);
        SetFlashText("NextPrice", Coins(list));
        SetFlashText("NextPercent", ShopFlashPercentText(m_flash.nextSpecialPrice, list));
        SetFlashText("NextCashSave", Number(int64_t{list} - m_flash.nextSpecialPrice));
        SetFlashText("NextProductLeave", Number(m_flash.nextRemaining));
    }
}

// --- the phase and the countdown (59005) -------------------------------------------------------

void CStateShop::OnFlashSaleState(CMsg& msg) {
    // The message grows with the phase: a result and the phase byte, then the seconds up to
    // FLASH_SELLING, then product and remaining count while selling. As in OnFlashSaleStateAck, it
    // is read completely before m_flash changes.
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (hall::Short(msg, "the flash-sale phase") || result != 0) {
        return;
    }
    uint8_t  phase   = 0;
    int32_t  seconds = 0;
    uint32_t product = 0, remaining = 0;
    MsgReadByte(msg, phase);
    if (!msg.IsBad() && phase <= FLASH_SELLING) {
        msg.ReadData(&seconds, sizeof seconds);
    }
    if (!msg.IsBad() && phase == FLASH_SELLING) {
        // The product is read only to reach the remaining count behind it. The product on show
        // comes from OnFlashSaleStateAck.
        msg.ReadData(&product, sizeof product);
        msg.ReadData(&remaining, sizeof remaining);
    }
    if (hall::Short(msg, "the flash-sale phase")) {
        return;
    }
    // The comparison must come before the new phase is stored, or a change would never be
    // reported.
    if (phase != m_flash.phase) {
        hall::Send(CMsg(MSG_FLASH_SALE_PHASE_SEEN), 0);
    }
    m_flash.phase      = phase;
    const uint32_t now = ClockNowMs();
    if (phase <= FLASH_SELLING) {
        // A negative count counts down from its size; INT32_MIN has none in 32 bits.
        const int64_t size     = seconds < 0 ? -int64_t{seconds} : seconds;
        // For INT32_MIN the size is 2147483648, one more than the field can hold, so it is capped
        // at INT32_MAX.
        m_flash.countdown      = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
        // The countdown starts at the arrival of the message, and the regular poll waits its full
        // interval from here too.
        m_flash.countdownStart = now;
        m_flash.lastPoll       = now;
        m_flash.countdownSet   = 1;
    } else {
        // With no sale to wait for the countdown is 0. The phase is then past FLASH_SELLING, so
        // UpdateFlashCountdown sends no overdue polls, only the regular ones.
        m_flash.countdown      = 0;
        m_flash.countdownStart = now;
        m_flash.lastPoll       = now;
    }
    // The two stock labels are updated directly, without rebuilding the panel. The total is the
    // one from the last OnFlashSaleStateAck.
    if (phase == FLASH_SELLING) {
        m_flash.remaining = remaining;
        SetFlashText("ProductSaled", Number(int64_t{m_flash.total} - remaining));
        SetFlashText("ProductLeave", Number(remaining));
    }
}

// Both windows are hidden and then at most one is shown: waiting before the sale, buying during
// it, neither after it.
void CStateShop::UpdateFlashCountdown(uint32_t now) {
    hall::Show(FLASH_BUYING_WIN, false);
    hall::Show(FLASH_WAITING_WIN, false);
    if (m_flash.phase < FLASH_SELLING) {
        hall::Show(FLASH_WAITING_WIN, true);
        hall::Show(FLASH_BEGIN_TIME, true);
        hall::Show(FLASH_LEAVE_TIME, false);
    } else if (m_flash.phase == FLASH_SELLING) {
        hall::Show(FLASH_BUYING_WIN, true);
        hall::Show(FLASH_LEAVE_TIME, true);
        hall::Show(FLASH_BEGIN_TIME, false);
    }
    const uint32_t since = ClockElapsed(m_flash.countdownStart, now);
    if (m_flash.countdownSet != 0 && since > 0) {
        // Whole elapsed seconds are taken off: a countdown of 90 read after 2500 ms gives 90 - 2 =
        // 88.
        int64_t seconds = int64_t{m_flash.countdown} - since / 1000;
        if (seconds < 0) {
            seconds = 0;
            // The phase is due to change: asked for, but not on every frame.
            if (m_flash.phase <= FLASH_SELLING &&
                (m_flash.overduePolled == 0 ||
                 ClockElapsed(m_flash.lastOverduePoll, now) >= FLASH_OVERDUE_MS)) {
                // The first overdue frame asks at once, since overduePolled is still 0; later ones
                // wait for FLASH_OVERDUE_MS. The flag is needed because a time of 0 in
                // lastOverduePoll could not be told from a real clock value. lastPoll is left
                // alone, so the regular poll keeps its own interval.
                hall::Send(FLASH_POLL, 0);
                m_flash.lastOverduePoll = now;
                m_flash.overduePolled   = 1;
            }
        }
        if (seconds != m_flash.shownSeconds) {  // the texts change once a second
            m_flash.shownSeconds   = seconds;
            const std::string text = ShopFlashCountdownText(seconds);
            // Both windows' labels get the text, so it is already right when the phase switches
            // from one to the other. The separate fields are not padded: 3725 seconds show 1, 2
            // and 5.
            SetFlashText("SpecialWaitLabel", text);
            SetFlashText("SpecialBuyingLabel", text);
            SetFlashText("startTimeH", Number(seconds / 3600));
            SetFlashText("startTimeM", Number(seconds % 3600 / 60));
            SetFlashText("startTimeS", Number(seconds % 60));
        }
    }
    // This runs whether or not a countdown has arrived. A phase message also moves lastPoll, which
    // puts the next poll off.
    if (ClockElapsed(m_flash.lastPoll, now) > FLASH_POLL_MS) {
        hall::Send(FLASH_POLL, 0);
        m_flash.lastPoll = now;
    }
}

// --- buying and giving -------------------------------------------------------------------------

const CItemInfo* CStateShop::FlashProductOnSale() const {
    // The two refusals differ: too early tells the player, while a product missing from the
    // catalogue is only logged. Both return null, and the callers then stop without a message of
    // their own.
    if (m_flash.phase < FLASH_SELLING) {
        hall::Box(1, FLASH_NOT_YET);
        return nullptr;
    }
    const CItemInfo* const item =
        m_catalogue != nullptr ? m_catalogue->FindProduct(static_cast<int32_t>(m_flash.product))
                               : nullptr;
    if (item == nullptr) {
        MRV_LOG_WARNING("the flash sale's product %u is not in the catalogue", m_flash.product);
    }
    return item;
}

void CStateShop::OnFlashBuy() {
    const CItemInfo* const item = FlashProductOnSale();
    if (item == nullptr) {
        return;
    }
    // Own gender 0 is female. Items for neither gender pass for everyone. OnFlashGift has no such
    // test, as the item is not for the buyer.
    if ((item->gender == GENDER_MALE && m_ownGender == 0) ||
        (item->gender == GENDER_FEMALE && m_ownGender != 0)) {
        hall::Box(1, "不能购买异性玩家的商品");
        return;
    }
    // The dialog is handed the sale's price, because the record's own price is the regular one.
    OpenShopDlg(ShopDialog::Buy,
                std::make_unique<CShopDlg>(false, item, this, false, 0,
                                           static_cast<int32_t>(m_flash.specialPrice)));
}

void CStateShop::OnFlashGift() {
    const CItemInfo* const item = FlashProductOnSale();
    if (item == nullptr) {
        return;
    }
    const auto price = static_cast<int32_t>(m_flash.specialPrice);
    // Both ends belong to the range, so 1000000 and 1009999 open the pet dialog and 1010000 the
    // ordinary one.
    if (item->code >= FLASH_PET_FIRST && item->code <= FLASH_PET_LAST) {
        OpenShopDlg(ShopDialog::PetGift, std::make_unique<CShopPetGiftDlg>(item, this, price));
    } else {
        OpenShopDlg(ShopDialog::Gift, std::make_unique<CShopGiftDlg>(item, this, price));
    }
}

// A sender other than the two product buttons gives no name and so no view, and nothing happens.
void CStateShop::OnFlashProductHover(Ctl2D::CCtlEventSink* sender, int32_t leaving) {
    const bool  current = shop::Is(sender, "SpecialProduct");
    const char* name    = current                                  ? "avtSpecialProduct"
                          : shop::Is(sender, "NextSpecialProduct") ? "avtNextSpecialProduct"
                                                                   : nullptr;
    auto* const view =
        name != nullptr ? dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find(name)) : nullptr;
    if (view == nullptr) {
        return;
    }
    if (leaving != 0) {
        // Undoes the enter branch. The scale is changed by steps and not set to a fixed value, so
        // enter and leave calls must come in pairs or the view drifts in size. Yaw returns to 0
        // because the turning left it at some angle.
        view->m_scaleX -= FLASH_ZOOM;
        view->m_scaleY -= FLASH_ZOOM;
        view->yaw = 0;
        view->StopAutoTurn();
        return;
    }
    view->m_scaleX += FLASH_ZOOM;
    view->m_scaleY += FLASH_ZOOM;
    // The zoom above applies even without a product, which keeps it in step with the leave branch;
    // only the turning needs a product that the catalogue knows.
    const uint32_t product = current ? m_flash.product : m_flash.nextProduct;
    if (m_catalogue != nullptr &&
        m_catalogue->FindProduct(static_cast<int32_t>(product)) != nullptr) {
        view->StartAutoTurn(TURN_MS);
    }
}
