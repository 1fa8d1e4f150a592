/*
 * Draws the overlay of a rhythm game: the beat bar, rows of key arrows on boards, the level and
 * finish indicators, and the ready, start and count pictures. SetMoves hands over the moves and
 * the keys typed so far; the draws that follow the beat turn the bar phase into a pulse and a
 * quarter through KXBeatCurves, and the arrows take their animation frames from the clock. The
 * draws share one sprite and the render blend mode, so a scale or an additive blend is put back
 * after use. Drawing boards raises m_bright, the indicators read it and DrawBeatBar clears it, so
 * boards come first and the bar last.
 */
#include "KXBeatDisplay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "2DControl/UISpriteBatch.h"
#include "platform/LocalTime.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

constexpr uint32_t FULL         = 0xFFFFFFFFu;
constexpr uint32_t HALF         = 0x7FFFFFFFu;
// One animation step of the arrows; ArrowPicture divides elapsed milliseconds by it.
constexpr uint32_t PUSH_STEP_MS = 45;

// A picture name with one or two numbers between its head and its tail.
std::string Named(std::string_view head, int32_t a, std::string_view tail) {
    return std::string(head) + std::to_string(a) + std::string(tail);
}
// The two numbers are joined without a separator: "notes\\push_" with 4 and 2 gives
// "notes\\push_42.dds".
std::string Named(std::string_view head, int32_t a, int32_t b, std::string_view tail) {
    return std::string(head) + std::to_string(a) + std::to_string(b) + std::string(tail);
}

// Without a texture manager the handle is 0, which DrawScaled and DrawCut take as nothing to draw.
uint32_t LoadPicture(const std::string& name) {
    return g_pTextureMgr != nullptr ? g_pTextureMgr->Load(name, 1, true, false) : 0;
}

// The arrow seen from the other side: marked keys show the opposite direction's picture.
int32_t Mirror(int32_t digit) {
    return digit == 5 ? 0 : 10 - digit;
}

// The bound keeps the shift below the width of the mask, since shifting a 32-bit value by 32 or
// more is undefined; keys past it count as unmarked.
bool Bit(uint32_t mask, int32_t key) {
    return key < 32 && ((mask >> key) & 1u) != 0;
}

// The keypad digit a stored key is drawn with: 1..9, the second group's 11..19 as 1..9; 0 for
// any other value, which draws nothing.
int32_t DrawnDigit(int32_t key) {
    if (key >= 1 && key <= 9) {
        return key;
    }
    if (key >= 11 && key <= 19) {
        return key - 10;
    }
    return 0;
}

}  // namespace

// Turns a bar phase into the ball's position, a pulse that peaks on each quarter beat, and the
// quarter being played. Phase 0 gives lead 0.75, pulse 1 and quarter 3, so the last quarter is the
// one centred on the bar line.
SKXBeatCurves KXBeatCurves(float phase) {
    SKXBeatCurves curves;
    curves.lead = std::fmod(phase + 0.75f, 1.0f);
    // fmod keeps the sign of its first argument, so a phase below -0.75 has to be brought back
    // into the bar.
    if (curves.lead < 0) {
        curves.lead += 1.0f;
    }
    // t is 1 on a quarter beat and falls to 0 halfway to the next: lead 0.75 gives 1, lead 0.875
    // gives 0.
    const float t  = std::fabs(std::fmod(curves.lead, 0.25f) * 4.0f - 0.5f) * 2.0f;
    // 1.4427 is 1 / ln 2, so k is about 4.32 and t raised to it is 0.05 at t = 0.5. The cubic ease
    // below lifts that to about 0.14, which leaves a short flash around each beat.
    const float k  = -1.4427f * std::log(0.05f);
    const float e  = std::pow(t, k);
    curves.pulse   = 1.0f - (1.0f - e) * (1.0f - e) * (1.0f - e);
    // The added half centres each quarter on its beat: quarter 3 covers leads from 0.625 up to
    // 0.875, and quarter 0 wraps around the end of the lead.
    curves.quarter = static_cast<int32_t>(std::fmod(curves.lead * 4.0f + 0.5f, 4.0f));
    // The quarter is used as an array index and in switches, so it is held to 0..3 whatever the
    // rounding gives.
    curves.quarter = std::clamp(curves.quarter, 0, 3);
    return curves;
}

