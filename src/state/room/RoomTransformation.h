#pragma once

// A transformation's half minute in the waiting room: three sound effects on the way (at 1, 3
// and 6.8 seconds), then, at 30 seconds, the background volume saved at the start comes back and
// the figures return to their own outfits. The room advances it once a frame with its clock.

#include <cstdint>

class CRoomTransformation {
public:
    static constexpr int32_t  SOUNDS[3]      = {336, 337, 338};
    static constexpr uint32_t SOUND_AT_MS[3] = {1000, 3000, 6800};
    static constexpr uint32_t LENGTH_MS      = 30000;

    // What a frame asks of the room: an effect to play (0 none), the volume to restore, the
    // outfits to put back.
    struct Step {
        int32_t effect        = 0;
        bool    restoreVolume = false;
        uint8_t volume        = 0;
        bool    revertOutfits = false;
    };

    // The own look again: the sounds run and the volume saved is given back at the end.
    void Start(uint32_t now, uint8_t backgroundVolume);
    // A preset form or a face item: only the half minute, then the own look.
    void Start(uint32_t now);
    Step Advance(uint32_t now);

    bool    IsTransformed() const { return m_transformed != 0; }
    uint8_t GetSoundStage() const { return m_soundStage; }  // 0 none, 1-3 a sound due, 4 the end

private:
    uint8_t  m_transformed = 0;
    uint8_t  m_soundStage  = 0;
    uint8_t  m_savedVolume = 0;
    uint32_t m_stamp       = 0;
};
