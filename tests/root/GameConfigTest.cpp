/*
 * Drives a real CGameConfig through its config file, the server's option block, its defaults, its
 * key layouts and its command tokens, and compares the state and the calls that come out. The
 * fixture points XDG_CONFIG_HOME at a temporary folder, so a config built inside a test reads and
 * writes there. Two recording sinks take the place of the key and sound managers and log calls as
 * text, which lets a test compare their order as well as their values. Tests therefore attach a
 * sink, or clear its log, just before the step they check.
 */
#include "gamedata/GameConfig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "TestSupport.h"
#include "platform/InputKeys.h"
#include "platform/SettingsStore.h"

namespace {

using Calls = std::vector<std::string>;

// A binding as the recorder below writes it.
std::string Bound(int32_t physical, int32_t logical) {
    // The physical key comes first, so Bound(106, 0) is "106>0". Expected lists use this same
    // helper, which keeps their text identical to what the recorder writes.
    return std::to_string(physical) + ">" + std::to_string(logical);
}

// All three calls go into one list, so an expected list can tell a clear or a default installation
// that comes before the bindings from one that comes after them.
class CRecordingKeys : public IKeyBindingSink {
public:
    void SetBinding(int32_t physical, int32_t logical) override {
        calls.push_back(Bound(physical, logical));
    }
    void ClearBindings() override { calls.push_back("clear"); }
    void InstallMatDefaults() override { calls.push_back("mat"); }

    Calls calls;
};

// A prefix names the volume that was set, so two volumes swapped on the way to the sink show up
// even when their values are valid.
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

    // A fresh temporary folder has no parent directory for the file yet. Creating it again is
    // harmless, which matters to the test that writes several files in a row.
    void WriteConfig(const std::string& bytes) {
        std::filesystem::create_directories(ConfigFile().parent_path());
        WriteWholeFile(ConfigFile(), bytes);
    }

    // Must stay declared before m_env: members are initialised in declaration order, and the
    // initialiser of m_env reads this folder's path. Destruction runs the other way, so the folder
    // outlives the variable that names it.
    CTempDir   m_dir;
    CScopedEnv m_env{"XDG_CONFIG_HOME", m_dir.Path().string()};
};

