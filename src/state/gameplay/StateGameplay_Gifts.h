#pragma once

// After a festive song the server tells who gave whom what (2111, 2116) or who chose whom
// (57018). The records are collected, split per seat once, and the first non-empty message ends
// the result screen and stages a gift reveal (StateGameplay_Reveal.h plays it). The turn plate
// (4026) hands out each seat's ceremony pose. The readers here only decide; the play state does
// the scene work, so all of it runs headless.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/MrvMath.h"

class CMsg;
class CPlayerInfo;
struct CMyItem;
struct StatisGiftStock;

// A gift or choice record: who gave whom what.
struct PlayGift {
    int32_t     code = 0;
    std::string sender, receiver;  // nicknames, GBK
    uint8_t     value = 0;
};

constexpr uint32_t PLAY_GIFT_REPEAT_MAX   = 999;   // copies of one 2116 record
constexpr size_t   PLAY_GIFT_PENDING_MAX  = 4096;  // records waiting for the split
constexpr int32_t  PLAY_CHOICE_CODE       = 5;     // a choice record's item code
constexpr uint8_t  PLAY_CEREMONY_POSES    = 25;    // the pose entries of the ceremony list
constexpr uint8_t  PLAY_NO_CEREMONY_POSE  = 255;
constexpr int32_t  PLAY_NO_TURN_RESULT    = -1;

// What a record message asks of the play state.
enum class PlayGiftOutcome : uint8_t {
    Refused,  // short or wrong: logged, nothing changed
    Kept,     // records added after the split: they only wait
    Empty,    // nothing to reveal
    RevealA,  // the first gift records: split them and stage reveal A
    RevealB,  // the first choice records: reveal B
};

class CPlayGiftRecords {
public:
    // 2111, 2116 or 57018, positioned after its id; read whole before the list changes.
    PlayGiftOutcome OnMessage(CMsg& msg);

    const std::vector<PlayGift>& Pending() const { return m_pending; }
    bool                         IsSplit() const { return m_split; }
    // The pending records, each into the sent list of its sender's seat and the received list
    // of its receiver's (case-sensitive nicknames; one record may land in both lists, one
    // matching no seat is dropped). Empties the pending list.
    struct SeatLists {
        std::array<std::vector<PlayGift>, 6> sent, received;
    };
    SeatLists Split(const std::array<std::string, 6>& names, const std::array<bool, 6>& seated);

private:
    bool Append(const PlayGift& gift, uint32_t times);

    std::vector<PlayGift> m_pending;
    bool                  m_split       = false;
    bool                  m_fullLogged  = false;
};

// Where reveal A stands dancer slot `slot` of `count` dancers; the origin past the table.
Vec3 PlayRevealStand(uint32_t count, uint32_t slot);

// Reveal B's arrangement numbers from the slot dancers present and their genders; nothing when
// the dancers are all of one gender among six or none (the numbers then stay as they were).
struct PlayRevealArrangements {
    uint8_t male = 0, female = 0, malePair = 0, femalePair = 0;
};
std::optional<PlayRevealArrangements> ChooseRevealArrangements(const std::array<bool, 6>& present,
                                                               const std::array<bool, 6>& male);

// The pose a staged dancer takes: flying and carried dancers keep their own loops, a ceremony
// pose plays its entry once, anyone else idles.
struct PlayRevealPose {
    uint8_t category = 21;
    bool    loop     = true;
};
PlayRevealPose PlayRevealPoseOf(bool flying, bool carrier, uint8_t ceremonyPose);
// A ceremony pose the list has, else PLAY_NO_CEREMONY_POSE.
uint8_t PlayCeremonyPose(uint8_t pose);

// 4026: one byte per seat below the player count. Nothing (logged) when the message is short.
struct PlayTurnPlate {
    std::array<uint8_t, 6> poses{};  // 255 for seats without a player or without a byte
    int32_t                result = PLAY_NO_TURN_RESULT;  // the last pose that is not 255
};
std::optional<PlayTurnPlate> ReadPlayTurnPlate(CMsg& msg, uint32_t playerCount,
                                               const std::array<bool, 6>& seated);

// The local player's envelopes, gifts and money for the result screen's gift phase: the owned
// envelopes and gift items counted, the fat envelope in hand before the small one.
StatisGiftStock PlayGiftStockOf(const CPlayerInfo* local, const std::vector<CMyItem>& items);
