/*
 * Compiles a text chart into the binary chart payload and wraps payloads in the note container.
 * ParseTextChart reads the source line by line into an STextChart, BuildChartPayload lays out its
 * levels and packages behind a header, and the two Wrap functions scramble a payload and put the
 * container header in front. Wrapping does not look at the content, so the bank builder uses it
 * for its payloads as well. Numbers are written low byte first, and the scrambling and checksum
 * steps in MakeContainerHeader depend on their order.
 */
#include "ChartCompiler.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "note/Crc32.h"
#include "note/NotePackage.h"
#include "system/Descramble.h"

namespace {

// Low byte first whatever the host's own order; p needs room for 4 bytes.
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Takes decimal or 0x numbers and only when the whole text is used: 12x, an empty text and a value
// beyond 64 bits all fail.
bool ParseInt(std::string_view text, int64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseFloat(const std::string& text, float& value) {
    char* end = nullptr;
    value     = std::strtof(text.c_str(), &end);
    // The first test refuses text with no number at all, the second a number with something after
    // it, such as 120x.
    return end != text.c_str() && *end == '\0';
}

// lane0..lane6, bg0..bg24, len, bpm, chN.
bool ParseChannel(std::string_view name, uint16_t& channel) {
    int64_t number = 0;
    if (name == "len") {
        channel = 0;
    } else if (name == "bpm") {
        channel = 1;
    } else if (name.starts_with("lane") && ParseInt(name.substr(4), number) && number >= 0 &&
               number < NOTE_LANES) {
        // Channels 0 and 1 belong to len and bpm, so lane3 becomes channel 5.
        channel = static_cast<uint16_t>(2 + number);
    } else if (name.starts_with("bg") && ParseInt(name.substr(2), number) && number >= 0 &&
               number < NOTE_CHANNELS - 9) {
        // Background channels start at 9: bg0 is 9 and bg5 is 14. The bound keeps the sum below
        // NOTE_CHANNELS.
        channel = static_cast<uint16_t>(9 + number);
    } else if (name.starts_with("ch") && ParseInt(name.substr(2), number) && number >= 0 &&
               number <= 0xFFFF) {
        // The raw form takes any number that fits the 16-bit channel field; ch5 names the same
        // channel as lane3.
        channel = static_cast<uint16_t>(number);
    } else {
        return false;
    }
    return true;
}

// Reads one event: "." or "0" for none, 0x and a raw word, or an optional L or E, a sample number
// and suffixes. L12bv5p8 is a long start of sample 12 in the second part with volume 5 and pan 8.
// The token must not be empty, which holds for words from SourceLineWords.
bool ParseNoteToken(std::string_view token, uint32_t& word) {
    if (token == "." || token == "0") {
        word = 0;
        return true;
    }
    int64_t number = 0;
    // Has to come before the sample digits, which would take the 0 and then stop at the x. The
    // word goes in unchanged, so it can carry bits the short form has no letter for.
    if (token.starts_with("0x")) {
        if (!ParseInt(token, number) || number < 0 || number > 0xFFFFFFFFll) {
            return false;
        }
        word = static_cast<uint32_t>(number);
        return true;
    }
    uint32_t kind = 0;
    if (token[0] == 'L' || token[0] == 'E') {
        kind = token[0] == 'L' ? NOTE_KIND_LONG_START : NOTE_KIND_LONG_END;
        token.remove_prefix(1);
    }
    size_t digits = 0;
    while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') {
        ++digits;
    }
    int64_t sample = 0;
    // Without digits the sample stays 0, so Lv5 is a long start of sample 0 with volume 5.
    if (digits > 0 && (!ParseInt(token.substr(0, digits), sample) || sample > 4095)) {
        return false;
    }
    token.remove_prefix(digits);
    bool    second = false;
    int64_t volume = 0, pan = 0;
    // Suffixes may come in any order, and a repeated v or p takes the last value.
    while (!token.empty()) {
        const char what = token[0];
        token.remove_prefix(1);
        // The b has no number after it, so it must be handled before digits are demanded.
        if (what == 'b') {
            second = true;
            continue;
        }
        size_t n = 0;
        while (n < token.size() && token[n] >= '0' && token[n] <= '9') {
            ++n;
        }
        int64_t value = 0;
        // Volume and pan have 4 bits each in the event word, hence the limit of 15.
        if (n == 0 || !ParseInt(token.substr(0, n), value) || value > 15) {
            return false;
        }
        token.remove_prefix(n);
        if (what == 'v') {
            volume = value;
        } else if (what == 'p') {
            pan = value;
        } else {
            return false;
        }
    }
    word = MakeNoteEvent(static_cast<uint32_t>(sample), kind, static_cast<uint32_t>(volume),
                         static_cast<uint32_t>(pan), second);
    return true;
}

}  // namespace

