#pragma once

// What the settings record drives: the key bindings of the input manager and the volumes of
// the sound manager. Both are found through their global pointers at each call, so the record
// (which lives longer than every manager) never holds a stale one; calls before the manager
// exists, or after it is gone, only leave the record's own values.

#include "gamedata/GameConfig.h"

class CKeyBindingSinkAdapter : public IKeyBindingSink {
public:
    void SetBinding(int32_t physical, int32_t logical) override;
    void ClearBindings() override;
    void InstallMatDefaults() override;
};

class CSoundVolumeSinkAdapter : public ISoundVolumeSink {
public:
    void SetBGMVolume(int32_t volume) override;
    void SetSEVolume(int32_t volume) override;
    void SetGameMusicVolume(int32_t volume) override;
};

// The process's two adapters, wired into a settings record.
void ConnectConfigSinks(CGameConfig& config);
