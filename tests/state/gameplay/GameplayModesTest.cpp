// The modes of a song headless: the item battle's attacks and item messages, the drum power,
// the end of a show-time period, the angel-badge values, the monster hunt's messages and the
// play screen's chat line. What they show goes through the mode hooks, which record here.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ChatFakes.h"
#include "DanceWriter.h"
#include "MsgWriter.h"
#include "avatar/DanceSequence.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/ReplayRecorder.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/gameplay/StateGameplay_Chat.h"
#include "state/gameplay/StateGameplay_Session.h"

namespace modes_test {

// Runs the play session without a screen: each test builds a room, feeds it server messages or
// sets its state by hand, moves a fake clock and steps the modes. What the session would show
// comes back through hooks as short strings in a log, and what it sends or plays lands in lists
// beside it. The session tests rebuild the session with Make, which also empties those records, so
// a table of cases can run in one test. The chat tests use a fixture of their own, where a typed
// line passes through the chat link and the sent bodies are split back into strings.
struct Sent {
    uint16_t             id;
    std::vector<uint8_t> body;
};

// `count` groups of two beats each.
CDanceSequence& TwoBeatGroups(uint32_t count) {
    // One static sequence serves all callers, because the session keeps a bare pointer to it. A
    // second call rewrites what an earlier pointer sees, so a test must not hold two sequences at
    // once.
    static CDanceSequence sequence;
    sequence = CDanceSequence();
    PasRecord record;
    for (uint32_t g = 0; g < count; ++g) {
        PasStepRecord step;
        step.motion   = "step.mot";
        step.duration = 1.0f;
        record.groups.push_back({0, 2, {step}});
    }
    // The record is encoded and loaded back through the real loader, so the groups have the form a
    // chart file would give them.
    const std::string bytes = EncodePas(record);
    EXPECT_TRUE(sequence.LoadFromMemory(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), "test"));
    return sequence;
}

// Owns one session and the records its hooks write to. The hooks capture the fixture itself, so
// they read clock, roles and defenceKind at the moment of the call, and a test can change these
// without a new Make.
class PlayModesTest : public ::testing::Test {
protected:
    PlayModesTest() { Make(PlayRoom{}); }

    // Replaces the session with a fresh one for the given room and puts it straight into the
    // playing phase, without which item messages are ignored. Dancers seated before are gone with
    // the old session, so a test seats them again. The clock, roles, timers, label and the key and
    // power flags keep their values from one Make to the next.
    void Make(PlayRoom room) {
        PlayServices svc;
        svc.now       = [this] { return clock; };
        svc.send      = [this](CMsg& msg, int32_t) { sent.push_back(Copy(msg)); };
        svc.playSound = [this](int32_t index) { sounds.push_back(index); };
        session = std::make_unique<CPlaySession>(std::move(svc), room, PlayPlayer{}, PlayHooks{});
        session->recorder = &recorder;
        recorder.StartRecording();
        session->phase = PLAY_PHASE_PLAYING;
        PlayModeHooks& h = session->modeHooks;
        h.startNoteBlink  = [this] { log.push_back("blink"); };
        h.stopNoteBlink   = [this] { log.push_back("unblink"); };
        h.startItemEffect = [this](int32_t k) { log.push_back("effect+" + std::to_string(k)); };
        h.stopItemEffect  = [this](int32_t k) { log.push_back("effect-" + std::to_string(k)); };
        h.itemTimers      = [this](uint32_t range, uint32_t value) { timers = {range, value}; };
        h.itemPeriodScore = [this](bool shown) { log.push_back(shown ? "score+" : "score-"); };
        h.seatItemIcon    = [this](uint8_t seat, std::optional<uint8_t> icon) {
            log.push_back("icon" + std::to_string(seat) + "=" + (icon ? std::to_string(*icon) : "none"));
        };
        h.itemTargetView = [this](uint8_t seat, uint8_t item) {
            log.push_back("view" + std::to_string(seat) + "/" + std::to_string(item));
        };
        h.defenceButton = [this](uint8_t kind, bool used) {
            log.push_back((used ? "used" : "ready") + std::to_string(kind));
        };
        h.defenceKind = [this] { return defenceKind; };
        h.seatRole    = [this](uint8_t seat) { return roles[seat]; };
        h.laneSet     = [this](uint8_t set) { log.push_back("lanes" + std::to_string(set)); };
        h.powerMode   = [this](bool on) { log.push_back(on ? "power+" : "power-"); };
        h.powerFlag   = [this](bool on) { powerFlag = on; };
        // The length of the power's sound in ms; the drum test moves the clock 1020 ms to get past
        // it.
        h.powerSound  = [] { return uint32_t{1000}; };
        h.drumSpace   = [this](bool on) { log.push_back(on ? "drum+" : "drum-"); };
        h.showTimeEnd = [this] { log.push_back("showtime-"); };
        h.monsterMotion = [this](uint8_t m) { log.push_back("motion" + std::to_string(m)); };
        h.monsterTint   = [this](bool on) { log.push_back(on ? "tint+" : "tint-"); };
        h.monsterStrikeMark = [this] { log.push_back("mark"); };
        h.loopSound     = [this](int32_t index) { sounds.push_back(index); };
        h.ballLabel     = [this](const std::string& text) { label = text; };
        h.ballCount     = [this](int32_t count) { balls = count; };
        h.seatHit       = [this](uint8_t seat) { log.push_back("hit" + std::to_string(seat)); };
        h.seatHitFade   = [this](uint8_t seat) { log.push_back("fade" + std::to_string(seat)); };
        h.catchEffectReset  = [this] { log.push_back("effect153"); };
        h.catchKey      = [this](bool shown) { catchKey = shown; };
        // Cleared last, so that nothing recorded while the old session was replaced or the new one
        // set up reaches a test's exact comparison of the log.
        log.clear();
        sent.clear();
        sounds.clear();
    }

