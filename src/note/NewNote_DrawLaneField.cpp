// The lane field: the board under the notes for the key mode and direction, the flashes that
// light a lane on a hit or the click area on a miss, the held keys of the move-up panel and the
// item icons of item battle. It also owns the lane geometry that receptors, notes and hit
// effects are placed by. Everything here is drawn before the notes, so it lies beneath them.

#include <cmath>
#include <cstdio>

#include "2DControl/CtlSprite.h"
#include "2DControl/StripDrawers.h"
#include "note/NewNote.h"
#include "note/NoteSoundOutput.h"
#include "system/TextureMgr.h"

namespace {

// The top byte is the alpha, 0xB2 or 178 of 255, so the board still shows through a lit lane at
// about 70 per cent flash.
constexpr uint32_t LANE_FLASH_COLOUR   = 0xB2FFFFFFu;
constexpr uint32_t FLASH_LIFE_MS       = 200;
// Marks a stamp that holds no flash. Zero would not do, because the stamps hold clock readings and
// the test is for equality with this one value.
constexpr uint32_t NO_FLASH            = UINT32_MAX;
constexpr uint32_t ITEM_ICON_LIFE_MS   = 20000;
// An icon is steady until this age and then pulses until ITEM_ICON_LIFE_MS, so the blink is a
// five-second warning before the item goes.
constexpr uint32_t ITEM_ICON_BLINK_MS  = 15000;
constexpr int      EVENT_WINDOW_SOUND  = 340;
constexpr DevRect  BOARD_RECT          = {0, 0, 315, 600};
constexpr DevRect  ITEM_BOARD_RECT     = {0, 0, 500, 600};
constexpr DevRect  LANE_FLASH_RECT     = {0, 0, 67, 558};

// Lanes are 69 pixels apart here and 46 apart in the six tables. Each centred table is its left
// table moved by 243, the same value ApplyLaneGeometry gives m_boardX, so a change to one of them
// must be made to the other or the notes leave their board.
constexpr int32_t LANES_LEFT[NOTE_LANES]     = {-1, 68, 137, 206, 275, 344, 413};
constexpr int32_t LANES_CENTRED[NOTE_LANES]  = {242, 311, 380, 449, 518, 587, 656};
constexpr int32_t SIX_LEFT[NOTE_LANES]       = {-13, 33, 79, 125, 171, 217, 263};
constexpr int32_t SIX_CENTRED[NOTE_LANES]    = {230, 276, 322, 368, 414, 460, 506};
constexpr int32_t MOVEUP_LANES[NOTE_LANES]   = {245, 280, 315, 350, 385, 420, 455};
constexpr int32_t KEY_MUSIC_LANES[NOTE_LANES] = {8, 36, 58, 86, 118, 146, 168};

// Alpha must lie in 0 to 255. The shift pushes higher bits out, so 256 would come out as fully
// transparent.
uint32_t WhiteWithAlpha(uint32_t alpha) {
    return (alpha << 24) | 0x00FFFFFFu;
}

}  // namespace

// The range check matters because LoadBoardTextures casts computed numbers to the enum. A value
// outside the table is ignored instead of being written past its end.
void CNewNote::SetBoardTexture(NoteBoardTexture which, uint32_t handle) {
    if (which >= 0 && which < BOARD_TEXTURE_COUNT) {
        m_boardTextures[static_cast<size_t>(which)] = handle;
    }
}

// DrawLaneField draws nothing in key mode 3 while shown is zero, and it adds level to 160 to find
// the level picture among the note images.
void CNewNote::SetMoveUpPanel(uint8_t shown, int32_t level) {
    m_moveUpPanel = shown;
    m_moveUpLevel = level;
}

