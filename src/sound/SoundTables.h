#pragma once

// The sound-effect table (the index every caller plays by), the background-music table with
// the titles the states announce, and the rules that turn a music kind or a pet into an index.

#include <cstdint>
#include <functional>
#include <optional>

constexpr int SOUND_EFFECT_COUNT = 353;
constexpr int BGM_TRACK_COUNT    = 20;
constexpr int BGM_RANDOM_FIRST   = 15;  // the five tracks a random kind picks from
constexpr int BGM_RANDOM_COUNT   = 5;

// In-game paths; nullptr outside the table.
const char* GetSoundEffectFile(int index);
const char* GetBgmFile(int index);
const char* GetBgmTitle(int index);

// Negative → 12, 1 → 13, 14 → 14, 100..119 → kind - 100, any other kind below 100 → a random
// one of 15..19 drawn by `draw`; nullopt for kinds of 120 and above, which name no track.
std::optional<int> MapBgmKind(int32_t kind, const std::function<uint32_t()>& draw);

// The effect a pet's voice plays (0 for an unknown pet), and the effect of a pet action (nullopt
// when the pet has none).
int                PetVoiceEffect(int32_t petKind, int32_t variant);
std::optional<int> PetActionEffect(int32_t action, int32_t petKind, int32_t variant);
