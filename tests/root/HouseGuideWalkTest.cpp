// The whole client, headless, against the sandbox: the account "newhouse" has just moved into its
// shared house. Through the hall's houses and "Intohouse" the house opens with the task dialog on
// the first guide task, although the hall asked for the house's description (which ends a guide
// chain) on the way in. The task is accepted, the sandbox finds it done, and its hand-in offers
// the second guide task once the notice is answered.

#include <gtest/gtest.h>

#include <string>

#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/cohabit/CohabitTaskDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/HouseTaskTable.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/hall/StateCommunityHall.h"

namespace {

class HouseGuideWalk : public CWalkFixture {};

// The house's task dialog once it has opened and its effects are over; else null.
CCohabitTaskDlg* StandingTasks() {
    auto* const house = Current<CStateMyCohabitHouse>();
    auto* const tasks = house != nullptr
                            ? dynamic_cast<CCohabitTaskDlg*>(house->GetDialog(HouseDialog::Task))
                            : nullptr;
    return tasks != nullptr && tasks->IsOpened() && !g_pMrvUIMgr->IsAnyEffectUnderway() ? tasks
                                                                                        : nullptr;
}

uint8_t GuideState(int32_t task) {
    const CCohabitTaskRecord* const record =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindHouseTask(task) : nullptr;
    return record != nullptr ? record->state : 254;
}

TEST_F(HouseGuideWalk, ANewResidentIsGreetedByTheGuideChainAndHandsInItsFirstTask) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"notices", "0"},
                                                         {"garden_co_invite", "0"},
                                                         {"house_items", "0"},
                                                         {"house_partner", "0"},
                                                         {"house_social_ms", "0"},
                                                         {"house_news", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step { Entering, House, Accepted, HandIn, Submitted, Next, Done };
    Step                 step = Step::Entering;
    CSharedHouseApproach approach("newhouse");
    const WalkRun        run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Entering:
                if (approach.Step(settled)) {
                    step = Step::House;
                }
                return false;
            case Step::House:
                // The dialog holds the screen: its own state is waited on, not `settled`.
                if (CCohabitTaskDlg* const tasks = StandingTasks()) {
                    EXPECT_EQ(g_pPlayerInfoMgr->m_houseTasksLocked, 1);
                    EXPECT_EQ(tasks->GetShownTask().code, 1);
                    tasks->OnAccept();
                    step = Step::Accepted;
                }
                return false;
            case Step::Accepted:
                // The sandbox finds the accepted task done a while later.
                if (GuideState(1) == kHouseTaskCompleted &&
                    Current<CStateMyCohabitHouse>()->GetDialog(HouseDialog::Task) == nullptr) {
                    g_pMrvUIMgr->CloseMessageBox();
                    Current<CStateMyCohabitHouse>()->OpenTaskDlg();
                    step = Step::HandIn;
                }
                return false;
            case Step::HandIn:
                if (CCohabitTaskDlg* const tasks = StandingTasks()) {
                    tasks->OnSubmit();
                    step = Step::Submitted;
                }
                return false;
            case Step::Submitted:
                if (CNoticeDlg* const box = BoxSaying("引导任务提交成功")) {
                    box->Answer(0);
                    step = Step::Next;
                }
                return false;
            case Step::Next:
                if (CCohabitTaskDlg* const tasks = StandingTasks();
                    tasks != nullptr && tasks->GetShownTask().code == 2) {
                    EXPECT_EQ(GuideState(1), 254) << "the handed-in task gives way to the next";
                    EXPECT_EQ(GuideState(2), kHouseTaskOffered);
                    step = Step::Done;
                    return true;
                }
                return false;
            case Step::Done:
                return true;
        }
        return false;
    });
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
}

}  // namespace
