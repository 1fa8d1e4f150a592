#pragma once

// What the bangle workshop and the show box share: the designs the client knows by name, the
// picture names, the placement of the bangle pictures by design, the forging prices, the result
// texts, the readers of the server's replies and the requests. The server keeps every bangle
// and box; the client only shows what the replies say.
//
// The one rule of the readers: a reply that ends before its fields is logged and ignored as a
// whole, and every count is checked against the bytes that are really there.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CMsg;

namespace bangle {

constexpr int32_t STAR_UNICORN = 102005;  // "星耀独角兽"
constexpr int32_t MUSIC        = 102006;  // "美秒音乐"
constexpr int32_t WARM_HEART   = 102027;  // "暖暖爱心"

constexpr int32_t FINISH_PRICE   = 99800;  // M, finishing a bangle at once
constexpr size_t  ENGRAVING_MAX  = 8;      // bytes: four double-byte characters
constexpr size_t  GIFT_NAME_MAX  = 254;    // bytes of a gift list name
constexpr size_t  CATALOGUE_SLOT = 3;
constexpr size_t  BOX_SLOTS      = 2;
constexpr int32_t GIFT_ROWS      = 5;
constexpr int32_t GIFT_SCROLL    = 5;  // the gift list's scroll range is 0..5

// List kinds of 15012/15013.
constexpr int32_t KIND_RECEIVED = 0;
constexpr int32_t KIND_FINISHED = 1;

// The forging currencies of 15016.
constexpr int32_t FORGE_FINISH = 0;
constexpr int32_t FORGE_G      = 1;
constexpr int32_t FORGE_M      = 2;

// --- names and pictures

const char* BangleName(int32_t bangle);  // UTF-8; null for a design the client does not know
// "BangleSystem\<id><suffix>"
std::string ItemPicture(int32_t item, const char* suffix);
// The same for a bangle design; a design the client does not know shows the blank picture.
std::string BanglePicture(int32_t bangle, const char* suffix);
// The workshop picture suffix of a forging progress; null for a value that is not a step.
const char* ProgressSuffix(int32_t progress);

constexpr const char* PIC_EMPTY       = "BangleSystem\\empty.an";
constexpr const char* PIC_BUY_EMPTY   = "BangleSystem\\BuyInitMap.an";
constexpr const char* PIC_TITLE_EMPTY = "BangleSystem\\BuyTitleInit.an";
constexpr const char* PIC_CHOSEN      = "BangleSystem\\BuyState2.an";
constexpr const char* PIC_FORGE_OK    = "BangleSystem\\SmithingOK.an";
constexpr const char* PIC_FORGE_NOT   = "BangleSystem\\SmithingN.an";

// Where a control goes when a bangle of that design is shown.
struct Spot {
    const char* control;
    float       x, y;
};
// The spots of a design; empty for a design without fixed places.
std::span<const Spot> PlacementOf(int32_t bangle);
// The catalogue slot picture's place in bangle mode, or null for a design without one.
const Spot* BuySlotSpot(int32_t bangle, size_t slot);
Spot        BoxSlotSpot(size_t slot);    // a slot in box mode
Spot        EmptySlotSpot(size_t slot);  // an emptied slot

// --- prices

struct StepPrice {
    int32_t m = 0;
    int32_t g = 0;
};
// The price of the next step at a progress; nothing for a value that is not a step.
std::optional<StepPrice> StepPriceAt(int32_t progress);

// --- result texts

// The text of a reply's code (UTF-8), or null when the code shows nothing. The wear replies
// take the wear flag of the request they answer.
const char* ResultText(uint16_t reply, int32_t code, int32_t wearFlag = 1);

// --- replies

struct GiftEntry {
    std::string giver;     // GBK, at most GIFT_NAME_MAX bytes
    std::string receiver;  // GBK, at most GIFT_NAME_MAX bytes
    int32_t     bangle = 0;
};
struct WorkshopBangle {  // 15009
    int32_t     result = 0;
    int32_t     bangle = 0;
    std::string text;  // at most ENGRAVING_MAX bytes
    int32_t     progress      = 0;
    int32_t     firstClaimed  = 0;
    int32_t     secondClaimed = 0;
    int32_t     secondOffered = 0;
};
struct BoxPage {  // 15011
    int32_t                        result = 0;
    std::array<int32_t, BOX_SLOTS> boxes{};
    size_t                         count = 0;  // boxes with a slot
};
struct ShownBangle {  // 15013, 15035
    int32_t     result = 0;
    int32_t     kind   = 0;
    int32_t     bangle = 0;
    std::string text;    // engraving, at most ENGRAVING_MAX bytes
    std::string second;  // GBK, at most GIFT_NAME_MAX bytes
};
struct Counts {  // 15023, 15033
    int32_t                result = 0;
    std::array<int32_t, 4> c{};
};
struct CatalogueEntry {
    int32_t id       = 0;
    int32_t currency = 0;
    int32_t price    = 0;
};
struct Catalogue {  // 15027, 15029
    int32_t                                    result = 0;
    std::array<CatalogueEntry, CATALOGUE_SLOT> entries{};
    size_t                                     count = 0;  // entries with a slot
};
struct ForgeResult {  // 15017
    int32_t result  = 0;
    int32_t outcome = 0;
};

// Each reads the message from the start of its body; nothing (logged) when it is short.
std::optional<int32_t>                ReadCode(CMsg& msg);  // a lone i32: results, box ids
std::optional<std::vector<GiftEntry>> ReadGifts(CMsg& msg);
std::optional<WorkshopBangle>         ReadWorkshopBangle(CMsg& msg);
std::optional<BoxPage>                ReadBoxPage(CMsg& msg);
std::optional<ShownBangle>            ReadShownBangle(CMsg& msg);
std::optional<Counts>                 ReadCounts(CMsg& msg);
std::optional<Catalogue>              ReadCatalogue(CMsg& msg);
std::optional<ForgeResult>            ReadForgeResult(CMsg& msg);

// --- requests (flag 1; the spending ones through the password guard)

void SendEmpty(uint16_t id);
void SendInts(uint16_t id, std::initializer_list<int32_t> values);
void SendGuardedInts(uint16_t id, std::initializer_list<int32_t> values);
void SendGive(int32_t index, const std::string& friendName);
void SendEngrave(int32_t index, const std::string& text);
void SendName(uint16_t id, const std::string& name);  // 15032, 15036
void SendOtherShow(const std::string& name, int32_t kind, int32_t index);

}  // namespace bangle
