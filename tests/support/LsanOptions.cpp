// The leak checker reads its suppressions from one file, tests/lsan.supp, in every test and fuzz
// target of the sanitizer build, however it is started (CTest, scripts/test.sh, by hand).

#include <dlfcn.h>

extern "C" const char* __lsan_default_options() {
    return "suppressions=" MRV_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// The leak checker's thread walk reads the dynamic TLS blocks it saw handed out; Mesa's
// rasterizer, loaded by dlopen, leaves it a bogus block on some runs and the walk then crashes
// after every test has passed. Those blocks belong to libraries whose leaks are suppressed.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}

// fontconfig keeps a few hundred bytes of the configuration it parsed for the life of the
// process. The leak checker matches them to their library's suppression only after handing
// the first frame of each to the external symbolizer, which then loads this program's symbol
// table: a tenth of a short test's time. FcFini frees them before the check, which runs after
// every static object is destroyed. Found at run time: a program without fontconfig has none.

namespace {

struct CFontconfigAtExit {
    ~CFontconfigAtExit() {
        if (void* const fini = dlsym(RTLD_DEFAULT, "FcFini")) {
            reinterpret_cast<void (*)()>(fini)();
        }
    }
} s_fontconfigAtExit;

}  // namespace
