#pragma once

// Handing a web address to the desktop: the address is checked here and given to the opener
// program (xdg-open) as its one argument, run directly without a shell and without waiting.

#include <string>
#include <string_view>

// An http or https address without blanks or control characters.
bool IsWebAddress(std::string_view address);

// The host of a web address, lower case, without its port; empty when the address has none or
// its authority is anything but plain host characters (no user part, no escapes, no
// backslashes), so that what is checked is the host a browser would visit.
std::string WebAddressHost(std::string_view address);

// Starts `program` with `argument` as its one argument; false when it cannot start.
bool ShellOpenProgram(const char* program, const std::string& argument);
