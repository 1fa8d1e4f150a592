/*
 * Turns a mesh file image into a list of subsets, testing sizes against the bytes left before
 * memory is taken for them. One cursor runs through the data in file order with no offsets to jump
 * by, so a field has to be read even when its value is not needed. ReadSubset takes indices and
 * vertices first, then materials, parts and the data of the subset's kind; a long note is
 * stretched on the way, before the range checks. The first failure leaves a message in the
 * caller's string, and false travels up to ReadMeshFile.
 */
#include "system/MeshReader.h"

#include <cmath>
#include <cstring>

namespace {

// A cursor over the image; a read past the end fails with what was being read.
class CMshCursor {
public:
    CMshCursor(const uint8_t* data, size_t size, std::string* error)
        : m_data(data), m_size(size), m_error(error) {}

    // Reads ask here before they advance, which keeps m_offset at or below m_size, so the
    // subtraction cannot wrap. The count is 64-bit so that callers can pass the product of a
    // 32-bit count and a record size uncut.
    bool Need(uint64_t bytes, const std::string& what) {
        if (bytes <= m_size - m_offset) {
            return true;
        }
        *m_error = what + " needs " + std::to_string(bytes) + " bytes at offset " +
                   std::to_string(m_offset) + ", the file has " +
                   std::to_string(m_size - m_offset) + " left";
        return false;
    }
    bool U32(uint32_t* v, const char* what) {
        if (!Need(4, what)) {
            return false;
        }
        std::memcpy(v, m_data + m_offset, 4);
        m_offset += 4;
        return true;
    }
    bool Bytes(void* out, size_t bytes, const std::string& what) {
        if (!Need(bytes, what)) {
            return false;
        }
        // An empty vector may hand in a null pointer, which memcpy does not allow even for zero
        // bytes.
        if (bytes != 0) {
            std::memcpy(out, m_data + m_offset, bytes);
        }
        m_offset += bytes;
        return true;
    }
    bool Vec(Vec3* v, const char* what) { return Bytes(v, 12, what); }

private:
    const uint8_t* m_data;
    size_t         m_size;
    size_t         m_offset = 0;
    std::string*   m_error;
};

bool Fail(std::string* error, const std::string& why) {
    *error = why;
    return false;
}

// Stretches a note mesh of 7 vertices and 9 indices along z for a hold note.
bool StretchLongNote(MeshSubsetImage& s, float stretch, std::string* error) {
    if (!std::isfinite(stretch) || stretch < 0.0f) {
        return Fail(error, "a long-note stretch of " + std::to_string(stretch));
    }
    const double n = std::floor(static_cast<double>(stretch) * 0.2);
    // One row of two vertices is added per 5 units, so a stretch of 12 gives n = 2. Vertices 0 to
    // 6 are there already and the highest new number is 2n + 6, here 10, which must fit a 16-bit
    // index.
    if (2 * n + 6 > 65535) {
        return Fail(
            error, "a long-note stretch of " + std::to_string(stretch) + " runs past vertex 65535");
    }
    // The 18 bytes are 9 indices of 2 bytes. Further down z is written at byte 8 and the texture
    // coordinate into the last 4 bytes, so a stride under 16 would make them overlap.
    if (s.VertexCount() != 7 || s.indices.size() != 18 || s.index32 || s.stride < 16 ||
        s.vertices.size() != 7 * size_t{s.stride}) {
        return Fail(error,
                    "a long note needs subsets of 7 vertices and 9 16-bit indices, this "
                    "one has " +
                        std::to_string(s.VertexCount()) + " and " + std::to_string(s.IndexCount()));
    }
    const auto count = static_cast<uint32_t>(n);
    for (uint32_t k = 1; k <= count; ++k) {
        // Two triangles join a row to the one before it: for k = 1 they are 6, 5, 7 and 7, 8, 6,
        // linking the old end row of 5 and 6 to the new vertices 7 and 8.
        for (const uint32_t i :
             {2 * k + 4, 2 * k + 3, 2 * k + 5, 2 * k + 5, 2 * k + 6, 2 * k + 4}) {
            const auto index = static_cast<uint16_t>(i);
            s.indices.insert(s.indices.end(), reinterpret_cast<const uint8_t*>(&index),
                             reinterpret_cast<const uint8_t*>(&index) + 2);
        }
    }
    const size_t stride = s.stride;
    for (uint32_t j = 0; j < 2 * count; ++j) {
        const size_t source = (j % 2 == 0 ? 5 : 6) * stride;
        s.vertices.insert(s.vertices.end(), s.vertices.begin() + static_cast<ptrdiff_t>(source),
                          s.vertices.begin() + static_cast<ptrdiff_t>(source + stride));
    }
    // Starts at 5 because the old end row is placed anew too. The integer division gives both
    // vertices of a row the same z: 5 and 6 get 5, 7 and 8 get 10, and so on up to 5n + 5. The
    // texture coordinate falls by about 0.16 per row.
    for (uint32_t v = 5; v <= 2 * count + 6; ++v) {
        uint8_t* const vertex = s.vertices.data() + v * stride;
        const float    z      = static_cast<float>((v + 1) / 2) * 5.0f - 10.0f;
        const float    tv     = 1.0f - z * 0.03205128f;
        std::memcpy(vertex + 8, &z, 4);
        std::memcpy(vertex + stride - 4, &tv, 4);
    }
    return true;
}

bool ReadSubset(CMshCursor& in, const MeshReadOptions& options, uint32_t number, MeshSubsetImage& s,
                std::string* error) {
    const std::string at         = "subset " + std::to_string(number) + ": ";
    uint32_t          indexBytes = 0, indexFormat = 0, vertexBytes = 0;
    if (!in.U32(&s.fvf, "the vertex format") || !in.U32(&indexBytes, "the index size") ||
        !in.U32(&indexFormat, "the index format")) {
        return false;
    }
    s.index32                = indexFormat != MSH_INDEX16;
    const uint32_t indexSize = s.index32 ? 4 : 2;
    if (indexBytes % indexSize != 0) {
        return Fail(error, at + std::to_string(indexBytes) + " index bytes are not whole indices");
    }
    // Asked before the resize, so that a huge size in a short file gives an error and not a huge
    // allocation.
    if (!in.Need(indexBytes, at + "the indices")) {
        return false;
    }
    s.indices.resize(indexBytes);
    if (!in.Bytes(s.indices.data(), indexBytes, at + "the indices") ||
        !in.U32(&vertexBytes, "the vertex size") || !in.U32(&s.stride, "the stride")) {
        return false;
    }
    const uint32_t formatSize = FvfVertexSize(s.fvf);
    // 12 bytes hold the three floats of the position; a stride larger than the format needs is
    // accepted up to 4096.
    if (s.stride < 12 || s.stride < formatSize || s.stride > 4096) {
        return Fail(error, at + "a stride of " + std::to_string(s.stride) +
                               " bytes for a vertex format of " + std::to_string(formatSize));
    }
    if (!in.Need(vertexBytes, at + "the vertices")) {
        return false;
    }
    s.vertices.resize(vertexBytes);
    if (!in.Bytes(s.vertices.data(), vertexBytes, at + "the vertices")) {
        return false;
    }
    // Has to come before the index check and the counts below, which must see the added indices
    // and vertices.
    if (options.longNote && !StretchLongNote(s, options.stretch, error)) {
        return false;
    }
    const uint32_t vertexCount = s.VertexCount();
    for (uint32_t i = 0; i < s.IndexCount(); ++i) {
        if (s.Index(i) >= vertexCount) {
            return Fail(error, at + "index " + std::to_string(i) + " names vertex " +
                                   std::to_string(s.Index(i)) + " of " +
                                   std::to_string(vertexCount));
        }
    }
    uint32_t materialCount = 0;
    if (!in.Vec(&s.boxMin, "the box") || !in.Vec(&s.boxMax, "the box") ||
        !in.U32(&materialCount, "the material count") ||
        !in.Need(uint64_t{materialCount} * MSH_MATERIAL_SIZE,
                 at + std::to_string(materialCount) + " materials")) {
        return false;
    }
    s.materials.resize(materialCount);
    for (MeshMaterialImage& m : s.materials) {
        // The Need above covered all the records, so the results of these reads are not tested. A
        // record is 68 + 336 + 4 = 408 bytes: 17 floats, the name field and the flags.
        float colours[17];
        char  name[336];
        in.Bytes(colours, 68, "a material");
        in.Bytes(name, 336, "a material");
        in.U32(&m.flags, "a material");
        ColorValue* const targets[4] = {&m.material.diffuse, &m.material.ambient,
                                        &m.material.specular, &m.material.emissive};
        // Four floats per colour, in the order of the targets: c = 2 takes numbers 8 to 11 for
        // specular. Number 16, after the last colour, is the power.
        for (int c = 0; c < 4; ++c) {
            *targets[c] = {colours[c * 4], colours[c * 4 + 1], colours[c * 4 + 2],
                           colours[c * 4 + 3]};
        }
        m.material.power    = colours[16];
        // The name field may be full with no NUL in it, so the length is capped at the field.
        const size_t length = strnlen(name, sizeof(name));
        if (length >= MSH_TEXTURE_NAME_SIZE) {
            return Fail(error, at + "a texture name longer than " +
                                   std::to_string(MSH_TEXTURE_NAME_SIZE - 1) + " bytes");
        }
        m.texture.assign(name, length);
    }

    uint32_t kind = 0, tableBytes = 0, partCount = 0;
    if (!in.U32(&kind, "the kind") || !in.U32(&s.blendWeights, "the blend weights") ||
        !in.U32(&tableBytes, "the part table size") || !in.U32(&partCount, "the part count")) {
        return false;
    }
    if (kind > 2) {
        return Fail(error, at + "kind " + std::to_string(kind) + " is none of 0, 1 and 2");
    }
    s.kind = static_cast<MeshKind>(kind);
    if (partCount == 0) {
        return Fail(error, at + "no parts");
    }
    // The palette length follows from the table's size. With the six-word header read below, 80
    // bytes for 2 parts are 40 each; 16 are left after the header, which makes palettes of 4
    // bones.
    const uint32_t perPart = tableBytes / partCount;
    if (tableBytes % partCount != 0 || perPart < MSH_PART_HEADER_SIZE ||
        (perPart - MSH_PART_HEADER_SIZE) % 4 != 0) {
        return Fail(error, at + "a part table of " + std::to_string(tableBytes) + " bytes for " +
                               std::to_string(partCount) + " parts");
    }
    s.paletteLength = (perPart - MSH_PART_HEADER_SIZE) / 4;
    if (s.paletteLength > options.maxPalette) {
        return Fail(error, at + "palettes of " + std::to_string(s.paletteLength) +
                               " bones, the device blends " + std::to_string(options.maxPalette));
    }
    if (!in.Need(tableBytes, at + "the part table")) {
        return false;
    }
    s.parts.resize(partCount);
    const uint32_t triangles = s.IndexCount() / 3;
    // All headers come first and all palettes after them, so the two loops cannot be merged. The
    // sixth word is read just to step over it.
    for (uint32_t p = 0; p < partCount; ++p) {
        MeshPart& part = s.parts[p];
        uint32_t  unused;
        in.U32(&part.material, "a part"), in.U32(&part.firstTriangle, "a part");
        in.U32(&part.triangleCount, "a part"), in.U32(&part.lowestVertex, "a part");
        in.U32(&part.vertexCount, "a part"), in.U32(&unused, "a part");
    }
    for (MeshPart& part : s.parts) {
        part.palette.resize(s.paletteLength);
        in.Bytes(part.palette.data(), size_t{s.paletteLength} * 4, "a palette");
    }
    // The same n as in StretchLongNote: each added row brings two triangles and two vertices, so
    // one number serves both counts. They lie at the end of the buffers and go to the last part.
    if (options.longNote) {
        const uint32_t grow = static_cast<uint32_t>(std::floor(options.stretch * 0.2)) * 2;
        s.parts.back().triangleCount += grow;
        s.parts.back().vertexCount += grow;
    }
    // The sums are taken in 64 bits, as two 32-bit values could wrap round to a small number that
    // passes.
    for (uint32_t p = 0; p < partCount; ++p) {
        const MeshPart& part = s.parts[p];
        if (part.material >= materialCount ||
            uint64_t{part.firstTriangle} + part.triangleCount > triangles ||
            uint64_t{part.lowestVertex} + part.vertexCount > vertexCount) {
            return Fail(
                error, at + "part " + std::to_string(p) + " names material " +
                           std::to_string(part.material) + " of " + std::to_string(materialCount) +
                           ", triangles " + std::to_string(part.firstTriangle) + "+" +
                           std::to_string(part.triangleCount) + " of " + std::to_string(triangles) +
                           ", vertices " + std::to_string(part.lowestVertex) + "+" +
                           std::to_string(part.vertexCount) + " of " + std::to_string(vertexCount));
        }
    }
    if (s.kind != MeshKind::Skinned) {
        s.references.resize(partCount);
        if (!in.Bytes(s.references.data(), size_t{partCount} * 12, at + "the reference points")) {
            return false;
        }
    }
    uint32_t tableCount = 0;
    // This count is in the file for each kind, but a table follows it just for skinned subsets.
    if (!in.U32(&tableCount, "the bone-table size")) {
        return false;
    }
    if (s.kind == MeshKind::Skinned) {
        uint32_t offsetCount = 0;
        if (!in.U32(&offsetCount, "the offset count") ||
            !in.Need(uint64_t{offsetCount} * 64 + uint64_t{tableCount} * 4,
                     at + std::to_string(offsetCount) + " offsets and " +
                         std::to_string(tableCount) + " bone-table entries")) {
            return false;
        }
        s.offsets.resize(offsetCount);
        s.boneTable.resize(tableCount);
        in.Bytes(s.offsets.data(), size_t{offsetCount} * 64, "the offsets");
        in.Bytes(s.boneTable.data(), size_t{tableCount} * 4, "the bone table");
        // A palette slot leads to an offset in two steps: palette bone 3 picks boneTable[3], and
        // that value picks the offset. The test of the bone against tableCount has to stand first,
        // because the table is then read with it. MSH_NO_BONE slots are passed over.
        for (const MeshPart& part : s.parts) {
            for (const uint32_t bone : part.palette) {
                if (bone != MSH_NO_BONE &&
                    (bone >= tableCount || s.boneTable[bone] >= offsetCount)) {
                    return Fail(error, at + "palette bone " + std::to_string(bone) +
                                           " has no offset (" + std::to_string(tableCount) +
                                           " table entries, " + std::to_string(offsetCount) +
                                           " offsets)");
                }
            }
        }
    } else if (s.kind == MeshKind::Octree) {
        uint32_t refCount = 0, nodeCount = 0;
        if (!in.U32(&refCount, "the triangle-reference count") ||
            !in.Need(uint64_t{refCount} * 2,
                     at + std::to_string(refCount) + " triangle references")) {
            return false;
        }
        s.triangleRefs.resize(refCount);
        in.Bytes(s.triangleRefs.data(), size_t{refCount} * 2, "the triangle references");
        if (!in.U32(&nodeCount, "the node count") ||
            !in.Need(uint64_t{nodeCount} * MSH_OCTREE_NODE_SIZE,
                     at + std::to_string(nodeCount) + " octree nodes")) {
            return false;
        }
        s.nodes.resize(nodeCount);
        for (MeshOctreeNode& node : s.nodes) {
            in.Vec(&node.boxMin, "a node"), in.Vec(&node.boxMax, "a node");
            in.Bytes(node.children, 32, "a node");
            in.U32(&node.firstEntry, "a node"), in.U32(&node.entryCount, "a node");
        }
        for (const uint16_t ref : s.triangleRefs) {
            if (ref >= triangles) {
                return Fail(error, at + "a triangle reference to " + std::to_string(ref) + " of " +
                                       std::to_string(triangles) + " triangles");
            }
        }
        // Every node once from the root: a node reached twice is a loop or a shared branch.
        std::vector<uint8_t>  seen(nodeCount, 0);
        std::vector<uint32_t> pending;
        if (nodeCount != 0) {
            pending.push_back(0);
            seen[0] = 1;
        }
        // The stack is explicit, so a deep tree in the file cannot use up the call stack. A node
        // is marked when it is pushed, which means it is pushed at most once and the loop must
        // end.
        while (!pending.empty()) {
            const MeshOctreeNode& node = s.nodes[pending.back()];
            pending.pop_back();
            if (uint64_t{node.firstEntry} + node.entryCount > refCount) {
                return Fail(error, at + "a node's entries run past the " +
                                       std::to_string(refCount) + " triangle references");
            }
            for (const uint32_t child : node.children) {
                // Node 0 is the root and can be no node's child, so 0 stands for an empty place.
                if (child == 0) {
                    continue;
                }
                if (child >= nodeCount || seen[child]) {
                    return Fail(error, at + "octree child " + std::to_string(child) +
                                           " is outside the " + std::to_string(nodeCount) +
                                           " nodes or reached twice");
                }
                seen[child] = 1;
                pending.push_back(child);
            }
        }
    }
    return true;
}

}  // namespace

