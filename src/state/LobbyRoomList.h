#pragma once

// The room table of the room-list lobby and of the community hall's lobby page: 200 rooms by
// number, fed by the room-list messages, and the two views both page through (every room,
// waiting rooms only). Diamond rooms lead, by their badge value (the hall then puts its
// type-100 rooms); the rest follow by number. The table only ever changes records: a message
// about a number past 199 changes nothing. What both screens say about rooms lives here too.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

class CMsg;

struct CRoomListItem {
    uint8_t     number     = 255;
    uint8_t     state      = 0;  // 0 none, 1 waiting, 2 playing
    std::string name;            // GBK, at most 24 bytes
    uint8_t     password   = 0;
    uint8_t     teamMode   = 0;
    uint8_t     playStyle  = 0;
    uint8_t     keyboard   = 0;  // 1 keyboard room, 0 dance-mat room
    uint8_t     players    = 0;
    uint8_t     males      = 0;
    uint8_t     maxPlayers = 0;
    int32_t     song       = 0;
    uint8_t     difficulty = 0;
    uint8_t     badge      = 0;  // the room type: 1 ring, 2 diamond, 6 double master, 7 talent, ...
    int32_t     badgeValue = 0;
    uint8_t     rawKind    = 0;  // 0 normal, 1 beat-battle, 2 monster hunt, 3 new-lean
    uint8_t     house      = 0;  // nonzero: a shared house's waiting room (the hall's records)
    uint8_t     houseKind  = 0;  // 1..4
    std::string houseTitle;      // GBK, at most 52 bytes
};

enum RoomBadge : uint8_t {
    ROOM_BADGE_RING        = 1,
    ROOM_BADGE_DIAMOND     = 2,
    ROOM_BADGE_DOUBLE      = 6,
    ROOM_BADGE_TALENT      = 7,
    ROOM_BADGE_FAMILY_WAR  = 8,
    ROOM_BADGE_LEAGUE      = 9,  // 9..11
    ROOM_BADGE_LEAGUE_LAST = 11,
    ROOM_BADGE_FRIEND      = 15,
    ROOM_BADGE_HUNDRED     = 100,  // leads after the diamond rooms in the hall
    ROOM_BADGE_SKY_MASTER  = 101,
};

// The orders of the table: the room-list lobby's, and the hall's with its type-100 rooms.
enum class RoomOrder : uint8_t { DiamondFirst, DiamondThenHundred };
// The room record on the wire: the room-list lobby's, or the hall's with its house part after the
// difficulty (a flag byte and, when it is set, the house kind and title; 2077 ends with a title).
enum class RoomRecordForm : uint8_t { Plain, WithHouse };

// The colour of a room's mode text: special kinds (sky dance, monster hunt, dazzle) stand out.
constexpr uint32_t ROOM_MODE_COLOUR_SPECIAL = 0xFFBAFF00;
constexpr uint32_t ROOM_MODE_COLOUR_PLAIN   = 0xFFEDECA0;

// What a seat picture of a room row shows.
enum class RoomSeat : uint8_t { Empty, Female, Male };
constexpr int32_t ROOM_CARD_SEATS = 6;
// The female seats first, then the male ones; counts past six or more males than players are
// clamped.
std::array<RoomSeat, ROOM_CARD_SEATS> RoomSeats(int32_t players, int32_t males);

// The text (UTF-8) a refused join shows for its reason; none for reasons without one.
std::optional<const char*> RoomJoinRefusalText(int32_t reason);

// A stage invitation (2058) as both screens offer it.
struct RoomInvitation {
    std::string inviter;  // GBK
    uint8_t     room       = 255;
    uint8_t     invitation = 0;
};
// The invitation to put to the player; none for a message that came short (logged), one that
// names no room (255) or one from a blacklisted player.
std::optional<RoomInvitation> ReadRoomInvitation(CMsg& msg);
// The yes/no question (GBK); the inviter's name is joined as text, never used as a format.
std::string RoomInvitationQuestion(const RoomInvitation& invitation);

