#pragma once

// The records of the 3D effect system as effect files store them. A particle template in a file
// and a live particle have one layout: a spawn copies the template and then fills the runtime
// fields. Words that were pointers in the file format stay plain words here; the manager keeps
// its runtime links beside the record (EffectMgr.h).

#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/MrvMath.h"

static_assert(std::endian::native == std::endian::little, "effect files are read in place");

constexpr int32_t  EFFECT_DEFINITIONS   = 712;  // effect numbers 0..711
constexpr int32_t  EFFECT_TEMPLATES     = 32;   // particle templates in one definition
constexpr int32_t  EFFECT_TREE_ENTRIES  = 32;   // roots, and links, of one emitter tree
constexpr int32_t  EFFECT_CHILDREN      = 8;    // child templates of one template
constexpr int32_t  EFFECT_TRACKS        = 17;
constexpr int32_t  EFFECT_TRACK_POINTS  = 8;
constexpr int32_t  EFFECT_FRAMES        = 16;    // texture frames of one template
constexpr int32_t  EFFECT_PARTICLES     = 2048;  // live particle records
constexpr int32_t  EFFECT_INSTANCES     = 256;   // instance ids 0..255
constexpr int32_t  EFFECT_MESHES        = 200;   // lines of xmesh\list.txt
constexpr int32_t  EFFECT_TEXTURES      = 331;   // lines of generic\list.txt
constexpr int32_t  EFFECT_RING_SEGMENTS = 256;   // more segments in a file refuse the file
constexpr uint32_t EFFECT_TICK_MS       = 20;

// Particle flags.
namespace EftFlag {
enum : uint32_t {
    Curves   = 0x1,      // every track a full curve
    Lines    = 0x2,      // tracks two-point lines, track 1 a curve
    Simple   = 0x4,      // tracks 0-7 and 14-16, position moves by velocity x track 0
    Ring     = 0x8,      // ring geometry instead of a quad
    Facing   = 0x10000,  // camera-facing quad
    Mesh     = 0x20000,  // mesh particle
    Hidden   = 0x40000,  // not drawn
    Looping  = 0x80000,  // runtime: the life field was negative
    Animated = Curves | Lines | Simple,
};
}

enum class EftBlend : int32_t { Additive = 0, Alpha = 1, Lit = 2 };

// Child events: what makes a parent spawn a child template.
enum class EftEvent : int32_t { FirstTick = 0, Death = 1, Age = 2, Period = 3 };

// Track indices.
namespace EftTrack {
enum : int32_t {
    Speed = 0,
    Alpha = 1,
    Red1  = 2,   // 2..4: colour 1
    Red2  = 5,   // 5..7: colour 2
    Turn  = 8,   // 8..10: velocity turn per tick, degrees
    Spin  = 11,  // 11..13: rotation added per tick, degrees
    SizeX = 14,  // 14..16: axis size factors
};
}

struct EffectPoint {
    float x = 0, y = 0;  // x 0..480 the age from birth to death; y 0..462 the value from 1 to 0
};

struct EffectTrack {
    uint32_t    pointCount;
    EffectPoint points[EFFECT_TRACK_POINTS];
    float       minimum;
    float       maximum;
};
static_assert(sizeof(EffectTrack) == 76);

