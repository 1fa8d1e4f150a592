// Figures and floors made procedurally from a figure source: each shape is a ring mesh around
// one or two bones' rest positions, skinned to those bones; each material of a mesh becomes one
// part with its own palette.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <sstream>

#include "ModelWriter.h"

namespace {

// One corner of a shape before it is packed, with position and normal in model space at the
// skeleton's rest pose. A corner that follows a single bone sets boneA and boneB to the same
// number and leaves weightA at 1.
struct ShapeVertex {
    Vec3     position;
    Vec3     normal;
    float    u = 0, v = 0;
    uint32_t boneA = 0, boneB = 0;
    float    weightA = 1;  // the rest goes to bone B
};

// The geometry gathered for one material. Shapes are appended one after another, so the newest
// shape is the tail of `vertices`, which lets BuildFigureFiles remap its texture coordinates
// alone.
struct PartBuild {
    std::vector<ShapeVertex> vertices;
    // Counted from this part's own first vertex; EncodeFigureMesh shifts them to the subset's
    // numbering.
    std::vector<uint32_t>    indices;  // into `vertices`
};

// A figure file in the making. `materials` and `parts` must grow together, because
// EncodeFigureMesh writes a part's position in `parts` as its material number.
struct MeshBuild {
    std::string                    file;
    std::vector<MshMaterialRecord> materials;
    std::vector<PartBuild>         parts;  // one per material
};

// Callers must test `ok` and not the returned value: "FF8040" gives a number, yet ok is false
// because the word has six characters and not eight.
uint32_t ParseArgb(const std::string& word, bool* ok) {
    try {
        size_t         used  = 0;
        // stoul stops quietly at the first character that is no hex digit, so `used` has to reach
        // the end of the word: "FF8040G0" stops after six. A word with no digits at all throws and
        // lands in the catch below.
        const uint32_t value = static_cast<uint32_t>(std::stoul(word, &used, 16));
        *ok                  = used == word.size() && word.size() == 8;
        return value;
    } catch (...) {
        *ok = false;
        return 0;
    }
}

// One source colour serves as both diffuse and ambient, while the specular colour and power are
// the same for each material made here.
Material MaterialOf(uint32_t argb) {
    Material m;
    m.diffuse  = ColorFromArgb(argb);
    m.ambient  = m.diffuse;
    m.specular = {0.2f, 0.2f, 0.2f, 1.0f};
    m.power    = 12.0f;
    return m;
}

// Rings of `sides` vertices joined into quads; each triangle turned so that its front (clockwise
// as Direct3D sees it) faces along the vertices' normals.
void AddRings(PartBuild& part, const std::vector<std::vector<ShapeVertex>>& rings) {
    // The part may already hold other shapes, so the new indices start after their vertices. The
    // rings must not be empty, and each needs as many vertices as the first, since `sides` is
    // taken from that one.
    const auto   base  = static_cast<uint32_t>(part.vertices.size());
    const size_t sides = rings.front().size();
    for (const auto& ring : rings) {
        part.vertices.insert(part.vertices.end(), ring.begin(), ring.end());
    }
    const auto triangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        const ShapeVertex &va = part.vertices[a], &vb = part.vertices[b], &vc = part.vertices[c];
        // The cross product is twice the triangle's area in length and points to one of its two
        // sides, so it serves both the size test and the facing test.
        const Vec3         face = Vec3Cross(vb.position - va.position, vc.position - va.position);
        // Where a ring shrinks to a point, or two rings lie on top of each other, one or both
        // triangles of a quad have no area. Their direction would be meaningless, so they are
        // dropped; the vertices stay, only unused by that triangle.
        if (Vec3LengthSq(face) < 1e-10f) {
            return;  // a pole's sliver
        }
        const Vec3 normal = va.normal + vb.normal + vc.normal;
        // The sum of the three corner normals tells which way is outward. Swapping two corners
        // turns the triangle over, so the shape functions may list their rings in either
        // direction. b and c are the lambda's own copies, so the caller's numbers for the second
        // triangle are untouched.
        if (Vec3Dot(face, normal) < 0) {
            std::swap(b, c);
        }
        part.indices.insert(part.indices.end(), {a, b, c});
    };
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        for (size_t s = 0; s < sides; ++s) {
            const auto a = static_cast<uint32_t>(base + r * sides + s);
            // The modulo closes the ring: with 10 sides, the quad at s = 9 joins vertex 9 back to
            // vertex 0.
            const auto b = static_cast<uint32_t>(base + r * sides + (s + 1) % sides);
            const auto c = static_cast<uint32_t>(a + sides);
            const auto d = static_cast<uint32_t>(b + sides);
            // a and b lie on ring r, with c and d above them on ring r + 1. The two triangles
            // share the edge from b to c and so cover the quad without overlap.
            triangle(a, b, c);
            triangle(c, b, d);
        }
    }
}

