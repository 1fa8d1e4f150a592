#pragma once

// Reading the pack's text tables: a file read whole from a pack, its non-empty lines, and the
// fields of one line as the game's "%d %s"-style formats take them (blanks and tabs separate
// fields; a field that does not parse ends the line's reading).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file's bytes, or nothing (logged) when the pack has no such file. The pack stays selected.
std::optional<std::string> ReadPackTable(std::string_view pack, std::string_view name);

// Calls `line` for each non-empty line (at most 259 bytes a piece, as the line reader gives).
void ForEachTableLine(std::string_view text, const std::function<void(std::string_view)>& line);

class CTableLineScanner {
public:
    explicit CTableLineScanner(std::string_view line) : m_rest(line) {}

    bool ReadInt(int32_t& value);  // "%d": an optional sign and digits that fit 32 bits
    bool ReadFloat(float& value);  // "%f"
    bool ReadToken(std::string& token, size_t maxBytes = 259);  // "%s", cut on a whole character

private:
    void SkipBlanks();

    std::string_view m_rest;
};
