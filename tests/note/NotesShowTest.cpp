// The 3D note field control: where the chart's notes lie along their lanes, which are drawn
// for the engine's position, long notes, judged notes, the charts it refuses, the camera drag
// and the lane effects. Without the model cache the notes have no meshes; their places are
// the same.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ChartCompiler.h"
#include "NoteFixture.h"
#include "PlayFixture.h"
#include "TestSupport.h"
#include "note/CtlNotesShow.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"
#include "system/PackFile.h"
#include "system/SceneNode.h"

namespace {

using Ctl2D::CCtlNotesShow;
using Ctl2D::SNotesShowNote;

constexpr uint32_t HEAD = 0x02000001u;
constexpr uint32_t TAIL = 0x03000001u;

class NotesShow : public ::testing::Test {
protected:
    NotesShow() : m_cwdSaved(std::filesystem::current_path()) {
        std::filesystem::current_path(m_dir.Path());
        std::filesystem::create_directories(m_dir.Path() / "music");
        m_time = CreateLocalTime();
        m_time->SetStep(0);
        m_time->SetTime(1000);
        m_note.SetLocalTime(m_time.get());
        const DevRect rect{0, 0, 200, 300};
        EXPECT_TRUE(m_show.Create(nullptr, &rect, nullptr));
        m_show.BindNoteObject(&m_note);
    }
    ~NotesShow() override {
        ResetCurrentPack();
        std::error_code ec;
        std::filesystem::current_path(m_cwdSaved, ec);
    }
    // The song's chart in the server's form; its header kept for the load.
    void WriteChart(std::vector<STextChartPackage> packages, int32_t measures = 4) {
        const std::vector<uint8_t> payload = BuildChartPayload(MakeChart(measures, std::move(packages)));
        const SServerContainer     server =
            WrapServerContainer(payload, CHARTC_DEFAULT_KEY_A, CHARTC_DEFAULT_KEY_B);
        WriteWholeFile(m_dir.Path() / "music" / "song.ogn",
                       std::string(server.file.begin(), server.file.end()));
        m_header = server.header;
        // The engine holds the same chart, for its clock and judgements.
        ASSERT_TRUE(m_note.LoadChartPayload(payload, CNewNote::LoadRules::Tutorial));
        m_note.ResetPlayState();
    }
    bool Load() { return m_show.LoadNote("music\\song.ogg", nullptr, nullptr, m_header.data()); }
    const SNotesShowNote& Note(size_t i) const { return m_show.GetNotes()[i]; }
    // The engine's position put at `tick` of the chart.
    void At(int32_t tick) {
        m_note.StartPlay(tick + 192);
        m_show.UpdateField();
    }

