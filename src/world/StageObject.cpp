/*
 * Gives each scene id its own light, effects and animation. CreateStageObject picks the class;
 * constructors mostly set up emitters and time stamps, and Attach then adds what depends on the
 * scene model or the house state. Update moves the animated stages forward by polling the scene
 * clock, so a step happens on the first call after its interval has run out. Stages hold plain
 * pointers to lights, mesh parts and bones that belong to the scene, so they must be stopped or
 * destroyed while those still exist.
 */
#include "world/StageObject.h"

#include <strings.h>

#include <algorithm>
#include <iterator>

#include "platform/MtRandom.h"
#include "system/HierarchyResource.h"
#include "system/LensFlareNode.h"
#include "system/LightNode.h"
#include "system/MeshInstance.h"
#include "system/ModelNode.h"
#include "system/SceneTime.h"
#include "system/TextureMgr.h"
#include "world/StageScene.h"

namespace {

// The clock's interval test: true once `interval` ms have passed since the stamp, which then
// becomes now.
bool StageObjectElapsed(uint32_t& stamp, uint32_t interval) {
    const uint32_t now = SceneNowMs();
    // The unsigned difference stays right when the millisecond counter wraps past zero.
    if (now - stamp < interval) {
        return false;
    }
    // Stamping with now, not stamp + interval, means a late call is not made up for: after a long
    // pause one step runs, not a burst of them.
    stamp = now;
    return true;
}

// The first six points are the pillars. The other eighteen are three rows of six, each running
// from negative to positive x, and CFireworkStage finds them by index, so the order matters.
const Vec3 FIREWORK_POINTS[24] = {
    {-187.469f, 23.061f, 101.282f},  {-135.93f, 23.061f, 150.378f},
    {-83.29f, 23.061f, 202.2f},      {105.933f, 23.061f, 195.359f},
    {157.303f, 23.061f, 143.204f},   {213.25f, 23.061f, 92.999f},
    {-217.764f, 223.5f, 341.68f},    {-144.458f, 221.015f, 341.68f},
    {-48.97f, 216.678f, 341.68f},    {51.122f, 216.678f, 341.68f},
    {146.611f, 221.015f, 341.68f},   {219.917f, 223.5f, 341.68f},
    {-187.481f, 170.494f, 335.229f}, {-118.646f, 171.518f, 335.229f},
    {-41.664f, 162.398f, 335.229f},  {43.817f, 162.398f, 335.229f},
    {120.798f, 171.518f, 335.229f},  {189.634f, 170.494f, 335.229f},
    {-158.608f, 127.588f, 329.097f}, {-91.636f, 123.479f, 329.097f},
    {-30.072f, 112.305f, 329.097f},  {32.225f, 112.305f, 329.097f},
    {93.789f, 123.479f, 329.097f},   {160.761f, 127.588f, 329.097f},
};

struct FixedEffect {
    int32_t sceneId;
    int32_t effect;
    Vec3    position;
    Vec3    rotation;
    Vec3    scale;
};

// CEmitterStage takes the rows of its scene in this order and holds at most eight. Scene 11
// already uses all eight, so a ninth row for it would be skipped. A new scene id here also needs a
// case in CreateStageObject.
const FixedEffect FIXED_EFFECTS[] = {
    {7, 17, {-380, 200, 380}, {0, 90, 30}, {500, 500, 500}},
    {7, 18, {0, 50, 0}, {}, {10, 10, 10}},
    {8, 22, {0, 0, 0}, {0, 180, 0}, {40, 40, 40}},
    {10, 26, {0, 50, 0}, {}, {10, 10, 10}},
    {10, 27, {0, 50, 0}, {}, {10, 10, 10}},
    {10, 28, {0, 50, 0}, {}, {10, 10, 10}},
    {10, 36, {-174, 160, 191}, {}, {44, 30, 50}},
    {11, 29, {90, 0, 350}, {0, 0, -80}, {30, 30, 30}},
    {11, 29, {-82, 0, 350}, {0, 0, 60}, {30, 30, 30}},
    {11, 30, {-250, 0, 167}, {}, {80, 80, 80}},
    {11, 31, {250, 0, 167}, {}, {80, 80, 80}},
    {11, 32, {112, 197, 63}, {}, {15, 15, 15}},
    {11, 32, {0, 197, 180}, {}, {15, 15, 15}},
    {11, 32, {-120, 197, 65}, {}, {15, 15, 15}},
    {11, 32, {0, 197, -58}, {}, {15, 15, 15}},
    {14, 33, {90, 300, 150}, {}, {800, 800, 800}},
    {14, 41, {171, -58, 205}, {}, {40, 40, 40}},
    {14, 41, {-171, -124, 498}, {}, {40, 40, 40}},
    {14, 41, {-555, -90, 200}, {}, {40, 40, 40}},
    {14, 41, {54, -41, 1548}, {}, {40, 40, 40}},
    {29, 27, {0, 50, 0}, {}, {10, 10, 10}},
    {29, 28, {0, 50, 0}, {}, {10, 10, 10}},
};

// Each pair is the texture name that identifies a letter's mesh part, then the texture shown while
// it is off. The order of the pairs is the order in which a sweep lights them.
const char* const NEON_FIRST[]  = {"l_.dds", "l.dds", "aa_.dds", "aa.dds", "m_.dds", "m.dds",
                                   "a_.dds", "a.dds", "i_.dds",  "i.dds",  "s_.dds", "s.dds",
                                   "o_.dds", "o.dds", "n_.dds",  "n.dds"};
const char* const NEON_SECOND[] = {"s1_.dds", "s1.dds", "n1_.dds", "n1.dds", "bt1_.dds", "bt1.dds",
                                   "w1_.dds", "w1.dds", "f1_.dds", "f1.dds", "l1_.dds",  "l1.dds",
                                   "a1_.dds", "a1.dds", "k1_.dds", "k1.dds", "e1_.dds",  "e1.dds"};

}  // namespace

