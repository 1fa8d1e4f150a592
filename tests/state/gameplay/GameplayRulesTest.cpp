// The play rules headless: judgements into counts, life and the milestone reports; move-up
// segments; dance-group reports; knock-outs and GAME OVER. Each case looks at the messages the
// rules hand to the network, field by field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "SentMessage.h"
#include "avatar/Dancer.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "state/gameplay/StateGameplay_Rules.h"

namespace {

// Fixture that runs CPlayRules without a network, sound or screen. The services handed to the
// rules are lambdas that write what they are asked to do into the vectors and counters below. A
// test sets public fields of `rules` and `me`, calls a rule, then reads back the fields and the
// recordings. The constructor has already called Make with a default room and player, so a test
// calls it again only when it needs other settings or a fresh set of rules.
class PlayRulesTest : public ::testing::Test {
protected:
    PlayRulesTest() { Make(PlayRoom{}, PlayPlayer{}); }

    // Replaces the rules with a new set for this room and player. Of `me`, just the life, the two
    // maxima and the gauge thresholds are rewritten; counts, combo, gauge and status carry over,
    // and so do the recordings and the clock. A test that calls this twice must therefore clear
    // those by hand, and must set `me.life` after the call, not before.
    void Make(PlayRoom room, PlayPlayer player,
              const std::function<void(PlayServices&)>& more = nullptr) {
        PlayServices svc;
        svc.now  = [this] { return clock; };
        // The body bytes are copied out, so a test can read fields by offset long after the rules'
        // message object is gone.
        svc.send = [this](CMsg& msg, int32_t flag) {
            sent.push_back({msg.GetID(), flag, {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        svc.connected   = [this] { return online; };
        svc.playSound   = [this](int32_t index) { sounds.push_back(index); };
        svc.playWarning = [this] { ++warnings; };
        svc.showPills   = [this](uint8_t count) { lamps = count; };
        svc.stopNotes   = [this] { ++stops; };
        svc.milestone = [this](uint8_t slot, uint8_t index) { pictures.push_back({slot, index}); };
        svc.petAction = [this](uint8_t action, bool loop, bool variant) {
            petActions.push_back({action, loop, variant});
        };
        // A baby action comes without a variant flag; false is stored so that pets and babies can
        // share the Action type and its comparison.
        svc.babyAction = [this](uint8_t action, bool loop) {
            babyActions.push_back({action, loop, false});
        };
        svc.angelTask  = [this](uint8_t task, bool met) { taskLamps.push_back({task, met}); };
        // Runs after the recording services are in place and before the rules take them over, so a
        // test can add a service the fixture leaves unset, such as gameOver, or replace one of
        // those above.
        if (more) {
            more(svc);
        }
        rules          = std::make_unique<CPlayRules>(std::move(svc), room, player);
        // The rules get a bare pointer to the fixture's dancer, so a change made to `me` is seen
        // by the rules at once, and the other way round.
        rules->dancer  = &me;
        rules->ownSlot = 0;
        rules->dancers = {&me};
        // The deltas depend on the room's kind and difficulty, so they are set anew for each new
        // set of rules.
        rules->SetLifeDeltas();
        me.lifeMax           = 1000;
        me.life              = 500;
        me.meterMax          = 100;
        // The thresholds cut the gauge into levels: below 50 is level 0, from there level 1, then
        // level 2 from 150 and level 3 from 250. The gauge tests below pick their start values by
        // these bounds.
        me.gaugeThreshold[0] = 50;
        me.gaugeThreshold[1] = 150;
        me.gaugeThreshold[2] = 250;
    }

    // Judges one note. The grade goes in by address because the rules may rewrite it, as a pill
    // does with a BAD; the return value is the grade as the rules left it.
    uint8_t Judge(uint8_t grade) {
        rules->OnJudgement(&grade);
        return grade;
    }
    // Picks the recorded messages with this id, in the order they were sent. The result is a copy,
    // so it stays valid after `sent.clear()`.
    std::vector<Sent> Of(uint16_t id) const {
        std::vector<Sent> out;
        for (const Sent& s : sent) {
            if (s.id == id) {
                out.push_back(s);
            }
        }
        return out;
    }

    CDancer                          me{0, nullptr};
    std::unique_ptr<CPlayRules>      rules;
    std::vector<Sent>                sent;
    std::vector<int32_t>             sounds;
    std::vector<std::pair<int, int>> pictures;
    // Milliseconds, moved on by hand. The start is well above 30001, so a test can place a time
    // stamp that far in the past without the unsigned value wrapping.
    uint32_t                         clock    = 100000;
    bool                             online   = true;
    int                              warnings = 0, stops = 0;
    // -1 means the lamps were never set; a uint8_t count cannot produce it.
    int                              lamps = -1;

    struct Action {
        int  action;
        bool loop, variant;
        bool operator==(const Action&) const = default;
    };
    std::vector<Action>               petActions, babyActions;
    std::vector<std::pair<int, bool>> taskLamps;
};

// Deltas stand in the order PERFECT, COOL, BAD, MISS. At difficulty 0 a PERFECT gives 6, so 996
// would become 1002 and is held at 1000; a MISS from -120 is held at -150, the floor that also
// means knocked out.
TEST_F(PlayRulesTest, LifeDeltasFollowTheDifficultyAndClampAtBothEnds) {
    PlayRoom room;
    room.difficulty = 1;
    Make(room, {});
    EXPECT_EQ(rules->lifeDeltas, (std::array<int32_t, 4>{4, 2, -7, -40}));

    room.difficulty = 0;
    Make(room, {});
    me.life = 996;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.life, 1000);
    me.life = -120;
    Judge(1);
    EXPECT_EQ(me.life, -150);

    room.gameKind = 3;  // a kind without rules keeps no life
    Make(room, {});
    EXPECT_EQ(rules->lifeDeltas, (std::array<int32_t, 4>{}));
}

// The rules' own room decides, whatever the room record last said: an item battle keeps no
// life and a move-up gauge counts flat.
TEST_F(PlayRulesTest, LifeAndGaugeFollowTheRulesRoom) {
    CRoomData record;
    record.m_teamMode = 0;
    record.m_modeB    = 0;
    PlayRoom battle;
    battle.gameKind = 5;
    Make(battle, {});
    // Nonzero deltas are forced in so that the unchanged life proves the item battle skips the
    // life step. A MISS and a PERFECT do not cancel out: if applied, they would leave 500 - 40 +
    // 10 = 470.
    rules->lifeDeltas = {10, 5, -7, -40};
    Judge(1);
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.life, 500);

    PlayRoom moveUpShowTime;
    // Key mode 3 is move-up. Together with show time it could take either gauge rule, and the flat
    // one must win: 100 - 1 = 99.
    moveUpShowTime.keyMode  = 3;
    moveUpShowTime.showTime = 1;
    Make(moveUpShowTime, {});
    me.gauge = 100;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(me.gauge, 99) << "a flat BAD costs one";

    PlayRoom fourKeyShowTime;
    fourKeyShowTime.showTime = 1;
    Make(fourKeyShowTime, {});
    record.m_modeB = 3;
    // The same start value as in the move-up case, at level 1 (50 to 149), so the difference
    // between 99 and 85 comes from the key mode alone.
    me.gauge       = 100;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(me.gauge, 85) << "a scaled BAD costs 15 below the second level";
}

// Grades are 4 PERFECT, 3 COOL, 2 BAD and anything else MISS. The first two raise the combo to 2,
// which stays as the peak; the grades after them break it, and the last PERFECT starts it again at
// 1. The log stores grade minus one for 2 to 4, hence 3, 2, 1.
TEST_F(PlayRulesTest, CountsComboAndTheLogFollowTheGrade) {
    for (uint8_t grade : {4, 3, 2, 1, 0, 9, 4}) {
        Judge(grade);
    }
    EXPECT_EQ(me.perfect, 2u);
    EXPECT_EQ(me.cool, 1u);
    EXPECT_EQ(me.bad, 1u);
    EXPECT_EQ(me.miss, 3u) << "0, 1 and any value outside 2..4 are MISS";
    EXPECT_EQ(me.count, 1u);
    EXPECT_EQ(me.peak, 2u);
    EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{2, 1, 1, 3}));
    // MISS of any value logs as 0, so it never spills into the neighbouring 2-bit fields.
    EXPECT_EQ(rules->judgementLog, (std::vector<uint8_t>{3, 2, 1, 0, 0, 0, 3}));
}

// `noteCombo` is read as the combo before the note being judged: 99 reports the hundred, 49 the
// fifty. Hundreds send a rank, which is 4 at both 800 and 1000, so it stops growing. Milestones
// have their own numbers: 4 at 50, 7 at 550, 8 at 800. A combo of 1000 sends a rank but no
// milestone.
TEST_F(PlayRulesTest, ComboHundredsAndMilestonesUseTheNoteEnginesCombo) {
    struct Case {
        int32_t               combo;
        std::vector<uint16_t> ranks, milestones;
    };
    const Case cases[] = {
        {99, {0}, {}}, {799, {4}, {8}}, {549, {}, {7}}, {999, {4}, {}},
        {49, {}, {4}}, {98, {}, {}},    {1, {}, {}},
    };
    for (const Case& c : cases) {
        sent.clear();
        rules->noteCombo = c.combo;
        Judge(PLAY_GRADE_COOL);
        std::vector<uint16_t> ranks, milestones;
        for (const Sent& s : Of(MSG_PLAY_COMBO_RANK)) {
            ranks.push_back(s.At<uint16_t>(0));
        }
        for (const Sent& s : Of(MSG_PLAY_MILESTONE)) {
            milestones.push_back(s.At<uint16_t>(0));
        }
        EXPECT_EQ(ranks, c.ranks) << c.combo;
        EXPECT_EQ(milestones, c.milestones) << c.combo;
    }
}

// Nine misses are set by hand, so one MISS makes the tenth. It sends milestone 0 and shows picture
// 0 for the own slot, which is 0 here.
TEST_F(PlayRulesTest, TheTenthMissIsAMilestoneUnlessAtTheFloor) {
    me.miss = 9;
    Judge(1);
    ASSERT_EQ(Of(MSG_PLAY_MILESTONE).size(), 1u);
    EXPECT_EQ(Of(MSG_PLAY_MILESTONE)[0].At<uint16_t>(0), 0);
    EXPECT_EQ(pictures, (std::vector<std::pair<int, int>>{{0, 0}}));

    sent.clear();
    me.miss = 9;
    // At the floor the miss is still counted, from 9 to 10, but the milestone is held back.
    me.life = -150;
    Judge(1);
    EXPECT_TRUE(Of(MSG_PLAY_MILESTONE).empty());
    EXPECT_EQ(me.miss, 10u);
}

// `countOnlyAlive` stands for the stage. At the life floor the ordinary book still counts a BAD
// and a MISS but not a PERFECT, while the stage counts none of the three. The life change is
// independent of this, so a PERFECT lifts the dancer off the floor in both cases.
TEST_F(PlayRulesTest, AStageDancerDownCountsNoJudgementButStillLosesLife) {
    for (const bool stage : {false, true}) {
        SCOPED_TRACE(stage);
        Make(PlayRoom{}, PlayPlayer{});
        rules->countOnlyAlive = stage;
        // The counts live in `me` and survive Make, so the second pass would otherwise start from
        // the first one's numbers.
        me.perfect = me.bad = me.miss = 0;
        me.life                       = -150;
        Judge(PLAY_GRADE_BAD);
        Judge(1);
        EXPECT_EQ(me.bad, stage ? 0u : 1u);
        EXPECT_EQ(me.miss, stage ? 0u : 1u);
        EXPECT_EQ(me.life, -150) << "the floor holds";
        Judge(PLAY_GRADE_PERFECT);
        EXPECT_EQ(me.perfect, 0u);
        EXPECT_GT(me.life, -150) << "the life change still applies";
    }
    // Alive, the stage counts as the others do.
    rules->countOnlyAlive = true;
    // The loop ended on its stage pass, which left the BAD and MISS counts at 0, so a count of 1
    // here comes from these two judgements.
    me.life               = 500;
    Judge(PLAY_GRADE_BAD);
    Judge(1);
    EXPECT_EQ(me.bad, 1u);
    EXPECT_EQ(me.miss, 1u);
    EXPECT_LT(me.life, 500);
}

// The pill changes the grade before anything is counted. The one BAD therefore appears as a
// PERFECT in the returned grade, the counts, the combo and the life, 500 + 6, and uses one of the
// two pills.
TEST_F(PlayRulesTest, APillTurnsABadIntoAPerfect) {
    PlayRoom room;
    room.pillCount = 2;
    PlayPlayer player;
    player.pillMode = 1;
    Make(room, player);
    EXPECT_EQ(Judge(PLAY_GRADE_BAD), PLAY_GRADE_PERFECT);
    // The rules work on their own copy of the room, so the remaining pills are read from
    // `rules->room`; the local `room` still says 2.
    EXPECT_EQ(rules->room.pillCount, 1);
    EXPECT_EQ(lamps, 1);
    EXPECT_EQ(me.perfect, 1u);
    EXPECT_EQ(me.bad, 0u);
    EXPECT_EQ(me.count, 1u);
    EXPECT_EQ(me.life, 506);
}

// Kind 5 is the item battle. The 25th hit adds a pill, lights its lamp and puts the streak back to
// 0, so the next pill needs another 25 hits.
TEST_F(PlayRulesTest, PillsAreEarnedEveryTwentyFiveHitsInTheItemBattle) {
    PlayRoom room;
    room.gameKind = 5;
    PlayPlayer player;
    player.pillMode = 1;
    Make(room, player);
    for (int i = 0; i < 25; ++i) {
        Judge(PLAY_GRADE_PERFECT);
    }
    EXPECT_EQ(rules->room.pillCount, 1);
    EXPECT_EQ(rules->pillStreak, 0);
    EXPECT_EQ(lamps, 1);
}

// In kind 8 an attack goes out one hit after each full 25: at combos 26, 51 and 76. The strength
// is 3 plus the number of full 25s before the hit, so (26 - 1) / 25 = 1 gives 4. Combo 1 fits the
// same step with zero full 25s and must stay silent.
TEST_F(PlayRulesTest, BubbleAttacksFollowTheCombo) {
    PlayRoom room;
    room.gameKind = 8;
    Make(room, {});
    std::vector<uint32_t> strengths;
    for (int i = 1; i <= 76; ++i) {
        Judge(PLAY_GRADE_PERFECT);
    }
    for (const Sent& s : Of(MSG_PLAY_BUBBLE_ATTACK)) {
        strengths.push_back(s.At<uint32_t>(0));
    }
    EXPECT_EQ(strengths, (std::vector<uint32_t>{4, 5, 6})) << "combos 26, 51, 76; never 1";
}

// Two ways to reward a hundred hits. The item battle, kind 5, asks the server with one message and
// restarts its streak. Kind 11 sends no request here but takes an item from the room's own slots.
TEST_F(PlayRulesTest, ItemRewardsAskTheServerOrTakeTheRoomsItems) {
    PlayRoom room;
    room.gameKind = 5;
    Make(room, {});
    for (int i = 0; i < 100; ++i) {
        Judge(PLAY_GRADE_PERFECT);
    }
    ASSERT_EQ(Of(MSG_PLAY_ITEM_REWARD).size(), 1u);
    EXPECT_EQ(Of(MSG_PLAY_ITEM_REWARD)[0].flag, 1);
    EXPECT_EQ(rules->rewardStreak, 0);

    room.gameKind = 11;
    Make(room, {});
    rules->rewardStreak = 99;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(rules->rewardStreak, 100) << "all slots empty: the streak keeps counting";
    rules->room.itemSlots = {PLAY_EMPTY_ITEM, 7, 8};
    // With empty slots the streak ran on past 100, so the next chance comes at 200. Slot 0 is
    // empty, so the first filled slot gives its item 7 and is emptied, and the item is held as
    // pending with the time it was taken.
    rules->rewardStreak   = 199;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(rules->pendingItem, 7);
    EXPECT_EQ(rules->room.itemSlots[1], PLAY_EMPTY_ITEM);
    EXPECT_EQ(rules->pendingTime, clock);
}

// The MISS takes the life from -120 to the floor, where the revive item steps in: life goes back
// to 500, one of two items is used and one message is sent.
TEST_F(PlayRulesTest, ReviveOnlyADancerStillInTheSong) {
    PlayPlayer player;
    player.reviveItem  = 100889;
    player.reviveCount = 2;
    PlayRoom room;
    room.difficulty = 0;
    Make(room, player);
    me.life = -120;
    Judge(1);
    EXPECT_EQ(me.life, 500);
    EXPECT_EQ(rules->player.reviveCount, 1);
    EXPECT_EQ(Of(MSG_PLAY_REVIVE).size(), 1u);

    sent.clear();
    me.life   = -150;
    // Status 3 marks a dancer whose knock-out is settled. With it a revive must not happen, even
    // though the life is at the floor and an item is left.
    me.status = 3;
    Judge(1);
    EXPECT_EQ(me.life, -150) << "a knocked-out dancer keeps its item";
    EXPECT_EQ(rules->player.reviveCount, 1);
    EXPECT_TRUE(Of(MSG_PLAY_REVIVE).empty());
}

// The warning needs two things at once: this judgement takes the life from 100 or more to below
// it, and more than 30000 ms have passed since the last warning. At difficulty 2 a BAD takes 100
// to 95.
TEST_F(PlayRulesTest, TheLowLifeWarningPlaysOnceInThirtySeconds) {
    PlayRoom room;
    room.difficulty = 2;  // BAD -5
    Make(room, {});
    me.life         = 100;
    me.lastWarnTime = clock - 30001;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(me.lastWarnTime, clock);
    me.life = 100;
    // Exactly 30000 ms after the last warning is still too early, so the limit itself does not
    // count as passed.
    clock += 30000;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(warnings, 1);
    me.life = 99;
    // The last warning is now 90000 ms old, so time no longer holds it back; only the start at 99,
    // already under the line, does.
    clock += 60000;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(warnings, 1) << "already below 100";
}

// Two PERFECTs give 2 each. The MISS would take 4 to -26, and the gauge stops at 0. Once show time
// is running, a PERFECT no longer fills the gauge.
TEST_F(PlayRulesTest, ShowTimeMovesTheGaugeNeverTheLife) {
    PlayRoom room;
    room.showTime = 1;
    Make(room, {});
    Judge(PLAY_GRADE_PERFECT);
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.gauge, 4);
    Judge(1);
    EXPECT_EQ(me.life, 500);
    EXPECT_EQ(me.gauge, 0) << "a MISS at level 0 costs 30";
    rules->showTimeActive = true;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.gauge, 0);
}

