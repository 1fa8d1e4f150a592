#pragma once

// The room table of the room-list lobby: 200 rooms by number, fed by the room-list messages,
// and the two views the lobby pages through (every room, waiting rooms only). Diamond rooms
// lead, by their badge value; the rest follow by number. The table only ever changes records:
// a message about a number past 199 changes nothing.

#include <array>
#include <cstdint>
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
    uint8_t     badge      = 0;  // 1 ring, 2 diamond, 6 double master, 7 talent
    int32_t     badgeValue = 0;
    uint8_t     rawKind    = 0;  // 0 normal, 1 beat-battle, 2 monster hunt, 3 new-lean
};

enum RoomBadge : uint8_t {
    ROOM_BADGE_RING    = 1,
    ROOM_BADGE_DIAMOND = 2,
    ROOM_BADGE_DOUBLE  = 6,
    ROOM_BADGE_TALENT  = 7,
};

// The quick-join filter the quick-enter dialog leaves.
struct RoomQuickFilter {
    static constexpr uint8_t ANY          = 255;
    static constexpr uint8_t ANY_NORMAL   = 254;
    static constexpr uint8_t ANY_BATTLE   = 253;
    uint8_t                  kind      = 0;    // 0 normal, 1 beat-battle, other any room
    uint8_t                  teamMode  = ANY;
    uint8_t                  playStyle = 0;
};

class CLobbyRoomList {
public:
    static constexpr int     ROOMS      = 200;
    static constexpr int32_t PAGE_ROWS  = 6;
    static constexpr size_t  NAME_BYTES = 24;

    CLobbyRoomList();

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

    bool IsReceived() const { return m_received; }
    bool IsComplete() const { return m_complete; }

    // The view the page shows: every room or the waiting ones.
    void                  ShowAll(bool all) { m_showAll = all; }
    bool                  IsShowingAll() const { return m_showAll; }
    int32_t               GetViewSize() const;
    const CRoomListItem*  GetViewEntry(int32_t index) const;  // null past the view
    const CRoomListItem*  FindRoom(int32_t number) const;     // null past the table
    // The first shown position for a wish: at most size - 6, at least 0.
    int32_t               ClampFirst(int32_t first) const;

    // The first waiting room that passes the filter and is not in `skip`; -1 for none.
    int32_t PickQuickJoin(const RoomQuickFilter& filter, const std::set<uint8_t>& skip) const;

private:
    CRoomListItem* Record(int32_t number);

    std::array<CRoomListItem, ROOMS>   m_table;  // sorted in place by each rebuild
    std::vector<CRoomListItem>         m_allView;      // copies, as of the last rebuild
    std::vector<const CRoomListItem*>  m_waitingView;  // the table's own records
    bool                               m_received = false;
    bool                               m_complete = false;
    bool                               m_showAll  = false;
};
