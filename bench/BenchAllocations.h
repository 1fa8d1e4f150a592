#pragma once

// Counts every allocation the program makes through operator new, so that a benchmark can
// check that its timed loop made none: zero it before the loop and read it after.

#include <atomic>
#include <cstddef>

extern std::atomic<size_t> g_benchAllocations;
