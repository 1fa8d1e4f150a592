#include "ConfigSinks.h"

#include "sound/SoundMgr.h"
#include "system/InputMgrDInput.h"
#include "system/KeyBindings.h"

namespace {

CKeyBindings* Bindings() {
    return g_pInputMgr != nullptr ? g_pInputMgr->GetKeyBindings() : nullptr;
}

}  // namespace

void CKeyBindingSinkAdapter::SetBinding(int32_t physical, int32_t logical) {
    if (CKeyBindings* const bindings = Bindings()) {
        bindings->SetBinding(physical, logical);
    }
}

void CKeyBindingSinkAdapter::ClearBindings() {
    if (CKeyBindings* const bindings = Bindings()) {
        bindings->ClearBindings();
    }
}

void CKeyBindingSinkAdapter::InstallMatDefaults() {
    if (CKeyBindings* const bindings = Bindings()) {
        bindings->InstallMatDefaults();
    }
}

void CSoundVolumeSinkAdapter::SetBGMVolume(int32_t volume) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetBGMVolume(volume);
    }
}

void CSoundVolumeSinkAdapter::SetSEVolume(int32_t volume) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetSEVolume(volume);
    }
}

void CSoundVolumeSinkAdapter::SetGameMusicVolume(int32_t volume) {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->SetGameMusicVolume(volume);
    }
}

void ConnectConfigSinks(CGameConfig& config) {
    static CKeyBindingSinkAdapter  s_keys;
    static CSoundVolumeSinkAdapter s_sound;
    config.SetKeyBindingSink(&s_keys);
    config.SetSoundVolumeSink(&s_sound);
}
