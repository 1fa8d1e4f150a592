// The catalogue's price lines, piece by piece as the cells and the buy dialogs show them, and
// which record field each piece is read from.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "gamedata/item/ItemInfo.h"
#include "platform/Gbk.h"

namespace {

// An option: count and days are the two signed halves of the packed word.
CItemPriceOption Option(int16_t count, int16_t days, int32_t price, int32_t kind = 0,
                        int32_t normal = 0) {
    CItemPriceOption option;
    option.recordId  = 7;
    option.packCount = count;
    option.days      = days;
    option.price     = price;
    option.category  = kind;
    option.tagNumber = normal;
    return option;
}

// A record selling `option` in `currency`, with single-price fields of its own.
CItemInfo Record(uint8_t currency, int32_t category, CItemPriceOption option = {}) {
    CItemInfo record;
    record.code      = 30003;
    record.currency  = currency;
    record.category  = category;
    record.packCount = -1;
    record.days      = -1;
    (currency == CURRENCY_M ? record.optionsM : record.optionsG).push_back(option);
    return record;
}

CItemInfo Single(uint8_t currency, int32_t category, int16_t count, int16_t days, int32_t price,
                 const char* tag = "") {
    CItemInfo record = Record(currency, category);
    record.packCount = count;
    record.days      = days;
    record.price     = price;
    record.optionsG.clear();
    record.optionsM.clear();
    std::strncpy(record.tagText, tag, sizeof record.tagText - 1);
    record.hasTagText = tag[0] != 0 ? 1 : 0;
    return record;
}

struct Case {
    const char* name;
    CItemInfo   record;
    int32_t     index;
    float       discount;
    const char* price;   // FormatPriceText, UTF-8
    const char* normal;  // FormatNormalPriceText
};

TEST(ItemPriceText, EveryPieceComesFromItsField) {
    const int32_t MAX     = std::numeric_limits<int32_t>::max();
    const int32_t MIN     = std::numeric_limits<int32_t>::min();
    const Case    CASES[] = {
           {"M option, 30 days, full price", Record(CURRENCY_M, 2000, Option(-1, 30, 100, 0, 120)), 0,
            10.0f, "30天  100M", "30天  120M"},
           {"M option at 80 %", Record(CURRENCY_M, 2000, Option(-1, 30, 100)), 0, 8.0f, "30天  80M",
            "30天  0M"},
           {"a pack raised to 1", Record(CURRENCY_M, 2000, Option(5, -1, 3)), 0, 1.0f,
            "5个装  永久  1M", "5个装  永久  0M"},
           {"G option", Record(CURRENCY_G, 2000, Option(-1, 7, 50, 0, 60)), 0, 10.0f, "7天  50G",
            "7天  60G"},
           {"free at discount 0", Record(CURRENCY_M, 2000, Option(-1, 30, 100)), 0, 0.0f, "30天  0M",
            "30天  0M"},
           {"0xFFFE halves print -2", Record(CURRENCY_M, 2000, Option(-2, -2, 10)), 0, 10.0f,
            "-2个装  -2天  10M", "-2个装  -2天  0M"},
           {"option kinds 21000..23000 are never permanent",
            Record(CURRENCY_G, 2000, Option(-1, -1, 10, 22000)), 0, 10.0f, "10G", "0G"},
           {"option kind 44000 drops 永久 from the normal text only",
            Record(CURRENCY_M, 2000, Option(-1, -1, 10, 44000)), 0, 10.0f, "永久  10M", "0M"},
           {"item kind 44000 drops 永久 from the price text only",
            Record(CURRENCY_M, 44000, Option(-1, -1, 10)), 0, 10.0f, "10M", "永久  0M"},
           {"single price is never raised", Single(CURRENCY_G, 22000, -1, -1, 3), -1, 1.0f, "0",
            "0点"},
           {"single price in points", Single(CURRENCY_POINTS, 22000, -1, -1, 40, "45"), -1, 10.0f,
            "40点", "45点"},
           {"single price in gold leaves", Single(CURRENCY_GOLD_LEAF, 22000, -1, -1, 40), -1, 10.0f,
            "40金叶", "0点"},
           {"single price in M has no unit", Single(CURRENCY_M, 22000, -1, -1, 40), -1, 10.0f, "40",
            "0点"},
           {"single price with count and days", Single(CURRENCY_POINTS, 0, 3, 15, 200), -1, 5.0f,
            "3个装  15天  100点", "3个装  15天  0点"},
           // The gold-leaf currency is the record's permanence byte 6.
           {"permanence byte 6", Single(CURRENCY_GOLD_LEAF, 0, -1, -1, 9), -1, 10.0f, "9金叶",
            "永久  0点"},
           {"a permanent single price", Single(CURRENCY_POINTS, 0, -1, -1, 9), -1, 10.0f, "永久  9点",
            "永久  0点"},
           // Faults mended: an index past the list, and a price beyond the int32 range.
           {"option past the list", Record(CURRENCY_M, 2000, Option(-1, 30, 100)), 1, 10.0f, "", ""},
           {"option of an empty list", Single(CURRENCY_POINTS, 0, -1, -1, 9), 0, 10.0f, "", ""},
           {"price clamped high", Record(CURRENCY_M, 2000, Option(-1, -1, MAX)), 0, 100.0f,
            "永久  2147483647M", "永久  0M"},
           {"price clamped low", Single(CURRENCY_G, 21000, -1, -1, MIN), -1, 20.0f, "-2147483648",
            "0点"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GbkToUtf8(c.record.FormatPriceText(c.index, c.discount)), c.price);
        EXPECT_EQ(GbkToUtf8(c.record.FormatNormalPriceText(c.index)), c.normal);
    }
}

TEST(ItemPriceText, TheTagIsTheNormalPriceAndTheOnSaleBadge) {
    CItemInfo sale = Single(CURRENCY_M, 2000, -1, 30, 80, "100");
    EXPECT_TRUE(sale.IsOnSale());
    EXPECT_EQ(sale.TagNumber(), 100);
    sale.FillOwnOption();  // the option the lists merge carries the same normal price
    EXPECT_EQ(sale.ownOption.tagNumber, 100);
    const CItemInfo plain = Single(CURRENCY_M, 2000, -1, 30, 80, "new");
    EXPECT_EQ(plain.TagNumber(), 0);
    EXPECT_FALSE(Single(CURRENCY_M, 2000, -1, 30, 80).IsOnSale());
}

}  // namespace
