// avatartablec: writes the avatar tables into the program as constant arrays.
//   avatartablec OUT.cpp motionlib.txt effectselect.txt effectplace.txt effectcreate.txt
//                submodels.txt
// The texts are read with the readers the tests use; a table they refuse fails the build.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "ToolFiles.h"
#include "avatar/ItemEffectTables.h"
#include "avatar/MotionNameTable.h"

namespace {

constexpr const char* kTool = "avatartablec";

// A C string literal of any bytes.
std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // As a signed char, a byte from 0x80 up would be negative and print as a long
        // sign-extended octal number; unsigned, it stays within three digits.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escape[8];
            // An octal escape ends after three digits, so a digit that follows in the text stays a
            // character of its own. A newline becomes \012. A hex escape would swallow following
            // hex digits.
            std::snprintf(escape, sizeof escape, "\\%03o", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// The shortest float literal that reads back as the same float.
std::string FloatLiteral(float value) {
    char        text[32];
    // Without a precision, to_chars gives the fewest digits that read back exactly, and it ignores
    // the locale, so the decimal mark is a point everywhere.
    const auto  end = std::to_chars(text, text + sizeof text, value).ptr;
    std::string out(text, end);
    // A whole number comes out without a point, and 1f is not valid C++: 1 becomes 1.0f, while
    // 0.25 and 1e+20 only gain the f.
    if (out.find_first_of(".e") == std::string::npos) {
        out += ".0";
    }
    return out + 'f';
}

std::string VecLiteral(const Vec3& v) {
    return "{" + FloatLiteral(v.x) + ", " + FloatLiteral(v.y) + ", " + FloatLiteral(v.z) + "}";
}

// The names must match the enumerators letter for letter, since they are pasted after PlaceKind::
// in the generated source. A new kind needs a case here, or its rows would be written as Plain.
const char* PlaceKindName(PlaceKind kind) {
    switch (kind) {
        case PlaceKind::Plain:
            return "Plain";
        case PlaceKind::Prop:
            return "Prop";
        case PlaceKind::Attached:
            return "Attached";
        case PlaceKind::FixedHeight:
            return "FixedHeight";
        case PlaceKind::KeyTail:
            return "KeyTail";
        case PlaceKind::Yaw:
            return "Yaw";
        case PlaceKind::YawTurn:
            return "YawTurn";
        case PlaceKind::YawCoat:
            return "YawCoat";
        case PlaceKind::Trail:
            return "Trail";
        case PlaceKind::AltFlag:
            return "AltFlag";
    }
    return "Plain";
}

// Flattens the nested motion lists into one array of names and one of rows that point into it. A
// row holds group, set, action, index of the first name and number of names. If male[0] has 2
// names and female[0] has 3, the rows end in 0, 2 and 2, 3.
void WriteMotionTable(const MotionNameTable& table, std::string* out) {
    std::string names, lists;
    size_t      count = 0;
    const auto  add   = [&](const char* group, int32_t set, int32_t action,
                         const MotionNameTable::Names& list) {
        // An empty list gets no row, so the missing row is all that marks it in the output.
        if (list.empty()) {
            return;
        }
        lists += "    {BuiltInMotionList::" + std::string(group) + ", " + std::to_string(set) +
                 ", " + std::to_string(action) + ", " + std::to_string(count) + ", " +
                 std::to_string(list.size()) + "},\n";
        for (const std::string& name : list) {
            names += "    " + Quoted(name) + ",\n";
        }
        // Raised only after the row is written, because the row needs the index where its own
        // names start. Names and rows must be added in the same order for these indices to hold.
        count += list.size();
    };
    // The male and female lists have a category but no action, so the category goes into the set
    // field and action is 0.
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        add("Male", c, 0, table.male[c]);
        add("Female", c, 0, table.female[c]);
    }
    for (int32_t s = 0; s < PET_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < PET_MOTION_ACTIONS; ++a) {
            add("Pet", s, a, table.pet[s][a]);
        }
    }
    for (int32_t s = 0; s < BABY_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < BABY_MOTION_ACTIONS; ++a) {
            add("Baby", s, a, table.baby[s][a]);
        }
    }
    for (int32_t s = 0; s < FAIRY_MOTION_SETS; ++s) {
        for (int32_t a = 0; a < FAIRY_MOTION_ACTIONS; ++a) {
            add("Fairy", s, a, table.fairy[s][a]);
        }
    }
    *out += "constexpr const char* kMotionNames[] = {\n" + names + "};\n\n";
    *out += "constexpr BuiltInMotionList kMotionLists[] = {\n" + lists + "};\n\n";
    *out += "constexpr BuiltInStem kMotionStems[] = {\n";
    for (const auto& [kind, name] : table.stems) {
        *out += "    {" + std::to_string(kind) + "u, " + Quoted(name) + "},\n";
    }
    *out += "};\n\n";
}

