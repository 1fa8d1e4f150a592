/*
 * Forwards the note engine's playback calls and a key-sound bank's registrations to the sound
 * manager, which both adapters hold by reference, so it must outlive them.
 */
#include "NoteSoundOutput.h"

#include "sound/SoundMgr.h"

void CNoteSoundMgrOutput::PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int channel) {
    m_sound.PlayKeySound(id, volume, pan, channel);
}

void CNoteSoundMgrOutput::StopKeySound(uint32_t id, int channel) {
    m_sound.StopKeySound(id, channel);
}

void CNoteSoundMgrOutput::StopAllKeySounds() {
    m_sound.StopAllKeySounds();
}

void CNoteSoundMgrOutput::PlayEffect(int index) {
    m_sound.PlaySE(index);
}

void CNoteSoundMgrOutput::StopSong() {
    m_sound.StopSong();
}

void CNoteSoundMgrKeySink::ReleaseKeySounds() {
    m_sound.FreeKeySounds();
}

bool CNoteSoundMgrKeySink::RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                                            const SWaveFormatEx& format) {
    // The manager's result is reduced to a flag: any non-zero value counts as registered.
    return m_sound.RegisterKeySound(id, pcm, format) != 0;
}
