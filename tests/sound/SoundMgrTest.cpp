/*
 * Plays effects and background music through the sound manager and checks the tables that turn
 * game numbers into sounds. The two fixtures fill a fresh installation folder with generated
 * files, so a test knows the length of what it plays and which files are absent or broken.
 * Playback runs in real time, which makes the lengths matter: a check that a sound is still
 * playing has to come before its end. The mapping tests need no device, and one test decodes the
 * sample installation from its own folder.
 */
#include "MusicPack.h"
#include "SoundFixture.h"
#include "TestPaths.h"
#include "platform/AudioDecoder.h"
#include "platform/Clock.h"
#include "platform/LogMgr.h"
#include "sound/SoundFile.h"

namespace {

// Mono, 16 bits, at the default rate of 44100: 22050 frames last 500 ms.
std::vector<uint8_t> EffectWav(uint32_t frames) {
    return MakeWav(MakePcmFormat(1, 16), MakeTonePcm(frames, 1));
}

}  // namespace

// Ten effects of equal length go round the ring once, and effect 10 is longer so that it can be
// told from the one it replaces. Numbers without a file here, such as 100 and 274, serve as the
// missing ones.
class SoundEffects : public CSoundFixture {
protected:
    void SetUp() override {
        CSoundFixture::SetUp();
        for (int i = 0; i < 10; ++i) {
            WriteGameFile(m_install.Path(), GetSoundEffectFile(i), EffectWav(22050));
        }
        // 33075 frames at 44100 are 750 ms.
        WriteGameFile(m_install.Path(), GetSoundEffectFile(10), EffectWav(33075));
        WriteGameFile(m_install.Path(), GetSoundEffectFile(272), EffectWav(22050));
        // Spelled in another letter case on disk than in the table.
        WriteGameFile(m_install.Path(), "SE\\se_0012.WAV", EffectWav(22050));
        // Present on disk but cut off after five bytes, so opening it succeeds and parsing it
        // cannot.
        WriteGameFile(m_install.Path(), GetSoundEffectFile(273), {'R', 'I', 'F', 'F', 0});
    }
};

TEST_F(SoundEffects, TheEleventhEffectReusesChannelZero) {
    EXPECT_EQ(m_mgr->GetRingIndex(), -1);
    EXPECT_EQ(m_mgr->StopSE(0), 1);  // nothing played yet: nothing to stop
    // The ring index starts at -1 and moves on by one before each effect, so effect i lands on
    // channel i.
    for (int i = 0; i < EFFECT_RING_SIZE; ++i) {
        EXPECT_EQ(m_mgr->PlaySE(i), 1);
        EXPECT_EQ(m_mgr->GetRingIndex(), i);
        EXPECT_TRUE(m_mgr->GetRingChannel(i)->IsPlaying()) << i;
    }
    // The length tells which effect a channel holds: 500 ms is effect 0, and 750 ms further down
    // is effect 10 in its place.
    uint32_t length = 0;
    m_mgr->GetRingChannel(0)->GetLengthMs(length);
    EXPECT_EQ(length, 500u);
    EXPECT_EQ(m_mgr->PlaySE(10), 1);
    EXPECT_EQ(m_mgr->GetRingIndex(), 0);
    m_mgr->GetRingChannel(0)->GetLengthMs(length);
    EXPECT_EQ(length, 750u);
    EXPECT_TRUE(m_mgr->GetRingChannel(0)->IsPlaying());
    // Holds only while channel 1 is within its half second, so no wait may be put between the loop
    // and this check.
    EXPECT_TRUE(m_mgr->GetRingChannel(1)->IsPlaying());

    // With 0 only channel 0, which took the latest effect, falls silent; with 1 the whole ring
    // does.
    EXPECT_EQ(m_mgr->StopSE(0), 1);
    EXPECT_FALSE(m_mgr->GetRingChannel(0)->IsPlaying());
    EXPECT_TRUE(m_mgr->GetRingChannel(1)->IsPlaying());
    EXPECT_EQ(m_mgr->StopSE(1), 1);
    for (int i = 0; i < EFFECT_RING_SIZE; ++i) {
        EXPECT_FALSE(m_mgr->GetRingChannel(i)->IsPlaying()) << i;
        EXPECT_EQ(m_mgr->GetRingChannel(i)->GetState(), CSoundChannel::Stopped);
    }
}

