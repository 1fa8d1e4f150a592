/*
 * Turns UTF-8 text tables into the GBK or binary contents that a client reads, and expands
 * numbered blocks inside a layout text. Each public function takes the whole input as one view,
 * walks it line by line, checks and converts the values, and fills strings given by the caller;
 * none of them opens a file. A false return comes with a message in `error`, and the output
 * strings then hold nothing to rely on, since some are filled while lines are still being read.
 * Integers and floats are copied in the byte order of the machine that runs the tool. No state is
 * kept between calls, so the functions can be used in any order.
 */
#include "TableBuilder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Gbk.h"

namespace {

constexpr size_t kProifoRecordBytes = 128;

// The pieces are views into `text`, so the caller's buffer must outlive them. Blank lines are kept
// so that line numbers stay right, while a final newline adds no extra line: "a\n\nb\n" gives "a",
// "" and "b". Empty text gives no lines.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        // When no newline is left, `end + 1` would wrap to 0 and the loop would never finish, so
        // the whole remainder is removed instead.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// Calls `entry` with each line that is neither blank nor a '#' comment, without its CR, and
// the "line N" that names it; stops at the first false.
template <class Fn>
bool ForEachEntryLine(std::string_view utf8, Fn entry) {
    size_t number = 0;
    for (std::string_view line : SplitLines(utf8)) {
        // Counted before any line is skipped, so the number in a message matches what an editor
        // shows, comments and blank lines included.
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Tested after the CR is gone, so a blank line with a CRLF ending counts as blank. A '#'
        // marks a comment only as the very first character; with a space before it the line is
        // handed to `entry`.
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (!entry(line, "line " + std::to_string(number))) {
            return false;
        }
    }
    return true;
}

void AppendInt32(std::string& out, int32_t value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

// Converts line by line rather than all at once so that a failure can name its line. Comments and
// blank lines are carried over too, unlike in the functions built on ForEachEntryLine, and the
// last line gets a newline even if the input had none.
bool TableToGbk(std::string_view utf8, std::string& gbk, std::string& error) {
    gbk.clear();
    size_t number = 0;
    for (const std::string_view line : SplitLines(utf8)) {
        ++number;
        const std::optional<std::string> converted = Utf8ToGbk(line);
        if (!converted) {
            error = "line " + std::to_string(number) + " has no GBK form";
            return false;
        }
        gbk += *converted;
        gbk += '\n';
    }
    return true;
}

// Fills two outputs that belong together: `index` is the entry count followed by the codes, and
// `records` holds one 128-byte text per code in the same order, so the nth code goes with the nth
// record. The codes gather in their own string because the count in front of them is known only at
// the end.
bool BuildProifo(std::string_view utf8, std::string& index, std::string& records,
                 std::string& error) {
    std::string codes;
    records.clear();
    int32_t    count = 0;
    const bool ok    = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        const size_t           blank    = line.find(' ');
        uint32_t               code     = 0;
        // With no blank in the line, `blank` is npos and the whole line is the code, with an empty
        // text. "12 abc" gives code 12 and text "abc".
        const std::string_view codeText = line.substr(0, blank);
        const auto [end, ec] =
            std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
        // `from_chars` stops quietly at the first character it cannot use, so the end must be
        // compared as well, or "12x" would pass as 12. A minus sign is refused because `code` is
        // unsigned.
        if (ec != std::errc() || end != codeText.data() + codeText.size()) {
            error = where + ": the code is not a number";
            return false;
        }
        const std::string_view text = blank == std::string_view::npos ? "" : line.substr(blank + 1);
        const std::optional<std::string> gbk = Utf8ToGbk(text);
        // Measured after conversion, as GBK and UTF-8 lengths differ. Using >= leaves at least one
        // zero byte at the end of the 128-byte record, so the text is terminated.
        if (!gbk || gbk->size() >= kProifoRecordBytes) {
            error = where + ": the text needs GBK and at most 127 bytes";
            return false;
        }
        AppendInt32(codes, static_cast<int32_t>(code));
        std::string record(kProifoRecordBytes, '\0');
        // Replaces exactly as many zero bytes as the text has, which keeps the record at 128
        // bytes. A different length here would shift every later record.
        record.replace(0, gbk->size(), *gbk);
        records += record;
        ++count;
        return true;
    });
    if (!ok) {
        return false;
    }
    index.clear();
    AppendInt32(index, count);
    index += codes;
    return true;
}

