// The notes a room draws at random to carry bubbles, items, pet marks, reverse arrows, marks and
// the bonus, and the per-measure lane shuffle of dance charts. Every retry loop has a bound: a
// chart with too few fitting notes ends its pass instead of spinning.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NewNote.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"

namespace {

constexpr int32_t ITEM_BLOCK_SLOTS  = 8 * NOTE_CHANNELS;  // eight measures
constexpr int32_t PICK_TRIES        = 1 << 20;  // before a pick falls back to a plain scan
constexpr int32_t PICK_CHECK_EVERY  = 4096;     // failed tries between checks for any fit
// Random draws for a bubble kind before the search steps through the kinds in turn.
constexpr int32_t BUBBLE_KIND_DRAWS = 4096;
constexpr int32_t PET_NOTES_MAX     = 65535;

// Keeps the low 32 bits of a 64-bit product, so 4294967298 becomes 2. Multiplying in 32 bits
// directly would be undefined on overflow.
int32_t Wrapped(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The ticks of a measure at which any of the packages has an event, in order.
int32_t EventTicks(CNotePackage* const* packages, int32_t count, int32_t* ticks) {
    // Marking first and collecting afterwards gives each tick once, in rising order, even when
    // several lanes share it. The caller's array needs room for NOTE_TICKS_PER_MEASURE entries.
    bool marked[NOTE_TICKS_PER_MEASURE] = {};
    for (int32_t i = 0; i < count; ++i) {
        const CNotePackage* package = packages[i];
        for (int32_t j = 0; package != nullptr && j < package->count; ++j) {
            if (package->events[j] != 0) {
                marked[package->EventTick(j)] = true;
            }
        }
    }
    int32_t found = 0;
    for (int32_t tick = 0; tick < NOTE_TICKS_PER_MEASURE; ++tick) {
        if (marked[tick]) {
            ticks[found++] = tick;
        }
    }
    return found;
}

}  // namespace

// Gives a bubble to every sixth, twelfth or twenty-fourth plain note, depending on the level. The
// seed is m_randomSeed, so the same seed and chart lead to the same bubbles.
void CNewNote::DrawBubbleNotes() {
    static constexpr int32_t SPACING[CHART_LEVELS] = {6, 12, 24};
    const int32_t            a                     = SPACING[m_level];
    // With 240 notes at level 0 this is 240 / 6 / 4 = 10, so each tenth bubble is of kind 4.
    const int32_t period = (m_header.noteCount[m_level] / a) / 4;  // 0 or less: no kind 4
    CrtSrand(static_cast<uint32_t>(m_randomSeed));
    const int32_t start    = CrtRand() % a;
    int32_t       counted  = 0;
    int32_t       bubble   = 0;
    int32_t       given[4] = {};
    for (int32_t m = 0; m <= m_measures; ++m) {
        for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
            CNotePackage* package = GetPackage(m, channel);
            for (int32_t j = 0; package != nullptr && j < package->count; ++j) {
                // The counter sits behind the plain-note test, so other events do not advance it.
                // With a = 6 and start = 2, plain notes 2, 8, 14 and so on are taken.
                if (!IsPlainNote(package, j) || ++counted % a != start) {
                    continue;
                }
                ++bubble;
                // Drawn even when the bubble turns out to be of kind 4, so the random sequence
                // moves on for every bubble.
                const int32_t r    = CrtRand();
                int32_t       kind = 4;
                if (period <= 0 || bubble % period != 0) {
                    const int32_t least = std::min({given[1], given[2], given[3]});
                    kind                = r % 3 + 1;
                    // Redraws until the kind is one of those given least, which keeps kinds 1 to 3
                    // within one of each other. With counts 1, 0, 1 only kind 2 ends the loop.
                    // After BUBBLE_KIND_DRAWS draws it steps 1, 2, 3, 1, and so reaches the least
                    // within a few steps.
                    for (int32_t draw = 0; given[kind] != least; ++draw) {
                        kind = draw < BUBBLE_KIND_DRAWS ? CrtRand() % 3 + 1 : kind % 3 + 1;
                    }
                    ++given[kind];
                }
                package->special[j] = kind;
                m_noteRecords[static_cast<size_t>(package->noteIndex[j])][NOTE_RECORD_BUBBLE] =
                    static_cast<uint8_t>(kind);
            }
        }
    }
}

