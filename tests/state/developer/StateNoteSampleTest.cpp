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

}  // namespace
