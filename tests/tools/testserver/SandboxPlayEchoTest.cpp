// The sandbox's play part, with its match rooms, run alone as the sandbox includes them: each
// report of the player comes back for the seat the player sits in, each sample dancer seated to
// play echoes from its own seat, and a match's awards come once its results and the client's
// result screen are both there.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "MsgWriter.h"
#include "ScriptClients.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

// A seat's echoes so far: how many, the notes they carried, and the score the last one named.
struct SeatEchoes {
    int      echoes = 0;
    uint32_t notes  = 0;
    uint32_t score  = 0;
};

// One session of the two parts, in a room of the case's.
class CPlayPartRun {
public:
    CPlayPartRun() : m_host([this](const std::string& line) { m_output += line + "\n"; }) {}

    // The room as the sandbox's other parts leave it, in Lua; then the two parts.
    void Open(const std::string& room) {
        std::string error;
        for (const char* part : {"sandbox/play.lua", "sandbox/match_room.lua"}) {
            ASSERT_FALSE(SandboxPartText(part).empty()) << "the sandbox no longer holds " << part;
            ASSERT_TRUE(m_host.AddPart(SandboxPartText(part), part, error)) << error;
        }
        const std::string entry = "HUNT_MONSTER_LIFE = 400\nPLAY_STYLE = 0\n" + room +
                                  "\ninclude('sandbox/play.lua')\ninclude('sandbox/match_room.lua')";
        ASSERT_TRUE(m_host.Load(entry, "entry.lua", error)) << error;
        m_host.SetParam("match_results_ms", "1000");
        m_session = m_host.OpenSession(&m_client, m_now);
    }

    void Deliver(const CMsg& msg) { m_host.Deliver(m_session, msg, m_now); }
    void Advance(uint64_t ms) {
        m_now += ms;
        m_host.Tick(m_now);
    }

    // A group's report as the play screen sends it (28 bytes).
    void Report(uint32_t group, uint16_t perfect, uint16_t cool, uint16_t bad, uint16_t miss) {
        MsgWriter msg(MSG_PLAY_REPORT);
        msg.u32(group).f32(2.0f).u16(perfect).u16(cool).u16(bad).u16(miss);
        msg.i32(perfect + cool).i32(1000).i32(0);  // the combo, the life, the item score
        Deliver(msg.Get());
    }

    // The echoes sent since the last look, by seat; any other message fails.
    std::map<uint8_t, SeatEchoes> TakeEchoes() {
        std::map<uint8_t, SeatEchoes> seats;
        for (CMsg& echo : m_client.Take()) {
            EXPECT_EQ(echo.GetID(), MSG_PLAY_ECHO);
            echo.Clear();
            uint8_t                 seat = 0;
            uint32_t                group = 0, score = 0;
            float                   next = 0.0f;
            int32_t                 life = 0;
            std::array<uint16_t, 4> counts{};
            echo.ReadData(&seat, 1).ReadData(&group, 4).ReadData(&next, 4);
            echo.ReadData(&score, 4).ReadData(&life, 4);
            for (uint16_t& count : counts) {
                echo.ReadData(&count, 2);
            }
            if (m_showTime) {
                int32_t energyBonus = -1;
                echo.ReadData(&energyBonus, 4);
                EXPECT_EQ(energyBonus, 0);
            }
            EXPECT_FALSE(echo.IsBad());
            EXPECT_EQ(echo.GetRemaining(), 0u);
            SeatEchoes& s = seats[seat];
            ++s.echoes;
            s.notes += counts[0] + counts[1] + counts[2] + counts[3];
            s.score = score;
        }
        return seats;
    }

    bool              m_showTime = false;  // the room's echoes carry an energy bonus
    CServerScriptHost m_host;
    CRecordingScriptClient m_client;
    uint64_t          m_now     = 1000;
    int               m_session = 0;
    std::string       m_output;
};

