// The motion library builder: each listed name is made from its kind's source on its list's
// skeleton into its list's folder, and what it cannot make names the reason.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "MotionLibrary.h"
#include "TestPaths.h"
#include "system/MotionResource.h"

namespace {

// Sources told apart by their lengths; the small skeleton has no arm.
const std::map<std::string, std::string> SOURCES = {
    {"body.skel", "bone Root - 0 1 0\nbone Arm Root 1 0 0\n"},
    {"small.skel", "bone Root - 0 1 0\n"},
    {"idle.motion", "length 30\nrot Root 0 0 0 0\nrot Root 30 5 0 0\n"},
    {"walk.motion", "length 20\nrot Root 0 10 0 0\nrot Arm 10 30 0 0\n"},
    {"wave.motion", "length 10\nrot Arm 0 0 0 90\nrot Arm 5 0 0 120\n"},
};

// A list line ties a list to its skeleton and output folder, and may name a source for the whole
// list, as fairy does with wave. The make lines are tried from the top, so the catch-all star must
// stay last: placed first, it would take the walk and wave names too.
const char* const KINDS =
    "list cat-m body Motion\n"
    "list cat-w body Motion\n"
    "list fairy small Fairy wave\n"
    "make *walk* walk\n"
    "make *wave* wave\n"
    "make * idle\n";

// Stands in for the disk. The builder asks by file name, extension included, and an empty result
// means that the source does not exist, which the failure cases below rely on.
MotionSourceReader Reader() {
    return [](const std::string& name) -> std::optional<std::string> {
        const auto at = SOURCES.find(name);
        return at != SOURCES.end() ? std::optional(at->second) : std::nullopt;
    };
}

std::unique_ptr<CMotionResource> Decoded(const std::string& bytes) {
    auto        motion = std::make_unique<CMotionResource>();
    std::string error;
    // Reports a bad decode without aborting, since the function must return a value. The pointer
    // returned is not null even then.
    EXPECT_TRUE(motion->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       false, 1.0f, &error))
        << error;
    return motion;
}

TEST(MotionLibrary, EachNameIsMadeByItsKindOnItsListsSkeleton) {
    std::map<std::string, std::string> files;
    std::string                        error;
    // The stem line makes no file. The second field of a cat line chooses the list, m for cat-m
    // and w for cat-w, and mrest01 is repeated on purpose.
    ASSERT_TRUE(BuildMotionLibrary("stem 1000 a name\n"
                                   "cat 0 m mwalk01 mrest01 mrest01\n"
                                   "cat 0 w wwave01 wrest01 wwalk_wave\n"
                                   "fairy 0 0 f_walk\n",
                                   KINDS, Reader(), &files, &error))
        << error;
    // The length tells which source was used: 30 is idle, 20 walk and 10 wave. So wwalk_wave,
    // which fits two patterns, came from walk, and f_walk came from its list's wave although its
    // name fits the walk pattern. Wave turns only the arm, which the small skeleton lacks, so
    // f_walk keeps its length but has no track.
    const struct {
        const char* path;
        float       length;
        size_t      tracks;
    } cases[] = {
        {"Motion/mwalk01.mot", 20, 2},    {"Motion/mrest01.mot", 30, 1},
        {"Motion/wwave01.mot", 10, 1},    {"Motion/wrest01.mot", 30, 1},
        {"Motion/wwalk_wave.mot", 20, 2},  // the first matching kind wins
        {"Fairy/f_walk.mot", 10, 0},       // the list's own source; the arm is left out
    };
    EXPECT_EQ(files.size(), std::size(cases)) << "a repeated name is one file";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(files.count(c.path), 1u);
        const auto motion = Decoded(files[c.path]);
        EXPECT_FLOAT_EQ(motion->GetLength(), c.length);
        EXPECT_EQ(motion->GetTracks().size(), c.tracks);
    }
    // Both are made from idle on the body skeleton, so only a variation that depends on the name
    // can make their bytes differ.
    EXPECT_NE(files["Motion/mrest01.mot"], files["Motion/wrest01.mot"])
        << "two names of one kind turn by different amounts";
}

