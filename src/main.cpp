#include <cstdio>
#include <filesystem>

#include "platform/LogMgr.h"

// The launcher passes: server address, port, movie flag, area number; fewer than three tokens
// end the client at once.
int main(int argc, char** argv) {
    if (argc - 1 < 3) {
        return 0;
    }
    std::filesystem::path logPath;
    {
        CLogMgr log;
        logPath = log.GetPath();
        MRV_LOG_INFO("start: server %s port %s", argv[1], argv[2]);
        fprintf(stderr, "marivo: the window and the game are not built yet; nothing to show.\n");
    }
    // A clean run leaves no log behind.
    std::error_code ec;
    std::filesystem::remove(logPath, ec);
    return 0;
}
