// The NewLean boards: a move's lean-in, slide and wobble frame by frame with the events it
// raises, a second key during a lean, targets drawn apart from the boards in use, and the three
// boards as the flat field draws them.

#include <algorithm>
#include <array>

#include "NoteDrawFixture.h"
#include "NoteFixture.h"

namespace {

class NoteLean : public NoteDrawTest {
protected:
    void SetUp() override {
        NoteDrawTest::SetUp();
        SNoteRoomInputs room;
        room.keyMode       = 7;
        room.boardStyle    = 4;
        room.noteDirection = 2;
        m_note.SetRoomInputs(room);
        m_note.ResetPlayState();
        m_note.m_onLeanEvent.Add(NewDelegateFn<int32_t>([this](int32_t e) { m_events.push_back(e); }));
        m_note.m_onLeanDone.Add(NewDelegateFn<int32_t>([this](int32_t) { ++m_done; }));
    }
    // Frames of 16 ms until the lean ends (or `limit` frames).
    int RunLean(int limit = 1000) {
        int frames = 0;
        for (; frames < limit && m_note.IsLeaning(); ++frames) {
            m_time->SetTime(m_time->GetTime() + 16);
            m_note.StepLean();
        }
        return frames;
    }

    std::vector<int32_t> m_events;
    int                  m_done = 0;
};

TEST_F(NoteLean, AMoveLeansInSlidesThenSwitchesAndWobbles) {
    ASSERT_EQ(m_note.GetCurrentBoard(), 1);
    m_note.RequestLean(CNewNote::LEAN_KEY_LEFT);
    EXPECT_EQ(m_events, std::vector<int32_t>{CNewNote::LEAN_REQUESTED});
    EXPECT_TRUE(m_note.IsLeaning());
    EXPECT_EQ(m_note.GetCurrentBoard(), 1) << "nothing moves before the lean-in";

    // Lean-in: the velocity grows by 0.004 a frame until the tilt reaches -0.75.
    int frames = 0;
    while (m_note.GetTilt() > -0.75f && frames < 100) {
        m_time->SetTime(m_time->GetTime() + 16);
        m_note.StepLean();
        ++frames;
    }
    EXPECT_EQ(frames, 19);  // 0.004 x 19 x 20 / 2 = 0.76
    EXPECT_EQ(m_note.GetCurrentBoard(), 1);
    EXPECT_GT(m_note.GetLeanNoteOffset(), 0) << "the notes slide with the boards";

    // 200 ms of sliding, then the move applies and the wobble runs out.
    RunLean();
    EXPECT_EQ(m_note.GetCurrentBoard(), 0);
    EXPECT_EQ(m_note.GetLeanNoteOffset(), 0);
    EXPECT_FLOAT_EQ(m_note.GetLeanBoardX(0), 243 + 1940);
    EXPECT_EQ(m_note.GetLeanLaneOffset(0, 0), 242 + 270);
    EXPECT_EQ(m_note.GetLeanLaneOffset(1, 6), 656 + 100);
    // The target stayed the centre board: off target, no end events.
    EXPECT_EQ(m_events, (std::vector<int32_t>{CNewNote::LEAN_REQUESTED, CNewNote::LEAN_ONTO_LEFT}));
    EXPECT_FALSE(m_note.IsOnTarget());
    EXPECT_EQ(m_done, 0);

    // Back right onto the target: the end of the lean says so.
    m_note.RequestLean(CNewNote::LEAN_KEY_LEFT);  // no board further left: ignored
    EXPECT_FALSE(m_note.IsLeaning());
    m_note.RequestLean(CNewNote::LEAN_KEY_RIGHT);
    RunLean();
    EXPECT_EQ(m_note.GetCurrentBoard(), 1);
    EXPECT_TRUE(m_note.IsOnTarget());
    EXPECT_EQ(m_events, (std::vector<int32_t>{CNewNote::LEAN_REQUESTED, CNewNote::LEAN_ONTO_LEFT,
                                              CNewNote::LEAN_REQUESTED,
                                              CNewNote::LEAN_RIGHT_ONTO_CENTRE, 2}));
    EXPECT_EQ(m_done, 1);
}

TEST_F(NoteLean, ASecondKeyAppliesTheFirstMoveAtOnce) {
    m_note.SwitchBoard(CNewNote::LEAN_KEY_LEFT, 0, 1);  // stand on the left board
    ASSERT_EQ(m_note.GetCurrentBoard(), 0);
    m_events.clear();
    m_note.RequestLean(CNewNote::LEAN_KEY_RIGHT);
    m_note.StepLean();
    m_note.RequestLean(CNewNote::LEAN_KEY_RIGHT);
    EXPECT_EQ(m_note.GetCurrentBoard(), 1) << "the first move, at once";
    RunLean();
    EXPECT_EQ(m_note.GetCurrentBoard(), 2) << "and the pending one after the slide";
    EXPECT_EQ(m_events, (std::vector<int32_t>{CNewNote::LEAN_REQUESTED, CNewNote::LEAN_REQUESTED,
                                              CNewNote::LEAN_RIGHT_ONTO_CENTRE,
                                              CNewNote::LEAN_ONTO_RIGHT}));
}

TEST_F(NoteLean, ANewTargetDiffersFromTargetAndBoard) {
    int seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        m_note.SwitchBoard(0, 1, 0);
        ASSERT_NE(m_note.GetNextTarget(), 1);
        ++seen[m_note.GetNextTarget()];
    }
    EXPECT_GT(seen[0], 60);
    EXPECT_GT(seen[2], 60);
}

