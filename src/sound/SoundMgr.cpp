/*
 * Turns effect indexes, music kinds, song names and key sound ids into playing sound. Effects,
 * background music and the song run on channels from g_pSysMusic, which InitChannels must create
 * first; without them the play calls still return but nothing is heard. Key sounds take another
 * path: they are buffers made on m_output, so CreateOutput comes before RegisterKeySound, and
 * m_keyLock guards their slots and lanes. Volumes are kept as members and applied when a sound
 * starts, while a new background music volume also reaches its channel at once.
 */
#include "sound/SoundMgr.h"

#include <algorithm>
#include <cmath>

#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "sound/SoundFile.h"
#include "sound/SysMusic.h"

CSoundMgr* g_pSoundMgr = nullptr;

namespace {

constexpr int ITEM_EFFECTS_FIRST   = 216;
constexpr int ITEM_EFFECTS_LAST    = 227;
constexpr int BUBBLE_EFFECTS_FIRST = 264;
constexpr int BUBBLE_EFFECTS_LAST  = 268;
constexpr int PLAY_EFFECTS_FIRST   = 272;
constexpr int PLAY_EFFECTS_LAST    = 281;

// Gives 0 when there is no channel or when GetLength leaves the value alone, so callers can use
// the result without a check.
uint32_t LengthSeconds(const CSoundChannel* channel) {
    uint32_t seconds = 0;
    if (channel != nullptr) {
        channel->GetLength(seconds);
    }
    return seconds;
}

void ReleaseSound(CSoundChannel* channel) {
    if (channel != nullptr) {
        channel->Release();
    }
}

void SetChannelVolume(CSoundChannel* channel, int32_t volume) {
    if (channel != nullptr) {
        channel->SetVolume(volume);
    }
}

}  // namespace

CSoundMgr::CSoundMgr() : m_draw([] { return GetMtRandom().Next(); }) {
    g_pSoundMgr    = this;
    m_ambientStart = ClockNowMs();
    // The shift keeps the top 15 bits of the draw, and the remainder makes a first wait of 0 to 19
    // seconds. A shifted draw of 47, for example, gives 7.
    m_ambientWait  = static_cast<int32_t>((m_draw() >> 17) % 20);
    Reset();
}

CSoundMgr::~CSoundMgr() {
    DeleteChannels();
    // Key sound buffers were created on m_output, so they are freed before it is released.
    FreeKeySounds();
    if (m_output) {
        m_output->Release();
        m_output.reset();
    }
    FreeEffects();
    g_pSoundMgr = nullptr;
}

// Frees the ring and the three single channels, through the music player while it exists and
// directly otherwise. The pointers are cleared afterwards, so a second call, as from InitChannels
// and later the destructor, finds nothing to delete twice.
void CSoundMgr::DeleteChannels() {
    std::vector<CSoundChannel*> channels = {m_bgmChannel, m_loopChannel, m_songChannel};
    channels.insert(channels.end(), m_ring.begin(), m_ring.end());
    for (CSoundChannel* const channel : channels) {
        if (channel == nullptr) {
            continue;
        }
        if (g_pSysMusic != nullptr) {
            g_pSysMusic->DeleteChannel(channel);
        } else {
            channel->Release();
            delete channel;
        }
    }
    m_bgmChannel  = nullptr;
    m_loopChannel = nullptr;
    m_songChannel = nullptr;
    m_ring.fill(nullptr);
}

// Drops the key sounds and their output and marks the music as stopped, but leaves channels,
// volumes and preloaded effects alone. CreateOutput has to run again before new key sounds can be
// registered on an output.
void CSoundMgr::Reset() {
    m_lastRandomTrack = 0;
    m_bgmStart        = ClockNowMs();
    m_changeTrack     = false;
    m_musicStopped    = true;
    FreeKeySounds();
    if (m_output) {
        m_output->Release();
        m_output.reset();
    }
}

bool CSoundMgr::CreateOutput(int /*ignored*/, void* /*window*/) {
    // An output that already exists is kept, and Create is called on it again.
    if (!m_output) {
        m_output = std::make_unique<CDSoundOutput>();
    }
    return m_output->Create() == KeySoundResult::Ok;
}

