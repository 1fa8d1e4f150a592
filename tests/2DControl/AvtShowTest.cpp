/*
 * Tests the avatar preview control by calling its setters, Tick and Render and reading back its
 * public fields, the scene nodes and the motions it asks for. The motion source is a static of the
 * control: the recorder and the giver install themselves when built and take themselves out when
 * destroyed, so only one may be alive at a time. The item tests write a pack of small made-up
 * skeletons and meshes, start the archive on it, load the dress tables and then create the shared
 * shop skeletons. The last test draws an effect on a capture device and looks at the viewports
 * used.
 */
#include "2DControl/CtlAvtShow.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "2DControl/UITime.h"
#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "CaptureDevice.h"
#include "EftCompiler.h"
#include "LayoutFixture.h"
#include "PackBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LocalTime.h"
#include "platform/MrvException.h"
#include "platform/MtRandom.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "system/Resource.h"
#include "system/SceneNode.h"
#include "world/EffectMgr.h"

using Ctl2D::CCtlAvtShow;

namespace {

// The local reference to the skeleton is dropped once the model exists, so the skeleton lives on
// through the model alone. Most callers hand the model to a preview and never delete it
// themselves; a test that keeps its models wraps them in unique_ptr.
CAvatarModel* NewModel() {
    CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
    CAvatarModel* const       model    = CreateAvatarModel(skeleton);
    skeleton->Release();
    return model;
}

// Records the motions the preview asks for; it has none to give, so every player stays idle.
class CMotionRecorder : public Ctl2D::IAvtShowMotions {
public:
    CMotionRecorder() { CCtlAvtShow::SetMotions(this); }
    ~CMotionRecorder() override { CCtlAvtShow::SetMotions(nullptr); }
    // A null answer leaves the player stopped, so the next Tick asks again. The tests count on
    // this: they read the list of questions, category and gender, instead of watching a pose.
    CMotionResource* RandomMotion(int32_t category, bool male) override {
        asked.emplace_back(category, male);
        return nullptr;
    }
    // Shares petActions with PetMotion, so the length of that list counts both kinds of question,
    // in the order they were asked.
    CMotionResource* RandomKindMotion(int32_t action, int32_t) override {
        petActions.push_back(action);
        return nullptr;
    }
    CMotionResource* PetMotion(int32_t action, int32_t, int32_t) override {
        petActions.push_back(action);
        return nullptr;
    }
    CMotionResource* RandomBabyMotion(int32_t action, int32_t) override {
        babyActions.push_back(action);
        return nullptr;
    }
    std::vector<std::pair<int32_t, bool>> asked;
    std::vector<int32_t>                  petActions, babyActions;
};

// A 200 x 300 preview with the recorder installed. m_motions is declared after m_show, so it is
// built before Create runs in the constructor body and is taken out again before the preview is
// destroyed.
class AvtShow : public ::testing::Test {
protected:
    AvtShow() {
        const DevRect rect{0, 0, 200, 300};
        m_show.Create("", &rect, nullptr);
    }
    CCtlAvtShow     m_show;
    CMotionRecorder m_motions;
};

TEST_F(AvtShow, ViewSettersKeepTheirBounds) {
    // 21 is the last kind accepted; 22 is ignored and the earlier value stays, neither clamped nor
    // reset.
    m_show.SetKind(21);
    EXPECT_EQ(m_show.closeUpKind, 21);
    m_show.SetKind(22);
    EXPECT_EQ(m_show.closeUpKind, 21) << "22 is no part slot";

    // A step is 5 degrees and the result wraps into one turn: 357.5 + 5 = 362.5 becomes 2.5, and 2
    // - 5 = -3 becomes 357.
    const struct {
        float from;
        bool  forward;
        float to;
    } turns[] = {{357.5f, true, 2.5f}, {2, false, 357}, {0, true, 5}, {0, false, 355}};
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.from);
        m_show.yaw = turn.from;
        turn.forward ? m_show.RotateStep() : m_show.RotateStepBack();
        EXPECT_FLOAT_EQ(m_show.yaw, turn.to);
    }
}

