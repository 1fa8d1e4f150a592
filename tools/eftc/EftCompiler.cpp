/*
 * Compiles the text sources of effects into binary effect files, a numbered list of effect files
 * into a C++ table, and a shape name into a TGA texture. An effect source runs through
 * ForEachStatement into CEffectSource::Compile, which handles the top-level statements itself and
 * passes lines inside a template block to TemplateField. Both fill one EffectDefinition in memory,
 * which is copied out in one go after the whole source has been accepted. Templates must be
 * declared before the roots and links that name them, because names are resolved as they are read.
 */
#include "EftCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "SourceText.h"
#include "world/EffectTypes.h"

namespace {

// How the words of a field are read and stored. Each value takes 4 bytes in the template; Degrees
// values are stored as radians.
enum class FieldKind { Int, Float, Degrees };

// One plain template field: its source keyword, where it starts in EffectParticle and how many
// 4-byte values follow from there.
struct FieldRow {
    const char* name;
    size_t      offset;
    FieldKind   kind;
    int         count;
};

// Takes the offset from the member itself, so the table follows changes to the struct's layout.
// The kind still has to match the member's type, since values are copied in as raw bytes.
#define EFT_FIELD(name, member, kind, count) \
    { name, offsetof(EffectParticle, member), kind, count }
// A count above 1 writes consecutive 4-byte slots from the named member on. "scroll", for example,
// starts at scrollU and puts its second number 4 bytes further, so members that share a row must
// stay adjacent in EffectParticle.
const FieldRow FIELDS[] = {
    EFT_FIELD("mesh", mesh, FieldKind::Int, 1),
    EFT_FIELD("meshStart", meshStart, FieldKind::Float, 1),
    EFT_FIELD("meshEnd", meshEnd, FieldKind::Float, 1),
    EFT_FIELD("meshSpeed", meshSpeed, FieldKind::Int, 1),
    EFT_FIELD("meshLoops", meshLoops, FieldKind::Int, 1),
    EFT_FIELD("count", spawnCount, FieldKind::Int, 1),
    EFT_FIELD("life", life, FieldKind::Int, 1),
    EFT_FIELD("delay", delay, FieldKind::Int, 1),
    EFT_FIELD("extraDelay", extraDelay, FieldKind::Int, 1),
    EFT_FIELD("spread", spread1, FieldKind::Int, 2),
    EFT_FIELD("facingOffset", facingOffset, FieldKind::Float, 1),
    EFT_FIELD("velocity", velocity, FieldKind::Float, 3),
    EFT_FIELD("position", position, FieldKind::Float, 3),
    EFT_FIELD("rotation", rotation, FieldKind::Degrees, 3),
    EFT_FIELD("size", size, FieldKind::Float, 3),
    EFT_FIELD("follow", follow, FieldKind::Int, 1),
    EFT_FIELD("inheritPosition", inheritPosition, FieldKind::Int, 1),
    EFT_FIELD("inheritVelocity", inheritVelocity, FieldKind::Int, 1),
    EFT_FIELD("inheritAlpha", inheritAlpha, FieldKind::Int, 1),
    EFT_FIELD("eventAge", eventAge, FieldKind::Float, 1),
    EFT_FIELD("velocityTurn", velocityTurn, FieldKind::Float, 3),
    EFT_FIELD("inheritOrientation", inheritOrientation, FieldKind::Int, 1),
    EFT_FIELD("startAtWorld", startAtWorld, FieldKind::Int, 1),
    EFT_FIELD("framesLoop", framesLoop, FieldKind::Int, 1),
    EFT_FIELD("ticksPerFrame", ticksPerFrame, FieldKind::Int, 1),
    EFT_FIELD("scroll", scrollU, FieldKind::Float, 2),
    EFT_FIELD("lifeVariation", lifeVariation, FieldKind::Int, 1),
    EFT_FIELD("offset", offsetAngles, FieldKind::Float, 5),
    EFT_FIELD("speedRange", speedRange, FieldKind::Float, 1),
    EFT_FIELD("rotationRange", rotationRange, FieldKind::Float, 3),
    EFT_FIELD("sizeRange", sizeRange, FieldKind::Float, 3),
    EFT_FIELD("turbulenceChance", turbulenceChance, FieldKind::Int, 1),
    EFT_FIELD("turbulenceMode", turbulenceMode, FieldKind::Int, 1),
    EFT_FIELD("turbulenceMask", turbulenceMask, FieldKind::Int, 1),
    EFT_FIELD("turbulenceMin", turbulenceMin, FieldKind::Float, 3),
    EFT_FIELD("turbulenceMax", turbulenceMax, FieldKind::Float, 3),
    EFT_FIELD("turbulenceClamp", turbulenceClamp, FieldKind::Float, 3),
    EFT_FIELD("homing", homing, FieldKind::Int, 1),
    EFT_FIELD("homingInterval", homingInterval, FieldKind::Int, 1),
    EFT_FIELD("homingChance", homingChance, FieldKind::Int, 1),
    EFT_FIELD("homingBoost", homingBoost, FieldKind::Float, 1),
    EFT_FIELD("homingStart", homingStart, FieldKind::Int, 1),
    EFT_FIELD("gravity", gravity, FieldKind::Float, 1),
    EFT_FIELD("gravityGrowth", gravityGrowth, FieldKind::Float, 1),
    EFT_FIELD("ringSegments", ringSegments, FieldKind::Int, 1),
    EFT_FIELD("ringInner", ringInner, FieldKind::Float, 1),
    EFT_FIELD("ringOuter", ringOuter, FieldKind::Float, 1),
    EFT_FIELD("ringHeight", ringHeight, FieldKind::Float, 1),
    EFT_FIELD("alphaThreshold", alphaThreshold, FieldKind::Int, 1),
    EFT_FIELD("followScale", followScale, FieldKind::Float, 1),
};
#undef EFT_FIELD

// The position of a name is its index in EffectParticle::tracks: "speed" is track 0 and "sizeZ"
// track 16. Reordering the names would move curves to other tracks.
const char* const TRACK_NAMES[EFFECT_TRACKS] = {
    "speed", "alpha", "red1",  "green1", "blue1", "red2",  "green2", "blue2", "turnX",
    "turnY", "turnZ", "spinX", "spinY",  "spinZ", "sizeX", "sizeY",  "sizeZ"};

// Exact, case-sensitive match; -1 when the word is not in the list. Callers store or test the
// position, so the order of a list carries meaning.
int IndexOf(std::string_view word, std::initializer_list<const char*> names) {
    int i = 0;
    for (const char* name : names) {
        if (word == name) {
            return i;
        }
        ++i;
    }
    return -1;
}

// Base 0 lets the prefix choose the base: "16" and "0x10" are both 16, while "010" is 8.
bool ParseInt(const std::string& word, int64_t* value) {
    try {
        size_t used = 0;
        *value      = std::stoll(word, &used, 0);
        // stoll stops at the first character it cannot use, so "12x" would pass as 12 without this
        // test.
        return used == word.size();
    } catch (...) {
        // stoll throws for a word with no number in it and for one outside 64 bits; both count as
        // not a number.
        return false;
    }
}

// Word or number: the word's index in `names`, else the number itself.
bool ParseNamed(const std::string& word, std::initializer_list<const char*> names, int32_t* out) {
    const int index = IndexOf(word, names);
    if (index >= 0) {
        *out = index;
        return true;
    }
    int64_t value = 0;
    if (!ParseInt(word, &value)) {
        return false;
    }
    *out = static_cast<int32_t>(value);
    return true;
}

// Calls `statement` with the line number and words of each line that has words; stops at the
// first false.
template <class F>
bool ForEachStatement(std::string_view source, F&& statement) {
    size_t start = 0;
    int    line  = 0;
    // The <= lets the last line through when it has no newline. A source that ends in a newline
    // gives one more, empty line, which has no words and is skipped.
    while (start <= source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) {
            end = source.size();
        }
        const std::vector<std::string> w = SourceWords(source.substr(start, end - start));
        start                            = end + 1;
        // Counts blank lines too, so the numbers in error messages match the source file.
        ++line;
        if (!w.empty() && !statement(line, w)) {
            return false;
        }
    }
    return true;
}

