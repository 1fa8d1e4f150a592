#pragma once

// Charts for the tests, built with the chart compiler's library.

#include <cstdint>
#include <string>
#include <vector>

#include "ChartCompiler.h"
#include "note/NewNote.h"

// A level-0 chart of `measures` measures from (measure, channel, events) packages.
STextChart MakeChart(int32_t measures, std::vector<STextChartPackage> packages);
// Parses a text chart and fails the test on error.
STextChart ChartFromText(const std::string& text);

// An engine set up for a room, loading the payload with the dance rules.
bool LoadDance(CNewNote& note, const STextChart& chart, const SNoteRoomInputs& room,
               CNewNote::LoadRules rules = CNewNote::LoadRules::Server);

// Lane channel -> the chart lane that ended up there, per measure (-1 none), reading the
// events' sample numbers (the tests give lane i the sample i + 1).
std::vector<int> LaneLayout(const CNewNote& note, int32_t measure);
