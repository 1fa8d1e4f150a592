// The beat display with the sample installation's pictures ("Datas\KXMode.bin"): where each
// picture lands and in which colour, on the recording device, and three rows of eleven arrows
// on the software rasterizer against a reviewed reference.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/UISpriteBatch.h"
#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "ReferenceImage.h"
#include "TestPaths.h"
#include "note/KXBeatDisplay.h"
#include "note/NoteBoard.h"
#include "platform/LocalTime.h"
#include "platform/RenderContextGL.h"
#include "platform/RenderDeviceGL.h"
#include "system/ArcFile.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"
#include "system/VertexFormat.h"

namespace {

// One recorded draw cut down to what the tests compare: the picture, the position of its first
// vertex in whole pixels and that vertex's colour, with alpha in the top byte.
struct SDrawn {
    std::string picture;
    int32_t     x = 0, y = 0;
    uint32_t    colour = 0;
};

// A move of `keys` (digits), queued at `queuedAt`.
CDanceMove Move(const std::vector<int32_t>& keys, int32_t queuedAt = 0) {
    CDanceMove move;
    // The count is the full number of keys given, even where the loop below stops at the end of
    // the array.
    move.keyCount = static_cast<uint32_t>(keys.size());
    for (size_t i = 0; i < keys.size() && i < static_cast<size_t>(KX_MOVE_KEYS); ++i) {
        move.keys[i] = keys[i];
    }
    // Only the first time is set. The display takes it as the moment the move was queued and fades
    // the row in from there.
    move.times[0] = queuedAt;
    return move;
}

// The sample installation's packs, a render system on `device` and the display.
class KXBeatDisplayTest : public ::testing::Test {
protected:
    // The directory is changed in the initializer, before the body runs, because "Datas" is opened
    // as a relative path.
    KXBeatDisplayTest() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_time->SetStep(0);
        // A fixed time well above 0, which lets the tests queue moves and key presses in the past.
        m_time->SetTime(100000);
    }
    ~KXBeatDisplayTest() override {
        // The global batch pointer is cleared before the batch goes. The display, the batch and
        // the textures are then released ahead of the render system they were set up on, and the
        // archives are closed last.
        SetSpriteBatch(nullptr);
        m_display.reset();
        m_batch.reset();
        m_textures.reset();
        m_render.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    void Open(std::unique_ptr<CRenderDevice> device) {
        // The pointer has to be taken before the device is moved into the render system. It is
        // null for any other kind of device, so Drawn() works only with the recording one.
        m_capture = dynamic_cast<CCaptureDevice*>(device.get());
        m_render  = std::make_unique<CRenderSysD3D>();
        m_render->InitializeWithDevice(std::move(device));
        m_textures = std::make_unique<CTextureMgr>(m_render.get());
        m_batch    = std::make_unique<CUISpriteBatch>(m_render.get());
        m_batch->SetDeferred(false);
        // The batch is also reachable through a global, which is set before the display is
        // created.
        SetSpriteBatch(m_batch.get());
        m_display = std::make_unique<CKXBeatDisplay>();
        m_display->SetLocalTime(m_time.get());
    }
    void OpenRecording() {
        Open(std::make_unique<CCaptureDevice>());
        // A failed ASSERT leaves only this helper and not the test that called it. The scene stays
        // open for the draws that follow.
        ASSERT_TRUE(m_render->BeginScene());
    }

    // What the draws since the last call showed, by picture name.
    std::vector<SDrawn> Drawn() {
        // Sprites still waiting in the batch would otherwise be missing from the list.
        m_batch->Flush();
        std::vector<SDrawn> out;
        for (const CapturedDraw& d : m_capture->draws) {
            const VtxPosColorTex v = d.Vertex<VtxPosColorTex>(0);
            // Vertices lie half a pixel up and to the left of the pixel they belong to, so 390.5
            // is reported as 391.
            out.push_back({NameOf(d.texture), static_cast<int32_t>(std::lround(v.x + 0.5f)),
                           static_cast<int32_t>(std::lround(v.y + 0.5f)), v.color});
        }
        // Emptied here, so that the next call lists only later draws.
        m_capture->draws.clear();
        return out;
    }
    std::string NameOf(TextureId id) {
        // The table is filled on first use by loading each known picture and noting the texture it
        // has on the device. This relies on the texture manager giving the same texture for a name
        // that the display has loaded already.
        if (m_names.empty()) {
            // The names below are looked up inside this pack, so it has to be current before the
            // first load.
            SetCurrentPack("Datas\\KXMode.bin");
            for (const char* name :
                 {"JudgeBar.dds", "JudgeLight.dds", "JudgeBall.dds", "SkillBoard_Normal0.dds",
                  "SkillBoard_Normal1.dds", "SkillBoard_Color0.dds", "SkillBoard_Color1.dds",
                  "SkillBoard_Light0.dds", "SkillBoard_Light1.dds", "Level.dds", "Level_1.dds",
                  "Level_11.dds", "4key.png", "8key.png", "chance.png"}) {
                m_names[m_textures->GetD3DTexture(m_textures->Load(name))] = name;
            }
            // The arrow pictures have two digits in their names, 0 to 9 and then 1 to 8, such as
            // normal_81.
            for (int d = 0; d <= 9; ++d) {
                for (int t = 1; t <= 8; ++t) {
                    const std::string key =
                        "notes\\normal_" + std::to_string(d) + std::to_string(t) + ".dds";
                    m_names[m_textures->GetD3DTexture(m_textures->Load(key))] = key;
                }
            }
        }
        const auto it = m_names.find(id);
        // A picture missing from the table is not an error here. A test that looks for a new
        // picture has to add its name above.
        return it != m_names.end() ? it->second : "?";
    }
    // The first draw of a picture whose name begins with `picture`.
    static const SDrawn* Find(const std::vector<SDrawn>& drawn, const std::string& picture) {
        // The result points into `drawn`, so the caller must keep that vector; a temporary would
        // leave the pointer dangling.
        for (const SDrawn& d : drawn) {
            if (d.picture.starts_with(picture)) {
                return &d;
            }
        }
        return nullptr;
    }

    // Declared first and so destroyed last: the working directory is restored only after
    // everything else is gone.
    CScopedCwd                       m_cwd;
    std::unique_ptr<IGLContext>      m_context;  // outlives the render system that draws with it
    std::unique_ptr<ILocalTime>      m_time = CreateLocalTime();
    std::unique_ptr<CRenderSysD3D>   m_render;
    // Not owned. The render system holds the device, so this is valid only as long as m_render is.
    CCaptureDevice*                  m_capture = nullptr;
    std::unique_ptr<CTextureMgr>     m_textures;
    std::unique_ptr<CUISpriteBatch>  m_batch;
    std::unique_ptr<CKXBeatDisplay>  m_display;
    std::map<TextureId, std::string> m_names;
};

TEST(KXBeatCurves, LeadTheBarByThreeQuartersAndPulseOnEachQuarterLine) {
    struct SCase {
        float   phase, lead, pulse;
        int32_t quarter;
    };
    // The lead is the phase less 0.25, wrapped into 0 to 1: phase 0 gives 0.75. The pulse is 1 on
    // every multiple of 0.25 and 0 half way between two of them, as at 0.375.
    const SCase cases[] = {{0.25f, 0.0f, 1.0f, 0},
                           {0.375f, 0.125f, 0.0f, 1},
                           {0.5f, 0.25f, 1.0f, 1},
                           {0.0f, 0.75f, 1.0f, 3},
                           {0.875f, 0.625f, 0.0f, 3}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.phase);
        const SKXBeatCurves curves = KXBeatCurves(c.phase);
        EXPECT_NEAR(curves.lead, c.lead, 1e-5);
        EXPECT_NEAR(curves.pulse, c.pulse, 1e-3);
        EXPECT_EQ(curves.quarter, c.quarter);
    }
}

