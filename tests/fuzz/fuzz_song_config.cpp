// The server configuration's deciphered body, the song list files and the chunked downloads:
// the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <span>

#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_song_config {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSongListMgr    songs;
    static CChunkAssembler assembler(4096);
    if (size < 1) {
        return 0;
    }
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0:
            songs.Clear();
            songs.LoadConfigBody(rest);
            break;
        case 1:
            (void)ReadSongList(rest);
            break;
        default: {
            CMsg msg(MSG_JUDGE_SCRIPT_CHUNK);
            msg.WriteData(rest.data(), rest.size());
            msg.Clear();
            if (assembler.OnChunk(msg, (data[0] & 0x80) != 0, "fuzz") ==
                CChunkAssembler::Result::Whole) {
                (void)assembler.Take();
            }
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_song_config