TEST_F(SoundEffects, ALoopingEffectRunsUntilStopped) {
    EXPECT_EQ(m_mgr->PlayLoopSE(0), 1);  // half a second long
    CSoundChannel* const loop = m_mgr->GetLoopChannel();
    EXPECT_TRUE(loop->IsPlaying());
    // Longer than the 500 ms of the file: played just once, it would have ended 300 ms before the
    // next check.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(m_mgr->StopLoopSE(), 1);
    EXPECT_FALSE(loop->IsPlaying());

    // A one-shot effect on the ring ends by itself.
    EXPECT_EQ(m_mgr->PlaySE(1), 1);
    EXPECT_TRUE(WaitFor([&] { return !m_mgr->GetRingChannel(0)->IsPlaying(); }));
}

TEST_F(SoundEffects, FilesAreFoundInAnyLetterCase) {
    // SetUp wrote this effect as se_0012.WAV. On a file system that tells letter cases apart, a
    // lookup by the table's exact spelling would find nothing and channel 0 would stay silent.
    EXPECT_EQ(m_mgr->PlaySE(11), 1);
    EXPECT_TRUE(m_mgr->GetRingChannel(0)->IsPlaying());
}

TEST_F(SoundEffects, BadIndexesAndFilesPlayNothing) {
    std::vector<int> heard;
    m_mgr->SetEffectListener([&](int index) { heard.push_back(index); });
    // An index outside the table returns 0, leaves the ring where it was and does not reach the
    // listener.
    EXPECT_EQ(m_mgr->PlaySE(-1), 0);
    EXPECT_EQ(m_mgr->PlaySE(SOUND_EFFECT_COUNT), 0);
    EXPECT_EQ(m_mgr->PlayLoopSE(SOUND_EFFECT_COUNT), 0);
    EXPECT_EQ(m_mgr->GetRingIndex(), -1);

    // The result 1 says that the index is known, not that anything sounds. The ring still moves
    // on, which is why the next effect is looked for on channel 1.
    EXPECT_EQ(m_mgr->PlaySE(100), 1);  // missing file: silent
    EXPECT_FALSE(m_mgr->GetRingChannel(0)->HasSound());
    EXPECT_EQ(m_mgr->PlaySE(273), 1);  // broken WAV: logged and skipped
    EXPECT_FALSE(m_mgr->GetRingChannel(1)->HasSound());
    EXPECT_EQ(m_mgr->GetLastSELength(), 0);
    // The listener hears what the table knows, whether or not its file plays.
    EXPECT_EQ(heard, (std::vector<int>{100, 273}));
}

TEST_F(SoundEffects, AMissingTrackIsOneWarningHoweverOftenItIsPlayed) {
    const std::filesystem::path path = m_install.Path() / "log.xml";
    {
        // The inner block ends the log's life before the file is read back.
        const CLogMgr log(path, LOG_THRESHOLD_WARNINGS);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(m_mgr->PlayBGM(103, 1), 1);
        }
    }
    const std::string text  = ReadWholeFile(path);
    // The log is XML, so the expected words have to be escaped in the same way before they are
    // searched for.
    const std::string said  = XmlEscape("sound file BGM\\BGM_TEACHING100.ogg is missing");
    const size_t      first = text.find(said);
    EXPECT_NE(first, std::string::npos) << text;
    // The second search starts one character after the first hit. With no hit at all, npos + 1
    // wraps to 0 and this check passes, so it is the check above that reports a lost warning.
    EXPECT_EQ(text.find(said, first + 1), std::string::npos) << text;
}

TEST_F(SoundEffects, PreloadedEffectsPlayFromMemory) {
    m_mgr->PreloadEffects();
    EXPECT_GT(m_mgr->GetEffectImageSize(272), 0u);
    EXPECT_EQ(m_mgr->GetEffectImageSize(274), 0u);  // not on disk
    // With the folder gone, only the images read by PreloadEffects can supply the sound.
    std::filesystem::remove_all(m_install.Path() / "SE");
    EXPECT_EQ(m_mgr->PlaySE(272), 1);
    EXPECT_TRUE(m_mgr->GetRingChannel(0)->IsPlaying());
    m_mgr->FreeEffects();
    EXPECT_EQ(m_mgr->GetEffectImageSize(272), 0u);
}