// Kind 1 is played in rounds, and a dancer who is not the round's contestant gets no counts at
// all. For the contestant, a PERFECT and a COOL at difficulty 2 add 3 to both life and meter.
TEST_F(PlayRulesTest, TheRoundBookCountsOnlyTheRoundsContestants) {
    PlayRoom room;
    room.gameKind   = 1;
    room.difficulty = 2;
    Make(room, {});
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.perfect, 0u) << "not dancing this round";
    rules->contestant = true;
    Judge(PLAY_GRADE_PERFECT);
    Judge(PLAY_GRADE_COOL);
    EXPECT_EQ(me.life, 503);
    EXPECT_EQ(me.meter, 3);
    // Unlike the ordinary book, this one counts a PERFECT at the life floor. The total stays at 2
    // because the first PERFECT of the test came before `contestant` was set.
    me.life = -150;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(me.perfect, 2u) << "counted at the floor too";
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(me.count, 0u);
    EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{2, 1, 1, 0}));
}

TEST_F(PlayRulesTest, ASpectatorOnlyLogs) {
    rules->spectator = true;
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(rules->judgementLog.size(), 1u);
    EXPECT_EQ(me.perfect, 0u);
    EXPECT_TRUE(sent.empty());
}

// --- move-up segments ----------------------------------------------------------------------