TEST_F(AvtShow, TheViewCameraTakesOnlyAPositiveMagnification) {
    m_show.SetViewCamera(4.0f, 0.2f, 1.1f);
    // The factor is the reciprocal of the magnification, 1 / 4 = 0.25.
    EXPECT_FLOAT_EQ(m_show.viewFactor, 0.25f);
    EXPECT_FLOAT_EQ(m_show.viewOffset.y, 0.2f);
    EXPECT_FLOAT_EQ(m_show.zoom, 1.1f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Each pair has one bad value, and the call must then change none of the three fields. The
    // pair of 2 with a NaN lift shows that a good magnification is not stored ahead of the check
    // on the lift. Infinity needs a refusal of its own, since its reciprocal is a harmless-looking
    // 0.
    for (const auto& [magnification, lift] : {std::pair{0.0f, 1.0f},
                                              {-2.0f, 1.0f},
                                              {nan, 1.0f},
                                              {2.0f, nan},
                                              {std::numeric_limits<float>::infinity(), 1.0f}}) {
        SCOPED_TRACE(magnification);
        m_show.SetViewCamera(magnification, lift, 0.9f);
        EXPECT_FLOAT_EQ(m_show.viewFactor, 0.25f) << "nothing changes";
        EXPECT_FLOAT_EQ(m_show.viewOffset.y, 0.2f);
        EXPECT_FLOAT_EQ(m_show.zoom, 1.1f);
    }
}

TEST_F(AvtShow, PairViewsSwitchAnimationAndFallBackOnClear) {
    m_show.SetModelPair(NewModel(), NewModel(), 3, 1);
    EXPECT_EQ(m_show.animate, 0) << "mode 3 keeps animate as it was";
    EXPECT_EQ(m_show.viewMode, 3);
    for (const int32_t mode : {8, 9}) {
        SCOPED_TRACE(mode);
        // Put back to 0 so that the 1 expected below can only come from SetModelPair. Modes 8 and
        // 9 switch animation on, and Clear has to undo both the mode and the switch, or a later
        // single figure would inherit them.
        m_show.animate = 0;
        m_show.SetModelPair(NewModel(), NewModel(), mode, 1);
        EXPECT_EQ(m_show.animate, 1);
        m_show.Clear();
        EXPECT_EQ(m_show.viewMode, 2);
        EXPECT_EQ(m_show.animate, 0);
    }

    CAvatarModel* const main   = m_show.mainModel;
    CAvatarModel* const second = m_show.secondModel;
    // The unique_ptrs delete these two models at the end of the test. Had the call with flag 0
    // linked them into the preview's scene, each would have two owners, which is why the parent is
    // checked as well as the two model pointers.
    std::unique_ptr<CAvatarModel> keptA(NewModel()), keptB(NewModel());
    m_show.SetCoupleSideBySide(keptA.get(), keptB.get(), 1, 0);
    EXPECT_EQ(m_show.mainModel, main) << "flag 0 changes nothing";
    EXPECT_EQ(m_show.secondModel, second);
    EXPECT_EQ(keptA->GetParent(), nullptr) << "the caller keeps its models";
}

TEST_F(AvtShow, AdoptionsPlaceTheFiguresAndFaceTheViewer) {
    // Turned, tilted and zoomed away from the defaults first, so that the zeros and the 1 expected
    // below prove that adopting a model resets the view.
    m_show.yaw   = 40;
    m_show.pitch = 10;
    m_show.zoom  = 1.1f;
    CAvatarModel* const pet  = NewModel();
    CAvatarModel* const baby = NewModel();
    m_show.SetModelWithPet(NewModel(), pet, 1, nullptr);
    // The second call brings a new main model and a baby but leaves the pet of the first call in
    // place, so both companions are present when their positions are read; mode 7 is the one the
    // baby call sets.
    m_show.SetModelWithBaby(NewModel(), baby, 1, nullptr);
    ASSERT_EQ(m_show.petModel, pet) << "a baby does not replace the pet";
    EXPECT_EQ(m_show.viewMode, 7);
    const Vec3 main = m_show.mainModel->GetLocalPosition();
    EXPECT_EQ(main.x, -3.0f);
    EXPECT_EQ(main.y, -37.0f);
    EXPECT_EQ(pet->GetLocalPosition().x, 20.0f);
    EXPECT_EQ(baby->GetLocalPosition().x, 20.0f);
    EXPECT_EQ(m_show.yaw, 0.0f);
    EXPECT_EQ(m_show.pitch, 0.0f);
    EXPECT_EQ(m_show.zoom, 1.0f);
    EXPECT_EQ(m_show.mainModel->GetParent(), m_show.GetSceneRoot());

    m_show.SetViewMode(9);
    // Passes the preview's own main model back in as the first of the pair. The preview must
    // notice that it already holds this model and not free it while replacing the old pair; the
    // position read next would otherwise come from a deleted object.
    m_show.SetModelPair(m_show.mainModel, NewModel(), 9, 1);
    EXPECT_EQ(m_show.mainModel->GetLocalPosition().x, -10.0f);
    EXPECT_EQ(m_show.secondModel->GetLocalPosition().x, 10.0f);
}

TEST_F(AvtShow, AMissingSkeletonLeavesNoMainModel) {
    CResourceMgr resources;
    m_show.SetModel(NewModel(), 1);
    // The file does not exist, and the model shown before must go too: the preview ends up with a
    // null main model, not with the old figure. The calls that follow each have to cope with that
    // null.
    m_show.LoadModel("nowhere.hrc", 1);
    EXPECT_EQ(m_show.mainModel, nullptr);
    EXPECT_EQ(m_show.GetSceneRoot()->GetFirstChild(), nullptr) << "null is never linked";
    m_show.Tick();
    m_show.SetMotionFlag(1);
    m_show.ResetToBaseParts();  // nothing to do, nothing to crash on
}

TEST_F(AvtShow, DraggingTurnsAndZoomsWithinBounds) {
    m_show.SetModel(NewModel(), 1);
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_MOVE, 100, 100);
    EXPECT_EQ(m_show.yaw, 0.0f) << "dragging needs dragEnabled";

    // The refused drag above left no trace in the stored offset either: with 100 remembered, the
    // next move to 10 would count as -90 and turn the figure the wrong way.
    m_show.dragEnabled = 1;
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_MOVE, 10, -10);
    EXPECT_FLOAT_EQ(m_show.yaw, -4);
    EXPECT_FLOAT_EQ(m_show.pitch, 4);
    // Offsets are measured from the start of the drag, at 0.4 degrees a pixel. Going from 10 to 20
    // adds 10 pixels, so yaw falls by 4 to -8. Going from -10 to -200 would add 76 degrees of
    // pitch, which stops at the upper bound of 15; the lower bound is -30.
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_MOVE, 20, -200);
    EXPECT_FLOAT_EQ(m_show.yaw, -8) << "only the new part of the drag turns";
    EXPECT_FLOAT_EQ(m_show.pitch, 15);
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_MOVE, 20, 500);
    EXPECT_FLOAT_EQ(m_show.pitch, -30);
    // Ending the drag clears the remembered offset, so the next drag starts counting from 0 again.
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_END, 0, 0);
    EXPECT_EQ(m_show.lastDragDx, 0.0f);

    // The right button zooms by the vertical offset alone, upwards for larger, and the two huge
    // moves show the bounds of 1.2 and 0.8.
    m_show.OnDrag(Ctl2D::CTL_CODE_RIGHT_DRAG_MOVE, 0, -1000);
    EXPECT_FLOAT_EQ(m_show.zoom, 1.2f);
    m_show.OnDrag(Ctl2D::CTL_CODE_RIGHT_DRAG_MOVE, 0, 1000);
    EXPECT_FLOAT_EQ(m_show.zoom, 0.8f);
    m_show.OnDrag(Ctl2D::CTL_CODE_RIGHT_DRAG_END, 0, 0);
    EXPECT_EQ(m_show.lastZoomDy, 0.0f);

    m_show.SetViewMode(5);
    m_show.pitch = 0;
    // A new drag of 50 pixels turns by -20, from -8 to -28, while the same 50 pixels downwards
    // leave the pitch untouched in mode 5.
    m_show.OnDrag(Ctl2D::CTL_CODE_DRAG_MOVE, 50, 50);
    EXPECT_EQ(m_show.pitch, 0.0f) << "a pet alone only turns";
    EXPECT_FLOAT_EQ(m_show.yaw, -28);
}

