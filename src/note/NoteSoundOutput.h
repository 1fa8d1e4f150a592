#pragma once

// Where the note engine's sounds go: key sounds of the chart by id, effects of the sound
// table, and the song. The client passes the sound manager; tests record the calls.

#include <cstdint>

#include "note/KeySoundBank.h"

class CSoundMgr;

class INoteSoundOutput {
public:
    virtual ~INoteSoundOutput() = default;

    virtual void PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int channel) = 0;
    virtual void StopKeySound(uint32_t id, int channel)                              = 0;
    virtual void StopAllKeySounds()                                                  = 0;
    virtual void PlayEffect(int index)                                               = 0;
    virtual void StopSong()                                                          = 0;
};

// The sound manager as the engine's output.
class CNoteSoundMgrOutput final : public INoteSoundOutput {
public:
    explicit CNoteSoundMgrOutput(CSoundMgr& sound) : m_sound(sound) {}

    void PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int channel) override;
    void StopKeySound(uint32_t id, int channel) override;
    void StopAllKeySounds() override;
    void PlayEffect(int index) override;
    void StopSong() override;

private:
    CSoundMgr& m_sound;
};

// The sound manager as the place a key-music chart's bank registers its key sounds.
class CNoteSoundMgrKeySink final : public IKeySoundSink {
public:
    explicit CNoteSoundMgrKeySink(CSoundMgr& sound) : m_sound(sound) {}

    void ReleaseKeySounds() override;
    bool RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                          const SWaveFormatEx& format) override;

private:
    CSoundMgr& m_sound;
};
