// eftc: writes the effect archive's files from text sources.
//   eftc eft SOURCE OUT.eft          an effect file
//   eftc table NUMBERS OUT.cpp       the effect-number table, compiled into the client
//   eftc tga SHAPE SIZE OUT.tga      a generated effect texture

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "EftCompiler.h"

namespace {

bool ReadSource(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "eftc: cannot read %s\n", path);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

// Written only when it changed, so that the client is not rebuilt for an unchanged table.
bool WriteFile(const char* path, const std::string& bytes) {
    std::string old;
    if (std::ifstream in(path, std::ios::binary); in) {
        std::ostringstream all;
        all << in.rdbuf();
        old = all.str();
        if (old == bytes) {
            return true;
        }
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "eftc: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "eft" || mode == "table") && argc == 4) && !(mode == "tga" && argc == 5)) {
        std::fprintf(stderr,
                     "usage: eftc eft SOURCE OUT.eft\n"
                     "       eftc table NUMBERS OUT.cpp\n"
                     "       eftc tga SHAPE SIZE OUT.tga\n");
        return 2;
    }
    std::string out, error;
    bool        ok = false;
    if (mode == "tga") {
        ok = MakeEffectTexture(argv[2], static_cast<uint32_t>(std::atoi(argv[3])), &out, &error);
    } else {
        std::string source;
        if (!ReadSource(argv[2], &source)) {
            return 1;
        }
        ok = mode == "eft" ? CompileEffect(source, &out, &error)
                           : CompileEffectTable(source, &out, &error);
    }
    if (!ok) {
        std::fprintf(stderr, "eftc: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return WriteFile(argv[argc - 1], out) ? 0 : 1;
}
