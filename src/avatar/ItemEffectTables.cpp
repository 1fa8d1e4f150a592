/*
 * Turns four texts into one CItemEffectTables and answers lookups on it. Parse runs the four
 * readers in turn; each goes through ForEachRecord, which hands it a split CTableLine per record,
 * and appends checked rows to the table. The first bad line ends the whole parse with a message
 * and no table. FromRows builds the same object from rows already in memory, without those checks.
 * The lookups by code rely on the order the readers enforce, and what they return points into the
 * table, so it must not outlive it.
 */
#include "avatar/ItemEffectTables.h"

// Four plain-text tables, one record a line, '#' starting a comment line; the build reads them
// here and writes what it found into the program. Every table is sorted
// by its key so that lookups are binary searches and a duplicate shows as a neighbour; every
// number is checked against what the model can use (entries and emitters 0..31, effect numbers
// 0..711, finite offsets, bones the rules know), so that the per-frame code trusts the rows.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

// In the order of Parse's text arguments: select, place, create, submodels.
const char* const ITEM_EFFECT_TABLE_FILES[4] = {"effectselect.txt", "effectplace.txt",
                                                "effectcreate.txt", "submodels.txt"};

namespace {

// The bones the placement rules may name; "daoju" is reached only through the prop kind.
constexpr std::string_view kPlaceBones[] = {
    "Bip01",        "Bip01_Head",   "Bip01_Neck",   "Bip01_Spine1",  "Bip01_Pelvis", "Bip01_R_Hand",
    "Bip01_L_Hand", "Bip01_R_Foot", "Bip01_L_Foot", "Bip01_R_Thigh", "Bone04",       "Bone08"};

// The word in field 13 of a placement record picks the rule; "-" stands for the plain one.
constexpr std::pair<std::string_view, PlaceKind> kPlaceKinds[] = {
    {"-", PlaceKind::Plain},           {"prop", PlaceKind::Prop},
    {"attached", PlaceKind::Attached}, {"fixedheight", PlaceKind::FixedHeight},
    {"keytail", PlaceKind::KeyTail},   {"yaw", PlaceKind::Yaw},
    {"yawturn", PlaceKind::YawTurn},   {"yawcoat", PlaceKind::YawCoat},
    {"trail", PlaceKind::Trail},       {"altflag", PlaceKind::AltFlag}};

// One line split on blanks, with the reader's position for messages.
class CTableLine {
public:
    // The fields are views into the line, not copies, so the text must stay alive while they are
    // used. What the readers keep, they copy out.
    CTableLine(std::string_view table, uint32_t number, std::string_view text)
        : m_table(table), m_number(number) {
        size_t at = 0;
        // Stops at the end of the text or when the field array is full, so a long line cannot
        // write past it.
        while (at < text.size() && m_count < kMaxFields) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
                ++at;
            }
            const size_t start = at;
            while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
                ++at;
            }
            if (at > start) {
                m_fields[m_count++] = text.substr(start, at - start);
            }
        }
        // Text left after the twentieth field marks the line as too long; blanks alone do not. For
        // a line of only blanks find_last_not_of gives npos, and adding 1 wraps to 0, so the test
        // is false.
        m_tooMany = at < text.find_last_not_of(" \t\r") + 1;
    }

    // A line that is too long reports 21, more than the 17 fields of the longest record, so the
    // readers' own count checks turn it away. Field does not check its index, so the count has to
    // be tested first.
    size_t           Count() const { return m_tooMany ? kMaxFields + 1 : m_count; }
    std::string_view Field(size_t i) const { return m_fields[i]; }

    // Returns false in every case, so that a check can report and leave in one statement. error
    // must point to a string.
    bool Fail(std::string* error, const char* what, std::string_view found) const {
        char buffer[256];
        // The views have no terminating zero, hence the lengths passed with them. The found text
        // is cut to 64 characters, and snprintf keeps the message within the buffer.
        std::snprintf(buffer, sizeof buffer, "%.*s line %u: expected %s, found \"%.*s\"",
                      static_cast<int>(m_table.size()), m_table.data(), m_number, what,
                      static_cast<int>(std::min<size_t>(found.size(), 64)), found.data());
        *error = buffer;
        return false;
    }

    // Accepts a field only when the number fills it: "12a" is refused, as is a value too large for
    // int32_t. On failure out keeps its old value.
    bool Int(size_t i, int32_t low, int32_t high, int32_t* out, std::string* error,
             const char* what) const {
        const std::string_view f     = m_fields[i];
        int32_t                value = 0;
        const auto [end, ec]         = std::from_chars(f.data(), f.data() + f.size(), value);
        if (ec != std::errc() || end != f.data() + f.size() || value < low || value > high) {
            return Fail(error, what, f);
        }
        *out = value;
        return true;
    }

    // "-" gives -1.
    bool IntOrNone(size_t i, int32_t low, int32_t high, int32_t* out, std::string* error,
                   const char* what) const {
        // Both callers allow numbers from 0 up, so -1 cannot be mistaken for a value that was
        // written in the table.
        if (m_fields[i] == "-") {
            *out = -1;
            return true;
        }
        return Int(i, low, high, out, error, what);
    }

    bool Float(size_t i, float* out, std::string* error) const {
        const std::string_view f     = m_fields[i];
        float                  value = 0;
        const auto [end, ec]         = std::from_chars(f.data(), f.data() + f.size(), value);
        // from_chars also reads "inf" and "nan", so finiteness is tested separately; a NaN would
        // pass the size comparison, which is false for it. Exactly 1000000 is still accepted.
        if (ec != std::errc() || end != f.data() + f.size() || !std::isfinite(value) ||
            std::fabs(value) > 1.0e6f) {
            return Fail(error, "a finite number", f);
        }
        *out = value;
        return true;
    }

    // Reads three neighbouring fields as x, y and z and stops at the first bad one. out may then
    // be half filled, so the caller has to drop the row.
    bool Vector(size_t i, Vec3* out, std::string* error) const {
        return Float(i, &out->x, error) && Float(i + 1, &out->y, error) &&
               Float(i + 2, &out->z, error);
    }