TEST_F(AvtShow, RenderZoomsTheFramingOnceAndTurnsOnItsInterval) {
    std::unique_ptr<ILocalTime> clock = CreateLocalTime();
    clock->SetStep(16);
    clock->SetTime(1000);
    // The preview reads time through this shared pointer, so it has to be set back to null before
    // the local clock is destroyed, as the last line of the test does.
    SetUIClock(clock.get());
    m_show.SetModel(NewModel(), 1);
    m_show.SetViewMode(1);
    m_show.rootScale = 2.0f;
    m_show.zoom      = 1.2f;
    for (const uint8_t mode : {1, 6}) {  // 6 without the prop close-up keeps the last framing
        SCOPED_TRACE(mode);
        m_show.SetViewMode(mode);
        // Rendered twice on purpose: the scale must be rootScale times zoom, 2 x 1.2 = 2.4, on
        // both frames. A zoom applied to the scale left by the previous frame would give 2.88 on
        // the second.
        m_show.Render(nullptr);
        m_show.Render(nullptr);
        EXPECT_FLOAT_EQ(m_show.GetSceneRoot()->GetLocalScale().x, 2.4f) << "the zoom is not compounded";
    }

    // The interval runs from the clock's 1000, so at 1099 nothing has happened and at 1100 the
    // figure turns by one 5 degree step. A second frame at the same time adds none, so the speed
    // does not depend on the frame rate.
    m_show.StartAutoTurn(100);
    clock->SetTime(1099);
    m_show.Render(nullptr);
    EXPECT_EQ(m_show.yaw, 0.0f);
    clock->SetTime(1100);
    m_show.Render(nullptr);
    EXPECT_EQ(m_show.yaw, 5.0f);
    m_show.Render(nullptr);
    EXPECT_EQ(m_show.yaw, 5.0f) << "one step an interval";
    m_show.StopAutoTurn();
    clock->SetTime(5000);
    m_show.Render(nullptr);
    EXPECT_EQ(m_show.yaw, 5.0f);
    SetUIClock(nullptr);
}

TEST_F(AvtShow, SpecialItemsSwapTheIdleMotion) {
    // The hook tells the preview which screen is current. It is static and shared by the previews,
    // so the test sets it back to null when done.
    CCtlAvtShow::s_currentStateId = [] { return 0; };
    m_show.SetModel(NewModel(), 1);
    m_show.SetViewMode(2);
    m_show.SetMotion(3, 1);
    // With flags 0 and 4 both worn, flag 0 wins and gives category 102. Once it is taken off, flag
    // 4 gives 108, and with neither worn the preview returns to category 3, the one SetMotion
    // chose.
    m_show.mainModel->specialWear[4] = 1;
    m_show.mainModel->specialWear[0] = 1;
    m_show.Tick();
    EXPECT_EQ(m_show.motionCategory, 102) << "flag 0 is tested first";
    ASSERT_FALSE(m_motions.asked.empty());
    EXPECT_EQ(m_motions.asked.back(), std::make_pair(102, true));

    m_show.mainModel->specialWear[0] = 0;
    m_show.Tick();
    EXPECT_EQ(m_show.motionCategory, 108) << "the next worn flag takes over";
    m_show.mainModel->specialWear[4] = 0;
    m_show.Tick();
    EXPECT_EQ(m_show.motionCategory, 3);

    CCtlAvtShow::s_currentStateId = [] { return 14; };  // the mall
    m_show.mainModel->specialWear[4] = 1;
    // This Tick has to run while the flag is worn: the preview must first enter the special motion
    // for the next Tick to leave it. On screen 14 leaving it leads to category 21 and not back to
    // 3.
    m_show.Tick();
    m_show.mainModel->specialWear[4] = 0;
    m_show.Tick();
    EXPECT_EQ(m_show.motionCategory, 21);
    CCtlAvtShow::s_currentStateId = nullptr;

    m_show.animate = 0;
    m_motions.asked.clear();
    m_show.Tick();
    EXPECT_TRUE(m_motions.asked.empty()) << "without animate the figure keeps its pose";
}

