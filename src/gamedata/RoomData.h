#pragma once

// The current room and the game started from it, fed by the room messages before the current
// state sees them. Only what the router touches exists so far: its message switch lets every
// message through to the state until the room model replaces it.

#include <cstdint>
#include <string>

class CMsg;

class CRoomData;
inline CRoomData* g_pRoomData = nullptr;

// Channel kinds (the id of the entered server).
constexpr uint16_t CHANNEL_KIND_MATCH       = 5;
constexpr uint16_t CHANNEL_KIND_STAGE_MATCH = 6;
constexpr uint16_t CHANNEL_KIND_PARTNER     = 7;
constexpr size_t   ROOM_DATA_NAME_MAX       = 19;  // 20-byte texts with their terminator

class CRoomData {
public:
    CRoomData() { g_pRoomData = this; }
    ~CRoomData() {
        if (g_pRoomData == this) {
            g_pRoomData = nullptr;
        }
    }
    CRoomData(const CRoomData&)            = delete;
    CRoomData& operator=(const CRoomData&) = delete;

    // True lets the message reach the current state.
    bool OnMsg(CMsg& /*msg*/) { return true; }

    // The flag bit of one of the six special items (100979..100984), 0 for any other code.
    static int32_t GetItemBitFlag(int32_t code) {
        switch (code) {
            case 100979:
                return 1 << 8;
            case 100980:
                return 1 << 4;
            case 100981:
                return 1 << 0;
            case 100982:
                return 1 << 20;
            case 100983:
                return 1 << 24;
            case 100984:
                return 1 << 16;
            default:
                return 0;
        }
    }

    uint16_t    m_channelKind    = 0;
    uint16_t    m_enteredChannel = 0;
    uint16_t    m_chosenArea     = 0;
    uint16_t    m_chosenChannel  = 0;
    std::string m_serverName;   // GBK
    std::string m_channelName;  // GBK

    uint8_t m_roomKind = 0;  // 1: a wedding room
    uint8_t m_dayFlag  = 1;  // 1: the day variant of a stage with two
    uint8_t     m_stageVariant = 0;  // the login's go-ahead (2067) names the stage-12 variant
    uint8_t     m_keyboard     = 1;  // the input device chosen: 1 keyboard, 0 dance mat
    // The game's mode bytes and stage, as the room reports them: the team mode (5 keeps life
    // still, 6 dances with companions only), the second mode byte (3: a flat gauge), the room
    // sub-kind (2: the monster hunt) and the scene id of the stage.
    uint8_t  m_teamMode = 0;
    uint8_t  m_modeB    = 0;
    uint8_t  m_subKind  = 0;
    uint16_t m_sceneId  = 0;
};
