// The achievement page: the table from "Effort.txt", the three replies that mark and equip
// achievements, and the grid and slots on the panel's own layout.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "gamedata/item/DressTables.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

using Table = CPlayerInformationDlg::AchievementTable;

// Takes achievement data from the text table to what the panel shows and sends. Two plain tests
// call the static parser and tip builder. The others share a fixture that writes a table, opens a
// panel, hands it server replies, then reads entries, pictures, button states and the last
// request. The table has to be written before Open, and sent messages are cleared after the
// replies, so that a request found later comes from the click under test. "Me" opens the player's
// own panel and "Xiao" somebody else's.
TEST(AchievementTable, LinesKeepTheDefaultsOfWhatTheyLeaveOut) {
    Table        table;
    // The return value counts lines, not entries. The six include the blank line and the last one
    // without a line end, while the table holds four keys: 40, 41, 42 and 60.
    const size_t lines = CPlayerInformationDlg::ParseAchievementTable(
        "0 40 1001\n"          // three numbers: fourth -1, show-when-locked 1
        "1 41 1002 5 0\r\n"    // all five, a Windows line end
        "2 42 x\n"             // position and key only
        "\n"                   // blank: counted, stores nothing
        "3 41 1003 6 0 99\n"   // the same key again replaces it; the sixth is ignored
        "  -4   60   +7 1 1",  // blanks before numbers, signs, no end of line
        table);
    EXPECT_EQ(lines, 6u);
    ASSERT_EQ(table.size(), 4u);
    EXPECT_EQ(table.at(40).position, 0);
    EXPECT_EQ(table.at(40).iconCode, 1001);
    EXPECT_EQ(table.at(40).fourth, -1);
    EXPECT_EQ(table.at(40).showLocked, 1);
    EXPECT_EQ(table.at(41).position, 3);
    EXPECT_EQ(table.at(41).iconCode, 1003);
    // "x" is no number, so reading stops there; the entry is still stored and its icon keeps the
    // default -1.
    EXPECT_EQ(table.at(42).iconCode, -1);
    EXPECT_EQ(table.at(60).position, -4);
    EXPECT_EQ(table.at(60).iconCode, 7);
    EXPECT_EQ(table.count(0), 0u) << "a blank line hides no real key 0";
    for (const auto& [key, entry] : table) {
        // The file carries neither of these two values: they start at 0 and are set by the
        // server's replies.
        EXPECT_EQ(entry.achieved, 0) << key;
        EXPECT_EQ(entry.slot, 0) << key;
    }
}

TEST(AchievementTable, TheTipNamesCategoryLevelAndDeadline) {
    const std::string deadline = Gbk("永久");
    EXPECT_EQ(CPlayerInformationDlg::BuildAchievementTip(0, deadline),
              Gbk("百日心\n时长类\n\n结为情侣关系达到100天\n期限:永久"));
    // Key 47: category 2, level 7, past the four levels of its category.
    EXPECT_EQ(CPlayerInformationDlg::BuildAchievementTip(47, deadline),
              Gbk("\n宠物类\n\n\n期限:永久"));
    // Key 47 is 2 * 20 + 7, and by the same split 263 is 13 * 20 + 3: category 13, level 3.
    EXPECT_EQ(CPlayerInformationDlg::BuildAchievementTip(263, deadline),
              Gbk("天使幸运星\n天使许愿类\n\n获得一次天使许愿的超级大奖\n期限:永久"));
    // Keys without a category, negative ones included, drop the upper lines altogether. Key 47
    // above differs: its category exists, so the lines for the name and condition stay, but empty.
    for (const int32_t key : {340, 2000, -1, INT32_MIN}) {
        EXPECT_EQ(CPlayerInformationDlg::BuildAchievementTip(key, deadline), Gbk("期限:永久"))
            << key;
    }
}

