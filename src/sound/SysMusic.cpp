/*
 * Plays sounds on channel wrappers that callers get from CSysMusic, and rebuilds scrambled music
 * files into playable images. The file and memory entry points all end in the private Play, which
 * makes the sound and starts a fresh CAudioSource that the wrapper then owns. Decrypt hands back
 * bytes without playing them, so playback is a separate step through a memory entry point.
 */
#include "sound/SysMusic.h"

#include <algorithm>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundFile.h"

CSysMusic* g_pSysMusic = nullptr;

// ---- channel wrapper -------------------------------------------------------------------------

void CSoundChannel::SetVolume(int32_t volume) {
    // The range maps linearly to a gain of 0 to 1: 51 gives 0.2, and 300 is clamped to 255 and
    // gives 1.0.
    if (m_channel) {
        m_channel->SetGain(static_cast<float>(std::clamp(volume, 0, 255)) / 255.0f);
    }
}

void CSoundChannel::GetLength(uint32_t& seconds) const {
    seconds = m_sound ? m_sound->GetLengthMs() / 1000 : 0;
}

void CSoundChannel::GetLengthMs(uint32_t& ms) const {
    if (m_sound) {
        ms = m_sound->GetLengthMs();
    }
}

void CSoundChannel::GetPosition(uint32_t& seconds) const {
    if (m_channel) {
        seconds = m_channel->GetPositionMs() / 1000;
    }
}

void CSoundChannel::GetPositionMs(uint32_t& ms) const {
    if (m_channel) {
        ms = m_channel->GetPositionMs();
    }
}

bool CSoundChannel::IsPlaying() const {
    return m_channel && m_channel->IsPlaying();
}

void CSoundChannel::SetPositionMs(uint32_t ms) {
    if (m_channel) {
        m_channel->SetPositionMs(ms);
    }
}

void CSoundChannel::Pause() {
    if (!m_channel) {
        return;
    }
    m_channel->Pause();
    m_paused = true;
    m_state  = Paused;
}

void CSoundChannel::Resume() {
    if (!m_channel) {
        return;
    }
    m_channel->Resume();
    m_paused = false;
}

// A channel that ran to its end is kept (its position still reads) unless there is no sound.
void CSoundChannel::Stop() {
    if (m_channel && (m_channel->IsPlaying() || !m_sound)) {
        m_channel->Stop();
        m_channel.reset();
    }
    m_state = Stopped;
}

void CSoundChannel::Release() {
    if (!m_sound) {
        return;
    }
    // Stop looks at m_sound, so it runs before the reset; a channel that already finished stays
    // and can still report its position.
    Stop();
    m_sound.reset();
}

// ---- player ----------------------------------------------------------------------------------

CSysMusic::CSysMusic() {
    g_pSysMusic = this;
}

CSysMusic::~CSysMusic() {
    if (m_opened) {
        CAudioDevice::Close();
    }
    g_pSysMusic = nullptr;
}

int CSysMusic::Init() {
    if (!m_opened) {
        m_opened = CAudioDevice::Open();
    }
    return m_opened ? 1 : 0;
}

void CSysMusic::Update() {}

CSoundChannel* CSysMusic::NewChannel() {
    auto* const channel = new CSoundChannel;
    // The id is the live count before this channel joins it, so the first channel gets 0.
    channel->m_id       = static_cast<uint32_t>(m_liveChannels);
    ++m_liveChannels;
    return channel;
}

int CSysMusic::DeleteChannel(CSoundChannel* channel) {
    if (channel == nullptr) {
        return 0;
    }
    --m_liveChannels;
    channel->Release();
    delete channel;
    return 1;
}

// The channel must not be null; the callers check it. A loop of 0 or 1 builds a new sound, while
// any other value ignores make, bytes and name and replays the wrapper's sound with its stored
// loop mode.
void CSysMusic::Play(Make make, std::vector<uint8_t> bytes, const char* name,
                     CSoundChannel* channel, int loop, bool paused) {
    if (loop == 0 || loop == 1) {
        channel->m_soundLoop = loop == 1 ? AudioLoop::Forever : AudioLoop::Once;
        channel->m_sound = make == Make::Sample ? CAudioSound::CreateSample(std::move(bytes), name)
                                                : CAudioSound::CreateStream(std::move(bytes), name);
    }
    // The new source starts before it replaces the old one. If it fails, the old channel is
    // dropped too, so a wrapper holds a channel after this call only when this play began.
    auto source = std::make_unique<CAudioSource>();
    if (source->Play(channel->m_sound, channel->m_soundLoop, paused)) {
        channel->m_channel = std::move(source);
    } else {
        channel->m_channel.reset();
    }
}

void CSysMusic::PlaySampleFile(const std::string& name, CSoundChannel* channel, int loop,
                               bool paused) {
    PlayFile(Make::Sample, name, channel, loop, paused);
}

