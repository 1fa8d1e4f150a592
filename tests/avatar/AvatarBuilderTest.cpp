/*
 * Builds players, pets, babies and customers from their records and checks which parts, attached
 * models, effects and skeletons they end up with. A small archive is assembled for each test,
 * holding skeletons, meshes and the text tables that link item codes to mesh names; the builders
 * then load from it by name. Every mesh has the same square shape, so the checks are about which
 * slots are filled, not how they look. The dress tables, effect tables and current pack are
 * global, so they have to be set before a builder is called.
 */
#include "avatar/AvatarBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ArchiveFixture.h"
#include "AvatarTestSupport.h"
#include "PackBuilder.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/Resource.h"

namespace {

// The dress lines the cases wear: code and mesh name, the name giving the part kind.
const char* const kDress =
    "900001 900001_man_face.msh\n900005 900005_man_hand.msh\n900007 900007_woman_face.msh\n"
    "20251 020251_woman_hair.msh\n20249 020249_woman_pant.msh\n21304 021304_woman_one.msh\n"
    "7006 007006_man_tail.msh\n7002 007002_man_tail.msh\n22434 022434_woman_chibang.msh\n"
    "20003 020003_woman_chibang.msh\n2101 002101_man_starface.msh\n2102 002102_man_face.msh\n"
    "2103 002103_man_glass.msh\n2401 002401_woman_face_huan.msh\n"
    "959 000959_man_hair.msh\n960 000960_man_coat.msh\n961 000961_man_hand.msh\n"
    "962 000962_man_shoes.msh\n1449 001449_man_hair.msh\n1450 001450_man_coat.msh\n"
    "1451 001451_man_pant.msh\n1452 001452_man_shoes.msh\n967 000967_woman_hair.msh\n"
    "968 000968_woman_coat.msh\n40001 040001_woman_hair.msh\n7288 007288_man_uparm.msh\n";

// The builders return plain pointers that the caller owns, so the tests put them in a unique_ptr.
// Those are locals of the test body and are gone before the resource manager and the recorder
// below.
class AvatarBuilderTest : public ArchiveTest {
protected:
    void SetUp() override {
        CPackBuilder builder;
        // An ASSERT inside a lambda leaves only the lambda, so a failed add marks the test as
        // failed while SetUp carries on.
        const auto   add = [&](const std::string& name, const std::string& bytes) {
            ASSERT_TRUE(builder.AddFile(name, bytes, EntryStore::Plain));
        };
        const std::string mesh = SquareMeshBytes();
        const std::string body = SkeletonFileBytes(DancerBones());
        add("Datas\\Avatar\\female.hrc", body);
        add("Datas\\Avatar\\male.hrc", body);
        // The preset outfits' other skeletons, each told apart by a bone of its own.
        for (const char* name : {"manbone", "womanbone"}) {
            // The extra bone hangs from bone 0. Finding it by name later shows which skeleton file
            // a figure was built on.
            std::vector<TestBone> bones = DancerBones();
            bones.push_back({name, 0, {0, 1, 0}});
            add(std::string("Datas\\Avatar\\") + name + ".hrc", SkeletonFileBytes(bones));
        }
        // Codes 20003 and 7288 have dress lines, but only their _g meshes are packed, so there is
        // no plain mesh to load for them.
        for (const char* name :
             {"900001_man_face.msh",        "900005_man_hand.msh",       "900007_woman_face.msh",
              "020251_woman_hair.msh",      "020249_woman_pant.msh",     "021304_woman_one.msh",
              "007006_man_tail.msh",        "007002_man_tail.msh",       "022434_woman_chibang.msh",
              "002101_man_starface.msh",    "002102_man_face.msh",       "002103_man_glass.msh",
              "002401_woman_face_huan.msh", "000959_man_hair.msh",       "000960_man_coat.msh",
              "000961_man_hand.msh",        "000962_man_shoes.msh",      "001449_man_hair.msh",
              "001450_man_coat.msh",        "001451_man_pant.msh",       "001452_man_shoes.msh",
              "000967_woman_hair.msh",      "000968_woman_coat.msh",     "040001_woman_hair.msh",
              "007006_man_tail_g.msh",      "020003_woman_chibang_g.msh"}) {
            add(std::string("Datas\\Avatar\\") + name, mesh);
        }
        // One root bone is enough for the models that are attached to a figure, such as tails,
        // wings and arm pieces.
        const std::string small = SkeletonFileBytes({{"Bip01", -1, {0, 0, 0}}});
        add("Datas\\Avatar\\007006_man_tail_g.hrc", small);
        add("Datas\\Avatar\\008449_man_chibang_g.hrc", small);
        add("Datas\\Avatar\\007288_man_uparm_g.hrc", small);
        add("Datas\\Avatar\\007288_man_uparm_g.msh", mesh);
        add("Datas\\petavatar\\chongwu.hrc", body);
        add("Datas\\petavatar\\1030000_all_headear.hrc", small);
        add("Datas\\petavatar\\xiongmao_bone_2.hrc", body);
        add("Datas\\petavatar\\1000310_fenhongma_one_1.hrc", body);
        add("Datas\\petavatar\\pet_hair_5.msh", mesh);
        add("Datas\\petavatar\\pet_bell_5.msh", mesh);
        add("Datas\\petavatar\\1100000_baobaoman.hrc", body);
        add("Datas\\petavatar\\022670_star.hrc", body);
        add("Datas\\petavatar\\022670_star.msh", mesh);
        add("Datas\\dress.txt", kDress);
        add("Datas\\petdress.txt", "1020005 pet_hair_5.msh\n1010005 pet_bell_5.msh\n");
        // The archive must be running before the tables load, because their text files are packed
        // in it. The current pack is chosen last, and the pet test changes it again.
        BuildAndStart(builder);
        LoadDressTable();
        LoadPetDressTable();
        ASSERT_TRUE(LoadItemEffectTables());
        SetCurrentPack("Datas\\Avatar.bin");
    }
    void TearDown() override {
        // The effect and dress tables are global and would otherwise still be set when the next
        // test starts.
        SetItemEffectTables(nullptr);
        ClearDressTables();
    }

