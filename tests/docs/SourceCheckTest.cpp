// The client's sources against what they say of themselves: no screen logs that a dialog or a
// state is missing once every one of them is built. Comments may say it of what a run makes
// later; the code and its texts may not.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"

namespace {

namespace fs = std::filesystem;

// Ways of saying that a part of the game is still to come.
constexpr const char* MISSING[] = {
    "does not exist yet", "do not exist yet", "not written yet", "not built yet",
    "not made yet",       "not wired yet",    "nowhere yet",     "here yet",
    "in the room yet",    "not yet built",    "not yet written", "not implemented yet",
    "not supported yet",
};

// The text of `source` without its comments, line for line: what follows "//" and what lies
// between "/*" and "*/", unless inside a string or character literal. Raw strings are not read
// as such: the sources have none.
std::vector<std::string> CodeLines(const std::string& source) {
    std::vector<std::string> lines(1);
    enum class In { Code, String, Char, LineComment, BlockComment };
    In in = In::Code;
    for (size_t i = 0; i < source.size(); ++i) {
        const char c    = source[i];
        const char next = i + 1 < source.size() ? source[i + 1] : '\0';
        if (c == '\n') {
            lines.emplace_back();
            if (in == In::LineComment) {
                in = In::Code;
            }
            continue;
        }
        switch (in) {
            case In::Code:
                if (c == '/' && next == '/') {
                    in = In::LineComment;
                    ++i;
                    continue;
                }
                if (c == '/' && next == '*') {
                    in = In::BlockComment;
                    ++i;
                    continue;
                }
                if (c == '"') {
                    in = In::String;
                } else if (c == '\'' && !(i > 0 && std::isdigit(static_cast<unsigned char>(
                                                       source[i - 1])) != 0)) {
                    in = In::Char;  // after a digit it only separates the digits
                }
                break;
            case In::String:
            case In::Char:
                if (c == '\\' && next != '\n' && next != '\0') {
                    lines.back() += c;
                    lines.back() += next;
                    ++i;
                    continue;
                }
                if ((in == In::String && c == '"') || (in == In::Char && c == '\'')) {
                    in = In::Code;
                }
                break;
            case In::LineComment:
                continue;
            case In::BlockComment:
                if (c == '*' && next == '/') {
                    in = In::Code;
                    ++i;
                }
                continue;
        }
        lines.back() += c;
    }
    return lines;
}

// The lines of `source` whose code says that something is still to come.
std::vector<std::string> SayMissing(const std::string& source) {
    std::vector<std::string>       found;
    const std::vector<std::string> lines = CodeLines(source);
    for (size_t number = 0; number < lines.size(); ++number) {
        const std::string& line = lines[number];
        if (std::any_of(std::begin(MISSING), std::end(MISSING), [&line](const char* phrase) {
                return line.find(phrase) != std::string::npos;
            })) {
            found.push_back(std::to_string(number + 1) + ": " + line);
        }
    }
    return found;
}

TEST(SourceCheck, TheCheckReadsCodeAndStringsButNotComments) {
    const struct {
        const char* source;
        size_t      found;
    } CASES[] = {
        {"MRV_LOG_INFO(\"the shop's %s is not built yet\", name);\n", 1},
        {"Log(\"the hall's way leads nowhere yet\"); // a way out\n", 1},
        {"Log(\"a \\\"quoted\\\" button has no dialog here yet\");\n", 1},
        {"Log(\"http://host\"); Log(\"the lobby does not exist yet\");\n", 1},
        {"Log(\"it\"); // is not built yet\n", 0},
        {"/* the cache is not built yet\n   when the state starts */ Start();\n", 0},
        {"const char c = '\"'; // not built yet\n", 0},
        {"int rate = 4'000'000; Log(\"the state is not built yet\");\n", 1},
        {"Log(\"no server configuration yet; the lists stay empty\");\n", 0},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(SayMissing(c.source).size(), c.found);
    }
}

TEST(SourceCheck, NoLogLineSaysADialogOrStateDoesNotExistYet) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(TestSourcePath("src"))) {
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".h") {
            continue;
        }
        std::ifstream     in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        for (const std::string& line : SayMissing(text.str())) {
            ADD_FAILURE() << entry.path().lexically_relative(TestSourcePath("")).string() << ":"
                          << line;
        }
    }
}

}  // namespace