TEST_F(AvtShow, MixedCouplesCycleTheJointMotions) {
    // The counter is static, so it is set to a known start; without this the expected order would
    // depend on the tests run before.
    CCtlAvtShow::SetPairCounter(0);
    m_show.SetModelPairEx(NewModel(), NewModel(), 8, 1, 0);
    m_show.SetMotion(3, 1);
    std::vector<int32_t> joint;
    // The recorder gives no motion, so the main figure counts as stopped on every Tick and each
    // frame picks anew. Joint motions 76, 77 and 78 take turns, with category 0 between two of
    // them, and after 78 the cycle begins again at 76.
    for (int frame = 0; frame < 8; ++frame) {
        m_motions.asked.clear();
        m_show.Tick();
        ASSERT_EQ(m_motions.asked.size(), 2u) << "both restart every time the main one stops";
        EXPECT_EQ(m_motions.asked[0].first, m_motions.asked[1].first) << "they move together";
        EXPECT_TRUE(m_motions.asked[0].second);
        EXPECT_FALSE(m_motions.asked[1].second) << "the second takes the other gender";
        joint.push_back(m_motions.asked[0].first);
    }
    EXPECT_EQ(joint, (std::vector<int32_t>{76, 0, 77, 0, 78, 0, 76, 0}));

    CCtlAvtShow other;
    const DevRect rect{0, 0, 10, 10};
    other.Create("", &rect, nullptr);
    // A second preview with the genders swapped. Four joint motions have been used so far, 76, 77,
    // 78 and 76, so the shared counter makes this one start at 77; a counter for each preview
    // would give 76.
    other.SetModelPairEx(NewModel(), NewModel(), 8, 0, 1);
    other.SetMotion(3, 1);
    m_motions.asked.clear();
    other.Tick();
    EXPECT_EQ(m_motions.asked[0].first, 77) << "the counter is shared by every preview";
    EXPECT_FALSE(m_motions.asked[0].second);
}

TEST_F(AvtShow, PetsAloneMoveWithoutAnimate) {
    m_show.SetViewMode(5);
    m_show.SetModelKeepMode(NewModel());
    m_show.SetPetMotion(6, 1000005, 1, 1);
    // Switching animate off stops an avatar from asking for motions, but a pet shown alone in mode
    // 5 still asks: one Tick puts two questions, both noted in petActions.
    m_show.animate = 0;
    m_show.Tick();
    EXPECT_EQ(m_motions.petActions.size(), 2u) << "the kind's motion, then the named one";
}

// Gives one real motion for every question, so that the figures play what they are given.
class CMotionGiver : public Ctl2D::IAvtShowMotions {
public:
    CMotionGiver() {
        // m_motion has its initialiser at its declaration, so it already exists when this body
        // loads it, although it is declared last.
        const std::string bytes = MotionOfLength(10);
        std::string       error;
        m_motion->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 false, 0, &error);
        CCtlAvtShow::SetMotions(this);
    }
    ~CMotionGiver() override {
        CCtlAvtShow::SetMotions(nullptr);
        m_motion->Release();  // the models hold references of their own
    }
    CMotionResource* RandomMotion(int32_t, bool) override { return Give(); }
    CMotionResource* RandomKindMotion(int32_t, int32_t) override { return Give(); }
    CMotionResource* PetMotion(int32_t, int32_t, int32_t) override { return Give(); }
    CMotionResource* RandomBabyMotion(int32_t, int32_t) override { return Give(); }

private:
    // One resource answers every question, so each answer adds a reference for whoever asked.
    // Handing out the bare pointer would let the askers' releases use up the giver's own
    // reference.
    CMotionResource* Give() { return static_cast<CMotionResource*>(m_motion->Acquire()); }
    CMotionResource* m_motion = new CMotionResource;
};

// A new motion blends in from the pose showing: always for the avatars, by the restart flag
// for a pet or baby shown alone.
TEST(AvtShowMotions, NewMotionsBlendInAsTheirRestartFlagSays) {
    const struct {
        const char* what;
        uint8_t     view;
        bool        pet, baby;
        uint8_t     restart;
        bool        blends;
    } cases[] = {
        {"avatar", 2, false, false, 0, true},           {"pet, restart", 5, true, false, 1, true},
        {"pet, no restart", 5, true, false, 0, false},  {"baby, restart", 5, false, true, 1, true},
        {"baby, no restart", 5, false, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the preview so that it is destroyed after it: the preview then lets go
        // of its motion while the giver is still installed and still holds its reference.
        CMotionGiver  motions;
        CCtlAvtShow   show;
        const DevRect rect{0, 0, 200, 300};
        show.Create("", &rect, nullptr);
        show.SetViewMode(c.view);
        show.SetModelKeepMode(NewModel());
        show.SetMotion(3, 1);
        if (c.pet) {
            show.SetPetMotion(0, 1000005, 1, c.restart);
        }
        if (c.baby) {
            show.SetBabyMotion(3, 1100000, 1, c.restart);
        }
        // Blending needs a pose to start from, so the hierarchy is marked as already animated;
        // otherwise the cases that expect a blend would have nothing to blend with.
        show.mainModel->GetHierarchy()->SetAnimated();  // a pose is showing
        show.Tick();
        const CMotionPlayer* const player = show.mainModel->GetHierarchy()->GetMotionPlayer();
        ASSERT_TRUE(player->IsPlaying());
        // Only the blending flag is compared. The avatar's case has restart 0 and still blends,
        // while the same 0 makes a pet or a baby alone start without a blend.
        EXPECT_EQ((player->GetFlags() & MOTION_BLENDING) != 0, c.blends);
    }
}

TEST_F(AvtShow, PicturesFitTheirRectangle) {
    const struct {
        int32_t w, h, pw, ph;
        bool    shown;
        DevRect at;
    } cases[] = {
        {200, 100, 64, 64, true, {50, 0, 150, 100}},
        {100, 200, 64, 64, true, {0, 50, 100, 150}},
        {200, 100, 400, 100, true, {0, 25, 200, 75}},
        {200, 100, 0, 0, false, {}},
        {0, 100, 64, 64, false, {}},
    };
    // The picture keeps its proportions, grows or shrinks to the smaller of the two ratios and is
    // centred. 64 x 64 in 200 x 100 grows to 100 x 100 with its left edge at (200 - 100) / 2 = 50;
    // 400 x 100 is halved to 200 x 50 with its top at 25. A zero size on either side gives false,
    // and the rectangle is then not looked at.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.pw << "x" << c.ph);
        DevRect at{};
        ASSERT_EQ(Ctl2D::FitItemPicture(c.w, c.h, c.pw, c.ph, &at), c.shown);
        if (c.shown) {
            EXPECT_EQ(at.left, c.at.left);
            EXPECT_EQ(at.top, c.at.top);
            EXPECT_EQ(at.right, c.at.right);
            EXPECT_EQ(at.bottom, c.at.bottom);
        }
    }
    m_show.SetItemImage("");
    EXPECT_EQ(m_show.GetItemPicture(), nullptr);
    m_show.SetItemImage("unknown.bmp");
    EXPECT_EQ(m_show.GetItemPicture(), nullptr) << "an unknown picture shows nothing";
}

