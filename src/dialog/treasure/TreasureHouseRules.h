#pragma once

// The treasure house's fixed tables (refresh prices, chance packs, the five prizes of each
// gender, the outcome codes that have a picture) and the readers of its replies. A reply is
// read whole before anything is applied: a short one reads as a failure and changes nothing.

#include <array>
#include <cstdint>
#include <string>

class CMsg;

namespace treasure {

constexpr int32_t JARS        = 9;
constexpr int32_t BADGES      = 7;
constexpr int32_t OBTAINED    = 10;
constexpr int32_t PRIZES      = 5;
constexpr int32_t PACKS       = 5;
constexpr int32_t REVEAL_SECS = 3;

// Jar codes.
constexpr int32_t JAR_WHOLE = 0;
constexpr int32_t JAR_GOLD  = 2;

// Outcome codes of a smashed jar; any other value is an item code.
constexpr int32_t OUTCOME_NOTHING = -1;
constexpr int32_t OUTCOME_DEVIL   = -2;
constexpr int32_t OUTCOME_CHANCE  = -3;
constexpr int32_t OUTCOME_COUPON  = -4;
constexpr int32_t OUTCOME_WINGS   = -5;

struct TreasurePrize {
    int32_t     item;
    const char* name;  // UTF-8
    int32_t     cost;
    const char* costText;
};

// Whether a revealed outcome names a "price_%d.an" picture.
bool                 IsPictureCode(int32_t code);
const char*          RefreshPriceText(int32_t refreshCount);  // UTF-8
const char*          PackCaption(int32_t pack);               // 1..5; UTF-8
const TreasurePrize& PrizeFor(bool male, int32_t index);      // index wraps into 0..4

// A counter moved by a server's number: it stops at the ends of its range instead of wrapping.
int32_t MoveCount(int32_t count, int64_t by);

// --- replies

struct TreasureState {  // 63202
    int32_t                       result = 0;
    std::array<int32_t, BADGES>   badges{};
    int32_t                       hammers = 0;
    int32_t                       used    = 0;
    int32_t                       total   = 0;
    std::array<int32_t, JARS>     jars{};
    int32_t                       loginDays = 0;
    std::array<int32_t, OBTAINED> obtained{};
    int32_t                       coupons   = 0;
    int32_t                       refreshes = 0;
    int32_t                       bought    = 0;
};

struct TreasureJars {  // 63204, 63206
    int32_t                   result = 0;
    std::array<int32_t, JARS> jars{};
};

struct TreasureResult {  // 63208, 63210, 63212, 63218
    int32_t result = 0;
    int32_t value  = 0;  // the count bought (63210) or the outcome (63212), on result 0
};

// False (logged) for a reply shorter than its fields. The fields after the result are read
// only on result 0.
bool ReadTreasureState(CMsg& msg, TreasureState* out);
bool ReadTreasureJars(CMsg& msg, TreasureJars* out);
bool ReadTreasureResult(CMsg& msg, bool valueOnSuccess, TreasureResult* out);
bool ReadTreasureMoney(CMsg& msg, std::array<int32_t, 4>* out);  // 2087, no result field

}  // namespace treasure
