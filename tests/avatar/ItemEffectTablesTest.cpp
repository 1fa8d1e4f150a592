/*
 * Checks the item effect tables by content: which (slot, code) pairs are selected, where effects
 * are placed, which effects a code creates and which sub-models it brings. The tables come from
 * two places: AvatarSourceTexts().Parse builds a separate table from the sample texts, while
 * GetItemEffectTables reads the current one shared by the program. The first test loads the
 * program's own tables as the current ones and compares them with a parsed set; later tests that
 * read the current tables declare a CSampleTables first. Expected counts and bounds are literals
 * taken over the whole data, so a changed sample text needs its figures changed here too. The
 * damage test goes the other way, editing a copy of a text and expecting the parse to fail with a
 * reason.
 */
#include "avatar/ItemEffectTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "AvatarTestSupport.h"

namespace {

// Every row of the tables as text, so that two tables compare row by row.
std::vector<std::string> Rows(const CItemEffectTables& t) {
    // The kind of row leads each string and the table order is kept, so a row that is missing,
    // added, changed or merely moved makes two results differ.
    std::vector<std::string> rows;
    const auto               vec = [](std::ostringstream& out, const Vec3& v) {
        out << " (" << v.x << " " << v.y << " " << v.z << ")";
    };
    for (int32_t slot = 0; slot < AVATAR_PART_SLOTS; ++slot) {
        for (const int32_t code : t.GetSelectedCodes(slot)) {
            rows.push_back("select " + std::to_string(slot) + " " + std::to_string(code));
        }
    }
    for (const PlaceStep& s : t.GetPlaceSteps()) {
        std::ostringstream out;
        // Nine significant digits are enough to tell any two different floats apart. The stream's
        // default of six would let two nearly equal offsets print alike and pass as the same row.
        out.precision(9);
        // The int conversions make byte-sized fields print as numbers; a character type sent to
        // the stream would come out as a raw character.
        out << "place " << s.code << " " << int{s.guard} << " " << int{s.emitter} << " "
            << int(s.kind) << " " << s.bone;
        for (const Vec3* v : {&s.offset, &s.rotation, &s.scale, &s.extra}) {
            vec(out, *v);
        }
        rows.push_back(out.str());
    }
    for (const CreateRow& r : t.GetCreateRows()) {
        std::ostringstream out;
        out << "create " << r.code << " " << int{r.resetCount} << " " << int{r.effectCount};
        // Both array entries are printed whatever the counts say, so the entries a row does not
        // use must also agree between the two tables.
        for (int i = 0; i < 2; ++i) {
            out << " " << int{r.reset[i]} << " " << int{r.emitter[i]} << ":" << r.effect[i];
        }
        rows.push_back(out.str());
    }
    for (const SubModelRow& r : t.GetSubModels()) {
        // The brackets keep an empty motion name visible, so the fields around it cannot run
        // together and look like another row.
        rows.push_back("sub " + std::to_string(int(r.kind)) + " " + std::to_string(r.code) + " " +
                       std::to_string(int(r.wearer)) + " " + std::to_string(int(r.build)) + " " +
                       r.skeleton + " " + r.mesh + " [" + r.motion + "] " +
                       std::to_string(r.motionSet));
    }
    return rows;
}

// With no data pack at all, the program's own tables are the sample texts, row for row, and
// the lookups answer from them.
TEST(ItemEffectTables, TheProgramHoldsTheSampleTablesWithoutReadingAFile) {
    // Loading has to come first, because GetItemEffectTables takes no table and answers from
    // whatever is current.
    ASSERT_TRUE(LoadItemEffectTables());
    std::string error;
    const auto  parsed = AvatarSourceTexts().Parse(&error);
    ASSERT_NE(parsed, nullptr) << error;
    EXPECT_EQ(Rows(GetItemEffectTables()), Rows(*parsed));
    EXPECT_TRUE(GetItemEffectTables().IsSelected(16, 1424));
    EXPECT_EQ(GetItemEffectTables().FindPlaceRule(1424).size(), parsed->FindPlaceRule(1424).size());
    EXPECT_NE(GetItemEffectTables().FindSubModel(SubModelKind::Wing, 8448, false, true), nullptr);
    SetItemEffectTables(nullptr);
}

// The totals and the per-slot counts back each other up: the slot figures below add up to 973, the
// same as CountSelectPairs, so no listed pair can hide outside the range of codes that is scanned.
TEST(ItemEffectTables, SampleTablesHoldEveryListedPairRuleAndRow) {
    std::string error;
    const auto  tables = AvatarSourceTexts().Parse(&error);
    ASSERT_NE(tables, nullptr) << error;

    EXPECT_EQ(tables->CountSelectPairs(), 973u);
    const std::map<int32_t, size_t> perSlot = {
        {1, 5},   {2, 261}, {3, 4},   {4, 144}, {5, 7},   {8, 302}, {9, 21},  {11, 8},
        {12, 43}, {13, 62}, {14, 14}, {15, 24}, {16, 34}, {17, 4},  {18, 34}, {19, 6}};
    for (int32_t slot = 0; slot < AVATAR_PART_SLOTS; ++slot) {
        size_t n = 0;
        for (int32_t code = 1424; code <= 102035; ++code) {
            n += tables->IsSelected(slot, code) ? 1 : 0;
        }
        // A slot without an entry, such as 0, 6, 7 or 10, is expected to select nothing, so a pair
        // that strays into it is caught instead of being passed over.
        const auto at = perSlot.find(slot);
        EXPECT_EQ(n, at != perSlot.end() ? at->second : 0u) << "slot " << slot;
    }

    EXPECT_EQ(tables->CountPlaceKeys(), 968u);
    // Steps and bones by emitter, as the placement table's bounds give them.
    const std::map<int32_t, std::map<std::string, size_t>> bones = {
        {1, {{"Bip01_Head", 5}}},
        {2, {{"Bip01_Spine1", 261}}},
        {3, {{"Bip01_Pelvis", 2}, {"Bip01_R_Thigh", 2}}},
        {4, {{"Bip01_R_Hand", 144}}},
        {5, {{"Bip01_R_Foot", 7}}},
        {8,
         {{"Bip01_Spine1", 192},
          {"Bip01_Pelvis", 96},
          {"Bip01", 7},
          {"Bone04", 3},
          {"Bip01_Head", 2},
          {"Bip01_L_Hand", 2}}},
        {9, {{"Bip01_Neck", 19}, {"Bip01_Head", 2}}},
        {11, {{"Bip01_Pelvis", 8}}},
        {12, {{"Bip01_Head", 41}, {"Bip01_Neck", 2}}},
        {13, {{"Bip01_Head", 60}, {"Bip01_Neck", 2}}},
        {14, {{"Bip01_Head", 10}, {"Bip01_Spine1", 2}}},
        {15, {{"Bip01_Pelvis", 14}, {"Bip01_Neck", 8}}},
        {16, {{"Bip01_L_Hand", 28}, {"Bip01_R_Hand", 4}, {"Bip01_Pelvis", 2}}},
        {17, {{"Bip01_R_Hand", 4}}},
        {18, {{"Bip01_Spine1", 34}}},
        {19, {{"Bip01_Neck", 4}, {"Bip01", 4}}},
        {20, {{"Bip01_Spine1", 4}}},
        {21, {{"Bip01_Spine1", 32}, {"Bip01_Pelvis", 6}, {"Bone08", 3}, {"Bip01", 4}}},
        {22, {{"Bip01_L_Foot", 7}}},
        {23, {{"Bip01_Head", 2}}},
        {24, {{"Bip01_R_Hand", 6}, {"Bip01_L_Hand", 4}}},
        {26, {{"Bip01_Neck", 2}}},
    };
    std::map<int32_t, std::map<std::string, size_t>> found;
    for (const PlaceStep& step : tables->GetPlaceSteps()) {
        // Trail steps are left out of the expected figures. One key can own several steps, so
        // these counts are of steps and need not add up to the 968 keys.
        if (step.kind != PlaceKind::Trail) {
            // Indexing creates what is not there yet, so an unexpected emitter or bone becomes an
            // extra entry and the comparison below fails for it as well as for a missing one.
            ++found[step.emitter][step.bone];
        }
    }
    EXPECT_EQ(found, bones);

    EXPECT_EQ(tables->GetCreateRows().size(), 964u);
    // A set, because sub-model rows also differ by wearer and build: a code with one row for women
    // and another for men still counts as one wing.
    std::set<int32_t> wings;
    for (const SubModelRow& row : tables->GetSubModels()) {
        if (row.kind == SubModelKind::Wing) {
            wings.insert(row.code);
        }
    }
    EXPECT_EQ(wings.size(), 288u);
}

// Every placement step stays inside the bounds its emitter's items keep, and some step reaches
// each bound (the arrow-key tail offset aside): offsets per axis and the scale components.
TEST(ItemEffectTables, PlacementStepsStayInsideTheirEmittersBounds) {
    std::string error;
    const auto  tables = AvatarSourceTexts().Parse(&error);
    ASSERT_NE(tables, nullptr) << error;
    // Serves twice, as the expected limits and as the extremes found. Offsets have a range for
    // each axis, while the three scale components share one.
    struct Bounds {
        int32_t emitter;
        float   lo[3], hi[3], scaleLo, scaleHi;
    };
    // Equal limits pin a value: emitter 17 allows just the offset (-5, -8, 0) and scale 1. Scale
    // limits may be negative, as with emitter 2, which runs from -36 to 48.5.
    const Bounds bounds[] = {
        {1, {6.5f, -6, 0}, {15, 7, 4}, 6, 7},
        {2, {-49.5f, -6.5f, -15}, {15, 5.5f, 7}, -36, 48.5f},
        {3, {-5, -3, 3}, {3.5f, 1, 7}, 6, 10},
        {4, {0, 0, -6}, {22.5f, 40, 6}, -9, 20},
        {5, {2.5f, -2, 1}, {4, 1, 7.5f}, 6, 13},
        {8, {-50, -30, -30}, {55, 13, 40}, -35, 71},
        {9, {-5, -5, -3}, {19, 8, 5}, 4, 38.5f},
        {11, {0, -1.5f, -18}, {7, -0.5f, 0}, -23, 40},
        {12, {8, -2, -2.5f}, {19, 6.5f, 5}, 0.8f, 38.5f},
        {13, {-15, -8, -9}, {6, 16.5f, 2}, -10, 25.5f},
        {14, {-19, -4.5f, 0}, {-5, 7, 15}, 3, 28.5f},
        {15, {-41.5f, -12, -4.5f}, {-14, 18, 13.5f}, 4, 17},
        {16, {-35, -1, -4}, {5, 1, 0}, 1.5f, 15},
        {17, {-5, -8, 0}, {-5, -8, 0}, 1, 1},
        {18, {-14, -18, -10}, {15, 20, 5}, 0.5f, 7},
        {19, {-38.5f, -35, -3}, {0, -12.5f, 5}, 1, 11},
        {20, {4, -5, 0}, {12, 10, 4}, 1, 8},
        {21, {-7.5f, -2, -15}, {55, 40, 3}, 3, 22},
        {22, {1, 1, 1}, {2.5f, 1, 7.5f}, 6, 10},
        {23, {15, -5, -0.5f}, {15, 4.5f, 0.5f}, 10, 10},
        {24, {0, -10.011f, 0}, {16, 24, 6}, 4, 12},
        {26, {0.5f, -16.5f, -3}, {2.5f, -12.5f, -3}, 10, 10},
    };
    std::map<int32_t, Bounds> seen;  // the extremes each emitter's steps reach
    for (const PlaceStep& step : tables->GetPlaceSteps()) {
        if (step.kind == PlaceKind::Trail) {
            continue;
        }
        auto [at, first] =
            seen.try_emplace(step.emitter, Bounds{step.emitter, {}, {}, 1e9f, -1e9f});
        // The arrays start at zero, which would be taken for a reached extreme. Emitter 26 has x
        // offsets from 0.5 to 2.5, so a minimum left at 0 would never rise to 0.5; starting beyond
        // any real value lets the first step set both ends.
        if (first) {
            for (int axis = 0; axis < 3; ++axis) {
                at->second.lo[axis] = 1e9f;
                at->second.hi[axis] = -1e9f;
            }
        }
        const Bounds* b = nullptr;
        for (const Bounds& candidate : bounds) {
            b = candidate.emitter == step.emitter ? &candidate : b;
        }
        // The unary plus turns a byte-sized emitter into an int, so that the trace shows a number.
        // The assertion after it stops at an emitter with no row above, before the null pointer is
        // read.
        SCOPED_TRACE(testing::Message() << "code " << step.code << " emitter " << +step.emitter);
        ASSERT_NE(b, nullptr);
        const float offset[3] = {step.offset.x, step.offset.y, step.offset.z};
        // The condition drops the three offset checks for a KeyTail step, yet its scale is still
        // checked and counted below.
        for (int axis = 0; step.kind != PlaceKind::KeyTail && axis < 3; ++axis) {
            EXPECT_GE(offset[axis], b->lo[axis]) << "axis " << axis;
            EXPECT_LE(offset[axis], b->hi[axis]) << "axis " << axis;
            at->second.lo[axis] = std::min(at->second.lo[axis], offset[axis]);
            at->second.hi[axis] = std::max(at->second.hi[axis], offset[axis]);
        }
        for (const float s : {step.scale.x, step.scale.y, step.scale.z}) {
            EXPECT_GE(s, b->scaleLo);
            EXPECT_LE(s, b->scaleHi);
            at->second.scaleLo = std::min(at->second.scaleLo, s);
            at->second.scaleHi = std::max(at->second.scaleHi, s);
        }
    }
    // This second pass keeps the limits tight, since the first would also accept limits that are
    // too wide. Exact float equality works because the extremes are copied from steps without
    // arithmetic. An emitter with no steps gets a zeroed entry here and fails, as no expected
    // scale limit is zero.
    for (const Bounds& b : bounds) {
        SCOPED_TRACE(testing::Message() << "emitter " << b.emitter);
        const Bounds& reached = seen[b.emitter];
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(reached.lo[axis], b.lo[axis]) << "axis " << axis;
            EXPECT_EQ(reached.hi[axis], b.hi[axis]) << "axis " << axis;
        }
        EXPECT_EQ(reached.scaleLo, b.scaleLo);
        EXPECT_EQ(reached.scaleHi, b.scaleHi);
    }
}

