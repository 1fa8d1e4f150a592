// bankbuilder: builds a key-sound bank container from its description.
//   bankbuilder <bank.txt> <out.gm> [--header <out.hdr>] [--key-a N] [--key-b N]
//   bankbuilder tone <hz> <ms> <out.wav> [<hz> <ms> <out.wav>]...
//                                           tones as 16-bit mono WAVs (the sample's effects),
//                                           many in one run since the tool is slow to start
// The bank is written in the server form; --header writes the 84-byte header that the server
// sends with the game start.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "BankBuilder.h"
#include "ChartCompiler.h"

namespace {

// The returned value goes straight out as the exit status: 2 for a tone out of range, 1 when the
// file cannot be written, 0 when done.
int WriteToneWav(const char* hzText, const char* msText, const char* path) {
    const double   hz = std::atof(hzText);
    const uint32_t ms = static_cast<uint32_t>(std::strtoul(msText, nullptr, 10));
    // Text that is no number reads as 0 from both conversions and is refused here. The frequency
    // test is negated so that a NaN, which compares false with everything, is refused too.
    if (!(hz > 0 && hz < 20000) || ms == 0 || ms > 60000) {
        std::fprintf(stderr, "bankbuilder: a tone of %s Hz for %s ms: 0..20000 Hz, 1..60000 ms\n",
                     hzText, msText);
        return 2;
    }
    SWaveFormatEx format;
    format.formatTag      = 1;
    format.channels       = 1;
    format.samplesPerSec  = 22050;
    format.bitsPerSample  = 16;
    // The two sizes follow from the fields above and must change with them: 1 channel * 16 bits /
    // 8 = 2 bytes a frame, and 22050 frames * 2 = 44100 bytes a second.
    format.blockAlign     = 2;
    format.avgBytesPerSec = 44100;
    const std::vector<uint8_t> wav = WriteWav(format, MakeTonePcm(hz, ms, format));
    std::ofstream              out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    // A failed open also ends up here, since the write does not clear the stream's fail state.
    if (!out) {
        std::fprintf(stderr, "bankbuilder: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // After the program name and the mode come whole triples, so argc is 5 for one tone and 8 for
    // two. Other counts go on to the bank form below.
    if (argc >= 5 && (argc - 2) % 3 == 0 && std::string(argv[1]) == "tone") {
        for (int i = 2; i < argc; i += 3) {
            // The first failure ends the run; the tones before it are already written.
            if (const int rc = WriteToneWav(argv[i], argv[i + 1], argv[i + 2]); rc != 0) {
                return rc;
            }
        }
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: bankbuilder <bank.txt> <out.gm> [--header <file>] "
                     "[--key-a N] [--key-b N]\n");
        return 2;
    }
    std::string headerPath;
    // The XOR makes these defaults differ from the chart compiler's own; --key-a and --key-b
    // replace them.
    uint32_t keyA = CHARTC_DEFAULT_KEY_A ^ 0x00FF00FFu, keyB = CHARTC_DEFAULT_KEY_B ^ 0x00FF00FFu;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option counts only with a value after it, so a final --header alone is reported as an
        // unknown argument. Keys are read with base 0: 255 and 0xFF are the same key.
        if (arg == "--header" && i + 1 < argc) {
            headerPath = argv[++i];
        } else if ((arg == "--key-a" || arg == "--key-b") && i + 1 < argc) {
            (arg == "--key-a" ? keyA : keyB) =
                static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 0));
        } else {
            std::fprintf(stderr, "bankbuilder: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "bankbuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<SBankSample> samples;
    SBankOptions             options;
    std::string              error;
    // Empty when the description is named without a folder.
    const std::string        folder = std::filesystem::path(argv[1]).parent_path().string();
    std::vector<uint8_t>     payload;
    // The || runs the builder only on a parsed description, and error holds the reason of
    // whichever step failed.
    if (!ParseBankDescription(text, folder, samples, options, error) ||
        !BuildBankPayload(samples, options, payload, error)) {
        std::fprintf(stderr, "bankbuilder: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const SServerContainer container = WrapServerContainer(std::move(payload), keyA, keyB);
    if (!WriteOutputFile(argv[2], container.file.data(), container.file.size())) {
        return 1;
    }
    // The header comes from the same container as the file, so its keys and checksums belong to
    // that bank. It is written second: if it fails, the bank file is already there.
    if (!headerPath.empty() &&
        !WriteOutputFile(headerPath, container.header.data(), container.header.size())) {
        return 1;
    }
    return 0;
}