// Fixture for the page tests. The dress tables are reached through free functions and so outlive a
// test; they are cleared on the way in and on the way out to keep one test's icons from reaching
// another.
class AchievementPageTest : public PlayerInformationDlgTest {
public:
    AchievementPageTest() {
        ClearDressTables();
        std::string dress;
        // Each code gets a picture name that contains it, so a test can tell from "icon1017.an"
        // that the entry with icon 1017 was drawn.
        for (int32_t code = 1000; code < 1030; ++code) {
            dress += std::to_string(code) + " icon" + std::to_string(code) + ".an\n";
        }
        // The picture for an achievement not yet reached whose show-when-locked value is 1.
        dress += "301104 locked.an\n";
        LoadDressTableText(dress);
    }
    ~AchievementPageTest() override { ClearDressTables(); }

    // `count` lines: position i, key 100 + i, icon 1000 + i.
    void WriteTable(int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
            text += std::to_string(i) + " " + std::to_string(100 + i) + " " +
                    std::to_string(1000 + i) + " 0 " + (i % 2 == 0 ? "1" : "0") + "\n";
        }
        WriteTableText(text);
    }
    void WriteTableText(const std::string& text) {
        std::filesystem::create_directories(m_dir.Path() / "Datas");
        // Binary mode writes line ends exactly as given. The temporary stream closes at the end of
        // the statement, so the file is complete before a panel reads it.
        std::ofstream(m_dir.Path() / "Datas" / "Effort.txt", std::ios::binary) << text;
    }
    struct Listed {
        int32_t     key;
        std::string text;
        uint8_t     slot;
    };
    // A count of -1 stands for the real number of rows; another value lets the header disagree
    // with the body.
    static CMsg List(const std::vector<Listed>& rows, int32_t count = -1) {
        MsgWriter msg(MSG_ACHIEVEMENT_LIST);
        msg.i32(0).i32(count == -1 ? static_cast<int32_t>(rows.size()) : count);  // unused first
        for (const Listed& row : rows) {
            msg.i32(row.key).str(row.text).u8(row.slot);
        }
        return msg.Get();
    }
    static CMsg SlotReply(uint16_t id, int32_t result, int32_t key, uint8_t slot) {
        return MsgWriter(id).i32(result).i32(key).u8(slot).Get();
    }
    // Takes the message by value because OnMsg wants a pointer to a modifiable one, which lets
    // callers pass temporaries.
    void                                           Hand(CMsg msg) { m_dlg->OnMsg(&msg); }
    const CPlayerInformationDlg::AchievementEntry& Entry(int32_t key) {
        return m_dlg->GetAchievements().at(key);
    }
    void DoubleClick(const std::string& name) {
        // A missing control and one of another type both end up null here. The assertion leaves
        // only this helper, not the calling test.
        auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(Control(name.c_str()));
        ASSERT_NE(button, nullptr) << name;
        button->m_onDoubleClick.Invoke(button, 0);
    }
    bool Enabled(const char* name) { return !Control(name)->IsDisabled(); }
    // The equip request's key and slot; -1 when none was sent.
    std::pair<int32_t, int32_t> SentEquip() {
        const CMsg* const sent = LastSent(MSG_ACHIEVEMENT_EQUIP);
        if (sent == nullptr) {
            return {-1, -1};
        }
        CMsg    msg  = *sent;
        int32_t key  = 0;
        uint8_t slot = 0;
        // Reading moves the message's read position, hence the copy. Clear puts that position back
        // to the start of the body; the data stays readable.
        msg.Clear();
        msg.ReadData(&key, 4);
        MsgReadByte(msg, slot);
        EXPECT_EQ(msg.GetRemaining(), 0u);
        return {key, slot};
    }
    int32_t SentUnequip() {
        const CMsg* const sent = LastSent(MSG_ACHIEVEMENT_UNEQUIP);
        if (sent == nullptr) {
            // A slot is one byte, 0 to 255, so -1 cannot be mistaken for one that was sent.
            return -1;
        }
        CMsg    msg  = *sent;
        uint8_t slot = 0;
        msg.Clear();
        MsgReadByte(msg, slot);
        EXPECT_EQ(msg.GetRemaining(), 0u);
        return slot;
    }
};

