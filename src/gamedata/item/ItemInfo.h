#pragma once

// The records of the shop catalogue: one offer of an item (`CItemInfo`) or of an outfit set
// (`CSetInfo`), and the ways to buy an item (`CItemPriceOption`) that several offers of one code
// merge into when the lists are built. Texts are GBK and always end with a zero inside their
// arrays.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t CURRENCY_G         = 0;
constexpr uint8_t CURRENCY_M         = 1;
constexpr uint8_t CURRENCY_POINTS    = 4;
constexpr uint8_t CURRENCY_GOLD_LEAF = 6;

struct CItemPriceOption {
    int32_t recordId  = 0;
    int16_t days      = 0;   // -1 permanent
    int16_t packCount = -1;  // -1 not a pack
    int32_t tagNumber = -1;  // the tag text as a number, 0 when it is none
    int32_t price     = -1;
    int32_t category  = 0;
    uint8_t currency  = CURRENCY_M;
    uint8_t percent   = 100;

    bool operator==(const CItemPriceOption&) const = default;
};

enum ItemGender : uint8_t { GENDER_FEMALE = 0, GENDER_MALE = 1, GENDER_BOTH = 2 };

class CItemInfo {
public:
    static constexpr size_t NAME_BYTES = 50;
    static constexpr size_t TAG_BYTES  = 10;

    void AddOwnPriceOption();                        // ownOption into the vector of its currency
    void InsertPriceOption(const CItemInfo& other);  // other's ownOption, kept ascending by price
    void FillOwnOption();                            // ownOption from the record's fields

    // The price line of a single price (a negative index) or of option `optionIndex` of the
    // list of the record's currency, the price at `discount` tenths (10 full price). An index
    // past the list gives an empty text.
    std::string FormatPriceText(int32_t optionIndex, float discount) const;
    // The same line with the undiscounted (normal) price.
    std::string FormatNormalPriceText(int32_t optionIndex) const;

    // The "#" tag read as a number, 0 when it is none: the normal price of an offer on sale.
    int32_t TagNumber() const;
    // The on-sale badge: an offer on sale carries its normal price as its "#" tag.
    bool IsOnSale() const { return hasTagText != 0; }

    int32_t                       recordId = -1;  // unique in the catalogue; the paging cursor
    int32_t                       code     = -1;
    int32_t                       category = 0;
    uint8_t                       currency = 0;
    int32_t                       price    = 0;
    char                          name[NAME_BYTES] = {};  // the display name, markers removed
    char                          subCategory[NAME_BYTES] = {};
    uint16_t                      levelLimit              = 0;
    int16_t                       days                    = 0;  // -1 permanent
    int16_t                       packCount               = 0;  // -1 not a pack
    uint8_t                       isHot                   = 0;  // "热销"
    uint8_t                       hasTagText              = 0;  // the name carried a "#" tag
    uint8_t                       isNewest                = 0;  // "最新": sorts first
    uint8_t                       isUpgrade               = 0;  // "升级"
    uint8_t                       isOneYuan               = 0;  // "一元"
    uint8_t                       isFestive               = 0;  // "喜庆"
    uint8_t                       isBrandA                = 0;  // sponsor "匡威"
    uint8_t                       isBrandB                = 0;  // sponsor "美年达"
    uint8_t                       gender                  = GENDER_BOTH;
    char                          tagText[TAG_BYTES]      = {};  // the text before "#"
    uint8_t                       pricePercent            = 100;
    uint8_t                       forSale                 = 1;
    uint8_t                       hasDollarTag            = 0;  // the name carried a "$" marker
    CItemPriceOption              ownOption;
    std::vector<CItemPriceOption> optionsG;  // ascending by price
    std::vector<CItemPriceOption> optionsM;
    std::vector<uint8_t>          extra;  // kept for other screens
    int32_t                       extraA = 0;
    int32_t                       extraB = 0;
};

// An outfit set: the offer itself, and its six items, of which only the code, pack count,
// days and name are used.
class CSetInfo : public CItemInfo {
public:
    static constexpr size_t SLOTS = 6;

    CSetInfo() = default;
    explicit CSetInfo(const CItemInfo& offer) : CItemInfo(offer) {}

    void CopySlots(const CSetInfo& other);  // code, packCount, days and name of each slot

    int32_t                      unused = 0;
    std::array<CItemInfo, SLOTS> slots;
};
