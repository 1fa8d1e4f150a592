/*
 * Decides whether a server's key agrees with the one stored for its host and port, and stores the
 * key on first contact. Each query reads the file afresh, parses it and compares entries, because
 * the object keeps nothing but the path. Hosts pass through CanonicalServerHost both when lines
 * are parsed and when a query arrives, so the comparison is plain string equality. Verify judges
 * once without a lock and, for a new server, again under an exclusive lock before it rewrites the
 * file.
 */
#include "KnownServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/UserDirs.h"

namespace {

// Folds only A to Z, so the result does not depend on the locale and other bytes pass unchanged.
std::string LowerHost(std::string_view host) {
    std::string lower(host);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// Writes port only on success. Five digits at most keep value within 99999, so the sum cannot
// overflow: "65536" passes the length test and fails the range test, while "00080" gives 80.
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
        // Trailing blanks bring the scan to the end of the line with nothing after them; this
        // keeps an empty field from being counted.
        if (at > start) {
            fields.push_back(line.substr(start, at - start));
        }
    }
    return fields;
}

}  // namespace

// The brackets come off only for the address lookup. "[::1]" becomes "::1", but "[Example]" is no
// address and comes back as "[example]", brackets included.
std::string CanonicalServerHost(std::string_view host) {
    std::string text(host);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2);
    }
    // Whatever the resolver would take as an address, without asking any name server.
    addrinfo hints{};
    hints.ai_flags  = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    addrinfo* found = nullptr;
    // getaddrinfo reads a C string and would stop at an embedded NUL, taking only the part before
    // it for the host.
    if (text.empty() || text.find('\0') != std::string::npos ||
        getaddrinfo(text.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return LowerHost(host);
    }
    char canonical[INET6_ADDRSTRLEN + 16] = {};
    if (found->ai_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
        inet_ntop(AF_INET, &v4->sin_addr, canonical, sizeof(canonical));
    } else if (found->ai_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
        if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
            // In a mapped address the IPv4 part is the last four of the sixteen bytes, hence the
            // offset of 12.
            inet_ntop(AF_INET, v6->sin6_addr.s6_addr + 12, canonical, sizeof(canonical));
        } else {
            inet_ntop(AF_INET6, &v6->sin6_addr, canonical, sizeof(canonical));
            // Keeps the scope as a number, so the same link-local address on two interfaces stays
            // two different hosts. The 16 spare bytes of the buffer hold the percent sign and up
            // to ten digits.
            if (v6->sin6_scope_id != 0) {
                const size_t used = std::strlen(canonical);
                std::snprintf(canonical + used, sizeof(canonical) - used, "%%%u",
                              static_cast<unsigned>(v6->sin6_scope_id));
            }
        }
    }
    freeaddrinfo(found);
    return canonical[0] != '\0' ? std::string(canonical) : LowerHost(host);
}

bool IsValidServerHost(std::string_view host) {
    if (host.empty() || host.size() > 253) {
        return false;
    }
    for (const char c : host) {
        // A space would split the host into two fields and a leading '#' would turn its line into
        // a comment. Bytes above 127 fail either way: they are negative where char is signed and
        // above '~' where it is not.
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
        // For a last line without a newline this lands one past the end of the text, which ends
        // the loop.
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
        // Lets a line typed by hand with capitals or another address form match the host a query
        // asks for.
        entry.host = CanonicalServerHost(fields[0]);
        entries.push_back(std::move(entry));
    }
    return entries;
}

CKnownServers::CKnownServers(std::filesystem::path path) : m_path(std::move(path)) {}

std::filesystem::path CKnownServers::DefaultPath() {
    return UserDirPath(UserDir::Data) / "known_servers";
}

// The whole file, or why not. Only a file that does not exist is a first use.
CKnownServers::ReadResult CKnownServers::ReadText(std::string& text, std::string* error) const {
    text.clear();
    const auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = m_path.string() + ": " + why;
        }
        return ReadResult::Failed;
    };
    // Non-blocking, so that a pipe in the file's place cannot hold the client.
    const int fd = open(m_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT ? ReadResult::Missing : fail(std::strerror(errno));
    }
    struct stat info {};
    // Examines the open descriptor, not the path, so the file checked is the one that is read.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return fail("not a plain file");
    }
    if (static_cast<uint64_t>(info.st_size) > MAX_BYTES) {
        close(fd);
        return fail("larger than " + std::to_string(MAX_BYTES >> 20) + " MiB");
    }
    text.resize(static_cast<size_t>(info.st_size));
    size_t done = 0;
    for (;;) {
        // A full buffer does not prove the end of the file; only a read of zero bytes does.
        // Growing first also keeps read from being asked for zero bytes, as it would be for an
        // empty file.
        if (done == text.size()) {
            if (text.size() >= MAX_BYTES) {
                break;
            }
            text.resize(std::min(text.size() + 4096, MAX_BYTES + 1));  // it grew meanwhile
        }
        const ssize_t n = read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // The text of the error is taken before close, which may change errno.
            const std::string why = std::strerror(errno);
            close(fd);
            return fail(why);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(done);
    if (done > MAX_BYTES) {
        return fail("larger than " + std::to_string(MAX_BYTES >> 20) + " MiB");
    }
    return ReadResult::Read;
}

