#pragma once

// Loose sound files ("SE\...", "BGM\...", songs) named by their in-game Windows-style path
// relative to the installation folder, found without regard to letter case. The one place the
// sound code opens files.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The whole file, or nullopt when it is missing or unreadable (not logged: callers decide).
std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& gamePath);
// The file's size, or nullopt when it is missing.
std::optional<uint64_t> SoundFileSize(const std::string& gamePath);
