#include "platform/VideoLibraries.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/LogMgr.h"

namespace {

// Each library by the name its headers were made for: another major version may lay its
// structures out differently.
#define MRV_SONAME(name, major) "lib" #name ".so." MRV_TEXT(major)
#define MRV_TEXT(x) MRV_TEXT_(x)
#define MRV_TEXT_(x) #x

struct SLibrary {
    const char* soname;
    void*       handle = nullptr;
};
SLibrary s_avutil{MRV_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR)};
SLibrary s_avcodec{MRV_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR)};
SLibrary s_avformat{MRV_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR)};
SLibrary s_swresample{MRV_SONAME(swresample, LIBSWRESAMPLE_VERSION_MAJOR)};
SLibrary s_swscale{MRV_SONAME(swscale, LIBSWSCALE_VERSION_MAJOR)};
// Kept out of the files merged after this one.
#undef MRV_SONAME
#undef MRV_TEXT
#undef MRV_TEXT_

VideoFunctions s_functions;
bool           s_loaded = false;

bool Open(SLibrary& library) {
    // Never closed: the functions stay valid for the life of the process.
    library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
        MRV_LOG_ERROR("videos are off: %s cannot be loaded (%s)", library.soname, dlerror());
        return false;
    }
    return true;
}

template <typename Function>
bool Find(const SLibrary& library, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(dlsym(library.handle, name));
    if (*function == nullptr) {
        MRV_LOG_ERROR("videos are off: %s has no %s", library.soname, name);
        return false;
    }
    return true;
}

bool Load() {
    if (!Open(s_avutil) || !Open(s_avcodec) || !Open(s_avformat) || !Open(s_swresample) ||
        !Open(s_swscale)) {
        return false;
    }
    bool found = true;
#define MRV_VIDEO_FUNCTION(library, name) \
    found = Find(s_##library, #name, &s_functions.name) && found;
    MRV_VIDEO_FUNCTIONS(MRV_VIDEO_FUNCTION)
#undef MRV_VIDEO_FUNCTION
    return found;
}

}  // namespace

bool LoadVideoLibraries() {
    static std::once_flag s_once;
    std::call_once(s_once, [] { s_loaded = Load(); });
    return s_loaded;
}

const VideoFunctions& Av() {
    return s_functions;
}