private:
    static constexpr size_t kMaxFields = 20;
    std::string_view        m_table;
    uint32_t                m_number;
    std::string_view        m_fields[kMaxFields];
    size_t                  m_count   = 0;
    bool                    m_tooMany = false;
};

// Calls `line` for every record line; stops at the first false.
template <class Line>
bool ForEachRecord(std::string_view table, std::string_view text, Line line) {
    // Blank and comment lines are counted too, so the number in a message matches the line in the
    // file.
    uint32_t number = 0;
    while (!text.empty()) {
        const size_t     end  = text.find('\n');
        std::string_view body = text.substr(0, end);
        // A last line without a newline is still read: end is npos, body takes the rest and the
        // text becomes empty, which ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        // Files with CR LF line ends would otherwise carry the CR into the last field and spoil
        // its number or name.
        if (!body.empty() && body.back() == '\r') {
            body.remove_suffix(1);
        }
        // '#' starts a comment only in the first column; after a blank it is read as a field.
        // Since blank lines are skipped here, the readers can count on field 0.
        if (body.find_first_not_of(" \t") == std::string_view::npos || body[0] == '#') {
            continue;
        }
        if (!line(CTableLine(table, number, body))) {
            return false;
        }
    }
    return true;
}

// Separators and colons are refused, so a name from the table cannot lead to another directory or
// drive. A lone "-" passes, which the motion column of the submodel table needs.
bool IsPlainFileName(std::string_view name) {
    return !name.empty() && name.size() < 64 &&
           name.find_first_of("/\\:") == std::string_view::npos && name != "." && name != "..";
}

}  // namespace