    // A bare figure: gender 1 is male and 0 female, and every worn and base slot is marked empty.
    // Tests then fill only the slots they are about. Body class 1 has a height factor of 1, so it
    // leaves the figure unscaled.
    static CPlayerInfo Player(bool male) {
        CPlayerInfo player;
        player.gender = male ? 1 : 0;
        for (int32_t& code : player.worn) {
            code = ITEM_CODE_EMPTY;
        }
        for (int32_t& code : player.baseParts) {
            code = ITEM_CODE_EMPTY;
        }
        player.suitCode  = ITEM_CODE_EMPTY;
        player.skinTone  = 0;
        player.bodyClass = 1;
        return player;
    }

    CResourceMgr     m_resources;
    CEmitterRecorder m_recorder;
};

TEST_F(AvatarBuilderTest, APlayerIsDressedFromHerRecord) {
    CPlayerInfo player = Player(false);
    // The index is the slot: 1 holds the hair, 2 the coat or one-piece, 3 the pants and 8 the
    // wings.
    player.worn[1]     = 20251;
    player.worn[2]     = 21304;  // a one-piece
    player.worn[3]     = 20249;
    player.worn[8]     = 22434;
    player.bodyClass   = 4;
    player.suitCode    = 100990;
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(player, false, true, false));
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetPart(1), nullptr);
    EXPECT_NE(model->GetPart(2), nullptr);
    EXPECT_EQ(model->GetPart(3), nullptr) << "the one-piece hides the pants dressed after it";
    EXPECT_EQ(model->specialWear[3], 1);
    EXPECT_EQ(model->itemEffectCode[1], 20251);
    // The suit value 100990 less 100984 leaves 6, stored in the effect slot 25.
    EXPECT_EQ(model->itemEffectCode[25], 6);
    // Slot 0 is not worn, so the woman's own face fills it.
    EXPECT_EQ(model->basePartCode[0], 900007);
    EXPECT_FLOAT_EQ(model->GetHierarchy()->FindBone("Bip01_Head")->boneScale.y, 1.0908425f);
    EXPECT_EQ(model->blinkOn[0], 1);
    bool hairEffect = false;
    // Dressing may create several emitters, so all calls are searched. The address of the emitter
    // ties the effect to slot 1, the hair.
    for (const EmitterCall& call : m_recorder.calls) {
        hairEffect |= call.kind == EmitterCall::Create && call.number == 208 && call.pass == 4 &&
                      call.emitter == &model->itemEffectEmitter[1];
    }
    EXPECT_TRUE(hairEffect);
}

