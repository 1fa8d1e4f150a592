// What one particle does: its start from a template with random variations, each 20 ms tick
// (tracks, turbulence, movement, gravity, following, homing, frames, child events, loop
// restarts) and the spawns of its children. Every random number comes from the one generator,
// drawn in a fixed order, so that a seeded run repeats exactly.

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/MtRandom.h"
#include "world/EffectMath.h"
#include "world/EffectMgr.h"

namespace {

constexpr float   DEG        = 0.017453292f;
// Track points lie on a grid of 480 by 462 with y running downwards: x 240 is half the life, y 0
// evaluates to 1 and y 462 to 0.
constexpr float   TRACK_X    = 0.0020833334f;     // 1 / 480
constexpr float   TRACK_Y    = 0.0021645022f;     // 1 / 462
constexpr int64_t LIFE_LIMIT = int64_t{1} << 30;  // lives past this are cut, not wrapped

// Counters count down through unsigned arithmetic, so a negative value from a file wraps
// instead of overflowing.
void CountDown(int32_t& value) {
    // Callers test for nonzero first; counting down from 0 would give -1 and start a very long
    // wait.
    value = static_cast<int32_t>(static_cast<uint32_t>(value) - 1u);
}

// Takes 64 bits so that sums and negations of lives are cut to the limit before they are narrowed.
int32_t ClampLife(int64_t life) {
    return static_cast<int32_t>(std::clamp(life, -LIFE_LIMIT, LIFE_LIMIT));
}

// Turns a track value of 0 to 1 into a factor around 1, with equal reach up and down. For a range
// of 4, h is 2: v 0.5 gives 1, v 1 gives 2 and v 0 gives 1/2. A zero divisor returns v itself.
float Centred(float v, const EffectTrack& track) {
    const float h = (track.maximum - track.minimum) * 0.5f;
    if (v >= 0.5f) {
        return (v - 0.5f) * h + 1.0f;
    }
    const float d = (0.5f - v) * h + 1.0f;
    return d == 0.0f ? v : 1.0f / d;
}

// Saturates instead of wrapping, so 300 becomes 255 and -5 becomes 0, and neither spills into the
// neighbouring channel of the packed colour.
uint32_t ColourByte(float value) {
    return static_cast<uint32_t>(std::clamp(TruncToInt(value), 0, 255));
}

Vec3 Translation(const Matrix& m) {
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

}  // namespace

// --- helpers ----------------------------------------------------------------------------------

int32_t TruncToInt(float value) {
    // The cast is undefined for values outside the int range, so those saturate. The test is
    // written as a negation so that NaN enters this branch too; it fails both comparisons below
    // and yields 0.
    if (!(value > -2147483520.0f && value < 2147483520.0f)) {
        return value > 0   ? std::numeric_limits<int32_t>::max()
               : value < 0 ? std::numeric_limits<int32_t>::min()
                           : 0;
    }
    return static_cast<int32_t>(value);
}

// Interpolates between the two points around t. Before the first point, from the last point on, or
// with fewer than two points, the result is 0. With points (0, 462) and (240, 0), t 0.25 lies
// halfway between values 0 and 1 and gives 0.5.
float EvalTrackCurve(const EffectTrack& track, float t) {
    const uint32_t count = std::min<uint32_t>(track.pointCount, EFFECT_TRACK_POINTS);
    for (uint32_t i = 0; i + 1 < count; ++i) {
        const float xa = track.points[i].x * TRACK_X;
        const float xb = track.points[i + 1].x * TRACK_X;
        // Half-open, so a shared point belongs to one segment only, and two points with the same x
        // never match, which rules out a division by zero.
        if (xa <= t && t < xb) {
            const float ya = 1.0f - track.points[i].y * TRACK_Y;
            const float yb = 1.0f - track.points[i + 1].y * TRACK_Y;
            return ya + (t - xa) / (xb - xa) * (yb - ya);
        }
    }
    return 0.0f;
}

// Uses only the heights of the first two points, spread over the whole life; their x values and
// the point count play no part.
float EvalTrackLine(const EffectTrack& track, float t) {
    const float ya = 1.0f - track.points[0].y * TRACK_Y;
    const float yb = 1.0f - track.points[1].y * TRACK_Y;
    return ya + (yb - ya) * t;
}

// Normalises the direction in place and builds two axes at right angles to it. For (0, 0, 1) they
// are (1, 0, 0) and (0, 1, 0).
void MakeBasis(Vec3* direction, Vec3* axis1, Vec3* axis2) {
    *direction   = Vec3Normalize(*direction);
    const Vec3 d = *direction;
    // A vertical direction is parallel to the usual up vector and their cross product would be
    // zero, so a vector along x stands in for it.
    const Vec3 w = d.x == 0 && d.z == 0 ? Vec3{-d.y, 0, 0} : Vec3{0, 1, 0};
    *axis1       = Vec3Normalize(Vec3Cross(w, d));
    *axis2       = Vec3Cross(d, *axis1);
}

// Angles are in degrees. The turn about axis3 is applied first, then axis1, then axis2; another
// order gives another result.
Matrix MakeAngleRotation(float a, float b, float c, Vec3 axis1, Vec3 axis2, Vec3 axis3) {
    return MatrixRotationAxis(axis3, c * DEG) * MatrixRotationAxis(axis1, a * DEG) *
           MatrixRotationAxis(axis2, b * DEG);
}

// Turns v relative to its own direction and keeps its length. Because c turns about v itself and
// is applied first, it has no effect on the result; a and b tilt v.
void RotateVectorByAngles(Vec3* v, float a, float b, float c) {
    if (Vec3LengthSq(*v) == 0.0f) {
        return;  // no direction to turn about
    }
    Vec3 direction = *v, axis1, axis2;
    MakeBasis(&direction, &axis1, &axis2);
    *v = Vec3TransformNormal(*v, MakeAngleRotation(a, b, c, axis1, axis2, direction));
}

uint32_t CEffectMgr::Rand() {
    return m_random->Next();
}

// Works in 101 steps, so both ends can occur. From 2 to 4, a remainder of 50 gives 3.
float CEffectMgr::RandomInRange(float a, float b) {
    return a + static_cast<float>(Rand() % 101) * (b - a) * 0.01f;
}

// One draw supplies two 15-bit numbers, and their difference is scaled to -1 to 1. Values near 0
// are therefore likelier than those at the ends.
float CEffectMgr::RandomUnit() {
    const uint32_t r = Rand();
    return static_cast<float>(static_cast<int32_t>(r >> 17) -
                              static_cast<int32_t>((r >> 2) & 0x7FFF)) *
           0.00003051851f;
}

float CEffectMgr::RandomFactor(float range) {
    // A zero range returns without drawing, so whether a template sets a range shifts all later
    // random numbers of a seeded run.
    if (range == 0.0f) {
        return 1.0f;
    }
    const float f = 1.0f + range * RandomUnit();
    return f >= 0.0f ? f : 1.0f / f;
}

// The spread must not be 0, since it is the divisor. A spread of 10 gives -9 to 9: draws of 3 and
// 8 wrap in the unsigned subtraction and come back as -5 after the cast. Two statements fix the
// order of the draws.
int32_t CEffectMgr::RandomSpread(int32_t spread) {
    const uint32_t s = static_cast<uint32_t>(spread);
    const uint32_t a = Rand() % s;
    const uint32_t b = Rand() % s;
    return static_cast<int32_t>(a - b);
}

// Takes four draws each time: three angles, then the distance. The extents are full widths, so 90
// means 45 degrees to either side.
Vec3 CEffectMgr::RandomOffset(const EffectParticle& p) {
    Vec3 direction{0, 0, 1}, axis1, axis2;
    MakeBasis(&direction, &axis1, &axis2);
    const float  e1 = p.offsetAngles[0], e2 = p.offsetAngles[1], e3 = p.offsetAngles[2];
    const float  a = RandomInRange(-e1 / 2, e1 / 2);
    const float  b = RandomInRange(-e2 / 2, e2 / 2);
    const float  c = RandomInRange(-e3 / 2, e3 / 2);
    const Matrix r = MakeAngleRotation(a, b, c, axis1, axis2, direction);
    // With only the third extent, the offsets make a ring around the direction.
    const Vec3 v = e1 == 0 && e2 == 0 && e3 != 0 ? axis2 : direction;
    return Vec3TransformNormal(v, r) * RandomInRange(p.offsetMin, p.offsetMax);
}

// The pointer alone is not enough, because a record can be given to another particle. A differing
// generation means the parent is gone. The check reads the parent's record, so that memory must
// still exist.
EffectRecord* CEffectMgr::LiveParent(const EffectRecord& record) const {
    EffectRecord* const parent = record.parent;
    return parent != nullptr && parent->generation == record.parentGeneration ? parent : nullptr;
}

// --- start ------------------------------------------------------------------------------------

void CEffectMgr::InitParticle(EffectRecord& record) {
    // Copies the whole template and then replaces several ranges with the values drawn from them,
    // so afterwards spread1, speedRange or sizeRange in p no longer hold ranges. The draws run in
    // the order life, delay, speed, rotation, size, spread, offset; reordering them changes every
    // seeded run.
    EffectParticle& p = record.p;
    p                 = *record.source;
    // Runtime fields in a file mean nothing: a stored dead flag would drop the particle
    // without counting it off its instance.
    p.dead = p.started = p.frame = p.frameTicks = 0;
    p.speed                                     = 1.0f;
    p.colour1 = p.colour2 = 0;
    p.axisSize            = {1, 1, 1};
    p.turbulenceLast      = {};

    if ((p.flags & EftFlag::Animated) != 0 && (p.flags & EftFlag::Ring) != 0) {
        // At least three segments, since fewer would enclose no area.
        const int32_t n     = std::max(p.ringSegments, 3);
        const int32_t frame = std::clamp(p.frame, 0, EFFECT_FRAMES - 1);
        const float*  rect  = p.frameRect[frame];
        // Each segment has four vertices of its own instead of sharing those at the joins, so each
        // can show the whole frame. DrawParticle relies on this when it divides the size by 4.
        record.ring.resize(static_cast<size_t>(n) * 4);
        const float step = 360.0f / static_cast<float>(n);
        const auto  at   = [](float radius, float q, float y) {
            // Turns the corner (radius, radius) by q, so a point lies at radius times the square
            // root of 2 from the axis: radius 1 puts it about 1.414 away.
            return Vec3{radius * (std::cos(q) - std::sin(q)), y,
                        radius * (std::sin(q) + std::cos(q))};
        };
        const float half = p.ringHeight * 0.5f;
        for (int32_t i = 0; i < n; ++i) {
            const float   a = static_cast<float>(i) * step * DEG;
            const float   b = static_cast<float>(i + 1) * step * DEG;
            EffectVertex* v = &record.ring[static_cast<size_t>(i) * 4];
            // The inner edge sits at the bottom and the outer edge at the top, so differing radii
            // make a sloped band. The white here is replaced by the particle's colours on each
            // draw.
            v[0]            = {at(p.ringInner, a, -half), 0xFFFFFFFFu, 0, rect[0], rect[3]};
            v[1]            = {at(p.ringInner, b, -half), 0xFFFFFFFFu, 0, rect[2], rect[3]};
            v[2]            = {at(p.ringOuter, b, half), 0xFFFFFFFFu, 0, rect[2], rect[1]};
            v[3]            = {at(p.ringOuter, a, half), 0xFFFFFFFFu, 0, rect[0], rect[1]};
        }
    } else {
        record.ring.clear();
    }
    p.world = MatrixIdentity();

    int64_t life = ClampLife(p.life);
    // A negative life asks for looping. -100 becomes 101, and as RestartLoop acts when life
    // reaches 1, each round lasts exactly 100 ticks.
    if (life < 0) {
        life = 1 - life;
        p.flags |= EftFlag::Looping;
    }
    int64_t variation = p.lifeVariation;
    if (variation != 0) {
        // Keeps the varied life above zero. Life 10 with variation 20 is cut to 9, the difference
        // of the draws lies between -8 and 8, and the life ends up from 2 to 18.
        if (life <= variation) {
            variation = life - 1;
        }
        if (variation != 0) {  // a life of 1 has nothing to vary
            const uint32_t v = static_cast<uint32_t>(variation);
            const uint32_t a = Rand() % v;
            const uint32_t b = Rand() % v;
            life += static_cast<int32_t>(a - b);
        }
    }
    // The variation may have pushed the life past the limit, so it is cut again. totalLife keeps
    // the starting value from which age and track time are worked out.
    p.life      = ClampLife(life);
    p.totalLife = p.life;

    // The stored number is an upper bound: 10 gives a wait of 0 to 9 ticks, on top of delay.
    if (p.extraDelay != 0) {
        p.extraDelay = static_cast<int32_t>(Rand() % static_cast<uint32_t>(p.extraDelay));
    }
    p.speedRange            = RandomFactor(p.speedRange);
    float*      rotation[3] = {&p.rotation.x, &p.rotation.y, &p.rotation.z};
    const float ranges[3]   = {p.rotationRange.x, p.rotationRange.y, p.rotationRange.z};
    for (int i = 0; i < 3; ++i) {
        if (ranges[i] != 0.0f) {
            *rotation[i] += RandomUnit() * ranges[i] * DEG;
        }
    }
    const float fx = RandomFactor(p.sizeRange[0]);
    // A negative range for y or z means to use the factor of x, which keeps the proportions and
    // takes no draw.
    const float fy = p.sizeRange[1] < 0 ? fx : RandomFactor(p.sizeRange[1]);
    const float fz = p.sizeRange[2] < 0 ? fx : RandomFactor(p.sizeRange[2]);
    p.sizeRange[0] = fx, p.sizeRange[1] = fy, p.sizeRange[2] = fz;
    p.size = {p.size.x * fx, p.size.y * fy, p.size.z * fz};

    // The drawn spreads are angles in degrees by which the starting velocity is turned. Testing
    // each for 0 also keeps RandomSpread from dividing by zero.
    if (p.spread1 != 0 || p.spread2 != 0) {
        if (p.spread1 != 0) {
            p.spread1 = RandomSpread(p.spread1);
        }
        if (p.spread2 != 0) {
            p.spread2 = RandomSpread(p.spread2);
        }
        RotateVectorByAngles(&p.velocity, static_cast<float>(p.spread1),
                             static_cast<float>(p.spread2), 0);
    }
    if (p.offsetMax != 0.0f) {
        p.position += RandomOffset(p);
    }
    if (p.homing != 0 && p.follow != 0 && record.instance != nullptr) {
        p.position += Translation(record.instance->world);
    }
}

void CEffectMgr::ApplyParentMotion(EffectRecord& record, const EffectRecord& parent) {
    EffectParticle&       p            = record.p;
    const EffectParticle& q            = parent.p;
    // Chooses which space the parent's origin is read in: its finished world matrix, or its
    // position before the instance's matrix is applied.
    const bool            atWorld      = p.startAtWorld != 0;
    const Vec3            parentOrigin = atWorld ? Translation(q.world) : q.position;
    if (p.inheritPosition != 0 || atWorld) {
        p.position += parentOrigin;
        // Drawn in addition to the offset InitParticle may have added, so it takes four more
        // numbers from the generator.
        if (p.offsetMax != 0.0f) {
            p.position += RandomOffset(p);
        }
    }
    // The parent's velocity is added first, so both turns act on the sum and not just on the
    // particle's own share. The spreads are used here as angles already drawn.
    if (p.inheritVelocity != 0) {
        p.velocity += q.velocity;
        RotateVectorByAngles(&p.velocity, p.velocityTurn.x, p.velocityTurn.y, p.velocityTurn.z);
        RotateVectorByAngles(&p.velocity, static_cast<float>(p.spread1),
                             static_cast<float>(p.spread2), 0);
    }
    // Only the parent's translation is removed. Its scale stays in the matrix and stretches the
    // velocity along with turning it.
    if (p.inheritOrientation != 0) {
        Matrix rotation  = q.world;
        rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
        p.velocity = Vec3TransformNormal(p.velocity, rotation);
    }
}

// --- one tick ---------------------------------------------------------------------------------

bool CEffectMgr::StepParticle(EffectRecord& record) {
    // Returns true if the particle lived through this tick, and false while it waits, when its
    // life is over or when the parent it follows is gone.
    EffectParticle& p = record.p;
    // The two delays run one after the other. With 3 and 2 the particle waits five ticks and first
    // moves on the sixth.
    if (p.delay != 0) {
        CountDown(p.delay);
        return false;
    }
    if (p.extraDelay != 0) {
        CountDown(p.extraDelay);
        return false;
    }
    if (p.life == 0) {
        return false;
    }
    // Counted before anything else, so the first tick already sees totalLife - 1, which the spawn
    // tests in SpawnChildren depend on.
    CountDown(p.life);
    p.started           = 1;
    const float   total = std::fabs(static_cast<float>(p.totalLife));
    // The share of life used up: 75 left of 100 gives 0.25. A total of 0 counts as the end of life
    // and avoids the division.
    const float   t     = total != 0 ? (total - std::fabs(static_cast<float>(p.life))) / total : 1;
    const int32_t ageTicks = p.totalLife - p.life;

    const EffectInstance& instance = *record.instance;
    const uint32_t        mode     = p.flags & EftFlag::Animated;
    // Without an animation mode only the life count and the looping run; the matrix and colours
    // stay as InitParticle left them.
    if (mode == 0) {
        RestartLoop(record);
        return true;
    }

    const bool curves = (mode & EftFlag::Curves) != 0;
    const auto eval   = [&](int32_t track) {
        // Alpha is read as a curve in every mode; the other tracks are curves only when the Curves
        // flag is set.
        return curves || track == EftTrack::Alpha ? EvalTrackCurve(p.tracks[track], t)
                                                    : EvalTrackLine(p.tracks[track], t);
    };
    const auto span = [&](int32_t track) {
        // Leaves the minimum out of the result, unlike ranged further down, which adds it.
        return (p.tracks[track].maximum - p.tracks[track].minimum) * eval(track);
    };
    const auto packColours = [&] {
        // The threshold is taken off before alpha is cut to a byte, so 255 with a threshold of 55
        // gives 200, and anything below the threshold is fully transparent. Both colours share
        // this alpha.
        const float alpha =
            std::max(span(EftTrack::Alpha) - static_cast<float>(p.alphaThreshold), 0.0f);
        const uint32_t a = ColourByte(alpha) << 24;
        p.colour1        = a | ColourByte(span(EftTrack::Red1)) << 16 |
                    ColourByte(span(EftTrack::Red1 + 1)) << 8 |
                    ColourByte(span(EftTrack::Red1 + 2));
        p.colour2 = a | ColourByte(span(EftTrack::Red2)) << 16 |
                    ColourByte(span(EftTrack::Red2 + 1)) << 8 |
                    ColourByte(span(EftTrack::Red2 + 2));
    };
    const auto axisSizes = [&] {
        p.axisSize = {Centred(eval(EftTrack::SizeX), p.tracks[EftTrack::SizeX]),
                      Centred(eval(EftTrack::SizeX + 1), p.tracks[EftTrack::SizeX + 1]),
                      Centred(eval(EftTrack::SizeX + 2), p.tracks[EftTrack::SizeX + 2])};
    };

    if ((mode & (EftFlag::Curves | EftFlag::Lines)) == 0) {
        // Simple mode: straight movement, no turning, no children.
        const float speed = Centred(eval(EftTrack::Speed), p.tracks[EftTrack::Speed]);
        packColours();
        axisSizes();
        p.position += p.velocity * speed;
        // The fall per tick grows with age: gravity 1 and growth 0.1 take 1.5 off the height on
        // tick 5.
        p.position.y -= static_cast<float>(ageTicks) * p.gravityGrowth + p.gravity;
        // Holds no size or rotation. A facing quad still shows both, because DrawParticle reads
        // them from the particle itself.
        p.world = MatrixTranslation(p.position.x, p.position.y, p.position.z) * instance.world;
    } else {
        packColours();
        p.speed = Centred(eval(EftTrack::Speed), p.tracks[EftTrack::Speed]);
        axisSizes();
        const auto ranged = [&](int32_t track) {
            return p.tracks[track].minimum +
                   (p.tracks[track].maximum - p.tracks[track].minimum) * eval(track);
        };
        // Added to the rotation on every tick, so the track gives degrees per tick and not an
        // absolute angle.
        p.rotation +=
            Vec3{ranged(EftTrack::Spin), ranged(EftTrack::Spin + 1), ranged(EftTrack::Spin + 2)} *
            DEG;
        const Vec3 turn{ranged(EftTrack::Turn), ranged(EftTrack::Turn + 1),
                        ranged(EftTrack::Turn + 2)};
        // The turn also builds up: 3 degrees per tick have bent the path by 30 after ten ticks.
        if (turn.x != 0 || turn.y != 0 || turn.z != 0) {
            RotateVectorByAngles(&p.velocity, turn.x, turn.y, turn.z);
        }

        // The random test comes last, so a number is drawn only when the other conditions hold.
        // The mask is compared with the life left: a mask of 1 lets odd values through. A chance
        // of 30 passes for 0 to 29.
        if (p.turbulenceMask != 0 && p.turbulenceMode != -1 && (p.life & p.turbulenceMask) != 0 &&
            static_cast<int32_t>(Rand() % 100) < p.turbulenceChance) {
            const auto angle = [&](float lo, float hi, float clamp) {
                const float a = RandomInRange(lo, hi);
                // The limit is applied after the draw, and a limit of 0 means none.
                return clamp != 0 ? std::clamp(a, -std::fabs(clamp), std::fabs(clamp)) : a;
            };
            const float ax   = angle(p.turbulenceMin.x, p.turbulenceMax.x, p.turbulenceClamp.x);
            const float ay   = angle(p.turbulenceMin.y, p.turbulenceMax.y, p.turbulenceClamp.y);
            const float az   = angle(p.turbulenceMin.z, p.turbulenceMax.z, p.turbulenceClamp.z);
            p.turbulenceLast = {ax, ay, az};
            RotateVectorByAngles(&p.velocity, ax, ay, az);
            // Mode 1 strikes once: -1 switches turbulence off for the rest of this particle's
            // life, loop rounds included.
            if (p.turbulenceMode == 1) {
                p.turbulenceMode = -1;
            }
        }

        const float scale = p.followScaleFlag != 0 ? p.followScale : 1.0f;
        p.position += p.velocity * (p.speedRange * p.speed * scale);
        p.position.y -= (static_cast<float>(ageTicks) * p.gravityGrowth + p.gravity) * scale;

        // Scale, then rotation, then translation, so the particle is sized and turned around its
        // own centre.
        const Matrix local = MatrixScaling(p.size.x * p.axisSize.x, p.size.y * p.axisSize.y,
                                           p.size.z * p.axisSize.z) *
                             MatrixRotationYawPitchRoll(p.rotation.y, p.rotation.x, p.rotation.z) *
                             MatrixTranslation(p.position.x, p.position.y, p.position.z);
        // Homing takes precedence over following for the matrix: such a particle is placed by its
        // instance even if follow is set.
        if (p.follow == 0 || p.homing != 0) {
            p.world = local * instance.world;
        } else if (p.follow >= 1 && p.follow <= 3 && record.parent != nullptr) {
            const EffectRecord* const parent = LiveParent(record);
            if (parent == nullptr || parent->p.life == 0) {
                p.life        = 0;  // the followed parent is gone: so is this particle
                record.parent = nullptr;
                p.follow      = 0;
                return false;
            }
            // Taken over from the parent, so a scale set on one particle passes down a chain of
            // followers tick by tick.
            if (parent->p.followScaleFlag != 0) {
                p.followScaleFlag = parent->p.followScaleFlag;
                p.followScale     = parent->p.followScale;
            }
            const Matrix& pw = parent->p.world;
            // Mode 1 takes the parent's whole matrix and mode 2 only its position. Mode 3 takes
            // the parent's rotation and scale but the instance's position.
            if (p.follow == 1) {
                p.world = local * pw;
            } else if (p.follow == 2) {
                p.world = local * MatrixTranslation(pw.m[3][0], pw.m[3][1], pw.m[3][2]);
            } else {
                Matrix turn  = pw;
                turn.m[3][0] = instance.world.m[3][0];
                turn.m[3][1] = instance.world.m[3][1];
                turn.m[3][2] = instance.world.m[3][2];
                p.world      = local * turn;
            }
        } else {
            // Reached when follow is outside 0 to 3 or the particle has no parent; its position
            // then counts as a world position, without the instance's matrix.
            p.world = local;
        }

        // Runs after the matrix was built, so a homing change shows from the next tick on.
        if (p.homing != 0 && ageTicks >= p.homingStart) {
            // Zero stands for a default in both settings: every tick, and a chance of 100 percent.
            const int64_t interval = p.homingInterval != 0 ? p.homingInterval : 1;
            const int32_t chance   = p.homingChance != 0 ? p.homingChance : 100;
            if (p.life % interval == 0 && static_cast<int32_t>(Rand() % 100) < chance) {
                const EffectRecord* const parent = LiveParent(record);
                // Without a living parent the target is the origin.
                const Vec3                target = parent != nullptr ? parent->p.position : Vec3{};
                const Vec3                d      = Vec3Normalize(target - p.position);
                const float               speed  = Vec3Length(p.velocity);
                // Mode 1 turns the velocity straight to the target at unchanged speed. Mode 2
                // leaves the velocity alone and moves the position.
                if (p.homing == 1) {
                    p.velocity = d * speed;
                } else if (p.homing == 2) {
                    p.position += d * (speed * p.speed * p.speedRange * (1.0f + p.homingBoost));
                } else if (p.homing == 3 && p.totalLife != 0) {
                    // The pull grows with age: with 25 of 100 ticks left, f is 0.25, so a quarter
                    // of the old velocity is mixed with three quarters aimed at the target.
                    // Normalising afterwards restores the speed.
                    const float f = static_cast<float>(p.life) / static_cast<float>(p.totalLife);
                    p.velocity = Vec3Normalize(p.velocity * f + d * (speed * (1.0f - f))) * speed;
                }
            }
        }

        // Mesh animation and texture scroll.
        const int32_t frame = std::clamp(p.frame, 0, EFFECT_FRAMES - 1);
        float*        rect  = p.frameRect[frame];
        if ((p.flags & EftFlag::Mesh) != 0) {
            // A speed of 0 counts as 15, which advances the mesh clock by 0.25 per tick.
            p.meshTime += static_cast<float>(p.meshSpeed != 0 ? p.meshSpeed : 15) / 60.0f;
            if (p.meshTime < p.meshStart) {
                p.meshTime = p.meshStart;
            }
            if (p.meshTime >= p.meshEnd) {
                p.meshTime = p.meshLoops != 0 ? p.meshStart : p.meshEnd;
            }
            // DrawMesh uses only the first two values, as a texture offset, so only they move. For
            // quads and rings below, both edges shift together, which keeps the size of the
            // frame's rectangle.
            if (p.scrollU != 0 || p.scrollV != 0) {
                rect[0] += p.scrollU;
                rect[1] += p.scrollV;
            }
        } else {
            if (p.scrollU != 0) {
                rect[0] += p.scrollU, rect[2] += p.scrollU;
            }
            if (p.scrollV != 0) {
                rect[1] += p.scrollV, rect[3] += p.scrollV;
            }
        }
    }

    // Tested before the count goes up, so with 3 ticks per frame the first frame shows for three
    // ticks and the fourth tick moves on.
    if (p.frameTicks >= p.ticksPerFrame) {
        p.frameTicks = 0;
        ++p.frame;
        if (p.frame >= p.frameCount) {
            // Without looping the last frame stays; a frame count of 0 gives frame 0 instead of
            // -1.
            p.frame = p.framesLoop != 0 ? 0 : std::max(p.frameCount - 1, 0);
        }
        p.frame = std::clamp(p.frame, 0, EFFECT_FRAMES - 1);
    }
    ++p.frameTicks;

    if ((mode & (EftFlag::Curves | EftFlag::Lines)) != 0) {
        // Has to follow packColours, which would overwrite it. Only the top byte of colour 1 is
        // replaced; colour 2 keeps the particle's own alpha.
        if (p.inheritAlpha != 0) {
            if (const EffectRecord* const parent = LiveParent(record)) {
                p.colour1 = (p.colour1 & 0x00FFFFFFu) | (parent->p.colour1 & 0xFF000000u);
            }
        }
        // Comes after movement and colours, so children start from this tick's state of their
        // parent. While a follow scale is in force no children are spawned.
        if (p.followScaleFlag == 0) {
            SpawnChildren(record);
        }
    }
    // Has to come after SpawnChildren, whose tests need the life of this tick and not the value
    // restored for the next round.
    RestartLoop(record);
    return true;
}

void CEffectMgr::SpawnChildren(EffectRecord& record) {
    const EffectParticle&   p     = record.p;
    const int32_t           count = std::clamp(p.childCount, 0, EFFECT_CHILDREN);
    // Lists the template numbers of this template's children, and must hold at least as many
    // entries as childCount after clamping.
    const auto&             index = m_childIndex[record.number][record.templ];
    const EffectDefinition& def   = m_defs[record.number];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t         templ = index[i];
        const EffectParticle& c     = def.templates[templ];
        bool                  fire  = false;
        switch (static_cast<EftEvent>(c.event)) {
            case EftEvent::FirstTick:
                fire = p.life == p.totalLife - 1;
                break;
            case EftEvent::Death:
                // Children that follow are left out, because StepParticle ends a follower as soon
                // as its parent's life is 0.
                fire = p.life == 0 && c.follow == 0;
                break;
            case EftEvent::Age:
                // The age is cut to whole ticks, so 12.9 fires at age 12.
                fire = p.totalLife - p.life == TruncToInt(c.eventAge);
                break;
            case EftEvent::Period: {
                const int32_t period = TruncToInt(c.eventAge);
                // Fires on the first tick and then by the life left, not by age: with a life of
                // 100 and a period of 30 it fires at 99, 90, 60 and 30. Testing period > 0 first
                // avoids a remainder by zero.
                fire                 = p.life > 0 &&
                       (p.life == p.totalLife - 1 || (period > 0 && p.life % period == 0));
                break;
            }
        }
        if (fire) {
            SpawnParticles(record.instance, record.number, templ, 0, &record);
        }
    }
}