namespace {

// "a" or "a/b/c": one value per difficulty; a single value stands for all three.
bool ParseTriple(const std::string& text, std::array<int64_t, 3>& out) {
    size_t start = 0;
    size_t n     = 0;
    while (n < 3) {
        const size_t      slash = text.find('/', start);
        const std::string part =
            text.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out[n]);
        // Each part must be a number from end to end, so "1//3" and "1/2x/3" both fail.
        if (ec != std::errc() || end != part.data() + part.size() || part.empty()) {
            return false;
        }
        ++n;
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    // `n` is at least 1 here, because a bad first part has already returned. "7" becomes 7, 7, 7.
    // "5/6" is filled up too, but two values are refused by the return below.
    for (size_t i = n; i < 3; ++i) {
        out[i] = out[n - 1];
    }
    return n == 1 || n == 3;
}

// Strips spaces only; tabs stay. The early answer for a string of nothing but blanks is needed
// because `substr` throws when its start is npos.
std::string TrimBlanks(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    const size_t last  = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

// Produces a two-byte song count followed by one 756-byte record per entry line. The first seven
// values are split at whitespace, so the music and icon names cannot contain blanks; what remains
// of the line is the title and its optional parts, split at '|'.
bool BuildSongList(std::string_view utf8, std::string& out, std::string& error) {
    constexpr size_t kRecordBytes = 756;
    struct TextField {
        size_t offset;
        size_t bytes;  // with the terminator
    };
    // Byte ranges within the record. Bytes that neither these fields nor the `put` calls below
    // cover stay zero.
    constexpr TextField kMusic{0, 32}, kIcon{64, 132}, kLabel{208, 64}, kProducer{272, 64},
        kDance{336, 64}, kTitle{564, 164};
    std::string records;
    uint16_t    count = 0;
    const bool  ok = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        std::istringstream fields{std::string(line)};
        uint32_t           songNumber = 0;
        int32_t            inputKind  = 0;
        float              bpm        = 0;
        std::string        secondsText, levelText, music, icon, rest;
        if (!(fields >> songNumber >> inputKind >> bpm >> secondsText >> levelText >> music >>
              icon)) {
            error = where + ": expected number, input kind, bpm, seconds, level, music and icon";
            return false;
        }
        // Skips the blanks after the icon and takes the rest of the line whole, so titles may
        // contain spaces. If nothing follows, `rest` stays empty and the song gets an empty title.
        std::getline(fields >> std::ws, rest);
        // The title, then optionally " | producer | notes | dance" (notes per difficulty as
        // a/b/c; dance the song's dance sequence).
        std::string title = rest, producer, notesText = "0", dance;
        // Peels off one part per bar. "Song | P | 10/20/30 | d" gives title "Song", producer "P",
        // notes "10/20/30" and dance "d". Notes left out altogether stay "0" for all difficulties,
        // but an empty notes part between two bars fails in ParseTriple, so a line with a dance
        // must also state its notes.
        if (const size_t bar = rest.find('|'); bar != std::string::npos) {
            title                  = rest.substr(0, bar);
            const std::string tail = rest.substr(bar + 1);
            const size_t      bar2 = tail.find('|');
            producer               = tail.substr(0, bar2);
            if (bar2 != std::string::npos) {
                const std::string more = tail.substr(bar2 + 1);
                const size_t      bar3 = more.find('|');
                notesText              = TrimBlanks(more.substr(0, bar3));
                if (bar3 != std::string::npos) {
                    dance = TrimBlanks(more.substr(bar3 + 1));
                }
            }
        }
        title    = TrimBlanks(title);
        producer = TrimBlanks(producer);
        std::array<int64_t, 3> seconds{}, levels{}, notes{};
        if (!ParseTriple(secondsText, seconds) || !ParseTriple(levelText, levels) ||
            !ParseTriple(notesText, notes)) {
            error = where + ": seconds, levels and notes are one number or three as a/b/c";
            return false;
        }
        std::string record(kRecordBytes, '\0');
        // Overwrites `size` bytes with the same number of bytes, so the record never changes
        // length and the fixed offsets stay valid.
        const auto  put = [&record](size_t offset, const void* value, size_t size) {
            record.replace(offset, size, static_cast<const char*>(value), size);
        };
        const std::optional<std::string> gbkTitle    = Utf8ToGbk(title);
        const std::optional<std::string> gbkProducer = Utf8ToGbk(producer);
        // The label picture carries the icon's file name under its own folder.
        const std::pair<TextField, const std::string*> texts[] = {
            {kMusic, &music}, {kIcon, &icon},
            {kLabel, &icon},  {kProducer, gbkProducer ? &*gbkProducer : nullptr},
            {kDance, &dance}, {kTitle, gbkTitle ? &*gbkTitle : nullptr}};
        // A null pointer stands for a text that Utf8ToGbk could not convert, so that case and an
        // overlong text share one message. A text must be shorter than its field, which leaves a
        // zero terminator: a music name may have at most 31 bytes.
        for (const auto& [field, text] : texts) {
            if (text == nullptr || text->size() >= field.bytes) {
                error = where + ": a name needs GBK and must fit its field";
                return false;
            }
            record.replace(field.offset, text->size(), *text);
        }
        put(452, &inputKind, 4);
        put(456, &songNumber, 4);
        put(472, &bpm, 4);
        // Each value set is an array indexed by difficulty: levels at 476, 478 and 480, notes at
        // 460, 464 and 468, lengths in seconds at 728, 732 and 736. The copies in exact widths
        // matter, because `put` takes raw bytes and the parsed values are 64-bit.
        for (size_t d = 0; d < 3; ++d) {
            const auto level16 = static_cast<uint16_t>(levels[d]);
            const auto note32  = static_cast<uint32_t>(notes[d]);
            const auto length  = static_cast<int32_t>(seconds[d]);
            put(476 + 2 * d, &level16, 2);
            put(460 + 4 * d, &note32, 4);
            put(728 + 4 * d, &length, 4);
        }
        records += record;
        // The count has only 16 bits in the output, so the build stops before it can wrap to 0.
        // The song that brings it to 65535 is already refused, which makes 65534 the largest list.
        if (++count == 0xFFFF) {
            error = where + ": too many songs";
            return false;
        }
        return true;
    });
    if (!ok) {
        return false;
    }
    // Written only once every line has passed, so a failed build leaves the caller's `out` as it
    // was.
    out.assign(reinterpret_cast<const char*>(&count), 2);
    out += records;
    return true;
}

