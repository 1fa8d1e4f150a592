// The per-scene routines: texture cycles on screens, lamps and signs, texture scrolls of water,
// skies and screens, building highlights of the community hall, moving models, emitter
// placements and the extra dancers of two scenes. Each reads only what its scene built and
// skips an object, subset or list the scene's packs did not provide.

#include <cmath>

#include "platform/LogMgr.h"
#include "system/BillboardSet.h"
#include "system/HierarchyResource.h"
#include "system/MeshInstance.h"
#include "system/MeshResource.h"
#include "system/ModelNode.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "system/SceneTime.h"
#include "world/StageObject.h"
#include "world/StageRoutines_local.h"
#include "world/StageScene.h"

namespace {

// The static lives inside the function, so it is built on first use and does not depend on the
// start-up order of other files. The reference lets the setter overwrite it in place, and the
// dancer code below reads create and play from it.
StageDancerFactory& DancerFactory() {
    static StageDancerFactory factory;
    return factory;
}

}  // namespace

// Must run before CreateSceneDancers for the two dance scenes. While create is null the dancers
// are logged as left out, and while play is null they are built but given no motion.
void SetStageDancerFactory(const StageDancerFactory& factory) {
    DancerFactory() = factory;
}

// One state serves the whole program run and is not tied to a scene object, so a routine may find
// counters and offsets as an earlier visit left them. Most routines therefore wrap their value
// before or right after using it.
StageRoutineState& GetStageRoutineState() {
    static StageRoutineState state;
    return state;
}

// Gives the texture list entry for one panel of a 16 by 16 floor, where panel counts row by row.
// The result depends only on the arguments: 0 and 1 make the resting floor, 2 to 5 the moving
// band.
uint8_t BoxPattern(uint32_t frame, uint32_t panel) {
    static const uint8_t FIRST_ROW[16] = {0, 0, 1, 1, 0, 1, 1, 5, 5, 0, 0, 0, 1, 1, 1, 1};
    const uint32_t       r = panel / 16, c = panel % 16;
    frame %= 23;
    // Only the first row is special at frame 0. The other rows fall through, where the band stands
    // at -6 and d is at least 6, so they show the plain checkerboard.
    if (frame == 0 && r == 0) {
        return FIRST_ROW[c];
    }
    // The closing frame is a one-panel border of 0 around a field of 1.
    if (frame == 22) {
        return (r == 0 || r == 15 || c == 0 || c == 15) ? 0 : 1;
    }
    // A band of 2..5 sweeping diagonally across a floor of 0s and 1s.
    const int band = static_cast<int>(frame) * 2 - 6;
    // Panels on the same diagonal share r + c, and halving it makes each stripe two diagonals
    // wide. At frame 5 the band is 4, so a panel with r + c = 8 has d = 0 and shows 5, while r + c
    // = 14 has d = 3 and shows 2. The band touches the floor from frame 2 to frame 10; from 11 to
    // 21 d is negative everywhere and only the checkerboard remains.
    const int d    = static_cast<int>(r + c) / 2 - band;
    if (d >= 0 && d < 4) {
        return static_cast<uint8_t>(5 - d);
    }
    // Halving both row and column makes the squares of the checkerboard two panels wide.
    return ((r / 2 + c / 2) % 2) != 0 ? 1 : 0;
}

// Tells whether one of twelve lamps is lit (1) or dark (0) at a frame of a 198-frame show. The
// show is cut into phases by the upper bounds 24, 78, 144 and 174, so the tests must stay in
// rising order, and each phase counts from its own start.
uint8_t SaloonLampPattern(uint32_t frame, uint32_t lamp) {
    frame %= 198;
    if (frame < 24) {
        return lamp == frame % 12 ? 1 : 0;  // one lamp running twice along the row
    }
    if (frame < 78) {
        const uint32_t f = frame - 24;  // odd and even in threes, dark frames between
        // Frames 24 to 26 light the even lamps, 27 is dark, 28 to 30 light the odd ones, 31 is
        // dark, and so on.
        if (f % 4 == 3) {
            return 0;
        }
        return (lamp % 2) == ((f / 4) % 2) ? 1 : 0;
    }
    if (frame < 144) {
        const uint32_t shift = (frame - 78) / 2;  // pairs running, one lamp every two frames
        // Adding 12 before subtracting keeps the unsigned value from wrapping below zero. At frame
        // 80 the shift is 1, so lamp 1 has position 0 and the lit lamps are 1, 2, 6 and 7.
        const uint32_t at    = (lamp + 12 - shift % 12) % 12;
        return (at == 0 || at == 1 || at == 5 || at == 6) ? 1 : 0;
    }
    if (frame < 174) {
        // Even and odd lamps swap every three frames, here without a dark frame between them.
        const uint32_t f = frame - 144;
        return (lamp % 2) == ((f / 3) % 2) ? 1 : 0;
    }
    // Frames 174 to 197 stay dark before the show starts again.
    return 0;
}

// Only static functions and fixed tables: whatever changes between calls is kept in
// StageRoutineState or in the scene, which are handed from function to function.
struct StageRoutines {
    using S = StageRoutineState;

    // True at most once per interval in milliseconds for a given stamp. The stamp is moved to the
    // present, not by one interval, so a long delay gives one step and no burst of catching up.
    // The unsigned difference stays right when the clock wraps. A true result uses up the
    // interval, so cycles that must run independently need a stamp each.
    static bool Elapsed(uint32_t& stamp, uint32_t interval) {
        const uint32_t now = SceneNowMs();
        if (now - stamp < interval) {
            return false;
        }
        stamp = now;
        return true;
    }

