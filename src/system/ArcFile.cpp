#include "ArcFile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "Descramble.h"
#include "DiskFile.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"

namespace {

struct ArcVolume {
    std::unique_ptr<CDiskFile> file;
    uint64_t                   size  = 0;
    const uint8_t*             bytes = nullptr;  // mapped, for scrambled reads; null: pread only
};

// Built on the main thread before any loading thread starts; read-only afterwards.
CArcIndex                     s_index;
std::map<uint32_t, ArcVolume> s_volumes;
bool                          s_open = false;

uint32_t LoadLe32(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

constexpr uint64_t SPLITMIX_STEP = 0x9E3779B97F4A7C15ull;

// Output k (from 1) of a SplitMix64 stream is a pure function of the start and k, so any part of
// the keystream can be made without the parts before it.
uint64_t SplitMixOutput(uint64_t start, uint64_t k) {
    uint64_t z = start + k * SPLITMIX_STEP;
    z          = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z          = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Keystream words apply to the bytes in little-endian order on every machine.
uint64_t ToLe64(uint64_t value) {
    if constexpr (std::endian::native == std::endian::big) {
        return __builtin_bswap64(value);
    }
    return value;
}

// The word a 512-byte chunk mixes into the table: the outputs after the table's.
uint64_t ChunkKeyOf(uint64_t start, uint64_t chunk) {
    return ToLe64(SplitMixOutput(start, ARC_KEY_TABLE_WORDS + 1 + chunk));
}

// A chunk's 512 bytes are 32 of these: 16 bytes is what every 64-bit machine has registers
// for, and wider vectors of this kind, without registers to match, go through the stack and
// run at a third of the speed.
using ArcKeyVector                         = uint64_t __attribute__((vector_size(16), aligned(8)));
constexpr size_t ARC_KEY_VECTORS_PER_CHUNK = ARC_KEY_CHUNK_BYTES / sizeof(ArcKeyVector);

// Whole 512-byte chunks from chunk `first` on, each XORed with the table mixed with its own
// chunk key, made here so that its multiplications overlap the XORs of the chunk before.
// Reads `in` and writes `out` (which may be `in`), so a copy and its unscrambling are one pass.
void XorWholeChunks(const uint8_t* in, uint8_t* out, const uint64_t* table, uint64_t start,
                    uint64_t first, size_t chunks) {
    ArcKeyVector keys[ARC_KEY_VECTORS_PER_CHUNK];
    memcpy(keys, table, sizeof(keys));
    for (size_t c = 0; c < chunks; ++c) {
        const uint64_t       k    = ChunkKeyOf(start, first + c);
        const uint8_t* const from = in + c * ARC_KEY_CHUNK_BYTES;
        uint8_t* const       to   = out + c * ARC_KEY_CHUNK_BYTES;
#pragma GCC unroll 32
        for (size_t v = 0; v < ARC_KEY_VECTORS_PER_CHUNK; ++v) {
            ArcKeyVector block;
            memcpy(&block, from + v * sizeof(block), sizeof(block));
            block ^= keys[v] ^ k;
            memcpy(to + v * sizeof(block), &block, sizeof(block));
        }
    }
}

// The lookup form of each ASCII byte: letters upper-cased, '/' turned into '\'.
constexpr std::array<char, 0x80> LOOKUP_FOLD = [] {
    std::array<char, 0x80> fold{};
    for (int c = 0; c < 0x80; ++c) {
        fold[c] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A')
                  : c == '/'           ? '\\'
                                       : static_cast<char>(c);
    }
    return fold;
}();

// The lookup form into `key` (ARC_PATH_MAX bytes); returns where the key starts, or -1 when
// the path is too long. The path ends at its end or its first NUL.
int BuildLookupKey(std::string_view path, char* key, size_t& length) {
    size_t end = std::min(path.size(), ARC_PATH_MAX + 1);
    if (end != 0) {
        if (const void* nul = memchr(path.data(), '\0', end)) {
            end = static_cast<size_t>(static_cast<const char*>(nul) - path.data());
        }
    }
    if (end > ARC_PATH_MAX) {
        return -1;
    }
    for (size_t i = 0; i < end; ++i) {
        const auto c = static_cast<unsigned char>(path[i]);
        if (c >= 0x80) {
            key[i] = path[i];  // both bytes of a GBK character stay as they are
            if (i + 1 < end) {
                ++i;
                key[i] = path[i];
            }
            continue;
        }
        key[i] = LOOKUP_FOLD[c];
    }
    const int start = end >= 6 && memcmp(key, "DATAS\\", 6) == 0 ? 6 : 0;
    length          = end - static_cast<size_t>(start);
    return start;
}

// The hash of key bytes holding no NUL. The shifts repeat every five bytes, so the bytes of a
// group of five add without waiting for each other.
uint32_t HashKeyBytes(const char* key, size_t length) {
    const auto term = [key](size_t i) {
        return uint32_t{static_cast<uint8_t>(static_cast<uint8_t>(key[i]) - 32)};
    };
    uint32_t sum = 0;
    size_t   i   = 0;
    for (; i + 5 <= length; i += 5) {
        sum += term(i) + (term(i + 1) << 5) + (term(i + 2) << 10) + (term(i + 3) << 15) +
               (term(i + 4) << 20);
    }
    for (uint32_t shift = 0; i < length; ++i, shift += 5) {
        sum += term(i) << shift;
    }
    return sum % ARC_HASH_MODULUS;
}

constexpr size_t LOOKUP_RECORD_HEAD = 6;  // the name's length and the entry's place

}  // namespace

uint32_t ArcFirstMarker(uint32_t seed) {
    return seed ^ 0x4F56524Du;
}

uint32_t ArcSecondMarker(uint32_t seed) {
    return std::rotl(seed, 16) ^ 0x21444E45u;
}

void CArcKeystream::Reset(uint32_t length, uint32_t seed) {
    m_start = uint64_t{seed} << 32 | length;
    for (uint64_t t = 0; t < ARC_KEY_TABLE_WORDS; ++t) {
        m_table[t] = ToLe64(SplitMixOutput(m_start, t + 1));
    }
}

uint64_t CArcKeystream::ChunkKey(uint32_t chunk) const {
    return ChunkKeyOf(m_start, chunk);
}

void CArcKeystream::ApplyBytes(const uint8_t* in, uint8_t* out, uint32_t from,
                               uint32_t count) const {
    uint64_t chunkKey = 0;
    uint32_t keyChunk = UINT32_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = from + i;
        if (at / ARC_KEY_CHUNK_BYTES != keyChunk) {
            keyChunk = at / ARC_KEY_CHUNK_BYTES;
            chunkKey = ChunkKey(keyChunk);
        }
        const uint64_t word = m_table[(at % ARC_KEY_CHUNK_BYTES) / 8] ^ chunkKey;
        uint8_t        bytes[8];
        memcpy(bytes, &word, 8);
        out[i] = in[i] ^ bytes[at % 8];
    }
}

void CArcKeystream::Apply(uint8_t* data, uint32_t from, uint32_t count) const {
    ApplyCopy(data, data, from, count);
}

void CArcKeystream::ApplyCopy(const uint8_t* in, uint8_t* out, uint32_t from,
                              uint32_t count) const {
    // Up to the first chunk boundary byte by byte, then the whole chunks, then the rest.
    const uint32_t head =
        std::min(count, (ARC_KEY_CHUNK_BYTES - from % ARC_KEY_CHUNK_BYTES) % ARC_KEY_CHUNK_BYTES);
    ApplyBytes(in, out, from, head);
    const uint32_t at     = from + head;
    const uint32_t chunks = (count - head) / ARC_KEY_CHUNK_BYTES;
    XorWholeChunks(in + head, out + head, m_table, m_start, at / ARC_KEY_CHUNK_BYTES, chunks);
    const uint32_t tail = at + chunks * ARC_KEY_CHUNK_BYTES;
    ApplyBytes(in + (tail - from), out + (tail - from), tail, count - (tail - from));
}

bool DescrambleEntry(const uint8_t* body, uint8_t* out, uint32_t length, uint32_t seed) {
    if (length < ARC_ENTRY_MIN_BODY) {
        return false;
    }
    if (out != body) {
        memmove(out, body, length);
    }
    CArcKeystream keystream;
    keystream.Reset(length, seed);
    keystream.Apply(out, 0, length);
    return true;
}

bool ScrambleEntry(const uint8_t* content, uint8_t* out, uint32_t length, uint32_t seed) {
    // The keystream is its own inverse.
    return DescrambleEntry(content, out, length, seed);
}

bool CArcIndex::Parse(const uint8_t* data, size_t size, std::string& error) {
    *this = CArcIndex();
    char text[160];
    if (size < ARC_HEADER_SIZE) {
        snprintf(text, sizeof(text), "%zu bytes are shorter than the %u-byte header", size,
                 ARC_HEADER_SIZE);
        error = text;
        return false;
    }
    m_header = {LoadLe32(data),      LoadLe32(data + 4),  LoadLe32(data + 8),
                LoadLe32(data + 12), LoadLe32(data + 16), LoadLe32(data + 20)};

    const uint64_t entryBytes = uint64_t{ARC_ENTRY_SIZE} * m_header.entryCount;
    const uint64_t patchBytes = uint64_t{ARC_PATCH_ROW_SIZE} * m_header.patchCount;
    const uint64_t needed     = ARC_HEADER_SIZE + entryBytes + m_header.nameBlobSize + patchBytes;
    if (needed > size) {
        snprintf(text, sizeof(text),
                 "the header promises %" PRIu64
                 " bytes (%u entries, %u name bytes, %u patches), "
                 "the file has %zu",
                 needed, m_header.entryCount, m_header.nameBlobSize, m_header.patchCount, size);
        error = text;
        return false;
    }

    std::vector<uint8_t> section(data + ARC_HEADER_SIZE, data + ARC_HEADER_SIZE + entryBytes);
    DescrambleBytes(ARC_INDEX_KEY, section.data(), section.data() + section.size());
    m_entries.resize(m_header.entryCount);
    for (uint32_t i = 0; i < m_header.entryCount; ++i) {
        const uint8_t* row = section.data() + uint64_t{ARC_ENTRY_SIZE} * i;
        m_entries[i]       = {LoadLe32(row),      LoadLe32(row + 4),  LoadLe32(row + 8),
                              LoadLe32(row + 12), LoadLe32(row + 16), LoadLe32(row + 20)};
    }

    const uint8_t* names = data + ARC_HEADER_SIZE + entryBytes;
    m_names.assign(names, names + m_header.nameBlobSize);
    DescrambleBytes(ARC_INDEX_KEY, reinterpret_cast<uint8_t*>(m_names.data()),
                    reinterpret_cast<uint8_t*>(m_names.data()) + m_names.size());
    m_names.push_back('\0');

    section.assign(names + m_header.nameBlobSize, names + m_header.nameBlobSize + patchBytes);
    DescrambleBytes(ARC_INDEX_KEY, section.data(), section.data() + section.size());
    for (uint32_t i = 0; i < m_header.patchCount; ++i) {
        const uint32_t number = LoadLe32(section.data() + uint64_t{ARC_PATCH_ROW_SIZE} * i);
        // Volumes and patches share one table: a patch numbered like a volume would replace it.
        if (number == 0 || number < m_header.volumeCount) {
            snprintf(text, sizeof(text), "patch row %u has the number %u, which is not a patch", i,
                     number);
            error = text;
            *this = CArcIndex();
            return false;
        }
        m_patchNumbers.push_back(number);
    }

    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const ArcEntry& a, const ArcEntry& b) { return a.hash < b.hash; });
    BuildLookup();
    return true;
}

