/*
 * Turns an item code into something visible in the preview. ShowItem empties the view, looks up
 * the item's record and goes down an ordered list of code ranges; the branch that matches selects
 * a pack or picture folder, loads a skeleton or a finished model into mainModel, then fills part
 * slots through SetPart or ShowPetItem. The selection comes first because meshes are found in the
 * current pack and pictures under the current folder. Flat pictures go through SetItemImage
 * instead, which fits a label into the control's rectangle. Clothes hang on shop skeletons shared
 * by every preview, so CreateHierarchy has to run before the first garment is shown.
 */
#include "2DControl/CtlAvtShow.h"

// One item in the preview from its code alone: clothes on a bare shop skeleton, a prop enlarged
// on the prop skeleton, a flat picture, a 3D effect, a pet or a baby with its motions, a pet's
// clothes on a pet skeleton, a star-agency item. Ranges of the code space decide; a few lists of
// single codes override them.

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

namespace {

// ShowItem and ShowPet treat this value like code 0: nothing is put on.
constexpr int32_t kItemEmpty = 0x7FFFFFFF;

// The shop skeletons: set 1 everything else, set 2 hand props, set 3 shoes; female, male.
std::array<std::array<CHierarchyResource*, 2>, CCtlAvtShow::SHOP_SETS> g_shopSkeletons{};

// Both ends belong to the range, so a single code is written with the same number twice.
struct CodeRange {
    int32_t first, last;
};

bool InRanges(int32_t code, std::initializer_list<CodeRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [&](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// Special-item flags: the codes that set a flag, and whether another code clears it only in
// the wings slot or in any slot.
struct SpecialFlagRow {
    int32_t                         flag;
    std::initializer_list<CodeRange> codes;
    bool                            clearedAnywhere;
};

// The flag number in each row is the index into the model's specialWear array, so the order of the
// rows carries no meaning. The last field chooses the clearing rule that UpdateSpecialFlags
// applies.
const SpecialFlagRow kSpecialFlagRows[] = {
    {0, {{17697, 17698}, {21141, 21142}, {27683, 27684}}, true},
    {1, {{17379, 17380}, {17537, 17538}, {21743, 21744}}, false},
    {3, {{22434, 22435}, {22964, 22965}}, false},
    {4,
     {{23877, 23878}, {25348, 25348}, {26394, 26394}, {26844, 26844}, {27031, 27031},
      {27910, 27911}, {28198, 28199}, {28349, 28354}, {28463, 28466}, {28479, 28480},
      {28932, 28945}, {29630, 29633}},
     false},
    {5, {{28355, 28358}, {28473, 28474}, {28948, 28949}}, false},
    {6, {{28196, 28197}, {28946, 28947}}, false},
    {7, {{29156, 29157}}, false},
    {8, {{29973, 29974}}, false},
    {12, {{27737, 27738}}, false},
    {9, {{28345, 28346}}, false},
    {10, {{28475, 28476}}, false},
    {11, {{28477, 28478}}, false},
    {13, {{23982, 23983}}, false},
    {14, {{26393, 26393}}, false},
    {15, {{25247, 25248}}, false},
    {16, {{25249, 25250}}, false},
    {17, {{25347, 25347}, {26843, 26843}, {27030, 27030}, {27693, 27693}}, true},
    {18, {{910100, 910101}}, false},
    {19, {{26207, 26208}}, false},
    {20, {{23268, 23269}}, false},
    {21, {{23314, 23315}}, false},
};

constexpr int32_t kWingsSlot = 8;

// Clothes codes that the shop shows as a picture rather than on a skeleton.
bool IsPictureClothes(int32_t code) {
    // In this block the parity decides: 26284 is a picture, 26285 is worn on the skeleton. The
    // early return keeps the list below from being consulted.
    if (code >= 26284 && code <= 26304) {
        return code % 2 == 0;
    }
    return InRanges(code, {{1421, 1432},   {2532, 2533},   {12848, 12849}, {13765, 13766},
                           {16419, 16419}, {16422, 16422}, {17279, 17284}, {21539, 21540},
                           {23085, 23086}, {24742, 24746}, {24895, 24895}, {25083, 25086},
                           {26179, 26180}, {26197, 26198}, {26203, 26206}});
}

// The effect numbers of the suit-effect codes 100986..100998.
constexpr int32_t kItemEffectNumbers[] = {104, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103};

// The pet back-part base entry by animal kind.
int32_t PetBackBase(int32_t animal) {
    // The first nine kinds need a table because their entries are not in step with the kind: kind
    // 2 takes 1010003 and kind 3 takes 1010002.
    static constexpr int32_t kBase[] = {1010000, 1010001, 1010003, 1010002, 1010008,
                                        1010006, 1010007, 1010005, 1010004};
    if (animal >= 0 && animal <= 8) {
        return kBase[animal];
    }
    // Here the entry follows the kind directly, so kind 12 gives 1010012.
    if (animal >= 9 && animal <= 14) {
        return 1010000 + animal;
    }
    if (animal == 21) {
        return 1010122;
    }
    if (animal == 22) {
        return 1010123;
    }
    return 0;
}

// Null means there is no skeleton for this kind at this level, and ShowPetBoneSet then loads none.
// Kinds 23 to 26 have a first-level skeleton only.
const char* PetBoneSet(int32_t animal, bool levelThree) {
    switch (animal) {
    case 21: return levelThree ? "maonv_bone_3.hrc" : "maonv_bone_1.hrc";
    case 22: return levelThree ? "girl_bone_3.hrc" : "girl_bone_1.hrc";
    case 23: return levelThree ? nullptr : "daliumangtu_bone_1.hrc";
    case 24: return levelThree ? nullptr : "liumangzhu_bone_1.hrc";
    case 25: return levelThree ? nullptr : "liumanggou_bone_1.hrc";
    case 26: return levelThree ? nullptr : "liumangyang_bone_1.hrc";
    default: return nullptr;
    }
}

// A mesh returned from here carries a reference that the caller must release. An empty name gives
// null without asking the resource manager, which lets callers pass "" for a slot that should hold
// no mesh.
CMeshResource* LoadAvtMesh(const std::string& name) {
    return name.empty() || g_pResourceMgr == nullptr ? nullptr : g_pResourceMgr->GetMesh(name);
}

}  // namespace

// Sets count from 1 while the array counts from 0. No reference is added for the caller, and the
// result is null for an unknown set or before CreateHierarchy has run.
CHierarchyResource* CCtlAvtShow::GetShopSkeleton(int32_t set, bool male) {
    if (set < 1 || set > SHOP_SETS) {
        return nullptr;
    }
    return g_shopSkeletons[static_cast<size_t>(set - 1)][male ? 1 : 0];
}

void CCtlAvtShow::CreateHierarchy() {
    // A filled entry turns later calls into no-ops until ReleaseHierarchy sets it back to null.
    if (g_shopSkeletons[1][0] != nullptr) {
        return;
    }
    const struct {
        const char* name;
        int32_t     set;
        int32_t     male;
    } order[] = {{"wshop0002.hrc", 2, 0}, {"mshop0002.hrc", 2, 1}, {"wshop0001.hrc", 1, 0},
                 {"mshop0001.hrc", 1, 1}, {"wshop0003.hrc", 3, 0}, {"mshop0003.hrc", 3, 1}};
    SetCurrentPack("Datas\\Avatar.bin");
    for (const auto& skeleton : order) {
        CHierarchyResource* const loaded =
            g_pResourceMgr != nullptr ? g_pResourceMgr->GetHierarchy(skeleton.name) : nullptr;
        if (loaded == nullptr) {
            // The exception leaves the function before the reset at its end, so the pack has to be
            // restored here or the avatar pack would stay selected.
            ResetCurrentPack();
            ThrowError("2DControl\\CtlAvtShow", __LINE__, "Ctl2D::CCtlAvtShow::CreateHierarchy",
                       "can't load %s", skeleton.name);
        }
        // A copy of its own: the cache may be emptied while the skeletons live on.
        g_shopSkeletons[static_cast<size_t>(skeleton.set - 1)][static_cast<size_t>(skeleton.male)] =
            static_cast<CHierarchyResource*>(loaded->Acquire());
        // Gives back the reference from GetHierarchy; the table keeps what Acquire returned.
        loaded->Release();
    }
    ResetCurrentPack();
}

void CCtlAvtShow::ReleaseHierarchy() {
    for (auto& set : g_shopSkeletons) {
        for (CHierarchyResource*& skeleton : set) {
            if (skeleton != nullptr) {
                skeleton->Release();
                // The null lets CreateHierarchy load the set again and keeps a second release from
                // touching a freed skeleton.
                skeleton = nullptr;
            }
        }
    }
}

// --- parts ----------------------------------------------------------------------------------

void CCtlAvtShow::UpdateSpecialFlags(int32_t slot, int32_t itemCode) {
    // Reads mainModel without a test; SetPart checks it before calling here.
    uint8_t* const flags = mainModel->specialWear;
    for (const SpecialFlagRow& row : kSpecialFlagRows) {
        // A matching code sets its flag whatever slot it goes into, and the continue skips the
        // clearing rule for that row.
        if (InRanges(itemCode, row.codes)) {
            flags[row.flag] = 1;
            continue;
        }
        // The horn pieces 28383 and 28384 go with the flag-9 outfit.
        const bool keeps = row.flag == 9 && (itemCode == 28383 || itemCode == 28384);
        // Putting an ordinary garment into slot 2 clears only flags 0 and 17, the rows marked
        // clearedAnywhere. The other flags survive until slot 8 receives a code outside their row.
        if (row.clearedAnywhere || (slot == kWingsSlot && !keeps)) {
            flags[row.flag] = 0;
        }
    }
}

void CCtlAvtShow::SetPart(int32_t slotOrKind, const char* meshName, uint8_t renderOverride,
                          int32_t itemCode) {
    const int32_t slot = slotOrKind >= 58 && slotOrKind <= 66 ? slotOrKind - 47 : slotOrKind;
    // Recorded before the checks below, so the code is remembered even when there is no model or
    // the slot is refused.
    lastItemCode       = itemCode;
    if (mainModel == nullptr) {
        return;
    }
    // Kinds that leave no slot (the outfit sets, an unknown item's -1) set nothing.
    if (slot < 0 || slot >= AVATAR_PART_SLOTS) {
        return;
    }
    // A null name is treated as an empty one. The resulting null mesh is still handed to the
    // model; ShowClothes relies on this for slots 0, 6 and 7 of a whole outfit.
    CMeshResource* const mesh = LoadAvtMesh(meshName != nullptr ? meshName : "");
    UpdateSpecialFlags(slot, itemCode);
    mainModel->SetPart(slot, mesh, renderOverride != 0, itemCode);
    if (mesh != nullptr) {
        mesh->Release();
    }
}

// --- the entry point ------------------------------------------------------------------------

void CCtlAvtShow::ShowItem(int32_t code, uint8_t male) {
    // What was shown before is taken away ahead of the test for an empty code, so code 0 still
    // leaves a bare model and a hidden picture.
    attachedModel = nullptr;
    if (mainModel != nullptr) {
        mainModel->RemoveAllParts();
    }
    if (m_itemPicture) {
        m_itemPicture->Show(false);
    }
    if (code == 0 || code == kItemEmpty) {
        return;
    }
    lastItemCode  = code;
    int32_t starSlot = -1;
    if (code >= 1130000 && code <= 1139999) {
        starSlot = FindStarDressInfo(code).partKind;
    }
    const int32_t rawKind = FindDressInfo(code).partKind;
    int32_t       kind    = rawKind;
    // The unsigned cast sends negative kinds down this path too. Kind 107 becomes 7, while -101
    // passes through ShowClothes as a slot that SetPart refuses.
    if (static_cast<uint32_t>(kind) >= 100) {
        kind -= 100;  // women's kinds become the men's; -1 becomes -101
    }
    // The default view; branches that need another mode set it again for themselves.
    SetViewMode(0);

    // Must stay above the 100000 to 499999 picture range, which contains these codes. Code 100986
    // starts effect 104 and 100987 starts effect 92.
    if (code >= 100986 && code <= 100998) {
        SetViewMode(2);
        ShowEffect(kItemEffectNumbers[code - 100986], 5.0f, true);
        return;
    }
    // Past this point the item is not a suit effect, so one left running by an earlier item is
    // stopped.
    HideEffect();
    // Code 100400 is left out because it is shown as a prop by the last branch of this method.
    if (code >= 100000 && code <= 499999 && code != 100400) {
        SetPicFolder("Item2D_Pack\\");
        SetItemImage(FindDressInfo(code).pictureName.c_str());
        return;
    }
    if (code < 100000) {
        ShowClothes(code, male, kind);
        return;
    }
    // SetItemImage leaves no label when the picture has no usable size, hence the test.
    const auto showPicture = [this] {
        if (m_itemPicture) {
            m_itemPicture->Show(true);
        }
    };
    if (code >= 1120000 && code <= 1129999) {
        SetPicFolder("Item2D_Pack\\");
        SetItemImage(FindBabyDressInfo(code).baseMesh.c_str());
        showPicture();
        return;
    }
    // The shop skeleton is already in memory, so the star pack matters only for the mesh that
    // SetPart loads. The star record's kind is passed as it stands, and SetPart itself folds 58 to
    // 66 into slots.
    if (code >= 1130000 && code <= 1139999) {
        SetPicFolder("Datas\\VevivStarAvatar\\");
        SetCurrentPack("Datas\\VevivStarAvatar.bin");
        LoadModelOn(GetShopSkeleton(1, male == 1), male == 1 ? 1 : 0);
        SetPart(starSlot, FindStarDressInfo(code).pictureName.c_str(), 0, code);
        showPicture();
        return;
    }
    if (code >= 1100000 && code <= 1109999) {
        // CreateBabyModel builds from this record, so the kind must be in place before the call.
        m_ownBaby->kind = code;
        SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
        SetViewMode(5);
        SetModelKeepMode(CreateBabyModel(*m_ownBaby));
        PlaceBaby(m_ownBaby.get());
        motionRestart = 1;
        babyKind      = code;
        babyAction    = 3;
        babyMotionOn  = 1;
        petMotionOn   = 0;  // a pet shown before would give the baby its motions
        return;  // no later row takes a baby code
    }
    if (code >= 1000000 && code <= 1009999) {
        ShowPetAlone(code);
        return;
    }
    if (code >= 1030000 && code <= 1039999) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        LoadModel("1030000_all_headear.hrc", 1);
        SetViewMode(6);
        SetPropMode(1);
        SetPart(1, FindPetDressInfo(code).pictureName.c_str(), 0, 0);
        return;
    }
    // These items are mostly texture: ShowPetItem puts one shared mesh into slot 1 of the shop pet
    // and paints it with the item's own picture.
    if (code >= 1040000 && code <= 1049999) {
        SetCurrentPack("Datas\\PetAvatar.bin");
        SetViewMode(4);
        LoadModel("chongwu_shop.hrc", 1);
        ShowPetItem(1, code, 0, 0);
        return;
    }
    if (code >= 1090000 && code <= 1099999) {
        SetPicFolder("Item2D_Pack\\");
        SetItemImage(FindPetDressInfo(code).pictureName.c_str());
        return;
    }
    if (code >= 1051000 && code <= 1052000) {
        ShowPetBoneSet(code, false);
        return;
    }
    if (code >= 1053000 && code <= 1053999) {
        ShowPetBoneSet(code, true);
        return;
    }
    // Every code of a range shows the same stock prop; 625000, for example, shows the entry of
    // 100796. A code that matches no row here leaves the view empty.
    if (code == 100400 || InRanges(code, {{600000, 619999}, {640003, 640006}, {641000, 641999}})) {
        ShowProp(100400);
    } else if (code >= 620000 && code <= 629999) {
        ShowProp(100796);
    } else if (code >= 630000 && code <= 639999) {
        ShowProp(100798);
    } else if (code == 640001 || code == 640002) {
        ShowProp(100881);
    }
}

void CCtlAvtShow::ShowProp(int32_t dressCode) {
    SetCurrentPack("Datas\\daoju.bin");
    LoadModel("daoju.hrc", 1);
    SetPropMode(1);
    SetPart(1, FindDressInfo(dressCode).pictureName.c_str(), 0, 0);
}

// Dresses a shop skeleton in one garment. The record's kind picks both the skeleton set and the
// slot, with three departures: picture clothes get no part, kind 51 fills slot 1 as a whole
// outfit, and garments flagged fiveTextures get their first texture on top of the mesh.
void CCtlAvtShow::ShowClothes(int32_t code, uint8_t male, int32_t kind) {
    SetViewMode(0);
    const int32_t set = kind == 4 ? 2 : kind == 5 ? 3 : 1;
    LoadModelOn(GetShopSkeleton(set, male == 1), male == 1 ? 1 : 0);
    m_itemAlone             = true;
    m_garment               = code;
    const CDressInfo& dress = FindDressInfo(code);
    // The skeleton loaded above stays without parts, so the picture is all that is seen.
    if (IsPictureClothes(code)) {
        SetPicFolder("Item2D_Pack\\");
        SetItemImage(dress.pictureName.c_str());
        if (m_itemPicture) {
            m_itemPicture->Show(true);
        }
        return;
    }
    const uint8_t renderOverride = code >= 40000 && code <= 49999 ? 1 : 0;
    // Ordinary kinds are slot numbers already. The special ones are mapped below: 50 to slot 2, 57
    // to slot 7, and 58 to 66 to slots 11 to 19, so kind 60 lands in slot 13.
    int32_t       slot           = kind;
    if (kind == 50) {
        slot = 2;
    } else if (kind >= 58 && kind <= 66) {
        slot = kind - 47;
    } else if (kind == 57) {
        slot = 7;
    } else if (kind == 51) {
        // A whole outfit sits in slot 1 alone, so the slots it replaces are emptied. No mesh is
        // loaded in this loop, which is why the pack is selected only after it.
        for (const int32_t empty : {0, 6, 7}) {
            SetPart(empty, "", 0, code);
        }
        SetCurrentPack("Datas\\Avatar.bin");
        SetPart(1, dress.pictureName.c_str(), renderOverride, 0);
        return;
    }
    SetCurrentPack("Datas\\Avatar.bin");
    SetPart(slot, dress.pictureName.c_str(), renderOverride, code);
    // SetPart copes with a missing model, but the direct calls below do not.
    if (mainModel == nullptr) {
        return;
    }
    if (code == 28321 || code == 28326 || code == 28331 || code == 28336) {
        mainModel->SetPositionXYZ(-4, 20, 0);
        mainModel->SetScale(0.5f, 0.5f, 0.5f);
    }
    // A garment for slot 1 or 6 without five textures is accompanied by a stock mesh in slot 0,
    // chosen by sex.
    if ((slot == 1 || slot == 6) && !dress.fiveTextures) {
        SetPart(0, FindDressInfo(male == 1 ? 900001 : 900007).pictureName.c_str(), 0, 0);
    }
    if (dress.fiveTextures) {
        // The remainder folds women's kinds onto the same slots: 101 and 1 both give 1. An unknown
        // kind of -1 stays -1 and fails the range test.
        const int32_t textureSlot = dress.partKind % 100;
        // A kind from the data outside the slots sets nothing.
        if (textureSlot >= 0 && textureSlot < AVATAR_PART_SLOTS) {
            mainModel->SetPartTexture(textureSlot, dress.textures[0].c_str());
        }
    }
}

// Builds a pet from its code and starts its motion. Codes below 1000120 only set the motion
// fields, with action 6; codes from 1000122 switch to the pet motion pack and go through
// SetPetMotionEx. Codes 1000120 and 1000121 are built but start no motion here.
void CCtlAvtShow::ShowPetAlone(int32_t code) {
    m_ownPet->stage = code < 1000120 ? 0 : 1;
    // The pet builder takes a levelled pet's figure by its level byte: the cell shows the first.
    m_ownPet->level = m_ownPet->stage;
    m_ownPet->kind  = code;
    SetCurrentPack("Datas\\PetAvatar.bin");
    SetViewMode(5);
    // CreatePetModel reads kind, stage and level from the record, so all three are filled in
    // first. The control then owns the model.
    SetModelKeepMode(CreatePetModel(*m_ownPet, false, 1));
    PlacePet(m_ownPet.get());
    babyMotionOn = 0;  // nor a baby shown before its motions to the pet
    if (code < 1000120) {
        petKind       = code;
        motionRestart = 1;
        petAction     = 6;
        petMotionOn   = 1;
    } else if (code >= 1000122) {
        SetCurrentPack("Datas\\petmotion.bin");
        SetPetMotionEx(code == 1000308 ? 1 : 0, code, 1, 1, 1);
    }
}

void CCtlAvtShow::ShowPetBoneSet(int32_t code, bool levelThree) {
    SetCurrentPack("Datas\\PetAvatar.bin");
    SetViewMode(4);
    const CPetDressInfo& dress = FindPetDressInfo(code);
    if (const char* const skeleton = PetBoneSet(dress.animalKind, levelThree)) {
        LoadModel(skeleton, 1);
    }
    const int32_t kind = dress.partKind;
    // Kind 1 is passed on only for the third level because ShowPetItem has no case for it among
    // the 1051000 codes.
    if (kind == 0 || kind == 5 || (kind == 1 && levelThree)) {
        ShowPetItem(kind, code, 0, 0);
    }
}

// --- pets -----------------------------------------------------------------------------------

void CCtlAvtShow::PetPart(int32_t slot, const std::string& mesh, uint8_t override) {
    if (mainModel == nullptr) {
        return;
    }
    // An empty name passes a null mesh on to the model. The reference from the load is released
    // once the model has been given the mesh.
    CMeshResource* const loaded = LoadAvtMesh(mesh);
    mainModel->SetPetPart(slot, loaded, override != 0);
    if (loaded != nullptr) {
        loaded->Release();
    }
}

void CCtlAvtShow::PetTexture(int32_t slot, const std::string& name) {
    if (mainModel != nullptr) {
        mainModel->SetPartTexture(slot, name.c_str());
    }
}

void CCtlAvtShow::BuildHeadEar(const CPetHeadEarInfo& record, const std::string& mesh,
                               int32_t slot, bool withAttachment) {
    // The callers make sure mainModel exists. Without an attachment only the transform further
    // down is applied, and mesh and slot go unread.
    if (withAttachment) {
        // Trying on one head piece after another keeps one ornament, not a stack of them.
        if (CAvatarModel* const old = mainModel->attachedModelA;
            old != nullptr && old->GetParent() == mainModel) {
            // Unlinked before the delete so the tree keeps no pointer to a freed child. An
            // ornament that hangs somewhere else is not deleted here.
            mainModel->RemoveChild(old);
            delete old;
            mainModel->attachedModelA = nullptr;
        }
        CHierarchyResource* const skeleton =
            g_pResourceMgr != nullptr ? g_pResourceMgr->GetHierarchy("1030000_all_headear.hrc")
                                      : nullptr;
        if (skeleton != nullptr) {
            attachedModel = CreateAvatarModel(skeleton);
            skeleton->Release();
        }
        if (attachedModel != nullptr) {
            attachedModel->followHead = 1;
            CMeshResource* const loaded = LoadAvtMesh(mesh);
            attachedModel->SetPetPart(slot, loaded, false);
            if (loaded != nullptr) {
                loaded->Release();
            }
            attachedModel->m_ignoreParent = 1;  // its own transform is used as it is
        }
    }
    mainModel->SetHeadEarTransform(record.offset[0], record.offset[1], record.offset[2],
                                   record.rotation[0], record.rotation[1], record.rotation[2],
                                   record.scale[0], record.scale[1], record.scale[2]);
    // Still null when the ornament's skeleton could not be loaded; the transform has been set all
    // the same.
    if (withAttachment && attachedModel != nullptr) {
        mainModel->AttachModelA(attachedModel);
    }
}

// partKind chooses the slot, and the code range chooses which picture or level mesh fills it; a
// pair that does not fit changes nothing but lastItemCode. With textureOnly, kinds 1 and 9 repaint
// the part already worn instead of laying a base mesh first.
void CCtlAvtShow::ShowPetItem(int32_t partKind, int32_t code, uint8_t textureOnly,
                              uint8_t override) {
    lastItemCode               = code;
    const CPetDressInfo& dress = FindPetDressInfo(code);
    switch (partKind) {
    case 1:
        if (code >= 1040000 && code <= 1049999) {
            if (textureOnly != 0) {
                PetTexture(1, dress.baseMesh);
            } else {
                // The mesh comes from entry 1041000 for every item of this range, and the item's
                // own picture then goes on as its texture. Swapping the two calls would paint the
                // part about to be replaced.
                PetPart(1, FindPetDressInfo(1041000).pictureName, override);
                PetTexture(1, dress.pictureName);
            }
        } else if (code >= 1053000 && code <= 1053999) {
            PetPart(1, dress.levelPictures[2], override);
        }
        break;
    case 9:
        if (code < 1050000 || code > 1059999) {
            break;
        }
        if (textureOnly != 0) {
            // Code 1052007 gives level 2 and so index 1 of the level meshes. Code 1050500 gives 0
            // and is left without a texture.
            const int32_t level = (code - 1050000) / 1000;  // 1..3 for the level ranges
            if (level >= 1 && level <= 3) {
                PetTexture(9, dress.levelMeshes[static_cast<size_t>(level - 1)]);
            }
        } else {
            // The shape comes from the animal's base entry and the look from the item, so one mesh
            // serves all back items of an animal.
            PetPart(9, FindPetDressInfo(PetBackBase(dress.animalKind)).pictureName, override);
            PetTexture(9, dress.pictureName);
        }
        break;
    case 0: {
        if (code < 1051000 && mainModel != nullptr) {
            const auto& table = GetPetHeadEarTable();
            // This is the key ShowPet would form for pet kind 1000001: code 1030012 gives 1201 by
            // either formula. A lone head piece therefore appears as that pet wears it.
            const auto  found = table.find((code - 1030000) * 100 + 1);
            if (found != table.end()) {
                BuildHeadEar(found->second, FindPetDressInfo(found->second.petDressCode).pictureName,
                             0, true);
            }
        }
        if (code >= 1051001 && code <= 1051999) {
            PetPart(0, dress.levelMeshes[0], override);
        } else if (code >= 1053000 && code <= 1053999) {
            // Codes from 1053000 are third-level items and read index 2 of the level arrays; those
            // from 1051001 read index 0.
            PetPart(0, dress.levelMeshes[2], override);
        }
        break;
    }
    case 5:
        if (code >= 1051000 && code <= 1051999) {
            PetPart(5, dress.pictureName, override);
        } else if (code >= 1053000 && code <= 1053999) {
            PetPart(5, dress.levelPictures[2], override);
        }
        break;
    default:
        break;
    }
}

// Puts an item on the pet already held in mainModel. The head record found for this item and pet
// kind sets the head transform; an ornament model is added only for a head piece on a stage 0 pet.
void CCtlAvtShow::ShowPet(int32_t partKind, int32_t code, int32_t /*notRead*/, uint8_t override,
                          CAvatarInfo* pet) {
    if (pet == nullptr || code == 0 || code == kItemEmpty || mainModel == nullptr) {
        return;
    }
    shownPet = pet;
    const bool withAttachment = partKind == 0 && pet->stage == 0;
    if (withAttachment) {
        // Cleared first so that a skeleton that fails to load leaves null here, not the previous
        // ornament, when BuildHeadEar tests the pointer.
        attachedModel = nullptr;
    }
    const auto& table = GetPetHeadEarTable();
    // Item and pet kind share one number: code 1030012 on pet 1000122 gives -998800 + 1000122 =
    // 1322.
    const auto  found = table.find((code - 1040000) * 100 + pet->kind);
    if (found != table.end()) {
        const CPetDressInfo& named = FindPetDressInfo(found->second.petDressCode);
        std::string          mesh;
        if (code >= 1010000 && code <= 1049999) {
            mesh = named.baseMesh;
        } else if (code >= 1051000 && code <= 1053999) {
            // Maps 1051000 to 1053999 onto indexes 0 to 2, so 1052010 reads index 1. Outside both
            // ranges the name stays empty and no mesh is loaded.
            mesh = named.levelMeshes[static_cast<size_t>((code - 1050000) / 1000 - 1)];
        }
        BuildHeadEar(found->second, mesh, 1, withAttachment);
    }
    // These two pets have one mesh per stage, and the 1 to 3 test keeps stage - 1 inside the
    // array.
    if ((pet->kind == 1000122 || pet->kind == 1000123) && pet->stage >= 1 && pet->stage <= 3 &&
        (partKind == 0 || partKind == 5 || partKind == 1)) {
        PetPart(partKind, FindPetDressInfo(code).levelMeshes[static_cast<size_t>(pet->stage - 1)],
                override);
    }
}

// --- the picture child ----------------------------------------------------------------------

bool FitItemPicture(int32_t w, int32_t h, int32_t pw, int32_t ph, DevRect* out) {
    // An unknown picture or an empty rectangle shows nothing rather than divide by zero.
    if (pw <= 0 || ph <= 0 || w <= 0 || h <= 0) {
        // The caller's rectangle is left untouched in this case.
        return false;
    }
    int32_t x = 0, y = 0, width = w, height = h;
    // A box wider in proportion than the picture is filled in height, otherwise in width. A 50 x
    // 50 picture in a 200 x 100 box gets width 100 and x 50, so the result is 50, 0, 150, 100.
    // Small pictures are enlarged the same way.
    if (static_cast<float>(w) / static_cast<float>(h) >
        static_cast<float>(pw) / static_cast<float>(ph)) {
        width = static_cast<int32_t>(static_cast<float>(h) * static_cast<float>(pw) /
                                     static_cast<float>(ph));
        x     = static_cast<int32_t>(static_cast<uint32_t>(w - width) >> 1);
    } else {
        height = static_cast<int32_t>(static_cast<float>(w) * static_cast<float>(ph) /
                                      static_cast<float>(pw));
        y      = static_cast<int32_t>(static_cast<uint32_t>(h - height) >> 1);
    }
    *out = {x, y, x + width, y + height};
    return true;
}

void CCtlAvtShow::SetItemImage(const char* pictureName) {
    // The old picture goes first, so every early return below leaves the control without one.
    m_itemPicture.reset();
    if (pictureName == nullptr || pictureName[0] == '\0') {
        return;
    }
    // The sizes stay 0 when there is no picture manager, and FitItemPicture then refuses them.
    int32_t pw = 0, ph = 0;
    if (g_pUIPicMgr != nullptr) {
        const std::string key = GetPicFolder() + pictureName;
        g_pUIPicMgr->GetAnimSize(key, &pw, &ph);
    }
    DevRect area{};
    // Only the size of rect is used, so the area is measured from the control's own corner.
    if (!FitItemPicture(rect.right - rect.left, rect.bottom - rect.top, pw, ph, &area)) {
        return;
    }
    auto          label = std::make_unique<CCtlLabel>();
    label->Create(pictureName, &area, nullptr);
    label->m_combine = CCtlWindow::COMBINE_DEFAULT;
    // Stored only after the label has been created and set up; m_itemPicture is its sole owner, as
    // it was created without a parent.
    m_itemPicture    = std::move(label);
}

}  // namespace Ctl2D
