/*
 * Reads and writes files through one descriptor, with m_temp telling the modes apart: empty for
 * reading, set for writing. Open and OpenWrite both begin with Close, so reusing an object
 * finishes its previous file first. Close turns a written temporary file into the target. Read,
 * Write and Seek share the descriptor's position, while ReadAt and MapForReading leave it alone.
 */
#include "DiskFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstring>

#include "platform/GamePath.h"
#include "platform/LogMgr.h"
#include "platform/UserDirs.h"

namespace {

// Copies from the current position of one descriptor until its input ends. A write may take fewer
// bytes than offered, so the inner loop goes on from done. On false, part of the data may already
// be copied.
bool CopyAll(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return got == 0;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = write(to, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            done += put;
        }
    }
}

}  // namespace

CDiskFile::~CDiskFile() {
    Close();
}

bool CDiskFile::Open(std::string_view path) {
    Close();
    const std::optional<std::filesystem::path> found = FindGamePath(path);
    if (!found) {
        return false;
    }
    // Non-blocking so that a FIFO cannot hang the open; only regular files are data.
    const int fd = open(found->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    m_fd = fd;
    return true;
}

bool CDiskFile::OpenWrite(std::string_view path, WriteMode mode) {
    Close();
    std::string gamePath(path);
    if (gamePath.empty()) {
        return false;
    }
    if (gamePath[0] != '/' && gamePath[0] != '\\') {
        gamePath = UserDirPath(UserDir::Data).string() + "/" + gamePath;
    }
    const std::filesystem::path target = GamePathForCreate(gamePath);
    if (target.empty() || !target.has_filename()) {
        return false;
    }
    std::error_code ec;
    // An error here is not reported on its own; a folder that is still missing makes mkostemp fail
    // below.
    std::filesystem::create_directories(target.parent_path(), ec);

    // The temporary file sits in the target's folder, because rename can't cross file systems.
    // mkostemp replaces the six X in place, so temp then holds the real name.
    std::string temp = target.string() + ".tmp-XXXXXX";
    const int   fd   = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        MRV_LOG_ERROR("Can't create [%s]: %s", temp.c_str(), strerror(errno));
        return false;
    }
    // The old contents are copied so that a partial rewrite keeps the rest. The copy leaves the
    // position at the end, where Append needs it; OpenOrCreate goes back to 0.
    if (mode != WriteMode::Truncate) {
        const int old = open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (old >= 0) {
            const bool copied = CopyAll(old, fd);
            close(old);
            if (!copied) {
                MRV_LOG_ERROR("Can't copy [%s]: %s", target.c_str(), strerror(errno));
                close(fd);
                unlink(temp.c_str());
                return false;
            }
        }
        if (mode != WriteMode::Append) {
            lseek(fd, 0, SEEK_SET);
        }
    }
    m_fd     = fd;
    m_target = target;
    m_temp   = temp;
    return true;
}

// For a written file this is the commit: the data is synced before the rename, so the target's
// name does not pass to bytes that are not yet on disk. If sync, close or rename fails, the
// temporary file is removed. A second call finds nothing open and returns.
void CDiskFile::Close() {
    if (m_map != nullptr) {
        munmap(m_map, m_mapSize);
        m_map     = nullptr;
        m_mapSize = 0;
    }
    if (m_fd < 0) {
        return;
    }
    if (m_temp.empty()) {
        close(m_fd);
        m_fd = -1;
        return;
    }
    // mkostemp makes the file private; give it the usual mode of a file the user creates.
    fchmod(m_fd, 0644);
    const bool synced = fsync(m_fd) == 0;
    const bool closed = close(m_fd) == 0;
    m_fd              = -1;
    if (!synced || !closed || rename(m_temp.c_str(), m_target.c_str()) != 0) {
        MRV_LOG_ERROR("Can't write [%s]: %s", m_target.c_str(), strerror(errno));
        unlink(m_temp.c_str());
    }
    m_temp.clear();
    m_target.clear();
}

// A size that doesn't fit 32 bits is reported as UINT32_MAX, so a 5 GiB file gives 4294967295.
uint32_t CDiskFile::GetSize() {
    const uint64_t size = GetSize64();
    return size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
}

uint64_t CDiskFile::GetSize64() const {
    struct stat info {};
    if (m_fd < 0 || fstat(m_fd, &info) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_size);
}

// One mapping serves as long as the file is open: a repeated call with the same size gets the same
// pointer, another size gets null.
const uint8_t* CDiskFile::MapForReading(uint64_t size) {
    if (m_map != nullptr) {
        return m_mapSize == size ? static_cast<const uint8_t*>(m_map) : nullptr;
    }
    // mmap rejects a length of 0, and the cast test catches a size that a 32-bit size_t would cut
    // short.
    if (m_fd < 0 || !m_temp.empty() || size == 0 || static_cast<size_t>(size) != size) {
        return nullptr;
    }
    void* const map = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_SHARED, m_fd, 0);
    if (map == MAP_FAILED) {
        MRV_LOG_WARNING("Can't map %" PRIu64 " bytes of a file: %s", size, strerror(errno));
        return nullptr;
    }
    m_map     = map;
    m_mapSize = static_cast<size_t>(size);
    return static_cast<const uint8_t*>(m_map);
}

// Loops because read may return less than asked. The end of the file gives the bytes got so far,
// but an error gives 0 even after some were read.
uint32_t CDiskFile::Read(void* buffer, uint32_t length) {
    if (m_fd < 0) {
        return 0;
    }
    auto*    bytes = static_cast<uint8_t*>(buffer);
    uint32_t done  = 0;
    while (done < length) {
        const ssize_t got = read(m_fd, bytes + done, length - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return 0;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

uint32_t CDiskFile::ReadAt(uint64_t offset, void* buffer, uint32_t length) const {
    if (m_fd < 0) {
        return 0;
    }
    auto*    bytes = static_cast<uint8_t*>(buffer);
    uint32_t done  = 0;
    while (done < length) {
        const ssize_t got =
            pread(m_fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Unlike in Read, an error keeps the count gathered so far.
        if (got <= 0) {
            break;
        }
        done += static_cast<uint32_t>(got);
    }
    return done;
}

// The result is either length or 0; on 0, part of the buffer may already be in the temporary file.
uint32_t CDiskFile::Write(const void* buffer, uint32_t length) {
    if (m_fd < 0) {
        return 0;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    uint32_t    done  = 0;
    while (done < length) {
        const ssize_t put = write(m_fd, bytes + done, length - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return 0;
        }
        done += static_cast<uint32_t>(put);
    }
    return done;
}

uint32_t CDiskFile::GetPosition() {
    if (m_fd < 0) {
        return 0;
    }
    const off_t at = lseek(m_fd, 0, SEEK_CUR);
    return at < 0 ? 0 : static_cast<uint32_t>(at);
}

uint32_t CDiskFile::Seek(int32_t distance, SeekOrigin origin) {
    if (m_fd < 0) {
        return 0;
    }
    const int whence = origin == SeekOrigin::Begin     ? SEEK_SET
                       : origin == SeekOrigin::Current ? SEEK_CUR
                                                       : SEEK_END;
    // A move before the start fails and leaves the pointer where it was.
    lseek(m_fd, distance, whence);
    return GetPosition();
}

uint32_t CDiskFile::SeekToBegin() {
    return IsOpen() ? Seek(0, SeekOrigin::Begin) : 0;
}

uint32_t CDiskFile::SeekToEnd() {
    return IsOpen() ? Seek(0, SeekOrigin::End) : 0;
}
