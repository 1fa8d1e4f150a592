// Stands in for a graphics driver for lsan_check: its own code allocates a block and loses it.
#include <cstdlib>

void* volatile g_lsanCheckHeld = nullptr;

extern "C" __attribute__((visibility("default"))) void LsanCheckLose() {
    g_lsanCheckHeld = std::malloc(64);
    g_lsanCheckHeld = nullptr;
}
