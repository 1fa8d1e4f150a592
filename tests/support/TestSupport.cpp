#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/LogMgr.h"

CTempDir::CTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "marivo-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

CTempDir::~CTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

CScopedEnv::CScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
    if (const char* old = getenv(name)) {
        m_old = old;
    }
    if (value) {
        setenv(name, value->c_str(), 1);
    } else {
        unsetenv(name);
    }
}

CScopedEnv::~CScopedEnv() {
    if (m_old) {
        setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

// In one read: a character at a time is slow under the sanitizers, and fixtures read a lot.
std::string ReadWholeFile(const std::filesystem::path& path) {
    // The log gathers its entries before it writes them: a test that reads it reads them all.
    if (g_pLogMgr != nullptr) {
        g_pLogMgr->Flush();
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    const std::streamoff size = in.tellg();
    if (size <= 0) {  // a file whose size the system does not tell is read as it comes
        in.seekg(0);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

void WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

size_t CountPixelsOff(const std::vector<uint8_t>& drawn, const std::vector<uint8_t>& expected,
                      int tolerance) {
    size_t differing = 0;
    for (size_t i = 0; i + 3 < expected.size() && i + 3 < drawn.size(); i += 4) {
        differing += PixelOff(&drawn[i], &expected[i], tolerance) ? 1 : 0;
    }
    return differing;
}

void WritePpm(const std::filesystem::path& path, const std::vector<uint8_t>& bgra, uint32_t width,
              uint32_t height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (size_t i = 0; i + 3 < bgra.size(); i += 4) {
        ppm += static_cast<char>(bgra[i + 2]);
        ppm += static_cast<char>(bgra[i + 1]);
        ppm += static_cast<char>(bgra[i]);
    }
    WriteWholeFile(path, ppm);
}
