/*
 * Checks a single avatar model on a small dancer skeleton, without a renderer: which emitter each
 * item code places, where, and in what order. Most effect tests write a code into itemEffectCode,
 * run one placement pass through Frame() and compare the recorded emitter calls with bone
 * positions plus an offset. Bone positions are read from the world matrices, so these must be up
 * to date before anything is compared. Further tests drive the blink by setting the clock, and
 * check attached models, body shape, skin tones and part slots through the model's own fields.
 */
#include "avatar/AvatarModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "SceneClock.h"
#include "gamedata/pet/PartnerMgr.h"
#include "platform/InputKeys.h"
#include "platform/MtRandom.h"
#include "system/InputMgrDInput.h"

namespace {

// Arrow keys pressed in the current frame, as the test sets them.
class CArrowKeys : public CInputMgrDInput {
public:
    bool               IsKeyPressed(uint32_t key) const override { return pressed.count(key) != 0; }
    std::set<uint32_t> pressed;
};

// The helpers are members, so they exist before the constructor body builds the model. m_model is
// declared last and is therefore destroyed first, while the recorder, clock and tables it was used
// with are still there. Keep that order when adding members.
class AvatarModelTest : public testing::Test {
protected:
    AvatarModelTest() {
        CHierarchyResource* skeleton = MakeSkeleton(DancerBones());
        m_model.reset(CreateAvatarModel(skeleton));
        // The test gives up its own reference here. The model goes on using the skeleton in every
        // test, so it has to hold one of its own.
        skeleton->Release();
        // Fills the bones' world matrices once, because tests read BonePosition() before they have
        // moved anything.
        m_model->UpdateWorldTransform(true);
    }

    // Row 3 of a world matrix holds the translation, as vectors are rows here. The name must be a
    // bone of the dancer skeleton, since the result of FindBone is used directly.
    Vec3 BonePosition(const char* name) const {
        const HierarchyBone* bone = m_model->GetHierarchy()->FindBone(name);
        return {bone->world.m[3][0], bone->world.m[3][1], bone->world.m[3][2]};
    }
    // One placement pass. The record is emptied first, so counts and indices into calls cover this
    // pass alone and never add up over several frames.
    void Frame() {
        m_recorder.calls.clear();
        m_model->PlaceItemEffects(&m_model->itemEffectMode);
    }
    // Gives the last placement of that emitter in the current record, or null when the pass did
    // not place it. If two rules place the same emitter, only the later one is seen here.
    const EmitterCall* Placed(int32_t emitter) const {
        return m_recorder.LastPlacement(&m_model->itemEffectEmitter[emitter]);
    }

