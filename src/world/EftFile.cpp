/*
 * Turns the bytes of an effect file into a definition and a transform, and the text of a list file
 * into numbered names. An effect image passes the size checks first, then the checks of the tree's
 * counts and indexes, then CheckEffectTemplate for each template, and is copied to the outputs
 * last. A failed check ends in Refuse, which words the reason and supplies the false that is
 * handed up. Lists take a softer path: a line whose name is missing or refused is logged and keeps
 * an empty entry, so later lines don't change number.
 */
#include "world/EftFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/LogMgr.h"

namespace {

// Copies the value out instead of casting the pointer, because an offset in the file need not suit
// T's alignment. There is no bounds check here: the caller must already know that offset +
// sizeof(T) lies within the bytes.
template <class T>
T ReadAt(std::span<const uint8_t> bytes, size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// The result is false on every path, so a check can report and leave in one return statement. A
// null error skips the formatting, and a message longer than 255 characters is cut.
__attribute__((format(printf, 2, 3))) bool Refuse(std::string* error, const char* format, ...) {
    if (error != nullptr) {
        char    text[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof(text), format, args);
        va_end(args);
        *error = text;
    }
    return false;
}

// A name from a list file reaches the pack and, through it, loose files: it stays inside the
// effect folder.
bool IsInsideFolder(std::string_view name) {
    // A leading separator or a colon anywhere would make the name absolute or put it on a drive.
    if (name.empty() || name.front() == '\\' || name.front() == '/' ||
        name.find(':') != std::string_view::npos) {
        return false;
    }
    size_t start = 0;
    // Goes through the name one path part at a time, with either slash as separator. Only a part
    // that is exactly ".." refuses: "a\..\b" fails on its second part, while "a..b" is a single
    // part and passes.
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        if (name.substr(start, end - start) == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

bool CheckEffectTemplate(const EffectParticle& p, std::string* error) {
    // Has to come before the frame loop, which uses this count to index the fixed array of 16.
    if (p.frameCount < 0 || p.frameCount > EFFECT_FRAMES) {
        return Refuse(error, "frame count %d (0..%d)", p.frameCount, EFFECT_FRAMES);
    }
    for (int32_t f = 0; f < p.frameCount; ++f) {
        if (p.frameTexture[f] < -1 || p.frameTexture[f] >= EFFECT_TEXTURES) {
            return Refuse(error, "frame %d texture %d (-1..%d)", f, p.frameTexture[f],
                          EFFECT_TEXTURES - 1);
        }
    }
    // The mesh number counts only under the Mesh flag, so other templates may hold any value
    // there. As with frame textures, -1 is accepted and passes as an index of no table entry.
    if ((p.flags & EftFlag::Mesh) != 0 && (p.mesh < -1 || p.mesh >= EFFECT_MESHES)) {
        return Refuse(error, "mesh %d (-1..%d)", p.mesh, EFFECT_MESHES - 1);
    }
    for (int32_t t = 0; t < EFFECT_TRACKS; ++t) {
        if (p.tracks[t].pointCount > EFFECT_TRACK_POINTS) {
            return Refuse(error, "track %d has %u points (at most %d)", t, p.tracks[t].pointCount,
                          EFFECT_TRACK_POINTS);
        }
    }
    if (p.ringSegments > EFFECT_RING_SEGMENTS) {
        return Refuse(error, "ring segments %d (at most %d)", p.ringSegments, EFFECT_RING_SEGMENTS);
    }
    return true;
}

bool ReadEftImage(std::span<const uint8_t> bytes, EffectDefinition* definition,
                  EftTransform* transform, std::string* error) {
    using namespace EftLayout;
    // Makes the fixed offsets readable: the version, the name count, the tree and all templates
    // lie below NAMES, so the reads before the transform need no check of their own.
    if (bytes.size() < NAMES) {
        return Refuse(error, "%zu bytes, the fixed part alone takes %zu", bytes.size(), NAMES);
    }
    const uint32_t version   = ReadAt<uint32_t>(bytes, VERSION);
    // Widened to 64 bits so that the largest 32-bit count times 260 can't wrap and slip under the
    // size test. A version 3 file with 2 names needs 105376 + 520 + 36 = 105932 bytes; extra bytes
    // at the end are accepted.
    const uint64_t nameCount = ReadAt<uint32_t>(bytes, NAME_COUNT);
    const uint64_t needed =
        NAMES + nameCount * NAME_SIZE + (version >= TRANSFORM_VERSION ? TRANSFORM_SIZE : 0);
    if (bytes.size() < needed) {
        return Refuse(error, "%zu bytes, the header promises %llu (version %u, %llu names)",
                      bytes.size(), static_cast<unsigned long long>(needed), version,
                      static_cast<unsigned long long>(nameCount));
    }

    const auto tree = ReadAt<EffectTree>(bytes, TREE);
    // Both counts are limited before the loops below use them to index arrays of 32. Entries past
    // a count are not looked at.
    if (tree.rootCount > EFFECT_TREE_ENTRIES) {
        return Refuse(error, "root count %u (at most %d)", tree.rootCount, EFFECT_TREE_ENTRIES);
    }
    if (tree.linkCount > EFFECT_TREE_ENTRIES) {
        return Refuse(error, "link count %u (at most %d)", tree.linkCount, EFFECT_TREE_ENTRIES);
    }
    for (uint32_t j = 0; j < tree.rootCount; ++j) {
        if (tree.rootTemplate[j] >= EFFECT_TEMPLATES) {
            return Refuse(error, "root %u names template %u", j, tree.rootTemplate[j]);
        }
    }
    for (uint32_t i = 0; i < tree.linkCount; ++i) {
        if (tree.linkParent[i] >= EFFECT_TEMPLATES || tree.linkChild[i] >= EFFECT_TEMPLATES) {
            return Refuse(error, "link %u joins templates %u and %u", i, tree.linkParent[i],
                          tree.linkChild[i]);
        }
    }
    // Every template is checked, including those that no root or link names, since all 32 are
    // copied below.
    for (int32_t k = 0; k < EFFECT_TEMPLATES; ++k) {
        const auto particle = ReadAt<EffectParticle>(bytes, TEMPLATES + k * sizeof(EffectParticle));
        std::string why;
        if (!CheckEffectTemplate(particle, &why)) {
            return Refuse(error, "template %d: %s", k, why.c_str());
        }
    }

    // First write to the outputs. Nothing after this point can fail, which is what keeps the
    // caller's data whole on a refusal.
    std::memcpy(definition->templates, bytes.data() + TEMPLATES, sizeof(definition->templates));
    definition->tree = tree;
    *transform       = EftTransform{};
    if (version >= TRANSFORM_VERSION) {
        // The names are stepped over, not read. The needed size above already covered these 36
        // bytes.
        const size_t at     = NAMES + nameCount * NAME_SIZE;
        transform->position = ReadAt<Vec3>(bytes, at);
        transform->rotation = ReadAt<Vec3>(bytes, at + 12);
        transform->scale    = ReadAt<Vec3>(bytes, at + 24);
    }
    return true;
}

std::vector<std::string> ParseEffectList(std::string_view text, size_t capacity,
                                         std::string_view listName) {
    std::vector<std::string> names;
    size_t                   dropped = 0;
    size_t                   start   = 0;
    int                      lineNo  = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        start                       = end + 1;
        ++lineNo;

        std::string_view words[2];
        int              count   = 0;
        size_t           at      = 0;
        // The carriage return counts as space, so lines that end in CR LF don't carry it into the
        // file name.
        constexpr char   SPACE[] = " \t\r\v\f";
        while (count < 2) {
            at = line.find_first_not_of(SPACE, at);
            if (at == std::string_view::npos) {
                break;
            }
            // A word that runs to the end of the line finds no space after it; the minimum turns
            // that npos into the line's length.
            const size_t stop = std::min(line.find_first_of(SPACE, at), line.size());
            words[count++]    = line.substr(at, stop - at);
            at                = stop;
        }
        if (count == 0) {
            continue;  // a line without a word takes no index
        }
        // Tested after the empty-line case, so blank lines at the end don't count as dropped.
        if (names.size() >= capacity) {
            ++dropped;
            continue;
        }
        std::string_view name = words[1];
        if (count < 2) {
            MRV_LOG_WARNING("%.*s line %d: one word, no file name; entry %zu stays empty",
                            static_cast<int>(listName.size()), listName.data(), lineNo,
                            names.size());
        } else if (name.size() > 259 || !IsInsideFolder(name)) {
            MRV_LOG_WARNING("%.*s line %d: file name refused (%zu bytes, must stay in its folder)",
                            static_cast<int>(listName.size()), listName.data(), lineNo,
                            name.size());
            name = {};
        }
        // Runs for empty names too: the position in this vector is the number that templates
        // store, so skipping one would renumber all later entries.
        names.emplace_back(name);
    }
    if (dropped != 0) {
        MRV_LOG_WARNING("%.*s: %zu lines past the %zu the table holds are dropped",
                        static_cast<int>(listName.size()), listName.data(), dropped, capacity);
    }
    return names;
}

// The result may be shorter than 200 entries, while a template may hold any mesh number up to 199,
// so a lookup has to compare with the vector's size.
std::vector<std::string> ParseEffectMeshList(std::string_view text) {
    return ParseEffectList(text, EFFECT_MESHES, "xmesh\\list.txt");
}

std::vector<std::string> ParseEffectTextureList(std::string_view text) {
    return ParseEffectList(text, EFFECT_TEXTURES, "generic\\list.txt");
}
