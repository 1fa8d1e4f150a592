// Move-up: the board stands still over two measures around a marker measure (the marker is the
// event three quarters into the measure's channel-8 package) instead of scrolling; a judge line
// climbs it while the play passes the marker, and a panel of the six keys sits under the field.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "2DControl/CtlSprite.h"
#include "note/NewNote.h"
#include "system/TextureMgr.h"

namespace {

// Stands for "no reference height" in calls to DrawNoteImage. The drawing code tests for it by
// equality, so it must stay the same number as the matching constants in the row and sprite code.
constexpr int32_t  MOVEUP_ROW_NO_REFERENCE = -10000;
constexpr uint32_t MOVEUP_FRAME_MS         = 200;
constexpr uint32_t MOVEUP_BLINK_MS         = 300;
constexpr int32_t  MOVEUP_MARKER_CHANNEL   = 8;
constexpr int32_t  MOVEUP_KEYS             = 6;
constexpr float    MOVEUP_PANEL_Y          = 557;
constexpr int32_t  MOVEUP_KEY_X[MOVEUP_KEYS] = {276, 313, 348, 383, 418, 453};
// The strip between the keys: which of its three pictures stands where.
constexpr struct {
    int32_t picture, x;
} MOVEUP_STRIP_AT[] = {{0, 308}, {0, 448}, {1, 343}, {1, 413}, {2, 378}};

// Rounds down for ticks before the chart too, where plain division would round towards zero: with
// 192 ticks to a measure, tick -1 and tick -192 both give measure -1, and tick -193 gives -2.
int32_t FloorMeasure(int32_t tick) {
    return tick >= 0 ? tick / NOTE_TICKS_PER_MEASURE
                     : -((-tick + NOTE_TICKS_PER_MEASURE - 1) / NOTE_TICKS_PER_MEASURE);
}

}  // namespace

void CNewNote::LoadMoveUpTextures() {
    if (g_pTextureMgr == nullptr) {
        return;
    }
    char name[64];
    for (int32_t key = 0; key < MOVEUP_KEYS; ++key) {
        for (int32_t state = 0; state < 2; ++state) {
            std::snprintf(name, sizeof name, "MoveUp_1\\Key_%d_%d.png", key, state);
            // Released and held pictures alternate, so key 4 takes entries 8 and 9. DrawMoveUpKeys
            // computes the same index.
            m_moveUpKeys[static_cast<size_t>(2 * key + state)] = g_pTextureMgr->Load(name);
        }
    }
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "MoveUp_1\\Key%d.png", i);
        m_moveUpStrip[static_cast<size_t>(i)] = g_pTextureMgr->Load(name);
    }
    for (int32_t level = 1; level <= 3; ++level) {
        for (int32_t frame = 0; frame < 2; ++frame) {
            std::snprintf(name, sizeof name, "MoveUp_1\\level%d%d.png", level, frame);
            m_moveUpLevels[static_cast<size_t>(2 * (level - 1) + frame)] = g_pTextureMgr->Load(name);
        }
    }
    m_moveUpJudgeLine = g_pTextureMgr->Load("MoveUp_1\\MoveUpJudgeLine.png");
}

// Besides drawing the notes, this decides what the other two move-up methods show: m_moveUpBoard
// opens the key panel, and m_moveUpMarkerOn with m_moveUpMarkerY places the judge line. They use
// the values left by the latest call.
void CNewNote::DrawMoveUpRows() {
    const uint32_t now = NowMs();
    if (now - m_noteFrameStamp >= MOVEUP_FRAME_MS) {
        m_noteFrameStamp = now;
        m_noteFrame      = (m_noteFrame + 1) & 3;
    }
    const auto p = static_cast<int32_t>(m_position);
    int32_t    S = FloorMeasure(p) * NOTE_TICKS_PER_MEASURE;
    // Two measures plus one tick, so that the loop below also reaches the first tick of the
    // measure after them. With p = 200, S is 192 and the rows run from tick 576 down to 192.
    int32_t    E = S + 385;
    if (E < 0 || S >= m_endTick) {
        return;
    }
    m_displayedMeasure = FloorMeasure(S);
    m_moveUpBoard      = 0;
    m_moveUpMarkerOn   = 0;
    const auto hasMarker = [this](int32_t measure) {
        const CNotePackage* const package = GetPackage(measure, MOVEUP_MARKER_CHANNEL);
        if (package == nullptr || package->count <= 0) {
            return false;
        }
        // For a positive count the index stays below the count: 4 events give index 3, and a
        // single event gives index 0.
        return package->events[(3 * package->count) / 4] != 0;
    };
    const int32_t current    = m_displayedMeasure;
    const bool    markerHere = hasMarker(current);
    const bool    markerNext = current + 1 < GetMeasureCount() + 1 && hasMarker(current + 1);
    if (!markerHere && !markerNext) {
        return;
    }
    m_moveUpBoard = 1;
    // The first half of the measure before a marker measure shows the panel, not the notes.
    if (markerNext && p - S < NOTE_TICKS_PER_MEASURE / 2) {
        return;
    }
    // Moves the window back so that it starts one measure before the marker measure, as it already
    // does while the play is in that earlier measure. With the marker in measure 5 the window
    // starts at tick 768 in both cases, so the notes don't jump at the measure change.
    if (markerHere) {
        S -= NOTE_TICKS_PER_MEASURE;
        E -= NOTE_TICKS_PER_MEASURE;
    }
    if (p - S > 144 && p - S < 356) {
        m_moveUpMarkerOn = 1;
        // One pixel up per tick: 508 when the line appears at p - S = 145, 317 at the marker (p -
        // S = 336), and 298 at the last tick shown.
        m_moveUpMarkerY  = static_cast<float>(S - p + 192) + 461.0f;
    }
    E = std::min(E, m_endTick);
    const int32_t h = m_judgementLineY;
    for (int32_t tick = E - 1; tick >= S && tick >= 0; --tick) {
        // E cancels out, leaving S + 628 - tick. The row therefore depends neither on the play
        // position, which is why the board stands still, nor on E being cut at the end of the
        // chart.
        const int32_t y       = S - E + 629 + (E - 1 - tick);
        const int32_t measure = tick / NOTE_TICKS_PER_MEASURE;
        const int32_t t       = tick % NOTE_TICKS_PER_MEASURE;
        for (int32_t c = 2; c <= m_lastLaneChannel && c - 2 < NOTE_LANES; ++c) {
            const int32_t             lane    = c - 2;
            const CNotePackage* const package = GetPackage(measure, c);
            if (package == nullptr || package->count <= 0) {
                continue;
            }
            // Becomes 0 for more events than ticks in a measure; the next test then skips the
            // package before the modulo can divide by zero.
            const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
            if (step <= 0 || t % step != 0) {
                continue;
            }
            const int32_t i = t / step;
            // The index can reach the count when the count doesn't divide the measure: 5 events
            // give a step of 38, and tick 190 would ask for event 5.
            if (i >= package->count || package->events[i] == 0) {
                continue;
            }
            // The lane copy holds what became of the note: 1 and 2 draw it grey, and from 3 on it
            // is gone. Without a copy the note counts as still open.
            const CNotePackage* const copy  = GetLaneCopy(measure, lane);
            const uint32_t            state = copy != nullptr && i < copy->count ? copy->events[i] : 0;
            // Judged notes leave; the marker itself is no note to press.
            if (state >= 3 || (t == 144 && lane == 6)) {
                continue;
            }
            const int32_t image = m_noteFrame + (lane == 1 || lane == 4 ? 4 : 0);
            DevRect       rect;
            GetNoteImageRect(image, rect);
            m_laneY[static_cast<size_t>(lane)] = h - y;
            DrawNoteImage(image, m_laneX[static_cast<size_t>(lane)], h - y, &rect,
                          state == 1 || state == 2 ? 0 : 1, 0xFFFFFFFFu, MOVEUP_ROW_NO_REFERENCE);
        }
    }
}

