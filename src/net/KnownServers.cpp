#include "KnownServers.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

constexpr size_t KNOWN_SERVERS_MAX_BYTES = 1 << 20;

std::string LowerHost(std::string_view host) {
    std::string lower(host);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

bool ParsePort(std::string_view text, uint16_t& port) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

// Splits on runs of spaces and tabs.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t                        at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        const size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

}  // namespace

bool IsValidServerHost(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (const char c : host) {
        if (c <= ' ' || c > '~' || c == '#') {
            return false;
        }
    }
    return true;
}

std::vector<KnownServer> ParseKnownServers(std::string_view text) {
    std::vector<KnownServer> entries;
    size_t                   at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        at                    = end + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string_view> fields = SplitFields(line);
        KnownServer                         entry;
        if (fields.size() != 3 || !IsValidServerHost(fields[0]) ||
            !ParsePort(fields[1], entry.port) || !ServerKeyFromHex(fields[2], entry.key)) {
            continue;
        }
        entry.host = LowerHost(fields[0]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

CKnownServers::CKnownServers(std::filesystem::path path) : m_path(std::move(path)) {}

std::filesystem::path CKnownServers::DefaultPath() {
    return UserDirPath(UserDir::Data) / "known_servers";
}

std::string CKnownServers::ReadText(bool* tooLarge) const {
    if (tooLarge != nullptr) {
        *tooLarge = false;
    }
    std::ifstream file(m_path, std::ios::binary);
    if (!file) {
        return {};
    }
    std::string text(KNOWN_SERVERS_MAX_BYTES + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > KNOWN_SERVERS_MAX_BYTES) {
        MRV_LOG_ERROR("%s is larger than %zu bytes; reading only its start",
                      m_path.string().c_str(), KNOWN_SERVERS_MAX_BYTES);
        text.resize(KNOWN_SERVERS_MAX_BYTES);
        if (tooLarge != nullptr) {
            *tooLarge = true;
        }
    }
    return text;
}

CKnownServers::Verdict CKnownServers::Check(std::string_view host, uint16_t port,
                                            const ServerKey& key) const {
    const std::string lower = LowerHost(host);
    bool              known = false;
    for (const KnownServer& entry : ParseKnownServers(ReadText())) {
        if (entry.host == lower && entry.port == port) {
            if (entry.key == key) {
                return Verdict::Match;
            }
            known = true;
        }
    }
    return known ? Verdict::Changed : Verdict::New;
}

bool CKnownServers::Pin(std::string_view host, uint16_t port, const ServerKey& key,
                        std::string* error) const {
    if (!IsValidServerHost(host)) {
        if (error != nullptr) {
            *error = "not a host name that can be pinned";
        }
        return false;
    }
    bool        tooLarge = false;
    std::string text     = ReadText(&tooLarge);
    if (tooLarge) {
        // Rewriting would lose the lines past the limit.
        if (error != nullptr) {
            *error = "the known-servers file is too large to add to";
        }
        return false;
    }
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    char portText[8];
    std::snprintf(portText, sizeof(portText), "%u", static_cast<unsigned>(port));
    text += LowerHost(host) + ' ' + portText + ' ' + ServerKeyToHex(key) + '\n';
    return WriteFileAtomic(m_path, text, error);
}