TEST_F(NoteLean, TheFlatFieldDrawsThreeBoardsWithTheSidesAQuarterWide) {
    for (int i = 0; i < BOARD_TEXTURE_COUNT; ++i) {
        m_note.SetBoardTexture(static_cast<NoteBoardTexture>(i), m_texture);
    }
    m_device->draws.clear();
    m_note.DrawLaneField();
    // Main board, left board and its shadow, right board and its shadow.
    ASSERT_GE(m_device->draws.size(), 5u);
    EXPECT_NEAR(Corner(m_device->draws[0], 0).x, 243, 1e-3);
    float left = 1e9f, right = -1e9f;
    for (size_t v = 0; v < m_device->draws[1].VertexCount(); ++v) {
        const VtxPosColorTex c = m_device->draws[1].Vertex<VtxPosColorTex>(v);
        left  = std::min(left, c.x);
        right = std::max(right, c.x);
    }
    EXPECT_NEAR(left + 0.125f, 682 * 0.25f, 0.2);  // the half pixel is scaled too
    EXPECT_NEAR(right - left, 315 * 0.25f, 0.01) << "a quarter of the 315-pixel board";
}

// The rows on the lean board: on target a note stands in its lane, full size; off target it
// stands where the lean lane offsets put it, at half size about its centre.
TEST_F(NoteLean, NotesStandInTheirLaneOnTargetAndSmallAtTheOffsetsOffIt) {
    ASSERT_TRUE(LoadDance(m_note, MakeChart(3, {Package(0, 2, {1, 0, 0, 0})}), [] {
        SNoteRoomInputs room;
        room.keyMode       = 7;
        room.boardStyle    = 4;
        room.noteDirection = 2;
        return room;
    }()));
    m_note.ResetPlayState();
    m_note.SetNoteImages(std::vector<uint32_t>(400, m_texture));
    m_note.StartPlay(192);
    const auto box = [](const CapturedDraw& d) {
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        for (size_t v = 0; v < d.VertexCount(); ++v) {
            const VtxPosColorTex c = d.Vertex<VtxPosColorTex>(v);
            left   = std::min(left, c.x);
            right  = std::max(right, c.x);
            top    = std::min(top, c.y);
            bottom = std::max(bottom, c.y);
        }
        return std::array<float, 4>{left, top, right, bottom};
    };
    const struct {
        const char* name;
        int32_t     key;  // the move made first, 0 none
        bool        onTarget;
    } cases[] = {{"on the centre board", 0, true}, {"moved to the left board", CNewNote::LEAN_KEY_LEFT, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key != 0) {
            m_note.RequestLean(c.key);
            RunLean();
        }
        ASSERT_EQ(m_note.IsOnTarget(), c.onTarget);
        m_device->draws.clear();
        m_note.DrawNoteRows();
        ASSERT_EQ(m_device->draws.size(), 1u);
        const auto b = box(m_device->draws[0]);
        if (c.onTarget) {
            EXPECT_NEAR(b[0] + 0.5f, m_note.GetLaneX(0), 1e-3);
            EXPECT_NEAR(b[2] - b[0], 64, 1e-3);
        } else {
            // On the left board with the centre the target: the first set, about the picture's
            // centre.
            const float x = static_cast<float>(m_note.GetLeanLaneOffset(0, 0));
            EXPECT_NEAR((b[0] + b[2]) / 2, x + 32 - 0.5f, 0.3);
            EXPECT_NEAR(b[2] - b[0], 32, 1e-3);
            EXPECT_NEAR(b[3] - b[1], 16, 1e-3) << "a tap is halved both ways";
        }
        EXPECT_FALSE(m_note.IsLeanOnTargetDraw()) << "each piece clears the mark";
    }
}

