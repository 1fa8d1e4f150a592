// The server's option block (message 2042) and "config.dat" reach the settings record unchecked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "FuzzScratch.h"
#include "gamedata/GameConfig.h"

namespace fuzz_game_config {

namespace {

class CNullKeys : public IKeyBindingSink {
public:
    void SetBinding(int32_t, int32_t) override {}
    void ClearBindings() override {}
    void InstallMatDefaults() override {}
};

class CNullSound : public ISoundVolumeSink {
public:
    void SetBGMVolume(int32_t) override {}
    void SetSEVolume(int32_t) override {}
    void SetGameMusicVolume(int32_t) override {}
};

// Sinks and settings folder for the whole run; the settings record itself is made per input.
void SetUpOnce() {
    static const bool s_env = [] {
        // Never the real one.
        return setenv("XDG_CONFIG_HOME", FuzzScratchFolder("fuzz_game_config").c_str(), 1) == 0;
    }();
    (void)s_env;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    static CNullKeys  s_keys;
    static CNullSound s_sound;
    CGameConfig       config;
    config.SetKeyBindingSink(&s_keys);
    config.SetSoundVolumeSink(&s_sound);
    const std::span<const uint8_t> bytes(data, size);
    config.LoadConfigBytes(bytes);
    const ServerOptionsResult result = config.OnServerOptions(bytes);
    const auto                block  = config.BuildOptionBlock();
    // An applied block comes back as sent, apart from the reserved bytes and the local flag.
    if (result != ServerOptionsResult::Ignored) {
        for (size_t i = 0; i < block.size(); ++i) {
            const bool local = i == 25 || (i >= 26 && i < 32);
            if (!local && block[i] != data[4 + i]) {
                __builtin_trap();
            }
        }
    }
    config.ApplyKeyMap();
    config.ApplyDrumKeys();
    return 0;
}

}  // namespace fuzz_game_config
