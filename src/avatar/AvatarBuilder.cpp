/*
 * Builds a player's model, or re-dresses one, by walking the worn slots and turning item codes
 * into meshes, sub-models, flags and textures. CreatePlayerAvatar and DressAvatarModel both end in
 * Assemble, whose Build argument selects the places where the two differ. State is reset first and
 * filled slot by slot; covered parts, textures and effects wait until the loop is done because
 * they depend on the whole outfit. Sub-models read their motion from another pack, so the avatar
 * pack is selected again afterwards. Preset outfits take a separate path driven by tables of
 * codes.
 */
#include "avatar/AvatarBuilder.h"

// Players: the worn items of a record become part meshes through the dress table; tails,
// some wings and upper-arm pieces become models of their own on the player's bones; one-pieces
// and star faces hide the parts they cover; then height, skin tone, item textures by tone, the
// blink, the suit and the item effects. Re-dressing runs the same steps on a given model.

#include <algorithm>
#include <initializer_list>

#include "avatar/AvatarBuilder_local.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "system/HierarchyResource.h"
#include "system/MeshInstance.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

enum class Build { Create, Dress };

struct CodeRange {
    int32_t first, last;
};

bool InRanges(int32_t code, std::initializer_list<CodeRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// Special-wear flags by the byte they set (byte 2 has no items).
struct WearFlag {
    int32_t                          byte;
    // An initializer_list only refers to its elements. The lists in kWearFlags live for the whole
    // run because that table is initialised in place at namespace scope; a WearFlag copied out of
    // a temporary would point at dead storage.
    std::initializer_list<CodeRange> codes;
};
// No code falls in two rows, so an item sets at most one flag. Neighbouring codes can belong to
// different rows: 28354 sets byte 4 and 28355 sets byte 5, so check the surrounding ranges before
// adding one.
const WearFlag kWearFlags[] = {
    {0, {{17697, 17698}, {21141, 21142}, {27683, 27684}}},
    {1, {{17379, 17380}, {17537, 17538}, {21743, 21744}}},
    {3, {{22434, 22435}, {22964, 22965}}},
    {4,
     {{23877, 23878},
      {25348, 25348},
      {26394, 26394},
      {26844, 26844},
      {27031, 27031},
      {27910, 27911},
      {28198, 28199},
      {28349, 28354},
      {28463, 28466},
      {28479, 28480},
      {28932, 28945},
      {29630, 29633}}},
    {5, {{28355, 28358}, {28473, 28474}, {28948, 28949}}},
    {6, {{28196, 28197}, {28946, 28947}}},
    {7, {{29156, 29157}}},
    {8, {{29973, 29974}}},
    {9, {{28345, 28346}}},
    {10, {{28475, 28476}}},
    {11, {{28477, 28478}}},
    {12, {{27737, 27738}}},
    {13, {{23982, 23983}}},
    {14, {{26393, 26393}}},
    {15, {{25247, 25248}}},
    {16, {{25249, 25250}}},
    {17, {{25347, 25347}, {26843, 26843}, {27030, 27030}}},
    {18, {{910100, 910101}}},
    {19, {{26207, 26208}}},
    {20, {{23268, 23269}}},
    {21, {{23314, 23315}}},
};

constexpr int32_t kOnePieceMale   = 50;
constexpr int32_t kOnePieceFemale = 150;
constexpr int32_t kStarFaceMale   = 51;
constexpr int32_t kStarFaceFemale = 151;

// These codes ask for a wing sub-model whatever the slot, the wing mode or the caller's
// animatedWings say. Re-dressing has the longer list: 28355 passes here only for Build::Dress.
bool IsAlwaysAnimatedWing(int32_t code, Build build) {
    if (code == 21089 || code == 21090 || code == 23954 || code == 23955) {
        return true;
    }
    return build == Build::Dress &&
           InRanges(code, {{28355, 28358}, {28473, 28474}, {28948, 28949}, {29973, 29974}});
}

bool IsUpperArmCode(int32_t code) {
    return InRanges(code,
                    {{7260, 7267}, {7288, 7289}, {28911, 28912}, {28914, 28923}, {28958, 28959}});
}

bool TakesAnimatedWing(const CPlayerInfo& player, int32_t slot, int32_t code, bool animated,
                       Build build) {
    if (IsAlwaysAnimatedWing(code, build)) {
        return true;
    }
    if (player.wingMode != 1 || slot != WORN_WINGS || !animated) {
        return false;
    }
    const bool common = InRanges(code, {{17365, 17365},
                                        {17368, 17368},
                                        {17697, 17698},
                                        {21141, 21142},
                                        {26845, 26847},
                                        {26849, 26851},
                                        {27683, 27684}});
    // The exclusions depend on the mode. Creating keeps 28355 as a plain mesh, while re-dressing
    // has already accepted it above. Upper-arm codes and 27910 to 27911 are excluded only when
    // re-dressing.
    if (build == Build::Create) {
        return !common && !InRanges(code, {{28355, 28358}, {28473, 28474}, {28948, 28949}});
    }
    return !common && !IsUpperArmCode(code) && !InRanges(code, {{27910, 27911}});
}

// The worn code of a part slot; the record names 21 slots, so slot 21 is empty.
int32_t WornCode(const CPlayerInfo& player, int32_t slot) {
    return slot < static_cast<int32_t>(PLAYER_NAMED_SLOTS) ? player.worn[slot] : ITEM_CODE_EMPTY;
}

CHierarchyResource* LoadSkeleton(const std::string& name) {
    return !name.empty() && g_pResourceMgr != nullptr ? g_pResourceMgr->GetHierarchy(name)
                                                      : nullptr;
}

// A model of its own for a worn item, linked below the player and playing its own motion.
CAvatarModel* BuildSubModel(const CPlayerInfo& player, const SubModelRow& row, int32_t slot) {
    CHierarchyResource* const skeleton = LoadSkeleton(row.skeleton);
    if (skeleton == nullptr) {
        return nullptr;
    }
    CAvatarModel* const sub = CreateAvatarModel(skeleton);
    skeleton->Release();
    sub->followSpine = player.gender + 1;
    PutItemPart(sub, slot, row.mesh, false, 0);
    sub->m_ignoreParent = 1;
    if (sub->GetPart(slot) != nullptr) {
        sub->GetPart(slot)->SetNoCull();
    }
    return sub;
}

// Leaves the motion pack selected on return, whether or not the motion loaded, so each builder
// below selects the avatar pack again. Without that, the meshes of later slots would be looked up
// in the wrong pack.
void StartSubMotion(CAvatarModel* sub, const std::string& name) {
    SetCurrentPack("Datas\\motion.bin");
    if (CMotionResource* const motion = CMotionLib::LoadNamedMotion(name)) {
        sub->HoldMotion(motion);
        CMotionPlayer* const player = sub->GetHierarchy()->GetMotionPlayer();
        player->m_loop              = true;
        player->SetMotion(motion, MotionBlend::CrossFade, 0, 0);
        sub->motionTrailFlag1 = 0;
        sub->motionTrailFlag2 = 0;
    }
}

void BuildTail(const CPlayerInfo& player, CAvatarModel* model, const SubModelRow& row) {
    model->followPelvis = row.motionSet;
    if (CAvatarModel* const sub = BuildSubModel(player, row, WORN_TAIL)) {
        StartSubMotion(sub, row.motion);
        model->AttachModelB(sub);
    }
    SetCurrentPack("Datas\\avatar.bin");
}

void BuildWing(const CPlayerInfo& player, CAvatarModel* model, const SubModelRow& row) {
    CAvatarModel* const sub = BuildSubModel(player, row, WORN_WINGS);
    if (sub == nullptr) {
        return;
    }
    const int32_t code = row.code;
    // Only four codes give a nonzero value here: 21089 and 23954 take 2, 21090 and 23955 take 1.
    // Those wings also play at speed 0.02 instead of 0.03.
    sub->followPelvis = code == 21089 || code == 23954 ? 2 : code == 21090 || code == 23955 ? 1 : 0;
    sub->GetHierarchy()->GetMotionPlayer()->m_speed = sub->followPelvis != 0 ? 0.02f : 0.03f;
    StartSubMotion(sub, row.motion);
    model->AttachModelA(sub);
    SetCurrentPack("Datas\\avatar.bin");
}

void BuildUpperArm(const CPlayerInfo& player, CAvatarModel* model, const SubModelRow& row) {
    if (CAvatarModel* const sub = BuildSubModel(player, row, WORN_UPPER_ARM)) {
        StartSubMotion(sub, row.motion);
        model->AttachModelB(sub);
    }
    SetCurrentPack("Datas\\avatar.bin");
}

// Sets the flag whose ranges hold the code. Only the wings slot also clears: it zeroes the flags
// its own code does not set, so a flag raised by a slot visited before the wings does not outlast
// them unless an exception below applies, while flags from later slots stay. The result therefore
// depends on slot order.
void SetWearFlags(CAvatarModel* model, int32_t slot, int32_t code, Build build) {
    for (const WearFlag& flag : kWearFlags) {
        bool holds = InRanges(code, flag.codes);
        if (flag.byte == 4 && build == Build::Dress && (code == 23877 || code == 23878)) {
            holds = false;
        }
        if (holds) {
            // Re-dressing leaves flag 4 alone for the two coats that set it when creating.
            model->specialWear[flag.byte] = 1;
        } else if (slot == WORN_WINGS) {
            const bool keep =
                build == Build::Create && (flag.byte == 14 || (flag.byte == 4 && code == 23548));
            const bool dressKeeps =
                build == Build::Dress && flag.byte == 4 && (code == 23877 || code == 23878);
            if (!keep && !dressKeeps) {
                model->specialWear[flag.byte] = 0;
            }
        }
    }
}

// The first loop places items and only remembers that a one-piece or star face was seen. The parts
// these cover are hidden after it, because a covered item may sit in a later slot and would
// otherwise be put back on.
void Assemble(const CPlayerInfo& player, CAvatarModel* model, bool animatedWings,
              bool createEffects, bool noWings, Build build) {
    const bool               male     = player.gender != 0;
    const CItemEffectTables& tables   = GetItemEffectTables();
    bool                     onePiece = false, starFace = false, blink = true;

    // Comes before the slot loop because flags and item effects are filled in item by item; run
    // later, it would wipe what the outfit had just set.
    ClearDressState(model);
    model->suitCode = player.suitCode;
    model->SetBaseParts(player);

    for (int32_t s = 0; s < AVATAR_PART_SLOTS; ++s) {
        const int32_t code = WornCode(player, s);
        if ((s == WORN_WINGS && noWings) || code == ITEM_CODE_EMPTY) {
            continue;
        }
        bool plainPart = true;
        if (s == WORN_TAIL) {
            if (const SubModelRow* tail =
                    tables.FindSubModel(SubModelKind::Tail, code, male, build == Build::Create)) {
                BuildTail(player, model, *tail);
                // A tail with a table row keeps its plain mesh as well when creating, but is only
                // a sub-model when re-dressing. A tail without a row goes on to the ordinary
                // branches in both modes.
                plainPart = build == Build::Create;
            }
        }
        const CDressInfo& dress = FindDressInfo(code);
        // The wing test comes first, so a code it accepts never reaches the plain branch, not even
        // when the table has no row for it.
        if (TakesAnimatedWing(player, s, code, animatedWings, build)) {
            if (const SubModelRow* wing =
                    tables.FindSubModel(SubModelKind::Wing, code, male, build == Build::Create)) {
                BuildWing(player, model, *wing);
            }
        } else if (build == Build::Dress && s == WORN_UPPER_ARM &&
                   tables.FindSubModel(SubModelKind::UpperArm, code, male, false) != nullptr) {
            BuildUpperArm(player, model,
                          *tables.FindSubModel(SubModelKind::UpperArm, code, male, false));
        } else if (plainPart) {
            PutItemPart(model, s, dress.meshName, code >= 40000 && code <= 49999, 0);
        }
        SetWearFlags(model, s, code, build);
        const int32_t kind = dress.partKind;
        if ((kind == kOnePieceFemale && !male) || (kind == kOnePieceMale && male)) {
            onePiece = true;
        }
        if ((kind == kStarFaceMale && male) || (kind == kStarFaceFemale && !male)) {
            starFace = true;
        }
        model->SelectItemEffect(code, s);
    }
    if (onePiece) {
        model->SetPartByItem(WORN_PANTS, 0, false);
    }
    if (starFace) {
        for (const int32_t slot : {WORN_FACE, WORN_EXPRESSION, WORN_GLASSES}) {
            model->SetPartByItem(slot, 0, false);
        }
    }
    model->SetBodyShape(1.0f, BodyHeightFactor(player.bodyClass, male));

    // Released even for tone 0, so a model re-dressed after a change of tone drops the old set;
    // tone 0 then loads and applies nothing.
    model->ReleaseSkinTextures();
    if (player.skinTone != 0) {
        model->LoadSkinToneTextures(player.skinTone, male);
        for (int32_t slot = 0; slot <= 16; ++slot) {
            model->ApplySkinTextures(model->GetPart(slot), male);
        }
    }
    // Tones 0 to 4 pick the matching entry of an item's textures; a larger tone falls back to
    // entry 0.
    const int32_t tone = player.skinTone <= 4 ? player.skinTone : 0;
    for (int32_t s = 0; s < AVATAR_PART_SLOTS; ++s) {
        const int32_t code = WornCode(player, s);
        if (code == ITEM_CODE_EMPTY) {
            continue;
        }
        const CDressInfo& dress = FindDressInfo(code);
        if (!dress.fiveTextures) {
            continue;
        }
        model->SetPartTexture(s, dress.textures[tone].c_str());
        // Kinds 6 and 106 take the face part off whatever the player's gender, and the blink is
        // then not set up. The test sits behind the fiveTextures check, so an item of these kinds
        // without five textures changes neither.
        if (dress.partKind == 6 || dress.partKind == 106) {
            model->SetPartByItem(WORN_FACE, 0, false);
            blink = false;
        }
    }
    if (blink) {
        model->ReleaseBlinkTextures();
        model->SetupBlink(player.skinTone, male);
        model->StartBlink();
    }
    // Written before the loop below, which turns nonzero entries into effects. With createEffects
    // false the code is still recorded, but that loop does not run.
    model->itemEffectCode[25] = SuitEffectCode(player.suitCode);
    if (createEffects) {
        for (int32_t k = 0; k < ITEM_EFFECT_ENTRIES; ++k) {
            if (model->itemEffectCode[k] != 0) {
                model->CreateItemEffect(0, k, 0);
            }
        }
    }
}

}  // namespace

