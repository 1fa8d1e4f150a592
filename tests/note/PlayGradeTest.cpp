#include "MsgWriter.h"
#include "PlayFixture.h"
#include "net/Msg.h"
#include "platform/CrtRand.h"

// Grades 4 and 3 extend the chain, 2 breaks chain and combo, 1 and 0 miss; the combo is the
// chain less one; a grade outside 0..4 only reaches the judgement list.
TEST_F(PlayTest, GradesKeepTheChainAndTheCombo) {
    struct SCase {
        std::vector<int32_t> grades;
        int32_t              chain, combo, perfect, cool, good, miss;
    };
    const SCase cases[] = {
        {{1, 3, 3, 3}, 3, 2, 0, 3, 0, 1},
        {{4, 4, 2}, 0, 0, 2, 0, 1, 0},
        {{4, 4, 0, 4}, 1, 0, 3, 0, 0, 1},
        {{4, 7, 4}, 2, 1, 2, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        m_note.ResetPlayState();
        m_grades.clear();
        for (const int32_t grade : c.grades) {
            m_note.ApplyGrade(grade, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        }
        const SGradeCounters& n = m_note.GetCounters();
        EXPECT_EQ(n.chain, c.chain);
        EXPECT_EQ(n.combo, c.combo);
        EXPECT_EQ(n.perfect, c.perfect);
        EXPECT_EQ(n.cool, c.cool);
        EXPECT_EQ(n.good, c.good);
        EXPECT_EQ(n.miss, c.miss);
        EXPECT_EQ(m_grades.size(), c.grades.size());
    }
}

TEST_F(PlayTest, TheHundredthComboPlaysTheVoiceOnce) {
    for (int i = 0; i < 102; ++i) {
        m_note.ApplyGrade(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(m_note.GetCounters().combo, 101);
    EXPECT_EQ(m_sound.CountEffect(43), 1u);
    for (int i = 0; i < 100; ++i) {
        m_note.ApplyGrade(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(m_sound.CountEffect(42), 1u);
}

// The mark lists hear of hits only, with the count less one; a handler that turns the grade
// into a miss stops the mark events, but the animation shows the grade passed in.
TEST_F(PlayTest, MarksFireOnHitsAndAHandlerCanTakeThemBack) {
    std::vector<int32_t> heard;
    m_note.m_onMark1Hit.Add(
        NewDelegateFn<int32_t*>([&](int32_t* count) { heard.push_back(*count); }));
    m_note.ApplyGrade(3, 0, 0, 0x102, 0, 0, 0, 0, 0, 0);
    m_note.ApplyGrade(1, 0, 0, 5, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(heard, std::vector<int32_t>{0x101});

    m_note.m_onJudgement.Add(NewDelegateFn<SGradeRecord*>([](SGradeRecord* r) { r->grade = 0; }));
    m_note.ApplyGrade(4, 0, 0, 3, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(m_note.GetEffectLayer().GetGradeAnimation(), 6);
    EXPECT_EQ(m_note.GetLastGrade(0), 0);
}

TEST_F(PlayTest, ShieldsTurnAGoodIntoAPerfect) {
    SNoteRoomInputs room;
    room.subKind = 2;
    m_note.SetRoomInputs(room);
    m_note.SetShields(2);
    m_note.ApplyGrade(2, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(m_note.GetShields(), 1);
    EXPECT_EQ(m_grades.back().grade, 4);
    for (int i = 0; i < 15; ++i) {  // with the converted one, 16 in a row
        m_note.ApplyGrade(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(m_note.GetShields(), 2);
    m_note.SetShields(5);
    for (int i = 0; i < 40; ++i) {
        m_note.ApplyGrade(4, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    }
    EXPECT_EQ(m_note.GetShields(), 5);
}

// The frame's lucky draw turns a note that leaves the window unpressed into a perfect and
// plays the pet's sound; without luck it is a miss.
TEST_F(PlayTest, TheLuckyDrawSavesAMissedNote) {
    for (const int32_t percent : {-1, 100}) {
        SCOPED_TRACE(percent);
        SNoteRoomInputs room;
        room.keySoundByte = 1;
        room.petKind      = 1000003;
        room.petLevel     = 99;  // keeps the percent as set
        m_sound.calls.clear();
        Load(MakeChart(3, {Sparse(1, 2, 4, {{0, MakeNoteEvent(1)}})}), room);
        m_note.SetLuckyPercent(percent);
        Start();
        GoTo(300);
        EXPECT_EQ(m_note.GetCounters().perfect, percent > 0 ? 1 : 0);
        EXPECT_EQ(m_note.GetCounters().miss, percent > 0 ? 0 : 1);
        EXPECT_EQ(m_sound.CountEffect(128), percent > 0 ? 1u : 0u);
    }
}

// The lucky chance is a C run-time draw: rand() % 100 at most the percent.
TEST_F(PlayTest, TheLuckyDrawFollowsTheRunTimeSequence) {
    Load(MakeChart(3, {}), {});
    m_note.SetLuckyPercent(5);
    Start();
    CrtSrand(7);
    std::vector<uint8_t> expected;
    for (int i = 0; i < 50; ++i) {
        expected.push_back(CrtRand() % 100 <= 5 ? 1 : 0);
    }
    CrtSrand(7);
    std::vector<uint8_t> drawn;
    for (int i = 0; i < 50; ++i) {
        Frame(10);  // each frame passes a tick and draws once
        drawn.push_back(m_note.GetLucky());
    }
    EXPECT_EQ(drawn, expected);
}

TEST_F(PlayTest, ItemSlots) {
    const uint8_t table[] = {0x85, 0x81, 0xC3, 0x42};
    m_note.SetItemTable(table, 2, 4);
    for (int slot = 0; slot < 3; ++slot) {
        m_note.EnableItemSlot(slot, 1);
    }
    EXPECT_EQ(m_note.PutItem(0, 0), 0x85);
    EXPECT_EQ(m_note.GetItem(2), 5);
    EXPECT_EQ(m_note.PutItem(0, 1), 0);  // slot 2 is taken
    EXPECT_EQ(m_note.PutItem(1, 0), 0);  // a fourth slot does not exist
    EXPECT_EQ(m_note.PutItem(1, 1), 0x42);
    EXPECT_EQ(m_note.PutItem(2, 0), 0);  // outside the table
    EXPECT_EQ(m_note.PutItem(-1, 1), 0);
    m_note.EnableItemSlot(1, 0);
    EXPECT_EQ(m_note.TakeItem(1), 0);
    EXPECT_EQ(m_note.GetItem(1), 2);
    EXPECT_EQ(m_note.TakeItem(2), 5);
    EXPECT_EQ(m_note.GetItem(2), 0);
    EXPECT_EQ(m_note.TakeItem(3), 0);
    EXPECT_EQ(m_note.EnableItemSlot(7, 1), 7);  // ignored
}

// A hit item note of an item battle names its block, the column of the item table; a miss, a
// plain note or another mode names nothing. A match reads the table of its round's position.
TEST_F(PlayTest, HitItemNotesNameTheirColumnAndAMatchReadsItsRoundsTable) {
    struct Case {
        const char*          name;
        uint8_t              teamMode;
        int32_t              grade, special;
        std::vector<int32_t> heard;
    } const cases[] = {
        {"perfect on block 3", 5, 4, 3, {2}},
        {"cool on block 1", 5, 3, 1, {0}},
        {"good", 5, 2, 1, {}},
        {"miss", 5, 0, 1, {}},
        {"plain note", 5, 4, 0, {}},
        {"pet room", 6, 4, 1, {}},
    };
    std::vector<int32_t> heard;
    m_note.m_onItemNote.Add(
        NewDelegateFn<int32_t>([&heard](int32_t column) { heard.push_back(column); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SNoteRoomInputs room;
        room.teamMode = c.teamMode;
        Load(MakeChart(3, {}), room);
        heard.clear();
        m_note.ApplyGrade(c.grade, 0, c.special, 0, 0, 0, 0, 0, 0, 0);
        EXPECT_EQ(heard, c.heard);
    }

    // Rows are ranks, columns blocks; each round's table stands at its own position.
    const uint8_t round0[] = {0x41, 0x02, 0x83, 0x04};
    const uint8_t round1[] = {0x05, 0x46, 0x87, 0xC8};
    m_note.SetMatchItemTable(0, round0, 2, 4);
    m_note.SetMatchItemTable(1, round1, 2, 4);
    EXPECT_EQ(m_note.PutMatchItem(1, 1, 1), 0) << "a fourth slot does not exist";
    EXPECT_EQ(m_note.GetItem(0), 0);
    EXPECT_EQ(m_note.PutMatchItem(1, 0, 1), 0x87);
    EXPECT_EQ(m_note.GetItem(2), 7);
    EXPECT_EQ(m_note.PutMatchItem(1, 0, 0), 0) << "slot 2 is taken";
    EXPECT_EQ(m_note.PutMatchItem(0, 0, 0), 0x41);
    EXPECT_EQ(m_note.GetItem(1), 1);
    EXPECT_EQ(m_note.PutMatchItem(255, 0, 0), 0) << "no rank: outside the table";
    EXPECT_EQ(m_note.PutMatchItem(0, 1, 6), 0) << "no such position";
}

TEST_F(PlayTest, ItemEffects) {
    m_note.StartItemEffect(12);
    EXPECT_EQ(m_note.GetItemEffect(), 13);
    EXPECT_TRUE(m_note.IsItemStateActive(1));
    EXPECT_EQ(m_sound.CountEffect(13), 1u);
    m_note.StopItemEffect(12);
    EXPECT_EQ(m_note.GetItemEffect(), 0);
    EXPECT_FALSE(m_note.IsItemStateActive(1));

    m_note.StartItemEffect(15);
    EXPECT_EQ(m_note.GetLaneSetFlag(), 1u);
    m_note.ApplyLaneSet0();
    EXPECT_EQ(m_note.GetLaneSetFlag(), 0u);
    m_note.StartItemEffect(103);
    EXPECT_TRUE(m_note.IsItemStateActive(0));
    m_note.StopItemEffect(103);
    EXPECT_FALSE(m_note.IsItemStateActive(0));
}

class BubbleTest : public PlayTest {
protected:
    BubbleTest() {
        m_note.m_onBubble.Add(NewDelegateFn<int32_t>([this](int32_t v) { m_events.push_back(v); }));
    }
    void Column(int32_t column, std::vector<int32_t> colours) {
        for (const int32_t colour : colours) {
            m_note.DropBubble(column, colour);
        }
    }
    size_t Height(int32_t column) const { return m_note.GetBubbleColumn(column).size(); }

    std::vector<int32_t> m_events;
};

TEST_F(BubbleTest, ATenthBubbleEndsTheGameAndLaterDropsAreIgnored) {
    Column(1, {1, 2, 3, 1, 2, 3, 1, 2, 3});
    EXPECT_FALSE(m_note.IsBubbleOver());
    m_note.DropBubble(1, 1);
    EXPECT_EQ(Height(1), 10u);
    EXPECT_TRUE(m_note.IsBubbleOver());
    EXPECT_EQ(m_events, std::vector<int32_t>{-2});
    m_note.DropBubble(1, 2);
    EXPECT_EQ(Height(1), 10u);
    m_note.AddBubbles(4);
    EXPECT_EQ(Height(0), 0u);
}

TEST_F(BubbleTest, AShotClearsTheGroupItTouches) {
    struct SCase {
        std::vector<std::vector<int32_t>> columns;
        int32_t                           column, colour, cleared;
        std::vector<size_t>               heights;
    };
    const SCase cases[] = {
        // The top of column 0 and its neighbour at that height, and what joins them.
        {{{1, 2}, {3, 2, 2}, {3}, {}}, 0, 2, 3, {1, 1, 1, 0}},
        // Nothing of the colour beside the landing place.
        {{{1, 3}, {2, 2}, {}, {}}, 0, 1, 0, {2, 2, 0, 0}},
        // A bomb on an empty column clears nothing; on a column topped by 3, every 3.
        {{{}, {3, 1}, {}, {}}, 0, 4, 0, {0, 2, 0, 0}},
        {{{1, 3}, {3, 1, 3}, {2}, {3}}, 0, 4, 4, {1, 1, 1, 0}},
    };
    for (const SCase& c : cases) {
        m_note.ResetPlayState();
        m_note.ClearBubbles();
        for (int32_t col = 0; col < 4; ++col) {
            Column(col, c.columns[static_cast<size_t>(col)]);
        }
        EXPECT_EQ(m_note.ShootBubble(c.column, c.colour), c.cleared);
        for (int32_t col = 0; col < 4; ++col) {
            EXPECT_EQ(Height(col), c.heights[static_cast<size_t>(col)]) << col;
        }
        const SBubble* shot = m_note.GetBubbleShots(c.column).back();
        EXPECT_EQ(shot->cleared, std::min(c.cleared, 6));
        if (c.colour == 4 && c.cleared == 0) {
            EXPECT_EQ(shot->colour, 4);
        }
    }
}

TEST_F(BubbleTest, AddingBubblesFillsRowsThenTheLowestColumns) {
    m_note.InitBubbleStacks();
    Column(3, {1});
    m_note.AddBubbles(6);
    EXPECT_EQ(Height(0) + Height(1) + Height(2) + Height(3), 4u + 1u + 6u);
    EXPECT_EQ(Height(3), 3u);
    for (int32_t col = 0; col < 3; ++col) {
        EXPECT_GE(Height(col), 2u);
    }
}

TEST_F(BubbleTest, ColoursArriveFourToAByte) {
    MsgWriter msg(4113);
    msg.u32(5);
    msg.u8(0b11100100);   // 1, 2, 3, 4
    msg.u8(0b11111101);   // 2, then three ignored codes
    msg.u32s({0, 0, 0});  // the other columns: none
    ASSERT_TRUE(m_note.ReadBubbleColours(msg.Get()));
    EXPECT_EQ(m_note.GetBubbleColours(0), (std::vector<uint8_t>{1, 2, 3, 4, 2}));

    // A count the message cannot hold: the message is bad and the lists stay.
    CMsg bad = MsgWriter(4113).u32(0xFFFFFFFF).u8(0).Get();
    EXPECT_FALSE(m_note.ReadBubbleColours(bad));
    EXPECT_TRUE(bad.IsBad());
    EXPECT_EQ(m_note.GetBubbleColours(0).size(), 5u);
}

// In the bubble mode a hit bubble note shoots; a missed plain note drops a bubble.
TEST_F(BubbleTest, GradesShootAndDrop) {
    SNoteRoomInputs room;
    room.teamMode = 8;
    m_note.SetRoomInputs(room);
    m_note.InitBubbleStacks();
    m_note.ApplyGrade(1, 2, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Height(2), 2u);
    m_note.ApplyGrade(4, 2, 4, 0, 0, 0, 0, 0, 0, 0);  // a bomb
    EXPECT_EQ(m_events.size(), 2u);
    EXPECT_EQ(m_events[0], -1);
    EXPECT_GE(m_events[1], 1);
}