// --- typed tables -----------------------------------------------------------------------------

namespace {

// Serves both as the width a "string" column takes in the row record and as the limit on the bytes
// of such a cell, so the two cannot drift apart.
constexpr size_t kDomStringBytes = 400;
constexpr size_t kDomTextBytes   = 511;

struct DomField {
    size_t      offset;
    const char* type;
};

// What one known table must look like: the full size of its row record, and the typed fields that
// have to sit at exact offsets. The name is compared with a lowercased one, so an entry with
// capitals would never match.
struct DomLayout {
    const char*           file;  // lower case
    size_t                recordBytes;
    std::vector<DomField> fields;
};

// What the client reads of the two start-up tables, by byte of the row record.
const DomLayout kDomLayouts[] = {
    {"music.dom",
     1664,
     {{4, "int"}, {808, "string"}, {1208, "int"}, {1216, "float"}, {1220, "float"}, {1644, "int"}}},
    {"step_info.dom",
     2024,
     {{4, "int"}, {8, "string"}, {408, "string"}, {808, "string"}, {1208, "int"}}},
};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Returns at least one cell even for an empty line, and keeps empty cells: "a||b|" gives "a", "",
// "b" and "". BuildDomTable relies on this when it takes an empty `names` to mean that no line was
// read yet. The cells are views into `line`, trimmed of spaces and tabs.
std::vector<std::string_view> SplitCells(std::string_view line) {
    std::vector<std::string_view> cells;
    for (;;) {
        const size_t bar = line.find('|');
        cells.push_back(Trim(line.substr(0, bar)));
        if (bar == std::string_view::npos) {
            return cells;
        }
        line.remove_prefix(bar + 1);
    }
}

// An unknown type has width 0. Such a column is still written to the table, but it takes no room
// in the row record and cannot satisfy a required field.
size_t DomWidth(std::string_view type) {
    return type == "int" || type == "float" ? 4 : type == "string" ? kDomStringBytes : 0;
}

// Only tests the cell; the parsed value is dropped, since the table stores the text itself. Types
// other than "int" and "float" accept anything.
bool IsDomNumber(std::string_view type, std::string_view cell) {
    if (type == "int") {
        int32_t    value = 0;
        // `from_chars` does not accept a leading plus sign, so it is stepped over here. The float
        // branch has no such step and therefore refuses "+1.5".
        const auto start = !cell.empty() && cell.front() == '+' ? 1 : 0;
        const auto end   = cell.data() + cell.size();
        const auto r     = std::from_chars(cell.data() + start, end, value);
        return !cell.empty() && r.ec == std::errc() && r.ptr == end;
    }
    if (type == "float") {
        double     value = 0;
        const auto end   = cell.data() + cell.size();
        const auto r     = std::from_chars(cell.data(), end, value);
        return !cell.empty() && r.ec == std::errc() && r.ptr == end;
    }
    return true;
}

// Writes a 16-bit length and then the bytes, with no terminator. The caller must have limited the
// size to 65535, or the length would be cut short and a reader would lose its place; BuildDomTable
// checks cells, names and types before it gets here.
void AppendDomText(std::string& out, std::string_view text) {
    const uint16_t length = static_cast<uint16_t>(text.size());
    out.append(reinterpret_cast<const char*>(&length), sizeof length);
    out.append(text);
}

}  // namespace