// Takes the place of the receptors in key mode 3, where DrawReceptors calls it.
void CNewNote::DrawMoveUpJudgeLine() {
    const uint32_t now = NowMs();
    if (m_moveUpMarkerOn != 0 && m_fieldSprite != nullptr && g_pTextureMgr != nullptr) {
        const float y = m_moveUpMarkerY;
        if (m_moveUpJudgeLine != 0) {
            const auto    w = static_cast<int32_t>(g_pTextureMgr->GetImageWidth(m_moveUpJudgeLine));
            // The picture is cut so that its lower edge stays at 557, the top of the key panel,
            // while the upper edge climbs: for y = 317 it covers 190 pixels from 367 down.
            const DevRect rect{0, 0, w, 507 - static_cast<int32_t>(y)};
            m_fieldSprite->DrawQuad(275, y + 50, m_moveUpJudgeLine, &rect, 0xFFFFFFFFu);
        }
        const size_t entry = static_cast<size_t>(17 + m_receptorToggle);
        if (entry < m_idleImages.size() && m_idleImages[entry] != 0) {
            const uint32_t texture = m_idleImages[entry];
            const DevRect  rect{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
                               static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
            m_fieldSprite->DrawQuad(275, y, texture, &rect, 0xFFFFFFFFu);
        }
    }
    // Three idle frames here, where the other boards blink between two.
    if (now - m_receptorStamp >= MOVEUP_BLINK_MS) {
        m_receptorStamp  = now;
        m_receptorToggle = (m_receptorToggle + 1) % 3;
    }
}

void CNewNote::DrawMoveUpKeys() {
    if (m_moveUpBoard == 0 || m_fieldSprite == nullptr || g_pTextureMgr == nullptr) {
        return;
    }
    const auto draw = [this](uint32_t texture, float x, float y) {
        if (texture == 0) {
            return;
        }
        const DevRect rect{0, 0, static_cast<int32_t>(g_pTextureMgr->GetImageWidth(texture)),
                           static_cast<int32_t>(g_pTextureMgr->GetImageHeight(texture))};
        m_fieldSprite->DrawQuad(x, y, texture, &rect, 0xFFFFFFFFu);
    };
    for (int32_t key = 0; key < MOVEUP_KEYS; ++key) {
        const int32_t state = m_laneHeldFlags[static_cast<size_t>(key)] != 0 ? 1 : 0;
        draw(m_moveUpKeys[static_cast<size_t>(2 * key + state)],
             static_cast<float>(MOVEUP_KEY_X[key]), MOVEUP_PANEL_Y);
    }
    for (const auto& at : MOVEUP_STRIP_AT) {
        draw(m_moveUpStrip[static_cast<size_t>(at.picture)], static_cast<float>(at.x), MOVEUP_PANEL_Y);
    }
    if (m_moveUpLevel >= 1 && m_moveUpLevel <= 3) {
        // The level picture changes every 250 ms by the clock alone, so it needs no stamp of its
        // own.
        const int32_t frame = NowMs() % 500 < 250 ? 1 : 0;
        draw(m_moveUpLevels[static_cast<size_t>(2 * (m_moveUpLevel - 1) + frame)], 488, 335);
    }
}