// Reads the direction and key mode from m_room, so the room must be set up before this call. Most
// boards are loaded for both directions, but the miss and click pictures only for the current one,
// so a later change of direction needs another load.
void CNewNote::LoadBoardTextures() {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    const bool down = m_room.noteDirection == 2;
    const struct {
        NoteBoardTexture which;
        const char*      name;
    } names[] = {
        {BOARD_STANDARD_UP, "notes_board1.png"},
        {BOARD_STANDARD_DOWN, "notes_board7.png"},
        {BOARD_SIX_UP, "notes_board6.png"},
        {BOARD_SIX_DOWN, "notes_board6_down.png"},
        {BOARD_DEGREE_UP, "notes_board_degree_up.png"},
        {BOARD_DEGREE_DOWN, "notes_board_degree_down.png"},
        {BOARD_HUNT_UP, "notes_board_hunt.png"},
        {BOARD_HUNT_DOWN, "notes_board_hunt_down.png"},
        {BOARD_ITEM_UP, "notes_board4.png"},
        {BOARD_ITEM_DOWN, "notes_board5.png"},
        {BOARD_DRUM, "notes_board_drum.png"},
        {BOARD_DRUM_BOOST, "notes_board_drum1.png"},
        {BOARD_MOVEUP, "MoveUp_1\\notes_board.png"},
        {BOARD_MOVEUP_KEY0, "MoveUp_1\\KeyDown0.png"},
        {BOARD_MOVEUP_KEY1, "MoveUp_1\\KeyDown1.png"},
        {BOARD_MISS, down ? "notes_board_miss1.png" : "notes_board_miss.png"},
    };
    for (const auto& n : names) {
        SetBoardTexture(n.which, g_pTextureMgr->Load(n.name));
    }
    char name[64];
    // The slots are reached by adding i to BOARD_FLASH1, so the four flash enumerators must stay
    // consecutive. For i = 0 the name is notes_board_click11.png when the notes run down and
    // notes_board_click1.png otherwise.
    for (int i = 0; i < 4; ++i) {
        std::snprintf(name, sizeof name, down ? "notes_board_click%d1.png" : "notes_board_click%d.png",
                      i + 1);
        SetBoardTexture(static_cast<NoteBoardTexture>(BOARD_FLASH1 + i), g_pTextureMgr->Load(name));
    }
    // The icon of item n must sit at BOARD_ITEM_ICON0 + n, because DrawItemBattleField finds it by
    // adding the item number.
    for (int i = 0; i < 16; ++i) {
        std::snprintf(name, sizeof name, "Items\\Item%d.png", i);
        SetBoardTexture(static_cast<NoteBoardTexture>(BOARD_ITEM_ICON0 + i),
                        g_pTextureMgr->Load(name));
    }
    // BOARD_TILT_LAYER1 and BOARD_TILT_DEGREE are separate slots filled from the same picture, so
    // the tilted drawing can pick a slot by style without a special case.
    const struct {
        NoteBoardTexture which;
        const char*      name;
    } more[] = {
        {BOARD_ITEM_BACK, "Items\\ItemBack.png"},
        {BOARD_NUVO_FRAME, "NUVO_notes_board.png"},
        {BOARD_NUVO_OVERLAY, "NUVO_notes_board2.png"},
        {BOARD_NUVO_LINE1, "NUVOline1.png"},
        {BOARD_NUVO_LINE2, "NUVOline2.png"},
        {BOARD_NUVO_BEAM_EVEN, "06.png"},
        {BOARD_NUVO_BEAM_ODD, "07.png"},
        {BOARD_NUVO_BEAM_MID, "08.png"},
        {BOARD_TILT_LAYER1, "notes_board2.png"},
        {BOARD_TILT_SIX, "six_notes_board2.png"},
        {BOARD_TILT_DEGREE, "notes_board2.png"},
        {BOARD_TILT_LAYER2, "notes_board3.png"},
        {BOARD_LEAN_LEFT, "notes_board_newleanL.png"},
        {BOARD_LEAN_CENTRE, "notes_board_newleanC.png"},
        {BOARD_LEAN_RIGHT, "notes_board_newleanR.png"},
        {BOARD_LEAN_SHADOW, "notes_board_shadow.png"},
    };
    for (const auto& n : more) {
        SetBoardTexture(n.which, g_pTextureMgr->Load(n.name));
    }
    if (m_room.keyMode == 3) {
        LoadMoveUpTextures();
    }
    ResetScrollRects();
}

