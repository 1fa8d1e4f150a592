// The client's sources against what they say of themselves: no screen logs that a dialog or a
// state is missing once every one of them is built.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

TEST(SourceCheck, NoLogLineSaysADialogOrStateDoesNotExistYet) {
    constexpr const char* MISSING[] = {"does not exist yet", "do not exist yet", "not written yet"};
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TestSourcePath("src"))) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string   line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Comments may say it of files that a run makes later; code may not.
            const bool says = std::any_of(std::begin(MISSING), std::end(MISSING),
                                          [&line](const char* phrase) {
                                              return line.find(phrase) != std::string::npos;
                                          });
            if (says && line.find("//") == std::string::npos) {
                ADD_FAILURE() << entry.path().lexically_relative(TestSourcePath("")).string()
                              << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
