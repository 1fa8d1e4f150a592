#pragma once

// The room the local player is in and the game started from it. The router applies every room
// message here before any state sees it, so the room, lobby and play states only read the
// record. Each field is written by the message or state that owns it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "RoomMonster.h"
#include "gamedata/room/FreeModeState.h"
#include "system/InputEvent.h"

class CMsg;
class CPlayerInfo;
struct RoomBlockWire;
struct RoomSeatWire;
struct RoomSeatEntries;
enum class SeatMsg : int;

class CRoomData;
inline CRoomData* g_pRoomData = nullptr;

// Channel kinds (the id of the entered server).
constexpr uint16_t CHANNEL_KIND_MATCH       = 5;
constexpr uint16_t CHANNEL_KIND_STAGE_MATCH = 6;
constexpr uint16_t CHANNEL_KIND_PARTNER     = 7;
constexpr size_t   ROOM_DATA_NAME_MAX       = 19;  // 20-byte texts with their terminator
constexpr size_t   ROOM_NAME_MAX            = 24;  // 25 bytes with the terminator
constexpr size_t   ROOM_HOUSE_TITLE_MAX     = 49;
constexpr size_t   ROOM_FRIEND_NAME_MAX     = 16;

constexpr int     ROOM_SEATS       = 16;
constexpr int     ROOM_PLAY_SEATS  = 6;  // seats 0..5 play, 6..15 watch
constexpr int     ROOM_ROUNDS      = 5;  // rounds of a team game
constexpr size_t  NOTE_SETTINGS_SIZE = 84;
constexpr uint8_t ROOM_NONE        = 255;
constexpr int32_t ROOM_SONG_MARK   = 0xFFFFFF;  // songs travel as number + mark
constexpr size_t  ROOM_FRIENDS     = 16;
constexpr int32_t ROOM_INTIMACY_MAX = 3000;
constexpr size_t  ROOM_FRIENDSHIPS  = 5;

// A friend of the local player seated in the song, and how close: the result rows' marks.
struct RoomFriendship {
    std::string name;  // GBK
    uint8_t     level = 0;
};

enum RoomSeatState : int32_t {
    SEAT_OPEN     = 0,
    SEAT_OCCUPIED = 1,
    SEAT_CLOSED   = 2,
    SEAT_REMOVED  = 3,
};

enum RoomKind : uint8_t {
    ROOM_KIND_NORMAL       = 0,
    ROOM_KIND_BEAT_BATTLE  = 1,
    ROOM_KIND_MONSTER_HUNT = 2,
    ROOM_KIND_TEAM_NINE    = 3,
    ROOM_KIND_NEW_LEAN     = 4,
};

constexpr uint8_t TEAM_MODE_NONE = 11;

// The game kinds (team modes) the dance play state runs. The room refuses to start any other:
// the play state would wait for ever in its loading.
constexpr bool PlayStateRunsKind(uint8_t kind) {
    return kind == 0 || kind == 5 || kind == 6 || kind == 8 || kind == 9 || kind == 11;
}

// The two play rings: bits of the ring fields and the catalogue codes of the ring items.
int32_t  RingToItemCode(uint32_t bit);  // 0 for anything but one ring bit
uint32_t ItemCodeToRing(int32_t code);  // 0 for a code outside the ring table

// A song whose top byte is 1 carries the random-pick mark; a scene whose top byte is 2 a mark
// of its own. Both give the plain number.
int32_t WithoutSongMark(int32_t value);
int32_t WithoutSceneMark(int32_t value);

// A song of a list as the random pick sees it: its number and its level per difficulty.
struct RoomSongChoice {
    int32_t                 number = 0;
    std::array<uint16_t, 3> levels{};
};

// How a list's random pick tests levels: normal lists test the given difficulty and draw song
// and difficulty again; drum and move-up lists test the first level and draw only the song;
// six-key and key-music lists test the given difficulty and draw only the song.
enum class RoomSongTest { Normal, FirstLevel, GivenDifficulty, KeyMusic };

struct RoomSongPick {
    int32_t number;
    uint8_t difficulty;
};

// Draws a song (and, for normal lists, a difficulty) from `draw` until one passes the level
// range. A list where no draw can pass is swept once instead of drawn from forever: nullopt
// when nothing passes or the list is empty.
std::optional<RoomSongPick> PickRoomSong(std::span<const RoomSongChoice> songs, RoomSongTest test,
                                         uint8_t difficulty, uint8_t levelRange,
                                         const std::function<int()>& draw);
bool RoomLevelPasses(RoomSongTest test, uint8_t levelRange, uint8_t difficulty, uint16_t level);

// A seat index that names a seat; 255 and anything past 15 name none.
inline bool IsSeat(int seat) { return seat >= 0 && seat < ROOM_SEATS; }