int CSoundMgr::InitChannels() {
    m_bgmVolume       = 127;
    m_seVolume        = 127;
    m_keyBankVolume   = 127;
    m_gameMusicVolume = 127;
    if (g_pSysMusic == nullptr) {
        MRV_LOG_ERROR("the sound manager needs the music player for its channels");
        return 0;
    }
    // The old channels go first, so that calling this again does not leak them.
    DeleteChannels();
    for (CSoundChannel*& channel : m_ring) {
        channel = g_pSysMusic->NewChannel();
    }
    m_loopChannel = g_pSysMusic->NewChannel();
    m_bgmChannel  = g_pSysMusic->NewChannel();
    m_songChannel = g_pSysMusic->NewChannel();
    return 0;
}

void CSoundMgr::SetBGMVolume(int32_t volume) {
    m_bgmVolume = volume;
    SetChannelVolume(m_bgmChannel, volume);
}

// Only stores the level: a running effect keeps its volume, and the next PlaySE, PlayLoopSE or key
// bank sound picks up the new one.
void CSoundMgr::SetSEVolume(int32_t volume) {
    m_seVolume      = volume;
    m_keyBankVolume = volume;
}

void CSoundMgr::SetGameMusicVolume(int32_t volume) {
    m_gameMusicVolume      = volume;
    m_backgroundBankVolume = volume;
}

// ---- effects ---------------------------------------------------------------------------------

// Effects are decoded whole into static buffers, from the preloaded image when there is one.
void CSoundMgr::PlayEffectOn(CSoundChannel* channel, int index, int loop) {
    if (g_pSysMusic == nullptr || channel == nullptr) {
        return;
    }
    const std::vector<uint8_t>& image = m_effectImages[static_cast<size_t>(index)];
    if (!image.empty()) {
        g_pSysMusic->PlaySampleMemory(image, channel, loop, false);
    } else {
        g_pSysMusic->PlaySampleFile(GetSoundEffectFile(index), channel, loop, false);
    }
}

int CSoundMgr::PlaySE(int index, int /*ignored*/, int loop) {
    if (GetSoundEffectFile(index) == nullptr) {
        MRV_LOG_WARNING("sound effect %d is not in the table", index);
        return 0;
    }
    // The listener is told before any channel is touched, so it hears the effect even when there
    // is no device.
    if (m_effectHeard) {
        m_effectHeard(index);
    }
    m_lastSELength               = 0;
    // The ring index starts at -1, so the first effect uses channel 0; after channel 9 it wraps to
    // 0. The eleventh effect therefore cuts off the first if that is still sounding, and up to ten
    // effects can overlap.
    m_ringIndex                  = m_ringIndex + 1 >= EFFECT_RING_SIZE ? 0 : m_ringIndex + 1;
    CSoundChannel* const channel = m_ring[static_cast<size_t>(m_ringIndex)];
    ReleaseSound(channel);
    PlayEffectOn(channel, index, loop);
    SetChannelVolume(channel, m_seVolume);
    m_lastSELength = static_cast<int32_t>(LengthSeconds(channel));
    return 1;
}

int CSoundMgr::PlayLoopSE(int index) {
    if (GetSoundEffectFile(index) == nullptr) {
        MRV_LOG_WARNING("sound effect %d is not in the table", index);
        return 0;
    }
    if (m_effectHeard) {
        m_effectHeard(index);
    }
    // There is one loop channel, shared with PlayAmbientSE, so a new loop replaces whatever was on
    // it.
    ReleaseSound(m_loopChannel);
    PlayEffectOn(m_loopChannel, index, 1);
    SetChannelVolume(m_loopChannel, m_seVolume);
    return 1;
}

int CSoundMgr::StopSE(int mode) {
    if (mode == 0) {
        // The index is still -1 until the first PlaySE, when there is no last channel to stop.
        if (m_ringIndex >= 0 && m_ring[static_cast<size_t>(m_ringIndex)] != nullptr) {
            m_ring[static_cast<size_t>(m_ringIndex)]->Stop();
        }
    } else if (mode == 1) {
        for (CSoundChannel* const channel : m_ring) {
            if (channel != nullptr) {
                channel->Stop();
            }
        }
        StopLoopSE();
    }
    return 1;
}

int CSoundMgr::StopLoopSE() {
    if (m_loopChannel != nullptr) {
        m_loopChannel->Stop();
    }
    return 1;
}