// The first entry line gives the column names, the second the types, and the others are rows.
// Everything is checked before `out` is touched: cells while reading, then the sizes of names and
// types, then the record layout if the table is a known one. `tableName` serves only to find that
// layout and may include a path.
bool BuildDomTable(std::string_view utf8, std::string_view tableName, std::string& out,
                   std::string& error) {
    std::vector<std::string>              names, types;
    std::vector<std::vector<std::string>> rows;
    const bool read = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        // Split before the conversion: a GBK trail byte may be '|'.
        std::vector<std::string> cells;
        for (const std::string_view cell : SplitCells(line)) {
            const std::optional<std::string> converted = Utf8ToGbk(cell);
            if (!converted) {
                error = where + " has no GBK form";
                return false;
            }
            cells.push_back(*converted);
        }
        // Whether `names` and `types` are still empty tells which line this is. The cell count is
        // checked before the types are taken, so names, types and every row have equal length, and
        // indexing `types[c]` below stays in range.
        if (names.empty()) {
            names = std::move(cells);
            return true;
        }
        if (cells.size() != names.size()) {
            error = where + ": " + std::to_string(cells.size()) + " cells for " +
                    std::to_string(names.size()) + " columns";
            return false;
        }
        if (types.empty()) {
            types = std::move(cells);
            return true;
        }
        for (size_t c = 0; c < cells.size(); ++c) {
            const std::string column = where + ", column " + std::to_string(c + 1);
            if (cells[c].size() > 0xFFFF) {
                error = column + ": a cell holds at most 65535 bytes";
                return false;
            }
            // Exactly 400 bytes is allowed; this field is not required to keep room for a
            // terminator.
            if (types[c] == "string" && cells[c].size() > kDomStringBytes) {
                error = column + ": " + std::to_string(cells[c].size()) +
                        " bytes pass the 400-byte field";
                return false;
            }
            if (!IsDomNumber(types[c], cells[c])) {
                error = column + ": \"" + cells[c] + "\" is not an " + types[c];
                return false;
            }
        }
        rows.push_back(std::move(cells));
        return true;
    });
    if (!read) {
        return false;
    }
    if (types.empty()) {
        error = "a typed table needs a line of column names and a line of types";
        return false;
    }
    for (size_t c = 0; c < names.size(); ++c) {
        if (names[c].size() > kDomTextBytes || types[c].size() > kDomTextBytes) {
            error = "column " + std::to_string(c + 1) + ": a name or type passes 511 bytes";
            return false;
        }
    }
    // The row record as the client lays it out: the row number, then the typed fields.
    std::vector<std::pair<size_t, std::string_view>> fields;
    // Starts behind the four-byte row number. Types int, string, float give offsets 4, 8 and 408,
    // and `at` ends at 412.
    size_t                                           at = 4;
    for (const std::string& type : types) {
        if (DomWidth(type) != 0) {
            fields.emplace_back(at, type);
        }
        at += DomWidth(type);
    }
    // Four more bytes follow the last field, so the int, string, float example makes a record of
    // 416 bytes.
    const size_t recordBytes = at + 4;
    // Drops any folder part: "data\Music.DOM" becomes "music.dom". Without a separator
    // `find_last_of` returns npos, and adding 1 wraps to 0, which keeps the whole name.
    std::string  lower(tableName.substr(tableName.find_last_of("/\\") + 1));
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // A table whose name is not listed passes with no layout check. For a listed one, both the
    // total size and each wanted field must match.
    for (const DomLayout& layout : kDomLayouts) {
        if (lower != layout.file) {
            continue;
        }
        if (recordBytes != layout.recordBytes) {
            error = std::string(layout.file) + ": records of " + std::to_string(recordBytes) +
                    " bytes, its readers take " + std::to_string(layout.recordBytes);
            return false;
        }
        for (const DomField& want : layout.fields) {
            // Offset and type must both agree. Other columns are free as long as the record size
            // still fits, so inserting a column is caught either by the size or by the fields it
            // moves.
            const bool found = std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
                return f.first == want.offset && f.second == want.type;
            });
            if (!found) {
                error = std::string(layout.file) + ": no " + want.type + " field at byte " +
                        std::to_string(want.offset);
                return false;
            }
        }
    }
    out.assign("MRVDM");
    const uint16_t version = 1;
    out.append(reinterpret_cast<const char*>(&version), sizeof version);
    // One more than the number of names and types that follow, so a reader has to allow for the
    // difference when it walks them.
    AppendInt32(out, static_cast<int32_t>(names.size() + 1));
    AppendInt32(out, static_cast<int32_t>(rows.size()));
    for (const std::string& name : names) {
        AppendDomText(out, name);
    }
    for (const std::string& type : types) {
        AppendDomText(out, type);
    }
    // Cells follow row by row with no row marker. The order works because every row has exactly
    // one cell per name.
    for (const std::vector<std::string>& row : rows) {
        for (const std::string& cell : row) {
            AppendDomText(out, cell);
        }
    }
    return true;
}

