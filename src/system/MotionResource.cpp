/*
 * Loads keyframed bone motions and poses a hierarchy with them. The loader reads one track of keys
 * per bone entry, either whole matrices or separate rotations, scales and translations, and takes
 * the length from the file's last four bytes. Apply then runs through the tracks: FindKeyInterval
 * finds the two keys around the time, EvaluateTrack interpolates them, fades the result towards
 * the bone's latched values by the given weight and writes the bone's local matrix. A loaded
 * motion isn't changed by this, so its state per model lives in the hierarchy's bones.
 */
#include "system/MotionResource.h"

#include <cmath>
#include <cstring>

#include "system/HierarchyResource.h"

namespace {

// Reads a .mot image front to back; every read checks the bytes left first.
class CMotReader {
public:
    CMotReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t   Left() const { return m_size - m_offset; }
    // Reads and skips move on without a test of their own, so the loader has to cover their bytes
    // with this first. The 64-bit argument keeps a product such as count × 68 from wrapping.
    bool     Has(uint64_t bytes) const { return bytes <= Left(); }
    void     Skip(size_t bytes) { m_offset += bytes; }
    uint32_t U32() {
        uint32_t v;
        // Copied rather than cast, because the image need not be aligned for a 32-bit read.
        std::memcpy(&v, m_data + m_offset, 4);
        m_offset += 4;
        return v;
    }
    float F32() {
        float v;
        std::memcpy(&v, m_data + m_offset, 4);
        m_offset += 4;
        return v;
    }
    void Floats(float* out, size_t count) {
        std::memcpy(out, m_data + m_offset, count * 4);
        m_offset += count * 4;
    }

private:
    const uint8_t* m_data;
    size_t         m_size;
    size_t         m_offset = 0;
};

// The weight is the share of the latched value: from 10 towards a latched 20, weight 0.25 gives
// 12.5. At 0, with no fade left, the current value passes through unchanged.
Vec3 LerpTowards(Vec3 current, Vec3 latched, float weight) {
    return weight == 0.0f ? current : current + (latched - current) * weight;
}

Quat SlerpTowards(Quat current, Quat latched, float weight) {
    return weight == 0.0f ? current : QuatSlerp(current, latched, weight);
}

}  // namespace

// Halves the range until two neighbouring keys remain, and returns how far the time lies between
// them. Among keys at 0, 10, 20 and 30, time 12 narrows 0..3 to 1..3, then to 1..2, and gives 0.2.
// It needs at least one key and times in ascending order; a single key gives index 0 twice and
// fraction 0. A time past the last key counts as that key.
float FindKeyInterval(float time, const float* times, uint32_t count, uint32_t* lower,
                      uint32_t* upper) {
    uint32_t lo = 0, hi = 0;
    if (count > 1) {
        hi = count - 1;
        while (lo + 1 != hi) {
            const uint32_t middle = (lo + hi) / 2;
            if (time < times[middle]) {
                hi = middle;
            } else {
                lo = middle;
            }
        }
        hi = lo + 1;
    }
    *lower        = lo;
    *upper        = hi;
    const float t = time > times[hi] ? times[hi] : time;
    const float d = times[hi] - times[lo];
    // Keys at the same time, or the same key twice, would divide by zero; they give the lower key.
    return d <= 0.0f ? 0.0f : (t - times[lo]) / d;
}

