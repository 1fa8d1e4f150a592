/*
 * Turns a line-based bank description into samples, and samples into the bytes of one of two bank
 * layouts. ParseBankDescription collects options and samples, making tones or loading files as it
 * goes; BuildBankPayload then checks the sample numbers and passes the list to BuildM30 or
 * BuildVov. Both writers append little-endian fields to one growing vector, and BuildVov goes back
 * to fill in offsets it learns later. The inversion state starts afresh for each M30 entry but
 * runs through the whole first part of a VOV bank, so entry order matters there.
 */
#include "BankBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "ChartCompiler.h"
#include "note/KeySoundPack.h"
#include "note/KeySoundVariant.h"

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}
// Overwrites four bytes that are already there and does not grow the vector, so the place must
// have been reserved with Put32 first.
void Set32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}
// The casts come before the shifts because a byte is promoted to int, where shifting a high byte
// by 24 would reach the sign bit.
uint32_t Get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
// Writes a field of fixed width, padded with zeros. A name is cut to KEYSOUND_NAME_BYTES - 1
// characters, so at least one zero ends it.
void PutName(std::vector<uint8_t>& out, const std::string& name) {
    char field[KEYSOUND_NAME_BYTES] = {};
    std::strncpy(field, name.c_str(), KEYSOUND_NAME_BYTES - 1);
    out.insert(out.end(), field, field + KEYSOUND_NAME_BYTES);
}

// The stored form of an entry's bytes under the variant flags.
std::vector<uint8_t> Obfuscate(std::vector<uint8_t> data, uint32_t flags,
                               SKeySoundInversion& inversion) {
    // The mask works in place, which is why data is taken by value: the caller's sample stays
    // unchanged. Chunks are gathered from the masked bytes, so the two steps cannot be swapped
    // freely, and both take the same flags.
    KeySoundMask(data.data(), static_cast<uint32_t>(data.size()), flags, inversion);
    std::vector<uint8_t> stored(data.size());
    KeySoundGatherChunks(data.data(), static_cast<uint32_t>(data.size()), flags, stored.data());
    return stored;
}

// Ogg input is passed on as it is, without a second lossy encoding; PCM is encoded, and a result
// of 0 from the codec counts as failure.
bool ToOgg(const SBankSample& sample, std::vector<uint8_t>& ogg) {
    if (sample.isOgg) {
        ogg = sample.data;
        return true;
    }
    COggCodec codec(0.5f);
    ogg.clear();
    return codec.Encode(sample.data, sample.format, ogg) != 0;
}

// Writes the header and then each sample in list order, with its number stored in the entry. Gaps
// and repeated numbers are therefore kept as given, unlike in BuildVov. On failure payload holds a
// partial bank and must not be used.
bool BuildM30(const std::vector<SBankSample>& samples, const SBankOptions& options,
              std::vector<uint8_t>& payload, std::string& error) {
    // Bits outside the known variants are dropped once, so the header and the masking below agree
    // on the flags.
    const uint32_t flags = options.variantFlags & KEYSOUND_VARIANT_ALL;
    payload.clear();
    payload.insert(payload.end(), {'M', '3', '0', 0});
    Put32(payload, KEYSOUND_VERSION_M30);
    Put32(payload, flags);
    Put32(payload, static_cast<uint32_t>(samples.size()));
    Put32(payload, KEYSOUND_M30_HEADER_BYTES);
    Put32(payload, 0);
    Put32(payload, 0);
    for (const SBankSample& sample : samples) {
        std::vector<uint8_t> data;
        uint32_t             codec   = KEYSOUND_CODEC_OGG;
        // Stays 0 for Ogg entries; a PCM entry records the size of its samples before the codec
        // adds to them.
        uint32_t             decoded = 0;
        if (sample.isOgg || options.m30Ogg) {
            if (!ToOgg(sample, data)) {
                error = "sample " + sample.name + " cannot be encoded to Ogg";
                return false;
            }
        } else {
            CPcmCodec pcm;
            codec   = KEYSOUND_CODEC_PCM_HEADER;
            decoded = static_cast<uint32_t>(sample.data.size());
            pcm.Encode(sample.data, sample.format, data);
        }
        // A new state for each entry keeps its stored bytes independent of the samples before it.
        SKeySoundInversion inversion;
        inversion.Reset();
        const std::vector<uint8_t> stored = Obfuscate(std::move(data), flags, inversion);
        PutName(payload, sample.name);
        Put32(payload, static_cast<uint32_t>(stored.size()));
        Put32(payload, codec);
        Put32(payload, sample.secondPart ? KEYSOUND_SECOND_PART : 0u);
        Put16(payload, sample.number);
        Put16(payload, 0);
        Put32(payload, decoded);
        payload.insert(payload.end(), stored.begin(), stored.end());
    }
    return true;
}