TEST_F(KXBeatDisplayTest, TheBallAndTheLightFollowThePhase) {
    OpenRecording();
    m_display->DrawBeatBar(0.25f);
    std::vector<SDrawn> drawn = Drawn();
    // The order is part of the check: the bar is drawn first, then the light, and the ball on top.
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].picture, "JudgeBar.dds");
    EXPECT_EQ(drawn[0].x, 391);
    EXPECT_EQ(drawn[0].colour, 0x7FFFFFFFu);  // dimmed: no boards this frame
    EXPECT_EQ(drawn[1].picture, "JudgeLight.dds");
    EXPECT_EQ(drawn[1].colour >> 24, 255u);
    EXPECT_EQ(drawn[2].picture, "JudgeBall.dds");
    // At phase 0.25 the lead is 0, so the ball is at its starting place, the same x as the bar.
    EXPECT_EQ(drawn[2].x, 391);
    EXPECT_EQ(drawn[2].y, 356);

    // DrawBoards has to come before the bar in a frame, because it is what makes the next bar
    // bright. At phase 0.375 the pulse is 0, so the colour overlay is still drawn but with alpha
    // 0.
    m_display->DrawBoards(0.375f, 1, false);
    drawn                       = Drawn();
    const SDrawn* const overlay = Find(drawn, "SkillBoard_Color0.dds");
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->colour >> 24, 0u);
    m_display->DrawBeatBar(0.375f);
    drawn = Drawn();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].colour, 0xFFFFFFFFu);  // bright after the boards
    // The light does not go out between the quarter lines: its alpha falls from 255 to 51, a
    // fifth.
    EXPECT_EQ(drawn[1].colour >> 24, 51u);
    // The lead is now 0.125, which moves the ball 17 pixels to the right.
    EXPECT_EQ(drawn[2].x, 391 + 17);
    // Drawing the bar uses up the bright state, so a following frame without boards is dimmed
    // again.
    EXPECT_FALSE(m_display->IsBright());
}

