#include "UserDirs.h"

#include "Gbk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::filesystem::path BaseFor(UserDir dir) {
    struct Row {
        const char* env;
        const char* fallback;
    };
    static constexpr Row rows[] = {
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_CACHE_HOME", ".cache"},
    };
    const Row& row = rows[static_cast<int>(dir)];
    if (const char* value = getenv(row.env); value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = getenv("HOME");
    return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : "/tmp") / row.fallback;
}

bool Fail(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what + ": " + strerror(errno);
    }
    return false;
}

}  // namespace

std::filesystem::path UserDirPath(UserDir dir) {
    std::filesystem::path path = BaseFor(dir) / "marivo";
    std::error_code       ec;
    std::filesystem::create_directories(path, ec);
    return path;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes,
                     std::string* error) {
    std::string tmp = path.string() + ".tmp-XXXXXX";
    const int   fd  = mkstemp(tmp.data());
    if (fd < 0) {
        return Fail(error, "cannot create " + tmp);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            Fail(error, "cannot write " + tmp);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file private; give it the usual mode of a file the user creates.
    fchmod(fd, 0644);
    const bool synced = fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed) {
        Fail(error, "cannot flush " + tmp);
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        Fail(error, "cannot rename to " + path.string());
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") {
        return false;
    }
    // Step by GBK characters: a trail byte may be 0x5C and is no separator.
    for (size_t at = 0; at < name.size(); at = GbkNextPos(name, at)) {
        const char c = name[at];
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}
