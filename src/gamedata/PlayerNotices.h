#pragma once

// The readers of the notices that the room-list lobby and the room answer alike: the friend and
// blacklist replies, the partner's record, and the own item list applied to the local record.
// Each reader takes the whole message before it gives anything back: a short message, or a
// count that cannot fit in the body, is logged and gives nullopt.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CMsg;
class CPlayerInfo;
struct CMyItem;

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

// The own item list of 7018 applied to the local record: counters rebuilt, equipped codes in
// their kinds' fields. The lobby and the room differ in the kinds they keep and their gender
// item; the room also marks the partner and hunt items it owns.
enum class OwnItemsScreen { Lobby, Room };
struct OwnItemFlags {
    static constexpr int32_t PARTNER_FIRST = 100922;
    static constexpr int32_t HUNT_FIRST    = 101024;
    static constexpr int32_t HUNT_EQUIP_FIRST = 101028;
    std::array<uint8_t, 13> partner{};
    std::array<uint8_t, 6>  hunt{};
    std::array<int32_t, 3>  huntEquipped{};
};
void ApplyOwnItems(CPlayerInfo& local, std::span<const CMyItem> items, OwnItemsScreen screen,
                   OwnItemFlags* flags);
// The chat send button's tooltip for the equipped loudspeaker (GBK).
std::string LoudspeakerTooltip(const CPlayerInfo& local);
