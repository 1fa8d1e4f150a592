/*
 * Builds level-0 charts, loads their compiled payload into the note engine and reads back which
 * chart lane each lane received.
 */
#include "NoteFixture.h"

#include <gtest/gtest.h>

STextChart MakeChart(int32_t measures, std::vector<STextChartPackage> packages) {
    STextChart chart;
    chart.levels[0].measures = measures;
    chart.levels[0].packages = std::move(packages);
    return chart;
}

STextChart ChartFromText(const std::string& text) {
    STextChart  chart;
    std::string error;
    // EXPECT, because gtest's ASSERT needs a void function; after a failure the chart is still
    // returned as the parser left it.
    EXPECT_TRUE(ParseTextChart(text, chart, error)) << error;
    return chart;
}

bool LoadDance(CNewNote& note, const STextChart& chart, const SNoteRoomInputs& room,
               CNewNote::LoadRules rules) {
    note.SetRoomInputs(room);
    return note.LoadChartPayload(BuildChartPayload(chart), rules);
}

std::vector<int> LaneLayout(const CNewNote& note, int32_t measure) {
    std::vector<int> layout(NOTE_LANES, -1);
    for (int lane = 0; lane < NOTE_LANES; ++lane) {
        const CNotePackage* package = note.GetPackage(measure, lane + 2);
        // A null or all-zero package leaves the lane at -1.
        for (int j = 0; package != nullptr && j < package->count; ++j) {
            if (package->events[j] != 0) {
                // The first non-zero event decides for the whole lane: sample 3 gives chart lane
                // 2.
                layout[lane] = static_cast<int>(NoteEventSample(package->events[j])) - 1;
                break;
            }
        }
    }
    return layout;
}
