// camerac: writes the client's camera files from text sources.
//   camerac track SOURCE OUT.cdt
//   camerac set SOURCE OUT.cdt

#include <cstdio>
#include <string>

#include "CameraWriter.h"
#include "ToolFiles.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: camerac track SOURCE OUT.cdt\n"
                     "       camerac set SOURCE OUT.cdt\n");
        return 2;
    }
    const std::string mode = argv[1];
    std::string       text, error, bytes;
    if (!ReadToolFile("camerac", argv[2], &text)) {
        return 1;
    }
    if (mode == "track") {
        CameraTrackRecord track;
        if (!ParseCameraTrackSource(text, &track, &error)) {
            std::fprintf(stderr, "camerac: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        bytes = EncodeCameraTrack(track);
    } else if (mode == "set") {
        std::vector<std::string> entries;
        if (!ParseCameraSetSource(text, &entries, &error)) {
            std::fprintf(stderr, "camerac: %s: %s\n", argv[2], error.c_str());
            return 1;
        }
        bytes = EncodeCameraSet(entries);
    } else {
        std::fprintf(stderr, "camerac: unknown mode %s\n", argv[1]);
        return 2;
    }
    return WriteToolFile("camerac", argv[3], bytes) ? 0 : 1;
}
