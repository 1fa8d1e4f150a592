// Any body under any of the room record's message ids, into one record (and one player
// manager) that keep what earlier inputs left, so seat moves and team changes meet seated
// players. Selector 0xFF starts a fresh room; 0xFE turns room messages off or on; 0xF0 to 0xFD
// feed the notice readers the room shares with the lobby.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerNotices.h"
#include "gamedata/room/InterMotionTable.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_room_messages {

namespace {

constexpr uint16_t kIds[] = {
    MSG_ROOM_CREATE_REPLY, MSG_ROOM_TITLE,     MSG_ROOM_ENTER_REPLY, MSG_ROOM_PLAYER_ENTERED,
    MSG_ROOM_LEAVE_REPLY,  MSG_ROOM_PLAYER_LEFT, MSG_ROOM_SEAT_STATE, MSG_ROOM_REMOVED,
    MSG_ROOM_SNAPSHOT,     MSG_ROOM_SEAT_MOVE, MSG_ROOM_FORMATION,   MSG_ROOM_PET,
    MSG_ROOM_VALUES,       MSG_ROOM_PLAY_FLAG, MSG_ROOM_RINGS,       MSG_ROOM_SEAT_SWAP,
    MSG_ROOM_SEAT_VALUE,   MSG_ROOM_SONG,      MSG_ROOM_SCENE,       MSG_ROOM_TEAM,
    MSG_ROOM_MODE,         MSG_ROOM_READY,     MSG_PLAY_RESULTS, MSG_ROOM_MODE_FLAG,
    MSG_IDLE_CHECK,        MSG_IDLE_RESULT,    MSG_MISSION_TEXT,     MSG_FRIEND_INTIMACY, MSG_FRIENDSHIPS,
};

struct World {
    World() {
        LoadDressTableText(FUZZ_DRESS_ROWS);
        players.AddPlayer(FuzzPlayer("Me"), true, true);
    }
    CPlayerInfoMgr  players;
    CRoomData       room;
    CMyItemList     items;
    CPartnerMgr     partner;
    CMonsterHuntMgr hunt{CMonsterHuntMgr::Role::Global};
};

// The readers the room's notices share with the lobby (selectors 0xF0 to 0xFD), each applied as
// the room applies it.
void FeedNoticeReaders(World& world, uint8_t reader, const uint8_t* data, size_t size) {
    static constexpr uint16_t READER_IDS[] = {
        MSG_PET_ADVENTURE, MSG_PET_LEVEL,       MSG_PET_STATE,         MSG_PET_ACTION_ANSWER,
        MSG_FRIEND_LIST,   MSG_BLACKLIST,       MSG_FRIEND_ADDED,      MSG_BLACKLIST_ADDED,
        MSG_PLAYER_RECORD, MSG_ITEM_LIST_APPEND,
    };
    CMsg msg = FuzzMessage(READER_IDS[reader % std::size(READER_IDS)], data, size);
    switch (msg.GetID()) {
        case MSG_PET_ADVENTURE:
            if (const auto adventure = ReadPetAdventure(msg)) {
                const PetAdventureResult result = MakePetAdventureResult(*adventure);
                if (result.count > static_cast<int32_t>(PetAdventureResult::ENTRIES)) {
                    __builtin_trap();
                }
                PetAdventureShowOf(*adventure);
                PetAdventureEventText(adventure->event);
            }
            break;
        case MSG_PET_LEVEL: ReadPetLevel(msg); break;
        case MSG_PET_STATE: ReadPetStatus(msg); break;
        case MSG_PET_ACTION_ANSWER:
            if (const auto answer = ReadPetActionAnswer(msg)) {
                PetActionWord(PET_KIND_FIRST + answer->check, answer->action);
            }
            break;
        case MSG_FRIEND_LIST: ReadFriendNames(msg); break;
        case MSG_BLACKLIST: ReadBlacklistNames(msg); break;
        case MSG_FRIEND_ADDED:
            if (const auto reply = ReadNameThenResult(msg)) {
                RelationReplyText(MSG_FRIEND_ADDED, *reply);
            }
            break;
        case MSG_BLACKLIST_ADDED:
            if (const auto reply = ReadBlacklistAdded(msg)) {
                RelationReplyText(MSG_BLACKLIST_ADDED, *reply);
            }
            break;
        case MSG_PLAYER_RECORD: ReadPartnerRecord(msg); break;
        case MSG_ITEM_LIST_APPEND:
            world.items.OnMsg(msg);
            if (world.items.IsLastAppendWhole() && world.players.GetLocalPlayer() != nullptr) {
                ApplyOwnItems(*world.players.GetLocalPlayer(), world.items.GetLastAppended(),
                              ROOM_OWN_ITEMS);
            }
            if (world.items.items.size() > 4096) {
                world.items.items.clear();
            }
            break;
        default: break;
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.room.ResetRoom();
        return 0;
    }
    if (selector == 0xFE) {
        world.room.m_live = world.room.m_live != 0 ? 0 : 1;
        return 0;
    }
    if (selector >= 0xF0) {
        FeedNoticeReaders(world, static_cast<uint8_t>(selector - 0xF0), data + 1, size - 1);
        return 0;
    }
    CMsg msg = FuzzMessage(kIds[selector % std::size(kIds)], data + 1, size - 1);
    world.room.OnMsg(msg);
    // Whatever arrived, every seated player is a record of the player manager.
    for (int seat = 0; seat < ROOM_SEATS; ++seat) {
        if (const CPlayerInfo* const p = world.room.GetSeatPlayer(seat)) {
            if (world.players.FindPlayer(TextOf(p->nickname)) == nullptr &&
                p != world.players.GetLocalPlayer()) {
                __builtin_trap();
            }
        }
    }
    return 0;
}

}  // namespace fuzz_room_messages
