/*
 * Dresses a skeleton with part meshes and keeps the references that hold them up. SetPart,
 * SetPartByItem and SetPetPart go through ReplacePart, which hangs the new part on the model's own
 * bones, so one pose moves the whole figure. Texture handles sit in lists, one release owed per
 * entry. The skin list follows the name order of SkinBaseName, and ApplySkinTextures relies on
 * that index, so a new tone starts by releasing the old one. Update poses the bones first and then
 * moves whatever reads them.
 */
#include "avatar/AvatarModel.h"

// Construction, parts, followers, skin textures and the eye blink of the avatar model. The
// item effects live in AvatarModel_Effects.cpp, bones and drawing in AvatarModel_Body.cpp.

#include <cctype>
#include <cstdio>
#include <string>

#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"
#include "platform/MtRandom.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/Resource.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

namespace {

// Borrowed and shared by all models: it must outlive its use here, or be set back to null, which
// returns the blink to GetMtRandom.
CMtRandom* g_blinkRandom = nullptr;

CMtRandom& BlinkRandom() {
    if (g_blinkRandom != nullptr) {
        return *g_blinkRandom;
    }
    return GetMtRandom();
}

// The model node needs a mesh of its own; the figure is all parts, so it gets an empty one.
CMeshResource* NewEmptyMesh() {
    return new CMeshResource();
}

CHierarchyResource* ShareSkeleton(CHierarchyResource* skeleton) {
    // The counted reference, not the private copy a second user of a cached file gets.
    skeleton->IResource::Acquire();
    return skeleton;
}

// The pose a model plays is its own: a copy at rest, whoever else plays the same skeleton.
CHierarchyResource* OwnSkeleton(CHierarchyResource* skeleton) {
    // A virtual call, unlike the qualified one in ShareSkeleton: here the resource's own Acquire
    // decides what is handed out, which is how the model comes by its copy.
    return static_cast<CHierarchyResource*>(skeleton->Acquire());
}

// Slots whose part draws both faces when dressed from an item.
bool IsNoCullItemSlot(int32_t slot) {
    return (slot >= 1 && slot <= 6) || slot == 8 || slot == 9 || (slot >= 11 && slot <= 19);
}

bool IsNoCullPetSlot(int32_t slot) {
    return slot == 0 || slot == 1 || slot == 5 || slot == 9 || slot == 12;
}

// Skin tones outside the table show as the mesh's own textures.
int32_t ToneRow(int32_t tone) {
    return tone >= 0 && tone <= 4 ? tone : 0;
}

// The names the meshes use (tone 0) and their replacements (tones 1..4).
std::string SkinBaseName(int32_t tone, int32_t j, bool male) {
    static const char* const kFemale[5] = {"W_Basic_face", "W_Basic_Coat2", "W_Basic_Coat2 ",
                                           "W_Basic_Pants", "W_Basic_Pants2"};
    // The index must stay below SkinNameCount: 0..2 here, 0..4 for the female names. Nothing
    // checks it.
    static const char* const kMale[3]   = {"900001_man_face", "M_Basic_Coat", "M_Basic_Pants"};
    if (tone == 0) {
        return std::string(male ? kMale[j] : kFemale[j]) + ".dds";
    }
    // The man's face mesh uses a name the tone files don't share: tone 0 gives
    // 900001_man_face.dds, tone 2 gives M_Basic_face_2.dds.
    std::string stem = male ? (j == 0 ? "M_Basic_face" : kMale[j]) : kFemale[j];
    if (!male && j == 2) {
        stem = "W_Basic_Coat2";  // the meshes' name has a space; the tone rows repeat the coat
    }
    return stem + "_" + std::to_string(tone) + ".dds";
}

int32_t SkinNameCount(bool male) {
    return male ? 3 : 5;
}

std::string FacePaintName(int32_t tone, int32_t index, bool male) {
    // Entries 0 and 6 have no paint file. Both are answered before the table is read, because a
    // std::string must not be built from null.
    static const char* const kPaint[16] = {
        nullptr,       "001yanwu",   "002xuanwo",        "003pingy",    "004biansu",
        "005shanshuo", nullptr,      "009bolang",        "007shangyin", "008xiayin",
        "010luansu",   "011qingxie", "012jingzhongzhao", "013zhuanjia", "014fanshi",
        "015shengdun"};
    // Index 0 gives the meshes' own face name whatever the tone; index 6 gives the plain face in
    // the tone. The rest add the tone to the paint: index 1 with tone 2 is 001yanwu_2.dds, with
    // tone 0 it is 001yanwu.dds.
    if (index == 0 || (index == 6 && tone == 0)) {
        return SkinBaseName(0, 0, male);
    }
    if (index == 6) {
        return SkinBaseName(tone, 0, male);
    }
    const std::string stem = kPaint[index];
    return tone == 0 ? stem + ".dds" : stem + "_" + std::to_string(tone) + ".dds";
}

bool SameNameIgnoringCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] != '\0' && i < b.size(); ++i) {
        // The casts matter for bytes above 127: where char is signed they would reach tolower as
        // negative values, which it does not accept.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    // The loop also stops when the shorter name runs out, so a name that is just the beginning of
    // the other is not a match.
    return a[i] == '\0' && i == b.size();
}

