/*
 * Cuts folder names out of paths and moves the process's current directory in nested steps. Push
 * saves the current directory before entering another and Pop returns to the one saved last, so
 * each Push needs its own Pop. One lock guards the stack and the change, but the directory itself
 * applies to every thread.
 */
#include "FilePath.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "platform/GamePath.h"
#include "platform/LogMgr.h"

namespace {

std::mutex               s_dirLock;
std::vector<std::string> s_dirStack;

size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

// A failure is only logged, and the current directory stays as it was.
void EnterFolder(const std::string& gamePath) {
    const std::optional<std::filesystem::path> found = FindGamePath(gamePath);
    if (!found || chdir(found->c_str()) != 0) {
        MRV_LOG_ERROR("Can't enter folder [%s]: %s", gamePath.c_str(),
                      found ? strerror(errno) : "not found");
    }
}

}  // namespace

std::string ExtractFolderPath(std::string_view path) {
    const size_t at = LastSeparator(path);
    return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

void ExtractFolderPrefix(const char* path, char* out, size_t outSize) {
    if (outSize == 0) {
        return;
    }
    const std::string folder = ExtractFolderPath(path != nullptr ? path : "");
    // One byte is kept for the terminator; an outSize of 0 has returned above, so the subtraction
    // can't wrap.
    const size_t      count  = folder.size() < outSize - 1 ? folder.size() : outSize - 1;
    memcpy(out, folder.data(), count);
    out[count] = '\0';
}

void CCurrentDirScope::Push(std::string_view path) {
    const std::lock_guard guard(s_dirLock);
    std::error_code       ec;
    const std::string     current = std::filesystem::current_path(ec).string();
    // Saved even when path is empty or its folder can't be entered, so that Pop stays paired.
    s_dirStack.push_back(current);
    if (path.empty()) {
        return;
    }
    const size_t separator = LastSeparator(path);
    const size_t dot       = path.rfind('.');
    // In "data.v1/chart" the last dot comes before the separator, so the whole path is entered as
    // a folder.
    const bool   namesFile =
        dot != std::string_view::npos && (separator == std::string_view::npos || dot > separator);
    if (!namesFile) {
        EnterFolder(std::string(path));
    } else if (separator != std::string_view::npos) {
        const std::string folder(path.substr(0, separator));
        const bool        absolute = path[0] == '/' || path[0] == '\\';
        EnterFolder(absolute ? (separator == 0 ? "/" : folder) : current + "/" + folder);
    }
}

void CCurrentDirScope::Pop() {
    const std::lock_guard guard(s_dirLock);
    if (s_dirStack.empty()) {
        return;
    }
    if (chdir(s_dirStack.back().c_str()) != 0) {
        MRV_LOG_ERROR("Can't return to folder [%s]: %s", s_dirStack.back().c_str(),
                      strerror(errno));
    }
    s_dirStack.pop_back();
}
