/*
 * Loads a text table from a pack and takes it apart in three stages: ReadPackTable fetches the
 * whole text, ForEachTableLine hands it out line by line, and CTableLineScanner reads fields from
 * the front of one line. Each successful read shortens the rest of the line, so fields must be
 * asked for in their order in the table.
 */
#include "TableScan_local.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/MemFile.h"
#include "system/PackFile.h"

// Leaves `pack` set as the current pack. Only a table that cannot be opened gives nullopt; an
// empty one gives an empty string, and a short read is logged and gives the bytes that arrived.
std::optional<std::string> ReadPackTable(std::string_view pack, std::string_view name) {
    SetCurrentPack(pack);
    CPackFile file;
    if (!file.Open(name)) {
        MRV_LOG_WARNING("table %.*s is not in %.*s", static_cast<int>(name.size()), name.data(),
                        static_cast<int>(pack.size()), pack.data());
        return std::nullopt;
    }
    const uint32_t size = file.GetSize();
    std::string    text(size, '\0');
    const uint32_t read = size != 0 ? file.Read(text.data(), size) : 0;
    file.Close();
    if (read != size) {
        MRV_LOG_WARNING("table %.*s: expected %u bytes, read %u", static_cast<int>(name.size()),
                        name.data(), size, read);
        text.resize(read);
    }
    return text;
}

void ForEachTableLine(std::string_view text, const std::function<void(std::string_view)>& line) {
    // The line reader stops at the terminating zero it is given.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    CMemFile file;
    file.Attach(buffer.data(), static_cast<uint32_t>(buffer.size()));
    char out[MEMFILE_LINE_BYTES];
    while (file.ReadLine(out)) {
        // The view points into a buffer that the next line overwrites, so the callback must copy
        // what it wants to keep.
        line(std::string_view(out));
    }
}

void CTableLineScanner::SkipBlanks() {
    while (!m_rest.empty() &&
           (m_rest.front() == ' ' || m_rest.front() == '\t' || m_rest.front() == '\r' ||
            m_rest.front() == '\n' || m_rest.front() == '\v' || m_rest.front() == '\f')) {
        m_rest.remove_prefix(1);
    }
}

// On failure the value is untouched and only the leading blanks are gone, so the same field can be
// tried as another type. Reading stops at the first non-digit: "12abc" gives 12 and leaves "abc".
bool CTableLineScanner::ReadInt(int32_t& value) {
    SkipBlanks();
    size_t at       = 0;
    bool   negative = false;
    if (at < m_rest.size() && (m_rest[at] == '+' || m_rest[at] == '-')) {
        negative = m_rest[at] == '-';
        ++at;
    }
    const size_t digitsStart = at;
    int64_t      magnitude   = 0;
    while (at < m_rest.size() && m_rest[at] >= '0' && m_rest[at] <= '9') {
        magnitude = magnitude * 10 + (m_rest[at] - '0');
        // Allows one more than the largest int32_t, because -2147483648 has that magnitude; the
        // same number without a minus is refused below. Testing at each digit also keeps the
        // 64-bit sum from overflowing.
        if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) {
            return false;  // a number no 32-bit field holds is no field
        }
        ++at;
    }
    if (at == digitsStart) {
        return false;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    value = static_cast<int32_t>(signedValue);
    m_rest.remove_prefix(at);
    return true;
}

bool CTableLineScanner::ReadFloat(float& value) {
    SkipBlanks();
    size_t end = 0;
    while (end < m_rest.size() && m_rest[end] != ' ' && m_rest[end] != '\t') {
        ++end;
    }
    // strtof needs a terminated string, which a view into the line is not.
    const std::string field(m_rest.substr(0, end));
    if (field.empty()) {
        return false;
    }
    char* stop         = nullptr;
    errno              = 0;
    const float parsed = std::strtof(field.c_str(), &stop);
    if (stop == field.c_str()) {
        return false;
    }
    value = parsed;
    // Only what strtof used is taken off, so "1.5x" leaves "x" for the next read.
    m_rest.remove_prefix(static_cast<size_t>(stop - field.c_str()));
    return true;
}

bool CTableLineScanner::ReadToken(std::string& token, size_t maxBytes) {
    SkipBlanks();
    size_t end = 0;
    while (end < m_rest.size() && m_rest[end] != ' ' && m_rest[end] != '\t' &&
           m_rest[end] != '\r' && m_rest[end] != '\n') {
        ++end;
    }
    if (end == 0) {
        return false;
    }
    const std::string_view field = m_rest.substr(0, end);
    token.assign(field.substr(0, GbkCutPos(field, maxBytes)));
    // The whole field is consumed even if the token was cut, so its tail is not taken for the next
    // field.
    m_rest.remove_prefix(end);
    return true;
}
