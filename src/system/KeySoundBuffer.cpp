/*
 * Each buffer pairs decoded sample data with one voice, made ready in `Create` so that a hit only
 * has to restart it. The output must be created first and merely keeps the audio device open;
 * after that, volume and pan go to the voice only when they change.
 */
#include "system/KeySoundBuffer.h"

KeySoundResult CDSoundOutput::Create() {
    if (m_created) {
        return KeySoundResult::Ok;
    }
    if (!CAudioDevice::Open()) {
        return KeySoundResult::Failed;
    }
    m_created = true;
    return KeySoundResult::Ok;
}

// The flag pairs each successful open with one close, so the destructor may follow an explicit
// `Release`.
void CDSoundOutput::Release() {
    if (m_created) {
        m_created = false;
        CAudioDevice::Close();
    }
}

KeySoundResult CKeySoundBuffer::Create(const CDSoundOutput* output, std::span<const uint8_t> pcm,
                                       const SPcmFormat& format) {
    if (output == nullptr || !output->IsCreated() || pcm.empty()) {
        return KeySoundResult::InvalidArg;
    }
    if (format.formatTag != WAVE_FORMAT_PCM) {
        return KeySoundResult::NotImplemented;
    }
    // The arguments are checked by now, so a refused call leaves the earlier sound usable. From
    // here on a failure leaves no voice, and `Play` and `Stop` answer NotInitialized.
    m_voice.reset();
    m_sound = CAudioSound::CreatePcm(format, pcm);
    if (!m_sound) {
        return KeySoundResult::Failed;
    }
    m_voice = std::make_unique<CAudioSource>();
    if (!m_voice->Play(m_sound, AudioLoop::Once, true)) {  // binds the buffer, holds it ready
        m_voice.reset();
        m_sound.reset();
        return KeySoundResult::Failed;
    }
    m_voice->Stop();
    m_format = format;
    return KeySoundResult::Ok;
}

void CKeySoundBuffer::SetVolume(int32_t hundredthsDb) {
    // Setting -600 twice in a row reaches the voice, and the counter, once.
    if (m_voice && hundredthsDb != m_volume) {
        m_voice->SetGain(GainFromHundredthsDb(hundredthsDb));
        ++m_parameterSets;
    }
    m_volume = hundredthsDb;
}

void CKeySoundBuffer::SetPan(int32_t hundredthsDb) {
    if (m_voice && hundredthsDb != m_pan) {
        m_voice->SetPan(PanGainsFromHundredthsDb(hundredthsDb));
        ++m_parameterSets;
    }
    m_pan = hundredthsDb;
}

bool CKeySoundBuffer::IsPlaying() const {
    return m_voice && m_voice->IsPlaying();
}

KeySoundResult CKeySoundBuffer::Stop() {
    if (!m_voice) {
        return KeySoundResult::NotInitialized;
    }
    if (m_voice->IsPlaying()) {
        m_voice->Stop();
    }
    return KeySoundResult::Ok;
}

KeySoundResult CKeySoundBuffer::Play() {
    if (!m_voice) {
        return KeySoundResult::NotInitialized;
    }
    return m_voice->Play(m_sound, AudioLoop::Once, false) ? KeySoundResult::Ok
                                                          : KeySoundResult::Failed;
}
