#pragma once

// The bytes the program's allocations hold now, to see what a flood leaves behind: compare a
// reading before it with one after. Under AddressSanitizer its own allocator keeps the memory,
// which malloc's statistics do not see, so its count is read there.

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MRV_HELD_BY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(MRV_HELD_BY_ASAN)
#define MRV_HELD_BY_ASAN 1
#endif

#ifdef MRV_HELD_BY_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

inline size_t HeldBytes() {
#ifdef MRV_HELD_BY_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;  // in use in the arenas, and the chunks mapped alone
#endif
}
