// The houses' one update of the local record from the function-item list (7018).

#include "gamedata/house/HouseCounters.h"

#include <cstdint>

#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"

namespace {

// Turns the list of owned items into state on the local record and in two managers' tables, in two
// separate passes. ApplyHouseCounters resets its part of the record, then walks the list once,
// adding counts through HouseCounterOf and keeping the equipped codes whose kind HouseKeepsKind
// accepts. MarkHouseManagerTables writes only the managers' tables and passes over a manager that
// does not exist. Both passes clear and refill the partner's specialItems, the first from equipped
// items and the second from owned ones, so whichever runs last decides what that table holds.
constexpr uint16_t HOUSE_KIND_KEEPS_COUNT  = 38;
constexpr uint16_t HOUSE_KIND_PARTNER      = 48;
constexpr uint16_t HOUSE_KIND_HUNT_FIRST   = 49;
constexpr uint16_t HOUSE_KIND_HUNT_LAST    = 51;
constexpr int32_t  HOUSE_HUNT_WORN_FIRST   = 101028;  // the three tools that can be equipped
constexpr int32_t  HOUSE_HUNT_WORN_LAST    = 101030;
constexpr int32_t  HOUSE_HUNT_TOOL_FIRST   = 101032;  // three tools mark flags 2, 1, 0
constexpr int32_t  HOUSE_HUNT_TOOL_LAST    = 101034;
constexpr int32_t  HOUSE_ITEM_SPECIAL_WEAR = 100985;

// The counter a counted code adds to; null for another code. 100963, 100964 and 101227 share
// one; the gender item counts for its gender only.
int32_t* HouseCounterOf(CPlayerInfo& r, int32_t code) {
    // The fixed codes are tried first, then the stage items, then the gender item. At that last
    // step gender 0 counts 202103 and gets null for 202102; any other gender has it the other way
    // round.
    switch (code) {
        case 100000:
            return &r.smallSpeakerCount;
        case 100140:
            return &r.bigSpeakerCount;
        case 100070:
            return &r.consumableCounts[0];
        case 100072:
            return &r.consumableCounts[1];
        case 100071:
            return &r.consumableCounts[2];
        case 100891:
            return &r.consumableCounts[3];
        case 100889:
            return &r.reviveCount;
        case 100965:
            return &r.count100965;
        case 100966:
            return &r.count100966;
        case 100970:
            return &r.count100970;
        case 101291:
            return &r.count101291;
        case 101292:
            return &r.count101292;
        default:
            break;
    }
    if (int32_t* const counter = StageItemCounterOf(r, code)) {
        return counter;
    }
    return code == (r.gender != 0 ? 202102 : 202103) ? &r.genderItemCount : nullptr;
}

// The special-item kinds that keep a code in the record.
bool HouseKeepsKind(uint16_t kind) {
    // Kinds 21-23, 43, 47-51, 74 and 75 fall through; 48 has its own branch in ApplyHouseCounters.
    // The highest kind let through is 77, and this test is the caller's only bound on its index,
    // so a kind added here must also be below PLAYER_ITEM_KINDS.
    return (kind >= 1 && kind <= 20) || (kind >= 24 && kind <= 42) || (kind >= 44 && kind <= 46) ||
           (kind >= 52 && kind <= 73) || kind == 76 || kind == 77;
}

}  // namespace