CAvatarModel* NewModelOnSkeleton(const std::string& skeletonName) {
    CHierarchyResource* const skeleton = LoadSkeleton(skeletonName);
    if (skeleton == nullptr) {
        return nullptr;
    }
    CAvatarModel* const model = CreateAvatarModel(skeleton);
    skeleton->Release();
    return model;
}

// SetPart is called even with a null mesh, so an empty name or a failed load still reaches the
// slot. The reference taken by GetMesh is dropped once the part is set.
void PutItemPart(CAvatarModel* model, int32_t slot, const std::string& meshName, bool scroll,
                 int32_t itemCode) {
    CMeshResource* const mesh = !meshName.empty() && g_pResourceMgr != nullptr
                                    ? g_pResourceMgr->GetMesh(meshName)
                                    : nullptr;
    model->SetPart(slot, mesh, scroll, itemCode);
    if (mesh != nullptr) {
        mesh->Release();
    }
}

void PutPetPart(CAvatarModel* model, int32_t slot, const std::string& meshName) {
    CMeshResource* const mesh = !meshName.empty() && g_pResourceMgr != nullptr
                                    ? g_pResourceMgr->GetMesh(meshName)
                                    : nullptr;
    model->SetPetPart(slot, mesh, false);
    if (mesh != nullptr) {
        mesh->Release();
    }
}

