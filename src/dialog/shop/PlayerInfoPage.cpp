/*
 * Turns a catalogue item into a purchase row and adds up the rows that are ticked. FromItem copies
 * what the row needs, so the row does not depend on the item afterwards. Chosen repairs the
 * selection before it hands out a choice, which is why summing takes the rows as non-const.
 */
#include "dialog/shop/PlayerInfoPage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "gamedata/item/ItemInfo.h"

std::optional<CPlayerInfoPage> CPlayerInfoPage::FromItem(const CItemInfo& item) {
    if (item.currency != CURRENCY_G && item.currency != CURRENCY_M) {
        return std::nullopt;
    }
    CPlayerInfoPage row;
    // The length is bounded because the name may fill its array with no closing zero.
    row.name     = std::string(item.name, strnlen(item.name, CItemInfo::NAME_BYTES));
    row.currency = item.currency;
    row.itemCode = item.code;
    const std::vector<CItemPriceOption>& options =
        item.currency == CURRENCY_M ? item.optionsM : item.optionsG;
    row.choices.reserve(options.size());
    for (size_t i = 0; i < options.size(); ++i) {
        row.choices.push_back({options[i].recordId, options[i].price,
                               item.FormatPriceText(static_cast<int32_t>(i), 10.0f)});
    }
    return row;
}

bool CPlayerInfoPage::RepairSelection() {
    // With no choices this test always fails, so each call sets 0 and returns true.
    if (selected < choices.size()) {
        return false;
    }
    selected = 0;
    return true;
}

const CPriceChoice* CPlayerInfoPage::Chosen() {
    RepairSelection();
    // Points into the row's own vector, so it holds only until the choices change.
    return choices.empty() ? nullptr : &choices[selected];
}

void CPlayerInfoPage::Choose(size_t index) {
    selected = index < choices.size() ? static_cast<uint32_t>(index) : 0;
}

CheckedTotals SumCheckedRows(std::vector<CPlayerInfoPage>& rows, int32_t percent) {
    CheckedTotals totals;
    for (CPlayerInfoPage& row : rows) {
        const CPriceChoice* const chosen = row.checked != 0 ? row.Chosen() : nullptr;
        if (chosen == nullptr) {
            continue;
        }
        const int64_t price     = chosen->price;
        // Each row is rounded down by itself: two rows of 15 at 90 percent give 13 + 13 = 26, not
        // 27. The product is taken in 64 bits, so a large price does not overflow.
        const int64_t atPercent = price * percent / 100;
        if (row.currency == CURRENCY_M) {
            totals.m += price;
            totals.mAtPercent += atPercent;
        } else if (row.currency == CURRENCY_G) {
            totals.g += price;
            totals.gAtPercent += atPercent;
        }
    }
    return totals;
}

int32_t ClampToLabel(int64_t amount) {
    return static_cast<int32_t>(std::clamp<int64_t>(amount, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