// Places at most one item in each block of eight measures, numbered from 1 by block. Seeding from
// the clock makes the places differ between loads.
void CNewNote::DrawItemNotes() {
    CrtSrand(ClockNowMs());
    const int32_t slots = GetSlotCount();
    for (int32_t b = 0; b < m_room.itemNoteCount; ++b) {
        const int32_t first = ITEM_BLOCK_SLOTS * b;
        const int32_t last  = std::min(first + ITEM_BLOCK_SLOTS, slots);
        int32_t       found = -1;
        // Finds the first slot with a plain note before any random try. It proves that the block
        // has one and serves as the fallback; a block without one, or past the end of the chart,
        // gets no item.
        for (int32_t slot = first; slot < last && found < 0; ++slot) {
            if (FirstPlainNote(GetPackageAt(slot)) >= 0) {
                found = slot;
            }
        }
        if (found < 0) {
            continue;
        }
        for (int32_t tries = 0; tries < PICK_TRIES; ++tries) {
            const int32_t slot = first + CrtRand() % ITEM_BLOCK_SLOTS;
            if (FirstPlainNote(GetPackageAt(slot)) >= 0) {
                found = slot;
                break;
            }
        }
        CNotePackage* package                     = GetPackageAt(found);
        package->special[FirstPlainNote(package)] = b + 1;
    }
}

// Unlike items, pet notes are drawn from the whole chart. The first fitting slot is looked up once
// and stays the fallback for each number whose random tries all fail.
void CNewNote::DrawPetNotes() {
    CrtSrand(ClockNowMs());
    const int32_t slots = GetSlotCount();
    int32_t       any   = -1;
    for (int32_t slot = 0; slot < slots && any < 0; ++slot) {
        if (FirstPlainNote(GetPackageAt(slot)) >= 0) {
            any = slot;
        }
    }
    // Leaving here also keeps the modulus by slots below from dividing by zero.
    if (any < 0 || slots == 0) {
        return;
    }
    const int32_t count = std::min(m_room.petNoteCount, PET_NOTES_MAX);
    for (int32_t k = 1; k <= count; ++k) {
        int32_t found = any;
        for (int32_t tries = 0; tries < PICK_TRIES; ++tries) {
            const int32_t slot = CrtRand() % slots;
            if (FirstPlainNote(GetPackageAt(slot)) >= 0) {
                found = slot;
                break;
            }
        }
        CNotePackage* package                     = GetPackageAt(found);
        package->special[FirstPlainNote(package)] = k;
    }
}

