#pragma once

// Per chart channel, the key-sound buffer that last started there. The note engine's
// spectrum display reads it; here it only keeps the lanes.

#include <array>

class CKeySoundBuffer;

constexpr int KEY_SOUND_LANES = 34;

class CKeySoundLanes {
public:
    CKeySoundLanes() { Clear(); }
    ~CKeySoundLanes() { Clear(); }
    CKeySoundLanes(const CKeySoundLanes&)            = delete;
    CKeySoundLanes& operator=(const CKeySoundLanes&) = delete;

    // The caller guarantees 0 <= channel < KEY_SOUND_LANES.
    void             SetLane(CKeySoundBuffer* buffer, int channel) { m_lanes[channel] = buffer; }
    CKeySoundBuffer* GetLane(int channel) const { return m_lanes[channel]; }
    void             Clear() { m_lanes.fill(nullptr); }

private:
    std::array<CKeySoundBuffer*, KEY_SOUND_LANES> m_lanes;
};
