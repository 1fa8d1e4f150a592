// The countdown registry on a clock the test drives: timers set against the group's last sync,
// syncs and reductions, what runs out at a tick and who is told, calls on groups that are not
// open, the clock's wrap, and the countdown texts.

#include "gamedata/agency/CountdownMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int32_t kGroup = 5;

class Countdowns : public testing::Test {
protected:
    Countdowns() { mgr.OpenGroup(kGroup); }

    void Advance(uint32_t seconds) { now += seconds * 1000; }
    // Records every key that runs out in `group`.
    void Listen(int32_t group) {
        mgr.AddListener(group, NewDelegateFn<const CCountdownKey&>(
                                   [this](const CCountdownKey& k) { expired.push_back(k); }));
    }

    uint32_t                   now = 1'000'000;
    CCountdownMgr              mgr{[this] { return now; }};
    std::vector<CCountdownKey> expired;
};

TEST_F(Countdowns, TimersCountFromTheLastSyncAndRunOutAtTheNextTick) {
    Listen(kGroup);
    const CCountdownKey study = std::string("Ann");
    const CCountdownKey made  = CCountdownOwnerKey{"me", 7};

    mgr.SetTimer(kGroup, 0, 0);
    Advance(10);  // ten seconds unsynced
    mgr.SetTimer(kGroup, study, 60);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, study), 50u) << "counted from the last sync";
    mgr.SyncGroup(kGroup);
    mgr.SetTimer(kGroup, study, 60);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, study), 60u) << "synced first";
    mgr.SetTimer(kGroup, made, 5);

    mgr.Tick();
    ASSERT_EQ(expired, std::vector<CCountdownKey>{CCountdownKey(0)}) << "0 s runs out at once";
    EXPECT_EQ(mgr.GetTimerCount(kGroup), 2u);

    Advance(6);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, made), 0u) << "run out, not yet ticked";
    mgr.SyncGroup(kGroup);  // a sync after it ran out leaves it at 0: still due
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, study), 54u);
    mgr.Tick();
    EXPECT_EQ(expired.back(), made);
    EXPECT_EQ(mgr.GetTimerCount(kGroup), 1u);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, CCountdownKey(std::string("Bo"))), 0u) << "absent";
}

TEST_F(Countdowns, ReducingTakesSecondsOffTheStoredTimeNotBelowZero) {
    struct Case {
        int32_t  stored, cut;
        uint32_t left;
    };
    for (const Case& c : {Case{20, 30, 0}, Case{90, 30, 60}, Case{90, -5, 90}}) {
        SCOPED_TRACE(testing::Message() << c.stored << " - " << c.cut);
        mgr.SetTimer(kGroup, 1, c.stored);
        mgr.ReduceTimer(kGroup, c.cut, 1);
        EXPECT_EQ(mgr.GetTimerSeconds(kGroup, 1), c.left);
    }
    mgr.ReduceTimer(kGroup, 10, 2);  // absent: created spent
    Listen(kGroup);
    mgr.Tick();
    EXPECT_EQ(expired, std::vector<CCountdownKey>{CCountdownKey(2)});
}

TEST_F(Countdowns, NegativeOrHugeSecondsNeverWrapIntoAnotherCountdown) {
    mgr.SyncAndSetDefaultTimer(kGroup, -1);
    EXPECT_EQ(mgr.GetDefaultTimerSeconds(kGroup), 0u) << "negative is none, not 49 days";
    mgr.SetTimer(kGroup, 1, 5'000'000);  // past 2^32 ms: saturates instead of wrapping short
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, 1), 4'294'967u);
    Listen(kGroup);
    mgr.Tick();
    EXPECT_EQ(expired, std::vector<CCountdownKey>{CCountdownKey(0)});
}

TEST_F(Countdowns, TheClockWrappingUnderARunningTimerKeepsItsTime) {
    now = 0xFFFF'FFFFu - 4'999u;  // five seconds before the wrap
    mgr.OpenGroup(1);
    Listen(1);
    mgr.SyncAndSetDefaultTimer(1, 20);
    Advance(15);
    EXPECT_EQ(mgr.GetDefaultTimerSeconds(1), 5u);
    EXPECT_EQ(mgr.GetSecondsSinceSync(1), 15u);
    mgr.Tick();
    EXPECT_TRUE(expired.empty());
    Advance(5);
    mgr.Tick();
    EXPECT_EQ(expired.size(), 1u);
}