// Without a texture manager the handle is 0, which ReleaseAvatarTexture skips; the lists can
// therefore hold zeros and keep their positions.
uint32_t LoadAvatarTexture(const std::string& name) {
    return g_pTextureMgr != nullptr ? g_pTextureMgr->Load(name, 1, true) : 0;
}

void ReleaseAvatarTexture(uint32_t handle) {
    if (g_pTextureMgr != nullptr && handle != 0) {
        g_pTextureMgr->Release(handle);
    }
}

}  // namespace

void CAvatarRenderPart::Render() {
    m_model->DrawParts();
}

// Two references come out of the one skeleton: the base node gets the copy that is posed, and
// m_skeletonSource counts the source file until the destructor releases it. The caller's own
// reference is untouched.
CAvatarModel::CAvatarModel(CHierarchyResource* skeleton)
    : CModelNode(NewEmptyMesh(), OwnSkeleton(skeleton)),
      m_renderPart(this),
      m_skeletonSource(ShareSkeleton(skeleton)) {
    for (int32_t i = 0; i < AVATAR_TRAIL_POOL; ++i) {
        EmitterReset(handTrailPoolR[i]);
        EmitterReset(handTrailPoolL[i]);
    }
}

CAvatarModel::~CAvatarModel() {
    // Parts go while the textures and emitters they work with can still be released through this
    // model; the skeleton source is given up last.
    RemoveAllParts();
    ReleaseBlinkTextures();
    // The children go before the motion their players point at.
    DeleteChildren();
    if (m_heldMotion != nullptr) {
        m_heldMotion->Release();
    }
    m_skeletonSource->Release();
}

// Takes over a reference instead of counting one, so the caller must hand over one it holds, even
// for the motion already held. Null just drops the held motion.
void CAvatarModel::HoldMotion(CMotionResource* motion) {
    if (m_heldMotion != nullptr) {
        m_heldMotion->Release();
    }
    m_heldMotion = motion;
}

CAvatarModel* CreateAvatarModel(CHierarchyResource* skeleton) {
    return skeleton != nullptr ? new CAvatarModel(skeleton) : nullptr;
}