    CLogCapture                   m_log;
    CSampleTables                 m_tables;
    CTestSceneClock               m_clock{1000, 16};
    // Never handed to the model: its existence is enough for the placement rules to see the keys
    // set in it.
    CArrowKeys                    m_keys;
    CEmitterRecorder              m_recorder;
    std::unique_ptr<CAvatarModel> m_model;
};

// Compares each component within 1e-4, which absorbs the rounding of the matrix products behind
// bone positions.
void ExpectVec(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

TEST_F(AvatarModelTest, SelectionStoresOnAHitOnlyAndClearingEmptiesEveryEntry) {
    EXPECT_TRUE(m_model->SelectItemEffect(1424, 16));
    EXPECT_EQ(m_model->itemEffectCode[16], 1424);
    EXPECT_FALSE(m_model->SelectItemEffect(1424, 4));
    EXPECT_TRUE(m_model->SelectItemEffect(7121, 14));
    EXPECT_EQ(m_model->itemEffectCode[13], 0);  // each code into its own slot's entry
    EXPECT_TRUE(m_model->SelectItemEffect(1425, 16));
    EXPECT_FALSE(m_model->SelectItemEffect(20251, 16));
    EXPECT_EQ(m_model->itemEffectCode[16], 1425);  // a miss leaves the earlier hit
    // The code that slot 16 accepts is refused in each of these slots, and a negative number is
    // simply a miss.
    for (const int32_t slot : {0, 6, 7, 10, 20, 21, -1, 22, 32}) {
        EXPECT_FALSE(m_model->SelectItemEffect(1424, slot)) << slot;
    }

    m_recorder.calls.clear();
    // Resetting acts on all 32 emitters but leaves the codes, so entry 16 still holds 1425. Only
    // ClearItemEffects, below, sets the codes to 0.
    m_model->ResetItemEffects();
    EXPECT_EQ(m_model->itemEffectCode[16], 1425);
    EXPECT_EQ(m_recorder.Count(EmitterCall::Reset), 32u);
    m_model->ClearItemEffects();
    for (const int32_t code : m_model->itemEffectCode) {
        EXPECT_EQ(code, 0);
    }
}

TEST_F(AvatarModelTest, RulesPlaceTheirEmitterOnTheirBoneWhatEverEntryHoldsTheCode) {
    m_model->itemEffectCode[16] = 1424;
    Frame();
    const Vec3 hand = BonePosition("Bip01_L_Hand");
    ASSERT_NE(Placed(16), nullptr);
    ExpectVec(Placed(16)->position, hand + Vec3{4.5f, 1, -1});
    ExpectVec(Placed(16)->scale, {1.5f, 1.5f, 1.5f});

    // In entry 3 the rule still tests and places entry 16.
    m_model->itemEffectCode[16] = 0;
    m_model->itemEffectCode[3]  = 1424;
    Frame();
    EXPECT_TRUE(m_recorder.calls.empty());
    // Now entry 16 is set, so the 1424 in entry 3 passes its test and places emitter 16 on the
    // left hand. The 13765 in entry 16 then places the same emitter on the right hand. That makes
    // two transforms, and the later one stands.
    m_model->itemEffectCode[16] = 13765;
    Frame();
    EXPECT_EQ(m_recorder.Count(EmitterCall::Transform), 2u);
    ExpectVec(Placed(16)->position, BonePosition("Bip01_R_Hand") + Vec3{4.5f, 1, -1});

    // Codes without a rule, negative codes and a fixed height.
    m_model->ClearItemEffects();
    // Of these three entries only the last gives a placement: 7163 has no rule and -5 is passed
    // over.
    m_model->itemEffectCode[15] = 7163;
    m_model->itemEffectCode[2]  = -5;
    m_model->itemEffectCode[19] = 102005;
    Frame();
    EXPECT_EQ(m_recorder.Count(EmitterCall::Transform), 1u);
    EXPECT_EQ(Placed(19)->position.y, 2.0f);

    // A code-chosen height of the hand, without a guard.
    m_model->ClearItemEffects();
    m_model->itemEffectCode[7] = 23216;
    // Entry 7 alone is set, yet emitter 24 is placed: this rule does not ask whether entry 24
    // holds anything.
    Frame();
    ExpectVec(Placed(24)->position, BonePosition("Bip01_R_Hand") + Vec3{5.5f, 11, 2});
}

// A code listed for two slots has one rule: worn on the waist it still places the shoulder's
// emitter, and only while the shoulder's entry is set.
TEST_F(AvatarModelTest, AShoulderAndWaistPieceIsPlacedOnTheShoulderEmitterAlone) {
    m_model->itemEffectCode[14] = 7121;
    Frame();
    EXPECT_TRUE(m_recorder.calls.empty());
    m_model->itemEffectCode[13] = 7122;
    Frame();
    // Entry 14 still holds 7121 and its rule may now run, as entry 13 is set, but it places
    // emitter 13 and leaves 14 alone.
    EXPECT_EQ(Placed(14), nullptr);
    ASSERT_NE(Placed(13), nullptr);
    ExpectVec(Placed(13)->position, BonePosition("Bip01_Head") + Vec3{-0.5f, 10, 1});
    ExpectVec(Placed(13)->rotation, {0, 0, 90});
    ExpectVec(Placed(13)->scale, {8.5f, 8.5f, 8.5f});
}

TEST_F(AvatarModelTest, WingsEffectsFollowTheAttachedModelOnlyWhenThereIsOne) {
    m_model->itemEffectCode[8] = 21023;
    Frame();
    EXPECT_TRUE(m_recorder.calls.empty());

    // The wings get bones of their own at x = 3 and x = -3, with names the rule looks up on the
    // attached model and not on the dancer.
    CHierarchyResource* wingSkeleton = MakeSkeleton(
        {{"Bip01", -1, {0, 0, 0}}, {"Bone04", 0, {3, 0, 0}}, {"Bone08", 0, {-3, 0, 0}}});
    auto* wings = CreateAvatarModel(wingSkeleton);
    wingSkeleton->Release();
    m_model->AttachModelA(wings);
    // Must follow the attachment, so that the wings' bones have world matrices before the rule and
    // the expectations read them.
    m_model->UpdateWorldTransform(true);
    Frame();
    const auto bone = [&](const char* name) {
        const HierarchyBone* b = wings->GetHierarchy()->FindBone(name);
        return Vec3{b->world.m[3][0], b->world.m[3][1], b->world.m[3][2]};
    };
    // A single code in entry 8 places two emitters, 8 and 21, one on each wing bone with the same
    // offset. The second is not mirrored.
    ExpectVec(Placed(8)->position, bone("Bone04") + Vec3{7.5f, 0, 3});
    ExpectVec(Placed(21)->position, bone("Bone08") + Vec3{7.5f, 0, 3});
}

TEST_F(AvatarModelTest, ArrowKeysMoveTheTailAndTurnTheYawRules) {
    const Vec3 pelvis           = BonePosition("Bip01_Pelvis");
    m_model->itemEffectCode[11] = 7002;
    Frame();
    // With no key pressed the tail has the same offset as with Down, so only Up shows a different
    // one here.
    ExpectVec(Placed(11)->position, pelvis + Vec3{0, 24.5f, 7});
    m_keys.pressed = {KC_UP};
    Frame();
    ExpectVec(Placed(11)->position, pelvis + Vec3{1, -18.5f, 7});
    m_keys.pressed = {KC_LEFT, KC_DOWN};  // left and down together: down is asked last
    Frame();
    ExpectVec(Placed(11)->position, pelvis + Vec3{0, 24.5f, 7});

    m_model->ClearItemEffects();
    m_keys.pressed.clear();
    m_model->itemEffectCode[4] = 24027;
    Frame();
    ExpectVec(Placed(4)->rotation, {180, 279, 0});
    // The turn is not a plain subtraction: yaw 0 gives 279, while yaw 90 gives 180 and not 189.
    m_model->itemEffectYaw = 90;
    Frame();
    ExpectVec(Placed(4)->rotation, {180, 180, 0});

    m_model->ClearItemEffects();
    // Set back by hand, so the 90 of the previous step cannot affect the next rule.
    m_model->itemEffectYaw     = 0;
    m_model->itemEffectCode[2] = 25537;
    m_keys.pressed             = {KC_RIGHT};
    Frame();
    const Vec3 spine = BonePosition("Bip01_Spine1");
    ExpectVec(Placed(2)->position, spine + Vec3{-54, -2, -29});
    m_keys.pressed.clear();
    // Once the key is up the smaller offset applies at once; the rule depends on the keys of the
    // current frame and keeps nothing from the last one.
    Frame();
    ExpectVec(Placed(2)->position, spine + Vec3{-27, -1, -11});
    EXPECT_EQ(Placed(2)->rotation.y, 90.0f);
}

TEST_F(AvatarModelTest, HandTrailSpawnsOnEveryEleventhRunThroughThePool) {
    m_model->itemEffectCode[19] = 102027;
    for (int run = 1; run <= 10; ++run) {
        Frame();
        EXPECT_EQ(m_recorder.Count(EmitterCall::Create), 0u) << run;
    }
    Frame();
    // The eleventh pass makes two emitters with pool index 0, and the slot then moves on to 1.
    ASSERT_EQ(m_recorder.Count(EmitterCall::Create), 2u);
    EXPECT_EQ(m_recorder.calls[0].emitter, &m_model->handTrailPoolR[0]);
    EXPECT_EQ(m_recorder.calls[0].number, 708);
    EXPECT_EQ(m_model->handTrailSlot, 1);
    // Eight more spawns of eleven passes each use slots 1 to 8. With the first one that is 9
    // spawns in 99 passes, a full round of the pool.
    for (int run = 0; run < 11 * 8; ++run) {
        Frame();
    }
    EXPECT_EQ(m_model->handTrailSlot, 0);  // slot 8 used, back to 0

    // Round two: the trails of slot 0 have played out, and the pair is made anew.
    for (int run = 0; run < 11; ++run) {
        Frame();
    }
    // Slot 0 is used for the second time, so its old pair is reset before the new one is created.
    // The record holds only the eleventh pass, which is why the reset is at index 0.
    ASSERT_EQ(m_recorder.Count(EmitterCall::Reset), 2u);
    EXPECT_EQ(m_recorder.calls[0].kind, EmitterCall::Reset);
    EXPECT_EQ(m_recorder.calls[0].emitter, &m_model->handTrailPoolR[0]);
    EXPECT_EQ(m_recorder.calls[2].kind, EmitterCall::Create);
    EXPECT_EQ(m_model->handTrailPoolR[0].GetNumber(), 708);
}

TEST_F(AvatarModelTest, CreationUsesTheRowsEmittersAndTheSuitAfterEverySlot) {
    m_model->itemEffectCode[16] = 1424;
    m_model->CreateItemEffect(0, 16, 0);
    ASSERT_EQ(m_recorder.Count(EmitterCall::Create), 1u);
    EXPECT_EQ(m_recorder.calls.back().number, 389);
    EXPECT_EQ(m_recorder.calls.back().pass, 4);
    EXPECT_EQ(m_recorder.calls.back().owner, nullptr);
    // The first argument decides how the emitter is made: 0 gave pass 4 without an owner, 1 gives
    // pass 3 with the model's render part as owner.
    m_model->CreateItemEffect(1, 16, 0);
    EXPECT_EQ(m_recorder.calls.back().pass, 3);
    EXPECT_EQ(m_recorder.calls.back().owner, &m_model->GetRenderPart());

    m_recorder.calls.clear();
    m_model->CreateItemEffect(1, 3, 0);  // an empty entry, attached: nothing at all
    EXPECT_TRUE(m_recorder.calls.empty());

    CPartnerMgr partner;
    for (const auto& [suit, effect] : {std::pair{100986, 117}, std::pair{100990, 108}}) {
        // Entry 25 holds the suit as a distance from AVATAR_SUIT_CODE_BASE, not as the full item
        // code. Entry 3 is empty, yet creating it with first argument 0 still makes the suit's
        // emitter 22.
        m_model->itemEffectCode[25] = suit - AVATAR_SUIT_CODE_BASE;
        m_model->CreateItemEffect(0, 3, 0);
        EXPECT_EQ(m_model->itemEffectEmitter[22].GetNumber(), effect) << suit;
    }
}

TEST_F(AvatarModelTest, PartsSelectTheirItemsEffectOrResetTheSlotAndItsPartner) {
    CMeshResource* mesh = new CMeshResource();
    m_recorder.calls.clear();
    m_model->SetPart(2, mesh, false, 20003);  // no effect listed: emitters 2 and 20 reset
    EXPECT_EQ(m_recorder.Count(EmitterCall::Reset), 2u);
    EXPECT_EQ(m_recorder.calls[1].emitter, &m_model->itemEffectEmitter[20]);
    m_recorder.calls.clear();
    // Without a mesh the slot is emptied and no emitter is touched, unlike the call above, where a
    // mesh with no listed effect resets two.
    m_model->SetPart(2, nullptr, false, 20003);
    EXPECT_TRUE(m_recorder.calls.empty());
    EXPECT_EQ(m_model->GetPart(2), nullptr);
    m_model->SetPart(16, mesh, false, 1424);
    EXPECT_EQ(m_model->itemEffectCode[16], 1424);
    EXPECT_EQ(m_recorder.calls.back().number, 389);
    mesh->Release();
}

TEST_F(AvatarModelTest, BodyShapeScalesTheHeadAndBothListsAbsolutely) {
    // The factor is 120 / 90 = 1.3333. The hand takes it unchanged, the head grows less (1.09) and
    // the pelvis more (1.64).
    m_model->SetBodyShape(1.0f, 120 * 0.011111111f);
    const auto scale = [&](const char* name) {
        return m_model->GetHierarchy()->FindBone(name)->boneScale;
    };
    EXPECT_FLOAT_EQ(scale("Bip01_Head").y, 1.0908425f);
    EXPECT_FLOAT_EQ(scale("Bip01_Pelvis").z, 1.6376069f);
    EXPECT_FLOAT_EQ(scale("Bip01_R_Hand").y, 1.3333334f);
    // Scales are set, not multiplied onto the earlier ones: if they built up, the bones would keep
    // the 1.3333 of the first call.
    m_model->SetBodyShape(1.0f, 1.0f);
    for (const char* name : {"Bip01_Head", "Bip01_Pelvis", "Bip01_Spine1", "Bip01_L_Calf"}) {
        ExpectVec(scale(name), {1, 1, 1});
    }
}

TEST_F(AvatarModelTest, BlinkChangesTheFaceAt4000_5000_5100And5150) {
    CMtRandom random;
    // The model class keeps a pointer to this local object, so it must be set back to null before
    // the test returns.
    CAvatarModel::SetBlinkRandom(&random);
    m_clock.Set(0);
    m_model->SetupBlink(0, false);
    m_model->StartBlink();
    const struct {
        uint32_t ms;
        int32_t  frame;
    } steps[] = {{3999, 0}, {4000, 1}, {4999, 1}, {5000, 2},
                 {5099, 2}, {5100, 3}, {5149, 3}, {5150, 0}};
    for (const auto& step : steps) {
        m_clock.Set(step.ms);
        m_model->Update();
        EXPECT_EQ(m_model->blinkFrame, step.frame) << step.ms;
    }
    EXPECT_GE(m_model->blinkTimes[0], 3000u);
    EXPECT_LE(m_model->blinkTimes[0], 3999u);
    CAvatarModel::SetBlinkRandom(nullptr);
}

// Without a sequence of its own the blink draws from the game's one shared sequence.
TEST_F(AvatarModelTest, TheBlinkDrawsFromTheSharedSequence) {
    // A fresh shared sequence and the fresh local one start in the same state, so the local one
    // predicts the value the blink will draw.
    GetMtRandom() = CMtRandom{};
    CMtRandom expected;
    m_clock.Set(0);
    m_model->SetupBlink(0, false);
    m_model->StartBlink();
    m_clock.Set(4000);
    m_model->Update();
    EXPECT_EQ(GetMtRandom().GetIndex(), CMtRandom::N + 1);
    // The draw loses its lowest bit and is cut to 0..999, giving a wait of 3000 to 3999 ms. A draw
    // of 2469 becomes 1234, then 234, and so 3234 ms.
    EXPECT_EQ(m_model->blinkTimes[0], 3000u + ((expected.Next() >> 1) % 1000u));
    // Leaves an unused sequence behind, so later tests do not depend on the draw made here.
    GetMtRandom() = CMtRandom{};
}

TEST_F(AvatarModelTest, AttachedModelsRideOnTheOwnersBones) {
    CHierarchyResource* skeleton = MakeSkeleton({{"Bip01", -1, {0, 0, 0}}});
    auto*               tail     = CreateAvatarModel(skeleton);
    skeleton->Release();
    m_model->AttachModelB(tail);
    // Attaching the same model again must not link it twice; otherwise it could end up as its own
    // sibling and a walk over the children would not end.
    m_model->AttachModelB(tail);
    EXPECT_EQ(m_model->GetFirstChild(), tail);
    EXPECT_EQ(tail->GetNextSibling(), nullptr);

    struct Case {
        int32_t spine, pelvis;
        Vec3    at;
    };
    const Vec3 spine  = BonePosition("Bip01_Spine1");
    const Vec3 pelvis = BonePosition("Bip01_Pelvis");
    // The shift is the offset's translation, carried by the bone alone (unturned here).
    const Case cases[] = {{3, 0, spine}, {2, 2, pelvis + Vec3{-35, 0, -3.5f}}, {1, 2, pelvis}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.spine << "/" << c.pelvis);
        tail->followSpine  = c.spine;
        tail->followPelvis = c.pelvis;
        // The world matrix is read straight afterwards, so this call alone has to write it for the
        // new pair of values.
        m_model->UpdateAttachments();
        const Matrix& world = tail->GetWorld();
        ExpectVec({world.m[3][0], world.m[3][1], world.m[3][2]}, c.at);
        EXPECT_EQ(tail->m_externalMatrix, 1u);
    }
}

TEST_F(AvatarModelTest, PlaceHeadAtPutsTheHeadOnTheOrigin) {
    m_model->SetPositionXYZ(40, 5, -30);
    m_model->UpdateWorldTransform(true);
    // The head is read with no further update, so this call must also refresh the bones. The model
    // starts away from the origin to make the move visible.
    m_model->PlaceHeadAt({0, 0, 0});
    ExpectVec(BonePosition("Bip01_Head"), {0, 0, 0});
}

}  // namespace

