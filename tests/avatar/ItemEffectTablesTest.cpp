#include "avatar/ItemEffectTables.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "AvatarTestSupport.h"

namespace {

// Every row of the tables as text, so that two tables compare row by row.
std::vector<std::string> Rows(const CItemEffectTables& t) {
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
        out.precision(9);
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
        for (int i = 0; i < 2; ++i) {
            out << " " << int{r.reset[i]} << " " << int{r.emitter[i]} << ":" << r.effect[i];
        }
        rows.push_back(out.str());
    }
    for (const SubModelRow& r : t.GetSubModels()) {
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
        if (step.kind != PlaceKind::Trail) {
            ++found[step.emitter][step.bone];
        }
    }
    EXPECT_EQ(found, bones);

    EXPECT_EQ(tables->GetCreateRows().size(), 964u);
    std::set<int32_t> wings;
    for (const SubModelRow& row : tables->GetSubModels()) {
        if (row.kind == SubModelKind::Wing) {
            wings.insert(row.code);
        }
    }
    EXPECT_EQ(wings.size(), 288u);
}

TEST(ItemEffectTables, SelectionAnswersByExactPair) {
    CSampleTables            tables;
    const CItemEffectTables& t = GetItemEffectTables();
    struct Case {
        int32_t slot, code;
        bool    listed;
    };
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
    struct Case {
        int         file;
        std::string from, to;
        const char* reason;
    };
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
    struct Case {
        int32_t code;
        int     resets, effects;
        int     e0, n0, e1, n1;
    };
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
    for (const int32_t code :
         {7163, 7164, 17380, 17538, 21743, 21744, 23691, 23692, 23849, 23850}) {
        EXPECT_EQ(GetItemEffectTables().FindCreateRow(code), nullptr) << code;
    }
}

}  // namespace