void CArcIndex::BuildLookup() {
    // Names a lookup can match: at a valid offset, and no longer than a key can be. A damaged
    // row's hash may lie past the modulus: no path hashes there, so no run holds it.
    std::vector<uint16_t> lengths(m_entries.size(), 0);
    std::vector<bool>     held(m_entries.size(), false);
    size_t                total = 0;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const uint32_t at = m_entries[i].nameOffset;
        if (m_entries[i].hash >= ARC_HASH_MODULUS || at >= m_names.size()) {
            continue;
        }
        const size_t length =
            strnlen(m_names.data() + at, std::min(m_names.size() - at, ARC_PATH_MAX + 1));
        if (length > ARC_PATH_MAX) {
            continue;
        }
        lengths[i] = static_cast<uint16_t>(length);
        held[i]    = true;
        total += LOOKUP_RECORD_HEAD + length;
    }
    m_lookup.resize(total);
    m_bucketStarts.assign(ARC_HASH_MODULUS + 1, 0);
    size_t   write = 0;
    uint32_t i     = 0;
    for (uint32_t hash = 0; hash < ARC_HASH_MODULUS; ++hash) {
        m_bucketStarts[hash] = write;
        for (; i < m_entries.size() && m_entries[i].hash == hash; ++i) {
            if (!held[i]) {
                continue;
            }
            memcpy(m_lookup.data() + write, &lengths[i], 2);
            memcpy(m_lookup.data() + write + 2, &i, 4);
            memcpy(m_lookup.data() + write + LOOKUP_RECORD_HEAD,
                   m_names.data() + m_entries[i].nameOffset, lengths[i]);
            write += LOOKUP_RECORD_HEAD + lengths[i];
        }
    }
    m_bucketStarts[ARC_HASH_MODULUS] = write;
}

