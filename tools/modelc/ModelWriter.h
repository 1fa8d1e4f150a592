#pragma once

// Writes the 3D files the client reads: hierarchies (".hrc"), motions (".mot", matrix-key and
// channel tracks) and meshes (".msh", skinned, rigid and octree kinds), from records the tests
// fill in or from small text sources that the sample data is made of. Figures are made
// procedurally: capsules and ellipsoids around the bones of a skeleton, skinned to them.
//
// Skeleton source, one bone a line, parents first ('#' starts a comment):
//   bone NAME PARENT X Y Z          rest offset from the parent ('-' for the root)
// Motion source (frames at 30 a second; angles in degrees, roll about z, then pitch about x,
// then yaw about y):
//   length FRAMES
//   rot BONE FRAME RX RY RZ         a rotation key
//   move BONE FRAME X Y Z           a translation key, as an offset from the rest position
//   matrix BONE FRAME M00 .. M33    a matrix key; a bone with matrix keys has only those
// Figure source (one skinned mesh per `mesh`; one part per material):
//   mesh FILE                       the following shapes go to FILE
//   material ARGB [TEXTURE [FLAGS]] the material of the following shapes
//   uv U0 V0 U1 V1                  the part of the material's picture the following shapes
//                                   wear (each 0..1; the whole picture after `material`)
//   capsule BONE_A BONE_B RADIUS_A RADIUS_B   a tube between two bones' rest positions
//   ellipsoid BONE RX RY RZ [X Y Z]            around a bone, its centre moved by (X, Y, Z)
//   column BONE RADIUS HEIGHT X Y Z            a standing cylinder, its flat top at (X, Y, Z)
//   floor FILE RADIUS TILES ARGB ARGB          an octree-culled chequered stage floor
//   join FILE MESH...                          FILE holds the named meshes' parts, in order

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"
#include "system/MeshReader.h"

// --- the file records ---------------------------------------------------------------------
struct HrcBoneRecord {
    std::string name;
    Matrix      local       = MatrixIdentity();
    uint32_t    firstChild  = 0;
    uint32_t    nextSibling = 0;
};
std::string EncodeHrc(const std::vector<HrcBoneRecord>& bones);

template <class T>
struct TimedKey {
    T     value;
    float time = 0;
};
struct MotTrackRecord {
    uint32_t                      bone = 0;
    std::vector<TimedKey<Matrix>> matrices;
    std::vector<TimedKey<Quat>>   rotations;  // as the engine applies them; stored with w negated
    std::vector<TimedKey<Vec3>>   scales;
    std::vector<TimedKey<Vec3>>   translations;
};
std::string EncodeMot(const std::vector<MotTrackRecord>& tracks, float length);

struct MshMaterialRecord {
    Material    material;
    std::string texture;  // at most 83 bytes reach the client
    uint32_t    flags = 0;
};
// Parts, octree nodes and kinds are the reader's records; a written part adds its reference
// point (kinds 1 and 2), and palettes are padded with MSH_NO_BONE to the subset's longest.
struct MshPartRecord : MeshPart {
    Vec3 reference;
};
struct MshSubsetRecord {
    uint32_t                       fvf    = DevFvf::Xyz;
    uint32_t                       stride = 12;
    std::string                    vertices;  // raw vertex bytes
    std::vector<uint32_t>          indices;
    bool                           index32 = false;
    Vec3                           boxMin, boxMax;
    std::vector<MshMaterialRecord> materials;
    MeshKind                       kind         = MeshKind::Rigid;
    uint32_t                       blendWeights = 0;
    std::vector<MshPartRecord>     parts;
    std::vector<Matrix>            offsets;       // skinned
    std::vector<uint32_t>          boneTable;     // skinned: per hierarchy bone, its offset
    std::vector<uint16_t>          triangleRefs;  // octree
    std::vector<MeshOctreeNode>    nodes;         // octree
};
std::string EncodeMsh(const std::vector<MshSubsetRecord>& subsets);

// --- skeletons and motions from text -------------------------------------------------------
struct SkeletonSource {
    struct Bone {
        std::string name;
        int32_t     parent = -1;
        Vec3        offset;
    };
    std::vector<Bone> bones;

    int32_t Find(std::string_view name) const;
    Vec3    RestPosition(uint32_t bone) const;  // in model space
};
bool ParseSkeletonSource(std::string_view text, SkeletonSource* skeleton, std::string* error);
std::vector<HrcBoneRecord> BuildHrcBones(const SkeletonSource& skeleton);

struct MotionSource {
    float                       length = 0;
    std::vector<MotTrackRecord> tracks;
};
// Rotation keys keep the rest offset as the track's translation; `move` keys add to it.
bool ParseMotionSource(std::string_view text, const SkeletonSource& skeleton, MotionSource* motion,
                       std::string* error);

// --- figures -------------------------------------------------------------------------------
// A skinned vertex of the figures: position, one weight, two palette indices, normal, uv.
constexpr uint32_t FIGURE_FVF =
    DevFvf::XyzB2 | DevFvf::LastBetaUbyte4 | DevFvf::Normal | DevFvf::Tex1;
constexpr uint32_t FIGURE_STRIDE = 40;

// File name -> bytes of every mesh the figure source names.
bool BuildFigureFiles(std::string_view text, const SkeletonSource& skeleton,
                      std::map<std::string, std::string>* files, std::string* error);
