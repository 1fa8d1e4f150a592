#pragma once

#include <span>
#include <string_view>

// The sandbox game's script (scripts/sandbox.lua), built into the server.
std::string_view SandboxScript();

// The areas of the game the script includes (scripts/sandbox/), built in beside it.
struct SandboxPart {
    std::string_view name;  // as include names it: "sandbox/room.lua"
    std::string_view text;
};
std::span<const SandboxPart> SandboxParts();