// followPelvis belongs to this reset because BuildTail sets it only when a tail is worn; without
// it, a player who takes the tail off would keep the old value.
void ClearDressState(CAvatarModel* model) {
    model->ClearItemEffects();
    std::fill(std::begin(model->specialWear), std::end(model->specialWear), uint8_t{0});
    model->followPelvis = 0;
}

// The code is the suit value's distance from AVATAR_SUIT_CODE_BASE. Subtracting as unsigned makes
// an extreme value wrap, where a signed subtraction could overflow. An empty suit gives 0, which
// Assemble reads as no effect.
int32_t SuitEffectCode(int32_t suitValue) {
    if (suitValue == ITEM_CODE_EMPTY) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(suitValue) -
                                static_cast<uint32_t>(AVATAR_SUIT_CODE_BASE));
}

// Classes 0 to 4 index the height table, and a larger value is taken as the height itself. The
// multipliers are 1/110 for male and 1/90 for female, so class 1 gives 1.0 for both; male class 3
// is 130 / 110, about 1.18, and a female value of 99 gives 1.1.
float BodyHeightFactor(uint8_t bodyClass, bool male) {
    static constexpr int32_t kFemale[5] = {80, 90, 100, 110, 120};
    static constexpr int32_t kMale[5]   = {100, 110, 120, 130, 140};
    const int32_t value = bodyClass <= 4 ? (male ? kMale : kFemale)[bodyClass] : bodyClass;
    return static_cast<float>(value) * (male ? 0.0090909088f : 0.011111111f);
}

