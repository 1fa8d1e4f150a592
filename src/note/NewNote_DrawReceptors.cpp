// The receptors: one key picture per lane at the judgement line, blinking between two idle
// frames and playing five press frames when the lane's key goes down, swayed or pulsed by some
// item effects. Their layout follows the board and key mode.

#include <cmath>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "note/NewNote.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t RECEPTOR_BLINK_MS = 300;
constexpr uint32_t RECEPTOR_PRESS_MS = 50;
constexpr int32_t  KEY_MUSIC_RECEPTOR_X[NOTE_LANES] = {6, 36, 47, 86, 117, 146, 157};

// 0 stands for "no picture", which the callers skip, so a short or empty list leaves receptors
// undrawn instead of reading past its end.
uint32_t ListEntry(const std::vector<uint32_t>& list, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                   : 0;
}

// A seven-second course in milliseconds: down from 1 to 0.5 in the first second, held for one,
// back to 1 in the third, at rest for one, then the same dip again, and 1 from then on. It matches
// ZoomScale in the sprite code, so receptors and notes shrink together.
float PulseScale(uint32_t t) {
    float s = 1.0f;
    if (t < 1000 || (t >= 4000 && t < 5000)) {
        s = static_cast<float>(t % 2000) * 0.0005f;
    } else if ((t >= 2000 && t < 3000) || (t >= 6000 && t < 7000)) {
        s = static_cast<float>((t + 1000) % 2000) * 0.0005f;
    } else if ((t >= 1000 && t < 2000) || (t >= 5000 && t < 6000)) {
        s = 0.5f;
    }
    // The falling seconds come in as a rise from 0 to 0.5 and are turned over here: t = 500 gives
    // 0.25 and so 0.75. The rising seconds are already at 0.5 or more and pass unchanged.
    return s < 0.5f ? 1.0f - s : s;
}

}  // namespace

// The boards drawn by DrawReceptor expect two idle pictures and five press pictures per lane, lane
// after lane. The drum and move-up boards index the same lists in their own way.
void CNewNote::SetReceptorImages(std::vector<uint32_t> idle, std::vector<uint32_t> press) {
    m_idleImages  = std::move(idle);
    m_pressImages = std::move(press);
}

// A new press while the old one still plays starts again at the first frame.
void CNewNote::StartReceptorPress(int32_t lane) {
    if (lane >= 0 && lane < NOTE_LANES) {
        m_pressFlags[static_cast<size_t>(lane)]  = 1;
        m_pressFrames[static_cast<size_t>(lane)] = 0;
        m_pressStamps[static_cast<size_t>(lane)] = NowMs();
    }
}

// One receptor; `swayKind` lists which item effects move it (0: none, 1: sway only, 2: sway
// and pulse).
void CNewNote::DrawReceptor(int32_t i, float x, float y, bool keyMusicBoard, int32_t swayKind) {
    const auto     lane    = static_cast<size_t>(i);
    const bool     pressed = m_pressFlags[lane] != 0;
    // Lane 3 in press frame 2 takes press entry 17; in idle frame 1 it takes idle entry 7.
    const uint32_t texture = pressed ? ListEntry(m_pressImages, 5 * i + m_pressFrames[lane])
                                     : ListEntry(m_idleImages, 2 * i + m_receptorToggle);
    const uint32_t now     = NowMs();
    const uint32_t t       = now - m_itemEffectStart;
    const bool     effect  = m_itemEffectStart != 0 && swayKind != 0;
    const bool     sway = effect && (m_itemEffect == 3 || (swayKind == 2 && (m_itemEffect == 101 ||
                                                                              m_itemEffect == 107)));
    const bool     pulse = effect && swayKind == 2 && m_itemEffect == 105;
    if (texture != 0 && g_pTextureMgr != nullptr) {
        const auto    w = static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture));
        const auto    h = static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture));
        const DevRect rect{0, 0, w, h};
        const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
        if (sway) {
            // One swing lasts 250 ms and starts at -10, so the extra 10 below makes it start from
            // the receptor's own place. The formula is the one in Sway, which moves the notes
            // under the same effects.
            float dx = 20.0f * std::sin(static_cast<float>(t) * 0.025132742f - 0.5235988f);
            if (pressed || m_padPosition == 0) {
                dx += 10.0f;
            }
            const Matrix move = MatrixTranslation(dx, 0, 0);
            DrawStrips(1, x, y, texture, rect, white, &move);
        } else if (pulse) {
            const float  s  = PulseScale(t);
            const float  cx = x + static_cast<float>(w) / 2;
            // Scales about the receptor's own centre line and screen height 300, the same height
            // the notes use for effect 105. At half size a point at y = 500 lands at 400.
            const Matrix m  = MatrixTranslation(-cx, -300, 0) * MatrixScaling(s, s, s) *
                             MatrixTranslation(cx, 300, 0);
            DrawStrips(1, x, y, texture, rect, white, &m);
        } else {
            m_fieldSprite->DrawQuad(x, y, texture, &rect, 0xFFFFFFFFu);
        }
    }
    if (!pressed) {
        // Stamp and toggle are shared by all lanes. The first idle receptor drawn after 300 ms
        // flips them, and those after it find a fresh stamp, so the blink advances once and not
        // once per lane.
        if (now - m_receptorStamp >= RECEPTOR_BLINK_MS) {
            m_receptorStamp  = now;
            m_receptorToggle ^= 1;
        }
        return;
    }
    if (now - m_pressStamps[lane] >= RECEPTOR_PRESS_MS) {
        m_pressStamps[lane] = now;
        // Five frames of at least 50 ms each. Coming round to frame 0 is what tells a play-once
        // board that the press is over.
        m_pressFrames[lane] = (m_pressFrames[lane] + 1) % 5;
        // The key-music board loops the press while the key is held; others play it once.
        if (keyMusicBoard ? m_keyDown[lane] == 0 : m_pressFrames[lane] == 0) {
            m_pressFlags[lane]  = 0;
            m_pressFrames[lane] = 0;
        }
    }
}