void CEffectMgr::RestartLoop(EffectRecord& record) {
    EffectParticle& p = record.p;
    // Acts at 1 and not at 0, so the next tick counts down from the full life instead of finding
    // the particle dead.
    if ((p.flags & EftFlag::Looping) == 0 || p.life != 1) {
        return;
    }
    // Each round draws again from the template's ranges, not from the values drawn last.
    const EffectParticle& source = *record.source;
    // The length drawn at the start is kept for all rounds. Position, velocity and rotation also
    // carry on from where they are, and the new random amounts are added to them.
    p.life                       = p.totalLife;
    p.speedRange                 = RandomFactor(source.speedRange);
    float*      rotation[3]      = {&p.rotation.x, &p.rotation.y, &p.rotation.z};
    const float ranges[3]        = {source.rotationRange.x, source.rotationRange.y,
                                    source.rotationRange.z};
    for (int i = 0; i < 3; ++i) {
        if (ranges[i] != 0.0f) {
            // Two draws per axis, where InitParticle uses one. With a range of 90, draws of 50 and
            // 20 give 45 - 18, a turn of 27 degrees.
            const float a = static_cast<float>(Rand() % 101) * ranges[i] * 0.01f;
            const float b = static_cast<float>(Rand() % 101) * ranges[i] * 0.01f;
            *rotation[i] += (a - b) * DEG;
        }
    }
    if (source.spread1 != 0 || source.spread2 != 0) {
        // Reads the template because p.spread1 already holds an angle from the last round, which
        // would be wrong as a range. The zero test again protects the division in RandomSpread.
        p.spread1 = source.spread1 != 0 ? RandomSpread(source.spread1) : 0;
        p.spread2 = source.spread2 != 0 ? RandomSpread(source.spread2) : 0;
        RotateVectorByAngles(&p.velocity, static_cast<float>(p.spread1),
                             static_cast<float>(p.spread2), 0);
    }
    if (source.offsetMax != 0.0f) {
        // Added to the present position, not to the starting point, so the offsets of successive
        // rounds add up.
        p.position += RandomOffset(source);
    }
}
