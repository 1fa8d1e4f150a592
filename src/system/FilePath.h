#pragma once

// Small path helpers of the loaders, and the scope that moves the process's current directory
// into a file's folder and back (the chart loaders read files next to the chart).

#include <cstddef>
#include <string>
#include <string_view>

// Up to and including the last '/' or '\'; empty when there is none.
std::string ExtractFolderPath(std::string_view path);
// The same into a buffer of `outSize` bytes, cut to fit and always terminated.
void ExtractFolderPrefix(const char* path, char* out, size_t outSize);

class CCurrentDirScope {
public:
    explicit CCurrentDirScope(std::string_view path) { Push(path); }
    ~CCurrentDirScope() { Pop(); }
    CCurrentDirScope(const CCurrentDirScope&)            = delete;
    CCurrentDirScope& operator=(const CCurrentDirScope&) = delete;

    // Saves the current directory on the process-wide stack, then enters the path's folder
    // when the path names a file (a '.' in its last name), else the path itself.
    static void Push(std::string_view path);
    static void Pop();  // back to the directory saved last
};