void CreateStageEffect(CEffectEmitter& emitter, int32_t number, int32_t kind, int32_t pass) {
    emitter.Create(number, kind, pass, 0, MatrixIdentity(), MatrixIdentity());
}

void PlaceStageEffect(CEffectEmitter& emitter, Vec3 position, Vec3 rotation, float scale) {
    emitter.SetTransform(position, rotation, Vec3{scale, scale, scale});
}

// The model owns the light once it is added, and the caller keeps a plain pointer that is good
// only as long as the model. Each call adds another light, so a stage should attach once per
// model.
CLightNode* AttachStageLight(CModelNode* sceneModel, Vec3 direction) {
    if (sceneModel == nullptr) {
        return nullptr;
    }
    auto* light = new CLightNode;
    light->SetDirection(direction);
    light->m_diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
    sceneModel->AddChild(light);
    return light;
}

void CStageLightObject::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
}

// ---- Neon letters ----

CChaserLight::~CChaserLight() {
    if (m_texture != 0 && g_pTextureMgr != nullptr) {
        g_pTextureMgr->Release(m_texture);
    }
}

void CChaserLight::SetOn(bool on) {
    // Needed for correctness, not just speed: the swap below is a toggle, so a second call with
    // the same state would put the wrong texture back.
    if (on == m_on) {
        return;
    }
    m_on = on;
    if (m_part == nullptr) {
        return;
    }
    MeshMaterial* const material = m_part->GetMaterial();
    if (material != nullptr) {
        std::swap(m_texture, material->texture);
    }
    if (on) {
        // The alpha reference is left alone here because a test that always passes does not use
        // it.
        m_part->m_alphaFunc = CompareFunc::Always;
        m_part->m_srcBlend  = BlendFactor::SrcAlpha;
        m_part->m_destBlend = BlendFactor::InvSrcAlpha;
        m_part->m_bucket    = 2;
    } else {
        m_part->m_alphaFunc = CompareFunc::Greater;
        m_part->m_alphaRef  = 160;
        m_part->m_srcBlend  = BlendFactor::One;
        m_part->m_destBlend = BlendFactor::Zero;
        m_part->m_bucket    = 1;
    }
}