    // Object `object` shows entry `step` of list `list`; the step moves on modulo `steps`.
    static void TexStep(CStageScene& scene, size_t object, size_t list, uint32_t& step,
                        uint32_t steps) {
        const std::vector<uint32_t>* textures = scene.GetTextureList(list);
        // Keeps the modulo below from dividing by zero, which matters when the count comes from
        // ListSize and the list is missing or empty.
        if (steps == 0) {
            return;
        }
        step %= steps;
        // A missing or short list leaves the object's present texture alone, yet the step still
        // moves on, so the timing of the cycle stays the same.
        if (textures != nullptr && step < textures->size()) {
            scene.SetMapObjectTexture(object, (*textures)[step]);
        }
        step = (step + 1) % steps;
    }

    // A missing list counts as 0 entries, which TexStep takes as nothing to do.
    static uint32_t ListSize(const CStageScene& scene, size_t list) {
        const std::vector<uint32_t>* textures = scene.GetTextureList(list);
        return textures != nullptr ? static_cast<uint32_t>(textures->size()) : 0;
    }

    // Hands each material of one mesh subset to fn. The changes go into the mesh's own materials
    // and not into the node, so they last until they are written again.
    template <class Fn>
    static void ForSubset(CStageScene& scene, size_t object, uint32_t subset, Fn&& fn) {
        CModelNode* const node = scene.GetMapObject(object);
        if (node == nullptr) {
            return;
        }
        CMeshResource* const mesh = node->GetInstance()->GetMesh();
        if (mesh == nullptr || subset >= mesh->GetSubsetCount()) {
            return;
        }
        for (MeshMaterial& material : mesh->GetSubset(subset)->GetMaterials()) {
            fn(material);
        }
    }

    // Sets the offset to the given value and does not add to it, so the caller keeps the running
    // sum. The flag is set along with the numbers on every call, so no separate preparation of the
    // material is needed.
    static void Offset(CStageScene& scene, size_t object, float u, float v, uint32_t subset = 0) {
        ForSubset(scene, object, subset, [&](MeshMaterial& material) {
            material.flags |= MTL_TEXTURE_OFFSET;
            material.offsetU = u;
            material.offsetV = v;
        });
    }

    // Turns a level into an opaque grey by repeating its low byte in red, green and blue: 128
    // becomes 0xFF808080 and 0 becomes black. Only the low byte counts, so 0xFFFFFF acts as 255.
    // Just subset 0 is coloured.
    static void Colour(CStageScene& scene, size_t object, uint32_t level) {
        ForSubset(scene, object, 0, [&](MeshMaterial& material) {
            material.flags |= MTL_MODULATE;
            material.modulateFactor = 0xFF000000u | (level & 0xFF) * 0x010101u;
        });
    }

