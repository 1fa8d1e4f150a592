/*
 * Keeps key sounds as PCM bytes by id, hands them out as 16-bit samples, and loads a packed bank
 * into a sink. The loader opens the pack, empties the sink, then walks the entries, turning each
 * sample number into an id and registering its decoded data. Second-part sounds get ids moved up
 * by KEY_SOUND_SECOND_PART_BASE, so both parts share one id range.
 */
#include "KeySoundBank.h"

#include <algorithm>

#include "note/KeySoundPack.h"
#include "platform/LogMgr.h"

bool CKeySoundBank::RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                                     const SWaveFormatEx& format) {
    if (id >= KEY_SOUND_COUNT || pcm.empty() || !IsPlayablePcmFormat(format)) {
        return false;
    }
    SKeySound& sound = m_sounds[id];
    sound.format     = format;
    // Copies the bytes, so the caller may reuse its buffer. Registering an id again replaces its
    // sound.
    sound.pcm.assign(pcm.begin(), pcm.end());
    return true;
}

const SKeySound* CKeySoundBank::Find(uint32_t id) const {
    const auto found = m_sounds.find(id);
    return found == m_sounds.end() ? nullptr : &found->second;
}

std::optional<SKeySoundPcm16> CKeySoundBank::GetPcm16(uint32_t id) const {
    const SKeySound* sound = Find(id);
    if (sound == nullptr) {
        return std::nullopt;
    }
    SKeySoundPcm16 out;
    out.sampleRate = sound->format.samplesPerSec;
    out.channels   = sound->format.channels;
    if (sound->format.bitsPerSample == 8) {
        out.samples.reserve(sound->pcm.size());
        for (const uint8_t byte : sound->pcm) {
            // 8-bit PCM is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
            // 32512.
            out.samples.push_back(static_cast<int16_t>((static_cast<int32_t>(byte) - 128) << 8));
        }
    } else {
        // Other formats are read as little-endian 16-bit, so bytes 0x34 0x12 give 0x1234; an odd
        // last byte is dropped.
        out.samples.resize(sound->pcm.size() / 2);
        for (size_t i = 0; i < out.samples.size(); ++i) {
            out.samples[i] = static_cast<int16_t>(sound->pcm[2 * i] | (sound->pcm[2 * i + 1] << 8));
        }
    }
    return out;
}

std::vector<uint32_t> CKeySoundBank::GetIds() const {
    std::vector<uint32_t> ids;
    ids.reserve(m_sounds.size());
    for (const auto& [id, sound] : m_sounds) {
        ids.push_back(id);
    }
    // Sorted so the order does not depend on the container.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool LoadKeySoundBankPayload(std::span<const uint8_t> payload, float versionHint,
                             const uint8_t* usedSecondPart, IKeySoundSink& sink) {
    if (payload.empty() || payload.size() > UINT32_MAX) {
        MRV_LOG_WARNING("key-sound bank is empty");
        return false;
    }
    CKeySoundPack pack;
    pack.AttachMemory(payload.data(), static_cast<uint32_t>(payload.size()));
    if (!pack.Open("", versionHint)) {
        return false;
    }
    const SKeySoundEntry* entry = pack.FirstEntry();
    // Released after the pack has opened, so a payload that fails to open leaves the sink's sounds
    // in place.
    sink.ReleaseKeySounds();
    std::vector<uint8_t> pcm;
    SWaveFormatEx        format;
    for (; entry != nullptr; entry = pack.NextEntry()) {
        if (entry->dataSize == 0) {
            continue;
        }
        const uint32_t number = entry->sampleNumber;
        // Ids above each part's range would land in the other part or past the table.
        if (number >= KEY_SOUND_SECOND_PART_BASE) {
            MRV_LOG_WARNING("key-sound sample number %u out of range", number);
            pack.SkipData();
            continue;
        }
        uint32_t id = number;
        if (entry->IsSecondPart()) {
            // A null table drops the whole second part. Otherwise it is indexed by sample number
            // and needs KEY_SOUND_SECOND_PART_BASE entries.
            if (usedSecondPart == nullptr || usedSecondPart[number] == 0) {
                pack.SkipData();
                continue;
            }
            id = number + KEY_SOUND_SECOND_PART_BASE;
        }
        if (!pack.ReadEntry(pcm, format) || pcm.empty() || !IsPlayablePcmFormat(format)) {
            MRV_LOG_WARNING("key-sound sample %u skipped: its data cannot be read or decoded", id);
            continue;
        }
        // Unreadable data costs one sound, but a refusal ends the load; sounds registered before
        // it stay in the sink.
        if (!sink.RegisterKeySound(id, pcm, format)) {
            MRV_LOG_ERROR("key sound %u was refused", id);
            return false;
        }
    }
    return true;
}