// Goes through all entries instead of stopping at the first hit, so the order of lines does not
// matter: one differing key outweighs a matching one, and repeated lines with the same key still
// match.
CKnownServers::Verdict CKnownServers::Judge(const std::string& text, const std::string& host,
                                            uint16_t port, const ServerKey& key) const {
    bool matched = false;
    bool other   = false;
    for (const KnownServer& entry : ParseKnownServers(text)) {
        if (entry.host == host && entry.port == port) {
            (entry.key == key ? matched : other) = true;
        }
    }
    // Two keys for one server (a hand edit, an old race): neither can be trusted alone.
    if (other) {
        return Verdict::Changed;
    }
    return matched ? Verdict::Match : Verdict::New;
}

CKnownServers::Verdict CKnownServers::Check(std::string_view host, uint16_t port,
                                            const ServerKey& key, std::string* error) const {
    std::string text;
    // A missing file passes this test with an empty text, which Judge then reports as New.
    if (ReadText(text, error) == ReadResult::Failed) {
        return Verdict::Unreadable;
    }
    return Judge(text, CanonicalServerHost(host), port, key);
}

CKnownServers::Verdict CKnownServers::Verify(std::string_view host, uint16_t port,
                                             const ServerKey& key, std::string* error) const {
    const std::string canonical = CanonicalServerHost(host);
    const auto        notPinned = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return Verdict::NotPinned;
    };
    // Tests the canonical form because that is what gets written; a blank or line break in it
    // would break the three-field line.
    if (!IsValidServerHost(canonical)) {
        return notPinned("not a host name that can be pinned");
    }
    const Verdict first = Check(canonical, port, key, error);
    // A server already pinned ends here, without taking the lock or writing.
    if (first != Verdict::New) {
        return first;
    }

    // First use. Another client may be pinning too: decide again under the lock.
    const std::string lockPath = m_path.string() + ".lock";
    // The lock sits on a file of its own because the pins file is replaced on each write, and a
    // lock on the replaced file would not hold back clients that open the new one.
    const int         lockFd   = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0) {
        return notPinned("cannot open " + lockPath + ": " + std::strerror(errno));
    }
    while (flock(lockFd, LOCK_EX) != 0) {
        // A signal can interrupt the wait, which is then simply resumed.
        if (errno != EINTR) {
            const std::string why = std::strerror(errno);
            close(lockFd);
            return notPinned("cannot lock " + lockPath + ": " + why);
        }
    }
    std::string   text;
    // Reads again because another client may have pinned this server since the first look; the
    // verdict is then Match or Changed and nothing is written.
    const Verdict verdict = ReadText(text, error) == ReadResult::Failed
                                ? Verdict::Unreadable
                                : Judge(text, canonical, port, key);
    Verdict       result  = verdict;
    if (verdict == Verdict::New) {
        // Without this, a last line lacking its newline would run into the new entry and both
        // would be lost to the parser.
        if (!text.empty() && text.back() != '\n') {
            text += '\n';
        }
        // Appends to the full text just read, so comments and lines the parser skipped survive the
        // rewrite.
        text += canonical + ' ' + std::to_string(port) + ' ' + ServerKeyToHex(key) + '\n';
        std::string why;
        result = WriteFileAtomic(m_path, text, &why) ? Verdict::Pinned : notPinned(why);
    }
    // Released only after the write, so the next client to get the lock reads the new pin.
    flock(lockFd, LOCK_UN);
    close(lockFd);
    return result;
}

bool CKnownServers::Pin(std::string_view host, uint16_t port, const ServerKey& key,
                        std::string* error) const {
    const Verdict verdict = Verify(host, port, key, error);
    // Verify sets no error text for a changed key, so it is supplied here; the other failures
    // already carry theirs.
    if (verdict == Verdict::Changed && error != nullptr) {
        *error = "another key is pinned for this server";
    }
    return verdict == Verdict::Match || verdict == Verdict::Pinned;
}