namespace {

// One "repeat" block: the numbers to run through, how many controls stand in a row, the step in x
// per column and in y per row, and the template lines to repeat.
struct NumberedBlock {
    int                      first = 0, last = -1, columns = 1, dx = 0, dy = 0;
    std::vector<std::string> lines;
};

// The line with "%d" as the number and each "{x:N}" or "{y:N}" moved to the number's place.
std::string ExpandNumberedLine(std::string line, int number, int x, int y) {
    // The search resumes behind the inserted number, so replaced text is not scanned again.
    // Numbers go in before coordinates, so "{x:%d}" uses the number as its base.
    for (size_t at = line.find("%d"); at != std::string::npos; at = line.find("%d", at)) {
        const std::string text = std::to_string(number);
        line.replace(at, 2, text);
        at += text.size();
    }
    // Each placeholder holds a base position to which the shift is added: with x = 40, "{x:10}"
    // becomes "50". The + 3 skips the brace, the axis letter and the colon. A placeholder without
    // a closing brace ends the search for that axis and stays as written.
    for (const char axis : {'x', 'y'}) {
        const std::string open = std::string("{") + axis + ":";
        for (size_t at = line.find(open); at != std::string::npos; at = line.find(open, at)) {
            const size_t close = line.find('}', at);
            if (close == std::string::npos) {
                break;
            }
            const int         base  = std::atoi(line.substr(at + 3, close - at - 3).c_str());
            const std::string value = std::to_string(base + (axis == 'x' ? x : y));
            line.replace(at, close - at + 1, value);
            at += value.size();
        }
    }
    return line;
}

}  // namespace

