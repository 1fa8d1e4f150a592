#include "gamedata/room/FreeModeState.h"

#include "gamedata/room/RoomData.h"

namespace {

constexpr const char* FREE_MODE_LEVEL_NAMES[CFreeModeState::LEVELS] = {"EASY", "NORMAL", "HARD"};

}  // namespace

void CFreeModeState::Init() {
    m_active = false;
    m_level  = NO_LEVEL;
}

void CFreeModeState::Reset() {
    m_active = false;
}

void CFreeModeState::Update(CRoomData& room) {
    if (room.m_teamMode != TEAM_MODE_FREE || room.m_roomKind != ROOM_KIND_NORMAL ||
        room.m_channelKind > 4) {
        m_active = false;
        return;
    }
    m_active = true;
    if (!s_firstUseDone) {
        m_level        = room.m_difficulty;
        s_firstUseDone = true;
    } else if (room.m_ownSeat == room.m_masterSeat) {
        m_level = room.m_difficulty;
    } else {
        room.m_difficulty = static_cast<uint8_t>(m_level);
    }
}

const char* CFreeModeState::LevelName(int32_t level) {
    // A difficulty past HARD names no level (a wrong index would read past the table).
    return level >= 0 && level < LEVELS ? FREE_MODE_LEVEL_NAMES[level] : "";
}