// Picks one x table for the lanes and the matching left edge of the board, then copies the table
// into m_laneX. Both have to change together, since the board and flashes are placed from m_boardX
// and the notes from m_laneX. With key mode 0, direction 0 and a non-zero m_padPosition, lane 0
// lands at 242 and the board at 243. A combination that finds no table leaves both members as they
// were.
void CNewNote::ApplyLaneGeometry() {
    const int32_t* lanes   = nullptr;
    const uint8_t  dir     = m_room.noteDirection;
    const bool     flat    = dir == 0 || dir == 2;
    const bool     centred = m_padPosition != 0;
    // This test comes before the key mode, so sub kind 2 has its own lanes whatever key mode the
    // room has.
    if (m_room.subKind == 2) {
        lanes    = KEY_MUSIC_LANES;
        m_boardX = 0;
    } else {
        switch (m_room.keyMode) {
            case 0:
                if (flat) {
                    lanes = centred ? LANES_CENTRED : LANES_LEFT;
                } else if (dir == 1) {
                    lanes = LANES_LEFT;
                }
                // The board edge is written only if a table was found; otherwise the board would
                // move away from lanes that kept their old places.
                if (lanes != nullptr) {
                    m_boardX = flat && centred ? 243 : 0;
                }
                break;
            case 2:
                lanes    = centred ? LANES_CENTRED : LANES_LEFT;
                m_boardX = centred ? 243 : 0;
                break;
            case 3:
                lanes    = MOVEUP_LANES;
                m_boardX = 0;
                break;
            case 4:
                lanes    = LANES_LEFT;
                m_boardX = 0;
                break;
            case 5:
            case 6:
                if (flat) {
                    lanes    = centred ? SIX_CENTRED : SIX_LEFT;
                    m_boardX = centred ? 243 : 0;
                } else if (dir == 1) {
                    lanes    = SIX_LEFT;
                    m_boardX = 0;
                }
                break;
            case 7:
                // This mode is centred in both flat directions and does not look at m_padPosition.
                if (flat) {
                    lanes    = LANES_CENTRED;
                    m_boardX = 243;
                } else if (dir == 1) {
                    lanes    = LANES_LEFT;
                    m_boardX = 0;
                }
                break;
            default: break;  // no geometry of its own: the lanes stay as they were
        }
    }
    if (lanes != nullptr) {
        for (size_t i = 0; i < NOTE_LANES; ++i) {
            m_laneX[i] = lanes[i];
        }
    }
}

// For three seconds after m_fadeStart this replaces the board colour with white of pulsing alpha,
// so the room's transparency has no effect during that time. Afterwards, or with m_fade at zero,
// the given colour comes back unchanged.
uint32_t CNewNote::LaneSetFlashColour(uint32_t boardColour) const {
    if (m_fade == 0) {
        return boardColour;
    }
    const uint32_t d = NowMs() - m_fadeStart;
    if (d > 3000) {
        return boardColour;
    }
    // The alpha climbs and falls once every 256 ms. At d = 100 it is 200, and at d = 200 the
    // doubled value 400 is folded to 510 - 400 = 110. The fold keeps it at 254 or less, which
    // WhiteWithAlpha needs.
    uint32_t a = 2 * (d % 256);
    if (a >= 256) {
        a = 510 - a;
    }
    return WhiteWithAlpha(a);
}

// Draws a board plainly, or through DrawStrips when a matrix has to move it. It uses m_fieldSprite
// without a check and relies on DrawLaneField having returned early when there is none.
void CNewNote::DrawBoardQuad(uint32_t texture, float x, const DevRect& rect, uint32_t colour,
                             const Matrix* matrix) {
    if (matrix == nullptr) {
        m_fieldSprite->DrawQuad(x, 0, texture, &rect, colour);
        return;
    }
    const uint32_t colours[4] = {colour, colour, colour, colour};
    DrawStrips(1, x, 0, texture, rect, colours, matrix);
}

