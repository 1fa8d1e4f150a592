// The one fuzz program's entry: it runs the target named by the name it was started under
// (fuzz/bin/<target> in the build folder links to it), so that each target keeps its own
// seeds, corpus, crash files and reproducer command as a program of its own would.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

// The targets' entries: in a namespace of the target's name, or global and renamed by the build.
#define MRV_FUZZ_NAMESPACED(name)                                 \
    namespace name {                                              \
    int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size); \
    }
#define MRV_FUZZ_RENAMED(name) extern "C" int MrvFuzzEntry_##name(const uint8_t* data, size_t size);
#include "FuzzTargets.inc"
#undef MRV_FUZZ_NAMESPACED
#undef MRV_FUZZ_RENAMED

namespace {

struct FuzzTarget {
    std::string_view name;
    int (*entry)(const uint8_t* data, size_t size);
};

#define MRV_FUZZ_NAMESPACED(name) {#name, &name::LLVMFuzzerTestOneInput},
#define MRV_FUZZ_RENAMED(name) {#name, &MrvFuzzEntry_##name},
constexpr FuzzTarget FUZZ_TARGETS[] = {
#include "FuzzTargets.inc"
};
#undef MRV_FUZZ_NAMESPACED
#undef MRV_FUZZ_RENAMED

int (*g_entry)(const uint8_t* data, size_t size) = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::string_view program = *argc > 0 ? (*argv)[0] : "";
    const size_t           slash   = program.rfind('/');
    const std::string_view name =
        slash == std::string_view::npos ? program : program.substr(slash + 1);
    for (const FuzzTarget& target : FUZZ_TARGETS) {
        if (target.name == name) {
            g_entry = target.entry;
            return 0;
        }
    }
    std::fprintf(stderr,
                 "'%.*s' is no fuzz target: start the program through a link named as one of\n",
                 static_cast<int>(name.size()), name.data());
    for (const FuzzTarget& target : FUZZ_TARGETS) {
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(target.name.size()), target.name.data());
    }
    std::exit(2);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return g_entry(data, size);
}
