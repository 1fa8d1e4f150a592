#include "gamedata/social/RingNames.h"

#include <array>

#include "platform/Gbk.h"

namespace {

// Couple ring numbers 1-10 in shop order.
constexpr std::array<const char*, 10> COUPLE_RINGS = {
    "草戒",          "925纯银戒", "K-GOLD纯金戒", "卡迪奥 红宝石戒", "挚爱一生 钻戒",
    "永恒 海洋之心", "恋爱之心",  "恶魔之泪",     "ZazarEradu戒指",  "缤纷糖果戒指",
};
constexpr const char* INTIMATE_ONLY_RING = "蓝星密语戒指";

// The intimate table by couple ring number; 0 is the intimate friends' own ring.
constexpr std::array<int32_t, 11> INTIMATE_ORDER = {1, 2, 3, 4, 5, 9, 6, 7, 0, 10, 8};

const std::string& Empty() {
    static const std::string empty;
    return empty;
}

}  // namespace

const std::string& CoupleRingName(int32_t ring) {
    if (ring < 1 || ring > static_cast<int32_t>(COUPLE_RINGS.size())) {
        return Empty();
    }
    return Gbk(COUPLE_RINGS[ring - 1]);
}

const std::string& IntimateRingName(int32_t ring) {
    if (ring < 1 || ring > static_cast<int32_t>(INTIMATE_ORDER.size())) {
        return Empty();
    }
    const int32_t couple = INTIMATE_ORDER[ring - 1];
    return couple == 0 ? Gbk(INTIMATE_ONLY_RING) : CoupleRingName(couple);
}

const std::string& PlayRingName(uint32_t bit) {
    struct PlayRing {
        uint32_t    bit;
        const char* name;
    };
    static constexpr PlayRing PLAY_RINGS[] = {
        {1u, "幻境戒指"},       {16u, "狂风戒指"},       {256u, "混乱戒指"},
        {0x10000u, "失落戒指"}, {0x100000u, "闪灵戒指"}, {0x1000000u, "黑暗戒指"},
    };
    for (const PlayRing& ring : PLAY_RINGS) {
        if (ring.bit == bit) {
            return Gbk(ring.name);
        }
    }
    return Empty();
}