// Two unit vectors across an axis.
void CrossFrame(Vec3 axis, Vec3* u, Vec3* v) {
    // The helper must not run along the axis, or the cross product would vanish and could not be
    // normalized. World up serves until the axis itself is nearly vertical, then X takes over. The
    // axis must come in with unit length, as v is not normalized again.
    const Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    *u                = Vec3Normalize(Vec3Cross(axis, helper));
    *v                = Vec3Cross(axis, *u);
}

// Eases from 0 at edge0 to 1 at edge1 with a flat slope at both ends, and holds those values
// outside. The edges must differ, because their distance is the divisor.
float SmoothStep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Vertices around a capsule or ellipsoid; a column uses twice as many.
constexpr int SIDES = 10;

// Builds a limb from bone a to bone b out of 11 rings: three for the cap at a, five along the
// shaft and three for the cap at b. They are pushed in order from one pole to the other, because
// AddRings joins neighbours in the list.
void AddCapsule(PartBuild& part, const SkeletonSource& skeleton, uint32_t a, uint32_t b,
                float radiusA, float radiusB) {
    const Vec3  p0 = skeleton.RestPosition(a), p1 = skeleton.RestPosition(b);
    const float length = Vec3Length(p1 - p0);
    // Two bones at the same place give no direction, so the axis falls back to straight up and the
    // division by zero is avoided.
    const Vec3  axis   = length > 0 ? (p1 - p0) / length : Vec3{0, 1, 0};
    Vec3        u, v;
    CrossFrame(axis, &u, &v);
    std::vector<std::vector<ShapeVertex>> rings;
    // `along` is the part of the normal that points down the axis, from -1 at the near pole
    // through 0 on the shaft to 1 at the far pole. `t` is the place between the bones and sets
    // both the v coordinate and the skin weight.
    const auto ring = [&](Vec3 centre, float radius, float along, float t) {
        std::vector<ShapeVertex> out;
        // The rest of a unit normal, pointing away from the axis. Rounding can push the difference
        // just below zero at a pole, and the clamp keeps the square root valid.
        const float              across = std::sqrt(std::max(0.0f, 1 - along * along));
        for (int s = 0; s < SIDES; ++s) {
            const float angle  = 2 * MRV_PI * static_cast<float>(s) / SIDES;
            const Vec3  radial = u * std::cos(angle) + v * std::sin(angle);
            ShapeVertex vertex;
            vertex.normal   = Vec3Normalize(radial * across + axis * along);
            vertex.position = centre + vertex.normal * radius;
            vertex.u        = static_cast<float>(s) / SIDES;
            vertex.v        = t;
            vertex.boneA    = a;
            vertex.boneB    = b;
            // The far end bends with the next bone, so joints stretch rather than crease.
            vertex.weightA = 1 - 0.5f * SmoothStep(0.55f, 1.0f, t);
            out.push_back(vertex);
        }
        rings.push_back(std::move(out));
    };
    // At -90 degrees the sine is -1, so the whole ring falls onto the pole. The cap stops at -25
    // because the shaft's first ring supplies the equator at 0.
    for (const float phi : {-90.0f, -55.0f, -25.0f}) {
        ring(p0, radiusA, std::sin(ToRadian(phi)), 0);
    }
    // Five rings at t = 0, 0.25, 0.5, 0.75 and 1, with the radius blended the same way: from 2 to
    // 1 it is 1.5 in the middle. The inner rings give the skin weights places to change.
    for (int i = 0; i <= 4; ++i) {
        const float t = static_cast<float>(i) / 4;
        ring(Vec3Lerp(p0, p1, t), radiusA + (radiusB - radiusA) * t, 0, t);
    }
    for (const float phi : {25.0f, 55.0f, 90.0f}) {
        ring(p1, radiusB, std::sin(ToRadian(phi)), 1);
    }
    AddRings(part, rings);
}