    // Picks the routine by scene id; a scene without a case does nothing. Steps behind Elapsed
    // keep their pace at any call rate, up to the rate of the calls. Scrolls outside such a check
    // move a fixed amount per call, so their speed follows how often this runs.
    static void Run(CStageScene& scene) {
        S& s = GetStageRoutineState();
        switch (scene.m_sceneId) {
            case 3:
                Scene3(scene, s);
                break;
            case 4:
                Scene4(scene, s);
                break;
            case 5:
                if (Elapsed(scene.m_frameTimer, 500)) {
                    // The first call advances only the copy, so both objects show the same step
                    // and the shared counter moves once per tick.
                    uint32_t step = s.xmasStep;
                    TexStep(scene, 1, 0, step, 4);
                    TexStep(scene, 0, 1, s.xmasStep, 4);
                }
                break;
            case 6:
                Scene6(scene, s);
                break;
            case 10:
                if (Elapsed(scene.m_frameTimer, 30)) {
                    // Both models move one unit per tick and jump from -2168 back to 2168, so a
                    // round is 4336 ticks, at least 130 seconds. The jump happens before the
                    // position is set, so -2168 itself is not shown.
                    for (float* x : {&s.scrollX1, &s.scrollX2}) {
                        *x -= 1;
                        if (*x <= -2168) {
                            *x = 2168;
                        }
                    }
                    if (CModelNode* n = scene.GetMapObject(0)) {
                        n->SetPositionXYZ(s.scrollX1, 0, 0);
                    }
                    if (CModelNode* n = scene.GetMapObject(1)) {
                        n->SetPositionXYZ(s.scrollX2, 0, 0);
                    }
                }
                break;
            case 11:
                Scene11(scene, s);
                break;
            case 12:
            case 13:
                Scene12(scene, s);
                break;
            case 14:
                if (Elapsed(s.stamp14, 50)) {
                    // The wrap comes before the use. An offset of 1 is one whole texture, so going
                    // back to 0 hardly shows. At 0.004 per 50 ms a round takes about 12.5 seconds.
                    if (s.sea14A >= 1) {
                        s.sea14A = 0;
                    }
                    if (s.sea14B >= 1) {
                        s.sea14B = 0;
                    }
                    for (size_t o : {1, 2, 3}) {
                        Offset(scene, o, 0, -s.sea14A);
                    }
                    for (size_t o : {4, 5, 6}) {
                        // These three run at double speed from the same counter. When it wraps
                        // near 1 their offset is near -2, also a whole number of textures, so one
                        // wrap serves both speeds.
                        Offset(scene, o, 0, -2 * s.sea14A);
                    }
                    Offset(scene, 0, s.sea14B, 0);
                    s.sea14A += 0.004f;
                    s.sea14B += 0.016f;
                }
                // The screen has its own stamp, so its 250 ms cycle is not tied to the 50 ms
                // scroll above.
                if (Elapsed(scene.m_frameTimer, 250)) {
                    TexStep(scene, 7, 0, s.step14, 28);
                }
                break;
            case 15:
                if (Elapsed(s.stamp15, 50)) {
                    if (s.v15 >= 1) {
                        s.v15 = 0;
                    }
                    Offset(scene, 0, 0, s.v15);
                    s.v15 += 0.003f;
                }
                break;
            case 17:
                if (Elapsed(scene.m_frameTimer, 150)) {
                    TexStep(scene, 0, 0, s.step17, 30);
                }
                // The dancers start in three groups. Once the third has started the step is 3 and
                // this call is no longer made.
                if (scene.m_danceStep < 3) {
                    PlayDanceMotions(scene, DANCERS_17, 10);
                }
                break;
            case 18:
                Scene18(scene, s);
                break;
            case 19:
                if (Elapsed(scene.m_frameTimer, 200)) {
                    TexStep(scene, 15, 0, s.step19, 3);
                }
                break;
            case 20:
                if (Elapsed(s.stamp20, 300)) {
                    if (s.p20 > 1) {
                        s.p20 = 0;
                    }
                    Offset(scene, 0, 0, s.p20);
                    s.p20 += 0.03f;
                }
                if (Elapsed(scene.m_frameTimer, 80)) {
                    TexStep(scene, 1, 0, s.step20, 24);
                }
                break;
            case 21:
                if (Elapsed(scene.m_frameTimer, 100)) {
                    s.lampFrame21 %= 198;
                    const std::vector<uint32_t>* list = scene.GetTextureList(0);
                    // The twelve lamps are map objects 12 to 23, and list 0 holds the dark texture
                    // first and the lit one second. The show moves on even when the list is
                    // missing.
                    for (uint32_t lamp = 0; lamp < 12 && list != nullptr; ++lamp) {
                        const uint8_t entry = SaloonLampPattern(s.lampFrame21, lamp);
                        if (entry < list->size()) {
                            scene.SetMapObjectTexture(12 + lamp, (*list)[entry]);
                        }
                    }
                    ++s.lampFrame21;
                }
                break;
            case 22:
                Scene22(scene, s);
                break;
            case 24:
                if (Elapsed(scene.m_frameTimer, 500)) {
                    TexStep(scene, 1, 0, s.step24, 5);
                }
                break;
            case 25: {
                // Object 1 + i cycles through list i at its own period, with its own stamp and
                // step, so the four drift against each other.
                constexpr uint32_t PERIODS[4] = {50, 40, 60, 30};
                for (size_t i = 0; i < 4; ++i) {
                    if (Elapsed(s.stamp25[i], PERIODS[i])) {
                        TexStep(scene, 1 + i, i, s.step25[i], 4);
                    }
                }
                if (Elapsed(s.stamp25[4], 50)) {
                    if (s.v25 >= 1) {
                        s.v25 = 0;
                    }
                    Offset(scene, 0, 0, s.v25);
                    s.v25 += 0.05f;
                }
                break;
            }
            case 26:
                if (Elapsed(s.stamp26a, 50)) {
                    TexStep(scene, 7, 0, s.step26a, 9);
                }
                if (Elapsed(s.stamp26b, 500)) {
                    TexStep(scene, 12, 1, s.step26b, 3);
                }
                break;
            case 28:
                Scene28(scene, s);
                break;
            case 29:
                Scene29(scene, s);
                break;
            case 31:
                // The stamps are set on the first run so that nothing is due at once. The third
                // lies 400 ms ahead, which puts its object half a period behind the other two.
                if (!s.started31) {
                    s.started31        = true;
                    const uint32_t now = SceneNowMs();
                    s.stamp31          = {now, now, now + 400};
                }
                for (size_t i = 0; i < 3; ++i) {
                    // While a stamp still lies in the future, the unsigned difference wraps to a
                    // huge number: 400 ms ahead gives 0xFFFFFE70. Elapsed alone would take that as
                    // long overdue, so differences in the upper half of the range are held back
                    // here.
                    if (SceneNowMs() - s.stamp31[i] < 0x80000000u && Elapsed(s.stamp31[i], 800)) {
                        TexStep(scene, i, i, s.step31[i], ListSize(scene, i));
                    }
                }
                break;
            case 32:
                if (Elapsed(s.stamp32, 50)) {
                    Offset(scene, 0, -s.w32, 0);
                    s.w32 += 0.004f;
                }
                break;
            case 34:
                // Without this start mark a stamp of 0 would normally be due at the first call;
                // with it the first texture change comes 800 ms later.
                if (!s.started34) {
                    s.started34 = true;
                    s.stamp34   = SceneNowMs();
                }
                if (Elapsed(s.stamp34, 800)) {
                    TexStep(scene, 0, 0, s.step34, 2);
                }
                break;
            case 36: {
                // Emitter slots 4 to 6 are put at these fixed points on every call, the middle one
                // at twice the scale of its neighbours.
                const Vec3  at[3]    = {{70.095f, 70.066f, 50.379f},
                                        {50.831f, 70.37f, 50.4f},
                                        {-50.76f, 70.37f, 50.073f}};
                const float scale[3] = {10, 20, 10};
                for (size_t i = 0; i < 3; ++i) {
                    PlaceStageEffect(scene.m_emitters[4 + i], at[i], {0, 90, 0}, scale[i]);
                }
                break;
            }
            case 37:
                if (Elapsed(s.stamp37a, 200)) {
                    TexStep(scene, 3, 0, s.step37a, 8);
                }
                if (Elapsed(s.stamp37b, 200)) {
                    TexStep(scene, 4, 1, s.step37b, 9);
                }
                // Not behind a timer: both objects move 0.001 per call and take about 1000 calls
                // for a round.
                Offset(scene, 2, s.u37, 0);
                Offset(scene, 6, s.u37, 0);
                s.u37 += 0.001f;
                if (s.u37 >= 1) {
                    s.u37 = 0;
                }
                break;
            case 38:
                // Both objects draw from list 0, but separate stamps and steps let them run at
                // different speeds.
                if (Elapsed(s.stamp38a, 200)) {
                    TexStep(scene, 0, 0, s.step38a, 10);
                }
                if (Elapsed(s.stamp38b, 250)) {
                    TexStep(scene, 1, 0, s.step38b, 10);
                }
                break;
            case 39:
            case 40:
            case 41:
                scene.AnimateHouseScene();
                break;
            case 45: {
                // The tables are read in parallel: entry i gives the period, map object and step
                // count that belong to texture list i. Object 1 takes no part.
                constexpr uint32_t PERIODS[4] = {300, 400, 500, 600};
                constexpr size_t   OBJECTS[4] = {0, 2, 3, 4};
                constexpr uint32_t STEPS[4]   = {6, 4, 18, 3};
                for (size_t i = 0; i < 4; ++i) {
                    if (Elapsed(s.stamp45[i], PERIODS[i])) {
                        TexStep(scene, OBJECTS[i], i, s.step45[i], STEPS[i]);
                    }
                }
                break;
            }
            case 49:
                Scene49(scene, s);
                break;
            case 50:
                scene.AnimateMyHouseScene();
                break;
            case 54:
                Scene54(scene, s);
                break;
            case 256:
                Scene256(scene, s);
                break;
            default:
                break;
        }
    }

