/*
 * Tests music files whose opening bytes are kept apart from the file and whose contents are
 * enciphered. PackMusic turns plain data into a file and a leading block, and UnscrambleMusicFile
 * needs both, with the same key, to rebuild the image. The first tests check lengths and the round
 * trip in memory. The fixture then packs a real Ogg tone and plays it through the music classes,
 * or damages it and expects a refusal.
 */
#include "MusicPack.h"
#include "SoundFixture.h"

namespace {

constexpr MusicKey KEY = {1, 2, 3, 4, 5, 6, 7, 8};

}  // namespace

TEST(MusicFile, ImageLengthsAtTheCipherBoundaries) {
    const std::array<uint8_t, MUSIC_LEADING_SIZE> leading{};
    struct SCase {
        size_t fileSize, imageSize;
    };
    // The image is 512 bytes plus what follows the first 1513 bytes of the file. Up to 512 such
    // bytes are rounded up to a multiple of 8, so 1514 gives 512 + 8 = 520; from 513 on the length
    // is exact, so 2026 gives 512 + 513 = 1025.
    for (const SCase c :
         {SCase{1514, 520}, SCase{1513 + 512, 1024}, SCase{2026, 1025}, SCase{5000, 5000 - 1001}}) {
        const std::vector<uint8_t>                file(c.fileSize, 0x33);
        const std::optional<std::vector<uint8_t>> image = UnscrambleMusicFile(file, KEY, leading);
        ASSERT_TRUE(image) << c.fileSize;
        EXPECT_EQ(image->size(), c.imageSize) << c.fileSize;
    }
    // With 1513 bytes nothing follows the skipped part, so there is nothing to decipher.
    EXPECT_FALSE(UnscrambleMusicFile(std::vector<uint8_t>(1513), KEY, leading));
}

TEST(MusicFile, ToolAndPlayerAgreeOnBothPaths) {
    // 513 is the smallest size that can be packed, as the refusal of 512 below shows. 1024 and
    // 1025 lie on either side of the point where the length rule changes.
    for (const size_t size : {size_t{513}, size_t{700}, size_t{1024}, size_t{1025}, size_t{9000}}) {
        std::vector<uint8_t> plain(size);
        for (size_t i = 0; i < size; ++i) {
            plain[i] = static_cast<uint8_t>(i * 7 + 3);
        }
        const std::optional<SMusicPack> pack = PackMusic(plain, KEY);
        ASSERT_TRUE(pack) << size;
        const std::optional<std::vector<uint8_t>> image =
            UnscrambleMusicFile(pack->file, KEY, pack->leading);
        ASSERT_TRUE(image) << size;
        // The image can be longer than the input because a short remainder is rounded up, so only
        // the first size bytes are compared.
        ASSERT_GE(image->size(), size);
        EXPECT_TRUE(std::equal(plain.begin(), plain.end(), image->begin())) << size;
        // The leading block must not hold the plain opening bytes.
        EXPECT_FALSE(std::equal(plain.begin(), plain.begin() + 64, pack->leading.begin()));
    }
    EXPECT_FALSE(PackMusic(std::vector<uint8_t>(512), KEY));
}

class MusicFilePlay : public CSoundFixture {
protected:
    void SetUp() override {
        // The base fixture comes first, since the tests need its install directory and music
        // object. If packing fails, the assertion ends SetUp before the empty result is read, and
        // the test body is not run.
        CSoundFixture::SetUp();
        SToneSpec tone;
        tone.seconds                   = 2;
        m_ogg                          = EncodeToneOgg(tone);
        std::optional<SMusicPack> pack = PackMusic(m_ogg, KEY);
        ASSERT_TRUE(pack);
        m_pack = std::move(*pack);
    }

    std::vector<uint8_t> m_ogg;
    SMusicPack           m_pack;
};

TEST_F(MusicFilePlay, APackedSongPlaysFromMemory) {
    // The packed file is stored as .vzm while the calls ask for .ogg, so the lookup has to change
    // the extension.
    WriteGameFile(m_install.Path(), "Music\\house.vzm", m_pack.file);
    const std::optional<std::vector<uint8_t>> image =
        m_music->Decrypt("Music\\house.ogg", KEY, m_pack.leading);
    ASSERT_TRUE(image);
    EXPECT_EQ(*image, m_ogg);

    CMusicTrack track;
    EXPECT_TRUE(track.PlayEncodedMusic("Music\\house.ogg", KEY, m_pack.leading, 1, false, false));
    EXPECT_TRUE(track.IsPlaying());
    uint32_t length = 0;
    track.GetChannel()->GetLengthMs(length);
    EXPECT_EQ(length, 2000u);
    // Nothing deciphered reaches the disk.
    EXPECT_FALSE(std::filesystem::exists(m_install / "Music" / "house.ogg"));
    track.Stop();
    EXPECT_FALSE(track.IsPlaying());
}

TEST_F(MusicFilePlay, DamagedFilesAreRefusedCleanly) {
    std::vector<uint8_t> headerHit = m_pack.file;
    // The flipped bytes start right behind the skipped part, where they reach the deciphered
    // image; damage before that point would not have to show.
    for (size_t i = MUSIC_SKIPPED_SIZE; i < MUSIC_SKIPPED_SIZE + 200; ++i) {
        headerHit[i] ^= 0xFF;
    }
    const std::vector<uint8_t> truncated(m_pack.file.begin(),
                                         m_pack.file.begin() + MUSIC_SKIPPED_SIZE);
    struct SCase {
        const char*                         what;
        // Without a value no file is written, which makes the missing case.
        std::optional<std::vector<uint8_t>> file;
        MusicKey                            key;
    };
    const SCase cases[] = {
        {"missing", std::nullopt, KEY},
        {"1513 bytes", truncated, KEY},
        {"damaged Ogg header", headerHit, KEY},
        {"wrong key", m_pack.file, MusicKey{9, 9, 9, 9, 9, 9, 9, 9}},
    };
    for (const SCase& c : cases) {
        // Clears the file of the case before. Removing one that does not exist is no error.
        std::filesystem::remove(m_install / "Music" / "bad.vzm");
        if (c.file) {
            WriteGameFile(m_install.Path(), "Music\\bad.vzm", *c.file);
        }
        CMusicTrack track;
        EXPECT_FALSE(
            track.PlayEncodedMusic("Music\\bad.ogg", c.key, m_pack.leading, 1, false, false))
            << c.what;
        EXPECT_FALSE(track.IsPlaying()) << c.what;
    }
}
