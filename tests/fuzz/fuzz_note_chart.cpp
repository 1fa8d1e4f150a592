// The note container and the chart loaders: the bytes go through the container unwrap and,
// as a plain payload, through the dance and key-music loaders under rooms chosen by the
// first bytes.

#include <cstdint>
#include <cstring>
#include <vector>

#include "note/NewNote.h"
#include "platform/MrvException.h"

namespace fuzz_note_chart {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const uint8_t   keyModes[] = {0, 2, 3, 4, 5, 6};
    const uint8_t   teams[]    = {0, 2, 5, 6, 8};
    const uint32_t  options[]  = {0, 1, 16, 256};
    SNoteRoomInputs room;
    room.keyMode         = keyModes[data[0] % 6];
    room.teamMode        = teams[(data[0] / 6) % 5];
    room.lanePermutation = options[data[1] % 4];
    room.itemNoteCount   = data[1] >> 4;
    room.petNoteCount    = data[2] & 0x1F;
    room.markCounts[0]   = data[2] >> 5;
    room.markCounts[1]   = data[3] & 7;
    room.markCounts[2]   = (data[3] >> 3) & 7;
    room.gameOption      = 3;
    room.bonusFlag       = data[3] >> 7;
    room.playerSeed      = data[1];
    const std::vector<uint8_t> bytes(data + 4, data + size);

    std::vector<uint8_t> payload;
    UnwrapOwnContainerBytes(bytes, payload);
    if (bytes.size() >= NOTE_CONTAINER_HEADER_BYTES) {
        UnwrapServerContainerBytes(bytes, bytes.data(), payload);
    }

    CNewNote note;
    note.SetRoomInputs(room);
    note.SetLevel(data[2] % 3);
    note.SetRandomSeed(data[0]);
    note.SetLaneOption(room.lanePermutation);
    try {
        note.LoadChartPayload(
            bytes, data[0] & 0x80 ? CNewNote::LoadRules::Tutorial : CNewNote::LoadRules::Server);
    } catch (const CMrvException&) {
        // a chart tag other than "gn"
    }
    note.ParseNuvoChart("", bytes);  // no bank beside it: fails after parsing
    return 0;
}

}  // namespace fuzz_note_chart