// Meant to be called again and again: it does nothing until the wait has passed, then starts the
// effect and draws the next wait. The effect comes from its file even if an image is preloaded.
int CSoundMgr::PlayAmbientSE(int index) {
    if (GetSoundEffectFile(index) == nullptr || m_loopChannel == nullptr ||
        g_pSysMusic == nullptr) {
        return 1;
    }
    const uint32_t now     = ClockNowMs();
    const int64_t  elapsed = ClockElapsed(m_ambientStart, now) / 1000;
    // Whole seconds are compared and must exceed the wait: with a wait of 5, 5999 ms counts as 5
    // and is too early, while 6000 ms starts the effect. A paused loop channel is left alone.
    if (elapsed > m_ambientWait &&
        (m_loopChannel->IsPlaying() || m_loopChannel->GetState() != CSoundChannel::Paused)) {
        m_loopChannel->Release();
        g_pSysMusic->PlaySampleFile(GetSoundEffectFile(index), m_loopChannel, 0, false);
        m_ambientStart = now;
        // The next wait is the effect's own length plus a gap of 0 to 29 seconds, counted from the
        // start of this effect. A length of 12 and a gap of 7 give 19.
        m_ambientWait  = static_cast<int32_t>(LengthSeconds(m_loopChannel) + (m_draw() >> 17) % 30);
        m_loopChannel->SetVolume(m_seVolume);
    }
    return 1;
}

void CSoundMgr::PlayPetSE(int32_t petKind, int32_t variant) {
    PlaySE(PetVoiceEffect(petKind, variant), 1, 0);
}

void CSoundMgr::PlayPetActionSE(int32_t action, int32_t petKind, int32_t variant) {
    // A mount or pet without action sounds gives nullopt and stays silent.
    if (const std::optional<int> effect = PetActionEffect(action, petKind, variant)) {
        PlaySE(*effect, 1, 0);
    }
}

// Loads the images first to last, both ends included, and both must be table indexes because the
// file name is used unchecked. The old image is dropped first, so a file that cannot be read
// leaves an empty image and PlayEffectOn goes back to the file.
void CSoundMgr::PreloadGroup(int first, int last) {
    for (int i = first; i <= last; ++i) {
        std::vector<uint8_t>& image = m_effectImages[static_cast<size_t>(i)];
        image.clear();
        image.shrink_to_fit();
        if (std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(GetSoundEffectFile(i))) {
            image = std::move(*bytes);
        }
    }
}

void CSoundMgr::PreloadItemEffects() {
    PreloadGroup(ITEM_EFFECTS_FIRST, ITEM_EFFECTS_LAST);
}
void CSoundMgr::PreloadBubbleEffects() {
    PreloadGroup(BUBBLE_EFFECTS_FIRST, BUBBLE_EFFECTS_LAST);
}
void CSoundMgr::PreloadEffects() {
    PreloadGroup(PLAY_EFFECTS_FIRST, PLAY_EFFECTS_LAST);
}

void CSoundMgr::FreeEffects() {
    for (std::vector<uint8_t>& image : m_effectImages) {
        image.clear();
        image.shrink_to_fit();
    }
}

size_t CSoundMgr::GetEffectImageSize(int index) const {
    return index >= 0 && index < SOUND_EFFECT_COUNT
               ? m_effectImages[static_cast<size_t>(index)].size()
               : 0;
}

// ---- background music ------------------------------------------------------------------------

int CSoundMgr::PlayBGM(int32_t kind, int loop) {
    // The current music is released before the kind is looked up, so a kind without a track leaves
    // silence.
    ReleaseSound(m_bgmChannel);
    const std::optional<int> track = MapBgmKind(kind, m_draw);
    if (!track) {
        MRV_LOG_WARNING("background music kind %d names no track", kind);
        return 1;
    }
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->PlayStreamFile(GetBgmFile(*track), m_bgmChannel, loop, false);
        g_pSysMusic->SetNowPlaying(*track, ClockNowMs());
    }
    SetChannelVolume(m_bgmChannel, m_bgmVolume);
    return 1;
}