void InstallStageDancers() {
    StageDancerFactory factory;
    // The stage knows its dancers as plain model nodes. The body mesh goes into slot 0 with item
    // code 0, and a null skeleton gives a null dancer.
    factory.create = [](CHierarchyResource* skeleton, CMeshResource* body) -> CModelNode* {
        CAvatarModel* const model = CreateAvatarModel(skeleton);
        if (model != nullptr) {
            model->SetPart(0, body, false, 0);
        }
        return model;
    };
    factory.play = [](CModelNode* dancer, CMotionResource* motion) {
        // A node that is not an avatar model, or a null one, is passed over.
        if (auto* const model = dynamic_cast<CAvatarModel*>(dancer)) {
            model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
        }
    };
    SetStageDancerFactory(factory);
}

void CAvatarModel::SetBlinkRandom(CMtRandom* random) {
    g_blinkRandom = random;
}

// --- parts ---------------------------------------------------------------------------------

// Empties the slot and, with a mesh, puts a new part there on the model's skeleton; adopts one
// reference on the mesh. False for a slot outside the model (logged) or without a mesh.
bool CAvatarModel::ReplacePart(int32_t slot, CMeshResource* adoptedMesh, bool noCull,
                               int32_t scrollSubset) {
    if (slot < 0 || slot >= AVATAR_PART_SLOTS) {
        MRV_LOG_ERROR("part slot %d: the model has slots 0..%d", slot, AVATAR_PART_SLOTS - 1);
        // The reference was adopted on entry, so the refusal has to release it as well.
        if (adoptedMesh != nullptr) {
            adoptedMesh->Release();
        }
        return false;
    }
    // The old part goes before the mesh is looked at, so a null mesh is the way to empty a slot,
    // though the result is false.
    delete part[slot];
    part[slot] = nullptr;
    if (adoptedMesh == nullptr) {
        return false;
    }
    // The part shares the model's posed skeleton by count. A copy here would stay at rest while
    // the figure moves.
    part[slot]          = new CMeshInstance(adoptedMesh, ShareSkeleton(GetHierarchy()));
    part[slot]->m_owner = this;
    if (noCull) {
        part[slot]->SetNoCull();
    }
    // A negative subset means no scrolling, which is what the setters pass when scroll is off.
    if (scrollSubset >= 0) {
        part[slot]->SetTextureScroll(static_cast<uint32_t>(scrollSubset), 0.0f, 2.0f);
    }
    return true;
}

void CAvatarModel::SetPart(int32_t slot, CMeshResource* mesh, bool scroll, int32_t itemCode) {
    if (mesh != nullptr) {
        // ReplacePart adopts a reference, so one is added for it and the caller keeps its own.
        mesh->IResource::Acquire();
    }
    // Slot 4 scrolls its subset 2, other slots subset 0. When no part was placed the method ends
    // here, and the slot's emitter stays as it was.
    if (!ReplacePart(slot, mesh, IsNoCullItemSlot(slot), scroll ? (slot == 4 ? 2 : 0) : -1)) {
        return;
    }
    if (SelectItemEffect(itemCode, slot)) {
        CreateItemEffect(1, slot, 0);
        return;
    }
    EmitterReset(itemEffectEmitter[slot]);
    // The second effect entry that belongs to a slot, or -1. Dressing slot 4 with an item that has
    // no effect resets entries 4 and 24. Slots 2 and 18 share entry 20, so either one resets it.
    static constexpr int8_t kPartner[AVATAR_PART_SLOTS] = {
        -1, -1, 20, -1, 24, 22, -1, -1, 21, 23, -1, -1, -1, -1, -1, -1, -1, -1, 20, -1, -1, -1};
    if (kPartner[slot] >= 0) {
        EmitterReset(itemEffectEmitter[kPartner[slot]]);
    }
}

void CAvatarModel::SetPartByItem(int32_t slot, int32_t itemCode, bool scroll) {
    const CDressInfo& dress = FindDressInfo(itemCode);
    CMeshResource*    mesh  = nullptr;
    // The slot is tested before the mesh is loaded, so nothing is fetched for a slot ReplacePart
    // will refuse. An item without a mesh name empties the slot.
    if (!dress.meshName.empty() && g_pResourceMgr != nullptr && slot >= 0 &&
        slot < AVATAR_PART_SLOTS) {
        // No extra Acquire here, unlike SetPart: the reference from GetMesh is the one ReplacePart
        // adopts.
        mesh = g_pResourceMgr->GetMesh(dress.meshName);
    }
    ReplacePart(slot, mesh, IsNoCullItemSlot(slot), scroll ? (slot == 4 ? 2 : 0) : -1);
}