    // The 256 floor panels are map objects 0 to 255 in BoxPattern's order, all redrawn on each 300
    // ms tick. A full pattern of 23 frames takes about 6.9 seconds.
    static void Scene3(CStageScene& scene, S& s) {
        if (!Elapsed(scene.m_frameTimer, 300)) {
            return;
        }
        s.boxFrame %= 23;
        const std::vector<uint32_t>* list = scene.GetTextureList(0);
        for (uint32_t panel = 0; panel < 256 && list != nullptr; ++panel) {
            const uint8_t entry = BoxPattern(s.boxFrame, panel);
            // An entry the list does not reach leaves the panel with the texture it had.
            if (entry < list->size()) {
                scene.SetMapObjectTexture(panel, (*list)[entry]);
            }
        }
        ++s.boxFrame;
    }

    // The offsets follow a sine, so the two surfaces sway back and forth instead of running on:
    // object 3 by a quarter texture in V, object 4 by half a texture in U. The phases restart at a
    // full circle, where the sine is back near 0, so no jump shows. They advance per call, not by
    // time.
    static void Scene4(CStageScene& scene, S& s) {
        constexpr float TWO_PI = 6.2831855f;
        if (s.seaA > TWO_PI) {
            s.seaA = 0;
        }
        if (s.seaB > TWO_PI) {
            s.seaB = 0;
        }
        s.seaA += 0.001f;
        s.seaB += 0.004f;
        Offset(scene, 3, 0, -0.25f * std::sin(s.seaB));
        Offset(scene, 4, 0.5f * std::sin(s.seaA), 0);
        if (Elapsed(scene.m_frameTimer, 100)) {
            if (s.seaStep >= 32) {
                s.seaStep = 0;
            }
            // Each TexStep gets a fresh copy because it advances what it is given. The shared step
            // moves once at the end, which keeps the two objects on the same entry number.
            uint32_t step = s.seaStep;
            TexStep(scene, 0, 0, step, 32);
            step = s.seaStep;
            TexStep(scene, 1, 1, step, 32);
            ++s.seaStep;
        }
    }

    // Two lamp rows fill up one lamp per tick and then blink: objects 0 to 55 follow lampA,
    // objects 56 to 71 follow lampB.
    static void Scene6(CStageScene& scene, S& s) {
        if (!Elapsed(scene.m_frameTimer, 300)) {
            return;
        }
        const std::vector<uint32_t>* list = scene.GetTextureList(0);
        if (list == nullptr || list->size() < 2) {
            return;
        }
        const uint32_t off = (*list)[0], on = (*list)[1];
        for (uint32_t p = 0; p < 56; ++p) {
            // With lampA = 3 lamps 0 to 2 are lit, and at 56 the whole row is. 57 is all dark, 58
            // all lit, and then 0 is dark again, which makes the blink. The second row does the
            // same with 16, 17 and 18.
            const bool lit = s.lampA <= 56 ? p < s.lampA : s.lampA == 58;
            scene.SetMapObjectTexture(p, lit ? on : off);
        }
        for (uint32_t p = 0; p < 16; ++p) {
            const bool lit = s.lampB <= 16 ? p < s.lampB : s.lampB == 18;
            scene.SetMapObjectTexture(56 + p, lit ? on : off);
        }
        // Cycles of 59 and 19 ticks let the two rows run apart; the counts must stay two above the
        // highest fill value plus one for zero.
        s.lampA = (s.lampA + 1) % 59;
        s.lampB = (s.lampB + 1) % 19;
    }

    static void Scene11(CStageScene& scene, S& s) {
        Offset(scene, 1, 0, s.ribbonV);
        s.ribbonV += 0.003f;
        if (s.ribbonV >= 1) {
            s.ribbonV = 0;
        }
        if (Elapsed(scene.m_frameTimer, 300)) {
            TexStep(scene, 3, 0, s.step11a, 4);
            TexStep(scene, 6, 1, s.step11b, 9);
            // The flag flips on each tick, so object 2 changes at every second one, about every
            // 600 ms.
            if (s.toggle11) {
                TexStep(scene, 2, 2, s.step11c, 2);
            }
            s.toggle11 = !s.toggle11;
        }
    }

