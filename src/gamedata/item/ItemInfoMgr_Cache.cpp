// The catalogue's two cache files in the user's cache folder. "iteminfo.dat": int32 version 2,
// int32 stamp, int32 n, n records of 156 bytes (the items, then the for-sale sets), one CRC-8
// byte. "setinfo.dat": int32 n, n records of 364 bytes (the sets' six items), one CRC-8 byte.
// Records pass through a byte transform; the header and the CRC do not.
//
// A cache is built whole in memory and written once, atomically. Before a record is used the
// reader checks the exact size, the version, the CRC and that every text ends inside its field;
// a file that fails is logged and left for the next save, and the catalogue is downloaded again.

#include <cstring>
#include <fstream>
#include <algorithm>

#include "Crc8.h"
#include "ItemInfoMgr.h"
#include "ItemText_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr uint8_t CACHE_TRANSFORM_KEY = 0x9D;  // any byte serves while writer and reader agree
constexpr size_t  ITEM_CACHE_HEADER   = 12;
constexpr size_t  SET_CACHE_HEADER    = 4;
// One slot is a 4-byte code, a 4-byte pack count and the 52-byte name field, so six slots and the
// set's own code give 4 + 6 * 60 = 364 bytes.
constexpr size_t  SET_SLOT_BYTES      = 60;
// Width of the name field as checked and read; the writer copies only NAME_BYTES into it and
// leaves the remainder at the zero set by memset.
constexpr size_t  SET_SLOT_NAME_BYTES = 52;

// Subtracting from a fixed key is its own inverse modulo 256, so a second pass restores the
// record: 0x9E becomes 0xFF, and 0x9D - 0xFF wraps back to 0x9E.
void TransformCacheRecord(uint8_t* record, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        record[i] = static_cast<uint8_t>(CACHE_TRANSFORM_KEY - record[i]);
    }
}

// Copies bytes instead of writing through an int32_t pointer, as a record can start at any address
// in the buffer. The value is stored in the machine's own byte order, which GetCacheInt expects in
// turn.
void PutCacheInt(uint8_t* at, int32_t value) {
    std::memcpy(at, &value, sizeof value);
}