// A held long note on the lean board: in its lane and full size on target, at the lane
// offsets off target, its body keeping its length at half width.
TEST_F(NoteLean, AHeldLongNoteFollowsTheLeanBoardsPlaces) {
    const uint32_t start = 0x02000001u, end = 0x03000001u;
    ASSERT_TRUE(LoadDance(m_note,
                          MakeChart(4, {Package(0, 2, {start, 0, 0, 0}), Package(1, 2, {end, 0, 0, 0})}),
                          [] {
                              SNoteRoomInputs room;
                              room.keyMode       = 7;
                              room.boardStyle    = 4;
                              room.noteDirection = 2;
                              return room;
                          }()));
    m_note.ResetPlayState();
    m_note.SetNoteImages(std::vector<uint32_t>(400, m_texture));
    m_note.StartPlay(192);
    const auto width = [](const CapturedDraw& d) {
        float left = 1e9f, right = -1e9f;
        for (size_t v = 0; v < d.VertexCount(); ++v) {
            left  = std::min(left, d.Vertex<VtxPosColorTex>(v).x);
            right = std::max(right, d.Vertex<VtxPosColorTex>(v).x);
        }
        return std::pair<float, float>{left, right - left};
    };
    SLongNoteRecord record;
    record.lane       = 0;
    record.startEvent = m_note.GetPackage(0, 2)->events[0];
    record.state      = SLongNoteRecord::Held;
    const struct {
        const char* name;
        int32_t     key;
        float       x;      // the body's left edge
        float       width;  // the body's width
    } cases[] = {
        {"on target", 0, static_cast<float>(m_note.GetLaneX(0)) - 0.5f, 64},
        {"off target on the left board", CNewNote::LEAN_KEY_LEFT, -1, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.key != 0) {
            m_note.RequestLean(c.key);
            RunLean();
        }
        m_note.GetLongNotes().assign(1, record);
        m_device->draws.clear();
        m_note.DrawLongNotes();
        ASSERT_EQ(m_device->draws.size(), 3u);  // body, head, tail
        const auto [left, w] = width(m_device->draws[0]);
        EXPECT_NEAR(w, c.width, 1e-3);
        if (c.key == 0) {
            EXPECT_NEAR(left, c.x, 1e-3);
        } else {
            EXPECT_NEAR(left + w / 2, m_note.GetLeanLaneOffset(0, 0) + 32 - 0.5f, 0.3)
                << "about the picture's centre, at the first set's place";
        }
        EXPECT_FALSE(m_note.IsLeanOnTargetDraw());
    }
}

}  // namespace
