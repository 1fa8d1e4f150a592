#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <cstring>
#include <vector>

#include "MusicPack.h"
#include "platform/AudioDecoder.h"

namespace {

// A 3-minute stereo song, encoded once.
const std::vector<uint8_t>& Song() {
    static const std::vector<uint8_t> s_song = [] {
        SToneSpec tone;
        tone.seconds  = 180;
        tone.channels = 2;
        return EncodeToneOgg(tone);
    }();
    return s_song;
}

// Our decode of a whole song into memory.
void BM_DecodeSong(benchmark::State& state) {
    const std::vector<uint8_t>& song = Song();
    for (auto _ : state) {
        std::optional<SDecodedSound> sound = DecodeWholeSound(song, "song.ogg");
        benchmark::DoNotOptimize(sound->samples.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(song.size()));
}
BENCHMARK(BM_DecodeSong)->Unit(benchmark::kMillisecond);

// What oggdec does: a plain libvorbisfile loop over the same bytes into a growing buffer.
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

void BM_PlainVorbisfileLoop(benchmark::State& state) {
    const std::vector<uint8_t>& song = Song();
    for (auto _ : state) {
        SMemory            memory{&song, 0};
        OggVorbis_File     file;
        const ov_callbacks callbacks = {ReadMemory, nullptr, nullptr, nullptr};
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("open failed");
            break;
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
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(song.size()));
}
BENCHMARK(BM_PlainVorbisfileLoop)->Unit(benchmark::kMillisecond);

}  // namespace