    // Scrolls object 0 and rests two seconds at the start and at the middle of the texture. pauseV
    // is the offset to show next and pauseP the one shown last, and comparing the two finds the
    // middle.
    static void Scene12(CStageScene& scene, S& s) {
        const auto advance = [&] {
            Offset(scene, 0, 0, s.pauseV, 0);
            Offset(scene, 0, 0, s.pauseV, 1);
            s.pauseP = s.pauseV;
            s.pauseV += 0.003f;
        };
        bool rest = false;
        if (s.pauseV >= 1) {
            s.pauseV = 0;
            rest     = true;
        } else if (s.pauseV == 0 || (s.pauseV > 0.5f && s.pauseP < 0.5f)) {
            rest = true;
        }
        if (!rest) {
            advance();
            // Refreshed on every moving call, so the two seconds of a rest count from the last
            // movement.
            s.pauseStamp = SceneNowMs();
        } else if (Elapsed(s.pauseStamp, 2000)) {
            advance();
        }
        if (Elapsed(scene.m_frameTimer, 300)) {
            TexStep(scene, 1, 0, s.step12a, 9);
            TexStep(scene, 2, 1, s.step12b, 4);
        }
    }

    static void Scene18(CStageScene& scene, S& s) {
        if (Elapsed(scene.m_frameTimer, 500)) {
            TexStep(scene, 3, 0, s.step18a, 12);
            TexStep(scene, 5, 1, s.step18b, 4);
        }
        if (Elapsed(s.stamp18a, 125)) {
            TexStep(scene, 6, 2, s.step18c, 5);
        }
        if (Elapsed(s.stamp18b, 150)) {
            TexStep(scene, 7, 3, s.step18d, 10);
        }
        if (Elapsed(s.stamp18c, 100)) {
            if (s.u18 >= 1) {
                s.u18 = 0;
            }
            Offset(scene, 8, s.u18, 0);
            s.u18 += 0.03f;
        }
        if (scene.m_danceStep < 3) {
            PlayDanceMotions(scene, DANCERS_18, 9);
        }
    }

    static void Scene22(CStageScene& scene, S& s) {
        if (Elapsed(scene.m_frameTimer, 1000)) {
            uint32_t step = s.toggle22a;
            TexStep(scene, 0, 0, step, 2);
            TexStep(scene, 7, 1, s.toggle22a, 2);
        }
        if (Elapsed(s.stamp22a, 125)) {
            TexStep(scene, 1, 2, s.toggle22b, 2);
        }
        // The order matters: the stamp is renewed even when there are no frames, and the empty
        // check comes before the modulo by their number.
        if (Elapsed(s.stamp22b, 150) && !scene.m_glowFrames.empty()) {
            // Three steps are counted below, but the list may be shorter. With two frames, step 2
            // falls back to 0 instead of reading past the end.
            s.frame22 %= static_cast<uint32_t>(scene.m_glowFrames.size());
            for (CBillboardSet* sprite : scene.m_glowSprites) {
                sprite->SetTexFrame(scene.m_glowFrames[s.frame22]);
            }
            s.frame22 = (s.frame22 + 1) % 3;
        }
        if (Elapsed(s.stamp22c, 125)) {
            TexStep(scene, 3, 3, s.toggle22c, 2);
        }
    }

    static void Scene28(CStageScene& scene, S& s) {
        constexpr uint32_t STEPS[4] = {3, 3, 2, 2};
        for (size_t i = 0; i < 4; ++i) {
            if (Elapsed(s.stamp28[i], 200)) {
                TexStep(scene, 1 + i, i, s.step28[i], STEPS[i]);
            }
        }
        // This routine never renews m_frameTimer, so here it is not a tick but the starting point
        // for the emitters' staggered entry.
        const uint32_t t = SceneNowMs() - scene.m_frameTimer;
        // Emitters 1, 2 and 3 join after 2, 4 and 6 seconds, at most one per call. The count is
        // also the slot to fill, and it must already be 1 for the chain to begin.
        if ((t > 2000 && scene.m_emitterCount == 1) || (t > 4000 && scene.m_emitterCount == 2) ||
            (t > 6000 && scene.m_emitterCount == 3)) {
            CreateStageEffect(scene.m_emitters[static_cast<size_t>(scene.m_emitterCount)], 71, 2,
                              0);
            ++scene.m_emitterCount;
        }
        const Vec3 group4[4] = {{293.92f, 219.362f, 3488.68f},
                                {714.099f, 219.362f, 3188.51f},
                                {1135.85f, 219.362f, 2957.4f},
                                {1509.14f, 219.362f, 3284.66f}};
        // Only the slots created so far are placed, whereas the six in slots 4 to 9 below are
        // placed on every call whatever the count.
        for (int32_t i = 0; i < scene.m_emitterCount && i < 4; ++i) {
            PlaceStageEffect(scene.m_emitters[static_cast<size_t>(i)], group4[i], {0, 0, 90}, 90);
        }
        const Vec3 group6[6] = {{7.095f, 329.066f, 3330.38f},   {110.831f, 425.37f, 2948.4f},
                                {373.76f, 425.37f, 2576.07f},   {827.307f, 516.805f, 2233.71f},
                                {1293.57f, 516.805f, 2161.47f}, {1829.69f, 516.805f, 2380.16f}};
        for (size_t i = 0; i < 6; ++i) {
            PlaceStageEffect(scene.m_emitters[4 + i], group6[i], {0, 0, 90}, 1500);
        }
        if (Elapsed(s.stamp28[4], 100)) {
            if (s.u28 >= 1) {
                s.u28 = 0;
            }
            Offset(scene, 6, s.u28, 0);
            s.u28 += 0.05f;
        }
    }

    // Moves down in quarters with a rest at each quarter.
    static void SteppedScroll(float& v, bool& paused, uint32_t& pauseStart, uint32_t pause) {
        constexpr float STEP = 0.001f;
        const uint32_t  now  = SceneNowMs();
        // When the rest is over, one step is taken at once. It carries v more than a step below
        // the mark, so the mark test does not stop it again at the same place.
        if (paused) {
            if (now - pauseStart > pause) {
                paused = false;
                v -= STEP;
            }
            return;
        }
        bool marked = false;
        for (const float mark : {0.25f, 0.5f, 0.75f, 1.0f}) {
            // A mark is hit when v lies below it by no more than one step. As v falls by exactly
            // that step, the window is met once per mark: for 0.25 it reaches down to 0.249. v
            // stays where it is on that call.
            if (mark - v > 0 && mark - v <= STEP) {
                paused     = true;
                pauseStart = now;
                marked     = true;
                break;
            }
        }
        if (!marked) {
            v -= STEP;
        }
        // Going round to 1 does not itself count as a mark, since the difference must be above 0;
        // the rest near 1 comes a step later.
        if (v <= 0) {
            v = 1;
        }
    }