TEST_F(PlayRulesTest, SegmentReportsPassAtMoreThanFourInFive) {
    PlayRoom room;
    room.keyMode = 3;
    Make(room, {});
    struct Case {
        std::array<uint16_t, 4> counts;
        uint32_t                passed;
    };
    const Case cases[] = {{{4, 0, 1, 0}, 0}, {{9, 0, 1, 0}, 1}, {{0, 0, 0, 0}, 1}};
    int32_t    segment = 0;
    for (const Case& c : cases) {
        sent.clear();
        rules->counts = c.counts;
        rules->OnSegmentEnd(segment, 4);
        ASSERT_EQ(Of(MSG_PLAY_REPORT).size(), 1u);
        // Copied, not bound by reference: the vector returned by Of is gone at the end of this
        // statement.
        const Sent s = Of(MSG_PLAY_REPORT)[0];
        EXPECT_EQ(s.body.size(), 29u);
        EXPECT_EQ(s.At<int32_t>(0), segment);
        EXPECT_EQ(s.At<uint32_t>(4), c.passed) << c.counts[0] << "," << c.counts[2];
        EXPECT_EQ(s.At<uint16_t>(8), c.counts[0]);
        EXPECT_EQ(s.At<uint16_t>(12), c.counts[2]);
        EXPECT_EQ(s.At<uint8_t>(28), 4);
        EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{}));
        ++segment;
    }
}