CAvatarModel* CreatePlayerAvatar(const CPlayerInfo& player, bool animatedWings, bool createEffects,
                                 bool noWings) {
    CAvatarModel* const model = NewModelOnSkeleton(player.gender != 0 ? "male.hrc" : "female.hrc");
    if (model == nullptr) {
        return nullptr;
    }
    Assemble(player, model, animatedWings, createEffects, noWings, Build::Create);
    return model;
}

void DressAvatarModel(const CPlayerInfo& player, CAvatarModel* model, bool animatedWings,
                      bool createEffects, bool noWings) {
    if (model != nullptr) {
        Assemble(player, model, animatedWings, createEffects, noWings, Build::Dress);
    }
}

// --- preset outfits ------------------------------------------------------------------------

CAvatarModel* CreatePresetAvatar(uint8_t preset, uint8_t gender) {
    // Skeletons of the preset outfits 0..4, male then female.
    static constexpr const char* kSkeletons[5][2] = {{"male.hrc", "female.hrc"},
                                                     {"manbone.hrc", "womanbone.hrc"},
                                                     {"manbone.hrc", "womanbone.hrc"},
                                                     {"male.hrc", "female.hrc"},
                                                     {"manbone.hrc", "womanbone.hrc"}};
    if (preset >= 5 || g_pResourceMgr == nullptr) {
        return nullptr;
    }
    // Read before WearPresetOutfit selects the avatar pack, so this lookup depends on the pack the
    // caller made current. Only gender 1 is male here, whereas CreatePlayerAvatar treats any
    // nonzero gender as male.
    CHierarchyResource* const skeleton =
        g_pResourceMgr->GetHierarchy(kSkeletons[preset][gender == 1 ? 0 : 1]);
    if (skeleton == nullptr) {
        return nullptr;
    }
    CAvatarModel* const model = CreateAvatarModel(skeleton);
    skeleton->Release();
    model->WearPresetOutfit(preset, gender);
    model->SetBodyShape(1.0f, 1.0f);
    return model;
}