uint32_t MakeNoteEvent(uint32_t sample, uint32_t kind, uint32_t volume, uint32_t pan,
                       bool secondPart) {
    // Each part is masked to its field, so a value too large loses its high bits and does not
    // spill into its neighbour. Sample 5 with volume 3 and pan 8, kind 0 and the first part:
    // 0x00000005 | 0x00080000 | 0x00300000 = 0x00380005.
    return (sample & NOTE_EVENT_SAMPLE_MASK) | ((pan & 0xFu) << 16) | ((volume & 0xFu) << 20) |
           ((kind & 3u) << NOTE_EVENT_KIND_SHIFT) | (secondPart ? NOTE_EVENT_SECOND_PART : 0u);
}

// Keeps the float's bits rather than its value: 120.0 becomes 0x42F00000, not 120. The length and
// tempo channels store their events this way.
uint32_t FloatEvent(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::vector<std::string> SourceLineWords(std::string line) {
    // The line was passed by value, so it can be cut here. A '#' starts a comment even inside a
    // word: 12#x gives 12.
    if (const size_t hash = line.find('#'); hash != std::string::npos) {
        line.resize(hash);
    }
    std::istringstream       words(line);
    std::vector<std::string> result;
    // Extraction splits at any white space, so the carriage return of a CRLF line goes too. A
    // blank or comment line gives an empty list.
    for (std::string word; words >> word;) {
        result.push_back(word);
    }
    return result;
}

bool WriteOutputFile(const std::string& path, const uint8_t* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // When the open failed this writes nothing and the fail state remains, so the result below
    // covers the open as well.
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Packages belong to the last level line above them. The chart is reset first, and after a failure
// it holds what was read up to the bad line.
bool ParseTextChart(std::string_view text, STextChart& chart, std::string& error) {
    chart = STextChart{};
    std::istringstream lines{std::string(text)};
    std::string        line;
    int                lineNumber = 0;
    // -1 until the first level line, so that a package before it is refused rather than used to
    // index the levels.
    int                level      = -1;
    auto               fail       = [&](const char* what) {
        char message[160];
        std::snprintf(message, sizeof message, "line %d: %s", lineNumber, what);
        error = message;
        return false;
    };
    while (std::getline(lines, line)) {
        ++lineNumber;
        const std::vector<std::string> tokens = SourceLineWords(line);
        if (tokens.empty()) {
            continue;
        }
        int64_t number = 0;
        if (tokens[0] == "tempo" || tokens[0] == "hint") {
            float value = 0;
            if (tokens.size() != 2 || !ParseFloat(tokens[1], value)) {
                return fail("expected one number");
            }
            (tokens[0] == "tempo" ? chart.tempo : chart.bankHint) = value;
        } else if (tokens[0] == "level") {
            // The word, the level and then name and value pairs make an even count: "level 1 time
            // 90" has 4 words.
            if (tokens.size() < 2 || !ParseInt(tokens[1], number) || number < 0 ||
                number >= CHART_LEVELS || tokens.size() % 2 != 0) {
                return fail("expected: level <0..2> [measures N] [time S] [notes N]");
            }
            // Kept now, because the loop below reuses number for the field values. Naming a level
            // again goes on with it, and its new packages are added to the old ones.
            level                   = static_cast<int>(number);
            STextChartLevel& target = chart.levels[level];
            for (size_t i = 2; i + 1 < tokens.size(); i += 2) {
                if (!ParseInt(tokens[i + 1], number) || number < 0 || number > 1000000) {
                    return fail("bad level value");
                }
                if (tokens[i] == "measures") {
                    target.measures = static_cast<int32_t>(number);
                } else if (tokens[i] == "time") {
                    target.songTime = static_cast<int32_t>(number);
                } else if (tokens[i] == "notes") {
                    target.notes = static_cast<int32_t>(number);
                } else {
                    return fail("unknown level field");
                }
            }
        } else {
            // A first word that is no known statement is taken as a package's measure.
            if (level < 0) {
                return fail("a package before any level");
            }
            STextChartPackage package;
            if (tokens.size() < 3 || !ParseInt(tokens[0], number) || number < 0 ||
                number > 100000 || !ParseChannel(tokens[1], package.channel)) {
                return fail("expected: <measure> <channel> <event>...");
            }
            package.measure = static_cast<int32_t>(number);
            for (size_t i = 2; i < tokens.size(); ++i) {
                uint32_t word = 0;
                // Channels 0 and 1 hold floats and the others note words; "." is 0 in both, which
                // is also the bit pattern of 0.0.
                if (package.channel <= 1) {
                    float value = 0;
                    if (tokens[i] != "." && !ParseFloat(tokens[i], value)) {
                        return fail("expected a number or '.'");
                    }
                    word = tokens[i] == "." ? 0u : FloatEvent(value);
                } else if (!ParseNoteToken(tokens[i], word)) {
                    return fail("bad event");
                }
                package.events.push_back(word);
            }
            // The package header stores the event count in 16 bits.
            if (package.events.size() > 0xFFFF) {
                return fail("too many events");
            }
            STextChartLevel& target = chart.levels[level];
            // Raises the level's measure count to the highest measure used: with measures 8, a
            // package in measure 10 makes it 10, and one in measure 3 leaves it at 8.
            target.measures         = std::max(target.measures, package.measure);
            target.packages.push_back(std::move(package));
        }
    }
    return true;
}

std::vector<uint8_t> BuildChartPayload(const STextChart& chart) {
    // Leaves room for the header, which is filled in last because its offsets and counts are known
    // only once the packages are laid out.
    std::vector<uint8_t> payload(CHART_HEADER_BYTES);
    SChartHeader         header;
    header.bankVersionHint = chart.bankHint;
    header.tempo           = chart.tempo;
    for (int level = 0; level < CHART_LEVELS; ++level) {
        const STextChartLevel& source = chart.levels[level];
        int32_t                notes  = 0;
        // Counted from the start of the payload, so the first level's offset is
        // CHART_HEADER_BYTES. A level without packages has the same offset as the one after it.
        header.packageOffset[level]   = static_cast<uint32_t>(payload.size());
        for (const STextChartPackage& package : source.packages) {
            uint8_t head[CHART_PACKAGE_HEADER_BYTES];
            Put32(head, static_cast<uint32_t>(package.measure));
            // After the 4-byte measure come the channel and the event count, two bytes each with
            // the low one first. The parser's limits make both fit.
            head[4] = static_cast<uint8_t>(package.channel);
            head[5] = static_cast<uint8_t>(package.channel >> 8);
            head[6] = static_cast<uint8_t>(package.events.size());
            head[7] = static_cast<uint8_t>(package.events.size() >> 8);
            payload.insert(payload.end(), head, head + CHART_PACKAGE_HEADER_BYTES);
            for (const uint32_t word : package.events) {
                uint8_t bytes[4];
                Put32(bytes, word);
                payload.insert(payload.end(), bytes, bytes + 4);
                // Counts events that are not empty in the lanes only, not in the background. Both
                // ends of a long note count: "L5 . E5" adds 2.
                if (package.channel >= 2 && package.channel < 2 + NOTE_LANES && word != 0) {
                    ++notes;
                }
            }
        }
        // A count given in the source wins, even 0; a negative one means it was not given.
        header.noteCount[level]    = source.notes >= 0 ? source.notes : notes;
        header.measureCount[level] = source.measures;
        header.packageCount[level] = static_cast<int32_t>(source.packages.size());
        header.songTime[level]     = source.songTime;
    }
    // Comes after the last insert, since growing the vector may move its data.
    WriteChartHeader(header, payload.data());
    return payload;
}

// Scrambles the payload in place while building its header, so the caller must write out this same
// payload, not an earlier copy.
std::array<uint8_t, NOTE_CONTAINER_HEADER_BYTES> MakeContainerHeader(std::vector<uint8_t>& payload,
                                                                     uint32_t keyA, uint32_t keyB) {
    std::array<uint8_t, NOTE_CONTAINER_HEADER_BYTES> header{};
    Put32(header.data(), NOTE_CONTAINER_MAGIC);
    Put32(header.data() + 4, NOTE_CONTAINER_VERSION);
    // The size covers header and payload but not the server form's lead area.
    Put32(header.data() + NOTE_CONTAINER_SIZE_AT,
          static_cast<uint32_t>(payload.size() + NOTE_CONTAINER_HEADER_BYTES));
    Put32(header.data() + NOTE_CONTAINER_KEY_A_AT, keyA);
    // Must come before the body checksum, which is taken over the scrambled bytes: a reader checks
    // it first and descrambles afterwards.
    ScrambleBytes(keyB, payload.data(), payload.data() + payload.size());
    Put32(header.data() + NOTE_CONTAINER_KEY_B_AT, keyB);
    Put32(header.data() + NOTE_CONTAINER_BODY_CRC_AT, Crc32(payload.data(), payload.size()));
    // Locks the header's tail with the other key. Fields in that range have to be in place by now,
    // as a value stored later would stay unscrambled.
    ScrambleBytes(keyA, header.data() + NOTE_CONTAINER_LOCKED_AT,
                  header.data() + NOTE_CONTAINER_HEADER_BYTES);
    // Taken over the locked bytes in their scrambled form, so it has to follow the scrambling
    // above.
    Put32(header.data() + NOTE_CONTAINER_HEADER_CRC_AT,
          Crc32(header.data() + NOTE_CONTAINER_LOCKED_AT,
                NOTE_CONTAINER_HEADER_CRC_END - NOTE_CONTAINER_LOCKED_AT));
    return header;
}

SServerContainer WrapServerContainer(std::vector<uint8_t> payload, uint32_t keyA, uint32_t keyB) {
    SServerContainer container;
    // Works on this function's own copy of the payload and must run before the insert below, which
    // needs the scrambled bytes.
    container.header = MakeContainerHeader(payload, keyA, keyB);
    // The lead area is not read by the client; it carries a copy of the header.
    container.file.assign(NOTE_CONTAINER_LEAD_BYTES, 0);
    // The lead area must be at least as long as the header, or this would write past the end of
    // the file buffer.
    std::memcpy(container.file.data(), container.header.data(), NOTE_CONTAINER_HEADER_BYTES);
    container.file.insert(container.file.end(), payload.begin(), payload.end());
    return container;
}

// The header is followed directly by the scrambled payload, with no lead area, so the file's
// length equals the size stored in its header.
std::vector<uint8_t> WrapOwnContainer(std::vector<uint8_t> payload, uint32_t keyA, uint32_t keyB) {
    const auto           header = MakeContainerHeader(payload, keyA, keyB);
    std::vector<uint8_t> file(header.begin(), header.end());
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}