struct EffectParticle {
    uint32_t    instanceWord;  // runtime
    uint32_t    flags;         // EftFlag
    int32_t     blend;         // EftBlend; another value never spawns
    int32_t     childCount;    // rebuilt from the tree at every instantiation
    uint8_t     unused16[4];
    float       meshTime;  // runtime copy advances
    int32_t     mesh;      // index into the mesh table
    float       meshStart;
    float       meshEnd;
    int32_t     meshSpeed;  // 0 means 15
    int32_t     meshLoops;
    uint32_t    geometryWord;  // runtime
    int32_t     spawnCount;
    int32_t     totalLife;   // runtime, ticks
    int32_t     life;        // negative n: looping with life 1 - n; runtime: remaining
    int32_t     delay;       // start delay, ticks; runtime: the spawn's delay
    int32_t     extraDelay;  // random extra delay bound; runtime: the drawn delay
    int32_t     spread1;     // random direction spread, degrees
    int32_t     spread2;
    float       facingOffset;  // camera-facing quads: moved along the view direction
    Vec3        velocity;      // units per tick
    Vec3        position;      // in the instance's space
    Vec3        rotation;      // radians
    Vec3        axisSize;      // runtime: tracks 14-16
    Vec3        size;          // base size
    Matrix      world;         // runtime
    float       speed;         // runtime: track 0
    uint32_t    colour1;       // runtime ARGB: tracks 1-4
    uint32_t    colour2;       // runtime ARGB: tracks 1, 5-7
    int32_t     event;         // EftEvent, as a child
    int32_t     follow;        // 0 none, 1 parent matrix, 2 parent translation, 3 rotation
    int32_t     inheritPosition;
    int32_t     inheritVelocity;
    int32_t     inheritAlpha;
    float       eventAge;      // event 2 age or event 3 period, ticks (truncated)
    Vec3        velocityTurn;  // degrees, applied to an inherited velocity
    uint32_t    parentWord;    // runtime
    int32_t     inheritOrientation;
    int32_t     startAtWorld;  // start at the parent's world translation
    int32_t     framesLoop;
    int32_t     ticksPerFrame;
    int32_t     frameTicks;  // runtime
    int32_t     frameCount;  // 0..16; 0 draws without texture
    int32_t     frame;       // runtime
    int32_t     frameTexture[EFFECT_FRAMES];
    float       frameRect[EFFECT_FRAMES][4];  // u0, v0, u1, v1
    float       scrollU;                      // per tick
    float       scrollV;
    uint8_t     unused612[8];
    uint32_t    childWords[EFFECT_CHILDREN][2];  // runtime
    EffectTrack tracks[EFFECT_TRACKS];
    int32_t     lifeVariation;
    float       offsetAngles[3];  // random spawn offset: angle extents, degrees
    float       offsetMin;
    float       offsetMax;         // 0 turns the offset off
    float       speedRange;        // runtime: the drawn factor
    Vec3        rotationRange;     // degrees
    float       sizeRange[3];      // a negative y or z range reuses the x factor
    int32_t     turbulenceChance;  // percent
    int32_t     turbulenceMode;    // -1 off, 1 once, others every time
    int32_t     turbulenceMask;
    Vec3        turbulenceMin;  // degrees
    Vec3        turbulenceMax;
    Vec3        turbulenceClamp;  // 0: no clamp
    Vec3        turbulenceLast;   // runtime
    uint8_t     unused2088[20];
    int32_t     homing;          // 0 none, 1 steer, 2 pull, 3 blend
    int32_t     homingInterval;  // 0 means 1
    int32_t     homingChance;    // percent, 0 means 100
    uint8_t     unused2120[4];
    float       homingBoost;
    uint8_t     unused2128[28];
    float       gravity;        // subtracted from y every tick
    float       gravityGrowth;  // per tick of age
    uint8_t     unused2164[8];
    int32_t     ringSegments;  // at least 3 are built
    float       ringInner;
    float       ringOuter;
    int32_t     homingStart;  // age in ticks
    float       ringHeight;
    uint8_t     unused2192[8];
    int32_t     dead;  // runtime
    uint8_t     unused2204[4];
    int32_t     started;  // runtime: set on the first live tick
    uint8_t     unused2212[12];
    int32_t     alphaThreshold;
    float       followScale;
    int32_t     followScaleFlag;  // runtime copy from a followed parent
    uint8_t     unused2236[4];
    uint32_t    prevWord;  // runtime
    uint32_t    nextWord;  // runtime
};
static_assert(sizeof(EffectParticle) == 2248);
static_assert(offsetof(EffectParticle, spawnCount) == 48);
static_assert(offsetof(EffectParticle, velocity) == 80);
static_assert(offsetof(EffectParticle, world) == 140);
static_assert(offsetof(EffectParticle, event) == 216);
static_assert(offsetof(EffectParticle, frameTexture) == 284);
static_assert(offsetof(EffectParticle, frameRect) == 348);
static_assert(offsetof(EffectParticle, scrollU) == 604);
static_assert(offsetof(EffectParticle, childWords) == 620);
static_assert(offsetof(EffectParticle, tracks) == 684);
static_assert(offsetof(EffectParticle, lifeVariation) == 1976);
static_assert(offsetof(EffectParticle, turbulenceChance) == 2028);
static_assert(offsetof(EffectParticle, homing) == 2108);
static_assert(offsetof(EffectParticle, homingBoost) == 2124);
static_assert(offsetof(EffectParticle, gravity) == 2156);
static_assert(offsetof(EffectParticle, ringSegments) == 2172);
static_assert(offsetof(EffectParticle, ringHeight) == 2188);
static_assert(offsetof(EffectParticle, dead) == 2200);
static_assert(offsetof(EffectParticle, started) == 2208);
static_assert(offsetof(EffectParticle, alphaThreshold) == 2224);
static_assert(offsetof(EffectParticle, nextWord) == 2244);

// Which templates start an effect, after which delay, and which templates spawn which.
struct EffectTree {
    uint32_t rootCount;
    uint32_t rootTemplate[EFFECT_TREE_ENTRIES];
    uint32_t rootDelay[EFFECT_TREE_ENTRIES];  // ticks
    uint32_t linkCount;
    uint32_t linkParent[EFFECT_TREE_ENTRIES];
    uint32_t linkChild[EFFECT_TREE_ENTRIES];
    uint8_t  unused520[144];
};
static_assert(sizeof(EffectTree) == 664);

// One effect number's templates and tree. All zeros (no roots) until a file fills it.
struct EffectDefinition {
    EffectParticle templates[EFFECT_TEMPLATES];
    EffectTree     tree;
};

// The .eft file: fixed offsets up to the name list, then the transform of version 3 files.
namespace EftLayout {
constexpr size_t   VERSION       = 0;
constexpr size_t   RESERVED      = 4;
constexpr size_t   RESERVED_SIZE = 32768;
constexpr size_t   TEMPLATES     = RESERVED + RESERVED_SIZE;                               // 32772
constexpr size_t   TREE          = TEMPLATES + EFFECT_TEMPLATES * sizeof(EffectParticle);  // 104708
constexpr size_t   NAME_COUNT    = TREE + sizeof(EffectTree);                              // 105372
constexpr size_t   NAMES         = NAME_COUNT + 4;                                         // 105376
constexpr size_t   NAME_SIZE     = 260;
constexpr size_t   TRANSFORM_SIZE    = 36;
constexpr uint32_t TRANSFORM_VERSION = 3;
static_assert(TREE == 104708 && NAMES == 105376);
}  // namespace EftLayout

// The placement the last effect file read carries (its editor's preview).
struct EftTransform {
    Vec3 position{};
    Vec3 rotation{};  // degrees
    Vec3 scale{1, 1, 1};
};