// Segment reports in move-up with channel mode 2, which go out under the key-music id. In this
// mode `me.count` is a combo of segments, not notes: two segments of grade 5 make it 2, and the
// grade 4 after them resets it to 0.
TEST_F(PlayRulesTest, SegmentGaugeAndCombo) {
    PlayRoom room;
    room.keyMode     = 3;
    room.channelMode = 2;
    Make(room, {});
    me.gauge      = 250;
    rules->counts = {3, 0, 0, 1};
    rules->OnSegmentEnd(0, 5);
    EXPECT_EQ(me.gauge, 150) << "a full gauge loses 100 on any miss";
    EXPECT_EQ(Of(MSG_PLAY_REPORT_KEYMUSIC).size(), 1u);
    // The report carries the gauge as it stood before the penalty, 250, while `me.gauge` already
    // holds 150.
    EXPECT_EQ(Of(MSG_PLAY_REPORT_KEYMUSIC)[0].At<int32_t>(20), 250) << "the gauge before";

    me.gauge      = 40;
    rules->counts = {10, 5, 1, 0};
    rules->OnSegmentEnd(1, 5);
    EXPECT_EQ(me.gauge, 40);
    EXPECT_EQ(me.count, 2u);
    rules->counts = {2, 0, 0, 2};
    rules->OnSegmentEnd(2, 4);
    EXPECT_EQ(me.gauge, 12);
    EXPECT_EQ(me.count, 0u);

    sounds.clear();
    me.gauge      = 40;
    // So many PERFECTs carry the gauge over all three thresholds in a single report. The level
    // goes straight to 3 and the sound plays once, not once per level crossed.
    rules->counts = {250, 0, 0, 0};
    rules->OnSegmentEnd(3, 5);
    EXPECT_EQ(rules->moveUpLevel, 3);
    EXPECT_EQ(sounds, (std::vector<int32_t>{199}));
}

