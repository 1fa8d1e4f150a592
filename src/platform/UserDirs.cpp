#include "UserDirs.h"

#include "Gbk.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Used when the user's folder is refused: nothing can be created below a device file.
constexpr const char* REFUSED_USER_DIR = "/dev/null/marivo";

// The account's home: $HOME, else the password database, never a shared folder such as /tmp.
std::filesystem::path HomeFolder() {
    if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    long           size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string    buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct passwd  entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return {};
}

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
    const std::filesystem::path home = HomeFolder();
    return home.empty() ? home : home / row.fallback;
}

// Group write is harmless only when the group is the user's own (a user private group).
bool IsPrivateGroup(gid_t gid) {
    if (gid != getegid()) {
        return false;
    }
    long          size = sysconf(_SC_GETGR_R_SIZE_MAX);
    std::string   buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    struct group  entry {};
    struct group* found = nullptr;
    if (getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return false;
    }
    for (char** member = found->gr_mem; *member != nullptr; ++member) {
        struct passwd  user {};
        struct passwd* userFound = nullptr;
        std::string    userBuffer(16384, '\0');
        if (getpwnam_r(*member, &user, userBuffer.data(), userBuffer.size(), &userFound) != 0 ||
            userFound == nullptr || userFound->pw_uid != geteuid()) {
            return false;
        }
    }
    return true;
}

// Another user could change what is in `folder` (or swap the folder): it is theirs, or they
// can write it. `own` is the folder itself, which must be ours; the folder around it may also
// be root's, and a shared one such as /tmp is fine with the sticky bit.
bool CheckFolder(const std::filesystem::path& folder, bool own, std::string* error) {
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        if (error != nullptr) {
            *error = "cannot look at " + folder.string() + ": " + strerror(errno);
        }
        return false;
    }
    const uid_t me  = geteuid();
    const char* why = nullptr;
    if (!S_ISDIR(info.st_mode)) {
        why = "is not a folder";
    } else if (info.st_uid != me && (own || info.st_uid != 0)) {
        why = "belongs to another user";
    } else if ((info.st_mode & S_IWOTH) != 0 && (own || (info.st_mode & S_ISVTX) == 0)) {
        why = "can be written by every user";
    } else if ((info.st_mode & S_IWGRP) != 0 && !IsPrivateGroup(info.st_gid) &&
               (own || (info.st_mode & S_ISVTX) == 0)) {
        why = "can be written by its group";
    }
    if (why != nullptr && error != nullptr) {
        *error = folder.string() + " " + why + "; the client keeps no files there";
    }
    return why == nullptr;
}

bool FailErrno(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what + ": " + strerror(errno);
    }
    return false;
}

}  // namespace

std::filesystem::path UserDirLocation(UserDir dir) {
    const std::filesystem::path base = BaseFor(dir);
    return base.empty() ? base : base / "marivo";
}

std::optional<std::filesystem::path> FindUserDir(UserDir dir, std::string* error) {
    const std::filesystem::path path = UserDirLocation(dir);
    if (path.empty()) {
        if (error != nullptr) {
            *error = "neither $HOME nor the password database names a home folder";
        }
        return std::nullopt;
    }
    std::error_code ec;
    if (std::filesystem::create_directories(path, ec)) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
    }
    // The folder and the base folder it sits in (whose owner could swap it).
    if (!CheckFolder(path, true, error) || !CheckFolder(path.parent_path(), false, error)) {
        return std::nullopt;
    }
    return path;
}

std::filesystem::path UserDirPath(UserDir dir) {
    std::string                                error;
    const std::optional<std::filesystem::path> path = FindUserDir(dir, &error);
    if (path) {
        return *path;
    }
    static std::atomic<unsigned> s_said{0};
    if ((s_said.fetch_or(1u << static_cast<int>(dir)) & (1u << static_cast<int>(dir))) == 0) {
        std::fprintf(stderr, "marivo: %s\n", error.c_str());
    }
    return REFUSED_USER_DIR;
}

bool WriteFileAtomic(const std::filesystem::path& path, std::string_view bytes, std::string* error,
                     unsigned mode) {
    std::string tmp = path.string() + ".tmp-XXXXXX";
    const int   fd  = mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) {
        return FailErrno(error, "cannot create " + tmp);
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            FailErrno(error, "cannot write " + tmp);
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    // mkostemp made the file private until now.
    const bool synced = fchmod(fd, static_cast<mode_t>(mode)) == 0 && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed) {
        FailErrno(error, "cannot flush " + tmp);
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        FailErrno(error, "cannot rename to " + path.string());
        unlink(tmp.c_str());
        return false;
    }
    // The rename lives in the folder: until the folder is synced, a crash may lose it.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int                   dirFd  = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        return FailErrno(error, "cannot open " + folder.string() + " to sync it");
    }
    const bool folderSynced = fsync(dirFd) == 0;
    close(dirFd);
    if (!folderSynced) {
        return FailErrno(error, "cannot sync " + folder.string());
    }
    return true;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") {
        return false;
    }
    // A slash or a control byte is refused wherever it stands, right after a lead byte too:
    // the file system reads bytes, not GBK characters.
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    // The backslash only where a character starts: a trail byte may be 0x5C and is none.
    for (size_t at = 0; at < name.size(); at = GbkNextPos(name, at)) {
        if (name[at] == '\\') {
            return false;
        }
    }
    return true;
}
