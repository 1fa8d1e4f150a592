// Any body under any of the player data's message ids, into one manager that keeps what earlier
// inputs left, so later messages meet known players, pets and badge books.
#include <cstddef>
#include <cstdint>

#include "gamedata/agency/VevivStarData.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_player_messages {

namespace {

constexpr uint16_t kIds[] = {
    MSG_PLAYER_INFO,     MSG_CHANNEL_USERS,      MSG_FRIEND_LIST,     MSG_FRIEND_ADDED,
    MSG_FRIEND_REMOVED,  MSG_BLACKLIST,          MSG_BLACKLIST_ADDED, MSG_BLACKLIST_REMOVED,
    MSG_MISSION_STATES,  MSG_MISSION_DONE,       MSG_HOUSE_TASKS,     MSG_HOUSE_TASK_STATES,
    MSG_HOUSE_TASK_DONE, MSG_CONSTELLATION_MARK, MSG_STAR_LIST,       MSG_STAR_DRESS,
    MSG_BADGE_LIST,      MSG_WORN_BADGES,
};

struct World {
    World() {
        LoadDressTableText("17380 w_woman_chibang.x\n21000 s_man_starface.x\n1 x_man_set.x\n");
        players.ParseHonourInfo("100120 500 a b\n100130 600 c d\n");
    }
    CPlayerInfoMgr players;
    CVevivStarData stars;
    CFamilyMgr     family;
    CPartnerMgr    partner;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.players.Clear();
        return 0;
    }
    CMsg msg(kIds[selector % std::size(kIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_BADGE_LIST:
            world.players.OnBadgeList(msg);
            break;
        case MSG_WORN_BADGES:
            world.players.OnWornBadges(msg);
            break;
        default:
            world.players.OnMsg(msg);
            break;
    }
    world.players.SortKnownPlayers();
    if (const CPlayerInfo* const local = world.players.GetLocalPlayer()) {
        CPlayerInfo copy(*local);  // deep copies of whatever pets and baby it now holds
        copy = *local;
    }
    if (world.players.CountKnownPlayers() > 2000) {
        world.players.Clear();
    }
    return 0;
}

}  // namespace fuzz_player_messages
