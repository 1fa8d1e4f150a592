// The current-room record: its start values, the room reset between rooms, and the rules that
// turn the room block's wire values into the record's (room kind, formation, team mode, songs).

#include "RoomData.h"

#include <algorithm>

#include "RoomData_local.h"
#include "gamedata/activity/ActPrizeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/CrtRand.h"
#include "platform/Gbk.h"

namespace {

struct RingItem {
    uint32_t bit;
    int32_t  code;
};

constexpr RingItem kRingItems[] = {
    {1u, 100981},       {16u, 100980},       {256u, 100979},
    {0x10000u, 100984}, {0x100000u, 100982}, {0x1000000u, 100983},
};

}  // namespace

int32_t WithoutSongMark(int32_t value) {
    return (static_cast<uint32_t>(value) >> 24) == 1 ? value - ROOM_SONG_MARK : value;
}

int32_t WithoutSceneMark(int32_t value) {
    return (static_cast<uint32_t>(value) >> 24) == 2 ? value & 0xFFFFFF : value;
}

int32_t RingToItemCode(uint32_t bit) {
    for (const RingItem& ring : kRingItems) {
        if (ring.bit == bit) {
            return ring.code;
        }
    }
    return 0;
}

uint32_t ItemCodeToRing(int32_t code) {
    for (const RingItem& ring : kRingItems) {
        if (ring.code == code) {
            return ring.bit;
        }
    }
    return 0;
}

CRoomData::CRoomData() {
    g_pRoomData = this;
    m_clock     = [] { return 0u; };
    m_freeMode.Init();
    ResetRoom();
}

CRoomData::~CRoomData() {
    if (g_pRoomData == this) {
        g_pRoomData = nullptr;
    }
}

void CRoomData::ResetRoom() {
    m_seatPlayers.fill(nullptr);
    m_seatStates.fill(SEAT_OPEN);
    for (std::string& name : m_startNicknames) {
        name.clear();
    }
    m_startTeams.fill(ROOM_NONE);
    m_startSeatBytes.fill(ROOM_NONE);
    m_roomName.clear();
    m_songDlgRow      = 0;
    m_levelRange      = ROOM_NONE;
    m_randomScene     = 0;
    m_roomNumber      = ROOM_NONE;
    m_playStyle       = 0;
    m_itemUseNotice   = 0;
    m_formation       = 0;
    m_randomFormation = 0;
    if (m_channelKind >= CHANNEL_KIND_MATCH) {
        m_teamMode         = 0;
        m_songDlgModeIndex = 0;
    }
    m_rawRoomKind       = 0;
    m_beatBattleVariant = 0;
    m_beatBattleValue   = 0;
    m_idleTargets.fill(ROOM_NONE);
    for (auto& row : m_idleSources) {
        row.fill(0xFF);
    }
    m_idleCheckTime = 0;
    m_houseRoom     = 0;
    m_houseValueA   = 0;
    m_houseRoomSet  = 0;
    RoomMirrorPlayModes(*this);
}

void CRoomData::BeginGame() {
    if (g_pActPrizeMgr != nullptr) {
        g_pActPrizeMgr->ClearPending();  // the last song's awards leave the result rows
    }
    m_gamePhase = 0;
}

int32_t CRoomData::GetPlayerCount() const {
    return static_cast<int32_t>(std::count(m_seatStates.begin(),
                                           m_seatStates.begin() + ROOM_PLAY_SEATS, SEAT_OCCUPIED));
}

uint32_t CRoomData::GetTeamCount() const {
    std::array<bool, 4> seen{};
    for (int seat = 0; seat < ROOM_PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = m_seatPlayers[seat];
        if (player != nullptr && player->teamByte < seen.size()) {
            seen[player->teamByte] = true;
        }
    }
    return static_cast<uint32_t>(std::count(seen.begin(), seen.end(), true));
}

void CRoomData::EmptyPlaySeats() {
    for (int seat = 0; seat < ROOM_PLAY_SEATS; ++seat) {
        m_seatPlayers[seat] = nullptr;
        m_seatStates[seat]  = SEAT_OPEN;
    }
}

bool CRoomData::IsOwnNickname(const char* nickname) const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && TextOf(local->nickname) == std::string_view(nickname);
}

void CRoomData::ApplyRoomKind() {
    switch (m_rawRoomKind) {
        case 1:
            m_roomKind = ROOM_KIND_BEAT_BATTLE;
            break;
        case 2:
            m_roomKind = ROOM_KIND_MONSTER_HUNT;
            m_scene    = 38;
            break;
        case 3:
            m_roomKind = ROOM_KIND_NEW_LEAN;
            break;
        default:
            m_roomKind = ROOM_KIND_NORMAL;
            return;
    }
    m_rawRoomKind = 0;
}

void CRoomData::ApplyTeamMode() {
    if (m_teamMode == 9) {
        m_roomKind = ROOM_KIND_TEAM_NINE;
        m_scene    = 7;
        m_teamMode4 = 0;
    } else if (m_teamMode == 4) {
        m_teamMode  = 0;
        m_teamMode4 = 1;
    } else {
        m_teamMode4 = 0;
    }
}

