#pragma once

// The chart compiler: a small text chart (tempo, levels, measures, lanes, long notes, key
// sounds) to the chart payload, and a payload to its scrambled container in either form.
//
// Text form, one statement a line, '#' starts a comment:
//   tempo 128                      start tempo in beats per minute
//   hint 0                         key-sound bank version hint (0: the bank's tag decides)
//   level 0 measures 8 time 30     starts a level (0..2); `notes N` overrides the note count
//   <measure> <channel> <event> ...   one package: its events spread evenly over the measure
// Channels: len (measure length), bpm (tempo change), lane0..lane6, bg0..bg24, or chN.
// Events of len and bpm are numbers ('.' none). Other events are '.' (empty), 0xHHHHHHHH (a raw
// word) or [L|E]<sample>[b][v<volume>][p<pan>]: L starts a long note, E ends one, b takes the
// sample from the bank's second part.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "note/NoteChart.h"
#include "note/NoteContainer.h"

struct STextChartPackage {
    int32_t               measure = 0;
    uint16_t              channel = 0;
    std::vector<uint32_t> events;
};

struct STextChartLevel {
    int32_t                        measures = 0;
    int32_t                        songTime = 0;
    int32_t                        notes    = -1;  // -1: counted from the lanes
    std::vector<STextChartPackage> packages;
};

struct STextChart {
    float           tempo    = 120.0f;
    float           bankHint = 0.0f;
    STextChartLevel levels[CHART_LEVELS];
};

uint32_t MakeNoteEvent(uint32_t sample, uint32_t kind = 0, uint32_t volume = 0, uint32_t pan = 0,
                       bool secondPart = false);
uint32_t FloatEvent(float value);

// The words of one line of a text source, after cutting its '#' comment.
std::vector<std::string> SourceLineWords(std::string line);
// Writes a whole output file of a tool; false when it cannot.
bool WriteOutputFile(const std::string& path, const uint8_t* data, size_t size);

bool                 ParseTextChart(std::string_view text, STextChart& chart, std::string& error);
std::vector<uint8_t> BuildChartPayload(const STextChart& chart);

// Containers. The server form is the file and the 84-byte header the server sends with the game
// start; the own form carries the header at its start.
constexpr uint32_t CHARTC_DEFAULT_KEY_A = 0x3A61C5E9u;
constexpr uint32_t CHARTC_DEFAULT_KEY_B = 0x5D0B27F3u;

struct SServerContainer {
    std::vector<uint8_t>                             file;
    std::array<uint8_t, NOTE_CONTAINER_HEADER_BYTES> header{};
};

std::array<uint8_t, NOTE_CONTAINER_HEADER_BYTES> MakeContainerHeader(
    std::vector<uint8_t>& payload, uint32_t keyA, uint32_t keyB);  // scrambles the payload
SServerContainer WrapServerContainer(std::vector<uint8_t> payload, uint32_t keyA, uint32_t keyB);
std::vector<uint8_t> WrapOwnContainer(std::vector<uint8_t> payload, uint32_t keyA, uint32_t keyB);
