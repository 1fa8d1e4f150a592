#pragma once

// The pack-aware file and the per-thread current pack. A thread names its pack first
// (SetCurrentPack("Datas\\UI.bin")); every later open on that thread resolves a relative path
// against the folder the pack stands for (DATAS\UI\), looks it up in the archive and falls back
// to the loose file. ResetCurrentPack sends relative paths back to loose files under the
// installation folder.
//
// An archive entry is not read at open: a read that takes the rest of the entry, or a large
// part of it, goes straight from the volume into the caller's buffer (unscrambled there), so a
// loader reading a whole file touches its bytes once. Smaller reads load the whole entry into
// memory once and are served from there.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ArcFile.h"
#include "DiskFile.h"
#include "platform/LogMgr.h"

class CPackFile : public CDiskFile {
public:
    CPackFile() = default;
    ~CPackFile() override;

    // False when the thread has named no pack, the path is too long, or the file is neither
    // in the archive nor on the disk, or its archive entry cannot be read.
    bool Open(std::string_view path);

    void     Close() override;
    uint32_t GetSize() override;
    uint32_t Read(void* buffer, uint32_t length) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }  // a pack file never writes
    uint32_t GetPosition() override;
    uint32_t Seek(int32_t distance, SeekOrigin origin) override;
    uint32_t SeekToBegin() override { return Seek(0, SeekOrigin::Begin); }
    uint32_t SeekToEnd() override { return Seek(0, SeekOrigin::End); }
    bool     IsOpen() override;

    bool LoadEntry();  // reads the held entry's content into memory

    // Reads of at least this many bytes bypass the memory copy.
    static constexpr uint32_t DIRECT_READ_MIN = 64 * 1024;

private:
    uint32_t                   m_position = 0;
    const ArcEntry*            m_entry    = nullptr;
    ArcEntryLocation           m_location;
    std::unique_ptr<uint8_t[]> m_content;  // once loaded
    uint32_t                   m_contentLength = 0;
};

void SetCurrentPack(std::string_view packName);
void ResetCurrentPack();

// Names the thread's pack for a scope and gives the one named before back at its end, for reads
// made at any moment of a screen's life rather than while it loads.
class CScopedPack {
public:
    explicit CScopedPack(std::string_view packName);
    ~CScopedPack();
    CScopedPack(const CScopedPack&)            = delete;
    CScopedPack& operator=(const CScopedPack&) = delete;

private:
    std::optional<std::string> m_previous;
};
// The path CPackFile::Open would look for: the key under which loaded files are cached. Empty
// when the thread has named no pack.
std::string GetPackPath(std::string_view path);
// A missing file named in the log once, by the path the thread's pack looked for.
#define MRV_LOG_MISSING_PACK_FILE(what, path) \
    LogMissingFile(__FILE__, __LINE__, __func__, what, PackPathForLog(path))
// GetPackPath, or the path as given when the thread has named no pack.
std::string PackPathForLog(std::string_view path);
// "Datas\UI.bin" -> "Datas\UI\": the name up to its last '.', then '\'; empty without a '.'.
std::string PackPrefixFromName(std::string_view packName);

// Records the current directory as the start directory (and installation folder) right after
// the archive opens; ResetCurrentPack resolves loose files below it.
void        CaptureStartDirectory();
std::string GetStartDirectory();  // in GBK