// Works in two passes: it first reads every block of `list` into a map by name, then copies
// `layout`, putting the expanded block in place of each marker line. Blocks can therefore be
// listed in any order, and one block can be used by several markers.
bool ExpandNumberedControls(std::string_view layout, std::string_view list, std::string& out,
                            std::string& error) {
    std::map<std::string, NumberedBlock> blocks;
    NumberedBlock*                       open   = nullptr;
    size_t                               number = 0;
    for (const std::string_view raw : SplitLines(list)) {
        ++number;
        const std::string line(raw);
        // Inside a block every line belongs to the body, including blank ones and those starting
        // with '#'. Only a line that is exactly "end" closes it, so an indented "end" becomes body
        // text.
        if (open != nullptr) {
            if (line == "end") {
                open = nullptr;
            } else {
                open->lines.push_back(line);
            }
            continue;
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream in(line);
        std::string        word, name;
        NumberedBlock      block;
        // At least one column is required because the expansion divides by `columns`. An empty or
        // backward range is refused as well.
        if (!(in >> word >> name >> block.first >> block.last >> block.columns >> block.dx >>
              block.dy) ||
            word != "repeat" || block.columns < 1 || block.last < block.first) {
            error = "line " + std::to_string(number) +
                    ": expected \"repeat NAME FIRST LAST COLUMNS DX DY\"";
            return false;
        }
        // Points at the copy in the map, not at the local `block`, so the body lines that follow
        // land in the stored one. Later insertions do not move map elements. A second block with
        // the same name replaces the first, body included.
        open = &(blocks[name] = block);
    }
    if (open != nullptr) {
        error = "a block is not closed with \"end\"";
        return false;
    }
    out.clear();
    static const std::string MARK = "<!-- numbered ";
    for (const std::string_view raw : SplitLines(layout)) {
        const std::string line(raw);
        const size_t      at = line.find(MARK);
        // A line with a marker is replaced as a whole; anything before or after the marker on that
        // line is dropped.
        if (at == std::string::npos) {
            out += line + "\n";
            continue;
        }
        const size_t      end  = line.find(" -->", at);
        // If the closing part is missing, `end` is npos and the count is huge, so `substr` simply
        // takes the rest of the line. The test below then reports it.
        const std::string name = line.substr(at + MARK.size(), end - at - MARK.size());
        const auto        it   = blocks.find(name);
        if (end == std::string::npos || it == blocks.end()) {
            error = "the layout names block \"" + name + "\", which the list does not have";
            return false;
        }
        const NumberedBlock& b = it->second;
        // Writes the whole body for one number before moving to the next, filling rows from left
        // to right. With FIRST 1, COLUMNS 3, DX 40 and DY 20, number 5 has place 4, thus column 1
        // and row 1, and is shifted by x 40 and y 20.
        for (int n = b.first; n <= b.last; ++n) {
            const int place = n - b.first;
            for (const std::string& body : b.lines) {
                out += ExpandNumberedLine(body, n, place % b.columns * b.dx,
                                          place / b.columns * b.dy) +
                       "\n";
            }
        }
    }
    return true;
}

// Writes the version, then three sections, each with its number, its entry count and its entries.
// An entry takes 41 bytes: a four-byte id, one byte of currency, a four-byte price and a 32-byte
// name. A section without entries is still written, with a count of 0.
bool BuildCohabitHouseSet(std::string_view utf8, std::string& out, std::string& error) {
    constexpr int32_t                  kVersion   = 100;
    constexpr int32_t                  kSections  = 3;
    constexpr size_t                   kNameBytes = 32;
    std::array<std::string, kSections> entries;
    std::array<int32_t, kSections>     counts{};
    int32_t                            section = 0;
    const bool ok = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        std::istringstream fields{std::string(line)};
        std::string        first;
        fields >> first;
        if (first == "section") {
            int32_t next = 0;
            // Section lines must come in order without repeats or gaps, as `next` has to be one
            // above the current section. Trailing sections may be left out.
            if (!(fields >> next) || next != section + 1 || next > kSections) {
                error = where + ": sections come as 1, 2, 3";
                return false;
            }
            section = next;
            return true;
        }
        int64_t            id = 0, currency = 0, price = 0;
        std::string        name;
        // Reads the line again from its start, because `fields` has already used up the first
        // word, which for an entry is the id.
        std::istringstream entry{std::string(line)};
        // The values are read as 64-bit and checked against the narrower output types, so the
        // casts below lose nothing. Section 0 means no section line has come yet, and `section -
        // 1` would then be no valid index.
        if (section == 0 || !(entry >> id >> currency >> price) || currency < 0 || currency > 255 ||
            id < INT32_MIN || id > INT32_MAX || price < INT32_MIN || price > INT32_MAX) {
            error = where + ": expected \"section N\" or an entry \"id currency price name\"";
            return false;
        }
        std::getline(entry >> std::ws, name);
        const std::optional<std::string> gbk = Utf8ToGbk(TrimBlanks(name));
        if (!gbk || gbk->size() >= kNameBytes) {
            error = where + ": the name needs GBK and at most 31 bytes";
            return false;
        }
        std::string& bytes = entries[static_cast<size_t>(section - 1)];
        AppendInt32(bytes, static_cast<int32_t>(id));
        bytes.push_back(static_cast<char>(currency));
        AppendInt32(bytes, static_cast<int32_t>(price));
        std::string field = *gbk;
        // The name has at most 31 bytes here, so this only pads with zeros and leaves at least one
        // as terminator.
        field.resize(kNameBytes, '\0');
        bytes += field;
        ++counts[static_cast<size_t>(section - 1)];
        return true;
    });
    if (!ok) {
        return false;
    }
    out.clear();
    AppendInt32(out, kVersion);
    for (int32_t s = 0; s < kSections; ++s) {
        AppendInt32(out, s + 1);
        AppendInt32(out, counts[static_cast<size_t>(s)]);
        out += entries[static_cast<size_t>(s)];
    }
    return true;
}