    static void Scene29(CStageScene& scene, S& s) {
        SteppedScroll(s.v29, s.paused29, s.pause29, 5000);
        // Written on resting calls too, where v has not changed.
        Offset(scene, 1, 0, s.v29);
        if (Elapsed(s.stamp29, 200)) {
            TexStep(scene, 0, 0, s.step29, 8);
        }
        const Vec3 at[10] = {{-405, 251, 446}, {-356, 251, 485}, {-306, 251, 523}, {-254, 251, 562},
                             {-205, 251, 600}, {473, 251, 219},  {510, 251, 167},  {547, 251, 116},
                             {588, 251, 67},   {628, 251, 16}};
        for (size_t i = 0; i < scene.m_emitterArray.size() && i < 10; ++i) {
            PlaceStageEffect(*scene.m_emitterArray[i], at[i], {}, 100);
        }
    }

    // Drives the hall by m_walkStep: 0 starts the clock, 1 runs the highlights and the pulse, 2
    // darkens them, 3 and 4 light object 19 fully, 7 to 9 put it out. The routine itself moves on
    // only from 0, 3, 4, 7 and 8; any other change of step has to come from elsewhere. The signs
    // and fireworks below run in every step.
    static void Scene49(CStageScene& scene, S& s) {
        static const uint8_t PULSE[48] = {0, 50, 80, 0,  30, 90,  0, 50, 60, 70, 80, 90,
                                          0, 50, 80, 0,  30, 90,  0, 50, 60, 70, 80, 90,
                                          0, 50, 80, 0,  30, 90,  0, 50, 60, 70, 80, 90,
                                          0, 30, 50, 70, 90, 100, 0, 0,  20, 60, 70, 100};
        const uint32_t       now       = SceneNowMs();
        if (scene.m_walkStep == 0) {
            scene.m_pulseTimer = now;
            scene.m_walkStep   = 1;
        } else if (scene.m_walkStep == 1) {
            // Map objects 8 to 16 are the nine highlights, and area numbers 8 to 16 name the same
            // objects. Those at rest are held at black.
            for (size_t b = 0; b < 9; ++b) {
                if (scene.m_fadeState[b] == 0) {
                    Colour(scene, 8 + b, 0);
                }
            }
            // Only a highlight at rest can start to rise. One that is still fading out when its
            // area is chosen again first finishes, and then starts anew.
            if (scene.m_currentArea >= 8 && scene.m_currentArea <= 16 &&
                scene.m_fadeState[static_cast<size_t>(scene.m_currentArea - 8)] == 0) {
                const size_t b       = static_cast<size_t>(scene.m_currentArea - 8);
                scene.m_fadeStart[b] = now;
                scene.m_fadeState[b] = 1;
            }
            for (size_t b = 0; b < 9; ++b) {
                const uint32_t e = now - scene.m_fadeStart[b];
                const uint32_t d = scene.m_fadeDuration;
                // The states go round: 0 rest, 1 rising, 2 fully up, 3 falling. An area left
                // during the rise still rises to the end, because only state 2 looks at the
                // current area.
                switch (scene.m_fadeState[b]) {
                    case 1:
                        // With a duration of 1000 and 500 ms gone the level is 127. A duration of
                        // 0 never passes this test, so there is no division by zero. When e equals
                        // d exactly, nothing changes until the next call.
                        if (e < d) {
                            Colour(scene, 8 + b, e * 255 / d);
                        } else if (e > d) {
                            scene.m_fadeState[b] = 2;
                        }
                        break;
                    case 2:
                        if (scene.m_currentArea != static_cast<int32_t>(8 + b)) {
                            scene.m_fadeStart[b] = now;
                            scene.m_fadeState[b] = 3;
                        }
                        break;
                    case 3:
                        if (e < d) {
                            Colour(scene, 8 + b, (d - e) * 255 / d);
                        } else if (e > d) {
                            scene.m_fadeState[b] = 0;
                        }
                        break;
                    default:
                        break;
                }
            }
            // The index moves before it is read. 48 entries at just over 125 ms each make a round
            // of about six seconds, and HallPulseLevel turns each percentage into a grey level.
            if (now - scene.m_pulseTimer > 125) {
                scene.m_pulseTimer = now;
                scene.m_pulseIndex = (scene.m_pulseIndex + 1) % 48;
                Colour(scene, 19, HallPulseLevel(PULSE[scene.m_pulseIndex]));
            }
        } else if (scene.m_walkStep == 2) {
            for (size_t b = 0; b < 9; ++b) {
                Colour(scene, 8 + b, 0);
            }
            Colour(scene, 19, 0);
        }
        // Kept apart from the chain above because it also covers the later steps. Step 3 passes
        // through 4 to 5, so object 19 is set to full on two calls and then left alone.
        switch (scene.m_walkStep) {
            case 3:
            case 4:
                Colour(scene, 19, 0xFFFFFF);
                ++scene.m_walkStep;
                break;
            case 7:
                scene.m_walkStep = 8;
                break;
            case 8:
                Colour(scene, 19, 0);
                scene.m_walkStep = 9;
                break;
            case 9:
                Colour(scene, 19, 0);
                break;
            default:
                break;
        }
        // Signs, screens and fireworks, each on its own stamp.
        if (Elapsed(s.stamp49[0], 200)) {
            // The five share one stamp but have their own steps, since their cycles differ in
            // length.
            TexStep(scene, 17, 0, s.step49[0], 3);
            TexStep(scene, 18, 1, s.step49[1], 8);
            TexStep(scene, 26, 2, s.step49[2], 22);
            TexStep(scene, 27, 3, s.step49[3], 11);
            TexStep(scene, 28, 4, s.step49[4], 9);
        }
        if (Elapsed(s.stamp49[1], 100)) {
            // Ticks in the sky and ticks in the whole cycle. The first firework shows for 11 of 31
            // ticks, about 1.1 of 3.1 seconds, and the unequal cycles keep the three from bursting
            // in step.
            constexpr uint32_t SHOWN[3] = {11, 13, 12};
            constexpr uint32_t CYCLE[3] = {31, 46, 52};
            for (size_t i = 0; i < 3; ++i) {
                uint32_t& counter = s.fireworks49[i];
                // A firework is in the sky only while it bursts; it rests unlinked.
                if (counter < SHOWN[i]) {
                    // TexStep wraps what it is given to the length of the list, so it gets a copy;
                    // the counter itself must run on through the rest.
                    uint32_t step = counter;
                    scene.AttachMapObject(29 + i);
                    TexStep(scene, 29 + i, 5 + i, step, ListSize(scene, 5 + i));
                } else {
                    scene.DetachMapObject(29 + i);
                }
                counter = (counter + 1) % CYCLE[i];
            }
        }
        if (Elapsed(s.stamp49[2], 500)) {
            TexStep(scene, 35, 8, s.step49[5], 2);
        }
        if (Elapsed(s.stamp49[3], 600)) {
            TexStep(scene, 36, 9, s.step49[6], 2);
        }
        if (Elapsed(s.stamp49[4], 700)) {
            TexStep(scene, 38, 10, s.step49[7], 2);
        }
        const Vec3 at[5] = {{-248.082f, 272.782f, 543.951f},
                            {-108.945f, 317.135f, 543.951f},
                            {48.091f, 373.175f, 612.525f},
                            {267.601f, 279.957f, 543.951f},
                            {352.532f, 256.412f, 517.363f}};
        for (size_t i = 0; i < scene.m_emitterArray.size() && i < 5; ++i) {
            PlaceStageEffect(*scene.m_emitterArray[i], at[i], {}, 20);
        }
    }

