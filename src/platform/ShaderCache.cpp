#include "ShaderCache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// The driver's variables; it still reads the older GLSL names.
constexpr const char* CACHE_DIR_VARIABLE     = "MESA_SHADER_CACHE_DIR";
constexpr const char* CACHE_OFF_VARIABLE     = "MESA_SHADER_CACHE_DISABLE";
constexpr const char* OLD_CACHE_DIR_VARIABLE = "MESA_GLSL_CACHE_DIR";
constexpr const char* OLD_CACHE_OFF_VARIABLE = "MESA_GLSL_CACHE_DISABLE";
// Where the driver keeps its files inside the folder it is given, and its mapped index.
constexpr const char* DRIVER_CACHE_FOLDER = "mesa_shader_cache";
constexpr const char* DRIVER_INDEX_FILE   = "index";
// What the folder must take before the cache is on: the driver's index (1.25 MiB, 65,536 keys
// of 20 bytes) and its first shaders. Written for real: a full disk still opens files.
constexpr size_t CACHE_ROOM_BYTES  = size_t{2} << 20;
constexpr size_t PROBE_CHUNK_BYTES = 64 * 1024;

std::filesystem::path s_indexPath;  // the index of a cache switched on here

bool IsSet(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

std::string Errno(const std::string& what) {
    return what + " (" + std::strerror(errno) + ")";
}

// Writes CACHE_ROOM_BYTES into a file of its own in `folder` and takes it away again.
bool FolderTakesTheCache(const std::filesystem::path& folder, std::string* why) {
    // One level, as the driver makes it: a folder whose parent is gone stays gone.
    mkdir(folder.c_str(), 0700);
    std::string probe = (folder / ".shader-cache-probe-XXXXXX").string();
    const int   fd    = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        *why = Errno("cannot make a file in " + folder.string());
        return false;
    }
    unlink(probe.c_str());
    std::array<char, PROBE_CHUNK_BYTES> chunk;
    chunk.fill('\x5A');  // not zeros, which a compressing file system would keep for nothing
    size_t written = 0;
    while (written < CACHE_ROOM_BYTES) {
        const ssize_t n = write(fd, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            *why = Errno("cannot write " + std::to_string(CACHE_ROOM_BYTES >> 20) + " MiB in " +
                         folder.string());
            close(fd);
            return false;
        }
        written += static_cast<size_t>(n);
    }
    close(fd);
    return true;
}

// Every block of an index already there, so that no page of it is left for a full disk.
bool BackIndex(const std::filesystem::path& index, std::string* why) {
    const int fd = open(index.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return true;  // the driver makes it
        }
        *why = Errno("cannot open " + index.string());
        return false;
    }
    struct stat info {};
    int         failed = 0;
    if (fstat(fd, &info) != 0) {
        failed = errno;
    } else if (S_ISREG(info.st_mode) && info.st_size > 0) {
        failed = posix_fallocate(fd, 0, info.st_size);
    }
    close(fd);
    if (failed != 0) {
        errno = failed;
        *why  = Errno("no room for the driver's index " + index.string());
        return false;
    }
    return true;
}

}  // namespace

ShaderCacheChoice SetUpShaderCache(const std::filesystem::path& folder, std::string* why) {
    s_indexPath.clear();
    if (IsSet(CACHE_OFF_VARIABLE) || IsSet(OLD_CACHE_OFF_VARIABLE)) {
        return ShaderCacheChoice::UserSet;
    }
    std::filesystem::path cacheFolder = folder;
    if (IsSet(CACHE_DIR_VARIABLE)) {
        cacheFolder = std::getenv(CACHE_DIR_VARIABLE);
    } else if (IsSet(OLD_CACHE_DIR_VARIABLE)) {
        cacheFolder = std::getenv(OLD_CACHE_DIR_VARIABLE);
    } else {
        setenv(CACHE_DIR_VARIABLE, folder.c_str(), 1);
    }
    std::string                 problem;
    const std::filesystem::path index = cacheFolder / DRIVER_CACHE_FOLDER / DRIVER_INDEX_FILE;
    if (!FolderTakesTheCache(cacheFolder, &problem) || !BackIndex(index, &problem)) {
        setenv(CACHE_OFF_VARIABLE, "true", 1);
        if (why != nullptr) {
            *why = problem;
        }
        return ShaderCacheChoice::Off;
    }
    s_indexPath = index;
    return ShaderCacheChoice::On;
}

bool BackShaderCacheIndex(std::string* why) {
    std::string problem;
    if (s_indexPath.empty() || BackIndex(s_indexPath, &problem)) {
        return true;
    }
    if (why != nullptr) {
        *why = problem;
    }
    return false;
}
