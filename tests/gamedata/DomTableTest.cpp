// The typed tables: files written byte by byte from the format's table, what the readers find
// at their offsets and the refusals of damaged files (the sample tables: SampleTablesTest).

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "gamedata/room/DomTable.h"
#include "platform/LogMgr.h"

namespace {

// A .dom file: 5 header bytes, a uint16, N (the stored columns + 1), R, names, types, cells.
class DomBytes {
public:
    DomBytes(uint32_t n, uint32_t r) {
        m_bytes.assign({'H', 'E', 'A', 'D', 'R', 0x34, 0x12});
        U32(n);
        U32(r);
    }
    DomBytes& Text(const std::string& text) {
        const uint16_t length = static_cast<uint16_t>(text.size());
        m_bytes.push_back(static_cast<uint8_t>(length & 0xFF));
        m_bytes.push_back(static_cast<uint8_t>(length >> 8));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    DomBytes& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace

// One column of each kind: the record is the row number, 4 + 4 + 400 bytes of fields and 4
// zeros; numbers convert as the run time's atoi and atof; an "enum" cell has no field and its
// text does not shift the cells after it.
TEST(DomTable, RowsHoldTheirFieldsAtTheDeclaredOffsets) {
    const std::string full(400, 's');  // fills its field, no terminator
    DomBytes          file(6, 4);
    file.Text("a").Text("b").Text("c").Text("d").Text("e");
    file.Text("int").Text("enum_kind").Text("float").Text("string").Text("int");
    file.Text("12ab").Text("whatever").Text("0.5").Text("move").Text("-7");
    file.Text("").Text("").Text("").Text(full).Text("  +42");
    file.Text("2147483648").Text("").Text("1e3x").Text("").Text("x");
    file.Text("-2147483649").Text("").Text("-").Text("").Text("");
    CDomTable table;
    ASSERT_TRUE(table.Parse(file.Bytes(), "t.dom", true));
    EXPECT_EQ(table.columnCount, 5u);
    ASSERT_EQ(table.rows.size(), 4u);
    const size_t record = 4 + 4 + 4 + 400 + 4 + 4;
    struct SCase {
        int32_t     number, first;
        float       value;
        std::string text;
        int32_t     last;
    };
    const SCase cases[] = {{0, 12, 0.5f, "move", -7},
                           {1, 0, 0.0f, full, 42},
                           {2, 2147483647, 1000.0f, "", 0},
                           {3, -2147483647 - 1, 0.0f, "", 0}};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const CDomRow& row = table.rows[i];
        ASSERT_EQ(row.GetSize(), record);
        EXPECT_EQ(row.GetInt(0), cases[i].number);
        EXPECT_EQ(row.GetInt(4), cases[i].first);
        EXPECT_EQ(row.GetFloat(8), cases[i].value);
        EXPECT_EQ(row.GetText(12), cases[i].text);
        EXPECT_EQ(row.GetInt(412), cases[i].last);
        EXPECT_EQ(row.GetInt(416), 0);         // the trailing zeros
        EXPECT_EQ(row.GetInt(record - 2), 0);  // past the record reads nothing
        EXPECT_EQ(row.GetText(record), "");
    }
    // Without row numbers the fields start at byte 0.
    ASSERT_TRUE(table.Parse(file.Bytes(), "t.dom", false));
    EXPECT_EQ(table.rows[0].GetSize(), record - 4);
    EXPECT_EQ(table.rows[0].GetInt(0), 12);
}

TEST(DomTable, EmptyShapesAndTheMotionNames) {
    CDomTable table;
    ASSERT_TRUE(table.Parse(DomBytes(1, 3).Bytes(), "n1.dom", true));
    ASSERT_EQ(table.rows.size(), 3u);
    EXPECT_EQ(table.rows[2].GetSize(), 8u);
    EXPECT_EQ(table.rows[2].GetInt(0), 2);

    DomBytes none(3, 0);
    none.Text("a").Text("b").Text("int").Text("string");
    ASSERT_TRUE(table.Parse(none.Bytes(), "r0.dom", true));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_EQ(table.columnCount, 2u);
    for (const std::vector<std::string>& list : table.gameMotionNames) {
        EXPECT_EQ(list.size(), 102u);
    }
    EXPECT_EQ(table.gameMotionNames[2].front(), "003_2_Game_001.mot");
    EXPECT_EQ(table.gameMotionNames[2].back(), "003_2_Game_102.mot");
    EXPECT_EQ(table.gameMotionNames[0][41], "001_2_Game_042.mot");
}

// Damaged files are refused whole, each with the file, row and column in the log.
TEST(DomTable, DamagedFilesAreRefusedAndLogged) {
    CTempDir       dir;
    const DomBytes good = [] {
        DomBytes f(2, 1);
        f.Text("a").Text("string").Text("ok");
        return f;
    }();
    struct SCase {
        const char*          name;
        std::vector<uint8_t> bytes;
        const char*          logged;
    };
    std::vector<SCase> cases;
    {
        DomBytes f(2, 2);
        f.Text("a").Text("string").Text("ok").Text(std::string(401, 'x'));
        cases.push_back({"long.dom", f.Bytes(), "row 2, column 1 holds 401 bytes"});
    }
    {
        DomBytes f(2, 1);
        f.Text(std::string(512, 'n')).Text("int").Text("1");
        cases.push_back({"name.dom", f.Bytes(), "the name of column 1 is 512 bytes"});
    }
    {
        DomBytes f(2, 1);
        f.Text("a").Text(std::string(600, 't')).Text("1");
        cases.push_back({"type.dom", f.Bytes(), "the type of column 1 is 600 bytes"});
    }
    {
        DomBytes f(3, 2);
        f.Text("a").Text("b").Text("int").Text("int").Text("1").Text("2").Text("3").Text("4");
        std::vector<uint8_t> cut = f.Bytes();
        cut.resize(cut.size() - 2);
        cases.push_back({"cut.dom", cut, "row 2, column 2 passes the end of the file"});
    }
    cases.push_back({"counts.dom", DomBytes(3, 4000000).Bytes(), "pass the limits"});
    cases.push_back({"rows.dom", DomBytes(3, 1000).Bytes(), "need at least"});
    cases.push_back({"zero.dom", DomBytes(0, 1).Bytes(), "pass the limits"});
    cases.push_back({"short.dom", {'H', 'E', 'A'}, "do not hold the 15-byte header"});
    const CLogMgr log(dir / "log.xml", LOG_THRESHOLD_WARNINGS);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CDomTable table;
        ASSERT_TRUE(table.Parse(good.Bytes(), c.name, true));
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_FALSE(table.Parse(c.bytes, c.name, true));
        EXPECT_TRUE(table.rows.empty());
        const std::string text = ReadWholeFile(dir / "log.xml");
        EXPECT_NE(text.find(std::string(c.name) + ": "), std::string::npos) << text;
        EXPECT_NE(text.find(c.logged), std::string::npos) << text;
    }
    // A record shorter than its readers take.
    CDomTable table;
    EXPECT_FALSE(table.Parse(good.Bytes(), "music.dom", true, MUSIC_RECORD_BYTES));
    EXPECT_TRUE(table.rows.empty());
    EXPECT_NE(ReadWholeFile(dir / "log.xml").find("its readers need 1664"), std::string::npos);
}

TEST(DomTable, NamesAndKinds) {
    EXPECT_TRUE(IsDomTableName("MUSIC.DOM"));
    EXPECT_TRUE(IsDomTableName("Datas\\Step_Info.Dom"));
    EXPECT_FALSE(IsDomTableName("music.dat"));
    EXPECT_FALSE(IsDomTableName("music.dom.txt"));
    EXPECT_FALSE(IsDomTableName("music"));
    CDomTable table;
    ASSERT_TRUE(table.Parse(DomBytes(1, 2).Bytes(), "t.dom", true));
    EXPECT_FALSE(table.Load("music.dat", true));
    EXPECT_EQ(table.rows.size(), 2u);  // untouched
    EXPECT_EQ(GetDomTable(0), nullptr);
    EXPECT_EQ(GetDomTable(3), nullptr);
}