// A rounded shape fixed to one bone: seven rings from the bottom pole to the top, 30 degrees
// apart. The offset moves it away from the bone's rest position, and the radii run along the
// model's X, Y and Z, not along the bone.
void AddEllipsoid(PartBuild& part, const SkeletonSource& skeleton, uint32_t bone, Vec3 radii,
                  Vec3 offset) {
    const Vec3                            centre = skeleton.RestPosition(bone) + offset;
    std::vector<std::vector<ShapeVertex>> rings;
    for (int r = 0; r <= 6; ++r) {
        const float              phi = ToRadian(-90.0f + 30.0f * static_cast<float>(r));
        std::vector<ShapeVertex> out;
        for (int s = 0; s < SIDES; ++s) {
            const float theta = 2 * MRV_PI * static_cast<float>(s) / SIDES;
            const Vec3  unit{std::cos(phi) * std::cos(theta), std::sin(phi),
                            std::cos(phi) * std::sin(theta)};
            ShapeVertex vertex;
            vertex.position = centre + Vec3Modulate(unit, radii);
            // A stretched sphere's normal is not the direction from its centre. Dividing by the
            // radii gives the true one: with radii 2, 1, 1 the unit direction (0.71, 0.71, 0)
            // leans to about (0.45, 0.89, 0). The radii are divisors, so none may be zero.
            vertex.normal   = Vec3Normalize({unit.x / radii.x, unit.y / radii.y, unit.z / radii.z});
            vertex.u        = static_cast<float>(s) / SIDES;
            vertex.v        = static_cast<float>(r) / 6;
            vertex.boneA = vertex.boneB = bone;
            out.push_back(vertex);
        }
        rings.push_back(std::move(out));
    }
    AddRings(part, rings);
}

// A standing cylinder with a flat top at `top` (from the bone's rest position) reaching `height`
// down: the stage's steps and pedestals.
void AddColumn(PartBuild& part, const SkeletonSource& skeleton, uint32_t bone, float radius,
               float height, Vec3 top) {
    const Vec3                            centre = skeleton.RestPosition(bone) + top;
    std::vector<std::vector<ShapeVertex>> rings;
    // `outward` picks the side's radial normal and leaves `up` unused; otherwise the vertex takes
    // `up`. The y is measured from the top, so going down is negative.
    const auto ring = [&](float r, float y, Vec3 up, bool outward, float v) {
        std::vector<ShapeVertex> out;
        for (int s = 0; s < SIDES * 2; ++s) {
            const float theta = 2 * MRV_PI * static_cast<float>(s) / (SIDES * 2);
            const Vec3  radial{std::cos(theta), 0, std::sin(theta)};
            ShapeVertex vertex;
            vertex.position = centre + radial * r + Vec3{0, y, 0};
            vertex.normal   = outward ? radial : up;
            vertex.u        = static_cast<float>(s) / (SIDES * 2);
            vertex.v        = v;
            vertex.boneA = vertex.boneB = bone;
            out.push_back(vertex);
        }
        rings.push_back(std::move(out));
    };
    const Vec3 up{0, 1, 0};
    ring(radius * 0.01f, 0, up, false, 0);  // the top's centre
    ring(radius, 0, up, false, 0.5f);       // its rim, facing up
    // AddRings also joins this ring to the one before it, but both lie at the same place, so those
    // triangles have no area and are dropped.
    ring(radius, 0, up, true, 0.5f);        // the same rim facing out: a sharp edge
    // The last ring is the foot of the side; no ring closes the underside.
    ring(radius, -height, up, true, 1);
    AddRings(part, rings);
}