// Writes the four effect and sub-model arrays. The rows are positional brace initialisers, so the
// order of the values here must follow the order of the members in each row type. Each closing
// string also opens the next array, so the blocks cannot be moved singly.
void WriteEffectTables(const CItemEffectTables& tables, std::string* out) {
    *out += "constexpr SelectPair kEffectSelect[] = {\n";
    for (int32_t slot = 0; slot < AVATAR_PART_SLOTS; ++slot) {
        // A slot's codes become one pair each: codes 7 and 9 in slot 2 give {2, 7} and {2, 9}. A
        // slot without codes adds nothing.
        for (const int32_t code : tables.GetSelectedCodes(slot)) {
            *out += "    {" + std::to_string(slot) + ", " + std::to_string(code) + "},\n";
        }
    }
    *out += "};\n\nconstexpr PlaceStep kEffectPlace[] = {\n";
    for (const PlaceStep& s : tables.GetPlaceSteps()) {
        *out += "    {" + std::to_string(s.code) + ", " + std::to_string(s.guard) + ", " +
                std::to_string(s.emitter) + ", PlaceKind::" + PlaceKindName(s.kind) + ", " +
                Quoted(s.bone) + ", " + VecLiteral(s.offset) + ", " + VecLiteral(s.rotation) +
                ", " + VecLiteral(s.scale) + ", " + VecLiteral(s.extra) + "},\n";
    }
    *out += "};\n\nconstexpr CreateRow kEffectCreate[] = {\n";
    for (const CreateRow& r : tables.GetCreateRows()) {
        *out += "    {" + std::to_string(r.code) + ", " + std::to_string(r.resetCount) + ", " +
                std::to_string(r.effectCount) + ", {" + std::to_string(r.reset[0]) + ", " +
                std::to_string(r.reset[1]) + "}, {" + std::to_string(r.emitter[0]) + ", " +
                std::to_string(r.emitter[1]) + "}, {" + std::to_string(r.effect[0]) + ", " +
                std::to_string(r.effect[1]) + "}},\n";
    }
    *out += "};\n\nconstexpr BuiltInSubModel kSubModels[] = {\n";
    // The casts below index these arrays with the enum values, so the names must stand in enum
    // order, and a new enumerator needs its name here too.
    static const char* const kKinds[]   = {"Wing", "Tail", "UpperArm"};
    static const char* const kWearers[] = {"Any", "Female", "Male"};
    static const char* const kBuilds[]  = {"Both", "Create", "Dress"};
    for (const SubModelRow& r : tables.GetSubModels()) {
        *out += "    {SubModelKind::" + std::string(kKinds[static_cast<int>(r.kind)]) + ", " +
                std::to_string(r.code) +
                ", SubModelWearer::" + kWearers[static_cast<int>(r.wearer)] +
                ", SubModelBuild::" + kBuilds[static_cast<int>(r.build)] + ", " +
                Quoted(r.skeleton) + ", " + Quoted(r.mesh) + ", " + Quoted(r.motion) + ", " +
                std::to_string(r.motionSet) + "},\n";
    }
    *out += "};\n\n";
}

}  // namespace

// Reads and parses all the inputs before it writes anything, so a refused table leaves an earlier
// OUT.cpp as it was. Exits with 2 for wrong usage, 1 for a failed read, parse or write and 0 on
// success.
int main(int argc, char** argv) {
    // The program name, the output and five inputs make seven; input i is therefore argv[i + 2].
    if (argc != 7) {
        std::fprintf(stderr,
                     "usage: %s OUT.cpp motionlib.txt effectselect.txt effectplace.txt "
                     "effectcreate.txt submodels.txt\n",
                     kTool);
        return 2;
    }
    std::string texts[5];
    for (int i = 0; i < 5; ++i) {
        if (!ReadToolFile(kTool, argv[i + 2], &texts[i])) {
            return 1;
        }
    }
    std::string                          error;
    const std::optional<MotionNameTable> motions = MotionNameTable::Parse(texts[0], &error);
    if (!motions) {
        std::fprintf(stderr, "%s: %s: %s\n", kTool, argv[2], error.c_str());
        return 1;
    }
    const auto effects = CItemEffectTables::Parse(texts[1], texts[2], texts[3], texts[4], &error);
    if (effects == nullptr) {
        // Four texts go through one Parse, so no single file name can be put before the message as
        // for the motion table.
        std::fprintf(stderr, "%s: %s\n", kTool, error.c_str());
        return 1;
    }
    // An array declared without a bound cannot have an empty initialiser list in C++, so an empty
    // table is reported here rather than as a compile error in the generated file.
    if (effects->CountSelectPairs() == 0 || effects->GetPlaceSteps().empty() ||
        effects->GetCreateRows().empty() || effects->GetSubModels().empty() ||
        motions->stems.empty()) {
        std::fprintf(stderr, "%s: every table must hold rows\n", kTool);
        return 1;
    }
    std::string out =
        "// Written by avatartablec from the avatar text tables; edit those, not this file.\n\n"
        "#include \"avatar/BuiltInTables.h\"\n\nnamespace {\n\n";
    // The arrays go inside the unnamed namespace and the accessors after it, so only the functions
    // can be seen by other source files.
    WriteMotionTable(*motions, &out);
    WriteEffectTables(*effects, &out);
    out += "}  // namespace\n\n";
    // Each pair is an accessor's return type and name with the array it returns. The span takes
    // its length from the array, so no count has to be written.
    for (const auto& [function, array] :
         {std::pair{"std::span<const char* const> BuiltInMotionNames", "kMotionNames"},
          {"std::span<const BuiltInMotionList> BuiltInMotionLists", "kMotionLists"},
          {"std::span<const BuiltInStem> BuiltInMotionStems", "kMotionStems"},
          {"std::span<const SelectPair> BuiltInEffectSelect", "kEffectSelect"},
          {"std::span<const PlaceStep> BuiltInEffectPlace", "kEffectPlace"},
          {"std::span<const CreateRow> BuiltInEffectCreate", "kEffectCreate"},
          {"std::span<const BuiltInSubModel> BuiltInSubModels", "kSubModels"}}) {
        out += std::string(function) + "() {\n    return " + array + ";\n}\n\n";
    }
    // Each accessor ends in a blank line; dropping one newline after the last leaves the file with
    // a single one at its end.
    out.pop_back();
    return WriteToolFile(kTool, argv[1], out) ? 0 : 1;
}
