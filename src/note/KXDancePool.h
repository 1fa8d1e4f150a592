#pragma once

// The dance moves a beat-battle song may ask for. Before the song every client of the room
// sorts the step table's rows by key count and key kind and fills the process-wide move pool
// (KXMovePool) by the room's sub-mode, drawing with the run time's generator seeded from the
// room's seed, so that all clients draw the same pool. Destroying the pool object empties it.

#include <array>
#include <cstdint>
#include <vector>

#include "KXMove.h"

struct KxRow;

struct SKXPoolSetup {
    uint8_t  subMode = 0;
    uint32_t seed    = 0;
    int32_t  song    = 0;  // the beat-battle music number
};

class CKXDancePool {
public:
    // The room's sub-mode, seed and song; the process's step table and beat-battle song list.
    CKXDancePool();
    // `song` gives the bars of play (10 to 80 without one).
    CKXDancePool(const SKXPoolSetup& setup, const CDomTable* steps, const KxRow* song);
    ~CKXDancePool();
    CKXDancePool(const CKXDancePool&)            = delete;
    CKXDancePool& operator=(const CKXDancePool&) = delete;

    int32_t GetStartBar() const { return m_startBar; }
    int32_t GetEndBar() const { return m_endBar; }

    void AddAllLow();
    void AddAll(int32_t top, bool all);
    void PickLow();
    void DrawUnused(int32_t top, int32_t per, bool eightKeys);

private:
    using RowList = std::vector<const CDomRow*>;

    void Build(const SKXPoolSetup& setup, const CDomTable* steps, const KxRow* song);
    void BuildTables(const CDomTable* steps);
    // `wanted` distinct rows of `list` in the order drawn, or all of them in filing order when
    // the list is shorter (or, without drawEqual, no longer).
    void PickRows(const RowList& list, int32_t wanted, bool drawEqual);
    // Draws again until the index is not taken at this level.
    int32_t RedrawIndex(const std::vector<uint8_t>& taken) const;

    std::vector<CDomRow>                m_rows;
    int32_t                             m_startBar = 10;
    int32_t                             m_endBar   = 80;
    std::array<RowList, KX_LEVEL_LISTS> m_fourKeyByCount;
    std::array<RowList, KX_LEVEL_LISTS> m_eightKeyByCount;
    std::array<RowList, KX_LEVEL_LISTS> m_allByCount;
};