TEST_F(KXBeatDisplayTest, AReadyFinishCyclesTheBoardColoursEvery100Ms) {
    OpenRecording();
    // Alpha is the top byte: 0xC8 is 200 in the first and third colour, and the other two have
    // alpha 0.
    const uint32_t colours[] = {0xC8000054u, 0x00FF0000u, 0xC8005400u, 0x00FF0000u};
    // Eight steps of 100 ms go through the four colours twice, so the return to the first one is
    // covered too.
    for (uint32_t step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        m_time->SetTime(100000 + step * 100);
        // Phase 0.375: the pulse is 0, so the alpha of quarters 1 and 3 is 0 whatever the phase.
        m_display->DrawBoards(0.375f, 1, true);
        const std::vector<SDrawn> drawn   = Drawn();
        const SDrawn* const       overlay = Find(drawn, "SkillBoard_Color0.dds");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->colour, colours[step % 4]);
    }
}

TEST_F(KXBeatDisplayTest, ANewMoveFadesInOverHalfASecond) {
    OpenRecording();
    const std::vector<CDanceMove> moves = {Move({8, 2, 4}, 100000)};
    m_display->SetMoves(moves, CDanceMove{});
    struct SCase {
        uint32_t at, alpha;
    };
    // The alpha is the age times 255 / 500, rounded down: 250 ms gives 127.5 and so 127, and 499
    // ms gives 254. From 500 ms on it stays at 255.
    for (const SCase& c : {SCase{100000, 0}, SCase{100250, 127}, SCase{100499, 254},
                           SCase{100500, 255}, SCase{103000, 255}}) {
        SCOPED_TRACE(c.at);
        m_time->SetTime(c.at);
        m_display->DrawBoards(0.25f, 1, false);
        const std::vector<SDrawn> drawn = Drawn();
        const SDrawn* const       arrow = Find(drawn, "notes\\normal_8");
        ASSERT_NE(arrow, nullptr);
        EXPECT_EQ(arrow->colour >> 24, c.alpha);
        // A row starts 17 pixels further left for each key it has. Three keys put the first arrow
        // at 387 - 51 = 336.
        EXPECT_EQ(arrow->x, 387 - 17 * 3);
        EXPECT_EQ(arrow->y, 373);
    }
}

