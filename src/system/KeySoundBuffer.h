#pragma once

// Key sounds of a chart: the output they play on (CDSoundOutput) and one static buffer per
// sample (CKeySoundBuffer), restarted at once with its own volume and pan on every hit.

#include <cstdint>
#include <memory>
#include <span>

#include "platform/AudioDevice.h"
#include "platform/AudioFormat.h"

enum class KeySoundResult { Ok, InvalidArg, NotImplemented, NotInitialized, Failed };

class CDSoundOutput {
public:
    CDSoundOutput() = default;
    ~CDSoundOutput() { Release(); }
    CDSoundOutput(const CDSoundOutput&)            = delete;
    CDSoundOutput& operator=(const CDSoundOutput&) = delete;

    // Opens the output for key sounds; a second call while open succeeds and changes nothing.
    KeySoundResult Create();
    void           Release();
    bool           IsCreated() const { return m_created; }

private:
    bool m_created = false;
};

class CKeySoundBuffer {
public:
    static constexpr int32_t UNSET = -10001;  // the first volume and pan set always applies

    CKeySoundBuffer()                                  = default;
    CKeySoundBuffer(const CKeySoundBuffer&)            = delete;
    CKeySoundBuffer& operator=(const CKeySoundBuffer&) = delete;

    // A null output or no data gives InvalidArg, a format other than PCM NotImplemented.
    KeySoundResult Create(const CDSoundOutput* output, std::span<const uint8_t> pcm,
                          const SPcmFormat& format);

    void           SetVolume(int32_t hundredthsDb);
    void           SetPan(int32_t hundredthsDb);
    bool           IsPlaying() const;
    KeySoundResult Stop();  // and rewinds
    KeySoundResult Play();  // from the beginning, once

    int32_t           GetVolume() const { return m_volume; }
    int32_t           GetPan() const { return m_pan; }
    const SPcmFormat& GetFormat() const { return m_format; }
    uint32_t          GetParameterSets() const { return m_parameterSets; }

private:
    std::shared_ptr<const CAudioSound> m_sound;
    std::unique_ptr<CAudioSource>      m_voice;
    int32_t                            m_volume = UNSET;
    int32_t                            m_pan    = UNSET;
    SPcmFormat                         m_format;
    uint32_t m_parameterSets = 0;  // volume and pan sets that reached the output
};