int32_t GetCacheInt(const uint8_t* at) {
    int32_t value = 0;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// N is deduced from the array, so exactly the whole field is copied. Forcing the last byte to zero
// means a written record passes the reader's text check; a text that fills the field loses its
// last byte.
template <size_t N>
void PutCacheText(uint8_t* at, const char (&text)[N]) {
    std::memcpy(at, text, N);
    at[N - 1] = 0;
}

// True when the field holds its zero.
bool CacheTextEnds(const uint8_t* at, size_t size) {
    return std::memchr(at, 0, size) != nullptr;
}

// The offsets here are the file format and must agree with ItemRecordTextsEnd and
// UnpackItemRecord; changing them calls for a new CACHE_VERSION. Clearing the record first gives
// the gaps at 13 to 15 and 153 to 155 a fixed value, so equal items give equal bytes and an equal
// CRC.
void PackItemRecord(const CItemInfo& r, uint8_t* out) {
    std::memset(out, 0, CItemInfoMgr::ITEM_RECORD_SIZE);
    PutCacheInt(out + 0, r.recordId);
    PutCacheInt(out + 4, r.code);
    PutCacheInt(out + 8, r.category);
    out[12] = r.currency;
    PutCacheInt(out + 16, r.price);
    PutCacheText(out + 20, r.name);
    PutCacheText(out + 70, r.subCategory);
    PutCacheInt(out + 120, r.levelLimit);
    PutCacheInt(out + 124, r.days);
    PutCacheInt(out + 128, r.packCount);
    out[132] = r.isHot;
    out[133] = r.isUpgrade;
    out[134] = r.hasTagText;
    out[135] = r.isNewest;
    out[136] = r.isOneYuan;
    out[137] = r.isFestive;
    out[138] = r.isBrandA;
    out[139] = r.isBrandB;
    out[140] = r.gender;
    PutCacheText(out + 141, r.tagText);
    out[151] = r.forSale;
    out[152] = r.hasDollarTag;
}

// Runs on a decoded record, before UnpackItemRecord, which copies the three fields whole and does
// not look for their ends itself.
bool ItemRecordTextsEnd(const uint8_t* in) {
    return CacheTextEnds(in + 20, CItemInfo::NAME_BYTES) &&
           CacheTextEnds(in + 70, CItemInfo::NAME_BYTES) &&
           CacheTextEnds(in + 141, CItemInfo::TAG_BYTES);
}

void UnpackItemRecord(const uint8_t* in, CItemInfo& r) {
    r.recordId = GetCacheInt(in + 0);
    r.code     = GetCacheInt(in + 4);
    r.category = GetCacheInt(in + 8);
    r.currency = in[12];
    r.price    = GetCacheInt(in + 16);
    std::memcpy(r.name, in + 20, CItemInfo::NAME_BYTES);
    std::memcpy(r.subCategory, in + 70, CItemInfo::NAME_BYTES);
    // The limit, the days and the pack count take four bytes in the file but 16 bits in memory;
    // the casts keep the low half, so a stored 70000 would come back as 4464.
    r.levelLimit = static_cast<uint16_t>(GetCacheInt(in + 120));
    r.days       = static_cast<int16_t>(GetCacheInt(in + 124));
    r.packCount  = static_cast<int16_t>(GetCacheInt(in + 128));
    r.isHot      = in[132];
    r.isUpgrade  = in[133];
    r.hasTagText = in[134];
    r.isNewest   = in[135];
    r.isOneYuan  = in[136];
    r.isFestive  = in[137];
    r.isBrandA   = in[138];
    r.isBrandB   = in[139];
    r.gender     = in[140];
    std::memcpy(r.tagText, in + 141, CItemInfo::TAG_BYTES);
    r.forSale      = in[151];
    r.hasDollarTag = in[152];
    // The percentage has no place in the record, so a cached item starts at the full price.
    r.pricePercent = 100;
}

// Slot i starts at 4 + 60 * i, so slot 2 is at 124 and its name at 132. The days of a slot are not
// written, and UnpackSetRecord sets them to 0.
void PackSetRecord(const CSetInfo& set, uint8_t* out) {
    std::memset(out, 0, CItemInfoMgr::SET_RECORD_SIZE);
    PutCacheInt(out, set.code);
    for (size_t i = 0; i < CSetInfo::SLOTS; ++i) {
        uint8_t* const slot = out + 4 + SET_SLOT_BYTES * i;
        PutCacheInt(slot, set.slots[i].code);
        PutCacheInt(slot + 4, set.slots[i].packCount);
        std::memcpy(slot + 8, set.slots[i].name, CItemInfo::NAME_BYTES);
        slot[8 + CItemInfo::NAME_BYTES - 1] = 0;
    }
}

// One unterminated name among the slots condemns the record, and with it the whole set file,
// because LoadSetCache stops at the first failure.
bool SetRecordTextsEnd(const uint8_t* in) {
    for (size_t i = 0; i < CSetInfo::SLOTS; ++i) {
        if (!CacheTextEnds(in + 4 + SET_SLOT_BYTES * i + 8, SET_SLOT_NAME_BYTES)) {
            return false;
        }
    }
    return true;
}

void UnpackSetRecord(const uint8_t* in, CSetInfo& set) {
    set.code = GetCacheInt(in);
    for (size_t i = 0; i < CSetInfo::SLOTS; ++i) {
        const uint8_t* const slot = in + 4 + SET_SLOT_BYTES * i;
        set.slots[i].code         = GetCacheInt(slot);
        set.slots[i].packCount    = static_cast<int16_t>(GetCacheInt(slot + 4));
        set.slots[i].days         = 0;  // not stored
        // The view ends at the first zero, so SetText receives the text alone and not the zero
        // bytes that fill the rest of the slot.
        SetText(set.slots[i].name,
                ItemFieldText(reinterpret_cast<const char*>(slot + 8), SET_SLOT_NAME_BYTES));
    }
}

// Both writers and the frame check pass the file size less one, which leaves the CRC byte itself
// out of the sum. A fresh CCrc8 for each call means no state carries over between files.
uint8_t CacheCrc(const std::string& bytes, size_t size) {
    CCrc8 crc = CCrc8::ForItemCache();
    crc.UpdateBlock(bytes.data(), size);
    return crc.Final();
}

// False (with why) unless the file is exactly header + n records + CRC and the CRC matches.
bool CacheFrameFits(const std::string& bytes, size_t header, size_t recordSize, int32_t count,
                    std::string& why) {
    // Tested before the cast below, where a negative count would turn into a huge unsigned one and
    // wrap the size calculation.
    if (count < 0) {
        why = "a negative record count " + std::to_string(count);
        return false;
    }
    // Computed in 64 bits, so even the largest int32 count cannot overflow. An item file with 2
    // records must have 12 + 2 * 156 + 1 = 325 bytes.
    const uint64_t expected = header + recordSize * static_cast<uint64_t>(count) + 1;
    // The exact match is what keeps the loaders' record loops inside the buffer: they trust the
    // count afterwards and do no bounds checks of their own.
    if (bytes.size() != expected) {
        why = "the header promises " + std::to_string(expected) + " bytes (" +
              std::to_string(count) + " records), the file has " + std::to_string(bytes.size());
        return false;
    }
    // The size test above guarantees at least a header and one byte, so back() has something to
    // read.
    const uint8_t stored = static_cast<uint8_t>(bytes.back());
    const uint8_t sum    = CacheCrc(bytes, bytes.size() - 1);
    if (stored != sum) {
        why = "the CRC byte is " + std::to_string(stored) + ", the contents give " +
              std::to_string(sum);
        return false;
    }
    return true;
}

}  // namespace