// Walks the chart tick by tick, stores a row of lane values for each tick with events, and
// collects the plain notes whose chord allows a reverse arrow. Up to m_reverseCount of them are
// then drawn. It relies on the note indices already given out by the loader.
void CNewNote::DrawReverseNotes() {
    static constexpr int32_t COUNTS[CHART_LEVELS] = {20, 40, 60};
    m_reverseCount                                = COUNTS[m_level];
    struct SCandidate {
        int32_t noteIndex;
    };
    std::vector<SCandidate> candidates;
    // Product of the channels whose long notes are held, 1 when there are none. It lives outside
    // the measure loop because a hold can cross measures.
    int32_t                 product = 1;
    m_tickTable.reserve(static_cast<size_t>(m_nextNoteIndex) + 64);
    for (int32_t m = 0; m <= m_measures; ++m) {
        CNotePackage* lanes[NOTE_LANES] = {};
        bool          anyLane           = false;
        for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
            lanes[channel - 2] = GetPackage(m, channel);
            anyLane            = anyLane || lanes[channel - 2] != nullptr;
        }
        if (!anyLane) {
            continue;
        }
        int32_t       ticks[NOTE_TICKS_PER_MEASURE];
        const int32_t tickCount = EventTicks(lanes, NOTE_LANES, ticks);
        for (int32_t t = 0; t < tickCount; ++t) {
            const int32_t tick = ticks[t];
            STickRow      row;
            bool          any               = false;
            int32_t       code              = product;
            int32_t       nextProduct       = product;
            bool          plain[NOTE_LANES] = {};
            for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
                const CNotePackage* package = lanes[channel - 2];
                if (package == nullptr) {
                    continue;
                }
                const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
                // A package only has events at multiples of its step, so at other ticks this lane
                // is silent and the division below would name the wrong event.
                if (tick % step != 0) {
                    continue;
                }
                const int32_t  j    = tick / step;
                const uint32_t word = package->events[j];
                if (word == 0) {
                    continue;
                }
                any                  = true;
                const uint32_t kind  = NoteEventKind(word);
                int32_t&       value = row.values[channel - 2];
                // A start counts in this tick's code and in the held product. An end leaves only
                // the held product, so the lane still counts at the tick where it is released. A
                // hold on channel 3 alone gives code 3 from start to end, and the product is back
                // at 1 afterwards.
                if (kind == NOTE_KIND_LONG_START) {
                    value       = NOTE_LONG_START_VALUE;
                    code        = Wrapped(static_cast<int64_t>(code) * channel);
                    nextProduct = Wrapped(static_cast<int64_t>(nextProduct) * channel);
                } else if (kind == NOTE_KIND_LONG_END) {
                    value       = NOTE_LONG_END_VALUE;
                    nextProduct = nextProduct / channel;
                } else {
                    value = package->noteIndex[j];
                    // Kinds other than 0 keep their note index in the row but neither enter the
                    // chord code nor become candidates.
                    if (kind == 0) {
                        plain[channel - 2] = true;
                        code               = Wrapped(static_cast<int64_t>(code) * channel);
                    }
                }
            }
            // Taken over once all lanes are read, so starts and ends of this tick change the base
            // of the next tick's code, not of this one.
            product = nextProduct;
            if (!any) {
                continue;
            }
            row.measure                                    = m;
            row.tick                                       = tick;
            row.chordCode                                  = code;
            // MoveMeasureLanes looks rows up by this same key, measure times ticks per measure
            // plus tick.
            m_tickTable[m * NOTE_TICKS_PER_MEASURE + tick] = row;

            // The channel may come from dividing a chord code, so it can lie outside the lanes or
            // name a lane without a plain note; both are turned down here. Accepted notes get
            // their time recorded, which MarkCandidate and MoveMeasureLanes use to find them
            // again.
            auto addCandidate = [&](int32_t channel) {
                const int32_t lane = channel - 2;
                if (channel < 2 || channel > m_lastLaneChannel || !plain[lane] ||
                    row.values[lane] == 0) {
                    return;
                }
                const int32_t index                     = row.values[lane];
                m_noteTimes[static_cast<size_t>(index)] = SNoteTime{m, tick, channel};
                candidates.push_back({index});
            };
            // Small codes offer each plain lane, while 10, 12 and 120 offer none.
            if ((code >= 0 && code <= 9) || code == 11 || (code >= 13 && code <= 20)) {
                for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
                    addCandidate(channel);
                }
            } else if (code != 10 && code != 12 && code != 120) {
                // Larger codes offer one channel. Plain notes on channels 2, 3 and 4 give 24, and
                // 24 / 12 = 2 is taken. Channels 3 and 7 give 21, and 21 / 10 = 2 names a lane
                // without a note, so nothing is added. A code that wrapped to a negative number
                // gives a channel below 2 and is refused too.
                addCandidate(code % 12 != 0 ? code / 10 : code / 12);
            }
        }
    }
    CMtRandom& random = m_mtRandom != nullptr ? *m_mtRandom : GetMtRandom();
    auto       left   = static_cast<uint32_t>(candidates.size());
    // Draws without repeats: the last open candidate fills the place of the picked one and the
    // range shrinks. When candidates run out first, m_reverseNotes ends up shorter than
    // m_reverseCount.
    for (int32_t r = 0; r < m_reverseCount && left > 0; ++r) {
        const uint32_t pick = random.Next() % left;
        m_reverseNotes.push_back(static_cast<uint16_t>(candidates[pick].noteIndex));
        candidates[pick] = candidates[left - 1];
        --left;
    }
}

