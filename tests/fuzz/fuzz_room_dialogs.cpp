// The song dialog's replies (3016, 3018, 3020) with any body, into a dialog opened afresh for
// each input over the sample installation's song lists, every song on offer, in a keyboard or a
// dance-mat room; the favourites list is read whole before anything changes, and each favourite
// list holds the listed songs it knows, once for each time the list names them, and no more.
//
// Input: one byte choosing the message id (and, by its fifth bit, a dance-mat room), then the
// body.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzSampleGame.h"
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
    World() {
        OpenSampleArchive();
        if (!LoadSampleSongs(songs)) {
            __builtin_trap();  // the sample installation lost its songs: nothing would match
        }
        room.m_song = 1;
    }
    CRoomData    room;
    CSongListMgr songs;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    world.room.m_keyboard = (data[0] & 0x10) != 0 ? 0 : 1;
    CMusicSelDlg dialog;
    dialog.Run();
    CMsg msg(kIds[data[0] % std::size(kIds)]);
    msg.WriteData(data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    msg.Clear();
    std::optional<std::vector<int32_t>> songs;
    if (msg.GetID() == MSG_ROOM_SONG_FAVOURITES) {
        songs = ReadFavouriteSongs(msg);
        if (songs && 4 + songs->size() * 4 > msg.GetBodySize()) {
            __builtin_trap();  // more songs than the body holds
        }
    }
    dialog.OnMsg(&msg);
    for (int list = 0; list < CMusicSelDlg::FAV_COUNT; ++list) {
        const size_t kept =
            dialog.GetFavourites(static_cast<CMusicSelDlg::FavouriteList>(list)).size();
        if (kept > (songs ? songs->size() : 0)) {
            __builtin_trap();  // a favourite the last list did not name
        }
    }
    return 0;
}

}  // namespace fuzz_room_dialogs
