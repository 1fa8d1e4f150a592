// Getting ready in the match rooms: the start's checks by team mode and the requests they send,
// the team buttons and the server's team changes, the hit-effect arrows, the scene, and the two
// acknowledgements that fill the room record and lead on to play.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "MatchRoomFixture.h"
#include "MsgWriter.h"
#include "OutfitMessage.h"
#include "ProfileMsg.h"
#include "gamedata/item/DressTables.h"
#include "platform/CrtRand.h"

namespace {

// Tests work at two levels: the rule functions are called directly with hand-built seats, and the
// room state is driven by clicks and delivered server messages. PlanMatchRoomStart takes the mode,
// seats, song pool and a draw function, and gives back either a request id with its data or a
// refusal text. The room tests fill the seat records and m_room, call Enter, act, then read the
// sent messages, the message box, the controls and the record. The state reads those records when
// it acts, so a change made between two clicks counts at the next one. The sent list is emptied
// before an action, which keeps messages from entering the room out of the check.
constexpr uint8_t MALE = 1, FEMALE = 0;

// The six play seats from "team letter, gender" pairs; '-' leaves a seat empty.
std::array<RoomStartSeat, 6> Seats(std::initializer_list<std::pair<int, int>> filled) {
    // Value-initialised, so seats the list does not reach stay empty. The list may hold at most
    // six pairs, because i is not checked against the array.
    std::array<RoomStartSeat, 6> seats{};
    size_t                       i = 0;
    for (const auto& [team, gender] : filled) {
        // Team 0 is a seated player in no team and 1 to 3 are A to C; only a negative number,
        // written {-1, 0}, means an empty seat.
        if (team >= 0) {
            seats[i] = {true, static_cast<uint8_t>(team), static_cast<uint8_t>(gender), false};
        }
        // Counted for skipped pairs too, so a pair's place in the list is its seat number: in {{2,
        // 1}, {-1, 0}, {2, 0}} the third pair lands in seat 2.
        ++i;
    }
    return seats;
}

// A draw without chance: it takes the first choice, and 0 is within range for any n above zero.
int32_t First(int32_t /*n*/) {
    return 0;
}

// Mode 0 is the normal start, 1 men against women, 2 couples and 5 ShowTime. Six songs are enough
// for the five a six-player mode 1 start draws, so no row here fails for want of songs.
TEST(MatchRoomStartPlan, EachModesChecks) {
    const std::vector<int32_t> songs{1, 2, 3, 4, 5, 6};
    // A layout of -1 marks rows where it is not compared, since only MSG_ROOM_START has one.
    // Request 0 with a null refusal stands for a mode without a rule, which must be reported
    // through unknownMode instead of a text.
    const struct {
        const char*                  name;
        uint8_t                      mode;
        bool                         stage;
        std::array<RoomStartSeat, 6> seats;
        uint16_t                     request;  // 0: refused or no rule
        int32_t                      layout;
        const char*                  refusal;  // null: none
    } cases[] = {
        {"A2 B2 and two free", 0, false, Seats({{1, 1}, {1, 0}, {2, 1}, {2, 0}, {0, 1}, {0, 0}}),
         MSG_ROOM_START, 1, nullptr},
        {"A2 B2 C2", 0, false, Seats({{1, 1}, {1, 0}, {2, 1}, {2, 0}, {3, 1}, {3, 0}}),
         MSG_ROOM_START, 3, nullptr},
        {"B3 C3", 0, false, Seats({{2, 1}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 0}}), MSG_ROOM_START,
         2, nullptr},
        {"all free", 0, false, Seats({{0, 1}, {0, 0}}), MSG_ROOM_START, 0, nullptr},
        {"one in A", 0, false, Seats({{1, 1}, {0, 0}, {0, 1}}), 0, -1,
         "无法开局,请检查组队是否正确！"},
        {"nobody", 0, false, Seats({}), 0, -1, "无法开局,请检查组队是否正确！"},
        {"ShowTime, all free", 5, false, Seats({{0, 1}, {0, 0}}), MSG_ROOM_START, 0, nullptr},
        {"ShowTime with a team", 5, false, Seats({{0, 1}, {2, 0}}), 0, -1,
         "ShowTime模式不能组队游戏，请检查组队情况"},
        {"ShowTime in the stage room has no rule", 5, true, Seats({{0, 1}}), 0, -1, nullptr},
        {"mode 3 has no rule", 3, false, Seats({{0, 1}}), 0, -1, nullptr},
        {"couples in A and B", 2, false, Seats({{1, 1}, {1, 0}, {2, 0}, {2, 1}}),
         MSG_ROOM_START_COUPLE, -1, nullptr},
        {"two men in B", 2, false, Seats({{2, 1}, {2, 1}}), 0, -1, "情侣模式组队不正确!"},
        {"a man alone in A", 2, false, Seats({{1, 1}, {2, 1}, {2, 0}, {3, 0}}), 0, -1,
         "情侣模式组队不正确!"},
        {"a free couple", 2, false, Seats({{0, 1}, {0, 0}}), 0, -1, "情侣模式组队不正确!"},
        {"a couple in A beside teams past the letters", 2, false,
         Seats({{1, 1}, {1, 0}, {5, 1}, {4, 1}}), MSG_ROOM_START_COUPLE, -1, nullptr},
        {"an odd count with a team past the letters", 2, false, Seats({{1, 1}, {1, 0}, {5, 1}}),
         0, -1, "情侣模式组队不正确!"},
        {"PK, men A and women A", 1, false, Seats({{1, 1}, {1, 1}, {1, 1}, {1, 0}, {1, 0}, {1, 0}}),
         MSG_ROOM_START_TEAM, -1, nullptr},
        {"PK, five players", 1, false, Seats({{1, 1}, {1, 1}, {1, 1}, {2, 0}, {2, 0}}), 0, -1,
         "2v2或者3v3,请检查参加人数!"},
        {"PK, a woman among the men", 1, false, Seats({{1, 1}, {1, 0}, {2, 0}, {2, 0}}), 0, -1,
         "男女PK模式下同组性别必须相同！"},
        {"PK, free men", 1, false, Seats({{0, 1}, {0, 1}, {2, 0}, {2, 0}}), 0, -1,
         "男女PK模式下同组性别必须相同！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MatchRoomStartPlan plan = PlanMatchRoomStart(c.mode, c.stage, c.seats, songs, First);
        EXPECT_EQ(plan.request, c.request);
        if (c.request == MSG_ROOM_START) {
            EXPECT_EQ(plan.layout, c.layout);
        }
        if (c.refusal == nullptr) {
            EXPECT_EQ(plan.refusal, nullptr);
        } else {
            // ASSERT, because EXPECT_STREQ on the next line is about the text and a missing one
            // should end the test here.
            ASSERT_NE(plan.refusal, nullptr);
            EXPECT_STREQ(plan.refusal, c.refusal);
        }
        // The flag must be set only when there is neither a request nor a refusal, so the caller
        // can tell an unknown mode from a failed check.
        EXPECT_EQ(plan.unknownMode, c.request == 0 && c.refusal == nullptr);
    }
}

// Four players get three songs, and the two unused song places and two unused seat places are
// filled with fixed values.
TEST(MatchRoomStartPlan, FourPlayersDrawThreeSongsAndTwoSeatsASide) {
    // Draws in order: three songs from the end of the pool, then each team's first member.
    std::vector<int32_t> draws{0, 0, 0, 1, 0};
    size_t               next = 0;
    // Plays back the scripted draws and checks that each one is below the range asked for; the
    // final value of next then proves that exactly five draws were made.
    const auto           draw = [&](int32_t n) {
        EXPECT_LT(draws[next], n);
        return draws[next++];
    };
    const MatchRoomStartPlan plan = PlanMatchRoomStart(
        1, false, Seats({{2, MALE}, {-1, 0}, {2, FEMALE}, {2, MALE}, {2, FEMALE}}),
        {11, 12, 13, 14}, draw);
    ASSERT_EQ(plan.request, MSG_ROOM_START_TEAM);
    EXPECT_EQ(next, draws.size());
    // A drawn song's place is refilled by the last one in the pool. From {11, 12, 13, 14} draw 0
    // takes 11 and leaves {14, 12, 13}; draw 0 takes 14 and leaves {13, 12}; draw 0 takes 13. Each
    // number has 0xFFFFFF added, and an unused place holds 0xFFFFFE, which equals -1 plus that
    // offset.
    EXPECT_EQ(plan.pk.songs, (std::array<int32_t, 5>{11 + 0xFFFFFF, 14 + 0xFFFFFF, 13 + 0xFFFFFF,
                                                     0x00FFFFFE, 0x00FFFFFE}));
    // Men come first, then women, each group led by its drawn member with the rest in seat order.
    // The men sit in 0 and 3, and draw 1 puts 3 ahead: 3, 0. The women sit in 2 and 4, and draw 0
    // leaves 2, 4. Unused places hold 0xFF.
    EXPECT_EQ(plan.pk.seats, (std::array<uint8_t, 6>{3, 0, 2, 4, 0xFF, 0xFF}));
}

// A pool shorter than the draws (or a song kind without a list) would draw modulo zero or
// repeat songs: the start is refused instead, before any draw.
TEST(MatchRoomStartPlan, TooFewShortSongsRefuse) {
    int32_t    drawn = 0;
    // Counts its calls, so the check at the end can show that the refusal came before the first
    // draw.
    const auto draw  = [&](int32_t) { return ++drawn, 0; };
    // Three men in A and three women in B pass the team checks, so the pool is the only reason
    // left to refuse. Six players need five songs, which makes a pool of four one short.
    const auto six   = Seats({{1, 1}, {1, 1}, {1, 1}, {2, 0}, {2, 0}, {2, 0}});
    for (const std::vector<int32_t>& pool :
         {std::vector<int32_t>{}, std::vector<int32_t>{1, 2, 3, 4}}) {
        SCOPED_TRACE(pool.size());
        const MatchRoomStartPlan plan = PlanMatchRoomStart(1, false, six, pool, draw);
        EXPECT_EQ(plan.request, 0);
        ASSERT_NE(plan.refusal, nullptr);
        EXPECT_STREQ(plan.refusal, "可以抽取的歌曲不足，无法开局！");
    }
    EXPECT_EQ(drawn, 0);
    EXPECT_TRUE(MatchRoomShortSongs(2, 0).empty()) << "a song kind past the two lists has none";
}

// Effects are numbered 0 to 10 and true steps forward, so stepping back from 0 gives 10 and
// forward from 10 gives 0.
TEST(MatchRoomStartPlan, HitEffectArrowsWrapOverEleven) {
    EXPECT_EQ(StepMatchRoomHitEffect(0, false), 10u);
    EXPECT_EQ(StepMatchRoomHitEffect(10, true), 0u);
    EXPECT_EQ(StepMatchRoomHitEffect(4, true), 5u);
    EXPECT_EQ(StepMatchRoomHitEffect(4, false), 3u);
}

// Layout 1 is two teams of two, 2 is two teams of three, 3 is three teams of two, and 0 is
// anything else here. This function only counts and never refuses: 1-2-2 still gives 1 for its two
// full pairs, although the plan refuses a team of one in mode 0.
TEST(MatchRoomStartPlan, LayoutsCountedAtTheStart) {
    const struct {
        const char*                  name;
        std::array<RoomStartSeat, 6> seats;
        int32_t                      layout;
    } cases[] = {
        {"A2 B2", Seats({{1, 1}, {1, 1}, {2, 0}, {2, 0}}), 1},
        {"2-2-2", Seats({{1, 1}, {1, 1}, {2, 0}, {2, 0}, {3, 0}, {3, 0}}), 3},
        {"3-3", Seats({{1, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 0}, {2, 0}}), 2},
        {"1-2-2", Seats({{1, 1}, {2, 1}, {2, 0}, {3, 0}, {3, 0}}), 1},
        {"3-2", Seats({{1, 1}, {1, 1}, {1, 0}, {2, 0}, {2, 0}}), 0},
        {"all free", Seats({{0, 1}, {0, 1}}), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchRoomStartLayout(c.seats), c.layout) << c.name;
    }
}

// --- the room on its screen ----------------------------------------------------------------------

class MatchRoomStart : public MatchRoom {
protected:
    // Team and gender are written after Sit so that these values are the ones that stand.
    void Team(int seat, uint8_t team, uint8_t gender) {
        Sit(seat);
        m_seats[seat].teamByte = team;
        m_seats[seat].gender   = gender;
    }
    // The own seat is 1 in these tests. Call this before Enter, as the tests here do.
    void BeMaster() { m_room.m_masterSeat = m_room.m_ownSeat; }
};

// A and B have two players each and two are free, which is layout 1. The layout goes into
// m_teamBalance and not into the message, whose body is empty.
TEST_F(MatchRoomStart, NormalStartWritesItsLayoutAndSendsNothingElse) {
    Team(0, 1, MALE);
    Team(1, 1, FEMALE);
    Team(2, 2, MALE);
    Team(3, 2, FEMALE);
    Team(4, 0, MALE);
    Team(5, 0, FEMALE);
    m_room.m_teamMode = 0;
    BeMaster();
    Enter();
    m_net->sent.clear();
    Click("start");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_START});
    EXPECT_EQ(m_net->sent[0].GetBodySize(), 0u);
    EXPECT_EQ(m_room.m_teamBalance, 1);
    EXPECT_EQ(BoxKind(), -1);

    m_net->sent.clear();
    m_seats[2].teamByte = 0;  // B is one short
    Click("start");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(BoxText(), "无法开局,请检查组队是否正确！");
    EXPECT_EQ(BoxKind(), 1);
}