    // Takes the id and the body bytes out while the message is still at hand, since the send hook
    // gets it by reference and the test looks at it later.
    static Sent Copy(const CMsg& msg) {
        return {msg.GetID(), {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}};
    }

    // Seats a dancer at half life, 500 of 1000. The session takes ownership, so the returned
    // reference is good until the next Make.
    CDancer& SeatAt(uint8_t seat) {
        auto dancer     = std::make_unique<CDancer>(0, nullptr);
        dancer->lifeMax = 1000;
        dancer->life    = 500;
        return *session->Seat(seat, std::move(dancer));
    }

    // Packs the fields in order and hands the message to the session as if it had arrived. The
    // type of an argument decides how many bytes it takes, which is why callers write uint8_t(0)
    // or int32_t(1) and not a bare number.
    template <typename... T>
    void Receive(uint16_t id, T... fields) {
        MsgWriter msg(id);
        (msg.put(fields), ...);
        session->OnMessage(msg.Get());
    }

    bool Logged(const std::string& what) const {
        return std::find(log.begin(), log.end(), what) != log.end();
    }

    std::unique_ptr<CPlaySession> session;
    CReplayRecorder               recorder;
    std::vector<Sent>             sent;
    std::vector<int32_t>          sounds;
    std::vector<std::string>      log;
    // The last range and value given to the item timers: the full length of the attack and the ms
    // still left.
    std::pair<uint32_t, uint32_t> timers{};
    // The role of each seat as the session asks for it; 255 is neither role 0 nor role 1 and so
    // gives the middle attack length of 6000 ms.
    std::array<uint8_t, 6>        roles{255, 255, 255, 255, 255, 255};
    uint8_t                       defenceKind = 0;
    bool                          powerFlag = false, catchKey = false;
    std::string                   label;
    int32_t                       balls = 0;
    uint32_t                      clock = 50000;
};

// Game kind 5 is what lets the item messages through; the same messages in a room of kind 0 change
// nothing.
PlayRoom ItemRoom(uint8_t ownSeat = 0) {
    PlayRoom room;
    room.gameKind = 5;
    room.ownSeat  = ownSeat;
    return room;
}

// --- the item battle ---------------------------------------------------------------------------

TEST(PlayModes, AttackLengthsFollowTheTwoRoles) {
    struct Case {
        uint8_t  sender, receiver;
        uint32_t ms;
    };
    // Two roles 0 give the longest attack and two roles 1 the shortest. Any other pair here takes
    // 6000 ms, also with a number that is no role: 7 against 1 is not taken for a pair of equal
    // roles.
    const Case cases[] = {{0, 0, 10000}, {0, 1, 6000}, {1, 0, 6000}, {1, 1, 4000},
                          {255, 0, 6000}, {0, 255, 6000}, {7, 1, 6000}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlayAttackLength(c.sender, c.receiver), c.ms) << int(c.sender) << "/" << int(c.receiver);
    }
}

TEST(PlayModes, ASeatShowsItsSecondItemElseItsFirstAndNothingPastThePictures) {
    struct Case {
        uint8_t                first, second;
        std::optional<uint8_t> icon;
    };
    // The item is chosen before its range is tested. With 3 and 200 the second item wins, lies
    // past the last picture, 15, and gives no icon, with no way back to the 3. An empty seat, 0
    // and 0, still has picture 0.
    const Case cases[] = {{3, 0, 3}, {3, 13, 13}, {0, 0, 0}, {15, 0, 15}, {16, 0, std::nullopt},
                          {3, 200, std::nullopt}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlayItemIcon(c.first, c.second), c.icon) << int(c.first) << "/" << int(c.second);
    }
}

TEST_F(PlayModesTest, AnAttackWaitsTwoSecondsThenRunsForItsRolesLength) {
    struct Case {
        uint8_t  senderRole, ownRole;
        uint32_t length;
    };
    for (const Case& c : {Case{0, 0, 10000}, Case{0, 1, 6000}, Case{1, 1, 4000}}) {
        SCOPED_TRACE(c.length);
        Make(ItemRoom(1));
        SeatAt(0);
        CDancer& own = SeatAt(1);
        roles[0]     = c.senderRole;
        roles[1]     = c.ownRole;
        // The fields are the user's seat, the target's seat, the item and a last byte that is 0
        // throughout these tests. The target is the own seat 1, so the item is held as pending and
        // not put on the dancer yet.
        Receive(MSG_PLAY_ITEM_USED, uint8_t(0), uint8_t(1), uint8_t(4), uint8_t(0));
        EXPECT_EQ(session->rules.pendingItem, 4);

        // All times are counted from here because the clock runs on from case to case. In the
        // first case the message comes at 50000, the attack starts at 52000, ends at 62000 and its
        // score hides at 64000.
        const uint32_t received = clock;
        clock += 1999;
        session->StepModes();
        EXPECT_EQ(own.activeItem, 0) << "not before 2000 ms";
        clock = received + 2000;
        session->StepModes();
        EXPECT_EQ(own.activeItem, 4);
        EXPECT_TRUE(Logged("effect+4"));
        EXPECT_TRUE(Logged("unblink"));
        // On the starting frame the timer is full: the two seconds of waiting are not taken off
        // the attack's length.
        EXPECT_EQ(timers, std::make_pair(c.length, c.length));
        EXPECT_TRUE(session->rules.itemScoreFlag);

        const uint32_t started = clock;
        clock = started + c.length - 1;
        session->StepModes();
        EXPECT_EQ(own.activeItem, 4);
        EXPECT_EQ(timers.second, 1u);
        clock = started + c.length;
        session->StepModes();
        EXPECT_EQ(own.activeItem, 0);
        EXPECT_TRUE(Logged("effect-4"));
        // Icon 0 is the empty picture, shown since the seat now has neither a first nor a second
        // item.
        EXPECT_TRUE(Logged("icon1=0"));
        EXPECT_FALSE(Logged("score-"));
        clock += 2000;
        session->StepModes();
        EXPECT_TRUE(Logged("score-")) << "the period's score hides 2 s after the end";
    }
}