class CRoomData : public IInputRoomSource {
public:
    CRoomData();
    ~CRoomData() override;
    CRoomData(const CRoomData&)            = delete;
    CRoomData& operator=(const CRoomData&) = delete;

    // What input reads of the room: the play style, and whether a song is being played, under
    // which the key bindings count the key presses the results report.
    uint8_t GetPlayMode() const override { return m_playStyle; }
    bool    IsInPlay() const override { return m_inPlay == 1; }

    // The room message switch: applies what it knows and answers whether the current state
    // may see the message (false for room updates while room messages are not live).
    bool OnMsg(CMsg& msg);

    void    ResetRoom();  // the room part, on entering the hall or a lobby
    // Picks a random song of the list (the play style's) and asks the server for it (4000);
    // false, logged, when the list has no song that passes the level range.
    bool    RequestSong(int32_t list, uint8_t difficulty);
    // Picks a random beat-battle song of the tempo band `band` (0-4, the record's beat-battle
    // BPM range), keeps the band and asks for the song (4000 {1, song, 0, band}); false, logged,
    // for a band past the five or one without songs.
    bool    RequestRandomKXSong(uint8_t band);
    void    BeginGame();
    int32_t GetPlayerCount() const;  // occupied play seats
    uint32_t GetTeamCount() const;   // teams 0..3 among the play seats' players
    int32_t GetGamePhase() const { return m_gamePhase; }
    void    SetGamePhase(int32_t phase) { m_gamePhase = static_cast<uint8_t>(phase); }

    CPlayerInfo* GetSeatPlayer(int seat) const { return IsSeat(seat) ? m_seatPlayers[seat] : nullptr; }
    int32_t      GetSeatState(int seat) const { return IsSeat(seat) ? m_seatStates[seat] : SEAT_OPEN; }

    // The text of a room's mode (GBK): by the raw room kind, else the team mode and play style.
    static std::string GetModeName(uint8_t rawKind, uint8_t teamMode, uint8_t playStyle,
                                   uint8_t difficulty, bool tiltedNotes = false);

    // The clock of the anti-idle check; the root hands in the program clock.
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    // The flag bit of one of the six ring items (100979..100984), 0 for any other code.
    static int32_t GetItemBitFlag(int32_t code) { return static_cast<int32_t>(ItemCodeToRing(code)); }

    // Channel and room identity
    uint8_t     m_alchemyMaterial = ROOM_NONE;
    uint16_t    m_channelKind    = 0;
    uint16_t    m_enteredChannel = 0;
    uint16_t    m_chosenArea     = 0;
    uint16_t    m_chosenChannel  = 0;
    std::string m_serverName;   // GBK
    std::string m_channelName;  // GBK
    // The match channels' game mode (0..3) and the five match texts the lobby's 4059 replaces.
    uint8_t                    m_matchGameMode = 0;
    std::array<std::string, 5> m_matchTexts;  // GBK
    uint8_t                    m_matchStage     = 0;  // 0..3, from the match page's channel entry
    uint8_t     m_babyGiftNotice = 0;
    uint8_t     m_roomNumber     = ROOM_NONE;
    uint8_t     m_ownSeat        = 0;
    uint8_t     m_ownWalkSeat    = 0;
    // The local player's interaction invitation under way, and the seat it went to (-1 none).
    int32_t     m_interactInvite = 0;
    int32_t     m_invitedSeat    = -1;
    uint8_t     m_ownTeam        = 0;
    std::string m_roomName;  // GBK, at most 24 bytes

