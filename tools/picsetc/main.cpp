// picsetc: builds a UI picture set from its text source.
//   picsetc SOURCE PACK_FOLDER [SET_FOLDER]
// PACK_FOLDER is the folder of the pack the client reads the set through. The pictures and the
// ".an" lists go where their names point below it; pid.dat, ani.dat and ann.dat go into
// PACK_FOLDER/SET_FOLDER (PACK_FOLDER itself without one). Folders are made when missing.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PicSetCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: picsetc SOURCE PACK_FOLDER [SET_FOLDER]\n");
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
    const std::filesystem::path folder    = argv[2];
    const std::string           setFolder = argc == 4 ? argv[3] : "";
    std::error_code             ec;
    std::filesystem::create_directories(folder, ec);
    for (const auto& [name, bytes] : BuildPicSetFiles(source)) {
        const std::filesystem::path path = folder / PicSetFilePlace(name, setFolder);
        std::filesystem::create_directories(path.parent_path(), ec);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
            std::fprintf(stderr, "picsetc: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    return 0;
}