    CTempDir                                         m_dir;
    std::filesystem::path                            m_cwdSaved;
    std::unique_ptr<ILocalTime>                      m_time;
    CNewNote                                         m_note;
    CCtlNotesShow                                    m_show;
    std::array<uint8_t, NOTE_CONTAINER_HEADER_BYTES> m_header{};
};

TEST_F(NotesShow, ANoteLiesAlongItsLaneByItsTimeAndIsDrawnNearTheLine) {
    WriteChart({Package(1, 4, {0, 1, 0, 0})});  // lane 2, measure 1, tick 48
    ASSERT_TRUE(Load());
    ASSERT_EQ(m_show.GetNotes().size(), 1u);
    const SNotesShowNote& note = Note(0);
    EXPECT_EQ(note.lane, 2);
    EXPECT_EQ(note.tick, 48);
    EXPECT_FLOAT_EQ(note.distance, 0.8f * 240);
    EXPECT_FLOAT_EQ(CCtlNotesShow::LaneX(2), 13.4f);

    const struct {
        int32_t tick;
        float   distance;
        bool    drawn;
    } cases[] = {{0, 192, false}, {89, 120.8f, false}, {90, 120, true}, {240, 0, true},
                 {390, -120, true}, {391, -120.8f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        At(c.tick);
        EXPECT_NEAR(m_show.DistanceToLine(note), c.distance, 1e-3);
        EXPECT_EQ(m_show.IsDrawn(note), c.drawn);
    }
}

// The view offset moves the whole field from where its view puts it.
TEST_F(NotesShow, TheViewOffsetMovesTheFieldsRoot) {
    WriteChart({Package(1, 4, {0, 1, 0, 0})});
    ASSERT_TRUE(Load());
    ASSERT_NE(m_show.GetRoot(), nullptr);
    const Vec3 plain = m_show.GetRoot()->GetLocalPosition();
    EXPECT_FLOAT_EQ(plain.y, 1.0f);
    m_show.SetViewOffset(2, -10, 3);
    ASSERT_TRUE(Load());
    const Vec3 moved = m_show.GetRoot()->GetLocalPosition();
    EXPECT_FLOAT_EQ(moved.x, plain.x + 2);
    EXPECT_FLOAT_EQ(moved.y, plain.y - 10);
    EXPECT_FLOAT_EQ(moved.z, plain.z + 3);
}

TEST_F(NotesShow, Tick96OfMeasure1StartsFarOut) {
    WriteChart({Package(1, 4, {0, 0, 1, 0})});
    ASSERT_TRUE(Load());
    At(0);
    EXPECT_NEAR(m_show.DistanceToLine(Note(0)), 230.4f, 1e-3);
    EXPECT_FALSE(m_show.IsDrawn(Note(0)));
}

TEST_F(NotesShow, LongNotesStretchFromAnOpenHeadOnly) {
    WriteChart({Package(0, 2, {HEAD, 0, 0, 0}), Package(1, 2, {TAIL, 0, 0, 0}),
                Package(0, 3, {0, 0, TAIL, 0})});  // lane 1: an end without a head
    ASSERT_TRUE(Load());
    ASSERT_EQ(m_show.GetNotes().size(), 2u);
    EXPECT_EQ(Note(0).kind, SNotesShowNote::Head);
    EXPECT_EQ(Note(1).kind, SNotesShowNote::Body);
    EXPECT_EQ(Note(1).lane, 0);
    EXPECT_FLOAT_EQ(Note(1).distance, 0);
    EXPECT_FLOAT_EQ(Note(1).length, 0.8f * 192);
    At(300);  // the head went by; the body still reaches the line
    EXPECT_TRUE(m_show.IsDrawn(Note(1)));
    EXPECT_FALSE(m_show.IsDrawn(Note(0)));

    // While the engine holds the long note its head stays on the line; released, it goes.
    SLongNoteRecord record;
    record.lane      = 0;
    record.measure   = 0;
    record.startTick = 0;
    record.state     = SLongNoteRecord::Held;
    m_note.GetLongNotes().push_back(record);
    m_show.UpdateField();
    EXPECT_TRUE(Note(0).held);
    EXPECT_TRUE(m_show.IsDrawn(Note(0)));
    m_note.GetLongNotes().back().state = SLongNoteRecord::ReleasedWell;
    m_show.UpdateField();
    EXPECT_TRUE(Note(0).gone);
}

TEST_F(NotesShow, AJudgedNoteLeavesTheField) {
    WriteChart({Package(0, 2, {1, 0, 0, 0})});
    ASSERT_TRUE(Load());
    At(0);
    EXPECT_TRUE(m_show.IsDrawn(Note(0)));
    m_note.GetLaneCopy(0, 0)->events[0] = 4;
    m_show.UpdateField();
    EXPECT_TRUE(Note(0).gone);
    EXPECT_FALSE(m_show.IsDrawn(Note(0)));
}

// The show-time field lays a second note on every note (not on a long note's body), in the
// same place, kept with the extra notes; a judged note takes its second with it.
TEST_F(NotesShow, ShowTimeGivesEveryNoteASecondThatLeavesWithIt) {
    WriteChart({Package(0, 2, {1, 0, 0, 0}), Package(0, 3, {HEAD, 0, 0, 0}),
                Package(1, 3, {TAIL, 0, 0, 0})});
    ASSERT_TRUE(Load());
    EXPECT_TRUE(m_show.GetExtraNotes().empty()) << "the plain field has no second layer";

    CCtlNotesShow   showTime(true);
    const DevRect   rect{0, 0, 200, 300};
    ASSERT_TRUE(showTime.Create(nullptr, &rect, nullptr));
    showTime.BindNoteObject(&m_note);
    ASSERT_TRUE(showTime.LoadNote("music\\song.ogg", nullptr, nullptr, m_header.data()));
    ASSERT_EQ(showTime.GetNotes().size(), 3u);
    const std::vector<SNotesShowNote>& extra = showTime.GetExtraNotes();
    ASSERT_EQ(extra.size(), 2u);
    for (size_t i = 0; i < extra.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(extra[i].kind, showTime.GetNotes()[i].kind);
        EXPECT_EQ(extra[i].lane, showTime.GetNotes()[i].lane);
        EXPECT_FLOAT_EQ(extra[i].distance, showTime.GetNotes()[i].distance);
    }
    m_note.StartPlay(192);
    showTime.UpdateField();
    EXPECT_TRUE(showTime.IsDrawn(extra[0]));
    m_note.GetLaneCopy(0, 0)->events[0] = 4;
    showTime.UpdateField();
    EXPECT_TRUE(showTime.GetNotes()[0].gone);
    EXPECT_TRUE(extra[0].gone);
    EXPECT_FALSE(showTime.IsDrawn(extra[0]));
    EXPECT_FALSE(extra[1].gone);
}

// A note's texture list follows its place in the beat: on the beat the first, on the
// off-beat eighth the second, on a sixteenth the third.
TEST(NotesShowTextures, ANotesListFollowsItsBeat) {
    const struct {
        uint32_t k, n;
        size_t   list;
    } cases[] = {{0, 4, 0}, {1, 4, 0}, {1, 8, 1}, {3, 8, 1}, {1, 16, 2},
                 {3, 16, 2}, {2, 16, 1}, {1, 32, 0}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k << " of " << c.n);
        EXPECT_EQ(CCtlNotesShow::NoteTextureList(c.k, c.n), c.list);
    }
}

TEST_F(NotesShow, ChartsItCannotShowAreRefused) {
    WriteChart({Package(0, 2, {1, 0, 0, 0})});
    for (const int32_t difficulty : {-1, 3}) {
        SCOPED_TRACE(difficulty);
        m_show.SetDifficulty(difficulty);
        EXPECT_FALSE(Load());
    }
    m_show.SetDifficulty(0);
    EXPECT_FALSE(m_show.LoadNote("music\\none.ogg", nullptr, nullptr, m_header.data()));
    EXPECT_FALSE(m_show.LoadNote(std::string(256, 'a').c_str(), nullptr, nullptr, m_header.data()));
    EXPECT_FALSE(m_show.IsLoaded());
    EXPECT_TRUE(Load());
}

TEST_F(NotesShow, DraggingTurnsAndZoomsWithinTheirLimits) {
    m_show.SetDragEnabled(true);
    const auto point = [](int32_t x, int32_t y) {
        return static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(y) << 16;
    };
    m_show.OnChildNotify(32, &m_show, point(0, 200));  // far down: the pitch stops at -30
    EXPECT_FLOAT_EQ(m_show.GetPitch(), -30);
    m_show.OnChildNotify(33, &m_show, 0);
    m_show.OnChildNotify(34, &m_show, point(0, 100));
    m_show.OnChildNotify(34, &m_show, point(0, 600));  // 500 down: the zoom stops at 0.8
    EXPECT_FLOAT_EQ(m_show.GetZoom(), 0.8f);
    m_show.OnChildNotify(35, &m_show, 0);
    m_show.SetDragEnabled(false);
    m_show.OnChildNotify(32, &m_show, point(0, 0));
    EXPECT_FLOAT_EQ(m_show.GetPitch(), -30) << "no drag without the switch";
}

TEST_F(NotesShow, JudgementsLightTheirLane) {
    WriteChart({Package(0, 2, {1, 0, 0, 0})});
    ASSERT_TRUE(Load());
    m_note.GetEffectLayer().AddHitEffect(0, 0, 30, 2, 1);  // the engine's hit on lane 1
    EXPECT_EQ(m_show.GetLaneEffect(1).GetNumber(), 58);
    m_note.GetEffectLayer().StartHoldEffect(0, 0, 30, 2, 2);
    EXPECT_EQ(m_show.GetLaneEffect(2).GetNumber(), 59);
    EXPECT_FLOAT_EQ(m_show.GetLaneEffect(2).GetPosition().x, CCtlNotesShow::LaneX(2));
}

}  // namespace