CKXBeatDisplay::CKXBeatDisplay() {
    LoadPictures();
}

CKXBeatDisplay::~CKXBeatDisplay() = default;

void CKXBeatDisplay::LoadPictures() {
    // The names below are relative to this pack, so it has to be selected before the first load.
    SetCurrentPack("Datas\\KXMode.bin");
    m_judgeBar   = LoadPicture("JudgeBar.dds");
    m_judgeLight = LoadPicture("JudgeLight.dds");
    m_judgeBall  = LoadPicture("JudgeBall.dds");
    // Picture 0 is the left half of a board and 1 the right half; DrawRowBoards places them side
    // by side.
    for (int32_t d = 0; d < 2; ++d) {
        m_boards.normal[d]      = LoadPicture(Named("SkillBoard_Normal", d, ".dds"));
        m_boards.color[d]       = LoadPicture(Named("SkillBoard_Color", d, ".dds"));
        m_boards.light[d]       = LoadPicture(Named("SkillBoard_Light", d, ".dds"));
        m_crazyBoards.normal[d] = LoadPicture(Named("SkillBoard11_Normal", d, ".dds"));
        m_crazyBoards.color[d]  = LoadPicture(Named("SkillBoard11_Color", d, ".dds"));
        m_crazyBoards.light[d]  = LoadPicture(Named("SkillBoard11_Light", d, ".dds"));
    }
    for (int32_t i = 0; i < ARROW_DIRECTIONS; ++i) {
        const size_t a = static_cast<size_t>(i);
        for (int32_t t = 1; t <= LOOP_FRAMES; ++t) {
            const size_t f       = static_cast<size_t>(t - 1);
            m_normal[a][f]       = LoadPicture(Named("notes\\normal_", i, t, ".dds"));
            m_normalMarked[a][f] = LoadPicture(Named("notes\\normal_c", i, t, ".dds"));
            m_hit[a][f]          = LoadPicture(Named("notes\\hit_", i, t, ".dds"));
            m_hitEight[a][f]     = LoadPicture(Named("notes\\hit_8", i, t, ".dds"));
        }
        for (int32_t t = 1; t <= PUSH_FRAMES; ++t) {
            const size_t f          = static_cast<size_t>(t - 1);
            m_push[a][f]            = LoadPicture(Named("notes\\push_", i, t, ".dds"));
            m_pushEight[a][f]       = LoadPicture(Named("notes\\push_8", i, t, ".dds"));
            m_pushMarked[a][f]      = LoadPicture(Named("notes\\push_c", i, t, ".dds"));
            m_pushMarkedEight[a][f] = LoadPicture(Named("notes\\push_c8", i, t, ".dds"));
        }
        // The pet push pictures are numbered from 0 while the other push families start at 1. Both
        // are stored from slot 0, so one frame index serves them all in ArrowPicture.
        for (int32_t t = 0; t < PUSH_FRAMES; ++t) {
            const size_t f        = static_cast<size_t>(t);
            m_petHardPush[a][f]   = LoadPicture(Named("PetNotes\\PetHardPush", i, t, ".png"));
            m_petNormalPush[a][f] = LoadPicture(Named("PetNotes\\PetNormalPush", i, t, ".png"));
        }
        m_petHardHit[a]      = LoadPicture(Named("PetNotes\\PetHardHit", i, ".png"));
        m_petHardNormal[a]   = LoadPicture(Named("PetNotes\\PetHardNormal", i, ".png"));
        m_petNormalHit[a]    = LoadPicture(Named("PetNotes\\PetNormalHit", i, ".png"));
        m_petNormalNormal[a] = LoadPicture(Named("PetNotes\\PetNormalNormal", i, ".png"));
    }
    m_finishMove   = LoadPicture("finish move.dds");
    m_freeBack     = LoadPicture("FreeStyle_Back.png");
    m_freeFront    = LoadPicture("FreeStyle_Front.png");
    m_freeStyle    = LoadPicture("free_style.dds");
    m_levelPicture = LoadPicture("Level.dds");
    m_petRound     = LoadPicture("PETROUND.png");
    // Slot n holds the picture of number n, so slot 0 is not filled here; DrawFilled takes number
    // 0 to mean no number and returns before reading it.
    for (int32_t n = 1; n <= KX_MAX_LEVEL; ++n) {
        m_levelNumbers[static_cast<size_t>(n)] = LoadPicture(Named("Level_", n, ".dds"));
    }
    m_ready = LoadPicture("ready.dds");
    m_start = LoadPicture("start.dds");
    for (int32_t n = 1; n <= 3; ++n) {
        m_startCount[static_cast<size_t>(n)] = LoadPicture(Named("start_", n, ".dds"));
        m_crazyCount[static_cast<size_t>(n)] =
            LoadPicture(Named("crazy\\level10count_font", n, ".dds"));
    }
    m_crazyReady     = LoadPicture("crazy\\level10count_ready.dds");
    m_crazyStart     = LoadPicture("crazy\\level10count_start.dds");
    m_crazyDanceTime = LoadPicture("crazy\\crazydancetime.dds");
    m_fourKey        = LoadPicture("4key.png");
    m_eightKey       = LoadPicture("8key.png");
    m_chance         = LoadPicture("chance.png");
}