// One skinned subset: parts in material order, each with the palette of the bones it uses.
std::string EncodeFigureMesh(const MeshBuild& build, const SkeletonSource& skeleton) {
    MshSubsetRecord subset;
    subset.fvf           = FIGURE_FVF;
    subset.stride        = FIGURE_STRIDE;
    subset.kind          = MeshKind::Skinned;
    subset.blendWeights  = 2;
    subset.materials     = build.materials;
    // Starts inside out, so that the first vertex replaces both corners.
    subset.boxMin        = {1e30f, 1e30f, 1e30f};
    subset.boxMax        = {-1e30f, -1e30f, -1e30f};
    uint32_t firstVertex = 0, firstTriangle = 0;
    for (size_t m = 0; m < build.parts.size(); ++m) {
        const PartBuild& source = build.parts[m];
        // A material with no shapes yields no part, but it stays in the material table. The later
        // parts' material numbers therefore remain right.
        if (source.indices.empty()) {
            continue;
        }
        MshPartRecord part;
        part.material = static_cast<uint32_t>(m);
        // The palette is collected over all the part's vertices first, in order of first use,
        // because the vertices written below store palette slots and not skeleton bone numbers.
        for (const ShapeVertex& vertex : source.vertices) {
            for (const uint32_t bone : {vertex.boneA, vertex.boneB}) {
                if (std::find(part.palette.begin(), part.palette.end(), bone) ==
                    part.palette.end()) {
                    part.palette.push_back(bone);
                }
            }
        }
        const auto slot = [&](uint32_t bone) {
            return static_cast<uint8_t>(std::find(part.palette.begin(), part.palette.end(), bone) -
                                        part.palette.begin());
        };
        for (const ShapeVertex& vertex : source.vertices) {
            // If the palette is {4, 7}, a vertex on bones 7 and 4 stores slots 1 and 0. The last
            // two slots are unused, as a vertex has two bones.
            const uint8_t indices[4] = {slot(vertex.boneA), slot(vertex.boneB), 0, 0};
            const float   floats[3]  = {vertex.position.x, vertex.position.y, vertex.position.z};
            subset.vertices.append(reinterpret_cast<const char*>(floats), 12);
            // Only bone A's weight is written. The vertex is 12 bytes of position, 4 of weight, 4
            // of slots and 20 of normal and texture coordinates, 40 in all, and FIGURE_FVF and
            // FIGURE_STRIDE must describe this same order and size.
            subset.vertices.append(reinterpret_cast<const char*>(&vertex.weightA), 4);
            subset.vertices.append(reinterpret_cast<const char*>(indices), 4);
            const float rest[5] = {vertex.normal.x, vertex.normal.y, vertex.normal.z, vertex.u,
                                   vertex.v};
            subset.vertices.append(reinterpret_cast<const char*>(rest), 20);
            subset.boxMin = Vec3Minimize(subset.boxMin, vertex.position);
            subset.boxMax = Vec3Maximize(subset.boxMax, vertex.position);
        }
        for (const uint32_t index : source.indices) {
            // Parts share one vertex buffer: after a part of 110 vertices, index 3 of the next
            // part becomes 113.
            subset.indices.push_back(firstVertex + index);
        }
        part.firstTriangle = firstTriangle;
        part.triangleCount = static_cast<uint32_t>(source.indices.size() / 3);
        part.lowestVertex  = firstVertex;
        part.vertexCount   = static_cast<uint32_t>(source.vertices.size());
        firstVertex += part.vertexCount;
        firstTriangle += part.triangleCount;
        subset.parts.push_back(std::move(part));
    }
    // Decided once the total is known, since the indices run over the whole subset and not over a
    // part.
    subset.index32 = firstVertex > 0xFFFF;
    for (size_t b = 0; b < skeleton.bones.size(); ++b) {
        const Vec3 rest = skeleton.RestPosition(static_cast<uint32_t>(b));
        // The offset takes a vertex from model space to the bone's own space. Bones have no
        // rotation at rest, so the inverse of the rest placement is just the negated position.
        subset.offsets.push_back(MatrixTranslation(-rest.x, -rest.y, -rest.z));
        // Bones are listed in skeleton order, used or not, so a palette entry can be the plain
        // bone number.
        subset.boneTable.push_back(static_cast<uint32_t>(b));
    }
    return EncodeMsh({subset});
}

