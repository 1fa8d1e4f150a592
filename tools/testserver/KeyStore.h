#pragma once

// The test server's long-term key, kept in its own data folder: "server.key" holds the secret
// seed in hex (owner-only, mode 0600), "server.pub" the public key in hex for people who want
// to pin it by hand. Both are made on first start and written atomically.

#include <filesystem>
#include <optional>
#include <string>

#include "net/WireSession.h"

constexpr const char* SERVER_KEY_FILE = "server.key";
constexpr const char* SERVER_PUB_FILE = "server.pub";

// "testserver" in the user's data folder.
std::filesystem::path DefaultServerDataDir();

// Reads the key from the folder, or makes the folder and a new key when there is none. A key
// file that is unreadable, malformed or readable by others is an error and is left as it is.
std::optional<ServerIdentity> LoadOrCreateServerIdentity(const std::filesystem::path& dir,
                                                         std::string&                 error);

// The seed in a key file's text: 64 hex digits, optionally followed by a line break.
std::optional<std::array<uint8_t, crypto_sign_SEEDBYTES>> ParseServerKeyFile(std::string_view text);