// --- items, on a pack of shop skeletons and part meshes ---------------------------------------

// Dress lines: code and name, the name giving the part kind.
const std::pair<int32_t, const char*> kDress[] = {
    {900001, "900001_man_face.msh"},  {900007, "900007_woman_face.msh"},
    {959, "000959_man_hair.msh"},     {968, "000968_woman_coat.msh"},
    {961, "000961_man_hand.msh"},     {962, "000962_man_shoes.msh"},
    {21304, "021304_woman_one.msh"},  {7006, "007006_man_tail.msh"},
    {7100, "007100_man_Bangle.msh"},  {28383, "028383_man_chibang.msh"},
    {1421, "001421_man_coat.msh"},    {100400, "100400_man_daoju.msh"},
    {100401, "100401_man_daoju.msh"}, {24000, "024000_man_set.msh"},
};

// Starts from a pack built for each test. The order in SetUp matters: the tables and the shop
// skeletons are read from the archive, so it has to be running first. m_show is declared last and
// so is destroyed before the recorder and the resource manager it works with.
class AvtShowItems : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        // ASSERT_TRUE inside a lambda leaves the lambda only: a file that can't be added marks the
        // test as failed, but SetUp goes on.
        const auto   add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(name, bytes, EntryStore::Plain));
        };
        for (const char* skeleton : {"wshop0001", "mshop0001", "wshop0002", "mshop0002",
                                     "wshop0003", "mshop0003"}) {
            add(std::string("Datas\\Avatar\\") + skeleton + ".hrc", Tagged(skeleton));
        }
        add("Datas\\daoju\\daoju.hrc", Tagged("daoju"));
        add("Datas\\PetAvatar\\chongwu.hrc", Tagged("chongwu"));
        add("Datas\\PetAvatar\\tianshixiong_bone_1.hrc", Tagged("tianshixiong"));
        add("Datas\\Baby\\BabyAvatar\\1100000_baobaoman.hrc", Tagged("baobaoman"));
        add("Datas\\PetAvatar\\1030000_all_headear.hrc", Tagged("headear"));
        add("Datas\\petheadear.txt", "101 1030001 0 0 0 0 0 0 0 1 1 1\n");
        std::string dress;
        // The parts share one mesh, since these tests look at which slot is filled and not at
        // shapes. It is stored under each picture name in both the avatar and the daoju folder, so
        // an item is found whichever of the two its code leads to.
        const std::string mesh = SquareMeshBytes();
        for (const auto& [code, name] : kDress) {
            dress += std::to_string(code) + " " + name + "\n";
            const std::string shown = MakeDressInfo(code, name).pictureName;
            add("Datas\\Avatar\\" + shown, mesh);
            add("Datas\\daoju\\" + shown, mesh);
        }
        add("Datas\\dress.txt", dress);
        BuildAndStart(builder);
        ASSERT_TRUE(LoadDressTable());
        ASSERT_TRUE(LoadPetHeadEarTable());
        CCtlAvtShow::CreateHierarchy();
        const DevRect rect{0, 0, 200, 300};
        m_show.Create("", &rect, nullptr);
    }
    void TearDown() override {
        CCtlAvtShow::ReleaseHierarchy();
        ClearDressTables();
    }

    // Marks a skeleton by appending one more bone whose name carries the tag; SkeletonTag reads
    // the last bone back to tell which file a preview picked. The bone is given a pointer into
    // m_tagName, so that string must stay unchanged until EncodeHrc has made the bytes; the next
    // call overwrites it.
    static std::string Tagged(const std::string& tag) {
        m_tagName = "tag_" + tag;
        std::vector<TestBone> bones = DancerBones();
        bones.push_back({m_tagName.c_str(), 0, {0, 0, 0}});
        return EncodeHrc(SkeletonRecords(bones));
    }
    std::string SkeletonTag() const {
        if (m_show.mainModel == nullptr || m_show.mainModel->GetHierarchy() == nullptr) {
            return "";
        }
        const CHierarchyResource* const h = m_show.mainModel->GetHierarchy();
        return h->GetBone(h->GetBoneCount() - 1).name;
    }
    // Lists the filled slots in rising order, so a whole outfit can be compared at once and a part
    // left over from an earlier item shows up as an extra number. Without a main model the list is
    // empty.
    std::vector<int32_t> Slots() const {
        std::vector<int32_t> slots;
        for (int32_t slot = 0; m_show.mainModel != nullptr && slot < AVATAR_PART_SLOTS; ++slot) {
            if (m_show.mainModel->GetPart(slot) != nullptr) {
                slots.push_back(slot);
            }
        }
        return slots;
    }

    static inline std::string m_tagName;
    CResourceMgr              m_resources;
    CMotionRecorder           m_motions;
    CCtlAvtShow               m_show;
};

