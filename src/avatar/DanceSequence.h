#pragma once

// Dance sequences: the choreography a dancer performs during a song, read from the PAS files
// (".dps") of the dance packs. A sequence is a list of groups, a group a run of steps, a step one
// motion played over a frame range in a given time. Binding puts each step's motion into the
// motion library's dance lists and keeps its index there.
//
// The reader checks every count against the bytes left before it allocates or reads; a damaged
// file fails the load and leaves the sequence empty.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/MrvMath.h"

class CMotionLib;

struct CDanceStep {
    std::string motionName;       // trimmed of spaces at both ends
    int32_t     motionIndex = 0;  // into the library's dance lists once bound
    int32_t     spare       = 0;
    uint32_t    startFrame  = 0;
    uint32_t    endFrame    = 0;
    float       duration    = 0.0f;  // seconds, the unit of the group times the dancer gets
    Vec3        firstVector{};
    uint32_t    extraValue = 0;
    Vec3        stepVector{};  // taken over by the dancer when the step starts
    uint8_t     playToEnd = 0;
};

struct CDanceGroup {
    std::string                              name;  // the files carry none
    uint32_t                                 firstValue = 0;
    uint32_t                                 beatCount  = 0;
    uint32_t                                 stepCount  = 0;
    std::vector<std::unique_ptr<CDanceStep>> steps;
};

// The four file versions; later ones add fields at the end of each step record.
enum class PasVersion : uint8_t { Pas0, Pas1, Pas2, Pas3 };
constexpr size_t PAS_NAME_BYTES          = 260;
constexpr size_t PAS_STEP_RECORD_SIZE[4] = {272, 292, 304, 305};
constexpr char   PAS_MAGIC[4][9]         = {"PAS00000", "PAS00001", "PAS00002", "PAS00003"};
constexpr size_t PAS_GROUP_HEADER_SIZE   = 12;

class CDanceSequence {
public:
    CDanceSequence() = default;

    // Against the calling thread's current pack. A missing file is true with no groups (the
    // dancers then idle), logged; a damaged one false with no groups, logged.
    bool Load(const char* path);
    bool LoadFromMemory(std::span<const uint8_t> bytes, const char* name);

    bool BindMotions();  // avatar dance motions, from the KX or the plain motion pack
    void BindPetMotions();
    void BindBabyMotions();

    uint32_t           GetGroupCount() const { return static_cast<uint32_t>(m_groups.size()); }
    const CDanceGroup* GetGroup(uint32_t index) const;
    uint32_t           GetGroupBeatCount(uint32_t index) const;
    float              GetGroupDuration(uint32_t index) const;
    uint32_t           GetHeaderValue() const { return m_headerValue; }

private:
    void BindEach(int32_t (CMotionLib::*add)(const char*));

    uint32_t                                  m_headerValue = 0;
    std::vector<std::unique_ptr<CDanceGroup>> m_groups;
};