// With status 1 the segment end returns without the clearing that a sent report brings, so the
// counts are still there for the knock-out to use.
TEST_F(PlayRulesTest, AKnockedOutDancerSendsNoSegmentReportAndKeepsItsCounts) {
    me.status     = 1;
    rules->counts = {1, 2, 3, 4};
    rules->OnSegmentEnd(0, 5);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{1, 2, 3, 4}));
}

// Pets and babies cheer a segment of five by the note combo (3..9) and by the segment combo
// (10 on), each on its own, and take any other segment as a miss.
TEST_F(PlayRulesTest, SegmentsCheerThePetAndTheBaby) {
    using A = PlayRulesTest::Action;
    struct Case {
        const char*    name;
        uint8_t        variant;
        int32_t        noteCombo;
        uint32_t       segmentCombo;  // before the segment
        uint8_t        grade;
        std::vector<A> pet, baby;
    };
    // `segmentCombo` is the value before the segment, so 9 becomes 10 and cheers while 8 becomes 9
    // and does not. When both combos qualify, the note combo's action comes first. Variant 2 takes
    // other action numbers, not looped and with the variant flag; the baby's actions are the same
    // for either variant.
    const Case cases[] = {
        {"too short a combo", 0, 2, 0, 5, {}, {}},
        {"a note combo of three", 0, 3, 0, 5, {A{6, true, false}}, {A{1, true, false}}},
        {"the variant's low combo", 2, 9, 0, 5, {A{0, false, true}}, {A{1, true, false}}},
        {"ten segments", 0, 12, 9, 5, {A{5, true, false}}, {A{3, true, false}}},
        {"the variant's ten segments", 2, 12, 9, 5, {A{20, false, true}}, {A{3, true, false}}},
        {"nine segments are not enough", 0, 12, 8, 5, {}, {}},
        {"a low note combo on ten segments",
         0,
         5,
         9,
         5,
         {A{6, true, false}, A{5, true, false}},
         {A{1, true, false}, A{3, true, false}}},
        {"the variant's low note combo on ten segments",
         2,
         3,
         15,
         5,
         {A{0, false, true}, A{20, false, true}},
         {A{1, true, false}, A{3, true, false}}},
        {"a segment of four is a miss", 0, 5, 20, 4, {A{4, false, false}}, {A{4, false, false}}},
        {"the variant's miss", 2, 5, 20, 1, {A{7, false, true}}, {A{4, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayRoom room;
        room.keyMode = 3;
        PlayPlayer player;
        player.petKind    = 1000100;
        player.petVariant = c.variant;
        player.babyKind   = 7;
        Make(room, player);
        petActions.clear();
        babyActions.clear();
        rules->noteCombo = c.noteCombo;
        // Set after Make, which leaves the combo as the previous case left it.
        me.count         = c.segmentCombo;
        rules->OnSegmentEnd(0, c.grade);
        EXPECT_EQ(petActions, c.pet);
        EXPECT_EQ(babyActions, c.baby);
    }
    PlayRoom room;
    room.keyMode = 3;
    Make(room, {});
    petActions.clear();
    babyActions.clear();
    me.count = 20;
    rules->OnSegmentEnd(0, 5);
    EXPECT_TRUE(petActions.empty() && babyActions.empty()) << "nobody to cheer";
}

// A passed segment shows its effect; a report that lifts the gauge shows the highest level
// reached, once.
TEST_F(PlayRulesTest, SegmentAndLevelEffects) {
    int                  segmentEffects = 0;
    std::vector<uint8_t> levels;
    PlayServices         svc;
    svc.segmentEffect = [&] { ++segmentEffects; };
    svc.levelUpEffect = [&](uint8_t level) { levels.push_back(level); };
    PlayRoom room;
    room.keyMode = 3;
    CPlayRules segments(std::move(svc), room, {});
    segments.dancer = &me;
    // 60 is level 1. Three reports follow with the same counts; once level 3 is reached, later
    // ones have no higher level to show.
    me.gauge        = 60;
    for (const uint8_t grade : {2, 3, 5}) {
        segments.counts = {200, 0, 0, 0};
        segments.OnSegmentEnd(0, grade);
    }
    EXPECT_EQ(segmentEffects, 2) << "grades 3 and 5 pass";
    EXPECT_EQ(levels, (std::vector<uint8_t>{3})) << "1 to 3 in one report shows level 3 only";
    EXPECT_EQ(segments.moveUpLevel, 3);
}

// --- dance groups --------------------------------------------------------------------------

TEST_F(PlayRulesTest, GroupReportsScaleTheDurationTwoAhead) {
    struct Case {
        std::array<uint16_t, 4> counts;
        float                   factor;
    };
    const Case cases[] = {
        {{9, 0, 1, 0}, 0.9f}, {{899, 0, 101, 0}, 0.0f}, {{0, 0, 0, 0}, 1.0f}, {{5, 5, 0, 0}, 1.0f}};
    for (const Case& c : cases) {
        sent.clear();
        rules->counts = c.counts;
        me.peak       = 7;
        rules->OnGroupEnd(3, 20, 2.0f);
        ASSERT_EQ(sent.size(), 1u);
        const Sent& s = sent[0];
        EXPECT_EQ(s.body.size(), 28u);
        EXPECT_EQ(s.At<uint32_t>(0), 3u);
        EXPECT_FLOAT_EQ(s.At<float>(4), 2.0f * c.factor);
        EXPECT_EQ(s.At<uint16_t>(8), c.counts[0]);
        EXPECT_EQ(s.At<uint32_t>(16), 7u);
        EXPECT_EQ(s.At<int32_t>(20), 500);
    }
    EXPECT_EQ(rules->totals[0], 9u + 899 + 5);
}

// The return value lags one call behind: each call gives back the factor stored by the call before
// it and stores its own. The first call has nothing stored and returns 1. The second returns the 0
// made from 1 hit in 2, and the third returns the 1 from the second call's clean group.
TEST_F(PlayRulesTest, TheLocalDancerUsesTheRatioOfTheGroupBefore) {
    rules->counts = {1, 0, 1, 0};  // 0.5
    EXPECT_EQ(rules->OnGroupEnd(0, 20, 1.0f), 1.0f) << "group 1 is danced whole";
    rules->counts = {1, 0, 0, 0};
    EXPECT_EQ(rules->OnGroupEnd(1, 20, 1.0f), 0.0f) << "group 2 by the ratio of group 0";
    EXPECT_EQ(rules->OnGroupEnd(2, 20, 1.0f), 1.0f);

    sent.clear();
    online        = false;
    rules->counts = {1, 0, 0, 0};
    // Of 20 groups counted from 0, only group 19 follows group 18. The offline call sends nothing
    // but still clears the counts.
    rules->OnGroupEnd(18, 20, 1.0f);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{})) << "counted though not sent";
    online = true;
    rules->OnGroupEnd(18, 20, 1.0f);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].At<uint32_t>(0), 20u) << "fewer than two groups follow: the count";
    // The counts are empty by now, which alone would give a factor of 1; the duration is 0 because
    // there is no group two ahead to scale.
    EXPECT_EQ(sent[0].At<float>(4), 0.0f);
}

