// picsetc: builds a UI picture set from its text source, or a cursor picture.
//   picsetc SOURCE PACK_FOLDER [SET_FOLDER]
//   picsetc cursor arrow|hammer FILL EDGE OUT     a 32x32 BMP cursor picture (see MakeCursorBmp)
// PACK_FOLDER is the folder of the pack the client reads the set through. The pictures and the
// ".an" lists go where their names point below it; pid.dat, ani.dat and ann.dat go into
// PACK_FOLDER/SET_FOLDER (PACK_FOLDER itself without one). Folders are made when missing.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "PicSetCompiler.h"
#include "ToolFiles.h"

// fontconfig keeps its configuration for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

namespace {

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return WriteToolFile("picsetc", path.string().c_str(), bytes);
}

int MakeCursor(char** argv) {
    const std::string shape   = argv[2];
    char*             fillEnd = nullptr;
    char*             edgeEnd = nullptr;
    const auto        fill    = static_cast<uint32_t>(std::strtoul(argv[3], &fillEnd, 16));
    const auto        edge    = static_cast<uint32_t>(std::strtoul(argv[4], &edgeEnd, 16));
    if ((shape != "arrow" && shape != "hammer") || *fillEnd != '\0' || *edgeEnd != '\0') {
        std::fprintf(stderr, "picsetc: cursor arrow|hammer FILL EDGE OUT (colours in hex)\n");
        return 2;
    }
    const CursorShape kind = shape == "arrow" ? CursorShape::Arrow : CursorShape::Hammer;
    return WriteFile(argv[5], MakeCursorBmp(kind, fill, edge)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "cursor") {
        return MakeCursor(argv);
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: picsetc SOURCE PACK_FOLDER [SET_FOLDER]\n"
                     "       picsetc cursor arrow|hammer FILL EDGE OUT\n");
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
    const std::map<std::string, std::string> files = BuildPicSetFiles(source, &error);
    if (!error.empty()) {
        std::fprintf(stderr, "picsetc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const auto& [name, bytes] : files) {
        if (!WriteFile(folder / PicSetFilePlace(name, setFolder), bytes)) {
            return 1;
        }
    }
    return 0;
}
