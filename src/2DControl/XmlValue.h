#pragma once

// The value syntax of layout attributes. Numbers: decimal with an optional sign, fraction and
// exponent; integers round to the nearest, halves to the even neighbour; out of range or not a
// number is a failure. Booleans: "true" or "false" in any letter case, or a number (0 false).
// Colours: hexadecimal digits with an optional 0x, as the C scanner's %x reads them (alpha in
// the top byte).

#include <cstdint>
#include <optional>
#include <string_view>

std::optional<int32_t>  XmlToInt(std::string_view text);
std::optional<uint32_t> XmlToUint(std::string_view text);
std::optional<float>    XmlToFloat(std::string_view text);
std::optional<bool>     XmlToBool(std::string_view text);
std::optional<uint32_t> XmlToColour(std::string_view text);
