// The move-up board on the recording device: the fixed window that stands over a marker
// measure, the judge line that climbs it past the marker, and the key panel under the field.

#include <algorithm>
#include <string>

#include "NoteDrawFixture.h"
#include "NoteFixture.h"

namespace {

// Jumps a small chart with a marker in measure 2 to chosen ticks and checks which quads the note
// engine sends to a recording device. The fixture creates blank textures under the board's picture
// names and keeps their handles, so a test can tell which picture a captured draw used. Tests set
// the position with At(), draw with Rows(), then read the marker state or draw the judge line or
// the panel, clearing the captures first so that only the draw under test is counted.
constexpr uint32_t MARKER = 1;

class NoteMoveUp : public NoteDrawTest {
protected:
    void SetUp() override {
        NoteDrawTest::SetUp();
        // Measure 2 holds the marker three quarters in (channel 8), a note in lane 1 at its start
        // and one in lane 0 halfway; the loader keeps only a marker measure's notes.
        SNoteRoomInputs room;
        room.keyMode       = 3;
        room.noteDirection = 2;  // rows as placed, not mirrored for the upward field
        // Slots divide a measure of 192 ticks evenly, and measure 2 starts at tick 384. The third
        // of four slots on channel 2 is therefore tick 384 + 96 = 480, the first on channel 3 is
        // tick 384, and the marker lies at 384 + 144 = 528.
        ASSERT_TRUE(LoadDance(m_note,
                              MakeChart(4, {Package(2, 2, {0, 0, 1, 0}), Package(2, 3, {1, 0, 0, 0}),
                                            Package(2, 8, {0, 0, 0, MARKER})}),
                              room));
        m_note.ResetPlayState();
        m_note.SetNoteImages(std::vector<uint32_t>(64, m_texture));
        // The blanks must exist under these exact names before LoadMoveUpTextures() runs, because
        // the tests expect the board to draw with these very textures.
        m_judgeLine = Blank("MoveUp_1\\MoveUpJudgeLine.png", 220, 256);
        for (int key = 0; key < 6; ++key) {
            for (int state = 0; state < 2; ++state) {
                m_keys[key][state] = Blank("MoveUp_1\\Key_" + std::to_string(key) + "_" +
                                               std::to_string(state) + ".png",
                                           30, 40);
            }
        }
        for (int i = 0; i < 3; ++i) {
            m_strip[i] = Blank("MoveUp_1\\Key" + std::to_string(i) + ".png", 5, 40);
        }
        // Levels count from 1 in the names but from 0 in the array: level 2, frame 1 is
        // level21.png and sits in m_levels[1][1].
        for (int level = 1; level <= 3; ++level) {
            for (int frame = 0; frame < 2; ++frame) {
                m_levels[level - 1][frame] = Blank("MoveUp_1\\level" + std::to_string(level) +
                                                       std::to_string(frame) + ".png",
                                                   64, 24);
            }
        }
        m_note.LoadMoveUpTextures();
        std::vector<uint32_t> idle(2 * NOTE_LANES + 6, m_texture);
        m_note.SetReceptorImages(idle, std::vector<uint32_t>(5 * NOTE_LANES, m_texture));
    }
    uint32_t Blank(const std::string& name, uint32_t w, uint32_t h) {
        return m_textures->CreateBlank(name, w, h, TEXKIND_PLAIN, TexFormat::A8R8G8B8);
    }
    // StartPlay() takes a value one measure (192 ticks) ahead of the position the tests speak of.
    // At(400) passes 592, and the expectations treat that as 16 ticks into the marker measure.
    void At(int32_t position) { m_note.StartPlay(position + 192); }
    // Returns a copy, so a test can clear the device's captures afterwards and still hold the
    // rows.
    std::vector<CapturedDraw> Rows() {
        m_device->draws.clear();
        m_note.DrawMoveUpRows();
        return m_device->draws;
    }
    // Captures record the device texture, not the manager's handle, so handles are converted
    // before comparing.
    uint32_t D3D(uint32_t handle) { return m_textures->GetD3DTexture(handle); }

