#pragma once

// The per-scene animation routines behind CStageScene::Update. Their counters, offsets and own
// stamps belong to the routines for the life of the program, so a scene loaded again continues
// its patterns where they stopped; only the scene stamp belongs to the scene.

#include <array>
#include <cstdint>

class CStageScene;

struct StageRoutineState {
    // Scene 3 and 6 light panels.
    uint32_t boxFrame = 0;
    uint32_t lampA = 0, lampB = 0;
    // Scene 4.
    float    seaA = 0, seaB = 0;
    uint32_t seaStep  = 0;
    uint32_t xmasStep = 0;
    float    scrollX1 = 0, scrollX2 = 2168;
    // Scene 11.
    float    ribbonV = 0;
    uint32_t step11a = 0, step11b = 0, step11c = 0;
    bool     toggle11 = true, flip11 = false;
    // Scenes 12 and 13: pausing scroll.
    float    pauseV = 0, pauseP = 0;
    uint32_t pauseStamp = 0;
    uint32_t step12a = 0, step12b = 0;
    // Scene 14, 15.
    uint32_t stamp14 = 0;
    float    sea14A = 0, sea14B = 0;
    uint32_t step14  = 0;
    uint32_t stamp15 = 0;
    float    v15     = 0;
    // Scene 17, 18.
    uint32_t step17  = 0;
    uint32_t step18a = 0, step18b = 0, step18c = 0, step18d = 0;
    uint32_t stamp18a = 0, stamp18b = 0, stamp18c = 0;
    float    u18 = 0;
    // Scenes 19 .. 26.
    uint32_t                step19  = 0;
    uint32_t                stamp20 = 0, step20 = 0;
    float                   p20         = 0;
    uint32_t                lampFrame21 = 0;
    uint32_t                toggle22a = 0, toggle22b = 0, toggle22c = 0, frame22 = 0;
    uint32_t                stamp22a = 0, stamp22b = 0, stamp22c = 0;
    uint32_t                step24 = 0;
    std::array<uint32_t, 5> stamp25{}, step25{};
    float                   v25      = 0;
    uint32_t                stamp26a = 0, stamp26b = 0, step26a = 0, step26b = 0;
    // Scene 28, 29.
    std::array<uint32_t, 5> stamp28{}, step28{};
    float                   u28      = 0;
    float                   v29      = 1.0f;
    bool                    paused29 = false;
    uint32_t                pause29  = 0;
    uint32_t                stamp29 = 0, step29 = 0;
    // Scenes 31 .. 38.
    bool                    started31 = false;
    std::array<uint32_t, 3> stamp31{}, step31{};
    uint32_t                stamp32   = 0;
    float                   w32       = 0;
    bool                    started34 = false;
    uint32_t                stamp34 = 0, step34 = 0;
    uint32_t                stamp37a = 0, stamp37b = 0, step37a = 0, step37b = 0;
    float                   u37      = 0;
    uint32_t                stamp38a = 0, stamp38b = 0, step38a = 0, step38b = 0;
    // Scene 45, 49, 54, 256.
    std::array<uint32_t, 4> stamp45{}, step45{};
    std::array<uint32_t, 9> stamp49{}, step49{};
    uint32_t                fireworks49[3] = {};
    float                   v54 = 0, s54 = 0.0034615383f;
    int32_t                 d54     = 1;
    uint32_t                stamp54 = 0, stamp54b = 0, step54 = 0, step54d = 0;
    float                   v256      = 1.0f;
    bool                    paused256 = false, started256 = false;
    uint32_t                pause256 = 0, stamp256 = 0;
    uint32_t                step256a = 0, step256b = 0, step256c = 0;
    uint32_t                stampHouse = 0, stepHouse = 0;
};

StageRoutineState& GetStageRoutineState();

void RunStageRoutine(CStageScene& scene);
void CreateSceneDancers(CStageScene& scene);

// Pattern tables of the light panels: scene 3's 23 frames of 16 x 16 list indexes and scene
// 21's 198 frames of 12 lamps.
uint8_t BoxPattern(uint32_t frame, uint32_t panel);
uint8_t SaloonLampPattern(uint32_t frame, uint32_t lamp);

// The clock's interval test on a stamp, with reset.
bool StageRoutineElapsed(uint32_t& stamp, uint32_t interval);

// The hall light's grey level for a pulse percentage.
uint32_t HallPulseLevel(uint32_t percent);
