// Any "taskinfo.txt" and any body under every id the rainbow and puzzle-piece dialogs read
// (63303-63315, 62002-62022, 4093, 2001). No layout is built: the readers must stay safe without
// their controls, and a reply that does not fit its fields changes nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/pieces/PiecesDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/PieceTasks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace fuzz_task_chains {

namespace {

constexpr uint16_t TASK_CHAIN_FUZZ_IDS[] = {
    MSG_RAINBOW_ACCEPT_ACK,
    MSG_RAINBOW_SUBMIT_ACK,
    MSG_RAINBOW_RESET_ACK,
    MSG_RAINBOW_PAY_ACK,
    MSG_RAINBOW_SKIP_WAIT_ACK,
    MSG_RAINBOW_KEEP_ACK,
    MSG_RAINBOW_COOLDOWN,
    MSG_PIECE_TASK,
    MSG_PIECE_TASK_ACCEPT_ACK,
    MSG_PIECE_TASK_SUBMIT_ACK,
    MSG_PIECE_TASK_ABANDON_ACK,
    MSG_PIECE_TASK_CHANGE_ACK,
    MSG_PIECES,
    MSG_PIECE_TO_ELEMENT_ACK,
    MSG_PIECE_PRICES,
    MSG_PIECE_TRANSFORM_ACK,
    MSG_PUZZLE_EXCHANGE_ACK,
    MSG_OWN_TITLE,
    MSG_PLAYER_INFO,
};

struct CTaskChainWorld {
    CTaskChainWorld() {
        players.AddPlayer(FuzzPlayer("M"), true, true);
        GameLinks links;
        links.send = [](const CMsg&, int) {};
        SetGameLinks(std::move(links));
        rainbow.Create();
        pieces.Create();  // the handlers register before the missing layout closes it
    }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
    CRainbowDlg    rainbow;
    CPiecesDlg     pieces;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CTaskChainWorld world;
    if (data[0] == 0xFF) {
        const TaskInfoTable table =
            ParseTaskInfo(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
        for (const auto& [key, info] : table) {
            if (info.text.size() > 259) {
                __builtin_trap();  // a token past its bound
            }
            SplitTaskRows(info.text);
        }
        return 0;
    }
    const uint16_t id  = TASK_CHAIN_FUZZ_IDS[data[0] % std::size(TASK_CHAIN_FUZZ_IDS)];
    CMsg           msg = FuzzMessage(id, data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    world.rainbow.OnMsg(&msg);
    msg.Clear();
    world.pieces.OnMsg(&msg);
    return 0;
}

}  // namespace fuzz_task_chains