bool CMotionResource::LoadFromMemory(const uint8_t* data, size_t     size, bool /*longNote*/,
                                     float /*stretch*/, std::string* error) {
    // Cleared before any check, so a failed load leaves an empty motion. The new tracks are built
    // apart and moved in only once all of them have been read.
    m_tracks.clear();
    m_length = 0.0f;
    if (size < MOT_HEADER_SIZE + 4) {
        *error =
            "a motion needs 20 bytes of header and length, the file has " + std::to_string(size);
        return false;
    }
    float length;
    std::memcpy(&length, data + size - 4, 4);
    if (!std::isfinite(length) || length < 0.0f) {
        *error = "the motion's length is " + std::to_string(length) + " frames";
        return false;
    }
    // The last four bytes are kept out of the reader, so no track can take the length for key
    // data.
    CMotReader reader(data, size - 4);
    reader.Skip(12);  // the signature, any value
    const uint32_t count = reader.U32();
    // Checked before the vector is made, so a wrong count can't ask for more tracks than the file
    // has room for.
    if (!reader.Has(uint64_t{count} * MOT_TRACK_HEADER_SIZE)) {
        *error = "the header promises " + std::to_string(count) + " tracks, the file has " +
                 std::to_string(size) + " bytes";
        return false;
    }
    std::vector<MotionTrack> tracks(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!reader.Has(MOT_TRACK_HEADER_SIZE)) {
            *error = "track " + std::to_string(i) + " starts past the end of the file";
            return false;
        }
        MotionTrack& track  = tracks[i];
        track.bone          = reader.U32();
        const uint32_t nMat = reader.U32(), nRot = reader.U32(), nScale = reader.U32(),
                       nTrans = reader.U32();
        // A matrix key is 16 floats and a time, 68 bytes; a rotation has four floats and a time, a
        // scale or translation three. So 2 rotations, 1 scale and 3 translations take 40 + 16 + 48
        // = 104 bytes. When there are matrix keys, the other counts are ignored and no bytes are
        // expected for them.
        const uint64_t bytes =
            nMat != 0 ? uint64_t{nMat} * 68
                      : uint64_t{nRot} * 20 + uint64_t{nScale} * 16 + uint64_t{nTrans} * 16;
        if (!reader.Has(bytes)) {
            *error = "track " + std::to_string(i) + " promises " + std::to_string(bytes) +
                     " bytes of keys, " + std::to_string(reader.Left()) + " are left";
            return false;
        }
        if (nMat != 0) {
            track.matrices.values.resize(nMat);
            track.matrices.times.resize(nMat);
            for (uint32_t k = 0; k < nMat; ++k) {
                reader.Floats(&track.matrices.values[k].m[0][0], 16);
                track.matrices.times[k] = reader.F32();
            }
            continue;
        }
        track.rotations.values.resize(nRot);
        track.rotations.times.resize(nRot);
        for (uint32_t k = 0; k < nRot; ++k) {
            Quat& q = track.rotations.values[k];
            q.x = reader.F32(), q.y = reader.F32(), q.z = reader.F32(), q.w = reader.F32();
            track.rotations.times[k] = reader.F32();
        }
        // The file holds all scales before the translations, so the order of this list matters.
        for (MotionKeys<Vec3>* keys : {&track.scales, &track.translations}) {
            const uint32_t n = keys == &track.scales ? nScale : nTrans;
            keys->values.resize(n);
            keys->times.resize(n);
            for (uint32_t k = 0; k < n; ++k) {
                Vec3& v = keys->values[k];
                v.x = reader.F32(), v.y = reader.F32(), v.z = reader.F32();
                keys->times[k] = reader.F32();
            }
        }
    }
    m_tracks = std::move(tracks);
    m_length = length;
    return true;
}

void CMotionResource::Apply(float time, float weight, CHierarchyResource& hierarchy,
                            MotionMirror mirror) const {
    // SetMotion asks for this mark before it latches a pose to fade from.
    hierarchy.SetAnimated();
    for (const MotionTrack& track : m_tracks) {
        // A motion may name bones this hierarchy lacks; their tracks are passed over and the rest
        // still play.
        if (track.bone < hierarchy.GetBoneCount()) {
            EvaluateTrack(track, time, weight, hierarchy, mirror);
        }
    }
}

