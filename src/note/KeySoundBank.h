#pragma once

// The key sounds of a key-music chart, decoded from its bank. The loader hands every decoded
// sound to a sink: the sound manager in the client, or a CKeySoundBank, which keeps them and
// hands out PCM by key-sound id.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "note/SoundCodec.h"

constexpr uint32_t KEY_SOUND_COUNT            = 2000;
constexpr uint32_t KEY_SOUND_SECOND_PART_BASE = 1000;
constexpr uint32_t KEY_SOUND_USED_FLAGS       = 1000;  // second-part samples 0..999

class IKeySoundSink {
public:
    virtual ~IKeySoundSink() = default;

    virtual void ReleaseKeySounds() = 0;
    // False when the sound cannot be taken; that ends the bank's load.
    virtual bool RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                                  const SWaveFormatEx& format) = 0;
};

struct SKeySound {
    SWaveFormatEx        format;
    std::vector<uint8_t> pcm;
};

// A sound as the sound layer wants it: interleaved signed 16-bit samples.
struct SKeySoundPcm16 {
    uint32_t             sampleRate = 0;
    uint16_t             channels   = 0;
    std::vector<int16_t> samples;
};

class CKeySoundBank : public IKeySoundSink {
public:
    void ReleaseKeySounds() override { m_sounds.clear(); }
    bool RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                          const SWaveFormatEx& format) override;

    const SKeySound*              Find(uint32_t id) const;
    std::optional<SKeySoundPcm16> GetPcm16(uint32_t id) const;  // 8-bit sounds are widened
    std::vector<uint32_t>         GetIds() const;               // ascending
    size_t                        GetCount() const { return m_sounds.size(); }

private:
    std::unordered_map<uint32_t, SKeySound> m_sounds;
};

// Reads a bank payload and registers its sounds: every first-part sample under its number,
// second-part samples whose used flag is set under number + 1000. Entries that cannot be read
// or decoded are skipped. False when the payload is not a bank or the sink refuses a sound.
bool LoadKeySoundBankPayload(std::span<const uint8_t> payload, float versionHint,
                             const uint8_t* usedSecondPart, IKeySoundSink& sink);
