// The dance loaders: the chart file of a song, its container, its packages and the room's
// preparation of lanes and special notes.

#include <cstring>

#include "NewNote.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

constexpr const char* LOAD_NOTE          = "CNewNote::LoadNote";
// Clearing these bits turns long starts and long ends into plain notes for the passes that follow.
constexpr uint32_t    MOVE_UP_STRIP_BITS = 7u << NOTE_EVENT_KIND_SHIFT;  // kind and bank bits
constexpr int32_t     MOVE_UP_LAST_TICK  = 144;

// Null is turned down before strlen could read it. The comparison is strict, so the path and its
// terminator together fit in NOTE_PATH_CHARS characters.
bool SongPathUsable(const char* songPath) {
    return songPath != nullptr && std::strlen(songPath) < static_cast<size_t>(NOTE_PATH_CHARS);
}

// Checks the grid of a stored package: every event must land on a tick of its measure.
bool PackageFits(const SChartPackageView& view, int32_t measures, const char* what) {
    // A measure equal to the count is accepted, because the passes walk m <= m_measures and so
    // visit one index more than the count.
    if (view.measure < 0 || view.measure > measures) {
        MRV_LOG_ERROR("%s: package of measure %d outside 0..%d", what, view.measure, measures);
        return false;
    }
    if (view.channel >= NOTE_CHANNELS) {
        MRV_LOG_ERROR("%s: package of channel %u", what, static_cast<unsigned>(view.channel));
        return false;
    }
    // The zero test comes first so the modulus never divides by zero. Later code turns a tick into
    // an event index with NOTE_TICKS_PER_MEASURE / count, which is exact only when the count
    // divides the measure.
    if (view.count > NOTE_MAX_EVENTS ||
        (view.count != 0 && NOTE_TICKS_PER_MEASURE % view.count != 0)) {
        MRV_LOG_ERROR("%s: package of %u events does not fit the measure", what,
                      static_cast<unsigned>(view.count));
        return false;
    }
    return true;
}

}  // namespace

bool CNewNote::DecodeVAD(const char* path, std::vector<uint8_t>& payload, const uint8_t* header) {
    return path != nullptr && UnwrapServerContainer(path, header, payload, "CNewNote::DecodeVAD");
}

bool CNewNote::DecodeVOV(const char* path, std::vector<uint8_t>& payload, const uint8_t* header) {
    return path != nullptr && UnwrapServerContainer(path, header, payload, "CNewNote::DecodeVOV");
}

// The server path needs the caller's header to unwrap the container, and ignores its two last
// arguments. Key modes 3 to 7 ask ChartPathForSong for the other naming of the chart file.
bool CNewNote::LoadNote(const char* songPath, const uint8_t* header, int32_t, int32_t) {
    if (!SongPathUsable(songPath)) {
        return false;
    }
    const bool newGnName = m_room.keyMode >= 3 && m_room.keyMode <= 7;
    m_chartPath          = ChartPathForSong(songPath, newGnName);
    std::vector<uint8_t> payload;
    if (m_chartPath.empty() || !UnwrapServerContainer(m_chartPath, header, payload, LOAD_NOTE)) {
        return false;
    }
    return LoadChartPayload(std::move(payload), LoadRules::Server);
}

// Takes the container that needs no outside header and loads under tutorial rules, which leave out
// drum pads, bubbles, items, pet notes and marks. Reverse notes and move-up handling still depend
// on the key mode alone.
bool CNewNote::LoadNote(const char* songPath) {
    if (!SongPathUsable(songPath)) {
        return false;
    }
    m_chartPath = ChartPathForSong(songPath, false);
    std::vector<uint8_t> payload;
    if (m_chartPath.empty() || !UnwrapOwnContainer(m_chartPath, payload, LOAD_NOTE)) {
        return false;
    }
    return LoadChartPayload(std::move(payload), LoadRules::Tutorial);
}