// The player reports four notes hit (350 points), then five missed: its own seat's score
// rises with the first and stands still with the second, whatever the others dance. Each
// sample dancer seated to play echoes every report from its own seat, all but one note PERFECT
// (350, then 450 more); the watchers in seat 8 and on, and the empty seats, get nothing. A
// ShowTime room's echoes carry the seat's energy bonus as well.
TEST(SandboxPlayPartSeats, EachReportComesBackForItsOwnSeatAndEachDancerFromItsOwn) {
    const struct {
        const char*          name;
        const char*          room;
        uint8_t              own;
        std::vector<uint8_t> dancers;
        bool                 showTime = false;
    } cases[] = {
        {"a room the player created, with two guests and a watcher", R"(
play_seat = 0
current_room = {seats = {{0, 'me', 0, 1}, {1, 'a', 0, 0}, {2, 'b', 0, 1}, {9, 'w', 0, 0}}})",
         0,
         {1, 2}},
        {"a room the player joined beside its master", R"(
play_seat = 1
current_room = {seats = {{0, 'master', 1, 0}, {1, 'me', 2, 1}}})",
         1,
         {0}},
        {"a match room, the player its master", R"(
play_seat = 0
match_channel_kind = 5
current_room = {seats = {{0, 'me', 0, 1}, {1, 'a', 0, 1}, {2, 'b', 0, 0}, {3, 'c', 0, 1},
                         {8, 'w', 0, 0}}})",
         0,
         {1, 2, 3}},
        {"a stage match room, the opponent in seat 0 and the player in seat 4", R"(
play_seat = 4
match_channel_kind = 6
current_room = {seats = {{4, 'me', 0, 1}, {0, 'host', 0, 1}, {1, 'a', 0, 1}, {2, 'b', 0, 0},
                         {3, 'c', 0, 1}, {8, 'w', 0, 0}}})",
         4,
         {0, 1, 2, 3}},
        {"a ShowTime match room", R"(
play_seat = 0
match_channel_kind = 5
current_room = {game_kind = 4, seats = {{0, 'me', 0, 1}, {1, 'a', 0, 1}, {8, 'w', 0, 0}}})",
         0,
         {1},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayPartRun run;
        run.m_showTime = c.showTime;
        run.Open(c.room);
        run.Report(0, 3, 1, 0, 0);
        const auto hit = run.TakeEchoes();
        run.Report(1, 0, 0, 0, 5);
        const auto missed = run.TakeEchoes();

        ASSERT_EQ(hit.size(), c.dancers.size() + 1) << run.m_output;
        ASSERT_EQ(missed.size(), c.dancers.size() + 1);
        ASSERT_TRUE(hit.contains(c.own) && missed.contains(c.own)) << "no echo for the own seat";
        EXPECT_EQ(hit.at(c.own).echoes, 1);
        EXPECT_EQ(hit.at(c.own).notes, 4u);
        EXPECT_EQ(hit.at(c.own).score, 350u) << "the own seat takes the player's hits";
        EXPECT_EQ(missed.at(c.own).notes, 5u);
        EXPECT_EQ(missed.at(c.own).score, 350u) << "the own score rose without a hit";
        for (const uint8_t seat : c.dancers) {
            SCOPED_TRACE(int(seat));
            ASSERT_TRUE(hit.contains(seat) && missed.contains(seat)) << "a dancer without echoes";
            EXPECT_EQ(hit.at(seat).echoes, 1);
            EXPECT_EQ(hit.at(seat).notes, 4u);
            EXPECT_EQ(hit.at(seat).score, 350u);
            EXPECT_EQ(missed.at(seat).notes, 5u);
            EXPECT_EQ(missed.at(seat).score, 800u) << "the dancer's own hits";
        }
        EXPECT_EQ(run.m_host.GetResult(run.m_session), SessionResult::Running) << run.m_output;
    }
}

// A match's awards (2507) need both its results (4018) and the client's result screen (4016
// opening with 0), in either order; they come once, and award nothing, so the screen's OK is
// enabled at once. The dance's end (4016 opening with 1) is not the screen.
TEST(SandboxPlayPartAwards, AMatchsAwardsFollowItsResultsOnceTheResultScreenIsUp) {
    const auto dance_end = [](uint8_t kind) {
        return MsgWriter(MSG_PLAY_DANCE_END).u8(kind).u8(0).Get();  // not passed
    };
    const auto ids = [](const std::vector<CMsg>& sent) {
        std::vector<uint16_t> list;
        for (const CMsg& msg : sent) {
            list.push_back(msg.GetID());
        }
        return list;
    };
    using Ids = std::vector<uint16_t>;
    for (const bool screenFirst : {false, true}) {
        SCOPED_TRACE(screenFirst ? "the screen before the results" : "the results first");
        CPlayPartRun run;
        run.Open(R"(
play_seat = 0
match_channel_kind = 5
current_room = {seats = {{0, 'me', 0, 1}, {1, 'a', 0, 1}, {2, 'b', 0, 0}, {8, 'w', 0, 0}}})");
        // Four songs reported done: each brings the next round's start, the last the results
        // a second later.
        for (int round = 0; round < 4; ++round) {
            run.Deliver(CMsg(MSG_PLAY_ROUND_DONE));
        }
        EXPECT_EQ(ids(run.m_client.Take()), Ids(4, MSG_PLAY_NEXT_ROUND));
        run.Deliver(dance_end(1));
        EXPECT_TRUE(run.m_client.Take().empty()) << "the dance's end is not the result screen";

        std::vector<CMsg> awards;
        if (screenFirst) {
            run.Deliver(dance_end(0));
            EXPECT_TRUE(run.m_client.Take().empty()) << "awards before the results";
            run.Advance(1000);
            awards = run.m_client.Take();
            ASSERT_EQ(ids(awards), (Ids{MSG_PLAY_RESULTS, MSG_MATCH_ITEM_RESULT})) << run.m_output;
        } else {
            run.Advance(1000);
            EXPECT_EQ(ids(run.m_client.Take()), Ids{MSG_PLAY_RESULTS}) << run.m_output;
            run.Deliver(dance_end(0));
            awards = run.m_client.Take();
            ASSERT_EQ(ids(awards), Ids{MSG_MATCH_ITEM_RESULT});
        }
        CMsg& award = awards.back();
        award.Clear();
        int32_t result = -1, pack = -1;
        uint8_t item = 9, group = 0, index = 0;
        award.ReadData(&result, 4).ReadData(&item, 1).ReadData(&group, 1).ReadData(&index, 1);
        award.ReadData(&pack, 4);
        EXPECT_FALSE(award.IsBad());
        EXPECT_EQ(award.GetRemaining(), 0u);
        EXPECT_EQ(result, 0);
        // No item (1..14), no piece (group 0..7), no gift pack: nothing holds the OK back.
        EXPECT_EQ(item, 0);
        EXPECT_GT(group, 7);
        EXPECT_EQ(pack, 0);

        run.Deliver(dance_end(0));
        EXPECT_TRUE(run.m_client.Take().empty()) << "the awards came twice";
        EXPECT_EQ(run.m_host.GetResult(run.m_session), SessionResult::Running) << run.m_output;
    }
}

}  // namespace