// --- knock-outs and GAME OVER --------------------------------------------------------------

// The rules end the chart and begin the state's GAME OVER through its services; its pictures
// are the state's, loaded with the song (the walk of a lost song sees them drawn).
TEST_F(PlayRulesTest, AloneTheKnockOutEndsTheSong) {
    int begun = 0;
    Make(PlayRoom{}, PlayPlayer{},
         [&begun](PlayServices& svc) { svc.gameOver = [&begun] { ++begun; }; });
    rules->groupCount = 30;
    me.life           = -149;
    rules->CheckKnockOut();
    EXPECT_TRUE(sent.empty()) << "-149 is still dancing";
    EXPECT_EQ(stops, 0);

    me.life       = -150;
    rules->counts = {1, 2, 3, 4};
    rules->CheckKnockOut();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].At<uint32_t>(0), 30u);
    EXPECT_EQ(sent[0].At<int32_t>(20), -150);
    EXPECT_EQ(sent[0].body.size(), 28u);
    EXPECT_EQ(me.status, 3);
    EXPECT_EQ(stops, 1) << "the chart is ended";
    EXPECT_EQ(begun, 1) << "the state's GAME OVER begins";
    EXPECT_EQ(sounds, (std::vector<int32_t>{44}));
    // The check runs every frame of the game, so the steps above must not repeat while the dancer
    // stays at the floor.
    for (int frame = 0; frame < 3; ++frame) {
        clock += 300;
        rules->CheckKnockOut();
    }
    EXPECT_EQ(sent.size(), 1u) << "one knock-out report";
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(sounds.size(), 1u);
}

// Each picture the state loaded stands 300 ms; reaching their count ends the animation.
TEST_F(PlayRulesTest, GameOverPicturesStandThreeHundredMillisecondsEach) {
    for (const uint32_t count : {1u, 3u, 6u}) {
        SCOPED_TRACE(testing::Message() << count << " pictures");
        Make(PlayRoom{}, PlayPlayer{});
        rules->overPictures = count;
        me.life             = -150;
        rules->CheckKnockOut();
        EXPECT_EQ(rules->gameOverState, 2u);
        EXPECT_EQ(rules->gameOverFrame, 0u);
        for (uint32_t frame = 1; frame <= count; ++frame) {
            clock += 299;
            rules->CheckKnockOut();
            EXPECT_EQ(rules->gameOverFrame, frame - 1) << "too soon";
            clock += 1;
            rules->CheckKnockOut();
            EXPECT_EQ(rules->gameOverFrame, frame);
            EXPECT_EQ(rules->gameOverState, frame < count ? 2u : 3u);
        }
    }
}

// A hunter who is out is told so every frame it stays out, and only in the hunt.
TEST_F(PlayRulesTest, AKnockedOutHunterIsToldEveryFrame) {
    for (const uint8_t subKind : {uint8_t{0}, uint8_t{2}}) {
        SCOPED_TRACE(int(subKind));
        int      down = 0;
        PlayRoom room;
        room.subKind = subKind;
        Make(room, PlayPlayer{},
             [&down](PlayServices& svc) { svc.hunterDown = [&down] { ++down; }; });
        rules->CheckKnockOut();
        EXPECT_EQ(down, 0) << "still hunting";
        me.life = -150;
        rules->CheckKnockOut();
        rules->CheckKnockOut();
        EXPECT_EQ(down, subKind == 2 ? 2 : 0);
    }
}

// The picture count is left at 0 here, so the animation has nothing to show and state 2 is
// skipped.
TEST_F(PlayRulesTest, GameOverWithoutPicturesEndsAtOnce) {
    me.life = -150;
    rules->CheckKnockOut();
    EXPECT_EQ(rules->gameOverState, 3u);
}

// A knock-out among two players has two stages: the own dancer is reported and settled first, and
// GAME OVER waits until the other is down as well. The report has 32 bytes here, as move-up adds
// four to the usual 28.
TEST_F(PlayRulesTest, WithTwoPlayersTheSongGoesOnUntilEveryoneIsOut) {
    PlayRoom room;
    room.keyMode = 3;
    Make(room, {});
    // The rules keep bare pointers in `dancers`, so this dancer must live until the last check has
    // run.
    CDancer other(1, nullptr);
    other.life          = 300;
    rules->dancers      = {&me, &other};
    rules->playerCount  = 2;
    rules->overPictures = 2;
    me.life             = -150;
    rules->CheckKnockOut();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.size(), 32u) << "move-up adds a last field";
    EXPECT_EQ(rules->gameOverState, 0u);
    EXPECT_EQ(me.status, 3) << "settled while others dance";

    other.life = -150;
    // The check that finds everyone down only sets `knockOutState` to 3; GAME OVER starts on the
    // next one. The own report is not sent a second time.
    rules->CheckKnockOut();
    EXPECT_EQ(rules->knockOutState, 3u);
    EXPECT_EQ(rules->gameOverState, 0u) << "a player waits one frame";
    rules->CheckKnockOut();
    EXPECT_EQ(rules->gameOverState, 2u);
    EXPECT_EQ(sent.size(), 1u);
}

