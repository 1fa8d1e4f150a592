#pragma once

// The archive: an index file ("Datas.sai") in the installation folder, volumes
// "Data\Datas%u.sac" and patch volumes "Data\Datas_p%u.sac". Opened once at start-up, read-only
// afterwards, read by every loading thread through the pack-aware file.
//
// Index layout, all integers uint32 little-endian: a 24-byte header stored plain (unused,
// entry count, name-blob size, unused, volume count, patch count), then the entry table
// (24 bytes a row), the name blob (NUL-terminated lookup keys) and the patch table (264 bytes a
// row, the patch number first), each scrambled with DescrambleBytes and ARC_INDEX_KEY.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDiskFile;

constexpr uint32_t ARC_HEADER_SIZE    = 24;
constexpr uint32_t ARC_ENTRY_SIZE     = 24;
constexpr uint32_t ARC_PATCH_ROW_SIZE = 264;
constexpr uint32_t ARC_HASH_MODULUS   = 65521;
constexpr size_t   ARC_PATH_MAX       = 259;  // bytes of a path given to a lookup

// Values of our own format, shared by the pack builder and the reader.
constexpr uint32_t ARC_INDEX_KEY      = 0x6D3A51C7u;
constexpr uint32_t ARC_ENTRY_SEED     = 0x4B1E93A5u;
constexpr uint32_t ARC_HEADER_TAG     = 0x4156524Du;  // "MRVA" in the first, unused field
constexpr uint32_t ARC_ENTRY_MIN_BODY = 8;            // shorter scrambled bodies are refused

// A scrambled entry is the first marker, the scrambled body and the second marker. The body is
// XORed with a keystream made from the seed and the body's length: a table of 64 words drawn
// once, mixed with a word of its own for every 512 bytes, so any range of it can be made alone.
constexpr uint32_t ARC_KEY_TABLE_WORDS = 64;
constexpr uint32_t ARC_KEY_CHUNK_BYTES = ARC_KEY_TABLE_WORDS * 8;

class CArcKeystream {
public:
    void Reset(uint32_t length, uint32_t seed);
    // XORs the keystream of body bytes from .. from + count - 1 into data (which holds them).
    void Apply(uint8_t* data, uint32_t from, uint32_t count) const;
    // The same from `in` into `out` in one pass, as a copy; `out` may be `in`.
    void ApplyCopy(const uint8_t* in, uint8_t* out, uint32_t from, uint32_t count) const;

private:
    uint64_t ChunkKey(uint32_t chunk) const;
    void     ApplyBytes(const uint8_t* in, uint8_t* out, uint32_t from, uint32_t count) const;

    uint64_t m_start = 0;
    uint64_t m_table[ARC_KEY_TABLE_WORDS]{};  // little-endian byte order
};

uint32_t ArcFirstMarker(uint32_t seed);
uint32_t ArcSecondMarker(uint32_t seed);

// Writes the plain content of a scrambled body; refuses (false, nothing written) a body
// shorter than ARC_ENTRY_MIN_BODY. `out` may be `body`.
bool DescrambleEntry(const uint8_t* body, uint8_t* out, uint32_t length, uint32_t seed);
bool ScrambleEntry(const uint8_t* content, uint8_t* out, uint32_t length, uint32_t seed);

struct ArcHeader {
    uint32_t tag;
    uint32_t entryCount;
    uint32_t nameBlobSize;
    uint32_t version;
    uint32_t volumeCount;
    uint32_t patchCount;
};

struct ArcEntry {
    uint32_t hash;        // CArcFile::HashPath of the name
    uint32_t size;        // stored bytes, markers included
    uint32_t offset;      // inside the volume, or inside the patch volume
    uint32_t nameOffset;  // inside the name blob
    uint32_t volume;      // 0 .. volume count - 1
    uint32_t patch;       // 0 = none, else the patch volume holding the bytes
};

// The content of an entry as read: `length` bytes at `offset` inside `buffer`.
struct ArcEntryContent {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t                   offset = 0;
    uint32_t                   length = 0;

    const uint8_t* Data() const { return buffer.get() + offset; }
};

// Where an entry's content lies and how it is stored: enough to read any part of it.
struct ArcEntryLocation {
    const CDiskFile* volume    = nullptr;
    const uint8_t*   mapped    = nullptr;  // the volume's bytes, when it could be mapped
    uint64_t         offset    = 0;  // of the content (after the first marker) in the volume
    uint32_t         length    = 0;  // of the content
    bool             scrambled = false;
    CArcKeystream    keystream;  // when scrambled
};

// A parsed index: entries sorted by hash, the names, the patch numbers.
class CArcIndex {
public:
    // Checks every size against the bytes given before it reads; false with the reason in
    // `error` when the index is damaged.
    bool Parse(const uint8_t* data, size_t size, std::string& error);

    const ArcEntry*  FindEntry(std::string_view path) const;
    std::string_view GetEntryName(const ArcEntry& entry) const;  // empty when damaged

    const ArcHeader&             GetHeader() const { return m_header; }
    const std::vector<ArcEntry>& GetEntries() const { return m_entries; }
    const std::vector<uint32_t>& GetPatchNumbers() const { return m_patchNumbers; }

private:
    void BuildLookup();

    ArcHeader             m_header{};
    std::vector<ArcEntry> m_entries;
    std::vector<char>     m_names;  // the blob and one NUL more, so every name ends
    std::vector<uint32_t> m_patchNumbers;
    // The lookup's own table: for each hash, a run of m_lookup holding its entries in table
    // order, each as the name's length (uint16), the entry's place in m_entries (uint32) and the
    // name's bytes. A lookup reads one slot of m_bucketStarts and then one run of bytes, instead
    // of a row and a name far apart in memory for every entry of the hash. The run of hash h is
    // [m_bucketStarts[h], m_bucketStarts[h + 1]).
    std::vector<uint64_t> m_bucketStarts;
    std::vector<uint8_t>  m_lookup;
};

class CArcFile {
public:
    // Opens "<name>.sai" and its volumes relative to the current directory; throws
    // CMrvException when a file is missing or the index is damaged.
    static void StartArc(std::string_view name);
    static void EndArc();
    static bool IsOpen();

    static uint32_t HashPath(std::string_view key);  // of a key already in lookup form
    // The lookup form of a path: ASCII letters upper-cased (GBK characters left alone), '\'
    // separators, without a leading "DATAS\". False when the path is longer than ARC_PATH_MAX.
    static bool MakeLookupKey(std::string_view path, std::string& key);

    static const ArcEntry*  FindEntry(std::string_view path);  // null when not held
    static std::string_view GetEntryName(const ArcEntry& entry);

    // Checks that the entry's bytes lie in a volume of the archive and how they are stored,
    // reading only the markers. False, logged, when the entry cannot be read.
    static bool LocateEntry(const ArcEntry& entry, ArcEntryLocation& location);
    // Content bytes from .. from + count - 1 straight into `out`, unscrambled there: scrambled
    // bytes in one pass out of the mapped volume, the rest with pread, so threads never share a
    // file position. False, logged, on a failed read.
    static bool ReadEntryAt(const ArcEntryLocation& location, uint32_t from, void* out,
                            uint32_t count);
    // The whole content of an entry in a buffer of its own.
    static bool ReadEntryContent(const ArcEntry& entry, ArcEntryContent& content);
};
