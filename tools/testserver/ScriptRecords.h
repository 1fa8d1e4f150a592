#pragma once

#include <string_view>

// The records every script may write (ScriptRecords.lua), built into the server and loaded
// before each script.
std::string_view ScriptRecords();
