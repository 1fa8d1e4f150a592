#pragma once

// The wire layer's own time frames, which keep the client's synchronised clock (ClockSync.h).
// They travel sealed like any frame but with ids outside the game's table, and the link
// consumes them on both sides: they never reach a message handler or a script.
//
//   client -> server  WIRE_TIME_PING  u32 the client's clock when sent
//   server -> client  WIRE_TIME_PONG  u32 that clock, echoed; u32 the server's clock
//
// The client sends a ping every WIRE_PING_INTERVAL_MS; the server's link answers at once.

#include <cstdint>

#include "Msg.h"
#include "MsgIds.h"

constexpr uint16_t WIRE_TIME_PING        = 0xFFFE;
constexpr uint16_t WIRE_TIME_PONG        = 0xFFFF;
constexpr uint32_t WIRE_PING_INTERVAL_MS = 3000;

constexpr bool IsWireTimeId(uint16_t id) {
    return id == WIRE_TIME_PING || id == WIRE_TIME_PONG;
}

constexpr bool IsInMessageTable(uint16_t id) {
    for (const MessageIdName& entry : MESSAGE_ID_TABLE) {
        if (entry.id == id) {
            return true;
        }
    }
    return false;
}
static_assert(!IsInMessageTable(WIRE_TIME_PING) && !IsInMessageTable(WIRE_TIME_PONG),
              "the wire's time frames must keep out of the game's message ids");

// One question and answer, stamped on the client's clock (ClockNowMs).
struct WireTimeSample {
    uint32_t localSend  = 0;
    uint32_t serverTime = 0;
    uint32_t localRecv  = 0;
};

CMsg MakeTimePing(uint32_t clientTime);
CMsg MakeTimePong(uint32_t clientTime, uint32_t serverTime);

// False for a frame of another id or a body that is not exactly the fields; nothing is set then.
bool ReadTimePing(const CMsg& frame, uint32_t& clientTime);
bool ReadTimePong(const CMsg& frame, uint32_t& clientTime, uint32_t& serverTime);
