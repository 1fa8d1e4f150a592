/*
 * Parses a packed binary table of house styles and holds the result for the whole process. The
 * bytes are a version, then for each section its id, its entry count and that many 41-byte
 * entries. A cursor that refuses to pass the end does the reading, and a section is stored only
 * once all its entries have been read. Loading fills a local set of tables and then replaces the
 * shared one, into which the getter returns references.
 */
#include "gamedata/house/CohabitHouseSet.h"

#include <cstring>
#include <optional>

#include "gamedata/TableScan_local.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

constexpr const char* HOUSE_SET_FILE = "CohabitHouseSet.dat";
constexpr const char* HOUSE_SET_PACK = "Datas.bin";

// The shared tables are created on first use. Replacing them invalidates references to entries
// obtained earlier through GetHouseSetTable.
HouseSetTables& Tables() {
    static HouseSetTables tables;
    return tables;
}

// Little-endian fields over the bytes; a read past the end fails and reads nothing.
class CSetReader {
public:
    explicit CSetReader(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    // m_at never exceeds the size, so this cannot wrap. Comparing a request with what is left also
    // avoids an overflowing m_at + n.
    size_t Left() const { return m_bytes.size() - m_at; }
    bool   I32(int32_t& value) {
          if (Left() < 4) {
              return false;
        }
          // Fields may start at any offset, so the value is copied rather than read through a cast
          // pointer.
          std::memcpy(&value, m_bytes.data() + m_at, 4);
          m_at += 4;
          return true;
    }
    // The result points into the caller's bytes and is valid only as long as they are.
    const uint8_t* Take(size_t n) {
        if (Left() < n) {
            return nullptr;
        }
        const uint8_t* const at = m_bytes.data() + m_at;
        m_at += n;
        return at;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t                   m_at = 0;
};

}  // namespace

bool ParseCohabitHouseSet(std::span<const uint8_t> bytes, HouseSetTables& tables) {
    // Emptying comes before the version check, so a rejected header leaves no old entries behind.
    for (HouseSetTable& table : tables) {
        table.clear();
    }
    CSetReader reader(bytes);
    int32_t    version = 0;
    if (!reader.I32(version) || version != HOUSE_SET_VERSION) {
        MRV_LOG_WARNING("%s: expected version %d, found %d", HOUSE_SET_FILE, HOUSE_SET_VERSION,
                        version);
        return false;
    }
    for (size_t s = 0; s < HOUSE_SET_SECTIONS; ++s) {
        int32_t id = 0, count = 0;
        if (!reader.I32(id) || id != static_cast<int32_t>(s + 1)) {
            MRV_LOG_WARNING("%s: expected section %zu, found %d", HOUSE_SET_FILE, s + 1, id);
            return false;
        }
        // Dividing the bytes left avoids overflow in count * 41: with 100 bytes left at most 2
        // entries fit, and a count of 3 is refused. The sign is tested before the cast, which
        // would turn a negative count into a huge one.
        if (!reader.I32(count) || count < 0 ||
            static_cast<size_t>(count) > reader.Left() / HOUSE_SET_ENTRY_BYTES) {
            MRV_LOG_WARNING("%s: section %zu promises %d entries, %zu bytes are left",
                            HOUSE_SET_FILE, s + 1, count, reader.Left());
            return false;
        }
        // Collected separately, so a bad name halfway through drops the whole section instead of
        // leaving part of it in the tables.
        HouseSetTable section;
        section.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            const uint8_t* const field = reader.Take(HOUSE_SET_ENTRY_BYTES);  // counted above
            CHouseSetEntry       entry;
            // The entry is packed: id at 0, currency at 4, price at 5, name at 9. The struct has a
            // different layout and cannot be copied over in one piece.
            std::memcpy(&entry.id, field, 4);
            entry.currency = field[4];
            std::memcpy(&entry.price, field + 5, 4);
            const char* const name = reinterpret_cast<const char*>(field + 9);
            // The search stops at the field's 32 bytes, so a missing terminator cannot run into
            // the next entry. Bytes after the terminator are ignored.
            const void* const end  = std::memchr(name, 0, HOUSE_SET_NAME_BYTES);
            if (end == nullptr) {
                MRV_LOG_WARNING("%s: section %zu entry %d has a name without its end",
                                HOUSE_SET_FILE, s + 1, i);
                return false;
            }
            entry.name.assign(name, static_cast<const char*>(end));
            section.push_back(std::move(entry));
        }
        tables[s] = std::move(section);
    }
    return true;
}

void LoadCohabitHouseSet() {
    const std::optional<std::string> bytes = ReadPackTable(HOUSE_SET_PACK, HOUSE_SET_FILE);
    ResetCurrentPack();
    HouseSetTables tables;
    if (bytes) {
        // The result is not needed here: after a failure the sections already read are still put
        // to use.
        ParseCohabitHouseSet(
            std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), tables);
    }
    Tables() = std::move(tables);
}

const HouseSetTable& GetHouseSetTable(int32_t section) {
    static const HouseSetTable empty;
    // Section ids start at 1 and array indexes at 0. The shared empty table lets the function
    // return a reference for any id.
    return section >= 1 && section <= static_cast<int32_t>(HOUSE_SET_SECTIONS)
               ? Tables()[static_cast<size_t>(section - 1)]
               : empty;
}

void SetHouseSetTables(HouseSetTables tables) {
    Tables() = std::move(tables);
}
