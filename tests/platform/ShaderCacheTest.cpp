// Where the GL driver's shader cache goes: the player's own choice is kept, the client's cache
// folder takes it otherwise, and a folder that cannot be written switches it off. (The start on
// a really full disk is the entry's test.)

#include "platform/ShaderCache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "TestSupport.h"

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(ShaderCache, ThePlayersChoiceIsKeptAndAFolderThatCannotBeWrittenSwitchesItOff) {
    const CTempDir    dir;
    const std::string ours       = (dir / "ours").string();
    const std::string theirs     = (dir / "theirs").string();
    const std::string unwritable = "/dev/null/marivo";
    const struct {
        const char*                name;
        std::string                folder;
        std::optional<std::string> dir, off, oldDir, oldOff;  // as the player set them
        ShaderCacheChoice          choice;
        std::optional<std::string> dirAfter, offAfter;
    } cases[] = {
        // clang-format off
        {"nothing set", ours, {}, {}, {}, {}, ShaderCacheChoice::On, ours, {}},
        {"a folder that cannot be written", unwritable, {}, {}, {}, {}, ShaderCacheChoice::Off,
         unwritable, "true"},
        {"the player's folder", ours, theirs, {}, {}, {}, ShaderCacheChoice::On, theirs, {}},
        {"the player's older name for it", ours, {}, {}, theirs, {}, ShaderCacheChoice::On, {}, {}},
        {"the player's folder, unwritable", ours, unwritable, {}, {}, {}, ShaderCacheChoice::Off,
         unwritable, "true"},
        {"the player's switch", unwritable, {}, "false", {}, {}, ShaderCacheChoice::UserSet, {},
         "false"},
        {"the player's older switch", unwritable, {}, {}, {}, "0", ShaderCacheChoice::UserSet, {},
         {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CScopedEnv dirEnv("MESA_SHADER_CACHE_DIR", c.dir);
        const CScopedEnv offEnv("MESA_SHADER_CACHE_DISABLE", c.off);
        const CScopedEnv oldDirEnv("MESA_GLSL_CACHE_DIR", c.oldDir);
        const CScopedEnv oldOffEnv("MESA_GLSL_CACHE_DISABLE", c.oldOff);
        std::string      why;
        EXPECT_EQ(SetUpShaderCache(c.folder, &why), c.choice);
        EXPECT_EQ(Variable("MESA_SHADER_CACHE_DIR"), c.dirAfter);
        EXPECT_EQ(Variable("MESA_SHADER_CACHE_DISABLE"), c.offAfter);
        EXPECT_EQ(why.empty(), c.choice != ShaderCacheChoice::Off) << why;
    }
}

// An index the driver left sparse gets its blocks, here and once the context has made one, so
// no page of it is left for a disk that fills.
TEST(ShaderCache, TheDriversIndexGetsEveryBlockItMaps) {
    const CTempDir              dir;
    const std::filesystem::path index       = dir / "mesa_shader_cache" / "index";
    constexpr off_t             INDEX_BYTES = 1310728;
    const CScopedEnv            dirEnv("MESA_SHADER_CACHE_DIR", std::nullopt);
    const CScopedEnv            offEnv("MESA_SHADER_CACHE_DISABLE", std::nullopt);
    const auto                  blocks = [&] {
        struct stat info {};
        return stat(index.c_str(), &info) == 0 ? off_t{info.st_blocks} * 512 : off_t{-1};
    };
    for (const bool afterContext : {false, true}) {
        SCOPED_TRACE(afterContext ? "made with the context" : "left by an earlier run");
        std::filesystem::remove_all(dir / "mesa_shader_cache");
        if (!afterContext) {
            std::filesystem::create_directories(index.parent_path());
            WriteWholeFile(index, "");
            ASSERT_EQ(truncate(index.c_str(), INDEX_BYTES), 0);
        }
        ASSERT_EQ(SetUpShaderCache(dir.Path(), nullptr), ShaderCacheChoice::On);
        if (afterContext) {
            std::filesystem::create_directories(index.parent_path());
            WriteWholeFile(index, "");
            ASSERT_EQ(truncate(index.c_str(), INDEX_BYTES), 0);
            ASSERT_LT(blocks(), INDEX_BYTES);
            EXPECT_TRUE(BackShaderCacheIndex(nullptr));
        }
        EXPECT_GE(blocks(), INDEX_BYTES);
        EXPECT_EQ(std::filesystem::file_size(index), static_cast<uintmax_t>(INDEX_BYTES));
    }
}

}  // namespace