// The first plain note of the slot's package that the pass may take; -1 when none may.
int32_t CNewNote::MarkCandidate(int32_t slot, int pass) const {
    const CNotePackage* package = GetPackageAt(slot);
    if (package == nullptr || !IsLaneChannel(package->channel)) {
        return -1;
    }
    // One reverse note bars the whole package, not just its own event. Measure and channel are
    // compared first, then the tick is turned into an event index to check that the note really is
    // the one recorded.
    for (const uint16_t reverse : m_reverseNotes) {
        const SNoteTime& time = m_noteTimes[reverse];
        if (time.measure != package->measure || time.laneChannel != package->channel) {
            continue;
        }
        const int32_t step = NOTE_TICKS_PER_MEASURE / package->count;
        if (time.tick % step == 0 && package->noteIndex[time.tick / step] == reverse) {
            return -1;
        }
    }
    for (int32_t j = 0; j < package->count; ++j) {
        if (!IsPlainNote(package, j)) {
            continue;
        }
        const NoteRecord& record  = m_noteRecords[static_cast<size_t>(package->noteIndex[j])];
        const bool        marked1 = record[NOTE_RECORD_MARK1] == 1;
        const bool        anyMark =
            marked1 || record[NOTE_RECORD_MARK2] == 1 || record[NOTE_RECORD_MARK3] == 1;
        // Pass 0 takes any plain note, pass 1 avoids notes with the first mark, and the later
        // passes avoid notes with any of the three.
        if (pass == 0 || (pass == 1 && !marked1) || (pass >= 2 && !anyMark)) {
            return j;
        }
    }
    return -1;
}

// The slot must come from PickMarkSlot with the same pass and with nothing marked in between.
// MarkCandidate then finds the same event again; for another slot it could give -1, which is used
// as an index here.
void CNewNote::ApplyMark(int32_t slot, int pass, int32_t number) {
    CNotePackage* package = GetPackageAt(slot);
    const int32_t j       = MarkCandidate(slot, pass);
    NoteRecord&   record  = m_noteRecords[static_cast<size_t>(package->noteIndex[j])];
    switch (pass) {
        case 0:
            package->mark1[j]         = number;
            record[NOTE_RECORD_MARK1] = 1;
            break;
        case 1:
            package->mark2[j]         = number;
            record[NOTE_RECORD_MARK2] = 1;
            break;
        case 2:
            package->mark3[j]         = number;
            record[NOTE_RECORD_MARK3] = 1;
            break;
        // The bonus leaves early because m_markSlots lists slots only for the three mark passes.
        default:
            package->bonus[j]         = 2;
            record[NOTE_RECORD_BONUS] = 1;
            return;
    }
    m_markSlots[static_cast<size_t>(pass)].push_back(slot);
}

// Tries random slots and gives up once a full scan shows that none fits. The slot has meaning only
// when the result is true.
bool CNewNote::PickMarkSlot(int pass, int32_t& slot) const {
    const int32_t slots   = GetSlotCount();
    auto          anyFits = [&] {
        for (int32_t s = 0; s < slots; ++s) {
            if (MarkCandidate(s, pass) >= 0) {
                return s;
            }
        }
        return -1;
    };
    if (slots == 0) {
        return false;
    }
    for (int32_t tries = 1; tries <= PICK_TRIES; ++tries) {
        slot = CrtRand() % slots;
        if (MarkCandidate(slot, pass) >= 0) {
            return true;
        }
        // The scan is costly, so it runs only after each PICK_CHECK_EVERY failed tries. If it
        // finds a fit, the random tries go on, so the choice stays random as long as possible.
        if (tries % PICK_CHECK_EVERY == 0 && anyFits() < 0) {
            return false;
        }
    }
    // With the tries used up, the first fitting slot is taken.
    slot = anyFits();
    return slot >= 0;
}

