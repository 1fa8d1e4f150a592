// The friend, blacklist, partner-record and own-item notices that the lobby and the room share.
// The one rule: nothing is given back from a message that came short or promised more entries
// than its body holds.

#include "PlayerNotices.h"

#include "DressTables.h"
#include "MyItemList.h"
#include "PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

template <class T>
T ReadAs(CMsg& msg) {
    // Starts at zero, so the value is defined before the read; callers still have to check the
    // message before they trust it.
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// Asked once after a run of reads rather than after each one, so it has to come before any of the
// values is given back.
bool Whole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

// A count of entries of at least `entryBytes` each that fits in what is left.
bool CountFits(const CMsg& msg, int32_t count, size_t entryBytes, const char* what) {
    // The negative test comes before the cast, which would turn -1 into a huge number, and the
    // product is taken in 64 bits so that a large count cannot wrap to a small one.
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("%s %u promises %d entries in %zu bytes; ignored", what, msg.GetID(), count,
                        msg.GetRemaining());
        return false;
    }
    return true;
}

// Shared by both lists, which differ only in the extra fields behind each friend's name. The
// message is checked twice: after the result, because it decides whether a list follows, and after
// the last entry.
std::optional<PlayerNameList> ReadNames(CMsg& msg, bool friendFields, const char* what) {
    PlayerNameList list;
    list.result = ReadAs<int32_t>(msg);
    if (!Whole(msg, what)) {
        return std::nullopt;
    }
    // A refusal carries no list, so it is a valid answer with no names and the count is not read.
    if (list.result != 0) {
        return list;
    }
    const int32_t count = ReadAs<int32_t>(msg);
    // The least a friend can take is 7 bytes: one for the name, two single bytes and a 4-byte
    // number. A count of 3 therefore needs 21 bytes left. Checking here keeps a wrong count from
    // sizing the vector below.
    if (!CountFits(msg, count, friendFields ? 1 + 1 + 1 + 4 : 1, what)) {
        return std::nullopt;
    }
    list.names.resize(static_cast<size_t>(count));
    for (std::string& name : list.names) {
        msg >> name;
        if (friendFields) {
            // The values are dropped, but they must be read to bring the message to the next name.
            ReadAs<uint8_t>(msg);
            ReadAs<uint8_t>(msg);
            ReadAs<int32_t>(msg);
        }
    }
    // The count check used the smallest entry size, so longer names can still run past the end of
    // the body.
    if (!Whole(msg, what)) {
        return std::nullopt;
    }
    return list;
}

// Kinds whose equipped code the record keeps, on both screens and in the room alone.
bool KeptOnBoth(int32_t kind) {
    // Both kind tests start above 0, so a kind that passes is positive; ApplyOwnItems relies on
    // this when it indexes with kind and kind - 1.
    return (kind >= 1 && kind <= 20) || (kind >= 24 && kind <= 42) || kind == 44 || kind == 45 ||
           (kind >= 52 && kind <= 55) || (kind >= 61 && kind <= 66) || (kind >= 71 && kind <= 73);
}
bool KeptInRoom(int32_t kind) {
    return (kind >= 56 && kind <= 60) || (kind >= 67 && kind <= 70) || kind == 76 || kind == 77;
}

constexpr int32_t ITEM_SMALL_SPEAKER = 100000;
constexpr int32_t ITEM_BIG_SPEAKER   = 100140;
constexpr int32_t ITEM_REVIVE        = 100889;
constexpr int32_t ITEM_SPECIAL_WEAR  = 100985;
constexpr int32_t KIND_STATUS_COUNT  = 38;  // its count is kept beside the code
constexpr int32_t KIND_HUNT_FIRST    = 49;
constexpr int32_t KIND_HUNT_LAST     = 51;
constexpr int32_t KIND_PARTNER       = 48;