// Has one reader for each table. Rows go straight into t, so after a failure it still holds those
// read before; Parse then discards the whole object.
struct ItemEffectTableReader {
    static bool Select(CItemEffectTables& t, std::string_view text, std::string* error) {
        // No slot lies below -1, so the first record passes the order check whatever slot it has.
        int32_t lastSlot = -1, lastCode = 0;
        return ForEachRecord("effectselect.txt", text, [&](const CTableLine& line) {
            int32_t slot = 0, code = 0;
            if (line.Count() != 2) {
                return line.Fail(error, "a part slot and an item code", line.Field(0));
            }
            if (!line.Int(0, 0, AVATAR_PART_SLOTS - 1, &slot, error, "a part slot 0..21") ||
                !line.Int(1, 1, INT32_MAX - 1, &code, error, "an item code")) {
                return false;
            }
            // Codes must rise strictly within a slot and may start low again in the next one.
            // After slot 3 code 500, a second 3 and 500 is refused while 4 and 10 is fine.
            // IsSelected's binary search depends on this.
            if (slot < lastSlot || (slot == lastSlot && code <= lastCode)) {
                return line.Fail(error, "pairs sorted by slot and code, each once", line.Field(1));
            }
            lastSlot = slot;
            lastCode = code;
            t.m_select[slot].push_back(code);
            return true;
        });
    }

    static bool Place(CItemEffectTables& t, std::string_view text, std::string* error) {
        return ForEachRecord("effectplace.txt", text, [&](const CTableLine& line) {
            // Code, guard, emitter and bone, then offset, rotation and scale from fields 4, 7 and
            // 10, then the kind in field 13. That makes 14, with up to three extra values behind.
            if (line.Count() < 14 || line.Count() > 17) {
                return line.Fail(error, "14 to 17 fields", line.Field(0));
            }
            PlaceStep step{};
            int32_t   guard = 0, emitter = 0;
            if (!line.Int(0, 1, INT32_MAX - 1, &step.code, error, "an item code") ||
                !line.IntOrNone(1, 0, ITEM_EFFECT_ENTRIES - 1, &guard, error,
                                "a guard entry 0..31 or -") ||
                !line.IntOrNone(2, 0, ITEM_EFFECT_ENTRIES - 1, &emitter, error,
                                "an emitter 0..31")) {
                return false;
            }
            const std::string_view bone = line.Field(3);
            if (std::find(std::begin(kPlaceBones), std::end(kPlaceBones), bone) ==
                std::end(kPlaceBones)) {
                return line.Fail(error, "a bone the rules know", bone);
            }
            const auto kind =
                std::find_if(std::begin(kPlaceKinds), std::end(kPlaceKinds),
                             [&](const auto& k) { return k.first == line.Field(13); });
            if (kind == std::end(kPlaceKinds)) {
                return line.Fail(error, "a rule kind", line.Field(13));
            }
            step.kind    = kind->second;
            step.guard   = static_cast<int8_t>(guard);
            step.emitter = static_cast<int8_t>(emitter);
            // Holds both ways: a trail must have no emitter, and the other kinds must have one. So
            // only for a trail does step.emitter stay -1.
            if ((emitter < 0) != (step.kind == PlaceKind::Trail)) {
                return line.Fail(error, "an emitter (none only for the hand trail)", line.Field(2));
            }
            // The name was found in kPlaceBones, so its length is bounded by that list, whose
            // longest entry has 13 characters. The terminating zero comes from step starting out
            // zeroed. A longer name added to the list needs room in step.bone for itself and that
            // zero.
            std::memcpy(step.bone, bone.data(), bone.size());
            if (!line.Vector(4, &step.offset, error) || !line.Vector(7, &step.rotation, error) ||
                !line.Vector(10, &step.scale, error)) {
                return false;
            }
            // Cannot wrap below zero, because lines with fewer than 14 fields were refused above.
            const size_t extras = line.Count() - 14;
            const size_t wanted = step.kind == PlaceKind::Prop      ? 1
                                  : step.kind == PlaceKind::AltFlag ? 3
                                                                    : 0;
            // The number must match exactly, so a value left over or forgotten is reported, not
            // ignored.
            if (extras != wanted) {
                return line.Fail(error, "the extra values of the rule's kind", line.Field(13));
            }
            if (wanted == 1) {
                float v = 0;
                if (!line.Float(14, &v, error)) {
                    return false;
                }
                // A prop gives one number, which is used for x, y and z alike.
                step.extra = {v, v, v};
            } else if (wanted == 3 && !line.Vector(14, &step.extra, error)) {
                return false;
            }
            // Steps with one code form a run in m_place, and the key holds its start and length.
            // Codes 100, 100, 205 give the keys {100, 0, 2} and {205, 2, 1}. A code that comes
            // back after a higher one is refused, since a key can describe only one run.
            if (!t.m_placeKeys.empty() && t.m_placeKeys.back().code == step.code) {
                ++t.m_placeKeys.back().count;
            } else if (!t.m_placeKeys.empty() && t.m_placeKeys.back().code > step.code) {
                return line.Fail(error, "codes in ascending order, the steps of one together",
                                 line.Field(0));
            } else {
                // The size is taken before the step is pushed below, so it is the index this step
                // will have.
                t.m_placeKeys.push_back({step.code, static_cast<uint32_t>(t.m_place.size()), 1});
            }
            t.m_place.push_back(step);
            return true;
        });
    }