void CAvatarModel::SetPetPart(int32_t slot, CMeshResource* mesh, bool scroll) {
    if (mesh != nullptr) {
        mesh->IResource::Acquire();
    }
    ReplacePart(slot, mesh, IsNoCullPetSlot(slot), scroll ? 0 : -1);
}

void CAvatarModel::RemoveAllParts() {
    // The skin textures go while the parts still exist, because releasing them also clears the
    // swaps on each part.
    ReleaseSkinTextures();
    ReleaseBlinkTextures();
    for (CMeshInstance*& p : part) {
        delete p;
        p = nullptr;
    }
    for (CEffectEmitter& emitter : itemEffectEmitter) {
        EmitterReset(emitter);
    }
    for (int32_t i = 0; i < AVATAR_TRAIL_POOL; ++i) {
        EmitterReset(handTrailPoolR[i]);
        EmitterReset(handTrailPoolL[i]);
    }
}

void CAvatarModel::SetBaseParts(const CPlayerInfo& player) {
    const int32_t first = player.gender != 0 ? PLAYER_MALE_BASE_PART : PLAYER_FEMALE_BASE_PART;
    for (int32_t i = 0; i < 6; ++i) {
        const int32_t code = player.baseParts[i];
        // An empty entry falls back to the default of its position: the third one (i = 2) becomes
        // first + 2.
        basePartCode[i]    = code == ITEM_CODE_EMPTY ? first + i : code;
    }
}

// --- followers -----------------------------------------------------------------------------

void CAvatarModel::AttachFollower(CSceneNode* node) {
    // Without this bone, or with a null node, nothing is attached and the node stays with the
    // caller. Once attached it must live as long as the model updates, since Update walks
    // m_followers.
    HierarchyBone* const root = GetHierarchy()->FindBone("Bip01");
    if (root == nullptr || node == nullptr) {
        return;
    }
    m_followAnchor = &root->world;
    AddChild(node);
    // Update writes a position taken from the bone's world matrix, so the parent's transform must
    // not be added on top.
    node->m_ignoreParent = 1;
    m_followers.push_back(node);
}

// --- update --------------------------------------------------------------------------------

void CAvatarModel::Update() {
    // The pose comes first: followers, attachments and item effects below are placed from the
    // bones it moves.
    CModelNode::Update();
    if (m_followAnchor != nullptr) {
        for (CSceneNode* node : m_followers) {
            const Vec3 at = node->GetLocalPosition();
            // Row 3 of the matrix is the translation. The follower takes X and Z from the bone and
            // keeps its own height, so it does not bob with the body.
            node->SetPositionXYZ(m_followAnchor->m[3][0], at.y, m_followAnchor->m[3][2]);
        }
    }
    UpdateBlink();
    UpdateAttachments();
    PlaceItemEffects(&itemEffectMode);
}

// SetupBlink has to fill blinkTimes before this; with zeros the frames would not wait.
void CAvatarModel::StartBlink() {
    blinkOn[0] = 1;
    blinkOn[1] = 1;
    blinkFrame = 0;
    blinkClock = SceneNowMs();
}

