#include "TestServerProcess.h"

#include <cstdlib>

// Alone in its file: the built server's path differs in every checkout, and the compiler cache
// serves every other file to a fresh clone.
std::filesystem::path CTestServer::ExecutablePath() {
    if (const char* path = std::getenv("MARIVO_TESTSERVER"); path != nullptr && path[0] != '\0') {
        return path;
    }
    return MRV_TESTSERVER_EXE;
}
