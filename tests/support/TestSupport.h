#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&)            = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path        operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Sets (or with no value, unsets) an environment variable and restores it on destruction.
class CScopedEnv {
public:
    CScopedEnv(const char* name, const std::optional<std::string>& value);
    ~CScopedEnv();
    CScopedEnv(const CScopedEnv&)            = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;

private:
    std::string                m_name;
    std::optional<std::string> m_old;
};

// Whether one BGRA pixel's colour differs from another's by more than `tolerance` in a channel.
inline bool PixelOff(const uint8_t* drawn, const uint8_t* expected, int tolerance) {
    for (int ch = 0; ch < 3; ++ch) {
        if (std::abs(drawn[ch] - expected[ch]) > tolerance) {
            return true;
        }
    }
    return false;
}

// Pixels of two BGRA pictures of one size whose colour differs by more than `tolerance` in a
// channel; and a BGRA picture written as a binary PPM, to look at a failed comparison.
size_t CountPixelsOff(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& expected,
                      int tolerance);
void   WritePpm(const std::filesystem::path& path, const std::vector<uint8_t>& bgra,
                uint32_t width, uint32_t height);

// The runtime log's waiting entries are written out first, so a test reads the log whole.
std::string ReadWholeFile(const std::filesystem::path& path);
void        WriteWholeFile(const std::filesystem::path& path, const std::string& bytes);