// Works in place on all 156 bytes, gaps included. The writer calls it after packing and before the
// CRC is taken, so the CRC covers the transformed bytes and the reader can verify it before
// decoding anything.
void CItemInfoMgr::EncodeItemRecord(uint8_t* record) {
    TransformCacheRecord(record, ITEM_RECORD_SIZE);
}

void CItemInfoMgr::EncodeSetRecord(uint8_t* record) {
    TransformCacheRecord(record, SET_RECORD_SIZE);
}

// --- reading -----------------------------------------------------------------------------------

std::string CItemInfoMgr::ReadCacheFile(const char* name, bool& exists) const {
    const std::filesystem::path path = GetCacheDir() / name;
    // Opening at the end lets tellg give the file size directly; the seekg below then goes back to
    // the start for the read.
    std::ifstream               in(path, std::ios::binary | std::ios::ate);
    // Only says whether the file could be opened. One that cannot be opened counts as absent, so
    // the callers do not log it as unusable.
    exists = static_cast<bool>(in);
    if (!exists) {
        return {};
    }
    const std::streamoff size = in.tellg();
    // A failed tellg gives -1, which is treated as size 0; the loaders then refuse the empty
    // contents as too short.
    std::string          bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    in.seekg(0);
    // After a short read the string is cut to the bytes that arrived, so the size check sees the
    // real length and not trailing zeros.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    }
    return bytes;
}

void CItemInfoMgr::RefuseCacheFile(const char* name, const std::string& why) const {
    const std::filesystem::path path = GetCacheDir() / name;
    // The file stays until the next save replaces it; meanwhile each login downloads again.
    MRV_LOG_WARNING("the cache %s is unusable (%s); it is fetched again",
                    path.string().c_str(), why.c_str());
}

// Returns true only when this call ran the check. Either an earlier check or finished lists block
// it, since loading a second time would add the cached records again.
bool CItemInfoMgr::CheckItemCacheOnce() {
    if (m_checkStarted != 0 || m_listsBuilt != 0) {
        return false;
    }
    CheckItemCache();
    return true;
}

