#pragma once

// The inventory's fixed tables: which tab an item belongs to, the worn-item kind each of the 38
// equipped categories shows, the item codes that page the equipped panel to their category,
// the couple certificates and the codes the two item views draw as flat pictures.

#include <array>
#include <cstdint>

namespace itemdlg {

constexpr int32_t  ITEM_PAGE_ROWS   = 8;
constexpr int32_t  EQUIP_CATEGORIES = 38;
constexpr int32_t  EQUIP_PAGES      = 5;
constexpr int32_t  NO_SELECTION     = 0x7FFFFFFF;
constexpr uint16_t AVATAR_SLOT      = 0xFFFF;  // an avatar item outside the item bag
constexpr uint16_t NO_COUNT         = 0xFFFF;

// Item classes of the tabs; 0 is the all-items tab.
constexpr int32_t CLASS_ALL     = 0;
constexpr int32_t CLASS_TOOL    = 21000;
constexpr int32_t CLASS_PILL    = 22000;
constexpr int32_t CLASS_GARNISH = 24000;
constexpr int32_t CLASS_ACTION  = 25000;

// Categories with a meaning of their own.
constexpr int32_t CATEGORY_EFFECT        = 7;
constexpr int32_t CATEGORY_INVISIBILITY  = 10;
constexpr int32_t CATEGORY_PHOTO_STICKER = 12;
constexpr int32_t CATEGORY_ROOM_ITEM     = 17;
constexpr int32_t CATEGORY_TITLE         = 18;
constexpr int32_t CATEGORY_ACTIVITY      = 19;
constexpr int32_t CATEGORY_HUNT_FIRST    = 21;  // 21..23 show the hunting cards
constexpr int32_t CATEGORY_HUNT_LAST     = 23;
constexpr int32_t CATEGORY_LEVEL_HIDING  = 27;  // 0 also means nothing worn
constexpr int32_t CATEGORY_MAGNIFIER     = 29;  // 0 also means nothing worn
constexpr int32_t CATEGORY_NO_WORN_KIND  = -1;

// The worn-item kind (the local record's equipped code per kind) each category shows. The
// server lists a worn special item under its kind: 4..20 and 24..41 in category order, the
// three hunting categories coming from the hunting manager instead.
constexpr std::array<int16_t, EQUIP_CATEGORIES> CATEGORY_WORN_KIND = {
    4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25,
    26, 27, -1, -1, -1, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41};

constexpr int32_t CATEGORY_DOUBLE_POINTS = 5;
constexpr int32_t CATEGORY_ANTI_KICK     = 14;
// The worn backgrounds and the card groups the equipped panel's card modes list.
constexpr int16_t                KIND_CHAR_BACK = 44;
constexpr int16_t                KIND_LIST_BACK = 45;
constexpr std::array<int16_t, 3> M_CARD_KINDS   = {52, 53, 54};
constexpr std::array<int16_t, 4> P_CARD_KINDS   = {55, 56, 57, 58};

// The hunting cards of categories 21..23, shown while the hunting manager has them open.
constexpr std::array<int32_t, 3> HUNT_CARD_CODES = {101028, 101029, 101030};

struct CodeRange {
    int32_t first;
    int32_t last;
    int32_t category;
};
// The items that, once worn, page the equipped panel to their category (118 codes).
constexpr std::array<CodeRange, 45> EQUIPPED_SLOT_RANGES = {{
    {100000, 100001, 0},  {100140, 100140, 0},  {100141, 100141, 1},  {100064, 100067, 2},
    {100020, 100025, 3},  {100030, 100034, 3},  {100041, 100041, 3},  {100080, 100084, 3},
    {100070, 100072, 4},  {100060, 100063, 5},  {100002, 100007, 6},  {100035, 100040, 6},
    {100085, 100089, 6},  {100410, 100410, 8},  {100420, 100420, 8},  {100715, 100715, 9},
    {100717, 100717, 9},  {100719, 100719, 9},  {100721, 100721, 9},  {100723, 100723, 9},
    {100960, 100962, 9},  {100975, 100976, 9},  {100890, 100890, 9},  {100947, 100947, 9},
    {101045, 101045, 9},  {101221, 101221, 9},  {100727, 100728, 10}, {100729, 100733, 11},
    {100974, 100974, 11}, {202000, 202008, 12}, {100889, 100889, 13}, {100897, 100898, 14},
    {100892, 100894, 15}, {100922, 100922, 16}, {100924, 100924, 16}, {100926, 100926, 16},
    {100928, 100930, 17}, {100956, 100956, 17}, {100935, 100938, 18}, {100942, 100943, 18},
    {100945, 100945, 19}, {100986, 100998, 20}, {101028, 101028, 21}, {101029, 101029, 22},
    {101030, 101030, 23},
}};

// Couple certificates: using one other than the registered certificate asks first.
constexpr std::array<CodeRange, 5> CERTIFICATE_RANGES = {{
    {101271, 101272, 0},
    {101295, 101304, 0},
    {101315, 101316, 0},
    {101318, 101319, 0},
    {102033, 102034, 0},
}};

// Drawn as flat pictures.
constexpr std::array<CodeRange, 6> PICTURE_RANGES = {{
    {101145, 101145, 0},
    {101148, 101151, 0},
    {101187, 101189, 0},
    {101198, 101198, 0},
    {101241, 101244, 0},
    {101252, 101261, 0},
}};

constexpr bool InRanges(int32_t code, const CodeRange* ranges, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (code >= ranges[i].first && code <= ranges[i].last) {
            return true;
        }
    }
    return false;
}
constexpr bool IsCertificate(int32_t code) {
    return InRanges(code, CERTIFICATE_RANGES.data(), CERTIFICATE_RANGES.size());
}
constexpr bool IsPictureItem(int32_t code) {
    return InRanges(code, PICTURE_RANGES.data(), PICTURE_RANGES.size());
}
constexpr bool IsDecoration(int32_t code) {
    return code >= 200000 && code <= 299999;
}
// Double-points cards of these kinds come off without the question.
constexpr bool IsPlainDoubleCard(int32_t code) {
    return (code >= 100807 && code <= 100862) || code == 100973;
}

// The equipped category of a code, -1 when none.
constexpr int32_t EquippedCategoryOf(int32_t code) {
    for (const CodeRange& r : EQUIPPED_SLOT_RANGES) {
        if (code >= r.first && code <= r.last) {
            return r.category;
        }
    }
    return -1;
}

constexpr size_t CountEquippedSlotCodes() {
    size_t n = 0;
    for (const CodeRange& r : EQUIPPED_SLOT_RANGES) {
        n += static_cast<size_t>(r.last - r.first + 1);
    }
    return n;
}
static_assert(CountEquippedSlotCodes() == 118);

}  // namespace itemdlg
