/*
 * Turns the text of a layout attribute into a number, a truth value or a colour, with an empty
 * optional when the text has no such form. Integers, floats and booleans share one strict number
 * parser, which takes the whole text or nothing; integers try a plain digit loop before it, and
 * booleans try the two words. Colours go through a separate, looser hexadecimal scan. No state is
 * kept between calls.
 */
#include "2DControl/XmlValue.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The result views the caller's characters, so it lives no longer than they do; text of spaces
// alone comes back empty.
std::string_view TrimSpaces(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// [sign] (digits [. digits] | . digits) [e [sign] digits], nothing else.
std::optional<double> ParseXmlNumber(std::string_view text) {
    text = TrimSpaces(text);
    bool negative = false;
    // The sign is taken off here because std::from_chars accepts no leading plus. Only one is
    // removed, so "+-5" fails below for want of a digit.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    size_t i = 0, digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        ++i, ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && IsDigit(text[i])) {
            ++i, ++digits;
        }
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, while "", "-" and "."
    // end here.
    if (digits == 0) {
        return std::nullopt;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            ++j;
        }
        const size_t expStart = j;
        while (j < text.size() && IsDigit(text[j])) {
            ++j;
        }
        // An exponent mark needs digits after it, so "1e" and "1e+" are refused.
        if (j == expStart) {
            return std::nullopt;
        }
        i = j;
    }
    if (i != text.size()) {
        return std::nullopt;
    }
    // The scan above has already kept out "inf" and "nan", which from_chars would take. What can
    // still fail is the range, as with "1e999".
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

template <class T>
std::optional<T> ToInteger(std::string_view text) {
    // Plain digits, nearly every value, need no rounding.
    if (!text.empty() && text.size() < 19) {
        // At most 18 digits get here, so the sum stays below 10^18 and cannot overflow int64_t. A
        // sign, space, point or exponent stops the loop early and leaves the text to the general
        // parser.
        int64_t value = 0;
        size_t  i     = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            value = value * 10 + (text[i] - '0');
        }
        if (i == text.size()) {
            if (value > static_cast<int64_t>(std::numeric_limits<T>::max())) {
                return std::nullopt;
            }
            return static_cast<T>(value);
        }
    }
    const std::optional<double> number = ParseXmlNumber(text);
    if (!number) {
        return std::nullopt;
    }
    // "2.5" gives 2 and "3.5" gives 4 in the default rounding mode.
    const double rounded = std::nearbyint(*number);  // halves to even
    // The range is tested after rounding and before the cast, which would be undefined outside it.
    // For uint32_t, "-0.4" rounds to zero and passes, while "-1" is refused.
    if (rounded < static_cast<double>(std::numeric_limits<T>::min()) ||
        rounded > static_cast<double>(std::numeric_limits<T>::max())) {
        return std::nullopt;
    }
    return static_cast<T>(rounded);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

std::optional<int32_t> XmlToInt(std::string_view text) {
    return ToInteger<int32_t>(text);
}

std::optional<uint32_t> XmlToUint(std::string_view text) {
    return ToInteger<uint32_t>(text);
}

std::optional<float> XmlToFloat(std::string_view text) {
    const std::optional<double> number = ParseXmlNumber(text);
    // Tested as a double, since narrowing a value beyond the float range is undefined.
    if (!number || std::fabs(*number) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(*number);
}

std::optional<bool> XmlToBool(std::string_view text) {
    const std::string_view word = TrimSpaces(text);
    if (EqualsIgnoreCase(word, "true")) {
        return true;
    }
    if (EqualsIgnoreCase(word, "false")) {
        return false;
    }
    // Any number other than zero is true: "2" and "-0.5" are, "0.0" and "-0" are not.
    const std::optional<double> number = ParseXmlNumber(word);
    if (!number) {
        return std::nullopt;
    }
    return *number != 0;
}

std::optional<uint32_t> XmlToColour(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The prefix goes only when a hexadecimal digit follows. A bare "0x" keeps its 0, which is
    // read as the value 0.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        text.size() > 2 && HexDigit(text[2]) >= 0) {
        text.remove_prefix(2);
    }
    uint32_t value  = 0;
    size_t   digits = 0;
    // Reading stops at the first other character and ignores the rest, so "FF00zz" gives 0xFF00.
    // Past eight digits the top ones are shifted out: "123456789" gives 0x23456789.
    while (digits < text.size() && HexDigit(text[digits]) >= 0) {
        value = value << 4 | static_cast<uint32_t>(HexDigit(text[digits]));
        ++digits;
    }
    if (digits == 0) {
        return std::nullopt;
    }
    // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}
