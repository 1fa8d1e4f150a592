// catalogbuilder SOURCE LUA   the sandbox's catalogue and owned items to a Lua chunk

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CatalogueBuilder.h"
#include "platform/UserDirs.h"

// Every failure, wrong usage included, exits with 1 and a message on stderr.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: catalogbuilder SOURCE LUA\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "catalogbuilder: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    std::string lua, error;
    // Runs before the output is touched, so a bad source line leaves an existing Lua file as it
    // was.
    if (!BuildSandboxCatalogue(source, lua, error)) {
        std::fprintf(stderr, "catalogbuilder: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    // The error string is used again here; a successful build leaves it empty.
    if (!WriteFileAtomic(argv[2], lua, &error)) {
        std::fprintf(stderr, "catalogbuilder: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
