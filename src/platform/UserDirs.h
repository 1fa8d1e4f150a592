#pragma once

// Where the client writes: the XDG base folders, each with a "marivo" folder inside.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

enum class UserDir {
    Config,  // settings, the remembered account name
    Data,    // replays, screenshots, pinned server keys
    State,   // the runtime log, crash records
    Cache,   // files the client can download again
};

// Where the folder is, neither created nor checked. Follows $XDG_*_HOME (an empty or relative
// value is ignored, as the XDG rules say) and falls back to the defaults below $HOME, or below
// the account's home from the password database when $HOME is not set.
std::filesystem::path UserDirLocation(UserDir dir);

// The folder, created if missing (private to the user), when it is safe to keep the user's
// files in: a folder of this user's that no other user can write, inside folders no other
// user can change. Otherwise nullopt, and why in *error.
std::optional<std::filesystem::path> FindUserDir(UserDir dir, std::string* error = nullptr);

// As FindUserDir. A folder that is not safe is never used: its error goes to stderr once, and
// the path returned is one under which no file can be read or made.
std::filesystem::path UserDirPath(UserDir dir);

// Writes the whole file through a temporary file in the same folder and a rename, both synced
// to the disk, so a crash never leaves half a file or loses the rename. On failure returns false
// and says why in *error when given.
// The file is private while it is written and gets `mode` only when whole.
bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error = nullptr, unsigned mode = 0644);

// True for a plain file name that stays inside its folder: not empty, no separator of either
// kind, no "." or "..", no control characters, at most 255 bytes. The name is GBK.
bool IsPlainFileName(std::string_view name);