    // "4,24" or "-".
    static bool EmitterList(const CTableLine& line, std::string_view field, CreateRow* row,
                            std::string* error) {
        // The row starts zeroed, so leaving at once means resetCount 0 and no emitter to reset.
        if (field == "-") {
            return true;
        }
        while (!field.empty()) {
            const size_t     comma = field.find(',');
            std::string_view one   = field.substr(0, comma);
            int32_t          value = 0;
            const auto [end, ec]   = std::from_chars(one.data(), one.data() + one.size(), value);
            // The count is tested before the write below, which keeps a third number out of the
            // two places. "4,24" stores 4, then 24, and ends with resetCount 2; "4,24,5" fails at
            // the 5.
            if (ec != std::errc() || end != one.data() + one.size() || value < 0 ||
                value >= ITEM_EFFECT_ENTRIES || row->resetCount == 2) {
                return line.Fail(error, "one or two emitters 0..31 to reset", field);
            }
            row->reset[row->resetCount++] = static_cast<int8_t>(value);
            field = comma == std::string_view::npos ? std::string_view{} : field.substr(comma + 1);
        }
        return true;
    }

    static bool Create(CItemEffectTables& t, std::string_view text, std::string* error) {
        return ForEachRecord("effectcreate.txt", text, [&](const CTableLine& line) {
            // At most four fields means at most two effects, so effectCount cannot go above 2 in
            // the loop below.
            if (line.Count() < 2 || line.Count() > 4) {
                return line.Fail(error, "a code, the emitters reset and up to two effects",
                                 line.Field(0));
            }
            CreateRow row{};
            if (!line.Int(0, 1, INT32_MAX - 1, &row.code, error, "an item code") ||
                !EmitterList(line, line.Field(1), &row, error)) {
                return false;
            }
            for (size_t i = 2; i < line.Count(); ++i) {
                const std::string_view pair  = line.Field(i);
                const size_t           colon = pair.find(':');
                // from_chars leaves its target alone when it finds no number or one too large, and
                // without a colon neither is read. The -1 then stays and the range check below
                // refuses the pair.
                int32_t                e = -1, n = -1;
                if (colon != std::string_view::npos) {
                    const auto a = std::from_chars(pair.data(), pair.data() + colon, e);
                    const auto b =
                        std::from_chars(pair.data() + colon + 1, pair.data() + pair.size(), n);
                    // Catches a number followed by other text, such as "4x:79", where e would
                    // already be 4. Setting e back to -1 sends it to the same message. A clean
                    // "4:79" gives emitter 4 and effect 79.
                    if (a.ec != std::errc() || a.ptr != pair.data() + colon ||
                        b.ec != std::errc() || b.ptr != pair.data() + pair.size()) {
                        e = -1;
                    }
                }
                if (e < 0 || e >= ITEM_EFFECT_ENTRIES || n < 0 || n >= EFFECT_NUMBER_LIMIT) {
                    return line.Fail(error, "emitter:effect with 0..31 and 0..711", pair);
                }
                row.emitter[row.effectCount] = static_cast<int8_t>(e);
                row.effect[row.effectCount]  = static_cast<int16_t>(n);
                ++row.effectCount;
            }
            // Equal codes are refused here, unlike in the placement table, because FindCreateRow
            // returns a single row.
            if (!t.m_create.empty() && t.m_create.back().code >= row.code) {
                return line.Fail(error, "codes in ascending order, each once", line.Field(0));
            }
            t.m_create.push_back(row);
            return true;
        });
    }