void CMotionResource::EvaluateTrack(const MotionTrack& track, float time, float weight,
                                    CHierarchyResource& hierarchy, MotionMirror mirror) const {
    if (track.bone >= hierarchy.GetBoneCount()) {
        return;
    }
    HierarchyBone& bone  = hierarchy.GetBone(track.bone);
    uint32_t       lower = 0, upper = 0;
    if (track.matrices.Count() != 0) {
        const float f = FindKeyInterval(time, track.matrices.times.data(), track.matrices.Count(),
                                        &lower, &upper);
        // Matrices are not interpolated: the nearer key is taken, the lower one at exactly 0.5.
        // The fade, the base transform and the mirror don't touch such a track.
        bone.local    = track.matrices.values[f > 0.5f ? upper : lower];
        return;
    }

    bone.baseScale.result = LerpTowards(bone.baseScale.current, bone.baseScale.latched, weight);
    bone.baseRotation.result =
        SlerpTowards(bone.baseRotation.current, bone.baseRotation.latched, weight);
    bone.baseTranslation.result =
        LerpTowards(bone.baseTranslation.current, bone.baseTranslation.latched, weight);
    const Vec3 bs = bone.baseScale.result, bt = bone.baseTranslation.result;
    const Quat br             = bone.baseRotation.result;
    // Rotation w is not tested, as a unit quaternion with x, y and z at 0 is the identity for w =
    // 1 and w = -1 alike.
    const bool baseIsIdentity = bs.x == 1.0f && bs.y == 1.0f && bs.z == 1.0f && bt.x == 0.0f &&
                                bt.y == 0.0f && bt.z == 0.0f && br.x == 0.0f && br.y == 0.0f &&
                                br.z == 0.0f;

    // Scale, then rotation, then translation, each neutral when its keys are absent: one
    // transformation matrix serves all three.
    Vec3 keyScale{1, 1, 1}, keyTranslation;
    Quat keyRotation;
    if (track.scales.Count() != 0) {
        const float f =
            FindKeyInterval(time, track.scales.times.data(), track.scales.Count(), &lower, &upper);
        bone.keyScale.current = Vec3Lerp(track.scales.values[lower], track.scales.values[upper], f);
        bone.keyScale.result  = LerpTowards(bone.keyScale.current, bone.keyScale.latched, weight);
        keyScale              = bone.keyScale.result;
    }
    if (track.rotations.Count() != 0) {
        const float f = FindKeyInterval(time, track.rotations.times.data(), track.rotations.Count(),
                                        &lower, &upper);
        Quat        q = QuatSlerp(track.rotations.values[lower], track.rotations.values[upper], f);
        // Negating w alone turns the rotation the other way: (0, 0, 0.707, 0.707), 90° about z,
        // becomes 90° the opposite way. It happens before the value is stored, so the fade below
        // starts from the turned form.
        q.w           = -q.w;
        bone.keyRotation.current = q;
        bone.keyRotation.result =
            SlerpTowards(bone.keyRotation.current, bone.keyRotation.latched, weight);
        keyRotation = bone.keyRotation.result;
    }
    if (track.translations.Count() != 0) {
        const float f = FindKeyInterval(time, track.translations.times.data(),
                                        track.translations.Count(), &lower, &upper);
        bone.keyTranslation.current =
            Vec3Lerp(track.translations.values[lower], track.translations.values[upper], f);
        bone.keyTranslation.result =
            LerpTowards(bone.keyTranslation.current, bone.keyTranslation.latched, weight);
        keyTranslation = bone.keyTranslation.result;
    }
    const Matrix keyed = MatrixTransformation(keyScale, keyRotation, keyTranslation);
    // With row vectors the left matrix acts first, so the base transform applies before the keyed
    // one.
    bone.local         = baseIsIdentity ? keyed : MatrixTransformation(bs, br, bt) * keyed;

    // Written on each evaluation, in both cases, so turning the mirror off takes effect at the
    // next update. Left-right negates x alone.
    if (mirror == MotionMirror::LeftRight) {
        bone.mirror         = MatrixIdentity();
        bone.mirror.m[0][0] = -1.0f;
    } else {
        bone.mirror = MatrixIdentity();
    }
}
