// The friend, blacklist and partner-record notices that the lobby and the room share, and the
// channel's player notices that the lobbies and the hall share.
// The one rule: nothing is given back from a message that came short or promised more entries
// than its body holds.

#include "PlayerNotices.h"

#include "PlayerInfo.h"
#include "PlayerInfoMgr.h"
#include "gamedata/ItemIds_local.h"
#include "gamedata/Notices_local.h"
#include "gamedata/item/DressTables.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// A count of entries of at least `entryBytes` each that fits in what is left.
bool EntriesFit(const CMsg& msg, int32_t count, size_t entryBytes, const char* what) {
    // The sign is tested before the cast, since -1 would turn into a huge unsigned number. The
    // product is taken in 64 bits so that a large count cannot wrap round to a small one: 10
    // entries of 7 bytes need 70, and are refused when 60 are left.
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("%s %u promises %d entries in %zu bytes; ignored", what, msg.GetID(), count,
                        msg.GetRemaining());
        return false;
    }
    return true;
}

// The reply opens with a result, and only result 0 is followed by a count and names. An empty
// optional means the message was unusable; a list with a non-zero result is a valid refusal
// without names.
std::optional<PlayerNameList> ReadNames(CMsg& msg, bool friendFields, const char* what) {
    PlayerNameList list;
    list.result = NoticeRead<int32_t>(msg);
    if (!NoticeWhole(msg, what)) {
        return std::nullopt;
    }
    if (list.result != 0) {
        return list;
    }
    const int32_t count = NoticeRead<int32_t>(msg);
    // The smallest friend entry is 7 bytes: one for an empty name, two single bytes and a
    // four-byte number. A blacklist entry is only its name, so at least 1. This check must come
    // before the resize, which trusts the count.
    if (!EntriesFit(msg, count, friendFields ? 1 + 1 + 1 + 4 : 1, what)) {
        return std::nullopt;
    }
    list.names.resize(static_cast<size_t>(count));
    for (std::string& name : list.names) {
        msg >> name;
        // The three values are not kept, but they have to be read so that the next name starts at
        // the right byte.
        if (friendFields) {
            NoticeRead<uint8_t>(msg);
            NoticeRead<uint8_t>(msg);
            NoticeRead<int32_t>(msg);
        }
    }
    // The count check assumed empty names, so longer ones can still run past the end of the body.
    // This second test catches that and drops the whole list.
    if (!NoticeWhole(msg, what)) {
        return std::nullopt;
    }
    return list;
}

}  // namespace

std::optional<PlayerNameList> ReadFriendNames(CMsg& msg) {
    return ReadNames(msg, true, "friend list");
}

std::optional<PlayerNameList> ReadBlacklistNames(CMsg& msg) {
    return ReadNames(msg, false, "blacklist");
}

// Here the name comes before the result, the reverse of ReadBlacklistAdded, so the two readers
// cannot stand in for each other.
std::optional<PlayerNameResult> ReadNameThenResult(CMsg& msg) {
    PlayerNameResult reply;
    msg >> reply.name;
    reply.result = NoticeRead<int32_t>(msg);
    if (!NoticeWhole(msg, "friend or blacklist reply")) {
        return std::nullopt;
    }
    return reply;
}

std::optional<PlayerNameResult> ReadBlacklistAdded(CMsg& msg) {
    PlayerNameResult reply;
    reply.result = NoticeRead<int32_t>(msg);
    // The spouse refusal carries no name. Reading one would run past the body and reject a valid
    // reply, so the name stays empty in that case.
    if (reply.result != BLACKLIST_REFUSED_SPOUSE) {
        msg >> reply.name;
    }
    if (!NoticeWhole(msg, "blacklist addition")) {
        return std::nullopt;
    }
    return reply;
}

// For a friend added with result 0 and name X the text is "已将X添加到好友列表". The fixed parts pass
// through Gbk, while the name is joined as it came from the wire. An id outside the table gives an
// empty text.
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
    // Tested before the table, where any non-zero result would get the general refusal text.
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

