#pragma once

// What the server sends a match before its first round plays, as tests and benchmarks hand it
// to the play state.

#include <cstdint>
#include <vector>

#include "MsgWriter.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Rules.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

// One round's song: its id, level and both note-settings blocks filled with `fill`.
inline CMsg MatchSongData(uint32_t song, uint8_t level, int32_t error = 0, uint8_t fill = 0) {
    return MsgWriter(MSG_MATCH_SONG_DATA)
        .i32(error)
        .u32(song)
        .u8(level)
        .bytes(std::vector<uint8_t>(2 * MATCH_NOTE_SETTINGS, fill))
        .Get();
}

// The ready answer with no timed event.
inline CMsg MatchReadyWithoutEvents() {
    MsgWriter msg(MSG_MATCH_READY);
    for (size_t i = 0; i < MATCH_TIMED_EVENTS; ++i) {
        msg.u8(255).u32(0).u8(0);  // no round, no moment, no event
    }
    return msg.Get();
}

inline CMsg MatchStartAt(uint32_t serverTime) {
    return MsgWriter(MSG_PLAY_START).u32(serverTime).Get();
}

// As the router hands it on: rewound.
inline void DeliverToMatch(CStateGameplayMatch& match, CMsg msg) {
    msg.Clear();
    match.OnMessage(msg);
}
