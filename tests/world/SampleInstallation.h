#pragma once

// The sample installation folder (built from content/ by the tools) as the current directory,
// with its archive open, as the client runs from it.

#include <filesystem>

#include "ArchiveFixture.h"

class CSampleInstallation {
public:
    explicit CSampleInstallation(const std::filesystem::path& folder) : m_cwd(folder) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
    }
    ~CSampleInstallation() {
        CArcFile::EndArc();
        ResetCurrentPack();
    }
    CSampleInstallation(const CSampleInstallation&)            = delete;
    CSampleInstallation& operator=(const CSampleInstallation&) = delete;

private:
    CScopedCwd m_cwd;
};
