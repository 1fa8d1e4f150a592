// The mesh reader, and what the mesh does with what it read when no device is there: the
// octree subsets cull against a view volume and every subset answers a pick ray.
#include <cstddef>
#include <cstdint>
#include <string>

#include "system/MeshResource.h"

namespace fuzz_mesh {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMeshResource mesh;
    std::string   error;
    // The first byte picks the long-note mode, as the note preview loads its meshes.
    const bool  longNote = size > 0 && data[0] == 'L';
    const float stretch  = size > 1 ? static_cast<float>(data[1]) : 0.0f;
    if (!mesh.LoadFromMemory(data, size, longNote, stretch, &error)) {
        return 0;
    }
    mesh.OnLoaded();
    const Matrix view = MatrixLookAtLH({0, 50, -100}, {0, 0, 0}, {0, 1, 0});
    const Matrix proj = MatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 1.0f, 1000.0f);
    mesh.UpdateVisibility(FrustumFromMatrix(view * proj));
    mesh.HitTestWith(400, 300, 800, 600, view, proj, nullptr, nullptr);
    for (uint32_t i = 0; i < mesh.GetTransparentPartCount(); ++i) {
        Vec3 point;
        mesh.GetTransparentPartPoint(i, nullptr, &point);
    }
    return 0;
}

}  // namespace fuzz_mesh
