// musicpack: writes the music the player reads.
//   musicpack tone SECONDS OUT.ogg [HZ]       a 440 Hz (or HZ) tone as Ogg Vorbis
//   musicpack song SECONDS OUT.ogg [TEMPO]    drums, bass and chords at 128 beats a minute
//                                             (or TEMPO), stereo, about 160 kb/s
//   musicpack pack IN.ogg KEYHEX OUT.vzm OUT.lead
//                                             a scrambled music file and its leading block
//   musicpack movie SECONDS OUT.avi           a movie for the movie controls: the sample
//                                             palette's bars sweeping across, 10 frames a second

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "MusicPack.h"
#include "platform/VideoWriter.h"

namespace {

// A path that cannot be opened puts the stream in its failed state, the write then does nothing,
// and the closing test reports false. One result therefore covers both a bad path and a refused
// write.
bool WriteFile(const char* path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Reads two hex digits for each key byte, first pair into key[0], so "1F" gives 31. The length
// test comes first, so each pair taken below lies inside the string. On failure the key may be
// partly filled, and the caller must not use it.
bool ParseKey(const char* hex, MusicKey& key) {
    if (std::strlen(hex) != 2 * key.size()) {
        return false;
    }
    for (size_t i = 0; i < key.size(); ++i) {
        char*             end = nullptr;
        // The pair is copied out because strtoul would otherwise run on through the rest of the
        // digits. With the copy, `end` must land two characters in: "1z" stops after one and is
        // refused.
        const std::string pair(hex + 2 * i, 2);
        key[i] = static_cast<uint8_t>(std::strtoul(pair.c_str(), &end, 16));
        if (end != pair.c_str() + 2) {
            return false;
        }
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: musicpack tone SECONDS OUT.ogg [HZ]\n"
                 "       musicpack song SECONDS OUT.ogg [TEMPO]\n"
                 "       musicpack pack IN.ogg KEYHEX OUT.vzm OUT.lead\n"
                 "       musicpack movie SECONDS OUT.avi\n");
    return 2;
}

// Slate with three bars of the sample palette that sweep right, one frame in ten.
int WriteMovie(double seconds, const char* out) {
    constexpr uint32_t fps    = 10;
    // The fraction is dropped: 2.55 seconds give 25 frames, and anything under a tenth of a second
    // gives none, which is refused below.
    const auto         frames = static_cast<uint32_t>(seconds * fps);
    const std::string  temp   = std::string(out) + ".part";
    CVideoWriter       writer;
    if (frames == 0 || !writer.Open(temp, fps)) {
        return 1;
    }
    static constexpr uint32_t bars[] = {0xFF4FA3E0u, 0xFFF2A541u, 0xFF7BD389u};
    std::vector<uint8_t>      pixels(VIDEO_FRAME_BYTES);
    for (uint32_t f = 0; f < frames; ++f) {
        for (uint32_t x = 0; x < VIDEO_WIDTH; ++x) {
            uint32_t colour = 0xFF2B3A55u;
            for (uint32_t b = 0; b < 3; ++b) {
                // Over the whole movie the first term runs from 0 to just under the full width, so
                // a bar makes one pass, and the bars start a third of the width apart. The modulo
                // brings a bar's left edge back to column 0, while the part of a bar past the
                // right edge is cut off, not wrapped.
                const uint32_t at = (f * VIDEO_WIDTH / frames + b * VIDEO_WIDTH / 3) % VIDEO_WIDTH;
                if (x >= at && x < at + 120) {
                    colour = bars[b];
                }
            }
            for (uint32_t y = 0; y < VIDEO_HEIGHT; ++y) {
                uint8_t* const p = &pixels[(size_t(y) * VIDEO_WIDTH + x) * 4];
                // The low byte goes first, so the pixel is laid out blue, green, red, with full
                // alpha after it.
                p[0] = uint8_t(colour), p[1] = uint8_t(colour >> 8), p[2] = uint8_t(colour >> 16);
                p[3] = 0xFF;
            }
        }
        if (!writer.AddFrame(pixels)) {
            return 1;
        }
    }
    return writer.Finish(out, {}) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "movie") == 0) {
        const double seconds = std::atof(argv[2]);
        // Written as a negated range so that NaN, which fails both comparisons, is refused too.
        // Text that is no number comes back from atof as 0 and is refused the same way.
        if (!(seconds > 0 && seconds <= 60)) {
            return Usage();
        }
        if (WriteMovie(seconds, argv[3]) != 0) {
            std::fprintf(stderr, "musicpack: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    const bool tone = (argc == 4 || argc == 5) && std::strcmp(argv[1], "tone") == 0;
    const bool song = (argc == 4 || argc == 5) && std::strcmp(argv[1], "song") == 0;
    if (tone || song) {
        const double seconds = std::atof(argv[2]);
        // The option that does not belong to the chosen command keeps its default, which passes
        // the shared range test below. A fifth argument is thus read as a tempo for a song and as
        // a frequency for a tone.
        const double tempo   = song && argc == 5 ? std::atof(argv[4]) : 128.0;
        const double hz      = tone && argc == 5 ? std::atof(argv[4]) : 440.0;
        if (!(seconds > 0 && seconds <= 3600) || !(tempo >= 30 && tempo <= 300) ||
            !(hz > 0 && hz < 20000)) {
            return Usage();
        }
        SToneSpec  toneSpec;
        SMusicSpec songSpec;
        toneSpec.seconds = songSpec.seconds = seconds;
        toneSpec.frequency                  = hz;
        songSpec.tempo                      = tempo;
        // An empty result means the encoder refused the settings; it shares the error message and
        // exit code 1 with a failed write. Exit code 2 is kept for a wrong command line.
        const std::vector<uint8_t> ogg = tone ? EncodeToneOgg(toneSpec) : EncodeMusicOgg(songSpec);
        if (ogg.empty() || !WriteFile(argv[3], ogg.data(), ogg.size())) {
            std::fprintf(stderr, "musicpack: cannot write %s\n", argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc == 6 && std::strcmp(argv[1], "pack") == 0) {
        MusicKey key{};
        if (!ParseKey(argv[3], key)) {
            std::fprintf(stderr, "musicpack: the key is 16 hex digits\n");
            return 2;
        }
        // An input that cannot be opened reads as zero bytes, which PackMusic turns down like any
        // file under 513 bytes. The extra parentheses around the first iterator keep the next
        // statement from being parsed as a function declaration.
        std::ifstream                   in(argv[2], std::ios::binary);
        const std::vector<uint8_t>      ogg((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
        const std::optional<SMusicPack> pack = PackMusic(ogg, key);
        if (!pack) {
            std::fprintf(stderr, "musicpack: %s is too short to pack\n", argv[2]);
            return 1;
        }
        if (!WriteFile(argv[4], pack->file.data(), pack->file.size()) ||
            !WriteFile(argv[5], pack->leading.data(), pack->leading.size())) {
            std::fprintf(stderr, "musicpack: cannot write the output\n");
            return 1;
        }
        return 0;
    }
    return Usage();
}
