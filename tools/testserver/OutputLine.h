#pragma once

// What the test server prints goes to a person's terminal and to the tests that read its lines,
// and much of it is a peer's text (a script's log of a message, an error naming a field). Each
// line is printed escaped: control characters, bytes that are not UTF-8 and the C1 controls
// become \xNN, so no peer can move the cursor, recolour the terminal or start a line of its
// own (a fake "run passed").

#include <string>
#include <string_view>

std::string EscapeOutputLine(std::string_view line);