// The creation table's shape: how many rows make one or two effects, on which emitter pairs,
// how many effect numbers and distinct rows the items share.
TEST(ItemEffectTables, CreationRowsShareTheirEffectsAsTheItemsDo) {
    // Not used by name, but it has to stay in scope while the current tables are read.
    CSampleTables                         tables;
    std::map<int, size_t>                 byCount;
    std::map<std::pair<int, int>, size_t> pairs;
    std::set<int32_t>                     numbers, differing;
    std::set<std::vector<int32_t>>        distinct;
    for (const CreateRow& row : GetItemEffectTables().GetCreateRows()) {
        ++byCount[row.effectCount];
        // The braces make a list of two elements, not a size and a fill value. The code is left
        // out so that items with the same effects fall together: row 1424 gives 1, 1, 16, 16, 389.
        // Leading with the counts keeps resets from being mistaken for emitters in rows of equal
        // length.
        std::vector<int32_t> shape{row.resetCount, row.effectCount};
        for (uint8_t i = 0; i < row.resetCount; ++i) {
            shape.push_back(row.reset[i]);
        }
        for (uint8_t i = 0; i < row.effectCount; ++i) {
            shape.push_back(row.emitter[i]);
            shape.push_back(row.effect[i]);
            numbers.insert(row.effect[i]);
        }
        distinct.insert(shape);
        if (row.effectCount == 2) {
            ++pairs[{row.emitter[0], row.emitter[1]}];
            if (row.effect[0] != row.effect[1]) {
                differing.insert(row.code);
            }
        }
    }
    // The figures tie up with other counts: 8 + 821 + 135 is the 964 creation rows, and the pair
    // counts below add up to the 135 rows with two effects.
    EXPECT_EQ(byCount, (std::map<int, size_t>{{0, 8}, {1, 821}, {2, 135}}));
    EXPECT_EQ(pairs, (std::map<std::pair<int, int>, size_t>{{{8, 21}, 80},
                                                            {{4, 24}, 36},
                                                            {{5, 22}, 7},
                                                            {{15, 19}, 4},
                                                            {{13, 26}, 2},
                                                            {{18, 20}, 2},
                                                            {{9, 23}, 2},
                                                            {{2, 20}, 2}}));
    EXPECT_EQ(differing, (std::set<int32_t>{23215, 23216, 27002, 27007, 27677, 27678, 27679, 27680,
                                            27681, 27682}));
    EXPECT_EQ(numbers.size(), 434u);
    // The set is sorted, so its ends are the lowest and highest effect numbers; 711 is also the
    // highest number the parser accepts.
    EXPECT_EQ(*numbers.begin(), 41);
    EXPECT_EQ(*numbers.rbegin(), 711);
    EXPECT_EQ(distinct.size(), 493u);
}

