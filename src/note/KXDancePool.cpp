/*
 * Builds the move pool in one pass from the constructor. Build files the usable step rows by key
 * count and key kind, takes the bars of play from the song, seeds the run time's generator and
 * then lets the sub-mode choose which lists to add whole and which to draw from. The pool is
 * handed pointers into m_rows, so the object has to live as long as its pool is in use. The drawn
 * rows depend on the order of the CrtRand calls, so steps and loops can't be reordered freely.
 */
#include "KXDancePool.h"

#include <algorithm>

#include "gamedata/room/RoomData.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"

namespace {

SKXPoolSetup RoomPoolSetup() {
    // Without room data the defaults stand: sub-mode 0, seed 0 and song 0.
    SKXPoolSetup setup;
    if (g_pRoomData != nullptr) {
        setup.subMode = g_pRoomData->m_beatBattleVariant;
        setup.seed    = static_cast<uint32_t>(g_pRoomData->m_beatBattleValue);
        setup.song    = g_pRoomData->m_beatBattleSong;
    }
    return setup;
}

const KxRow* RoomSong(int32_t song) {
    return g_pSongListMgr != nullptr ? FindSongByKey(song, g_pSongListMgr->GetKx().available)
                                     : nullptr;
}

}  // namespace

CKXDancePool::CKXDancePool() {
    const SKXPoolSetup setup = RoomPoolSetup();
    Build(setup, GetDomTable(static_cast<int>(DomKind::Step)), RoomSong(setup.song));
}

CKXDancePool::CKXDancePool(const SKXPoolSetup& setup, const CDomTable* steps, const KxRow* song) {
    Build(setup, steps, song);
}

CKXDancePool::~CKXDancePool() {
    // The body runs before the members are destroyed, so the pool is emptied while the rows in
    // m_rows still exist.
    KXMovePool().clear();
}

void CKXDancePool::BuildTables(const CDomTable* steps) {
    m_rows.clear();
    if (steps == nullptr) {
        return;
    }
    size_t skipped = 0;
    // All rows are copied before any pointer is taken, because a growing m_rows would move its
    // elements and leave the lists dangling.
    for (const CDomRow& row : steps->rows) {
        if (IsUsableStepRow(row)) {
            m_rows.push_back(row);
        } else {
            ++skipped;
        }
    }
    if (skipped != 0) {
        MRV_LOG_WARNING(
            "dance-move pool: %zu step rows have no key count of 1..11 or too few key "
            "digits; skipped",
            skipped);
    }
    for (const CDomRow& row : m_rows) {
        // The count indexes the arrays unchecked; IsUsableStepRow above has already dropped rows
        // outside the range.
        const size_t count = static_cast<size_t>(row.GetInt(StepField::KEY_COUNT));
        const bool   four  = row.GetInt(StepField::KEY_KIND) == KX_FOUR_KEY_KIND;
        (four ? m_fourKeyByCount : m_eightKeyByCount)[count].push_back(&row);
        m_allByCount[count].push_back(&row);
    }
}

void CKXDancePool::Build(const SKXPoolSetup& setup, const CDomTable* steps, const KxRow* song) {
    m_startBar = 10;
    m_endBar   = 80;
    BuildTables(steps);
    if (song != nullptr) {
        m_startBar = song->GetFirstBar();
        m_endBar   = song->GetLastBar();
    }
    // Seeding comes just before the first draw; another CrtRand call in between would change every
    // later pick.
    CrtSrand(setup.seed);
    // In 64 bits: the bars come from a table and may be anything.
    const int64_t span = int64_t{m_endBar} - m_startBar;
    const auto    per  = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    switch (setup.subMode) {
        case 0:
        case 100:
            AddAllLow();
            AddAll(9, true);
            break;
        case 1:
        case 101:
            AddAll(9, true);
            break;
        case 2:
        case 7:
        case 8:
        case 9:
        case 102:
        case 3:
        case 4:
        case 103:
        case 104: {
            const bool eight = setup.subMode == 3 || setup.subMode == 4 || setup.subMode == 103 ||
                               setup.subMode == 104;
            PickLow();
            // Bars 10 to 80 give span 70 and s = 55, so 55 / 2 + 1 = 28, 28 / 25 + 1 = 2, and 12
            // rows are wanted at each of levels 6 to 9. A span of 15 or less leaves only the low
            // picks.
            const int64_t s = span - 15;
            if (s > 0) {
                DrawUnused(9, per(6 * ((s / 2 + 1) / 25 + 1)), eight);
            }
            break;
        }
        case 5:
        case 107:
        case 6:
        case 108: {
            const bool eight = setup.subMode == 6 || setup.subMode == 108;
            // Span 70 gives 36 / 26 = 1, so 8 rows are wanted at each of levels 6 to 11.
            DrawUnused(11, per(4 * ((span / 2 + 1) / 26) + 4), eight);
            break;
        }
        default:
            break;
    }
}

void CKXDancePool::AddAllLow() {
    for (int32_t level = 1; level <= 5; ++level) {
        for (const CDomRow* row : m_fourKeyByCount[static_cast<size_t>(level)]) {
            KXMovePool().push_back(row);
        }
    }
}

void CKXDancePool::AddAll(int32_t top, bool all) {
    if (top < 6) {
        return;
    }
    for (int32_t level = 6; level <= std::min(top, KX_MAX_LEVEL); ++level) {
        const RowList& list = (all ? m_allByCount : m_fourKeyByCount)[static_cast<size_t>(level)];
        for (const CDomRow* row : list) {
            KXMovePool().push_back(row);
        }
    }
}

void CKXDancePool::PickLow() {
    for (int32_t k = 1; k <= 5; ++k) {
        // The level is also the number wanted, so at most 1 + 2 + 3 + 4 + 5 = 15 rows come from
        // here.
        PickRows(m_fourKeyByCount[static_cast<size_t>(k)], k, true);
    }
}

void CKXDancePool::DrawUnused(int32_t top, int32_t per, bool eightKeys) {
    if (top < 6) {
        return;
    }
    for (int32_t level = 6; level <= std::min(top, KX_MAX_LEVEL); ++level) {
        const RowList& list =
            (eightKeys ? m_eightKeyByCount : m_fourKeyByCount)[static_cast<size_t>(level)];
        PickRows(list, per, false);
    }
}

void CKXDancePool::PickRows(const RowList& list, int32_t wanted, bool drawEqual) {
    if (list.empty() || wanted <= 0) {
        return;
    }
    const size_t want = static_cast<size_t>(wanted);
    // Taking a list whole uses no random numbers. With drawEqual a list of exactly the wanted size
    // is still drawn, which shuffles it and moves the generator on.
    if (list.size() < want || (!drawEqual && list.size() == want)) {
        for (const CDomRow* row : list) {
            KXMovePool().push_back(row);
        }
        return;
    }
    std::vector<uint8_t> taken(list.size(), 0);
    for (size_t i = 0; i < want; ++i) {
        int32_t index = CrtRand() % static_cast<int32_t>(list.size());
        if (taken[static_cast<size_t>(index)] != 0) {
            index = RedrawIndex(taken);
        }
        taken[static_cast<size_t>(index)] = 1;
        KXMovePool().push_back(list[static_cast<size_t>(index)]);
    }
}

// Needs at least one free index to end; PickRows ensures it, as it never draws more rows than the
// list holds.
int32_t CKXDancePool::RedrawIndex(const std::vector<uint8_t>& taken) const {
    int32_t index = 0;
    do {
        index = CrtRand() % static_cast<int32_t>(taken.size());
    } while (taken[static_cast<size_t>(index)] != 0);
    return index;
}