void CAvatarModel::UpdateBlink() {
    if (blinkOn[0] == 0 || blinkOn[1] == 0) {
        return;
    }
    const uint32_t now = SceneNowMs();
    // Each frame's time is the wait before its texture goes on. After SetupBlink: the open face at
    // 4000 ms, the first blink picture 1000 ms later, the second after 100 ms more, the open face
    // again after 50 ms. Unsigned subtraction keeps the difference right when the clock wraps.
    if (now - blinkClock < blinkTimes[blinkFrame]) {
        return;
    }
    blinkClock = now;
    if (blinkFrame == 0) {
        // Rolled for the next round, giving 3000 to 3999 ms; the first round keeps the time
        // SetupBlink set.
        blinkTimes[0] = 3000u + ((BlinkRandom().Next() >> 1) % 1000u);
    }
    // With no face part or no loaded textures the frames still advance, but nothing is swapped.
    if (part[0] != nullptr && static_cast<size_t>(blinkFrame) < blinkTextures.size()) {
        part[0]->SetPartTexture(0, blinkTextures[blinkFrame]);
    }
    blinkFrame = (blinkFrame + 1) % AVATAR_BLINK_FRAMES;
}

void CAvatarModel::SetupBlink(int32_t tone, bool male) {
    static constexpr uint32_t kTimes[AVATAR_BLINK_FRAMES] = {AVATAR_BLINK_FIRST_MS, 1000, 100, 50};
    for (int32_t i = 0; i < AVATAR_BLINK_FRAMES; ++i) {
        blinkTimes[i] = kTimes[i];
    }
    const int32_t     t        = ToneRow(tone);
    const std::string prefix   = male ? "M_" : "W_";
    const std::string names[3] = {
        t == 0 ? prefix + "Basic_face.dds" : prefix + "Basic_face_" + std::to_string(t) + ".dds",
        prefix + "Blink_" + std::to_string(t) + "_0.dds",
        prefix + "Blink_" + std::to_string(t) + "_1.dds"};
    // One handle per blink frame, so the open face is loaded twice and released twice. Handles are
    // appended and UpdateBlink reads from the front, so the list must be empty beforehand.
    for (const int32_t i : {0, 1, 2, 0}) {
        blinkTextures.push_back(LoadAvatarTexture(names[i]));
    }
}

// --- skin textures -------------------------------------------------------------------------

void CAvatarModel::ReleaseSkinTextures() {
    for (const uint32_t handle : skinTextures) {
        ReleaseAvatarTexture(handle);
    }
    for (const uint32_t handle : keptTextures) {
        ReleaseAvatarTexture(handle);
    }
    skinTextures.clear();
    keptTextures.clear();
    // The swaps still name the handles just released, so they must be gone before the parts are
    // drawn again.
    for (CMeshInstance* p : part) {
        if (p != nullptr) {
            p->ClearTextureSwaps();
        }
    }
}

void CAvatarModel::ReleaseBlinkTextures() {
    for (const uint32_t handle : blinkTextures) {
        ReleaseAvatarTexture(handle);
    }
    blinkTextures.clear();
}

void CAvatarModel::LoadSkinTexture(const char* name) {
    skinTextures.push_back(LoadAvatarTexture(name));
}

void CAvatarModel::LoadSkinToneTextures(int32_t tone, bool male) {
    const int32_t t = ToneRow(tone);
    if (t == 0) {
        return;
    }
    // The handle for name j must land at index j, where ApplySkinTextures looks for it; the list
    // has to be empty when this starts.
    for (int32_t j = 0; j < SkinNameCount(male); ++j) {
        skinTextures.push_back(LoadAvatarTexture(SkinBaseName(t, j, male)));
    }
}

void CAvatarModel::LoadFaceTextures(int32_t tone, int32_t faceIndex, bool male) {
    if (faceIndex < 0 || faceIndex >= 16) {
        return;
    }
    const int32_t t = ToneRow(tone);
    if (faceIndex == 0) {
        // Loaded once so that a later face paint finds them ready; kept with the skin list.
        for (int32_t i = 0; i < 16; ++i) {
            keptTextures.push_back(LoadAvatarTexture(FacePaintName(t, i, male)));
        }
    }
    // Same order as the plain tone, with the painted face at index 0. A face index outside 0..15
    // has already left with nothing loaded.
    for (int32_t j = 0; j < SkinNameCount(male); ++j) {
        skinTextures.push_back(LoadAvatarTexture(j == 0 ? FacePaintName(t, faceIndex, male)
                                                        : SkinBaseName(t, j, male)));
    }
}

