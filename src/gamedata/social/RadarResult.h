#pragma once

// The veviv radar's answer (2051), read the same by the inventory's radar window and the player
// information panel's radar button: where a player searched for by nickname is.

#include <cstdint>
#include <string>

class CMsg;

struct RadarResult {
    std::string nickname;  // the server's text: joined, never a format
    int32_t     result  = -1;
    int32_t     server  = -1;  // only when found; -1 names no place
    int32_t     channel = -1;
};

// {str nickname, i32 result; found: i32 server, i32 channel}. False (logged) when the body is
// shorter than its fields; `out` is then not to be used.
bool ReadRadarResult(CMsg& msg, RadarResult& out);

// The GBK text a player is shown; empty for a result the radar does not know.
std::string RadarResultText(const RadarResult& radar);
