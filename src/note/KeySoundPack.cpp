/*
 * Walks the entries of a key-sound bank and turns their stored bytes into PCM. Open reads the tag
 * and header, which settle the version, the variant flags and where the entry lists begin;
 * FirstEntry seeks there and picks the state that NextEntry follows. An entry is a fixed-size
 * record with its data right behind it, so the source position is shared state: ReadEntry or
 * SkipData moves it past the data, and NextEntry does so itself when neither was called.
 * AttachMemory has to come before Open, and Open before FirstEntry.
 */
#include "KeySoundPack.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "note/Bytes_local.h"
#include "platform/LogMgr.h"

namespace {

using notebytes::Get16;
using notebytes::Get32;

// Only `tag` is upper-cased, so `three` has to be given in capitals. At most three characters are
// read, so the tag needs no terminator.
bool TagIs(const char* tag, const char* three) {
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(tag[i])) != three[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The M30 tag wins over the hint. For other tags a hint of 0 leaves the choice to the tag, while a
// nonzero hint decides alone.
uint32_t KeySoundBankVersion(const char* tag, float hint) {
    if (TagIs(tag, "M30")) {
        return KEYSOUND_VERSION_M30;
    }
    if (hint == 0.0f) {
        if (TagIs(tag, "OMC")) {
            return KEYSOUND_VERSION_OMC;
        }
        if (TagIs(tag, "VOV")) {
            return KEYSOUND_VERSION_VOV;
        }
        if (TagIs(tag, "QEL")) {
            return KEYSOUND_VERSION_QEL;
        }
        return 0;
    }
    if (hint >= 2.0f && hint <= 2.9f) {
        // The added 0.01 makes up for decimals that a float holds slightly too low: 2.3f less 2,
        // times 10, comes to just under 3 and would floor to 2. A hint of 2.9 gives whole 2 and
        // minor 9, so 0x20009.
        const float shifted = hint + 0.01f;
        const float whole   = std::floor(shifted);
        const auto  minor   = static_cast<uint32_t>(std::floor((shifted - whole) * 10.0f));
        return (static_cast<uint32_t>(whole) << 16) + minor;
    }
    return 0;
}

// The minor number sits in the low 16 bits. Version 0x20009 gives the 17-chunk shuffle with
// inversion, 0x20004 gives plain data.
uint32_t KeySoundVovVariantFlags(uint32_t version) {
    const uint32_t minor = version & 0xFFFFu;
    if (minor >= 8) {
        return KEYSOUND_VARIANT_SHUFFLE17 | KEYSOUND_VARIANT_INVERT;
    }
    if (minor >= 6) {
        return KEYSOUND_VARIANT_SHUFFLE16 | KEYSOUND_VARIANT_INVERT;
    }
    if (minor == 5) {
        return KEYSOUND_VARIANT_INVERT;
    }
    return 0;
}

void CKeySoundPack::AttachMemory(const uint8_t* data, uint32_t size) {
    m_disk.Close();
    m_memory.Attach(data, size);
    m_useMemory = true;
}

bool CKeySoundPack::IsSourceOpen() {
    return m_useMemory ? m_memory.IsOpen() : m_disk.IsOpen();
}

uint32_t CKeySoundPack::Remaining() {
    IFile*         source   = Source();
    const uint32_t size     = source->GetSize();
    const uint32_t position = source->GetPosition();
    // A position past the end counts as nothing left; the bare subtraction would wrap to a huge
    // value.
    return position < size ? size - position : 0;
}

// An offset past the end lands on the end, where the next ReadRecord fails for lack of bytes.
bool CKeySoundPack::SeekTo(uint32_t offset) {
    IFile*         source = Source();
    const uint32_t size   = source->GetSize();
    const uint32_t target = offset < size ? offset : size;
    return source->Seek(static_cast<int32_t>(target), SeekOrigin::Begin) == target;
}

bool CKeySoundPack::ReadRecord(uint8_t* record, uint32_t size) {
    if (Remaining() < size) {
        return false;
    }
    return Source()->Read(record, size) == size;
}

// Attached memory is dropped too, so after a failed Open the buffer has to be attached again.
// m_inversion can stay as it is, because FirstEntry or NextEntry restarts it before use.
void CKeySoundPack::Reset() {
    m_disk.Close();
    m_memory.Attach(nullptr, 0);
    m_useMemory    = false;
    m_version      = 0;
    m_variantFlags = 0;
    m_entryCount   = 0;
    m_firstEntry   = 0;
    m_wavCount     = 0;
    m_oggCount     = 0;
    m_wavOffset    = 0;
    m_oggOffset    = 0;
    m_entry        = SKeySoundEntry{};
    m_state        = State::None;
    m_index        = 0;
    m_current      = false;
    m_consumed     = true;
}

bool CKeySoundPack::Open(std::string_view path, float versionHint) {
    if (!m_useMemory && !m_disk.Open(path)) {
        MRV_LOG_WARNING("key-sound bank cannot be opened");
        Reset();
        return false;
    }
    if (!IsSourceOpen()) {
        Reset();
        return false;
    }
    SeekTo(0);
    uint8_t header[KEYSOUND_M30_HEADER_BYTES] = {};
    // The tag is read alone because it decides, with the hint, how long the rest of the header is.
    if (!ReadRecord(header, 4)) {
        MRV_LOG_WARNING("key-sound bank too short for its tag");
        Reset();
        return false;
    }
    m_version = KeySoundBankVersion(reinterpret_cast<const char*>(header), versionHint);
    if (m_version == 0) {
        MRV_LOG_WARNING("key-sound bank has an unknown tag or version hint");
        Reset();
        return false;
    }
    // Only the M30 tag leads here, since a hint yields 0x20009 at most. The header's own version
    // then replaces the provisional one, and must not be lower or IsM30 would turn false.
    if (m_version >= KEYSOUND_VERSION_M30) {
        if (!ReadRecord(header + 4, KEYSOUND_M30_HEADER_BYTES - 4) ||
            Get32(header + 4) < KEYSOUND_VERSION_M30) {
            MRV_LOG_WARNING("M30 key-sound bank header short or of a wrong version");
            Reset();
            return false;
        }
        m_version      = Get32(header + 4);
        m_variantFlags = Get32(header + 8) & KEYSOUND_VARIANT_ALL;
        m_entryCount   = Get32(header + 12);
        m_firstEntry   = Get32(header + 16);
    } else {
        if (!ReadRecord(header + 4, KEYSOUND_VOV_HEADER_BYTES - 4)) {
            MRV_LOG_WARNING("key-sound bank header short");
            Reset();
            return false;
        }
        m_wavCount     = Get16(header + 4);
        m_oggCount     = Get16(header + 6);
        m_wavOffset    = Get32(header + 8);
        m_oggOffset    = Get32(header + 12);
        m_variantFlags = KeySoundVovVariantFlags(m_version);
    }
    m_state   = State::None;
    m_current = false;
    return true;
}

const SKeySoundEntry* CKeySoundPack::FirstEntry() {
    if (m_version == 0 || !IsSourceOpen()) {
        return nullptr;
    }
    m_index    = 0;
    m_current  = false;
    m_consumed = true;
    if (IsM30()) {
        SeekTo(m_firstEntry);
        m_state = State::M30Entries;
    } else {
        SeekTo(m_wavOffset);
        m_state = State::WavEntries;
        // The inversion runs on from one WAV entry to the next, so it restarts only here. SkipData
        // does not advance it, so skipping an entry changes the state that later ones start from.
        m_inversion.Reset();
    }
    return NextEntry();
}

const SKeySoundEntry* CKeySoundPack::NextEntry() {
    if (m_current && !m_consumed) {
        SkipData();
    }
    m_current = false;
    m_entry   = SKeySoundEntry{};
    // Sized for the WAV record, the largest of the three kinds.
    uint8_t record[KEYSOUND_WAV_ENTRY_BYTES];
    switch (m_state) {
        case State::M30Entries:
            if (m_index >= m_entryCount || !ReadRecord(record, KEYSOUND_M30_ENTRY_BYTES)) {
                m_state = State::None;
                return nullptr;
            }
            std::memcpy(m_entry.name, record, KEYSOUND_NAME_BYTES);
            m_entry.dataSize     = Get32(record + 32);
            m_entry.codecKind    = Get32(record + 36);
            m_entry.flags        = Get32(record + 40);
            m_entry.sampleNumber = Get16(record + 44);
            m_entry.decodedSize  = Get32(record + 48);
            // M30 entries each start the inversion afresh, so they can be skipped without
            // affecting one another.
            m_inversion.Reset();
            break;
        case State::WavEntries:
            if (m_index < m_wavCount && ReadRecord(record, KEYSOUND_WAV_ENTRY_BYTES)) {
                std::memcpy(m_entry.name, record, KEYSOUND_NAME_BYTES);
                m_entry.format.formatTag      = Get16(record + 32);
                m_entry.format.channels       = Get16(record + 34);
                m_entry.format.samplesPerSec  = Get32(record + 36);
                m_entry.format.avgBytesPerSec = Get32(record + 40);
                m_entry.format.blockAlign     = Get16(record + 44);
                m_entry.format.bitsPerSample  = Get16(record + 46);
                m_entry.format.extraSize      = Get16(record + 48);
                m_entry.dataSize              = Get32(record + 52);
                // A WAV record names no codec, part or number, so these are filled in here. Taking
                // decodedSize from dataSize puts WAV entries under ReadEntry's size limit as well.
                m_entry.codecKind             = KEYSOUND_CODEC_PCM_RAW;
                m_entry.flags                 = 1;
                m_entry.sampleNumber          = static_cast<uint16_t>(m_index);
                m_entry.decodedSize           = m_entry.dataSize;
                break;
            }
            // Reached when the WAV count is used up or a record is cut short. The index restarts
            // so that Ogg samples are numbered from 0, and the first Ogg record is read within the
            // same call.
            SeekTo(m_oggOffset);
            m_state = State::OggEntries;
            m_index = 0;
            [[fallthrough]];
        case State::OggEntries:
            if (m_index >= m_oggCount || !ReadRecord(record, KEYSOUND_OGG_ENTRY_BYTES)) {
                m_state = State::None;
                return nullptr;
            }
            std::memcpy(m_entry.name, record, KEYSOUND_NAME_BYTES);
            m_entry.dataSize     = Get32(record + 32);
            m_entry.codecKind    = KEYSOUND_CODEC_OGG;
            m_entry.flags        = KEYSOUND_SECOND_PART;
            m_entry.sampleNumber = static_cast<uint16_t>(m_index);
            m_entry.decodedSize  = 0;
            break;
        case State::None:
            return nullptr;
    }
    ++m_index;
    m_current  = true;
    m_consumed = m_entry.dataSize == 0;
    return &m_entry;
}

bool CKeySoundPack::SkipData() {
    if (!IsSourceOpen() || !m_current) {
        return false;
    }
    if (!m_consumed) {
        const uint32_t step = m_entry.dataSize < Remaining() ? m_entry.dataSize : Remaining();
        Source()->Seek(static_cast<int32_t>(Source()->GetPosition() + step), SeekOrigin::Begin);
        m_consumed = true;
    }
    return true;
}

bool CKeySoundPack::ReadStored(std::vector<uint8_t>& data) {
    const uint32_t size = m_entry.dataSize;
    // Checked before the allocation, so a damaged size cannot ask for a huge buffer.
    if (size > Remaining()) {
        MRV_LOG_WARNING("key-sound entry runs past the end of its bank");
        SkipData();
        return false;
    }
    std::vector<uint8_t> stored(size);
    const uint32_t       got = Source()->Read(stored.data(), size);
    // Set even for a short read: the position has already moved, and NextEntry must not skip the
    // data a second time.
    m_consumed               = true;
    if (got != size) {
        return false;
    }
    // The separate Ogg list is stored plain. Ogg data in an M30 bank still goes through the
    // variants, since the state is tested and not the codec.
    const uint32_t flags = m_state == State::OggEntries ? 0u : m_variantFlags;
    data.resize(size);
    KeySoundPlaceChunks(stored.data(), size, flags, data.data());
    KeySoundUnmask(data.data(), size, flags, m_inversion);
    return true;
}

bool CKeySoundPack::ReadEntry(std::vector<uint8_t>& pcm, SWaveFormatEx& format) {
    pcm.clear();
    if (!IsSourceOpen() || !m_current) {
        return false;
    }
    // Has to precede the m_consumed test, because NextEntry marks empty entries as consumed at
    // once.
    if (m_entry.dataSize == 0) {
        return true;
    }
    if (m_consumed) {
        return false;
    }
    if (m_entry.decodedSize > KEYSOUND_MAX_DECODED_BYTES) {
        MRV_LOG_WARNING("key-sound entry claims %u decoded bytes", m_entry.decodedSize);
        SkipData();
        return false;
    }
    std::vector<uint8_t> data;
    if (!ReadStored(data)) {
        return false;
    }
    uint32_t produced = 0;
    if (m_entry.codecKind == KEYSOUND_CODEC_PCM_RAW) {
        if (m_entry.decodedSize != 0 && m_entry.decodedSize != data.size()) {
            return false;
        }
        format   = m_entry.format;
        pcm      = std::move(data);
        produced = static_cast<uint32_t>(pcm.size());
    } else if (m_entry.codecKind == KEYSOUND_CODEC_PCM_HEADER ||
               (m_entry.codecKind >> 16) == (KEYSOUND_CODEC_OGG >> 16)) {
        CPcmCodec    pcmCodec;
        COggCodec    oggCodec(0.5f);
        ISoundCodec& codec = m_entry.codecKind == KEYSOUND_CODEC_PCM_HEADER
                                 ? static_cast<ISoundCodec&>(pcmCodec)
                                 : static_cast<ISoundCodec&>(oggCodec);
        pcm.assign(m_entry.decodedSize, 0);
        produced = codec.Decode(data, pcm, format);
        // A given decodedSize has to be met exactly; 0 accepts whatever nonzero length the codec
        // reports.
        if (produced == 0 || (m_entry.decodedSize != 0 && produced != m_entry.decodedSize)) {
            pcm.clear();
            return false;
        }
        pcm.resize(produced);
    } else {
        MRV_LOG_WARNING("key-sound entry of unknown codec kind 0x%X", m_entry.codecKind);
        return false;
    }
    return produced != 0;
}
