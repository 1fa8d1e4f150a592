/*
 * Tests the avatar viewer in three parts: parsing the dress text, filling the lists and dressing
 * the figure, and placing the figure on screen. The fixture writes a layout, a dress list, two
 * skeletons and one mesh to its folder and sets up the managers, none of which is passed to the
 * viewer. The tests then call the viewer's change handlers directly, going from gender to part
 * type to model, and finish with Exit, which must undo what Initialize added to the scene and the
 * cameras.
 */
#include "TestPaths.h"
#include "state/developer/StateAvatarShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "2DControl/CtlListCtrl.h"
#include "ArchiveFixture.h"
#include "CaptureDevice.h"
#include "ModelWriter.h"
#include "MrvUIMgr.h"
#include "SquareMesh.h"
#include "TestSupport.h"
#include "avatar/AvatarModel.h"
#include "platform/Clock.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/CameraMgr.h"
#include "system/SceneMgr.h"

namespace {

TEST(AvatarShowDress, LinesGiveNameGenderAndPart) {
    // Seven lines go in and four entries come out. The line with a folder path is skipped and
    // reading goes on, while the short line stops it, so m0105_head.msh is not reached. The last
    // number does not filter: the line ending in 7 is kept like those ending in 0.
    const auto dress = ParseAvatarShowDress(
        "w0101_hair.msh girl hair 0\n"
        "m0101_hair.msh Boy hair 0\n"   // the comparison is exact: female
        "m0102_glove.msh boy glove 3\n"  // no part type lists it
        "..\\..\\secret.msh boy head 0\n"
        "m0103_head.msh boy head 7\n"
        "m0104_head.msh boy head\n"      // three fields end the list
        "m0105_head.msh boy head 0\n");
    // Must stop the test on a mismatch, because the loop below indexes the four-element table by
    // the size of the parsed list.
    ASSERT_EQ(dress.size(), 4u);
    const struct {
        const char* name;
        uint8_t     female;
        int32_t     part;
    } want[] = {{"w0101_hair.msh", 1, 1},
                {"m0101_hair.msh", 1, 1},
                {"m0102_glove.msh", 0, AVATAR_SHOW_NO_PART},
                {"m0103_head.msh", 0, 0}};
    for (size_t i = 0; i < dress.size(); ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(dress[i].name, want[i].name);
        EXPECT_EQ(dress[i].female, want[i].female);
        EXPECT_EQ(dress[i].partCode, want[i].part);
    }
    // The rows on screen are not in part code order: row 0 is hair, code 1, and row 2 is the hand,
    // code 4. Handlers take rows, while the avatar's parts are looked up by code.
    const int32_t rows[] = {1, 0, 4, 2, 3, 5};  // hair, head, hand, body, leg, foot
    for (int32_t row = 0; row < CStateAvatarShow::PART_ROWS; ++row) {
        EXPECT_EQ(CStateAvatarShow::PartCodeOfRow(row), rows[row]);
    }
    // Row 6 is the first one past the end and has to give the no-part code.
    EXPECT_EQ(CStateAvatarShow::PartCodeOfRow(6), AVATAR_SHOW_NO_PART);
}

// The viewer on its own screen, with a skeleton of each gender and one hair mesh as loose
// files of the avatar pack (one "Datas" folder: the game's paths name it in either case).
class AvatarViewer : public ArchiveTest {
protected:
    AvatarViewer() {
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_ui.Initialize();
        const std::filesystem::path root = m_dir.Path();
        // The sample content's own layout is copied, so the tests run against its control names
        // and rectangles.
        std::ifstream               layout(TestSourcePath("content/pack/Datas/UI/avatar.xml"));
        std::ostringstream          text;
        text << layout.rdbuf();
        std::filesystem::create_directories(root / "Datas" / "UI");
        WriteWholeFile(root / "Datas" / "UI" / "avatar.xml", text.str());
        std::filesystem::create_directories(root / "Datas" / "avatar");
        // Each filter has a row that only it removes: for girl and hair, the boy's hair fails on
        // gender and w0103_head.msh on part, which leaves two models.
        WriteWholeFile(root / "Datas" / "dress.txt",
                       "w0101_hair.msh girl hair 0\nm0101_hair.msh boy hair 0\n"
                       "w0102_hair.msh girl hair 0\nw0103_head.msh girl head 0\n");
        for (const char* skeleton : {"male.hrc", "female.hrc"}) {
            WriteWholeFile(root / "Datas" / "avatar" / skeleton,
                           EncodeHrc({HrcBoneRecord{"Bip01"}}));
        }
        // Only this model has a mesh file, so it is the one the test puts on.
        WriteWholeFile(root / "Datas" / "avatar" / "w0102_hair.msh", EncodeSquareMesh());
    }
    // Runs before the members are destroyed, so the interface shuts down while the renderer and
    // the resource manager still exist.
    ~AvatarViewer() override { m_ui.Shutdown(); }

    Ctl2D::CCtlListCtrl* List(const char* name) const {
        return m_ui.FindControlAs<Ctl2D::CCtlListCtrl>(name);
    }

