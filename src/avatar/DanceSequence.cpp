/*
 * Parses a choreography image into groups that own their steps, then ties the steps to motions in
 * a second pass. Load reads the whole file from the current pack and passes the bytes to
 * LoadFromMemory, which picks the record layout by the magic. Binding comes afterwards and writes
 * a library index into each step; until then the index is 0. Group pointers handed out stay valid
 * until the next load or the end of the sequence.
 */
#include "avatar/DanceSequence.h"

// The PAS reader and the binding of steps to the motion library. Offsets and sizes follow the
// file versions: the magic, a header value from PAS00001 on, the sequence's 260-byte name,
// then the groups with their step records.

#include <cstring>

#include "avatar/MotionLib.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

// Reads little-endian fields from a bounded image; every read checks what is left.
class CPasCursor {
public:
    explicit CPasCursor(std::span<const uint8_t> bytes) : m_bytes(bytes) {}

    size_t Left() const { return m_bytes.size() - m_at; }
    // All or nothing: when too few bytes are left, neither the output nor the position changes.
    bool   Bytes(void* out, size_t size) {
          if (Left() < size) {
              return false;
        }
          std::memcpy(out, m_bytes.data() + m_at, size);
          m_at += size;
          return true;
    }
    // Built byte by byte, so neither host byte order nor alignment matters: 04 01 00 00 gives 4 +
    // 256 = 260.
    bool U32(uint32_t* out) {
        uint8_t b[4];
        if (!Bytes(b, 4)) {
            return false;
        }
        *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        return true;
    }
    bool F32(float* out) {
        uint32_t bits = 0;
        if (!U32(&bits)) {
            return false;
        }
        // Copying the bits keeps the stored float exactly, without a cast that would break the
        // aliasing rules.
        std::memcpy(out, &bits, 4);
        return true;
    }
    bool V3(Vec3* out) { return F32(&out->x) && F32(&out->y) && F32(&out->z); }
    // A zero-padded name of 260 bytes; it may fill them all without a terminator.
    bool Name(std::string* out) {
        char raw[PAS_NAME_BYTES];
        if (!Bytes(raw, sizeof(raw))) {
            return false;
        }
        // The length is bounded because a full 260-byte name has no terminator to stop at.
        out->assign(raw, strnlen(raw, sizeof(raw)));
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
    size_t                   m_at = 0;
};

std::string TrimSpaces(const std::string& text) {
    // Only the space character counts, so tabs stay. For "  ab " start is 2 and the last letter is
    // at 3, giving length 2. Text of spaces alone becomes empty.
    const size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

}  // namespace

bool CDanceSequence::Load(const char* path) {
    m_groups.clear();
    CPackFile file;
    if (!file.Open(path)) {
        MRV_LOG_ERROR("dance sequence %s is missing: its dancers idle", path);
        return true;
    }
    std::vector<uint8_t> bytes(file.GetSize());
    // An empty file skips the read, passes the size check with 0 of 0 bytes and is then refused
    // for its missing magic.
    const uint32_t       read =
        bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
    file.Close();
    if (read != bytes.size()) {
        MRV_LOG_ERROR("dance sequence %s: expected %zu bytes, read %u", path, bytes.size(), read);
        return false;
    }
    return LoadFromMemory(bytes, path);
}

bool CDanceSequence::LoadFromMemory(std::span<const uint8_t> bytes, const char* name) {
    m_groups.clear();
    CPasCursor cursor(bytes);
    char       magic[8] = {};
    int32_t    version  = -1;
    if (cursor.Bytes(magic, sizeof(magic))) {
        for (int32_t v = 0; v < 4; ++v) {
            // Compares eight bytes, leaving out the terminator that each nine-byte table entry
            // carries.
            if (std::memcmp(magic, PAS_MAGIC[v], sizeof(magic)) == 0) {
                version = v;
            }
        }
    }
    if (version < 0) {
        MRV_LOG_ERROR("dance sequence %s: no PAS00000-PAS00003 magic", name);
        return false;
    }
    const auto fail = [&](const char* why, uint64_t expected, uint64_t found) {
        MRV_LOG_ERROR("dance sequence %s: %s (expected %llu bytes, %llu left)", name, why,
                      static_cast<unsigned long long>(expected),
                      static_cast<unsigned long long>(found));
        // Groups already parsed are dropped too, so a failed load never leaves half a dance
        // behind.
        m_groups.clear();
        return false;
    };
    std::string ignored;
    if (version >= 1 && !cursor.U32(&m_headerValue)) {
        return fail("ends in the header value", 4, cursor.Left());
    }
    uint32_t groupCount = 0;
    // The sequence name is read only to move the cursor past it.
    if (!cursor.Name(&ignored) || !cursor.U32(&groupCount)) {
        return fail("ends in the sequence name or group count", PAS_NAME_BYTES + 4, cursor.Left());
    }
    // The product is taken in 64 bits so that a huge count cannot wrap round and pass. Three
    // groups need at least 36 bytes; their steps are checked group by group below.
    if (uint64_t(groupCount) * PAS_GROUP_HEADER_SIZE > cursor.Left()) {
        return fail("promises more groups than it holds",
                    uint64_t(groupCount) * PAS_GROUP_HEADER_SIZE, cursor.Left());
    }
    // The size must match what the loop below reads: 260 + 3 * 4 = 272 for version 0, 20 more for
    // version 1 (292), 12 more for version 2 (304) and one more for version 3 (305).
    const size_t recordSize = PAS_STEP_RECORD_SIZE[version];
    m_groups.reserve(groupCount);
    for (uint32_t g = 0; g < groupCount; ++g) {
        auto group = std::make_unique<CDanceGroup>();
        if (!cursor.U32(&group->firstValue) || !cursor.U32(&group->beatCount) ||
            !cursor.U32(&group->stepCount)) {
            return fail("ends in a group header", PAS_GROUP_HEADER_SIZE, cursor.Left());
        }
        if (uint64_t(group->stepCount) * recordSize > cursor.Left()) {
            return fail("promises more steps than it holds",
                        uint64_t(group->stepCount) * recordSize, cursor.Left());
        }
        group->steps.reserve(group->stepCount);
        for (uint32_t s = 0; s < group->stepCount; ++s) {
            auto        step = std::make_unique<CDanceStep>();
            std::string raw;
            uint32_t    unused = 0;
            // The count check above covers the whole record.
            cursor.Name(&raw);
            step->motionName = TrimSpaces(raw);
            cursor.U32(&step->startFrame);
            cursor.U32(&step->endFrame);
            cursor.F32(&step->duration);
            if (version >= 1) {
                cursor.V3(&step->firstVector);
                cursor.U32(&step->extraValue);
                // Read for its four bytes alone; without it the following fields would shift.
                cursor.U32(&unused);
            }
            if (version >= 2) {
                cursor.V3(&step->stepVector);
            }
            if (version >= 3) {
                // Older versions keep playToEnd at 0, so their steps are cut short when the
                // group's time runs out.
                cursor.Bytes(&step->playToEnd, 1);
            }
            group->steps.push_back(std::move(step));
        }
        m_groups.push_back(std::move(group));
    }
    return true;
}

bool CDanceSequence::BindMotions() {
    if (g_pMotionLib == nullptr) {
        return true;
    }
    for (const auto& group : m_groups) {
        for (const auto& step : group->steps) {
            // The name's prefix decides the pack for each step, so it is chosen anew inside the
            // loop. The last choice stays selected on return, and the caller has to reset it.
            const bool kx = step->motionName.compare(0, 2, "w_") == 0 ||
                            step->motionName.compare(0, 2, "m_") == 0;
            SetCurrentPack(kx ? "Datas\\KXMotion.bin" : "Datas\\motion.bin");
            step->motionIndex = g_pMotionLib->AddDanceMotion(step->motionName.c_str());
        }
    }
    return true;
}

// Pets and babies differ only in the library method passed in. Unlike BindMotions this selects no
// pack, so the caller's choice stands.
void CDanceSequence::BindEach(int32_t (CMotionLib::*add)(const char*)) {
    if (g_pMotionLib == nullptr) {
        return;
    }
    for (const auto& group : m_groups) {
        for (const auto& step : group->steps) {
            step->motionIndex = (g_pMotionLib->*add)(step->motionName.c_str());
        }
    }
}

void CDanceSequence::BindPetMotions() {
    BindEach(&CMotionLib::AddPetMotion);
}

void CDanceSequence::BindBabyMotions() {
    BindEach(&CMotionLib::AddBabyMotion);
}

const CDanceGroup* CDanceSequence::GetGroup(uint32_t index) const {
    return index < m_groups.size() ? m_groups[index].get() : nullptr;
}

uint32_t CDanceSequence::GetGroupBeatCount(uint32_t index) const {
    return index < m_groups.size() ? m_groups[index]->beatCount : 0;
}

// Adds up the durations as stored, so steps of 1.5 and 2 seconds give 3.5. An unknown group lasts
// 0.
float CDanceSequence::GetGroupDuration(uint32_t index) const {
    if (index >= m_groups.size()) {
        return 0.0f;
    }
    float total = 0.0f;
    for (const auto& step : m_groups[index]->steps) {
        total += step->duration;
    }
    return total;
}
