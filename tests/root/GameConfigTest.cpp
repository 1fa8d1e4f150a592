#include "GameConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

using Calls = std::vector<std::string>;

class CRecordingKeys : public IKeyBindingSink {
public:
    void SetBinding(int32_t physical, int32_t logical) override {
        calls.push_back(std::to_string(physical) + ">" + std::to_string(logical));
    }
    void ClearBindings() override { calls.push_back("clear"); }
    void InstallMatDefaults() override { calls.push_back("mat"); }

    Calls calls;
};

class CRecordingSound : public ISoundVolumeSink {
public:
    void SetBGMVolume(int32_t v) override { calls.push_back("bgm " + std::to_string(v)); }
    void SetSEVolume(int32_t v) override { calls.push_back("se " + std::to_string(v)); }
    void SetGameMusicVolume(int32_t v) override { calls.push_back("game " + std::to_string(v)); }

    Calls calls;
};

// Every test gets its own settings folder.
class GameConfigTest : public ::testing::Test {
protected:
    std::filesystem::path ConfigFile() const { return m_dir.Path() / "marivo" / "config.dat"; }

    void WriteConfig(const std::string& bytes) {
        std::filesystem::create_directories(ConfigFile().parent_path());
        WriteWholeFile(ConfigFile(), bytes);
    }

    CTempDir   m_dir;
    CScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.Path().string()};
};