// Keeps background music going when called repeatedly. It leaves a playing track alone unless a
// change was requested, and otherwise picks a new one. Tracks start without looping, so the end of
// one lets the next call choose another.
int CSoundMgr::PlayBGMIfIdle(int32_t kind) {
    if (m_musicStopped) {
        return 0;
    }
    if (m_bgmChannel != nullptr && m_bgmChannel->IsPlaying() && !m_changeTrack) {
        return 1;
    }
    ReleaseSound(m_bgmChannel);
    // A random kind never repeats the track it picked last.
    std::optional<int> track = MapBgmKind(kind, m_draw);
    if (track && *track >= BGM_RANDOM_FIRST) {
        while (*track == m_lastRandomTrack) {
            track = MapBgmKind(kind, m_draw);
        }
        m_lastRandomTrack = *track;
    }
    if (!track) {
        MRV_LOG_WARNING("background music kind %d names no track", kind);
        // The change request is still set on this path, because m_changeTrack is cleared only once
        // a track was chosen.
        return 1;
    }
    const uint32_t now = ClockNowMs();
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->PlayStreamFile(GetBgmFile(*track), m_bgmChannel, 0, false);
    }
    SetChannelVolume(m_bgmChannel, m_bgmVolume);
    m_bgmStart    = now;
    m_ambientWait = static_cast<int32_t>(LengthSeconds(m_bgmChannel));
    m_changeTrack = false;
    if (g_pSysMusic != nullptr) {
        g_pSysMusic->SetNowPlaying(*track, now);
    }
    return 1;
}

void CSoundMgr::PauseBGM(bool pause) {
    if (m_bgmChannel != nullptr) {
        if (pause) {
            m_bgmChannel->Pause();
        } else {
            m_bgmChannel->Resume();
        }
    }
    // The flag follows the request even without a channel. While it is set, PlayBGMIfIdle refuses
    // to start music; resuming clears it.
    m_musicStopped = pause;
}

int CSoundMgr::StopBGM() {
    if (m_bgmChannel != nullptr) {
        m_bgmChannel->Stop();
    }
    m_musicStopped = true;
    return 1;
}

// ---- song ------------------------------------------------------------------------------------

int CSoundMgr::LoadSong(const std::string& fileName) {
    ReleaseSound(m_songChannel);
    if (g_pSysMusic != nullptr) {
        // Started paused, so loading can be done ahead of time and ResumeSong begins the play.
        g_pSysMusic->PlayStreamFile(fileName, m_songChannel, 0, true);
    }
    SetChannelVolume(m_songChannel, m_gameMusicVolume);
    return 1;
}

int CSoundMgr::ResumeSong() {
    // This flag records the last ResumeSong or StopSong call, not the state of the channel: a song
    // that runs to its end leaves it at 1.
    m_songPlaying = 1;
    if (m_songChannel != nullptr) {
        m_songChannel->Resume();
    }
    return 1;
}

int CSoundMgr::StopSong() {
    if (m_songChannel != nullptr) {
        m_songChannel->Stop();
    }
    m_songPlaying = 0;
    return 1;
}

uint32_t CSoundMgr::GetSongPositionMs() const {
    uint32_t ms = 0;
    if (m_songChannel != nullptr) {
        m_songChannel->GetPositionMs(ms);
    }
    return ms;
}

uint32_t CSoundMgr::GetSongLengthMs() const {
    uint32_t ms = 0;
    if (m_songChannel != nullptr) {
        m_songChannel->GetLengthMs(ms);
    }
    return ms;
}

void CSoundMgr::SetSongPositionMs(uint32_t ms) {
    if (m_songChannel != nullptr) {
        m_songChannel->SetPositionMs(ms);
    }
}

int32_t CSoundMgr::GetSongRemaining() const {
    // Both times are cut to whole seconds before the subtraction: a length of 90500 ms and a
    // position of 89900 ms give 90 - 89 = 1. The signed casts let a position past the end give a
    // negative number instead of wrapping.
    return static_cast<int32_t>(GetSongLengthMs() / 1000) -
           static_cast<int32_t>(GetSongPositionMs() / 1000);
}

// ---- key sounds ------------------------------------------------------------------------------

int32_t CSoundMgr::KeySoundPan(int32_t pan) {
    // Pan 8 is the centre: 100 - 8 * 12.5 is 0. Pan 0 gives -3000 and pan 16 gives 3000, so the
    // clamp matters only for values well outside 0..16.
    const double value = std::floor((100.0 - pan * 12.5) * -30.0);
    return static_cast<int32_t>(std::clamp(value, -10000.0, 10000.0));
}

