#pragma once

// A file of the file system. Paths are game paths (either separator, any letter case) and are
// resolved without regard to case. Files opened for writing live in the user's data folders
// and are replaced whole: writes go to a temporary file that Close renames over the target.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "IFile.h"

enum class WriteMode : int32_t {
    OpenOrCreate = 0,  // keep what is there, write from the start
    Truncate     = 1,  // create or empty the file
    Append       = 2,  // keep what is there, write at the end
};

class CDiskFile : public IFile {
public:
    CDiskFile() = default;
    ~CDiskFile() override;
    CDiskFile(const CDiskFile&)            = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;

    bool Open(std::string_view path);  // an existing regular file, for reading
    // A relative path is taken below the user's data folder; missing folders are made.
    bool OpenWrite(std::string_view path, WriteMode mode);

    void     Close() override;
    uint32_t GetSize() override;
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void* buffer, uint32_t length) override;
    uint32_t GetPosition() override;
    uint32_t Seek(int32_t distance, SeekOrigin origin) override;
    uint32_t SeekToBegin() override;
    uint32_t SeekToEnd() override;
    bool     IsOpen() override { return m_fd >= 0; }

    // Reads at an offset without moving the file position, so one file can serve several
    // threads. Returns the bytes read, fewer at the end of the file or on an error.
    uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) const;
    uint64_t GetSize64() const;
    // The first `size` bytes of a file opened for reading, mapped read-only until Close, for a
    // reader that changes bytes as it copies them; null when they cannot be mapped. The file
    // must not shrink while it is mapped.
    const uint8_t* MapForReading(uint64_t size);

private:
    int                   m_fd      = -1;
    void*                 m_map     = nullptr;
    size_t                m_mapSize = 0;
    std::filesystem::path m_target;  // when writing: the file that Close replaces
    std::filesystem::path m_temp;
};