TEST_F(AchievementPageTest, TheScrollRangeFollowsTheLineCountAndAReloadStartsEmpty) {
    // Twelve cells are visible, so the range is the line count less 12 and not below 0: 13 lines
    // give 1, 20 give 8.
    const struct {
        int32_t lines;
        int32_t maximum;
    } cases[] = {{0, 0}, {10, 0}, {12, 0}, {13, 1}, {20, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        WriteTable(c.lines);
        Open("Me");
        auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Control("Effort_scroll"));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->GetMaximum(), c.maximum);
        EXPECT_EQ(m_dlg->GetAchievements().size(), static_cast<size_t>(c.lines));
    }
    WriteTable(3);
    Open("Me");
    Hand(List({{101, "x", 2}}));
    ASSERT_EQ(Entry(101).achieved, 1);
    // Loading again on the same open panel must replace the entries, not merge into them, so what
    // the reply set for 101 is gone.
    m_dlg->LoadAchievementTable();
    EXPECT_EQ(Entry(101).achieved, 0);
    EXPECT_EQ(Entry(101).slot, 0);
    EXPECT_EQ(Entry(101).text, "");
}

TEST_F(AchievementPageTest, TheListMarksReachedAchievementsAndChecksItsCountsAndSlots) {
    WriteTable(3);
    Open("Xiao");
    // The two-byte character takes bytes 83 and 84. Only the 82 letters survive, because a cut
    // after byte 83 would leave half a character.
    const std::string longText = std::string(82, 'a') + "\xb0\xa1" + "tail";  // a character at 83
    Hand(List({{100, "2025", 1}, {555, longText, 0}, {102, "z", 9}}));
    EXPECT_EQ(Entry(100).achieved, 1);
    EXPECT_EQ(Entry(100).text, "2025");
    EXPECT_EQ(Entry(100).slot, 1);
    EXPECT_EQ(Entry(555).achieved, 1) << "an id the file lacks is added";
    EXPECT_EQ(Entry(555).position, -1);
    EXPECT_EQ(Entry(555).iconCode, -1);
    EXPECT_EQ(Entry(555).showLocked, 1);
    EXPECT_EQ(Entry(555).text, std::string(82, 'a'));
    EXPECT_EQ(Entry(102).achieved, 1);
    EXPECT_EQ(Entry(102).slot, 0) << "slot 9 names no control";
    // Slots count from 1 and controls from 0, so slot 1 is drawn in AvtEqipEffort0.
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort0"), "icon1000.an");

    // A count the body cannot hold, or a short body, changes nothing.
    const auto before = m_dlg->GetAchievements().size();
    Hand(List({{777, "", 0}}, 1000000));
    // This is INT32_MIN, a negative count other than the -1 that List replaces by the row count.
    Hand(List({{778, "", 0}}, -1 - 0x7fffffff));
    Hand(CutShort(List({{779, "abc", 0}}), 1));
    EXPECT_EQ(m_dlg->GetAchievements().size(), before);
}

TEST_F(AchievementPageTest, EquipAndTakeOffRepliesMoveTheSlotsOnlyOnSuccess) {
    WriteTable(3);
    Open("Me");
    Hand(List({{100, "", 0}, {101, "", 0}}));
    Hand(SlotReply(MSG_ACHIEVEMENT_EQUIPPED, 0, 101, 4));
    EXPECT_EQ(Entry(101).slot, 4);
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort3"), "icon1001.an");
    EXPECT_TRUE(Enabled("BtnEqipEffort3"));
    // Any result but 0 is a refusal, so the slot named in this reply must not be taken over.
    Hand(SlotReply(MSG_ACHIEVEMENT_EQUIPPED, 2, 100, 5));
    EXPECT_EQ(Entry(100).slot, 0);
    Hand(SlotReply(MSG_ACHIEVEMENT_EQUIPPED, 0, 100, 7));  // no slot 7
    EXPECT_EQ(Entry(100).slot, 0);

    Hand(SlotReply(MSG_ACHIEVEMENT_UNEQUIPPED, 1, 101, 4));
    EXPECT_EQ(Entry(101).slot, 4);
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort3"), "icon1001.an");
    Hand(SlotReply(MSG_ACHIEVEMENT_UNEQUIPPED, 0, 101, 4));
    EXPECT_EQ(Entry(101).slot, 0);
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort3"), "empty.an");
    EXPECT_EQ(m_dlg->GetEffortPicture("PosEqipEffort3"), "empty.an");
    // Less one, these slots would be controls -1 and 199, outside the six. Nothing is compared
    // afterwards; the test only needs both calls to return.
    Hand(SlotReply(MSG_ACHIEVEMENT_UNEQUIPPED, 0, 101, 0));  // no slot 0
    Hand(SlotReply(MSG_ACHIEVEMENT_UNEQUIPPED, 0, 101, 200));
}