const ArcEntry* CArcIndex::FindEntry(std::string_view path) const {
    char      buffer[ARC_PATH_MAX];
    size_t    length = 0;
    const int start  = BuildLookupKey(path, buffer, length);
    if (start < 0) {
        MRV_LOG_ERROR("Path of %zu bytes is longer than %zu: [%.259s...]", path.size(),
                      ARC_PATH_MAX, std::string(path.substr(0, ARC_PATH_MAX)).c_str());
        return nullptr;
    }
    if (m_bucketStarts.empty()) {
        return nullptr;  // no index parsed
    }
    const char* const    key  = buffer + start;
    const uint32_t       hash = HashKeyBytes(key, length);
    const uint8_t*       at   = m_lookup.data() + m_bucketStarts[hash];
    const uint8_t* const end  = m_lookup.data() + m_bucketStarts[hash + 1];
    while (at < end) {
        uint16_t nameLength = 0;
        uint32_t place      = 0;
        memcpy(&nameLength, at, 2);
        memcpy(&place, at + 2, 4);
        if (nameLength == length && memcmp(at + LOOKUP_RECORD_HEAD, key, length) == 0) {
            return &m_entries[place];
        }
        at += LOOKUP_RECORD_HEAD + nameLength;
    }
    return nullptr;
}