// Clears the old chart first, so a false return leaves no earlier song in place, though some
// packages of the new one may already be stored. Header values are checked before they size a
// table or index an array.
bool CNewNote::LoadChartPayload(std::vector<uint8_t> payload, LoadRules rules) {
    ResetChart();
    if (payload.size() < CHART_HEADER_BYTES) {
        MRV_LOG_ERROR("chart payload of %zu bytes is shorter than its header", payload.size());
        return false;
    }
    m_header = ReadChartHeader(payload.data());
    if (!ChartTagIsGn(m_header)) {
        ThrowError(__FILE__, __LINE__, LOAD_NOTE, "%s", Gbk("音乐文件读取错误!").c_str());
    }
    // The level indexes the header's per-level arrays here and the SPACING and COUNTS tables of
    // the later draws, so it is checked once before any of them.
    if (m_level < 0 || m_level >= CHART_LEVELS) {
        MRV_LOG_ERROR("chart level %d out of range", m_level);
        return false;
    }
    if (!ChartTempoUsable(m_header)) {
        return false;
    }
    const int32_t measures = m_header.measureCount[m_level];
    const int32_t packages = m_header.packageCount[m_level];
    if (measures < 0 || measures > NOTE_MAX_MEASURES || packages < 0) {
        MRV_LOG_ERROR("chart of %d measures and %d packages refused", measures, packages);
        return false;
    }

    const uint32_t word       = m_room.lanePermutation;
    const bool     perMeasure = word == LANE_OPTION_PER_MEASURE;
    const bool     drum       = m_room.keyMode == 4 && rules == LoadRules::Server;
    const bool     moveUp     = m_room.keyMode == 3;
    // Must come before the package loop, which reads m_lanePermutation for each lane package.
    ChooseLanePermutation(false, rules, word);
    AllocateTables(measures);

    CChartPackageReader reader(payload, m_header.packageOffset[m_level]);
    SChartPackageView   view;
    for (int32_t i = 0; i < packages; ++i) {
        if (!reader.Next(view)) {
            MRV_LOG_ERROR("chart package %d runs past the end of the chart", i);
            return false;
        }
        if (!PackageFits(view, measures, LOAD_NOTE)) {
            return false;
        }
        if (view.count == 0) {
            continue;  // nothing to place
        }
        CNotePackage* package = m_pool.NewPackage();
        package->Resize(m_pool, view.measure, view.channel, view.count);
        for (uint32_t j = 0; j < view.count; ++j) {
            package->events[j] = view.Event(j);
        }
        // Drum charts number only the notes of channel 2. Move-up charts only strip events here
        // and number them in KeepMoveUpMeasures, once the dropped measures are known. Other charts
        // number each lane note at once.
        if (drum) {
            if (view.channel == 2 && !AssignDrumPads(*package)) {
                return false;
            }
        } else if (moveUp) {
            if (IsLaneChannel(view.channel)) {
                StripMoveUpEvents(*package);
            }
        } else if (IsLaneChannel(view.channel)) {
            for (int32_t j = 0; j < package->count; ++j) {
                if (package->events[j] != 0 && !TakeNoteIndex(*package, j)) {
                    MRV_LOG_ERROR("chart holds more than %d notes", NOTE_MAX_NOTES);
                    return false;
                }
            }
        }
        // The channel changes only after the tests above, which work on the chart's own channel.
        // If m_lanePermutation[0] is 3, a package of channel 2 is stored under channel 5.
        if (view.channel >= 2 && view.channel < 2 + NOTE_LANES) {
            package->channel = static_cast<uint16_t>(m_lanePermutation[view.channel - 2] + 2);
        }
        // The flag is false for the per-measure option, because its shuffle still moves the
        // packages and ends by rebuilding the lane copies itself.
        StorePackage(package, !perMeasure);
    }

    const bool server = rules == LoadRules::Server;
    if (server && m_room.teamMode == 8) {
        DrawBubbleNotes();
    }
    // Runs before the item and pet draws, so neither can choose a note in a measure that is
    // dropped here.
    if (moveUp && !KeepMoveUpMeasures()) {
        return false;
    }
    if (server && m_room.teamMode == 5) {
        DrawItemNotes();
    }
    if (server && m_room.teamMode == 6) {
        DrawPetNotes();
    }
    // Precedes DrawMarks, because MarkCandidate turns down packages that hold a reverse note.
    if (m_room.keyMode == 2) {
        DrawReverseNotes();
    }
    if (server && !moveUp && m_room.keyMode != 4) {
        DrawMarks();
    }
    if (m_highestChannel >= NOTE_CHANNELS) {
        return false;
    }
    // Goes last: MoveMeasureLanes carries the drawn note times, mark slots and tick rows along
    // with the packages, so they must exist by now.
    if (perMeasure) {
        ShufflePerMeasureDance(rules);
    }
    return true;
}

