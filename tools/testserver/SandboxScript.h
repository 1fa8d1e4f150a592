#pragma once

#include <string_view>

// The sandbox game's script (scripts/sandbox.lua), built into the server.
std::string_view SandboxScript();
