// The note skin of a room and the list files it names. The pick is drawn by the first board of
// a room and kept in the room data, so every board of the room shows the same skin.

#include "note/NoteSkin.h"

namespace {

// The note picture family of a skin in the four-lane and six-key tables.
std::string SkinImageStem(int32_t skin) {
    // Skins 1, 2 and 6 share one family. Numbers without a case, 0 and 7 among them, fall back to
    // note_image5, so an undrawn pick still names a picture.
    switch (skin) {
        case 1:
        case 2:
        case 6: return "note_image6";
        case 3: return "note_image8";
        case 4: return "note_image9";
        case 5: return "note_image10";
        case 9: return "note_image11";
        case 10: return "note_image_pet";
        default: return "note_image5";
    }
}

// The code that ends an effect list name. It groups skins differently from the pictures: 1 and 2
// share note_image6 but get codes 2 and 5, and skin 12 gets 0 with six keys and 5 otherwise.
std::string SkinEffectCode(int32_t skin, bool sixKeys) {
    switch (skin) {
        case 1: return "2";
        case 3: return "8";
        case 4: return "9";
        case 5: return "10";
        case 6: return "11";
        case 7: return "12";
        case 8: return "13";
        case 9: return "14";
        case 10: return "pet";
        case 12: return sixKeys ? "0" : "5";
        default: return "5";
    }
}

}  // namespace

// Must run before the two name functions, which only read the picks. A key-music board draws skinB
// and leaves skinA alone.
void DrawNoteSkin(SNoteSkinInputs& skin, uint32_t random) {
    if (skin.subKind == 2) {
        if (skin.skinB == 0) {
            skin.skinB = static_cast<int32_t>(random % 24) + 1;
        }
        return;
    }
    if (skin.skinA == 0) {
        if (skin.keyMode == 5) {
            // The range is 1 to 12 without 11, which becomes 12: a random value of 22 gives 22 %
            // 12 + 1 = 11 and is stored as 12.
            const auto pick = static_cast<int32_t>(random % 12) + 1;
            skin.skinA      = pick == 11 ? 12 : pick;
        } else if (skin.keyMode == 6) {
            skin.skinA = static_cast<int32_t>(random % 24) + 1;
        } else if (skin.teamMode != 8) {
            skin.skinA = static_cast<int32_t>(random % 10) + 1;
        }
    }
    // Also applies to a pick made earlier, not just to one drawn above. In team mode 8 the other
    // key modes draw nothing, so skinA can stay 0.
    if (skin.teamMode == 8 && skin.skinA == 11) {
        skin.skinA = 10;
    }
}

std::string NoteImageListName(const SNoteSkinInputs& skin) {
    const std::string down = skin.noteDirection != 0 ? "_down" : "";
    if (skin.subKind == 2) {
        if (skin.keySoundByte == 1) {
            return skin.keyMusicImage == 1 ? "NUVO_note_image.dgn" : "NUVO_note_image_1.dgn";
        }
        return skin.keySoundByte == 0 ? "TWT_NUVO_note_image.dgn" : "";
    }
    switch (skin.keyMode) {
        case 0:
        case 2:
        case 7: return SkinImageStem(skin.skinA) + down + ".dgn";
        case 3: return "note_image_moveup_1.dgn";
        case 4: return "note_image_drum_1.dgn";
        case 5: {
            if (skin.keySoundByte > 1) {
                return "";
            }
            const std::string prefix = skin.keySoundByte == 1 ? "Six_" : "TWT_Six_";
            const std::string stem   = SkinImageStem(skin.skinA);
            // This family has one six-key name for all directions: with key sound byte 1 and
            // direction 2, skin 3 gives Six_note_image8_down.dgn but skin 1 gives
            // Six_note_image6.dgn.
            if (stem == "note_image6") {
                return prefix + stem + ".dgn";
            }
            return prefix + stem + down + ".dgn";
        }
        default: return "";
    }
}

std::string EffectListName(const SNoteSkinInputs& skin) {
    if (skin.subKind == 2) {
        // An undrawn pick, 0, gives no file name instead of a list numbered 0.
        if (skin.skinB >= 1 && skin.skinB <= 24) {
            return "NUVO_game_eft_" + std::to_string(skin.skinB) + ".dge";
        }
        return "";
    }
    switch (skin.keyMode) {
        case 0:
        case 2:
        case 7: return "game_eft_" + SkinEffectCode(skin.skinA, false) + ".dge";
        case 3: return "game_eft_moveup.dge";
        case 4: return "game_eft_10.dge";
        case 5:
        case 6: return "six_game_eft_" + SkinEffectCode(skin.skinA, true) + ".dge";
        default: return "";
    }
}

std::vector<std::string> ReadListLines(const std::string& text, size_t maxLists) {
    std::vector<std::string> lines;
    size_t                   start = 0;
    while (start < text.size() && lines.size() < maxLists) {
        size_t end = text.find('\n', start);
        // The last line may lack its newline. Text that ends in a newline adds no blank line,
        // because start then equals the size and the loop stops.
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> EffectListLines(const std::string& text, uint8_t channelKind) {
    std::vector<std::string> lines = ReadListLines(text, EFFECT_LIST_COUNT);
    // Replaces an existing line only; a list of 17 lines or fewer stays as read.
    if (channelKind == 6 && lines.size() > STAGE_BANNER_LIST) {
        lines[STAGE_BANNER_LIST] = "matchroundstage.an";
    }
    return lines;
}