TEST_F(AvtShowItems, EachCodeRangeShowsItsWay) {
    const struct {
        int32_t              code;
        uint8_t              male;
        const char*          skeleton;
        std::vector<int32_t> slots;
        uint8_t              prop;
        int32_t              framedBy;  // the code the per-item framing sees
    } cases[] = {
        {968, 0, "tag_wshop0001", {2}, 0, 968},       // a women's coat for a woman
        {968, 1, "tag_mshop0001", {2}, 0, 968},       // the same coat on the men's skeleton
        {961, 1, "tag_mshop0002", {4}, 0, 961},       // a hand prop on set 2
        {962, 0, "tag_wshop0003", {5}, 0, 962},       // shoes on set 3
        {21304, 0, "tag_wshop0001", {2}, 0, 21304},     // a one-piece (150) in the coat slot
        {7006, 1, "tag_mshop0001", {11}, 0, 7006},     // a tail (58)
        {7100, 1, "tag_mshop0001", {19}, 0, 7100},     // an arm bangle (66)
        {959, 1, "tag_mshop0001", {0, 1}, 0, 0},    // hair over the default face
        {28383, 1, "tag_mshop0001", {8}, 0, 28383},     // wings
        {1421, 1, "tag_mshop0001", {}, 0, 1421},       // a coat shown as a picture
        {24000, 1, "tag_mshop0001", {}, 0, 24000},      // an outfit set: no slot
        {100400, 1, "tag_daoju", {1}, 1, 0},        // the prop in 3D
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << (c.male != 0 ? " male" : " female"));
        // One preview goes through all the cases in turn, so each also checks that the last item
        // is gone: after the hair has filled slots 0 and 1, the wings must leave slot 8 alone.
        m_show.ShowItem(c.code, c.male);
        EXPECT_EQ(SkeletonTag(), c.skeleton);
        EXPECT_EQ(Slots(), c.slots);
        EXPECT_EQ(m_show.propCloseUp, c.prop);
        EXPECT_EQ(m_show.lastItemCode, c.framedBy);
        EXPECT_EQ(m_show.viewMode, 0);
        EXPECT_EQ(m_show.mainIsMale, c.male);
    }

    CAvatarModel* const prop = m_show.mainModel;
    m_show.ShowItem(100401, 1);
    EXPECT_EQ(m_show.mainModel, prop) << "100401 is a picture: the model is only emptied";
    EXPECT_TRUE(Slots().empty());
    // 0 and the largest int32_t both stand for no item. Each time the coat is shown first, so the
    // parts have something to lose, while the code used for framing keeps the coat's 968.
    for (const int32_t empty : {0, 0x7FFFFFFF}) {
        m_show.ShowItem(968, 1);
        m_show.ShowItem(empty, 1);
        EXPECT_TRUE(Slots().empty());
        EXPECT_EQ(m_show.lastItemCode, 968) << "an empty code shows nothing more";
    }
}

// A cell that showed a pet and then a baby, or the other way round, moves the figure it shows
// by its own motions only.
TEST_F(AvtShowItems, APetOrBabyShownAloneTakesOnlyItsOwnMotions) {
    m_show.ShowItem(1000005, 1);
    ASSERT_EQ(SkeletonTag(), "tag_chongwu");
    m_show.ShowItem(1100000, 1);
    ASSERT_EQ(SkeletonTag(), "tag_baobaoman");
    // The pet came first, so a pet motion left over from it would be asked for here. Instead the
    // baby's action 3 is asked for twice and petActions stays empty.
    m_show.Tick();
    EXPECT_TRUE(m_motions.petActions.empty()) << "no pet motion on the baby";
    EXPECT_EQ(m_motions.babyActions, std::vector<int32_t>(2, 3)) << "the baby's own, twice idle";

    // A levelled pet gets no motion of its own here; a baby's shown before stay off it too.
    CCtlAvtShow   other;
    const DevRect rect{0, 0, 200, 300};
    other.Create("", &rect, nullptr);
    other.ShowItem(1100000, 1);
    other.ShowItem(1000120, 1);
    ASSERT_NE(other.mainModel, nullptr);
    // Cleared after both items have been shown, so only what the Tick below asks for is counted.
    m_motions.babyActions.clear();
    other.Tick();
    EXPECT_TRUE(m_motions.babyActions.empty()) << "no baby motion on the pet";
}

// Head pieces tried on one after another leave the pet wearing the last one alone.
TEST_F(AvtShowItems, EachHeadPieceTriedOnReplacesTheLast) {
    m_show.ShowItem(1000005, 1);
    ASSERT_EQ(SkeletonTag(), "tag_chongwu");
    CAvatarInfo pet;
    pet.kind  = 1;
    pet.stage = 0;
    // Counts the child nodes of the pet that are avatar models themselves, skipping other scene
    // nodes. If an earlier head piece stayed linked, rounds 2 and 3 would count 2 and 3, even
    // though attachedModelA names just the newest.
    const auto ornaments = [&] {
        int32_t count = 0;
        for (CSceneNode* child = m_show.mainModel->GetFirstChild(); child != nullptr;
             child = child->GetNextSibling()) {
            count += dynamic_cast<CAvatarModel*>(child) != nullptr ? 1 : 0;
        }
        return count;
    };
    for (int32_t round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        m_show.ShowPet(0, 1040001, 1, 0, &pet);
        ASSERT_NE(m_show.mainModel->attachedModelA, nullptr);
        EXPECT_EQ(ornaments(), 1);
    }
}

