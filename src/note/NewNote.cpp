/*
 * Keeps a chart's note packages in a flat table with one slot per measure and channel, beside a
 * second table of lane copies, and rearranges the lanes. AllocateTables has to size both tables
 * before StorePackage fills them; the shuffles then swap slots, and RebuildLaneCopy brings the
 * second table back in step. Lane n is channel n + 2 throughout. The shuffles and permutations
 * depend on the room inputs and on the order of CrtRand calls, so SetRoomInputs comes first and
 * draws must not be added or moved.
 */
#include "NewNote.h"

#include <algorithm>
#include <cstring>

#include "platform/CrtRand.h"
#include "platform/MtRandom.h"

// Lane channels start at 2, so a result of 8 means seven lanes, 7 means six, 5 means four and 2 a
// single one.
uint8_t LastLaneChannelForKeyMode(uint8_t keyMode) {
    switch (keyMode) {
        case 3:
        case 6:
            return 8;
        case 4:
            return 2;
        case 5:
            return 7;
        default:
            return 5;
    }
}

CNewNote::CNewNote()
    : m_mtRandom(&GetMtRandom()), m_noteRecords(NOTE_MAX_NOTES), m_noteTimes(NOTE_TIME_RECORDS) {
    for (int i = 0; i < NOTE_LANES; ++i) {
        m_lanePermutation[i] = static_cast<uint16_t>(i);
    }
    m_longNotes.reserve(100);
    m_effectLayer.SetRandom(m_mtRandom);
    m_effectLayer.m_onItemGain.Add(NewDelegate(this, &CNewNote::OnItemGainDone));
    ResetPlayState();
}

// The owner releases the key sounds through ReleaseChart before it deletes the engine.
CNewNote::~CNewNote() = default;

void CNewNote::SetRoomInputs(const SNoteRoomInputs& inputs) {
    m_room            = inputs;
    m_lastLaneChannel = LastLaneChannelForKeyMode(inputs.keyMode);
    SEffectLayerRoom layer;
    layer.keyMode       = inputs.keyMode;
    layer.teamMode      = inputs.teamMode;
    layer.subKind       = inputs.subKind;
    layer.boardStyle    = inputs.boardStyle;
    layer.showTime      = inputs.showTime;
    layer.channelKind   = inputs.channelKind;
    layer.noteDirection = inputs.noteDirection;
    layer.padPosition   = inputs.padPosition;
    m_effectLayer.SetRoom(layer);
    ApplyRoomLayout();
}

void CNewNote::SetContainerHeaders(const uint8_t* chartHeader, const uint8_t* bankHeader) {
    m_chartContainerHeader = chartHeader;
    m_bankContainerHeader  = bankHeader;
}

// A level outside 0 to CHART_LEVELS - 1 gives 0, here and in the two getters below.
int32_t CNewNote::GetNoteCount() const {
    return m_level >= 0 && m_level < CHART_LEVELS ? m_header.noteCount[m_level] : 0;
}

int32_t CNewNote::GetMeasureCount() const {
    return m_level >= 0 && m_level < CHART_LEVELS ? m_header.measureCount[m_level] : 0;
}

int32_t CNewNote::GetSongTime() const {
    return m_level >= 0 && m_level < CHART_LEVELS ? m_header.songTime[m_level] : 0;
}

// Measure m_measures itself is valid, as the tables hold one row more than the count. The test for
// an empty table is needed because after ResetChart measure 0 would still pass the range check.
// Null also stands for a slot without a package.
CNotePackage* CNewNote::GetPackage(int32_t measure, int32_t channel) const {
    if (measure < 0 || measure > m_measures || channel < 0 || channel >= NOTE_CHANNELS ||
        m_packages.empty()) {
        return nullptr;
    }
    return m_packages[static_cast<size_t>(measure * NOTE_CHANNELS + channel)];
}

CNotePackage* CNewNote::GetPackageAt(int32_t slot) const {
    return slot >= 0 && slot < GetSlotCount() ? m_packages[static_cast<size_t>(slot)] : nullptr;
}

CNotePackage* CNewNote::GetLaneCopy(int32_t measure, int32_t lane) const {
    if (measure < 0 || measure > m_measures || lane < 0 || lane >= NOTE_LANES ||
        m_laneCopies.empty()) {
        return nullptr;
    }
    return m_laneCopies[static_cast<size_t>(measure * NOTE_LANES + lane)];
}

// The tables are emptied before the pool is cleared, so that they hold no pointers into it. Sounds
// are released both in the engine's own bank and in the outer sink, when one is set.
void CNewNote::ReleaseChart() {
    m_delayedSounds.clear();
    for (auto& pending : m_pending) {
        pending.clear();
    }
    m_longNotes.clear();
    ResetChart();
    m_pool.Clear();
    m_keySoundBank.ReleaseKeySounds();
    if (m_keySoundSink != nullptr) {
        m_keySoundSink->ReleaseKeySounds();
    }
}