// Derives pad and size from sample and kind. A long start of sample 506 gives 6 - 4 = pad 2, while
// 504 and 505 both give pad 0. Sample 508 gives a big drum on pad 8 - 8 = 0. A plain note of
// sample 503 gives pad 2, and a long end stays on pad 0.
bool CNewNote::AssignDrumPads(CNotePackage& package) {
    for (int32_t j = 0; j < package.count; ++j) {
        const uint32_t word = package.events[j];
        if (word == 0) {
            continue;
        }
        const auto     sample = static_cast<int32_t>(NoteEventSample(word));
        const uint32_t kind   = NoteEventKind(word);
        int32_t        pad    = 0;
        int32_t        big    = 0;
        if (kind == NOTE_KIND_LONG_START) {
            if (sample < 507) {
                pad = sample % 500 - 4;
                if (pad == 1) {
                    pad = 0;
                }
            } else {
                big = 1;
                pad = sample % 500 - 8;
            }
        } else if (kind != NOTE_KIND_LONG_END) {
            pad = sample % 500 - 1;
        }
        // A long start of sample 507, for instance, gives 7 - 8 = -1. It is cleared before
        // TakeNoteIndex, so it uses up no note number.
        if (pad < 0 || pad >= NOTE_LANES) {
            // No pad queue takes it: the note cannot be played, so it is left out.
            MRV_LOG_WARNING("drum event of sample %d gives pad %d; left out", sample, pad);
            package.events[j] = 0;
            continue;
        }
        package.drumPad[j] = pad;
        package.bigDrum[j] = big;
        if (!TakeNoteIndex(package, j)) {
            MRV_LOG_ERROR("chart holds more than %d notes", NOTE_MAX_NOTES);
            return false;
        }
    }
    return true;
}

// Works before the lane remap, so channel 8 is the chart's own number. That channel keeps its late
// events.
void CNewNote::StripMoveUpEvents(CNotePackage& package) const {
    for (int32_t j = 0; j < package.count; ++j) {
        if (package.EventTick(j) >= MOVE_UP_LAST_TICK && package.channel != 8) {
            package.events[j] = 0;
        }
        package.events[j] &= ~MOVE_UP_STRIP_BITS;
    }
}

// A measure survives only if channel 8 has an event three quarters of the way through: index 3 of
// 4 events, or 6 of 8. Numbering waits until the others are gone, so dropped notes take no index.
bool CNewNote::KeepMoveUpMeasures() {
    for (int32_t m = 0; m <= m_measures; ++m) {
        const CNotePackage* marker = GetPackage(m, 8);
        const bool          keep =
            marker != nullptr && marker->count > 0 && marker->events[marker->count * 3 / 4] != 0;
        if (keep) {
            continue;
        }
        for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
            m_packages[static_cast<size_t>(m * NOTE_CHANNELS + channel)] = nullptr;
            // m_laneCopies has only NOTE_LANES entries per measure, so channels beyond them have
            // no copy to clear.
            if (channel - 2 < NOTE_LANES) {
                m_laneCopies[static_cast<size_t>(m * NOTE_LANES + channel - 2)] = nullptr;
            }
        }
    }
    for (int32_t m = 0; m <= m_measures; ++m) {
        for (int32_t channel = 2; channel <= m_lastLaneChannel; ++channel) {
            CNotePackage* package = GetPackage(m, channel);
            for (int32_t j = 0; package != nullptr && j < package->count; ++j) {
                if (package->events[j] != 0 && !TakeNoteIndex(*package, j)) {
                    MRV_LOG_ERROR("chart holds more than %d notes", NOTE_MAX_NOTES);
                    return false;
                }
            }
        }
    }
    return true;
}