// Clears lane and miss stamps older than 200 ms. It runs after the flashes are drawn, so a flash
// still shows for one frame even if that frame came late.
void CNewNote::ExpireFlashes() {
    const uint32_t now = NowMs();
    for (uint32_t& stamp : m_stamps) {
        // NO_FLASH has to be tested first, because it is no time and the age computed from it
        // would mean nothing. The unsigned subtraction gives the right age even after the
        // millisecond clock wraps round.
        if (stamp != NO_FLASH && now - stamp > FLASH_LIFE_MS) {
            stamp = NO_FLASH;
        }
    }
}

// A miss outranks hits: while its stamp is set, all four lanes are drawn with the miss picture,
// whatever their own stamps say. The matrix is the one that moves the board in item battle, and
// null means a board at rest.
void CNewNote::DrawLaneFlashes(const Matrix* shake) {
    const float    y          = m_room.noteDirection == 2 ? 0.0f : 42.0f;
    const bool     missed     = m_stamps[NOTE_MISS_STAMP] != NO_FLASH;
    const uint32_t colours[4] = {LANE_FLASH_COLOUR, LANE_FLASH_COLOUR, LANE_FLASH_COLOUR,
                                 LANE_FLASH_COLOUR};
    for (int32_t i = 0; i < 4; ++i) {
        if (!missed && m_stamps[static_cast<size_t>(i)] == NO_FLASH) {
            continue;
        }
        const uint32_t texture = missed ? m_boardTextures[BOARD_MISS]
                                        : m_boardTextures[static_cast<size_t>(BOARD_FLASH1 + i)];
        // The step of 69 is that of the lane tables. With the board at 0 the flashes start at 15,
        // 84, 153 and 222, and a centred board adds 243 to each.
        const auto x = static_cast<float>(m_boardX + 69 * i + 15);
        if (shake != nullptr) {
            DrawStrips(1, x, y, texture, LANE_FLASH_RECT, colours, shake);
        } else {
            m_fieldSprite->DrawQuad(x, y, texture, &LANE_FLASH_RECT, LANE_FLASH_COLOUR);
        }
    }
}

// True while the play position lies in the room's event window; tells the listeners of every
// entry and exit and plays the window's sound once per play.
bool CNewNote::CheckEventWindow() {
    // Rooms that cannot have the window leave here, before either flag is touched and without any
    // call to the listeners.
    if (m_room.keyMode != 0 || (m_room.teamMode != 0 && m_room.teamMode != 11) ||
        m_room.showTime != 0 || m_room.boardStyle != 0 || m_room.auxMode != 0) {
        return false;
    }
    // The lead is 48 pixels turned into ticks: a speed factor of 1 gives 2 steps and a lead of 24.
    // A factor below 0.5 truncates to 0 steps, which would divide by zero without the test.
    const auto steps = static_cast<int32_t>(m_speedFactor * 2.0f);
    const float lead = steps != 0 ? 48.0f / static_cast<float>(steps) : 0.0f;
    // Taking 0.5 off before the ceiling rounds to the nearest tick, and the division by 192 gives
    // the measure. Position 2000 with a lead of 24 gives tick 1976 and measure 10.
    const auto  m    = static_cast<int32_t>(std::ceil(m_position - lead - 0.5f)) / 192;
    // The window opens after a fifth of the song and covers nine measures: with 50 measures first
    // is 10 and the window is 11 to 19. A negative m becomes huge when cast to unsigned and so
    // fails the upper bound.
    const auto  first = static_cast<uint32_t>(GetMeasureCount()) / 5;
    const bool  inside = m_room.eventWindow == 1 && first < static_cast<uint32_t>(m) &&
                         static_cast<uint32_t>(m) < first + 10;
    if (inside) {
        if (m_eventWindowSoundDone == 0) {
            if (m_sound != nullptr) {
                m_sound->PlayEffect(EVENT_WINDOW_SOUND);
            }
            // Set even when there is no sound output, so the sound is not made up for later in the
            // play.
            m_eventWindowSoundDone = 1;
        }
        // The listeners are called only on a change, not on every frame. The flag is written
        // before the call because they are handed its address and must find the new state there.
        if (m_eventWindowActive == 0) {
            m_eventWindowActive = 1;
            m_onEventWindow.Invoke(&m_eventWindowActive);
        }
    } else if (m_eventWindowActive == 1) {
        m_eventWindowActive = 0;
        m_onEventWindow.Invoke(&m_eventWindowActive);
    }
    return inside;
}