TEST_F(PlayModesTest, ItemMessages) {
    struct Case {
        const char*              what;
        uint16_t                 id;
        uint8_t                  user, target, item;
        uint8_t                  pending;        // the pending item after, 255 none
        uint8_t                  targetFirst;    // seat 2's first item after (it starts with 5)
        std::vector<std::string> expected;       // in the log, in order
    };
    // Seat 0 is the own seat. An item aimed at it becomes pending and blinks, one aimed at seat 2
    // changes that seat's item and icon, and the target view opens just when the own seat was the
    // user: user 3 on seat 2 logs an icon and no view. Item 0 is turned into 8 in both messages,
    // as a pending item and as a seat's first item.
    const Case cases[] = {
        {"item 0 strikes as 8", MSG_PLAY_ITEM_USED, 2, 0, 0, 8, 5, {"blink"}},
        {"13 on the own seat: no blink", MSG_PLAY_ITEM_USED, 2, 0, 13, 255, 5, {}},
        {"13 on another: its first stays", MSG_PLAY_ITEM_USED, 0, 2, 13, 255, 5, {"view2/13", "icon2=5"}},
        {"3 on another", MSG_PLAY_ITEM_USED, 3, 2, 3, 255, 3, {"icon2=3"}},
        {"struck: no blink, no pending", MSG_PLAY_ITEM_STRUCK, 2, 0, 3, 255, 5, {}},
        {"used by the own seat", MSG_PLAY_ITEM_STRUCK, 0, 2, 0, 255, 8, {"view2/8", "icon2=8"}},
        {"a seat past six", MSG_PLAY_ITEM_USED, 0, 9, 3, 255, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(ItemRoom(0));
        SeatAt(0);
        // Starting from 5 makes an untouched seat differ from an emptied one, which would hold 0.
        SeatAt(2).activeItem = 5;
        Receive(c.id, c.user, c.target, c.item, uint8_t(0));
        EXPECT_EQ(session->rules.pendingItem, c.pending);
        EXPECT_EQ(session->DancerAtSeat(2)->activeItem, c.targetFirst);
        EXPECT_EQ(log, c.expected);
        // Sound 100 goes with a pending item, so an item that sets none, such as 13 or one already
        // struck, must be silent.
        const bool sound = std::find(sounds.begin(), sounds.end(), 100) != sounds.end();
        EXPECT_EQ(sound, c.pending != 255);
    }

    // Outside phase 5 or outside the item battle nothing changes.
    for (const auto& [kind, phase] : {std::pair<uint8_t, uint8_t>{5, PLAY_PHASE_CHART},
                                      std::pair<uint8_t, uint8_t>{0, PLAY_PHASE_PLAYING}}) {
        PlayRoom room = ItemRoom(0);
        room.gameKind = kind;
        Make(room);
        // Set after Make, which puts the session into the playing phase itself.
        session->phase = phase;
        SeatAt(0);
        SeatAt(2).activeItem = 5;
        // Each of the three would leave a mark if it were let through: the first a pending item,
        // the second a 3 on seat 2, the third an empty place where the 5 was.
        Receive(MSG_PLAY_ITEM_USED, uint8_t(2), uint8_t(0), uint8_t(3), uint8_t(0));
        Receive(MSG_PLAY_ITEM_USED, uint8_t(0), uint8_t(2), uint8_t(3), uint8_t(0));
        Receive(MSG_PLAY_ITEM_ENDED, uint8_t(2), uint8_t(5));
        EXPECT_EQ(session->rules.pendingItem, PLAY_EMPTY_ITEM);
        EXPECT_EQ(session->DancerAtSeat(2)->activeItem, 5);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(PlayModesTest, AnEndedItemClearsItsPlace) {
    struct Case {
        uint8_t seat, item, first, second;
    };
    // Seat 2 holds first item 5 and second item 13; the own seat 0 is ignored.
    const Case cases[] = {{2, 12, 5, 0}, {2, 5, 0, 13}, {2, 11, 0, 13}, {2, 16, 5, 13}, {0, 5, 5, 13},
                          {7, 5, 5, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.item));
        Make(ItemRoom(0));
        // The own seat gets the same two items, so the case for seat 0 can show that they stay.
        for (uint8_t seat : {0, 2}) {
            CDancer& d  = SeatAt(seat);
            d.activeItem = 5;
            d.secondItem = 13;
        }
        Receive(MSG_PLAY_ITEM_ENDED, c.seat, c.item);
        // Seat 7 does not exist, so that case looks at seat 2 to see that the message did not land
        // on another dancer.
        const CDancer* const d = session->DancerAtSeat(c.seat < 6 ? c.seat : 2);
        EXPECT_EQ(d->activeItem, c.first);
        EXPECT_EQ(d->secondItem, c.second);
    }
}

TEST_F(PlayModesTest, DefenceCountsFlashAUsedItemAndEnableANewOne) {
    struct Case {
        const char* what;
        uint8_t     seat, kind, own, count;
        const char* shown;  // nullptr: nothing
    };
    // Every case starts from a count of 2. A lower count means that a defence was used, while an
    // equal or higher one makes the button ready, and a count of 0 still flashes the use.
    const Case cases[] = {
        {"a dodge used", 0, 2, 2, 1, "used2"},
        {"a reflect used", 0, 3, 3, 0, "used3"},
        {"a rising count enables", 0, 2, 2, 3, "ready2"},
        {"the same count enables", 0, 2, 2, 2, "ready2"},
        {"another kind", 0, 3, 2, 1, nullptr},
        {"another seat", 1, 2, 2, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Make(ItemRoom(0));
        defenceKind                 = c.own;
        session->items.defenceCount = 2;
        Receive(MSG_PLAY_DEFENCE_COUNT, c.seat, c.kind, c.count);
        EXPECT_EQ(log, c.shown ? std::vector<std::string>{c.shown} : std::vector<std::string>{});
        // The count is stored for the own seat even when the kind is not the one on the button:
        // kind 3 against 2 shows nothing and still leaves 1. A message for another seat leaves the
        // 2 alone.
        EXPECT_EQ(session->items.defenceCount, c.seat == 0 ? c.count : 2);
    }
}

// --- drum power --------------------------------------------------------------------------------

TEST_F(PlayModesTest, ADrumPowerEveryFiftyCombosOverWholeGroupsOfTwelveSeconds) {
    struct Case {
        float   beatLength;    // ms; groups are two beats
        uint8_t span;          // 4072's second field
        uint32_t length;       // ms of the groups counted
    };
    // Whole groups are added from the one after the current until they reach 12000 ms. At 2000 ms
    // a beat a group lasts 4000, so three are counted; at 2500 two would give 10000, so a third
    // brings it to 15000; at 1500 four groups of 3000 fit exactly. The span sent is one more than
    // the groups counted, as it runs from the current group to the one where the power ends.
    for (const Case& c : {Case{2000, 4, 12000}, Case{2500, 4, 15000}, Case{1500, 5, 12000}}) {
        SCOPED_TRACE(c.beatLength);
        PlayRoom room;
        room.keyMode = 4;
        Make(room);
        SeatAt(0);
        session->rules.dancer = session->DancerAtSeat(0);
        session->sequence     = &TwoBeatGroups(20);
        session->beatLength   = c.beatLength;
        session->groupIndex   = 2;

        session->rules.noteCombo = 49;
        session->StepModes();
        EXPECT_TRUE(sent.empty()) << "49 is not enough";
        session->rules.noteCombo = 50;
        session->StepModes();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].id, MSG_PLAY_SEAT_DRUM);
        // The first field is the group after the current 2, as four bytes with the lowest first,
        // and the span follows in one byte.
        EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{3, 0, 0, 0, c.span}));
        EXPECT_EQ(session->drum.length, c.length);
        EXPECT_GE(session->drum.length, PLAY_DRUM_POWER_MS);
        EXPECT_TRUE(session->drum.running);
        EXPECT_EQ(log, (std::vector<std::string>{"power+", "drum+"}));
        EXPECT_TRUE(powerFlag);

        // No second power while one runs, whatever the combo.
        session->rules.noteCombo = 120;
        // Past the 1000 ms of the sound but far inside the power, so the flag can drop while the
        // power goes on. The combo of 120 has passed the next fifty and must still send nothing.
        clock += 1020;
        session->StepModes();
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_FALSE(powerFlag) << "the flag drops when the power's sound has played";

        // It covers the whole groups it counted: it ends where the one after them begins.
        session->groupIndex = session->drum.endGroup - 1;
        session->StepModes();
        EXPECT_TRUE(session->drum.active);
        // The end goes by the group reached and not by the clock, which has moved just 1020 ms
        // since the start. In the first case groups 3, 4 and 5 are covered and the power ends at 2
        // + 4 = 6.
        session->groupIndex = 2 + c.span;
        session->StepModes();
        EXPECT_FALSE(session->drum.active);
        EXPECT_EQ(log.back(), "drum-");
        ASSERT_FALSE(recorder.GetEvents().empty());
        // The end is written to the replay as well, after anything else this run recorded.
        EXPECT_EQ(recorder.GetEvents().back().kind, REPLAY_EVENT_POWER_END);
    }
}