void ApplyHouseCounters(CPlayerInfo& r, std::span<const CMyItem> items) {
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->specialItems.fill(0);
    }
    // 100931..100934 (counterBlockB) add up across lists; every other counter starts again.
    r.smallSpeakerCount = r.bigSpeakerCount = 0;
    for (int32_t& count : r.consumableCounts) {
        count = 0;
    }
    for (int32_t& count : r.counterBlockA) {
        count = 0;
    }
    r.reviveCount = r.count100965 = r.count100966 = r.count100970 = r.genderItemCount = 0;
    r.count101291 = r.count101292 = 0;
    for (size_t kind = 0; kind < PLAYER_ITEM_KINDS; ++kind) {
        // Kinds 58 and 60 are empty at 0, the others at ITEM_CODE_EMPTY. Clearing first drops the
        // code of an item taken off since the last list.
        r.equippedByKind[kind] = kind == 58 || kind == 60 ? 0 : ITEM_CODE_EMPTY;
    }
    r.equippedKind38Count = 0;
    r.specialWearFlag     = 0;
    for (const CMyItem& item : items) {
        // Entries with the same code add up: counts of 3 and 4 give 7. The cast takes the count as
        // an unsigned 16-bit number, so an entry cannot lower its counter.
        if (int32_t* const counter = HouseCounterOf(r, item.code)) {
            *counter += static_cast<uint16_t>(item.count);
        }
        const bool equipped = item.markB == 1;
        // If two equipped entries share a kind, the later one in the list stays.
        if (equipped && HouseKeepsKind(item.slotNo)) {
            r.equippedByKind[item.slotNo] = item.code;
            if (item.slotNo == HOUSE_KIND_KEEPS_COUNT) {
                r.equippedKind38Count = static_cast<uint16_t>(item.count);
            }
        }
        if (equipped && item.slotNo == HOUSE_KIND_PARTNER) {
            // Widening to 64 bits before subtracting keeps an extreme code from overflowing, so
            // the range check sees the true difference.
            const int64_t index = int64_t{item.code} - CPartnerMgr::FIRST_SPECIAL_ITEM;
            if (index < 0 || index >= static_cast<int64_t>(CPartnerMgr::SPECIAL_ITEMS)) {
                MRV_LOG_WARNING("the shared house's partner item %d is not a partner item",
                                item.code);
            } else {
                r.equippedByKind[HOUSE_KIND_PARTNER] = item.code;
                // The record has its code by now, whether or not there is a manager to mark.
                if (g_pPartnerMgr != nullptr) {
                    g_pPartnerMgr->specialItems[static_cast<size_t>(index)] = 1;
                }
            }
        }
        if (item.code == HOUSE_ITEM_SPECIAL_WEAR) {
            r.specialWearFlag = item.markB;
            r.specialWearCode = equipped ? HOUSE_ITEM_SPECIAL_WEAR : 0;
        }
    }
}

void MarkHouseManagerTables(std::span<const CMyItem> items) {
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->specialItems.fill(0);
    }
    if (g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->huntItems.fill(0);
        g_pMonsterHuntMgr->wornHuntItems.fill(0);
    }
    for (const CMyItem& item : items) {
        // Owning the item is enough here; ApplyHouseCounters asks for markB 1 as well.
        if (item.slotNo == HOUSE_KIND_PARTNER) {
            const int64_t index = int64_t{item.code} - CPartnerMgr::FIRST_SPECIAL_ITEM;
            if (index < 0 || index >= static_cast<int64_t>(CPartnerMgr::SPECIAL_ITEMS)) {
                MRV_LOG_WARNING("partner item %d is past the partner's table; not marked",
                                item.code);
            } else if (g_pPartnerMgr != nullptr) {
                g_pPartnerMgr->specialItems[static_cast<size_t>(index)] = 1;
            }
        }
        // The hunting steps below need the manager, while the partner step above does not, so this
        // test has to stay after it.
        if (g_pMonsterHuntMgr == nullptr) {
            continue;
        }
        if (item.slotNo >= HOUSE_KIND_HUNT_FIRST && item.slotNo <= HOUSE_KIND_HUNT_LAST) {
            const int64_t index = int64_t{item.code} - CMonsterHuntMgr::FIRST_HUNT_ITEM;
            if (index < 0 || index >= static_cast<int64_t>(CMonsterHuntMgr::HUNT_ITEMS)) {
                MRV_LOG_WARNING("hunting tool %d is past the hunter's table; not marked",
                                item.code);
            } else {
                g_pMonsterHuntMgr->huntItems[static_cast<size_t>(index)] = 1;
            }
            // The worn table holds the code itself rather than a 1: an equipped 101029 is stored
            // at index 1.
            if (item.markB == 1 && item.code >= HOUSE_HUNT_WORN_FIRST &&
                item.code <= HOUSE_HUNT_WORN_LAST) {
                g_pMonsterHuntMgr
                    ->wornHuntItems[static_cast<size_t>(item.code - HOUSE_HUNT_WORN_FIRST)] =
                    item.code;
            }
        }
        // This goes by code alone, whatever the kind, and counts backwards from the last tool:
        // 101032 marks flag 2 and 101034 marks flag 0.
        if (item.code >= HOUSE_HUNT_TOOL_FIRST && item.code <= HOUSE_HUNT_TOOL_LAST) {
            g_pMonsterHuntMgr->huntItems[static_cast<size_t>(HOUSE_HUNT_TOOL_LAST - item.code)] = 1;
        }
    }
}
