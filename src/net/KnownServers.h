#pragma once

// The servers' long-term keys, pinned per host and port on first use, like SSH's known hosts.
// One line per server: "host port key-in-hex"; lines starting with '#' and lines this version
// does not understand are kept as they are.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "WireSession.h"

struct KnownServer {
    std::string host;  // lower case
    uint16_t    port = 0;
    ServerKey   key{};
};

// The entries of a known-servers file; malformed lines are skipped.
std::vector<KnownServer> ParseKnownServers(std::string_view text);

// Host names as they may appear in the file: 1 to 253 printable ASCII characters, no spaces.
bool IsValidServerHost(std::string_view host);

class CKnownServers {
public:
    enum class Verdict { Match, New, Changed };

    explicit CKnownServers(std::filesystem::path path = DefaultPath());

    Verdict Check(std::string_view host, uint16_t port, const ServerKey& key) const;
    // Adds the pin, keeping every line already stored. False (and why in *error) on failure.
    bool Pin(std::string_view host, uint16_t port, const ServerKey& key,
             std::string* error = nullptr) const;

    const std::filesystem::path& GetPath() const { return m_path; }
    static std::filesystem::path DefaultPath();  // "known_servers" in the user's data folder

private:
    std::string ReadText(bool* tooLarge = nullptr) const;

    std::filesystem::path m_path;
};
