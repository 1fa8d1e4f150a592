#pragma once

// The PCM description the sound code passes around (the fields of a WAVEFORMATEX) and the
// conversions from the game's hundredths of a decibel to the linear gains OpenAL takes.

#include <cstdint>

constexpr uint16_t WAVE_FORMAT_PCM = 1;

struct SPcmFormat {
    uint16_t formatTag      = 0;
    uint16_t channels       = 0;
    uint32_t samplesPerSec  = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign     = 0;
    uint16_t bitsPerSample  = 0;
    uint16_t extraSize      = 0;

    bool operator==(const SPcmFormat&) const = default;
};

constexpr uint32_t AUDIO_MAX_RATE = 384000;

// PCM, one or two channels, 8 or 16 bits, a block alignment that matches, a sane rate.
bool IsPlayablePcm(const SPcmFormat& format);

// 0 is full level, -10000 (or less) silence, as DirectSound's volumes.
constexpr int32_t AUDIO_SILENCE_HUNDREDTHS = -10000;
float             GainFromHundredthsDb(int32_t hundredths);

// DirectSound's pan: a negative value attenuates the right channel by that much, a positive one
// the left channel; 0 leaves both at full level.
struct SPanGains {
    float left  = 1.0f;
    float right = 1.0f;
};
SPanGains PanGainsFromHundredthsDb(int32_t pan);
