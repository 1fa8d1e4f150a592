#pragma once

// What the avatar tests share: the item effect tables read from the sample data's sources, a
// skeleton made in memory, and a recorder of what a model does to its emitters.

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestPaths.h"
#include "ModelWriter.h"
#include "avatar/AvatarModel.h"
#include "avatar/ItemEffectTables.h"
#include "system/HierarchyResource.h"

inline std::string ReadAvatarSource(const char* name) {
    std::ifstream      in(TestSourcePath("content/avatar").string() + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct AvatarSourceTexts {
    std::string text[4];
    AvatarSourceTexts() {
        for (int i = 0; i < 4; ++i) {
            text[i] = ReadAvatarSource(ITEM_EFFECT_TABLE_FILES[i]);
        }
    }
    std::unique_ptr<CItemEffectTables> Parse(std::string* error) const {
        return CItemEffectTables::Parse(text[0], text[1], text[2], text[3], error);
    }
};

// Installs the sample tables for the life of the object.
class CSampleTables {
public:
    CSampleTables() {
        std::string error;
        SetItemEffectTables(AvatarSourceTexts().Parse(&error));
    }
    ~CSampleTables() { SetItemEffectTables(nullptr); }
};

// A mesh file of one square whose material names `texture`.
inline std::string SquareMeshBytes(const char* texture = "") {
    MshSubsetRecord s;
    const Vec3      corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    s.vertices.assign(reinterpret_cast<const char*>(corners), sizeof(corners));
    s.indices = {0, 1, 2, 2, 1, 3};
    MshMaterialRecord material;
    material.material.diffuse = {1, 1, 1, 1};
    material.texture          = texture;
    s.materials               = {material};
    MshPartRecord part;
    part.triangleCount = 2;
    part.vertexCount   = 4;
    part.palette       = {0};
    s.parts            = {part};
    return EncodeMsh({s});
}

// A motion file of no tracks and the given length: tests tell motions apart by their length.
inline std::string MotionOfLength(float length) {
    return EncodeMot({MotTrackRecord{}}, length);
}

struct TestBone {
    const char* name;
    int32_t     parent;  // -1 for the root
    Vec3        offset;
};

// The file records of the given bones, parents listed before children.
inline std::vector<HrcBoneRecord> SkeletonRecords(const std::vector<TestBone>& bones) {
    std::vector<HrcBoneRecord> records(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        records[i].name = bones[i].name;
        records[i].local =
            MatrixTranslation(bones[i].offset.x, bones[i].offset.y, bones[i].offset.z);
    }
    // Children linked in order: each parent's first child, then siblings.
    for (size_t i = 1; i < bones.size(); ++i) {
        const size_t parent = static_cast<size_t>(bones[i].parent);
        if (records[parent].firstChild == 0) {
            records[parent].firstChild = static_cast<uint32_t>(i);
            continue;
        }
        size_t at = records[parent].firstChild;
        while (records[at].nextSibling != 0) {
            at = records[at].nextSibling;
        }
        records[at].nextSibling = static_cast<uint32_t>(i);
    }
    return records;
}

// The skeleton file of the given bones.
inline std::string SkeletonFileBytes(const std::vector<TestBone>& bones) {
    return EncodeHrc(SkeletonRecords(bones));
}

// A hierarchy of the given bones with one reference.
inline CHierarchyResource* MakeSkeleton(const std::vector<TestBone>& bones) {
    auto*             hierarchy = new CHierarchyResource;
    const std::string bytes     = EncodeHrc(SkeletonRecords(bones));
    std::string       error;
    hierarchy->LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false,
                              0, &error);
    return hierarchy;
}

// A small dancer: the bones the rules name, each at its own place.
inline std::vector<TestBone> DancerBones() {
    return {{"Bip01", -1, {0, 34, 0}},
            {"Bip01_Pelvis", 0, {0, 0, 0}},
            {"Bip01_Spine", 1, {0, 3, 0}},
            {"Bip01_Spine1", 2, {0, 6, 0}},
            {"Bip01_Neck", 3, {0, 12, 0}},
            {"Bip01_Head", 4, {0, 3, 0}},
            {"Bip01_L_Clavicle", 4, {1.5f, -1.5f, 0}},
            {"Bip01_L_UpperArm", 6, {5, 0, 0}},
            {"Bip01_L_Forearm", 7, {1.5f, -10, 0}},
            {"Bip01_L_Hand", 8, {1, -9, 0}},
            {"Bip01_R_Clavicle", 4, {-1.5f, -1.5f, 0}},
            {"Bip01_R_UpperArm", 10, {-5, 0, 0}},
            {"Bip01_R_Forearm", 11, {-1.5f, -10, 0}},
            {"Bip01_R_Hand", 12, {-1, -9, 0}},
            {"Bip01_L_Thigh", 1, {4, -2, 0}},
            {"Bip01_L_Calf", 14, {0, -16, 0}},
            {"Bip01_L_Foot", 15, {0, -15, 0}},
            {"Bip01_R_Thigh", 1, {-4, -2, 0}},
            {"Bip01_R_Calf", 17, {0, -16, 0}},
            {"Bip01_R_Foot", 18, {0, -15, 0}}};
}

struct EmitterCall {
    enum Kind { Create, Reset, Transform } kind;
    const CEffectEmitter* emitter;
    int32_t               number = 0, pass = 0;
    const CRenderObject*  owner = nullptr;
    Vec3                  position{}, rotation{}, scale{};
};

class CEmitterRecorder : public IEmitterProbe {
public:
    CEmitterRecorder() { SetEmitterProbe(this); }
    ~CEmitterRecorder() override { SetEmitterProbe(nullptr); }

    void OnCreate(const CEffectEmitter* e, int32_t number, int32_t, int32_t pass,
                  const CRenderObject* owner) override {
        calls.push_back({EmitterCall::Create, e, number, pass, owner});
    }
    void OnReset(const CEffectEmitter* e) override { calls.push_back({EmitterCall::Reset, e}); }
    void OnTransform(const CEffectEmitter* e, Vec3 p, Vec3 r, Vec3 s) override {
        EmitterCall call{EmitterCall::Transform, e};
        call.position = p;
        call.rotation = r;
        call.scale    = s;
        calls.push_back(call);
    }

    // The last placement of an emitter, or null.
    const EmitterCall* LastPlacement(const CEffectEmitter* e) const {
        for (auto at = calls.rbegin(); at != calls.rend(); ++at) {
            if (at->kind == EmitterCall::Transform && at->emitter == e) {
                return &*at;
            }
        }
        return nullptr;
    }
    size_t Count(EmitterCall::Kind kind) const {
        size_t n = 0;
        for (const EmitterCall& c : calls) {
            n += c.kind == kind ? 1 : 0;
        }
        return n;
    }

    std::vector<EmitterCall> calls;
};
