/*
 * Plays one sound at a time on a channel that the track gets from g_pSysMusic when built and gives
 * back when destroyed. Each play call first releases what the channel held, then starts a sample,
 * a stream or a decrypted image and sets the volume. Without a channel or a music player, playing
 * does nothing and still reports success.
 */
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

namespace {

int32_t EffectVolume() {
    return g_pSoundMgr != nullptr ? g_pSoundMgr->GetSEVolume() : 127;
}
int32_t MusicVolume() {
    return g_pSoundMgr != nullptr ? g_pSoundMgr->GetBGMVolume() : 127;
}

}  // namespace

CMusicTrack::CMusicTrack() {
    if (g_pSysMusic != nullptr) {
        m_channel = g_pSysMusic->NewChannel();
    }
}

CMusicTrack::~CMusicTrack() {
    Stop();
    if (g_pSysMusic != nullptr) {
        // If the music player is already gone, the track frees the channel itself.
        g_pSysMusic->DeleteChannel(m_channel);
    } else if (m_channel != nullptr) {
        m_channel->Release();
        delete m_channel;
    }
}

bool CMusicTrack::Play(const std::string& path, int loop, bool paused, bool wholeSample) {
    if (m_channel == nullptr || g_pSysMusic == nullptr) {
        return true;
    }
    m_channel->Release();
    if (wholeSample) {
        g_pSysMusic->PlaySampleFile(path, m_channel, loop, paused);
        m_channel->SetVolume(EffectVolume());
    } else {
        g_pSysMusic->PlayStreamFile(path, m_channel, loop, paused);
        m_channel->SetVolume(MusicVolume());
    }
    m_startedPaused = paused;
    return true;
}

bool CMusicTrack::PlayEncodedMusic(const std::string& path, const MusicKey& key,
                                   std::span<const uint8_t, MUSIC_LEADING_SIZE> leading, int loop,
                                   bool paused, bool wholeSample) {
    if (m_channel == nullptr || g_pSysMusic == nullptr) {
        return true;
    }
    m_channel->Release();
    m_startedPaused = paused;
    if (wholeSample) {
        g_pSysMusic->PlaySampleFile(path, m_channel, loop, paused);
        m_channel->SetVolume(EffectVolume());
        return true;
    }
    // The old sound may have been started from m_image, so the channel is released before this
    // buffer is emptied.
    m_image.clear();
    std::optional<std::vector<uint8_t>> image = g_pSysMusic->Decrypt(path, key, leading);
    if (!image) {
        return false;
    }
    m_image = std::move(*image);
    g_pSysMusic->PlayStreamMemory(m_image, m_channel, loop, paused);
    // A failed start shows as a channel without a sound, so this is checked before the volume is
    // set.
    if (!m_channel->HasSound()) {
        MRV_LOG_ERROR("music %s could not be played", path.c_str());
        return false;
    }
    m_channel->SetVolume(MusicVolume());
    return true;
}

// Acts on a track whose last play call asked for a paused start; otherwise it does nothing.
void CMusicTrack::Start() {
    if (m_startedPaused && m_channel != nullptr && g_pSysMusic != nullptr) {
        g_pSysMusic->PlayAgain(m_channel);
        m_channel->SetVolume(EffectVolume());
    }
}

void CMusicTrack::Stop() {
    if (m_channel != nullptr) {
        m_channel->Stop();
    }
}

bool CMusicTrack::IsPlaying() const {
    return m_channel != nullptr && m_channel->IsPlaying();
}
