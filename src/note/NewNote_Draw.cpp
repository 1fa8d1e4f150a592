// The note field's draw dispatch: which layers of the field a frame shows, in which order, and
// under which camera. Nothing but the effect layer is drawn outside the running phase, and the
// tilted field's camera holds only around the field's own layers; everything else is drawn
// flat in screen pixels.

#include <algorithm>

#include "2DControl/CtlSprite.h"
#include "NewNote.h"
#include "platform/Clock.h"
#include "platform/MtRandom.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

// An item left in its slot is taken away once this much time has passed since its stamp;
// DrawItemSlots does the removing, not just the hiding.
constexpr uint32_t ITEM_SLOT_LIFE_MS   = 20000;
constexpr uint32_t NUVO_LINE_MS        = 200;
constexpr uint32_t NUVO_FADE_MS        = 3000;
constexpr uint32_t NUVO_BEAM_COLOUR    = 0xB2FFFFFFu;
constexpr uint32_t FLASH_EXPIRY_MS     = 200;
constexpr uint32_t HIT_EFFECT_FRAME_MS = 30;

// White with the given alpha in the top byte. Alpha has to stay within 0 to 255, because the shift
// drops higher bits: 256 would come out fully transparent.
uint32_t DispatchWhite(uint32_t alpha) {
    return alpha << 24 | 0x00FFFFFFu;
}

}  // namespace

// The flag is held twice, here for Draw and in the effect layer, so it has to be changed through
// this method to keep the two in step.
void CNewNote::SetHiddenField(bool hidden) {
    m_hiddenField = hidden ? 1 : 0;
    m_effectLayer.SetHiddenField(hidden);
}

// The layers cover each other purely by call order, so moving a call changes what lies on top.
// Frames that leave early, being paused, hidden or outside phase 2, also skip TakeKeyPresses, so
// the press latches stay as they were until the next full frame.
void CNewNote::Draw(int32_t drawEffects) {
    const bool running   = m_playPhase == 2;
    const bool countdown = m_effectLayer.GetState() != NoteLayerState::Running;
    if (m_hiddenField != 0 || !running || m_paused != 0) {
        if (!running) {
            return;
        }
        // Pause is tested before the hidden field and wins over it: a paused frame shows the
        // effect layer only while its countdown is unfinished, and without an item effect. A
        // hidden field that is not paused still shows the item effect.
        if (m_paused != 0) {
            if (drawEffects != 0 && countdown) {
                m_effectLayer.Draw(0, 0);
            }
        } else if (drawEffects != 0) {
            m_effectLayer.Draw(m_itemEffect, m_itemEffectStart);
        }
        return;
    }
    const bool tilted = m_room.noteDirection == 1;
    // Drawn before the tilted camera is set up, so the slots keep their flat screen position.
    if (tilted && m_room.teamMode == 5) {
        DrawItemSlots();
    }
    // Depth is switched off so that later layers cover earlier ones. The block near the end of
    // this method undoes these calls under the same condition; a return added between the two
    // would leave the tilted view and the depth setting on for whatever is drawn next.
    if (tilted && g_pRenderSys != nullptr) {
        g_pRenderSys->SetDepth(false, false);
        m_effectLayer.BeginTiltedView();
        m_effectLayer.SetFieldViewport();
    }
    if (m_room.subKind == 2) {
        DrawNuvoBoard();
    } else {
        DrawLaneField();
    }
    if (m_room.keyMode == 3) {
        DrawMoveUpRows();
        DrawReceptors();
        DrawMoveUpKeys();
    } else {
        // The receptors are left out while item effect 6 has a start time.
        if (!(m_itemEffect == 6 && m_itemEffectStart != 0)) {
            DrawReceptors();
        }
        // DrawNuvoBoard has already drawn the note rows between its frame and its overlay; drawing
        // them again here would put them on top of the overlay.
        if (m_room.subKind != 2) {
            DrawNoteRows();
        }
    }
    if (m_room.teamMode == 8) {
        DrawFallingBubbles();
    }
    // Clipping ends before the effect layer is drawn, so the effects are not cut at the field's
    // planes although they still use the tilted camera.
    if (tilted && g_pRenderSys != nullptr) {
        g_pRenderSys->SetClipPlaneEnable(0);
    }
    if (drawEffects != 0) {
        m_effectLayer.Draw(m_itemEffect, m_itemEffectStart);
    }
    if (tilted && g_pRenderSys != nullptr) {
        m_effectLayer.SetScreenViewport();
        m_effectLayer.EndTiltedView();
        g_pRenderSys->SetDepth(true, true);
    }
    if (m_room.teamMode == 8) {
        DrawBubbleStack();
    }
    TakeKeyPresses();
}

