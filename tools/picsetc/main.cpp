// picsetc: builds a UI picture set from its text source.
//   picsetc SOURCE OUT_FOLDER
// Writes pid.dat, ani.dat, ann.dat, the ".an" lists and the placeholder pictures into
// OUT_FOLDER (made when missing), ready for packbuilder.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PicSetCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picsetc SOURCE OUT_FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "picsetc: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    PicSetSource source;
    std::string  error;
    if (!ParsePicSetSource(text.str(), &source, &error)) {
        std::fprintf(stderr, "picsetc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::error_code             ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : BuildPicSetFiles(source)) {
        std::string relative = name;
        for (char& c : relative) {
            if (c == '\\') {
                c = '/';
            }
        }
        const std::filesystem::path path = folder / relative;
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "picsetc: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
