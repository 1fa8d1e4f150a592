#pragma once

// The reader of key-sound banks. Two families of bank share it: M30 banks (one list of entries,
// each flagged first or second part, with a codec kind) and the older VOV family (a list of WAV
// entries, the first part, then a list of Ogg entries, the second part). Reads come from a
// memory buffer (the unwrapped container) or a disk file, and never past their end.

#include <cstdint>
#include <string_view>
#include <vector>

#include "note/KeySoundVariant.h"
#include "note/SoundCodec.h"
#include "system/DiskFile.h"
#include "system/MemFile.h"

constexpr uint32_t KEYSOUND_VERSION_M30 = 0x30000;
constexpr uint32_t KEYSOUND_VERSION_OMC = 0x20009;
constexpr uint32_t KEYSOUND_VERSION_VOV = 0x20000;
constexpr uint32_t KEYSOUND_VERSION_QEL = 0x20004;

constexpr uint32_t KEYSOUND_M30_HEADER_BYTES = 28;
constexpr uint32_t KEYSOUND_M30_ENTRY_BYTES  = 52;
constexpr uint32_t KEYSOUND_VOV_HEADER_BYTES = 20;
constexpr uint32_t KEYSOUND_WAV_ENTRY_BYTES  = 56;
constexpr uint32_t KEYSOUND_OGG_ENTRY_BYTES  = 36;
constexpr uint32_t KEYSOUND_NAME_BYTES       = 32;

constexpr uint32_t KEYSOUND_CODEC_PCM_HEADER = 0x10001;  // the 18-byte format record, then PCM
constexpr uint32_t KEYSOUND_CODEC_PCM_RAW    = 0x10002;
constexpr uint32_t KEYSOUND_CODEC_OGG        = 0x20000;  // 0x20000..0x2FFFF
constexpr uint32_t KEYSOUND_SECOND_PART      = 0x80000000u;

// One decoded sound is never larger than this; a bank that claims more is damaged.
constexpr uint32_t KEYSOUND_MAX_DECODED_BYTES = 64u << 20;

// The bank version from its tag (first three characters, any case) and the chart's hint;
// 0 when it is not a bank.
uint32_t KeySoundBankVersion(const char* tag, float hint);
// The variant flags of a VOV-family version.
uint32_t KeySoundVovVariantFlags(uint32_t version);

struct SKeySoundEntry {
    char          name[KEYSOUND_NAME_BYTES + 1] = {};
    uint32_t      dataSize                      = 0;
    uint32_t      codecKind                     = 0;
    uint32_t      flags                         = 0;
    uint16_t      sampleNumber                  = 0;  // 0-based, within its part
    uint32_t      decodedSize                   = 0;  // 0: not given
    SWaveFormatEx format;                             // WAV entries carry their own

    bool IsSecondPart() const { return (flags & KEYSOUND_SECOND_PART) != 0; }
};

class CKeySoundPack {
public:
    CKeySoundPack()                                = default;
    CKeySoundPack(const CKeySoundPack&)            = delete;
    CKeySoundPack& operator=(const CKeySoundPack&) = delete;

    void AttachMemory(const uint8_t* data,
                      uint32_t       size);  // reads come from the buffer from now on
    // With memory attached the path is not used. False, and everything reset, when the source
    // cannot be opened, the version is unknown or the header is short.
    bool Open(std::string_view path, float versionHint);
    void Reset();

    const SKeySoundEntry* FirstEntry();
    const SKeySoundEntry* NextEntry();  // skips the current entry's data if still pending
    // The current entry's PCM and format. True with empty PCM for an entry of size 0. The
    // entry's bytes count as consumed once read, also when decoding them then fails.
    bool ReadEntry(std::vector<uint8_t>& pcm, SWaveFormatEx& format);
    bool SkipData();

    uint32_t GetVersion() const { return m_version; }
    uint32_t GetVariantFlags() const { return m_variantFlags; }
    uint32_t GetEntryCount() const { return m_entryCount; }
    uint16_t GetWavCount() const { return m_wavCount; }
    uint16_t GetOggCount() const { return m_oggCount; }
    bool     IsM30() const { return m_version >= KEYSOUND_VERSION_M30; }

private:
    enum class State { None = 0, M30Entries = 1, WavEntries = 2, OggEntries = 3 };

    IFile*   Source() { return m_useMemory ? static_cast<IFile*>(&m_memory) : &m_disk; }
    bool     IsSourceOpen();
    uint32_t Remaining();
    bool     SeekTo(uint32_t offset);
    bool     ReadRecord(uint8_t* record, uint32_t size);
    bool     ReadStored(std::vector<uint8_t>& data);  // the entry's bytes, variants undone

    CMemFile  m_memory;
    CDiskFile m_disk;
    bool      m_useMemory = false;

    uint32_t m_version      = 0;
    uint32_t m_variantFlags = 0;
    uint32_t m_entryCount   = 0;  // M30
    uint32_t m_firstEntry   = 0;  // M30
    uint16_t m_wavCount     = 0;
    uint16_t m_oggCount     = 0;
    uint32_t m_wavOffset    = 0;
    uint32_t m_oggOffset    = 0;

    SKeySoundEntry     m_entry;
    State              m_state    = State::None;
    uint32_t           m_index    = 0;
    bool               m_current  = false;  // an entry has been read
    bool               m_consumed = true;   // its data has been read or skipped
    SKeySoundInversion m_inversion;
};