    static bool SubModels(CItemEffectTables& t, std::string_view text, std::string* error) {
        return ForEachRecord("submodels.txt", text, [&](const CTableLine& line) {
            // Kind, code, wearer, build, then the skeleton, mesh and motion files, then the motion
            // set.
            if (line.Count() != 8) {
                return line.Fail(error, "8 fields", line.Field(0));
            }
            SubModelRow            row{};
            const std::string_view kind = line.Field(0), wearer = line.Field(2),
                                   build = line.Field(3);
            if (kind == "wing") {
                row.kind = SubModelKind::Wing;
            } else if (kind == "tail") {
                row.kind = SubModelKind::Tail;
            } else if (kind == "uparm") {
                row.kind = SubModelKind::UpperArm;
            } else {
                return line.Fail(error, "wing, tail or uparm", kind);
            }
            if (wearer == "any") {
                row.wearer = SubModelWearer::Any;
            } else if (wearer == "female") {
                row.wearer = SubModelWearer::Female;
            } else if (wearer == "male") {
                row.wearer = SubModelWearer::Male;
            } else {
                return line.Fail(error, "any, female or male", wearer);
            }
            if (build == "both") {
                row.build = SubModelBuild::Both;
            } else if (build == "create") {
                row.build = SubModelBuild::Create;
            } else if (build == "dress") {
                row.build = SubModelBuild::Dress;
            } else {
                return line.Fail(error, "both, create or dress", build);
            }
            // Fields 1 and 7 are the numeric ones; the words around them were matched above, so a
            // wrong word is reported before a wrong number.
            if (!line.Int(1, 1, INT32_MAX - 1, &row.code, error, "an item code") ||
                !line.Int(7, 0, 2, &row.motionSet, error, "a motion set 0..2")) {
                return false;
            }
            for (size_t i = 4; i < 7; ++i) {
                if (!IsPlainFileName(line.Field(i))) {
                    return line.Fail(error, "a plain file name", line.Field(i));
                }
            }
            row.skeleton = std::string(line.Field(4));
            row.mesh     = std::string(line.Field(5));
            // Only the motion may be absent: "-" becomes an empty string here, while the skeleton
            // and mesh keep the text as written.
            row.motion   = line.Field(6) == "-" ? std::string() : std::string(line.Field(6));
            if (!t.m_subModels.empty()) {
                const SubModelRow& last = t.m_subModels.back();
                // Kinds follow the order of the SubModelKind values. A repeated code is allowed
                // because its rows may differ in wearer or build, and FindSubModel chooses among
                // them.
                if (last.kind > row.kind || (last.kind == row.kind && last.code > row.code)) {
                    return line.Fail(error, "rows sorted by kind and code", line.Field(1));
                }
            }
            t.m_subModels.push_back(std::move(row));
            return true;
        });
    }
};

// The readers run in this order and stop at the first that fails, so error describes one line
// only. On success error is not written, so the returned pointer is what tells the outcome.
std::unique_ptr<CItemEffectTables> CItemEffectTables::Parse(std::string_view select,
                                                            std::string_view place,
                                                            std::string_view create,
                                                            std::string_view subModels,
                                                            std::string*     error) {
    auto tables = std::unique_ptr<CItemEffectTables>(new CItemEffectTables());
    if (!ItemEffectTableReader::Select(*tables, select, error) ||
        !ItemEffectTableReader::Place(*tables, place, error) ||
        !ItemEffectTableReader::Create(*tables, create, error) ||
        !ItemEffectTableReader::SubModels(*tables, subModels, error)) {
        return nullptr;
    }
    return tables;
}

