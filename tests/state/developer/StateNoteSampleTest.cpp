// The chart test on the sample installation folder: every chart of its music folder loads,
// with the board's pictures, the note and bubble lists and the effect lists the sample skins
// name, so the chart test shows a usable board out of the box.

#include <gtest/gtest.h>

#include <memory>

#include "TestPaths.h"
#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "note/CtlNotesShow.h"
#include "script/ScriptRegistry.h"
#include "system/Resource.h"
#include "state/developer/StateNote.h"
#include "system/ArcFile.h"
#include "system/MeshInstance.h"
#include "system/ModelNode.h"
#include "system/MotionPlayer.h"
#include "system/DiskFile.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/TextureMgr.h"

namespace {

class StateNoteSample : public ::testing::Test {
protected:
    StateNoteSample() : m_cwd(TestGameDir()) {
        CaptureStartDirectory();
        CArcFile::StartArc("Datas");
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_textures = std::make_unique<CTextureMgr>(&m_render);
    }
    ~StateNoteSample() override {
        m_textures.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    CScopedCwd                   m_cwd;
    CScriptRegistry              m_scripts;
    CRenderSysD3D                m_render;
    std::unique_ptr<CTextureMgr> m_textures;
};

TEST_F(StateNoteSample, EverySampleChartLoadsWithItsBoardPictures) {
    const std::vector<std::string> charts = CStateNote::ListCharts(CStateNote::MUSIC_FOLDER);
    // dance01, nuvo01, play01, the three round songs, the four lessons, tutorial01
    ASSERT_EQ(charts.size(), 11u);
    for (const std::string& chart : charts) {
        SCOPED_TRACE(chart);
        CStateNote state;
        ASSERT_TRUE(state.LoadChart(chart));
        const CNewNote* const note = state.GetBoard()->GetNote();
        EXPECT_GT(note->GetAssignedNotes(), 0);
        EXPECT_GE(note->GetNoteImageCount(), 14u * 16u);
        EXPECT_EQ(note->GetBubbleImageCount(), 202u);
        EXPECT_NE(note->GetBoardTexture(BOARD_STANDARD_DOWN), 0u);
        EXPECT_NE(note->GetBoardTexture(BOARD_TILT_LAYER2), 0u);
        if (chart.find("nuvo") != std::string::npos) {
            EXPECT_NE(note->GetBoardTexture(BOARD_MEDICINE), 0u) << "the key-music board's";
        }
        CNewNote* const engine = state.GetBoard()->GetNote();
        for (const int32_t list : {2, 6, 9, 11, 12, 14, 15}) {
            EXPECT_FALSE(engine->GetEffectLayer().GetAnimationList(list).empty()) << list;
        }
    }
}

// The 3D note field on the sample's models: the board, the judge lines and the notes near the
// line reach the device.
TEST_F(StateNoteSample, TheThreeDNoteFieldDrawsTheSampleModels) {
    CResourceMgr cache;
    CStateNote   state;
    ASSERT_TRUE(state.LoadChart("music\\dance01.ogn"));
    CNewNote* const note = state.GetBoard()->GetNote();
    std::string     header;
    {
        CDiskFile file;
        ASSERT_TRUE(file.Open("music\\dance01.ogn.hdr"));
        header.resize(file.GetSize());
        ASSERT_EQ(file.Read(header.data(), static_cast<uint32_t>(header.size())), header.size());
    }
    Ctl2D::CCtlNotesShow show;
    const DevRect        rect{0, 0, 240, 320};
    ASSERT_TRUE(show.Create(nullptr, &rect, nullptr));
    show.BindNoteObject(note);
    ASSERT_TRUE(show.LoadNote("music\\dance01.ogg", nullptr, nullptr,
                              reinterpret_cast<const uint8_t*>(header.data())));
    ASSERT_FALSE(show.GetNotes().empty());
    for (const Ctl2D::SNotesShowNote& n : show.GetNotes()) {
        ASSERT_NE(n.node, nullptr) << "every note has its model";
    }
    note->StartPlay(192);
    auto* const device = static_cast<CCaptureDevice*>(m_render.GetDevice());
    device->draws.clear();
    device->BeginScene();
    show.Render(nullptr);
    device->EndScene();
    size_t near = 0;
    for (const Ctl2D::SNotesShowNote& n : show.GetNotes()) {
        near += show.IsDrawn(n) ? 1 : 0;
    }
    EXPECT_GT(near, 0u);
    EXPECT_GE(device->draws.size(), 1 + 4 + near) << "the board, four judge lines and the notes";
}

// Both fields on the sample's models: every note and every second note of the show-time
// field has its model, the seconds play their motion, the judge lines and the notes turn
// through their texture frames, and no file they ask for is missing.
TEST_F(StateNoteSample, BothThreeDNoteFieldsFindEveryModelAndFrame) {
    CLogCapture  log(LOG_THRESHOLD_WARNINGS);
    CResourceMgr cache;
    CStateNote   state;
    ASSERT_TRUE(state.LoadChart("music\\dance01.ogn"));
    std::string header;
    {
        CDiskFile file;
        ASSERT_TRUE(file.Open("music\\dance01.ogn.hdr"));
        header.resize(file.GetSize());
        ASSERT_EQ(file.Read(header.data(), static_cast<uint32_t>(header.size())), header.size());
    }
    const auto framed = [](const CModelNode* node) {
        for (const auto& o : node->GetInstance()->GetOverrides()) {
            if (o->Kind() == OverrideKind::TextureAnim) {
                return true;
            }
        }
        return false;
    };
    for (const bool showTime : {false, true}) {
        SCOPED_TRACE(showTime ? "show-time" : "plain");
        Ctl2D::CCtlNotesShow show(showTime);
        const DevRect        rect{0, 0, 240, 320};
        ASSERT_TRUE(show.Create(nullptr, &rect, nullptr));
        show.BindNoteObject(state.GetBoard()->GetNote());
        ASSERT_TRUE(show.LoadNote("music\\dance01.ogg", nullptr, nullptr,
                                  reinterpret_cast<const uint8_t*>(header.data())));
        for (int32_t lane = 0; lane < Ctl2D::CCtlNotesShow::LANES; ++lane) {
            ASSERT_NE(show.GetJudgeLine(lane), nullptr);
            EXPECT_TRUE(framed(show.GetJudgeLine(lane))) << "lane " << lane;
        }
        ASSERT_FALSE(show.GetNotes().empty());
        for (const Ctl2D::SNotesShowNote& n : show.GetNotes()) {
            ASSERT_NE(n.node, nullptr);
            EXPECT_TRUE(framed(n.node));
        }
        size_t seconds = 0;
        for (const Ctl2D::SNotesShowNote& n : show.GetExtraNotes()) {
            ASSERT_NE(n.node, nullptr) << "every second note has its model";
            ASSERT_NE(n.node->GetMotionPlayer(), nullptr);
            EXPECT_NE(n.node->GetMotionPlayer()->GetMotion(), nullptr) << "and plays its motion";
            ++seconds;
        }
        EXPECT_EQ(seconds > 0, showTime);
    }
    EXPECT_FALSE(log.Holds("is missing")) << log.Text();
}

}  // namespace
