#include "BenchAllocations.h"

#include <cstdlib>
#include <new>

std::atomic<size_t> g_benchAllocations{0};

[[gnu::noinline]] void* operator new(size_t size) {
    ++g_benchAllocations;
    if (void* p = std::malloc(size != 0 ? size : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
// Out of line, so that the compiler never pairs an inlined free with a new expression.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
