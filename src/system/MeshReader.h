#pragma once

// The ".msh" reader: a file image turned into plain records, every count, size, offset and
// index checked against the bytes and against each other, with no device involved. The mesh
// resource builds its buffers and textures from what this returns.
//
// ".msh": a 12-byte signature, uint32 subset count, then per subset: uint32 vertex format,
// index bytes I, index format (101: 16-bit), I bytes of indices, vertex bytes V, stride, V bytes
// of vertices, two box corners, uint32 material count and 408-byte materials {68-byte material,
// 336-byte texture name, uint32 flags}, uint32 kind (0 skinned, 1 rigid, 2 octree), blend
// weights, part-table bytes T, part count P, P 24-byte part headers, P palettes of
// (T / P - 24) / 4 bone indices, a vec3 reference point per part (kinds 1 and 2), uint32 N and
// then kind 0: offset count K, K matrices, N bone-table entries; kind 2: uint32 R, R uint16
// triangle references, uint32 C, C 64-byte octree nodes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/MrvMath.h"
#include "platform/RenderDevice.h"

constexpr uint32_t MSH_INDEX16           = 101;
constexpr uint32_t MSH_MATERIAL_SIZE     = 408;
constexpr uint32_t MSH_TEXTURE_NAME_SIZE = 84;  // in memory, NUL included
constexpr uint32_t MSH_PART_HEADER_SIZE  = 24;
constexpr uint32_t MSH_OCTREE_NODE_SIZE  = 64;
constexpr uint32_t MSH_NO_BONE           = 0xFFFFFFFFu;  // an empty palette slot

enum MeshMaterialFlags : uint32_t {
    MTL_TRANSPARENT_MASK = 0x3F,     // left to the transparent pass
    MTL_MODULATE         = 0x1000,   // colour = texture × the modulate factor
    MTL_TEXTURE_OFFSET   = 0x10000,  // texture coordinates moved by the u and v offsets
    MTL_ALPHA_BLEND      = 0x20000,  // alpha = texture alpha × the alpha factor
    MTL_COPY_FRAME       = 0x40000,  // the frame is copied into the texture first
    MTL_ADD_SMOOTH       = 0x80000,  // colour = smooth add of texture and the add-smooth factor
};

enum class MeshKind : uint32_t { Skinned = 0, Rigid = 1, Octree = 2 };

struct MeshPart {
    uint32_t              material      = 0;
    uint32_t              firstTriangle = 0;
    uint32_t              triangleCount = 0;
    uint32_t              lowestVertex  = 0;
    uint32_t              vertexCount   = 0;
    std::vector<uint32_t> palette;  // bone indices, MSH_NO_BONE for an empty slot
};

struct MeshOctreeNode {
    Vec3     boxMin, boxMax;
    uint32_t children[8] = {};  // 0: none
    uint32_t firstEntry  = 0;
    uint32_t entryCount  = 0;
};

struct MeshMaterialImage {
    Material    material;
    std::string texture;
    uint32_t    flags = 0;
};

struct MeshSubsetImage {
    uint32_t                       fvf    = 0;
    uint32_t                       stride = 0;
    std::vector<uint8_t>           vertices;
    std::vector<uint8_t>           indices;
    bool                           index32 = false;
    Vec3                           boxMin, boxMax;
    std::vector<MeshMaterialImage> materials;
    MeshKind                       kind          = MeshKind::Skinned;
    uint32_t                       blendWeights  = 0;
    uint32_t                       paletteLength = 0;
    std::vector<MeshPart>          parts;
    std::vector<Vec3>              references;    // kinds 1 and 2
    std::vector<Matrix>            offsets;       // kind 0
    std::vector<uint32_t>          boneTable;     // kind 0, N entries
    std::vector<uint16_t>          triangleRefs;  // kind 2
    std::vector<MeshOctreeNode>    nodes;         // kind 2

    uint32_t VertexCount() const {
        return stride ? static_cast<uint32_t>(vertices.size() / stride) : 0;
    }
    uint32_t IndexCount() const {
        return static_cast<uint32_t>(indices.size() / (index32 ? 4 : 2));
    }
    uint32_t Index(uint32_t i) const;
};

struct MeshReadOptions {
    bool     longNote   = false;
    float    stretch    = 0.0f;
    uint32_t maxPalette = DEV_MAX_BLEND_MATRICES;  // the device's blend-matrix limit
};

// False, with the reason in *error, when the image is not a mesh the client can draw safely.
bool ReadMeshFile(const uint8_t* data, size_t size, const MeshReadOptions& options,
                  std::vector<MeshSubsetImage>* subsets, std::string* error);