// Starts one receptor press for each key press: the latch is set on the first frame that sees the
// key down and cleared when it is up, so a held key does not restart the animation. Latches are
// kept by lane even for the drum, so a second pad pressed while the first is held starts the
// shared receptor again.
void CNewNote::TakeKeyPresses() {
    for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
        const auto i = static_cast<size_t>(lane);
        if (m_keyDown[i] == 1) {
            if (m_pressLatches[i] == 0) {
                m_pressLatches[i] = 1;
                StartReceptorPress(m_room.keyMode == 4 ? 0 : lane);  // the drum has one receptor
            }
        } else {
            m_pressLatches[i] = 0;
        }
    }
}

void CNewNote::DrawNuvoBoard() {
    if (m_fieldSprite == nullptr) {
        return;
    }
    const uint32_t now    = NowMs();
    uint32_t       colour = 0xFFFFFFFFu;
    // For three seconds the board pulses, once every 256 ms. Alpha climbs and then falls: 100 ms
    // gives 200, 128 ms gives 256 and so 254, 200 ms gives 400 and so 110. It never passes 254,
    // which DispatchWhite relies on.
    if (m_fade != 0 && ClockElapsed(m_fadeStart, now) <= NUVO_FADE_MS) {
        uint32_t a = (ClockElapsed(m_fadeStart, now) % 256) * 2;
        if (a >= 256) {
            a = 510 - a;
        }
        colour = DispatchWhite(a);
    }
    const DevRect board{0, 0, 236, 600};
    const auto    boardX = static_cast<float>(m_boardX);
    m_fieldSprite->DrawQuad(boardX, 0, m_boardTextures[BOARD_NUVO_FRAME], &board, colour);
    // The stamp moves to the present time, not on by 200 ms, so a long frame flips the line once
    // instead of several times.
    if (ClockElapsed(m_nuvoLineStamp, now) >= NUVO_LINE_MS) {
        m_nuvoLineStamp = now;
        m_nuvoLine ^= 1;
    }
    const DevRect line{0, 0, 192, 64};
    m_fieldSprite->DrawQuad(7, 427, m_boardTextures[m_nuvoLine == 0 ? BOARD_NUVO_LINE1 : BOARD_NUVO_LINE2],
                            &line, 0xFFFFFFFFu);
    DrawNoteRows();
    m_fieldSprite->DrawQuad(boardX, 0, m_boardTextures[BOARD_NUVO_OVERLAY], &board, colour);
    // UINT32_MAX stands for no stamp, so it is tested first and never measured as a time.
    for (uint32_t& stamp : m_stamps) {
        if (stamp != UINT32_MAX && ClockElapsed(stamp, now) > FLASH_EXPIRY_MS) {
            stamp = UINT32_MAX;
        }
    }
    for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
        if (m_laneHeldFlags[static_cast<size_t>(lane)] == 0) {
            continue;
        }
        const bool     even    = lane % 2 == 0;
        // Lane 3 is odd as well, so the middle has to be tested before even and odd in both
        // choices below, or it would get the narrow odd beam.
        const bool     mid     = lane == 3;
        const uint32_t texture = m_boardTextures[mid ? BOARD_NUVO_BEAM_MID
                                                 : even ? BOARD_NUVO_BEAM_EVEN
                                                        : BOARD_NUVO_BEAM_ODD];
        const DevRect  beam{0, 0, mid ? 32 : even ? 28 : 22, 492};
        m_fieldSprite->DrawQuad(static_cast<float>(m_laneX[static_cast<size_t>(lane)]), 0, texture,
                                &beam, NUVO_BEAM_COLOUR);
    }
    DrawMedicine();
}

void CNewNote::DrawMedicine() {
    if (m_fieldSprite == nullptr) {
        return;
    }
    const DevRect rect{0, 0, 28, 28};
    for (int32_t i = 0; i < m_medicine; ++i) {
        // Icons are 28 high and 31 apart, running downwards: the third one is at y 65.
        m_fieldSprite->DrawQuad(203, static_cast<float>(31 * i + 3), m_boardTextures[BOARD_MEDICINE],
                                &rect, 0xFFFFFFFFu);
    }
}

