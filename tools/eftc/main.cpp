// eftc: writes the effect archive's files from text sources.
//   eftc eft SOURCE OUT.eft          an effect file
//   eftc table NUMBERS OUT.cpp       the effect-number table, compiled into the client
//   eftc tga SHAPE SIZE OUT.tga      a generated effect texture

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EftCompiler.h"
#include "ToolFiles.h"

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
        if (!ReadToolFile("eftc", argv[2], &source)) {
            return 1;
        }
        ok = mode == "eft" ? CompileEffect(source, &out, &error)
                           : CompileEffectTable(source, &out, &error);
    }
    if (!ok) {
        std::fprintf(stderr, "eftc: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    return WriteToolFile("eftc", argv[argc - 1], out, true) ? 0 : 1;
}
