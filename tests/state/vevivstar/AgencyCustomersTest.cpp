// The shop customers' rules without a scene: the count and speed a popularity gives, the income
// of a sale, the kind a customer draws, what each kind buys from the star rows, and one step of
// the walk on a driven clock.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "dialog/agency/ManufactureDlg.h"
#include "gamedata/agency/VevivStarData.h"
#include "state/vevivstar/AgencyCustomers.h"

namespace {

using agency::ShopPoint;

TEST(AgencyCustomers, TheCountFollowsThePopularityBandsAndStaysWithinTheSlots) {
    struct Case {
        // The count and scale before the call matter because the rule may leave them alone. Where
        // it should act, the count before differs from the expected one, so a rule that wrote
        // nothing would fail.
        int32_t popularity, countBefore;
        float   scaleBefore;
        int32_t count;
        float   scale;
    };
    // From 0 to 159 the count rises from 1 to 8 at scale 1; at 160 it falls back to 5 with scale 2
    // and reaches 8 again at 319. From 320 on both values stay as they were, and a popularity
    // below 0 gives one customer at scale 1.
    const Case cases[] = {
        {0, 3, 2.0f, 1, 1.0f},   {159, 1, 1.0f, 8, 1.0f}, {160, 1, 1.0f, 5, 2.0f},
        {319, 1, 1.0f, 8, 2.0f}, {320, 3, 2.0f, 3, 2.0f}, {5000, 6, 1.0f, 6, 1.0f},
        {-40, 4, 2.0f, 1, 1.0f}, {-1, 4, 2.0f, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("popularity " + std::to_string(c.popularity));
        int32_t count = c.countBefore;
        float   scale = c.scaleBefore;
        agency::ApplyCustomerCountRule(c.popularity, count, scale);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(scale, c.scale);
    }
}

TEST(AgencyCustomers, SaleIncomeTakesTheFirstBandNotBelowTheTruncatedValue) {
    // The fraction is cut off before the band is chosen: 10.9 becomes 10 and earns 15, where 10.9
    // x 1.5 would have rounded to 16. The product is then rounded to the nearest whole number and
    // the addend put on top, as for 35: 47.25, 47, 48.
    const std::pair<float, int32_t> cases[] = {
        {10.9f, 15},    // 10 x 1.5
        {11.0f, 15},    // 15.4 rounds down
        {30.0f, 42},    // 30 x 1.4
        {35.0f, 48},    // 47.25 -> 47, plus 1
        {38.0f, 52},    // 51.3 -> 51, plus 1
        {39.0f, 53},    // 52.65 -> 53, no addend
        {200.0f, 260},  // 200 x 1.3
        {201.0f, 261},  // 251.25 -> 251, plus 10
        {300.0f, 385},  // 360 + 25
        {0.0f, 0},
    };
    for (const auto& [value, income] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(manufacture::SaleIncome(value), income);
    }
}

TEST(AgencyCustomers, AKindIsTheRthKeyOfTheMapAndAnEmptyMapDrawsNothing) {
    const std::map<int32_t, int32_t> visited = {{0, 1}, {1, 2}, {2, 3}};
    // The number drawn is wrapped by the map's size, 4 % 3 = 1, and that position's key is
    // returned, not its value, which would be 2.
    EXPECT_EQ(agency::DrawKindKey(visited, 4), 1);
    // Keys of the server's far above the map's size still end the draw.
    const std::map<int32_t, int32_t> server = {{17, 1}, {40, 2}, {93, 4}};
    EXPECT_EQ(agency::DrawKindKey(server, 0), 17);
    // 5 % 3 = 2 picks the third key. Keys with gaps between them work because the draw counts
    // positions and does not look for a key equal to the number.
    EXPECT_EQ(agency::DrawKindKey(server, 5), 93);
    // An empty map has no size to wrap by, so it needs its own answer; -1 is none of the kinds.
    EXPECT_EQ(agency::DrawKindKey(std::map<int32_t, int32_t>{}, 7), -1);
}

// The three skills get the same value, so the income expected for a sale can be worked out from
// that one number.
CVevivStarInfo Star(std::array<int32_t, 3> stock, float value) {
    CVevivStarInfo star;
    star.stock   = stock;
    star.singing = star.acting = star.dance = value;
    return star;
}

// Three rows of stars (row 3 empty); the products each row sold, 0 for none.
TEST(AgencyCustomers, EachKindBuysWhatItWantsAtMostOnceAVisit) {
    using Stocks = std::array<std::array<int32_t, 3>, 3>;
    struct Case {
        const char*            name;
        int32_t                kind;
        // Each inner array is one star's stock in the order records, films, magazines; the product
        // numbers 1, 2 and 3 in sold are these positions plus one.
        Stocks                 stock;
        std::array<int32_t, 3> sold;
    };
    // The rows are visited in order with at most one sale a row and one of each product a visit.
    // Kind 3 with a record and a film in each row takes the record from the first, the film from
    // the second, and nothing from the third, since it already has both.
    const Case cases[] = {
        {"kind 1 buys from the first row only", 1, {{{2, 1, 1}, {3, 0, 0}, {1, 0, 0}}}, {1, 0, 0}},
        {"kind 2 skips a row without records", 2, {{{0, 5, 5}, {1, 0, 0}, {1, 0, 0}}}, {0, 1, 0}},
        {"kind 3 takes a film once it has a record",
         3,
         {{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
         {1, 2, 0}},
        {"kind 3 never takes magazines", 3, {{{0, 0, 4}, {0, 0, 4}, {0, 0, 0}}}, {0, 0, 0}},
        {"kind 4 buys one of each", 4, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {1, 2, 3}},
        {"kind 4 sells one product a row", 4, {{{1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}, {1, 0, 0}},
        {"kind 4 takes a magazine where nothing else is",
         4,
         {{{0, 0, 2}, {0, 3, 0}, {0, 0, 0}}},
         {3, 2, 0}},
        {"a kind past 4 buys nothing", 5, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {0, 0, 0}},
        {"kind 0 buys nothing", 0, {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<CVevivStarInfo, 3>                   stars;
        std::array<CVevivStarInfo*, agency::SHELF_ROWS> rows{};
        for (size_t i = 0; i < 3; ++i) {
            stars[i]    = Star(c.stock[i], 35.0f + static_cast<float>(i));
            // The shelf holds pointers, so a sale lowers the stock in stars itself, which is where
            // it is checked below. The null rows between must be passed over, and a sale reports
            // the shelf's row, 0, 2 or 4, not the star's index.
            rows[i * 2] = &stars[i];  // rows 0, 2, 4; the rows between hold no star
        }
        // Indexed by product number, so entry 0 is unused and four entries cover products 1 to 3.
        std::array<uint8_t, 4>      bought{};
        const agency::ShelfPurchase purchase = agency::BuyFromShelves(c.kind, rows, bought);
        int32_t                     total = 0, count = 0;
        for (size_t i = 0; i < 3; ++i) {
            const int32_t          product = c.sold[i];
            std::array<int32_t, 3> left    = c.stock[i];
            if (product != 0) {
                --left[static_cast<size_t>(product - 1)];
                // Sales are packed in the order of the rows: a row that sells nothing leaves no
                // gap, so count moves on only when a product was expected.
                const agency::ShelfSale& sale = purchase.sales[static_cast<size_t>(count++)];
                EXPECT_EQ(sale.row, static_cast<int32_t>(i * 2));
                EXPECT_EQ(sale.product, product);
                EXPECT_EQ(sale.income, manufacture::SaleIncome(35.0f + static_cast<float>(i)));
                total += sale.income;
                EXPECT_EQ(bought[static_cast<size_t>(product)], 1);
            }
            // Checked for rows without a sale as well, where the stock must be unchanged.
            EXPECT_EQ(stars[i].stock, left) << "row " << i * 2;
        }
        EXPECT_EQ(purchase.count, count);
        EXPECT_EQ(purchase.total, total);
    }
}

TEST(AgencyCustomers, ACustomerWhoBoughtThisVisitBuysNoMoreOfThatProduct) {
    CVevivStarInfo                                  star = Star({3, 3, 3}, 20.0f);
    std::array<CVevivStarInfo*, agency::SHELF_ROWS> rows{&star};
    // Products 1 to 3 are marked as bought already. Kind 4 would otherwise buy from this full row,
    // so the marks alone stop the sale.
    std::array<uint8_t, 4>                          bought{0, 1, 1, 1};
    EXPECT_EQ(agency::BuyFromShelves(4, rows, bought).count, 0);
    EXPECT_EQ(star.stock, (std::array<int32_t, 3>{3, 3, 3}));
}

// One step on a driven clock: t ms after the segment began, at speed scale s.
TEST(AgencyCustomers, AStepMovesFourUnitsASecondAlongXThenZ) {
    struct Case {
        const char* name;
        ShopPoint   from, to, at;
        uint32_t    startMs, nowMs;
        float       scale;
        ShopPoint   moved;
        float       facing;
    };
    // The distance is 4 units x seconds x scale on each axis: 500 ms moves x from 150 to 148 and z
    // from -375 to -373. Facing follows z while z still has to move and x only afterwards. An axis
    // closer to its end than the scale counts as arrived, which is why z = 0 with an end of 0.5
    // stays put in "left only". For the wrap, 0xFFFFFE0C is 500 ms before zero, so at 500 a full
    // 1000 ms have passed.
    const Case cases[] = {
        {"straight in along z",
         {0, 0, -375},
         {0, 0, 100},
         {0, 0, -375},
         1000,
         2000,
         1.0f,
         {0, 0, -371},
         agency::FACING_OUT},
        {"twice as fast at scale 2",
         {0, 0, -375},
         {0, 0, 100},
         {0, 0, -375},
         1000,
         2000,
         2.0f,
         {0, 0, -367},
         agency::FACING_OUT},
        {"diagonal: both move, facing along z",
         {150, 0, -375},
         {0, 0, 100},
         {150, 0, -375},
         0,
         500,
         1.0f,
         {148, 0, -373},
         agency::FACING_OUT},
        {"out to the left",
         {0, 0, 100},
         {-150, 0, -375},
         {0, 0, 100},
         0,
         250,
         1.0f,
         {-1, 0, 99},
         agency::FACING_IN},
        {"right only once z is reached",
         {0, 0, 100},
         {200, 0, 100},
         {0, 0, 100},
         0,
         1000,
         1.0f,
         {4, 0, 100},
         agency::FACING_RIGHT},
        {"left only",
         {0, 0, 0},
         {-50, 0, 0.5f},
         {0, 0, 0},
         0,
         1000,
         1.0f,
         {-4, 0, 0},
         agency::FACING_LEFT},
        {"nothing before the segment starts",
         {0, 0, -375},
         {0, 0, 100},
         {0, 0, -375},
         3000,
         2000,
         1.0f,
         {0, 0, -375},
         7.0f},
        {"the start across the clock's wrap",
         {0, 0, -375},
         {0, 0, 100},
         {0, 0, -375},
         0xFFFFFE0Cu,
         500,
         1.0f,
         {0, 0, -371},
         agency::FACING_OUT},
        {"a long frame stops at the end instead of passing it",
         {150, 0, -375},
         {0, 0, 100},
         {150, 0, -375},
         0,
         1000000,
         2.0f,
         {0, 0, 100},
         agency::FACING_OUT},
        {"within the scale of the end it stands",
         {0, 0, -375},
         {0, 0, 100},
         {0, 0, 99.5f},
         0,
         200000,
         1.0f,
         {0, 0, 99.5f},
         7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShopPoint p      = c.at;
        // A marker that a step with movement overwrites. The cases expecting 7.0 show that a
        // customer who does not move keeps the facing from before.
        float     facing = 7.0f;
        agency::StepCustomerMove(p, facing, c.from, c.to, c.startMs, c.nowMs, c.scale);
        // The position is computed in floating point and compared with a small tolerance; the
        // facing is one of a few constants or the untouched marker, so it must match exactly.
        EXPECT_FLOAT_EQ(p.x, c.moved.x);
        EXPECT_FLOAT_EQ(p.z, c.moved.z);
        EXPECT_EQ(facing, c.facing);
    }
}

}  // namespace
