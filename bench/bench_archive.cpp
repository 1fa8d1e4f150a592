// Archive costs: a name lookup in an index of 100,000 entries, and reading a 1 MiB entry next
// to a plain pread of the same bytes from the same volume.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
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
        std::string big(BIG_SIZE, '\0');
        for (size_t i = 0; i < big.size(); ++i) {
            big[i] = static_cast<char>(i * 131 + (i >> 9));
        }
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

void BM_FindEntry(benchmark::State& state) {
    Archive();
    std::vector<std::string> names;
    for (int i = 0; i < 1024; ++i) {
        names.push_back(EntryName((i * 7919) % ENTRY_COUNT));
    }
    size_t at = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CArcFile::FindEntry(names[at++ & 1023]));
    }
}
BENCHMARK(BM_FindEntry);

void BM_FindEntryAnySpelling(benchmark::State& state) {
    Archive();
    const std::string name = "datas/scene/mapobj/OBJ4711.MSH";
    for (auto _ : state) {
        benchmark::DoNotOptimize(CArcFile::FindEntry(name));
    }
}
BENCHMARK(BM_FindEntryAnySpelling);

enum class CopyOut { No, Yes };

void ReadEntry(benchmark::State& state, const char* name, CopyOut copy) {
    Archive();
    SetCurrentPack("Datas.bin");
    std::vector<char> out(BIG_SIZE);
    for (auto _ : state) {
        CPackFile file;
        if (!file.Open(name) || file.GetSize() != BIG_SIZE) {
            state.SkipWithError("open failed");
            break;
        }
        if (copy == CopyOut::Yes) {
            file.Read(out.data(), BIG_SIZE);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
}

// Open: lookup, pread of the stored bytes, unscrambling; the content is then in memory.
void BM_OpenEntryPlain(benchmark::State& state) {
    ReadEntry(state, "big_plain.bin", CopyOut::No);
}
BENCHMARK(BM_OpenEntryPlain)->Unit(benchmark::kMicrosecond);

void BM_OpenEntryScrambled(benchmark::State& state) {
    ReadEntry(state, "big_scrambled.bin", CopyOut::No);
}
BENCHMARK(BM_OpenEntryScrambled)->Unit(benchmark::kMicrosecond);

// And a loader's Read of the whole content into a buffer of its own.
void BM_OpenAndReadEntryPlain(benchmark::State& state) {
    ReadEntry(state, "big_plain.bin", CopyOut::Yes);
}
BENCHMARK(BM_OpenAndReadEntryPlain)->Unit(benchmark::kMicrosecond);

// The floor: the same bytes with one pread into a buffer that is already there.
void BM_PlainPread(benchmark::State& state) {
    Archive();
    const ArcEntry* entry = CArcFile::FindEntry("big_plain.bin");
    const int fd = open((Archive().Folder() / "Data" / "Datas0.sac").c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> out(BIG_SIZE);
    for (auto _ : state) {
        if (pread(fd, out.data(), BIG_SIZE, entry->offset) != static_cast<ssize_t>(BIG_SIZE)) {
            state.SkipWithError("pread failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    close(fd);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(BIG_SIZE));
}
BENCHMARK(BM_PlainPread)->Unit(benchmark::kMicrosecond);

}  // namespace
