/*
 * Tests key sounds from the lowest layer up: version and variant rules, the codecs and their chunk
 * buffer, the bank reader, then whole chart loads from files. Most bank tests build a payload in
 * memory from generated tones, load it and compare what was registered with the input. A sample's
 * number counts from 0 within its part, and the bank keeps second-part sample n under id 1000 + n,
 * so the two parts can share numbers. The last two tests write wrapped charts, one with a bank,
 * into a temporary directory and load them through CNewNote.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "BankBuilder.h"
#include "NoteFixture.h"
#include "TestSupport.h"
#include "note/KeySoundPack.h"
#include "note/KeySoundVariant.h"

namespace {

// The rate is fixed at 22050, the value the later format checks expect. Callers vary the number,
// part, pitch, bit depth and channels.
SBankSample Tone(uint16_t number, bool second, double hz, uint16_t bits = 16,
                 uint16_t channels = 1) {
    SBankSample sample;
    sample.number     = number;
    sample.secondPart = second;
    sample.format     = MakePcmFormat(channels, 22050, bits);
    sample.data       = MakeTonePcm(hz, 60, sample.format);
    sample.name       = "tone";
    return sample;
}

// The iterator pair copies zero bytes too; building the string from a bare pointer would stop at
// the first one.
void WriteBankBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    WriteWholeFile(path, std::string(bytes.begin(), bytes.end()));
}

// One bank layout to build, with the version hint the loader must be given to read it back. The
// label appears in failure messages and points at a string literal, so copies of a case stay
// valid.
struct SBankCase {
    const char*  what;
    SBankOptions options;
    float        hint;
};

std::vector<SBankCase> BankCases() {
    std::vector<SBankCase> cases;
    // No flag, each of the five bits alone, the pair 1 + 2 = 3, and all five together, 31.
    for (const uint32_t flags : {0u, 1u, 2u, 3u, 4u, 8u, 16u, 31u}) {
        SBankOptions options;
        options.family       = BankFamily::M30;
        options.variantFlags = flags;
        cases.push_back({"M30", options, 0.0f});
        // push_back copied the options, so this changes only the second case of the pair.
        options.m30Ogg = true;
        cases.push_back({"M30 Ogg", options, 0.0f});
    }
    const std::pair<const char*, float> vov[] = {{"VOV", 0.0f}, {"OMC", 0.0f}, {"QEL", 0.0f},
                                                 {"VOV", 2.5f}, {"VOV", 2.6f}, {"VOV", 2.9f}};
    for (const auto& [tag, hint] : vov) {
        SBankOptions options;
        options.family = BankFamily::Vov;
        // Three letters and the terminating zero; a shorter literal here would be read past its
        // end.
        std::memcpy(options.tag, tag, 4);
        // The version comes from the same tag and hint the loader will see: "VOV" with 2.5 gives
        // 0x20005, so writer and reader agree on the layout.
        options.version = KeySoundBankVersion(tag, hint);
        cases.push_back({tag, options, hint});
    }
    return cases;
}

}  // namespace

// Tags match in either case. A hint of 2.5 or 2.9 decides the version even for an unknown tag, but
// M30 keeps 0x30000 whatever 2.5 says. A hint of 3.0 gives 0 and does not fall back to the tag.
TEST(KeySoundTest, BankVersions) {
    EXPECT_EQ(KeySoundBankVersion("m30", 2.5f), 0x30000u);
    EXPECT_EQ(KeySoundBankVersion("OmC", 0.0f), 0x20009u);
    EXPECT_EQ(KeySoundBankVersion("VOV", 0.0f), 0x20000u);
    EXPECT_EQ(KeySoundBankVersion("QEL", 0.0f), 0x20004u);
    EXPECT_EQ(KeySoundBankVersion("XYZ", 0.0f), 0u);
    EXPECT_EQ(KeySoundBankVersion("VOV", 2.5f), 0x20005u);
    EXPECT_EQ(KeySoundBankVersion("XYZ", 2.9f), 0x20009u);
    EXPECT_EQ(KeySoundBankVersion("VOV", 3.0f), 0u);
    EXPECT_EQ(KeySoundVovVariantFlags(0x20009), 2u + 4u);
    EXPECT_EQ(KeySoundVovVariantFlags(0x20006), 1u + 4u);
    EXPECT_EQ(KeySoundVovVariantFlags(0x20005), 4u);
    EXPECT_EQ(KeySoundVovVariantFlags(0x20004), 0u);
}

// Writing masks and then gathers chunks; reading must undo the steps in reverse, placing the
// chunks before unmasking. The sizes include empty data and both sides of the 16-byte boundary.
TEST(KeySoundTest, VariantsRoundTrip) {
    for (uint32_t flags = 0; flags <= KEYSOUND_VARIANT_ALL; ++flags) {
        for (const uint32_t size : {0u, 5u, 16u, 17u, 33u, 290u, 1001u}) {
            std::vector<uint8_t> plain(size);
            for (uint32_t i = 0; i < size; ++i) {
                // 13 is odd, so the values repeat only after 256 bytes (1, 14, 27, ...), and a
                // chunk put back in the wrong place shows up.
                plain[i] = static_cast<uint8_t>(i * 13 + 1);
            }
            // Each direction has its own state, reset first, so that reading starts from the same
            // point as writing did.
            SKeySoundInversion write, read;
            write.Reset();
            read.Reset();
            std::vector<uint8_t> masked = plain, stored(size), back(size);
            KeySoundMask(masked.data(), size, flags, write);
            KeySoundGatherChunks(masked.data(), size, flags, stored.data());
            KeySoundPlaceChunks(stored.data(), size, flags, back.data());
            KeySoundUnmask(back.data(), size, flags, read);
            EXPECT_EQ(back, plain) << flags << " " << size;
            // Shorter data is held only to the round trip; from 17 bytes on, any flag must also
            // change the stored form.
            if (flags != 0 && size >= 17) {
                EXPECT_NE(stored, plain) << flags;
            }
        }
    }
}

// First-part samples register whether or not the chart uses them, while second-part ones need
// their flag. Number 2 is left out of the first part, so id 2 must be absent.
TEST(KeySoundTest, EveryFamilyRegistersExactlyTheUsedSamples) {
    for (const SBankCase& c : BankCases()) {
        const std::vector<SBankSample> samples = {
            Tone(0, false, 440), Tone(1, false, 550, 8), Tone(3, false, 660, 16, 2),
            Tone(0, true, 110),  Tone(1, true, 220),     Tone(2, true, 330)};
        std::vector<uint8_t> payload;
        std::string          error;
        ASSERT_TRUE(BuildBankPayload(samples, c.options, payload, error)) << error;
        uint8_t used[KEY_SOUND_USED_FLAGS] = {};
        // Flags are indexed from 0, so index 2 is the sample the chart calls 3, and it registers
        // as 1000 + 2 = 1002.
        used[2]                            = 1;  // the chart plays second-part sample 3 only
        CKeySoundBank bank;
        ASSERT_TRUE(LoadKeySoundBankPayload(payload, c.hint, used, bank)) << c.what;
        EXPECT_EQ(bank.GetIds(), (std::vector<uint32_t>{0, 1, 3, 1002})) << c.what;
        const auto pcm = bank.GetPcm16(3);
        ASSERT_TRUE(pcm.has_value());
        EXPECT_EQ(pcm->sampleRate, 22050u);
        EXPECT_EQ(pcm->channels, 2u);
        if (c.options.family == BankFamily::Vov || !c.options.m30Ogg) {
            // Stored as PCM: the same bytes come back.
            EXPECT_EQ(bank.Find(0)->pcm, samples[0].data) << c.what;
            EXPECT_EQ(bank.Find(1)->format.bitsPerSample, 8u);
            // One 8-bit mono byte widens to one 16-bit value, so the sample count equals the
            // stored byte count.
            EXPECT_EQ(bank.GetPcm16(1)->samples.size(), samples[1].data.size());
        } else {
            EXPECT_EQ(bank.Find(1)->format.bitsPerSample, 16u);  // Ogg decodes to 16 bits
        }
    }
}

TEST(KeySoundTest, DamagedBanksNeverReadPastTheirEnd) {
    SBankOptions options;
    options.variantFlags = KEYSOUND_VARIANT_ALL;
    std::vector<uint8_t> payload;
    std::string          error;
    ASSERT_TRUE(
        BuildBankPayload({Tone(0, false, 440), Tone(1, false, 300)}, options, payload, error));
    // Every cut of the payload loads or fails cleanly; a cut entry is skipped.
    for (size_t cut = 0; cut < payload.size(); cut += 97) {
        std::vector<uint8_t> part(payload.begin(), payload.begin() + static_cast<long>(cut));
        CKeySoundBank        bank;
        // The result is ignored on purpose, since a cut may either load or fail; only the entry
        // count is bounded.
        LoadKeySoundBankPayload(part, 0.0f, nullptr, bank);
        EXPECT_LE(bank.GetCount(), 2u);
    }
    // A data size far past the end.
    std::vector<uint8_t> big = payload;
    // The highest byte of the first entry's little-endian data size, which becomes at least
    // 0x7F000000, over two billion bytes.
    big[28 + 32 + 3]         = 0x7F;
    CKeySoundBank bank;
    EXPECT_TRUE(LoadKeySoundBankPayload(big, 0.0f, nullptr, bank));
    // The second entry is lost too, as it can't be reached past the bad size, yet the load still
    // returns true.
    EXPECT_EQ(bank.GetCount(), 0u);
    // A decoded size that disagrees with the data skips the entry.
    std::vector<uint8_t> wrong = payload;
    // Flipping the lowest bit puts the first entry's decoded size off by one. Its data size is
    // intact, so the reader still finds the second entry, id 1.
    wrong[28 + 48] ^= 1;
    EXPECT_TRUE(LoadKeySoundBankPayload(wrong, 0.0f, nullptr, bank));
    EXPECT_EQ(bank.GetIds(), std::vector<uint32_t>{1});
    // Not a bank.
    EXPECT_FALSE(LoadKeySoundBankPayload(std::vector<uint8_t>(100, 'x'), 0.0f, nullptr, bank));
}

// A sink that refuses its first sound makes the load return false, with ReleaseKeySounds called
// once over the whole load.
TEST(KeySoundTest, RefusedSoundEndsTheLoad) {
    struct SRefusing : IKeySoundSink {
        int  released = 0;
        void ReleaseKeySounds() override { ++released; }
        bool RegisterKeySound(uint32_t, std::span<const uint8_t>, const SWaveFormatEx&) override {
            return false;
        }
    } sink;
    std::vector<uint8_t> payload;
    std::string          error;
    ASSERT_TRUE(BuildBankPayload({Tone(0, false, 440)}, SBankOptions{}, payload, error));
    EXPECT_FALSE(LoadKeySoundBankPayload(payload, 0.0f, nullptr, sink));
    EXPECT_EQ(sink.released, 1);
}

TEST(KeySoundTest, PackSkipsAndEntries) {
    SBankOptions options;
    options.family = BankFamily::Vov;
    std::vector<uint8_t> payload;
    std::string          error;
    ASSERT_TRUE(BuildBankPayload({Tone(0, false, 440), Tone(2, false, 300), Tone(0, true, 200)},
                                 options, payload, error));
    CKeySoundPack pack;
    // Attached before Open, so that the pack reads this payload.
    pack.AttachMemory(payload.data(), static_cast<uint32_t>(payload.size()));
    ASSERT_TRUE(pack.Open("", 0.0f));
    // Numbers 0 and 2 make three slots, because the missing number 1 keeps an empty entry. The
    // second-part sample is the one Ogg entry.
    EXPECT_EQ(pack.GetWavCount(), 3u);
    EXPECT_EQ(pack.GetOggCount(), 1u);
    const SKeySoundEntry* entry = pack.FirstEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->sampleNumber, 0u);
    entry = pack.NextEntry();  // the first one's data is skipped on the way
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->dataSize, 0u);  // the gap
    std::vector<uint8_t> pcm;
    SWaveFormatEx        format;
    // Reading the gap succeeds with no bytes, so callers must not take empty sound for a failure.
    EXPECT_TRUE(pack.ReadEntry(pcm, format));
    EXPECT_TRUE(pcm.empty());
    entry = pack.NextEntry();
    EXPECT_EQ(entry->sampleNumber, 2u);
    entry = pack.NextEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsSecondPart());
    EXPECT_EQ(entry->codecKind, KEYSOUND_CODEC_OGG);
    ASSERT_TRUE(pack.ReadEntry(pcm, format));
    EXPECT_EQ(format.channels, 1u);
    EXPECT_EQ(format.samplesPerSec, 22050u);
    EXPECT_EQ(format.blockAlign, 2u);
    // 22050 samples a second times 2 bytes a block.
    EXPECT_EQ(format.avgBytesPerSec, 44100u);
    EXPECT_EQ(format.bitsPerSample, 16u);
    EXPECT_EQ(pack.NextEntry(), nullptr);
}

// PCM is stored as an 18-byte format header followed by the raw data, so 19 bytes hold one byte of
// sound and 18 bytes decode to nothing.
TEST(KeySoundCodecTest, PcmCodec) {
    CPcmCodec            codec;
    std::vector<uint8_t> data(19, 0);
    data[0]  = 1;
    data[18] = 0x5A;
    std::vector<uint8_t> pcm;
    SWaveFormatEx        format;
    EXPECT_EQ(codec.Decode(data, pcm, format), 1u);
    EXPECT_EQ(pcm, std::vector<uint8_t>{0x5A});
    EXPECT_EQ(format.formatTag, 1u);
    // An output vector that isn't empty counts as a buffer of fixed size; clearing it lets the
    // codec size it again.
    pcm.clear();
    EXPECT_EQ(codec.Decode(std::span<const uint8_t>(data.data(), 18), pcm, format), 0u);
    std::vector<uint8_t> small(0);
    std::vector<uint8_t> tooSmall(1);
    std::vector<uint8_t> two(data);
    two.push_back(1);
    EXPECT_EQ(codec.Decode(two, tooSmall, format), 0u);  // the caller's buffer is the limit
    std::vector<uint8_t> out;
    // 18 header bytes and 3 of data.
    EXPECT_EQ(codec.Encode(std::vector<uint8_t>{1, 2, 3}, MakePcmFormat(1, 8000, 8), out), 21u);
    EXPECT_EQ(out.size(), 21u);
}

// The round trip compares length and format only, not the sound bytes themselves.
TEST(KeySoundCodecTest, OggCodec) {
    const SWaveFormatEx        format = MakePcmFormat(1, 22050, 16);
    const std::vector<uint8_t> tone   = MakeTonePcm(440, 200, format);
    COggCodec                  codec;
    std::vector<uint8_t>       ogg;
    ASSERT_GT(codec.Encode(tone, format, ogg), 0u);
    std::vector<uint8_t> pcm;
    SWaveFormatEx        decoded;
    const uint32_t       bytes = codec.Decode(ogg, pcm, decoded);
    EXPECT_EQ(bytes, pcm.size());
    EXPECT_EQ(bytes, tone.size());
    EXPECT_EQ(decoded, format);
    // Into a caller's buffer that is too small: refused, nothing written past it.
    std::vector<uint8_t> shortBuffer(100, 0xEE);
    EXPECT_EQ(codec.Decode(ogg, shortBuffer, decoded), 0u);
    EXPECT_EQ(shortBuffer.size(), 100u);
    // Not Ogg within the first piece.
    pcm.clear();
    EXPECT_EQ(codec.Decode(std::vector<uint8_t>(5000, 0x11), pcm, decoded), 0u);
    // Three channels are refused.
    EXPECT_EQ(codec.Encode(tone, MakePcmFormat(3, 22050, 16), ogg), 0u);
}

// The buffer grows in blocks of 32768 bytes: callers write at WritePointer and then Commit what
// they wrote. A commit larger than the space left is refused and leaves the block usable.
TEST(KeySoundCodecTest, ChunkBufferBlocks) {
    CChunkBuffer chunks;
    chunks.Init();
    EXPECT_EQ(chunks.SpaceLeft(), 32768);
    EXPECT_FALSE(chunks.Commit(32769));
    std::memset(chunks.WritePointer(), 7, 32768);
    EXPECT_TRUE(chunks.Commit(32768));
    // Filling a block exactly opens the next at once, so there is always room to write; Join then
    // yields 32768 + 0 bytes.
    EXPECT_EQ(chunks.GetBlockCount(), 2u);
    EXPECT_EQ(chunks.GetLastFill(), 0);
    EXPECT_EQ(chunks.Join().size(), 32768u);
    chunks.Free();
    EXPECT_TRUE(chunks.Join().empty());
}

// The song file itself is never written, as its path only serves to derive the chart's and the
// bank's. In the chart text, 1b and 3b name second-part samples, giving ids 1000 and 1002; 1001 is
// in the bank but unused.
TEST(KeySoundTest, KeyMusicLoadsItsChartAndBankFromFiles) {
    CTempDir               dir;
    const std::string      song      = (dir / "song01.ogg").string();
    const STextChart       chart     = ChartFromText(R"(
tempo 128
level 0 measures 2 time 10
0 bg0 1b . 3b .
0 bg1 2001b 2
0 lane0 1 . . .
0 lane6 . . . 2
1 lane3 L2 . E0 .
)");
    const SServerContainer chartFile = WrapServerContainer(BuildChartPayload(chart), 11, 12);
    WriteBankBytes(ChartPathForSong(song, false), chartFile.file);
    std::vector<uint8_t> bankPayload;
    std::string          error;
    ASSERT_TRUE(BuildBankPayload({Tone(0, false, 300), Tone(1, false, 400), Tone(0, true, 500),
                                  Tone(1, true, 600), Tone(2, true, 700)},
                                 SBankOptions{}, bankPayload, error));
    const SServerContainer bankFile = WrapServerContainer(bankPayload, 21, 22);
    WriteBankBytes(BankPathForChart(ChartPathForSong(song, false)), bankFile.file);

    for (const uint32_t option : {0u, LANE_OPTION_MIRROR, LANE_OPTION_PER_MEASURE}) {
        SNoteRoomInputs room;
        room.keyMode = 6;
        CNewNote note;
        note.SetRoomInputs(room);
        note.SetLaneOption(option);
        // Each container's header travels apart from its file, so both must be set before the
        // load.
        note.SetContainerHeaders(chartFile.header.data(), bankFile.header.data());
        ASSERT_TRUE(note.LoadNuvoNote(song.c_str()));
        ASSERT_TRUE(note.LoadNuvoNote(song.c_str()));  // the same headers load it again
        // Second-part samples 1 and 3 are used; 2001 has no key sound and is ignored.
        EXPECT_EQ(note.GetKeySoundBank().GetIds(), (std::vector<uint32_t>{0, 1, 1000, 1002}));
        EXPECT_EQ(note.GetAssignedNotes(), 4);  // the silent long-note end counts
        // Channels are lanes plus 2, so channel 8 is lane 6 and channel 5 is lane 3. Lane 6 had a
        // note of its own in this measure, so only the sample number proves that lane 0's note
        // moved there.
        if (option == LANE_OPTION_MIRROR) {
            EXPECT_NE(note.GetPackage(0, 8), nullptr);  // lane 0 plays on lane 6
            EXPECT_EQ(NoteEventSample(note.GetPackage(0, 8)->events[0]), 1u);
            EXPECT_NE(note.GetPackage(1, 5), nullptr);  // lane 3 stays
        }
    }
    // Without the bank's header the chart load fails.
    CNewNote note;
    note.SetContainerHeaders(chartFile.header.data(), nullptr);
    EXPECT_FALSE(note.LoadNuvoNote(song.c_str()));
}

// The tutorial chart loads from its path alone, while the dance chart also needs the header that
// came with its container.
TEST(KeySoundTest, TutorialAndDanceLoadFromFiles) {
    CTempDir          dir;
    const std::string song  = (dir / "walk.ogg").string();
    const STextChart  chart = ChartFromText("tempo 100\nlevel 0 measures 1\n0 lane0 1 . 1 .\n");
    WriteBankBytes(ChartPathForSong(song, false), WrapOwnContainer(BuildChartPayload(chart), 1, 2));
    CNewNote tutorial;
    ASSERT_TRUE(tutorial.LoadNote(song.c_str()));
    EXPECT_EQ(tutorial.GetAssignedNotes(), 2);

    SNoteRoomInputs room;
    room.keyMode                  = 5;  // six keys: the "newGn" chart
    const SServerContainer server = WrapServerContainer(BuildChartPayload(chart), 3, 4);
    WriteBankBytes(ChartPathForSong(song, true), server.file);
    CNewNote dance;
    dance.SetRoomInputs(room);
    ASSERT_TRUE(dance.LoadNote(song.c_str(), server.header.data()));
    // A second load with the same header must work, so loading may not use the header up.
    ASSERT_TRUE(dance.LoadNote(song.c_str(), server.header.data()));
    EXPECT_EQ(dance.GetAssignedNotes(), 2);
    // A path of 300 characters is refused with false.
    EXPECT_FALSE(dance.LoadNote(std::string(300, 'a').c_str(), server.header.data()));
}
