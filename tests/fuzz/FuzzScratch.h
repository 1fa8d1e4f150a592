#pragma once

// The run's own scratch folder under the temporary folder (TMPDIR): a name no other run shares,
// so that targets started side by side never write into each other's files, and removed when
// the run ends (libFuzzer ends a run with exit; a crash leaves it for the reproducer to look at).

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz_scratch {
// Never destroyed, so that the removal at exit still finds it after the statics are gone.
inline const std::filesystem::path* g_folder = nullptr;
}  // namespace fuzz_scratch

// "<target>_XXXXXX", made on the first call: every later call of the process gives that folder.
inline const std::filesystem::path& FuzzScratchFolder(const std::string& target) {
    if (fuzz_scratch::g_folder == nullptr) {
        std::string path = (std::filesystem::temp_directory_path() / (target + "_XXXXXX")).string();
        if (mkdtemp(path.data()) == nullptr) {
            std::abort();
        }
        fuzz_scratch::g_folder = new std::filesystem::path(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*fuzz_scratch::g_folder, ignored);
        });
    }
    return *fuzz_scratch::g_folder;
}