// Chooses the field by elimination: item battle first, then the key modes with a field of their
// own, then the standard field. Most branches return at once, so code added at the end runs only
// for the flat standard field. The order is also the drawing order, with the board first and the
// flashes over it.
void CNewNote::DrawLaneField() {
    if (m_fieldSprite == nullptr) {
        return;
    }
    const uint32_t boardColour = WhiteWithAlpha(m_room.noteTransparency);
    const uint8_t  dir         = m_room.noteDirection;
    const bool     down        = dir == 2;
    const auto     boardX      = static_cast<float>(m_boardX);

    if (dir == 1) {
        ScrollTiltedBoard();  // in every key mode, whether its board scrolls or not
    }
    // Tested before the key mode, so item battle replaces the field of every key mode.
    if (m_room.teamMode == 5) {
        if (dir == 1) {
            DrawTiltedItemBattleBoard();
            return;
        }
        DrawItemBattleField(boardColour);
        return;
    }
    switch (m_room.keyMode) {
        case 3: {
            if (m_moveUpPanel == 0) {
                return;
            }
            m_fieldSprite->DrawQuad(275, 339, m_boardTextures[BOARD_MOVEUP], nullptr, boardColour);
            // Level pictures start at note image 160. The index is checked at both ends because
            // the level comes from outside through SetMoveUpPanel; a level without a picture just
            // leaves the panel bare.
            const int32_t level = 160 + m_moveUpLevel;
            if (level >= 0 && static_cast<size_t>(level) < m_noteImages.size()) {
                m_fieldSprite->DrawQuad(275, 328, m_noteImages[static_cast<size_t>(level)], nullptr,
                                        0xFFFFFFFFu);
            }
            for (int32_t i = 0; i < 6; ++i) {
                if (m_laneHeldFlags[static_cast<size_t>(i)] != 0) {
                    // Keys 1 and 4 use the second picture and the other four the first. They stand
                    // 35 pixels apart, from 278 to 453, in step with the lanes of this mode.
                    const uint32_t key = m_boardTextures[i == 1 || i == 4 ? BOARD_MOVEUP_KEY1
                                                                          : BOARD_MOVEUP_KEY0];
                    m_fieldSprite->DrawQuad(static_cast<float>(278 + 35 * i), 347, key, nullptr,
                                            0xFFFFFFFFu);
                }
            }
            return;
        }
        case 4: {
            // The drum board lies across the screen: the 100 x 900 strip turned a quarter.
            const uint32_t colours[4] = {boardColour, boardColour, boardColour, boardColour};
            const Matrix   turn = MatrixRotationZ(-1.5707964f) * MatrixTranslation(-20, 500, 0);
            const DevRect  rect{0, 0, 100, 900};
            m_fieldSprite->m_stretch = 1;
            m_fieldSprite->DrawTextureRectTransformed(
                boardX, 69, m_boardTextures[m_drumBoost != 0 ? BOARD_DRUM_BOOST : BOARD_DRUM],
                &rect, colours, &turn);
            return;
        }
        case 5:
        case 6:
            if (dir == 1) {
                DrawTiltedBoard(BOARD_TILT_SIX);
                return;
            }
            if (dir == 0 || down) {
                // Modes 5 and 6 share the upward board and differ only when the notes run down,
                // where mode 6 takes the standard board.
                const uint32_t board =
                    m_boardTextures[m_room.keyMode == 5 ? (down ? BOARD_SIX_DOWN : BOARD_SIX_UP)
                                                        : (down ? BOARD_STANDARD_DOWN : BOARD_SIX_UP)];
                m_fieldSprite->DrawQuad(boardX, 0, board, &BOARD_RECT,
                                        LaneSetFlashColour(boardColour));
                // No lane flashes are drawn on these boards, but their stamps are still cleared as
                // they age.
                ExpireFlashes();
            }
            return;
        default: break;
    }

    // The standard field.
    if (dir == 1) {
        const bool degree = m_room.boardStyle == 1 || m_room.boardStyle == 3;
        if (!degree) {
            // The result is not needed here; the call is made for the sound and for the listeners.
            CheckEventWindow();
        }
        DrawTiltedBoard(degree ? BOARD_TILT_DEGREE : BOARD_TILT_LAYER1);
        return;
    }
    if (dir != 0 && !down) {
        return;
    }
    const uint32_t colour = LaneSetFlashColour(boardColour);
    // The lean board comes before the board style, so a style set in the room does not show while
    // it is in use. Its movement is advanced before it is drawn, so the frame shows the new
    // position.
    if (IsLeanBoard()) {
        StepLean();
        DrawLeanBoards(colour);
    } else if (m_room.boardStyle == 1 || m_room.boardStyle == 3) {
        m_fieldSprite->DrawQuad(boardX, 0, m_boardTextures[down ? BOARD_DEGREE_DOWN : BOARD_DEGREE_UP],
                                &BOARD_RECT, colour);
    } else if (m_room.boardStyle == 2) {
        m_fieldSprite->DrawQuad(boardX, 0, m_boardTextures[down ? BOARD_HUNT_DOWN : BOARD_HUNT_UP],
                                &BOARD_RECT, colour);
    } else {
        const bool inside = CheckEventWindow();
        m_fieldSprite->DrawQuad(boardX, 0,
                                m_boardTextures[down ? BOARD_STANDARD_DOWN : BOARD_STANDARD_UP],
                                &BOARD_RECT, colour);
        // Inside the event window the board is drawn without lane flashes, and the stamps are left
        // alone until a frame outside it.
        if (inside) {
            return;
        }
    }
    DrawLaneFlashes(nullptr);
    ExpireFlashes();
}