void CAvatarModel::ApplySkinTextures(CMeshInstance* p, bool male) {
    if (p == nullptr) {
        return;
    }
    const CMeshResource* mesh = p->GetMesh();
    for (uint32_t m = 0; m < mesh->GetMaterialCount(); ++m) {
        const char* const name = mesh->GetMaterial(m)->textureName;
        for (int32_t j = 0; j < SkinNameCount(male); ++j) {
            // Materials are recognised by their tone 0 name. A female material W_Basic_Pants.dds
            // matches j = 3 and gets skinTextures[3], which for tone 2 is W_Basic_Pants_2.dds. A
            // material that matches no name keeps its texture.
            if (SameNameIgnoringCase(name, SkinBaseName(0, j, male))) {
                if (static_cast<size_t>(j) < skinTextures.size()) {
                    p->SetPartTexture(m, skinTextures[j]);
                }
                break;
            }
        }
    }
}

void CAvatarModel::SetSkinTone(int32_t tone, bool male) {
    ReleaseSkinTextures();
    // Tone 0 needs no textures: clearing the swaps already brought back the meshes' own.
    if (ToneRow(tone) == 0) {
        return;
    }
    LoadSkinToneTextures(tone, male);
    // Stops at slot 16, while SetSkinToneAll goes through all the slots.
    for (int32_t slot = 0; slot <= 16; ++slot) {
        ApplySkinTextures(part[slot], male);
    }
}

void CAvatarModel::SetSkinToneAll(int32_t tone, int32_t faceIndex, bool male) {
    ReleaseSkinTextures();
    LoadFaceTextures(tone, faceIndex, male);
    for (CMeshInstance* p : part) {
        ApplySkinTextures(p, male);
    }
}

void CAvatarModel::SetPartTexture(int32_t slot, const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    if (slot < 0 || slot >= AVATAR_PART_SLOTS) {
        MRV_LOG_ERROR("part slot %d: the model has slots 0..%d", slot, AVATAR_PART_SLOTS - 1);
        return;
    }
    // The handles leave the list but stay loaded until the skin textures go.
    keptTextures.insert(keptTextures.end(), skinTextures.begin(), skinTextures.end());
    skinTextures.clear();
    LoadSkinTexture(name);
    if (part[slot] != nullptr) {
        part[slot]->ClearTextureSwaps();
        part[slot]->SetPartTexture(0, skinTextures.front());
    }
}

void CAvatarModel::ApplyFacePaint(const CPlayerInfo& player, int32_t faceIndex) {
    CMeshInstance* const expression = part[WORN_EXPRESSION];
    if (faceIndex == 0 || expression == nullptr) {
        return;
    }
    const bool male = player.gender != 0;
    // Loads the whole toned set; it moves to keptTextures below, so it stays loaded while the skin
    // list is cut down to the paint.
    LoadFaceTextures(player.skinTone, faceIndex, male);
    if (faceIndex < 0 || faceIndex >= 16) {
        return;  // no such paint: nothing shows
    }
    keptTextures.insert(keptTextures.end(), skinTextures.begin(), skinTextures.end());
    skinTextures.clear();
    LoadSkinTexture(FacePaintName(ToneRow(player.skinTone), faceIndex, male).c_str());
    expression->ClearTextureSwaps();
    // The paint goes on material 0 only when the worn expression's dress entry has fiveTextures;
    // the earlier swaps are cleared either way.
    if (FindDressInfo(player.worn[WORN_EXPRESSION]).fiveTextures) {
        expression->SetPartTexture(0, skinTextures.front());
    }
}
