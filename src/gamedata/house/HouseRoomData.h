#pragma once

// The record of a couple's shared house: its two residents, the six plant pots, the scene,
// wallpaper and decoration, the house description and the couple photo. The router hands it
// every message after the room record; the room record's house part writes its pots and photo.
// The shared-house screens, the house dialogs and a house's waiting room read it, and it fills
// the stages' house data before a house scene is built.
//
// Every reader takes the message whole before it changes anything: a short message is logged
// and leaves the record as it was. Pot numbers and resident indexes are checked before they
// index anything.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "HouseInfo.h"

class CMsg;
class CPlayerInfo;
class CRoomData;

constexpr size_t  HOUSE_POTS             = 6;
constexpr size_t  HOUSE_RESIDENTS        = 2;
constexpr size_t  HOUSE_ROOM_NAME_MAX    = 24;  // GBK bytes of the 25-byte field
constexpr size_t  HOUSE_PHOTO_ITEMS      = 21;
constexpr size_t  HOUSE_PHOTO_WIRE_ITEMS = 10;
constexpr uint8_t HOUSE_NONE             = 255;
constexpr int32_t HOUSE_NO_ITEM          = 0x7FFFFFFF;

// One plant pot (0-5 in the record, 1-6 on most of the wire).
struct HousePot {
    uint8_t                kind  = 0;  // the plant type, 0 empty
    int32_t                value = 0;
    std::array<uint8_t, 4> needs{255, 255, 255, 255};  // 255 not yet told, 0 no need
    uint8_t                noNeeds = 0;                // all four needs are 0
    uint8_t                stage   = 0;                // 0 none, 1 seed, 2 growing, 3 ripe

    void Reset() { *this = HousePot{}; }
    void SetNeeds(const std::array<uint8_t, 4>& to);
};

// A pot entry as the wire carries it, the pot number as sent.
struct HousePotEntry {
    uint8_t                pot   = 0;
    uint8_t                kind  = 0;
    uint8_t                stage = 0;
    int32_t                value = 0;
    std::array<uint8_t, 4> needs{};
};
constexpr size_t HOUSE_POT_ENTRY_BYTES = 1 + 1 + 1 + 4 + 4;

// The couple photo: the two figures' places, views, poses, items and bodies.
struct HousePhoto {
    uint8_t                                present = 0;
    std::array<float, 6>                   positions{};  // host x, y, z, partner x, y, z
    std::array<float, 6>                   views{};      // host yaw, pitch, zoom, partner's
    std::array<uint8_t, 2>                 flags{};
    std::array<int32_t, 2>                 poses{};
    int32_t                                value = 0;
    std::array<int32_t, HOUSE_PHOTO_ITEMS> hostItems{};
    std::array<int32_t, HOUSE_PHOTO_ITEMS> partnerItems{};
    std::array<uint8_t, 6>                 bodies{};  // host gender, class, skin; partner's
};
constexpr size_t HOUSE_PHOTO_BYTES = 12 * 4 + 2 + 3 * 4 + 20 * 4 + 6;

// The photo block as read: nullopt when its present byte is not 1 (nothing else follows).
std::optional<HousePhoto> ReadHousePhoto(CMsg& msg);
// One entry as the pot messages carry it; the caller checks the message came whole.
HousePotEntry ReadHousePotEntry(CMsg& msg);
// n pot entries after a signed 32-bit count; false (the message marked short) when the count
// is negative or longer than the message.
bool ReadHousePotEntries(CMsg& msg, std::vector<HousePotEntry>& entries);

