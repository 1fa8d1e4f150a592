#pragma once

// The per-scene object every stage owns: its directional light, fixed and timed effect emitters,
// emitters that follow bones, the lens flare, the neon letters that chase on and off, and the
// house effect. The scene model, the map objects and the texture routines belong to the scene.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/MrvMath.h"
#include "world/EffectEmitter.h"

class CLensFlareNode;
class CLightNode;
class CMeshPartInstance;
class CMeshInstance;
class CModelNode;
class CStageScene;
struct HierarchyBone;

// Creates a scene effect on an emitter: kind 1 unless given, pass 1, no own camera, no owner.
void CreateStageEffect(CEffectEmitter& emitter, int32_t number, int32_t kind = 1, int32_t pass = 1);
// Places an emitter with a uniform scale.
void PlaceStageEffect(CEffectEmitter& emitter, Vec3 position, Vec3 rotation, float scale);

class CStageObject {
public:
    CStageObject()                               = default;
    virtual ~CStageObject()                      = default;
    CStageObject(const CStageObject&)            = delete;
    CStageObject& operator=(const CStageObject&) = delete;

    virtual void Attach(CModelNode* /*sceneModel*/) {}
    virtual void Stop() {}
    virtual void Update() {}
    virtual void Render() {}

    // The scene's directional light, owned by the scene model; null for a stage without one.
    CLightNode* GetLight() const { return m_light; }

protected:
    CLightNode* m_light = nullptr;
};

// Adds the standard light: direction (-1, -1, 1), diffuse 0.7.
class CStageLightObject : public CStageObject {
public:
    void Attach(CModelNode* sceneModel) override;
};
// The light under the scene model, once; null without a model.
CLightNode* AttachStageLight(CModelNode* sceneModel, Vec3 direction);

// One step of a scene's light cycle: the light's diffuse and specular colours.
struct StageLightColour {
    float diffuse[3];
    float specular[3];
};
// The colours a scene's light cycles through while a replay plays on it; empty for a scene whose
// light stays as it is.
std::span<const StageLightColour> StageLightColours(int32_t sceneId);

// One neon letter: a mesh part whose material swaps between its own texture (on, blended) and
// an alternate one (off, opaque with alpha test).
class CChaserLight {
public:
    CChaserLight() = default;
    ~CChaserLight();
    CChaserLight(const CChaserLight&)            = delete;
    CChaserLight& operator=(const CChaserLight&) = delete;

    void SetOn(bool on);
    bool IsOn() const { return m_on; }

    CMeshPartInstance* m_part    = nullptr;
    uint32_t           m_texture = 0;  // the texture the part is not showing; owned
private:
    bool m_on = true;
};

class CLightChaser {
public:
    enum Mode : int32_t { Idle = 0, Flash = 1, Sweep = 2 };
    // Pairs (material texture name, alternate texture name) as one flat list.
    CLightChaser(CMeshInstance* instance, const char* const* names, uint32_t stringCount);
    ~CLightChaser();

    void Update();

    uint32_t            GetLightCount() const { return static_cast<uint32_t>(m_lights.size()); }
    const CChaserLight& GetLight(uint32_t index) const { return m_lights[index]; }
    int32_t             GetMode() const { return m_mode; }
    int32_t             GetLitCount() const { return m_litCount; }

private:
    void StartFlash();
    bool StepFlash();
    void StartSweep();
    bool StepSweep();
    void SetAll(bool on);

    std::vector<CChaserLight> m_lights;
    int32_t                   m_mode     = Idle;
    int32_t                   m_running  = 0;
    int32_t                   m_enabled  = 1;
    uint32_t                  m_stamp    = 0;
    int32_t                   m_litCount = 0;
    int32_t                   m_phase    = 0;
};

class CNeonSignStage : public CStageObject {
public:
    ~CNeonSignStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Stop() override;
    void Update() override;

    CLightChaser* GetChaser(int index) const { return m_chasers[index].get(); }

private:
    std::array<std::unique_ptr<CLightChaser>, 2> m_chasers;
};

class CFireworkStage : public CStageObject {
public:
    CFireworkStage();
    ~CFireworkStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Update() override;

    int32_t               GetRowCount() const { return m_rowCount; }
    float                 GetAngle() const { return m_angle; }
    const CEffectEmitter& GetRowEmitter(int index) const { return m_rows[index]; }

private:
    uint32_t                       m_spawnStamp = 0;
    uint32_t                       m_driftStamp = 0;
    int32_t                        m_rowCount   = 1;
    float                          m_angle      = 0;
    float                          m_step       = 0.5f;
    std::array<CEffectEmitter, 6>  m_pillars;
    std::array<CEffectEmitter, 18> m_rows;
};

class CLensFlareStage : public CStageObject {
public:
    CLensFlareStage();
    ~CLensFlareStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Render() override;

private:
    std::unique_ptr<CLensFlareNode> m_flare;
};

class CBurstStage : public CStageObject {
public:
    CBurstStage();
    ~CBurstStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Stop() override;
    void Update() override;

    int32_t GetCount() const { return m_count; }

private:
    std::array<CEffectEmitter, 3> m_bursts;
    int32_t                       m_done  = 0;
    uint32_t                      m_stamp = 0;
    int32_t                       m_count = 0;
};

// The fixed emitters of scenes 7, 8, 10, 11, 14 and 29.
class CEmitterStage : public CStageObject {
public:
    explicit CEmitterStage(int32_t sceneId);
    ~CEmitterStage() override;
    void Attach(CModelNode* sceneModel) override;

    size_t                GetEmitterCount() const { return m_count; }
    const CEffectEmitter& GetEmitter(size_t index) const { return m_emitters[index]; }

private:
    std::array<CEffectEmitter, 8> m_emitters;
    size_t                        m_count = 0;
};

class CBoneEmitterStage : public CStageObject {
public:
    explicit CBoneEmitterStage(CStageScene& scene);
    ~CBoneEmitterStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Update() override;

private:
    CEffectEmitter                m_fixed;
    std::array<CEffectEmitter, 4> m_bones;
    std::array<HierarchyBone*, 4> m_boneRefs{};
};

class CHouseStage : public CStageObject {
public:
    CHouseStage();
    ~CHouseStage() override;
    void Attach(CModelNode* sceneModel) override;
    void Stop() override;
    void SetHouseEffect(int32_t item);

    const CEffectEmitter& GetLeft() const { return m_left; }
    const CEffectEmitter& GetRight() const { return m_right; }

private:
    void Show(int32_t item, int32_t layout);

    CEffectEmitter m_left;
    CEffectEmitter m_right;
};

// The stage object of a scene id.
std::unique_ptr<CStageObject> CreateStageObject(int32_t sceneId, CStageScene& scene);