// The quick-join filter the quick-enter dialog leaves, as the room-list lobby reads it.
struct RoomQuickFilter {
    static constexpr uint8_t ANY          = 255;
    static constexpr uint8_t ANY_NORMAL   = 254;
    static constexpr uint8_t ANY_BATTLE   = 253;
    uint8_t                  kind      = 0;    // 0 normal, 1 beat-battle, other any room
    uint8_t                  teamMode  = ANY;
    uint8_t                  playStyle = 0;
};

// The quick-enter dialog's choice as the hall's quick join reads it: the game-mode code
// (0 fashion, 1 sky dance, 2 monster hunt, 3 dazzle, other any room), the team and note codes
// and the kind code.
struct HallQuickSearch {
    static constexpr uint8_t ANY         = 0xFF;
    static constexpr uint8_t ANY_NORMAL  = 0xFE;
    static constexpr uint8_t ANY_SKY     = 0xFD;
    static constexpr uint8_t MONSTER     = 0xFA;
    static constexpr int32_t SKY_LEVEL   = 10;  // the least level for sky-dance rooms
    uint8_t                  gameMode = 5;
    uint8_t                  team     = ANY;
    uint8_t                  note     = 0;
    uint8_t                  kind     = 0;
};

class CLobbyRoomList {
public:
    static constexpr int     ROOMS      = 200;
    static constexpr int32_t PAGE_ROWS  = 6;
    static constexpr size_t  NAME_BYTES = 24;
    static constexpr size_t  HOUSE_TITLE_BYTES = 52;

    explicit CLobbyRoomList(RoomOrder      order = RoomOrder::DiamondFirst,
                            RoomRecordForm form  = RoomRecordForm::Plain);

    // The messages; each answers whether the views changed (the page wants drawing). A message
    // that came short changes nothing.
    bool OnRoomList(CMsg& msg);      // 2003
    bool OnRoomAdded(CMsg& msg);     // 2006
    bool OnRoomChanged(CMsg& msg);   // 2020
    bool OnRoomRemoved(CMsg& msg);   // 2007
    bool OnRoomCounts(CMsg& msg);    // 2009
    bool OnRoomSong(CMsg& msg);      // 2023
    bool OnRoomSettings(CMsg& msg);  // 2077
    bool OnRoomMode(CMsg& msg);      // 2078
    bool OnRoomBadge(CMsg& msg);     // 2079

    void Rebuild();

    // The numbers of the records the last 2003, 2006 or 2020 stored, in message order; empty
    // after one that stored nothing.
    const std::vector<uint8_t>& GetLastStored() const { return m_lastStored; }

    bool IsReceived() const { return m_received; }
    bool IsComplete() const { return m_complete; }

    // The view the page shows: every room or the waiting ones.
    void                  ShowAll(bool all) { m_showAll = all; }
    bool                  IsShowingAll() const { return m_showAll; }
    int32_t               GetViewSize() const;
    int32_t               GetWaitingCount() const { return static_cast<int32_t>(m_waitingView.size()); }
    const CRoomListItem*  GetViewEntry(int32_t index) const;  // null past the view
    const CRoomListItem*  FindRoom(int32_t number) const;     // null past the table
    // The first shown position for a wish: at most size - 6, at least 0.
    int32_t               ClampFirst(int32_t first) const;

    // The first waiting room that passes the filter and is not in `skip`; -1 for none.
    int32_t PickQuickJoin(const RoomQuickFilter& filter, const std::set<uint8_t>& skip) const;
    // The hall's search for a player of that level: the first waiting room it takes that is
    // not in `skip`; -1 for none, and for a sky-dance room the level does not reach.
    int32_t PickHallQuickJoin(const HallQuickSearch& search, int32_t level,
                              const std::set<uint8_t>& skip) const;

private:
    CRoomListItem* Record(int32_t number);

    std::array<CRoomListItem, ROOMS>   m_table;  // sorted in place by each rebuild
    std::vector<CRoomListItem>         m_allView;      // copies, as of the last rebuild
    std::vector<const CRoomListItem*>  m_waitingView;  // the table's own records
    std::vector<uint8_t>               m_lastStored;
    bool                               m_received = false;
    bool                               m_complete = false;
    bool                               m_showAll  = false;
    RoomOrder                          m_order;
    RoomRecordForm                     m_form;
};
