// Archive costs: a name lookup in an index of 100,000 entries, and opening and reading a 1 MiB
// entry next to a plain pread of the same bytes from the same volume.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PackBuilder.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

namespace {

constexpr int    ENTRY_COUNT = 100000;
constexpr size_t BIG_SIZE    = 1 << 20;

std::string EntryName(int i) {
    return "Scene\\MapObj\\obj" + std::to_string(i) + ".msh";
}

std::string BigContent() {
    std::string big(BIG_SIZE, '\0');
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 131 + (i >> 9));
    }
    return big;
}

// One archive for the whole run, built in a scratch folder that becomes the current directory.
class CBenchArchive {
public:
    CBenchArchive() {
        std::string folder = (std::filesystem::temp_directory_path() / "bench_arc_XXXXXX").string();
        if (mkdtemp(folder.data()) == nullptr) {
            abort();
        }
        m_folder = folder;
        CPackBuilder builder;
        for (int i = 0; i < ENTRY_COUNT; ++i) {
            builder.AddFile(EntryName(i), "small entry " + std::to_string(i), EntryStore::Plain);
        }
        const std::string big = BigContent();
        builder.AddFile("big_plain.bin", big, EntryStore::Plain);
        builder.AddFile("big_scrambled.bin", big, EntryStore::Scrambled);
        if (!builder.Write(m_folder)) {
            abort();
        }
        std::filesystem::current_path(m_folder);
        CArcFile::StartArc("Datas");
    }
    ~CBenchArchive() {
        CArcFile::EndArc();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    const std::filesystem::path& Folder() const { return m_folder; }

private:
    std::filesystem::path m_folder;
};

CBenchArchive& Archive() {
    static CBenchArchive archive;
    return archive;
}

// The lookup form of EntryName(i), spelled out here rather than made by the code under test.
std::string EntryKey(int i) {
    return "SCENE\\MAPOBJ\\OBJ" + std::to_string(i) + ".MSH";
}

// Each timed lookup must give the entry found for its name before the clock started, and that
// entry must carry the name: a lookup that finds nothing or the wrong row fails the benchmark.
void BM_FindEntry(benchmark::State& state) {
    Archive();
    std::vector<std::string>     names;
    std::vector<const ArcEntry*> expected;
    for (int i = 0; i < 1024; ++i) {
        const int number = (i * 7919) % ENTRY_COUNT;
        names.push_back(EntryName(number));
        const ArcEntry* const entry = CArcFile::FindEntry(names.back());
        if (entry == nullptr || CArcFile::GetEntryName(*entry) != EntryKey(number)) {
            state.SkipWithError("a name of the index was not found as itself");
            return;
        }
        expected.push_back(entry);
    }
    size_t at = 0;
    for (auto _ : state) {
        const size_t          i     = at++ & 1023;
        const ArcEntry* const entry = CArcFile::FindEntry(names[i]);
        if (entry != expected[i]) {
            state.SkipWithError("a lookup gave another entry than its name's");
            break;
        }
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_FindEntry);

void BM_FindEntryAnySpelling(benchmark::State& state) {
    Archive();
    const std::string     name     = "datas/scene/mapobj/OBJ4711.MSH";
    const ArcEntry* const expected = CArcFile::FindEntry(name);
    if (expected == nullptr || CArcFile::GetEntryName(*expected) != EntryKey(4711)) {
        state.SkipWithError("the name in another spelling was not found as itself");
        return;
    }
    for (auto _ : state) {
        const ArcEntry* const entry = CArcFile::FindEntry(name);
        if (entry != expected) {
            state.SkipWithError("the name in another spelling gave another entry");
            break;
        }
        benchmark::DoNotOptimize(entry);
    }
}
BENCHMARK(BM_FindEntryAnySpelling);

// The floor: the same bytes with one pread into a buffer that is already there, timed as
// seconds for `count` reads; negative when a read failed, so no ratio is made of it.
double PreadSeconds(int64_t count) {
    const ArcEntry* entry = CArcFile::FindEntry("big_plain.bin");
    const int fd = open((Archive().Folder() / "Data" / "Datas0.sac").c_str(), O_RDONLY | O_CLOEXEC);
    if (entry == nullptr || fd < 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1.0;
    }
    std::vector<char> out(BIG_SIZE);
    const auto        start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < count; ++i) {
        if (pread(fd, out.data(), BIG_SIZE, entry->offset) != static_cast<ssize_t>(BIG_SIZE)) {
            close(fd);
            return -1.0;
        }
        benchmark::DoNotOptimize(out.data());
    }
    close(fd);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a loader does: open, then Read the whole content into a buffer of its own. Fails when
// the bytes read are not the content, before the clock starts and after it stops (the buffer
// cleared in between, so the timed reads are what is checked); "x_pread" is the time against a
// plain pread of the same bytes (targets: 1.2 for a plain entry, 1.5 for a scrambled one).
void OpenAndReadEntry(benchmark::State& state, const char* name) {
    Archive();
    SetCurrentPack("Datas.bin");
    static const std::string content = BigContent();
    std::vector<char>        out(BIG_SIZE);
    {
        CPackFile file;
        if (!file.Open(name) || file.Read(out.data(), BIG_SIZE) != BIG_SIZE ||
            std::memcmp(out.data(), content.data(), BIG_SIZE) != 0) {
            state.SkipWithError("the entry does not read back as written");
            return;
        }
    }
    std::fill(out.begin(), out.end(), '\0');
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        CPackFile file;
        if (!file.Open(name) || file.Read(out.data(), BIG_SIZE) != BIG_SIZE) {
            state.SkipWithError("open or read failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (state.error_occurred()) {
        return;
    }
    if (state.iterations() > 0 && std::memcmp(out.data(), content.data(), BIG_SIZE) != 0) {
        state.SkipWithError("the timed reads did not give the content");
        return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
    if (state.iterations() > 0) {
        const double floor = PreadSeconds(state.iterations());
        if (floor <= 0.0) {
            state.SkipWithError("the plain pread of the same bytes failed");
            return;
        }
        state.counters["x_pread"] = seconds / floor;
    }
}

void BM_OpenAndReadEntryPlain(benchmark::State& state) {
    OpenAndReadEntry(state, "big_plain.bin");
}
BENCHMARK(BM_OpenAndReadEntryPlain)->Unit(benchmark::kMicrosecond);

void BM_OpenAndReadEntryScrambled(benchmark::State& state) {
    OpenAndReadEntry(state, "big_scrambled.bin");
}
BENCHMARK(BM_OpenAndReadEntryScrambled)->Unit(benchmark::kMicrosecond);

// A parser reading small fields: the entry is loaded once and served from memory. Fails when
// the words do not add up to those of the content.
void BM_OpenAndReadEntryInWords(benchmark::State& state) {
    Archive();
    SetCurrentPack("Datas.bin");
    const std::string content  = BigContent();
    uint32_t          expected = 0;
    for (size_t i = 0; i < BIG_SIZE; i += 4) {
        for (size_t b = 0; b < 4; ++b) {
            expected += static_cast<uint32_t>(static_cast<uint8_t>(content[i + b])) << (8 * b);
        }
    }
    for (auto _ : state) {
        CPackFile file;
        if (!file.Open("big_scrambled.bin")) {
            state.SkipWithError("open failed");
            break;
        }
        uint32_t sum = 0;
        for (uint32_t i = 0; i < BIG_SIZE / 4; ++i) {
            sum += file.ReadDword();
        }
        if (sum != expected) {
            state.SkipWithError("the words read are not the content's");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
}
BENCHMARK(BM_OpenAndReadEntryInWords)->Unit(benchmark::kMicrosecond);

// The unscrambling alone, in place on bytes already in the cache.
void BM_DescrambleInPlace(benchmark::State& state) {
    std::vector<uint8_t> bytes(BIG_SIZE, 0x5A);
    for (auto _ : state) {
        if (!DescrambleEntry(bytes.data(), bytes.data(), BIG_SIZE, ARC_ENTRY_SEED)) {
            state.SkipWithError("refused");
            break;
        }
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
}
BENCHMARK(BM_DescrambleInPlace)->Unit(benchmark::kMicrosecond);

void BM_PlainPread(benchmark::State& state) {
    Archive();
    const ArcEntry* entry = CArcFile::FindEntry("big_plain.bin");
    const int fd = open((Archive().Folder() / "Data" / "Datas0.sac").c_str(), O_RDONLY | O_CLOEXEC);
    if (entry == nullptr || fd < 0) {
        state.SkipWithError("the volume or its entry is missing");
        if (fd >= 0) {
            close(fd);
        }
        return;
    }
    std::vector<char> out(BIG_SIZE);
    for (auto _ : state) {
        if (pread(fd, out.data(), BIG_SIZE, entry->offset) != static_cast<ssize_t>(BIG_SIZE)) {
            state.SkipWithError("pread failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    close(fd);
    if (!state.error_occurred() && state.iterations() > 0 &&
        std::memcmp(out.data(), BigContent().data(), BIG_SIZE) != 0) {
        state.SkipWithError("the pread did not give the plain entry's bytes");
        return;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
}
BENCHMARK(BM_PlainPread)->Unit(benchmark::kMicrosecond);

}  // namespace
