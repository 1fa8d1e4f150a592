#pragma once

// Shared by the room state's topic files.

#include <cstdint>

#include "gamedata/GameConfig.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"

// A song number with the wire's mark added or taken off; numbers wrap as the server's do.
inline int32_t AddSongMark(int32_t song) {
    return static_cast<int32_t>(static_cast<uint32_t>(song) + static_cast<uint32_t>(ROOM_SONG_MARK));
}
inline int32_t RemoveSongMark(int32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) - static_cast<uint32_t>(ROOM_SONG_MARK));
}

// Play styles whose songs are shown at their first level (move-up and drum).
inline bool IsRoomFixedLevelStyle(uint8_t playStyle) {
    return playStyle == 3 || playStyle == 4;
}

// The song record of the room's song in the list its play style uses; null when no list
// holds it.
inline const SongRecord* FindRoomSong(const CRoomData& room) {
    if (g_pSongListMgr == nullptr) {
        return nullptr;
    }
    const bool keyboard = room.m_keyboard == 1;
    const auto pick     = [keyboard](const SongModeLists& lists) -> const SongList& {
        return keyboard ? lists.availableKeyboard : lists.availableMat;
    };
    const CSongListMgr& songs = *g_pSongListMgr;
    switch (room.m_playStyle) {
        case 3: return FindSongById(room.m_song, songs.GetMode(SongMode::MoveUp).available);
        case 4: return FindSongById(room.m_song, songs.GetMode(SongMode::Drum).available);
        case 5: return FindSongById(room.m_song, pick(songs.GetMode(SongMode::SixKey)));
        case 6: return FindSongById(room.m_keyMusicSong, songs.GetMode(SongMode::Nuvo).available);
        default:
            if (room.m_roomKind == ROOM_KIND_NEW_LEAN && keyboard) {
                return FindSongById(room.m_newLeanSong, songs.GetMode(SongMode::NewLean).available);
            }
            return FindSongById(room.m_song, pick(songs.GetMode(SongMode::Normal)));
    }
}

// The drop items' prices by kind (none, flowers, ordinary bag, advanced bag) in G, M and P.
inline constexpr int32_t ROOM_DROP_PRICES[4][3] = {
    {0, 0, 0}, {20000, 150, 2}, {20000, 150, 2}, {150000, 1000, 12}};

// A plain room: normal play style and no team mode chosen (or none at all), not ShowTime, no
// special kind and no mode flag of 7522.
inline bool IsPlainRoom(const CRoomData& r) {
    return r.m_playStyle == 0 && (r.m_teamMode == 0 || r.m_teamMode == 11) && r.m_teamMode4 == 0 &&
           r.m_roomKind == ROOM_KIND_NORMAL && r.m_modeFlag7522 == 0;
}

// Whether the drop-item choice applies to the room: the flower event is on (the hall's settings
// texts set the switch to 3) and the room plain or a couple room.
inline bool RoomDropGateApplies() {
    if (g_pGameConfig == nullptr || g_pGameConfig->m_flowerEventValue != 3 ||
        g_pRoomData == nullptr) {
        return false;
    }
    const CRoomData& r = *g_pRoomData;
    return IsPlainRoom(r) || r.m_teamMode == 2;
}
