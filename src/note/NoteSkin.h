#pragma once

// Which note skin a board shows: the pick drawn once per room and kept in the room data, and
// the note image list (".dgn", in "Datas\NoteImage.bin") and effect list (".dge", in
// "Datas\Effect.bin") files that the pick names for the room's mode and note direction.

#include <cstdint>
#include <string>
#include <vector>

struct SNoteSkinInputs {
    uint8_t  keyMode       = 0;
    uint8_t  subKind       = 0;  // 2: the key-music (Nuvo) board
    uint8_t  teamMode      = 0;
    uint8_t  keySoundByte  = 0;
    uint8_t  channelKind   = 0;  // 6: a stage match
    uint8_t  noteDirection = 0;  // 0 upward, 1 tilted, 2 downward
    uint8_t  keyMusicImage = 0;  // the settings' key-music image option
    int32_t  skinA         = 0;  // the room's picks; 0 not drawn yet
    int32_t  skinB         = 0;
};

// Draws the pick the room lacks from `random` (the generator's next value plus the tick count)
// and stores it in the inputs; a pick already made stays.
void DrawNoteSkin(SNoteSkinInputs& skin, uint32_t random);

// The note image list file, empty when the mode loads none.
std::string NoteImageListName(const SNoteSkinInputs& skin);
// The effect list file, empty when the mode loads none.
std::string EffectListName(const SNoteSkinInputs& skin);

constexpr size_t EFFECT_LIST_COUNT = 30;  // animation lists of the effect layer
constexpr size_t STAGE_BANNER_LIST = 17;

// The lines of a list file, line k naming list k (a blank line leaves its list empty); line
// ends are trimmed and lines past `maxLists` are ignored.
std::vector<std::string> ReadListLines(const std::string& text, size_t maxLists);
// The effect list's lines; a stage match shows its own stage banner.
std::vector<std::string> EffectListLines(const std::string& text, uint8_t channelKind);