TEST_F(KXBeatDisplayTest, KeysOutsideThePictureTablesDrawNothing) {
    OpenRecording();
    struct SCase {
        const char*          name;
        std::vector<int32_t> keys;
        size_t               arrows;
    };
    // Keys 1 to 9 and 11 to 19 have pictures. The second row takes the values just outside these
    // ranges, 0, 10 and 20, a negative one and a large one.
    const SCase cases[] = {
        {"keypad and second group", {1, 9, 11, 19}, 4},
        {"outside both", {0, 10, 20, -3, 255}, 0},
        {"eleven", {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8}, 11},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The moves are queued at 0 and the clock is at 100000, so the fade-in is long over.
        m_display->SetMoves({Move(c.keys)}, CDanceMove{});
        m_display->DrawBoards(0.25f, 0, false);
        size_t arrows = 0;
        for (const SDrawn& d : Drawn()) {
            arrows += d.picture.starts_with("notes\\") ? 1 : 0;
        }
        EXPECT_EQ(arrows, c.arrows);
    }
    CDanceMove tooLong = Move({8, 2});
    // The first two keys are valid, and still nothing may be drawn: a count that is too large
    // drops the whole row and is not cut down to the array's size.
    tooLong.keyCount   = 23;  // a replay record's count past the arrays
    m_display->SetMoves({tooLong}, CDanceMove{});
    m_display->DrawBoards(0.25f, 0, false);
    const std::vector<SDrawn> drawn = Drawn();
    EXPECT_EQ(Find(drawn, "notes\\"), nullptr);
}

TEST_F(KXBeatDisplayTest, TheTypedKeysMatchTheFirstMoveTheyBegin) {
    OpenRecording();
    const std::vector<CDanceMove> moves = {Move({8, 2}), Move({4, 6, 8}), Move({2, 2, 6})};
    m_display->SetMoves(moves, CDanceMove{});
    // With nothing typed, the first move counts as matched.
    EXPECT_EQ(m_display->MatchMove(), 0);
    m_display->SetMoves(moves, Move({2, 2}));
    // 2, 2 begins only the third move. The first one has a 2 as well, but not at its start.
    EXPECT_EQ(m_display->MatchMove(), 2);
    m_display->SetMoves(moves, Move({6}));
    // No move begins with 6. The result is again 0, so it does not tell a match with the first
    // move from no match at all.
    EXPECT_EQ(m_display->MatchMove(), 0);
}

TEST_F(KXBeatDisplayTest, OnlyLevelsOneToElevenHaveANumber) {
    OpenRecording();
    // 1 and 11 are the ends of the valid range, and the other levels lie just outside it. NameOf
    // knows the number pictures of these two only, so a level between them would need its name
    // added there.
    for (const int32_t level : {-1, 0, 1, 11, 12}) {
        SCOPED_TRACE(level);
        m_display->DrawLevelIndicator(false, level, 0, false, 1.0f);
        const std::vector<SDrawn> drawn = Drawn();
        EXPECT_NE(Find(drawn, "Level.dds"), nullptr);
        // The search goes by the start of the name, so "Level_1" also finds "Level_11.dds", but
        // not the plain "Level.dds".
        const bool numbered = Find(drawn, "Level_1") != nullptr;
        EXPECT_EQ(numbered, level == 1 || level == 11);
    }
}

