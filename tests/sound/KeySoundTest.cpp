/*
 * Exercises the key sounds of the sound manager: the conversion of volume and pan, the slots that
 * hold registered sounds, and the lane table that remembers which sound a channel played. A sound
 * has to be registered under an id before it can be played. Playing sets its volume and pan and
 * enters it in the lane, and stopping or freeing it clears that entry. Most calls return 1 when
 * done and 0 when refused.
 */
#include <atomic>

#include "SoundFixture.h"

namespace {

const SPcmFormat           MONO16     = MakePcmFormat(1, 16);
const std::vector<uint8_t> SHORT_TONE = MakeTonePcm(4410, 1);   // 0.1 s
// Long enough that the tests can still find the sound playing after they have started it.
const std::vector<uint8_t> LONG_TONE  = MakeTonePcm(88200, 1);  // 2 s

}  // namespace

TEST(KeySoundConversion, VolumeAndPanInHundredthsOfADecibel) {
    struct SCase {
        int32_t volume, bankVolume, hundredths;
    };
    // The cases fit a straight line, 3000 * volume * bankVolume / (16 * 255) - 3000, held at 0
    // from above. Volume 16 at bank volume 127 gives 1494 - 3000 = -1506, and volume 40 counts as
    // full.
    for (const SCase c : {SCase{16, 255, 0}, SCase{16, 127, -1506}, SCase{0, 255, -3000},
                          SCase{8, 255, -1500}, SCase{0, 0, -3000}, SCase{40, 255, 0}}) {
        EXPECT_EQ(CSoundMgr::KeySoundVolume(c.volume, c.bankVolume), c.hundredths)
            << c.volume << " at " << c.bankVolume;
    }
    struct SPan {
        int32_t pan, hundredths;
    };
    // Pan 8 is the centre and each step is worth 375 hundredths: 4 gives (4 - 8) * 375 = -1500.
    for (const SPan c :
         {SPan{8, 0}, SPan{0, -3000}, SPan{16, 3000}, SPan{4, -1500}, SPan{12, 1500}}) {
        EXPECT_EQ(CSoundMgr::KeySoundPan(c.pan), c.hundredths) << c.pan;
    }
}

class KeySounds : public CSoundFixture {};

TEST_F(KeySounds, PlaysAtBankVolumeAndRecordsTheLane) {
    // The two banks get different volumes, so the result shows which one an id follows: sound 5
    // comes out at 0 and sound 1005 at -1506.
    m_mgr->SetSEVolume(255);
    m_mgr->SetGameMusicVolume(127);
    ASSERT_EQ(m_mgr->RegisterKeySound(5, LONG_TONE, MONO16), 1);
    ASSERT_EQ(m_mgr->RegisterKeySound(1005, LONG_TONE, MONO16), 1);

    EXPECT_EQ(m_mgr->PlayKeySound(5, 16, 8, 3), 1);
    const CKeySoundBuffer* const key = m_mgr->GetKeySound(5);
    EXPECT_EQ(key->GetVolume(), 0);
    EXPECT_EQ(key->GetPan(), 0);
    EXPECT_TRUE(key->IsPlaying());
    EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(3), key);

    // The background bank follows the game music volume; channel 34 records no lane.
    EXPECT_EQ(m_mgr->PlayKeySound(1005, 16, 8, 34), 1);
    EXPECT_EQ(m_mgr->GetKeySound(1005)->GetVolume(), -1506);
    EXPECT_TRUE(m_mgr->GetKeySound(1005)->IsPlaying());
    for (int lane = 0; lane < KEY_SOUND_LANES; ++lane) {
        // Lane 3 must still hold the first sound, and the play on channel 34 must not have spilled
        // into another lane.
        EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(lane), lane == 3 ? key : nullptr);
    }

    // The same volume and pan again reach the output no more.
    const uint32_t sets = key->GetParameterSets();
    EXPECT_EQ(m_mgr->PlayKeySound(5, 16, 8, 3), 1);
    EXPECT_EQ(key->GetParameterSets(), sets);

    EXPECT_EQ(m_mgr->StopKeySound(5, 3), 1);
    EXPECT_FALSE(key->IsPlaying());
    EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(3), nullptr);
    EXPECT_EQ(m_mgr->StopKeySound(5, 3), 0);  // no longer playing
}

