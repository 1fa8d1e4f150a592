#pragma once

// Reader of RIFF WAVE files held in memory: PCM only, one or two channels, 8 or 16 bits.
// The bytes come from outside: every size and offset is checked, a failure is logged and
// reported as nullopt, never thrown.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/AudioFormat.h"

struct SWavSound {
    SPcmFormat               format;
    std::span<const uint8_t> pcm;  // inside the bytes passed in, whole sample frames only
};

// `name` only labels the log entries.
std::optional<SWavSound> ReadWav(std::span<const uint8_t> bytes, const char* name);