void CNewNote::DrawReceptors() {
    if (m_fieldSprite == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    const uint32_t first = ListEntry(m_idleImages, 0);
    // The height of the first idle picture stands for the whole row. Subtracting it below sets the
    // row's lower edge at a fixed height, 119 or 111.
    const auto     h     = static_cast<int32_t>(first != 0 ? g_pTextureMgr->GetImageHeight(first) : 0);
    const uint8_t  dir   = m_room.noteDirection;
    const bool     up    = dir == 0;
    const bool     centred = m_padPosition != 0;
    const auto     lineY   = static_cast<float>(m_judgementLineY);

    // Tested before the key mode, because this board has its own uneven lane places whatever the
    // key mode says.
    if (m_room.subKind == 2) {
        for (int32_t i = 0; i < NOTE_LANES; ++i) {
            DrawReceptor(i, static_cast<float>(KEY_MUSIC_RECEPTOR_X[i]), lineY, true, 0);
        }
        return;
    }
    int32_t n = 0, x0 = 0, step = 69, sway = 0;
    float   y = 0;
    switch (m_room.keyMode) {
        case 0:
            n    = 4;
            // The centred pad lies 243 pixels to the right, the same shift DrawNoteSprite takes
            // off again to find a note's column.
            x0   = dir == 1 ? -1 : (centred ? 242 : -1);
            y    = up ? static_cast<float>(119 - h) : lineY;
            sway = 2;
            break;
        case 2:
            n    = 4;
            x0   = centred ? 242 : -1;
            y    = static_cast<float>(119 - h);
            sway = 1;
            break;
        case 4: {
            // The drum receptor lies on the turned drum field.
            const bool     pressed = m_pressFlags[0] != 0;
            const uint32_t texture =
                pressed ? ListEntry(m_pressImages, m_pressFrames[0] + (m_drumAlternate ? 5 : 0))
                        : ListEntry(m_idleImages, m_receptorToggle + (m_drumAlternate ? 2 : 0));
            const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
            // Turns the field a quarter and moves it, so that (x, y) lands at (y - 20, 500 - x):
            // the receptor's x of -51 becomes screen height 551. Notes on the drum field go
            // through the same matrix.
            const Matrix   turn = MatrixRotationZ(-1.5707964f) * MatrixTranslation(-20, 500, 0);
            if (texture != 0) {
                const DevRect rect{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
                                   static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
                m_fieldSprite->DrawTextureRectTransformed(-51, static_cast<float>(169 - h), texture,
                                                          &rect, white, &turn);
            }
            const uint32_t now = NowMs();
            // The drum has a single receptor that doesn't go through DrawReceptor, so blink and
            // press are timed here, using lane 0's entries.
            if (!pressed) {
                if (now - m_receptorStamp >= RECEPTOR_BLINK_MS) {
                    m_receptorStamp  = now;
                    m_receptorToggle ^= 1;
                }
            } else if (now - m_pressStamps[0] >= RECEPTOR_PRESS_MS) {
                m_pressStamps[0] = now;
                m_pressFrames[0] = (m_pressFrames[0] + 1) % 5;
                if (m_pressFrames[0] == 0) {
                    m_pressFlags[0] = 0;
                }
            }
            return;
        }
        case 5:
        case 6:
            n    = 6;
            x0   = dir == 1 ? -13 : (centred ? 230 : -13);
            step = 46;
            y    = up ? static_cast<float>(111 - h) : lineY;
            break;
        case 7:
            n  = 4;
            x0 = dir == 1 ? m_boardX - 1 : 242;
            y  = up ? static_cast<float>(119 - h) : dir == 1 ? 484.0f : lineY;
            break;
        case 3: DrawMoveUpJudgeLine(); return;
        default: return;  // key mode 1 has no receptors
    }
    for (int32_t i = 0; i < n; ++i) {
        DrawReceptor(i, static_cast<float>(x0 + i * step), y, false, sway);
    }
}