// The indices are kept as raw bytes and copied out; i must be below IndexCount, since nothing is
// tested here.
uint32_t MeshSubsetImage::Index(uint32_t i) const {
    if (index32) {
        uint32_t v;
        std::memcpy(&v, indices.data() + size_t{i} * 4, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, indices.data() + size_t{i} * 2, 2);
    return v;
}

bool ReadMeshFile(const uint8_t* data, size_t size, const MeshReadOptions& options,
                  std::vector<MeshSubsetImage>* subsets, std::string* error) {
    // Emptied first and filled last, so on failure the caller is left with an empty list and no
    // half-read subsets.
    subsets->clear();
    CMshCursor in(data, size, error);
    uint8_t    signature[12];
    uint32_t   count = 0;
    if (!in.Bytes(signature, 12, "the signature") || !in.U32(&count, "the subset count")) {
        return false;
    }
    if (count == 0) {
        return Fail(error, "a mesh without subsets");
    }
    std::vector<MeshSubsetImage> read;
    for (uint32_t i = 0; i < count; ++i) {
        // A subset takes at least 64 bytes, so a huge count fails on the bytes, not on memory.
        if (!in.Need(64, "subset " + std::to_string(i))) {
            return false;
        }
        read.emplace_back();
        if (!ReadSubset(in, options, i, read.back(), error)) {
            return false;
        }
    }
    *subsets = std::move(read);
    return true;
}