    uint32_t m_judgeLine = 0;
    uint32_t m_keys[6][2]{};
    uint32_t m_strip[3]{};
    uint32_t m_levels[3][2]{};
};

TEST_F(NoteMoveUp, TheWindowStandsOverTheMarkerMeasure) {
    const struct {
        const char* name;
        int32_t     position;
        bool        board, marker;
        // Compared only when marker is true; the zeros in the other cases are filler. For position
        // 400 the sum gives 445.
        float       markerY;
        std::vector<float> rowYs;  // from the far end down
    } cases[] = {
        {"two measures before the marker: no board", 100, false, false, 0, {}},
        {"the first half before the marker measure: the panel only", 200, true, false, 0, {}},
        // Row T at y 628 - (T - S) above the line (484), S a measure before the marker's: tick 480
        // at 144, tick 384 at 48.
        {"the second half: the rows of the window", 300, true, false, 0, {144, 48}},
        {"inside the marker measure: the same window and the climbing line", 400, true, true,
         192 - 400 + 192 + 461, {144, 48}},
        {"past the marker measure: no board", 600, false, false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        At(c.position);
        const std::vector<CapturedDraw> draws = Rows();
        EXPECT_EQ(m_note.IsMoveUpBoardShown(), c.board);
        EXPECT_EQ(m_note.IsMoveUpMarkerOn(), c.marker);
        if (c.marker) {
            EXPECT_NEAR(m_note.GetMoveUpMarkerY(), c.markerY, 1e-3);
        }
        ASSERT_EQ(draws.size(), c.rowYs.size()) << "the marker itself is not drawn";
        for (size_t i = 0; i < draws.size(); ++i) {
            EXPECT_NEAR(Corner(draws[i], 0).y, c.rowYs[i], 1e-3) << i;
        }
    }
}

TEST_F(NoteMoveUp, AJudgedNoteLeavesTheWindow) {
    At(300);
    ASSERT_EQ(Rows().size(), 2u);
    // Measure 2, lane 1, slot 0 is the note at tick 384. Overwriting its event removes the row at
    // 48 and leaves the one at 144.
    m_note.GetLaneCopy(2, 1)->events[0] = 3;
    const auto draws = Rows();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_NEAR(Corner(draws[0], 0).y, 144, 1e-3);
}

TEST_F(NoteMoveUp, TheJudgeLineReachesDownToThePanel) {
    At(400);
    Rows();
    ASSERT_TRUE(m_note.IsMoveUpMarkerOn());
    const float y = m_note.GetMoveUpMarkerY();
    m_device->draws.clear();
    m_note.DrawReceptors();
    ASSERT_EQ(m_device->draws.size(), 2u) << "the line and its key picture";
    EXPECT_EQ(m_device->draws[0].texture, D3D(m_judgeLine));
    EXPECT_NEAR(Corner(m_device->draws[0], 0).x, 275, 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[0], 0).y, y + 50, 1e-3);
    // Cut to reach y 557, where the panel starts.
    float top = 1e9f, bottom = -1e9f;
    // Taking the extremes of all four corners measures the height without relying on the order of
    // the vertices.
    for (size_t i = 0; i < 4; ++i) {
        top    = std::min(top, Corner(m_device->draws[0], i).y);
        bottom = std::max(bottom, Corner(m_device->draws[0], i).y);
    }
    // With y at 445 the line starts at 495 and is 507 - 445 = 62 high, so it ends at 557 although
    // its picture is 256 high.
    EXPECT_NEAR(bottom - top, 507 - static_cast<int>(y), 1e-3);
    EXPECT_NEAR(Corner(m_device->draws[1], 0).y, y, 1e-3);

    At(300);
    Rows();
    m_device->draws.clear();
    m_note.DrawReceptors();
    EXPECT_TRUE(m_device->draws.empty()) << "no line before the marker is near";
}

TEST_F(NoteMoveUp, TheKeyPanelShowsHeldKeysAndTheBlinkingLevel) {
    At(100);
    Rows();
    m_device->draws.clear();
    m_note.DrawMoveUpKeys();
    EXPECT_TRUE(m_device->draws.empty()) << "no panel without the board";

    At(200);
    Rows();
    m_note.SetLaneHeldFlag(2, 1);
    m_note.SetMoveUpLevel(2);
    const struct {
        // The first half of the period shows frame 1, the second frame 0: 10249 leaves 249 and
        // 10250 leaves 250, which pins the switch.
        uint32_t clock;  // the local time modulo 500 picks the level's frame
        int      frame;
    } blinks[] = {{10000, 1}, {10249, 1}, {10250, 0}, {10499, 0}};
    for (const auto& b : blinks) {
        SCOPED_TRACE(b.clock);
        m_time->SetTime(b.clock);
        m_device->draws.clear();
        m_note.DrawMoveUpKeys();
        const auto& draws = m_device->draws;
        // The indices below depend on the draw order: keys at 0 to 5, strip pieces at 6 to 10, the
        // level picture at 11.
        ASSERT_EQ(draws.size(), 6u + 5u + 1u);
        const float keyX[] = {276, 313, 348, 383, 418, 453};
        for (int key = 0; key < 6; ++key) {
            SCOPED_TRACE(key);
            EXPECT_EQ(draws[key].texture, D3D(m_keys[key][key == 2 ? 1 : 0]));
            EXPECT_NEAR(Corner(draws[key], 0).x, keyX[key], 1e-3);
            EXPECT_NEAR(Corner(draws[key], 0).y, 557, 1e-3);
        }
        EXPECT_EQ(draws[6].texture, D3D(m_strip[0]));
        EXPECT_NEAR(Corner(draws[10], 0).x, 378, 1e-3);
        EXPECT_EQ(draws[11].texture, D3D(m_levels[1][b.frame]));
        EXPECT_NEAR(Corner(draws[11], 0).x, 488, 1e-3);
        EXPECT_NEAR(Corner(draws[11], 0).y, 335, 1e-3);
    }
}

}  // namespace
