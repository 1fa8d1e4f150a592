// Any text as one of the player text tables, and any bytes as the item text files.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "gamedata/item/ProifoTable.h"
#include "gamedata/player/PlayerInfoMgr.h"

namespace fuzz_player_tables {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CPlayerInfoMgr         players;
    switch (data[0] % 6) {
        case 0:
            players.ParseHonourInfo(text);
            break;
        case 1:
            players.ParseRainbowMissions(text);
            break;
        case 2:
            players.ParseHortationSingle(text);
            (void)players.GetSingleRewardText(0);
            break;
        case 3:
            players.ParseHortationColor(text);
            (void)players.GetColorRewardText(0);
            break;
        case 4:
            players.Parse3dEft(text);
            break;
        default: {
            // The index and the records split where the second byte says.
            const size_t split = text.empty() ? 0 : static_cast<uint8_t>(text[0]) % (text.size());
            CProifoTable table;
            table.Parse(text.substr(0, split), text.substr(split));
            char out[16];
            table.GetText(0, out, sizeof out);
            break;
        }
    }
    return 0;
}

}  // namespace fuzz_player_tables