// Without a clock the time reads as 0.
uint32_t CKXBeatDisplay::Now() const {
    return m_time != nullptr ? m_time->GetTime() : 0;
}

void CKXBeatDisplay::SetMoves(const std::vector<CDanceMove>& moves, const CDanceMove& typed) {
    m_moves.assign(moves.begin(), moves.end());  // keeps the capacity: no allocation a frame
    m_typedMove = typed;
}

// Finds the first move that starts with the keys typed so far. With 4, 6 typed, the moves 4 8 2
// and 4 6 2 8 give 1. The result 0 is ambiguous: it means the first move matches, nothing is typed
// yet, or no move matches at all.
uint8_t CKXBeatDisplay::MatchMove() const {
    const uint32_t n = std::min<uint32_t>(m_typedMove.keyCount, KX_MOVE_KEYS);
    for (size_t i = 0; i < m_moves.size(); ++i) {
        const CDanceMove& move = m_moves[i];
        // A move shorter than the typed keys cannot match, and comparing it would read past its
        // own keys.
        if (move.keyCount < n) {
            continue;
        }
        if (std::equal(m_typedMove.keys, m_typedMove.keys + n, move.keys)) {
            return static_cast<uint8_t>(i);
        }
    }
    return 0;
}

// Draws a picture scaled about its own centre; x and y are the top left corner it would have
// unscaled. At scale 1.2 a picture 100 wide at x 294 covers 284 to 404.
void CKXBeatDisplay::DrawScaled(float x, float y, uint32_t texture, uint32_t colour, float scale) {
    if (texture == 0 || g_pTextureMgr == nullptr) {
        return;
    }
    const float w           = static_cast<float>(g_pTextureMgr->GetImageWidth(texture));
    const float h           = static_cast<float>(g_pTextureMgr->GetImageHeight(texture));
    m_sprite.m_scaleX       = scale;
    m_sprite.m_scaleY       = scale;
    m_sprite.m_scaleCentreX = x + w * 0.5f;
    m_sprite.m_scaleCentreY = y + h * 0.5f;
    m_sprite.UpdateTransform();
    m_sprite.DrawQuad(x, y, texture, nullptr, colour);
    // The sprite is shared by the other draws, so the scale must go back to 1 and the transform be
    // rebuilt, or the next quad would be scaled too.
    m_sprite.m_scaleX = m_sprite.m_scaleY = 1.0f;
    m_sprite.m_scaleCentreX = m_sprite.m_scaleCentreY = 0;
    m_sprite.UpdateTransform();
}

