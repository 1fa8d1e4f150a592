// The item depart dialog: its text table as the file gives it, the row an item's part kind
// picks, the announcement of the materials, and the dialog on its sample layout asking for the
// split and closing on the answer.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dialog/house/AvtDepartDlg.h"
#include "gamedata/item/DressTables.h"
#include "lobby/LobbyDialogsFixture.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

using DepartRow = std::vector<std::string>;

TEST(AvtDepartTable, FieldsAreCutAtCommasAndEmptyLinesAreNoRows) {
    const struct {
        const char*            name;
        std::string            text;
        std::vector<DepartRow> rows;
    } cases[] = {
        {"plain", "0,a,b,c,d\n1,e,f,g,h\n", {{"0", "a", "b", "c", "d"}, {"1", "e", "f", "g", "h"}}},
        // The empty field between two commas does not exist: the texts move up a column.
        {"double comma", "0,,a,b,c\n", {{"0", "a", "b", "c"}}},
        {"leading and trailing commas", ",,0,a,,\n", {{"0", "a"}}},
        {"empty and CR lines", "\n0,a\r\n\r\n\n1,b\r\n", {{"0", "a"}, {"1", "b"}}},
        {"no last line end", "0,a\n1,b", {{"0", "a"}, {"1", "b"}}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CAvtDepartDlg::ParseTable(c.text), c.rows);
    }
}

TEST(AvtDepartTable, AtMostTheTablesRowsAreKept) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += std::to_string(i) + ",a\n";
    }
    const auto rows = CAvtDepartDlg::ParseTable(text);
    ASSERT_EQ(rows.size(), CAvtDepartDlg::TABLE_ROWS);
    EXPECT_EQ(rows.back()[0], "259");
}