// Loads the local catalogue first and sends its stamp afterwards, because LoadItemCache is what
// fills m_stamp. The request goes out whether or not a cache was found.
void CItemInfoMgr::CheckItemCache() {
    m_checkStarted           = 1;
    bool              exists = false;
    const std::string bytes  = ReadCacheFile(ITEM_CACHE, exists);
    if (exists && !LoadItemCache(bytes)) {
        // Without this the request could carry a stamp for contents that were not loaded.
        m_stamp = 0;
    }
    m_stampSent = 1;
    CMsg request(MSG_CATALOGUE_STAMP_CHECK);
    request.WriteData(&m_stamp, sizeof m_stamp);
    GameSend(request, 1);
}

// Works in two phases: all records are decoded and checked in a local vector, and the members
// change only after the last one has passed, so a refused file leaves the catalogue as it was. A
// bad set cache does not make this fail; it only starts the set download.
bool CItemInfoMgr::LoadItemCache(const std::string& bytes) {
    std::string why;
    // The header reads below need these bytes. The smallest acceptable file is 13 bytes long, with
    // a count of 0.
    if (bytes.size() < ITEM_CACHE_HEADER + 1) {
        RefuseCacheFile(ITEM_CACHE, "it has " + std::to_string(bytes.size()) +
                                      " bytes, fewer than a header and its CRC");
        return false;
    }
    const auto*   data    = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t version = GetCacheInt(data);
    const int32_t stamp   = GetCacheInt(data + 4);
    const int32_t count   = GetCacheInt(data + 8);
    if (!CacheFrameFits(bytes, ITEM_CACHE_HEADER, ITEM_RECORD_SIZE, count, why)) {
        RefuseCacheFile(ITEM_CACHE, why);
        return false;
    }
    // Comes after the frame check, so this message is logged only for an intact file with 156-byte
    // records; a layout of another record size is reported as a wrong size.
    if (version != CACHE_VERSION) {
        RefuseCacheFile(ITEM_CACHE, "version " + std::to_string(version) + ", expected 2");
        return false;
    }
    std::vector<std::unique_ptr<CItemInfo>> records;
    // The count has been matched against the file size by now, so a damaged header cannot ask for
    // a huge reservation.
    records.reserve(static_cast<size_t>(count));
    uint8_t record[ITEM_RECORD_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        // Decoding changes the record in place and the file contents are const, so each record is
        // copied out first.
        std::memcpy(record, data + ITEM_CACHE_HEADER + ITEM_RECORD_SIZE * static_cast<size_t>(i),
                    ITEM_RECORD_SIZE);
        DecodeItemRecord(record);
        if (!ItemRecordTextsEnd(record)) {
            RefuseCacheFile(ITEM_CACHE, "record " + std::to_string(i) +
                                          " has a text without its end inside its field");
            return false;
        }
        auto item = std::make_unique<CItemInfo>();
        UnpackItemRecord(record, *item);
        records.push_back(std::move(item));
    }

    m_version = version;
    m_stamp   = stamp;
    m_allItems.reserve(m_allItems.size() + records.size());
    m_forSaleItems.reserve(m_forSaleItems.size() + records.size());
    m_itemsById.reserve(m_itemsById.size() + records.size());
    // Items and for-sale sets arrive here alike as CItemInfo; the header holds only their total,
    // and nothing in the file marks where the sets begin.
    for (std::unique_ptr<CItemInfo>& item : records) {
        AddRecord(std::move(item));
    }
    PurgeRetired();

    bool              setExists = false;
    const std::string sets      = ReadCacheFile(SET_CACHE, setExists);
    if (!setExists || !LoadSetCache(sets)) {
        StartSetDownload();
    }
    return true;
}