namespace {

// A mesh of one square whose material names a texture, with one reference.
CMeshResource* TexturedMesh(const char* texture) {
    const std::string bytes = SquareMeshBytes(texture);
    auto*             mesh  = new CMeshResource;
    std::string       error;
    // A non-fatal check, because the fatal ones of GoogleTest return without a value and cannot be
    // used in a function that returns a mesh.
    EXPECT_TRUE(mesh->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                     false, 0, &error))
        << error;
    mesh->OnLoaded();
    return mesh;
}

// Counts texture swaps alone, so overrides of another kind on the part do not disturb the tests.
size_t Swaps(const CMeshInstance* part) {
    size_t n = 0;
    for (const auto& o : part->GetOverrides()) {
        n += o->Kind() == OverrideKind::TextureSwap ? 1 : 0;
    }
    return n;
}

TEST_F(AvatarModelTest, SkinTonesSwapTheMeshesBaseTexturesAndKeepEveryHandleTheyLoad) {
    CMeshResource* pants = TexturedMesh("w_basic_PANTS.dds");  // the case does not matter
    CMeshResource* coat  = TexturedMesh("jacket.dds");
    m_model->SetPetPart(3, pants, false);
    m_model->SetPetPart(2, coat, false);
    pants->Release();
    coat->Release();

    m_model->SetSkinTone(2, false);
    // The full set of five is loaded, although only the pants name a texture that gets swapped.
    EXPECT_EQ(m_model->skinTextures.size(), 5u);
    EXPECT_EQ(Swaps(m_model->GetPart(3)), 1u);
    EXPECT_EQ(Swaps(m_model->GetPart(2)), 0u);
    m_model->SetSkinTone(0, false);
    EXPECT_TRUE(m_model->skinTextures.empty());
    EXPECT_EQ(Swaps(m_model->GetPart(3)), 0u) << "tone 0 shows the meshes' own textures";
    m_model->SetSkinTone(7, false);
    EXPECT_TRUE(m_model->skinTextures.empty()) << "a tone outside 0..4 acts as 0";

    m_model->SetSkinToneAll(1, 16, false);
    EXPECT_TRUE(m_model->skinTextures.empty()) << "face 16 loads nothing";
    m_model->SetSkinToneAll(1, 0, true);
    EXPECT_EQ(m_model->skinTextures.size(), 3u);
    EXPECT_EQ(m_model->keptTextures.size(), 16u) << "the preloaded paints stay listed";

    m_model->SetPartTexture(3, "");
    EXPECT_EQ(m_model->skinTextures.size(), 3u);
    m_model->SetPartTexture(9, "bell_1.dds");  // an empty slot still loads the texture
    EXPECT_EQ(m_model->skinTextures.size(), 1u);
    // The bell takes the place of the three tone textures in the current list. Those three join
    // the kept ones, 16 + 3 = 19, and stay there until ReleaseSkinTextures.
    EXPECT_EQ(m_model->keptTextures.size(), 19u) << "dropped handles wait for the release";
    m_model->ReleaseSkinTextures();
    EXPECT_TRUE(m_model->keptTextures.empty());
}

}  // namespace