// The state of a template before its fields are read. The values set here are the defaults that
// differ from a plain EffectParticle; a field missing from the source keeps them.
void DefaultTemplate(EffectParticle* p) {
    *p                = EffectParticle{};
    p->spawnCount     = 1;
    p->life           = 1;
    p->size           = {1, 1, 1};
    p->turbulenceMode = -1;
}

// Holds the state of one compilation. Compile doesn't reset it, so each source needs a new object,
// as CompileEffect makes.
class CEffectSource {
public:
    bool Compile(std::string_view source, std::string* eft, std::string* error);

private:
    // Stores the message with the current line and returns false, so a caller can record an error
    // and give up in one expression.
    bool Fail(std::string why) {
        m_error = "line " + std::to_string(m_line) + ": " + why;
        return false;
    }
    bool TemplateField(const std::vector<std::string>& w, EffectParticle* p);
    // A linear search over the names read so far; the result is also the template's slot in
    // m_def.templates. Returns -1 for a name not declared yet.
    int  TemplateIndex(const std::string& name) const {
         for (size_t i = 0; i < m_names.size(); ++i) {
             if (m_names[i] == name) {
                 return static_cast<int>(i);
            }
        }
         return -1;
    }

    int                      m_line = 0;
    std::string              m_error;
    EffectDefinition         m_def{};
    // Runs parallel to m_def.templates: name i belongs to template i, and the size is the number
    // of slots in use.
    std::vector<std::string> m_names;
    EftTransform             m_transform;
};