TEST_F(AchievementPageTest, TheGridShowsTwelveFromTheScrollPositionAndSkipsOutsideCells) {
    std::string text;
    for (int32_t i = 0; i < 20; ++i) {
        text += std::to_string(i) + " " + std::to_string(100 + i) + " " + std::to_string(1000 + i) +
                " 0 " + (i % 2 == 0 ? "1" : "0") + "\n";
    }
    // Key 90 sorts ahead of 100, so a walk in key order meets it first. The cell must come from
    // the position, not from the order of the walk.
    text += "15 90 1029 0 1\n";  // walked among the first twelve, but its cell is 15
    WriteTableText(text);
    Open("Xiao");
    Hand(List({{100, "", 3}, {101, "", 0}, {117, "", 2}, {90, "", 0}}));
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEffort0"), "icon1000.an");  // reached
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEffort2"), "locked.an");    // missing, locked icon
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEffort3"), "empty.an");     // missing, no icon
    EXPECT_TRUE(Enabled("BtnEffort0"));
    EXPECT_FALSE(Enabled("BtnEffort2"));
    for (int32_t cell = 0; cell < 12; ++cell) {
        EXPECT_NE(m_dlg->GetEffortPicture("AvtEffort" + std::to_string(cell)), "icon1029.an");
    }
    // Slot 2's achievement lies past the twelve shown, and still shows in its slot.
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort1"), "icon1017.an");
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort2"), "icon1000.an");
    EXPECT_EQ(TipOf("AvtEffortTip0"), CPlayerInformationDlg::BuildAchievementTip(100, ""));

    // Scrolled by three: the grid starts at position 3 and slot 3's record is skipped, so its
    // slot keeps what it had.
    Hand(SlotReply(MSG_ACHIEVEMENT_UNEQUIPPED, 0, 117, 2));
    auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Control("Effort_scroll"));
    ASSERT_NE(bar, nullptr);
    // Cell 0 now stands for position 3, key 103, which is not reached and has an odd position, so
    // it stays empty.
    bar->m_onPosition.Invoke(bar, 3);
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEffort0"), "empty.an");  // position 3
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort2"), "icon1000.an");
    EXPECT_EQ(m_dlg->GetEffortPicture("AvtEqipEffort1"), "empty.an");
}

TEST_F(AchievementPageTest, EquipGoesToTheFirstFreeSlotAndAFullSetAsksToTakeOneOff) {
    // The slot sent is the lowest of 1 to 6 that no achievement wears: with 1, 2 and 4 taken it is
    // 3.
    const struct {
        const char*          what;
        std::vector<uint8_t> used;  // slots worn by other achievements
        int32_t              slot;  // sent; 7 the full box
    } cases[] = {
        {"the first slot", {}, 1},
        {"slots 1, 2 and 4 used: 3", {1, 2, 4}, 3},
        {"the last one", {1, 2, 3, 4, 5}, 6},
        {"all six taken: the box, nothing sent", {1, 2, 3, 4, 5, 6}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteTable(12);
        Open("Me");
        m_ui.CloseMessageBox();
        std::vector<Listed> rows = {{100, "", 0}};
        for (size_t i = 0; i < c.used.size(); ++i) {
            // The wearers are keys 101 to 106 at most, which leaves key 100, in cell 0, unworn and
            // free to equip.
            rows.push_back({101 + static_cast<int32_t>(i), "", c.used[i]});
        }
        Hand(List(rows));
        m_sent.clear();
        Click("BtnEffort0");
        // The selected cell counts from 1, so BtnEffort0 gives 1.
        EXPECT_EQ(m_dlg->GetSelectedEffortCell(), 1);
        EXPECT_TRUE(Enabled("EffortOk"));
        Click("EffortOk");
        if (c.slot == 7) {
            EXPECT_EQ(SentEquip().first, -1);
            ASSERT_NE(m_ui.GetMessageBox(), nullptr);
            EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 3);
            EXPECT_EQ(GbkToUtf8(m_ui.GetMessageBox()->GetText()),
                      "所装备的成就数已满，请先卸下当前装备的成就图标");
            continue;
        }
        EXPECT_EQ(SentEquip(), std::make_pair(100, c.slot));
        // The double-click asks the same.
        m_sent.clear();
        DoubleClick("BtnEffort0");
        EXPECT_EQ(SentEquip(), std::make_pair(100, c.slot));
    }
}

