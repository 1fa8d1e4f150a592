// modelc: writes the client's 3D files from text sources.
//   modelc hrc SKELETON OUT.hrc...           the same bones under each name
//   modelc mot SKELETON MOTION OUT.mot...    a pair of paths a motion
//   modelc msh SKELETON FIGURE OUT_FOLDER... every mesh and floor the figure source names
//   modelc lib LIBRARY KINDS OUT_FOLDER      every motion the motion library lists, by kind

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "ModelWriter.h"
#include "MotionLibrary.h"

namespace {

std::optional<std::string> ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "modelc: cannot read %s\n", path);
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        std::fprintf(stderr, "modelc: cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: modelc hrc SKELETON OUT.hrc...\n"
                 "       modelc mot SKELETON MOTION OUT.mot...\n"
                 "       modelc msh SKELETON FIGURE OUT_FOLDER...\n"
                 "       modelc lib LIBRARY KINDS OUT_FOLDER\n");
    return 2;
}

// The kinds table names its skeletons and motion sources as files beside it.
int WriteLibrary(const char* libraryPath, const char* kindsPath, const char* outFolder) {
    const std::optional<std::string> library = ReadText(libraryPath);
    const std::optional<std::string> kinds   = ReadText(kindsPath);
    if (!library || !kinds) {
        return 1;
    }
    const std::filesystem::path beside = std::filesystem::path(kindsPath).parent_path();
    const MotionSourceReader    read   = [&beside](const std::string& name) {
        return ReadText((beside / name).string().c_str());
    };
    std::map<std::string, std::string> files;
    std::string                        error;
    if (!BuildMotionLibrary(*library, *kinds, read, &files, &error)) {
        std::fprintf(stderr, "modelc: %s: %s\n", libraryPath, error.c_str());
        return 1;
    }
    for (const auto& [path, bytes] : files) {
        if (!WriteBytes(std::filesystem::path(outFolder) / path, bytes)) {
            return 1;
        }
    }
    return 0;
}

// A motion (mot) or a figure's files (msh) of one source.
bool WriteFromSource(const std::string& mode, const SkeletonSource& skeleton, const char* path,
                     const char* out) {
    const std::optional<std::string> source = ReadText(path);
    if (!source) {
        return false;
    }
    std::string error;
    if (mode == "mot") {
        MotionSource motion;
        if (!ParseMotionSource(*source, skeleton, &motion, &error)) {
            std::fprintf(stderr, "modelc: %s: %s\n", path, error.c_str());
            return false;
        }
        return WriteBytes(out, EncodeMot(motion.tracks, motion.length));
    }
    std::map<std::string, std::string> files;
    if (!BuildFigureFiles(*source, skeleton, &files, &error)) {
        std::fprintf(stderr, "modelc: %s: %s\n", path, error.c_str());
        return false;
    }
    for (const auto& [name, bytes] : files) {
        if (!WriteBytes(std::filesystem::path(out) / name, bytes)) {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        return Usage();
    }
    const std::string mode = argv[1];
    if (mode == "lib") {
        return argc == 5 ? WriteLibrary(argv[2], argv[3], argv[4]) : Usage();
    }
    const std::optional<std::string> skeletonText = ReadText(argv[2]);
    if (!skeletonText) {
        return 1;
    }
    SkeletonSource skeleton;
    std::string    error;
    if (!ParseSkeletonSource(*skeletonText, &skeleton, &error)) {
        std::fprintf(stderr, "modelc: %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (mode == "hrc") {
        const std::string bytes = EncodeHrc(BuildHrcBones(skeleton));
        for (int out = 3; out < argc; ++out) {
            if (!WriteBytes(argv[out], bytes)) {
                return 1;
            }
        }
        return 0;
    }
    if ((mode != "mot" && mode != "msh") || argc < 5 || argc % 2 == 0) {
        return Usage();
    }
    // Many sources of one skeleton in one run: starting the tool costs more than a file.
    for (int at = 3; at + 1 < argc; at += 2) {
        if (!WriteFromSource(mode, skeleton, argv[at], argv[at + 1])) {
            return 1;
        }
    }
    return 0;
}