// The list is sized once, since CChaserLight can be neither copied nor moved and the vector could
// not grow later. Each letter takes the first part whose texture name matches, ignoring case. A
// letter with no match keeps a null part but still takes its turn in the sweep, so the timing does
// not depend on the mesh.
CLightChaser::CLightChaser(CMeshInstance* instance, const char* const* names, uint32_t stringCount)
    : m_lights(stringCount / 2) {
    for (uint32_t i = 0; i < m_lights.size(); ++i) {
        if (instance == nullptr) {
            break;
        }
        for (const auto& part : instance->GetParts()) {
            const MeshMaterial* material = part->GetMaterial();
            if (material != nullptr && strcasecmp(material->textureName, names[2 * i]) == 0) {
                m_lights[i].m_part = part.get();
                if (g_pTextureMgr != nullptr) {
                    m_lights[i].m_texture = g_pTextureMgr->Load(names[2 * i + 1], 1, true);
                }
                break;
            }
        }
    }
}

// The body runs before m_lights is destroyed. Switching on swaps the alternate textures back into
// m_texture, so each letter's destructor then releases the one loaded here and not the mesh's own.
CLightChaser::~CLightChaser() {
    // Leave the shared mesh on its own textures: every model of it shows them after this group.
    SetAll(true);
}

void CLightChaser::SetAll(bool on) {
    for (CChaserLight& light : m_lights) {
        light.SetOn(on);
    }
}

// Runs one pattern at a time over several calls: one call picks the mode, the next starts it, and
// later calls step it until the step returns false and the mode falls back to Idle.
void CLightChaser::Update() {
    if (m_mode == Idle) {
        if (m_enabled != 0) {
            const uint32_t number = GetMtRandom().Next();
            // Bit 1 of the random number picks the pattern: 5 (binary 101) gives 0 + 1 = Flash, 6
            // (binary 110) gives 1 + 1 = Sweep.
            m_mode                = static_cast<int32_t>((number >> 1) & 1) + 1;
            m_running             = 0;
            return;
        }
    }
    if (m_running == 0) {
        if (m_mode == Flash) {
            StartFlash();
        } else if (m_mode == Sweep) {
            StartSweep();
        }
        m_running = 1;
        return;
    }
    bool more = false;
    if (m_mode == Flash) {
        more = StepFlash();
    } else if (m_mode == Sweep) {
        more = StepSweep();
    }
    m_running = more ? 1 : 0;
    if (!more) {
        m_mode = Idle;
    }
}

void CLightChaser::StartFlash() {
    m_stamp = SceneNowMs();
    m_phase = 0;
    SetAll(true);
}

// Holds the letters on for 700 ms, then off for 700 ms, then ends. They stay off until the next
// pattern sets its own starting state.
bool CLightChaser::StepFlash() {
    if (!StageObjectElapsed(m_stamp, 700)) {
        return true;
    }
    if (m_phase == 0) {
        SetAll(false);
        m_phase = 1;
        return true;
    }
    return false;
}

void CLightChaser::StartSweep() {
    m_stamp    = SceneNowMs();
    m_litCount = 0;
    m_phase    = 0;
    SetAll(false);
}

// Every 500 ms one more letter lights from the front of the list; once all are lit they go out
// again from the back. With 8 letters that is 8 steps up, 8 down and a last one that ends the
// pattern, so 17 steps or at least 8.5 seconds.
bool CLightChaser::StepSweep() {
    if (!StageObjectElapsed(m_stamp, 500)) {
        return true;
    }
    bool       more  = true;
    const auto count = static_cast<int32_t>(m_lights.size());
    if (m_phase == 0) {
        if (++m_litCount >= count) {
            m_phase = 1;
        }
    } else if (m_phase == 1) {
        if (--m_litCount <= 0) {
            m_litCount = 0;
            m_phase    = 2;
        }
    } else {
        more = false;
    }
    // Setting every letter from the count is cheap, because SetOn returns at once for those whose
    // state has not changed.
    for (int32_t i = 0; i < count; ++i) {
        m_lights[static_cast<size_t>(i)].SetOn(i < m_litCount);
    }
    return more;
}

CNeonSignStage::~CNeonSignStage() = default;

