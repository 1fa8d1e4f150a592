/*
 * Copies a line through, keeping printable ASCII, tabs and the UTF-8 sequences Utf8Length accepts,
 * and writes each other byte as an escape.
 */
#include "OutputLine.h"

#include <cstdint>
#include <cstdio>

namespace {

void AddEscaped(std::string& out, uint8_t byte) {
    // Four characters and the closing zero: 0x1B becomes "\x1B".
    char text[5];
    std::snprintf(text, sizeof(text), "\\x%02X", byte);
    out += text;
}

// The length of the well-formed UTF-8 sequence at `at` (no overlongs, surrogates or C1
// controls), 0 when there is none.
size_t Utf8Length(std::string_view text, size_t at) {
    const auto    byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    size_t        length;
    uint32_t      code;
    // 0xC0 and 0xC1 could only begin overlong forms, and leads above 0xF4 only codes past
    // 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code   = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code   = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code   = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // The smallest code that needs each length, indexed by length. E0 80 AF decodes to 0x2F, below
    // 0x800, so it is refused as overlong; C2 85 decodes to 0x85 and falls to the C1 test.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        code <= 0x9F) {
        return 0;
    }
    return length;
}

}  // namespace

std::string EscapeOutputLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (size_t at = 0; at < line.size();) {
        const auto byte = static_cast<uint8_t>(line[at]);
        if ((byte >= 0x20 && byte < 0x7F) || byte == '\t') {  // print parts its values by tabs
            out += line[at++];
            continue;
        }
        const size_t length = byte >= 0x80 ? Utf8Length(line, at) : 0;
        // Only one byte is escaped before trying again, so a valid character right after a broken
        // lead survives. For C2 85 the second round finds 85, no lead, and the result is
        // "\xC2\x85".
        if (length == 0) {
            AddEscaped(out, byte);
            ++at;
            continue;
        }
        out.append(line, at, length);
        at += length;
    }
    return out;
}
