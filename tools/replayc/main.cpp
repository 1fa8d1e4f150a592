// replayc: writes a replay file from its text.
//   replayc <replay.txt> <out.rec>
// The layout follows the text's tag and the date in the output's name (its first six
// characters, YYMMDD), as the client's readers choose it.

#include <cstdio>
#include <filesystem>
#include <string>

#include "ReplayCompiler.h"
#include "ToolFiles.h"
#include "gamedata/room/ReplayFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: replayc <replay.txt> <out.rec>\n");
        return 2;
    }
    std::string text;
    if (!ReadToolFile("replayc", argv[1], &text)) {
        return 1;
    }
    const int32_t date = ReplayFileDate(std::filesystem::path(argv[2]).filename().string());
    std::string   error;
    const auto    bytes = CompileReplay(text, date, &error);
    if (!bytes) {
        std::fprintf(stderr, "replayc: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return WriteToolFile("replayc", argv[2], *bytes, true) ? 0 : 1;
}