std::string_view CArcIndex::GetEntryName(const ArcEntry& entry) const {
    if (entry.nameOffset >= m_names.size()) {
        return {};
    }
    // The blob ends with our own NUL, so every name found at a valid offset ends.
    return std::string_view(m_names.data() + entry.nameOffset);
}

uint32_t CArcFile::HashPath(std::string_view key) {
    if (key.empty()) {
        return 0;
    }
    const auto* const nul = static_cast<const char*>(memchr(key.data(), '\0', key.size()));
    return HashKeyBytes(key.data(),
                        nul != nullptr ? static_cast<size_t>(nul - key.data()) : key.size());
}

bool CArcFile::MakeLookupKey(std::string_view path, std::string& key) {
    char      buffer[ARC_PATH_MAX];
    size_t    length = 0;
    const int start  = BuildLookupKey(path, buffer, length);
    if (start < 0) {
        return false;
    }
    key.assign(buffer + start, length);
    return true;
}

void CArcFile::StartArc(std::string_view name) {
    EndArc();
    // Each failure names the folder it looked in: a wrong folder is the usual cause. ThrowError
    // logs it; nothing here logs again.
    std::error_code   ec;
    const std::string folder = std::filesystem::current_path(ec).string();
    try {
        const std::string indexPath = std::string(name) + ".sai";
        CDiskFile         indexFile;
        if (!indexFile.Open(indexPath)) {
            MRV_THROW("Can't open arc index file [%s] in %s", indexPath.c_str(), folder.c_str());
        }
        const uint64_t size = indexFile.GetSize64();
        if (size > UINT32_MAX) {
            MRV_THROW("Arc index file [%s] in %s is damaged: it is larger than 4 GiB",
                      indexPath.c_str(), folder.c_str());
        }
        std::vector<uint8_t> bytes(size);
        if (indexFile.ReadAt(0, bytes.data(), static_cast<uint32_t>(size)) != size) {
            MRV_THROW("Can't read arc index file [%s] in %s", indexPath.c_str(), folder.c_str());
        }
        indexFile.Close();

        CArcIndex   index;
        std::string error;
        if (!index.Parse(bytes.data(), bytes.size(), error)) {
            MRV_THROW("Arc index file [%s] in %s is damaged: %s", indexPath.c_str(), folder.c_str(),
                      error.c_str());
        }

        char path[64];
        for (uint32_t k = 0; k < index.GetHeader().volumeCount; ++k) {
            snprintf(path, sizeof(path), "Data\\Datas%u.sac", k);
            ArcVolume& volume = s_volumes[k];
            volume.file       = std::make_unique<CDiskFile>();
            if (!volume.file->Open(path)) {
                MRV_THROW("Can't open arc file [%s] in %s", path, folder.c_str());
            }
            volume.size  = volume.file->GetSize64();
            volume.bytes = volume.file->MapForReading(volume.size);
        }
        for (const uint32_t number : index.GetPatchNumbers()) {
            snprintf(path, sizeof(path), "Data\\Datas_p%u.sac", number);
            ArcVolume& volume = s_volumes[number];
            volume.file       = std::make_unique<CDiskFile>();
            if (!volume.file->Open(path)) {
                MRV_THROW("Can't open patcharc file [%s] in %s", path, folder.c_str());
            }
            volume.size  = volume.file->GetSize64();
            volume.bytes = volume.file->MapForReading(volume.size);
        }
        s_index = std::move(index);
        s_open  = true;
    } catch (const CMrvException&) {
        EndArc();  // no half-open archive: the volumes opened so far close
        throw;
    }
}

