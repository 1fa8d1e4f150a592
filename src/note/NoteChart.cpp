/*
 * Reads and writes the fixed chart header, walks the variable-length packages behind it and
 * derives the names of related files. A loader checks the payload size, reads the header, tests
 * its tag and tempo, and then starts a package reader at the offset of the chosen level. The
 * reader hands out views that point into the payload instead of copying events, so the payload
 * must stay alive and unchanged while a view is in use.
 */
#include "NoteChart.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "note/Bytes_local.h"
#include "platform/LogMgr.h"

namespace {

using notebytes::Get32;
using notebytes::Put32;

// Copying the bits avoids reading a float through a byte pointer, which could break alignment and
// aliasing rules.
float GetFloat(const uint8_t* p) {
    const uint32_t bits = Get32(p);
    float          value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
void PutFloat(uint8_t* p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put32(p, bits);
}

// Byte positions in the header. The per-level fields are arrays of 4-byte values, so the note
// count of level 2 is at 40 + 8 = 48, and the 12 bytes up to MEASURES_AT leave room for three
// levels.
constexpr uint32_t TAG_AT = 4, HINT_AT = 8, TEMPO_AT = 16, NOTES_AT = 40, MEASURES_AT = 52,
                   PACKAGES_AT = 64, SONG_TIME_AT = 272, OFFSETS_AT = 284;

}  // namespace

// The caller must supply at least CHART_HEADER_BYTES bytes; no length is checked here, nor are the
// counts, which may come out negative.
SChartHeader ReadChartHeader(const uint8_t* bytes) {
    SChartHeader header;
    std::memcpy(header.tag, bytes + TAG_AT, 4);
    header.bankVersionHint = GetFloat(bytes + HINT_AT);
    header.tempo           = GetFloat(bytes + TEMPO_AT);
    for (int level = 0; level < CHART_LEVELS; ++level) {
        header.noteCount[level]     = static_cast<int32_t>(Get32(bytes + NOTES_AT + 4 * level));
        header.measureCount[level]  = static_cast<int32_t>(Get32(bytes + MEASURES_AT + 4 * level));
        header.packageCount[level]  = static_cast<int32_t>(Get32(bytes + PACKAGES_AT + 4 * level));
        header.songTime[level]      = static_cast<int32_t>(Get32(bytes + SONG_TIME_AT + 4 * level));
        header.packageOffset[level] = Get32(bytes + OFFSETS_AT + 4 * level);
    }
    return header;
}

void WriteChartHeader(const SChartHeader& header, uint8_t* bytes) {
    // Bytes between the known fields are written as zero, so reading a header and writing it back
    // keeps only what SChartHeader holds.
    std::memset(bytes, 0, CHART_HEADER_BYTES);
    std::memcpy(bytes + TAG_AT, header.tag, 4);
    PutFloat(bytes + HINT_AT, header.bankVersionHint);
    PutFloat(bytes + TEMPO_AT, header.tempo);
    for (int level = 0; level < CHART_LEVELS; ++level) {
        Put32(bytes + NOTES_AT + 4 * level, static_cast<uint32_t>(header.noteCount[level]));
        Put32(bytes + MEASURES_AT + 4 * level, static_cast<uint32_t>(header.measureCount[level]));
        Put32(bytes + PACKAGES_AT + 4 * level, static_cast<uint32_t>(header.packageCount[level]));
        Put32(bytes + SONG_TIME_AT + 4 * level, static_cast<uint32_t>(header.songTime[level]));
        Put32(bytes + OFFSETS_AT + 4 * level, header.packageOffset[level]);
    }
}

// Accepts either case, but the third byte must be zero; the fourth is ignored. The casts matter
// because tolower is undefined for negative char values.
bool ChartTagIsGn(const SChartHeader& header) {
    return std::tolower(static_cast<unsigned char>(header.tag[0])) == 'g' &&
           std::tolower(static_cast<unsigned char>(header.tag[1])) == 'n' && header.tag[2] == 0;
}

// The index is not checked, so j must be below the view's count.
uint32_t SChartPackageView::Event(uint32_t j) const {
    return Get32(events + 4 * j);
}

bool CChartPackageReader::Next(SChartPackageView& view) {
    // The position is compared first because the unsigned subtraction would wrap for an offset
    // beyond the end.
    if (m_position > m_payload.size() ||
        m_payload.size() - m_position < CHART_PACKAGE_HEADER_BYTES) {
        return false;
    }
    const uint8_t* at  = m_payload.data() + m_position;
    view.measure       = static_cast<int32_t>(Get32(at));
    view.channel       = static_cast<uint16_t>(at[4] | (at[5] << 8));
    view.count         = static_cast<uint16_t>(at[6] | (at[7] << 8));
    // A package of 16 events takes its header plus 64 bytes. If they do not fit, the position
    // stays put, but measure, channel and count in the view have already been overwritten.
    const size_t bytes = CHART_PACKAGE_HEADER_BYTES + 4u * view.count;
    if (m_payload.size() - m_position < bytes) {
        return false;
    }
    view.events = at + CHART_PACKAGE_HEADER_BYTES;
    m_position += static_cast<uint32_t>(bytes);
    return true;
}

// Replaces the last two characters, whatever they are: "abcxx" becomes "abcgn" or "abcnewGn".
// Shorter input gives an empty string, which callers take as failure.
std::string ChartPathForSong(std::string_view songPath, bool newGnName) {
    if (songPath.size() < 2) {
        return {};
    }
    std::string path(songPath.substr(0, songPath.size() - 2));
    path += newGnName ? "newGn" : "gn";
    return path;
}

// Swaps the last three characters for the bank ending, so "abc.gn" gives "abc.gm".
std::string BankPathForChart(std::string_view chartPath) {
    if (chartPath.size() < 3) {
        return {};
    }
    std::string path(chartPath.substr(0, chartPath.size() - 3));
    path += ".gm";
    return path;
}

// The finite test also refuses NaN. The refusal is logged here, so callers can simply return.
bool ChartTempoUsable(const SChartHeader& header) {
    if (std::isfinite(header.tempo) && header.tempo > 0.0f) {
        return true;
    }
    MRV_LOG_ERROR("chart tempo %g refused: the clock needs a finite tempo above 0",
                  static_cast<double>(header.tempo));
    return false;
}