TEST_F(AvtShowItems, WingsClearTheSpecialFlagsOfOtherWings) {
    m_show.ShowItem(968, 1);
    // The pointer is taken once and used to the end, which works because SetPart changes parts on
    // the same model and does not replace it.
    uint8_t* const flags = m_show.mainModel->specialWear;
    m_show.SetPart(8, "", 0, 28345);
    EXPECT_EQ(flags[9], 1);
    m_show.SetPart(8, "", 0, 28383);
    EXPECT_EQ(flags[9], 1) << "28383 goes with the flag-9 wings";
    // A different pair of wings clears flag 9 and sets its own flag 1. The two parts after it go
    // into slots 2 and 3, so they may change flags 0 and 17 but not flag 1.
    m_show.SetPart(8, "", 0, 17379);
    EXPECT_EQ(flags[9], 0);
    EXPECT_EQ(flags[1], 1);
    m_show.SetPart(2, "", 0, 17697);
    EXPECT_EQ(flags[1], 1) << "another slot leaves the wing flags";
    EXPECT_EQ(flags[0], 1);
    m_show.SetPart(3, "", 0, 25347);
    EXPECT_EQ(flags[0], 0) << "flags 0 and 17 follow every part";
    EXPECT_EQ(flags[17], 1);
    m_show.SetPart(8, "", 0, 1);
    // Plain wings of code 1 leave nothing set: the wing flags go because the slot changed, and
    // flag 17 goes because it follows every part. Flag 2 is compared with itself, so its value is
    // left open here.
    for (int32_t flag = 0; flag < AVATAR_SPECIAL_WEAR; ++flag) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(flags[flag], flag == 2 ? flags[2] : 0);
    }
    m_show.SetPart(60, "", 0, 1);
    EXPECT_EQ(m_show.lastItemCode, 1) << "kind 60 is slot 13";
}

TEST_F(AvtShowItems, CloseUpsFrameThePartOrNothing) {
    m_show.ShowItem(968, 1);
    Vec3 position{}, scale{};
    ASSERT_TRUE(m_show.FrameRoot(&position, &scale));
    EXPECT_EQ(position.y, -240.0f) << "the coat's part frame";
    EXPECT_EQ(scale.x, 5.5f);
    // FrameRoot answers for the slot in closeUpKind. With that slot empty it returns false, so its
    // caller must not use the two outputs.
    m_show.SetKind(19);
    EXPECT_FALSE(m_show.FrameRoot(&position, &scale)) << "no part in slot 19";
    m_show.SetKind(2);
    ASSERT_TRUE(m_show.FrameRoot(&position, &scale));
    // Only the gender flag changes, not the model or the part, and the height moves from -240 to
    // -220: men and women have separate part frames.
    m_show.mainIsMale = 0;
    ASSERT_TRUE(m_show.FrameRoot(&position, &scale));
    EXPECT_EQ(position.y, -220.0f);
}

// Emptying the resource cache must not take the shop skeletons with it. They are held by
// references of the control's own from CreateHierarchy to ReleaseHierarchy, so an item shown
// afterwards still finds its set.
TEST_F(AvtShowItems, ShopSkeletonsOutliveTheCache) {
    m_resources.ReleaseAll();
    m_show.ShowItem(962, 1);
    EXPECT_EQ(SkeletonTag(), "tag_mshop0003");
}

// Has a fixture of its own because the SetUp of AvtShowItems calls CreateHierarchy, which would
// throw here before the test body could catch it.
class AvtShowNoShop : public ArchiveTest {};