TEST_F(KeySounds, ThirtyFourChannelsPlayAtOnce) {
    for (uint32_t id = 0; id < KEY_SOUND_LANES; ++id) {
        ASSERT_EQ(m_mgr->RegisterKeySound(id, LONG_TONE, MONO16), 1);
    }
    for (int channel = 0; channel < KEY_SOUND_LANES; ++channel) {
        // The remainder keeps the pan within 0 to 16; channel 17 starts again at 0.
        EXPECT_EQ(m_mgr->PlayKeySound(static_cast<uint32_t>(channel), 16, channel % 17, channel),
                  1);
    }
    for (int channel = 0; channel < KEY_SOUND_LANES; ++channel) {
        const CKeySoundBuffer* const buffer = m_mgr->GetKeySound(static_cast<uint32_t>(channel));
        EXPECT_TRUE(buffer->IsPlaying()) << channel;
        EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(channel), buffer);
    }
    m_mgr->StopAllKeySounds();
    for (uint32_t id = 0; id < KEY_SOUND_LANES; ++id) {
        // Stopping leaves the sounds registered, so the slots can still be read here.
        // FreeKeySounds, in contrast, empties them.
        EXPECT_FALSE(m_mgr->GetKeySound(id)->IsPlaying());
    }
}

TEST_F(KeySounds, EveryIdSlotCanHoldASound) {
    for (uint32_t id = 0; id < KEY_SOUND_SLOTS; ++id) {
        ASSERT_EQ(m_mgr->RegisterKeySound(id, SHORT_TONE, MONO16), 1) << id;
    }
    // Playing the last slot fills lane 0 first. Freeing must clear the lane too, or it would keep
    // pointing at a sound the slots no longer hold.
    EXPECT_EQ(m_mgr->PlayKeySound(1999, 16, 8, 0), 1);
    m_mgr->FreeKeySounds();
    EXPECT_EQ(m_mgr->GetKeySound(1999), nullptr);
    EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(0), nullptr);
}

TEST_F(KeySounds, RefusesBadIdsAndFormats) {
    // The slot is the id's low 16 bits; past the 2000 slots nothing is written.
    EXPECT_EQ(m_mgr->RegisterKeySound(0x10000 | 7, SHORT_TONE, MONO16), 1);
    EXPECT_NE(m_mgr->GetKeySound(7), nullptr);
    EXPECT_EQ(m_mgr->RegisterKeySound(2000, SHORT_TONE, MONO16), 0);
    EXPECT_EQ(m_mgr->RegisterKeySound(0xFFFF, SHORT_TONE, MONO16), 0);
    EXPECT_EQ(m_mgr->PlayKeySound(2000, 16, 8, 0), 0);
    EXPECT_EQ(m_mgr->PlayKeySound(8, 16, 8, 0), 0);  // empty slot
    EXPECT_EQ(m_mgr->StopKeySound(2000, 0), 0);
    EXPECT_EQ(m_mgr->GetKeySoundLanes().GetLane(0), nullptr);

    SPcmFormat adpcm = MONO16;
    // Only the tag differs from the good format, so the refusal must come from the tag. A refused
    // registration leaves its slot empty.
    adpcm.formatTag  = 2;
    EXPECT_EQ(m_mgr->RegisterKeySound(9, SHORT_TONE, adpcm), 0);
    EXPECT_EQ(m_mgr->GetKeySound(9), nullptr);
    SPcmFormat odd = MONO16;
    // A 16-bit mono frame takes 2 bytes, so a block align of 3 contradicts the other fields.
    odd.blockAlign = 3;
    EXPECT_EQ(m_mgr->RegisterKeySound(10, SHORT_TONE, odd), 0);
    EXPECT_EQ(m_mgr->RegisterKeySound(11, {}, MONO16), 0);
    EXPECT_EQ(m_mgr->GetKeySound(10), nullptr);
    EXPECT_EQ(m_mgr->GetKeySound(11), nullptr);

    // A buffer whose Create failed stays unusable but answers Play and Stop with an error code.
    CKeySoundBuffer unmade;
    EXPECT_EQ(unmade.Create(nullptr, SHORT_TONE, MONO16), KeySoundResult::InvalidArg);
    EXPECT_EQ(unmade.Play(), KeySoundResult::NotInitialized);
    EXPECT_EQ(unmade.Stop(), KeySoundResult::NotInitialized);
}