TEST_F(GameConfigTest, FirstRunHasTheStartValues) {
    {
        CGameConfig config;
        EXPECT_EQ(g_pGameConfig, &config);
        EXPECT_EQ(config.GetFullScreen(), 0);  // windowed
        EXPECT_EQ(config.GetConfigBytes(),
                  (CGameConfig::ConfigBytes{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
        const std::vector<uint8_t> seven(config.GetSevenKeyCodes().begin(),
                                         config.GetSevenKeyCodes().end());
        EXPECT_EQ(seven, (std::vector<uint8_t>{0x1F, 0x20, 0x21, 0x39, 0x24, 0x25, 0x26}));
        EXPECT_EQ(config.GetNoteDirection(), 0);
        EXPECT_EQ(config.GetNotePadPos(), 0);
        EXPECT_EQ(config.m_screenWidth, 800);
        EXPECT_EQ(config.m_screenHeight, 600);
        EXPECT_EQ(config.m_windowedDevice, 1);
        EXPECT_EQ(config.GetInstallDir(), std::filesystem::current_path().string());
        EXPECT_FALSE(std::filesystem::exists(ConfigFile()));
    }
    EXPECT_EQ(g_pGameConfig, nullptr);
}

TEST_F(GameConfigTest, ReadsConfigFileBytesInOrder) {
    struct Case {
        const char*              what;
        std::string              file;
        CGameConfig::ConfigBytes expected;
    };
    const Case cases[] = {
        {"whole",
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"short", std::string("\x01\x00\x00", 3), {1, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"empty", std::string(), {0, 0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"long",
         std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C", 12),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteConfig(c.file);
        const CGameConfig config;
        EXPECT_EQ(config.GetConfigBytes(), c.expected);
        EXPECT_EQ(config.GetFullScreen(), c.expected[0]);
        EXPECT_EQ(config.GetDisplayByte(10), c.expected[9]);
    }
}

TEST_F(GameConfigTest, SavingFullScreenChangesOnlyTheFirstByte) {
    WriteConfig(std::string("\x00\x09\x08\x07\x06\x05\x04\x03\x02\x01", 10));
    {
        CGameConfig config;
        config.SetFullScreen(1);
        EXPECT_TRUE(config.SaveConfigFile());
    }
    EXPECT_EQ(ReadWholeFile(ConfigFile()),
              std::string("\x01\x09\x08\x07\x06\x05\x04\x03\x02\x01", 10));
    const CGameConfig reloaded;
    EXPECT_EQ(reloaded.GetFullScreen(), 1);
}

// A 2042 body: result, then the block with every byte distinct so misplaced fields show.
std::vector<uint8_t> ServerBody(uint32_t result, uint8_t fullScreen) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(result), static_cast<uint8_t>(result >> 8),
                                 static_cast<uint8_t>(result >> 16),
                                 static_cast<uint8_t>(result >> 24)};
    for (uint8_t i = 0; i < CGameConfig::OPTION_BLOCK_SIZE; ++i) {
        body.push_back(static_cast<uint8_t>(100 + i));
    }
    body[4 + 25] = fullScreen;
    return body;
}

TEST_F(GameConfigTest, ServerOptionsAreStoredBoundAndEchoed) {
    CGameConfig     config;
    CRecordingKeys  keys;
    CRecordingSound sound;
    config.SetKeyBindingSink(&keys);
    config.SetSoundVolumeSink(&sound);

    const std::vector<uint8_t> body = ServerBody(0, 0);
    EXPECT_EQ(config.OnServerOptions(body), ServerOptionsResult::Applied);

    // Fields land where the table puts them.
    EXPECT_EQ(config.GetSixKeyCodes()[0], 100);
    EXPECT_EQ(config.GetFourKeyCodes()[7], 113);
    EXPECT_EQ(config.GetBgVolume(), 114);
    EXPECT_EQ(config.GetSeVolume(), 115);
    EXPECT_EQ(config.GetGameMusicVolume(), 116);
    EXPECT_EQ(config.GetFourthVolume(), 117);
    EXPECT_EQ(config.GetInputDevice(), 118);
    EXPECT_EQ(config.GetNotePadPos(), 119);
    EXPECT_EQ(config.GetNoteTransparency(), 120);
    EXPECT_EQ(config.GetScreenLight(), 121);
    EXPECT_EQ(config.GetSceneEffects(), 122);
    EXPECT_EQ(config.GetPlayerEffects(), 123);
    EXPECT_EQ(config.GetViewFixed(), 124);
    EXPECT_EQ(config.GetDrumKeys(), 132u | 133u << 8 | 134u << 16 | 135u << 24);
    EXPECT_EQ(config.GetSevenKeyCodes()[6], 142);
    EXPECT_EQ(config.GetCallOpen(), 143);
    EXPECT_EQ(config.GetFullScreen(), 0);

    // Only the four-key layouts are bound; the first three volumes reach the sound manager.
    EXPECT_EQ(keys.calls, (Calls{"106>0", "107>0", "108>0", "109>0", "110>0", "111>0", "112>0",
                                 "113>0", "mat", "106>31", "107>32", "108>33", "109>57", "110>31",
                                 "111>32", "112>33", "113>57"}));
    EXPECT_EQ(sound.calls, (Calls{"bgm 114", "se 115", "game 116"}));

    // 2039 carries the same block, with the reserved bytes zeroed.
    std::vector<uint8_t> expected(body.begin() + 4, body.end());
    std::fill(expected.begin() + 26, expected.begin() + 32, 0);
    const CGameConfig::OptionBlock block = config.BuildOptionBlock();
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.end()), expected);
}

TEST_F(GameConfigTest, ServerFullScreenDifferingFromLocalIsAnsweredWithLocal) {
    CGameConfig config;
    config.SetFullScreen(1);
    EXPECT_EQ(config.OnServerOptions(ServerBody(0, 0)), ServerOptionsResult::SendLocalBlock);
    EXPECT_EQ(config.GetFullScreen(), 1);
    EXPECT_EQ(config.BuildOptionBlock()[25], 1);
    EXPECT_EQ(config.OnServerOptions(ServerBody(0, 1)), ServerOptionsResult::Applied);
}

TEST_F(GameConfigTest, RejectedOrShortServerBlocksChangeNothing) {
    CGameConfig    config;
    CRecordingKeys keys;
    config.SetKeyBindingSink(&keys);
    config.ResetToDefaults();
    keys.calls.clear();
    const CGameConfig::OptionBlock before = config.BuildOptionBlock();

    std::vector<uint8_t> shortBody = ServerBody(0, 0);
    shortBody.pop_back();
    const std::vector<std::vector<uint8_t>> bodies = {
        ServerBody(1, 0), ServerBody(0x80000000u, 0), shortBody, {0, 0, 0}, {}};
    for (const auto& body : bodies) {
        EXPECT_EQ(config.OnServerOptions(body), ServerOptionsResult::Ignored);
    }
    EXPECT_EQ(config.BuildOptionBlock(), before);
    EXPECT_TRUE(keys.calls.empty());
}

TEST_F(GameConfigTest, ResetToDefaultsRestoresLayoutsAndOptions) {
    CGameConfig     config;
    CRecordingSound sound;
    config.SetSoundVolumeSink(&sound);
    config.OnServerOptions(ServerBody(0, 0));
    sound.calls.clear();
    config.SetNoteDirection(2);

    config.ResetToDefaults();
    const CGameConfig::OptionBlock block    = config.BuildOptionBlock();
    const CGameConfig::OptionBlock expected = {
        0x1F, 0x20, 0x21, 0x24, 0x25, 0x26,              // six keys
        0xCB, 0xD0, 0xC8, 0xCD, 0x1E, 0x1F, 0x11, 0x20,  // four keys
        127,  127,  127,  127,  118,                     // volumes, option 58 kept
        0,    255,  1,    1,    1,    0,                 // 61, 59, 62-65
        0,    0,    0,    0,    0,    0,    0,           // full screen, reserved
        0xCB, 0xCD, 0x2A, 0x36,                          // drum keys
        0x1F, 0x20, 0x21, 0x39, 0x24, 0x25, 0x26,        // seven keys
        0};                                              // 66
    EXPECT_EQ(block, expected);
    EXPECT_EQ(config.GetNoteDirection(), 2);  // not a reset option
    EXPECT_TRUE(sound.calls.empty());         // volumes are not applied here
}

TEST_F(GameConfigTest, SetKeyMap7LeavesTheSixKeyBindingsAlone) {
    CGameConfig    config;
    CRecordingKeys keys;
    config.SetKeyBindingSink(&keys);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    config.SetKeyMap6(six);
    keys.calls.clear();

    const uint8_t seven[7] = {10, 11, 12, 13, 14, 15, 16};
    config.SetKeyMap7(seven);
    EXPECT_EQ(keys.calls, (Calls{"31>0", "32>0", "33>0", "57>0", "36>0", "37>0", "38>0", "mat",
                                 "10>31", "11>32", "12>33", "13>57", "14>36", "15>37", "16>38"}));
    EXPECT_EQ(config.GetSevenKeyCodes()[0], 10);
    EXPECT_EQ(config.GetSixKeyCodes()[5], 6);
}

TEST_F(GameConfigTest, ApplyOperationsBindTheirTables) {
    CGameConfig    config;
    CRecordingKeys keys;
    config.ResetToDefaults();  // with no bindings yet: only the values change
    config.SetKeyBindingSink(&keys);

    struct Case {
        const char* what;
        void (CGameConfig::*apply)();
        Calls expected;
    };
    const Case cases[] = {
        {"four keys",
         &CGameConfig::ApplyKeyMap,
         {"clear", "203>0", "205>0", "42>0", "54>0", "mat", "203>31", "208>32", "200>33", "205>57",
          "30>31", "31>32", "17>33", "32>57"}},
        {"six keys",
         &CGameConfig::ApplyKeyMap6,
         {"clear", "mat", "31>31", "32>32", "33>33", "36>57", "37>36", "38>37"}},
        {"seven keys",
         &CGameConfig::ApplyKeyMap7,
         {"clear", "mat", "31>31", "32>32", "33>33", "57>57", "36>36", "37>37", "38>38"}},
        {"alternative seven keys",
         &CGameConfig::ApplyKeyMap7Alt,
         {"clear", "31>31", "32>32", "33>33", "36>57", "37>36", "38>37", "57>38"}},
        {"keypad",
         &CGameConfig::ApplyNumpadKeys,
         {"clear", "71>71", "75>75", "79>79", "73>73", "77>77", "81>81"}},
        {"drums", &CGameConfig::ApplyDrumKeys, {"clear", "203>42", "205>54", "42>42", "54>54"}},
        {"beat battle",
         &CGameConfig::ApplyBeatBattleKeys,
         {"clear",   "57>57",  "29>57",   "157>57", "79>79",  "80>80",  "81>81",  "75>75",
          "77>77",   "71>71",  "72>72",   "73>73",  "208>80", "203>75", "205>77", "200>72",
          "210>210", "82>210", "211>211", "83>211", "30>30",  "31>31",  "17>17",  "32>32"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys.calls.clear();
        (config.*c.apply)();
        EXPECT_EQ(keys.calls, c.expected);
    }
}

TEST_F(GameConfigTest, VolumeSettersApplyAndStore) {
    CGameConfig config;
    config.SetBgVolume(10);  // no sound manager yet: stored only
    EXPECT_EQ(config.GetBgVolume(), 10);

    CRecordingSound sound;
    config.SetSoundVolumeSink(&sound);
    config.SetBgVolume(1);
    config.SetSeVolume(2);
    config.SetGameMusicVolume(3);
    EXPECT_EQ(sound.calls, (Calls{"bgm 1", "se 2", "game 3"}));
    EXPECT_EQ(config.GetSeVolume(), 2);
    EXPECT_EQ(config.GetGameMusicVolume(), 3);
}

TEST_F(GameConfigTest, CommandLineTokens) {
    CGameConfig config;
    config.ApplyCommandToken(0, "login.example.net");
    config.ApplyCommandToken(1, "  9000x");
    config.ApplyCommandToken(2, "1");
    config.ApplyCommandToken(3, "258");
    config.ApplyCommandToken(4, "-BBX");  // not the record's
    EXPECT_EQ(config.GetServerAddress(), "login.example.net");
    EXPECT_EQ(config.GetServerPort(), 9000);
    EXPECT_EQ(config.GetMovieFlag(), 1);
    EXPECT_EQ(config.GetAreaNumber(), 2);  // the low 8 bits

    config.ApplyCommandToken(0, std::string(5000, 'a'));
    EXPECT_EQ(config.GetServerAddress().size(), 1023u);
    config.ApplyCommandToken(1, "99999999999999");
    EXPECT_EQ(config.GetServerPort(), INT32_MAX);
    for (const char* movie : {"2", "", "x", "01"}) {
        config.ApplyCommandToken(2, movie);
        EXPECT_EQ(config.GetMovieFlag(), std::string(movie) == "01" ? 1 : 0) << movie;
    }
}

}  // namespace