// A chequered disc on the ground, kind 2: four quadrant leaves under one root node.
std::string EncodeFloor(float radius, int tiles, uint32_t argb0, uint32_t argb1) {
    MshSubsetRecord subset;
    subset.fvf    = DevFvf::Xyz | DevFvf::Normal | DevFvf::Tex1;
    subset.stride = 32;
    subset.kind   = MeshKind::Octree;
    subset.materials.push_back({MaterialOf(argb0), "", 0});
    subset.materials.push_back({MaterialOf(argb1), "", 0});
    // Tiles are sorted by colour, as each colour becomes one part and a part's triangles must lie
    // together. quadrantOf holds one entry a triangle in the same order as byColour.
    std::vector<uint32_t> byColour[2];
    std::vector<int>      quadrantOf[2];
    uint32_t              vertexCount = 0;
    const float           size        = 2 * radius / static_cast<float>(tiles);
    for (int row = 0; row < tiles; ++row) {
        for (int col = 0; col < tiles; ++col) {
            const float x0 = -radius + size * static_cast<float>(col),
                        z0 = -radius + size * static_cast<float>(row);
            const float cx = x0 + size / 2, cz = z0 + size / 2;
            // The centre decides, and a tile is kept or left out whole, so the rim is stepped.
            // With radius 10 and 4 tiles, the corner tile's centre (-7.5, -7.5) gives 112.5, above
            // 100, and is skipped; (-7.5, -2.5) gives 62.5 and stays.
            if (cx * cx + cz * cz > radius * radius) {
                continue;
            }
            const float corners[4][2] = {
                {x0, z0}, {x0 + size, z0}, {x0, z0 + size}, {x0 + size, z0 + size}};
            for (const auto& c : corners) {
                // Position, upward normal and texture coordinates. The coordinates count tiles
                // from the corner of the square, so each tile spans one whole unit of the picture.
                const float vertex[8] = {
                    c[0], 0, c[1], 0, 1, 0, (c[0] + radius) / size, (c[1] + radius) / size};
                subset.vertices.append(reinterpret_cast<const char*>(vertex), 32);
            }
            // Clockwise seen from above: the floor's front faces up.
            const int colour   = (row + col) % 2;
            // Bit 0 is set for x at or above zero and bit 1 for z; the leaf boxes below read the
            // same two bits.
            const int quadrant = (cx >= 0 ? 1 : 0) | (cz >= 0 ? 2 : 0);
            for (const uint32_t i : {0u, 2u, 1u, 1u, 2u, 3u}) {
                byColour[colour].push_back(vertexCount + i);
            }
            // Pushed twice because a tile is two triangles.
            quadrantOf[colour].push_back(quadrant);
            quadrantOf[colour].push_back(quadrant);
            vertexCount += 4;
        }
    }
    std::vector<int> triangleQuadrant;
    for (int colour = 0; colour < 2; ++colour) {
        MshPartRecord part;
        part.material      = static_cast<uint32_t>(colour);
        part.firstTriangle = static_cast<uint32_t>(subset.indices.size() / 3);
        part.triangleCount = static_cast<uint32_t>(byColour[colour].size() / 3);
        // The tiles of both colours are mixed in one vertex run, so each part spans all of it.
        part.vertexCount   = vertexCount;
        part.palette       = {0};
        subset.indices.insert(subset.indices.end(), byColour[colour].begin(),
                              byColour[colour].end());
        // Must follow the same order as the indices, because an entry's position here is used as
        // the subset's triangle number.
        triangleQuadrant.insert(triangleQuadrant.end(), quadrantOf[colour].begin(),
                                quadrantOf[colour].end());
        subset.parts.push_back(part);
    }
    // The floor is flat, so the box gets one unit above and below to have some height.
    subset.boxMin = {-radius, -1, -radius};
    subset.boxMax = {radius, 1, radius};
    MeshOctreeNode root;
    root.boxMin = subset.boxMin;
    root.boxMax = subset.boxMax;
    subset.nodes.push_back(root);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        MeshOctreeNode leaf;
        leaf.boxMin     = {quadrant & 1 ? 0 : -radius, -1, quadrant & 2 ? 0 : -radius};
        leaf.boxMax     = {quadrant & 1 ? radius : 0, 1, quadrant & 2 ? radius : 0};
        // A leaf owns a consecutive run of triangleRefs, which is why the refs are filled leaf by
        // leaf.
        leaf.firstEntry = static_cast<uint32_t>(subset.triangleRefs.size());
        for (size_t t = 0; t < triangleQuadrant.size(); ++t) {
            if (triangleQuadrant[t] == quadrant) {
                // Sixteen bits are enough: at most 64 by 64 tiles make 8192 triangles.
                subset.triangleRefs.push_back(static_cast<uint16_t>(t));
            }
        }
        leaf.entryCount = static_cast<uint32_t>(subset.triangleRefs.size()) - leaf.firstEntry;
        // The size before the push is the leaf's number, so the leaves become nodes 1 to 4. The
        // write goes through nodes[0] because `root` was copied into the list.
        subset.nodes[0].children[quadrant] = static_cast<uint32_t>(subset.nodes.size());
        subset.nodes.push_back(leaf);
    }
    return EncodeMsh({subset});
}

}  // namespace