// Draws only the left part of a picture, as a gauge. The part is clamped to 0..1 and cut to whole
// pixels: 0.5 of a picture 101 wide shows 50. A cut of no width is skipped.
void CKXBeatDisplay::DrawCut(float x, float y, uint32_t texture, uint32_t colour, float part) {
    if (texture == 0 || g_pTextureMgr == nullptr) {
        return;
    }
    const float   w     = static_cast<float>(g_pTextureMgr->GetImageWidth(texture));
    const int32_t right = static_cast<int32_t>(std::clamp(part, 0.0f, 1.0f) * w);
    if (right <= 0) {
        return;
    }
    const DevRect rect{0, 0, right, static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
    m_sprite.DrawQuad(x, y, texture, &rect, colour);
}

// Quads already queued keep the blend they were queued under.
void CKXBeatDisplay::SetAdditive(bool on) const {
    if (CUISpriteBatch* const batch = GetSpriteBatch()) {
        batch->Flush();
    }
    if (g_pRenderSys != nullptr) {
        // Turning it off selects ordinary alpha blending rather than whatever was set before, so
        // calls do not nest: the first SetAdditive(false) ends the additive drawing.
        g_pRenderSys->SetBlend(BlendFactor::SrcAlpha,
                               on ? BlendFactor::One : BlendFactor::InvSrcAlpha);
    }
}

// Draws the bar, the light that flashes with the pulse and the ball that runs along with the lead.
void CKXBeatDisplay::DrawBeatBar(float phase) {
    const SKXBeatCurves curves = KXBeatCurves(phase);
    const uint32_t      s      = Strength();
    m_sprite.DrawQuad(391, 356, m_judgeBar, nullptr, s);
    // The light never drops below a fifth of full alpha, 51 of 255, so it stays visible between
    // beats.
    const uint32_t alpha  = static_cast<uint32_t>(255.0f * std::max(curves.pulse, 0.2f));
    const uint32_t colour = (alpha << 24) | 0xFFFFFFu;
    // On the last quarter the light also widens, up to 1.75 times on the beat, about its own
    // centre. The size is needed to find that centre, hence the checks on the texture and the
    // manager.
    if (curves.quarter == 3 && m_judgeLight != 0 && g_pTextureMgr != nullptr) {
        const float w           = static_cast<float>(g_pTextureMgr->GetImageWidth(m_judgeLight));
        const float h           = static_cast<float>(g_pTextureMgr->GetImageHeight(m_judgeLight));
        m_sprite.m_scaleX       = 1.0f + 0.75f * curves.pulse;
        m_sprite.m_scaleY       = 1.0f;
        m_sprite.m_scaleCentreX = 445 + w * 0.5f;
        m_sprite.m_scaleCentreY = 364 + h * 0.5f;
        m_sprite.UpdateTransform();
        m_sprite.DrawQuad(445, 364, m_judgeLight, nullptr, colour);
        m_sprite.m_scaleX       = 1.0f;
        m_sprite.m_scaleCentreX = m_sprite.m_scaleCentreY = 0;
        m_sprite.UpdateTransform();
    } else {
        m_sprite.DrawQuad(445, 364, m_judgeLight, nullptr, colour);
    }
    // The offset is cut to whole pixels. At phase 0 the lead is 0.75, so the ball stands 102
    // pixels along, at x 493.
    m_sprite.DrawQuad(391.0f + static_cast<float>(static_cast<int32_t>(curves.lead * 136.0f)), 356,
                      m_judgeBall, nullptr, s);
    // Cleared only after the bar has been drawn; it stays 0 until boards are drawn again, so
    // indicators drawn without boards take their dim colours.
    m_bright = 0;
}

// Draws the two halves of one row's board and a beat-coloured overlay on them. The alpha must lie
// in 0..255, as it is shifted into the top byte of the colour.
void CKXBeatDisplay::DrawRowBoards(int32_t row, const SKXBeatCurves& curves, int32_t alpha,
                                   bool finishReady, const SBoardPictures& pictures,
                                   bool additive) {
    const float    y = 371.0f + 52.0f * static_cast<float>(row);
    const uint32_t a = static_cast<uint32_t>(alpha) << 24;
    m_sprite.DrawQuad(247, y, pictures.normal[0], nullptr, FULL);
    m_sprite.DrawQuad(503, y, pictures.normal[1], nullptr, FULL);
    // The plain halves above use the ordinary blend; only the overlay is added to them.
    if (additive) {
        SetAdditive(true);
    }
    uint32_t colour = 0;
    bool     light  = false;
    if (finishReady) {
        // Quarters 0 and 2 use a fixed alpha of 200 and ignore the pulse; 1 and 3 flash red with
        // it.
        colour = curves.quarter == 0   ? 0xC8000054u
                 : curves.quarter == 2 ? 0xC8005400u
                                       : a | 0xFF0000u;
    } else {
        switch (curves.quarter) {
            case 0:
                colour = a | 0x54u;
                break;
            case 1:
                colour = a | 0x540000u;
                break;
            case 2:
                colour = a | 0x5400u;
                break;
            // The last quarter swaps the tinted overlay for the light pictures in white, which
            // marks the beat to hit.
            default:
                colour = a | 0xFFFFFFu;
                light  = true;
                break;
        }
    }
    const auto& overlay = light ? pictures.light : pictures.color;
    m_sprite.DrawQuad(244, y, overlay[0], nullptr, colour);
    m_sprite.DrawQuad(500, y, overlay[1], nullptr, colour);
    if (additive) {
        SetAdditive(false);
    }
}

// Shared by the plain and the crazy boards. The first rows get a board whether or not they hold a
// move; moves beyond them bring a board of their own, up to ROWS in all.
void CKXBeatDisplay::DrawAllBoards(float phase, int32_t rows, bool finishReady, BoardKind kind) {
    m_bright             = 1;
    SKXBeatCurves curves = KXBeatCurves(phase);
    const int32_t alpha  = static_cast<int32_t>(255.0f * curves.pulse);
    const bool    crazy  = kind == BoardKind::Crazy;
    if (finishReady) {
        // With the finish ready the colours leave the beat and step every 100 ms, a full cycle in
        // 400 ms. The alpha above still follows the phase.
        curves.quarter = static_cast<int32_t>((Now() / 100) % 4);
    }
    std::array<bool, ROWS> drawn{};
    const int32_t          shown = std::clamp(rows, 0, ROWS);
    for (int32_t r = 0; r < shown; ++r) {
        // These rows use the plain pictures even for the crazy kind, only without the additive
        // overlay; m_crazyBoards serves the rows added in the second loop.
        DrawRowBoards(r, curves, alpha, finishReady, m_boards, !crazy);
        drawn[static_cast<size_t>(r)] = true;
    }
    // The first move fades in over half a second after it was queued.
    uint32_t colour = FULL;
    if (!m_moves.empty()) {
        // The arithmetic is unsigned, so a queue time still ahead of the clock wraps to a huge
        // value and the arrows are drawn at full strength.
        const uint32_t elapsed =
            Now() + m_clockOffset - static_cast<uint32_t>(m_moves.front().times[0]) - m_clockBase;
        if (elapsed < 500) {
            // 250 ms gives an alpha of 127. The colour goes to the arrows of all rows, not just
            // the first; the boards do not fade.
            colour = ((elapsed * 255 / 500) << 24) | 0xFFFFFFu;
        }
    }
    for (size_t r = 0; r < m_moves.size() && r < static_cast<size_t>(ROWS); ++r) {
        const int32_t row = static_cast<int32_t>(r);
        if (!drawn[r]) {
            DrawRowBoards(row, curves, alpha, finishReady, crazy ? m_crazyBoards : m_boards,
                          !crazy);
        }
        DrawArrows(m_moves[r], row, colour, kind);
    }
}

void CKXBeatDisplay::DrawBoards(float phase, int32_t rows, bool finishReady) {
    DrawAllBoards(phase, rows, finishReady, BoardKind::Plain);
}

// Below level 10 nothing is drawn and m_bright stays as it was.
void CKXBeatDisplay::DrawCrazyBoards(int32_t level, float phase, int32_t rows, bool finishReady) {
    if (level < 10) {
        return;
    }
    DrawAllBoards(phase, rows, finishReady, BoardKind::Crazy);
}

// Picks the picture of one key. A mark wins over a hard pet key, and that over a soft one; pet
// pictures are used on plain boards only. The digit must be 1..9, and for a typed key the index
// must lie within the typed move, whose times are read.
uint32_t CKXBeatDisplay::ArrowPicture(const CDanceMove& move, int32_t key, int32_t digit,
                                      bool typed, BoardKind kind) const {
    const bool     pets   = kind == BoardKind::Plain;
    const bool     marked = Bit(move.marks, key);
    const bool     hard   = pets && Bit(move.petKeys, key);
    const bool     soft   = pets && Bit(move.petMarks, key);
    const size_t   d      = static_cast<size_t>(digit);
    const size_t   m      = static_cast<size_t>(Mirror(digit));
    const uint32_t now    = Now();
    if (!typed) {
        // Each frame lasts two steps, 90 ms, and eight frames loop in 720 ms. At 400 ms the step
        // is 8 and the frame 4. The count runs from the shared clock base, so waiting arrows move
        // together.
        const size_t g = static_cast<size_t>((now - m_clockBase) / PUSH_STEP_MS % 16 / 2);
        return marked ? m_normalMarked[m][g]
               : hard ? m_petHardNormal[d]
               : soft ? m_petNormalNormal[d]
                      : m_normal[d][g];
    }
    // The time comes from the typed move, not from the move being drawn, so the same key animates
    // alike in each row it lights up.
    const uint32_t typedAt = static_cast<uint32_t>(m_typedMove.times[key]);
    const uint32_t f       = (now + m_clockOffset - typedAt - m_clockBase) / PUSH_STEP_MS;
    // The last test reads the state DrawKeyCountIcon left behind, so that icon can switch the
    // typed arrows to the eight-key pictures outside these sub modes.
    const bool     eight = m_subMode == 3 || m_subMode == 4 || m_subMode == 6 || m_subMode == 103 ||
                       m_subMode == 104 || m_subMode == 108 || m_eightKeyIconState == 1;
    // The push animation plays once, steps 0 to 6, about 315 ms after the key was typed; then the
    // hit loop takes over.
    if (f <= 6) {
        const size_t p = static_cast<size_t>(f);  // frame f + 1 of the push families
        if (eight) {
            return marked ? m_pushMarkedEight[m][p] : m_pushEight[d][p];
        }
        return marked ? m_pushMarked[m][p]
               : hard ? m_petHardPush[d][p]
               : soft ? m_petNormalPush[d][p]
                      : m_push[d][p];
    }
    // The step count is not restarted, so the hit loop is entered at step 7, frame 3. Marked keys
    // have no hit pictures of their own and are shown with the stored digit, no longer mirrored.
    const size_t g = static_cast<size_t>(f % 16 / 2);
    if (eight) {
        return m_hitEight[d][g];
    }
    return hard ? m_petHardHit[d] : soft ? m_petNormalHit[d] : m_hit[d][g];
}

// Draws the keys of a move in a centred row.
void CKXBeatDisplay::DrawArrows(const CDanceMove& move, int32_t row, uint32_t colour,
                                BoardKind kind) {
    // A count beyond the key array would read past its end, so such a move is not drawn at all.
    if (move.keyCount > static_cast<uint32_t>(KX_MOVE_KEYS)) {
        return;
    }
    const int32_t n     = static_cast<int32_t>(move.keyCount);
    const float   left  = kind == BoardKind::Crazy ? 423.0f : 387.0f;
    const float   y     = 373.0f + 52.0f * static_cast<float>(row);
    const int32_t typed = static_cast<int32_t>(
        std::min<uint32_t>(m_typedMove.keyCount, static_cast<uint32_t>(KX_MOVE_KEYS)));
    for (int32_t j = 0; j < n; ++j) {
        const int32_t stored = move.keys[j];
        // Crazy boards draw only the digits 1..9; the second group, 11..19, is drawn on plain
        // boards alone.
        const int32_t digit  = kind == BoardKind::Crazy ? (stored >= 1 && stored <= 9 ? stored : 0)
                                                        : DrawnDigit(stored);
        if (digit == 0) {
            // The key keeps its place in the row, so a gap is left rather than the later arrows
            // moving up.
            continue;
        }
        // Typed keys light up only in moves whose head matched; the other rows keep their waiting
        // arrows.
        const bool     isTyped = j < typed && move.headMatched != 0;
        const uint32_t picture = ArrowPicture(move, j, digit, isTyped, kind);
        // Arrows stand 34 apart, and half the row is taken off the left: four keys on a plain
        // board start at 387 - 68 = 319 and go on at 353, 387 and 421.
        m_sprite.DrawQuad(left - 17.0f * static_cast<float>(n) + 34.0f * static_cast<float>(j), y,
                          picture, nullptr, colour);
    }
}

// Adds four faint copies, each two pixels off 294, 354 to one side, so that their overlap reads as
// a soft glow. All four are cut at the gauge, so the glow grows from the left.
void CKXBeatDisplay::DrawGlow(uint32_t texture, float gauge, bool bright) {
    const uint32_t colour = bright ? 0x3CE6E6E6u : 0x1E808080u;
    SetAdditive(true);
    static constexpr float OFFSETS[4][2] = {{296, 354}, {292, 354}, {294, 356}, {294, 352}};
    for (const auto& at : OFFSETS) {
        DrawCut(at[0], at[1], texture, colour, gauge);
    }
    SetAdditive(false);
}

// The finish-ready picture wins over finish mode, and that over the level. The gauge matters only
// in finish mode and the fill only for the level.
void CKXBeatDisplay::DrawLevelIndicator(bool finishMode, int32_t level, float gauge,
                                        bool finishReady, float fill) {
    const bool bright = m_bright != 0;
    if (finishReady) {
        DrawScaled(294, 362, m_finishMove, Strength(), 1.2f);
        return;
    }
    if (finishMode) {
        DrawScaled(294, 354, m_freeStyle, bright ? 0x3CE6E6E6u : 0x5C808080u, 1.2f);
        DrawGlow(m_freeStyle, gauge, bright);
        return;
    }
    // A level out of range becomes 0, which shows the picture without a number.
    DrawFilled(282, m_levelPicture, 331, level >= 1 && level <= KX_MAX_LEVEL ? level : 0, fill);
}

// A picture and its number, each drawn dimmed and then filled additively from the left: the
// picture over the first three quarters of the fill, the number over the last.
void CKXBeatDisplay::DrawFilled(float x, uint32_t texture, float numberX, int32_t number,
                                float fill) {
    const bool     bright  = m_bright != 0;
    const uint32_t picture = bright ? 0x80C8C8C8u : 0x5C808080u;
    const uint32_t overlay = bright ? 0xC8808080u : 0x1E808080u;
    m_sprite.DrawQuad(x, 355, texture, nullptr, picture);
    SetAdditive(true);
    // The fill is stretched by 4/3 to complete at 0.75: a fill of 0.6 covers 0.8 of the picture
    // and none of the number, while 0.9 covers all of the picture and 0.6 of the number.
    DrawCut(x, 355, texture, overlay, std::min(fill * 4.0f / 3.0f, 1.0f));
    SetAdditive(false);
    // Without a number the last quarter of the fill changes nothing on screen.
    if (number == 0) {
        return;
    }
    const uint32_t numberPicture = m_levelNumbers[static_cast<size_t>(number)];
    m_sprite.DrawQuad(numberX, 346, numberPicture, nullptr, picture);
    SetAdditive(true);
    DrawCut(numberX, 346, numberPicture, overlay, std::max((fill - 0.75f) * 4.0f, 0.0f));
    SetAdditive(false);
}

// Shows the free-style gauge and the level together, where DrawLevelIndicator picks one. The level
// sits 20 pixels higher to make room and is drawn whole, without a fill.
void CKXBeatDisplay::DrawFreeLevelIndicator(int32_t level, float gauge, bool finishReady) {
    const bool bright = m_bright != 0;
    if (finishReady) {
        DrawScaled(294, 354, m_finishMove, Strength(), 1.2f);
        return;
    }
    DrawScaled(294, 354, m_freeStyle, bright ? 0x3CE6E6E6u : 0x5C808080u, 1.2f);
    DrawGlow(m_freeStyle, gauge, bright);
    m_sprite.DrawQuad(282, 335, m_levelPicture, nullptr, Strength());
    if (level >= 1 && level <= KX_MAX_LEVEL) {
        m_sprite.DrawQuad(331, 326, m_levelNumbers[static_cast<size_t>(level)], nullptr,
                          Strength());
    }
}

// The round borrows the level's number pictures.
void CKXBeatDisplay::DrawPetRound(int32_t round, float fill) {
    // Round 0 has no number.
    DrawFilled(262, m_petRound, 348, round >= 1 && round <= 9 ? round : 0, fill);
}

// Also decides which arrow pictures typed keys use. Kinds 0 and 1 select four keys and kinds 2 and
// 3 eight; in 1 and 3 the icon drawn, at half alpha, is that of the other mode. The state lasts
// until the next valid call.
void CKXBeatDisplay::DrawKeyCountIcon(int32_t kind) {
    switch (kind) {
        case 0:
            m_sprite.DrawQuad(546, 372, m_fourKey, nullptr, FULL);
            break;
        case 1:
            m_sprite.DrawQuad(546, 372, m_eightKey, nullptr, HALF);
            break;
        case 2:
            m_sprite.DrawQuad(546, 374, m_eightKey, nullptr, FULL);
            break;
        case 3:
            m_sprite.DrawQuad(546, 372, m_fourKey, nullptr, HALF);
            break;
        default:
            // An unknown kind leaves the earlier state alone.
            return;
    }
    m_eightKeyIconState = kind >= 2 ? 1 : 0;
}

// Kind 1 is drawn at half alpha and kind 2 in full; other values draw nothing.
void CKXBeatDisplay::DrawChance(int32_t kind) {
    if (kind == 1 || kind == 2) {
        m_sprite.DrawQuad(546, 428, m_chance, nullptr, kind == 2 ? FULL : HALF);
    }
}

void CKXBeatDisplay::DrawReady() {
    m_sprite.DrawQuad(270, 290, m_ready, nullptr, FULL);
}

void CKXBeatDisplay::DrawStart() {
    m_sprite.DrawQuad(270, 290, m_start, nullptr, FULL);
}

// Quarters 0, 1 and 2 of the bar count 3, 2, 1; the last quarter shows nothing.
void CKXBeatDisplay::DrawCount(const std::array<uint32_t, 4>& counts, float phase) {
    // Phase 0.25 is quarter 0 and shows 3, 0.5 shows 2 and 0.75 shows 1; around phase 0 nothing is
    // drawn. Slot 0 of the counts is not read.
    const int32_t q = KXBeatCurves(phase).quarter;
    if (q < 3) {
        m_sprite.DrawQuad(337, 210, counts[static_cast<size_t>(3 - q)], nullptr, FULL);
    }
}

void CKXBeatDisplay::DrawCountdown(float phase) {
    DrawCount(m_startCount, phase);
}

void CKXBeatDisplay::DrawCrazyReady() {
    m_sprite.DrawQuad(270, 226, m_crazyReady, nullptr, FULL);
}

void CKXBeatDisplay::DrawCrazyStart() {
    m_sprite.DrawQuad(270, 226, m_crazyStart, nullptr, FULL);
}

void CKXBeatDisplay::DrawCrazyCountdown(float phase) {
    DrawCount(m_crazyCount, phase);
}

void CKXBeatDisplay::DrawCrazyDanceTime() {
    m_sprite.DrawQuad(170, 10, m_crazyDanceTime, nullptr, FULL);
}
