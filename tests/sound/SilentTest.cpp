/*
 * Runs the sound classes on a machine made to look as if it had no sound device. The environment
 * is set before main starts, so the audio library finds no backend when the test first opens the
 * output. Music and effect calls must still report success while nothing plays, whereas key sounds
 * report 0.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SoundTestEnv.h"
#include "TestSupport.h"
#include "sound/SoundMgr.h"
#include "sound/SysMusic.h"

namespace {

// No backend at all: the machine has no sound device.
[[maybe_unused]] const bool s_noDevice = [] {
    // The last argument replaces a value already set, so the settings of the machine running the
    // test cannot bring a device back.
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    setenv("ALSOFT_CONF", "/dev/null", 1);
    setenv("ALSOFT_LOGLEVEL", "0", 1);
    return true;
}();

}  // namespace

TEST(SilentSound, WithoutADeviceEveryCallIsANoOp) {
    CTempDir                install;
    const CScopedCurrentDir cwd(install.Path());
    // The effect file exists, so the missing device is what keeps it silent.
    WriteGameFile(install.Path(), GetSoundEffectFile(0),
                  MakeWav(MakePcmFormat(1, 16), MakeTonePcm(4410, 1)));

    CSysMusic music;
    EXPECT_EQ(music.Init(), 0);
    EXPECT_EQ(music.Init(), 0);  // tried again, logged once
    CSoundMgr mgr;
    EXPECT_FALSE(mgr.CreateOutput(0, nullptr));
    mgr.InitChannels();

    EXPECT_EQ(mgr.PlaySE(0), 1);
    EXPECT_EQ(mgr.GetRingIndex(), 0);
    EXPECT_FALSE(mgr.GetRingChannel(0)->IsPlaying());
    EXPECT_EQ(mgr.PlayLoopSE(0), 1);
    EXPECT_EQ(mgr.StopSE(1), 1);
    EXPECT_EQ(mgr.PlayBGM(-1, 1), 1);
    EXPECT_EQ(music.GetCurrentKind(), 12);
    EXPECT_EQ(mgr.LoadSong("song.ogg"), 1);
    EXPECT_EQ(mgr.ResumeSong(), 1);
    EXPECT_EQ(mgr.GetSongPositionMs(), 0u);
    EXPECT_EQ(mgr.GetSongLengthMs(), 0u);

    const std::vector<uint8_t> pcm = MakeTonePcm(100, 1);
    // Registration fails here, so the slot stays empty and the play after it returns 0 as well.
    EXPECT_EQ(mgr.RegisterKeySound(1, pcm, MakePcmFormat(1, 16)), 0);
    EXPECT_EQ(mgr.PlayKeySound(1, 16, 8, 0), 0);
    mgr.FreeKeySounds();

    CMusicTrack track;
    // The return value does not tell whether anything is heard; IsPlaying does.
    EXPECT_TRUE(track.Play("BGM\\BMG_000.ogg", 1, false, false));
    EXPECT_FALSE(track.IsPlaying());
}