    // Swings an offset between 0 and 0.45. Both ends are clamped, and there the direction and step
    // size are set anew. Rising takes about 130 steps, 6.5 seconds at 50 ms each.
    static void Scene54(CStageScene& scene, S& s) {
        if (s.v54 >= 0.45f) {
            s.v54 = 0.45f;
            s.d54 = -1;
            s.s54 = -0.00875f;
        } else if (s.v54 <= 0) {
            s.v54 = 0;
            s.d54 = 1;
            s.s54 = 0.0034615383f;
        }
        // The fall is fast down to 0.1, about 40 steps, and then slows, taking about 30 more for
        // the rest.
        if (s.d54 == -1 && s.v54 <= 0.1f) {
            s.s54 = -0.0033333334f;
        }
        // The clamp above makes the lower end exactly 0, which this comparison relies on to hold
        // it there for half a second.
        if (Elapsed(s.stamp54, s.v54 == 0 ? 500 : 50)) {
            Offset(scene, 0, 0, s.v54);
            s.v54 += s.s54;
        }
        if (Elapsed(scene.m_frameTimer, 600)) {
            uint32_t a = s.step54, b = s.step54, c = s.step54;
            TexStep(scene, 1, 0, a, 4);
            TexStep(scene, 2, 1, b, 18);
            TexStep(scene, 3, 2, c, 9);
            // 648 is a multiple of 4, 9 and 18, so the wrap breaks none of the three cycles. A
            // step of 20, for example, gives entries 0, 2 and 2.
            s.step54 = (s.step54 + 1) % (4 * 9 * 18);
        }
        if (Elapsed(s.stamp54b, 700)) {
            TexStep(scene, 4, 3, s.step54d, 6);
        }
    }

    static void Scene256(CStageScene& scene, S& s) {
        // The same quarter steps as in Scene29, but with a rest of only 50 ms and applied along U.
        SteppedScroll(s.v256, s.paused256, s.pause256, 50);
        for (size_t o : {9, 10, 11}) {
            Offset(scene, o, s.v256, 0);
        }
        if (!s.started256) {
            s.started256 = true;
            s.stamp256   = SceneNowMs();
        }
        if (Elapsed(s.stamp256, 200)) {
            TexStep(scene, 0, 0, s.step256a, 6);
            TexStep(scene, 1, 1, s.step256b, 8);
            TexStep(scene, 8, 2, s.step256c, 4);
        }
    }

    // ---- Scene dancers ----

    struct Dancer {
        // Indexes the body meshes. Kinds 2 and 3 use the wdance skeleton, the others the mdance
        // one, and kind 4 gets its motion on creation and stays out of the timed groups.
        int32_t kind;
        Vec3    at;
        float   yaw;
    };
    // The order matters, since the index modulo 3 decides in which second a dancer starts. The
    // callers pass the length as a plain 10, which must change with the table.
    static constexpr Dancer DANCERS_17[10] = {
        {0, {-110.5f, -2, 176}, -0.35f}, {2, {-140, -2, 30}, -1.4f}, {1, {-123, -2, 140}, -0.52f},
        {3, {-81, -2, 160}, -0.44f},     {0, {71, -2, 178}, 0.44f},  {1, {100, -2, 181}, 0.52f},
        {2, {132, -2, 132}, 0.52f},      {1, {141, -2, 95}, 0.87f},  {3, {150, -2, 45}, 0.61f},
        {4, {-164.8f, -2, 107}, -0.99f},
    };
    static constexpr Dancer DANCERS_18[9] = {
        {2, {-175, -15, 148}, -1.05f}, {1, {-182, -15, 227}, -0.52f}, {1, {175, -15, 120}, 0},
        {0, {172, -15, 230}, 0.52f},   {0, {44, 120, 345}, 0},        {3, {-38, 120, 341}, 0},
        {1, {-112, 120, 335}, 0},      {0, {-5, 115, 392}, 0},        {1, {88, 115, 388}, 0},
    };