TEST_F(AvatarBuilderTest, SuitValuesFromTheServerWrapIntoTheSuitCode) {
    // The code is the server's value less 100984, computed without sign so that extreme input
    // wraps instead of overflowing. 100986 gives 2, and INT32_MIN gives 0x80000000 - 100984 =
    // 2147382664. An empty suit gives 0, the same as 100984 itself.
    const struct {
        int32_t suit, code;
    } cases[] = {{ITEM_CODE_EMPTY, 0},
                 {100984, 0},
                 {100986, 2},
                 {100990, 6},
                 {INT32_MIN, static_cast<int32_t>(0x80000000u - 100984u)}};
    for (const auto& c : cases) {
        CPlayerInfo player = Player(false);
        player.suitCode    = c.suit;
        std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(player, false, false, false));
        EXPECT_EQ(model->itemEffectCode[25], c.code) << c.suit;
    }
}

TEST_F(AvatarBuilderTest, TailsAndWingsBecomeModelsOfTheirOwn) {
    CPlayerInfo player = Player(true);
    // 7006 has a _g skeleton and mesh in the pack, so it gets a model of its own. 7002, worn
    // further down, has only its plain mesh and stays an ordinary part.
    player.worn[11]    = 7006;
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(player, false, false, false));
    ASSERT_NE(model->attachedModelB, nullptr);
    EXPECT_NE(model->GetPart(11), nullptr) << "creating gives the tail its part as well";
    EXPECT_EQ(model->attachedModelB->followSpine, 2);
    EXPECT_EQ(model->followPelvis, 2);

    player.worn[11] = 7002;
    // The new figure is built before reset deletes the old one, so for a moment both exist and
    // share resources.
    model.reset(CreatePlayerAvatar(player, false, false, false));
    EXPECT_EQ(model->attachedModelB, nullptr);
    EXPECT_NE(model->GetPart(11), nullptr);

    // 20003 has a wing row for a female wearer only.
    CPlayerInfo female = Player(false);
    female.worn[8]     = 20003;
    // The wings need wingMode here together with true as the second argument, while the tail above
    // got its model with that argument false.
    female.wingMode    = 1;
    model.reset(CreatePlayerAvatar(female, true, false, false));
    ASSERT_NE(model->attachedModelA, nullptr);
    EXPECT_NE(model->attachedModelA->GetPart(8), nullptr);
    // Unlike the tail, the wings are found only on the attached model and leave the body's own
    // slot empty.
    EXPECT_EQ(model->GetPart(8), nullptr);
    CPlayerInfo male = Player(true);
    male.worn[8]     = 20003;
    male.wingMode    = 1;
    model.reset(CreatePlayerAvatar(male, true, false, false));
    // The male wearer ends up with neither an attached model nor a part in slot 8.
    EXPECT_EQ(model->attachedModelA, nullptr);
    EXPECT_EQ(model->GetPart(8), nullptr);
}

TEST_F(AvatarBuilderTest, DressingAgainAfterRemovingTheAttachedModelsKeepsOnePair) {
    CPlayerInfo female = Player(false);
    female.worn[8]     = 20003;  // wings of their own
    female.worn[11]    = 7006;   // and a tail
    female.wingMode    = 1;
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(female, true, false, false));
    ASSERT_NE(model->attachedModelA, nullptr);
    ASSERT_NE(model->attachedModelB, nullptr);
    // Counts only children that are avatar models, since a figure may have other kinds of scene
    // node below it.
    const auto children = [&model] {
        size_t n = 0;
        for (CSceneNode* c = model->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
            n += dynamic_cast<CAvatarModel*>(c) != nullptr ? 1 : 0;
        }
        return n;
    };
    const size_t dressed = children();
    EXPECT_EQ(dressed, 2u);

    model->RemoveAttachedModels();
    EXPECT_EQ(model->attachedModelA, nullptr);
    EXPECT_EQ(model->attachedModelB, nullptr);
    EXPECT_EQ(children(), 0u);
    // Parts and attached models are removed by separate calls, and both come before dressing
    // again.
    model->RemoveAllParts();
    DressAvatarModel(female, model.get(), true, false, false);
    EXPECT_NE(model->attachedModelA, nullptr) << "dressing makes the wings anew";
    // Taken from the two pointers instead of a fixed number: every avatar child must be held by
    // one of them. A larger child count would mean that an old model was left behind in the scene.
    const size_t attached =
        (model->attachedModelA != nullptr ? 1u : 0u) + (model->attachedModelB != nullptr ? 1u : 0u);
    EXPECT_EQ(children(), attached) << "the new models replace the old, not join them";
    model->RemoveAttachedModels();  // twice is harmless
    model->RemoveAttachedModels();
    EXPECT_EQ(children(), 0u);
}

