#pragma once

// GBK text helpers. Inside the client text is GBK bytes in std::string; a byte of 0x80 or more
// starts a double-byte character. Conversion to and from Unicode happens only at the edges.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A UTF-8 literal of the source converted to GBK once and cached for the life of the process.
// Safe from any thread. A literal that GBK cannot hold is a programming error and aborts.
const std::string& Gbk(std::string_view utf8);

std::optional<std::string> Utf8ToGbk(std::string_view utf8);  // nullopt when not representable
std::string                GbkToUtf8(std::string_view gbk);   // bad sequences become U+FFFD

inline bool GbkIsLeadByte(char c) {
    return static_cast<unsigned char>(c) >= 0x80;
}

size_t      GbkNextPos(std::string_view text, size_t pos);  // start of the character after pos
size_t      GbkPrevPos(std::string_view text, size_t pos);  // start of the character before pos
size_t      GbkCharCount(std::string_view text);
size_t      GbkCutPos(std::string_view text, size_t maxBytes);  // longest whole-character prefix
std::string GbkTruncate(std::string_view text, size_t maxBytes);

// Case folding of ASCII letters only; the second byte of a double-byte character is left alone.
std::string GbkToUpper(std::string_view text);
std::string GbkToLower(std::string_view text);
