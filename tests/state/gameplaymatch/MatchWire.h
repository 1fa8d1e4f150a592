#pragma once

// What the server sends a match before its first round plays, as tests and benchmarks hand it
// to the play state.

#include <cstdint>
#include <vector>

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Rules.h"
#include "state/gameplaymatch/StateGameplayMatch.h"

// One round's song: its id, level and both note-settings blocks filled with `fill`.
inline CMsg MatchSongData(uint32_t song, uint8_t level, int32_t error = 0, uint8_t fill = 0) {
    CMsg msg(MSG_MATCH_SONG_DATA);
    PlayWrite<int32_t>(msg, error);
    PlayWrite<uint32_t>(msg, song);
    PlayWrite<uint8_t>(msg, level);
    const std::vector<uint8_t> blocks(2 * MATCH_NOTE_SETTINGS, fill);
    msg.WriteData(blocks.data(), blocks.size());
    return msg;
}

// The ready answer with no timed event.
inline CMsg MatchReadyWithoutEvents() {
    CMsg msg(MSG_MATCH_READY);
    for (size_t i = 0; i < MATCH_TIMED_EVENTS; ++i) {
        PlayWrite<uint8_t>(msg, 255);
        PlayWrite<uint32_t>(msg, 0);
        PlayWrite<uint8_t>(msg, 0);
    }
    return msg;
}

inline CMsg MatchStartAt(uint32_t serverTime) {
    CMsg msg(MSG_PLAY_START);
    PlayWrite<uint32_t>(msg, serverTime);
    return msg;
}

// As the router hands it on: rewound.
inline void DeliverToMatch(CStateGameplayMatch& match, CMsg msg) {
    msg.Clear();
    match.OnMessage(msg);
}
