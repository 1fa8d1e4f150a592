#pragma once

// Shared by the song dialog's topic files: the rows' control names, a song number as it travels,
// the search box's hint and the level range that means none.

#include <cstdint>
#include <string>

#include "gamedata/room/RoomData.h"

constexpr const char* MUSIC_SEARCH_HINT    = "输入关键字并回车";
constexpr int32_t     MUSIC_NO_LEVEL_RANGE = 255;

// A song as it travels: its number plus the mark, wrapping as the wire's arithmetic does.
inline int32_t MusicSongOnWire(int32_t number) {
    return static_cast<int32_t>(static_cast<uint32_t>(number) + ROOM_SONG_MARK);
}

inline std::string MusicRowName(int32_t row) {
    return "musicSel_" + std::to_string(row + 1);
}