void CSysMusic::PlayFile(Make make, const std::string& name, CSoundChannel* channel, int loop,
                         bool paused) {
    if (channel == nullptr) {
        return;
    }
    std::optional<std::vector<uint8_t>> bytes;
    // The file is read only when a new sound is wanted. A failed read clears both sound and
    // channel, so a later PlayAgain cannot bring back the previous track.
    if ((loop == 0 || loop == 1) && !(bytes = ReadSoundFile(name))) {
        MRV_LOG_MISSING_FILE("sound file", name);  // the music player asks again and again
        channel->m_sound.reset();
        channel->m_channel.reset();
        return;
    }
    Play(make, bytes ? std::move(*bytes) : std::vector<uint8_t>{}, name.c_str(), channel, loop,
         paused);
}

void CSysMusic::PlaySampleMemory(std::span<const uint8_t> image, CSoundChannel* channel, int loop,
                                 bool paused) {
    if (channel == nullptr) {
        return;
    }
    Play(Make::Sample, std::vector<uint8_t>(image.begin(), image.end()), "sound in memory", channel,
         loop, paused);
}

void CSysMusic::PlayStreamFile(const std::string& name, CSoundChannel* channel, int loop,
                               bool paused) {
    PlayFile(Make::Stream, name, channel, loop, paused);
}

void CSysMusic::PlayStreamMemory(std::span<const uint8_t> image, CSoundChannel* channel, int loop,
                                 bool paused) {
    if (channel == nullptr) {
        return;
    }
    Play(Make::Stream, std::vector<uint8_t>(image.begin(), image.end()), "sound in memory", channel,
         loop, paused);
}

void CSysMusic::PlayAgain(CSoundChannel* channel) {
    if (channel == nullptr) {
        return;
    }
    // The -1 selects the replay path, so the Make value, empty bytes and null name go unused, and
    // a sample is replayed as a sample.
    Play(Make::Stream, {}, nullptr, channel, -1, false);
}

std::optional<std::vector<uint8_t>> CSysMusic::Decrypt(
    const std::string& name, const MusicKey& key,
    std::span<const uint8_t, MUSIC_LEADING_SIZE> leading) {
    // "song.ogg" becomes "song.vzm". The min keeps the unsigned subtraction from wrapping on names
    // shorter than four characters.
    const std::string file =
        name.substr(0, name.size() - std::min<size_t>(name.size(), 4)) + ".vzm";
    const std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(file);
    if (!bytes || bytes->size() < MUSIC_MIN_FILE_SIZE) {
        MRV_LOG_ERROR("%s: %s", Gbk("音乐文件错误").c_str(), file.c_str());
        return std::nullopt;
    }

    return UnscrambleMusicFile(*bytes, key, leading);
}

void CSysMusic::SetNowPlaying(int32_t kind, uint32_t nowMs) {
    m_bannerPending = true;
    m_announce      = true;
    m_currentKind   = kind;
    m_startTime     = nowMs;
}

std::optional<std::vector<uint8_t>> UnscrambleMusicFile(
    std::span<const uint8_t> file, const MusicKey& key,
    std::span<const uint8_t, MUSIC_LEADING_SIZE> leading) {
    // This has to come before the copy below, which steps over the first MUSIC_SKIPPED_SIZE bytes
    // without a check of its own.
    if (file.size() < MUSIC_MIN_FILE_SIZE) {
        return std::nullopt;
    }
    std::vector<uint8_t> image;
    image.reserve(MUSIC_LEADING_SIZE + file.size() - MUSIC_SKIPPED_SIZE + MUSIC_BLOCK_SIZE);
    image.insert(image.end(), leading.begin(), leading.end());
    image.insert(image.end(), file.begin() + MUSIC_SKIPPED_SIZE, file.end());

    // An image up to and including the span is padded with zero bytes to whole blocks and ciphered
    // entirely with MUSIC_OWN_KEY, not the caller's key. With a block of 8, for example, 21 bytes
    // would grow to 24.
    if (image.size() <= MUSIC_CIPHER_SPAN) {
        image.resize((image.size() + MUSIC_BLOCK_SIZE - 1) / MUSIC_BLOCK_SIZE * MUSIC_BLOCK_SIZE);
        MusicCipherApply(MUSIC_OWN_KEY, image);
    } else {
        // In a longer image the caller's key covers just the leading span; the bytes after it are
        // converted one by one, so no padding is needed.
        MusicCipherApply(key, std::span(image).first(MUSIC_CIPHER_SPAN));
        for (size_t i = MUSIC_CIPHER_SPAN; i < image.size(); ++i) {
            image[i] = MusicUnscrambleByte(image[i]);
        }
    }
    return image;
}