    // Song, scene and modes
    int32_t  m_song             = 0;
    int32_t  m_beatBattleSong   = 0;
    int32_t  m_scene            = 0;
    uint8_t  m_randomScene      = 0;
    uint32_t m_formation        = 0;
    int32_t  m_noteSkin         = 0;
    int32_t  m_noteSkin2        = 0;
    int32_t  m_noteSkin3        = 0;
    uint8_t  m_keyboard         = 1;  // the input device chosen: 1 keyboard, 0 dance mat
    uint8_t  m_difficulty       = 0;
    uint8_t  m_songDlgDifficulty = 0;
    int32_t  m_songDlgRandomRow = 0;
    int32_t  m_songDlgPageStart = 0;
    uint8_t  m_noteSpeedIndex   = 3;
    uint8_t  m_masterSeat       = 0;
    uint8_t  m_roomSetKind      = 0;
    uint8_t  m_modeFlag7522     = 0;
    uint8_t  m_partnerChannel   = 0;
    uint8_t  m_resultsReceived  = 0;  // a song's results came, or the cup game took them
    int32_t  m_drumKit          = 0;
    uint8_t  m_teamMode         = TEAM_MODE_NONE;
    uint8_t  m_playStyle        = 0;
    uint8_t  m_teamMode4        = 0;
    uint8_t  m_songDlgModeIndex = ROOM_NONE;
    int32_t  m_teamBalance      = 0;
    uint8_t  m_levelRange       = ROOM_NONE;  // random-song level filter
    uint8_t  m_bpmRange         = ROOM_NONE;  // random beat-battle tempo band
    uint8_t  m_kxRandomBand     = ROOM_NONE;  // the band of the last random beat-battle request
    int32_t  m_newLeanSong      = 0;
    int32_t  m_keyMusicSong     = 0;
    uint8_t  m_huntSubMode      = 0;
    uint8_t  m_keyMusicLevelRange = ROOM_NONE;
    uint8_t  m_savedTeamMode    = TEAM_MODE_NONE;
    uint8_t  m_savedPlayStyle   = 0;
    uint8_t  m_savedTeamMode4   = 0;
    int32_t  m_songDlgRow       = 0;
    int32_t  m_songDlgTab       = 0;
    uint8_t  m_itemUseNotice    = 0;
    uint8_t  m_stageVariant     = 0;  // the login's go-ahead (2067) names the stage-12 variant
    int32_t  m_savedSong        = ROOM_SONG_MARK;  // as the server sent it, mark included
    uint8_t  m_savedDifficulty  = 0;
    uint8_t  m_savedLevelRange  = ROOM_NONE;
    uint8_t  m_savedTeamLevelRange = 0;  // team modes 1 and 7
    int32_t  m_createMode       = 0;  // the mode the room-create dialog sent last
    CRoomMonsterHolder m_monster;     // a hunt room's monster, from its start

    // What the dancer reads beside the team mode: the second mode byte (the play style; 3: a
    // flat gauge), the room sub-kind (2: the monster hunt) and the scene id of its stage bounds.
    // Copied from the play style, room kind and scene after every room message.
    uint8_t  m_modeB   = 0;
    uint8_t  m_subKind = 0;
    uint16_t m_sceneId = 0;

    // Seats: the records belong to the player manager.
    std::array<CPlayerInfo*, ROOM_SEATS> m_seatPlayers{};
    std::array<int32_t, ROOM_SEATS>      m_seatStates{};

    // The started game
    std::array<std::string, ROOM_PLAY_SEATS> m_startNicknames;
    std::array<uint8_t, ROOM_PLAY_SEATS>     m_startTeams{};
    std::array<uint8_t, ROOM_PLAY_SEATS>     m_startSeatBytes{};
    uint8_t                                  m_randomFormation = 0;
    std::array<uint8_t, 4>                   m_idleTargets{};
    std::array<std::array<uint8_t, 4>, 4>    m_idleSources{};
    uint32_t                                 m_idleCheckTime   = 0;
    uint8_t                                  m_idleCheckFailed = 0;
    uint8_t                                  m_houseClosedNotice = 0;
    int32_t                                  m_lastRawRoomKind = 0;
    // Left by the start acknowledgements for the play states and the chart engine. A note-settings
    // block is the server's 84 bytes as they came (empty: none); the record only keeps them.
    std::array<std::vector<uint8_t>, ROOM_ROUNDS> m_noteSettings;
    std::array<std::vector<uint8_t>, ROOM_ROUNDS> m_noteSettings2;
    std::array<int32_t, ROOM_ROUNDS>         m_roundSongs{};  // random-pick mark removed
    // A stage match's values per round, and per round for each gender: 0..4 women, 5..9 men.
    std::array<uint32_t, ROOM_ROUNDS>        m_stageRounds{};
    std::array<uint32_t, 2 * ROOM_ROUNDS>    m_genderRounds{};
    uint8_t                                  m_startFlagA = 0;
    std::array<uint8_t, 4>                   m_startFlags{};
    std::array<uint8_t, 7>                   m_tableSizes{};
    uint8_t                                  m_tableWidth = 0;
    std::vector<uint8_t>                     m_teamMode5Table;  // rows x columns
    int32_t                                  m_petDanceValue = 0;
    uint8_t                                  m_petDanceByte  = 0;
    std::array<uint8_t, ROOM_PLAY_SEATS>     m_teamMode8Seats{};
    std::array<uint8_t, ROOM_PLAY_SEATS>     m_sixSeatBytes{ROOM_NONE, ROOM_NONE, ROOM_NONE,
                                                ROOM_NONE, ROOM_NONE, ROOM_NONE};  // 255: none
    int32_t                                  m_playFlag = 0;
    // 1 from a play state's creation until its results open (a match's: its own row).
    uint8_t                                  m_inPlay   = 0;