TEST(MotionLibrary, WhatCannotBeMadeNamesWhy) {
    // Each case breaks one link of the chain from name to list, kind, motion source and skeleton.
    // A mistake in the kinds table is reported with a prefix, because a bare line number refers to
    // the library text.
    const struct {
        const char* what;
        const char* library;
        const char* kinds;
        const char* why;
    } cases[] = {
        {"no kind", "cat 0 m mrest01\n", "list cat-m body Motion\nmake *walk* walk\n",
         "line 1: mrest01 matches no kind"},
        {"no place", "baby 0 0 bbwait\n", KINDS, "places no list baby"},
        {"no source", "cat 0 m mrest01\n", "list cat-m body Motion\nmake * sway\n",
         "motion sway cannot be read"},
        {"no skeleton", "cat 0 m mrest01\n", "list cat-m tall Motion\nmake * idle\n",
         "skeleton tall cannot be read"},
        {"bad kinds", "cat 0 m mrest01\n", "make *\n", "kinds table: line 1"},
        {"bad line", "dance 0 m x\n", KINDS, "line 1: expected a cat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> files;
        std::string                        error;
        EXPECT_FALSE(BuildMotionLibrary(c.library, c.kinds, Reader(), &files, &error));
        EXPECT_NE(error.find(c.why), std::string::npos) << error;
    }
}

TEST(MotionLibrary, PatternsMatchAnyTextForAStar) {
    // A star also stands for no text at all, so *walk* fits plain walk. The pattern has to cover
    // the whole name: pk_* refuses mpk_ and exact refuses exactly. In abxc the stars take nothing
    // and then x, while acb has no c left after its b.
    const struct {
        const char* pattern;
        const char* name;
        bool        matches;
    } cases[] = {
        {"*", "", true},           {"*walk*", "mwalk0001", true}, {"*walk*", "walk", true},
        {"pk_*", "pk_mdance", true}, {"pk_*", "mpk_", false},     {"*win*", "wwin0002", true},
        {"a*b*c", "abxc", true},   {"a*b*c", "acb", false},      {"exact", "exact", true},
        {"exact", "exactly", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MotionNameMatches(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
    }
}

// The sample pairs' joint stands (categories 76 to 78): a mixed pair stands together on one spot,
// so the man's stand moves him off it to one side and the woman's moves her to the other.
TEST(MotionLibrary, TheSamplePairsJointStandsPutTheManAndTheWomanApart) {
    // Opened in binary mode so the bytes arrive unaltered. A file that will not open gives an
    // empty optional, as the reader handed to the builder must.
    const auto read = [](const std::filesystem::path& path) -> std::optional<std::string> {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            return std::nullopt;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::filesystem::path      models = TestSourcePath("content/models");
    const std::optional<std::string> kinds  = read(models / "motionkinds.txt");
    const std::optional<std::string> all    = read(TestSourcePath("content/avatar/motionlib.txt"));
    // Both optionals are dereferenced below, so a missing file has to end the test here.
    ASSERT_TRUE(kinds && all);
    std::string        library;
    std::istringstream lines(*all);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 can only match at the start of the line. The space
        // after the number keeps a longer one such as 760 from matching.
        if (line.rfind("cat 76 ", 0) == 0 || line.rfind("cat 77 ", 0) == 0 ||
            line.rfind("cat 78 ", 0) == 0) {
            // The line break that getline removed is put back, so the chosen lines stay separate.
            library += line + "\n";
        }
    }
    std::map<std::string, std::string> files;
    std::string                        error;
    ASSERT_TRUE(BuildMotionLibrary(
        library, *kinds, [&](const std::string& name) { return read(models / name); }, &files,
        &error))
        << error;
    // Three stands, each with a file for the man and one for the woman.
    ASSERT_EQ(files.size(), 6u);
    const auto sideOf = [&](const std::string& path) {
        const auto motion = Decoded(files[path]);
        for (const MotionTrack& track : motion->GetTracks()) {
            // Bone 0 is the root, and its first translation key gives the side. A motion without
            // one yields 0, which fails both comparisons below instead of passing unnoticed.
            if (track.bone == 0 && !track.translations.values.empty()) {
                return track.translations.values.front().x;  // the root bone
            }
        }
        return 0.0f;
    };
    for (const char* stand : {"01", "02", "03"}) {
        SCOPED_TRACE(stand);
        const std::string name = std::string("Motion/dadangdaiji_") + stand;
        // The man has to stand below -4 and the woman above 4, which leaves more than 8 units
        // between them.
        EXPECT_LT(sideOf(name + "_m.mot"), -4.0f);
        EXPECT_GT(sideOf(name + "_w.mot"), 4.0f);
    }
}

}  // namespace