TEST(AvtDepartTable, PartKindsPickTheirGroupsRow) {
    const struct {
        int32_t kind, group;
    } cases[] = {
        {2, 2},  {102, 2},  {150, 2}, {50, 2},  // one-pieces with coats
        {57, 7}, {157, 7},  {51, 7},  {7, 7},   // masks and star faces with glasses
        {8, 8},  {166, 66}, {200, 0}, {-1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(CAvtDepartDlg::PartGroup(c.kind), c.group);
    }
}

TEST(AvtDepartResult, WingsAreAddedUpAndNamedLast) {
    using M = CAvtDepartDlg::Material;
    const struct {
        const char*      name;
        std::array<M, 3> materials;
        std::string      text;  // UTF-8
    } cases[] = {
        {"wings in two lots", {{{3, 2}, {26, 1}, {26, 4}}}, "牛奶\tX 2 \n精灵之翼\tX 5 \n"},
        {"wings first",
         {{{26, 3}, {0, 1}, {25, 9}}},
         "小麦\tX 1 \n好友徽章\tX 9 \n精灵之翼\tX 3 \n"},
        {"no wings", {{{0, 1}, {1, 1}, {2, 1}}}, "小麦\tX 1 \n玫瑰花蜜\tX 1 \n菊花蜜\tX 1 \n"},
        // A number without a name is left out rather than shown as a blank line.
        {"past the table", {{{27, 1}, {255, 2}, {26, 255}}}, "精灵之翼\tX 255 \n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GbkToUtf8(CAvtDepartDlg::ResultText(c.materials)), c.text);
    }
}

class AvtDepartDialog : public CLobbyDialogsFixture {
protected:
    static constexpr int32_t ONE_PIECE = 990150;  // a woman's one-piece: group 50, row 2
    static constexpr int32_t MASK      = 990157;  // a mask: group 57, row 7

    AvtDepartDialog() {
        InstallContentLayout(TestSourcePath("content"), "MyHouseDlg/AvtDepartDlg.xml",
                             m_dir.Path());
        const std::filesystem::path datas = m_dir.Path() / "Datas";
        WriteWholeFile(datas / "dress.txt",
                       "990150 test_woman_one01.x\n990157 test_man_mask01.x\n");
        LoadDressTable();
        SetCurrentPack("Datas\\UI.bin");
        std::string table;
        for (int row = 0; row < 8; ++row) {
            const std::string r = std::to_string(row);
            table += r + ",,行" + r + "甲,行" + r + "乙,行" + r + "丙,行" + r + "丁\n\n";
        }
        WriteWholeFile(datas / "AvatarDepart.txt", Gbk(table));
    }

    // The dialog on a two-item list, the second chosen.
    std::unique_ptr<CAvtDepartDlg> Open(int32_t code) {
        std::vector<CMyItem> items(2);
        items[1].code = code;
        SetText(items[1].name, Gbk("星光长裙").c_str());
        auto dlg = std::make_unique<CAvtDepartDlg>(code, items, 1);
        dlg->Run();
        return dlg;
    }
    void RunUntilClosed(CDialogBase& dialog) {
        for (int i = 0; i < 12 && !dialog.IsClosed(); ++i) {
            Frame(50);
            dialog.Run();
        }
    }
};

TEST_F(AvtDepartDialog, ShowsTheItemAndTheLinesOfItsGroup) {
    const struct {
        int32_t     code;
        std::string first, last;  // shown rows 0 and 3
    } cases[] = {
        {ONE_PIECE, "行2甲", "行2丁"},
        {MASK, "行7甲", "行7丁"},
        {12345, "", ""},  // unknown to the dress table: four empty rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const auto dlg = Open(c.code);
        ASSERT_FALSE(dlg->IsClosed());
        ASSERT_EQ(List("AvtItemList")->GetItemCount(), 4);
        EXPECT_EQ(Cell("AvtItemList", 0, 0), c.first);
        EXPECT_EQ(Cell("AvtItemList", 3, 0), c.last);
        EXPECT_EQ(CellColour("AvtItemList", 3, 0), CAvtDepartDlg::ROW_COLOUR);
        EXPECT_EQ(Text("AvtName"), "星光长裙");
        EXPECT_EQ(Text("TimeLimit"), "永久");
    }
}

TEST_F(AvtDepartDialog, AMissingTableLeavesFourEmptyRowsAndABadSelectionNoName) {
    std::filesystem::remove(m_dir.Path() / "Datas" / "AvatarDepart.txt");
    auto dlg = std::make_unique<CAvtDepartDlg>(ONE_PIECE, std::vector<CMyItem>(1), 5);
    dlg->Run();
    ASSERT_FALSE(dlg->IsClosed());
    EXPECT_TRUE(dlg->GetTable().empty());
    ASSERT_EQ(List("AvtItemList")->GetItemCount(), 4);
    EXPECT_EQ(Cell("AvtItemList", 1, 0), "");
    EXPECT_EQ(Text("AvtName"), "");
}

TEST_F(AvtDepartDialog, DepartAsksOnceUntilTheAnswerAndTheAnswerClosesTheDialog) {
    const struct {
        const char*              name;
        std::vector<uint8_t>     body;
        bool                     closes;
        std::vector<std::string> boxes;
    } cases[] = {
        {"split",
         {0, 0, 0, 0, 3, 2, 26, 1, 26, 4},
         true,
         {"1:恭喜获得\n 牛奶\tX 2 \n精灵之翼\tX 5 \n"}},
        {"refused", {0xFF, 0xFF, 0xFF, 0xFF}, true, {}},
        {"short", {0, 0, 0, 0, 3, 2, 26}, false, {}},
        {"no result", {0, 0}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_boxes.clear();
        const auto dlg = Open(ONE_PIECE);
        Click("Depart");
        Click("Depart");  // a second split of the same code must wait for the first answer
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_DEPART_REQUEST}));
        EXPECT_EQ(m_sent[0].body, (std::vector<uint8_t>{0xC6, 0x1B, 0x0F, 0x00}));  // 990150
        EXPECT_EQ(m_sent[0].flag, 1);
        CMsg other = Message(MSG_ITEM_SHOW, {0, 0, 0, 0, 0, 0});
        dlg->OnMsg(&other);  // not its answer
        CMsg answer = Message(MSG_ITEM_DEPART_ACK, c.body);
        dlg->OnMsg(&answer);
        RunUntilClosed(*dlg);
        EXPECT_EQ(dlg->IsClosed(), c.closes);
        EXPECT_EQ(m_boxes, c.boxes);
        if (!c.closes) {
            Click("Depart");  // a short answer is no answer: still waiting
            EXPECT_EQ(m_sent.size(), 1u);
        }
    }
}

TEST_F(AvtDepartDialog, BackClosesWithoutAsking) {
    const auto dlg = Open(ONE_PIECE);
    Click("Back");
    RunUntilClosed(*dlg);
    EXPECT_TRUE(dlg->IsClosed());
    EXPECT_TRUE(m_sent.empty());
}

}  // namespace