// Every line names its own section, so lines of different sections may be mixed; within a section
// their order is kept. An item takes 168 bytes: a 32-byte name, popularity, price and a 128-byte
// description. All six sections are written, empty ones with a count of 0.
bool BuildFamilyShop(std::string_view utf8, std::string& out, std::string& error) {
    constexpr size_t                   kSections = 6, kName = 32, kDescription = 128;
    std::array<std::string, kSections> records;
    std::array<int32_t, kSections>     counts{};
    const bool ok = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        std::vector<std::string> cells;
        size_t                   start = 0;
        // The loop has no condition of its own; it ends after the cell behind the last bar. For
        // that cell `bar` is npos and `substr` clamps the length to what is left. A trailing bar
        // gives an empty last cell, so "1|A|2|3|" has the five cells needed.
        for (size_t bar = line.find('|');; bar = line.find('|', start)) {
            cells.push_back(TrimBlanks(std::string(line.substr(start, bar - start))));
            if (bar == std::string_view::npos) {
                break;
            }
            start = bar + 1;
        }
        int32_t    section = 0, popularity = 0, price = 0;
        const auto number = [](const std::string& cell, int32_t& value) {
            const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), value);
            return r.ec == std::errc() && r.ptr == cell.data() + cell.size() && !cell.empty();
        };
        if (cells.size() != 5 || !number(cells[0], section) || !number(cells[2], popularity) ||
            !number(cells[3], price)) {
            error = where + ": expected section | name | popularity | price | description";
            return false;
        }
        // Must come before the records are indexed with `section - 1`.
        if (section < 1 || section > static_cast<int32_t>(kSections)) {
            error = where + ": the section is 1 to 6";
            return false;
        }
        const std::optional<std::string> name        = Utf8ToGbk(cells[1]);
        const std::optional<std::string> description = Utf8ToGbk(cells[4]);
        if (!name || !description || name->size() >= kName || description->size() >= kDescription) {
            error = where + ": a text GBK cannot hold, or longer than its field";
            return false;
        }
        std::string& record = records[static_cast<size_t>(section - 1)];
        record += *name + std::string(kName - name->size(), '\0');
        AppendInt32(record, popularity);
        AppendInt32(record, price);
        record += *description + std::string(kDescription - description->size(), '\0');
        ++counts[static_cast<size_t>(section - 1)];
        return true;
    });
    if (!ok) {
        return false;
    }
    out.clear();
    AppendInt32(out, 100);
    for (size_t s = 0; s < kSections; ++s) {
        AppendInt32(out, static_cast<int32_t>(s + 1));
        AppendInt32(out, counts[s]);
        out += records[s];
    }
    return true;
}