// Applies one line of a template block to p. The keywords with a syntax of their own come first,
// and the rest are looked up in FIELDS. A false return has already set m_error through Fail.
bool CEffectSource::TemplateField(const std::vector<std::string>& w, EffectParticle* p) {
    const std::string& key = w[0];
    std::string        why;
    if (key == "flags") {
        for (size_t i = 1; i < w.size(); ++i) {
            static const std::pair<const char*, uint32_t> NAMES[] = {
                {"curves", EftFlag::Curves}, {"lines", EftFlag::Lines},
                {"simple", EftFlag::Simple}, {"ring", EftFlag::Ring},
                {"facing", EftFlag::Facing}, {"mesh", EftFlag::Mesh},
                {"hidden", EftFlag::Hidden}};
            bool found = false;
            for (const auto& [name, bit] : NAMES) {
                if (w[i] == name) {
                    // Bits are added and none is cleared, so several words, or several flags
                    // lines, combine.
                    p->flags |= bit;
                    found = true;
                }
            }
            int64_t raw = 0;
            // A word that is no known name may be a number, whose bits are added as they are; this
            // reaches bits that have no name here.
            if (!found && ParseInt(w[i], &raw)) {
                p->flags |= static_cast<uint32_t>(raw);
                found = true;
            }
            if (!found) {
                return Fail("unknown flag " + w[i]);
            }
        }
        return true;
    }
    if (key == "blend" || key == "event") {
        if (w.size() != 2) {
            return Fail(key + " needs one word");
        }
        int32_t* const field = key == "blend" ? &p->blend : &p->event;
        // The position in each list is the stored value: additive 0, alpha 1, lit 2, and first 0,
        // death 1, age 2, period 3. A number is accepted in place of a word.
        const bool     ok    = key == "blend"
                                   ? ParseNamed(w[1], {"additive", "alpha", "lit"}, field)
                                   : ParseNamed(w[1], {"first", "death", "age", "period"}, field);
        return ok ? true : Fail("bad " + key + " " + w[1]);
    }
    if (key == "track") {
        if (w.size() < 4) {
            return Fail("track needs NAME MIN MAX and points");
        }
        int32_t index = 0;
        // With an empty name list this accepts only a number, so a track can be given by index. A
        // track name is looked up next and sets the index itself.
        if (!ParseNamed(w[1], {}, &index)) {
            index = -1;
        }
        for (int i = 0; i < EFFECT_TRACKS; ++i) {
            if (w[1] == TRACK_NAMES[i]) {
                index = i;
            }
        }
        if (index < 0 || index >= EFFECT_TRACKS) {
            return Fail("unknown track " + w[1]);
        }
        EffectTrack& track = p->tracks[index];
        if (!SourceFloat(w[2], &track.minimum) || !SourceFloat(w[3], &track.maximum)) {
            return Fail("track range must be two numbers");
        }
        // The size is at least 4 here, so the subtraction cannot wrap. The limit must be checked
        // before the loop writes into the fixed points array.
        if (w.size() - 4 > EFFECT_TRACK_POINTS) {
            return Fail("a track holds at most 8 points");
        }
        track.pointCount = static_cast<uint32_t>(w.size() - 4);
        for (size_t i = 4; i < w.size(); ++i) {
            const size_t colon = w[i].find(':');
            float        t = 0, v = 0;
            if (colon == std::string::npos || !SourceFloat(w[i].substr(0, colon), &t) ||
                !SourceFloat(w[i].substr(colon + 1), &v)) {
                return Fail("track point " + w[i] + " is not T:V");
            }
            // T and V are fractions in the source and are stored on a grid 480 wide and 462 high,
            // with the vertical axis turned over. The point 0.5:0.25 becomes 240, 346.5, and V 1
            // becomes 0.
            track.points[i - 4] = {t * 480.0f, (1.0f - v) * 462.0f};
        }
        return true;
    }
    if (key == "frame") {
        if (p->frameCount >= EFFECT_FRAMES) {
            return Fail("a template holds at most 16 frames");
        }
        int64_t texture = 0;
        float   rect[4];
        if (w.size() != 6 || !ParseInt(w[1], &texture) || !SourceFloats(w, 2, 4, rect, &why)) {
            return Fail("frame needs TEXTURE U0 V0 U1 V1");
        }
        // Frames append in source order. The count goes up last, so a rejected frame line leaves
        // the template's frames as they were.
        p->frameTexture[p->frameCount] = static_cast<int32_t>(texture);
        std::memcpy(p->frameRect[p->frameCount], rect, sizeof(rect));
        ++p->frameCount;
        return true;
    }
    for (const FieldRow& row : FIELDS) {
        if (key != row.name) {
            continue;
        }
        // The extra one is the keyword, so velocity, with a count of 3, needs exactly 4 words.
        if (w.size() != static_cast<size_t>(row.count) + 1) {
            return Fail(key + " needs " + std::to_string(row.count) + " values");
        }
        uint8_t* const base = reinterpret_cast<uint8_t*>(p) + row.offset;
        for (int i = 0; i < row.count; ++i) {
            if (row.kind == FieldKind::Int) {
                int64_t value = 0;
                if (!ParseInt(w[i + 1], &value)) {
                    return Fail(key + " takes whole numbers");
                }
                const int32_t v32 = static_cast<int32_t>(value);
                // memcpy writes through the byte offset without needing a typed pointer to the
                // member; values lie 4 bytes apart.
                std::memcpy(base + 4 * i, &v32, 4);
            } else {
                float value = 0;
                if (!SourceFloat(w[i + 1], &value)) {
                    return Fail(key + " takes numbers");
                }
                if (row.kind == FieldKind::Degrees) {
                    // Degrees to radians, pi / 180: 90 is stored as about 1.5708.
                    value *= 0.017453292f;
                }
                std::memcpy(base + 4 * i, &value, 4);
            }
        }
        return true;
    }
    return Fail("unknown field " + key);
}

