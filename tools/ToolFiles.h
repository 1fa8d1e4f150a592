#pragma once

// Whole-file reading and writing for the data tools: each failure is said on stderr under the
// tool's name, with the file it could not read or write.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

inline bool ReadToolFile(const char* tool, const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", tool, path);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// With keepUnchanged, a file that already holds these bytes is left alone, so that what is
// built from it is not built again.
inline bool WriteToolFile(const char* tool, const char* path, std::string_view bytes,
                          bool keepUnchanged = false) {
    if (keepUnchanged) {
        if (std::ifstream in(path, std::ios::binary); in) {
            std::ostringstream all;
            all << in.rdbuf();
            if (all.str() == bytes) {
                return true;
            }
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, path);
        return false;
    }
    return true;
}
