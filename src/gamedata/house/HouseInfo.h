#pragma once

// The description of a couple's shared house: one lives in the house record (filled by 13021),
// another in the shared-house information dialog (filled by 2081). A new record tells a house
// not yet known (id -1) from a player without one (id 0).

#include <cstddef>
#include <cstdint>
#include <string>

class CMsg;

constexpr size_t HOUSE_DATE_TEXT_MAX     = 10;  // GBK bytes of each text, cut on a whole character
constexpr size_t HOUSE_SECOND_TEXT_MAX   = 24;
constexpr size_t HOUSE_RESIDENT_NAME_MAX = 16;

class CHouseInfo {
public:
    int32_t     m_houseId   = -1;       // -1 not yet known, 0 no shared house
    uint8_t     m_district  = 255;      // 1-4
    uint8_t     m_houseType = 255;      // 1 flat, 2 villa, 3 suite
    std::string m_dateText;             // GBK
    std::string m_secondText;           // GBK, not shown
    std::string m_residentName;         // GBK: the other resident
    uint8_t     m_dissolveState = 255;  // 0 the house stands, else a dissolution is pending
    int32_t     m_value         = 65535;

    // Whether the room-create dialog may offer the shared house.
    bool StandsAsHouse() const { return m_houseId != 0 && m_dissolveState == 0; }
};

// The two wire forms; each reads whole before it changes the record and reads nothing after an
// id of 0. False (the record unchanged) for a short message.
bool ReadHouseInfo13021(CMsg& msg, CHouseInfo& info);
bool ReadHouseInfo2081(CMsg& msg, CHouseInfo& info);
