/*
 * Builds an item record's price options by currency and copies the slots of a set. FillOwnOption
 * packs the record's own fields into ownOption, which AddOwnPriceOption and InsertPriceOption copy
 * into the G or M list as it stands, so the packing has to come first.
 */
#include "ItemInfo.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "ItemText_local.h"
#include "PlayerInfo.h"

namespace {

std::vector<CItemPriceOption>* OptionsOfCurrency(CItemInfo& record, uint8_t currency) {
    switch (currency) {
        case CURRENCY_G:
            return &record.optionsG;
        case CURRENCY_M:
            return &record.optionsM;
        default:
            // Any other currency has no list, and both callers then add nothing.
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
    // Stops at the first option that is not cheaper, so a sorted list stays sorted: 20 put into
    // 10, 30 lands between them, and an equal price goes ahead of the older one.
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
    const std::string_view tag    = ItemFieldText(tagText, sizeof tagText);
    int32_t                number = 0;
    // Text that does not start with a number, or one too large for int32_t, counts as 0; "12a"
    // gives 12.
    if (std::from_chars(tag.data(), tag.data() + tag.size(), number).ec != std::errc()) {
        number = 0;
    }
    ownOption.tagNumber = number;
}

void CSetInfo::CopySlots(const CSetInfo& other) {
    for (size_t i = 0; i < SLOTS; ++i) {
        slots[i].code      = other.slots[i].code;
        slots[i].packCount = other.slots[i].packCount;
        slots[i].days      = other.slots[i].days;
        SetText(slots[i].name, ItemFieldText(other.slots[i].name, sizeof other.slots[i].name));
    }
}
