#include "PackFile.h"

#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include "ArcFile.h"
#include "FilePath.h"
#include "platform/GamePath.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Each thread's pack is its own and nobody reads another thread's, so thread-local storage
// serves as the table: no lock, and a new thread never inherits a finished thread's pack.
thread_local std::optional<std::string> t_currentPack;

std::mutex  s_startLock;
std::string s_startDirectory;

// The path an open looks for, in the archive and then on the disk; nullopt without a pack.
std::optional<std::string> ResolvePackPath(std::string_view path) {
    if (!t_currentPack) {
        return std::nullopt;
    }
    const std::string folder = GbkToUpper(ExtractFolderPath(path));
    const std::string prefix = GbkToUpper(PackPrefixFromName(*t_currentPack));
    if (folder.find(prefix) != std::string::npos) {
        return std::string(path);
    }
    return prefix + std::string(path);
}

bool IsAbsolute(std::string_view path) {
    return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

}  // namespace

CPackFile::~CPackFile() {
    Close();
}

bool CPackFile::Open(std::string_view path) {
    Close();
    if (path.size() > ARC_PATH_MAX) {
        MRV_LOG_ERROR("Path of %zu bytes is longer than %zu: [%.259s...]", path.size(),
                      ARC_PATH_MAX, std::string(path).c_str());
        return false;
    }
    const std::optional<std::string> resolved = ResolvePackPath(path);
    if (!resolved) {
        return false;
    }
    // The archive holds only relative names; the default pack's absolute paths are loose files.
    if (!IsAbsolute(*resolved) && CArcFile::IsOpen()) {
        if (const ArcEntry* entry = CArcFile::FindEntry(*resolved)) {
            if (!CArcFile::LocateEntry(*entry, m_location)) {
                Close();
                return false;
            }
            m_entry         = entry;
            m_contentLength = m_location.length;
            SeekToBegin();
            return true;
        }
    }
    return CDiskFile::Open(*resolved);
}

bool CPackFile::LoadEntry() {
    if (m_entry == nullptr) {
        return false;
    }
    m_content.reset();
    if (m_contentLength == 0) {
        return true;
    }
    std::unique_ptr<uint8_t[]> content = std::make_unique_for_overwrite<uint8_t[]>(m_contentLength);
    if (!CArcFile::ReadEntryAt(m_location, 0, content.get(), m_contentLength)) {
        return false;
    }
    m_content = std::move(content);
    return true;
}

void CPackFile::Close() {
    if (m_entry != nullptr) {
        m_content.reset();
        m_location      = ArcEntryLocation();
        m_entry         = nullptr;
        m_contentLength = 0;
        m_position      = 0;
        return;
    }
    CDiskFile::Close();
}

uint32_t CPackFile::GetSize() {
    return m_entry != nullptr ? m_contentLength : CDiskFile::GetSize();
}

uint32_t CPackFile::Read(void* buffer, uint32_t length) {
    if (m_entry == nullptr) {
        return CDiskFile::Read(buffer, length);
    }
    if (m_position >= m_contentLength) {
        return 0;
    }
    const uint32_t left  = m_contentLength - m_position;
    const uint32_t count = length < left ? length : left;
    if (m_content == nullptr) {
        if (count == left || count >= DIRECT_READ_MIN) {
            if (!CArcFile::ReadEntryAt(m_location, m_position, buffer, count)) {
                return 0;
            }
            Seek(static_cast<int32_t>(count), SeekOrigin::Current);
            return count;
        }
        if (!LoadEntry()) {
            return 0;
        }
    }
    memcpy(buffer, m_content.get() + m_position, count);
    Seek(static_cast<int32_t>(count), SeekOrigin::Current);
    return count;
}

uint32_t CPackFile::GetPosition() {
    return m_entry != nullptr ? m_position : CDiskFile::GetPosition();
}

uint32_t CPackFile::Seek(int32_t distance, SeekOrigin origin) {
    if (m_entry == nullptr) {
        return CDiskFile::Seek(distance, origin);
    }
    switch (origin) {
        case SeekOrigin::Begin:
            m_position = static_cast<uint32_t>(distance);
            break;
        case SeekOrigin::Current:
            m_position += static_cast<uint32_t>(distance);
            break;
        case SeekOrigin::End:
            m_position = m_contentLength - static_cast<uint32_t>(distance);
            break;
    }
    // Unsigned, so a position before the start also lands at the end.
    if (m_position > m_contentLength) {
        m_position = m_contentLength;
    }
    return 0;
}

bool CPackFile::IsOpen() {
    return m_entry != nullptr || CDiskFile::IsOpen();
}

void SetCurrentPack(std::string_view packName) {
    t_currentPack = std::string(packName);
}

void ResetCurrentPack() {
    SetCurrentPack(GetStartDirectory() + ".bin");
}

CScopedPack::CScopedPack(std::string_view packName) : m_previous(t_currentPack) {
    SetCurrentPack(packName);
}

CScopedPack::~CScopedPack() {
    t_currentPack = std::move(m_previous);
}

std::string GetPackPath(std::string_view path) {
    return ResolvePackPath(path).value_or(std::string());
}

std::string PackPathForLog(std::string_view path) {
    return ResolvePackPath(path).value_or(std::string(path));
}

std::string PackPrefixFromName(std::string_view packName) {
    const size_t dot = packName.rfind('.');
    if (dot == std::string_view::npos) {
        return std::string();
    }
    return std::string(packName.substr(0, dot)) + "\\";
}

void CaptureStartDirectory() {
    std::error_code             ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    // Kept as game paths spell it (GBK), since it heads the paths of the default pack.
    std::string           start = Utf8ToGbk(current.string()).value_or(current.string());
    const std::lock_guard guard(s_startLock);
    s_startDirectory = std::move(start);
    SetGameRoot(current);
}

std::string GetStartDirectory() {
    {
        const std::lock_guard guard(s_startLock);
        if (!s_startDirectory.empty()) {
            return s_startDirectory;
        }
    }
    // Not recorded yet (tools, tests): the current directory stands in.
    CaptureStartDirectory();
    const std::lock_guard guard(s_startLock);
    return s_startDirectory;
}
