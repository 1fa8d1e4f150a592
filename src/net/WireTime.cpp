/*
 * Builds and parses the clock ping and its answer as messages of raw 32-bit fields in the
 * machine's byte order; the readers check id and exact body size before they touch an output.
 */
#include "WireTime.h"

#include <cstring>

namespace {

// Copies rather than casting the pointer, since a field in a message body need not be aligned.
uint32_t ReadU32(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

}  // namespace

CMsg MakeTimePing(uint32_t clientTime) {
    CMsg msg(WIRE_TIME_PING);
    msg.WriteData(&clientTime, 4);
    return msg;
}

CMsg MakeTimePong(uint32_t clientTime, uint32_t serverTime) {
    CMsg msg(WIRE_TIME_PONG);
    msg.WriteData(&clientTime, 4);
    msg.WriteData(&serverTime, 4);
    return msg;
}

bool ReadTimePing(const CMsg& frame, uint32_t& clientTime) {
    if (frame.GetID() != WIRE_TIME_PING || frame.GetBodySize() != 4) {
        return false;
    }
    clientTime = ReadU32(frame.GetBody());
    return true;
}

bool ReadTimePong(const CMsg& frame, uint32_t& clientTime, uint32_t& serverTime) {
    if (frame.GetID() != WIRE_TIME_PONG || frame.GetBodySize() != 8) {
        return false;
    }
    clientTime = ReadU32(frame.GetBody());
    serverTime = ReadU32(frame.GetBody() + 4);
    return true;
}
