#pragma once

// The readers of the notices that the room-list lobby and the room answer alike: the friend and
// blacklist replies, the partner's record, and the loudspeaker text of the own items; and of the
// channel's players, which the lobbies and the hall read alike. Each reader takes the whole
// message before it gives anything back: a short message, or a count that cannot fit in the
// body, is logged and gives nullopt (null for a record).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CMsg;
class CPlayerInfo;

// 2032 and 2060: a result and, for 0, the names in order (2032's friends carry two bytes and
// an intimacy each, which the lists do not show).
struct PlayerNameList {
    int32_t                  result = 0;
    std::vector<std::string> names;
};
std::optional<PlayerNameList> ReadFriendNames(CMsg& msg);     // 2032
std::optional<PlayerNameList> ReadBlacklistNames(CMsg& msg);  // 2060

// 2034, 2036, 2064: a name and a result. 2062: a result and, unless it is -1, a name.
struct PlayerNameResult {
    std::string name;
    int32_t     result = 0;
};
std::optional<PlayerNameResult> ReadNameThenResult(CMsg& msg);
std::optional<PlayerNameResult> ReadBlacklistAdded(CMsg& msg);
constexpr int32_t BLACKLIST_REFUSED_SPOUSE = -1;

// The outcome texts of the friend and blacklist replies (GBK); the name is joined, never a
// format.
std::string RelationReplyText(uint16_t id, const PlayerNameResult& reply);

// 2038: the result and, for 0, the record as far as a figure needs it (nickname, gender, body,
// tone, base parts, worn items placed by their part kinds; defaults filled).
struct PartnerRecord {
    int32_t                      result = 0;
    std::unique_ptr<CPlayerInfo> player;
};
std::optional<PartnerRecord> ReadPartnerRecord(CMsg& msg);

// The chat send button's tooltip for the equipped loudspeaker (GBK).
std::string LoudspeakerTooltip(const CPlayerInfo& local);

// The channel's players, whose records the player manager keeps.
// 2011: the byte after the count, non-zero while more of the list is to come.
std::optional<uint8_t> ReadChannelUsersMore(CMsg& msg);
// 2026: the nickname cut to the record's field on a whole character.
void StoreChannelNickname(CPlayerInfo& record, const std::string& name);
// 2027: the known record of the player leaving, the name as sent; null for a player nobody knows.
CPlayerInfo* ReadLeavingUser(CMsg& msg, std::string& name);
// 2028: the location and status kept in the known record, which it returns, the name as sent;
// null for a player nobody knows.
CPlayerInfo* ApplyUserStatus(CMsg& msg, std::string& name);

// 2087: the discount card and the moneys. The shop's form adds the gold-leaf balance, which a
// four-field message leaves out (nullopt): the balance held stays as it was.
struct MoneyUpdate {
    int32_t                card = 0;
    int32_t                m = 0, g = 0, p = 0;
    std::optional<int32_t> goldLeaves;
};
std::optional<MoneyUpdate> ReadMoneyUpdate(CMsg& msg);
