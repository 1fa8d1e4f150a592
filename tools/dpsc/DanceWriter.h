#pragma once

// Writes dance sequences (PAS files, ".dps") in any of the four versions, from records the
// tests fill in or from the small text sources the sample sequences are made of.
//
// Source (one statement a line, '#' starts a comment):
//   version 0|1|2|3                   PAS00000 ... PAS00003
//   header N                          the header value (written from version 1 on)
//   name TEXT                         the sequence's name
//   group FIRST BEATS                 starts a group
//   step MOTION START END DURATION [first X Y Z] [extra N] [vec X Y Z] [toend]
//                                     a step of the group, DURATION in seconds (the dancer
//                                     plays END - START frames over it); the options a
//                                     version lacks are not written

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MrvMath.h"

struct PasStepRecord {
    std::string motion;  // written into 260 bytes, cut there, zero-padded when shorter
    uint32_t    startFrame = 0;
    uint32_t    endFrame   = 0;
    float       duration   = 0.0f;
    Vec3        firstVector{};
    uint32_t    extraValue = 0;
    uint32_t    unused     = 0;
    Vec3        stepVector{};
    uint8_t     playToEnd = 0;
};

struct PasGroupRecord {
    uint32_t                   firstValue = 0;
    uint32_t                   beatCount  = 0;
    std::vector<PasStepRecord> steps;
};

struct PasRecord {
    uint32_t                    version     = 3;
    uint32_t                    headerValue = 0;
    std::string                 name;
    std::vector<PasGroupRecord> groups;
};

std::string EncodePas(const PasRecord& sequence);
bool        ParsePasSource(std::string_view text, PasRecord* out, std::string* error);