TEST_F(GameConfigTest, FirstRunHasTheStartValues) {
    {
        // The inner scope ends the config's life before the last check, which expects the global
        // pointer to be null again once the object is gone.
        CGameConfig config;
        EXPECT_EQ(g_pGameConfig, &config);
        EXPECT_EQ(config.GetFullScreen(), 0);  // windowed
        EXPECT_EQ(config.GetConfigBytes(),
                  (CGameConfig::ConfigBytes{0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
        const std::vector<uint8_t> seven(config.GetSevenKeyCodes().begin(),
                                         config.GetSevenKeyCodes().end());
        EXPECT_EQ(seven, (std::vector<uint8_t>{KC_S, KC_D, KC_F, KC_SPACE, KC_J, KC_K, KC_L}));
        EXPECT_EQ(config.GetNoteDirection(), 0);
        EXPECT_EQ(config.GetNotePadPos(), 0);
        EXPECT_EQ(config.m_screenWidth, 800);
        EXPECT_EQ(config.m_screenHeight, 600);
        EXPECT_EQ(config.m_windowedDevice, 1);
        EXPECT_EQ(config.GetInstallDir(), std::filesystem::current_path().string());
        // Building a config with no file present must only supply start values; nothing is written
        // until a save is asked for.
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
    // The lengths are given explicitly because the bytes may include zero: without the 3,
    // "\x01\x00\x00" would end after its first byte. That short file replaces three values and
    // leaves the other seven at their start value of 1, while the long one has its eleventh and
    // twelfth bytes ignored.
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
        // Reading happens in the constructor, so each case writes its file first and then builds a
        // new config.
        const CGameConfig config;
        EXPECT_EQ(config.GetConfigBytes(), c.expected);
        EXPECT_EQ(config.GetFullScreen(), c.expected[0]);
        // Display bytes are numbered from 1 here, so number 10 is the element at index 9.
        EXPECT_EQ(config.GetDisplayByte(10), c.expected[9]);
    }
}

TEST_F(GameConfigTest, SavingFullScreenChangesOnlyTheFirstByte) {
    WriteConfig(std::string("\x00\x09\x08\x07\x06\x05\x04\x03\x02\x01", 10));
    {
        // This config is destroyed before the reload below, so the file alone carries the new
        // value across.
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
    std::vector<uint8_t> block;
    // Byte i holds 100 + i, so an expected value names its offset: 114 can only come from offset
    // 14. The last offset, 43, gives 143, which still fits in a byte.
    for (uint8_t i = 0; i < CGameConfig::OPTION_BLOCK_SIZE; ++i) {
        block.push_back(static_cast<uint8_t>(100 + i));
    }
    // Offset 25 is set apart from the pattern because its value decides whether the block is
    // applied or answered with the local one.
    block[25] = fullScreen;
    return MsgWriter().u32(result).bytes(block).Body();
}

TEST_F(GameConfigTest, ServerOptionsAreStoredBoundAndEchoed) {
    CGameConfig     config;
    CRecordingKeys  keys;
    CRecordingSound sound;
    config.SetKeyBindingSink(&keys);
    config.SetSoundVolumeSink(&sound);

    // A full screen byte of 0 matches the config's start value, so this body takes the applied
    // path.
    const std::vector<uint8_t> body = ServerBody(0, 0);
    EXPECT_EQ(config.OnServerOptions(body), ServerOptionsResult::Applied);

    // Fields land where the table puts them.
    EXPECT_EQ(config.GetSixKeyCodes()[0], 100);
    // The six-key codes fill offsets 0 to 5 and the four-key codes follow, so index 7 is offset 6
    // + 7 = 13.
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
    // Four bytes from offset 32 are packed with the first in the lowest bits, whatever the byte
    // order of the machine.
    EXPECT_EQ(config.GetDrumKeys(), 132u | 133u << 8 | 134u << 16 | 135u << 24);
    EXPECT_EQ(config.GetSevenKeyCodes()[6], 142);
    EXPECT_EQ(config.GetCallOpen(), 143);
    EXPECT_EQ(config.GetFullScreen(), 0);

    // Only the four-key layouts are bound; the first three volumes reach the sound manager.
    EXPECT_EQ(keys.calls,
              (Calls{Bound(106, 0), Bound(107, 0), Bound(108, 0), Bound(109, 0), Bound(110, 0),
                     Bound(111, 0), Bound(112, 0), Bound(113, 0), "mat", Bound(106, KC_S),
                     Bound(107, KC_D), Bound(108, KC_F), Bound(109, KC_SPACE), Bound(110, KC_S),
                     Bound(111, KC_D), Bound(112, KC_F), Bound(113, KC_SPACE)}));
    EXPECT_EQ(sound.calls, (Calls{"bgm 114", "se 115", "game 116"}));

    // 2039 carries the same block, with the reserved bytes zeroed.
    std::vector<uint8_t> expected(body.begin() + 4, body.end());
    // The copy has already skipped the 4-byte result, so these are block offsets: 26 to 31 are the
    // six reserved bytes, and the drum keys at 32 must survive.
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
    // Once the server's byte agrees with the local 1, the same config accepts the block, so the
    // earlier mismatch leaves no lasting refusal.
    EXPECT_EQ(config.OnServerOptions(ServerBody(0, 1)), ServerOptionsResult::Applied);
}

TEST_F(GameConfigTest, RejectedOrShortServerBlocksChangeNothing) {
    CGameConfig    config;
    CRecordingKeys keys;
    config.SetKeyBindingSink(&keys);
    config.ResetToDefaults();
    // Drops whatever the setup logged, so an empty log at the end speaks for the refused bodies
    // alone.
    keys.calls.clear();
    const CGameConfig::OptionBlock before = config.BuildOptionBlock();

    // One byte less than a full body, with a result of 0, so length is the only reason to refuse
    // it.
    std::vector<uint8_t> shortBody = ServerBody(0, 0);
    shortBody.pop_back();
    // A result other than 0 is refused, including one with just the top bit set. The three-byte
    // body cannot even hold the result, and the last one is empty.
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
    // Fills the options with values unlike the defaults first, so a field the reset forgets would
    // keep its 100-something number.
    config.OnServerOptions(ServerBody(0, 0));
    sound.calls.clear();
    config.SetNoteDirection(2);

    config.ResetToDefaults();
    const CGameConfig::OptionBlock block    = config.BuildOptionBlock();
    // Listed in block order. The 118 is offset 18 from the server body above, the one option in
    // the block that the reset is expected to keep.
    const CGameConfig::OptionBlock expected = {
        KC_S,    KC_D,     KC_F,      KC_J,      KC_K, KC_L,              // six keys
        KC_LEFT, KC_DOWN,  KC_UP,     KC_RIGHT,  KC_A, KC_S, KC_W, KC_D,  // four keys
        127,     127,      127,       127,       118,                     // volumes, option 58 kept
        0,       255,      1,         1,         1,    0,                 // 61, 59, 62-65
        0,       0,        0,         0,         0,    0,    0,           // full screen, reserved
        KC_LEFT, KC_RIGHT, KC_LSHIFT, KC_RSHIFT,                          // drum keys
        KC_S,    KC_D,     KC_F,      KC_SPACE,  KC_J, KC_K, KC_L,        // seven keys
        0};                                                               // 66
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
    // The six-key setup may log bindings of its own; clearing here leaves just the calls of the
    // seven-key change.
    keys.calls.clear();

    const uint8_t seven[7] = {10, 11, 12, 13, 14, 15, 16};
    config.SetKeyMap7(seven);
    // The old keys are bound to 0 before the new ones are set, so a key dropped from the layout
    // stops acting. The defaults go in between: placed last, they could override the new bindings.
    EXPECT_EQ(keys.calls,
              (Calls{Bound(KC_S, 0), Bound(KC_D, 0), Bound(KC_F, 0), Bound(KC_SPACE, 0),
                     Bound(KC_J, 0), Bound(KC_K, 0), Bound(KC_L, 0), "mat", Bound(10, KC_S),
                     Bound(11, KC_D), Bound(12, KC_F), Bound(13, KC_SPACE), Bound(14, KC_J),
                     Bound(15, KC_K), Bound(16, KC_L)}));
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
    // Physical keys may share a logical one: both halves of the four-key layout land on S, D, F
    // and SPACE. The six-key layout shifts after its third key, so J acts as SPACE, K as J and L
    // as K; the alternative seven-key layout adds SPACE acting as L. The "mat" step belongs to the
    // first three layouts only.
    const Case cases[] = {
        {"four keys",
         &CGameConfig::ApplyKeyMap,
         {"clear", Bound(KC_LEFT, 0), Bound(KC_RIGHT, 0), Bound(KC_LSHIFT, 0), Bound(KC_RSHIFT, 0),
          "mat", Bound(KC_LEFT, KC_S), Bound(KC_DOWN, KC_D), Bound(KC_UP, KC_F),
          Bound(KC_RIGHT, KC_SPACE), Bound(KC_A, KC_S), Bound(KC_S, KC_D), Bound(KC_W, KC_F),
          Bound(KC_D, KC_SPACE)}},
        {"six keys",
         &CGameConfig::ApplyKeyMap6,
         {"clear", "mat", Bound(KC_S, KC_S), Bound(KC_D, KC_D), Bound(KC_F, KC_F),
          Bound(KC_J, KC_SPACE), Bound(KC_K, KC_J), Bound(KC_L, KC_K)}},
        {"seven keys",
         &CGameConfig::ApplyKeyMap7,
         {"clear", "mat", Bound(KC_S, KC_S), Bound(KC_D, KC_D), Bound(KC_F, KC_F),
          Bound(KC_SPACE, KC_SPACE), Bound(KC_J, KC_J), Bound(KC_K, KC_K), Bound(KC_L, KC_L)}},
        {"alternative seven keys",
         &CGameConfig::ApplyKeyMap7Alt,
         {"clear", Bound(KC_S, KC_S), Bound(KC_D, KC_D), Bound(KC_F, KC_F), Bound(KC_J, KC_SPACE),
          Bound(KC_K, KC_J), Bound(KC_L, KC_K), Bound(KC_SPACE, KC_L)}},
        {"keypad",
         &CGameConfig::ApplyNumpadKeys,
         {"clear", Bound(KC_NUMPAD7, KC_NUMPAD7), Bound(KC_NUMPAD4, KC_NUMPAD4),
          Bound(KC_NUMPAD1, KC_NUMPAD1), Bound(KC_NUMPAD9, KC_NUMPAD9),
          Bound(KC_NUMPAD6, KC_NUMPAD6), Bound(KC_NUMPAD3, KC_NUMPAD3)}},
        {"drums",
         &CGameConfig::ApplyDrumKeys,
         {"clear", Bound(KC_LEFT, KC_LSHIFT), Bound(KC_RIGHT, KC_RSHIFT),
          Bound(KC_LSHIFT, KC_LSHIFT), Bound(KC_RSHIFT, KC_RSHIFT)}},
        {"beat battle",
         &CGameConfig::ApplyBeatBattleKeys,
         {"clear",
          Bound(KC_SPACE, KC_SPACE),
          Bound(KC_LCONTROL, KC_SPACE),
          Bound(KC_RCONTROL, KC_SPACE),
          Bound(KC_NUMPAD1, KC_NUMPAD1),
          Bound(KC_NUMPAD2, KC_NUMPAD2),
          Bound(KC_NUMPAD3, KC_NUMPAD3),
          Bound(KC_NUMPAD4, KC_NUMPAD4),
          Bound(KC_NUMPAD6, KC_NUMPAD6),
          Bound(KC_NUMPAD7, KC_NUMPAD7),
          Bound(KC_NUMPAD8, KC_NUMPAD8),
          Bound(KC_NUMPAD9, KC_NUMPAD9),
          Bound(KC_DOWN, KC_NUMPAD2),
          Bound(KC_LEFT, KC_NUMPAD4),
          Bound(KC_RIGHT, KC_NUMPAD6),
          Bound(KC_UP, KC_NUMPAD8),
          Bound(KC_INSERT, KC_INSERT),
          Bound(KC_NUMPAD0, KC_INSERT),
          Bound(KC_DELETE, KC_DELETE),
          Bound(KC_DECIMAL, KC_DELETE),
          Bound(KC_A, KC_A),
          Bound(KC_S, KC_S),
          Bound(KC_W, KC_W),
          Bound(KC_D, KC_D)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One config serves all the cases, so an apply operation must not alter the stored layouts
        // that later cases bind from.
        keys.calls.clear();
        (config.*c.apply)();
        EXPECT_EQ(keys.calls, c.expected);
    }
}

TEST_F(GameConfigTest, TheWormKeyMapBindsTheKeypadAndLeavesTheStoredKeysAlone) {
    CGameConfig config;
    config.ResetToDefaults();
    // Differs from the default six keys, which start with S, so a key map that quietly restored
    // the defaults would be noticed.
    const std::array<uint8_t, 6> six{KC_A, KC_S, KC_D, KC_J, KC_K, KC_L};
    config.SetKeyMap6(six);
    const auto     stored = config.GetConfigBytes();
    // Attached after the six keys are stored, so the log begins with the worm key map's own calls.
    CRecordingKeys keys;
    config.SetKeyBindingSink(&keys);
    config.ApplyWormKeyMap();
    EXPECT_EQ(keys.calls,
              (Calls{"clear", Bound(KC_NUMPAD7, KC_NUMPAD7), Bound(KC_NUMPAD4, KC_NUMPAD4),
                     Bound(KC_NUMPAD1, KC_NUMPAD1), Bound(KC_NUMPAD9, KC_NUMPAD9),
                     Bound(KC_NUMPAD6, KC_NUMPAD6), Bound(KC_NUMPAD3, KC_NUMPAD3)}));
    EXPECT_EQ(config.GetConfigBytes(), stored);
    EXPECT_TRUE(std::equal(six.begin(), six.end(), config.GetSixKeyCodes().begin()));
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
    // Leading spaces are skipped and reading stops at the first character that is not a digit,
    // giving 9000.
    config.ApplyCommandToken(1, "  9000x");
    config.ApplyCommandToken(2, "1");
    // 258 is 256 + 2, so keeping one byte leaves 2.
    config.ApplyCommandToken(3, "258");
    config.ApplyCommandToken(4, "-BBX");  // not the record's
    EXPECT_EQ(config.GetServerAddress(), "login.example.net");
    EXPECT_EQ(config.GetServerPort(), 9000);
    EXPECT_EQ(config.GetMovieFlag(), 1);
    EXPECT_EQ(config.GetAreaNumber(), 2);  // the low 8 bits

    // An overlong address is cut to 1023 characters, not refused.
    config.ApplyCommandToken(0, std::string(5000, 'a'));
    EXPECT_EQ(config.GetServerAddress().size(), 1023u);
    // A number too large for the port's type stops at the maximum instead of wrapping round.
    config.ApplyCommandToken(1, "99999999999999");
    EXPECT_EQ(config.GetServerPort(), INT32_MAX);
    // The flag is 1 when the loop starts, so "2" has to turn it off actively. "01" counts as 1
    // because the number is compared, not the text.
    for (const char* movie : {"2", "", "x", "01"}) {
        config.ApplyCommandToken(2, movie);
        EXPECT_EQ(config.GetMovieFlag(), std::string(movie) == "01" ? 1 : 0) << movie;
    }
}

}  // namespace

// The festive activity comes from the settings until the server says it; anything but 0 to 3
// is none.
TEST_F(GameConfigTest, TheFestiveKindComesFromTheSettings) {
    // "12" shows that the whole number is judged, not its first digit, and "4" is the first value
    // past the range.
    const std::pair<const char*, uint8_t> cases[] = {{nullptr, 0}, {"2", 2}, {"3", 3},
                                                     {"4", 0},     {"x", 0}, {"12", 0}};
    for (const auto& [value, kind] : cases) {
        SCOPED_TRACE(value != nullptr ? value : "unset");
        CSettingsStore settings;
        settings.Load();
        settings.Set(CGameConfig::FESTIVE_KIND_SETTING, value != nullptr ? value : "0");
        // The config built next reads what was saved, so a failed save would make its check
        // meaningless; the test stops here instead.
        ASSERT_TRUE(settings.Save());
        const CGameConfig config;
        EXPECT_EQ(config.GetFestiveKind(), kind);
    }
}
