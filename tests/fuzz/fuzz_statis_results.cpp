// Any body as the song's results (4018) under each shape the entries take (ordinary, pet room,
// degree, hunt with move-up and show-time fields, normal play with item rewards, certification,
// partner game, the family battle's two sides, lover mode), read and then arranged into rows against a room of six seated players, half of
// them on dance mats with a sparse slot map.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "dialog/statis/StatisticResult.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_statis_results {

namespace {

StatisShape ShapeOf(uint8_t selector) {
    StatisShape shape;
    switch (selector % 9) {
        case 1: shape.gameKind = shape.roomGameKind = STATIS_KIND_PET; break;
        case 2: shape.subKind = STATIS_SUB_DEGREE; break;
        case 3:
            shape.subKind  = STATIS_SUB_HUNT;
            shape.keyMode  = 3;
            shape.showTime = 1;
            shape.gameKind = STATIS_KIND_ITEM_BATTLE;
            break;
        case 4: shape.gameKind = shape.roomGameKind = STATIS_KIND_ITEM_REWARD; break;
        case 5: shape.gameKind = shape.roomGameKind = STATIS_KIND_CERTIFICATION; break;
        case 6:
            shape.partnerGame = 1;
            shape.roomOption  = 1;
            break;
        case 7: shape.gameKind = STATIS_KIND_FAMILY; break;
        case 8:
            shape.gameKind    = STATIS_KIND_LOVER;
            shape.partnerGame = 1;
            break;
        default: break;
    }
    return shape;
}

struct World {
    World() {
        for (size_t i = 0; i < players.size(); ++i) {
            SetText(players[i].nickname, "P" + std::to_string(i));
            seats.players[i] = &players[i];
            seats.names[i]   = "P" + std::to_string(i);
            seats.teams[i]   = static_cast<uint8_t>(i % 4);
        }
        seats.local       = &players[0];
        seats.slots       = {0, 255, 1, 2, 9, 3};
        seats.slotRanks   = {5, 4, 3, 2, 1, 0};
        seats.dancerCount = 4;
    }
    std::array<CPlayerInfo, STATIS_ROWS> players;
    StatisSeats                          seats;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    const StatisShape shape = ShapeOf(data[0]);
    world.seats.matPlayer   = (data[0] & 0x80) != 0;
    CMsg msg(MSG_PLAY_RESULTS);
    if (size > 1) {
        msg.WriteData(data + 1, size - 1);
    }
    auto read = ReadStatisResults(msg, shape);
    if (read) {
        const StatisResults out = ArrangeStatisResults(*read, shape, world.seats, 6);
        for (const StatisPlacedRow& placed : out.rows) {
            if (placed.index < 0 || placed.index >= STATIS_ROWS) {
                __builtin_trap();  // every row handed out has one of the six rows of controls
            }
        }
    }
    return 0;
}

}  // namespace fuzz_statis_results