bool BuildVov(const std::vector<SBankSample>& samples, const SBankOptions& options,
              std::vector<uint8_t>& payload, std::string& error) {
    // Entries are numbered by their place: fill the gaps with empty entries.
    std::vector<const SBankSample*> parts[2];
    for (const SBankSample& sample : samples) {
        auto& part = parts[sample.secondPart ? 1 : 0];
        // Sample numbers become positions: 0 and 3 give four entries with null at 1 and 2. When a
        // number comes twice in one part, the later sample replaces the earlier.
        if (part.size() <= sample.number) {
            part.resize(sample.number + 1u, nullptr);
        }
        part[sample.number] = &sample;
    }
    // Both counts are stored in 16 bits in the header.
    if (parts[0].size() > 0xFFFF || parts[1].size() > 0xFFFF) {
        error = "too many samples for a VOV bank";
        return false;
    }
    // The flags follow from the version here; options.variantFlags is used only for M30.
    const uint32_t flags = KeySoundVovVariantFlags(options.version);
    payload.clear();
    payload.insert(payload.end(), options.tag, options.tag + 4);
    Put16(payload, static_cast<uint16_t>(parts[0].size()));
    Put16(payload, static_cast<uint16_t>(parts[1].size()));
    Put32(payload, KEYSOUND_VOV_HEADER_BYTES);
    Put32(payload, 0);  // the Ogg offset, known once the WAV entries are written
    // Holds the place for the total size, at byte 16: the tag takes 4 bytes, the two counts 4, the
    // header size 4 and the Ogg offset 4.
    Put32(payload, 0);
    // One state serves all the first-part entries in turn, so moving or changing a sample can
    // alter the stored bytes of those after it. Empty entries do not touch it.
    SKeySoundInversion inversion;
    inversion.Reset();
    for (const SBankSample* sample : parts[0]) {
        // Entries in this part carry a wave format and no codec field, so there is no way to mark
        // one as Ogg.
        if (sample != nullptr && sample->isOgg) {
            error = "the first part of a VOV bank takes PCM only: " + sample->name;
            return false;
        }
        // A gap still gets a full entry, with an empty name, a default format and size 0, because
        // a reader finds a sample by counting entries.
        PutName(payload, sample != nullptr ? sample->name : std::string());
        const SWaveFormatEx format = sample != nullptr ? sample->format : SWaveFormatEx{};
        Put16(payload, format.formatTag);
        Put16(payload, format.channels);
        Put32(payload, format.samplesPerSec);
        Put32(payload, format.avgBytesPerSec);
        Put16(payload, format.blockAlign);
        Put16(payload, format.bitsPerSample);
        Put32(payload, format.extraSize);
        const std::vector<uint8_t> stored =
            sample != nullptr ? Obfuscate(sample->data, flags, inversion) : std::vector<uint8_t>();
        Put32(payload, static_cast<uint32_t>(stored.size()));
        payload.insert(payload.end(), stored.begin(), stored.end());
    }
    // The payload now ends where the Ogg entries begin, so its size is the offset that was left at
    // byte 12.
    Set32(payload, 12, static_cast<uint32_t>(payload.size()));
    // Second-part entries are just name, size and Ogg bytes: they have no format record and are
    // stored without the masking used above.
    for (const SBankSample* sample : parts[1]) {
        std::vector<uint8_t> ogg;
        if (sample != nullptr && !ToOgg(*sample, ogg)) {
            error = "sample " + sample->name + " cannot be encoded to Ogg";
            return false;
        }
        PutName(payload, sample != nullptr ? sample->name : std::string());
        Put32(payload, static_cast<uint32_t>(ogg.size()));
        payload.insert(payload.end(), ogg.begin(), ogg.end());
    }
    Set32(payload, 16, static_cast<uint32_t>(payload.size()));
    return true;
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    // Stream buffer iterators take the bytes raw; formatted reading would skip those that look
    // like white space.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

// Makes a sine tone with the same value in each channel. At 22050 Hz, 100 ms gives 22050 * 100 /
// 1000 = 2205 frames, or 4410 bytes in 16-bit mono. The product is taken in 64 bits because a
// minute at 96000 Hz would overflow 32.
std::vector<uint8_t> MakeTonePcm(double hz, uint32_t ms, const SWaveFormatEx& format) {
    const uint32_t frames =
        static_cast<uint32_t>(static_cast<uint64_t>(format.samplesPerSec) * ms / 1000);
    std::vector<uint8_t> pcm;
    pcm.reserve(static_cast<size_t>(frames) * format.blockAlign);
    for (uint32_t f = 0; f < frames; ++f) {
        // A short fade at both ends keeps the tone from clicking.
        const double fade  = std::min({1.0, f / 200.0, (frames - f) / 200.0});
        const double value = 0.5 * fade * std::sin(2.0 * M_PI * hz * f / format.samplesPerSec);
        for (uint16_t c = 0; c < format.channels; ++c) {
            // Eight-bit WAV samples are unsigned with silence at 128, so a peak of 0.5 gives 128 +
            // 64 = 192. Wider samples are written as signed 16-bit, low byte first.
            if (format.bitsPerSample == 8) {
                pcm.push_back(static_cast<uint8_t>(128 + std::lround(value * 127)));
            } else {
                const auto sample = static_cast<int16_t>(std::lround(value * 32767));
                pcm.push_back(static_cast<uint8_t>(sample));
                pcm.push_back(static_cast<uint8_t>(static_cast<uint16_t>(sample) >> 8));
            }
        }
    }
    return pcm;
}

bool ReadWav(const std::vector<uint8_t>& file, SWaveFormatEx& format, std::vector<uint8_t>& pcm) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "WAVE", 4) != 0) {
        return false;
    }
    bool   haveFormat = false;
    size_t at         = 12;
    while (file.size() - at >= 8) {
        const uint32_t size = Get32(file.data() + at + 4);
        if (size > file.size() - at - 8) {
            return false;
        }
        const uint8_t* body = file.data() + at + 8;
        if (std::memcmp(file.data() + at, "fmt ", 4) == 0 && size >= 16) {
            // A plain 16-byte format chunk leaves the rest of the record zero, and a longer one is
            // cut to the record's size.
            uint8_t record[WAVE_FORMAT_RECORD_BYTES] = {};
            std::memcpy(record, body, std::min<size_t>(size, WAVE_FORMAT_RECORD_BYTES));
            format     = WaveFormatFromBytes(record);
            haveFormat = true;
        } else if (std::memcmp(file.data() + at, "data", 4) == 0 && haveFormat) {
            // The first data chunk after a format chunk ends the search. Both outputs are already
            // set when the format is judged, so the caller must go by the result and not by
            // whether pcm is filled.
            pcm.assign(body, body + size);
            return IsPlayablePcmFormat(format);
        }
        at += 8 + size + (size & 1u);
    }
    return false;
}