// Two squashes of three seconds, each going down to half height, holding and coming back, with one
// second at full height between them. The rising part subtracts 1000, not 2000, so that it starts
// at 0.5 where the hold ended: d = 2000 gives 0.5 and d = 3000 gives 1.0.
float CNewNote::ItemSquashScale(uint32_t d) {
    if (d < 1000) return 1.0f - 0.0005f * static_cast<float>(d);
    if (d < 2000) return 0.5f;
    if (d < 3000) return 0.0005f * static_cast<float>(d - 1000);
    if (d < 4000) return 1.0f;
    if (d < 5000) return 1.0f - 0.0005f * static_cast<float>(d - 4000);
    if (d < 6000) return 0.5f;
    if (d < 7000) return 0.0005f * static_cast<float>(d - 5000);
    return 1.0f;
}

uint32_t CNewNote::ItemIconColour(uint32_t t) {
    if (t < ITEM_ICON_BLINK_MS) {
        return 0xFFFFFFFFu;
    }
    // The alpha runs from 0 to 255 and back in 1020 ms. It follows t itself, not the time since
    // the blink began, so at t = 15000 it starts from 150: the remainder 720 halves to 360, and
    // 510 - 360 is 150. It first reaches 0 at 15300.
    uint32_t b = (t % 1020) / 2;
    if (b > 255) {
        b = 510 - b;
    }
    return WhiteWithAlpha(b);
}