void CNewNote::DrawItemSlots() {
    if (m_fieldSprite == nullptr) {
        return;
    }
    const DevRect back{0, 0, 200, 200};
    m_fieldSprite->DrawQuad(596, 476, m_boardTextures[BOARD_ITEM_BACK], &back, 0xFFFFFFFFu);
    const uint32_t now = NowMs();
    const DevRect  icon{0, 0, 50, 50};
    for (int32_t i = 0; i < NOTE_ITEM_SLOTS; ++i) {
        const auto s = static_cast<size_t>(i);
        // A disabled slot is skipped before its age is looked at, so its item is not cleared here
        // until the slot is enabled again.
        if (m_itemEnabled[s] == 0 || m_items[s] == 0) {
            continue;
        }
        const uint32_t t = ClockElapsed(m_itemStamps[s], now);
        if (t >= ITEM_SLOT_LIFE_MS) {
            m_items[s]      = 0;
            m_itemStamps[s] = 0;
            continue;
        }
        const uint32_t colour  = ItemIconColour(t);
        // The bound keeps an unknown item number from reading past the sixteen icon textures; such
        // an item gets texture 0.
        const uint32_t texture = m_items[s] < 16 ? m_boardTextures[BOARD_ITEM_ICON0 + m_items[s]] : 0;
        m_fieldSprite->DrawQuad(static_cast<float>(610 + 47 * i), 488, texture, &icon, colour);
    }
}

// ---- effects at the lanes -------------------------------------------------------------------

void CNewNote::HitEffect(int32_t lane, int32_t animation) {
    // The lane indexes the anchor arrays directly, so one outside the field is dropped here.
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    const auto i = static_cast<size_t>(lane);
    m_effectLayer.AddHitEffect(m_anchorX[i], m_anchorY[i], HIT_EFFECT_FRAME_MS, animation, lane);
}

void CNewNote::HoldEffect(int32_t lane, int32_t animation) {
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    const auto i = static_cast<size_t>(lane);
    m_effectLayer.StartHoldEffect(m_anchorX[i], m_anchorY[i], HIT_EFFECT_FRAME_MS, animation, lane);
}

void CNewNote::OnItemGainDone(int32_t kind) {
    switch (kind) {
        case 0:
        case 1:
            m_itemGainFlags[static_cast<size_t>(kind)] = 1;
            break;
        case 2:
            m_itemStates[0] = SItemEffectState{1, 0, 0};
            break;
        case 3: {
            // Half the notes from two measures ahead on become special. Only the notes the
            // loader numbered have records: the header's count is not checked against them.
            const int32_t last  = std::max(GetMeasureCount(), 0);
            const int32_t first = std::min(m_currentMeasure + 2, last);
            // The smallest of the three bounds keeps the loop below inside both the numbered notes
            // and the record array.
            const int32_t end   = std::min({GetNoteCount(), m_nextNoteIndex, NOTE_MAX_NOTES});
            int32_t       start = -1;
            // Looks for the first numbered note in at most two measures, channel by channel. From
            // measure 10 of a long chart it tries 12, then 13; near the end, both are held to the
            // last measure.
            for (int32_t m = first; m <= std::min(first + 1, last) && start < 0; ++m) {
                for (int32_t c = 2; c <= m_lastLaneChannel && start < 0; ++c) {
                    const CNotePackage* package = GetPackage(m, c);
                    for (int32_t i = 0; package != nullptr && package->noteIndex != nullptr &&
                                        i < package->count && start < 0;
                         ++i) {
                        if (package->events[i] != 0 && package->noteIndex[i] >= 0) {
                            start = package->noteIndex[i];
                        }
                    }
                }
            }
            if (start < 0 || m_mtRandom == nullptr) {
                break;
            }
            // Each note from the start to the chart's end is drawn for separately, so half is an
            // average, not an exact share. Notes marked earlier stay marked.
            for (int32_t n = start; n < end; ++n) {
                if (m_mtRandom->Next() % 100 < 50) {
                    m_noteRecords[static_cast<size_t>(n)][0] = 1;
                }
            }
            // The lower bound of 1 keeps the stamp from being 0 when the clock reads 0.
            m_markAStamp = std::max(NowMs(), 1u);  // the marks wear off 20 s on
            break;
        }
        default:
            break;
    }
}
