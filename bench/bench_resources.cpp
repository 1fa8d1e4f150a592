// One character's frame of 3D work on the CPU: the motion player samples and cross-fades 60
// bones, the hierarchy computes their world matrices, and the skinned part meshes fill their
// blend palettes and draw (on the recording device, so the GPU's share is left out). Six
// dancers and their pets should cost well under a millisecond: under 20 µs a character.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "ModelWriter.h"
#include "platform/RenderDeviceRecording.h"
#include "system/HierarchyResource.h"
#include "system/MeshResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/RenderSysD3D.h"

namespace {

constexpr int BONES = 60;

// A spine of 12 bones with four limbs of 12 bones each hanging from it.
std::string SkeletonText() {
    std::string text = "bone B0 - 0 30 0\n";
    for (int b = 1; b < 12; ++b) {
        text += "bone B" + std::to_string(b) + " B" + std::to_string(b - 1) + " 0 2 0\n";
    }
    for (int limb = 0; limb < 4; ++limb) {
        for (int i = 0; i < 12; ++i) {
            const int b      = 12 + limb * 12 + i;
            const int parent = i == 0 ? (limb < 2 ? 10 : 0) : b - 1;
            text += "bone B" + std::to_string(b) + " B" + std::to_string(parent) + " " +
                    (i == 0 ? (limb % 2 ? "-3" : "3") : "0") + " -1.5 0\n";
        }
    }
    return text;
}

// Every bone turns through nine keys over two seconds.
std::string MotionText(float phase) {
    std::string text = "length 60\n";
    for (int b = 0; b < BONES; ++b) {
        for (int k = 0; k <= 8; ++k) {
            const float angle = 20.0f * ((k + b) % 3 - 1) + phase;
            text += "rot B" + std::to_string(b) + " " + std::to_string(k * 7.5f) + " " +
                    std::to_string(angle) + " " + std::to_string(angle / 2) + " 0\n";
        }
    }
    return text;
}

// Seven part meshes, as an avatar wears, each skinned to a stretch of the bones.
std::string FigureText() {
    std::string text;
    for (int part = 0; part < 7; ++part) {
        text += "mesh part" + std::to_string(part) + ".msh\nmaterial FFC08080\n";
        for (int b = part * 8; b < part * 8 + 8 && b + 1 < BONES; ++b) {
            text += "capsule B" + std::to_string(b) + " B" + std::to_string(b + 1) + " 1 1\n";
        }
    }
    return text;
}

template <class T>
bool LoadBytes(T& resource, const std::string& bytes) {
    std::string error;
    return resource.LoadFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                   false, 0, &error);
}

struct CCharacter {
    CRenderSysD3D                               sys;
    CRecordingDevice*                           device = nullptr;
    CHierarchyResource                          body;
    CMotionResource                             dance, idle;
    std::vector<std::unique_ptr<CMeshResource>> parts;

    bool Load() {
        auto recording = std::make_unique<CRecordingDevice>();
        device         = recording.get();
        sys.InitializeWithDevice(std::move(recording));
        SkeletonSource                     skeleton;
        MotionSource                       a, b;
        std::string                        error;
        std::map<std::string, std::string> files;
        if (!ParseSkeletonSource(SkeletonText(), &skeleton, &error) ||
            skeleton.bones.size() != BONES ||
            !ParseMotionSource(MotionText(0), skeleton, &a, &error) ||
            !ParseMotionSource(MotionText(15), skeleton, &b, &error) ||
            !BuildFigureFiles(FigureText(), skeleton, &files, &error) ||
            !LoadBytes(body, EncodeHrc(BuildHrcBones(skeleton))) ||
            !LoadBytes(dance, EncodeMot(a.tracks, a.length)) ||
            !LoadBytes(idle, EncodeMot(b.tracks, b.length))) {
            return false;
        }
        for (const auto& [name, bytes] : files) {
            parts.push_back(std::make_unique<CMeshResource>());
            if (!LoadBytes(*parts.back(), bytes)) {
                return false;
            }
            parts.back()->OnLoaded();
        }
        return device->BeginScene() == DevResult::Ok;
    }
};

// A frame of one character: sample (cross-fading between two motions half of the time),
// pose, and skin every part.
void BM_SampleAndSkinCharacter(benchmark::State& state) {
    CCharacter character;
    if (!character.Load()) {
        state.SkipWithError("the character did not load");
        return;
    }
    CMotionPlayer& player = *character.body.GetMotionPlayer();
    player.SetMotion(&character.dance, MotionBlend::Cut, 0, 0);
    player.Update(0);
    uint32_t frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0) {  // a new motion every second, faded in over half of it
            player.SetMotion(frame % 60 ? &character.idle : &character.dance,
                             MotionBlend::CrossFade, 0, 0);
        }
        player.Update(16.7f);
        character.body.UpdateWorld(MatrixIdentity());
        const auto before = character.device->GetDrawCount();
        for (const auto& part : character.parts) {
            part->DrawOpaque(&character.body);
        }
        // Every part, every frame: a part that stopped drawing would make the frame cheap.
        if (character.device->GetDrawCount() - before < character.parts.size()) {
            state.SkipWithError("a frame did not draw every part");
            break;
        }
        character.device->ClearCalls();
    }
    state.counters["bones"] = BONES;
}
BENCHMARK(BM_SampleAndSkinCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