int32_t CSoundMgr::KeySoundVolume(int32_t volume, int32_t bankVolume) {
    // Volume 16 with a bank volume of 127 gives 100 - 49.80 = 50.20, times -30 and rounded down:
    // -1506. Volume 0 gives -3000. The upper clamp at 0 keeps large inputs from asking for
    // amplification.
    const double value = std::floor((100.0 - volume * bankVolume * 0.024509803921568627) * -30.0);
    return static_cast<int32_t>(std::clamp(value, -10000.0, 0.0));
}

void CSoundMgr::FreeKeySounds() {
    const std::lock_guard guard(m_keyLock);
    // The lanes hold plain pointers to the buffers, so they are emptied before the buffers are
    // destroyed.
    m_lanes.Clear();
    for (std::unique_ptr<CKeySoundBuffer>& slot : m_keySounds) {
        slot.reset();
    }
}

int CSoundMgr::RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm,
                                const SPcmFormat& format) {
    // Only the low 16 bits choose the slot, so id 65541 lands in slot 5. PlayKeySound and
    // StopKeySound take the id without this mask and need the slot number itself.
    const uint32_t slot = id & 0xFFFF;
    if (slot >= KEY_SOUND_SLOTS) {
        MRV_LOG_WARNING("key sound %u is outside the %u slots", id, KEY_SOUND_SLOTS);
        return 0;
    }
    const std::lock_guard             guard(m_keyLock);
    std::unique_ptr<CKeySoundBuffer>& buffer = m_keySounds[slot];
    if (!buffer) {
        buffer = std::make_unique<CKeySoundBuffer>();
    }
    if (buffer->Create(m_output.get(), pcm, format) != KeySoundResult::Ok) {
        // After a failed Create the buffer is destroyed, so each lane that still points to it is
        // cleared first. On success the same buffer object stays in its slot and existing lane
        // pointers remain valid.
        for (int lane = 0; lane < KEY_SOUND_LANES; ++lane) {
            if (m_lanes.GetLane(lane) == buffer.get()) {
                m_lanes.SetLane(nullptr, lane);
            }
        }
        buffer.reset();
        return 0;
    }
    return 1;
}

int CSoundMgr::PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int chartChannel) {
    if (id >= KEY_SOUND_SLOTS) {
        return 0;
    }
    const std::lock_guard  guard(m_keyLock);
    CKeySoundBuffer* const buffer = m_keySounds[id].get();
    if (buffer == nullptr) {
        return 0;
    }
    // Each slot has one buffer, so a sound cannot overlap itself; a running one is stopped before
    // the new play.
    if (buffer->IsPlaying()) {
        buffer->Stop();
    }
    // Id 999 still takes the key bank volume, and id 1000 is the first to take the background one.
    const int32_t bankVolume = id < BACKGROUND_BANK_BASE ? m_keyBankVolume : m_backgroundBankVolume;
    buffer->SetPan(KeySoundPan(pan));
    buffer->SetVolume(KeySoundVolume(volume, bankVolume));
    buffer->Play();
    // The lane remembers which buffer it played last; a channel outside the lanes still plays but
    // is not recorded.
    if (chartChannel >= 0 && chartChannel < KEY_SOUND_LANES) {
        m_lanes.SetLane(buffer, chartChannel);
    }
    return 1;
}

int CSoundMgr::StopKeySound(uint32_t id, int chartChannel) {
    if (id >= KEY_SOUND_SLOTS) {
        return 0;
    }
    const std::lock_guard  guard(m_keyLock);
    CKeySoundBuffer* const buffer = m_keySounds[id].get();
    // A sound that has already ended gives 0 and leaves the lane's record as it is.
    if (buffer == nullptr || !buffer->IsPlaying()) {
        return 0;
    }
    if (chartChannel >= 0 && chartChannel < KEY_SOUND_LANES) {
        m_lanes.SetLane(nullptr, chartChannel);
    }
    buffer->Stop();
    return 1;
}

void CSoundMgr::StopAllKeySounds() {
    const std::lock_guard guard(m_keyLock);
    for (const std::unique_ptr<CKeySoundBuffer>& buffer : m_keySounds) {
        if (buffer && buffer->IsPlaying()) {
            buffer->Stop();
        }
    }
}

const CKeySoundBuffer* CSoundMgr::GetKeySound(uint32_t id) const {
    if (id >= KEY_SOUND_SLOTS) {
        return nullptr;
    }
    // The lock covers the lookup alone. The returned pointer stays valid until FreeKeySounds runs
    // or registering the same slot again fails.
    const std::lock_guard guard(m_keyLock);
    return m_keySounds[id].get();
}
