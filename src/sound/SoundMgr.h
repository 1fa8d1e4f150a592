#pragma once

// The one object through which the client makes sound: effects by table index, pet voices,
// background music, the song of a play with its position as the play clock, and the key sounds
// of a chart. Effects and music play on channel wrappers of the music player; key sounds on
// their own static buffers.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/AudioFormat.h"
#include "sound/SoundTables.h"
#include "system/KeySoundBuffer.h"
#include "system/KeySoundLanes.h"

class CSoundChannel;

constexpr int      EFFECT_RING_SIZE     = 10;
constexpr uint32_t KEY_SOUND_SLOTS      = 2000;
constexpr uint32_t BACKGROUND_BANK_BASE = 1000;  // key sounds of the background bank

class CSoundMgr {
public:
    CSoundMgr();
    virtual ~CSoundMgr();
    CSoundMgr(const CSoundMgr&)            = delete;
    CSoundMgr& operator=(const CSoundMgr&) = delete;

    // Set-up and volumes (0..255).
    void    Reset();
    bool    CreateOutput(int ignored, void* window);
    int     InitChannels();
    void    SetBGMVolume(int32_t volume);
    void    SetSEVolume(int32_t volume);         // effects and the key bank
    void    SetGameMusicVolume(int32_t volume);  // the song and the background bank
    int32_t GetBGMVolume() const { return m_bgmVolume; }
    int32_t GetSEVolume() const { return m_seVolume; }
    int32_t GetGameMusicVolume() const { return m_gameMusicVolume; }
    int32_t GetKeyBankVolume() const { return m_keyBankVolume; }
    int32_t GetBackgroundBankVolume() const { return m_backgroundBankVolume; }
    int32_t GetLastSELength() const { return m_lastSELength; }  // seconds

    // Effects. An index outside the table plays nothing and gives 0.
    int  PlaySE(int index, int ignored = 0, int loop = 0);
    int  PlayLoopSE(int index);
    int  StopSE(int mode);  // 0: the ring channel used last; 1: the ring and the loop channel
    int  StopLoopSE();
    int  PlayAmbientSE(int index);  // called repeatedly; starts the next ambient effect when due
    void PlayPetSE(int32_t petKind, int32_t variant);
    void PlayPetActionSE(int32_t action, int32_t petKind, int32_t variant);
    // A mount's chat-word sound (kinds 0-6: OTL, 抱, 悲伤, 倒, 高兴, 怒, 求爱) on the two mounts
    // that have voices, 1000122 (the MAONV files) and 1000123 (the GIRL files), the stage picking
    // the file; the same rows as the pet actions. Other mounts are silent.
    void PlayMountSE(int32_t kind, int32_t mountKind, uint8_t stage) {
        PlayPetActionSE(kind, mountKind, stage);
    }
    void PreloadItemEffects();
    void PreloadBubbleEffects();
    void PreloadEffects();
    void FreeEffects();

    // Background music.
    int  PlayBGM(int32_t kind, int loop);
    int  PlayBGMIfIdle(int32_t kind);  // 0 while music is stopped
    void PauseBGM(bool pause);
    int  StopBGM();
    void SetChangeTrack(bool change) { m_changeTrack = change; }
    void SetMusicStopped(bool stopped) { m_musicStopped = stopped; }
    bool IsMusicStopped() const { return m_musicStopped; }

    // The song of a play.
    int      LoadSong(const std::string& fileName);  // held paused at its start
    int      ResumeSong();
    int      StopSong();
    bool     IsSongPlaying() const { return m_songPlaying != 0; }
    uint32_t GetSongPositionMs() const;  // the play clock of the beat-battle mode
    uint32_t GetSongLengthMs() const;
    void     SetSongPositionMs(uint32_t ms);
    int32_t  GetSongRemaining() const;  // whole seconds

    // Key sounds of a chart: ids 0..999 the key bank, 1000..1999 the background bank.
    void FreeKeySounds();
    int  RegisterKeySound(uint32_t id, std::span<const uint8_t> pcm, const SPcmFormat& format);
    int  PlayKeySound(uint32_t id, int32_t volume, int32_t pan, int chartChannel);  // 0..16 each
    int  StopKeySound(uint32_t id, int chartChannel);
    void StopAllKeySounds();

    // The conversions of PlayKeySound, in hundredths of a decibel.
    static int32_t KeySoundPan(int32_t pan);
    static int32_t KeySoundVolume(int32_t volume, int32_t bankVolume);

    // Inspection for tests and the debug display.
    int                    GetRingIndex() const { return m_ringIndex; }
    CSoundChannel*         GetRingChannel(int i) const { return m_ring[static_cast<size_t>(i)]; }
    CSoundChannel*         GetLoopChannel() const { return m_loopChannel; }
    CSoundChannel*         GetBgmChannel() const { return m_bgmChannel; }
    CSoundChannel*         GetSongChannel() const { return m_songChannel; }
    const CKeySoundBuffer* GetKeySound(uint32_t id) const;
    const CKeySoundLanes&  GetKeySoundLanes() const { return m_lanes; }
    size_t                 GetEffectImageSize(int index) const;
    int32_t                GetLastRandomTrack() const { return m_lastRandomTrack; }

    // The random source of the track choices; the game's shared generator unless a test sets one.
    void SetRandomSource(std::function<uint32_t()> draw) { m_draw = std::move(draw); }
    // Hears the index of every effect in the table that PlaySE or PlayLoopSE starts, with or
    // without a device, so that a test can tell which sounds a screen made.
    void SetEffectListener(std::function<void(int)> heard) { m_effectHeard = std::move(heard); }

private:
    void PreloadGroup(int first, int last);
    void PlayEffectOn(CSoundChannel* channel, int index, int loop);
    void DeleteChannels();

    CKeySoundLanes                                                m_lanes;
    std::array<std::unique_ptr<CKeySoundBuffer>, KEY_SOUND_SLOTS> m_keySounds;
    mutable std::mutex                           m_keyLock;  // loading threads register key sounds
    int32_t                                      m_keyBankVolume        = 127;
    int32_t                                      m_backgroundBankVolume = 127;
    int32_t                                      m_bgmVolume            = 127;
    int32_t                                      m_seVolume             = 127;
    CSoundChannel*                               m_bgmChannel           = nullptr;
    std::array<CSoundChannel*, EFFECT_RING_SIZE> m_ring{};
    CSoundChannel*                               m_loopChannel     = nullptr;
    CSoundChannel*                               m_songChannel     = nullptr;
    int32_t                                      m_gameMusicVolume = 127;
    int32_t                                      m_ringIndex       = -1;
    uint32_t                                     m_ambientStart    = 0;
    int32_t                                      m_ambientWait     = 0;
    int32_t                                      m_lastSELength    = 0;
    int32_t                                      m_songPlaying     = 0;
    int32_t                                      m_lastRandomTrack = 0;
    uint32_t                                     m_bgmStart        = 0;
    bool                                         m_changeTrack     = false;
    bool                                         m_musicStopped    = true;
    std::unique_ptr<CDSoundOutput>               m_output;
    std::array<std::vector<uint8_t>, SOUND_EFFECT_COUNT> m_effectImages;
    std::function<uint32_t()>                            m_draw;
    std::function<void(int)>                             m_effectHeard;
};

extern CSoundMgr* g_pSoundMgr;