TEST_F(PlayModesTest, ADrumPowerNeedsGroupsWithBeatsAndACountFromZero) {
    PlayRoom room;
    room.keyMode = 4;
    Make(room);
    SeatAt(0);
    session->rules.dancer    = session->DancerAtSeat(0);
    session->sequence        = &TwoBeatGroups(3);
    session->beatLength      = 2000;
    session->groupIndex      = 2;  // the last group: nothing follows
    session->rules.noteCombo = 50;
    session->StepModes();
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(session->drum.active);

    // From group 0 the groups 1 and 2 follow, 8000 ms together. That is short of the usual 12000,
    // yet the power is sent: the chart's end may cut it short as long as some group is left.
    session->groupIndex      = 0;
    session->rules.noteCombo = 0;  // a broken combo counts again from 0
    // The combo is read once per step, so the 0 needs a frame of its own; going from 50 to 50
    // directly would look like no change.
    session->StepModes();
    session->rules.noteCombo = 50;
    session->StepModes();
    EXPECT_EQ(sent.size(), 1u);
}

// --- show time ---------------------------------------------------------------------------------

TEST_F(PlayModesTest, AShowTimePeriodWarnsAndEndsWhenItsGaugeHasDrained) {
    PlayRoom room;
    room.showTime = 1;
    Make(room);
    CDancer& own = SeatAt(0);
    session->rules.dancer = &own;
    // The gauge stands 100 above the base of 50 that the period falls back to, so one percent of
    // the period drains one point.
    own.gaugeThreshold[0] = 100;
    own.gauge             = 150;
    session->rules.showTimeActive = true;
    session->period.active    = true;
    session->period.start     = clock;
    session->period.length    = 10000;
    session->period.level     = 0;
    session->period.baseGauge = 50;
    const uint32_t start = clock;

    clock = start + 6999;
    session->StepModes();
    EXPECT_TRUE(sounds.empty());
    // The first warning comes 3000 ms before the end of the 10000 and switches the lanes along
    // with its sound. A millisecond earlier nothing has played.
    clock = start + 7000;
    session->StepModes();
    EXPECT_EQ(sounds, (std::vector<int32_t>{82}));
    EXPECT_TRUE(Logged("lanes2"));
    clock = start + 9300;
    session->StepModes();
    EXPECT_EQ(sounds, (std::vector<int32_t>{82, 83}));
    // 700 of 10000 ms are left, so 7 of the 100 points above the base remain: 50 + 7 = 57. The
    // sounds list also shows that the first warning was not repeated.
    EXPECT_EQ(own.gauge, 57);
    EXPECT_TRUE(session->period.active);
    clock = start + 10000;
    session->StepModes();
    EXPECT_FALSE(session->period.active);
    EXPECT_FALSE(session->rules.showTimeActive);
    EXPECT_EQ(own.gauge, 50);
    EXPECT_TRUE(Logged("lanes0"));
    EXPECT_TRUE(Logged("showtime-"));

    // A period of no length is over at its first frame.
    session->period           = PlayShowTimePeriod{};
    // No length is set after the reset, so there is no span to divide the drain over. The gauge
    // must drop from 120 to the base at once and not pass through a division by zero.
    session->period.active    = true;
    session->period.start     = clock;
    session->period.baseGauge = 50;
    own.gauge                 = 120;
    session->StepModes();
    EXPECT_FALSE(session->period.active);
    EXPECT_EQ(own.gauge, 50);
}