void CArcFile::EndArc() {
    s_index = CArcIndex();
    s_volumes.clear();
    s_open = false;
}

bool CArcFile::IsOpen() {
    return s_open;
}

const ArcEntry* CArcFile::FindEntry(std::string_view path) {
    return s_index.FindEntry(path);
}

std::string_view CArcFile::GetEntryName(const ArcEntry& entry) {
    return s_index.GetEntryName(entry);
}

bool CArcFile::LocateEntry(const ArcEntry& entry, ArcEntryLocation& location) {
    location                  = ArcEntryLocation();
    const uint32_t volumeId   = entry.patch != 0 ? entry.patch : entry.volume;
    const auto     volume     = s_volumes.find(volumeId);
    const bool     knownBase  = entry.patch != 0 || entry.volume < s_index.GetHeader().volumeCount;
    const auto     nameForLog = [&] { return std::string(GetEntryName(entry)); };
    if (!knownBase || volume == s_volumes.end()) {
        MRV_LOG_ERROR("Arc entry [%s] names %s %u, which the archive does not have",
                      nameForLog().c_str(), entry.patch != 0 ? "patch" : "volume", volumeId);
        return false;
    }
    if (uint64_t{entry.offset} + entry.size > volume->second.size) {
        MRV_LOG_ERROR("Arc entry [%s] of %u bytes at %u lies outside its volume of %" PRIu64
                      " bytes",
                      nameForLog().c_str(), entry.size, entry.offset, volume->second.size);
        return false;
    }
    location.volume = volume->second.file.get();
    location.mapped = volume->second.bytes;
    location.offset = entry.offset;
    location.length = entry.size;
    if (entry.size < 8) {
        return true;
    }
    uint8_t first[4], second[4];
    if (location.volume->ReadAt(entry.offset, first, 4) != 4 ||
        location.volume->ReadAt(uint64_t{entry.offset} + entry.size - 4, second, 4) != 4) {
        MRV_LOG_ERROR("Can't read arc entry [%s] from %s %u", nameForLog().c_str(),
                      entry.patch != 0 ? "patch" : "volume", volumeId);
        return false;
    }
    if (LoadLe32(first) != ArcFirstMarker(ARC_ENTRY_SEED) ||
        LoadLe32(second) != ArcSecondMarker(ARC_ENTRY_SEED)) {
        return true;  // stored plain
    }
    const uint32_t bodyLength = entry.size - 8;
    if (bodyLength != 0 && bodyLength < ARC_ENTRY_MIN_BODY) {
        MRV_LOG_ERROR("Arc entry [%s] is damaged: a scrambled body of %u bytes",
                      nameForLog().c_str(), bodyLength);
        return false;
    }
    location.offset    = uint64_t{entry.offset} + 4;
    location.length    = bodyLength;
    location.scrambled = bodyLength != 0;
    if (location.scrambled) {
        location.keystream.Reset(bodyLength, ARC_ENTRY_SEED);
    }
    return true;
}

bool CArcFile::ReadEntryAt(const ArcEntryLocation& location, uint32_t from, void* out,
                           uint32_t count) {
    if (count == 0) {
        return true;
    }
    if (location.volume == nullptr || from > location.length || count > location.length - from) {
        MRV_LOG_ERROR("Arc entry read of %u bytes at %u outside its %u bytes", count, from,
                      location.length);
        return false;
    }
    if (location.scrambled && location.mapped != nullptr) {
        // One pass: the bytes are unscrambled on their way out of the mapped volume, instead
        // of a read followed by a second pass over what it wrote.
        location.keystream.ApplyCopy(location.mapped + location.offset + from,
                                     static_cast<uint8_t*>(out), from, count);
        return true;
    }
    if (location.volume->ReadAt(location.offset + from, out, count) != count) {
        MRV_LOG_ERROR("Can't read %u bytes of an arc entry at %" PRIu64, count,
                      location.offset + from);
        return false;
    }
    if (location.scrambled) {
        location.keystream.Apply(static_cast<uint8_t*>(out), from, count);
    }
    return true;
}

bool CArcFile::ReadEntryContent(const ArcEntry& entry, ArcEntryContent& content) {
    content = ArcEntryContent();
    ArcEntryLocation location;
    if (!LocateEntry(entry, location)) {
        return false;
    }
    if (location.length == 0) {
        return true;
    }
    std::unique_ptr<uint8_t[]> buffer = std::make_unique_for_overwrite<uint8_t[]>(location.length);
    if (!ReadEntryAt(location, 0, buffer.get(), location.length)) {
        return false;
    }
    content.buffer = std::move(buffer);
    content.length = location.length;
    return true;
}