void CAvatarModel::WearPresetOutfit(uint8_t preset, uint8_t gender) {
    constexpr int32_t E = ITEM_CODE_EMPTY;
    // Slots 0..5 of presets 0..4; slots 6..10 are empty and 11..20 hold code 0; preset 5 is
    // code 0 throughout.
    static constexpr int32_t kMale[5][6]   = {{E, 959, 960, E, 961, 962},
                                              {E, 971, 972, E, E, E},
                                              {E, 979, 980, E, E, 981},
                                              {900001, 1449, 1450, 1451, 900005, 1452},
                                              {900001, 1459, 1460, E, 1462, 1461}};
    static constexpr int32_t kFemale[5][6] = {{E, 963, 964, E, 965, 966},
                                              {E, 967, 968, E, E, E},
                                              {E, 982, 983, E, E, 984},
                                              {900007, 1454, 1455, 1456, 900011, 1457},
                                              {900007, 1463, 1464, E, 1466, 1465}};
    if (preset >= 6) {
        return;
    }
    SetCurrentPack("Datas\\avatar.bin");
    for (int32_t s = 0; s <= 20; ++s) {
        int32_t code = 0;
        if (preset < 5) {
            // The tables cover slots 0 to 5 only. Male preset 3 gives 1451 in slot 3, empty in
            // slot 8 and 0 in slot 15. The test for preset < 5 keeps preset 5 from indexing past
            // the tables.
            code = s < 6 ? (gender == 1 ? kMale : kFemale)[preset][s] : s <= 10 ? E : 0;
        }
        if (code == E) {
            SetPartByItem(s, 0, false);
        } else {
            PutItemPart(this, s, FindDressInfo(code).meshName, false, 0);
        }
    }
}
