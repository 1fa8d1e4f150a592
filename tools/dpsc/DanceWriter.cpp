/*
 * Turns a line-based text source into a dance sequence record, and such a record into the bytes of
 * a PAS file. ParsePasSource fills groups in source order and hangs each step on the group opened
 * last; EncodePas then walks the same tree, writing counts ahead of the items they count. The two
 * share nothing but the record, so a record filled in by hand encodes the same way. The version
 * decides which fields reach the output, not which ones the parser accepts.
 */
#include "DanceWriter.h"

#include <cstring>
#include <sstream>

namespace {

// Shifts the low byte out first, so the output is little-endian on any host: 0x01020304 becomes 04
// 03 02 01.
void PutU32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

void PutF32(std::string& out, float value) {
    // Copies the bit pattern rather than converting the number: 1.0f goes out as 0x3F800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    PutU32(out, bits);
}

// The field takes 260 bytes whatever the length of the name, which keeps the offsets of the fields
// after it fixed.
void PutName(std::string& out, const std::string& name) {
    std::string field = name.substr(0, 260);
    field.resize(260, '\0');
    out += field;
}

}  // namespace

// Each version adds to the end of a step and drops nothing, so a step takes 272, 292, 304 or 305
// bytes for versions 0 to 3. The order of the Put calls is the file layout.
std::string EncodePas(const PasRecord& sequence) {
    static const char* const kMagic[4] = {"PAS00000", "PAS00001", "PAS00002", "PAS00003"};
    // A record filled in by hand may hold a higher number; it is written as version 3, which also
    // keeps the index inside kMagic.
    const uint32_t           version   = sequence.version > 3 ? 3 : sequence.version;
    std::string              out(kMagic[version], 8);
    if (version >= 1) {
        PutU32(out, sequence.headerValue);
    }
    PutName(out, sequence.name);
    PutU32(out, static_cast<uint32_t>(sequence.groups.size()));
    for (const PasGroupRecord& group : sequence.groups) {
        PutU32(out, group.firstValue);
        PutU32(out, group.beatCount);
        PutU32(out, static_cast<uint32_t>(group.steps.size()));
        for (const PasStepRecord& step : group.steps) {
            PutName(out, step.motion);
            PutU32(out, step.startFrame);
            PutU32(out, step.endFrame);
            PutF32(out, step.duration);
            if (version >= 1) {
                PutF32(out, step.firstVector.x);
                PutF32(out, step.firstVector.y);
                PutF32(out, step.firstVector.z);
                PutU32(out, step.extraValue);
                PutU32(out, step.unused);
            }
            if (version >= 2) {
                PutF32(out, step.stepVector.x);
                PutF32(out, step.stepVector.y);
                PutF32(out, step.stepVector.z);
            }
            if (version >= 3) {
                out.push_back(static_cast<char>(step.playToEnd));
            }
        }
    }
    return out;
}

// Clears the record first. On failure it returns false with the line number in *error, and *out
// keeps what was read before the bad line.
bool ParsePasSource(std::string_view text, PasRecord* out, std::string* error) {
    *out = PasRecord{};
    std::istringstream lines{std::string(text)};
    std::string        line;
    int                number = 0;
    const auto         fail   = [&](const std::string& why) {
        *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string        word;
        if (!(words >> word)) {
            continue;
        }
        if (word == "version") {
            if (!(words >> out->version) || out->version > 3) {
                return fail("version is 0, 1, 2 or 3");
            }
        } else if (word == "header") {
            if (!(words >> out->headerValue)) {
                return fail("header needs a number");
            }
        } else if (word == "name") {
            // Takes the rest of the line, so a name may contain spaces; a '#' was already cut off
            // above.
            std::getline(words >> std::ws, out->name);
        } else if (word == "group") {
            PasGroupRecord group;
            if (!(words >> group.firstValue >> group.beatCount)) {
                return fail("expected \"group FIRST BEATS\"");
            }
            out->groups.push_back(group);
        } else if (word == "step") {
            if (out->groups.empty()) {
                return fail("a step before any group");
            }
            PasStepRecord step;
            if (!(words >> step.motion >> step.startFrame >> step.endFrame >> step.duration)) {
                return fail("expected \"step MOTION START END DURATION\"");
            }
            // Options may come in any order, and a repeated one overwrites the earlier values.
            // Their numbers are read straight into the fields, so word still holds the option's
            // name for the message below.
            while (words >> word) {
                bool ok = true;
                if (word == "first") {
                    ok = static_cast<bool>(words >> step.firstVector.x >> step.firstVector.y >>
                                           step.firstVector.z);
                } else if (word == "extra") {
                    ok = static_cast<bool>(words >> step.extraValue);
                } else if (word == "vec") {
                    ok = static_cast<bool>(words >> step.stepVector.x >> step.stepVector.y >>
                                           step.stepVector.z);
                } else if (word == "toend") {
                    step.playToEnd = 1;
                } else {
                    return fail("unknown step option " + word);
                }
                if (!ok) {
                    return fail("option " + word + " needs its numbers");
                }
            }
            out->groups.back().steps.push_back(step);
        } else {
            return fail("unknown statement " + word);
        }
    }
    return true;
}