namespace {

// Records when the partner manager is asked to place the suit, against the emitter calls.
class CSuitWatcher : public CPartnerMgr {
public:
    // Holds the recorder by reference, so the recorder must outlive the watcher.
    explicit CSuitWatcher(const CEmitterRecorder& recorder) : m_recorder(recorder) {}
    void PlaceEmblemEffect(CModelNode* model, IGameEffect* emitter, const uint8_t* mode) override {
        // Stores how many emitter calls had been made by then. If that equals the final count,
        // nothing was placed after the suit. The base class is not called, so the watcher adds no
        // calls itself.
        asked.push_back({model, emitter, mode, m_recorder.calls.size()});
    }
    struct Ask {
        CModelNode*     model;
        IGameEffect*    emitter;
        const uint8_t*  mode;
        size_t          afterCalls;
    };
    std::vector<Ask> asked;

private:
    const CEmitterRecorder& m_recorder;
};

TEST_F(AvatarModelTest, TheSuitIsPlacedOnceAfterEveryEntryAndEndsTheFrame) {
    // Like the keys, the watcher is never passed to the model, so it has to be constructed before
    // the first Frame().
    CSuitWatcher partner(m_recorder);
    m_model->itemEffectCode[5] = 20768;  // shoes that also place emitter 22
    Frame();
    EXPECT_TRUE(partner.asked.empty()) << "no suit, no placement";
    m_model->itemEffectCode[25] = 6;
    Frame();
    ASSERT_EQ(partner.asked.size(), 1u);
    EXPECT_EQ(partner.asked[0].model, m_model.get());
    EXPECT_EQ(partner.asked[0].emitter, &m_model->itemEffectEmitter[22]);
    EXPECT_EQ(partner.asked[0].mode, &m_model->itemEffectMode);
    EXPECT_EQ(partner.asked[0].afterCalls, m_recorder.calls.size()) << "after the shoes";
    // The shoes place emitter 22 too, and they do so before the suit is asked for; in the opposite
    // order they would override the suit's placement.
    EXPECT_NE(Placed(22), nullptr);
}

TEST_F(AvatarModelTest, AHeadOrnamentAtTheBaseSitsOnTheHeadTurned) {
    CHierarchyResource* skeleton = MakeSkeleton({{"Bip01", -1, {0, 0, 0}}});
    auto*               ornament = CreateAvatarModel(skeleton);
    skeleton->Release();
    ornament->followHead = 1;
    // The shift passed in is not zero, yet the ornament lands exactly on the head bone: 6.911 and
    // 0.092 are the point from which shifts are measured.
    m_model->SetHeadEarTransform(6.911f, 0, 0.092f, 0, 0, 0, 1, 1, 1);
    m_model->AttachModelA(ornament);
    m_model->UpdateAttachments();
    const Matrix& world = ornament->GetWorld();
    ExpectVec({world.m[3][0], world.m[3][1], world.m[3][2]}, BonePosition("Bip01_Head"));
    // Half a turn in yaw, then -90 degrees in roll: x goes to y, y to x, z to -z.
    ExpectVec({world.m[0][0], world.m[0][1], world.m[0][2]}, {0, 1, 0});
    ExpectVec({world.m[2][0], world.m[2][1], world.m[2][2]}, {0, 0, -1});
    EXPECT_EQ(m_model->attachedModelB, nullptr);
}

TEST_F(AvatarModelTest, BasePartsFillEmptyCodesByGenderAndPetPartsCullByTheirSlot) {
    CPlayerInfo player;
    for (int32_t& code : player.baseParts) {
        code = ITEM_CODE_EMPTY;
    }
    player.baseParts[2] = 1450;
    // Empty entries get the gender's first code plus their index: entry 5 becomes 900006 for
    // gender 1 and 900012 for gender 0. Entry 2 keeps its 1450 both times.
    for (const auto& [gender, first] : {std::pair{1, 900001}, std::pair{0, 900007}}) {
        player.gender = static_cast<uint8_t>(gender);
        m_model->SetBaseParts(player);
        for (int32_t i = 0; i < 6; ++i) {
            EXPECT_EQ(m_model->basePartCode[i], i == 2 ? 1450 : first + i) << gender << " " << i;
        }
    }

    // Must come before the parts are set below, as it relies on the model having none.
    EXPECT_FALSE(m_model->HitTest(10, 10, nullptr)) << "a model without parts is never hit";
    CMeshResource* mesh = TexturedMesh("");
    for (const auto& [slot, cull] : {std::pair{2, CullMode::CounterClockwise},
                                     std::pair{12, CullMode::None}, std::pair{0, CullMode::None}}) {
        m_model->SetPetPart(slot, mesh, false);
        EXPECT_EQ(m_model->GetPart(slot)->m_cullMode, cull) << slot;
    }
    mesh->Release();
    // A slot number beyond the range is logged and otherwise ignored, so the call returns
    // normally.
    m_model->SetPetPart(40, nullptr, false);
    EXPECT_TRUE(m_log.Holds("part slot 40"));
}

}  // namespace
