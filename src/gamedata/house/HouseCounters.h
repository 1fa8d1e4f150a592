#pragma once

// What the function-item list (7018) says of the local player in the houses: the counters of
// the counted items (100931..100934 add up across lists, every other counter starts again), the
// equipped code of each kind a house keeps, the partner item and the special wear. The owned-item
// list has read the list and checked its count against the body.

#include <span>

class CPlayerInfo;
struct CMyItem;

void ApplyHouseCounters(CPlayerInfo& record, std::span<const CMyItem> items);
// The own house also starts the partner's and the hunter's tables over and marks them from the
// list: a partner item whatever it is worn, the six hunting tools and the three worn ones.
// Codes past a table are logged and skipped.
void MarkHouseManagerTables(std::span<const CMyItem> items);
