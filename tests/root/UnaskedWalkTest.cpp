// The whole client, headless, against the sandbox with its pushes at their own pace: whatever
// the server sends unasked and whatever a screen opens by itself as it is entered (the activity
// hub, invitations, couple and ring requests, the pet back from its outing, the new-mail
// question) comes one at a time. Standing still on the hall's lobby page and in the shared house,
// the player never has two such dialogs over the screen; in a room, a mail that arrives as the
// player presses 开始 asks nothing before the song.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/NoticeDlg.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/hall/StateCommunityHall.h"

namespace {

class UnaskedWalk : public CWalkFixture {};

// The sandbox's pushes of a visit come within this much of the game's time.
constexpr uint32_t HALL_WATCH_MS  = 200000;
constexpr uint32_t HOUSE_WATCH_MS = 150000;

// Watches a screen the player stands still on for `watchMs` of the game's time: never two
// dialogs to answer at once, and none put in the place of one the player has not answered,
// so all the player meets standing still is the first (the rest wait in line). True once the
// time is over. While it watches, the frames come as on a machine that draws ten a second:
// minutes of standing still take a few thousand frames.
class CRestWatch {
public:
    explicit CRestWatch(uint32_t watchMs) : m_watch(watchMs) {}
    bool Step() {
        CWalkClock* const clock = CWalkClock::Current();
        if (!m_started) {
            m_started = true;
            m_from    = ClockNowMs();
            if (clock != nullptr) {
                clock->Watch(true);
            }
        }
        const std::vector<const CDialogBase*> standing = StandingDialogs();
        std::string                           names;
        for (const CDialogBase* const dialog : standing) {
            names += DescribeDialog(dialog) + "; ";
            const auto life = dialog->GetLife().lock();
            if (std::none_of(m_seen.begin(), m_seen.end(),
                             [&life](const auto& seen) { return seen.lock() == life; })) {
                m_seen.push_back(dialog->GetLife());
                m_seenNames += DescribeDialog(dialog) + " at " +
                               std::to_string(ClockElapsed(m_from, ClockNowMs())) + " ms; ";
            }
        }
        if (standing.size() > 1 && m_reported < 3) {
            ++m_reported;
            ADD_FAILURE() << standing.size() << " dialogs at once at "
                          << ClockElapsed(m_from, ClockNowMs()) << " ms: " << names;
        }
        const bool over = ClockElapsed(m_from, ClockNowMs()) >= m_watch;
        if (over && clock != nullptr) {
            clock->Watch(false);
        }
        return over;
    }
    size_t             GetSeen() const { return m_seen.size(); }
    const std::string& GetSeenNames() const { return m_seenNames; }

private:
    uint32_t                                 m_watch;
    uint32_t                                 m_from     = 0;
    bool                                     m_started  = false;
    int                                      m_reported = 0;
    std::vector<std::weak_ptr<CDialogBase*>> m_seen;
    std::string                              m_seenNames;
};

TEST_F(UnaskedWalk, OnTheLobbyPageTheUnaskedDialogsComeOneAtATime) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Square, Page, Resting, Done };
    Step          step = Step::Square;
    CHallApproach approach(CHallApproach::Goal::Square);
    CRestWatch    rest(HALL_WATCH_MS);
    const WalkRun run = RunWalk(server, WALK_LIMIT * 3, [&](int settled) {
        switch (step) {
            case Step::Square:
                if (approach.Step(settled)) {
                    PushClick(DANCE_ROOMS);
                    step = Step::Page;
                }
                return false;
            case Step::Page: {
                const auto* const hall = Current<CStateCommunityHall>();
                if (hall != nullptr && hall->GetPage() == HALL_PAGE_LOBBY) {
                    step = Step::Resting;
                }
                return false;
            }
            case Step::Resting:
                if (rest.Step()) {
                    EXPECT_EQ(rest.GetSeen(), 1u) << "the hub greets the player, and the rest wait "
                                                     "behind it: "
                                                  << rest.GetSeenNames();
                    step = Step::Done;
                }
                return step == Step::Done;
            case Step::Done:
                return true;
        }
        return false;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// The pet the sandbox brings back from its outing while the player stands on the lobby page
// shows each thing it brought, a biscuit, another and the coin bag, by picture and name.
TEST_F(UnaskedWalk, ThePetBackFromItsOutingShowsEachThingItBrought) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = {{"invite_ms", "0"}, {"lobby_mail", "0"},
                                         {"relations_ms", "0"}, {"visitor_ms", "0"},
                                         {"level_reward", "0"}, {"rank_invite_ms", "0"},
                                         {"family_invite_ms", "0"}, {"friend_added_ms", "0"},
                                         {"outing_ms", "90000"}},
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Lobby, Loot, Done };
    Step                     step = Step::Lobby;
    CHallApproach            approach(CHallApproach::Goal::LobbyPage);
    std::vector<std::string> names;  // as each item stood
    int                      still = 0;
    const WalkRun run = RunWalk(server, WALK_LIMIT * 2, [&](int settled) {
        switch (step) {
            case Step::Lobby:
                if (approach.Step(settled)) {
                    step = Step::Loot;
                }
                return false;
            case Step::Loot: {
                const auto* const name = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("ItemName");
                const auto* const caption = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlLabel>("RiskResult_Text");
                const bool up = name != nullptr && caption != nullptr && ControlTakesClicks("ok") !=
                                ControlTakesClicks("next") && !g_pMrvUIMgr->IsAnyEffectUnderway();
                still = up && settled > 2 ? still + 1 : 0;
                if (still < 3) {
                    return false;
                }
                still = 0;
                names.push_back(GbkToUtf8(name->GetText()));
                if (ControlTakesClicks("next")) {
                    ClickControl("next");
                    return false;
                }
                ClickControl("ok");
                step = Step::Done;
                return false;
            }
            case Step::Done:
                return g_pMrvUIMgr->FindControl("ItemName") == nullptr;
        }
        return false;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"普通饼干!", "营养饼干!", "大钱夹!"}));
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// The room at rest, then its 开始; the sandbox's mail comes with the start's answer.
TEST_F(UnaskedWalk, AMailArrivingAsTheStartIsPressedAsksNothingBeforeTheSong) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"mail_on_start", "1"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Done };
    Step          step = Step::Approach;
    CSongApproach approach;
    CRestWatch    rest(2000);
    approach.SetRoomStep([&rest](int) { return rest.Step(); });
    bool          asked = false;
    const WalkRun run   = RunWalk(server, WALK_LIMIT * 2, [&](int settled) {
        const CNoticeDlg* const box = g_pMrvUIMgr->GetMessageBox();
        asked = asked || (box != nullptr &&
                          GbkToUtf8(box->GetText()).find("信箱中有新邮件") != std::string::npos);
        if (approach.Step(settled)) {
            step = Step::Done;
        }
        return step == Step::Done;
    });
    EXPECT_FALSE(asked) << "the mail question came between 开始 and the song";
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

// The shared house of the account "house", entered from the hall's houses, with its residents'
// social life and the pet's outing coming while the player stands in it.
TEST_F(UnaskedWalk, InTheSharedHouseTheUnaskedDialogsComeOneAtATime) {
    CTestServer server(TestServerScript::Sandbox(), {.runTimeoutMs = 0, .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Approach, Entering, Resting, Done };
    Step                 step = Step::Approach;
    CSharedHouseApproach approach("house");
    CRestWatch           rest(HOUSE_WATCH_MS);
    const WalkRun        run = RunWalk(server, WALK_LIMIT * 3, [&](int settled) {
        switch (step) {
            case Step::Approach:
                if (approach.Step(settled)) {
                    step = Step::Entering;
                }
                return false;
            case Step::Entering:
                if (Running(STATE_COHABIT_HOUSE)) {
                    step = Step::Resting;
                }
                return false;
            case Step::Resting:
                if (rest.Step()) {
                    EXPECT_LE(rest.GetSeen(), 1u)
                        << "one waits for the player, the rest behind it: " << rest.GetSeenNames();
                    step = Step::Done;
                }
                return step == Step::Done;
            case Step::Done:
                return true;
        }
        return false;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