// The count-in's card is drawn over the level row and the beat bar, whose places are fixed: the
// card's picture must end above them, the level number's picture included.
TEST_F(KXBeatDisplayTest, TheCountInCardsEndAboveTheLevelRowAndTheBeatBar) {
    OpenRecording();
    // Gives each draw since the last call as its picture and the rectangle around all its
    // vertices. Drawn() would not do here, as it reports one corner only.
    const auto bounds = [this] {
        m_batch->Flush();
        std::vector<std::pair<std::string, DevRect>> out;
        for (const CapturedDraw& d : m_capture->draws) {
            // Starts inside out, with left and top far to the right and bottom, so that the first
            // vertex sets all four sides.
            DevRect r{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
            for (size_t i = 0; i < d.VertexCount(); ++i) {
                const VtxPosColorTex v = d.Vertex<VtxPosColorTex>(i);
                r.left   = std::min(r.left, static_cast<int32_t>(std::lround(v.x + 0.5f)));
                r.top    = std::min(r.top, static_cast<int32_t>(std::lround(v.y + 0.5f)));
                r.right  = std::max(r.right, static_cast<int32_t>(std::lround(v.x + 0.5f)));
                r.bottom = std::max(r.bottom, static_cast<int32_t>(std::lround(v.y + 0.5f)));
            }
            out.emplace_back(NameOf(d.texture), r);
        }
        m_capture->draws.clear();
        return out;
    };
    // Level 11 has a number picture, so the row contains that as well as the level picture.
    m_display->DrawLevelIndicator(false, 11, 0, false, 1.0f);
    m_display->DrawBeatBar(0.25f);
    const auto row = bounds();
    ASSERT_FALSE(row.empty());
    // The two cards differ only in the method that draws them, so the table holds pointers to the
    // methods and the loop calls each on the display.
    const struct {
        const char* name;
        void (CKXBeatDisplay::*draw)();
    } cards[] = {{"ready", &CKXBeatDisplay::DrawReady}, {"start", &CKXBeatDisplay::DrawStart}};
    for (const auto& card : cards) {
        SCOPED_TRACE(card.name);
        (m_display.get()->*card.draw)();
        const auto drawn = bounds();
        // A card is a single draw, so its first rectangle is the whole card.
        ASSERT_EQ(drawn.size(), 1u);
        const DevRect& c = drawn[0].second;
        for (const auto& [picture, r] : row) {
            SCOPED_TRACE(picture);
            // Two rectangles are apart as soon as one lies fully to the left, right, above or
            // below the other. Edges that touch count as apart.
            EXPECT_TRUE(c.right <= r.left || r.right <= c.left || c.bottom <= r.top ||
                        r.bottom <= c.top)
                << "the card (" << c.left << ", " << c.top << ")-(" << c.right << ", " << c.bottom
                << ") over (" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom
                << ")";
        }
    }
}

// Three rows of eleven keys (the second row typed half way) at phase 0.25, with the level
// indicator and icons, as the Normal rules draw a frame.
TEST_F(KXBeatDisplayTest, ThreeRowsOfElevenArrowsMatchTheirReference) {
    std::string error;
    // Kept in the fixture and not in a local, because the destructor still releases the render
    // system that draws with this context.
    m_context = CreateHeadlessGLContext(&error);
    if (!m_context) {
        GTEST_SKIP() << "no OpenGL 3.3 context for off-screen rendering: " << error;
    }
    auto device = CRenderDeviceGL::Create(*m_context, 800, 600, &error);
    ASSERT_NE(device, nullptr) << error;
    // The clock is at the fixture's 100000, so the moves queued at 90000 are fully faded in and
    // the picture does not depend on when the test runs.
    Open(std::move(device));
    const std::vector<CDanceMove> moves = {Move({8, 2, 4, 6, 7, 9, 1, 3, 8, 2, 4}, 90000),
                                           Move({4, 6, 4, 6, 8, 8, 2, 2, 7, 3, 9}, 90000),
                                           Move({1, 3, 7, 9, 5, 8, 2, 6, 4, 1, 3}, 90000)};
    std::vector<CDanceMove>       shown = moves;
    // Sets bits 2 and 5 of the first row's marks.
    shown[0].marks                      = 0b100100;
    shown[1].headMatched                = 1;
    // The first five keys of the second move, in its order, so that row is the one matched.
    CDanceMove typed                    = Move({4, 6, 4, 6, 8});
    for (int i = 0; i < 5; ++i) {
        // The presses lie at 99500 to 99580, between 500 and 420 ms before the fixture's fixed
        // clock.
        typed.times[i] = 100000 - 500 + 20 * i;  // pressed a while ago: the hit loop
    }
    // Opened here because OpenRecording, which does this for the other tests, is not used with the
    // GL device.
    ASSERT_TRUE(m_render->BeginScene());
    // Every pixel gets a known colour first, so that the parts without sprites can be compared as
    // well.
    m_render->Clear(DevClear::Target | DevClear::ZBuffer, 0xFF203040u, 1.0f, 0);
    SetScreenOrthoProjection();
    m_display->SetMoves(shown, typed);
    m_display->DrawBoards(0.25f, 3, false);
    m_display->DrawKeyCountIcon(0);
    m_display->DrawChance(2);
    m_display->DrawLevelIndicator(false, 5, 0, false, 1.0f);
    m_display->DrawBeatBar(0.25f);
    // The waiting sprites must reach the device before the scene ends, or they would be missing
    // from the image compared below.
    m_batch->Flush();
    RestoreSpriteRenderState();
    m_render->EndScene();
    const std::filesystem::path reference =
        TestSourcePath("tests/note") / "reference" / "kx_beat_display.png";
    // A run that writes the reference ends as skipped and not as passed, because the new image has
    // not been compared with anything.
    if (WritesNewReference(*m_render, reference)) {
        GTEST_SKIP() << "wrote " << reference << "; review it before keeping it";
    }
    EXPECT_TRUE(MatchesReference(*m_render, reference));
}

}  // namespace
