// Decoding a song: a music-like 3-minute stereo Ogg Vorbis file of about 160 kb/s made by the
// music tool, decoded whole by our decoder, next to the yardstick on the same bytes: oggdec
// writing to /dev/null when it is installed, else a plain libvorbisfile loop. "x_yardstick" is
// our time against it (target: 1.2 at most).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "MusicPack.h"
#include "platform/AudioDecoder.h"

extern char** environ;

namespace {

constexpr double SONG_SECONDS = 180.0;

const std::vector<uint8_t>& Song() {
    static const std::vector<uint8_t> s_song = EncodeMusicOgg(SMusicSpec{});
    return s_song;
}

// The song as a file, for oggdec; removed at exit.
const std::filesystem::path& SongFile() {
    static const struct SSongFile {
        SSongFile() {
            path = std::filesystem::temp_directory_path() /
                   ("marivo-bench-song-" + std::to_string(getpid()) + ".ogg");
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(Song().data()),
                      static_cast<std::streamsize>(Song().size()));
        }
        ~SSongFile() {
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
        }
        std::filesystem::path path;
    } s_file;
    return s_file.path;
}

std::string FindOggdec() {
    const char* const path = std::getenv("PATH");
    std::string       rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t      colon  = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const std::string candidate = folder + "/oggdec";
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// One oggdec run over the song; false when it does not run or fails.
bool RunOggdec(const std::string& oggdec) {
    std::string input   = SongFile().string();
    std::string program = oggdec;
    std::string quiet   = "-Q";
    std::string output  = "-o";
    std::string devNull = "/dev/null";
    char* const argv[]  = {program.data(), quiet.data(), output.data(),
                           devNull.data(), input.data(), nullptr};
    pid_t       child   = 0;
    if (posix_spawn(&child, oggdec.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct SMemory {
    const std::vector<uint8_t>* bytes;
    size_t                      pos;
};

size_t ReadMemory(void* ptr, size_t size, size_t count, void* source) {
    auto* const  m = static_cast<SMemory*>(source);
    const size_t n = std::min(size * count, m->bytes->size() - m->pos);
    std::memcpy(ptr, m->bytes->data() + m->pos, n);
    m->pos += n;
    return n / size;
}

// What oggdec does inside: a plain libvorbisfile loop over the bytes into a growing buffer,
// handed back through `keep` when given.
bool PlainVorbisfileDecode(const std::vector<uint8_t>& song, std::vector<char>* keep = nullptr) {
    SMemory            memory{&song, 0};
    OggVorbis_File     file;
    const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
        return false;
    }
    std::vector<char> pcm;
    char              chunk[16384];
    int               section = 0;
    long              got     = 0;
    while ((got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &section)) > 0) {
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    benchmark::DoNotOptimize(pcm.data());
    ov_clear(&file);
    if (keep != nullptr) {
        *keep = std::move(pcm);
        return got == 0 && !keep->empty();
    }
    return got == 0 && !pcm.empty();
}

// Seconds for one decode by the yardstick; negative when it failed.
double YardstickSeconds(const std::string& oggdec) {
    const auto start = std::chrono::steady_clock::now();
    const bool done  = oggdec.empty() ? PlainVorbisfileDecode(Song()) : RunOggdec(oggdec);
    const auto end   = std::chrono::steady_clock::now();
    return done ? std::chrono::duration<double>(end - start).count() : -1.0;
}

// Our decode of the whole song into memory.
void BM_DecodeSong(benchmark::State& state) {
    const std::vector<uint8_t>& song = Song();
    if (song.empty()) {
        state.SkipWithError("the music tool made no song");
        return;
    }
    // The plain loop's samples are the answer: ours must match them once, and every timed
    // decode must come out at the same length and format.
    std::vector<char> expected;
    if (!PlainVorbisfileDecode(song, &expected)) {
        state.SkipWithError("the vorbisfile loop failed");
        return;
    }
    const size_t expectedSamples = expected.size() / sizeof(int16_t);
    const auto   decodedRight    = [expectedSamples](const std::optional<SDecodedSound>& sound) {
        return sound && sound->rate == SMusicSpec{}.rate && sound->channels == 2 &&
               sound->samples.size() == expectedSamples;
    };
    {
        const std::optional<SDecodedSound> sound = DecodeWholeSound(song, "song.ogg");
        if (!decodedRight(sound) ||
            std::memcmp(sound->samples.data(), expected.data(), expected.size()) != 0) {
            state.SkipWithError("our decode differs from the vorbisfile loop's samples");
            return;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::optional<SDecodedSound> sound = DecodeWholeSound(song, "song.ogg");
        if (!decodedRight(sound)) {
            state.SkipWithError("the song did not decode to the vorbisfile loop's length");
            break;
        }
        benchmark::DoNotOptimize(sound->samples.data());
    }
    const double ours =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
        static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(song.size()));
    state.counters["kbps"] = static_cast<double>(song.size()) * 8 / SONG_SECONDS / 1000;

    const std::string oggdec = FindOggdec();
    double            best   = -1.0;
    for (int run = 0; run < 3; ++run) {
        const double seconds = YardstickSeconds(oggdec);
        if (seconds < 0) {
            state.SkipWithError(oggdec.empty() ? "the vorbisfile loop failed" : "oggdec failed");
            return;
        }
        best = best < 0 ? seconds : std::min(best, seconds);
    }
    state.counters["x_yardstick"] = ours / best;
    state.SetLabel(oggdec.empty() ? "against a vorbisfile loop" : "against oggdec");
}
BENCHMARK(BM_DecodeSong)->Unit(benchmark::kMillisecond);

void BM_PlainVorbisfileLoop(benchmark::State& state) {
    for (auto _ : state) {
        if (!PlainVorbisfileDecode(Song())) {
            state.SkipWithError("the vorbisfile loop failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(Song().size()));
}
BENCHMARK(BM_PlainVorbisfileLoop)->Unit(benchmark::kMillisecond);

}  // namespace