// Dressing again gives a tail and an upper-arm piece worn together a model each; the tail, whose
// place the arm piece takes among the two attached models, still rides on the body, and both go
// when the figure is dressed once more.
TEST_F(AvatarBuilderTest, ATailWornWithAnUpperArmPieceRidesAndGoesWithIt) {
    CPlayerInfo male = Player(true);
    male.worn[11]    = 7006;
    male.worn[18]    = 7288;
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(male, false, false, false));
    // The figure is stripped and dressed again because the case is about DressAvatarModel on an
    // existing figure, not about creating one.
    model->RemoveAttachedModels();
    model->RemoveAllParts();
    DressAvatarModel(male, model.get(), false, false, false);
    std::vector<CAvatarModel*> riders;
    // The children are walked because attachedModelB can hold just one of the two models, so the
    // tail cannot be reached through it.
    for (CSceneNode* c = model->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
        if (auto* const rider = dynamic_cast<CAvatarModel*>(c)) {
            riders.push_back(rider);
        }
    }
    ASSERT_EQ(riders.size(), 2u) << "the tail and the arm piece";
    ASSERT_NE(model->attachedModelB, nullptr);
    // Slot 18 is dressed after slot 11 and takes over the pointer, which leaves the tail as the
    // other child.
    EXPECT_NE(model->attachedModelB->GetPart(18), nullptr) << "the arm piece came last";
    CAvatarModel* const tail = riders[0] == model->attachedModelB ? riders[1] : riders[0];
    ASSERT_NE(tail->GetPart(11), nullptr);

    // On the spine bone with the man's offset, as if it were the attached one, not left where
    // its own node stands.
    model->SetPosition({300.0f, 0.0f, 200.0f});
    // The figure's own matrix must be current before Update, which places the riders from it.
    model->UpdateWorldTransform(false);
    model->Update();
    // Marks that the tail's world matrix is set from outside, not computed from its own node.
    EXPECT_EQ(tail->m_externalMatrix, 1u);
    const Matrix& placed = tail->GetWorld();
    // Row 3 holds the translation, so this is the x position. The limit is well below 300 because
    // the bone and the offset shift the tail away from the figure's origin.
    EXPECT_GT(placed.m[3][0], 100.0f) << "the tail follows the figure to x 300";

    model->RemoveAttachedModels();
    // Removal has to reach the tail too, although no attached pointer refers to it any more.
    EXPECT_EQ(model->GetFirstChild(), nullptr) << "no model of the old outfit stays";
}

TEST_F(AvatarBuilderTest, StarFacesAndWholeFaceExpressionsHideTheFace) {
    CPlayerInfo player = Player(true);
    player.worn[0]     = 2102;
    // The star face is worn in slot 1, and it clears both the face in slot 0 and the glasses in
    // slot 7, although each has a mesh in the pack.
    player.worn[1]     = 2101;
    player.worn[7]     = 2103;
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(player, false, false, false));
    EXPECT_EQ(model->GetPart(0), nullptr);
    EXPECT_EQ(model->GetPart(7), nullptr);
    EXPECT_NE(model->GetPart(1), nullptr);

    CPlayerInfo female = Player(false);
    female.worn[0]     = 900007;
    // The expression in slot 6 replaces the whole face, so slot 0 is empty even though a face is
    // worn. With no face to animate, blinking is off as well.
    female.worn[6]     = 2401;
    female.skinTone    = 9;  // outside the tones: the mesh's own textures
    model.reset(CreatePlayerAvatar(female, false, false, false));
    EXPECT_EQ(model->GetPart(0), nullptr);
    EXPECT_EQ(model->blinkOn[0], 0);
}

