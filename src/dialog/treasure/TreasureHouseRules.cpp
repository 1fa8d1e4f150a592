/*
 * Maps treasure house codes, counts and indexes to fixed texts and prizes, and decodes the
 * server's replies into plain structs. Each reader fills a local value in wire order, tests the
 * message once through TreasureReadOk, and only then copies it to the caller, so field order here
 * must match the sender's. The lookups keep no state and have an answer for out-of-range input.
 */
#include "dialog/treasure/TreasureHouseRules.h"

#include <algorithm>
#include <limits>

#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace treasure {

namespace {

constexpr int32_t TREASURE_PICTURE_CODES[] = {-6,     -5,     -4,     -3,     -2,     -1,
                                              100082, 100140, 100717, 100807, 100876, 101242,
                                              101243, 101244, 101252, 101253, 101254};

constexpr const char* TREASURE_PACK_CAPTIONS[PACKS] = {"1次50MB", "2次75MB", "3次100MB", "4次125MB",
                                                       "5次150MB"};

constexpr TreasurePrize TREASURE_MALE_PRIZES[PRIZES] = {
    {15641, "玛利沃天使 男翼", 10, "10张兑换卷"}, {15645, "玛利沃天使 男鞋", 10, "10张兑换卷"},
    {15644, "玛利沃天使 男裤", 15, "15张兑换卷"}, {15642, "玛利沃天使 男衣", 20, "20张兑换卷"},
    {15643, "玛利沃天使 男发", 30, "30张兑换卷"},
};
constexpr TreasurePrize TREASURE_FEMALE_PRIZES[PRIZES] = {
    {15636, "玛利沃天使 女翼", 10, "10张兑换卷"}, {15640, "玛利沃天使 女鞋", 10, "10张兑换卷"},
    {15639, "玛利沃天使 女裙", 10, "10张兑换卷"}, {15637, "玛利沃天使 女衣", 30, "30张兑换卷"},
    {15638, "玛利沃天使 女发", 30, "30张兑换卷"},
};

template <size_t N>
void ReadTreasureInts(CMsg& msg, std::array<int32_t, N>& values) {
    msg.ReadData(values.data(), sizeof(int32_t) * N);
}

int32_t ReadTreasureInt(CMsg& msg) {
    // Starts at 0 so the result is defined even when the read fills nothing; the callers test
    // IsBad themselves.
    int32_t value = 0;
    msg.ReadData(&value, sizeof value);
    return value;
}

bool TreasureReadOk(const CMsg& msg) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("treasure-house reply %u is shorter than its fields; ignored", msg.GetID());
        return false;
    }
    return true;
}

}  // namespace

bool IsPictureCode(int32_t code) {
    return std::find(std::begin(TREASURE_PICTURE_CODES), std::end(TREASURE_PICTURE_CODES), code) !=
           std::end(TREASURE_PICTURE_CODES);
}

// The price doubles over the first three refreshes (10000, 20000, 40000 G币); any other count,
// negative ones included, gets the 100 M币 text.
const char* RefreshPriceText(int32_t refreshCount) {
    switch (refreshCount) {
        case 0:
            return "刷新需要消耗10000G币";
        case 1:
            return "刷新需要消耗20000G币";
        case 2:
            return "刷新需要消耗40000G币";
        default:
            return "刷新需要消耗100M币";
    }
}

const char* PackCaption(int32_t pack) {
    return pack >= 1 && pack <= PACKS ? TREASURE_PACK_CAPTIONS[pack - 1] : "";
}

const TreasurePrize& PrizeFor(bool male, int32_t index) {
    // The second modulo keeps negative indexes in range: -1 % 5 is -1, plus 5 is 4, so row 4;
    // index 7 gives row 2.
    const int32_t row = ((index % PRIZES) + PRIZES) % PRIZES;
    return male ? TREASURE_MALE_PRIZES[row] : TREASURE_FEMALE_PRIZES[row];
}

bool ReadTreasureState(CMsg& msg, TreasureState* out) {
    TreasureState state;
    state.result = ReadTreasureInt(msg);
    // IsBad is tested too, because a failed read also leaves result at 0 and would pass for
    // success. A complete reply with another result still returns true, with the remaining fields
    // at 0.
    if (state.result == 0 && !msg.IsBad()) {
        ReadTreasureInts(msg, state.badges);
        state.hammers = ReadTreasureInt(msg);
        state.used    = ReadTreasureInt(msg);
        state.total   = ReadTreasureInt(msg);
        ReadTreasureInts(msg, state.jars);
        state.loginDays = ReadTreasureInt(msg);
        ReadTreasureInts(msg, state.obtained);
        state.coupons   = ReadTreasureInt(msg);
        state.refreshes = ReadTreasureInt(msg);
        state.bought    = ReadTreasureInt(msg);
    }
    if (!TreasureReadOk(msg)) {
        return false;
    }
    *out = state;
    return true;
}

bool ReadTreasureJars(CMsg& msg, TreasureJars* out) {
    TreasureJars jars;
    jars.result = ReadTreasureInt(msg);
    if (jars.result == 0 && !msg.IsBad()) {
        ReadTreasureInts(msg, jars.jars);
    }
    if (!TreasureReadOk(msg)) {
        return false;
    }
    *out = jars;
    return true;
}

bool ReadTreasureResult(CMsg& msg, bool valueOnSuccess, TreasureResult* out) {
    TreasureResult result;
    result.result = ReadTreasureInt(msg);
    // Replies that carry nothing but a result are read with valueOnSuccess false; asking them for
    // a value would make them count as short.
    if (valueOnSuccess && result.result == 0 && !msg.IsBad()) {
        result.value = ReadTreasureInt(msg);
    }
    if (!TreasureReadOk(msg)) {
        return false;
    }
    *out = result;
    return true;
}

bool ReadTreasureMoney(CMsg& msg, std::array<int32_t, 4>* out) {
    std::array<int32_t, 4> values{};
    ReadTreasureInts(msg, values);
    if (!TreasureReadOk(msg)) {
        return false;
    }
    *out = values;
    return true;
}

int32_t MoveCount(int32_t count, int64_t by) {
    // Adding in 64 bits lets 2147483647 + 1 become 2147483648, which is then clamped back to
    // 2147483647.
    const int64_t moved = static_cast<int64_t>(count) + by;
    return static_cast<int32_t>(std::clamp<int64_t>(moved, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

}  // namespace treasure
