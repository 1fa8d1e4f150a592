#pragma once

// The local player's babies and the items that belong to them, from the baby list (11501) and
// the baby item list (11513), which the router hands here before the state sees them. Each
// reply replaces its data whole. The baby information dialog reads everything here.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"

class CMsg;
class CBabyMgr;
inline CBabyMgr* g_pBabyMgr = nullptr;

// The fields of a baby record, as this manager fills a CAvatarLook.
namespace baby {
inline uint8_t Level(const CAvatarLook& b) {
    return b.value2;
}
inline uint16_t Experience(const CAvatarLook& b) {
    return static_cast<uint16_t>(b.value3);
}
inline uint8_t Charm(const CAvatarLook& b) {
    return b.value4;
}
inline uint8_t Stamina(const CAvatarLook& b) {
    return b.value5;
}
inline uint8_t Carried(const CAvatarLook& b) {
    return b.value6[0];
}
inline uint8_t State(const CAvatarLook& b) {
    return b.value6[1];
}
inline uint8_t MalePoints(const CAvatarLook& b) {
    return b.value6[2];
}
inline uint8_t FemalePoints(const CAvatarLook& b) {
    return b.value6[3];
}
}  // namespace baby

class CBabyMgr {
public:
    static constexpr int32_t BABIES         = 2;
    static constexpr uint8_t STATE_BORN     = 2;
    static constexpr int32_t FEED_MALE      = 1120001;
    static constexpr int32_t FEED_FEMALE    = 1120002;
    static constexpr int32_t FIRST_ITEM     = 1120000;
    static constexpr int32_t FIRST_CLOTHING = 1110000;
    static constexpr int32_t LAST_CLOTHING  = 1119999;

    CBabyMgr();
    ~CBabyMgr();
    CBabyMgr(const CBabyMgr&)            = delete;
    CBabyMgr& operator=(const CBabyMgr&) = delete;

    void OnMessage(CMsg& msg);  // 11501, 11513; others ignored
    void OnBabyListAck(CMsg& msg);
    void OnBabyItemListAck(CMsg& msg);

    CAvatarLook&       GetBaby(int32_t index) { return *m_babies[static_cast<size_t>(index & 1)]; }
    const CAvatarLook& GetBaby(int32_t index) const {
        return *m_babies[static_cast<size_t>(index & 1)];
    }
    int32_t GetCarriedIndex() const { return m_carried; }

    std::array<std::unique_ptr<CAvatarLook>, BABIES> m_babies;
    std::vector<CMyItem> m_items;           // codes from 1120000 on, without the two nurture items
    std::vector<CMyItem> m_clothing;        // codes 1110000 to 1119999
    int32_t              m_carried    = 2;  // 2 before any list; the carried baby, 0 for none
    int16_t              m_feedMale   = 0;  // count of 1120001
    int16_t              m_feedFemale = 0;  // count of 1120002
};