TEST(PetEffects, MapKindsAndActions) {
    struct SVoice {
        int32_t kind, variant;
        int     effect;
    };
    // The rows cover the ends of runs in which kind and effect rise together: from 1000009 to
    // 1000018 both go up by nine, 130 to 139, and from 1000145 to 1000167 by 22, 298 to 320. For
    // kind 1000122 the variant 7 has no voice of its own and comes back unchanged.
    for (const SVoice c :
         {SVoice{1000000, 0, 121}, SVoice{1000008, 0, 124}, SVoice{1000201, 0, 124},
          SVoice{1000009, 0, 130}, SVoice{1000018, 0, 139}, SVoice{1000122, 2, 148},
          SVoice{1000122, 7, 7}, SVoice{1000123, 3, 146}, SVoice{1000145, 0, 298},
          SVoice{1000167, 0, 320}, SVoice{42, 0, 0}}) {
        EXPECT_EQ(PetVoiceEffect(c.kind, c.variant), c.effect) << c.kind << "/" << c.variant;
    }
    struct SAction {
        int32_t            action, kind, variant;
        std::optional<int> effect;
    };
    // Here too a variant can come back as the result: 1 for action 1 and 2 for action 7. That is
    // different from no value, which action 0 gives for kind 1000001.
    const SAction actions[] = {
        {0, 1000122, 1, 152}, {0, 1000123, 9, 151},     {1, 1000122, 2, 156},
        {1, 1000122, 1, 1},   {2, 1000123, 3, 157},     {6, 1000122, 2, 182},
        {7, 1000122, 2, 2},   {4, 1000122, 0x101, 171}, {0, 1000001, 1, std::nullopt},
    };
    for (const SAction& c : actions) {
        EXPECT_EQ(PetActionEffect(c.action, c.kind, c.variant), c.effect)
            << c.action << "/" << c.kind << "/" << c.variant;
    }
}

TEST(BackgroundMusic, KindsMapToTracks) {
    // The draw is a plain counter, which makes the random tracks predictable and shows whether a
    // draw was made at all.
    uint32_t   draws = 0;
    const auto draw  = [&draws] { return draws++; };
    struct SCase {
        int32_t            kind;
        std::optional<int> track;
    };
    // Negative kinds give track 12, and kinds from 100 to 119 give the kind less 100, so 103 is
    // track 3. Above that there is no track. None of these rows may use the draw.
    for (const SCase c :
         {SCase{-5, 12}, SCase{-1, 12}, SCase{1, 13}, SCase{14, 14}, SCase{100, 0}, SCase{103, 3},
          SCase{111, 11}, SCase{119, 19}, SCase{120, std::nullopt}, SCase{100000, std::nullopt}}) {
        EXPECT_EQ(MapBgmKind(c.kind, draw), c.track) << c.kind;
    }
    EXPECT_EQ(draws, 0u);
    for (const int32_t kind : {0, 2, 13, 15, 99}) {
        const std::optional<int> track = MapBgmKind(kind, draw);
        ASSERT_TRUE(track) << kind;
        // The counter returns its value before the increment, hence draws - 1: the first call
        // draws 0 and gets BGM_RANDOM_FIRST, and the remainder wraps larger draws back into the
        // random tracks.
        EXPECT_EQ(*track, BGM_RANDOM_FIRST + static_cast<int>((draws - 1) % BGM_RANDOM_COUNT));
    }
    EXPECT_STREQ(GetBgmFile(3), "BGM\\BGM_TEACHING100.ogg");
    EXPECT_STREQ(GetBgmFile(12), "BGM\\BMG_000.ogg");
    // Every track a banner can name reads as a title, not as the file it is: a screen whose
    // music is off names the first track.
    for (int track = 0; track < BGM_TRACK_COUNT; ++track) {
        // A backslash would mean that the file path was given as the title.
        const std::string title = GetBgmTitle(track);
        EXPECT_EQ(title.find('\\'), std::string::npos) << track << ": " << title;
        EXPECT_NE(title.find(" - "), std::string::npos) << track << ": " << title;
    }
    // Past the end of a table the result is a null pointer, not an empty name, so a caller has to
    // test it before making a string of it.
    EXPECT_EQ(GetBgmFile(20), nullptr);
    EXPECT_EQ(GetSoundEffectFile(353), nullptr);
}

// Every sound the client plays by name is in the sample installation, found as the client finds
// it, and decodes: the effect table, the background music and the room avatars' chat-word voices.
TEST(SampleInstallation, HoldsEverySoundTheClientPlays) {
    std::vector<std::string> paths;
    for (int i = 0; i < SOUND_EFFECT_COUNT; ++i) {
        paths.emplace_back(GetSoundEffectFile(i));
    }
    for (int i = 0; i < BGM_TRACK_COUNT; ++i) {
        paths.emplace_back(GetBgmFile(i));
    }
    for (int i = 0; i <= 6; ++i) {
        paths.push_back("SE\\MAN_" + std::to_string(i) + ".wav");
        paths.push_back("SE\\WOMAN_" + std::to_string(i) + ".wav");
    }
    // The paths are relative to the installation folder, so it has to be the current folder while
    // they are read.
    const CScopedCurrentDir cwd(TestGameDir());
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::optional<std::vector<uint8_t>> bytes = ReadSoundFile(path);
        if (!bytes) {
            ADD_FAILURE() << "missing";  // every missing one is named, not only the first
            continue;
        }
        const std::optional<SDecodedSound> sound =
            DecodeWholeSound(std::move(*bytes), path.c_str());
        if (!sound) {
            ADD_FAILURE() << "does not decode";
            continue;
        }
        // A fiftieth of the rate is 20 ms: 882 samples at 44100. An empty result fails here as
        // well, although it decoded.
        EXPECT_GE(sound->samples.size(), sound->rate / 50) << "shorter than 20 ms";
    }
}

