/*
 * Loads typed .dom tables from a pack file into rows of fixed-layout binary records that readers
 * address by byte offset. Load fetches the bytes and Parse checks the header, reads the column
 * names and types, then converts each text cell to its column's binary form. New rows are put in
 * place only after the whole file has parsed, so a refused file leaves an empty table. Two
 * process-wide tables are created by LoadDomTables, which also passes the music rows to the song
 * list, and they last until ReleaseDomTables.
 */
#include "DomTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "SongListMgr.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// How a column is stored in a record; a Skipped column has cells in the file but no bytes in the
// record.
enum class DomColumn : uint8_t { Int, Float, String, Skipped };

// Used both to add up the record size and to step through a record while filling it. The two must
// agree, or cells would be written past the record's end.
size_t ColumnWidth(DomColumn column) {
    switch (column) {
        case DomColumn::Int:
        case DomColumn::Float:
            return 4;
        case DomColumn::String:
            return DOM_STRING_BYTES;
        case DomColumn::Skipped:
            break;
    }
    return 0;
}

// The match is exact and case-sensitive, so "Int" would be Skipped and move the fields after it
// forward.
DomColumn ColumnOfType(std::string_view type) {
    if (type == "int") {
        return DomColumn::Int;
    }
    if (type == "float") {
        return DomColumn::Float;
    }
    if (type == "string") {
        return DomColumn::String;
    }
    return DomColumn::Skipped;  // "enum..." and anything else have no field
}