void CNeonSignStage::Attach(CModelNode* sceneModel) {
    m_light                       = AttachStageLight(sceneModel, {1, -1, 1});
    CMeshInstance* const instance = sceneModel != nullptr ? sceneModel->GetInstance() : nullptr;
    // The counts are numbers of strings, not letters, and must match the arrays: 16 names make 8
    // letters and 18 make 9.
    m_chasers[0]                  = std::make_unique<CLightChaser>(instance, NEON_FIRST, 16);
    m_chasers[1]                  = std::make_unique<CLightChaser>(instance, NEON_SECOND, 18);
}

// Destroying the chasers is what restores the mesh's textures, and it writes through the part
// pointers, so this has to happen while the mesh instance still exists.
void CNeonSignStage::Stop() {
    m_chasers[0].reset();
    m_chasers[1].reset();
}

void CNeonSignStage::Update() {
    for (auto& chaser : m_chasers) {
        if (chaser) {
            chaser->Update();
        }
    }
}

// ---- Fireworks (scene 3) ----

CFireworkStage::CFireworkStage() {
    for (size_t i = 0; i < m_pillars.size(); ++i) {
        CreateStageEffect(m_pillars[i], 2);
        PlaceStageEffect(m_pillars[i], FIREWORK_POINTS[i], {}, 2);
    }
    m_spawnStamp = m_driftStamp = SceneNowMs();
}

CFireworkStage::~CFireworkStage() {
    for (CEffectEmitter& emitter : m_pillars) {
        emitter.Reset();
    }
    for (CEffectEmitter& emitter : m_rows) {
        emitter.Reset();
    }
}

void CFireworkStage::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
}

void CFireworkStage::Update() {
    // m_rowCount starts at 1, so it is one more than the rows already spawned. The first row comes
    // after 2 seconds with i from 0 to 5, the third with i from 12 to 17; the count is then 4 and
    // spawning stops.
    if (m_rowCount < 4 && StageObjectElapsed(m_spawnStamp, 2000)) {
        for (int32_t i = 6 * (m_rowCount - 1); i < 6 * m_rowCount; ++i) {
            CEffectEmitter& emitter = m_rows[static_cast<size_t>(i)];
            // The three emitters on the negative x side of a row get effect 4, the other three
            // effect 3.
            CreateStageEffect(emitter, i % 6 <= 2 ? 4 : 3);
            PlaceStageEffect(emitter, FIREWORK_POINTS[6 + i], {}, 15);
        }
        ++m_rowCount;
    }
    // The angle is put back on the limit before the step is reversed: 10.5 becomes 10, which no
    // longer passes the test. Without that, calls between two drift ticks would reverse the step
    // again and again.
    if (m_angle > 10) {
        m_angle = 10;
        m_step  = -m_step;
    } else if (m_angle < -10) {
        m_angle = -10;
        m_step  = -m_step;
    }
    if (StageObjectElapsed(m_driftStamp, 50)) {
        m_angle += m_step;
    }
    // All spawned rows share one angle, so a new row joins the swing where the others are. The
    // pillars do not turn.
    for (int32_t i = 0; i < 6 * (m_rowCount - 1); ++i) {
        m_rows[static_cast<size_t>(i)].SetRotation(0, 0, m_angle);
    }
}

// ---- Lens flare (scene 4) ----

CLensFlareStage::CLensFlareStage()  = default;
CLensFlareStage::~CLensFlareStage() = default;

void CLensFlareStage::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
    m_flare = std::make_unique<CLensFlareNode>();
    m_flare->SetPositionXYZ(33, 175, -3);
}

void CLensFlareStage::Render() {
    if (m_flare) {
        // The flare is not a child of the scene model, so its transform is brought up to date here
        // before it is drawn.
        m_flare->UpdateWorldTransform(false);
        m_flare->m_render.Render();
    }
}

// ---- Timed bursts (scenes 5 and 24) ----

namespace {
const Vec3 BURST_POINTS[3] = {{-255, 230, 780}, {-140, 190, 829}, {200, 237, 850}};
}

CBurstStage::CBurstStage() : m_stamp(SceneNowMs()) {}

CBurstStage::~CBurstStage() {
    Stop();
}

