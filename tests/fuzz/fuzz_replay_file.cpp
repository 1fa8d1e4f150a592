// A replay file's bytes under each file date whose layout differs, through the header reader
// and the full reader; a file read whole is written again in its own layout and must read back,
// and its events are played through a recorder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "gamedata/room/ReplayFile.h"
#include "gamedata/room/ReplayRecorder.h"

namespace fuzz_replay_file {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static constexpr int32_t kDates[] = {0,      81218,  81219,  81229,  81230,
                                         121219, 121220, 130129, 130130, 130424,
                                         130425, REPLAY_NEWEST_DATE};
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const int32_t date : kDates) {
        (void)ReadReplayHeaderBytes(bytes, date, REPLAY_TAGS_DANCE | 1u);
        const ReplayReadResult read = ReadReplayBytes(bytes, date, REPLAY_TAGS_DANCE);
        if (!read.contents) {
            continue;
        }
        const ReplayContents& c = *read.contents;
        if (!ReadReplayBytes(EncodeReplayFile(ViewOfReplay(c), read.tag, date), date,
                             REPLAY_TAGS_DANCE)
                 .contents) {
            std::abort();  // what was read whole must write and read again
        }
        CReplayRecorder recorder;
        uint32_t        clock = 0;
        recorder.SetClock([&clock] { return clock; });
        recorder.Reset();
        recorder.SetGameInfo(c.header.data(), REPLAY_GAME_INFO_BYTES);
        recorder.StartRecording();
        for (const ReplayEvent& e : c.events) {
            recorder.RecordEvent(e.time, e.seat, e.kind, e.p1, e.p2, e.p3, e.p4);
        }
        recorder.SetFromFile(true);
        recorder.SetHeaderTimeBase(ReplayGetU32(c.header.data(), REPLAY_AT_TIME_BASE));
        recorder.StartPlayback();
        ReplayEvent out;
        for (clock = 0; clock < 100000; clock += 25000) {
            recorder.FireDueEvents();
            while (recorder.PopDueEvent(&out)) {
            }
        }
    }
    return 0;
}

}  // namespace fuzz_replay_file