// Draws the board as the running item effect has it, then the icons and flashes. Effects 101, 107
// and 105 stop after the board, so no icon is drawn and no old item is taken away while they run.
void CNewNote::DrawItemBattleField(uint32_t boardColour) {
    const uint8_t dir = m_room.noteDirection;
    if (dir != 0 && dir != 2) {
        return;
    }
    const bool down = dir == 2;
    uint32_t   board;
    if (m_room.boardStyle == 2) {
        board = m_boardTextures[!down                ? BOARD_STANDARD_UP
                                : m_room.keyMode == 5 ? BOARD_SIX_DOWN
                                                      : BOARD_STANDARD_DOWN];
    } else {
        board = m_boardTextures[down ? BOARD_ITEM_DOWN : BOARD_ITEM_UP];
    }
    const uint32_t now    = NowMs();
    const uint32_t d      = now - m_itemEffectStart;
    const auto     boardX = static_cast<float>(m_boardX);
    // A sideways swing with a period of 250 ms, between -10 and 30 pixels. The phase of -0.5236
    // makes the sine -0.5 at d = 0, which the added 10 cancels, so the board starts from its
    // resting place without a jump.
    const Matrix   shake  = MatrixTranslation(
        20.0f * std::sin(0.025132742f * static_cast<float>(d) - 0.5235988f) + 10.0f, 0, 0);
    // A start time of zero means that no effect is running; d is then meaningless and must not be
    // used.
    const bool     effect = m_itemEffectStart != 0;

    if (effect && (m_itemEffect == 101 || m_itemEffect == 107)) {
        DrawBoardQuad(board, boardX, ITEM_BOARD_RECT, boardColour, &shake);
        ExpireFlashes();
        return;
    }
    if (effect && m_itemEffect == 105) {
        const float s = ItemSquashScale(d);
        const float  half = g_pTextureMgr != nullptr
                                ? static_cast<float>(g_pTextureMgr->GetImageWidth(board)) / 2
                                : 0.0f;
        // Moves the middle of the 600-pixel board to the origin, scales it and moves it back, so
        // it shrinks towards y = 300. At half height its top edge goes from 0 to 150 and its
        // bottom edge from 600 to 450. The x scale is 1, so the width stays as it is.
        const Matrix squash = MatrixTranslation(-boardX - half, -300, 0) *
                              MatrixScaling(1, s, s) * MatrixTranslation(boardX + half, 300, 0);
        DrawBoardQuad(board, boardX, ITEM_BOARD_RECT, boardColour, &squash);
        ExpireFlashes();
        return;
    }
    // The board, icons and flashes all take this one pointer, so they swing as one piece; null
    // draws them at rest.
    const Matrix* swing = effect && m_itemEffect == 3 ? &shake : nullptr;
    DrawBoardQuad(board, boardX, ITEM_BOARD_RECT, boardColour, swing);

    const DevRect iconRect{0, 0, 50, 50};
    for (int32_t i = 0; i < NOTE_ITEM_SLOTS; ++i) {
        const auto s = static_cast<size_t>(i);
        if (m_itemEnabled[s] == 0 || m_items[s] == 0) {
            continue;
        }
        const uint32_t t = now - m_itemStamps[s];
        // This is where an item that has run its time is given up, through TakeItem, and it is not
        // drawn in that frame.
        if (t >= ITEM_ICON_LIFE_MS) {
            TakeItem(i);
            continue;
        }
        const uint32_t colour = ItemIconColour(t);
        // Only numbers below 16 have an icon slot. Without the test a larger number would pick up
        // an unrelated board texture or read past the table.
        const uint32_t icon = m_items[s] < 16 ? m_boardTextures[BOARD_ITEM_ICON0 + m_items[s]] : 0;
        const float    x    = boardX + 292;
        // The step of 49 is one less than the icon size, so neighbouring icons share a row of
        // pixels: slot 0 starts at 45 and slot 1 at 94.
        const auto     y    = static_cast<float>(45 + 49 * i);
        if (swing != nullptr) {
            const uint32_t colours[4] = {colour, colour, colour, colour};
            DrawStrips(1, x, y, icon, iconRect, colours, swing);
        } else {
            m_fieldSprite->DrawQuad(x, y, icon, &iconRect, colour);
        }
    }
    DrawLaneFlashes(swing);
    ExpireFlashes();
}