// `allDownHeld` blocks the conclusion although both dancers are at the floor. Two checks are made
// because with two players GAME OVER would start on the second. The status stops at 1, the step
// before the settled 3.
TEST_F(PlayRulesTest, OnceTheStageResultShowsEveryoneDownConcludesNothing) {
    CDancer other(1, nullptr);
    other.life         = -150;
    me.life            = -150;
    rules->dancers     = {&me, &other};
    rules->playerCount = 2;
    rules->allDownHeld = true;
    rules->CheckKnockOut();
    rules->CheckKnockOut();
    EXPECT_EQ(me.status, 1) << "still counted down";
    EXPECT_EQ(rules->knockOutState, 0u);
    EXPECT_EQ(rules->gameOverState, 0u);
}

}  // namespace

namespace {

TEST_F(PlayRulesTest, PetsAndBabiesAnswerTheNoteCombo) {
    using A = PlayRulesTest::Action;
    struct Case {
        int32_t          petKind;
        uint8_t          variant;
        int32_t          combo;
        uint8_t          grade;
        std::optional<A> pet, baby;
    };
    // The low cheer starts at a note combo of 11 and the high one at 51; 10 and 50 themselves give
    // nothing. Pet kind 1000237 stays on the low variant action even at 80. A MISS has its own
    // action whatever the combo, and without a pet the baby still answers. An empty optional means
    // no action is expected.
    const Case cases[] = {
        {1000100, 0, 10, PLAY_GRADE_PERFECT, {}, {}},
        {1000100, 0, 11, PLAY_GRADE_PERFECT, A{6, true, false}, A{1, true, false}},
        {1000100, 0, 50, PLAY_GRADE_COOL, {}, {}},
        {1000100, 0, 51, PLAY_GRADE_COOL, A{5, true, false}, A{3, true, false}},
        {1000100, 2, 20, PLAY_GRADE_PERFECT, A{0, false, true}, A{1, true, false}},
        {1000100, 2, 80, PLAY_GRADE_PERFECT, A{20, false, true}, A{3, true, false}},
        {1000237, 2, 80, PLAY_GRADE_PERFECT, A{0, false, true}, A{3, true, false}},
        {1000100, 0, 80, 1, A{4, false, false}, A{4, false, false}},
        {1000100, 2, 80, 0, A{7, false, true}, A{4, false, false}},
        {0, 0, 80, PLAY_GRADE_PERFECT, {}, A{3, true, false}},
    };
    for (const Case& c : cases) {
        PlayPlayer player;
        player.petKind    = c.petKind;
        player.petVariant = c.variant;
        player.babyKind   = 7;
        Make(PlayRoom{}, player);
        petActions.clear();
        babyActions.clear();
        rules->noteCombo = c.combo;
        Judge(c.grade);
        EXPECT_EQ(petActions, c.pet ? std::vector<A>{*c.pet} : std::vector<A>{})
            << c.petKind << " at " << c.combo;
        EXPECT_EQ(babyActions, c.baby ? std::vector<A>{*c.baby} : std::vector<A>{})
            << c.petKind << " at " << c.combo;
    }
    // The rounds have the pet but no baby.
    PlayPlayer player;
    player.petKind  = 1000100;
    player.babyKind = 7;
    PlayRoom round;
    round.gameKind = 1;
    Make(round, player);
    // Without this the rounds ignore the judgement, and the pet would have nothing to answer.
    rules->contestant = true;
    rules->noteCombo  = 20;
    petActions.clear();
    babyActions.clear();
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_EQ(petActions.size(), 1u);
    EXPECT_TRUE(babyActions.empty());
}

TEST_F(PlayRulesTest, HuntersCombosStrikeTheMonster) {
    struct Case {
        uint32_t             comboBefore;
        std::array<bool, 6>  skills;
        int32_t              monsterLife, monsterState;
        std::vector<uint8_t> attacks;
        int32_t              life;  // after the PERFECT of +6 at difficulty 0
    };
    const std::array<bool, 6> none{}, all{false, false, false, true, true, true};
    // The struck combo is `comboBefore` plus one. Multiples of 30 strike with 0, or with 2 when
    // the cards are worn. Multiples of 50 do something only with the cards: strike 1 and a heal of
    // 300, so 500 + 6 + 300 = 806. At 150 both apply, the 30s strike first. A strike needs a
    // monster with life left and state 0; the heal does not.
    const Case                cases[] = {
                       {28, none, 100, 0, {}, 506},
                       {29, none, 100, 0, {0}, 506},
                       {29, all, 100, 0, {2}, 506},
                       {29, all, 0, 0, {}, 506},    // a monster without life takes no strike
                       {29, all, 100, 2, {}, 506},  // nor a defeated one
                       {49, none, 100, 0, {}, 506},
                       {49, all, 100, 0, {1}, 806},  // the second strike and the
                                                     // heal
                       {149, all, 100, 0, {2, 1}, 806},
                       {149, all, 0, 0, {}, 806},  // the heal needs no monster
                       {59, all, 100, 0, {2}, 506},
    };
    for (const Case& c : cases) {
        PlayRoom room;
        room.subKind = 2;
        Make(room, {});
        CMonsterHuntMgr hunt;
        for (size_t card = 0; card < 3; ++card) {  // skills 3..5 are the hunting cards worn
            // A worn card is entered by its item number, 101028 to 101030 by position, and 0
            // leaves the place empty.
            hunt.wornHuntItems[card] = c.skills[3 + card] ? 101028 + static_cast<int32_t>(card) : 0;
        }
        rules->hunt         = &hunt;
        rules->monsterLife  = c.monsterLife;
        rules->monsterState = c.monsterState;
        me.count            = c.comboBefore;
        sounds.clear();
        sent.clear();
        Judge(PLAY_GRADE_PERFECT);
        std::vector<uint8_t> attacks;
        for (const Sent& s : Of(MSG_MONSTER_ATTACK)) {
            EXPECT_EQ(s.body.size(), 1u);
            attacks.push_back(s.body[0]);
        }
        EXPECT_EQ(attacks, c.attacks) << "combo " << c.comboBefore + 1;
        EXPECT_EQ(me.life, c.life) << "combo " << c.comboBefore + 1;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 323), int(c.attacks.size()));
    }
    // A knocked-out hunter strikes nothing.
    PlayRoom room;
    room.subKind = 2;
    Make(room, {});
    CMonsterHuntMgr hunt;
    rules->hunt        = &hunt;
    rules->monsterLife = 100;
    // The next hit would be the 30th against a living monster, so the knock-out is what prevents
    // the strike.
    me.count           = 29;
    me.life            = -150;
    me.status          = 3;
    sent.clear();
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_TRUE(Of(MSG_MONSTER_ATTACK).empty());
}

