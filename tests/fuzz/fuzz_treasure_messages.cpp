// Any body under every id the treasure house reads, handed to each reader and to a dialog
// without its controls: a cut reply must change nothing and never read past the body, and
// codes from the server only ever name pictures.
#include <array>
#include <cstddef>
#include <cstdint>

#include "FuzzMessage.h"
#include "dialog/treasure/TreasureHouseDlg.h"
#include "dialog/treasure/TreasureHouseRules.h"
#include "net/MsgIds.h"

namespace fuzz_treasure_messages {

constexpr uint16_t TREASURE_FUZZ_IDS[] = {MSG_TREASURE_STATE,           MSG_TREASURE_FLIP_ACK,
                                          MSG_TREASURE_REFRESH_ACK,     MSG_TREASURE_EXCHANGE_ACK,
                                          MSG_TREASURE_BUY_CHANCES_ACK, MSG_TREASURE_SMASH_ACK,
                                          MSG_TREASURE_DEVIL_AWAY_ACK,  MSG_MONEY};

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CTreasureHouseDlg dialog;
    const uint8_t            pick = data[0];
    const uint16_t id  = TREASURE_FUZZ_IDS[pick % (sizeof TREASURE_FUZZ_IDS / sizeof(uint16_t))];
    CMsg           msg = FuzzMessage(id, data + 1, size - 1);
    switch (pick / 8 % 5) {
        case 0: {
            treasure::TreasureState state;
            treasure::ReadTreasureState(msg, &state);
            break;
        }
        case 1: {
            treasure::TreasureJars jars;
            treasure::ReadTreasureJars(msg, &jars);
            break;
        }
        case 2: {
            treasure::TreasureResult result;
            treasure::ReadTreasureResult(msg, (pick & 1) != 0, &result);
            break;
        }
        case 3: {
            std::array<int32_t, 4> money{};
            treasure::ReadTreasureMoney(msg, &money);
            break;
        }
        default:
            dialog.OnJarClick(pick % 9);
            dialog.OnMsg(&msg);
            dialog.OnSmashRevealed(CCountdownKey{0});
            break;
    }
    return 0;
}

}  // namespace fuzz_treasure_messages
