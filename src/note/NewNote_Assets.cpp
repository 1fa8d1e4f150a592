// The board's note pictures: the note image list file names one picture list a line (the
// receptors, the notes, the pressed receptors and the lean board's extras), and the lanes'
// anchors, where hit effects appear, follow from the first receptor picture's size.

#include <array>

#include "NewNote.h"
#include "note/NoteSkin.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"

namespace {

constexpr size_t NOTE_IMAGE_LISTS = 4;  // receptors, notes, pressed receptors, lean extras

// Sizes the text to the whole pack file, then reads straight into it. A short read returns false
// but leaves the text resized, so callers must go by the result.
bool ReadPackText(const std::string& file, std::string& text) {
    CPackFile pack;
    if (!pack.Open(file)) {
        return false;
    }
    text.assign(pack.GetSize(), '\0');
    return pack.Read(text.data(), static_cast<uint32_t>(text.size())) == text.size();
}

}  // namespace

// A false return comes before any member is changed, so the pictures and anchors in use stay as
// they were. A true return means the list file was read; single picture lists may still be empty.
bool CNewNote::LoadNoteImages(const std::string& file) {
    std::string text;
    if (g_pTextureMgr == nullptr || !ReadPackText(file, text)) {
        MRV_LOG_WARNING("no note image list %s", file.c_str());
        return false;
    }
    std::array<std::vector<uint32_t>, NOTE_IMAGE_LISTS> lists;
    const std::vector<std::string> lines = ReadListLines(text, NOTE_IMAGE_LISTS);
    for (size_t k = 0; k < lines.size(); ++k) {
        // The line's index is also the list's index, so a blank line leaves its own list empty
        // without shifting the later ones.
        if (!lines[k].empty()) {
            g_pTextureMgr->LoadList(lines[k], &lists[k]);
        }
    }
    std::vector<uint32_t> bubbles;
    g_pTextureMgr->LoadList("Bubble\\Bubbleimage.an", &bubbles);
    SetBubbleImages(std::move(bubbles), g_pTextureMgr->Load("Bubble\\Bubble_Back.png"));

    ComputeLaneAnchors(lists[0].empty() ? 0 : lists[0][0]);
    SetReceptorImages(lists[0], lists[2]);
    SetNoteImages(std::move(lists[1]));
    if (m_room.boardStyle == 4 && m_room.keyMode == 7) {
        SetLeanImages(std::move(lists[3]));
    }
    return true;
}

// Here w is half the picture's width and h its full height. Without a picture both are 0 and the
// anchors rest on the other offsets alone.
void CNewNote::ComputeLaneAnchors(uint32_t firstPicture) {
    const float w = firstPicture != 0 && g_pTextureMgr != nullptr
                        ? static_cast<float>(g_pTextureMgr->GetImageWidth(firstPicture)) / 2
                        : 0.0f;
    const float h = firstPicture != 0 && g_pTextureMgr != nullptr
                        ? static_cast<float>(g_pTextureMgr->GetImageHeight(firstPicture))
                        : 0.0f;
    const float   line    = static_cast<float>(m_judgementLineY);
    const uint8_t dir     = m_room.noteDirection;
    const bool    centred = m_room.padPosition != 0;
    // Sets the first lanes from the left and leaves the rest untouched. With a picture 70 wide, w
    // is 35, so b = -1 and step = 69 give x = 34, 103, 172 and 241.
    const auto    set     = [&](int32_t lanes, float b, float step, float y) {
        for (int32_t k = 0; k < lanes; ++k) {
            m_anchorX[static_cast<size_t>(k)] = w + b + step * static_cast<float>(k);
            m_anchorY[static_cast<size_t>(k)] = y;
        }
    };
    // Takes precedence over the key mode: x comes straight from the table, without w, and the
    // switch is not reached.
    if (m_room.subKind == 2) {
        static constexpr float NUVO_X[NOTE_LANES] = {23, 46, 73, 100, 128, 161, 183};
        for (size_t k = 0; k < NOTE_LANES; ++k) {
            m_anchorX[k] = NUVO_X[k];
            m_anchorY[k] = line + w;
        }
        return;
    }
    switch (m_room.keyMode) {
        case 0:
        case 2: {
            // A pad that is not centred puts both modes on the left; a centred one does so just
            // for mode 0 with direction 1. In the next line mode 2 ignores the direction: a 70 by
            // 60 picture gives y = 35 + 119 - 60 = 94.
            const bool  left = !centred || (m_room.keyMode == 0 && dir == 1);
            const float y = m_room.keyMode == 2 || dir == 0 ? w + 119 - h : w + line;
            set(4, left ? -1.0f : 242.0f, 69, y);
            break;
        }
        case 7:
            set(4, dir == 1 ? -1.0f : 242.0f, 69,
                dir == 0 ? w + 119 - h : dir == 1 ? w + 484 : w + line);
            break;
        case 4:
            set(4, -51, 69, w + 169 - h);
            break;
        case 5:
            set(NOTE_LANES, centred && dir != 1 ? 230.0f : -13.0f, 46,
                dir == 0 ? w + 111 - h : w + line);
            break;
        case 3:
            set(6, 245, 35, w + 119 - h);
            break;
        default:
            break;  // the key-music lanes outside their board keep what they had
    }
}