// Checks everything before adding anything, as LoadItemCache does, so a false result leaves no
// half-loaded sets behind for the download to meet. This file has no version field; only its size,
// its CRC and the text ends are tested.
bool CItemInfoMgr::LoadSetCache(const std::string& bytes) {
    std::string why;
    if (bytes.size() < SET_CACHE_HEADER + 1) {
        RefuseCacheFile(SET_CACHE, "it has " + std::to_string(bytes.size()) +
                                     " bytes, fewer than a header and its CRC");
        return false;
    }
    const auto*   data  = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t count = GetCacheInt(data);
    if (!CacheFrameFits(bytes, SET_CACHE_HEADER, SET_RECORD_SIZE, count, why)) {
        RefuseCacheFile(SET_CACHE, why);
        return false;
    }
    std::vector<std::unique_ptr<CSetInfo>> sets;
    sets.reserve(static_cast<size_t>(count));
    uint8_t record[SET_RECORD_SIZE];
    for (int32_t i = 0; i < count; ++i) {
        std::memcpy(record, data + SET_CACHE_HEADER + SET_RECORD_SIZE * static_cast<size_t>(i),
                    SET_RECORD_SIZE);
        DecodeSetRecord(record);
        if (!SetRecordTextsEnd(record)) {
            RefuseCacheFile(SET_CACHE, "set " + std::to_string(i) +
                                         " has a name without its end inside its field");
            return false;
        }
        auto set = std::make_unique<CSetInfo>();
        UnpackSetRecord(record, *set);
        sets.push_back(std::move(set));
    }
    for (std::unique_ptr<CSetInfo>& set : sets) {
        AddSetContents(std::move(set));
    }
    return true;
}

// --- writing -----------------------------------------------------------------------------------

std::string CItemInfoMgr::MakeItemCache() const {
    const size_t count = m_allItems.size() + m_forSaleSets.size();
    std::string  bytes(ITEM_CACHE_HEADER + ITEM_RECORD_SIZE * count + 1, '\0');
    auto* const  data = reinterpret_cast<uint8_t*>(bytes.data());
    PutCacheInt(data, CACHE_VERSION);
    PutCacheInt(data + 4, m_stamp);
    PutCacheInt(data + 8, static_cast<int32_t>(count));
    uint8_t* at = data + ITEM_CACHE_HEADER;
    for (const std::unique_ptr<CItemInfo>& item : m_allItems) {
        PackItemRecord(*item, at);
        EncodeItemRecord(at);
        at += ITEM_RECORD_SIZE;
    }
    for (const std::unique_ptr<CSetInfo>& set : m_forSaleSets) {
        // Only the item part of the set is packed here; the contents of its slots go into the
        // other file through MakeSetCache.
        PackItemRecord(*set, at);
        EncodeItemRecord(at);
        at += ITEM_RECORD_SIZE;
    }
    *at = CacheCrc(bytes, bytes.size() - 1);
    return bytes;
}

// Writes m_setContents, not the for-sale sets. Two sets give 4 + 2 * 364 + 1 = 733 bytes with the
// CRC at index 732.
std::string CItemInfoMgr::MakeSetCache() const {
    std::string bytes(SET_CACHE_HEADER + SET_RECORD_SIZE * m_setContents.size() + 1, '\0');
    auto* const data = reinterpret_cast<uint8_t*>(bytes.data());
    PutCacheInt(data, static_cast<int32_t>(m_setContents.size()));
    uint8_t* at = data + SET_CACHE_HEADER;
    for (const std::unique_ptr<CSetInfo>& set : m_setContents) {
        PackSetRecord(*set, at);
        EncodeSetRecord(at);
        at += SET_RECORD_SIZE;
    }
    *at = CacheCrc(bytes, bytes.size() - 1);
    return bytes;
}

// Gives the caller no result: a failed write is only logged, and the records in memory are not
// touched.
void CItemInfoMgr::SaveItemCache() const {
    const std::filesystem::path path = GetCacheDir() / ITEM_CACHE;
    std::string                 error;
    if (!WriteFileAtomic(path, MakeItemCache(), &error)) {
        MRV_LOG_WARNING("the item cache %s is not written: %s; the catalogue stays in memory",
                        path.string().c_str(), error.c_str());
    }
}

void CItemInfoMgr::SaveSetCache() const {
    const std::filesystem::path path = GetCacheDir() / SET_CACHE;
    std::string                 error;
    if (!WriteFileAtomic(path, MakeSetCache(), &error)) {
        MRV_LOG_WARNING("the set cache %s is not written: %s", path.string().c_str(),
                        error.c_str());
    }
}
