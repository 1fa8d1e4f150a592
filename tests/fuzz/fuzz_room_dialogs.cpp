// The song dialog's replies (3016, 3018, 3020) with any body, into one dialog that keeps what
// earlier inputs left; the favourites list is read whole before anything changes.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "dialog/room/MusicSelDlg.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_room_dialogs {

namespace {

constexpr uint16_t kIds[] = {MSG_ROOM_SONG_FAVOURITE_ADD_REPLY,
                             MSG_ROOM_SONG_FAVOURITE_REMOVE_REPLY, MSG_ROOM_SONG_FAVOURITES};

struct World {
    CRoomData    room;
    CSongListMgr songs;
    CMusicSelDlg dialog;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    CMsg msg(kIds[data[0] % std::size(kIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    if (msg.GetID() == MSG_ROOM_SONG_FAVOURITES) {
        const std::optional<std::vector<int32_t>> songs = ReadFavouriteSongs(msg);
        if (songs && 4 + songs->size() * 4 > msg.GetBodySize()) {
            __builtin_trap();  // more songs than the body holds
        }
    }
    world.dialog.OnMsg(&msg);
    return 0;
}

}  // namespace fuzz_room_dialogs
