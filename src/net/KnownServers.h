#pragma once

// The servers' long-term keys, pinned per host and port on first use, like SSH's known hosts.
// One line per server: "host port key-in-hex"; lines starting with '#' and lines this version
// does not understand are kept as they are.
//
// The pins only protect while they are all read: a file that exists but cannot be read (or is
// past MAX_BYTES) refuses the connection and is never rewritten; only a missing file is a
// first use. Two lines with different keys for one server count as a changed key. Addresses
// are kept in one spelling ("127.1", "2130706433" and "::ffff:127.0.0.1" are all 127.0.0.1),
// so another spelling cannot pass another key. Pinning takes a lock, reads and checks again
// under it, and replaces the file atomically, so clients pinning at once lose no pin.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "WireSession.h"

struct KnownServer {
    std::string host;  // as CanonicalServerHost gives it
    uint16_t    port = 0;
    ServerKey   key{};
};

// The entries of a known-servers file; malformed lines are skipped.
std::vector<KnownServer> ParseKnownServers(std::string_view text);

// Host names as they may appear in the file: 1 to 253 printable ASCII characters, no spaces.
bool IsValidServerHost(std::string_view host);

// The one spelling of a host: an address in any form the resolver takes (IPv4 in dotted, short,
// decimal, octal or hex form; IPv6; IPv4-mapped IPv6 as the IPv4 address) in its standard text,
// a name in lower case.
std::string CanonicalServerHost(std::string_view host);

class CKnownServers {
public:
    enum class Verdict {
        Match,       // the pinned key
        New,         // not in the file (Check only)
        Pinned,      // first use: the key is pinned now
        NotPinned,   // first use, but the pin could not be stored (the error says why)
        Changed,     // another key is pinned: refuse
        Unreadable,  // the pins cannot be read: refuse (the error says why)
    };
    static constexpr size_t MAX_BYTES = size_t{16} << 20;

    explicit CKnownServers(std::filesystem::path path = DefaultPath());

    // Looks only: Match, New, Changed or Unreadable.
    Verdict Check(std::string_view host, uint16_t port, const ServerKey& key,
                  std::string* error = nullptr) const;
    // Trust on first use: Check, and on a first use pin the key under the lock.
    Verdict Verify(std::string_view host, uint16_t port, const ServerKey& key,
                   std::string* error = nullptr) const;
    // Verify for tools and tests: true once the key is the one pinned.
    bool Pin(std::string_view host, uint16_t port, const ServerKey& key,
             std::string* error = nullptr) const;

    const std::filesystem::path& GetPath() const { return m_path; }
    static std::filesystem::path DefaultPath();  // "known_servers" in the user's data folder

private:
    enum class ReadResult { Read, Missing, Failed };
    ReadResult ReadText(std::string& text, std::string* error) const;
    Verdict    Judge(const std::string& text, const std::string& host, uint16_t port,
                     const ServerKey& key) const;

    std::filesystem::path m_path;
};