void CBurstStage::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
}

// Clears the emitters but keeps the count and the stamp, so a later Update would carry on with the
// next burst.
void CBurstStage::Stop() {
    for (CEffectEmitter& emitter : m_bursts) {
        emitter.Reset();
    }
}

void CBurstStage::Update() {
    // Starts the cycle over on the call after the third burst, which keeps m_count within 0 to 2
    // when it is used as an index below. The stamp is untouched, so the 2 second spacing holds
    // across the restart.
    if (m_done != 0) {
        m_done  = 0;
        m_count = 0;
        return;
    }
    if (StageObjectElapsed(m_stamp, 2000)) {
        CEffectEmitter& emitter = m_bursts[static_cast<size_t>(m_count)];
        // Bursts 0, 1 and 2 use effects 9, 10 and 11.
        CreateStageEffect(emitter, 9 + m_count);
        PlaceStageEffect(emitter, BURST_POINTS[m_count], {}, 8);
        if (++m_count == 3) {
            m_done = 1;
        }
    }
}

// ---- Fixed emitters ----

CEmitterStage::CEmitterStage(int32_t sceneId) {
    for (const FixedEffect& fixed : FIXED_EFFECTS) {
        if (fixed.sceneId != sceneId || m_count == m_emitters.size()) {
            continue;
        }
        CEffectEmitter& emitter = m_emitters[m_count++];
        CreateStageEffect(emitter, fixed.effect);
        emitter.SetTransform(fixed.position, fixed.rotation, fixed.scale);
    }
}

CEmitterStage::~CEmitterStage() {
    for (CEffectEmitter& emitter : m_emitters) {
        emitter.Reset();
    }
}

void CEmitterStage::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
}

// ---- Bone emitters (scene 15) ----

CBoneEmitterStage::CBoneEmitterStage(CStageScene& scene) {
    CreateStageEffect(m_fixed, 35);
    PlaceStageEffect(m_fixed, {55.15f, 339.825f, 1237.664f}, {}, 100);
    const char* const bones[4] = {"Plane29", "Plane66", "Plane33", "Plane31"};
    for (size_t i = 0; i < 4; ++i) {
        CreateStageEffect(m_bones[i], 34);
        // Bone i is looked up in map object 2 + i, so the four names belong to objects 2 to 5 in
        // that order.
        CHierarchyResource* const hierarchy = scene.GetMapObjectHierarchy(2 + i);
        m_boneRefs[i] = hierarchy != nullptr ? hierarchy->FindBone(bones[i]) : nullptr;
    }
}

CBoneEmitterStage::~CBoneEmitterStage() {
    m_fixed.Reset();
    for (CEffectEmitter& emitter : m_bones) {
        emitter.Reset();
    }
}

void CBoneEmitterStage::Attach(CModelNode* sceneModel) {
    m_light = AttachStageLight(sceneModel, {-1, -1, 1});
}

void CBoneEmitterStage::Update() {
    for (size_t i = 0; i < 4; ++i) {
        // A bone that was not found leaves its emitter created but never placed by this class.
        if (const HierarchyBone* bone = m_boneRefs[i]) {
            // Row 3 of the bone's world matrix holds its position; the emitter sits 5 units below
            // it and is placed anew on each call to follow the animation.
            const Vec3 at{bone->world.m[3][0], bone->world.m[3][1] - 5, bone->world.m[3][2]};
            PlaceStageEffect(m_bones[i], at, {}, 20);
        }
    }
}

// ---- House effect (scenes 39-41) ----

CHouseStage::CHouseStage() = default;

CHouseStage::~CHouseStage() {
    Stop();
}

// Adds no light, so GetLight stays null for these scenes.
void CHouseStage::Attach(CModelNode* /*sceneModel*/) {
    const StageHouseInfo& house = StageHouseData();
    if (house.inHouseState) {
        Show(house.houseEffectItem, house.layout);
    }
}

void CHouseStage::Stop() {
    m_left.Reset();
    m_right.Reset();
}