void CRoomData::ApplyFormation(uint32_t value, bool snapshot) {
    m_randomFormation = static_cast<uint8_t>(value & 1u);
    m_formation       = value >> 1;
    if (m_formation >= 3) {
        m_formation = 0;
    }
    if (snapshot && m_randomFormation != 0) {
        m_formation = static_cast<uint32_t>(CrtRand() % 3);
    }
}

void CRoomData::ApplyRoomBlock(const RoomBlockWire& block, bool snapshot) {
    m_roomNumber        = block.roomNumber;
    m_ownSeat           = block.ownSeat;
    m_ownTeam           = block.ownTeam;
    m_roomName          = GbkTruncate(block.roomName, ROOM_NAME_MAX);
    m_roomSetKind       = block.roomSetKind;
    m_song              = block.song;
    m_beatBattleSong    = block.beatBattleSong;
    m_keyMusicSong      = block.keyMusicSong;
    m_newLeanSong       = block.newLeanSong;
    m_scene             = block.scene;
    m_rawRoomKind       = block.rawRoomKind;
    m_beatBattleVariant = block.beatBattleVariant;
    m_teamMode          = block.teamMode;
    m_huntSubMode       = block.huntSubMode;
    m_playStyle         = block.playStyle;
    m_difficulty        = block.difficulty;
    m_masterSeat        = block.masterSeat;
    m_levelRange        = block.levelRange;
    m_bpmRange          = block.bpmRange;
    m_keyMusicLevelRange = block.keyMusicLevelRange;

    ApplyRoomKind();
    ApplyFormation(block.formation, snapshot);
    ApplyTeamMode();
    m_savedTeamMode  = m_teamMode;
    m_savedPlayStyle = m_playStyle;
    m_savedTeamMode4 = m_teamMode4;
    if (m_teamMode == 0 || m_teamMode == 2 || m_teamMode == 9) {
        m_savedSong       = m_roomKind == ROOM_KIND_NEW_LEAN ? m_newLeanSong : m_song;
        m_savedDifficulty = m_difficulty;
        m_savedLevelRange = m_levelRange;
    } else if (m_teamMode == 1 || m_teamMode == 7) {
        m_savedTeamLevelRange = m_levelRange;
    }
    m_song         = WithoutSongMark(m_song);
    m_keyMusicSong = WithoutSongMark(m_keyMusicSong);
    m_newLeanSong  = WithoutSongMark(m_newLeanSong);
    m_scene        = WithoutSceneMark(m_scene);
}

void CRoomData::ApplyHousePart(const RoomBlockWire& block) {
    m_houseRoom = block.houseRoom;
    if (block.houseRoom != 1) {
        return;
    }
    if (block.houseIdOnWire) {
        if (block.houseId != -1) {
            m_houseId = block.houseId;
        }
    } else if (g_pHouseRoomData != nullptr) {
        m_houseId = g_pHouseRoomData->m_info.m_houseId;  // the create reply carries none
    }
    if (g_pHouseRoomData != nullptr) {
        g_pHouseRoomData->ApplyRoomHousePart(block.housePart);
    }
    m_houseValueA     = block.houseValueA;
    m_houseRoomSet    = block.houseRoomSet;
    m_houseWallpaper  = block.houseWallpaper;
    m_houseDecoration = block.houseDecoration;
    m_houseTitle      = GbkTruncate(block.houseTitle, ROOM_HOUSE_TITLE_MAX);
}

std::string CRoomData::GetModeName(uint8_t rawKind, uint8_t teamMode, uint8_t playStyle,
                                   uint8_t difficulty, bool tiltedNotes) {
    const char* text = "普通模式";
    switch (rawKind) {
        case 1:
            return Gbk("天舞模式");
        case 2:
            return Gbk("怪物狩猎");
        case 3:
            return Gbk("炫彩模式");
        default:
            break;
    }
    switch (teamMode) {
        case 0:
            switch (playStyle) {
                case 1: text = "倾斜模式"; break;
                case 2: text = "反键模式"; break;
                case 3: text = difficulty != 0 ? "魅舞模式(高级)" : "魅舞模式(普通)"; break;
                case 4: text = "激鼓模式普通版"; break;
                case 5: text = "六键模式"; break;
                default: break;
            }
            break;
        case 1: text = "男女PK模式"; break;
        case 2: text = tiltedNotes ? "倾斜情侣模式" : "搭档模式"; break;
        case 3: text = "倾斜模式"; break;
        case 4:
            text = playStyle == 0 ? "ShowTime" : playStyle == 1 ? "倾斜ShowTime" : "反键模式";
            break;
        case 5: text = "激战模式"; break;
        case 6: text = "宠舞模式"; break;
        case 7: text = "家族徽章战"; break;
        case 8: text = "宝石对战模式"; break;
        case 9: text = "天使认证"; break;
        case 11: text = "自由模式"; break;
        default: break;
    }
    return Gbk(text);
}