TEST_F(AvtShowNoShop, AMissingShopSkeletonIsAnEngineError) {
    CPackBuilder builder;
    // Only the first women's skeleton is in the pack. The men's first is missing too, yet the
    // error names wshop0002, so the women's second set is asked for before the men's first.
    ASSERT_TRUE(builder.AddFile("Datas\\Avatar\\wshop0001.hrc", EncodeHrc({HrcBoneRecord{"Bip01"}}),
                                EntryStore::Plain));
    BuildAndStart(builder);
    CResourceMgr resources;
    try {
        CCtlAvtShow::CreateHierarchy();
        ADD_FAILURE() << "no error";
    } catch (const CMrvException& e) {
        EXPECT_NE(std::string(e.what()).find("can't load wshop0002.hrc"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(CCtlAvtShow::GetShopSkeleton(1, false), nullptr) << "the rest are not loaded";
    // Drops the one skeleton loaded before the error; it is held in static storage and would
    // otherwise still be there for the next test.
    CCtlAvtShow::ReleaseHierarchy();
}

class AvtShowLayout : public CLayoutFixture {};

TEST_F(AvtShowLayout, TheElementMakesAPreview) {
    ASSERT_TRUE(Load("<Screen><AvtShow name=\"Figure\" x=\"10\" y=\"20\" w=\"120\" "
                     "h=\"160\"/></Screen>"))
        << m_reader.GetError();
    auto* const show = FindAs<CCtlAvtShow>("Figure");
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->rect.right - show->rect.left, 120);
    EXPECT_EQ(show->viewMode, 2);
    EXPECT_EQ(show->GetType(), Ctl2D::CTL_WINDOW);
}

// The previews' default motions come from the motion library once it is loaded, each with a
// reference of the preview's own; without the library they come from the avatar pack.
class AvtShowLibraryMotions : public ArchiveTest {
protected:
    CResourceMgr m_resources;
};

TEST_F(AvtShowLibraryMotions, TheLoadedLibraryServesThePreviewsMotions) {
    std::string                          error;
    const std::optional<MotionNameTable> table =
        MotionNameTable::Parse(ReadAvatarSource("motionlib.txt"), &error);
    ASSERT_TRUE(table.has_value()) << error;
    constexpr int32_t CATEGORY = 33;
    CPackBuilder      builder;
    // The library picks at random within a category, so every male name of it gets a file, each 10
    // long. The pet motion is 20 long, and the lengths checked later tell which source answered.
    for (const std::string& name : table->male[CATEGORY]) {
        builder.AddFile("Datas\\Motion\\" + name + ".mot", MotionOfLength(10), EntryStore::Plain);
    }
    builder.AddFile("Datas\\petmotion\\001_2_mo_011_w.mot", MotionOfLength(20), EntryStore::Plain);
    BuildAndStart(builder);

    Ctl2D::IAvtShowMotions* const motions = CCtlAvtShow::GetDefaultMotions();
    EXPECT_EQ(motions->RandomMotion(CATEGORY, true), nullptr) << "no library, no avatar pack";
    {
        // Created only after the question above, so the null answer there belongs to the time
        // without a library. From here on the same motions object finds the loaded one.
        CMotionLib lib;
        lib.LoadAll(*table);
        CMotionResource* const motion = motions->RandomMotion(CATEGORY, true);
        ASSERT_NE(motion, nullptr);
        EXPECT_EQ(motion->GetLength(), 10.0f);
        const int32_t held = motion->GetRefCount();
        motion->Release();  // the preview's reference goes; the library keeps its own
        // Reading the count after the release is allowed only because the library still holds the
        // motion; without that reference the object could already be gone.
        EXPECT_EQ(motion->GetRefCount(), held - 1);

        // A levelled pet's motion by its name, from the pack its caller chose.
        SetCurrentPack("Datas\\petmotion.bin");
        CMotionResource* const pet = motions->PetMotion(14, 1000120, 2);
        ResetCurrentPack();
        ASSERT_NE(pet, nullptr);
        EXPECT_EQ(pet->GetLength(), 20.0f);
        pet->Release();
        EXPECT_EQ(motions->PetMotion(14, 1000120, 300), nullptr) << "a level past a byte";
        lib.Release();
    }
}

}  // namespace

// A layout's negative width reads as a huge unsigned size: the screen rectangle's edges hold at
// the int range instead of overflowing it.
TEST_F(AvtShow, AnOutOfRangeSizeHoldsTheScreenRectangleInRange) {
    const DevRect rect{0, 0, -10, 300};
    CCtlAvtShow   show;
    show.Create("", &rect, nullptr);
    show.Tick();
    // 2147483520 is 2^31 - 128, the largest float below 2^31. INT32_MAX has no exact float and
    // rounds up to 2^31, which no longer fits an int32_t, so the edge has to stop one float
    // earlier. The bottom edge is in range and stays at 300.
    EXPECT_EQ(show.screenRect.right, 2147483520);
    EXPECT_EQ(show.screenRect.bottom, 300);
}

namespace {

// A capture device that notes the viewport each draw went into.
class CViewportDevice final : public CCaptureDevice {
public:
    std::vector<Viewport> drawnIn;

protected:
    void DoDraw(const DrawCall& draw) override {
        CCaptureDevice::DoDraw(draw);
        // Noted at the moment of the draw, because the preview puts the viewport back afterwards
        // and a later look would show only the screen's own.
        drawnIn.push_back(GetViewport());
    }
};

}  // namespace

// An effect the view shows (a prize cell's emblem) draws with the view, into the control's own
// place on screen, and leaves the screen's viewport as it found it.
TEST(AvtShowEffect, TheShownEffectDrawsInTheControlsPlaceOnScreen) {
    auto                   owned  = std::make_unique<CViewportDevice>();
    // The render system takes over the device below, so this plain pointer is kept for the checks;
    // it is valid as long as render lives.
    CViewportDevice* const device = owned.get();
    CRenderSysD3D          render;
    render.InitializeWithDevice(std::move(owned));
    CMtRandom   random;
    CEffectMgr  effects(&random, [] { return 1000u; });
    std::string eft, error;
    effects.LoadAll();
    ASSERT_TRUE(
        CompileEffect("template p\n  flags curves facing\n  life -10\n  frame 0 0 0 1 1\n"
                      "  track alpha 0 255 0:1 1.01:1\nend\nroot p\n",
                      &eft, &error))
        << error;
    ASSERT_TRUE(effects.LoadEftImage({reinterpret_cast<const uint8_t*>(eft.data()), eft.size()}, 92,
                                     "emblem.eft"));
    device->BeginScene();

    const DevRect rect{184, 384, 296, 444};
    CCtlAvtShow   show;
    show.Create("", &rect, nullptr);
    // A first frame without an effect shows that the empty view draws nothing, so the draws noted
    // later come from the effect alone.
    show.Tick();
    show.Render(nullptr);
    EXPECT_TRUE(device->drawnIn.empty()) << "no effect shown, nothing drawn";

    // The number matches the one the image was loaded under. Stepping the particles is the effect
    // manager's part and not the view's, so the test does it by hand between showing the effect
    // and the next Tick and Render.
    show.ShowEffect(92, 6.0f, false);
    effects.StepParticles();
    show.Tick();
    show.Render(nullptr);
    ASSERT_FALSE(device->drawnIn.empty());
    // Each draw must have gone into the control's rectangle, 296 - 184 = 112 wide and 444 - 384 =
    // 60 high, and not into the whole screen.
    for (const Viewport& port : device->drawnIn) {
        EXPECT_EQ(port.x, 184u);
        EXPECT_EQ(port.y, 384u);
        EXPECT_EQ(port.width, 112u);
        EXPECT_EQ(port.height, 60u);
    }
    // The viewport is back at the left edge with the full width of 800, so whatever is drawn after
    // the preview is not confined to its rectangle.
    EXPECT_EQ(device->GetViewport().x, 0u);
    EXPECT_EQ(device->GetViewport().width, 800u);
    device->EndScene();
}