void CHouseStage::SetHouseEffect(int32_t item) {
    // Clearing first means that item 0, or one outside the known range, simply removes the current
    // effect.
    Stop();
    const StageHouseInfo& house = StageHouseData();
    // Outside the house states the item number stands for both the layout and the index.
    Show(item, house.inHouseState ? house.layout : item);
}

// In a house state items 400201 to 400204 map to indices 0 to 3, so 400203 gives index 2 and
// effect 119. Otherwise the item is the index itself: 2 gives effect 119 on the left only, while 3
// gives effect 121 and, being also the layout, fills both sides.
void CHouseStage::Show(int32_t item, int32_t layout) {
    if (item == 0) {
        return;
    }
    // In 64 bits: the item comes from the wire and may lie far below the first effect's code.
    const int64_t index = StageHouseData().inHouseState ? int64_t{item} - 400201 : item;
    if (index < 0 || index > 3) {
        return;
    }
    // The numbers are not in rising order, so the effect cannot be worked out as 118 + index.
    constexpr int32_t EFFECTS[4] = {118, 120, 119, 121};
    CreateStageEffect(m_left, EFFECTS[index]);
    PlaceStageEffect(m_left, {-70, 0, 0}, {}, 25);
    if (layout == 3) {
        CreateStageEffect(m_right, EFFECTS[index]);
        PlaceStageEffect(m_right, {70, 0, 0}, {}, 25);
    }
}

// ---- By scene id ----

std::span<const StageLightColour> StageLightColours(int32_t sceneId) {
    // The neon street's and the club's lights sweep from warm to cool and back, about the
    // standard light's 0.7.
    static constexpr StageLightColour SWEEP[] = {
        {{0.85f, 0.55f, 0.55f}, {0.2f, 0.1f, 0.1f}},   {{0.85f, 0.7f, 0.5f}, {0.2f, 0.15f, 0.1f}},
        {{0.75f, 0.75f, 0.55f}, {0.15f, 0.15f, 0.1f}}, {{0.55f, 0.8f, 0.6f}, {0.1f, 0.2f, 0.1f}},
        {{0.5f, 0.7f, 0.85f}, {0.1f, 0.15f, 0.2f}},    {{0.6f, 0.55f, 0.9f}, {0.1f, 0.1f, 0.2f}},
        {{0.8f, 0.55f, 0.8f}, {0.2f, 0.1f, 0.2f}},     {{0.7f, 0.7f, 0.7f}, {0.0f, 0.0f, 0.0f}},
    };
    switch (sceneId) {
        case 1:
        case 11:
            // The span points into the static table, so it stays valid after the return.
            return SWEEP;
        default:
            return {};
    }
}

// Only scene 15 uses the scene argument. An id in neither the switch nor the list below gets the
// plain base object, which does nothing and has no light.
std::unique_ptr<CStageObject> CreateStageObject(int32_t sceneId, CStageScene& scene) {
    switch (sceneId) {
        case 1:
            return std::make_unique<CNeonSignStage>();
        case 3:
            return std::make_unique<CFireworkStage>();
        case 4:
            return std::make_unique<CLensFlareStage>();
        case 5:
        case 24:
            return std::make_unique<CBurstStage>();
        case 7:
        case 8:
        case 10:
        case 11:
        case 14:
        case 29:
            return std::make_unique<CEmitterStage>(sceneId);
        case 15:
            return std::make_unique<CBoneEmitterStage>(scene);
        case 39:
        case 40:
        case 41:
            return std::make_unique<CHouseStage>();
        default:
            break;
    }
    // These scenes get just the standard light. The switch returns first, so an id handled there
    // has no effect in this list.
    constexpr int32_t LIGHT_STAGES[] = {0,  2,  6,  9,  12, 13, 16, 17, 18, 19, 20,  21, 22,
                                        23, 25, 26, 27, 28, 30, 31, 32, 33, 34, 35,  36, 37,
                                        38, 49, 50, 54, 55, 56, 57, 58, 59, 62, 256, 257};
    if (std::find(std::begin(LIGHT_STAGES), std::end(LIGHT_STAGES), sceneId) !=
        std::end(LIGHT_STAGES)) {
        return std::make_unique<CStageLightObject>();
    }
    return std::make_unique<CStageObject>();
}
