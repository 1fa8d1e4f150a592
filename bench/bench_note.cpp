// Loading a 400-measure chart under every room option, next to a plain copy of its bytes.

#include <benchmark/benchmark.h>

#include <cstring>

#include "ChartCompiler.h"
#include "note/NewNote.h"
#include "platform/Clock.h"

namespace {

// Four lanes of eighth notes with a long note every fourth measure, two background channels,
// a tempo change and a short measure now and then.
const STextChart& BigChart() {
    // The chart is built once, on the first call, and every later call returns the same static
    // object, so no benchmark pays for building it twice.
    static const STextChart chart = [] {
        STextChart c;
        c.tempo                = 140.0f;
        STextChartLevel& level = c.levels[0];
        level.measures         = 400;
        // The bound is inclusive, so packages are written for measures 0 to 400, which is 401 of
        // them.
        for (int32_t m = 0; m <= 400; ++m) {
            for (int lane = 0; lane < 4; ++lane) {
                std::vector<uint32_t> events(8, 0);
                // Exactly one lane per measure holds the long note, because m % 4 matches a single
                // lane: measure 6 puts it in lane 2, from slot 0 to slot 6 of the 8, and the other
                // three lanes get plain notes.
                if (m % 4 == lane) {
                    events[0] = MakeNoteEvent(1, NOTE_KIND_LONG_START);
                    events[6] = MakeNoteEvent(1, NOTE_KIND_LONG_END);
                } else {
                    // The two notes sit three slots apart modulo 8, so they never overwrite each
                    // other. In measure 5, lane 2 fills slot 7 and then slot 10 % 8 = 2.
                    events[(m + lane) % 8]     = MakeNoteEvent(static_cast<uint32_t>(lane + 1));
                    events[(m + lane + 3) % 8] = MakeNoteEvent(static_cast<uint32_t>(lane + 1));
                }
                // Lanes 0 to 3 go out on channels 2 to 5, clear of the background channels 9 and
                // 10 below.
                level.packages.push_back({m, static_cast<uint16_t>(lane + 2), events});
            }
            level.packages.push_back({m, 9, {MakeNoteEvent(3, 0, 0, 0, true), 0, 0, 0}});
            level.packages.push_back({m, 10, std::vector<uint32_t>(16, MakeNoteEvent(4))});
            // This holds at measure 0 too, so the chart's own 140 is followed by a 150 event in
            // the very first measure, then again every 50 measures up to 400.
            if (m % 50 == 0) {
                level.packages.push_back({m, 1, {FloatEvent(150.0f)}});
            }
            // Measures 63, 127, 191, 255, 319 and 383 match, so the last one still lies inside the
            // chart.
            if (m % 64 == 63) {
                level.packages.push_back({m, 0, {FloatEvent(0.75f)}});
            }
        }
        return c;
    }();
    return chart;
}

const std::vector<uint8_t>& BigPayload() {
    static const std::vector<uint8_t> payload = BuildChartPayload(BigChart());
    return payload;
}

// Shared body of the BM_Load cases. One CNewNote is set up outside the loop and loaded again on
// each pass, so a pass also includes whatever the loader does to replace the previous chart.
void LoadWith(benchmark::State& state, const SNoteRoomInputs& room) {
    CManualClockScope          clock(1000);
    const std::vector<uint8_t> payload = BigPayload();
    CNewNote                   note;
    note.SetRoomInputs(room);
    note.SetLevel(0);
    note.SetRandomSeed(7);
    for (auto _ : state) {
        // The loader takes its bytes by move, so each pass needs a fresh copy. That copy and its
        // allocation are part of the measured time; BM_MemcpyPayload shows the cost of moving the
        // bytes alone.
        std::vector<uint8_t> copy = payload;
        if (!note.LoadChartPayload(std::move(copy), CNewNote::LoadRules::Server)) {
            state.SkipWithError("the chart did not load");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

// Only the key mode, team mode and permutation vary between the cases. The seed, counts and flags
// are the same for all, so a difference in time comes from those three arguments.
SNoteRoomInputs Room(uint8_t keyMode, uint8_t teamMode, uint32_t permutation) {
    SNoteRoomInputs room;
    room.keyMode         = keyMode;
    room.teamMode        = teamMode;
    room.lanePermutation = permutation;
    room.playerSeed      = 12345;
    room.itemNoteCount   = 10;
    room.petNoteCount    = 10;
    room.markCounts[0]   = 10;
    room.markCounts[1]   = 10;
    room.markCounts[2]   = 10;
    room.gameOption      = 3;
    room.bonusFlag       = 1;
    return room;
}

// Plain means zero for the three arguments only: the item, pet and mark counts and the bonus flag
// from Room are still set.
void BM_LoadPlain(benchmark::State& state) {
    LoadWith(state, Room(0, 0, 0));
}
void BM_LoadMirrorMarksBonus(benchmark::State& state) {
    LoadWith(state, Room(0, 0, 1));
}
void BM_LoadRandomBubbles(benchmark::State& state) {
    LoadWith(state, Room(0, 8, 16));
}
void BM_LoadPerMeasureItems(benchmark::State& state) {
    LoadWith(state, Room(0, 5, 256));
}
void BM_LoadPerMeasurePets(benchmark::State& state) {
    LoadWith(state, Room(0, 6, 256));
}
void BM_LoadReversePerMeasureBonus(benchmark::State& state) {
    LoadWith(state, Room(2, 2, 256));
}
void BM_LoadDrum(benchmark::State& state) {
    LoadWith(state, Room(4, 0, 0));
}
void BM_LoadMoveUp(benchmark::State& state) {
    LoadWith(state, Room(3, 0, 0));
}
void BM_LoadSevenLanesPerMeasure(benchmark::State& state) {
    LoadWith(state, Room(6, 0, 256));
}

void BM_UnwrapAndLoad(benchmark::State& state) {
    CManualClockScope      clock(1000);
    // Wrapping happens once, before the loop, so only unwrapping and loading are timed.
    const SServerContainer container = WrapServerContainer(BigPayload(), 0x1234567u, 0x89ABCDEu);
    CNewNote               note;
    // The same room as in BM_LoadReversePerMeasureBonus, so the two results can be set side by
    // side.
    note.SetRoomInputs(Room(2, 2, 256));
    for (auto _ : state) {
        // The payload is moved into the loader, so each pass unwraps into a new, empty vector. The
        // || keeps the loader from running when unwrapping did not return Ok.
        std::vector<uint8_t> payload;
        if (UnwrapServerContainerBytes(container.file, container.header.data(), payload) !=
                NoteContainerResult::Ok ||
            !note.LoadChartPayload(std::move(payload), CNewNote::LoadRules::Server)) {
            state.SkipWithError("the container did not unwrap or the chart did not load");
            break;
        }
    }
    // The rate counts the bytes of the wrapped file, not those of the payload inside it.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * container.file.size()));
}

void BM_MemcpyPayload(benchmark::State& state) {
    const std::vector<uint8_t> payload = BigPayload();
    // The destination is allocated once outside the loop, so this baseline times the copy without
    // the allocation that LoadWith makes on each pass.
    std::vector<uint8_t>       copy(payload.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), payload.data(), payload.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}

}  // namespace

BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMirrorMarksBonus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRandomBubbles)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPerMeasureItems)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadPerMeasurePets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadReversePerMeasureBonus)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadDrum)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMoveUp)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSevenLanesPerMeasure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnwrapAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyPayload)->Unit(benchmark::kMicrosecond);