void CNewNote::ResetChart() {
    m_packages.clear();
    m_laneCopies.clear();
    m_pool.Reset();
    m_measures       = 0;
    m_endTick        = 0;
    m_highestChannel = 0;
    m_nextNoteIndex  = 0;
    m_firstLaneSound.fill(0);
    m_heldLanes.fill(0);
    // The records and times are overwritten in place, so both vectors keep the size the
    // constructor gave them.
    std::fill(m_noteRecords.begin(), m_noteRecords.end(), NoteRecord{});
    std::fill(m_noteTimes.begin(), m_noteTimes.end(), SNoteTime{});
    for (auto& slots : m_markSlots) {
        slots.clear();
    }
    m_reverseNotes.clear();
    m_reverseCount = 0;
    m_tickTable.clear();
}

// For 4 measures there are 5 rows, numbered 0 to 4, and m_endTick is the end of the fifth. Every
// slot starts as null, so packages have to be stored again afterwards.
void CNewNote::AllocateTables(int32_t measures) {
    m_measures = measures;
    m_endTick  = (measures + 1) * NOTE_TICKS_PER_MEASURE;
    m_packages.assign(static_cast<size_t>((measures + 1) * NOTE_CHANNELS), nullptr);
    m_laneCopies.assign(static_cast<size_t>((measures + 1) * NOTE_LANES), nullptr);
}

// The test for a nonzero word tells an empty place from a note of kind 0. Only the upper bound of
// `j` is checked, so it must not be negative.
bool CNewNote::IsPlainNote(const CNotePackage* package, int32_t j) const {
    return package != nullptr && IsLaneChannel(package->channel) && j < package->count &&
           package->events[j] != 0 && NoteEventKind(package->events[j]) == 0;
}

int32_t CNewNote::FirstPlainNote(const CNotePackage* package) const {
    if (package == nullptr || !IsLaneChannel(package->channel)) {
        return -1;
    }
    for (int32_t j = 0; j < package->count; ++j) {
        if (IsPlainNote(package, j)) {
            return j;
        }
    }
    return -1;
}

// Hands out running numbers below NOTE_MAX_NOTES, the size of m_noteRecords. When they run out the
// package is left unchanged.
bool CNewNote::TakeNoteIndex(CNotePackage& package, int32_t j) {
    if (m_nextNoteIndex >= NOTE_MAX_NOTES) {
        return false;
    }
    package.noteIndex[j] = m_nextNoteIndex++;
    return true;
}

