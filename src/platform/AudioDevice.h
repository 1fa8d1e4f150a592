#pragma once

// Our layer over OpenAL Soft: the one output device, sounds (a static buffer decoded whole, or
// encoded bytes decoded as they play) and sources that play them. Without a device (no sound
// card, a headless machine) the failure is logged once and every call is a no-op: sounds are
// not made, sources stay silent and report nothing playing.
//
// A song's position is taken from the samples the source has played (its sample offset, the
// buffers it already used up, less the device latency where OpenAL reports it), never from a
// timer, because the beat-battle mode uses it as its clock.
//
// Tests may ask for a rendered output instead of the default device (OpenAL Soft's loopback):
// it mixes only when Render is called, so sound moves with a clock the test drives, however
// fast or slow the machine is.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioFormat.h"

enum class AudioLoop { Once, Forever };

struct SAudioStream;  // the decoding queue of a source that plays a stream

class CAudioDevice {
public:
    // One user more (the music player, the key-sound output). Opens the default device on first
    // use; false when none can be opened.
    static bool Open();
    static void Close();  // one user less; the device closes with its last user and sound
    static bool IsOpen();
    static bool HasSourceLatency();

    // The test clock's output: from the next Open on, the device mixes only when Render is asked,
    // so songs and key sounds move with the caller's clock. Only code can ask for it.
    static void UseRenderedOutput(bool rendered);
    // Mixes `ms` of output and drops it (streams refilled first, so a fast clock never starves
    // them). Nothing without an open rendered device. Thread: the one that plays sounds.
    static void Render(uint32_t ms);
    // Render, appending the mixed frames (stereo, interleaved, full scale 1.0) for a test to read.
    static void     RenderInto(uint32_t ms, std::vector<float>& mixed);
    static uint32_t GetRenderedRate();  // frames a second of the rendered output; 0 without one
};

class CAudioSound {
public:
    enum class Kind { Sample, Stream };

    // Decodes a whole Ogg or WAV file into a static buffer.
    static std::shared_ptr<CAudioSound> CreateSample(std::vector<uint8_t> bytes, const char* name);
    // Checks that the file opens and keeps its bytes; each play decodes them as it goes.
    static std::shared_ptr<CAudioSound> CreateStream(std::vector<uint8_t> bytes, const char* name);
    // A static buffer of raw PCM (the key sounds of a chart's banks).
    static std::shared_ptr<CAudioSound> CreatePcm(const SPcmFormat&        format,
                                                  std::span<const uint8_t> pcm);
    ~CAudioSound();
    CAudioSound(const CAudioSound&)            = delete;
    CAudioSound& operator=(const CAudioSound&) = delete;

    Kind     GetKind() const { return m_kind; }
    uint32_t GetRate() const { return m_rate; }
    uint64_t GetLengthFrames() const { return m_frames; }
    uint32_t GetLengthMs() const;

private:
    friend class CAudioSource;
    CAudioSound() = default;

    Kind                 m_kind   = Kind::Sample;
    uint32_t             m_buffer = 0;  // AL buffer of a sample
    std::vector<uint8_t> m_bytes;       // encoded bytes of a stream
    std::string          m_name;
    uint32_t             m_rate   = 0;
    uint64_t             m_frames = 0;
};

class CAudioSource {
public:
    CAudioSource();
    ~CAudioSource();
    CAudioSource(const CAudioSource&)            = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;

    // Starts the sound from its beginning (or, paused, holds it ready at the beginning). False
    // without a device or a sound.
    bool Play(std::shared_ptr<const CAudioSound> sound, AudioLoop loop, bool paused);
    void Stop();  // ends the play; the position returns to 0
    void Pause();
    void Resume();

    // Between a play and its end or stop; a paused source counts as playing.
    bool IsPlaying() const;
    bool IsPaused() const { return m_paused; }

    void SetGain(float gain);
    void SetPan(SPanGains pan);

    uint64_t GetPositionFrames() const;  // never less than before, unless moved by a play or seek
    uint32_t GetPositionMs() const;
    void     SetPositionMs(uint32_t ms);

    const CAudioSound* GetSound() const { return m_sound.get(); }

private:
    bool     EnsureSource();
    void     ApplyGain();
    uint64_t ReadPositionFrames() const;
    void     DetachStream();

    uint32_t                           m_source = 0;
    std::shared_ptr<const CAudioSound> m_sound;
    std::unique_ptr<SAudioStream>      m_stream;
    mutable uint64_t                   m_positionFloor = 0;  // the clock never runs backwards
    bool                               m_started       = false;
    bool                               m_paused        = false;
    float                              m_gain          = 1.0f;
    SPanGains                          m_pan;
};
