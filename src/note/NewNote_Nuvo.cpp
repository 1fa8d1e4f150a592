// The key-music loader: its chart, the lanes it shuffles and its key-sound bank.

#include <cstring>

#include "NewNote.h"
#include "platform/LogMgr.h"

// The length test refuses a path of NOTE_PATH_CHARS characters or more, so an accepted path still
// has room for its terminating zero within that size. The decoded payload is moved into
// ParseNuvoChart, which then owns the only copy and can free it early.
bool CNewNote::LoadNuvoNote(const char* songPath) {
    if (songPath == nullptr || std::strlen(songPath) >= static_cast<size_t>(NOTE_PATH_CHARS)) {
        return false;
    }
    const std::string    chartPath = ChartPathForSong(songPath, false);
    std::vector<uint8_t> payload;
    if (chartPath.empty() || !DecodeVAD(chartPath.c_str(), payload, m_chartContainerHeader)) {
        return false;
    }
    return ParseNuvoChart(chartPath.c_str(), std::move(payload));
}

// Fills the tables for the one level in m_level, which must be chosen before the call. ResetChart
// runs before any check, so a false return has already dropped the previous chart and may leave
// some packages of the new one stored.
bool CNewNote::ParseNuvoChart(const char* path, std::vector<uint8_t> payload) {
    ResetChart();
    m_chartPath = path != nullptr ? path : "";
    // ReadChartHeader reads at fixed offsets and is given no size, so this test has to come first.
    if (payload.size() < CHART_HEADER_BYTES) {
        MRV_LOG_ERROR("key-music chart of %zu bytes is shorter than its header", payload.size());
        return false;
    }
    m_header = ReadChartHeader(payload.data());
    if (!ChartTagIsGn(m_header) || m_level < 0 || m_level >= CHART_LEVELS) {
        MRV_LOG_ERROR("key-music chart has a wrong tag or level");
        return false;
    }
    if (!ChartTempoUsable(m_header)) {
        return false;
    }
    const int32_t measures = m_header.measureCount[m_level];
    const int32_t packages = m_header.packageCount[m_level];
    if (measures < 0 || measures > NOTE_MAX_NUVO_MEASURES || packages < 0) {
        MRV_LOG_ERROR("key-music chart of %d measures and %d packages refused", measures, packages);
        return false;
    }
    // Only the low 16 bits select the shuffle. The same masked value decides at the end whether
    // the per-measure shuffle runs as well.
    const uint32_t option = m_laneOption & 0xFFFFu;
    ChooseLanePermutation(true, LoadRules::Server, option);
    AllocateTables(measures);

    uint8_t             used[KEY_SOUND_USED_FLAGS] = {};
    CChartPackageReader reader(payload, m_header.packageOffset[m_level]);
    SChartPackageView   view;
    for (int32_t i = 0; i < packages; ++i) {
        if (!reader.Next(view)) {
            MRV_LOG_ERROR("key-music package %d runs past the end of the chart", i);
            return false;
        }
        // A measure number equal to the measure count is still accepted. The event count must
        // divide the measure so that each event lands on a whole tick: at 192 ticks, 16 events sit
        // 12 ticks apart, while 5 events are refused. Zero is tested first because it cannot be a
        // divisor.
        if (view.measure < 0 || view.measure > measures || view.channel >= NOTE_CHANNELS ||
            view.count > NOTE_MAX_EVENTS ||
            (view.count != 0 && NOTE_TICKS_PER_MEASURE % view.count != 0)) {
            MRV_LOG_ERROR("key-music package %d (measure %d, channel %u, %u events) refused", i,
                          view.measure, static_cast<unsigned>(view.channel),
                          static_cast<unsigned>(view.count));
            return false;
        }
        if (view.count == 0) {
            continue;
        }
        CNotePackage* package = m_pool.NewPackage();
        package->Resize(m_pool, view.measure, view.channel, view.count);
        for (uint32_t j = 0; j < view.count; ++j) {
            package->events[j] = view.Event(j);
        }
        // Notes are numbered in file order, before the channel is rewritten below, and empty slots
        // take no number.
        if (IsLaneChannel(view.channel)) {
            for (int32_t j = 0; j < package->count; ++j) {
                if (package->events[j] != 0 && !TakeNoteIndex(*package, j)) {
                    MRV_LOG_ERROR("key-music chart holds more than %d notes", NOTE_MAX_NOTES);
                    return false;
                }
            }
        }
        // Lane 0 is channel 2, hence the offset both ways. If m_lanePermutation[3] is 0, a package
        // of channel 5 is stored under channel 2. Channels 0 and 1 match neither branch and keep
        // their place.
        if (view.channel >= 2 && view.channel < 2 + NOTE_LANES) {
            package->channel = static_cast<uint16_t>(m_lanePermutation[view.channel - 2] + 2);
        } else if (view.channel >= 2 + NOTE_LANES) {
            for (const uint32_t word : package->Events()) {
                const uint32_t sample = NoteEventSample(word);
                // Second-part samples past 1000 have no key sound; they stay silent.
                if (NoteEventIsSecondPart(word) && sample >= 1 && sample <= KEY_SOUND_USED_FLAGS) {
                    // Sample numbers start at 1, so sample 1 sets flag 0. The lower bound above
                    // keeps sample 0 from wrapping the index.
                    used[sample - 1] = 1;
                }
            }
        }
        StorePackage(package, true);
    }
    if (m_highestChannel >= NOTE_CHANNELS) {
        return false;
    }
    // The events are copied into pool packages by now, so the chart bytes can go before the bank
    // is decoded. The view still points into them and must not be read after this.
    payload.clear();
    payload.shrink_to_fit();
    if (!LoadKeySoundBank(m_chartPath.c_str(), used)) {
        MRV_LOG_ERROR("key-sound bank of the key-music chart cannot be loaded");
        return false;
    }
    if (option == LANE_OPTION_PER_MEASURE) {
        ShuffleLanesPerMeasure();
    }
    return true;
}

// Needs m_header from the chart, because the bank version hint comes from there. A null path
// becomes an empty one, for which BankPathForChart gives no name, and the load fails. The samples
// go to m_keySoundSink when one is set, otherwise to the engine's own bank.
bool CNewNote::LoadKeySoundBank(const char* chartPath, const uint8_t* usedSecondPart) {
    const std::string    bankPath = BankPathForChart(chartPath != nullptr ? chartPath : "");
    std::vector<uint8_t> payload;
    if (bankPath.empty() || !DecodeVOV(bankPath.c_str(), payload, m_bankContainerHeader)) {
        return false;
    }
    if (payload.empty()) {
        return false;
    }
    IKeySoundSink& sink = m_keySoundSink != nullptr ? *m_keySoundSink : m_keySoundBank;
    return LoadKeySoundBankPayload(payload, m_header.bankVersionHint, usedSecondPart, sink);
}