TEST_F(AvatarBuilderTest, PetsBabiesFairiesAndCustomers) {
    // The pet files lie under petavatar, so the current pack has to change before the first pet is
    // built.
    SetCurrentPack("Datas\\petavatar.bin");
    CAvatarInfo pet;
    pet.kind  = 1000005;
    pet.level = 0;
    for (int32_t& code : pet.items) {
        code = ITEM_CODE_EMPTY;
    }
    std::unique_ptr<CAvatarModel> model(CreatePetModel(pet, false, 0));
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetPart(1), nullptr);
    EXPECT_NE(model->GetPart(9), nullptr);
    // The record is filled in by the builder: the base items now name the hair and bell codes
    // listed in petdress.txt. Callers should expect their pet record to be changed.
    EXPECT_EQ(pet.baseItems[1], 1020005);
    EXPECT_EQ(pet.baseItems[9], 1010005);

    // Head ornament codes from the server wrap in the table's key instead of overflowing.
    for (const int32_t code : {INT32_MAX - 1, INT32_MIN + 5, 1040001}) {
        pet.items[0] = code;
        model.reset(CreatePetModel(pet, false, 0));
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->attachedModelA, nullptr) << "no table entry, no ornament";
    }
    // The record is reused, so the last ornament code is cleared before the next kinds are tried.
    pet.items[0] = ITEM_CODE_EMPTY;

    // For this kind the level takes part in choosing the skeleton file. Level 2 finds the one in
    // the pack, while levels 0 and 4 give no model.
    pet.kind  = 1000121;
    pet.level = 2;
    model.reset(CreatePetModel(pet, false, 0));
    EXPECT_NE(model, nullptr) << "xiongmao_bone_2.hrc";
    for (const uint8_t level : {0, 4}) {
        pet.level = level;
        EXPECT_EQ(CreatePetModel(pet, false, 0), nullptr) << int(level);
    }
    pet.kind  = 1000310;
    pet.level = 0;
    // The old model is deleted before the calls are cleared, so nothing it does to its emitters on
    // the way out is counted with the new pet's.
    model.reset();
    m_recorder.calls.clear();
    model.reset(CreatePetModel(pet, false, 0));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetLocalScale().x, 1.5f);
    EXPECT_EQ(model->itemEffectCode[21], 1000310);
    // Exactly one emitter is created, and the loop below then checks that it is effect 563 in slot
    // 21.
    ASSERT_EQ(m_recorder.Count(EmitterCall::Create), 1u);
    for (const EmitterCall& call : m_recorder.calls) {
        if (call.kind == EmitterCall::Create) {
            EXPECT_EQ(call.number, 563);
            EXPECT_EQ(call.emitter, &model->itemEffectEmitter[21]);
        }
    }

    EXPECT_EQ(CreateFairyModel(14), nullptr);
    CAvatarLook baby;
    baby.kind         = 1100000;
    // A successful build rewrites this entry, here from 5 to 1110004. The girl's case below starts
    // from 5 again to show that a failed build leaves it alone.
    baby.baseItems[2] = 5;
    model.reset(CreateBabyModel(baby));
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(baby.baseItems[2], 1110004);
    baby.kind         = 1100001;
    baby.baseItems[2] = 5;
    CreateBabyModel(baby);  // no girl skeleton in the pack: null, but the record is untouched
    EXPECT_EQ(baby.baseItems[2], 5);

    model.reset(CreateCustomerModel(0));
    ASSERT_NE(model, nullptr);
    EXPECT_NE(model->GetPart(1), nullptr);
}

