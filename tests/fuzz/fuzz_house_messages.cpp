// Any body under any of the house record's message ids into one record (and one player
// manager) that keep what earlier inputs left, and the garden's and the description's readers
// on their own. Selector 0xFF starts a fresh record; 0xFE reads the garden list as the room
// does, 0xFD the description's dialog form.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "gamedata/house/HouseInfo.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_house_messages {

namespace {

constexpr uint16_t kIds[] = {
    MSG_COHABIT_HOUSE_READY, MSG_HOUSE_RESIDENT_ENTERED, MSG_HOUSE_DESCRIPTION,
    MSG_HOUSE_LEAVE_REPLY,   MSG_HOUSE_RESIDENT_LEFT,    MSG_GARDEN,
    MSG_HOUSE_DECORATION,    MSG_HOUSE_DECORATION_REPLY,
};

struct World {
    World() {
        LoadDressTableText(FUZZ_DRESS_ROWS);
        players.AddPlayer(FuzzPlayer("Me"), true, true);
    }
    CPlayerInfoMgr                  players;
    std::unique_ptr<CHouseRoomData> house = std::make_unique<CHouseRoomData>();
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    CMsg          msg      = FuzzMessage(kIds[selector % std::size(kIds)], data + 1, size - 1);
    if (selector == 0xFF) {
        world.house.reset();
        world.house = std::make_unique<CHouseRoomData>();
        return 0;
    }
    if (selector == 0xFE) {
        if (const auto list = ReadGardenList(msg)) {
            for (const HousePotEntry& entry : list->entries) {
                world.house->ApplyPotEntry(entry);
            }
        }
        return 0;
    }
    if (selector == 0xFD) {
        CHouseInfo info;
        ReadHouseInfo2081(msg, info);
        return 0;
    }
    world.house->OnMsg(msg);
    // Whatever arrived, a resident is the local player or a record of the player manager.
    for (size_t i = 0; i < HOUSE_RESIDENTS; ++i) {
        const CPlayerInfo* const r = world.house->GetResident(i);
        if (r != nullptr && r != world.players.GetLocalPlayer() &&
            world.players.FindPlayer(TextOf(r->nickname)) != r) {
            __builtin_trap();
        }
    }
    if (world.house->m_roomName.size() > HOUSE_ROOM_NAME_MAX ||
        world.house->m_info.m_dateText.size() > HOUSE_DATE_TEXT_MAX) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace fuzz_house_messages
