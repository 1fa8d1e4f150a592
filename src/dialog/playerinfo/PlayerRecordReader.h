#pragma once

// The reader of a player's full record (2038), the answer to 2037. The player panel reads it
// twice, first for the viewed player and then for the partner; the shared-house information
// reads it too. The one rule: the reader fills a scratch record whole and says whether the body
// held it; the caller copies it over its own only then, so a short or broken reply changes
// nothing.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "gamedata/player/PlayerInfo.h"

class CMsg;

// The first reply is the viewed player's; the second the partner's, which stops after the first
// value of the fifth-from-last block and wears its items the partner's way.
enum class RecordReply : uint8_t { First, Partner };

// The panel's special-costume groups: items whose figure needs the wings slot or the upper-arm
// slot handled apart in the couple views. They are not the record's held-item flags.
constexpr size_t  RECORD_COSTUME_GROUPS = 21;
constexpr size_t  RECORD_WORN_SLOTS     = 21;  // the named slots the record's worn codes fill
constexpr int32_t RECORD_COSTUME_NONE   = -1;
int32_t           CostumeGroupOfItem(int32_t code);  // RECORD_COSTUME_NONE outside every group

// What the record carries beside the player's own record: the panel's costume groups and the
// fields no other screen reads. Privacy, profile texts, the send count and the angel level go
// into the record itself, where the profile page reads them.
struct RecordExtras {
    std::array<uint8_t, RECORD_COSTUME_GROUPS> costumeGroups{};
    int32_t                                    shownPet = -1;  // the pet walking with it
    uint8_t                                    hideTwt  = 0;   // nonzero hides the TWT mark
    std::array<int32_t, 10>                    values{};
    int32_t                                    total = 0;   // the first four values
    std::array<int32_t, 6>                     counters{};  // kinds 1..6
    uint8_t                                    countersPresent = 0;
};

struct PlayerRecord : RecordExtras {
    CPlayerInfo info;  // nickname, looks, worn items, levels, money, family, pets, baby
};

enum class RecordRead : uint8_t {
    Ok,
    Refused,  // a nonzero result: nothing but the result was read
    Short,    // the body ends early or promises more than it holds: logged
};

// `ownNickname` is the local player's: its own record always carries the personal fields.
// Strings are cut to their record fields on a whole GBK character.
RecordRead ReadPlayerRecord(CMsg& msg, RecordReply reply, std::string_view ownNickname,
                            PlayerRecord& out);

// The places of one worn code by the part kind the dress table gives it (-1: not there). A
// code that names no slot of the record is dropped. Returns false when dropped.
bool WearRecordItem(PlayerRecord& record, RecordReply reply, int32_t code, int32_t partKind);

// What a couple view of the viewed player hides: wings under most costumes, the upper arm.
void ApplyCoupleAdjustment(PlayerRecord& record);