// Checks the whole path from the click to the message bytes, with the pool replaced but the real
// random sequence in use.
TEST_F(MatchRoomStart, PkStartDrawsFromTheRunTimeSequence) {
    for (int seat = 0; seat < 6; ++seat) {
        Team(seat, 1, seat < 3 ? MALE : FEMALE);
    }
    m_room.m_teamMode   = 1;
    m_room.m_keyboard   = 1;
    m_room.m_difficulty = 2;
    m_room.m_levelRange = 7;
    BeMaster();
    Enter();
    std::vector<std::pair<uint8_t, uint8_t>> asked;
    // Set after Enter, since the state must exist to take it. The callback notes its arguments,
    // which shows that m_keyboard is passed as the kind and m_difficulty as the difficulty.
    m_state->SetSongPool([&](uint8_t kind, uint8_t difficulty) {
        asked.emplace_back(kind, difficulty);
        return std::vector<int32_t>{101, 102, 103, 104, 105, 106, 107};
    });
    m_net->sent.clear();
    // Seeded at 1 the run time gives 41, 18467, 6334, 26500, 19169, then 15724, 11478.
    CrtSrand(1);
    Click("start");
    EXPECT_EQ(asked, (std::vector<std::pair<uint8_t, uint8_t>>{{1, 2}}));
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_START_TEAM});
    MsgWriter want;
    // Each draw is the random value modulo the songs left: 41 % 7 = 6 takes 107, 18467 % 6 = 5
    // takes 106, 6334 % 5 = 4 takes 105, 26500 % 4 = 0 takes 101 and moves 104 into its place,
    // 19169 % 3 = 2 takes 103.
    for (const uint32_t song : {107u, 106u, 105u, 101u, 103u}) {
        want.u32(song + 0xFFFFFF);
    }
    // Seats 0 to 2 are the men: 15724 % 3 = 1 puts seat 1 first, then 0 and 2. For the women 11478
    // % 3 = 0 keeps 3, 4, 5. The last byte is m_levelRange.
    want.u8s({1, 0, 2, 3, 4, 5}).u8(7);  // the seats, then the rule
    EXPECT_EQ(Body(m_net->sent[0]), want.Body());
}

