// Any body under any of the room-list lobby's list ids, into one table of each order (the
// lobby's, the hall's) that keeps what earlier inputs left; after each, the views and both
// quick-join searches walk what they hold.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <set>

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/LobbyRoomList.h"

namespace fuzz_lobby_rooms {

namespace {

constexpr uint16_t kIds[] = {MSG_ROOM_LIST,       MSG_ROOM_ADDED,          MSG_ROOM_REPLACED,
                             MSG_ROOM_GONE,       MSG_ROOM_COUNTS,         MSG_ROOM_SONG_SHOWN,
                             MSG_ROOM_SETTINGS_SHOWN, MSG_ROOM_MODE_SHOWN, MSG_ROOM_BADGE_SHOWN};

void Deliver(CLobbyRoomList& list, CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_ROOM_LIST: list.OnRoomList(msg); break;
        case MSG_ROOM_ADDED: list.OnRoomAdded(msg); break;
        case MSG_ROOM_REPLACED: list.OnRoomChanged(msg); break;
        case MSG_ROOM_GONE: list.OnRoomRemoved(msg); break;
        case MSG_ROOM_COUNTS: list.OnRoomCounts(msg); break;
        case MSG_ROOM_SONG_SHOWN: list.OnRoomSong(msg); break;
        case MSG_ROOM_SETTINGS_SHOWN: list.OnRoomSettings(msg); break;
        case MSG_ROOM_MODE_SHOWN: list.OnRoomMode(msg); break;
        default: list.OnRoomBadge(msg); break;
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CLobbyRoomList lists[] = {CLobbyRoomList(RoomOrder::DiamondFirst),
                                     CLobbyRoomList(RoomOrder::DiamondThenHundred)};
    if (size < 1) {
        return 0;
    }
    for (CLobbyRoomList& list : lists) {
        CMsg msg(kIds[data[0] % std::size(kIds)]);
        msg.WriteData(data + 1, size - 1);
        msg.Clear();
        Deliver(list, msg);
        for (const bool all : {false, true}) {
            list.ShowAll(all);
            const int32_t first = list.ClampFirst(data[0]);
            for (int32_t i = first; i < first + CLobbyRoomList::PAGE_ROWS; ++i) {
                if (const CRoomListItem* const room = list.GetViewEntry(i);
                    room != nullptr && room->number >= CLobbyRoomList::ROOMS) {
                    __builtin_trap();
                }
            }
        }
        list.PickQuickJoin({0, RoomQuickFilter::ANY, 0}, {});
        list.PickQuickJoin({1, RoomQuickFilter::ANY_BATTLE, 0}, {1, 2});
        for (uint8_t mode = 0; mode < 6; ++mode) {
            const int32_t room = list.PickHallQuickJoin(
                {.gameMode = mode, .team = data[0], .note = 0, .kind = mode}, data[0] % 20, {3});
            if (room >= CLobbyRoomList::ROOMS || room == 3) {
                __builtin_trap();
            }
        }
    }
    return 0;
}

}  // namespace fuzz_lobby_rooms
