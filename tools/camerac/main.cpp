// camerac: writes the client's camera files from text sources, a pair of paths each.
//   camerac track SOURCE OUT.cdt...
//   camerac set SOURCE OUT.cdt...

#include <cstdio>
#include <string>

#include "CameraWriter.h"
#include "ToolFiles.h"

namespace {

// One camera file from its source; 1 when it fails, 2 for an unknown mode.
int WriteCamera(const std::string& mode, const char* source, const char* out) {
    std::string text, error, bytes;
    if (!ReadToolFile("camerac", source, &text)) {
        return 1;
    }
    if (mode == "track") {
        CameraTrackRecord track;
        if (!ParseCameraTrackSource(text, &track, &error)) {
            std::fprintf(stderr, "camerac: %s: %s\n", source, error.c_str());
            return 1;
        }
        bytes = EncodeCameraTrack(track);
    } else if (mode == "set") {
        std::vector<std::string> entries;
        if (!ParseCameraSetSource(text, &entries, &error)) {
            std::fprintf(stderr, "camerac: %s: %s\n", source, error.c_str());
            return 1;
        }
        bytes = EncodeCameraSet(entries);
    } else {
        std::fprintf(stderr, "camerac: unknown mode %s\n", mode.c_str());
        return 2;
    }
    return WriteToolFile("camerac", out, bytes) ? 0 : 1;
}

}  // namespace

// Many files in one run: starting the tool costs more than a camera file does.
int main(int argc, char** argv) {
    if (argc < 4 || argc % 2 != 0) {
        std::fprintf(stderr,
                     "usage: camerac track SOURCE OUT.cdt...\n"
                     "       camerac set SOURCE OUT.cdt...\n");
        return 2;
    }
    for (int at = 2; at + 1 < argc; at += 2) {
        if (const int status = WriteCamera(argv[1], argv[at], argv[at + 1]); status != 0) {
            return status;
        }
    }
    return 0;
}
