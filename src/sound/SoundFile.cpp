/*
 * Reads a whole sound file or finds its size, with nullopt as the one sign of failure.
 */
#include "sound/SoundFile.h"

#include <filesystem>
#include <system_error>

#include "platform/GamePath.h"
#include "system/DiskFile.h"

std::optional<std::vector<uint8_t>> ReadSoundFile(const std::string& gamePath) {
    CDiskFile file;
    if (!file.Open(gamePath)) {
        return std::nullopt;
    }
    const uint64_t size = file.GetSize64();
    // ReadAt takes a 32-bit count, so a larger file is refused before the size is cast down.
    if (size > UINT32_MAX) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.ReadAt(0, bytes.data(), static_cast<uint32_t>(size)) != size) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<uint64_t> SoundFileSize(const std::string& gamePath) {
    const std::optional<std::filesystem::path> path = FindGamePath(gamePath);
    if (!path) {
        return std::nullopt;
    }
    std::error_code error;
    // This overload reports failure through error instead of throwing, so a failed lookup becomes
    // nullopt.
    const uint64_t  size = std::filesystem::file_size(*path, error);
    if (error) {
        return std::nullopt;
    }
    return size;
}
