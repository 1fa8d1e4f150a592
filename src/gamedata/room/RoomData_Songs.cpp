// The random song request: the room master's song dialog (or the room itself) asks the server
// for a random song of the room's list within its level range (4000).

#include <algorithm>
#include <vector>

#include "RoomData.h"
#include "SongListMgr.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t  SONG_LEVELS_OFFSET = 476;  // uint16 per difficulty
constexpr int32_t SONG_DRAWS_PER_SONG = 8;   // random draws before the list is swept

// The list numbers RequestSong tells apart; any other number falls to the normal song list.
enum SongListNumber : int32_t {
    SONG_LIST_MOVE_UP   = 3,
    SONG_LIST_DRUM      = 4,
    SONG_LIST_SIX_KEY   = 5,
    SONG_LIST_KEY_MUSIC = 6,
};

// Reduces each song to its number and its levels, in list order, so that PickRoomSong can work
// without song records.
std::vector<RoomSongChoice> SongChoices(const SongList& songs) {
    std::vector<RoomSongChoice> choices;
    choices.reserve(songs.size());
    for (const SongRecord* const song : songs) {
        RoomSongChoice c;
        c.number = static_cast<int32_t>(song->GetNumber());
        for (size_t d = 0; d < c.levels.size(); ++d) {
            // The levels lie two bytes apart, so difficulties 0, 1 and 2 are read at offsets 476,
            // 478 and 480.
            c.levels[d] = song->Get<uint16_t>(SONG_LEVELS_OFFSET + 2 * d);
        }
        choices.push_back(c);
    }
    return choices;
}

}  // namespace

// Tells whether a level belongs to a range. The ranges overlap: level 5 passes ranges 0 to 4, and
// level 9 passes 1 to 5. Level 0 fails ranges 0 to 5, but passes an unknown range, and range 6
// outside the normal test.
bool RoomLevelPasses(RoomSongTest test, uint8_t range, uint8_t difficulty, uint16_t level) {
    switch (range) {
        case 0:
            // Key-music songs get a wider bound above difficulty 0: level 7 passes range 0 at
            // difficulty 1 but not at difficulty 0.
            if (test == RoomSongTest::KeyMusic && difficulty != 0) {
                return level >= 1 && level <= 9;
            }
            return level >= 1 && level <= 5;
        case 1:
            return level >= 1 && level <= 9;
        case 2:
            return level >= 5 && level <= 9;
        case 3:
            return level != 0;
        case 4:
            return level >= 5;
        case 5:
            return level >= 9;
        case 6:
            return test != RoomSongTest::Normal || level >= 13;
        default:
            return true;
    }
}

// Picks a song at random, then falls back to a sweep in list order, so nullopt means that the list
// is empty or holds nothing that passes. The draw function must not return a negative number,
// since its remainder is used as an index.
std::optional<RoomSongPick> PickRoomSong(std::span<const RoomSongChoice> songs, RoomSongTest test,
                                         uint8_t difficulty, uint8_t range,
                                         const std::function<int()>& draw) {
    if (songs.empty()) {
        return std::nullopt;
    }
    const auto passes = [&](const RoomSongChoice& song, uint8_t d) {
        // The FirstLevel test reads levels[0] whatever the difficulty. The others cap the index at
        // 2, so a difficulty of 5 reads levels[2], while RoomLevelPasses still receives the 5.
        const uint16_t level = song.levels[test == RoomSongTest::FirstLevel ? 0 : std::min<uint8_t>(d, 2)];
        return RoomLevelPasses(test, range, d, level);
    };
    const auto count = static_cast<int32_t>(songs.size());
    uint8_t    d     = difficulty;
    size_t     index = static_cast<size_t>(draw() % count);
    // A range of 6 outside the normal lists and the unknown ranges take the first draw.
    for (int32_t tries = 0; tries < count * SONG_DRAWS_PER_SONG; ++tries) {
        if (passes(songs[index], d)) {
            return RoomSongPick{songs[index].number, d};
        }
        index = static_cast<size_t>(draw() % count);
        if (test == RoomSongTest::Normal) {
            // After a miss a normal list draws a new difficulty along with the new song; the other
            // tests keep the one they were given.
            d = static_cast<uint8_t>(draw() % 3);
        }
    }
    // Chance has not found one: the first that passes, if any does.
    for (const RoomSongChoice& song : songs) {
        for (uint8_t each = 0; each < 3; ++each) {
            // For a normal list the sweep tries difficulties 0, 1 and 2 of each song, so the
            // earliest song and its lowest passing difficulty win.
            const uint8_t tried = test == RoomSongTest::Normal ? each : difficulty;
            if (passes(song, tried)) {
                return RoomSongPick{song.number, tried};
            }
        }
    }
    return std::nullopt;
}

