#include "ItemInfo.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "ItemText_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Kind codes whose offers are never permanent ones: functional props, pills and effects.
bool KindSuppressesPermanence(int32_t kind) {
    return kind == 21000 || kind == 22000 || kind == 23000;
}
constexpr int32_t PET_PROP_KIND       = 44000;
constexpr uint8_t NOT_PERMANENT_PRICE = CURRENCY_GOLD_LEAF;  // a gold-leaf price is never "永久"

// The price at `discount` tenths, truncated toward zero as the game shows it. The product is
// taken in single precision as the game takes it, and clamped into the int32 range: a
// discount or price from the server must never convert out of range.
int32_t DiscountedPrice(int32_t price, float discount) {
    const float product = static_cast<float>(price) * discount * 0.1f;
    if (std::isnan(product)) {
        return 0;
    }
    if (product >= 2147483647.0f) {
        return std::numeric_limits<int32_t>::max();
    }
    if (product <= -2147483648.0f) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(product);
}

// Option `index` of the list the record's currency sells from (M for M coins, else G); null,
// logged, for an index past the list: the index comes with the server's lists.
const CItemPriceOption* OptionOfCurrency(const CItemInfo& record, int32_t index) {
    const std::vector<CItemPriceOption>& options =
        record.currency == CURRENCY_M ? record.optionsM : record.optionsG;
    if (static_cast<size_t>(index) >= options.size()) {
        MRV_LOG_WARNING("item %d has %zu price options, option %d was asked for", record.code,
                        options.size(), index);
        return nullptr;
    }
    return &options[static_cast<size_t>(index)];
}

// The count and days pieces; "永久  " when there are no days and `permanent` allows it.
void AppendTerms(std::string& text, int16_t count, int16_t days, bool permanent) {
    if (count != -1) {
        text += std::to_string(count);
        text += Gbk("个装  ");
    }
    if (days != -1) {
        text += std::to_string(days);
        text += Gbk("天  ");
    } else if (permanent) {
        text += Gbk("永久  ");
    }
}

std::vector<CItemPriceOption>* OptionsOfCurrency(CItemInfo& record, uint8_t currency) {
    switch (currency) {
        case CURRENCY_G:
            return &record.optionsG;
        case CURRENCY_M:
            return &record.optionsM;
        default:
            return nullptr;
    }
}

}  // namespace

void CItemInfo::AddOwnPriceOption() {
    if (std::vector<CItemPriceOption>* const options = OptionsOfCurrency(*this, currency)) {
        options->push_back(ownOption);
    }
}

void CItemInfo::InsertPriceOption(const CItemInfo& other) {
    std::vector<CItemPriceOption>* const options = OptionsOfCurrency(*this, other.currency);
    if (options == nullptr) {
        return;
    }
    const CItemPriceOption& option = other.ownOption;
    const auto at = std::find_if(options->begin(), options->end(), [&](const CItemPriceOption& o) {
        return o.price >= option.price;
    });
    options->insert(at, option);
}

void CItemInfo::FillOwnOption() {
    ownOption.recordId            = recordId;
    ownOption.days                = days;
    ownOption.packCount           = packCount;
    ownOption.category            = category;
    ownOption.currency            = currency;
    ownOption.price               = price;
    ownOption.tagNumber           = TagNumber();
}

int32_t CItemInfo::TagNumber() const {
    const std::string_view tag    = ItemFieldText(tagText, sizeof tagText);
    int32_t                number = 0;
    if (std::from_chars(tag.data(), tag.data() + tag.size(), number).ec != std::errc()) {
        number = 0;
    }
    return number;
}

std::string CItemInfo::FormatPriceText(int32_t optionIndex, float discount) const {
    std::string text;
    if (optionIndex < 0) {
        AppendTerms(text, packCount, days,
                    !KindSuppressesPermanence(category) && category != PET_PROP_KIND &&
                        currency != NOT_PERMANENT_PRICE);
        text += std::to_string(DiscountedPrice(price, discount));
        if (currency == CURRENCY_POINTS) {
            text += Gbk("点");
        } else if (currency == CURRENCY_GOLD_LEAF) {
            text += Gbk("金叶");
        }
        return text;
    }
    const CItemPriceOption* const found = OptionOfCurrency(*this, optionIndex);
    if (found == nullptr) {
        return text;
    }
    const CItemPriceOption& option = *found;
    const bool              m      = currency == CURRENCY_M;
    AppendTerms(text, option.packCount, option.days,
                !KindSuppressesPermanence(option.category) && category != PET_PROP_KIND);
    int32_t shown = DiscountedPrice(option.price, discount);
    if (shown == 0 && discount != 0.0f) {
        shown = 1;  // a discount never makes an option free
    }
    text += std::to_string(shown);
    text += m ? "M" : "G";
    return text;
}

std::string CItemInfo::FormatNormalPriceText(int32_t optionIndex) const {
    std::string text;
    if (optionIndex < 0) {
        AppendTerms(text, packCount, days,
                    !KindSuppressesPermanence(category) && category != PET_PROP_KIND);
        text += std::to_string(TagNumber());
        text += Gbk("点");
        return text;
    }
    const CItemPriceOption* const found = OptionOfCurrency(*this, optionIndex);
    if (found == nullptr) {
        return text;
    }
    const CItemPriceOption& option = *found;
    const bool              m      = currency == CURRENCY_M;
    AppendTerms(text, option.packCount, option.days,
                !KindSuppressesPermanence(option.category) && option.category != PET_PROP_KIND);
    text += std::to_string(option.tagNumber);
    text += m ? "M" : "G";
    return text;
}

void CSetInfo::CopySlots(const CSetInfo& other) {
    for (size_t i = 0; i < SLOTS; ++i) {
        slots[i].code      = other.slots[i].code;
        slots[i].packCount = other.slots[i].packCount;
        slots[i].days      = other.slots[i].days;
        SetText(slots[i].name, ItemFieldText(other.slots[i].name, sizeof other.slots[i].name));
    }
}