TEST(PlayModes, DialAndEnergyPicturesStayInRangeWithEqualThresholds) {
    const std::array<int32_t, 3> rising{100, 200, 300};
    EXPECT_FLOAT_EQ(PlayDialAngle(50, rising), 26.5f);
    EXPECT_FLOAT_EQ(PlayDialAngle(200, rising), 129.0f);
    EXPECT_FLOAT_EQ(PlayDialAngle(400, rising), 180.0f);
    EXPECT_EQ(PlayEnergyPicture(0, rising), 0u);
    EXPECT_EQ(PlayEnergyPicture(50, rising), 3u);
    EXPECT_EQ(PlayEnergyPicture(150, rising), 8u);
    EXPECT_EQ(PlayEnergyPicture(300, rising), 15u);
    // With equal thresholds the width between two of them is 0, which a plain interpolation would
    // divide by. Gauges below, on and above the thresholds are tried, and just the range of the
    // results is checked.
    for (const std::array<int32_t, 3>& t : {std::array<int32_t, 3>{0, 0, 0}, {100, 100, 100}}) {
        for (int32_t g : {-5, 0, 50, 100, 150}) {
            const float angle = PlayDialAngle(g, t);
            // Both bounds are tested in one condition because an angle that is not a number fails
            // any comparison, so it is caught here too.
            EXPECT_TRUE(angle >= 0.0f && angle <= 180.0f) << g;
            EXPECT_LE(PlayEnergyPicture(g, t), 15u) << g;
        }
    }
}

