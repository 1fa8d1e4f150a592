#pragma once

// Shared pieces of the archive tests: a folder to build packs in that is also the current
// directory, and a runtime log whose entries a test can read back.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "PackBuilder.h"
#include "TestSupport.h"
#include "platform/LogMgr.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"

// The archive opens relative to the current directory, as the client does at start-up.
class CScopedCwd {
public:
    explicit CScopedCwd(const std::filesystem::path& path)
        : m_old(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CScopedCwd() {
        std::error_code ec;
        std::filesystem::current_path(m_old, ec);
    }
    CScopedCwd(const CScopedCwd&)            = delete;
    CScopedCwd& operator=(const CScopedCwd&) = delete;

private:
    std::filesystem::path m_old;
};

class CLogCapture {
public:
    explicit CLogCapture(int32_t threshold = LOG_THRESHOLD_ERRORS)
        : m_log(std::make_unique<CLogMgr>(m_dir / "DefaultLog.xml", threshold)) {}
    std::string Text() const { return ReadWholeFile(m_dir / "DefaultLog.xml"); }
    bool        Holds(const std::string& part) const { return Count(part) != 0; }
    size_t      Count(const std::string& part) const {
             const std::string text    = Text();
             const std::string escaped = XmlEscape(part);
             size_t            count   = 0;
             for (size_t at = text.find(escaped); at != std::string::npos;
             at        = text.find(escaped, at + escaped.size())) {
                 ++count;
        }
             return count;
    }

private:
    CTempDir                 m_dir;
    std::unique_ptr<CLogMgr> m_log;
};

// A temporary installation folder that is the current directory while the test runs.
class ArchiveTest : public ::testing::Test {
protected:
    ArchiveTest() : m_cwd(m_dir.Path()) { CaptureStartDirectory(); }
    ~ArchiveTest() override {
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    void Build(const CPackBuilder& builder, const CPackBuilder::IndexEdit& edit = nullptr) {
        std::string error;
        ASSERT_TRUE(builder.Write(m_dir.Path(), &error, edit)) << error;
    }
    void BuildAndStart(const CPackBuilder& builder) {
        Build(builder);
        CArcFile::StartArc("Datas");
    }
    // The whole content of a file opened through the current pack; nullopt when it won't open.
    static std::optional<std::string> ReadPacked(const std::string& path) {
        CPackFile file;
        if (!file.Open(path)) {
            return std::nullopt;
        }
        std::string content(file.GetSize(), '\0');
        if (file.Read(content.data(), static_cast<uint32_t>(content.size())) != content.size()) {
            return std::nullopt;
        }
        return content;
    }

    CTempDir    m_dir;
    CScopedCwd  m_cwd;
    CLogCapture m_log;
};