// Reads the file's little-endian values; every read says whether the bytes were there.
class DomCursor {
public:
    explicit DomCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    bool Skip(size_t count) {
        // Compares with what is left instead of adding to m_at, so a huge count can't wrap around.
        // As m_at never passes the size, Left can't wrap either. A failed read moves nothing.
        if (count > Left()) {
            return false;
        }
        m_at += count;
        return true;
    }
    bool ReadU16(uint16_t& value) { return ReadRaw(&value, sizeof value); }
    bool ReadU32(uint32_t& value) { return ReadRaw(&value, sizeof value); }
    bool ReadText(size_t length, std::string_view& text) {
        if (length > Left()) {
            return false;
        }
        // The view points into the file's bytes and copies nothing, so it may not outlive them.
        text = std::string_view(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
        m_at += length;
        return true;
    }
    size_t Left() const { return m_bytes.size() - m_at; }
    size_t Position() const { return m_at; }

private:
    bool ReadRaw(void* out, size_t size) {
        if (size > Left()) {
            return false;
        }
        // Copied bytewise because values sit at odd positions; the header's first u16, for one,
        // starts at byte 5.
        std::memcpy(out, m_bytes.data() + m_at, size);
        m_at += size;
        return true;
    }

    std::span<const uint8_t> m_bytes;
    size_t                   m_at = 0;
};

// The run time's atoi on a cell that has no terminator: blanks, a sign, digits; saturated.
int32_t CellToInt(std::string_view text) {
    size_t i = 0;
    // The cast matters: isspace is undefined for the negative values that bytes above 127 have
    // where char is signed.
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at 2^32 on every digit keeps a long number from overflowing 64 bits, yet stays
        // outside the int32 range so the final clamp still saturates. "99999999999" gives
        // 2147483647, and with a minus sign -2147483648. "12ab" stops at 12, and an empty cell
        // gives 0.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{1} << 32);
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// atof on a cell: blanks, an optional '+', the longest decimal number there; 0 when none.
float CellToFloat(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0) {
        ++i;
    }
    // from_chars accepts neither leading blanks nor a plus sign, so both are passed over by hand.
    if (i < text.size() && text[i] == '+') {
        ++i;
    }
    double      value = 0.0;
    const char* first = text.data() + i;
    const auto  result =
        std::from_chars(first, text.data() + text.size(), value, std::chars_format::general);
    // Covers a cell without a number and also one outside the range of double: both give 0.
    // Trailing text is no error, so "1.5x" gives 1.5.
    if (result.ec != std::errc()) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

// Slot 0 is the music table and slot 1 the step table; both are null before LoadDomTables and
// after ReleaseDomTables.
std::array<std::unique_ptr<CDomTable>, 2> s_tables;

}  // namespace

// --- rows -------------------------------------------------------------------------------------

int32_t CDomRow::GetInt(size_t offset) const {
    int32_t value = 0;
    // The offset is compared first so the subtraction can't wrap. In a 16-byte record offset 13
    // leaves three bytes, too few, and the result is 0. GetFloat follows the same rule.
    if (offset <= m_bytes.size() && m_bytes.size() - offset >= sizeof value) {
        std::memcpy(&value, m_bytes.data() + offset, sizeof value);
    }
    return value;
}

float CDomRow::GetFloat(size_t offset) const {
    float value = 0.0f;
    if (offset <= m_bytes.size() && m_bytes.size() - offset >= sizeof value) {
        std::memcpy(&value, m_bytes.data() + offset, sizeof value);
    }
    return value;
}

std::string_view CDomRow::GetText(size_t offset) const {
    if (offset >= m_bytes.size()) {
        return {};
    }
    // A cell may fill its field completely and then has no terminator, so the search is bounded by
    // the field and by the record's end. The returned view belongs to the row and is valid only
    // while the row's bytes are.
    const size_t      size  = std::min(DOM_STRING_BYTES, m_bytes.size() - offset);
    const char* const begin = reinterpret_cast<const char*>(m_bytes.data() + offset);
    const void* const zero  = std::memchr(begin, 0, size);
    return std::string_view(begin, zero != nullptr ? static_cast<const char*>(zero) - begin : size);
}

// --- the table --------------------------------------------------------------------------------

CDomTable::CDomTable() = default;

CDomTable::~CDomTable() {
    FreeRows();
}

void CDomTable::FreeRows() {
    rows.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    rows.shrink_to_fit();
}

bool IsDomTableName(std::string_view name) {
    const size_t dot = name.rfind('.');
    // The last dot must start the final four characters: "music.DOM" has 9 characters with the dot
    // at 5, and 9 - 5 is 4. This also makes the comparison below read exactly the length of
    // ".dom".
    if (dot == std::string_view::npos || name.size() - dot != 4) {
        return false;
    }
    const std::string_view extension = name.substr(dot);
    return std::equal(extension.begin(), extension.end(), ".dom", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

bool CDomTable::Load(std::string_view name, bool withRowNumbers, size_t minRecordBytes) {
    // A wrong name is turned down before anything is touched, so the rows loaded earlier stay.
    if (!IsDomTableName(name)) {
        MRV_LOG_WARNING("typed table %s: not a .dom file", std::string(name).c_str());
        return false;
    }
    CPackFile file;
    // An absent file counts as success with an empty table, so true doesn't promise rows.
    if (!file.Open(name)) {
        MRV_LOG_MISSING_PACK_FILE("typed table", name);
        FreeRows();
        columnCount = 0;
        BuildMotionNames();
        return true;
    }
    const uint32_t       size = file.GetSize();
    std::vector<uint8_t> bytes(size);
    const uint32_t       read = size != 0 ? file.Read(bytes.data(), size) : 0;
    file.Close();
    // Cut to the bytes really read, so after a short read the parser meets the end of the data and
    // not filler zeros.
    bytes.resize(read);
    return Parse(bytes, name, withRowNumbers, minRecordBytes);
}

bool CDomTable::Parse(std::span<const uint8_t> bytes, std::string_view name, bool withRowNumbers,
                      size_t minRecordBytes) {
    const std::string file(name);
    // The old contents go first, so every refusal below leaves no rows and a column count of 0.
    // The motion names don't depend on the file and are there even then.
    FreeRows();
    columnCount = 0;
    BuildMotionNames();

    DomCursor cursor(bytes);
    uint16_t  unused = 0;
    uint32_t  n = 0, rowCount = 0;
    // 5 skipped bytes, a u16 that is read but not used, and two u32 counts make up the 15 bytes.
    if (!cursor.Skip(5) || !cursor.ReadU16(unused) || !cursor.ReadU32(n) ||
        !cursor.ReadU32(rowCount)) {
        MRV_LOG_WARNING("typed table %s: %zu bytes do not hold the 15-byte header; refused",
                        file.c_str(), bytes.size());
        return false;
    }
    // Zero is tested first because n - 1 would wrap around to the largest unsigned value.
    if (n == 0 || n - 1 > DOM_MAX_COLUMNS || rowCount > DOM_MAX_ROWS) {
        MRV_LOG_WARNING(
            "typed table %s: %u columns and %u rows pass the limits (1..%zu columns, "
            "%zu rows); refused",
            file.c_str(), n, rowCount, DOM_MAX_COLUMNS + 1, DOM_MAX_ROWS);
        return false;
    }
    // The header counts one column more than the file has names, types and cells for.
    const uint32_t stored = n - 1;
    // Every name, type and cell takes at least its two length bytes.
    const uint64_t least = uint64_t{stored} * 4 + uint64_t{stored} * rowCount * 2;
    // Turns away impossible counts before memory is reserved for them. 3 columns and 10 rows need
    // 3 * 4 + 3 * 10 * 2 = 72 bytes; the sum is done in 64 bits so that large counts can't wrap.
    if (least > cursor.Left()) {
        MRV_LOG_WARNING(
            "typed table %s: %u columns and %u rows need at least %llu bytes after "
            "the header, the file has %zu; refused",
            file.c_str(), stored, rowCount, static_cast<unsigned long long>(least), cursor.Left());
        return false;
    }

    std::vector<DomColumn> columns;
    columns.reserve(stored);
    // Each record has 4 bytes beyond its stored columns. The cells are written from the front, so
    // these bytes end up behind the last cell.
    size_t fieldBytes = 4;
    // The file holds all the names first and then all the types, hence two passes. Names are only
    // checked and passed over; the types decide the layout.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t c = 0; c < stored; ++c) {
            uint16_t         length = 0;
            std::string_view text;
            if (!cursor.ReadU16(length) || !cursor.ReadText(length, text)) {
                MRV_LOG_WARNING(
                    "typed table %s: the %s of column %u passes the end of the file; "
                    "refused",
                    file.c_str(), pass == 0 ? "name" : "type", c + 1);
                return false;
            }
            if (length > DOM_TEXT_MAX_BYTES) {
                MRV_LOG_WARNING(
                    "typed table %s: the %s of column %u is %u bytes, at most %zu "
                    "are read; refused",
                    file.c_str(), pass == 0 ? "name" : "type", c + 1, length, DOM_TEXT_MAX_BYTES);
                return false;
            }
            if (pass == 1) {
                columns.push_back(ColumnOfType(text));
                // For int, enum and float columns this gives 4 + 4 + 0 + 4 = 12. With row numbers
                // the record has 16 bytes: the number at 0, the int at 4, the float at 8, and 12
                // to 15 unwritten.
                fieldBytes += ColumnWidth(columns.back());
            }
        }
    }
    const size_t recordBytes = withRowNumbers ? fieldBytes + 4 : fieldBytes;
    // Readers use fixed offsets, so a file with too few or narrower columns is refused here,
    // before any record is built.
    if (recordBytes < minRecordBytes) {
        MRV_LOG_WARNING("typed table %s: its records are %zu bytes, its readers need %zu; refused",
                        file.c_str(), recordBytes, minRecordBytes);
        return false;
    }

    // Rows gather in a local vector, so a bad cell in a late row doesn't leave a half-filled
    // table.
    std::vector<CDomRow> read;
    read.reserve(rowCount);
    for (uint32_t r = 0; r < rowCount; ++r) {
        CDomRow            row(recordBytes);
        std::span<uint8_t> out = row.GetBytes();
        size_t             at  = 0;
        if (withRowNumbers) {
            // Row numbers count from 0, while the log messages count rows and columns from 1.
            const int32_t number = static_cast<int32_t>(r);
            std::memcpy(out.data(), &number, sizeof number);
            at = 4;
        }
        for (uint32_t c = 0; c < stored; ++c) {
            uint16_t         length = 0;
            std::string_view text;
            if (!cursor.ReadU16(length) || !cursor.ReadText(length, text)) {
                MRV_LOG_WARNING(
                    "typed table %s: row %u, column %u passes the end of the file; refused",
                    file.c_str(), r + 1, c + 1);
                return false;
            }
            switch (columns[c]) {
                case DomColumn::Int: {
                    const int32_t value = CellToInt(text);
                    std::memcpy(out.data() + at, &value, sizeof value);
                    break;
                }
                case DomColumn::Float: {
                    const float value = CellToFloat(text);
                    std::memcpy(out.data() + at, &value, sizeof value);
                    break;
                }
                case DomColumn::String:
                    // An over-long text is refused, not cut, as copying it would overwrite the
                    // next field. Exactly DOM_STRING_BYTES is allowed.
                    if (text.size() > DOM_STRING_BYTES) {
                        MRV_LOG_WARNING(
                            "typed table %s: row %u, column %u holds %zu bytes, its "
                            "field %zu; refused",
                            file.c_str(), r + 1, c + 1, text.size(), DOM_STRING_BYTES);
                        return false;
                    }
                    std::memcpy(out.data() + at, text.data(), text.size());
                    break;
                case DomColumn::Skipped:
                    break;
            }
            // Moves on by the column's width, not the text's length, so a field has the same
            // offset in every row. A Skipped column moves by 0.
            at += ColumnWidth(columns[c]);
        }
        read.push_back(std::move(row));
    }
    rows        = std::move(read);
    columnCount = stored;
    return true;
}

// "001_2_Game_%3d.mot" with the blanks of the width read as zeros: list k, number 1..102.
void CDomTable::BuildMotionNames() {
    // Cleared first because each load builds the names again and would otherwise append a second
    // set.
    for (std::vector<std::string>& list : gameMotionNames) {
        list.clear();
    }
    for (size_t number = 1; number <= DOM_MOTION_NAMES; ++number) {
        for (size_t list = 0; list < DOM_MOTION_LISTS; ++list) {
            char name[32];
            // List 0 and number 7 give "001_2_Game_007.mot", stored at index 6 of that list.
            std::snprintf(name, sizeof name, "%03d_2_Game_%03d.mot", static_cast<int>(list + 1),
                          static_cast<int>(number));
            gameMotionNames[list].emplace_back(name);
        }
    }
}

// --- the process-wide tables ------------------------------------------------------------------

std::vector<KxRow> KxRowsOfMusicTable(const CDomTable& table) {
    std::vector<KxRow> out;
    out.reserve(table.rows.size());
    for (const CDomRow& row : table.rows) {
        KxRow                          copy;
        const std::span<const uint8_t> bytes = row.GetBytes();
        // Copies no more than both sides hold, so a record longer than KxRow loses its tail and a
        // shorter one isn't read past its end.
        std::memcpy(copy.bytes, bytes.data(), std::min(bytes.size(), sizeof copy.bytes));
        out.push_back(copy);
    }
    return out;
}

// Calling this again destroys the earlier tables, so pointers from GetDomTable must not be kept
// across it.
void LoadDomTables() {
    s_tables[0] = std::make_unique<CDomTable>();
    s_tables[1] = std::make_unique<CDomTable>();
    // Set before the loads, because they open their files by name alone.
    SetCurrentPack("Datas.bin");
    // A missing or refused file still leaves a table object without rows, so GetDomTable returns
    // non-null after this.
    s_tables[0]->Load("music.dom", true, MUSIC_RECORD_BYTES);
    s_tables[1]->Load("Step_Info.dom", true, STEP_RECORD_BYTES);
    // The song list receives its own copy of the rows, and only if it exists by now; nothing here
    // hands them over later.
    if (g_pSongListMgr != nullptr) {
        g_pSongListMgr->SetMusicTable(KxRowsOfMusicTable(*s_tables[0]));
    }
}

// Null for an unknown kind as well as for a table that isn't loaded. The caller doesn't own the
// result, which ends with ReleaseDomTables.
CDomTable* GetDomTable(int kind) {
    if (kind == static_cast<int>(DomKind::Music)) {
        return s_tables[0].get();
    }
    if (kind == static_cast<int>(DomKind::Step)) {
        return s_tables[1].get();
    }
    return nullptr;
}

void ReleaseDomTables() {
    s_tables[1].reset();
    s_tables[0].reset();
}
