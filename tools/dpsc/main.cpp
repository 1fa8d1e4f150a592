// dpsc: writes dance sequences (PAS files) from text sources.
//   dpsc SOURCE OUT.dps

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "DanceWriter.h"

namespace {

bool ReadSource(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "dpsc: cannot read %s\n", path);
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    *text = all.str();
    return true;
}

bool WriteFile(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "dpsc: cannot write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: dpsc SOURCE OUT.dps\n");
        return 2;
    }
    std::string text, error;
    if (!ReadSource(argv[1], &text)) {
        return 1;
    }
    PasRecord sequence;
    if (!ParsePasSource(text, &sequence, &error)) {
        std::fprintf(stderr, "dpsc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return WriteFile(argv[2], EncodePas(sequence)) ? 0 : 1;
}