// Step 7: its ALL COMBO waits for the song's end, the score is tested each judgement, and ten
// COOLs meet the third task with any BAD; a met task is not tested again.
TEST_F(PlayRulesTest, CertificationTasksAreTestedDuringPlayAndStayMet) {
    PlayRoom room;
    room.subKind = 3;
    Make(room, {});
    CAngelBadgeMgr angels;
    angels.StartStep(7);
    rules->angels     = &angels;
    // Refers into the group of step 7 and is not read again once step 8 has been started.
    const auto& tasks = angels.GetTaskGroup()->GetTasks();
    ASSERT_EQ(tasks.size(), 3u);

    for (int i = 0; i < 10; ++i) {
        Judge(PLAY_GRADE_COOL);
    }
    EXPECT_EQ(tasks[0]->IsDone(), 0);
    EXPECT_EQ(tasks[2]->IsDone(), 1);
    // A lamp call is made when a task is tested, so the absence of {0, false} shows the task was
    // not even tried, rather than tried and failed.
    EXPECT_EQ(std::count(taskLamps.begin(), taskLamps.end(), std::pair<int, bool>{0, false}), 0)
        << "the ALL COMBO task is not tested during play";
    EXPECT_EQ(std::count(taskLamps.begin(), taskLamps.end(), std::pair<int, bool>{2, true}), 1);

    taskLamps.clear();
    // The score is set by hand to meet the second task. Only its lamp is reported, which shows
    // that the third task, met earlier, is neither tested again nor undone by the BAD.
    me.score = 25000;
    Judge(PLAY_GRADE_BAD);
    EXPECT_EQ(taskLamps, (std::vector<std::pair<int, bool>>{{1, true}}));
    EXPECT_EQ(tasks[1]->IsDone(), 1);
    EXPECT_EQ(tasks[2]->IsDone(), 1);
    // One sound for each task met so far, the third and then the second.
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 284), 2);

    // Step 8's MISS is judged only at the end; outside certification nothing is tested.
    angels.StartStep(8);
    taskLamps.clear();
    Judge(1);  // a MISS
    for (const auto& lamp : taskLamps) {
        EXPECT_NE(lamp.first, 2);
    }
    // The same manager on a room without sub-kind 3: having tasks at hand is not enough to get
    // them tested.
    Make(PlayRoom{}, {});
    rules->angels = &angels;
    taskLamps.clear();
    Judge(PLAY_GRADE_PERFECT);
    EXPECT_TRUE(taskLamps.empty());
}

// Kind 2, the lovers, goes through StepKnockOuts and has its own report: sent even while offline,
// 28 bytes although the room is move-up, and with 0 where the item score of 70 would stand. The
// counts are cleared without being added to the totals.
TEST_F(PlayRulesTest, LoverKnockOutsReportWithoutItemsAndOutAtOnce) {
    PlayRoom room;
    room.gameKind = 2;
    room.keyMode  = 3;
    Make(room, {});
    online              = false;  // the lover report goes out regardless
    rules->itemScore    = 70;
    rules->groupCount   = 12;
    rules->counts       = {1, 2, 3, 4};
    rules->overPictures = 2;
    me.life             = -150;
    rules->StepKnockOuts();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.size(), 28u) << "no move-up field";
    EXPECT_EQ(sent[0].At<int32_t>(24), 0) << "no item score";
    EXPECT_EQ(rules->totals, (std::array<uint32_t, 4>{})) << "counts cleared, not totalled";
    EXPECT_EQ(rules->counts, (std::array<uint16_t, 4>{}));
    EXPECT_EQ(rules->gameOverState, 2u);

    Make(room, {});
    CDancer other(1, nullptr);
    other.life         = 300;
    rules->dancers     = {&me, &other};
    rules->playerCount = 2;
    me.life            = -150;
    rules->StepKnockOuts();
    EXPECT_EQ(me.status, 3) << "out at once";
    EXPECT_EQ(rules->gameOverState, 0u);
    other.life = -150;
    rules->StepKnockOuts();
    // As in the ordinary two-player game, GAME OVER takes one more step after everyone is down.
    // The new rules have no pictures, so it goes straight to 3, not to 2 as above.
    rules->StepKnockOuts();
    EXPECT_EQ(rules->gameOverState, 3u);
    EXPECT_EQ(sent.size(), 1u);

    // The rounds and the kinds without dancers leave the step to others.
    for (uint8_t kind : {1, 3, 4, 7, 10}) {
        room.gameKind = kind;
        Make(room, {});
        // At the floor a knock-out is due, so a GAME OVER state still at 0 shows that the step
        // left these kinds alone.
        me.life = -150;
        rules->StepKnockOuts();
        EXPECT_EQ(rules->gameOverState, 0u) << int(kind);
    }
}

}  // namespace
