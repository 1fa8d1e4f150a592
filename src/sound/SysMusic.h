#pragma once

// The music player: the process-wide owner of the sound output for everything that is not a
// chart's key sound (background music, songs, effects, the house player and room dialogs),
// always played on a channel wrapper (CSoundChannel) that the caller owns. It also rebuilds a
// playable Ogg image from a scrambled ".vzm" music file, in memory only, and keeps the small
// now-playing record of the background music that the states announce.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "sound/MusicCipher.h"

// One playing voice: the sound made for it and the channel of its last play.
class CSoundChannel {
public:
    enum State : int32_t { New = 0, Paused = 2, Stopped = 3 };

    void SetVolume(int32_t volume);             // 0..255
    void GetLength(uint32_t& seconds) const;    // 0 without a sound
    void GetLengthMs(uint32_t& ms) const;       // untouched without a sound
    void GetPosition(uint32_t& seconds) const;  // untouched without a channel
    void GetPositionMs(uint32_t& ms) const;     // untouched without a channel
    bool IsPlaying() const;
    void SetPositionMs(uint32_t ms);
    void Pause();
    void Resume();
    void Stop();
    void Release();  // stops and lets the sound go

    bool               HasChannel() const { return m_channel != nullptr; }
    bool               HasSound() const { return m_sound != nullptr; }
    int32_t            GetState() const { return m_state; }
    bool               IsPaused() const { return m_paused; }
    uint32_t           GetId() const { return m_id; }
    const CAudioSound* GetSound() const { return m_sound.get(); }

private:
    friend class CSysMusic;

    std::unique_ptr<CAudioSource>      m_channel;
    std::shared_ptr<const CAudioSound> m_sound;
    AudioLoop                          m_soundLoop = AudioLoop::Once;
    int32_t                            m_state     = New;
    bool                               m_paused    = false;
    uint32_t                           m_id        = 0;
};

class CSysMusic {
public:
    CSysMusic();
    ~CSysMusic();
    CSysMusic(const CSysMusic&)            = delete;
    CSysMusic& operator=(const CSysMusic&) = delete;

    int  Init();    // 1 when the output device opened; without one every play stays silent
    void Update();  // once a frame; streams refill on their own thread

    CSoundChannel* NewChannel();
    int            DeleteChannel(CSoundChannel* channel);

    // loop 0 plays once, 1 loops; any other value makes nothing and plays the wrapper's sound.
    void PlaySampleFile(const std::string& name, CSoundChannel* channel, int loop, bool paused);
    void PlaySampleMemory(std::span<const uint8_t> image, CSoundChannel* channel, int loop,
                          bool paused);
    void PlayStreamFile(const std::string& name, CSoundChannel* channel, int loop, bool paused);
    void PlayStreamMemory(std::span<const uint8_t> image, CSoundChannel* channel, int loop,
                          bool paused);
    void PlayAgain(CSoundChannel* channel);

    // The playable image of `name` with its last four characters replaced by ".vzm"; nullopt
    // (logged) when that file is missing or too short.
    std::optional<std::vector<uint8_t>> Decrypt(
        const std::string& name, const MusicKey& key,
        std::span<const uint8_t, MUSIC_LEADING_SIZE> leading);

    // Now playing: set whenever a background track starts.
    void     SetNowPlaying(int32_t kind, uint32_t nowMs);
    bool     IsBannerPending() const { return m_bannerPending; }
    void     ClearBannerPending() { m_bannerPending = false; }
    bool     IsAnnouncePending() const { return m_announce; }
    void     ClearAnnounce() { m_announce = false; }
    int32_t  GetCurrentKind() const { return m_currentKind; }
    uint32_t GetStartTime() const { return m_startTime; }
    int32_t  GetLiveChannelCount() const { return m_liveChannels; }

private:
    enum class Make { Sample, Stream };
    void PlayFile(Make make, const std::string& name, CSoundChannel* channel, int loop,
                  bool paused);
    void Play(Make make, std::vector<uint8_t> bytes, const char* name, CSoundChannel* channel,
              int loop, bool paused);

    bool     m_opened        = false;
    bool     m_bannerPending = false;
    bool     m_announce      = false;
    int32_t  m_currentKind   = 0;
    uint32_t m_startTime     = 0;
    int32_t  m_liveChannels  = 0;
};

extern CSysMusic* g_pSysMusic;

// The playable image of a music file's bytes; nullopt when the file is too short to be one.
std::optional<std::vector<uint8_t>> UnscrambleMusicFile(
    std::span<const uint8_t> file, const MusicKey& key,
    std::span<const uint8_t, MUSIC_LEADING_SIZE> leading);

// The track object that dialogs, play states, replays and actors hold.
class CMusicTrack {
public:
    CMusicTrack();
    ~CMusicTrack();
    CMusicTrack(const CMusicTrack&)            = delete;
    CMusicTrack& operator=(const CMusicTrack&) = delete;

    // wholeSample: an effect decoded whole at the effect volume; else music streamed at the
    // background-music volume.
    bool Play(const std::string& path, int loop, bool paused, bool wholeSample);
    // Music from a scrambled file; false (logged, silent) when the file is refused.
    bool PlayEncodedMusic(const std::string& path, const MusicKey& key,
                          std::span<const uint8_t, MUSIC_LEADING_SIZE> leading, int loop,
                          bool paused, bool wholeSample);
    void Start();  // plays a track that was started paused
    void Stop();
    bool IsPlaying() const;

    CSoundChannel* GetChannel() const { return m_channel; }

private:
    bool                 m_startedPaused = false;
    std::vector<uint8_t> m_image;
    CSoundChannel*       m_channel = nullptr;
};