// The garden list (13042) as the room asks for it: the entries, then the garden bytes.
struct GardenList {
    int32_t                    result = 0;
    std::vector<HousePotEntry> entries;  // pots 1-6
    uint8_t                    mode       = 0;
    uint8_t                    priceLevel = 0;  // 0 100%, 1 90%, 2 80%, 3 70%
    uint8_t                    dialogByte = 0;
    uint8_t                    potLevel   = 0;  // 0-2
    int32_t                    wetnessValue = 0;  // the own house's form only
    uint8_t                    wetness      = 0;
};
// Reads 13042 whole; nullopt (logged) when it is short. With a refusal only the result is read.
// Asked from the own house, a list with plants carries the wetness pair after them; what
// follows the pot level is left unread.
std::optional<GardenList> ReadGardenList(CMsg& msg, bool ownHouse);
// Whether the garden data says the own house asked (its in-house flag is 1).
bool                             GardenAskedFromOwnHouse();
inline std::optional<GardenList> ReadGardenList(CMsg& msg) {
    return ReadGardenList(msg, GardenAskedFromOwnHouse());
}

// The house part of the room messages, past the house-room flag, as the room record reads it.
struct HouseRoomPart {
    uint8_t                    potLevel = 0;
    std::vector<HousePotEntry> entries;  // pots 1-6
    std::optional<HousePhoto>  photo;
};

class CHouseRoomData;
inline CHouseRoomData* g_pHouseRoomData = nullptr;

class CHouseRoomData {
public:
    CHouseRoomData();
    ~CHouseRoomData();
    CHouseRoomData(const CHouseRoomData&)            = delete;
    CHouseRoomData& operator=(const CHouseRoomData&) = delete;

    bool OnMsg(CMsg& msg);  // true for every id
    // Reads the photo block and keeps it when whole; a present byte other than 1 keeps the
    // previous photo.
    bool ReadPhoto(CMsg& msg);
    // The room block's house part: the pot level, all six pots reset then filled, the photo.
    void ApplyRoomHousePart(const HouseRoomPart& part);
    // Fills a pot from a wire entry counted from 1; false (nothing changed) outside 1-6.
    bool            ApplyPotEntry(const HousePotEntry& entry);
    void            ResetPots();
    HousePot*       GetPot(size_t index) { return index < HOUSE_POTS ? &m_pots[index] : nullptr; }
    const HousePot* GetPot(size_t index) const {
        return index < HOUSE_POTS ? &m_pots[index] : nullptr;
    }
    CPlayerInfo* GetResident(size_t index) const {
        return index < HOUSE_RESIDENTS ? m_residents[index] : nullptr;
    }
    // Forgets a resident whose player record is going away.
    void ForgetResident(const CPlayerInfo* player);

    std::string                               m_roomName;     // GBK
    std::array<CPlayerInfo*, HOUSE_RESIDENTS> m_residents{};  // the player manager's
    uint8_t                                   m_ownIndex = HOUSE_NONE;
    std::array<HousePot, HOUSE_POTS>          m_pots{};
    uint8_t                                   m_potLevel     = HOUSE_NONE;
    uint8_t                                   m_msgIndex     = HOUSE_NONE;
    uint8_t                                   m_walkingIndex = HOUSE_NONE;
    uint8_t                                   m_sceneKind    = HOUSE_NONE;  // 1-3
    uint8_t                                   m_houseByte    = 0;
    int32_t                                   m_wallpaper    = HOUSE_NO_ITEM;
    int32_t                                   m_decoration   = HOUSE_NO_ITEM;
    CHouseInfo                                m_info;
    uint8_t                                   m_enterHouse = 0;  // the hall goes on to the house
    // The flower pot the roommate wears: 1 love pot, 2 royal pot, 0 none. No message tells it
    // yet, so it stays 0 and a refused pot change says nothing of the roommate's.
    uint8_t                                   m_roommatePot = 0;
    HousePhoto                                m_photo;
    // Set when the house description (13021) arrived; the photo booth clears it so that the
    // house asks again and draws the new photo.
    uint8_t m_ready = 0;

private:
    void OnIntoRoomAck(CMsg& msg);                  // 13006
    void OnIntoRoomBCAck(CMsg& msg);                // 13007
    void OnDescription(CMsg& msg);                  // 13021
    void OnLeaveAck(CMsg& msg);                     // 13023
    void OnResidentLeft(CMsg& msg);                 // 13024
    void OnGardenList(CMsg& msg);                   // 13042
    void OnDecoration(CMsg& msg, bool withResult);  // 13053, 13070
};
