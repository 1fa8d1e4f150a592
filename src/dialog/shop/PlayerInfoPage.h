#pragma once

// One row of a window that buys several items at once (the mall's buy-all and shopping-bag
// dialogs, the player panel's outfit page): the item, its price choices in catalogue order,
// the choice in force and whether the row is to be bought. The row keeps its own item code, so
// a preview never has to find the item again in a list whose entries may not match the rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CItemInfo;

struct CPriceChoice {
    int32_t     optionId = 0;
    int32_t     price    = 0;
    std::string text;  // GBK
};

class CPlayerInfoPage {
public:
    // A row of a G- or M-priced item, its choices from the list of its currency, the first
    // chosen and checked; an item of any other currency makes no row.
    static std::optional<CPlayerInfoPage> FromItem(const CItemInfo& item);

    // The choice in force; a selection past the choices is taken back to the first. Null when
    // the row has no choice at all.
    const CPriceChoice* Chosen();
    // Takes choice `index`, or the first when there is no such choice.
    void Choose(size_t index);
    // Whether the selection lay past the choices and was taken back to the first.
    bool RepairSelection();

    std::string               name;  // GBK
    std::vector<CPriceChoice> choices;
    uint32_t                  selected = 0;
    uint8_t                   checked  = 1;
    uint8_t                   currency = 0;  // 0 G coins, 1 M coins
    int32_t                   itemCode = 0;  // what the row's preview shows
};

// The sums of the checked rows, by currency, in 64 bits: a long list of dear options must not
// wrap into a refund.
struct CheckedTotals {
    int64_t g = 0;
    int64_t m = 0;
    // The same sums with each price taken at `percent` (integer per row), for the bag discount.
    int64_t gAtPercent = 0;
    int64_t mAtPercent = 0;
};
CheckedTotals SumCheckedRows(std::vector<CPlayerInfoPage>& rows, int32_t percent = 100);

// A 64-bit amount as a label can show it, held within the 32-bit range.
int32_t ClampToLabel(int64_t amount);