// Reads the statements as a small state machine and then writes the file image. *eft is set only
// on success and *error only on failure.
bool CEffectSource::Compile(std::string_view source, std::string* eft, std::string* error) {
    // Null between templates; inside a block it points at the template being filled. The target is
    // a slot of a fixed array, so the pointer stays valid as more templates are added.
    EffectParticle* current = nullptr;
    const bool read = ForEachStatement(source, [&](int line, const std::vector<std::string>& w) {
        m_line  = line;
        bool ok = true;
        if (current != nullptr) {
            if (w[0] == "end") {
                // Checked at the end of the block because ringSegments may be set on any line in
                // it, and more than once. The open template's name is the last one in m_names.
                if (current->ringSegments > EFFECT_RING_SEGMENTS) {
                    ok = Fail("template " + m_names.back() + ": at most 256 ring segments");
                }
                current = nullptr;
            } else {
                ok = TemplateField(w, current);
            }
        } else if (w[0] == "template" && w.size() == 2) {
            if (m_names.size() >= EFFECT_TEMPLATES) {
                ok = Fail("an effect holds at most 32 templates");
            } else if (TemplateIndex(w[1]) >= 0) {
                ok = Fail("template " + w[1] + " twice");
            } else {
                // The slot must be taken before the name is added: with one name present the new
                // template gets slot 1, and its name then lands at index 1 too.
                current = &m_def.templates[m_names.size()];
                m_names.push_back(w[1]);
                DefaultTemplate(current);
            }
        } else if (w[0] == "root" && (w.size() == 2 || (w.size() == 4 && w[2] == "delay"))) {
            // The root is stored as a template index, so its template must stand above this line.
            // Without a delay word the delay stays 0.
            const int index = TemplateIndex(w[1]);
            int64_t   delay = 0;
            if (index < 0) {
                ok = Fail("root names no template " + w[1]);
            } else if (m_def.tree.rootCount >= EFFECT_TREE_ENTRIES) {
                ok = Fail("at most 32 roots");
            } else if (w.size() == 4 && !ParseInt(w[3], &delay)) {
                ok = Fail("delay takes ticks");
            } else {
                m_def.tree.rootTemplate[m_def.tree.rootCount] = static_cast<uint32_t>(index);
                // The count goes up in the second store, after both arrays have used it as the
                // same index.
                m_def.tree.rootDelay[m_def.tree.rootCount++]  = static_cast<uint32_t>(delay);
            }
        } else if (w[0] == "link" && w.size() == 3) {
            const int parent = TemplateIndex(w[1]), child = TemplateIndex(w[2]);
            if (parent < 0 || child < 0) {
                ok = Fail("link names no template");
            } else if (m_def.tree.linkCount >= EFFECT_TREE_ENTRIES) {
                ok = Fail("at most 32 links");
            } else {
                // The same pattern as for roots: both stores use one index and the second moves
                // the count on. A link may name one template as both parent and child.
                m_def.tree.linkParent[m_def.tree.linkCount]  = static_cast<uint32_t>(parent);
                m_def.tree.linkChild[m_def.tree.linkCount++] = static_cast<uint32_t>(child);
            }
        } else if (w[0] == "transform" && w.size() == 13 && w[1] == "position" &&
                   w[5] == "rotation" && w[9] == "scale") {
            std::string why;
            float       v[3][3];
            ok = (SourceFloats(w, 2, 3, v[0], &why) && SourceFloats(w, 6, 3, v[1], &why) &&
                  SourceFloats(w, 10, 3, v[2], &why)) ||
                 Fail("transform takes numbers");
            // A later transform statement replaces an earlier one; with none, m_transform keeps
            // its initial value.
            m_transform = {{v[0][0], v[0][1], v[0][2]},
                           {v[1][0], v[1][1], v[1][2]},
                           {v[2][0], v[2][1], v[2][2]}};
        } else {
            ok = Fail("unknown statement " + w[0]);
        }
        return ok;
    });
    if (!read) {
        *error = m_error;
        return false;
    }
    // The source ran out inside a block, so the checks made at "end" were not applied to this
    // template.
    if (current != nullptr) {
        *error = "template " + m_names.back() + " has no end";
        return false;
    }
    if (m_def.tree.rootCount == 0) {
        *error = "no root: the effect would show nothing";
        return false;
    }

    using namespace EftLayout;
    // Everything up to the names has a fixed size; the names and the transform after them depend
    // on the number of templates. The zero fill supplies the padding and any gaps between the
    // parts.
    std::string    out(NAMES + m_names.size() * NAME_SIZE + TRANSFORM_SIZE, '\0');
    const uint32_t version   = TRANSFORM_VERSION;
    const uint32_t nameCount = static_cast<uint32_t>(m_names.size());
    std::memcpy(out.data() + VERSION, &version, 4);
    // Copies the whole array, unused slots included, so the tree's offset doesn't depend on how
    // many templates the source has. The structs go out as they lie in memory, which makes their
    // layout part of the file format.
    std::memcpy(out.data() + TEMPLATES, m_def.templates, sizeof(m_def.templates));
    std::memcpy(out.data() + TREE, &m_def.tree, sizeof(m_def.tree));
    std::memcpy(out.data() + NAME_COUNT, &nameCount, 4);
    for (size_t i = 0; i < m_names.size(); ++i) {
        // Copies at most NAME_SIZE - 1 bytes, so the last byte of the field stays zero; a longer
        // name is cut.
        std::memcpy(out.data() + NAMES + i * NAME_SIZE, m_names[i].data(),
                    std::min(m_names[i].size(), NAME_SIZE - 1));
    }
    // The transform starts right after the last name, so its place moves by NAME_SIZE for each
    // template.
    const size_t at = NAMES + m_names.size() * NAME_SIZE;
    std::memcpy(out.data() + at, &m_transform.position, 12);
    std::memcpy(out.data() + at + 12, &m_transform.rotation, 12);
    std::memcpy(out.data() + at + 24, &m_transform.scale, 12);
    *eft = std::move(out);
    return true;
}