TEST_F(AchievementPageTest, SlotsSelectAndTakeOffOnlyOnTheOwnPanel) {
    WriteTable(12);
    Open("Me");
    Hand(List({{100, "", 2}, {101, "", 0}}));
    m_sent.clear();
    // Key 100 sits in cell 0 and is worn in slot 2, so clicking its cell selects that slot.
    Click("BtnEffort0");  // an equipped one: take-off, not equip
    EXPECT_EQ(m_dlg->GetSelectedEffortSlot(), 2);
    EXPECT_FALSE(Enabled("EffortOk"));
    EXPECT_TRUE(Enabled("EffortUninstall"));
    DoubleClick("BtnEffort0");
    EXPECT_EQ(SentUnequip(), 2);

    m_sent.clear();
    Click("BtnEqipEffort1");  // the selected slot again: cleared
    EXPECT_EQ(m_dlg->GetSelectedEffortSlot(), -1);
    EXPECT_FALSE(Enabled("EffortUninstall"));
    Click("BtnEqipEffort1");
    EXPECT_EQ(m_dlg->GetSelectedEffortSlot(), 2);
    EXPECT_EQ(m_dlg->GetSelectedEffortCell(), -1);
    EXPECT_TRUE(Enabled("EffortUninstall"));
    Click("EffortUninstall");
    EXPECT_EQ(SentUnequip(), 2);
    // No reply has been handed over yet: the slot's button goes off as soon as the request is
    // sent.
    EXPECT_FALSE(Enabled("BtnEqipEffort1"));

    // Another player's panel: clicks select, nothing is offered or sent.
    Open("Xiao");
    Hand(List({{100, "", 2}, {101, "", 0}}));
    m_sent.clear();
    // Cell 2 holds key 101, reached and not worn. On the own panel it could be equipped, so the
    // owner is what keeps the button off here.
    Click("BtnEffort1");
    EXPECT_EQ(m_dlg->GetSelectedEffortCell(), 2);
    EXPECT_FALSE(Enabled("EffortOk"));
    EXPECT_FALSE(Enabled("EffortUninstall"));
    DoubleClick("BtnEffort1");
    Click("BtnEqipEffort1");
    EXPECT_EQ(m_dlg->GetSelectedEffortSlot(), 2);
    EXPECT_FALSE(Enabled("EffortUninstall"));
    EXPECT_EQ(SentEquip().first, -1);
    EXPECT_EQ(SentUnequip(), -1);
}

TEST_F(AchievementPageTest, TheTabsSwapThePages) {
    WriteTable(1);
    Open("Me");
    Click("SkillBtn");
    EXPECT_TRUE(Control("SkillStat")->IsShownFlag());
    EXPECT_FALSE(Control("EffortStat")->IsShownFlag());
    Click("EffortBtn");
    EXPECT_FALSE(Control("SkillStat")->IsShownFlag());
    EXPECT_TRUE(Control("EffortStat")->IsShownFlag());
    // The page has to be enabled as well as shown, or its buttons could not be used after the
    // swap.
    EXPECT_FALSE(Control("EffortStat")->IsDisabled());
}

}  // namespace
