/*
 * Turns skeleton and motion text into records, and packs skeletons, motions and meshes into binary
 * model files. The parsers fill a SkeletonSource or MotionSource, BuildHrcBones links the bones
 * into child and sibling chains, and the encoders write finished records through one byte writer
 * that grows a string. The skeleton comes first: motions find their bones by name in it, and a
 * bone's position in its list is its number in the files. The encoders do not check their records,
 * so counts, order and sizes have to be right beforehand.
 */
#include "ModelWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "SourceText.h"

namespace {

// Eleven characters and a closing zero, written whole at the start of each file kind.
constexpr char SIGNATURE[12] = {'M', 'R', 'V', '3', 'D', ' ', 'm', 'o', 'd', 'e', 'l', 0};

// Appends values as they lie in memory, in the machine's byte order and with no padding, so the
// order of the calls is the file layout.
class CByteWriter {
public:
    void Bytes(const void* data, size_t size) {
        m_out.append(static_cast<const char*>(data), size);
    }
    void U32(uint32_t v) { Bytes(&v, 4); }
    void U16(uint16_t v) { Bytes(&v, 2); }
    void F32(float v) { Bytes(&v, 4); }
    void V3(Vec3 v) { F32(v.x), F32(v.y), F32(v.z); }
    void M44(const Matrix& m) { Bytes(m.m, 64); }
    void Zeros(size_t n) { m_out.append(n, '\0'); }
    // A NUL-terminated text in a field of `size` bytes, cut to fit.
    void Text(std::string_view text, size_t size) {
        // Holding back one byte guarantees a closing NUL. In a field of 28, "Hip" becomes 3 bytes
        // and 25 zeros, and a longer name is cut at 27. The size must be at least 1.
        const size_t n = std::min(text.size(), size - 1);
        m_out.append(text.data(), n);
        Zeros(size - n);
    }
    // Moves the bytes out, so it belongs at the end of an encoder.
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

}  // namespace

// --- encoders ---------------------------------------------------------------------------------

std::string EncodeHrc(const std::vector<HrcBoneRecord>& bones) {
    CByteWriter w;
    w.Bytes(SIGNATURE, 12);
    w.U32(static_cast<uint32_t>(bones.size()));
    // Each bone takes 112 bytes: 64 of matrix, two links of 4, 12 zeros and the 28-byte name.
    for (const HrcBoneRecord& bone : bones) {
        w.M44(bone.local);
        w.U32(bone.firstChild);
        w.U32(bone.nextSibling);
        w.Zeros(12);
        w.Text(bone.name, 28);
    }
    return w.Take();
}

std::string EncodeMot(const std::vector<MotTrackRecord>& tracks, float length) {
    CByteWriter w;
    w.Bytes(SIGNATURE, 12);
    w.U32(static_cast<uint32_t>(tracks.size()));
    for (const MotTrackRecord& track : tracks) {
        // The bone number and all four key counts come before any key, and the channels below
        // follow in the order of their counts.
        w.U32(track.bone);
        w.U32(static_cast<uint32_t>(track.matrices.size()));
        w.U32(static_cast<uint32_t>(track.rotations.size()));
        w.U32(static_cast<uint32_t>(track.scales.size()));
        w.U32(static_cast<uint32_t>(track.translations.size()));
        if (!track.matrices.empty()) {
            for (const auto& key : track.matrices) {
                w.M44(key.value);
                // Time follows the value in each kind of key, so a matrix key is 68 bytes, a
                // rotation 20 and a scale or translation 16.
                w.F32(key.time);
            }
            continue;
        }
        for (const auto& key : track.rotations) {
            // The reader negates w back.
            w.F32(key.value.x), w.F32(key.value.y), w.F32(key.value.z), w.F32(-key.value.w);
            w.F32(key.time);
        }
        for (const auto* keys : {&track.scales, &track.translations}) {
            for (const auto& key : *keys) {
                w.V3(key.value);
                w.F32(key.time);
            }
        }
    }
    w.F32(length);
    return w.Take();
}

std::string EncodeMsh(const std::vector<MshSubsetRecord>& subsets) {
    CByteWriter w;
    w.Bytes(SIGNATURE, 12);
    w.U32(static_cast<uint32_t>(subsets.size()));
    for (const MshSubsetRecord& s : subsets) {
        w.U32(s.fvf);
        const uint32_t indexSize = s.index32 ? 4 : 2;
        // A size in bytes and not a count: six indices give 12 with 16-bit indices and 24 with
        // 32-bit ones. This size, the code after it and the width written in the loop all follow
        // index32 and must agree.
        w.U32(static_cast<uint32_t>(s.indices.size()) * indexSize);
        w.U32(s.index32 ? 102 : 101);
        for (const uint32_t index : s.indices) {
            if (s.index32) {
                w.U32(index);
            } else {
                w.U16(static_cast<uint16_t>(index));
            }
        }
        // The vertex data is also given in bytes; the number of vertices follows only from
        // dividing by the stride.
        w.U32(static_cast<uint32_t>(s.vertices.size()));
        w.U32(s.stride);
        w.Bytes(s.vertices.data(), s.vertices.size());
        w.V3(s.boxMin);
        w.V3(s.boxMax);
        w.U32(static_cast<uint32_t>(s.materials.size()));
        for (const MshMaterialRecord& m : s.materials) {
            for (const ColorValue& c : {m.material.diffuse, m.material.ambient, m.material.specular,
                                        m.material.emissive}) {
                w.F32(c.r), w.F32(c.g), w.F32(c.b), w.F32(c.a);
            }
            w.F32(m.material.power);
            w.Text(m.texture, 336);
            w.U32(m.flags);
        }
        w.U32(static_cast<uint32_t>(s.kind));
        w.U32(s.blendWeights);
        // The palettes are stored as a table with rows of equal length, so the longest one sets
        // the width for all parts.
        size_t paletteLength = 0;
        for (const MshPartRecord& part : s.parts) {
            paletteLength = std::max(paletteLength, part.palette.size());
        }
        // The byte size of the part records and palettes together, where 24 is the six numbers of
        // a record. Two parts with palettes of 2 and 3 bones take 2 * (24 + 12) = 72 bytes.
        w.U32(static_cast<uint32_t>(s.parts.size() * (24 + paletteLength * 4)));
        w.U32(static_cast<uint32_t>(s.parts.size()));
        for (const MshPartRecord& part : s.parts) {
            w.U32(part.material), w.U32(part.firstTriangle), w.U32(part.triangleCount);
            w.U32(part.lowestVertex), w.U32(part.vertexCount), w.U32(0);
        }
        // The palettes come after all the part records, not between them, and short rows are
        // filled up with 0xFFFFFFFF.
        for (const MshPartRecord& part : s.parts) {
            for (size_t i = 0; i < paletteLength; ++i) {
                w.U32(i < part.palette.size() ? part.palette[i] : 0xFFFFFFFFu);
            }
        }
        // These points are not counted in the byte size written above.
        if (s.kind != MeshKind::Skinned) {
            for (const MshPartRecord& part : s.parts) {
                w.V3(part.reference);
            }
        }
        if (s.kind == MeshKind::Skinned) {
            // Both counts stand before the matrices, though the bone table itself comes after
            // them.
            w.U32(static_cast<uint32_t>(s.boneTable.size()));
            w.U32(static_cast<uint32_t>(s.offsets.size()));
            for (const Matrix& m : s.offsets) {
                w.M44(m);
            }
            for (const uint32_t entry : s.boneTable) {
                w.U32(entry);
            }
        } else if (s.kind == MeshKind::Octree) {
            w.U32(0);
            w.U32(static_cast<uint32_t>(s.triangleRefs.size()));
            for (const uint16_t ref : s.triangleRefs) {
                w.U16(ref);
            }
            w.U32(static_cast<uint32_t>(s.nodes.size()));
            for (const MeshOctreeNode& node : s.nodes) {
                w.V3(node.boxMin);
                w.V3(node.boxMax);
                for (const uint32_t child : node.children) {
                    w.U32(child);
                }
                w.U32(node.firstEntry);
                w.U32(node.entryCount);
            }
        } else {
            w.U32(0);
        }
    }
    return w.Take();
}

// --- skeletons --------------------------------------------------------------------------------

int32_t SkeletonSource::Find(std::string_view name) const {
    // The position found is the bone's number; -1 means that no bone has the name.
    for (size_t i = 0; i < bones.size(); ++i) {
        if (bones[i].name == name) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Adds the offsets from the bone up to the root, which is enough because bones are not turned at
// rest. A child at (0, 0.5, 0) under a root at (0, 1, 0) rests at (0, 1.5, 0).
Vec3 SkeletonSource::RestPosition(uint32_t bone) const {
    Vec3 position;
    for (int32_t b = static_cast<int32_t>(bone); b >= 0; b = bones[static_cast<size_t>(b)].parent) {
        position += bones[static_cast<size_t>(b)].offset;
    }
    return position;
}

bool ParseSkeletonSource(std::string_view text, SkeletonSource* skeleton, std::string* error) {
    skeleton->bones.clear();
    const bool ok = ForEachSourceStatement(text, error, [&](const auto& words, std::string* why) {
        if (words[0] != "bone" || words.size() != 6) {
            *why = "expected: bone NAME PARENT X Y Z";
            return false;
        }
        SkeletonSource::Bone bone;
        bone.name = words[1];
        // 27 bytes and the NUL fill the name field that EncodeHrc writes, so an accepted name is
        // not cut there.
        if (bone.name.size() > 27 || skeleton->Find(bone.name) >= 0) {
            *why = "bone name '" + bone.name + "' is longer than 27 bytes or used twice";
            return false;
        }
        // A parent must already be listed, so its number is lower than its child's. This rules out
        // cycles, and with "-" allowed only for the first bone there is a single tree with its
        // root at 0.
        if (words[2] != "-") {
            bone.parent = skeleton->Find(words[2]);
            if (bone.parent < 0) {
                *why = "parent '" + words[2] + "' is not a bone above";
                return false;
            }
        } else if (!skeleton->bones.empty()) {
            *why = "only the first bone is the root";
            return false;
        }
        float xyz[3];
        if (!SourceFloats(words, 3, 3, xyz, why)) {
            return false;
        }
        bone.offset = {xyz[0], xyz[1], xyz[2]};
        skeleton->bones.push_back(bone);
        return true;
    });
    if (ok && skeleton->bones.empty()) {
        *error = "a skeleton needs a bone";
        return false;
    }
    return ok;
}

// Turns parent numbers into a first child and a chain of siblings, in source order. If bones 1 and
// 3 hang under bone 0, bone 0 gets firstChild 1 and bone 1 gets nextSibling 3.
std::vector<HrcBoneRecord> BuildHrcBones(const SkeletonSource& skeleton) {
    std::vector<HrcBoneRecord> bones(skeleton.bones.size());
    // Zero means no child yet. It cannot be mistaken for a real child, because bone 0 is the root.
    std::vector<uint32_t>      lastChild(skeleton.bones.size(), 0);
    for (size_t b = 0; b < skeleton.bones.size(); ++b) {
        const SkeletonSource::Bone& source = skeleton.bones[b];
        bones[b].name                      = source.name;
        bones[b].local = MatrixTranslation(source.offset.x, source.offset.y, source.offset.z);
        if (source.parent < 0) {
            continue;
        }
        const auto parent = static_cast<size_t>(source.parent);
        if (lastChild[parent] == 0) {
            bones[parent].firstChild = static_cast<uint32_t>(b);
        } else {
            bones[lastChild[parent]].nextSibling = static_cast<uint32_t>(b);
        }
        lastChild[parent] = static_cast<uint32_t>(b);
    }
    return bones;
}

// --- motions ----------------------------------------------------------------------------------

bool ParseMotionSource(std::string_view text, const SkeletonSource& skeleton, MotionSource* motion,
                       std::string* error) {
    // Statements may come in any bone or time order: keys are gathered per bone here, then sorted
    // and handed over after the last one. Without a length statement the length stays 0.
    motion->length = 0;
    motion->tracks.clear();
    // Sorted by bone number, so the tracks come out in skeleton order whatever order the source
    // uses.
    std::map<int32_t, MotTrackRecord> tracks;
    // Marks bones with a move statement; the others may need a rest translation at the end.
    std::map<int32_t, bool>           moved;
    const bool ok = ForEachSourceStatement(text, error, [&](const auto& words, std::string* why) {
        if (words[0] == "length") {
            return SourceFloats(words, 1, 1, &motion->length, why);
        }
        if (words[0] != "rot" && words[0] != "move" && words[0] != "matrix") {
            *why = "unknown statement '" + words[0] + "'";
            return false;
        }
        const int32_t bone = words.size() > 1 ? skeleton.Find(words[1]) : -1;
        if (bone < 0) {
            *why = words[0] + " names no bone of the skeleton";
            return false;
        }
        MotTrackRecord& track = tracks[bone];
        track.bone            = static_cast<uint32_t>(bone);
        // Room for the longest statement, a matrix with its time and 16 values. The time is at
        // v[0] in all three kinds.
        float v[17];
        if (words[0] == "matrix") {
            if (!SourceFloats(words, 2, 17, v, why)) {
                return false;
            }
            TimedKey<Matrix> key;
            std::memcpy(key.value.m, v + 1, 64);
            key.time = v[0];
            track.matrices.push_back(key);
            return true;
        }
        if (!SourceFloats(words, 2, 4, v, why)) {
            return false;
        }
        if (words[0] == "rot") {
            // The source gives X, Y, Z, but the function takes yaw, pitch, roll, which are Y, X,
            // Z. So "rot NAME 0.5 10 20 30" makes a key at 0.5 with yaw 20, pitch 10 and roll 30.
            track.rotations.push_back(
                {QuatRotationYawPitchRoll(ToRadian(v[2]), ToRadian(v[1]), ToRadian(v[3])), v[0]});
        } else {
            const Vec3 rest = skeleton.bones[static_cast<size_t>(bone)].offset;
            // A move is relative to the rest offset: with rest (0, 1, 0), a move of 0 0.2 0 stores
            // (0, 1.2, 0).
            track.translations.push_back({rest + Vec3{v[1], v[2], v[3]}, v[0]});
            moved[bone] = true;
        }
        return true;
    });
    if (!ok) {
        return false;
    }
    for (auto& [bone, track] : tracks) {
        // Channel tracks replace the whole local matrix, so a bone that only turns keeps its
        // rest offset as its one translation key.
        const auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
        // A stable sort keeps keys with equal times in source order.
        std::stable_sort(track.rotations.begin(), track.rotations.end(), byTime);
        std::stable_sort(track.translations.begin(), track.translations.end(), byTime);
        std::stable_sort(track.matrices.begin(), track.matrices.end(), byTime);
        // A matrix key already holds the position, so a track with matrices needs no translation
        // added.
        if (track.matrices.empty() && !moved[bone]) {
            track.translations.push_back({skeleton.bones[static_cast<size_t>(bone)].offset, 0});
        }
        motion->tracks.push_back(std::move(track));
    }
    return true;
}