// A change of level runs its bar for half a second: up from 0 on the level reached, down from
// the top on the level left; the level already shown stamps nothing.
TEST(PlayModes, TheLevelBarsRunUpOnARiseAndDownOnAFall) {
    // The bar columns hold the value 0 ms and 200 ms after the stamp. The -1 values of the last
    // row are not read, since a case that stamps nothing leaves the loop before them.
    struct Case {
        const char* what;
        uint8_t     from, to;
        bool        stamped, rising;
        uint8_t     bar;
        int32_t     at0, at200;
    };
    // 255 stands for no level and counts as lower than level 0. So 255 to 0 is a rise although the
    // number falls, and 2 to 255 is a fall whose bar runs on level 2.
    const Case cases[] = {
        {"the first level", 255, 0, true, true, 0, 0, 200},
        {"two levels up", 0, 2, true, true, 2, 0, 200},
        {"one down", 1, 0, true, false, 1, 500, 300},
        {"down to none", 2, 255, true, false, 2, 500, 300},
        {"the same level", 1, 1, false, false, 255, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayLevelDisplay display;
        display.shown = c.from;
        EXPECT_EQ(PlayStampLevel(display, c.to, 1000), c.stamped);
        EXPECT_EQ(display.shown, c.to);
        if (!c.stamped) {
            EXPECT_FALSE(PlayLevelBarValue(display, 1000));
            continue;
        }
        EXPECT_EQ(display.rising, c.rising);
        EXPECT_EQ(display.barLevel, c.bar);
        EXPECT_EQ(PlayLevelBarValue(display, 1000), c.at0);
        EXPECT_EQ(PlayLevelBarValue(display, 1200), c.at200);
        // The range is open at its end: stamped at 1000, the bar still has a value at 1499 and
        // none at 1500.
        EXPECT_TRUE(PlayLevelBarValue(display, 1000 + PLAY_LEVEL_BAR_MS - 1));
        EXPECT_FALSE(PlayLevelBarValue(display, 1000 + PLAY_LEVEL_BAR_MS)) << "its range has passed";
    }
    // A stamp just before the clock wraps runs its whole range across the wrap.
    PlayLevelDisplay display;
    PlayStampLevel(display, 0, 0xFFFFFF00u);
    // The time since the stamp is an unsigned difference: 0x100 ms up to the wrap and 0x40 after
    // it make 0x140, or 320 ms, inside the 500 of the bar.
    EXPECT_EQ(PlayLevelBarValue(display, 0x40u), 0x140);
}

TEST(PlayModes, AngelTaskValues) {
    struct Case {
        int32_t                 kind;
        std::array<uint32_t, 4> counts;
        int32_t                 first, second;
    };
    // Kind 9 gives 999 when all hits fall into the first two counts, 60 and 40, and 0 when one of
    // 200 falls into the third, so nearly all is not enough. Kind 5 hands out the second and third
    // counts, kind 7 the fourth, and kind 1 passes on the last argument, 4321. Kind 3 gives zeros
    // whatever the counts, and kind 8 gives 0 also when nothing was counted.
    const Case cases[] = {
        {8, {90, 5, 3, 2}, 0, 0},   {8, {0, 0, 0, 0}, 0, 0}, {9, {60, 40, 0, 0}, 999, 0},
        {9, {199, 0, 1, 0}, 0, 0},  {5, {1, 7, 4, 0}, 7, 4}, {7, {1, 1, 1, 6}, 6, 0},
        {1, {0, 0, 0, 0}, 4321, 0}, {3, {9, 9, 9, 9}, 0, 0},
    };
    for (const Case& c : cases) {
        const PlayAngelValue v = PlayAngelTaskValue(c.kind, c.counts, 4321);
        EXPECT_EQ(v.first, c.first) << c.kind;
        EXPECT_EQ(v.second, c.second) << c.kind;
    }
}

// At the chart's end every open task is tested once more, end-only or not: step 8's MISS passes
// with exactly 0, step 10's ALL COMBO fails with one BAD however high the combo.
TEST_F(PlayModesTest, TheChartsEndTestsTheOpenCertificationTasks) {
    struct Case {
        uint8_t                 step;
        std::array<uint32_t, 4> counts;  // PERFECT, COOL, BAD, MISS
        uint32_t                score;
        std::vector<uint8_t>    lamps;
    };
    // One MISS on step 8 takes away tasks 0 and 2 but not task 1, so the tasks of a step are
    // judged apart from each other.
    const Case cases[] = {
        {8, {300, 0, 0, 0}, 27000, {0, 1, 2}},
        {8, {300, 0, 0, 1}, 27000, {1}},
        {10, {500, 9, 1, 0}, 0, {}},
        {10, {500, 9, 0, 0}, 0, {0}},
    };
    for (const Case& c : cases) {
        PlayRoom room;
        room.subKind = 3;
        Make(room);
        CDancer& own          = SeatAt(0);
        session->rules.dancer = &own;
        own.perfect           = c.counts[0];
        own.cool              = c.counts[1];
        own.bad               = c.counts[2];
        own.miss              = c.counts[3];
        own.score             = c.score;
        CAngelBadgeMgr angels;
        angels.StartStep(c.step);
        session->rules.angels = &angels;
        std::vector<uint8_t> lamps;
        // Make sets no lamp hook, so it is added to this case's session; it writes to a list local
        // to the case.
        session->modeHooks.angelLamp = [&lamps](uint8_t task) { lamps.push_back(task); };
        sounds.clear();
        session->CheckAngelTasksAtEnd();
        EXPECT_EQ(lamps, c.lamps) << int(c.step) << " miss " << c.counts[3];
        // One sound goes with each lamp, so a case that lights nothing must also be silent.
        EXPECT_EQ(sounds.size(), c.lamps.size());
        // A met task is not tested again.
        session->CheckAngelTasksAtEnd();
        EXPECT_EQ(lamps, c.lamps);
    }
}

// --- the monster hunt --------------------------------------------------------------------------

PlayRoom HuntRoom() {
    // Sub-kind 2 with own seat 1, so index 1 of the hunt's flags below is the own seat's entry.
    PlayRoom room;
    room.subKind = 2;
    room.ownSeat = 1;
    return room;
}

TEST(PlayModes, AStrikeTakesItsPartOfTheLifeWithinItsRange) {
    struct Case {
        int32_t life;
        uint8_t percent;
        int32_t after;
    };
    // The percentage is taken of the life's size and subtracted, then held between -150 and 1000
    // for this maximum: -100 less 50 gives -150, and 400 less 800 stops there too. A life already
    // lower, -160, is not lifted to the limit. Fractions are cut off, so 1 less 99 percent gives
    // 0. In the last row 2000000000 times 255 does not fit 32 bits and must not wrap into a
    // healthy value.
    const Case cases[] = {{400, 50, 200},    {-100, 50, -150},  {-150, 50, -150}, {-160, 10, -160},
                          {400, 200, -150},  {-100, 250, -150}, {1, 99, 0},       {1000, 0, 1000},
                          {1500, 0, 1000},   {2000000000, 255, -150}};
    for (const Case& c : cases) {
        EXPECT_EQ(PlayStrikeLife(c.life, c.percent, 1000), c.after) << c.life << " " << int(c.percent);
    }
}

TEST_F(PlayModesTest, MonsterStrikesAndLives) {
    Make(HuntRoom());
    CDancer& own          = SeatAt(1);
    session->rules.dancer = &own;
    own.life              = 400;
    Receive(MSG_MONSTER_STRIKE, uint8_t(59));
    EXPECT_FALSE(Logged("mark"));
    // 59 percent of 400 is 236, which leaves 164.
    EXPECT_EQ(own.life, 164);
    EXPECT_TRUE(Logged("motion26"));
    EXPECT_EQ(sounds, (std::vector<int32_t>{322}));
    // The mark starts at 60 percent; 59 just before did not set it.
    Receive(MSG_MONSTER_STRIKE, uint8_t(60));
    EXPECT_TRUE(Logged("mark"));

    log.clear();
    Receive(MSG_MONSTER_LIFE, int32_t(300));
    EXPECT_EQ(log, (std::vector<std::string>{"motion25"}));
    EXPECT_TRUE(session->huntState.blink);
    // Life 0 defeats the monster: state 2, a motion of its own, and no blink, although the hit
    // before had turned it on.
    Receive(MSG_MONSTER_LIFE, int32_t(0));
    EXPECT_EQ(session->huntState.state, 2);
    EXPECT_TRUE(Logged("motion27"));
    EXPECT_FALSE(session->huntState.blink);

    log.clear();
    sounds.clear();
    // The monster is already defeated, so a life above 0 does not bring back its hit motion. Blink
    // and sound still follow the message, as the replay event does.
    Receive(MSG_MONSTER_LIFE, int32_t(40));
    EXPECT_TRUE(log.empty()) << "a defeated monster plays no hit";
    EXPECT_TRUE(session->huntState.blink);
    EXPECT_EQ(sounds, (std::vector<int32_t>{323}));
    Receive(MSG_MONSTER_STRIKE, uint8_t(60));
    EXPECT_FALSE(Logged("motion26"));

    std::vector<int32_t> kinds;
    for (const ReplayEvent& e : recorder.GetEvents()) {
        kinds.push_back(e.kind);
    }
    // A strike is recorded as 38, a life message as 37 and the defeat as 39 in place of a 37. The
    // last two show that messages after the defeat are recorded too.
    EXPECT_EQ(kinds, (std::vector<int32_t>{38, 38, 37, 39, 37, 38}));
}

TEST_F(PlayModesTest, CatchesAndHits) {
    Make(HuntRoom());
    session->huntState.ballCount = 3;
    // A first field of 1 is no catch, so the own seat's flag stays 0, but the count is still taken
    // over. A count of -1 means no limit and is shown as the infinity sign.
    Receive(MSG_HUNT_CATCH, int32_t(1), int32_t(-1));
    EXPECT_EQ(label, Gbk("∞"));
    EXPECT_EQ(balls, -1);
    EXPECT_EQ(session->huntState.catchFlags[1], 0);
    // A first field of 0 is a catch: it sets the own seat's flag and moves the hunt to state 1,
    // and the 2 balls left appear as x2.
    Receive(MSG_HUNT_CATCH, int32_t(0), int32_t(2));
    EXPECT_EQ(label, "x2");
    EXPECT_EQ(session->huntFlags[1], 1);
    EXPECT_EQ(session->huntState.state, 1);
    Receive(MSG_HUNT_CATCH, int32_t(-2));  // carries no count: the label keeps the last
    EXPECT_EQ(label, "x2");
    EXPECT_EQ(balls, 2);
    label.clear();
    // The result 0 must be followed by a count, so this message is cut off and is dropped whole,
    // while the -2 above is complete without one. The label was emptied first so that a write of
    // the old text would show.
    Receive(MSG_HUNT_CATCH, int32_t(0));  // short: nothing
    EXPECT_TRUE(label.empty());
    // Every whole catch, caught or not, replays the monster's effect over it.
    EXPECT_EQ(std::count(log.begin(), log.end(), "effect153"), 3);
    log.clear();

    Receive(MSG_HUNT_SEAT_HIT, uint8_t(6), uint8_t(9));
    Receive(MSG_HUNT_SEAT_HIT, uint8_t(255), uint8_t(9));
    EXPECT_TRUE(log.empty()) << "seats past six touch nothing";
    Receive(MSG_HUNT_SEAT_HIT, uint8_t(2), uint8_t(7));
    EXPECT_EQ(session->huntFlags[2], 7);
    EXPECT_EQ(log, (std::vector<std::string>{"hit2"}));
    // The hit's mark stays for 1500 ms: at 1499 it is still there and the next millisecond fades
    // it.
    clock += 1499;
    session->StepModes();
    EXPECT_FALSE(Logged("fade2"));
    clock += 1;
    session->StepModes();
    EXPECT_TRUE(Logged("fade2"));
}

TEST_F(PlayModesTest, TheCatchKeyShowsBelowHalfLifeWithBallsLeft) {
    struct Case {
        int32_t life, balls;
        bool    shown;
    };
    // Half of 1000 is 500 and does not count as below half. A count of -1 is unlimited and passes
    // as balls left, but a life of 0 or less hides the key whatever the count. The shown flag is
    // not reset between cases, so the third one needs the hook to hide what the second left on.
    const Case cases[] = {{400, 1, true}, {400, -1, true}, {400, 0, false}, {500, 1, false},
                          {0, 1, false}, {-3, -1, false}};
    for (const Case& c : cases) {
        Make(HuntRoom());
        session->huntState.lifeMax   = 1000;
        session->huntState.ballCount = c.balls;
        session->rules.monsterLife   = c.life;
        session->StepModes();
        EXPECT_EQ(catchKey, c.shown) << c.life << " " << c.balls;
    }
}

// --- chat ---------------------------------------------------------------------------------------

class PlayChatTest : public ::testing::Test {
protected:
    // Makes "me" the local player and gives the chat a clock that moves when a test types, so the
    // flood limits can be met to the millisecond.
    void SetUp() override {
        CPlayerInfo me;
        std::strcpy(me.nickname, "me");
        players.AddPlayer(me, true, true);
        parser.SetClock([this] { return now; });
        ChatBinding binding;
        binding.mainList   = &mainList;
        binding.familyList = &familyList;
        chat.Attach(binding);
        Link();
    }
    // Builds a new play chat over the same manager, edit box and lists, so history and rows remain
    // while the chosen target starts afresh. The family name is handed over by value here, so a
    // test that gives the player a family has to link again.
    void Link(std::string family = {}) {
        PlayChatLink link;
        link.edit            = &edit;
        link.mainList        = &mainList;
        link.familyList      = &familyList;
        link.friendListShown = [this] { return friendShown; };
        link.familyListShown = [this] { return familyShown; };
        link.nickname        = "me";
        link.familyName      = std::move(family);
        link.online          = [this](const std::string& name) { return name == online; };
        link.send            = [this](CMsg& msg, int32_t) { sent.push_back(Read(msg)); };
        play                 = std::make_unique<CPlayChat>(std::move(link));
    }
    // The strings and the last byte of a sent body.
    static std::vector<std::string> Read(const CMsg& msg) {
        std::vector<std::string> fields{std::to_string(msg.GetID())};
        const auto* const body = reinterpret_cast<const char*>(msg.GetBody());
        const size_t size = msg.GetBodySize();
        for (size_t pos = 0; pos < size;) {
            // The search for the end is bounded by the body, so a last byte without a terminator
            // is read as well: a 0 becomes an empty string and a 1 becomes "\x01".
            const std::string s(body + pos, strnlen(body + pos, size - pos));
            fields.push_back(s);
            pos += s.size() + 1;
        }
        return fields;
    }
    // Moves the clock first, then sends the line. The usual 3000 ms clear both flood limits, the
    // one on any line within 1 s and the one on the same line within 3 s.
    void Type(const std::string& line, uint32_t after = 3000) {
        now += after;
        edit.text = line;
        play->SendLine(chat);
    }

    CPlayerInfoMgr                       players;
    CChatExprParser                      parser;
    CChatSysMgr                          chat;
    FakeChatEdit                         edit;
    FakeChatList                         mainList, familyList;
    std::unique_ptr<CPlayChat>           play;
    std::vector<std::vector<std::string>> sent;
    bool                                 friendShown = false, familyShown = false;
    std::string                          online;
    uint32_t                             now = 100000;
};

TEST_F(PlayChatTest, RoomWhisperAndFamilyLines) {
    Type("hello");
    EXPECT_EQ(sent.back(), (std::vector<std::string>{std::to_string(MSG_CHAT_ROOM), "hello"}));
    EXPECT_EQ(edit.text, "");

    Type("[Amy] hi there");
    EXPECT_EQ(sent.back(), (std::vector<std::string>{std::to_string(MSG_WHISPER), "Amy", "hi there", ""}));
    // The name stays in the edit box, so the next line goes to the same person without typing it
    // again.
    EXPECT_EQ(edit.text, "[Amy] ");
    EXPECT_EQ(play->targetKind, 1);

    Type("[me] to myself");
    // Still the room line and the whisper to Amy: a whisper to oneself is dropped and its line
    // cleared.
    EXPECT_EQ(sent.size(), 2u);
    EXPECT_EQ(edit.text, "");

    Type(Gbk("/家族 ") + "no family");
    EXPECT_EQ(sent.size(), 2u);
    ASSERT_EQ(familyList.rows.size(), 1u);
    EXPECT_EQ(familyList.rows[0].text, Gbk("你没有家族"));
    EXPECT_EQ(familyList.rows[0].colour, CHAT_GREEN);
    // The notice appears in the main list as well, since the family list may be hidden.
    EXPECT_EQ(mainList.rows.back().text, Gbk("你没有家族"));
    EXPECT_EQ(edit.text, Gbk("/家族 ") + "no family") << "the line stays";

    // The player's record and the link's own copy of the name are changed together, so both agree
    // that there is a family.
    CPlayerInfo& me = *players.GetLocalPlayer();
    me.hasFamily    = 1;
    std::strcpy(me.familyName, "Stars");
    Link("Stars");
    Type(Gbk("/家族 ") + "all");
    EXPECT_EQ(sent.back(), (std::vector<std::string>{std::to_string(MSG_FAMILY_CHAT), "Stars", "all"}));
    EXPECT_EQ(edit.text, Gbk("/家族 "));

    // The family list shown turns a room line into a family line.
    familyShown = true;
    // No prefix and no new link are needed here, since the list's state is asked through a hook
    // that reads the flag when called.
    Type("plain");
    EXPECT_EQ(sent.back(), (std::vector<std::string>{std::to_string(MSG_FAMILY_CHAT), "Stars", "plain"}));
}

TEST_F(PlayChatTest, FloodHiddenWordAndHistory) {
    Type("one");
    Type("two", 500);  // another line within 1 s: dropped without a word
    EXPECT_EQ(sent.size(), 1u);
    EXPECT_TRUE(mainList.rows.empty());
    // 2000 ms after the dropped line and 2500 after the first "one", so it is past the limit of 1
    // s and inside the one of 3 s.
    Type("one", 2000);  // the same line again within 3 s: a yellow warning
    EXPECT_EQ(sent.size(), 1u);
    ASSERT_EQ(mainList.rows.size(), 1u);
    EXPECT_EQ(mainList.rows[0].colour, CHAT_YELLOW);
    EXPECT_EQ(chat.GetHistory().size(), 1u) << "rejected lines stay out of the history";

    const uint8_t hidden = chat.GetHiddenMode();
    Type("vexor");
    // The word switches the hidden mode, and it is still sent to the room and kept in the history
    // like other lines.
    EXPECT_NE(chat.GetHiddenMode(), hidden);
    EXPECT_EQ(sent.back(), (std::vector<std::string>{std::to_string(MSG_CHAT_ROOM), "vexor"}));
    EXPECT_TRUE(chat.TakeHistoryFresh());

    // With "one" and "vexor" already held, 19 more lines make 21, one more than the history keeps.
    for (int i = 0; i < 19; ++i) {
        Type("line" + std::to_string(i));
    }
    ASSERT_EQ(chat.GetHistory().size(), 20u);
    EXPECT_EQ(chat.GetHistory().front(), "vexor") << "the 21st line dropped the first";
    EXPECT_EQ(chat.GetHistory().back(), "line18");
}

TEST_F(PlayChatTest, FriendModeWhispersToItselfAndEachFriendOnline) {
    friendShown = true;
    online      = "bob";
    play->SetFriends({"ann", "bob", "cid"});
    Type("hey");
    const std::string whisper = std::to_string(MSG_WHISPER);
    // The own copy goes first, then the one friend of three who is online. The last byte is 1
    // here, where a whisper typed with a name in brackets carries 0.
    EXPECT_EQ(sent, (std::vector<std::vector<std::string>>{{whisper, "me", "hey", "\x01"},
                                                            {whisper, "bob", "hey", "\x01"}}));
    EXPECT_EQ(edit.text, "hey") << "friend mode keeps the line";
    EXPECT_TRUE(play->friendMode);

    sent.clear();
    play->SetFriends({});
    // With an empty list just the copy to oneself goes out.
    Type("again");
    EXPECT_EQ(sent.size(), 1u) << "no names held, no walk past them";
}

TEST_F(PlayChatTest, AnEmptyLineEndsTheChat) {
    edit.text = "";
    // The result tells the caller whether the chat goes on: false for the empty line, which sends
    // nothing, and true for a line that was sent. The second line passes the flood limits without
    // moving the clock because nothing was sent before it.
    EXPECT_FALSE(play->OnEnter(chat));
    EXPECT_TRUE(sent.empty());
    edit.text = "x";
    EXPECT_TRUE(play->OnEnter(chat));
    EXPECT_EQ(sent.size(), 1u);
}

}  // namespace modes_test