// The tone is encoded once and stored under every track's name. The tracks sound alike, so the
// tests tell them apart by number or by sound object. Three seconds keep a track playing
// throughout the checks.
class BackgroundMusicPlay : public CSoundFixture {
protected:
    void SetUp() override {
        CSoundFixture::SetUp();
        SToneSpec tone;
        tone.seconds                   = 3;
        const std::vector<uint8_t> ogg = EncodeToneOgg(tone);
        for (int i = 0; i < BGM_TRACK_COUNT; ++i) {
            WriteGameFile(m_install.Path(), GetBgmFile(i), ogg);
        }
    }
};

TEST_F(BackgroundMusicPlay, PlayBgmAnnouncesTheTrack) {
    // The clock is set by hand, so the start time can be compared exactly.
    const CManualClockScope clock(5000);
    struct SCase {
        int32_t kind;
        int     track;
    };
    for (const SCase c : {SCase{-5, 12}, SCase{103, 3}, SCase{14, 14}}) {
        // Both marks are cleared in each round; otherwise those of the previous track would
        // satisfy the checks below.
        m_music->ClearBannerPending();
        m_music->ClearAnnounce();
        EXPECT_EQ(m_mgr->PlayBGM(c.kind, 1), 1);
        EXPECT_EQ(m_music->GetCurrentKind(), c.track) << c.kind;
        EXPECT_TRUE(m_music->IsBannerPending());
        EXPECT_TRUE(m_music->IsAnnouncePending());
        EXPECT_EQ(m_music->GetStartTime(), 5000u);
        EXPECT_TRUE(m_mgr->GetBgmChannel()->IsPlaying());
    }
    // Kind 0 draws a track, so only the range can be checked.
    EXPECT_EQ(m_mgr->PlayBGM(0, 0), 1);
    EXPECT_GE(m_music->GetCurrentKind(), BGM_RANDOM_FIRST);
    EXPECT_LT(m_music->GetCurrentKind(), BGM_TRACK_COUNT);

    EXPECT_EQ(m_mgr->PlayBGM(120, 1), 1);  // names no track: the old one is let go
    EXPECT_FALSE(m_mgr->GetBgmChannel()->IsPlaying());
    // Succeeds although the channel is already silent, and marks the music as stopped.
    EXPECT_EQ(m_mgr->StopBGM(), 1);
    EXPECT_TRUE(m_mgr->IsMusicStopped());
}

TEST_F(BackgroundMusicPlay, PlayBgmIfIdleKeepsOrChangesTheTrack) {
    EXPECT_EQ(m_mgr->PlayBGMIfIdle(0), 0);  // music stopped after construction
    m_mgr->SetMusicStopped(false);
    EXPECT_EQ(m_mgr->PlayBGMIfIdle(0), 1);
    const int                first = m_music->GetCurrentKind();
    // Kept for comparison only: the same address after the next call shows that the track was not
    // loaded again.
    const CAudioSound* const sound = m_mgr->GetBgmChannel()->GetSound();
    EXPECT_GE(first, BGM_RANDOM_FIRST);
    EXPECT_EQ(m_mgr->GetLastRandomTrack(), first);

    EXPECT_EQ(m_mgr->PlayBGMIfIdle(0), 1);  // still playing: nothing changes
    EXPECT_EQ(m_mgr->GetBgmChannel()->GetSound(), sound);

    // A free draw could hit the current track and still look right once. Five rounds give a repeat
    // more chances to show.
    for (int round = 0; round < 5; ++round) {
        const int before = m_music->GetCurrentKind();
        m_mgr->SetChangeTrack(true);
        EXPECT_EQ(m_mgr->PlayBGMIfIdle(0), 1);
        EXPECT_NE(m_music->GetCurrentKind(), before);
        EXPECT_GE(m_music->GetCurrentKind(), BGM_RANDOM_FIRST);
        EXPECT_TRUE(m_mgr->GetBgmChannel()->IsPlaying());
    }

    // Pausing sets the same mark as stopping, so the idle call refuses with 0 until the pause is
    // lifted.
    m_mgr->PauseBGM(true);
    EXPECT_TRUE(m_mgr->IsMusicStopped());
    EXPECT_EQ(m_mgr->PlayBGMIfIdle(0), 0);
    m_mgr->PauseBGM(false);
    EXPECT_FALSE(m_mgr->IsMusicStopped());
}