    // House waiting room
    uint8_t     m_houseRoom       = 0;
    uint8_t     m_houseValueA     = 0;
    uint8_t     m_houseRoomSet    = 0;
    int32_t     m_houseWallpaper  = 0;
    int32_t     m_houseDecoration = 0;
    std::string m_houseTitle;  // GBK, at most 49 bytes
    int32_t     m_houseId         = -1;

    // Room kind and services
    uint8_t  m_rawRoomKind      = 0;
    uint8_t  m_beatBattleVariant = 0;
    int32_t  m_beatBattleValue  = 0;
    uint8_t  m_roomKind         = ROOM_KIND_NORMAL;
    std::array<uint8_t, 3> m_playFlags{};
    uint8_t  m_dayFlag          = 1;  // 1: the day variant of a stage with two
    std::array<uint8_t, 5> m_roomStateBytes{};  // reset by the room state, read by the play state
    uint32_t m_ring1            = 0;
    uint32_t m_ring2            = 0;
    uint8_t  m_gamePhase        = 3;  // 0 while a started game runs
    std::array<int32_t, 3> m_values3037{};
    std::string m_filteredRoomName;
    uint8_t  m_live             = 1;  // room messages applied
    uint8_t  m_kept             = 1;  // 0: the room went away while messages were not live
    CFreeModeState         m_freeMode;  // whether the room plays free mode, and the level kept
    std::array<int32_t, ROOM_FRIENDS>     m_friendIntimacy{};
    std::array<std::string, ROOM_FRIENDS> m_friendNames;
    std::array<RoomFriendship, ROOM_FRIENDSHIPS> m_friendships{};  // 58002

    // The room's battle, drop-item and chart choices, set by the room screen.
    std::array<uint8_t, 3> m_freeItems{255, 255, 255};  // free mode's slots: 255 empty, else 1-12
    int32_t m_dropChosen      = 0;  // 1 while a drop item is chosen
    int32_t m_dropCurrency    = 0;  // 0 G, 1 M, 2 P, 3 the gift pack
    int32_t m_dropKind        = 0;  // 0 none, 1 flowers, 2 and 3 the treasure bags
    int32_t m_dropResult      = 0;
    int32_t m_giftPackAllowed = 0;  // non-zero: the room may pay with a bouquet gift pack
    uint8_t m_chartByte       = 0;  // 58005 as it came; the chart engine reads it
    // Left by the bonus marks hit in play: marks C and D, and whether mark F caught the chosen
    // drop item: the bouquet (first flag) or a treasure bag (second flag).
    uint8_t                m_markC = 0, m_markD = 0;
    std::array<uint8_t, 2> m_eventFlags{};

private:
    void         ApplyRoomBlock(const RoomBlockWire& block, bool snapshot);
    void         ApplyHousePart(const RoomBlockWire& block);
    void         ApplySeatEntries(RoomSeatEntries& entries, SeatMsg kind);
    CPlayerInfo* ApplySeatRecord(RoomSeatWire& record, SeatMsg kind, bool own);
    void        ApplyFormation(uint32_t value, bool snapshot);
    void        ApplyRoomKind();
    void        ApplyTeamMode();
    void        EmptyPlaySeats();
    bool        IsOwnNickname(const char* nickname) const;

    void OnCreateRoomAck(CMsg& msg);   // 2005
    void OnRoomTitle(CMsg& msg);       // 3001
    bool OnIntoRoomAck(CMsg& msg);     // 3003; false: ignored, the states never see it
    void OnIntoRoomBCAck(CMsg& msg);   // 3004
    void OnLeaveAck(CMsg& msg);        // 3006
    void OnPlayerLeft(CMsg& msg);      // 3007
    void OnSeatState(CMsg& msg);       // 3009
    void OnRemoved();                  // 3010
    void OnRoomSnapshot(CMsg& msg);    // 3014
    void OnSeatMove(CMsg& msg);        // 3022
    void OnFormation(CMsg& msg);       // 3026
    void OnPetChange(CMsg& msg);       // 3032
    void OnValues3037(CMsg& msg);      // 3037
    void OnRingAck(CMsg& msg);         // 3052
    void OnSeatSwap(CMsg& msg);        // 3056
    void OnSeatValue(CMsg& msg);       // 3059
    void OnSongChange(CMsg& msg);      // 4001
    void OnSceneChange(CMsg& msg);     // 4003
    void OnTeamChange(CMsg& msg);      // 4005
    void OnModeChange(CMsg& msg);      // 4007
    void OnReadyChange(CMsg& msg);     // 4009
    void OnModeFlag(CMsg& msg);        // 7522
    void OnIdleCheck(CMsg& msg);       // 9100
    void OnIdleResult(CMsg& msg);      // 9102
    void OnFriendIntimacy(CMsg& msg);  // 58004
    void OnFriendships(CMsg& msg);     // 58002

    std::function<uint32_t()> m_clock;
};