    // Members are built in this order and destroyed in reverse: the clock is there before the
    // managers and goes last.
    CManualClockScope m_clock{1000};
    CRenderSysD3D     m_render;
    CMrvUIMgr         m_ui;
    CResourceMgr      m_resources;
    CSceneMgr         m_scene;
    CCameraMgr        m_cameras;
};

TEST_F(AvatarViewer, ListsTheModelsOfAGenderAndPartAndPutsThemOn) {
    CStateAvatarShow viewer;
    viewer.Initialize();
    ASSERT_NE(List("Gender"), nullptr);
    ASSERT_NE(List("PartType"), nullptr);
    ASSERT_NE(List("PartModel"), nullptr);
    EXPECT_EQ(List("Gender")->GetItemCount(), 2);
    EXPECT_EQ(List("PartType")->GetItemCount(), 6);
    EXPECT_EQ(viewer.GetDress().size(), 4u);
    ASSERT_NE(viewer.GetAvatar(), nullptr);
    EXPECT_EQ(viewer.GetAvatar()->GetParent(), m_scene.GetRoot());

    // Selecting an item and calling the handler are separate steps here, as the test sends no
    // input. Row 1 is the girl, and row 0 of the part types is hair.
    List("Gender")->SelectItem(1);
    viewer.OnGenderChanged(1);
    List("PartType")->SelectItem(0);
    viewer.OnPartTypeChanged(0);
    Ctl2D::CCtlListCtrl* const models = List("PartModel");
    ASSERT_EQ(models->GetItemCount(), 2);
    std::string name;
    // Matches keep the order of the dress file, so w0101_hair.msh is entry 0 and w0102_hair.msh is
    // entry 1.
    ASSERT_TRUE(models->GetCellText(1, 0, &name));
    EXPECT_EQ(name, "w0102_hair.msh");
    viewer.OnPartModelChanged(1);
    EXPECT_NE(viewer.GetAvatar()->GetPart(1), nullptr) << "the hair is on";

    // The gender is the same as before, yet the handler still clears the models and drops the
    // hair.
    viewer.OnGenderChanged(1);
    EXPECT_EQ(models->GetItemCount(), 0) << "a new gender empties the model list";
    EXPECT_EQ(viewer.GetAvatar()->GetPart(1), nullptr) << "and rebuilds the bare avatar";

    viewer.Exit();
    EXPECT_EQ(viewer.GetAvatar(), nullptr);
    EXPECT_EQ(m_scene.GetRoot()->GetFirstChild(), nullptr);
    // No check follows: the call only has to get through with the avatar already gone.
    viewer.Exit();  // the state manager's second exit only repeats the request
}

// The figure is drawn by the scene, under the screen's controls: the viewer's camera stands it
// in the screen's figure area, and no part of it reaches a list. The box is the sample dancer's
// reach (arms out, hair up) at the origin.
TEST_F(AvatarViewer, TheFigureStandsInItsOwnAreaBesideTheLists) {
    // Made current before the viewer starts, so that Exit has a known camera to bring back. Being
    // declared first, it also outlives the viewer.
    CCamera          before;
    m_cameras.ChangeCamera(&before);
    CStateAvatarShow viewer;
    viewer.Initialize();
    m_cameras.Update();
    const Matrix& viewProjection = m_cameras.GetViewProjection();
    // The bounds start inside out, so the first corner replaces all four.
    float         left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    // The three bits of the index pick the sides of the box: corner 5, binary 101, is x 18, y 0, z
    // 10.
    for (int corner = 0; corner < 8; ++corner) {
        const Vec3 point = {(corner & 1) ? 18.0f : -18.0f,
                            (corner & 2) ? CStateAvatarShow::FIGURE_HEIGHT : 0.0f,
                            (corner & 4) ? 10.0f : -10.0f};
        const Vec3 ndc = Vec3TransformCoord(point, viewProjection);
        ASSERT_GT(ndc.z, 0.0f) << "in front of the camera";
        // Maps the -1 to 1 range onto an 800 by 600 screen with y pointing down: 0.5, 0.5 becomes
        // 600, 150.
        const float x = (ndc.x + 1) * 400, y = (1 - ndc.y) * 300;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    const auto* const area = m_ui.FindControlAs<Ctl2D::CCtlWindow>(CStateAvatarShow::FIGURE_AREA);
    ASSERT_NE(area, nullptr);
    // The rectangle starts in the control's own coordinates and is converted in place, so nested
    // controls can be compared with the projected box.
    const auto screenRect = [](const Ctl2D::CCtlWindow& control) {
        DevRect rect{0, 0, control.GetWidth(), control.GetHeight()};
        control.RectToScreen(rect);
        return rect;
    };
    const DevRect own = screenRect(*area);
    EXPECT_GE(left, own.left);
    EXPECT_LE(right, own.right);
    EXPECT_GE(top, own.top);
    EXPECT_LE(bottom, own.bottom);
    EXPECT_GT(bottom - top, (own.bottom - own.top) / 2) << "and fills it, not a speck in it";
    for (const char* name : {"Gender", "PartType", "PartModel"}) {
        SCOPED_TRACE(name);
        const DevRect list = screenRect(*List(name));
        // Two rectangles are apart when one lies wholly to one side of the other. Touching edges
        // count as apart.
        EXPECT_TRUE(right <= list.left || left >= list.right || bottom <= list.top ||
                    top >= list.bottom)
            << "the figure spans " << left << "," << top << " to " << right << "," << bottom;
    }

    viewer.Exit();
    EXPECT_EQ(m_cameras.GetCurrentCamera(), &before) << "the scene's camera again";
}

}  // namespace
