// Any body under every id the nobles game and the love tree read: the game's replies and pushes
// (63402 to 63441), the shop's answer (5003) and the tree's replies (16001 to 16013), each to a
// fresh dialog that has just read a noble's or a servant's state, so the role-dependent parts
// are reached. No layout is built: the readers must stay safe without their controls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/lovetree/LoveTreeSystemDlg.h"
#include "dialog/rights/RightsGameDlg.h"
#include "net/MsgIds.h"

namespace fuzz_side_games {

namespace {

constexpr uint16_t SIDE_GAMES_FUZZ_IDS[] = {
    MSG_NOBLES_STATE,
    MSG_NOBLES_USERS,
    MSG_NOBLES_CONFUSE_BOUGHT,
    MSG_NOBLES_RESCUE_BOUGHT,
    MSG_NOBLES_SLOT_BOUGHT,
    MSG_NOBLES_TORMENTED,
    MSG_NOBLES_RELEASED,
    MSG_NOBLES_INTERACTION,
    MSG_NOBLES_FRIEND_INTERACTIONS,
    MSG_NOBLES_RESCUED,
    MSG_NOBLES_EVENT,
    MSG_NOBLES_FRIEND_EVENT,
    MSG_NOBLES_FLED,
    MSG_NOBLES_ATTENDANT_FLED,
    MSG_NOBLES_SCORE,
    MSG_VOUCHER_EXCHANGED,
    MSG_SHOP_BOUGHT,
    MSG_LOVETREE_STATE,
    MSG_LOVETREE_REFRESHED,
    MSG_LOVETREE_LIT,
    MSG_LOVETREE_PRIZES,
    MSG_LOVETREE_PRIZE_DRAWN,
    MSG_LOVETREE_EXCHANGE_LIST,
    MSG_LOVETREE_EXCHANGED,
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CMrvUIMgr ui;
    const uint16_t   id   = SIDE_GAMES_FUZZ_IDS[data[0] % std::size(SIDE_GAMES_FUZZ_IDS)];
    CMsg             body = FuzzMessage(id, data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    if (id >= MSG_LOVETREE_STATE && id <= MSG_LOVETREE_EXCHANGED) {
        const auto tree = std::make_unique<CLoveTreeSystemDlg>();
        tree->OnMsg(&body);
        return 0;
    }
    // The role the state brings picks how the details are read: noble, servant or neither.
    const auto    game = std::make_unique<CRightsGameDlg>();
    const int32_t role = 1 + data[1] % 3, zero = 0;
    CMsg          state(MSG_NOBLES_STATE);
    state.WriteData(&zero, 4);
    state.WriteData(&role, 4);
    for (int i = 0; i < 8; ++i) {
        state.WriteData(&zero, 4);
    }
    state.Clear();
    game->OnMsg(&state);
    game->OnBuyItem(1 + data[1] % 3);  // the shop's answer is read only for its own purchase
    game->OnMsg(&body);
    return 0;
}

}  // namespace fuzz_side_games