// Runs the three mark passes in order, since each later pass looks at the records set by the
// earlier ones, and then places at most one bonus note.
void CNewNote::DrawMarks() {
    for (int pass = 0; pass < 3; ++pass) {
        CrtSrand(ClockNowMs());
        for (int32_t number = 1; number <= m_room.markCounts[pass]; ++number) {
            int32_t slot = 0;
            if (!PickMarkSlot(pass, slot)) {
                MRV_LOG_INFO("mark %d: no note left for mark number %d", pass + 1, number);
                // Ends only this pass. A later pass has its own rule for fitting notes and still
                // gets its turn.
                break;
            }
            ApplyMark(slot, pass, number);
        }
    }
    const bool plainDanceRoom =
        m_room.keyMode == 0 && (m_room.teamMode == 0 || m_room.teamMode == 11) &&
        m_room.showTime == 0 && m_room.boardStyle == 0 && m_room.roomByte7522 == 0;
    if (m_room.gameOption == 3 && m_room.bonusFlag != 0 &&
        (plainDanceRoom || m_room.teamMode == 2)) {
        CrtSrand(ClockNowMs());
        int32_t slot = 0;
        if (PickMarkSlot(3, slot)) {
            ApplyMark(slot, 3, 1);
        }
    }
}

// The first event of channel 0 holds the bits of a float, the measure's length as a fraction of a
// full one. A fraction of 0.5 gives half the ticks, rounded to the nearest whole tick. Without
// such an event the measure is full.
int32_t CNewNote::MeasureLengthTicks(int32_t measure) const {
    const CNotePackage* length = GetPackage(measure, 0);
    if (length == nullptr || length->count == 0 || length->events[0] == 0) {
        return NOTE_TICKS_PER_MEASURE;
    }
    float fraction;
    // Copying the bytes reads the bits as a float; a cast of the pointer would break the aliasing
    // rules.
    std::memcpy(&fraction, &length->events[0], sizeof fraction);
    // A fraction that is no length at all keeps the full measure.
    if (!std::isfinite(fraction) || fraction <= 0.0f || fraction > 64.0f) {
        return NOTE_TICKS_PER_MEASURE;
    }
    return static_cast<int32_t>(std::floor(fraction * NOTE_TICKS_PER_MEASURE + 0.5f));
}

// Gives each measure its own lane order, except that measures tied together by a long note or by
// events near their end share one. The first loop finds those ties, the second draws and applies
// the orders.
void CNewNote::ShufflePerMeasureDance(LoadRules rules) {
    const int32_t     measures = m_measures;
    std::vector<bool> joined(static_cast<size_t>(measures + 1), false);
    // Carried from measure to measure: a hold that starts in measure 3 and ends in 5 leaves 3 and
    // 4 marked as joined.
    uint8_t           open[NOTE_LANES] = {};
    for (int32_t m = 0; m <= measures; ++m) {
        const int32_t length  = MeasureLengthTicks(m);
        bool          nearEnd = false;
        for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
            CNotePackage* package = GetPackage(m, lane + 2);
            for (int32_t j = 0; package != nullptr && j < package->count; ++j) {
                const uint32_t kind = NoteEventKind(package->events[j]);
                if (package->events[j] != 0 && kind == NOTE_KIND_LONG_START) {
                    open[lane] = 1;
                } else if (package->events[j] != 0 && kind == NOTE_KIND_LONG_END) {
                    if (open[lane] == 0) {
                        package->events[j] = 0;  // an end without its start
                    }
                    open[lane] = 0;
                }
                if (package->events[j] != 0 && length - j >= 0 && length - j <= 5) {
                    nearEnd = true;
                }
            }
        }
        const bool anyOpen =
            std::any_of(std::begin(open), std::end(open), [](uint8_t o) { return o != 0; });
        joined[static_cast<size_t>(m)] = anyOpen || nearEnd;
    }

    if (rules == LoadRules::Server) {
        // The player's seed makes the lane order repeatable for the same chart and options.
        // Tutorial charts continue the random sequence as it stands.
        CrtSrand(static_cast<uint32_t>(m_room.playerSeed));
    }
    const bool sevenLanes = rules == LoadRules::Tutorial || m_room.keyMode == 6;
    std::array<uint16_t, NOTE_LANES> permutation{};
    for (int32_t m = 0; m <= measures;) {
        int32_t last = m;
        if (joined[static_cast<size_t>(m)]) {
            // If measures 3 and 4 are joined and 5 is not, last goes from 3 to 4 and then to 5, so
            // all three get one order and the next draw is for measure 6. The cap keeps the run
            // inside the chart.
            while (last < measures && joined[static_cast<size_t>(last + 1)]) {
                ++last;
            }
            last = std::min(last + 1, measures);  // the run takes the next measure too
        }
        // One draw per run, so a long note's start and end move to the same lane.
        DrawRandomPermutation(permutation, sevenLanes, 7);
        for (int32_t k = m; k <= last; ++k) {
            MoveMeasureLanes(k, permutation);
        }
        m = last + 1;
    }
    // Waits until the last measure has moved, because the copies are built from the packages in
    // their final lanes.
    BuildAllLaneCopies();
}