    // Avatar figures of the dancer's skeleton dressed with its body, made by the installed
    // factory and linked under the scene root.
    static void CreateDancers(CStageScene& scene, const Dancer* dancers, size_t count) {
        static const char* const BODIES[5] = {"changjingnan1.msh", "changjingnan2.msh",
                                              "changjingnv1.msh", "changjingnv2.msh",
                                              "changjingdj.msh"};
        // Every slot starts as null, so a dancer that is skipped leaves a gap and the others keep
        // the index they have in the table, which PlayDanceMotions relies on.
        scene.m_dancers.assign(count, nullptr);
        if (g_pResourceMgr == nullptr) {
            return;
        }
        const StageDancerFactory& factory = DancerFactory();
        if (factory.create == nullptr) {
            MRV_LOG_ERROR("scene %d: no dancer factory is installed; its dancers are left out",
                          scene.GetSceneId());
            return;
        }
        for (size_t i = 0; i < count; ++i) {
            const int32_t kind = dancers[i].kind;
            if (kind < 0 || kind > 4) {
                continue;
            }
            SetCurrentPack("Datas\\Avatar.bin");
            const char* skeletonName =
                (kind == 2 || kind == 3) ? "wdance0001_changjing.hrc" : "mdance0001_changjing.hrc";
            CHierarchyResource* const skeleton = g_pResourceMgr->GetHierarchy(skeletonName);
            CMeshResource* const      body     = g_pResourceMgr->GetMesh(BODIES[kind]);
            // A missing skeleton rules the dancer out, but a missing body does not: create is then
            // called with null and has to cope with it.
            CModelNode* const         model =
                skeleton != nullptr ? factory.create(skeleton, body) : nullptr;
            // The references from the two lookups are given up right after creation, so create
            // must take its own on whatever the model goes on using.
            if (body != nullptr) {
                body->Release();
            }
            if (skeleton != nullptr) {
                skeleton->Release();
            }
            ResetCurrentPack();
            if (model == nullptr) {
                MRV_LOG_ERROR("scene %d: dancer %zu has no skeleton %s", scene.GetSceneId(), i,
                              skeletonName);
                continue;
            }
            model->SetPosition(dancers[i].at);
            model->SetRotationPYR(0, dancers[i].yaw, 0);
            // Started here because PlayDanceMotions passes over kind 4.
            if (kind == 4) {
                PlayDancerMotion(scene, model, "mdance0001_changjing.mot");
            }
            if (g_pSceneMgr != nullptr) {
                g_pSceneMgr->GetRoot()->AddChild(model);
            }
            scene.m_dancers[i] = model;
        }
    }

    // Does not test the resource manager itself, so the caller must; both callers do. The motion
    // pack is current only for the lookup.
    static void PlayDancerMotion(CStageScene& scene, CModelNode* model, const char* name) {
        const StageDancerFactory& factory = DancerFactory();
        if (factory.play == nullptr) {
            return;
        }
        SetCurrentPack("Datas\\motion.bin");
        CMotionResource* const motion = g_pResourceMgr->GetMotion(name);
        ResetCurrentPack();
        if (motion != nullptr) {
            factory.play(model, motion);
            scene.m_heldMotions.push_back(motion);  // released with the scene
        }
    }

    // Starts a third of the dancers per second: step 0 takes indices 0, 3, 6 and so on, step 1
    // takes 1, 4, 7, and step 2 takes 2, 5, 8. The caller must stop at step 3, which would begin
    // with index 3 again.
    static void PlayDanceMotions(CStageScene& scene, const Dancer* dancers, size_t count) {
        if (!Elapsed(scene.m_danceStamp, 1000)) {
            return;
        }
        for (size_t i = scene.m_danceStep; i < count && i < scene.m_dancers.size(); i += 3) {
            if (dancers[i].kind < 4 && scene.m_dancers[i] != nullptr && g_pResourceMgr) {
                PlayDancerMotion(
                    scene, scene.m_dancers[i],
                    dancers[i].kind < 2 ? "mdance0002_changjing.mot" : "wdance0001_changjing.mot");
            }
        }
        // Counts on even if no dancer could be started, so a group is not tried a second time.
        ++scene.m_danceStep;
    }
};

void RunStageRoutine(CStageScene& scene) {
    StageRoutines::Run(scene);
}

// Has to come before the routine first runs for scenes 17 and 18. With an empty dancer list the
// three start steps would be used up without moving anyone.
void CreateSceneDancers(CStageScene& scene) {
    if (scene.GetSceneId() == 17) {
        StageRoutines::CreateDancers(scene, StageRoutines::DANCERS_17, 10);
    } else if (scene.GetSceneId() == 18) {
        StageRoutines::CreateDancers(scene, StageRoutines::DANCERS_18, 9);
    }
}

// The float 0.01 lies slightly below one hundredth, so 100 percent gives just under 255 and the
// cast cuts it to 254, while 50 gives 127. A double 0.01 or rounding would change these levels.
uint32_t HallPulseLevel(uint32_t percent) {
    // The single-precision hundredth, widened: a full pulse gives 254, as the hall was tuned.
    return static_cast<uint32_t>(percent * static_cast<double>(0.01f) * 255.0);
}

// Opens the timer to code outside this file, with the same rule that a true result renews the
// stamp.
bool StageRoutineElapsed(uint32_t& stamp, uint32_t interval) {
    return StageRoutines::Elapsed(stamp, interval);
}
