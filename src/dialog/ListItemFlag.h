#pragma once

// Marks one row of a list: the room states mark the first row of their motion menus, the item
// dialog marks rows. Works on any list that numbers its rows from 0 (GetItemCount, GetRowData)
// and whose rows carry a flag byte (`flag`).

#include <cstdint>

// Sets the flag byte of row `index` and returns that row; an index outside the rows changes
// nothing and returns null.
template <class List>
auto SetListItemFlag(List* list, int32_t index, uint8_t flag) -> decltype(list->GetRowData(index)) {
    if (list == nullptr || index < 0 || index >= list->GetItemCount()) {
        return nullptr;
    }
    auto* const row = list->GetRowData(index);
    if (row != nullptr) {
        row->flag = flag;
    }
    return row;
}
