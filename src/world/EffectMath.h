#pragma once

// The geometry and curve helpers of the particle simulation: track curves in editor units and
// rotations about a direction's own basis.

#include "platform/MrvMath.h"
#include "world/EffectTypes.h"

// The track's value at age t (0..1): the segment of consecutive points that holds t, 0 when
// none does (also at t = 1 when the last point lies at the end) or with fewer than two points.
float EvalTrackCurve(const EffectTrack& track, float t);
// The straight line between the values of the first two points.
float EvalTrackLine(const EffectTrack& track, float t);

// Normalises the direction in place and gives two axes across it.
void MakeBasis(Vec3* direction, Vec3* axis1, Vec3* axis2);
// Rotation about axis3 by c, then about axis1 by a, then about axis2 by b (degrees).
Matrix MakeAngleRotation(float a, float b, float c, Vec3 axis1, Vec3 axis2, Vec3 axis3);
// Turns v about its own basis by a, b and c degrees; a zero vector stays as it is.
void RotateVectorByAngles(Vec3* v, float a, float b, float c);

// A float from a file or a curve as whole ticks or a colour byte, without undefined behaviour
// for values no integer holds.
int32_t TruncToInt(float value);
