#pragma once

// A mesh file of one untextured square on the bone at index 0: the least a model node, a map
// object or a test scene needs to load and draw.

#include <string>

#include "ModelWriter.h"

inline std::string EncodeSquareMesh() {
    MshSubsetRecord s;
    const Vec3      corners[4] = {{-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 0}};
    s.vertices.assign(reinterpret_cast<const char*>(corners), sizeof(corners));
    s.indices = {0, 1, 2, 2, 1, 3};
    MshMaterialRecord material;
    material.material.diffuse = {1, 1, 1, 1};
    s.materials               = {material};
    MshPartRecord part;
    part.triangleCount = 2;
    part.vertexCount   = 4;
    part.palette       = {0};
    s.parts            = {part};
    return EncodeMsh({s});
}