// Sets a flag of a table indexed by code - first; a code outside the table is ignored.
template <class T, size_t N>
void MarkInTable(std::array<T, N>& table, int32_t code, int32_t first, T value) {
    // Subtracted in 64 bits so that an extreme code cannot overflow. With 13 entries from 100922,
    // code 100934 lands at index 12, while 100935 gives 13 and is ignored.
    const int64_t index = int64_t{code} - first;
    if (index >= 0 && index < static_cast<int64_t>(N)) {
        table[static_cast<size_t>(index)] = value;
    }
}

}  // namespace

std::optional<PlayerNameList> ReadFriendNames(CMsg& msg) {
    return ReadNames(msg, true, "friend list");
}

std::optional<PlayerNameList> ReadBlacklistNames(CMsg& msg) {
    return ReadNames(msg, false, "blacklist");
}

// The name comes first here, the reverse of ReadBlacklistAdded, so the two readers cannot stand in
// for each other.
std::optional<PlayerNameResult> ReadNameThenResult(CMsg& msg) {
    PlayerNameResult reply;
    msg >> reply.name;
    reply.result = ReadAs<int32_t>(msg);
    if (!Whole(msg, "friend or blacklist reply")) {
        return std::nullopt;
    }
    return reply;
}

std::optional<PlayerNameResult> ReadBlacklistAdded(CMsg& msg) {
    PlayerNameResult reply;
    reply.result = ReadAs<int32_t>(msg);
    // This refusal comes without a name; trying to read one would make a complete message count as
    // short.
    if (reply.result != BLACKLIST_REFUSED_SPOUSE) {
        msg >> reply.name;
    }
    if (!Whole(msg, "blacklist addition")) {
        return std::nullopt;
    }
    return reply;
}

// The literals pass through Gbk, while the name is joined as it arrived. An id outside the table
// gives an empty string.
std::string RelationReplyText(uint16_t id, const PlayerNameResult& reply) {
    struct Texts {
        uint16_t    id;
        const char* done;     // after "已将" + name
        const char* refused;
    };
    static constexpr Texts TEXTS[] = {
        {MSG_FRIEND_ADDED, "添加到好友列表", "添加好友失败或该用户已在好友列表中"},
        {MSG_FRIEND_REMOVED, "从好友列表删除", "删除好友失败"},
        {MSG_BLACKLIST_ADDED, "添加到黑名单", "添加黑名单失败或该用户已在黑名单中"},
        {MSG_BLACKLIST_REMOVED, "从黑名单中删除", "删除黑名单失败"},
    };
    // Must come before the table search, which would answer every nonzero result with the general
    // refusal.
    if (id == MSG_BLACKLIST_ADDED && reply.result == BLACKLIST_REFUSED_SPOUSE) {
        return Gbk("对不起，无法将结婚伴侣加入黑名单！");
    }
    for (const Texts& texts : TEXTS) {
        if (texts.id == id) {
            return reply.result == 0 ? Gbk("已将") + reply.name + Gbk(texts.done)
                                     : Gbk(texts.refused);
        }
    }
    return {};
}