// The package's measure and channel must lie within the allocated tables; they are not checked
// here. A package already in the slot is replaced.
void CNewNote::StorePackage(CNotePackage* package, bool makeLaneCopy) {
    const auto slot    = static_cast<size_t>(package->measure * NOTE_CHANNELS + package->channel);
    m_packages[slot]   = package;
    m_highestChannel   = std::max<int32_t>(m_highestChannel, package->channel);
    const int32_t lane = package->channel - 2;
    if (!makeLaneCopy || lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    // Has to follow the store above, because the rebuild reads the package back from its slot.
    RebuildLaneCopy(package->measure, lane);
    // Zero means that no sound has been found yet, so the lane keeps the first nonzero word in the
    // order of storing, which need not be the earliest measure.
    if (m_firstLaneSound[lane] == 0) {
        for (const uint32_t word : package->Events()) {
            if (word != 0) {
                m_firstLaneSound[lane] = word;
                break;
            }
        }
    }
}

void CNewNote::RebuildLaneCopy(int32_t measure, int32_t lane) {
    const CNotePackage* package =
        m_packages[static_cast<size_t>(measure * NOTE_CHANNELS + lane + 2)];
    CNotePackage*& copy = m_laneCopies[static_cast<size_t>(measure * NOTE_LANES + lane)];
    if (package == nullptr) {
        copy = nullptr;
        return;
    }
    // An existing copy is resized and used again; the pool is asked only when the slot has none.
    if (copy == nullptr) {
        copy = m_pool.NewPackage();
    }
    copy->Resize(m_pool, measure, static_cast<uint16_t>(lane), package->count);
}

// With seven lanes, `k % 7` walks the lanes in turn, so 21 swaps visit each one three times.
// Otherwise `swaps` is ignored: four draws mix lanes 0 to 3 and the others keep their places.
void CNewNote::DrawRandomPermutation(std::array<uint16_t, NOTE_LANES>& permutation, bool sevenLanes,
                                     int swaps) const {
    for (int i = 0; i < NOTE_LANES; ++i) {
        permutation[i] = static_cast<uint16_t>(i);
    }
    if (sevenLanes) {
        for (int k = 0; k < swaps; ++k) {
            std::swap(permutation[CrtRand() % 7], permutation[k % 7]);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            std::swap(permutation[i], permutation[CrtRand() % 4]);
        }
    }
}

// Starts from the identity, which stays for words not handled below, including the per-measure
// option in key music.
void CNewNote::ChooseLanePermutation(bool keyMusic, LoadRules rules, uint32_t word) {
    for (int i = 0; i < NOTE_LANES; ++i) {
        m_lanePermutation[i] = static_cast<uint16_t>(i);
    }
    const bool sevenLanes = keyMusic || rules == LoadRules::Tutorial || m_room.keyMode == 6;
    if (word == LANE_OPTION_MIRROR) {
        for (int i = 0; i < NOTE_LANES; ++i) {
            const bool reversed  = sevenLanes || i < 4;
            // With seven lanes, lane 1 becomes 5. With four, lane 1 becomes 2, and lanes from 4 up
            // stay put.
            m_lanePermutation[i] = static_cast<uint16_t>(!reversed    ? i
                                                         : sevenLanes ? 6 - i
                                                                      : 3 - i);
        }
    } else if (word == LANE_OPTION_RANDOM || (!keyMusic && word == LANE_OPTION_PER_MEASURE)) {
        if (rules == LoadRules::Server) {
            // Seeding with the player's seed makes the draw repeatable; under other rules it
            // continues from the current random state.
            CrtSrand(static_cast<uint32_t>(m_room.playerSeed));
        }
        DrawRandomPermutation(m_lanePermutation, sevenLanes, 21);
    }
}

void CNewNote::ShuffleLanes(int32_t firstMeasure, int32_t lastMeasure) {
    for (int t = 0; t < 7; ++t) {
        // Both draws come before the range test, so an empty range uses up as many random numbers
        // as a full one. One pair serves the whole range, which keeps a long note that crosses
        // measures in one lane.
        const int32_t a = CrtRand() % 6;
        const int32_t b = CrtRand() % 6;
        if (lastMeasure < firstMeasure) {
            continue;
        }
        const int32_t first = std::max(firstMeasure, 0);
        const int32_t last  = std::min(lastMeasure, m_measures);
        for (int32_t m = first; m <= last && !m_packages.empty(); ++m) {
            SwapChannels(m * NOTE_CHANNELS + a + 2, m * NOTE_CHANNELS + b + 2);
        }
    }
}

void CNewNote::SwapChannels(int32_t slotA, int32_t slotB) {
    if (slotA == slotB || slotA < 0 || slotB < 0 || slotA >= GetSlotCount() ||
        slotB >= GetSlotCount()) {
        return;
    }
    std::swap(m_packages[static_cast<size_t>(slotA)], m_packages[static_cast<size_t>(slotB)]);
    // A package carries its own channel number, so after the swap both that number and the lane
    // copies have to be brought in line with the new slots.
    for (const int32_t slot : {slotA, slotB}) {
        const int32_t measure = slot / NOTE_CHANNELS;
        const int32_t channel = slot % NOTE_CHANNELS;
        if (CNotePackage* package = m_packages[static_cast<size_t>(slot)]) {
            package->channel = static_cast<uint16_t>(channel);
        }
        if (channel >= 2 && channel < 2 + NOTE_LANES) {
            RebuildLaneCopy(measure, channel - 2);
        }
    }
}

// The last start or end in the package decides: a long note that both starts and ends here leaves
// the lane free.
void CNewNote::TrackHeldLanes(int32_t firstEvent, const CNotePackage& package) {
    const int32_t lane = package.channel - 2;
    if (lane < 0 || lane >= NOTE_LANES) {
        return;
    }
    for (int32_t j = std::max(firstEvent, 0); j < package.count; ++j) {
        const uint32_t kind = NoteEventKind(package.events[j]);
        if (kind == NOTE_KIND_LONG_START) {
            m_heldLanes[lane] = 1;
        } else if (kind == NOTE_KIND_LONG_END) {
            m_heldLanes[lane] = 0;
        }
    }
}

// Gathers measures into groups that end where no lane is held, and shuffles each group as one. If
// a long note starts in measure 2 and ends in measure 4, measures 0 and 1 are shuffled singly and
// 2 to 4 together, provided more measures follow. Measure m_measures is never shuffled, nor is a
// group still held when it is reached.
void CNewNote::ShuffleLanesPerMeasure() {
    m_heldLanes.fill(0);
    CrtSrand(static_cast<uint32_t>(m_room.playerSeed));
    int32_t start = 0;
    for (int32_t m = 0; m <= m_measures && !m_packages.empty(); ++m) {
        // Held lanes are read before the measure is shuffled, so the flags refer to the original
        // channels. They stay valid because a group is shuffled only when all of them are clear.
        for (int32_t channel = 2; channel < 2 + NOTE_LANES; ++channel) {
            if (const CNotePackage* package = GetPackage(m, channel)) {
                TrackHeldLanes(0, *package);
            }
        }
        const bool held =
            std::any_of(m_heldLanes.begin(), m_heldLanes.end(), [](uint8_t h) { return h != 0; });
        if (m < m_measures && !held) {
            ShuffleLanes(start, m);
            start = m + 1;
        }
    }
}
