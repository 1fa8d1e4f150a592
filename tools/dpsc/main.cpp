// dpsc: writes dance sequences (PAS files) from text sources.
//   dpsc SOURCE OUT.dps

#include <cstdio>
#include <string>

#include "DanceWriter.h"
#include "ToolFiles.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dpsc SOURCE OUT.dps\n");
        return 2;
    }
    std::string text, error;
    if (!ReadToolFile("dpsc", argv[1], &text)) {
        return 1;
    }
    PasRecord sequence;
    if (!ParsePasSource(text, &sequence, &error)) {
        std::fprintf(stderr, "dpsc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return WriteToolFile("dpsc", argv[2], EncodePas(sequence)) ? 0 : 1;
}
