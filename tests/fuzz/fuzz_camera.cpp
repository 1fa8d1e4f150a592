// The camera readers: the same bytes as a camera track and as a camera set. A track that reads
// is played to its end, and every frame's eye, up and target are taken.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "system/Camera.h"

namespace fuzz_camera {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    std::string                    error;
    std::vector<std::string>       entries;
    if (ParseCameraSet(bytes, &entries, &error)) {
        for (const std::string& entry : entries) {
            (void)ParseCameraEntry(entry);
        }
    }
    CameraTrackData track;
    if (!ParseCameraTrack(bytes, &track, &error)) {
        return 0;
    }
    CCamera   camera;
    const int frames = static_cast<int>(std::min<uint32_t>(track.frameCount, 4096));
    camera.SetTrack(std::move(track), true);
    int ends = 0;
    camera.m_endListeners.Add(NewDelegateFn<>([&ends] { ++ends; }));
    for (int i = 0; i <= frames && ends == 0; ++i) {
        volatile float sink = camera.GetEye().x + camera.GetUp().y + camera.GetTarget().z;
        (void)sink;
        camera.Advance();
    }
    return 0;
}

}  // namespace fuzz_camera