// A slot out of range counts as not selected, so callers need not check it first.
bool CItemEffectTables::IsSelected(int32_t partSlot, int32_t code) const {
    if (partSlot < 0 || partSlot >= AVATAR_PART_SLOTS) {
        return false;
    }
    const std::vector<int32_t>& codes = m_select[partSlot];
    return std::binary_search(codes.begin(), codes.end(), code);
}

// Returns the steps of a code in file order, or an empty span. With the keys {100, 0, 2} and {205,
// 2, 1}, code 100 gives the first two steps; code 150 lands on the key 205, which differs, and
// gives none.
std::span<const PlaceStep> CItemEffectTables::FindPlaceRule(int32_t code) const {
    const auto at = std::lower_bound(m_placeKeys.begin(), m_placeKeys.end(), code,
                                     [](const PlaceKey& k, int32_t c) { return k.code < c; });
    if (at == m_placeKeys.end() || at->code != code) {
        return {};
    }
    return {m_place.data() + at->first, at->count};
}

const CreateRow* CItemEffectTables::FindCreateRow(int32_t code) const {
    const auto at = std::lower_bound(m_create.begin(), m_create.end(), code,
                                     [](const CreateRow& r, int32_t c) { return r.code < c; });
    // lower_bound stops at the first code not below the one asked for, so equality still has to be
    // tested. Null means that the code has no row.
    return at != m_create.end() && at->code == code ? &*at : nullptr;
}

const SubModelRow* CItemEffectTables::FindSubModel(SubModelKind kind, int32_t code, bool male,
                                                   bool creating) const {
    // Searched from the front because one code may have several rows. The first that fits wins, so
    // a row for "any" and "both" hides later ones of the same kind and code.
    for (const SubModelRow& row : m_subModels) {
        if (row.kind != kind || row.code != code) {
            continue;
        }
        // A row is passed over only when it names the opposite case. For a male being created,
        // "female" and "dress" rows are skipped, while "male", "any", "create" and "both" remain.
        if ((row.wearer == SubModelWearer::Female && male) ||
            (row.wearer == SubModelWearer::Male && !male) ||
            (row.build == SubModelBuild::Create && !creating) ||
            (row.build == SubModelBuild::Dress && creating)) {
            continue;
        }
        return &row;
    }
    return nullptr;
}

// Takes the rows as they come, so they must already be in the order the readers demand, or the
// lookups will miss entries. Pairs with a slot out of range are left out.
std::unique_ptr<CItemEffectTables> CItemEffectTables::FromRows(std::span<const SelectPair> select,
                                                               std::span<const PlaceStep>  place,
                                                               std::span<const CreateRow>  create,
                                                               std::vector<SubModelRow> subModels) {
    auto tables = std::unique_ptr<CItemEffectTables>(new CItemEffectTables());
    for (const SelectPair& pair : select) {
        if (pair.slot >= 0 && pair.slot < AVATAR_PART_SLOTS) {
            tables->m_select[pair.slot].push_back(pair.code);
        }
    }
    for (const PlaceStep& step : place) {
        // A new key starts with count 0 because the line after this block counts its first step
        // too. Only neighbouring steps share a key, so the steps of one code have to stand
        // together.
        if (tables->m_placeKeys.empty() || tables->m_placeKeys.back().code != step.code) {
            tables->m_placeKeys.push_back(
                {step.code, static_cast<uint32_t>(tables->m_place.size()), 0});
        }
        ++tables->m_placeKeys.back().count;
        tables->m_place.push_back(step);
    }
    tables->m_create.assign(create.begin(), create.end());
    tables->m_subModels = std::move(subModels);
    return tables;
}

const std::vector<int32_t>& CItemEffectTables::GetSelectedCodes(int32_t partSlot) const {
    // Gives the reference something lasting to point at when the slot is out of range.
    static const std::vector<int32_t> none;
    return partSlot >= 0 && partSlot < AVATAR_PART_SLOTS ? m_select[partSlot] : none;
}

// Adds up the codes of all slots; a code listed under two slots counts twice.
size_t CItemEffectTables::CountSelectPairs() const {
    size_t n = 0;
    for (const std::vector<int32_t>& slot : m_select) {
        n += slot.size();
    }
    return n;
}
