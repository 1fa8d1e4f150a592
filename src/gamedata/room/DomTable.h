#pragma once

// The typed tables read once at start-up: "music.dom" (the songs' beat-battle records) and
// "Step_Info.dom" (the beat-battle moves). A table file declares its columns as "int", "float"
// or "string"; each row becomes a zero-filled record of fixed fields that the song lists, the
// move pool and the rules read at fixed offsets. A damaged file is refused whole: the table
// keeps no rows and the log names the file, row and column.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr size_t DOM_STRING_BYTES   = 400;
constexpr size_t DOM_TEXT_MAX_BYTES = 511;  // column names and types
constexpr size_t DOM_MAX_COLUMNS    = 4096;
constexpr size_t DOM_MAX_ROWS       = 32767;  // the run time's draws reach every row
constexpr size_t DOM_MOTION_LISTS   = 4;
constexpr size_t DOM_MOTION_NAMES   = 102;
constexpr size_t MUSIC_RECORD_BYTES = 1664;
constexpr size_t STEP_RECORD_BYTES  = 2024;

// Where the readers find the fields of the two tables' records.
namespace MusicField {
constexpr size_t NUMBER     = 4;
constexpr size_t FILE_NAME  = 808;
constexpr size_t FIRST_BAR  = 1208;
constexpr size_t BPM        = 1216;
constexpr size_t BAR_OFFSET = 1220;
constexpr size_t LAST_BAR   = 1644;
}  // namespace MusicField
namespace StepField {
constexpr size_t ID         = 0;
constexpr size_t KEY_COUNT  = 4;
constexpr size_t KEYS       = 8;
constexpr size_t DANCE_NAME = 408;
constexpr size_t MOVE_NAME  = 808;
constexpr size_t KEY_KIND   = 1208;
}  // namespace StepField

enum class DomKind : int { Music = 1, Step = 2 };

// One row record. Every read is checked against the record's size: a field past its end reads
// as zero or empty.
class CDomRow {
public:
    CDomRow() = default;
    explicit CDomRow(size_t bytes) : m_bytes(bytes, 0) {}

    int32_t GetInt(size_t offset) const;
    float   GetFloat(size_t offset) const;
    // A string field up to its first zero or its 400th byte, whichever comes first.
    std::string_view GetText(size_t offset) const;

    size_t                   GetSize() const { return m_bytes.size(); }
    std::span<const uint8_t> GetBytes() const { return m_bytes; }
    std::span<uint8_t>       GetBytes() { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

class CDomTable {
public:
    CDomTable();
    ~CDomTable();
    CDomTable(const CDomTable&)            = delete;
    CDomTable& operator=(const CDomTable&) = delete;

    // Reads a ".dom" file of the thread's current pack. False, the table untouched, for another
    // extension; false and no rows for a damaged file or one whose records are shorter than
    // minRecordBytes. A missing file leaves no rows, logged, and answers true.
    bool Load(std::string_view name, bool withRowNumbers, size_t minRecordBytes = 0);
    // The same for bytes in hand; `name` only names the file in the log.
    bool Parse(std::span<const uint8_t> bytes, std::string_view name, bool withRowNumbers,
               size_t minRecordBytes = 0);
    void FreeRows();

    std::vector<CDomRow> rows;
    uint32_t             columnCount = 0;
    // "001_2_Game_001.mot" .. "004_2_Game_102.mot", for the beat-battle replay.
    std::array<std::vector<std::string>, DOM_MOTION_LISTS> gameMotionNames;

private:
    void BuildMotionNames();
};

struct KxRow;
// The song lists' copies of the music rows (their first 1664 bytes).
std::vector<KxRow> KxRowsOfMusicTable(const CDomTable& table);

// True when the name ends in ".dom", letter case aside.
bool IsDomTableName(std::string_view name);

// Start-up and shutdown of the two process-wide tables; the song lists get the music rows.
void       LoadDomTables();
CDomTable* GetDomTable(int kind);  // 1 music, 2 steps, none for any other
void       ReleaseDomTables();
