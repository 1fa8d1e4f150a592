#pragma once

// The chart format: a 300-byte header, then per level the packages of its measures and
// channels. Reading never trusts a count or offset of the file; the chart compiler writes the
// same layout through WriteChartHeader.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

constexpr uint32_t CHART_HEADER_BYTES         = 300;
constexpr uint32_t CHART_PACKAGE_HEADER_BYTES = 8;
constexpr int32_t  CHART_LEVELS               = 3;

struct SChartHeader {
    char     tag[4]                      = {'g', 'n', 0, 0};
    float    bankVersionHint             = 0.0f;  // 0: the bank's tag gives its version
    float    tempo                       = 0.0f;  // beats per minute at the start
    int32_t  noteCount[CHART_LEVELS]     = {};
    int32_t  measureCount[CHART_LEVELS]  = {};
    int32_t  packageCount[CHART_LEVELS]  = {};
    int32_t  songTime[CHART_LEVELS]      = {};  // seconds
    uint32_t packageOffset[CHART_LEVELS] = {};  // from the start of the payload
};

SChartHeader ReadChartHeader(const uint8_t* bytes);  // CHART_HEADER_BYTES
void         WriteChartHeader(const SChartHeader& header, uint8_t* bytes);
bool         ChartTagIsGn(const SChartHeader& header);  // "gn" in any case, NUL-terminated
// The clock divides by the tempo and runs by it: it must be finite and above 0 (logged if not).
bool ChartTempoUsable(const SChartHeader& header);

// One package as stored.
struct SChartPackageView {
    int32_t        measure = 0;
    uint16_t       channel = 0;
    uint16_t       count   = 0;
    const uint8_t* events  = nullptr;  // count little-endian words

    uint32_t Event(uint32_t j) const;
};

// Walks a level's packages, checking each against the payload's end.
class CChartPackageReader {
public:
    CChartPackageReader(std::span<const uint8_t> payload, uint32_t offset)
        : m_payload(payload), m_position(offset) {}

    bool     Next(SChartPackageView& view);  // false at a package that does not fit
    uint32_t GetPosition() const { return m_position; }

private:
    std::span<const uint8_t> m_payload;
    uint32_t                 m_position;
};

// The chart file beside a song: the song path less its last two characters, then "newGn" (key
// modes 3..7 of the dance loader) or "gn". Empty when the path is shorter than two characters.
std::string ChartPathForSong(std::string_view songPath, bool newGnName);
// The key-sound bank beside a chart: the chart path less its last three characters, then ".gm".
std::string BankPathForChart(std::string_view chartPath);