void PutLe16(std::string* out, uint16_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

}  // namespace

bool CompileEffect(std::string_view source, std::string* eft, std::string* error) {
    CEffectSource compiler;
    return compiler.Compile(source, eft, error);
}

// Collects the rows first and builds the C++ text only after the whole list has been accepted, so
// *cpp is untouched on failure.
bool CompileEffectTable(std::string_view source, std::string* cpp, std::string* error) {
    std::string       rows;
    std::set<int64_t> numbers;
    const bool read = ForEachStatement(source, [&](int line, const std::vector<std::string>& w) {
        int64_t number = 0;
        if (w.size() != 2 || !ParseInt(w[0], &number) || number < 0 ||
            number >= EFFECT_DEFINITIONS) {
            *error = "line " + std::to_string(line) + ": needs NUMBER (0..711) NAME";
            return false;
        }
        // Compares values, not spelling: "16" and "0x10" count as the same number.
        if (!numbers.insert(number).second) {
            *error = "line " + std::to_string(line) + ": number " + w[0] + " twice";
            return false;
        }
        for (const char c : w[1]) {
            // The name goes into a C++ string literal unescaped, so a quote, a backslash or a
            // control character would break or change it. The cast keeps bytes from 0x80 up from
            // looking negative, and so below 0x20, where char is signed.
            if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) {
                *error = "line " + std::to_string(line) + ": a plain file name please";
                return false;
            }
        }
        // Rows keep the order of the source, and numbers are written in decimal: "0x10 hit"
        // becomes {16, "hit"}.
        rows += "    {" + std::to_string(number) + ", \"" + w[1] + "\"},\n";
        return true;
    });
    if (!read) {
        return false;
    }
    *cpp =
        "// Made by eftc from content/effects/numbers.txt: the effect files by effect number.\n"
        "#include \"world/EffectMgr.h\"\n\n"
        "namespace {\n"
        "const EffectFileRow EFFECT_FILE_ROWS[] = {\n" +
        rows +
        "    {0, \"\"},\n"
        "};\n"
        "}  // namespace\n\n"
        "std::span<const EffectFileRow> GetEffectFileTable() {\n"
        "    return EFFECT_FILE_ROWS;\n"
        "}\n";
    return true;
}

