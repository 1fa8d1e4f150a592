#pragma once

// The shop customers' rules, apart from the scene: how many walk and how fast, which kind a
// returning customer draws, what one sale earns, what a customer buys from the ten star rows and
// one step of the straight-line walk. The agency state runs them every frame for at most eight
// customers, so none of them allocates.

#include <array>
#include <cstdint>
#include <map>

struct CVevivStarInfo;

namespace agency {

constexpr int32_t CUSTOMER_PATHS = 8;
constexpr int32_t SHELF_ROWS     = 10;
constexpr float   WALK_SPEED     = 0.004f;  // units per millisecond at scale 1.0

// The facing values are taken as radians, as the shop has always turned its customers.
constexpr float FACING_RIGHT = -90.0f;
constexpr float FACING_LEFT  = 90.0f;
constexpr float FACING_IN    = 0.0f;
constexpr float FACING_OUT   = 135.0f;

struct ShopPoint {
    float x = 0, y = 0, z = 0;
};
struct CustomerPath {
    ShopPoint start, counter, exit;
};
const CustomerPath&             PathOf(int32_t slot);  // slot modulo the eight paths
const std::array<ShopPoint, 2>& ShopDoors();
// The door on the side of a street point (the one at positive x for x >= 0). A walk moves x and
// z alike, so a straight walk between the street and the counter meets the doors' x well away
// from their z: customers walk to the door on their side first, in from their start and out
// towards their exit. Every leg is longer in z than in x, so a visit takes as long as the
// straight walk would.
const ShopPoint& DoorOnSideOf(const ShopPoint& street);

// The customer count and speed scale of a popularity: below 160 one more customer per 20, at
// scale 1.0; below 320 one more per 40, at scale 2.0; from 320 on both stay as they are. The
// count stays within 1 .. CUSTOMER_PATHS whatever the popularity.
void ApplyCustomerCountRule(int32_t popularity, int32_t& count, float& scale);

// A sale's star coins are the production dialog's (`manufacture::SaleIncome`).

// The key a customer draws: the r-th key of the map in key order, r = rand() modulo its size; -1
// for an empty map.
template <class Kinds>
int32_t DrawKindKey(const Kinds& kinds, int32_t r);

// One sale of a customer's visit.
struct ShelfSale {
    int32_t row     = 0;
    int32_t product = 0;  // 1 record, 2 film, 3 magazine
    int32_t income  = 0;
};
struct ShelfPurchase {
    std::array<ShelfSale, 3> sales{};
    int32_t                  count = 0;
    int32_t                  total = 0;
};
// A customer of `kind` at the shelves: `rows` holds the star of each row (null for none),
// `bought` the customer's bought flags of this visit indexed by product (1..3). Each sale takes
// one from the star's stock and sets the flag; a kind outside 1..4 buys nothing.
ShelfPurchase BuyFromShelves(int32_t kind, const std::array<CVevivStarInfo*, SHELF_ROWS>& rows,
                             std::array<uint8_t, 4>& bought);

// One step of a walk along the segment `from` -> `to` begun at `startMs`: x first, then z, so a
// diagonal moves both and ends facing along z. Nothing moves before the segment starts.
void StepCustomerMove(ShopPoint& position, float& facing, const ShopPoint& from,
                      const ShopPoint& to, uint32_t startMs, uint32_t nowMs, float scale);

// Within `tolerance` of a point in x and z.
bool NearPoint(const ShopPoint& position, const ShopPoint& point, float tolerance);

template <class Kinds>
int32_t DrawKindKey(const Kinds& kinds, int32_t r) {
    if (kinds.empty() || r < 0) {
        return -1;
    }
    auto it = kinds.begin();
    for (int32_t i = r % static_cast<int32_t>(kinds.size()); i > 0; --i) {
        ++it;
    }
    return it->first;
}

}  // namespace agency