// Chooses a song list and level test from the list number and the player's input device, picks a
// song within the room's level range and sends it. Without song lists or a passing song it returns
// false and sends nothing.
bool CRoomData::RequestSong(int32_t list, uint8_t difficulty) {
    if (g_pSongListMgr == nullptr) {
        MRV_LOG_WARNING("random song request without song lists");
        return false;
    }
    const bool   keyboard = m_keyboard != 0;
    const auto&  sixKey   = g_pSongListMgr->GetMode(SongMode::SixKey);
    const SongList* songs = nullptr;
    RoomSongTest test     = RoomSongTest::Normal;
    switch (list) {
        case SONG_LIST_MOVE_UP:
            songs = &g_pSongListMgr->GetMode(SongMode::MoveUp).available;
            test  = RoomSongTest::FirstLevel;
            break;
        case SONG_LIST_DRUM:
            songs = &g_pSongListMgr->GetMode(SongMode::Drum).available;
            test  = RoomSongTest::FirstLevel;
            break;
        case SONG_LIST_SIX_KEY:
            songs = keyboard ? &sixKey.availableKeyboard : &sixKey.availableMat;
            test  = RoomSongTest::GivenDifficulty;
            break;
        case SONG_LIST_KEY_MUSIC:
            // The key-music songs are the Nuvo list's; a dance-mat player draws six-key songs.
            songs = keyboard ? &g_pSongListMgr->GetMode(SongMode::Nuvo).available
                             : &sixKey.availableMat;
            test  = keyboard ? RoomSongTest::KeyMusic : RoomSongTest::GivenDifficulty;
            break;
        default: {
            const auto& normal = g_pSongListMgr->GetMode(SongMode::Normal);
            songs              = keyboard ? &normal.availableKeyboard : &normal.availableMat;
            break;
        }
    }
    const std::vector<RoomSongChoice> choices = SongChoices(*songs);
    const std::optional<RoomSongPick> pick =
        PickRoomSong(choices, test, difficulty, m_levelRange, [] { return CrtRand(); });
    if (!pick) {
        MRV_LOG_WARNING("random song request: list %d has %zu songs, none within level range %u",
                        list, choices.size(), m_levelRange);
        return false;
    }
    // The raw room kind is sent unless the room is one of the three kinds below, which have fixed
    // numbers.
    uint8_t kind = m_rawRoomKind;
    if (m_roomKind == ROOM_KIND_MONSTER_HUNT) {
        kind = 2;
    } else if (m_roomKind == ROOM_KIND_BEAT_BATTLE) {
        kind = 1;
    } else if (m_roomKind == ROOM_KIND_NEW_LEAN) {
        kind = 3;
    }
    // A normal pick may have changed the difficulty, so the picked one must be sent with its song.
    // The drum list sends 0, and the others send what the caller gave.
    const uint8_t sent = list == SONG_LIST_DRUM ? 0
                         : test == RoomSongTest::Normal ? pick->difficulty
                                                        : difficulty;
    CMsg request(MSG_ROOM_SONG_REQUEST);
    MsgWriteByte(request, kind);
    const int32_t marked = pick->number + ROOM_SONG_MARK;
    // Copied into an int32_t because WriteData below takes four bytes from its address.
    const int32_t range  = m_levelRange;
    request.WriteData(&marked, 4);
    MsgWriteByte(request, sent);
    request.WriteData(&range, 4);
    GameSend(request, 1);
    return true;
}

bool CRoomData::RequestRandomKXSong(uint8_t band) {
    if (g_pSongListMgr == nullptr) {
        MRV_LOG_WARNING("random beat-battle song request without song lists");
        return false;
    }
    const auto& bands = g_pSongListMgr->GetKx().byBpm;
    // The band comes from the caller and indexes the list below, so it is checked first.
    if (band >= bands.size()) {
        MRV_LOG_WARNING("random beat-battle song request: tempo band %u past the %zu bands", band,
                        bands.size());
        return false;
    }
    const KxList& songs = bands[band];
    // An empty band gives -1 instead of taking a remainder by zero.
    const int32_t song =
        songs.empty() ? -1 : songs[static_cast<size_t>(CrtRand()) % songs.size()]->GetId();
    // Remembered even when the band has no songs, but not when the band number is out of range.
    m_kxRandomBand = band;
    if (song == -1) {
        MRV_LOG_WARNING("random beat-battle song request: tempo band %u has no songs", band);
        return false;
    }
    CMsg request(MSG_ROOM_SONG_REQUEST);
    MsgWriteByte(request, 1);
    // Unlike in RequestSong, the id goes out without ROOM_SONG_MARK added, and the message ends
    // with the band as a byte where that one writes a four-byte level range.
    request.WriteData(&song, 4);
    MsgWriteByte(request, 0);
    MsgWriteByte(request, band);
    GameSend(request, 1);
    return true;
}
