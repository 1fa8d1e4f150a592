#include "sound/SoundFile.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/Gbk.h"

namespace {

// Until the path layer resolves letter case, the in-game path maps as written.
std::filesystem::path LocalPath(const std::string& gamePath) {
    std::string utf8 = GbkToUtf8(gamePath);
    for (char& c : utf8) {
        if (c == '\\') {
            c = '/';
        }
    }
    return std::filesystem::path(utf8);
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& gamePath) {
    const std::filesystem::path path = LocalPath(gamePath);
    std::error_code             error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0) {
        return std::nullopt;
    }
    in.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<uint64_t> SoundFileSize(const std::string& gamePath) {
    std::error_code error;
    const uint64_t  size = std::filesystem::file_size(LocalPath(gamePath), error);
    if (error) {
        return std::nullopt;
    }
    return size;
}
