// The leak checker's suppressions (tests/lsan.supp) on two leaks of a small program:
//   lsan_check resolver        a lost answer of the system's resolver: it must be reported
//   lsan_check driver MODULE   a block lost inside a graphics driver's module: it must not
// The build runs both (tests/support/CMakeLists.txt).
#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

addrinfo* volatile g_answer = nullptr;

// Out of line, so that no stale copy of the pointer stays in main's frame for the checker.
__attribute__((noinline)) bool LoseResolverAnswer() {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_flags  = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* got   = nullptr;
    if (getaddrinfo("127.0.0.1", "80", &hints, &got) != 0) {
        return false;
    }
    g_answer = got;
    g_answer = nullptr;  // lost, never freed
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "resolver") == 0) {
        return LoseResolverAnswer() ? 0 : 2;
    }
    if (argc == 3 && std::strcmp(argv[1], "driver") == 0) {
        // Kept loaded to the end, as the drivers are: the checker names its frames by it.
        void* const module = dlopen(argv[2], RTLD_NOW | RTLD_LOCAL);
        auto* const lose   = module != nullptr
                                 ? reinterpret_cast<void (*)()>(dlsym(module, "LsanCheckLose"))
                                 : nullptr;
        if (lose == nullptr) {
            std::fprintf(stderr, "lsan_check: %s\n", dlerror());
            return 2;
        }
        lose();
        return 0;
    }
    std::fprintf(stderr, "usage: lsan_check resolver | driver MODULE\n");
    return 2;
}