// Writes the ten-byte header, the activity count, then each activity directly followed by its
// prizes. Prize lines are added to the latest activity, so the order of lines decides who owns
// them. The header is kept aside and may stand on any line; if there are several, the last one
// counts.
bool BuildActPrizeFile(std::string_view utf8, std::string& out, std::string& error) {
    std::string              header;
    std::vector<std::string> activities;  // each record with its prizes
    // Runs parallel to `activities`: one count for each record, pushed together with it.
    std::vector<int32_t>     prizeCounts;
    const auto               cellsOf = [](std::string_view line) {
        std::vector<std::string> cells;
        size_t                   start = 0;
        for (size_t bar = line.find('|');; bar = line.find('|', start)) {
            cells.push_back(TrimBlanks(std::string(line.substr(start, bar - start))));
            if (bar == std::string_view::npos) {
                break;
            }
            start = bar + 1;
        }
        return cells;
    };
    const auto number = [](const std::string& cell, int32_t& value) {
        const auto r = std::from_chars(cell.data(), cell.data() + cell.size(), value);
        return r.ec == std::errc() && r.ptr == cell.data() + cell.size() && !cell.empty();
    };
    // Converts a cell and pads it with zeros to exactly `size` bytes, at least one of them a
    // terminator. On failure `field` is left unchanged.
    const auto text = [](const std::string& utf8Cell, size_t size, std::string& field) {
        const std::optional<std::string> gbk = Utf8ToGbk(utf8Cell);
        if (!gbk || gbk->size() >= size) {
            return false;
        }
        field = *gbk + std::string(size - gbk->size(), '\0');
        return true;
    };
    const bool ok = ForEachEntryLine(utf8, [&](std::string_view line, const std::string& where) {
        const size_t                   space = line.find(' ');
        const std::string_view         word  = line.substr(0, space);
        const std::vector<std::string> cells =
            cellsOf(space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
        if (word == "header") {
            if (cells.size() != 1 || !text(cells[0], 10, header)) {
                error = where + ": a version of 1 to 9 bytes";
                return false;
            }
            return true;
        }
        if (word == "activity") {
            // id | name | start | end | level | kind | start hour | end hour
            int32_t     v[6] = {};
            std::string name, start, end;
            if (cells.size() != 8 || !number(cells[0], v[0]) || !text(cells[1], 40, name) ||
                !text(cells[2], 13, start) || !text(cells[3], 13, end) || !number(cells[4], v[1]) ||
                !number(cells[5], v[2]) || !number(cells[6], v[3]) || !number(cells[7], v[4])) {
                error =
                    where + ": expected id | name | start | end | level | kind | hours from | to";
                return false;
            }
            // The fixed part comes to 645 bytes: three integers, 66 bytes of texts, two integers,
            // one zero byte, two more integers and 550 zero bytes. The first prize starts right
            // behind it, so any change in these sizes moves all the prizes.
            std::string record;
            AppendInt32(record, v[0]);
            AppendInt32(record, -1);
            AppendInt32(record, 0);  // the prize count, set as prizes follow
            record += name + start + end;
            AppendInt32(record, v[1]);
            AppendInt32(record, v[2]);
            record += '\0';
            AppendInt32(record, v[3]);
            AppendInt32(record, v[4]);
            record += std::string(550, '\0');
            activities.push_back(record);
            prizeCounts.push_back(0);
            return true;
        }
        // A prize before any activity has no record to join and falls through to the error at the
        // end.
        if (word == "prize" && !activities.empty()) {
            // amount | female item | male item | kind-1 amount | kind-2 amount
            int32_t v[5] = {};
            if (cells.size() != 5 || !number(cells[0], v[0]) || !number(cells[1], v[1]) ||
                !number(cells[2], v[2]) || !number(cells[3], v[3]) || !number(cells[4], v[4])) {
                error = where + ": expected amount | female item | male item | kind 1 | kind 2";
                return false;
            }
            std::string& record = activities.back();
            // Eleven integers and the closing byte make 45 bytes per prize. The five values from
            // the line sit among fixed ones: amount second, female item third, male item sixth,
            // and the two kind amounts ninth and eleventh.
            for (const int32_t field : {0, v[0], v[1], 0, 0, v[2], 0, 0, v[3], -1, v[4]}) {
                AppendInt32(record, field);
            }
            record += '\1';
            const int32_t count = ++prizeCounts.back();
            // Byte 8 is the third integer of the activity, behind the id and the -1, and was
            // written as 0. It is updated with each prize, so it is right whichever prize turns
            // out to be the last: after two prizes it holds 2 and the record has 735 bytes.
            std::memcpy(record.data() + 8, &count, 4);
            return true;
        }
        error = where + ": expected a header, activity or prize line (a prize after its activity)";
        return false;
    });
    if (!ok) {
        return false;
    }
    // `text` pads the header to ten bytes, so an empty string can only mean that no header line
    // was read.
    if (header.empty()) {
        error = "no header line";
        return false;
    }
    out = header;
    AppendInt32(out, static_cast<int32_t>(activities.size()));
    for (const std::string& record : activities) {
        out += record;
    }
    return true;
}
