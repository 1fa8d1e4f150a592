// Dance sequences: the PAS layout pinned by bytes written from the format's table, the four
// versions through the writer, damaged files refused whole, and binding to the motion
// library's dance lists from the KX or the plain motion pack.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "DanceWriter.h"
#include "PackBuilder.h"
#include "avatar/DanceSequence.h"
#include "avatar/MotionLib.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Checks the reading of dance sequences at two levels. Byte strings, written by hand or by the
// pack writer, go straight into the parser through Load, and the groups and steps that come out
// are compared field by field. The binding fixture instead puts a sequence and four motions into a
// test archive, loads the sequence by name and lets BindMotions turn the step names into indices
// of the motion library. The hand-written file also checks the writer, on which the other parser
// tests rest.
void U32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        // The low byte goes first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
        out.push_back(static_cast<char>(v >> (8 * i)));
    }
}
void F32(std::string& out, float f) {
    uint32_t v = 0;
    // Copies the bit pattern rather than converting the value, so 1000.0f is written as
    // 0x447A0000.
    std::memcpy(&v, &f, 4);
    U32(out, v);
}
void Name260(std::string& out, const std::string& name) {
    std::string field = name;
    // Pads a short name with zero bytes and cuts a longer one, so the field takes 260 bytes either
    // way.
    field.resize(260, '\0');
    out += field;
}

bool Load(CDanceSequence& sequence, const std::string& bytes) {
    return sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "test");
}

// Fills in each field whatever the version, so a test can see which ones a version's file drops.
// Group 0 has three steps of 400, 600 and 250, group 1 a single one of 600.
PasRecord TwoGroups(uint32_t version) {
    PasRecord sequence;
    sequence.version     = version;
    sequence.headerValue = 77;
    sequence.name        = "breaking_T";
    PasStepRecord a;
    // The spaces around the name are deliberate: the reader has to trim them, and
    // EachVersionKeepsItsFieldsAndDefaultsTheRest checks that it does.
    a.motion        = "  w_kick.mot  ";
    a.startFrame    = 10;
    a.endFrame      = 40;
    a.duration      = 400;
    a.firstVector   = {1, 2, 3};
    a.extraValue    = 9;
    a.stepVector    = {4, 5, 6};
    a.playToEnd     = 1;
    // The copies are taken after all of a's fields are set, so b and c differ from it just in what
    // is assigned below.
    PasStepRecord b = a;
    b.motion        = "wdance01.mot";
    b.duration      = 600;
    PasStepRecord c = a;
    c.duration      = 250;
    sequence.groups = {{5, 8, {a, b, c}}, {6, 4, {b}}};
    return sequence;
}

TEST(DanceSequenceTest, APas00000FileReadsFromItsFixedLayout) {
    std::string bytes = "PAS00000";
    Name260(bytes, "seq");
    U32(bytes, 1);   // groups
    U32(bytes, 3);   // first value
    U32(bytes, 16);  // beats
    U32(bytes, 2);   // steps
    for (const char* name : {"wdance01", "wrest0056"}) {
        Name260(bytes, name);
        U32(bytes, 0);
        U32(bytes, 30);
        F32(bytes, 1000);
    }
    // The magic takes 8 bytes, the name 260 and the group count 4; a group header is three values
    // of 4, and a step is a name of 260 and three more values of 4, so 272. The sum is 828.
    ASSERT_EQ(bytes.size(), 8u + 260 + 4 + 12 + 2 * 272);
    EXPECT_EQ(EncodePas([] {
                  PasRecord r;
                  r.version = 0;
                  r.name    = "seq";
                  PasStepRecord s;
                  s.endFrame      = 30;
                  s.duration      = 1000;
                  s.motion        = "wdance01";
                  PasStepRecord t = s;
                  t.motion        = "wrest0056";
                  r.groups        = {{3, 16, {s, t}}};
                  return r;
              }()),
              bytes)
        << "the writer lays the file out as the table does";

    CDanceSequence sequence;
    ASSERT_TRUE(Load(sequence, bytes));
    ASSERT_EQ(sequence.GetGroupCount(), 1u);
    // Version 0 stores no header value, so it reads as 0.
    EXPECT_EQ(sequence.GetHeaderValue(), 0u);
    const CDanceGroup* group = sequence.GetGroup(0);
    EXPECT_EQ(group->firstValue, 3u);
    EXPECT_EQ(group->beatCount, 16u);
    ASSERT_EQ(group->stepCount, 2u);
    EXPECT_EQ(group->steps[1]->motionName, "wrest0056");
    for (const auto& step : group->steps) {
        EXPECT_EQ(step->endFrame, 30u);
        EXPECT_EQ(step->duration, 1000.0f);
        EXPECT_EQ(step->firstVector.x + step->firstVector.y + step->firstVector.z, 0.0f);
        EXPECT_EQ(step->stepVector.x + step->stepVector.y + step->stepVector.z, 0.0f);
        EXPECT_EQ(step->extraValue, 0u);
        EXPECT_EQ(step->playToEnd, 0);
    }
}