TEST(ItemEffectTables, SelectionAnswersByExactPair) {
    CSampleTables            tables;
    const CItemEffectTables& t = GetItemEffectTables();
    struct Case {
        int32_t slot, code;
        bool    listed;
    };
    // Near misses matter as much as hits: code 1424 is listed in slot 16 but not in 4, and 7121 is
    // listed in both 13 and 14. Slots such as -1 and 32 and the codes 0 and 2147483647 must get a
    // plain false.
    const Case cases[] = {
        {16, 1424, true},  {4, 1424, false},  {13, 7121, true},   {14, 7121, true},
        {4, 27386, true},  {13, 27386, true}, {19, 102035, true}, {2, 29875, true},
        {0, 1424, false},  {6, 20251, false}, {21, 7002, false},  {-1, 1424, false},
        {22, 1424, false}, {32, 1424, false}, {16, 0, false},     {16, 2147483647, false},
        {1, 20252, false}, {8, 26848, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " code " << c.code);
        EXPECT_EQ(t.IsSelected(c.slot, c.code), c.listed);
    }
}

// A good sample with one line replaced is refused whole, with the line named.
TEST(ItemEffectTables, ADamagedTableIsRefusedWhole) {
    // The file number picks the text to damage: 0 holds selections, 1 placements, 2 creation rows
    // and 3 sub-models. The reason is a fragment the error must contain, which shows that the
    // intended check refused the line.
    struct Case {
        int         file;
        std::string from, to;
        const char* reason;
    };
    // Some cases sit right at a rule's edge. Turning 1425 into a second 1424 shows that equal
    // neighbours count as unsorted; 1e30 fits a float but is refused as if not finite, so size is
    // limited too; 712 is one past the highest effect; and three resets exceed the two a row
    // holds.
    const Case cases[] = {
        {0, "16 1424\n", "23 1424\n", "part slot"},
        {0, "16 1425\n", "16 1424\n", "sorted"},
        {1, "1424 16 16 Bip01_L_Hand", "1424 16 32 Bip01_L_Hand", "emitter"},
        {1, "1424 16 16 Bip01_L_Hand", "1424 16 16 Bip01_Tail", "bone"},
        {1, "1424 16 16 Bip01_L_Hand 4.5", "1424 16 16 Bip01_L_Hand nan", "finite"},
        {1, "1424 16 16 Bip01_L_Hand 4.5", "1424 16 16 Bip01_L_Hand 1e30", "finite"},
        {1, "1424 16 16 Bip01_L_Hand", "1424 40 16 Bip01_L_Hand", "guard"},
        {2, "1424 16 16:389", "1424 16 16:712", "0..711"},
        {2, "1424 16 16:389", "1424 16,24,4 16:389", "reset"},
        {3, "wing 8448 female both 008448_woman_chibang_g.hrc",
         "wing 8448 female both ../008448_woman_chibang_g.hrc", "plain file name"},
    };
    const AvatarSourceTexts good;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Each case damages a fresh copy, so errors do not pile up. The assertion below proves the
        // line was found; otherwise replace would throw on the npos position.
        AvatarSourceTexts bad = good;
        const size_t      at  = bad.text[c.file].find(c.from);
        ASSERT_NE(at, std::string::npos);
        bad.text[c.file].replace(at, c.from.size(), c.to);
        std::string error;
        EXPECT_EQ(bad.Parse(&error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(ItemEffectTables, CreationRowsKeepTheirEmittersAndNumbers) {
    CSampleTables tables;
    // e0 and n0 are the first emitter and its effect number, e1 and n1 the second. Zeros fill the
    // places of effects a row lacks and are not compared.
    struct Case {
        int32_t code;
        int     resets, effects;
        int     e0, n0, e1, n1;
    };
    // Resets and effects are counted apart: 23952 resets two emitters but makes one effect, 12828
    // resets one and makes none, and 102027 has a row with neither.
    const Case cases[] = {
        {1424, 1, 1, 16, 389, 0, 0},    {20251, 1, 1, 1, 208, 0, 0},
        {25916, 1, 1, 11, 407, 0, 0},   {27475, 2, 2, 8, 489, 21, 489},
        {23215, 2, 2, 4, 265, 24, 266}, {27002, 2, 2, 5, 462, 22, 454},
        {7083, 2, 2, 15, 375, 19, 375}, {7113, 2, 2, 13, 386, 26, 386},
        {7121, 1, 1, 13, 433, 0, 0},    {27386, 2, 2, 4, 482, 24, 482},
        {23952, 2, 1, 4, 289, 0, 0},    {12828, 1, 0, 0, 0, 0, 0},
        {102027, 0, 0, 0, 0, 0, 0},     {1000310, 1, 1, 21, 563, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const CreateRow* row = GetItemEffectTables().FindCreateRow(c.code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->resetCount, c.resets);
        ASSERT_EQ(row->effectCount, c.effects);
        if (c.effects > 0) {
            EXPECT_EQ(row->emitter[0], c.e0);
            EXPECT_EQ(row->effect[0], c.n0);
        }
        if (c.effects > 1) {
            EXPECT_EQ(row->emitter[1], c.e1);
            EXPECT_EQ(row->effect[1], c.n1);
        }
    }
    // These codes have no row at all, so the lookup gives null. That differs from 102027 above,
    // whose row exists but is empty, and callers must handle both.
    for (const int32_t code :
         {7163, 7164, 17380, 17538, 21743, 21744, 23691, 23692, 23849, 23850}) {
        EXPECT_EQ(GetItemEffectTables().FindCreateRow(code), nullptr) << code;
    }
}

}  // namespace
