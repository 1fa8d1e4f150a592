#pragma once

// Where the client writes: the XDG base folders, each with a "marivo" folder inside.

#include <filesystem>
#include <string>
#include <string_view>

enum class UserDir {
    Config,  // settings, the remembered account name
    Data,    // replays, screenshots, pinned server keys
    State,   // the runtime log, crash records
    Cache,   // files the client can download again
};

// The folder, created if missing. Follows $XDG_*_HOME (an empty or relative value is ignored,
// as the XDG rules say) and falls back to the defaults below $HOME.
std::filesystem::path UserDirPath(UserDir dir);

// Writes the whole file through a temporary file in the same folder and a rename, so a crash
// never leaves half a file. On failure returns false and says why in *error when given.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr);

// True for a plain file name that stays inside its folder: not empty, no separator of either
// kind, no "." or "..", no control characters, at most 255 bytes. The name is GBK.
bool IsPlainFileName(std::string_view name);