TEST_F(Countdowns, ListenersMaySetTimersOrRemoveTheirGroupWhileTold) {
    mgr.OpenGroup(6);
    int told = 0;
    mgr.AddListener(kGroup, NewDelegateFn<const CCountdownKey&>([&](const CCountdownKey&) {
                        ++told;
                        mgr.SetTimer(kGroup, 9, 0);  // a follow-up timer
                    }));
    mgr.AddListener(6, NewDelegateFn<const CCountdownKey&>([&](const CCountdownKey&) {
                        ++told;
                        mgr.RemoveGroup(6, CCountdownMgr::Removal::Always);
                    }));
    mgr.SetTimer(kGroup, 1, 0);
    mgr.SetTimer(6, 1, 0);
    mgr.SetTimer(6, 2, 0);  // its group is gone before its turn
    mgr.Tick();
    EXPECT_EQ(told, 2);
    EXPECT_FALSE(mgr.HasGroup(6));
    EXPECT_EQ(mgr.GetTimerCount(kGroup), 1u) << "the follow-up waits for the next tick";
    mgr.Tick();
    EXPECT_EQ(told, 3);
}

TEST_F(Countdowns, KeepWhileBusyKeepsAGroupWithTimersAndClosedGroupsAnswerNothing) {
    mgr.SetTimer(kGroup, 0, 30);
    mgr.RemoveGroup(kGroup, CCountdownMgr::Removal::KeepWhileBusy);
    EXPECT_TRUE(mgr.HasGroup(kGroup));
    mgr.RemoveDefaultTimer(kGroup);
    mgr.RemoveGroup(kGroup, CCountdownMgr::Removal::KeepWhileBusy);
    EXPECT_FALSE(mgr.HasGroup(kGroup));

    mgr.SetTimer(kGroup, 0, 30);  // not open: nothing, and nothing opens it
    mgr.ReduceTimer(kGroup, 1, 0);
    mgr.SyncGroup(kGroup);
    EXPECT_FALSE(mgr.HasGroup(kGroup));
    EXPECT_EQ(mgr.GetDefaultTimerSeconds(kGroup), 0u);
    EXPECT_EQ(mgr.GetSecondsSinceSync(kGroup), 0u);
    mgr.Tick();
}

TEST_F(Countdowns, PastTheLimitNewKeysGetNoTimerWhileHeldOnesAndTheDefaultKeepCounting) {
    const int32_t limit = static_cast<int32_t>(CCountdownMgr::TIMERS_PER_GROUP);
    for (int32_t id = 1; id <= limit + 50; ++id) {
        mgr.SetTimer(kGroup, CCountdownOwnerKey{"me", id}, 600);
    }
    mgr.ReduceTimer(kGroup, 10, std::string("Ann"));
    ASSERT_EQ(mgr.GetTimerCount(kGroup), CCountdownMgr::TIMERS_PER_GROUP);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, CCountdownOwnerKey{"me", limit + 1}), 0u);
    mgr.SetTimer(kGroup, CCountdownOwnerKey{"me", 1}, 30);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, CCountdownOwnerKey{"me", 1}), 30u) << "a held key";
    mgr.RemoveTimer(kGroup, CCountdownOwnerKey{"me", 2});
    mgr.SetTimer(kGroup, std::string("Bo"), 40);
    EXPECT_EQ(mgr.GetTimerSeconds(kGroup, std::string("Bo")), 40u) << "room made, room taken";
    mgr.SyncAndSetDefaultTimer(kGroup, 20);
    EXPECT_EQ(mgr.GetDefaultTimerSeconds(kGroup), 20u) << "the group's own timer";
}

TEST(FormatCountdown, HoursMinutesAndSecondsWithTheHoursInFullFrom100) {
    struct Case {
        uint32_t    seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00:00"}, Case{3661, "01:01:01"}, Case{359999, "99:59:59"},
                          Case{360000, "100:00:00"}, Case{3600000, "1000:00:00"},
                          Case{0xFFFFFFFFu, "1193046:28:15"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatCountdown(c.seconds), c.text);
    }
}

}  // namespace
