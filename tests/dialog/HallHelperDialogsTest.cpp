// The small pieces of the pet and activity dialogs that the hall opens: the monster book's tame
// pips, the activity dialog's choice requests and letter counts, and the outing result without
// its layout.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ContentLayouts.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "dialog/activity/ActDlg.h"
#include "dialog/monster/MonsterBookRow.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/MyItemList.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// The requests the dialogs send, as the connection would take them.
class CSentMessages {
public:
    CSentMessages() {
        GameLinks links;
        links.send = [this](const CMsg& msg, int) { sent.push_back(msg); };
        SetGameLinks(std::move(links));
    }
    ~CSentMessages() { SetGameLinks({}); }
    // The i32 fields of each sent message of that id.
    std::vector<std::vector<int32_t>> Ints(uint16_t id) const {
        std::vector<std::vector<int32_t>> out;
        for (CMsg msg : sent) {
            if (msg.GetID() != id) {
                continue;
            }
            msg.Clear();
            std::vector<int32_t> fields;
            while (msg.GetRemaining() >= 4) {
                int32_t value = 0;
                msg.ReadData(&value, 4);
                fields.push_back(value);
            }
            out.push_back(fields);
        }
        return out;
    }
    std::vector<CMsg> sent;
};

TEST(MonsterBookRow, PipsRoundUpAndStayBetweenOneAndSix) {
    const struct {
        uint16_t value, maximum;
        int32_t  lit;
    } cases[] = {
        {0, 60, 1},  {10, 60, 1}, {11, 60, 2}, {59, 60, 6}, {60, 60, 6}, {90, 60, 6},
        {3, 5, 3},   // below six there is no step of maximum / 6: each point is one pip
        {0, 0, 1},   {65535, 0, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CMonsterBookRow::LitPips(c.value, c.maximum), c.lit)
            << c.value << " of " << c.maximum;
    }
    CMonsterBookRow unbound;  // a row whose controls are missing changes nothing
    unbound.ShowTamePips(3, 5);
    unbound.SetMonsterNumber(-4);
}

CMsg Letters(const std::vector<std::pair<int32_t, uint16_t>>& items) {
    MsgWriter msg(MSG_ITEM_LIST_APPEND);
    msg.i32(0).u8(0).i32(static_cast<int32_t>(items.size()));
    for (const auto& [code, n] : items) {
        const uint16_t kind = 0, level = 0;
        msg.u16(kind).i32(code).u16(n).u8(0).str("").u8(0).str("").u16(level).u8(0);
    }
    return msg.Get();
}

TEST(ActDlg, TheItemListGivesTheLettersAndTheirSignedCounts) {
    CMyItemList list;
    CActDlg     dialog;
    const auto  deliver = [&](CMsg msg) {
        msg.Clear();
        list.OnMsg(msg);
        msg.Clear();
        dialog.OnItemListAck(msg);
    };
    // A code far below the letters is no letter, without overflowing the letter index.
    deliver(Letters({{300003, 2}, {300026, 9}, {300003, 5}, {299999, 1}, {300000, 40000},
                     {-2147481703, 1}}));
    ASSERT_EQ(dialog.GetLetters().size(), 3u);
    EXPECT_EQ(dialog.GetLetters()[0].code, 300003);
    EXPECT_EQ(dialog.GetLetters()[1].code, 300003) << "both entries stay in the list";
    EXPECT_EQ(dialog.GetLetterCounts()[3], 5) << "the later count";
    EXPECT_EQ(dialog.GetLetterCounts()[0], -25536) << "a 16-bit count taken as signed";
    EXPECT_EQ(dialog.GetLetterCounts()[25], 0);

    // Fifty letters promised, none carried: refused by the list, the letters stay.
    deliver(MsgWriter(MSG_ITEM_LIST_APPEND).i32(0).u8(0).i32(50).Get());
    EXPECT_EQ(dialog.GetLetters().size(), 3u);
    deliver(Letters({}));
    EXPECT_TRUE(dialog.GetLetters().empty());
    EXPECT_EQ(dialog.GetLetterCounts()[3], 0);
}

class RiskResult : public CDialogFixture {};

TEST_F(RiskResult, WithoutItsLayoutTheResultClosesAtOnce) {
    CRiskResultDlg dialog(1, {1, 0, 0, 0, 0});
    dialog.Run();
    EXPECT_TRUE(dialog.IsClosed()) << "its owner reaps it instead of waiting for a click";
}

}  // namespace