// The fields are read strictly in wire order, and those without a use are read and dropped because
// skipping one would shift all that follow. The player is filled in only for result 0; a refusal
// returns a record with its result alone.
std::optional<PartnerRecord> ReadPartnerRecord(CMsg& msg) {
    PartnerRecord record;
    record.result = NoticeRead<int32_t>(msg);
    if (!NoticeWhole(msg, "partner record")) {
        return std::nullopt;
    }
    if (record.result != 0) {
        return record;
    }
    auto        player = std::make_unique<CPlayerInfo>();
    std::string nickname, unused;
    msg >> nickname;
    player->gender = NoticeRead<uint8_t>(msg);
    msg >> unused;
    NoticeRead<uint8_t>(msg);
    msg >> unused;
    NoticeRead<int32_t>(msg);
    NoticeRead<uint8_t>(msg);
    msg >> unused;
    NoticeRead<int32_t>(msg);
    NoticeRead<uint8_t>(msg);
    NoticeRead<uint8_t>(msg);      // title
    for (int i = 0; i < 5; ++i) {  // fame, experience, G, M, one more
        NoticeRead<int32_t>(msg);
    }
    NoticeRead<uint8_t>(msg);
    NoticeRead<int32_t>(msg);
    NoticeRead<uint8_t>(msg);
    player->inputDevice = InputDeviceFromWire(NoticeRead<uint8_t>(msg));
    for (int i = 0; i < 2 + 4 + 4; ++i) {  // dance wins and losses, eight counters
        NoticeRead<int32_t>(msg);
    }
    player->bodyClass = NoticeRead<uint8_t>(msg);
    player->skinTone  = NoticeRead<uint8_t>(msg);
    for (int i = 0; i < 3; ++i) {
        NoticeRead<int32_t>(msg);
    }
    NoticeRead<uint16_t>(msg);
    // The wire holds just these four base parts, in this order; index 4 is not among them.
    for (const size_t part : {size_t{1}, size_t{2}, size_t{3}, size_t{5}}) {
        player->baseParts[part] = NoticeRead<int32_t>(msg);
    }
    const int32_t count = NoticeRead<int32_t>(msg);
    if (!EntriesFit(msg, count, 4, "partner record")) {
        return std::nullopt;
    }
    std::vector<int32_t> worn(static_cast<size_t>(count));
    for (int32_t& code : worn) {
        code = NoticeRead<int32_t>(msg);
    }
    // Tested before any item is worn, so a message cut off inside the item list gives no
    // half-dressed figure.
    if (!NoticeWhole(msg, "partner record")) {
        return std::nullopt;
    }
    SetText(player->nickname, nickname);
    player->ClearWorn();
    for (const int32_t code : worn) {
        // The message lists bare item codes, so the part kind, and from it the slot, is looked up
        // in the dress tables. An item without a named slot is dropped alone and the others are
        // still worn.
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

// The item in use slot 3 decides which speaker count is shown; any other code there gives the text
// for having none.
std::string LoudspeakerTooltip(const CPlayerInfo& local) {
    const int32_t equipped = local.useSlots[3].code;
    if (equipped == ITEM_SMALL_SPEAKER) {
        return Gbk("剩余小喇叭个数: ") + std::to_string(local.smallSpeakerCount);
    }
    if (equipped == ITEM_BIG_SPEAKER) {
        return Gbk("剩余大喇叭个数: ") + std::to_string(local.bigSpeakerCount);
    }
    return Gbk("没有喇叭");
}

// --- the channel's players -----------------------------------------------------------------

std::optional<uint8_t> ReadChannelUsersMore(CMsg& msg) {
    NoticeRead<int32_t>(msg);  // the count, which the player manager reads
    uint8_t more = 0;
    MsgReadByte(msg, more);
    if (!NoticeWhole(msg, "channel users")) {
        return std::nullopt;
    }
    return more;
}

// Copies up to the first zero byte or to one byte less than the field size, without cutting a
// double-byte character in half. If the field were 20 bytes and 18 were taken, a double-byte
// character would reach 20, over the limit of 19, so the name ends at 18.
void StoreChannelNickname(CPlayerInfo& record, const std::string& name) {
    size_t length = 0;
    while (length < name.size() && name[length] != '\0') {
        const bool   lead = static_cast<uint8_t>(name[length]) >= 0x81;
        // A lead byte that is the last byte of the name counts as one, which keeps length from
        // stepping past the end.
        const size_t step = lead && length + 1 < name.size() ? 2 : 1;
        if (length + step > PLAYER_NICKNAME_BYTES - 1) {
            break;
        }
        length += step;
    }
    SetText(record.nickname, name.substr(0, length));
}

// Null can mean a short message, no player manager or a player not on record. The name is handed
// back through the parameter, so a caller can still use it when no record is found.
CPlayerInfo* ReadLeavingUser(CMsg& msg, std::string& name) {
    msg >> name;
    if (!NoticeWhole(msg, "a user's leave")) {
        return nullptr;
    }
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
}

CPlayerInfo* ApplyUserStatus(CMsg& msg, std::string& name) {
    uint8_t  location = 0;
    uint32_t status   = 0;
    msg >> name;
    MsgReadByte(msg, location);
    MsgReadDword(msg, status);
    // The record is touched only after all three fields have been read, so a short message changes
    // nothing.
    if (!NoticeWhole(msg, "a user's status")) {
        return nullptr;
    }
    CPlayerInfo* const player =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
    if (player == nullptr) {
        return nullptr;
    }
    player->channelMark      = location;
    // The status is kept as the code of use slot 1, so whoever reads that slot sees the new value
    // at once.
    player->useSlots[1].code = static_cast<int32_t>(status);
    return player;
}

std::optional<MoneyUpdate> ReadMoneyUpdate(CMsg& msg) {
    MoneyUpdate money;
    money.card = NoticeRead<int32_t>(msg);
    money.m    = NoticeRead<int32_t>(msg);
    money.g    = NoticeRead<int32_t>(msg);
    money.p    = NoticeRead<int32_t>(msg);
    if (!NoticeWhole(msg, "the money update")) {
        return std::nullopt;
    }
    // The gold leaves are an optional tail. A 16-byte body is complete with the four sums and
    // leaves goldLeaves at its initial value; with 20 bytes the fifth number is read as well.
    if (msg.GetRemaining() >= sizeof(int32_t)) {
        money.goldLeaves = NoticeRead<int32_t>(msg);
    }
    return money;
}
