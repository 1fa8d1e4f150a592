#pragma once

// In-game paths are Windows-style: GBK text, '\' or '/' as separators, any letter case. Here
// each name of such a path is matched against the file system without regard to ASCII letter
// case, so data made on a case-insensitive system reads the same on Linux.

#include <filesystem>
#include <optional>
#include <string_view>

// The installation folder. An absolute game path that begins with it, in any letter case,
// resolves below the real folder (the start directory is kept upper-cased in pack prefixes).
void                  SetGameRoot(const std::filesystem::path& root);
std::filesystem::path GetGameRoot();

// The native spelling of a game path, without any lookup: '/' separators, names in UTF-8.
std::filesystem::path GamePathToNative(std::string_view gamePath);

// The existing file or folder a game path names; a relative path starts at the current
// directory. nullopt when some name has no match.
std::optional<std::filesystem::path> FindGamePath(std::string_view gamePath);

// Where a file named by a game path is created: the folders that exist are found as above,
// the missing rest and the file name are kept as written.
std::filesystem::path GamePathForCreate(std::string_view gamePath);