TEST(DanceSequenceTest, EachVersionKeepsItsFieldsAndDefaultsTheRest) {
    for (uint32_t version = 0; version < 4; ++version) {
        SCOPED_TRACE(version);
        const std::string bytes = EncodePas(TwoGroups(version));
        // The header value is in the file from version 1 on. The two group headers take 12 bytes
        // each, and the groups hold 3 + 1 = 4 steps of the version's record size; for version 0
        // that makes 296 + 4 * 272 = 1384.
        EXPECT_EQ(bytes.size(), 8 + (version >= 1 ? 4 : 0) + 260 + 4 + 2 * 12 +
                                    4 * PAS_STEP_RECORD_SIZE[version]);
        CDanceSequence sequence;
        ASSERT_TRUE(Load(sequence, bytes));
        ASSERT_EQ(sequence.GetGroupCount(), 2u);
        EXPECT_EQ(sequence.GetHeaderValue(), version >= 1 ? 77u : 0u);
        const CDanceStep& step = *sequence.GetGroup(0)->steps[0];
        EXPECT_EQ(step.motionName, "w_kick.mot") << "spaces trimmed at both ends";
        EXPECT_EQ(step.startFrame, 10u);
        EXPECT_EQ(step.firstVector.z, version >= 1 ? 3.0f : 0.0f);
        EXPECT_EQ(step.extraValue, version >= 1 ? 9u : 0u);
        EXPECT_EQ(step.stepVector.y, version >= 2 ? 5.0f : 0.0f);
        EXPECT_EQ(step.playToEnd, version >= 3 ? 1 : 0);
        // The group's duration is the sum of its steps: 400 + 600 + 250.
        EXPECT_EQ(sequence.GetGroupDuration(0), 1250.0f);
        EXPECT_EQ(sequence.GetGroupBeatCount(1), 4u);
        // Index 2 is one past the last group; the getters answer it with zero or null instead of
        // failing.
        EXPECT_EQ(sequence.GetGroupBeatCount(2), 0u);
        EXPECT_EQ(sequence.GetGroupDuration(2), 0.0f);
        EXPECT_EQ(sequence.GetGroup(2), nullptr);
    }
}

TEST(DanceSequenceTest, ANameFillingAllItsBytesIsReadWithinThem) {
    PasRecord sequence                 = TwoGroups(3);
    // A name of 260 characters leaves no room for a terminating zero. A reader that looked for one
    // would run on into the start frame, which is why that is checked as well.
    sequence.groups[1].steps[0].motion = std::string(260, 'w');
    CDanceSequence loaded;
    ASSERT_TRUE(Load(loaded, EncodePas(sequence)));
    EXPECT_EQ(loaded.GetGroup(1)->steps[0]->motionName, std::string(260, 'w'));
    EXPECT_EQ(loaded.GetGroup(1)->steps[0]->startFrame, 10u);
}

TEST(DanceSequenceTest, ADamagedFileFailsWholeAndSaysWhy) {
    CLogCapture       log;
    const std::string good             = EncodePas(TwoGroups(3));
    std::string       manyGroups       = good;
    // The count starts at byte 272 with the lowest byte first. Setting its first and last bytes
    // turns 2 into 0x7F0000FF, far more groups than the data can hold.
    manyGroups[8 + 4 + 260]            = '\xff';
    manyGroups[8 + 4 + 260 + 3]        = '\x7f';
    std::string manySteps              = good;
    // The step count is the third value of the first group header. Setting its third byte turns 3
    // into 0x00100003, or 1048579 steps.
    manySteps[8 + 4 + 260 + 4 + 8 + 2] = '\x10';
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"another magic", "PAS00004" + good.substr(8), "magic"},
        {"empty", "", "magic"},
        {"a group count past the data", manyGroups, "more groups"},
        {"a step count past the data", manySteps, "more steps"},
        {"cut in the name", good.substr(0, 100), "sequence name"},
        {"cut in a group header", good.substr(0, 8 + 4 + 260 + 4 + 6), "promises more groups"},
        {"cut in the last step", good.substr(0, good.size() - 1), "more steps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDanceSequence sequence;
        // A good file is loaded first, so the zero group count afterwards shows that a failed load
        // drops the old groups and does not leave them in place.
        ASSERT_TRUE(Load(sequence, good));
        EXPECT_FALSE(Load(sequence, c.bytes));
        EXPECT_EQ(sequence.GetGroupCount(), 0u);
        EXPECT_TRUE(log.Holds(c.why));
    }
    // Every cut short of the whole file fails.
    for (size_t cut = 0; cut < good.size(); cut += 7) {
        CDanceSequence sequence;
        EXPECT_FALSE(Load(sequence, good.substr(0, cut))) << cut;
    }
}

