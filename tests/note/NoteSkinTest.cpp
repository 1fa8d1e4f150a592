// The skin a room draws and the list files it names.

#include "note/NoteSkin.h"

#include <gtest/gtest.h>

namespace {

// Checks, without a device or fixture, how a room's inputs become a skin and how the skin becomes
// list files. DrawNoteSkin() fills skinA or skinB from a random number, NoteImageListName() and
// EffectListName() turn the inputs into file names, and the line readers split a list's text into
// entries whose index matters.
TEST(NoteSkin, ListFilesByModeSkinAndDirection) {
    const struct {
        const char* name;
        SNoteSkinInputs skin;
        // An empty name means there is no list for these inputs. Images and effects are chosen
        // separately, so one can be missing or fall back alone: key-sound byte 2 on six keys has
        // no image list but still gets six_game_eft_2.dge, and skin 7 on four lanes falls back to
        // note_image5.dgn yet keeps game_eft_12.dge.
        const char* images;
        const char* effects;
    } cases[] = {
        {"four lanes, skin 3, downward", {.keyMode = 0, .noteDirection = 2, .skinA = 3},
         "note_image8_down.dgn", "game_eft_8.dge"},
        {"four lanes, skin 7 falls back", {.keyMode = 2, .skinA = 7}, "note_image5.dgn",
         "game_eft_12.dge"},
        {"lean board, pet skin, tilted", {.keyMode = 7, .noteDirection = 1, .skinA = 10},
         "note_image_pet_down.dgn", "game_eft_pet.dge"},
        {"six keys without key sounds ignore the direction for skin 2",
         {.keyMode = 5, .keySoundByte = 0, .noteDirection = 2, .skinA = 2},
         "TWT_Six_note_image6.dgn", "six_game_eft_5.dge"},
        {"six keys with key sounds, skin 4, downward",
         {.keyMode = 5, .keySoundByte = 1, .noteDirection = 2, .skinA = 4},
         "Six_note_image9_down.dgn", "six_game_eft_9.dge"},
        {"six keys, skin 12", {.keyMode = 5, .keySoundByte = 1, .skinA = 12}, "Six_note_image5.dgn",
         "six_game_eft_0.dge"},
        {"six keys with another key-sound byte", {.keyMode = 5, .keySoundByte = 2, .skinA = 1}, "",
         "six_game_eft_2.dge"},
        {"key mode 6 outside the key-music board", {.keyMode = 6, .skinA = 3}, "",
         "six_game_eft_8.dge"},
        {"move-up", {.keyMode = 3, .skinA = 3}, "note_image_moveup_1.dgn", "game_eft_moveup.dge"},
        {"drum", {.keyMode = 4, .skinA = 3}, "note_image_drum_1.dgn", "game_eft_10.dge"},
        {"key mode 1", {.keyMode = 1, .skinA = 3}, "", ""},
        {"key-music board, image option 1",
         {.keyMode = 6, .subKind = 2, .keySoundByte = 1, .keyMusicImage = 1, .skinB = 24},
         "NUVO_note_image.dgn", "NUVO_game_eft_24.dge"},
        {"key-music board, image option 2",
         {.keyMode = 6, .subKind = 2, .keySoundByte = 1, .keyMusicImage = 2, .skinB = 1},
         "NUVO_note_image_1.dgn", "NUVO_game_eft_1.dge"},
        {"key-music board without key sounds, skin 25",
         {.keyMode = 6, .subKind = 2, .keySoundByte = 0, .skinB = 25}, "TWT_NUVO_note_image.dgn",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NoteImageListName(c.skin), c.images);
        EXPECT_EQ(EffectListName(c.skin), c.effects);
    }
}

TEST(NoteSkin, PickIsDrawnOnceByMode) {
    const struct {
        const char*     name;
        SNoteSkinInputs skin;
        uint32_t        random;
        // Zero stands for no pick yet, which is why a skinA of 7 survives the call. Team mode 8
        // leaves zero alone but still rewrites an existing 11 to 10. The random values 23 and 47,
        // 24 apart, both give 24, once in skinA and once in skinB.
        int32_t         skinA, skinB;
    } cases[] = {
        {"four lanes", {.keyMode = 0}, 13, 4, 0},
        {"six keys never pick 11", {.keyMode = 5}, 10, 12, 0},
        {"key mode 6 picks from 24", {.keyMode = 6}, 23, 24, 0},
        {"a pick already made stays", {.keyMode = 0, .skinA = 7}, 0, 7, 0},
        {"team mode 8 draws none", {.keyMode = 0, .teamMode = 8}, 5, 0, 0},
        {"team mode 8 turns 11 into 10", {.keyMode = 0, .teamMode = 8, .skinA = 11}, 5, 10, 0},
        {"the key-music board picks skin B", {.keyMode = 6, .subKind = 2}, 47, 0, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // DrawNoteSkin() changes its argument in place, so it works on a copy of the const case.
        SNoteSkinInputs skin = c.skin;
        DrawNoteSkin(skin, c.random);
        EXPECT_EQ(skin.skinA, c.skinA);
        EXPECT_EQ(skin.skinB, c.skinB);
    }
}

TEST(NoteSkin, ListLinesKeepTheirPlacesAndStopAtTheLastList) {
    // A blank line stays as an empty entry, since dropping it would shift the entries after it.
    // Both line endings are accepted, and the final newline adds no fourth entry.
    EXPECT_EQ(ReadListLines("a.an\r\n\r\nc.an\n", 10),
              (std::vector<std::string>{"a.an", "", "c.an"}));
    EXPECT_EQ(ReadListLines("a.an\nb.an\nc.an\nd.an", 2), (std::vector<std::string>{"a.an", "b.an"}));
    EXPECT_TRUE(ReadListLines("", 3).empty());

    std::string effects;
    // Forty lines are more than EFFECT_LIST_COUNT, so the size check below shows that the surplus
    // is cut.
    for (int k = 0; k < 40; ++k) {
        effects += "eft" + std::to_string(k) + ".an\n";
    }
    const auto plain = EffectListLines(effects, 0);
    ASSERT_EQ(plain.size(), EFFECT_LIST_COUNT);
    EXPECT_EQ(plain[17], "eft17.an");
    // Passing 6 replaces the entry at index 17, counted from 0, where the plain list has eft17.an.
    EXPECT_EQ(EffectListLines(effects, 6)[17], "matchroundstage.an");
    // A list too short to have index 17 is not grown to make room for the replacement.
    EXPECT_EQ(EffectListLines("a.an\n", 6).size(), 1u);
}

}  // namespace
