#pragma once

// The paired motions two players can play in a waiting room, unlocked by interaction cards, and
// the pet actions a levelled pet can be asked to play. Constants only: the room state, its
// interaction dialog and the test server's catalogue read the same rows.

#include <cstdint>
#include <optional>

class CPlayerInfo;

constexpr int32_t INTER_MOTION_KINDS = 20;

// Who may form the pair of a motion.
enum class InterMotionPair : uint8_t {
    MixedOnly,   // a man and a woman
    Any,         // any two players
    ManInvites,  // the inviter must be a man
};

struct InterMotionRow {
    const char*     name;  // UTF-8
    int32_t         card;  // the interaction card's item code
    uint8_t         variant;
    InterMotionPair pair;
};

// The row (motion kind 0-19) of the catalogue; null outside it.
const InterMotionRow* FindInterMotion(int32_t kind);
// The kind a received card and variant name; nullopt for a card outside the catalogue or a
// variant that card does not have.
std::optional<int32_t> InterMotionKindOf(int32_t card, uint8_t variant);
// The dialog's text of a row for the local player's gender (UTF-8); empty outside the catalogue.
const char* InterMotionDescription(int32_t kind, bool localMale);
// True when the local player has equipped the row's card (kept by item kind in the record);
// while nothing from the server fills those, an owned card counts as equipped.
bool HasInterMotionCard(const CPlayerInfo& player, int32_t kind);

// --- pet actions --------------------------------------------------------------------------------

constexpr int32_t PET_ACTIONS         = 12;
constexpr int32_t PET_ACTION_NONE     = 12;  // the index sent for a name in neither table
constexpr int32_t PET_KIND_FIRST      = 1000120;
constexpr int32_t PET_KIND_LAST       = 1000123;

struct PetActionRow {
    const char* name;     // UTF-8
    bool        alone;    // listed under the actions of the pet alone
    bool        partner;  // listed under the actions with a partner
};

// True for the pet kinds that have the action menu.
bool HasPetActionMenu(int32_t petKind);
// The table of a pet kind: the first for 1000120, the second above it.
const PetActionRow* PetActionTable(int32_t petKind);
// The action index of a name (GBK) in the pet kind's table; PET_ACTION_NONE when absent.
int32_t FindPetAction(int32_t petKind, const char* gbkName);
// The word (UTF-8) a pet kind's action index names, as the answers to the action requests
// play it; null for an index outside the table or a kind below 1000120.
const char* PetActionWord(int32_t petKind, int32_t index);