class DanceBindTest : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        // Each motion gets a length of its own, 10 to 13, by which Named later tells the loaded
        // motions apart. These small whole numbers are exact as floats and so work as map keys.
        float        length = 10;
        for (const char* path : {"Datas\\KXMotion\\m_kick.mot", "Datas\\KXMotion\\w_kick.mot",
                                 "Datas\\motion\\mdance01.mot", "Datas\\motion\\wdance01.mot"}) {
            ASSERT_TRUE(builder.AddFile(path, MotionOfLength(length), EntryStore::Plain));
            m_lengths[length] = path;
            length += 1;
        }
        const std::string sequence = EncodePas(TwoGroups(2));
        ASSERT_TRUE(builder.AddFile("Datas\\Dance\\breaking_T.dps", sequence, EntryStore::Plain));
        BuildAndStart(builder);
    }
    // A length that was not packed makes at() throw, so an unexpected motion cannot pass under a
    // wrong name.
    std::string Named(const CMotionResource* motion) const {
        return motion != nullptr ? m_lengths.at(motion->GetLength()) : "null";
    }
    // Members are destroyed in reverse order, so the motion library goes before the resource
    // manager declared ahead of it.
    CResourceMgr                 m_resources;
    CMotionLib                   m_lib;
    std::map<float, std::string> m_lengths;
};

TEST_F(DanceBindTest, StepsBindTheirTwinsFromTheKxOrThePlainPack) {
    CDanceSequence sequence;
    // The sequence is named without a folder, so its pack has to be the current one before Load.
    SetCurrentPack("Datas\\Dance.bin");
    ASSERT_TRUE(sequence.Load("breaking_T.dps"));
    ASSERT_TRUE(sequence.BindMotions());
    const CDanceGroup& first = *sequence.GetGroup(0);
    // The steps name the w files; binding also finds the m twin, whether the pair lies in KXMotion
    // or in motion.
    EXPECT_EQ(first.steps[0]->motionIndex, 0);
    EXPECT_EQ(first.steps[1]->motionIndex, 1);
    EXPECT_EQ(Named(m_lib.GetMaleDanceMotion(0)), "Datas\\KXMotion\\m_kick.mot");
    EXPECT_EQ(Named(m_lib.GetDanceMotion(0, 1)), "Datas\\KXMotion\\w_kick.mot");
    EXPECT_EQ(Named(m_lib.GetMaleDanceMotion(1)), "Datas\\motion\\mdance01.mot");
    EXPECT_EQ(Named(m_lib.GetDanceMotion(1, 0)), "Datas\\motion\\wdance01.mot");

    ASSERT_TRUE(sequence.BindMotions());  // bound again: every motion added again
    // Binding appends without looking for duplicates: the four steps took 0 to 3 the first time
    // and 4 to 7 the second. The motion itself is shared, so entries 0 and 4 are the same object.
    EXPECT_EQ(sequence.GetGroup(1)->steps[0]->motionIndex, 7);
    EXPECT_EQ(m_lib.GetDanceMotion(0, 0), m_lib.GetDanceMotion(4, 0));
    m_lib.ClearDanceMotions();
}

TEST_F(DanceBindTest, AMissingFileLeavesTheDancersIdle) {
    CDanceSequence sequence;
    SetCurrentPack("Datas\\Dance.bin");
    // A missing file counts as a successful load of an empty sequence; a caller can tell by the
    // group count, not by the result.
    EXPECT_TRUE(sequence.Load("breaking_X.dps"));
    EXPECT_EQ(sequence.GetGroupCount(), 0u);
    EXPECT_TRUE(m_log.Holds("breaking_X.dps is missing"));
}

}  // namespace
