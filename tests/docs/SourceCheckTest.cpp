// The client's sources against what they say of themselves: no screen logs that a dialog or a
// state is missing once every one of them is built.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

TEST(SourceCheck, NoLogLineSaysADialogOrStateDoesNotExistYet) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TestSourcePath("src"))) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        std::ifstream in(entry.path());
        std::string   line;
        for (int number = 1; std::getline(in, line); ++number) {
            // Comments may say it of files that a run makes later; code may not.
            if (line.find("does not exist yet") != std::string::npos &&
                line.find("//") == std::string::npos) {
                ADD_FAILURE() << entry.path().lexically_relative(TestSourcePath("")).string()
                              << ":" << number << ": " << line;
            }
        }
    }
}

}  // namespace