// Draws a square, uncompressed 32-bit TGA: an 18-byte header, then 4 bytes a pixel, so size 4
// gives 82 bytes. The shape lies in the alpha channel alone.
bool MakeEffectTexture(std::string_view shape, uint32_t size, std::string* tga,
                       std::string* error) {
    // The position is tested by number in the pixel loop below, so the list and those branches
    // must keep the same order.
    const int kind = IndexOf(shape, {"glow", "ring", "spark", "flake"});
    if (kind < 0 || size < 4 || size > 512) {
        *error = "texture shape glow, ring, spark or flake, size 4..512";
        return false;
    }
    std::string out;
    out.push_back(0);  // no id
    out.push_back(0);  // no palette
    out.push_back(2);  // true colour
    // The five bytes of the palette description, all zero as there is no palette; the two 16-bit
    // zeros after them are the image origin.
    out.append(5, '\0');
    PutLe16(&out, 0);
    PutLe16(&out, 0);
    PutLe16(&out, static_cast<uint16_t>(size));
    PutLe16(&out, static_cast<uint16_t>(size));
    out.push_back(32);
    out.push_back(0x28);  // top row first, 8 alpha bits
    const float half = static_cast<float>(size) * 0.5f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // Samples the pixel's centre and maps the image to -1..1. At size 4 the columns fall
            // on -0.75, -0.25, 0.25 and 0.75, which keeps the shape symmetric.
            const float dx = (static_cast<float>(x) + 0.5f - half) / half;
            const float dy = (static_cast<float>(y) + 0.5f - half) / half;
            const float r  = std::sqrt(dx * dx + dy * dy);
            float       a  = 0;
            if (kind == 0) {
                a = std::max(0.0f, 1.0f - r);
                // Squaring makes the glow fall off faster near the centre. At size 4 an inner
                // pixel has r of about 0.354, so a is about 0.418 and the alpha byte 107.
                a = a * a;
            } else if (kind == 1) {
                // Brightest at radius 0.7 and gone a sixth away on either side, so the band runs
                // from about 0.53 to 0.87.
                a = std::max(0.0f, 1.0f - std::fabs(r - 0.7f) * 6.0f);
            } else if (kind == 2) {
                // The distance to the nearer axis gives a cross: each arm fades out an eighth from
                // its axis, and the second factor fades it towards radius 1.
                const float line = std::min(std::fabs(dx), std::fabs(dy));
                a                = std::max(0.0f, 1.0f - line * 8.0f) * std::max(0.0f, 1.0f - r);
            } else {
                const float angle = std::atan2(dy, dx);
                // The absolute cosine of three times the angle peaks every 60 degrees, which gives
                // six arms with gaps halfway between them. The factor 1.5 with the clamp widens
                // the full-strength part of each arm.
                const float arm   = std::fabs(std::cos(angle * 3.0f));
                a = std::max(0.0f, 1.0f - r) * std::clamp(arm * arm * 1.5f, 0.0f, 1.0f);
            }
            // Adding 0.5 before the cut to int rounds to the nearest level, and the clamp keeps
            // the result within 0..255.
            const int  level = static_cast<int>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
            const char alpha = static_cast<char>(static_cast<uint8_t>(level));
            // Blue, green and red are full white in every pixel, the transparent ones included, so
            // filtering brings no dark fringe into the edges.
            out.append(3, static_cast<char>(0xFF));
            out.push_back(alpha);
        }
    }
    *tga = std::move(out);
    return true;
}