// Reads the record field by field in the order of the message, keeping only what a figure needs.
// The dropped reads matter as much as the kept ones: leaving one out or changing its width would
// shift every field after it.
std::optional<PartnerRecord> ReadPartnerRecord(CMsg& msg) {
    PartnerRecord record;
    record.result = ReadAs<int32_t>(msg);
    if (!Whole(msg, "partner record")) {
        return std::nullopt;
    }
    if (record.result != 0) {
        return record;
    }
    auto        player = std::make_unique<CPlayerInfo>();
    // Texts have no fixed length, so the unneeded ones are read into a scratch string to get past
    // them.
    std::string nickname, unused;
    msg >> nickname;
    player->gender = ReadAs<uint8_t>(msg);
    msg >> unused;
    ReadAs<uint8_t>(msg);
    msg >> unused;
    ReadAs<int32_t>(msg);
    ReadAs<uint8_t>(msg);
    msg >> unused;
    ReadAs<int32_t>(msg);
    ReadAs<uint8_t>(msg);
    ReadAs<uint8_t>(msg);  // title
    for (int i = 0; i < 5; ++i) {  // fame, experience, G, M, one more
        ReadAs<int32_t>(msg);
    }
    ReadAs<uint8_t>(msg);
    ReadAs<int32_t>(msg);
    ReadAs<uint8_t>(msg);
    player->inputDevice = ReadAs<uint8_t>(msg);
    for (int i = 0; i < 2 + 4 + 4; ++i) {  // dance wins and losses, eight counters
        ReadAs<int32_t>(msg);
    }
    player->bodyClass = ReadAs<uint8_t>(msg);
    player->skinTone  = ReadAs<uint8_t>(msg);
    for (int i = 0; i < 3; ++i) {
        ReadAs<int32_t>(msg);
    }
    ReadAs<uint16_t>(msg);
    // Only these four base parts are in the message; index 4 is skipped, so the fourth number read
    // goes to part 5.
    for (const size_t part : {size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
        player->baseParts[part] = ReadAs<int32_t>(msg);
    }
    const int32_t count = ReadAs<int32_t>(msg);
    if (!CountFits(msg, count, 4, "partner record")) {
        return std::nullopt;
    }
    // All codes are read before any is worn, so a message that turns out short is dropped before
    // its items are looked up or logged.
    std::vector<int32_t> worn(static_cast<size_t>(count));
    for (int32_t& code : worn) {
        code = ReadAs<int32_t>(msg);
    }
    if (!Whole(msg, "partner record")) {
        return std::nullopt;
    }
    SetText(player->nickname, nickname);
    player->ClearWorn();
    // An item without a slot costs only itself: it is logged and the remaining ones are still
    // worn.
    for (const int32_t code : worn) {
        const int32_t kind = FindDressInfo(code).partKind;
        const int     slot = WornSlotOfKind(kind);
        // Only the named slots dress a figure; anything else would land in a spare slot.
        if (slot < 0 || static_cast<size_t>(slot) >= PLAYER_NAMED_SLOTS) {
            MRV_LOG_WARNING("partner record: worn item %d of part kind %d has no slot; dropped",
                            code, kind);
            continue;
        }
        player->WearItem(code, kind);
    }
    player->FillDefaultParts();
    record.player = std::move(player);
    return record;
}

// Rebuilds the counters and equipped codes from the whole item list in one pass. An item can take
// part in several steps, for instance by adding to a counter and also filling its kind's field, so
// the steps are separate tests and not one choice.
void ApplyOwnItems(CPlayerInfo& local, std::span<const CMyItem> items, OwnItemsScreen screen,
                   OwnItemFlags* flags) {
    const bool room = screen == OwnItemsScreen::Room;
    // The counters must start from 0 because the loop adds to them, and an item no longer in the
    // list has to end with a count of 0 or an empty code.
    local.smallSpeakerCount = 0;
    local.bigSpeakerCount   = 0;
    for (int32_t& count : local.consumableCounts) {
        count = 0;
    }
    local.reviveCount     = 0;
    local.count100965     = 0;
    local.count100966     = 0;
    local.count100970     = 0;
    local.genderItemCount = 0;
    for (int32_t& code : local.equippedByKind) {
        code = ITEM_CODE_EMPTY;
    }
    for (UseSlot& slot : local.useSlots) {
        slot.code = ITEM_CODE_EMPTY;
    }
    local.equippedKind38Count = 0;
    // Emptied for both screens, although only the room sets flags below; a caller that does not
    // want them passes null.
    if (flags != nullptr) {
        *flags = OwnItemFlags{};
    }
    // Chosen by screen and gender: in the room gender 0 counts item 101250 and any other 101251,
    // while the lobby counts 202103 and 202102.
    const int32_t genderItem = room ? (local.gender != 0 ? 101251 : 101250)
                                    : (local.gender != 0 ? 202102 : 202103);
    struct Counter {
        int32_t  code;
        int32_t* count;
    };
    // Pairs each counted code with the field it feeds. The gender item is the one code here that
    // varies between calls.
    const Counter counters[] = {
        {ITEM_SMALL_SPEAKER, &local.smallSpeakerCount},
        {ITEM_BIG_SPEAKER, &local.bigSpeakerCount},
        {100070, &local.consumableCounts[0]},
        {100072, &local.consumableCounts[1]},
        {100071, &local.consumableCounts[2]},
        {100891, &local.consumableCounts[3]},
        {ITEM_REVIVE, &local.reviveCount},
        {100965, &local.count100965},
        {100966, &local.count100966},
        {100970, &local.count100970},
        {genderItem, &local.genderItemCount},
    };
    for (const CMyItem& item : items) {
        // Read as a signed 16-bit number, so 65535 becomes -1 and matches none of the kind ranges.
        const int32_t kind     = static_cast<int16_t>(item.slotNo);
        const bool    equipped = item.markB == 1;
        // Counts add up whether or not the item is equipped: two entries of 100070 with 3 and 4
        // give 7.
        for (const Counter& counter : counters) {
            if (counter.code == item.code) {
                *counter.count += static_cast<uint16_t>(item.count);
            }
        }
        if (equipped && (KeptOnBoth(kind) || (room && KeptInRoom(kind))) &&
            static_cast<size_t>(kind) < PLAYER_ITEM_KINDS) {
            // If two equipped items share a kind, the later one in the list wins.
            local.equippedByKind[kind] = item.code;
            if (static_cast<size_t>(kind) <= PLAYER_USE_SLOTS) {
                local.useSlots[kind - 1].code = item.code;  // the use slots are kinds 1..17
            }
            if (kind == KIND_STATUS_COUNT) {
                local.equippedKind38Count = static_cast<uint16_t>(item.count);
            }
        }
        if (item.code == ITEM_SPECIAL_WEAR) {
            local.specialWearFlag = equipped ? 1 : 0;
            local.specialWearCode = equipped ? ITEM_SPECIAL_WEAR : 0;
        }
        // Kind 48 is in neither kept list, so its equipped code is stored here, for both screens.
        if (kind == KIND_PARTNER && equipped) {
            local.equippedByKind[KIND_PARTNER] = item.code;
        }
        // Everything below is for the room alone.
        if (!room) {
            continue;
        }
        if (item.code == 100977) {
            local.sceneItem100977 = item.code;
        } else if (item.code == 100978) {
            local.sceneItem100978 = item.code;
        }
        if (flags == nullptr) {
            continue;
        }
        if (kind == KIND_PARTNER) {
            MarkInTable(flags->partner, item.code, OwnItemFlags::PARTNER_FIRST, uint8_t{1});
        }
        // Owned and equipped items use tables with different first codes: an equipped 101028 sets
        // hunt[4] and is stored as a code in huntEquipped[0]. Code 101030 lies past the end of
        // hunt, yet fits huntEquipped[2].
        if (kind >= KIND_HUNT_FIRST && kind <= KIND_HUNT_LAST) {
            MarkInTable(flags->hunt, item.code, OwnItemFlags::HUNT_FIRST, uint8_t{1});
            if (equipped) {
                MarkInTable(flags->huntEquipped, item.code, OwnItemFlags::HUNT_EQUIP_FIRST,
                            item.code);
            }
        }
        // Three more codes stand for the first three flags, last code first.
        if (item.code >= 101032 && item.code <= 101034) {
            // 101034 sets flag 0, 101033 flag 1 and 101032 flag 2, whatever the item's kind.
            flags->hunt[static_cast<size_t>(101034 - item.code)] = 1;
        }
    }
    local.FillDefaultParts();
}

// Works from what ApplyOwnItems left in the record, so it has to be asked again after a new item
// list.
std::string LoudspeakerTooltip(const CPlayerInfo& local) {
    // Index 3 is the use slot of kind 4, since the slots are stored by kind - 1.
    const int32_t equipped = local.useSlots[3].code;
    if (equipped == ITEM_SMALL_SPEAKER) {
        return Gbk("剩余小喇叭个数: ") + std::to_string(local.smallSpeakerCount);
    }
    if (equipped == ITEM_BIG_SPEAKER) {
        return Gbk("剩余大喇叭个数: ") + std::to_string(local.bigSpeakerCount);
    }
    return Gbk("没有喇叭");
}
