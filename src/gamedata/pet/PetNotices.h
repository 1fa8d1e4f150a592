#pragma once

// The pet notices that the room-list lobby and the room answer alike: an outing's result
// (11013), a level change (11025), the status values (11019) and the answer to a pet action
// (11029). Each reader takes the whole message first: a short one, or an item count past the
// body, is logged and gives nullopt.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CAvatarInfo;
class CMsg;
class CPlayerInfo;

struct PetAdventure {
    int32_t              result = 0;   // 0: a kind follows
    int32_t              kind   = -1;  // 0 an event, 1 what the pet brought home
    int32_t              event  = -1;
    int32_t              count  = 0;   // as sent; negative brings nothing
    std::vector<int32_t> items;
    int32_t              gold = 0;
};
std::optional<PetAdventure> ReadPetAdventure(CMsg& msg);

// What the result dialog lists: at most five entries, 0 for an empty one; count -1 for none.
struct PetAdventureResult {
    static constexpr size_t ENTRIES = 5;
    int32_t                       count = -1;
    std::array<int32_t, ENTRIES> items{};
};
// The list of a kind-1 outing: the first five items kept, the money bag only into a free entry.
PetAdventureResult MakePetAdventureResult(const PetAdventure& adventure);
// What a kind-1 outing shows: nothing (negative count), the nothing-found text, or the list.
enum class PetAdventureShow { Nothing, NothingFound, List };
PetAdventureShow PetAdventureShowOf(const PetAdventure& adventure);
// The money bag that shows an amount of G (1090900-1090902).
int32_t PetMoneyBagCode(int32_t gold);
// The event's sentence (UTF-8); null outside 0..7.
const char* PetAdventureEventText(int32_t event);
extern const char* const PET_NOTHING_FOUND_TEXT;  // UTF-8
// What an outing's result tells the player: a box (UTF-8) with the event's sentence or the
// nothing-found text, or the list for the result dialog; nothing for a refused outing.
struct PetAdventureNotice {
    const char*                       box = nullptr;
    std::optional<PetAdventureResult> result;
};
PetAdventureNotice PetAdventureNoticeOf(const PetAdventure& adventure);

struct PetLevel {
    int32_t result = 0;
    int32_t petId  = 0;
    uint8_t level  = 0;
};
std::optional<PetLevel> ReadPetLevel(CMsg& msg);  // 11025
// The level notice searches the owner's first eight pets.
constexpr size_t PET_LEVEL_SLOTS = 8;
// Puts a level notice on the owner's pet of its id; returns that pet, null when none has it or
// the notice is a refusal.
CAvatarInfo* ApplyPetLevel(const PetLevel& level, const CPlayerInfo& owner);

struct PetStatus {
    uint8_t stateByte  = 0;
    int32_t stateValue = 0;
    int16_t hunger = 0, mood = 0, third = 0;
};
std::optional<PetStatus> ReadPetStatus(CMsg& msg);  // 11019
void                     ApplyPetStatus(const PetStatus& status, CAvatarInfo& pet);

struct PetActionAnswer {
    int32_t result = 0;
    uint8_t action = 0;
    uint8_t check  = 0;  // 0..5 are taken
};
std::optional<PetActionAnswer> ReadPetActionAnswer(CMsg& msg);  // 11029
constexpr uint8_t PET_ACTION_CHECK_LAST = 5;