std::vector<uint8_t> WriteWav(const SWaveFormatEx& format, const std::vector<uint8_t>& pcm) {
    std::vector<uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 8 + 16 for the format chunk and
    // 8 for the data header make 36. With 4410 bytes of samples it is 4446.
    Put32(file, static_cast<uint32_t>(36 + pcm.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(file, 16);
    uint8_t record[WAVE_FORMAT_RECORD_BYTES];
    WaveFormatToBytes(format, record);
    // Only the first 16 bytes of the record are written, to match the chunk size given above; the
    // extra size field is left out.
    file.insert(file.end(), record, record + 16);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Put32(file, static_cast<uint32_t>(pcm.size()));
    file.insert(file.end(), pcm.begin(), pcm.end());
    return file;
}

bool BuildBankPayload(const std::vector<SBankSample>& samples, const SBankOptions& options,
                      std::vector<uint8_t>& payload, std::string& error) {
    // Runs before either writer, and bounds the table BuildVov sizes by the highest number to 1000
    // entries a part.
    for (const SBankSample& sample : samples) {
        if (sample.number >= 1000) {
            error = "sample numbers go from 0 to 999";
            return false;
        }
    }
    return options.family == BankFamily::M30 ? BuildM30(samples, options, payload, error)
                                             : BuildVov(samples, options, payload, error);
}

// Reads one statement a line, such as "second 12 tone 440 500 44100 2 16", which makes half a
// second of 440 Hz stereo named second_12. Samples are appended and options changed in place, so
// whatever came before a failing line stays in both. Options hold for the whole bank wherever they
// stand in the text.
bool ParseBankDescription(std::string_view text, const std::string& baseFolder,
                          std::vector<SBankSample>& samples, SBankOptions& options,
                          std::string& error) {
    std::istringstream lines{std::string(text)};
    std::string        line;
    int                lineNumber = 0;
    // Returns false so that a caller can set the message and leave in one statement; the line
    // number is captured by reference and counts blank lines too.
    auto               fail       = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::vector<std::string> t = SourceLineWords(line);
        if (t.empty()) {
            continue;
        }
        if (t[0] == "family" && t.size() == 2) {
            options.family = t[1] == "vov" ? BankFamily::Vov : BankFamily::M30;
        } else if (t[0] == "flags" && t.size() == 2) {
            // Base 0 lets the text use hex, so 0x10 is 16. Sample numbers are read in base 10,
            // where a leading zero does not mean octal.
            options.variantFlags = static_cast<uint32_t>(std::strtoul(t[1].c_str(), nullptr, 0));
        } else if (t[0] == "tag" && t.size() == 2 && t[1].size() == 3) {
            // Three characters and the zero make up the four tag bytes that BuildVov copies to the
            // front of the bank.
            std::memcpy(options.tag, t[1].c_str(), 3);
            options.tag[3] = 0;
        } else if (t[0] == "version" && t.size() == 2) {
            options.version = static_cast<uint32_t>(std::strtoul(t[1].c_str(), nullptr, 0));
        } else if (t[0] == "codec" && t.size() == 2) {
            options.m30Ogg = t[1] == "ogg";
        } else if ((t[0] == "first" || t[0] == "second") && t.size() >= 4) {
            SBankSample sample;
            sample.secondPart = t[0] == "second";
            sample.number     = static_cast<uint16_t>(std::strtoul(t[1].c_str(), nullptr, 10));
            sample.name       = t[0] + "_" + t[1];
            if (t[2] == "tone" && t.size() >= 5) {
                const double   hz = std::strtod(t[3].c_str(), nullptr);
                const uint32_t ms = static_cast<uint32_t>(std::strtoul(t[4].c_str(), nullptr, 10));
                // Rate, channels and bits may be left off from the right; the defaults are 22050
                // Hz, mono and 16 bits.
                const uint32_t rate =
                    t.size() > 5 ? static_cast<uint32_t>(std::strtoul(t[5].c_str(), nullptr, 10))
                                 : 22050;
                const auto channels = static_cast<uint16_t>(
                    t.size() > 6 ? std::strtoul(t[6].c_str(), nullptr, 10) : 1);
                const auto bits = static_cast<uint16_t>(
                    t.size() > 7 ? std::strtoul(t[7].c_str(), nullptr, 10) : 16);
                sample.format = MakePcmFormat(channels, rate, bits);
                // Checked before the tone is made, so a length of 0 or of more than a minute is
                // turned down before any buffer is allocated.
                if (!IsPlayablePcmFormat(sample.format) || ms == 0 || ms > 60000) {
                    return fail("bad tone");
                }
                sample.data = MakeTonePcm(hz, ms, sample.format);
            } else if (t[2] == "wav" || t[2] == "ogg") {
                std::vector<uint8_t> bytes;
                // A file name is taken relative to the base folder, or to the working directory
                // when that is empty.
                const std::string    path = baseFolder.empty() ? t[3] : baseFolder + "/" + t[3];
                if (!ReadFileBytes(path, bytes)) {
                    return fail("cannot read " + path);
                }
                if (t[2] == "ogg") {
                    // The Ogg bytes are kept undecoded and format stays at its default; the
                    // writers do not use the format of an Ogg sample.
                    sample.isOgg = true;
                    sample.data  = std::move(bytes);
                } else if (!ReadWav(bytes, sample.format, sample.data)) {
                    return fail(path + " is not a PCM WAV file");
                }
            } else {
                return fail("unknown source " + t[2]);
            }
            // Reached only once the source has been read or made, so a failing line adds no
            // half-filled sample.
            samples.push_back(std::move(sample));
        } else {
            return fail("unknown statement " + t[0]);
        }
    }
    return true;
}