bool BuildFigureFiles(std::string_view text, const SkeletonSource& skeleton,
                      std::map<std::string, std::string>* files, std::string* error) {
    // Statements work on the last mesh here and its current material. Floors are encoded as they
    // are read, while figures wait until the joins are done, so a later error can leave floors in
    // `files`.
    std::vector<MeshBuild> meshes;
    // FILE and the meshes it joins, built once every mesh is read.
    std::vector<std::vector<std::string>> joins;
    // -1 until the current mesh has a material. Shapes and uv statements test for it, so one that
    // comes too early ends in the error for incomplete statements.
    int32_t                material = -1;
    size_t                 line     = 0;
    // The part of the material's picture the next shapes are mapped onto: u0 v0 u1 v1.
    float uv[4] = {0, 0, 1, 1};
    // Works from `first` on, so earlier shapes keep their mapping. With uv 0.5 0 1 0.5, a corner
    // at (0.2, 0.5) moves to (0.6, 0.25).
    const auto mapped = [&uv](PartBuild& part, size_t first) {
        for (size_t i = first; i < part.vertices.size(); ++i) {
            part.vertices[i].u = uv[0] + part.vertices[i].u * (uv[2] - uv[0]);
            part.vertices[i].v = uv[1] + part.vertices[i].v * (uv[3] - uv[1]);
        }
    };
    std::istringstream     in{std::string(text)};
    for (std::string row; std::getline(in, row);) {
        ++line;
        row = row.substr(0, row.find('#'));
        std::istringstream       words_in(row);
        std::vector<std::string> w;
        for (std::string word; words_in >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        const auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        std::vector<float> numbers;
        // Reads the words from `first` to the end of the row as numbers. A word with a tail, such
        // as "1.5x", is refused. The branches check the word count beforehand, so they can index
        // `numbers` directly.
        const auto         numbersFrom = [&](size_t first) {
            numbers.clear();
            for (size_t i = first; i < w.size(); ++i) {
                try {
                    size_t used = 0;
                    numbers.push_back(std::stof(w[i], &used));
                    if (used != w[i].size()) {
                        return false;
                    }
                } catch (...) {
                    return false;
                }
            }
            return true;
        };
        const auto bone = [&](const std::string& name) { return skeleton.Find(name); };
        if (w[0] == "mesh" && w.size() == 2) {
            meshes.push_back({w[1], {}, {}});
            // A new mesh does not inherit a material, and its uv window goes back to the whole
            // picture.
            material = -1;
            std::fill(std::begin(uv), std::end(uv), 0.0f);
            uv[2] = uv[3] = 1.0f;
        } else if (w[0] == "material" && w.size() >= 2 && w.size() <= 4 && !meshes.empty()) {
            bool           ok   = false;
            const uint32_t argb = ParseArgb(w[1], &ok);
            if (!ok) {
                return fail("material needs an ARGB colour of 8 hex digits");
            }
            MshMaterialRecord record{MaterialOf(argb), w.size() > 2 ? w[2] : "", 0};
            if (w.size() > 3) {
                // Base 0 lets the prefix choose: "16" and "0x10" are both 16, while "010" is octal
                // 8.
                record.flags = static_cast<uint32_t>(std::stoul(w[3], nullptr, 0));
            }
            meshes.back().materials.push_back(record);
            meshes.back().parts.emplace_back();
            material = static_cast<int32_t>(meshes.back().materials.size()) - 1;
            std::fill(std::begin(uv), std::end(uv), 0.0f);
            uv[2] = uv[3] = 1.0f;
        } else if (w[0] == "uv" && w.size() == 5 && material >= 0) {
            // Only the range is checked, not the order, so U0 greater than U1 mirrors the picture.
            if (!numbersFrom(1) ||
                std::any_of(numbers.begin(), numbers.end(), [](float n) { return n < 0 || n > 1; })) {
                return fail("uv needs the picture's part as U0 V0 U1 V1, each 0..1");
            }
            std::copy(numbers.begin(), numbers.end(), uv);
        } else if (w[0] == "capsule" && w.size() == 5 && material >= 0) {
            if (bone(w[1]) < 0 || bone(w[2]) < 0 || !numbersFrom(3)) {
                return fail("capsule needs two bones of the skeleton and two radii");
            }
            PartBuild&   shapes = meshes.back().parts[static_cast<size_t>(material)];
            const size_t first  = shapes.vertices.size();
            AddCapsule(shapes, skeleton,
                       static_cast<uint32_t>(bone(w[1])), static_cast<uint32_t>(bone(w[2])),
                       numbers[0], numbers[1]);
            mapped(shapes, first);
        } else if (w[0] == "ellipsoid" && (w.size() == 5 || w.size() == 8) && material >= 0) {
            if (bone(w[1]) < 0 || !numbersFrom(2)) {
                return fail("ellipsoid needs a bone of the skeleton and three radii");
            }
            const Vec3 offset =
                numbers.size() == 6 ? Vec3{numbers[3], numbers[4], numbers[5]} : Vec3{};
            PartBuild&   shapes = meshes.back().parts[static_cast<size_t>(material)];
            const size_t first  = shapes.vertices.size();
            AddEllipsoid(shapes, skeleton,
                         static_cast<uint32_t>(bone(w[1])), {numbers[0], numbers[1], numbers[2]},
                         offset);
            mapped(shapes, first);
        } else if (w[0] == "column" && w.size() == 7 && material >= 0) {
            if (bone(w[1]) < 0 || !numbersFrom(2) || numbers[0] <= 0 || numbers[1] <= 0) {
                return fail("column needs a bone, a radius, a height and the top's X Y Z");
            }
            PartBuild&   shapes = meshes.back().parts[static_cast<size_t>(material)];
            const size_t first  = shapes.vertices.size();
            AddColumn(shapes, skeleton,
                      static_cast<uint32_t>(bone(w[1])), numbers[0], numbers[1],
                      {numbers[2], numbers[3], numbers[4]});
            mapped(shapes, first);
        } else if (w[0] == "join" && w.size() >= 3) {
            // Names are looked up after the last row, so a join may stand above the meshes it
            // uses.
            joins.emplace_back(w.begin() + 1, w.end());
        } else if (w[0] == "floor" && w.size() == 6) {
            bool           ok0 = false, ok1 = false;
            const uint32_t a = ParseArgb(w[4], &ok0), b = ParseArgb(w[5], &ok1);
            float          radius = 0;
            // A word that is no number leaves the radius at 0, which the test below rejects; atoi
            // likewise gives 0 tiles.
            try {
                radius = std::stof(w[2]);
            } catch (...) {
            }
            const int tiles = std::atoi(w[3].c_str());
            if (!ok0 || !ok1 || radius <= 0 || tiles < 2 || tiles > 64) {
                return fail("floor needs FILE RADIUS TILES (2..64) ARGB ARGB");
            }
            (*files)[w[1]] = EncodeFloor(radius, tiles, a, b);
        } else {
            return fail("unknown or incomplete statement '" + w[0] + "'");
        }
    }
    for (const std::vector<std::string>& join : joins) {
        MeshBuild joined{join[0], {}, {}};
        for (size_t i = 1; i < join.size(); ++i) {
            // Finds the first mesh of that name. Finished joins are appended to `meshes`, so a
            // join can also use an earlier join, but not a later one.
            const auto from = std::find_if(meshes.begin(), meshes.end(),
                                           [&](const MeshBuild& m) { return m.file == join[i]; });
            if (from == meshes.end()) {
                *error = "join " + join[0] + " names " + join[i] + ", which no mesh statement made";
                return false;
            }
            // Materials and parts are appended in the same mesh order to keep them paired: after a
            // mesh with two materials, the next one's first part and material both become number
            // 2.
            joined.materials.insert(joined.materials.end(), from->materials.begin(),
                                    from->materials.end());
            joined.parts.insert(joined.parts.end(), from->parts.begin(), from->parts.end());
        }
        meshes.push_back(std::move(joined));
    }
    // Meshes used by a join still get files of their own. If a name occurs twice, the later mesh
    // replaces the earlier content.
    for (const MeshBuild& mesh : meshes) {
        (*files)[mesh.file] = EncodeFigureMesh(mesh, skeleton);
    }
    return true;
}