// Two men in A and two women in B pass the team checks, so the start gets as far as the song pool
// before it is refused.
TEST_F(MatchRoomStart, AStartWithoutSongsOrRuleSendsNothing) {
    for (int seat = 0; seat < 4; ++seat) {
        Team(seat, seat < 2 ? 1 : 2, seat < 2 ? MALE : FEMALE);
    }
    m_room.m_teamMode = 1;
    m_room.m_keyboard = 3;  // no list of that kind
    BeMaster();
    Enter();
    m_net->sent.clear();
    Click("start");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(BoxText(), "可以抽取的歌曲不足，无法开局！");
    // Closed here so that the -1 below shows the second click opened no box, rather than finding
    // this one still up.
    m_ui.CloseMessageBox();

    m_room.m_teamMode = 9;  // no start rule: logged, nothing shown
    Click("start");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(BoxKind(), -1);
}

TEST_F(MatchRoomStart, TeamButtonsAskAndTheServerDecides) {
    Enter();
    EXPECT_TRUE(Check("teamFreedom")->IsChecked()) << "the room opens free";
    m_net->sent.clear();
    Click("teamB");
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_TEAM_REQUEST});
    // The team number goes out as four bytes, lowest first. The button is marked at once, before
    // any answer from the server.
    EXPECT_EQ(Body(m_net->sent[0]), (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_TRUE(Check("teamB")->IsChecked());
    EXPECT_FALSE(Check("teamFreedom")->IsChecked());

    // The server puts the own seat in C; the record has applied it first.
    m_seats[1].teamByte = 3;
    // The message carries the seat, then the team. Seat 1 is the own seat, so the buttons follow
    // it and the first two lines of that seat's tag take the colour of team C.
    Deliver(Byte2(MSG_ROOM_TEAM, 1, 3));
    EXPECT_TRUE(Check("teamC")->IsChecked());
    EXPECT_FALSE(Check("teamB")->IsChecked());
    EXPECT_EQ(m_state->GetTagLabel(1, 0)->GetTextColour(), 0xFF53C8FFu);
    EXPECT_EQ(m_state->GetTagLabel(1, 1)->GetTextColour(), 0xFF53C8FFu);

    // A team past the buttons, a seat past the room: logged, the buttons stay.
    Deliver(Byte2(MSG_ROOM_TEAM, 1, 9));
    Deliver(Byte2(MSG_ROOM_TEAM, 16, 1));
    // One byte is too short to hold both seat and team, so this message must leave the buttons
    // alone as well.
    Deliver(MsgWriter(MSG_ROOM_TEAM).u8(1).Get());
    EXPECT_TRUE(Check("teamC")->IsChecked());
}

TEST_F(MatchRoomStart, HitEffectArrowsAndTheScene) {
    m_room.m_noteSkin = 0;
    Enter();
    m_net->sent.clear();
    EXPECT_TRUE(Shown("hiteft1"));
    Click("eftpre");
    // The record counts from 0 and the control names from 1, so effect 10 is shown by hiteft11.
    EXPECT_EQ(m_room.m_noteSkin, 10);
    EXPECT_TRUE(Shown("hiteft11"));
    EXPECT_FALSE(Shown("hiteft1"));
    Click("eftnext");
    EXPECT_EQ(m_room.m_noteSkin, 0);
    EXPECT_TRUE(m_net->sent.empty()) << "the arrows send nothing";

    // The scene message has no body: the screen reads m_room, so the record must be set before the
    // message is delivered.
    m_room.m_scene = 12;
    Deliver(CMsg(MSG_ROOM_SCENE));
    EXPECT_TRUE(Shown("scene12"));
    m_room.m_scene = 40;  // past the buttons: logged, none shown
    Deliver(CMsg(MSG_ROOM_SCENE));
    EXPECT_FALSE(Shown("scene12"));
    // m_scene is still 40 here, so the random flag must be looked at without regard to the scene
    // number.
    m_room.m_randomScene = 1;
    Deliver(CMsg(MSG_ROOM_SCENE));
    EXPECT_TRUE(Shown("randomscene"));
}

TEST_F(MatchRoomStart, SpeedArrowsAndDirectionStayWithThePlayer) {
    m_room.m_noteSpeedIndex = 0;
    Enter();
    EXPECT_EQ(Text("songname"), " 赛事指定歌曲 ");
    EXPECT_EQ(Text("songspeed"), "1.0");
    m_net->sent.clear();
    // There are nine speeds, index 0 to 8, so nine steps forward come back to 1.0 and one step
    // back from there wraps to 8.0.
    for (int i = 0; i < 9; ++i) {
        Click("songnext");
    }
    EXPECT_EQ(Text("songspeed"), "1.0");
    Click("songpre");
    EXPECT_EQ(Text("songspeed"), "8.0");
    EXPECT_EQ(m_room.m_noteSpeedIndex, 8);
    m_room.m_song = 1234;
    Deliver(CMsg(MSG_ROOM_SONG));
    EXPECT_EQ(Text("songname"), " 赛事指定歌曲 ") << "the match names the song, not the room";
    EXPECT_EQ(Text("songspeed"), "8.0");

    // The list offers the three directions, each on a shown item the pointer can reach.
    Click("chose");
    EXPECT_TRUE(Shown("chose_list"));
    const char* const directions[] = {"向上", "倾斜", "向下"};
    for (int i = 0; i < 3; ++i) {
        const std::string item = "chose_list_" + std::to_string(i);
        EXPECT_EQ(Text(item), directions[i]);
        EXPECT_TRUE(Shown(item) && !m_ui.FindControl(item)->IsDisabled()) << item;
    }
    Click("chose_list_2");
    EXPECT_EQ(m_config.GetNoteDirection(), 2);
    EXPECT_EQ(m_config.m_downwardLine, 1) << "the downward notes' judgement line";
    EXPECT_EQ(Text("CurChose"), "向下");
    EXPECT_FALSE(Shown("chose_list"));
    // A second choice shows that the line flag is cleared again when the direction is no longer
    // downward.
    Click("chose");
    Click("chose_list_1");
    EXPECT_EQ(m_config.GetNoteDirection(), 1);
    EXPECT_EQ(m_config.m_downwardLine, 0);
    EXPECT_EQ(Text("CurChose"), "倾斜");
    EXPECT_TRUE(m_net->sent.empty()) << "kept for play, never sent";
}

// Code 7 has no text of its own, yet it still opens a box, with an empty line, and the room stays
// open.
TEST_F(MatchRoomStart, RefusalsAndTheSongChoiceOfTheMaster) {
    Enter();
    for (const auto& [code, text] : std::vector<std::pair<int32_t, std::string>>{
             {1, "无法开局,有人尚未准备!"},
             {3, "无法开局,组队模式下必须使用相同的游戏设备!"},
             {7, ""}}) {
        SCOPED_TRACE(code);
        // Unchecked first, so that finding it checked afterwards proves the answer did it.
        Check("start")->SetChecked(false);
        Deliver(IntsMsg(MSG_ROOM_START_ACK, {code}));
        EXPECT_EQ(BoxKind(), 1);
        EXPECT_EQ(BoxText(), text);
        EXPECT_TRUE(Check("start")->IsChecked());
        EXPECT_FALSE(m_state->IsLeaving());
        m_ui.CloseMessageBox();
    }
    Click("songselect");
    EXPECT_EQ(m_state->GetDialog(MatchDialog::Song), nullptr) << "only the master chooses";
    // The old state is dropped and the room entered again with the own seat as master; the same
    // click must now open the song dialog.
    m_state.reset();
    BeMaster();
    Enter();
    Click("songselect");
    EXPECT_NE(m_state->GetDialog(MatchDialog::Song), nullptr);
}

// Seats 0 and 2 are in A, 1 and 4 in B, and seat 3 is empty. The layout is counted from these
// seats when the answer arrives, giving 1, even though this player did not press start.
TEST_F(MatchRoomStart, ASongStartKeepsTheDevicesHeaderAndTheSeatsAtTheStart) {
    Team(0, 1, MALE);
    Team(1, 2, FEMALE);
    Team(2, 1, MALE);
    Team(4, 2, MALE);
    m_room.m_startNicknames[3]              = "before";
    ReceiveOwnProfile(m_players, "p1", INPUT_DEVICE_KEYBOARD);  // a keyboard player
    Enter();
    // The result, then two blocks of 84 note settings.
    std::vector<uint8_t> blocks;
    // Each byte holds its own index, so the first value kept tells which block was taken: 0 for
    // the first, 84 for the second.
    for (int i = 0; i < 168; ++i) {
        blocks.push_back(static_cast<uint8_t>(i));
    }
    Deliver(MsgWriter(MSG_ROOM_START_ACK).i32(0).bytes(blocks).Get());
    ASSERT_EQ(m_room.m_noteSettings[0].size(), 84u);
    EXPECT_EQ(m_room.m_noteSettings[0][0], 84) << "a keyboard keeps the second block";
    EXPECT_EQ(m_room.m_teamBalance, 1);
    EXPECT_EQ(m_room.m_startNicknames[0], "p0");
    EXPECT_EQ(m_room.m_startNicknames[3], "before") << "an empty seat keeps its start name";
    EXPECT_EQ(m_room.m_startTeams[1], 2);
    EXPECT_EQ(m_seats[1].formByte, 255);
    EXPECT_EQ(BoxText(), "游戏开始……");
    EXPECT_TRUE(m_state->IsLeaving());
    // The next state is asked for only once the fade is over, so the test stops the fade and steps
    // once.
    m_ui.StopFade();
    Step();
    EXPECT_TRUE(m_state->HasRequestedNext());
    EXPECT_EQ(m_state->GetNextState(), 10);
}

// The result says success but only 100 of the 168 setting bytes follow. The length must be checked
// before anything is stored or the room is left.
TEST_F(MatchRoomStart, AShortSongStartChangesNothing) {
    Enter();
    Deliver(MsgWriter(MSG_ROOM_START_ACK).i32(0).bytes(std::vector<uint8_t>(100, 0)).Get());
    EXPECT_FALSE(m_state->IsLeaving());
    EXPECT_TRUE(m_room.m_noteSettings[0].empty());
}

TEST_F(MatchRoomStart, TheMatchStartLeadsToMatchPlayInEachRoom) {
    Team(0, 1, MALE);
    Team(1, 1, MALE);
    // Not zero beforehand, so the 0 found later can only have been written by the accepted start.
    m_room.m_teamBalance = 3;
    Enter();
    Deliver(IntsMsg(MSG_MATCH_START_ACK, {1}));
    EXPECT_FALSE(m_state->IsLeaving()) << "a refused match start is ignored";
    EXPECT_EQ(BoxKind(), -1);
    Deliver(IntsMsg(MSG_MATCH_START_ACK, {0}));
    EXPECT_EQ(m_room.m_teamBalance, 0) << "not recounted";
    EXPECT_EQ(m_room.GetGamePhase(), 0);
    EXPECT_EQ(m_state->GetNextState(), 11);
    m_state.reset();

    // The same message in the stage room needs the round tables as well, leads to state 12 instead
    // of 11, and must leave the phase set here as it is.
    m_room.SetGamePhase(3);
    Enter(true);
    MsgWriter whole(MSG_MATCH_START_ACK);
    whole.i32(0);
    for (uint32_t v = 1; v <= 15; ++v) {
        whole.u32(v);  // rounds 1-5, men 6-10, women 11-15
    }
    Deliver(whole.Truncated(4));
    EXPECT_FALSE(m_state->IsLeaving()) << "a stage start without its tables is ignored";
    Deliver(whole.Get());
    EXPECT_EQ(m_state->GetNextState(), 12);
    EXPECT_EQ(m_room.m_stageRounds, (std::array<uint32_t, 5>{1, 2, 3, 4, 5}));
    // The men's rounds arrive first but the women's are stored first, matching the gender numbers:
    // place = gender * 5 + round, so 11 to 15 fill places 0 to 4 and 6 to 10 fill places 5 to 9.
    EXPECT_EQ(m_room.m_genderRounds,
              (std::array<uint32_t, 10>{11, 12, 13, 14, 15, 6, 7, 8, 9, 10}));
    EXPECT_EQ(m_room.GetGamePhase(), 3) << "the stage room does not begin the game";
}

// --- outfits and titles
// ----------------------------------------------------------------------------

TEST_F(MatchRoomStart, OutfitsRedressTheRecordAndKeepTheLaterFlags) {
    // Loaded before any outfit arrives, because the item numbers are looked up in this table to
    // find hand props and wings.
    LoadDressTableText("16569 a_man_hand.x\n17380 b_man_wing.x\n26393 a_man_hand.x\n");
    Enter();
    CPlayerInfo& p = m_seats[0];
    // A value no outfit here contains, so seeing it in worn[4] proves that the base part was put
    // back.
    p.baseParts[4] = 4444;
    Deliver(Outfit(0, {16569, 17380}));
    EXPECT_EQ(p.specialFlags[7], 0) << "the wings put the hand prop down";
    EXPECT_EQ(p.worn[4], 4444) << "the hand goes back to its base part";
    EXPECT_EQ(p.specialFlags[9], 1);
    EXPECT_EQ(p.specialFlags[0], 0);
    EXPECT_EQ(p.skinTone, 2);

    // Flag 22 belongs to the later flags: it stays set through the empty outfit below, while flag
    // 9 is cleared as soon as this one comes without wings.
    Deliver(Outfit(0, {26393}));
    EXPECT_EQ(p.specialFlags[22], 1);
    EXPECT_EQ(p.specialFlags[9], 0) << "cleared with each new outfit";
    Deliver(Outfit(0, {}));
    EXPECT_EQ(p.specialFlags[22], 1) << "kept from the earlier outfit";

    // A count past the body, a seat past the room and an empty seat change nothing.
    p.skinTone = 4;
    // An accepted outfit sets skinTone to 2, as seen above, so a value still at 4 shows that the
    // message was dropped before it wrote anything.
    Deliver(Outfit(0, {16569}, 1000));
    Deliver(Outfit(16, {16569}));
    Deliver(Outfit(5, {16569}));
    EXPECT_EQ(p.skinTone, 4);
    EXPECT_EQ(m_seats[5].skinTone, 0);
}

TEST_F(MatchRoomStart, TitlesRewriteTheTagsTitleLine) {
    Enter();
    Deliver(MsgWriter(MSG_ROOM_TITLE_CHANGED).str("p0").u8(120).Get());
    EXPECT_EQ(m_seats[0].titleByte, 120);
    // Fetched once and read again after later messages, so title changes must rewrite this label
    // and not replace it.
    const Ctl2D::CCtlLabel* const title = m_state->GetTagLabel(0, 2);
    EXPECT_EQ(GbkToUtf8(title->GetText()), "不显示");
    EXPECT_EQ(title->GetTextColour(), 0xFFFF7487u);
    EXPECT_EQ(title->GetOutlineColour(), 0xFF6D001Au);
    Deliver(MsgWriter(MSG_ROOM_TITLE_CHANGED).str("nobody").u8(121).Get());
    EXPECT_EQ(m_seats[0].titleByte, 120) << "a name in no seat changes nothing";

    // Set by hand so that a wrongly accepted title 0 would show. The message holds the result,
    // then the title; it names no player and applies to the own seat.
    m_seats[1].titleByte = 120;
    Deliver(Byte2(MSG_OWN_TITLE, 1, 0));
    EXPECT_EQ(m_seats[1].titleByte, 120) << "a refused title changes nothing";
    Deliver(Byte2(MSG_OWN_TITLE, 0, 0));
    EXPECT_EQ(m_seats[1].titleByte, 0);
    EXPECT_EQ(m_state->GetTagLabel(1, 2)->GetText(), "");
    EXPECT_EQ(m_state->GetTagLabel(1, 2)->GetTextColour(), 0xFFFF80C0u);

    Deliver(MsgWriter(MSG_ROOM_TITLE_CHANGED).str("p0").u8(161).Get());
    EXPECT_EQ(GbkToUtf8(title->GetText()), "人见人爱 ") << "the late groups in the match room too";
    Deliver(MsgWriter(MSG_ROOM_TITLE_CHANGED).str("p0").u8(20).Get());
    // Title 20 has another outline than title 120, so the outline must be set again with each
    // change or the old one would remain.
    EXPECT_EQ(title->GetOutlineColour(), 0xFF000000u);
}

}  // namespace