TEST_F(AvatarBuilderTest, PresetOutfitsReplaceSlotsZeroToTwenty) {
    CPlayerInfo                   player = Player(true);
    std::unique_ptr<CAvatarModel> model(CreatePlayerAvatar(player, false, false, false));
    // The arguments are preset and gender, as in CreatePresetAvatar. Preset 3 for a man fills
    // slots 0 to 5.
    model->WearPresetOutfit(3, 1);
    for (const int32_t slot : {0, 1, 2, 3, 4, 5}) {
        EXPECT_NE(model->GetPart(slot), nullptr) << slot;
    }
    model->WearPresetOutfit(6, 0);
    EXPECT_NE(model->GetPart(0), nullptr) << "preset 6 changes nothing";
    model->WearPresetOutfit(1, 2);  // gender 2 wears the female table
    // The face put on by preset 3 is gone: slots the new outfit does not fill are emptied, not
    // left over from the old one.
    EXPECT_EQ(model->GetPart(0), nullptr);
    EXPECT_NE(model->GetPart(1), nullptr);
    EXPECT_NE(model->GetPart(2), nullptr);
    // Preset 5 clears all 21 slots and fills none here, while preset 6 above left the figure as it
    // was.
    model->WearPresetOutfit(5, 1);
    for (int32_t slot = 0; slot <= 20; ++slot) {
        EXPECT_EQ(model->GetPart(slot), nullptr) << slot;
    }
}

// A preset outfit stands on its own skeleton: the ordinary figure's for presets 0 and 3, the
// bone skeletons for 1, 2 and 4, by gender; preset 5 and beyond have none.
TEST_F(AvatarBuilderTest, PresetFiguresStandOnTheirPresetsSkeleton) {
    // Each row names the bone that identifies the expected skeleton, and the gender picks between
    // the two bone skeletons for the same preset, as the two rows for preset 4 show.
    const struct {
        uint8_t     preset, gender;
        const char* mark;  // the bone only that skeleton has; "" for the ordinary one, null none
    } cases[] = {{0, 1, ""},          {1, 1, "manbone"}, {2, 0, "womanbone"}, {3, 0, ""},
                 {4, 1, "manbone"},   {4, 0, "womanbone"}, {5, 1, nullptr},   {9, 0, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "preset " << int{c.preset} << ", gender " << int{c.gender});
        std::unique_ptr<CAvatarModel> model(CreatePresetAvatar(c.preset, c.gender));
        if (c.mark == nullptr) {
            EXPECT_EQ(model, nullptr);
            continue;
        }
        ASSERT_NE(model, nullptr);
        CHierarchyResource* const bones = model->GetHierarchy();
        ASSERT_NE(bones, nullptr);
        // Comparing both ways checks that the marked bone is present and the other absent. For an
        // empty mark both sides are false, so neither bone may be found.
        EXPECT_EQ(bones->FindBone("manbone") != nullptr, std::string(c.mark) == "manbone");
        EXPECT_EQ(bones->FindBone("womanbone") != nullptr, std::string(c.mark) == "womanbone");
        if (c.preset == 0 && c.gender == 1) {  // the one whose meshes the sample table lists
            EXPECT_NE(model->GetPart(1), nullptr) << "dressed in the preset's outfit";
        }
    }
}

// The multiplier is about 1/110, so 110 gives a factor of 1 and 140 gives about 1.27. Class 7 has
// no entry of its own and its number is used directly, which gives only about 0.064.
TEST_F(AvatarBuilderTest, HeightFactorsByClassAndGender) {
    EXPECT_FLOAT_EQ(BodyHeightFactor(1, false), 1.0f);
    EXPECT_FLOAT_EQ(BodyHeightFactor(1, true), 110 * 0.0090909088f);
    EXPECT_FLOAT_EQ(BodyHeightFactor(4, true), 140 * 0.0090909088f);
    EXPECT_FLOAT_EQ(BodyHeightFactor(7, true), 7 * 0.0090909088f);
    EXPECT_EQ(PetSkeletonName(1000231, 0), "1000231_huli_one_1.hrc");
    EXPECT_EQ(PetSkeletonName(1000150, 0), "1000150_aijiaoxiang_one_1.hrc");
    // A kind without a skeleton gives an empty name, and so does INT32_MIN, where the lookup must
    // neither overflow nor reach below its first entry.
    EXPECT_EQ(PetSkeletonName(1000400, 0), "");
    EXPECT_EQ(PetSkeletonName(INT32_MIN, 0), "") << "a kind far below every pet";
}

}  // namespace