// Entry i of the permutation is the new lane of lane i. The entries must be distinct and below
// NOTE_LANES, or one package would overwrite another.
void CNewNote::MoveMeasureLanes(int32_t                                 measure,
                                const std::array<uint16_t, NOTE_LANES>& permutation) {
    const size_t  base = static_cast<size_t>(measure * NOTE_CHANNELS + 2);
    // All pointers are saved first, since writing a target lane could otherwise destroy a package
    // not yet moved.
    CNotePackage* old[NOTE_LANES];
    for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
        old[lane] = m_packages[base + static_cast<size_t>(lane)];
    }
    for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
        const int32_t target                           = permutation[lane];
        m_packages[base + static_cast<size_t>(target)] = old[lane];
        if (old[lane] == nullptr) {
            continue;
        }
        old[lane]->channel = static_cast<uint16_t>(target + 2);
        // Keep what was drawn on this measure pointing at the moved notes.
        for (int32_t j = 0; j < old[lane]->count; ++j) {
            SNoteTime& time = m_noteTimes[static_cast<size_t>(old[lane]->noteIndex[j])];
            // Only notes whose time was recorded for this measure and lane are changed; entries
            // that were never filled in for the note fail the comparison.
            if (old[lane]->events[j] != 0 && time.measure == measure &&
                time.laneChannel == lane + 2) {
                time.laneChannel = target + 2;
            }
        }
    }
    for (auto& slots : m_markSlots) {
        for (int32_t& slot : slots) {
            // A slot is measure times NOTE_CHANNELS plus channel. If lane 1 moves to lane 4, the
            // channel part goes from 3 to 6.
            const int32_t lane = slot % NOTE_CHANNELS - 2;
            if (slot / NOTE_CHANNELS == measure && lane >= 0 && lane < NOTE_LANES) {
                slot = measure * NOTE_CHANNELS + permutation[lane] + 2;
            }
        }
    }
    // The table has rows only after DrawReverseNotes, so without reverse notes this step is
    // skipped.
    if (!m_tickTable.empty()) {
        int32_t       ticks[NOTE_TICKS_PER_MEASURE];
        const int32_t tickCount = EventTicks(old, NOTE_LANES, ticks);
        for (int32_t t = 0; t < tickCount; ++t) {
            const int32_t tick  = ticks[t];
            const auto    found = m_tickTable.find(measure * NOTE_TICKS_PER_MEASURE + tick);
            if (found == m_tickTable.end()) {
                continue;
            }
            // Works on a copy so the old values stay readable while lanes trade places. Measure,
            // tick and chord code are carried over unchanged.
            STickRow moved = found->second;
            for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
                moved.values[permutation[lane]]  = found->second.values[lane];
                moved.reverse[permutation[lane]] = found->second.reverse[lane];
            }
            found->second = moved;
        }
    }
}

// Rebuilds the copies in measure order and notes, for each lane, the first event word that is not
// zero. The array is cleared first because zero is what marks a lane as still without a sound.
void CNewNote::BuildAllLaneCopies() {
    m_firstLaneSound.fill(0);
    for (int32_t m = 0; m <= m_measures; ++m) {
        for (int32_t lane = 0; lane < NOTE_LANES; ++lane) {
            RebuildLaneCopy(m, lane);
            const CNotePackage* package = GetPackage(m, lane + 2);
            for (int32_t j = 0;
                 package != nullptr && j < package->count && m_firstLaneSound[lane] == 0; ++j) {
                m_firstLaneSound[lane] = package->events[j];
            }
        }
    }
}
