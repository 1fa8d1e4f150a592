#pragma once

// Writes the client's camera files: camera tracks (".cdt", versions 2, 3 and 4) and camera
// sets (a count and NUL-terminated entries), from records the tests fill in or from the small
// text sources the sample cameras are made of.
//
// Track source (one statement a line, '#' starts a comment; ups are always (0, 1, 0)):
//   version 2|3|4
//   duration MS                       the track's length in milliseconds
//   frames N                          frames of the eyes and targets that move
//   eye|target fixed X Y Z            one position for every frame
//   eye|target line X0 Y0 Z0 X1 Y1 Z1 evenly from the first point to the second
//   eye|target orbit CX CY CZ RADIUS HEIGHT FROM TO
//                                     around a centre, HEIGHT above it, from angle FROM to TO
//                                     (degrees, 0 looking along +z from behind: at -z)
// Set source: one entry a line, as the client reads it: FILE or FILE:NUMBER.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"

struct CameraTrackRecord {
    uint32_t          version     = 3;
    uint32_t          duration    = 0;
    bool              fixedEye    = false;  // version 2 always writes an eye per frame
    bool              fixedTarget = false;
    uint32_t          frameCount  = 0;
    std::vector<Vec3> eyes;     // 1 when fixed, else frameCount
    std::vector<Vec3> ups;      // 1 when both are fixed (versions 3 and 4), else frameCount
    std::vector<Vec3> targets;  // 1 when fixed, else frameCount
};

// The file as the client reads it; arrays shorter than the layout asks are padded with their
// last value (or zeros), longer ones are cut.
std::string EncodeCameraTrack(const CameraTrackRecord& track);
std::string EncodeCameraSet(const std::vector<std::string>& entries);

bool ParseCameraTrackSource(std::string_view text, CameraTrackRecord* track, std::string* error);
bool ParseCameraSetSource(std::string_view text, std::vector<std::string>* entries,
                          std::string* error);
