// The whole client, headless, against the sandbox, through the tutorial: the typed login, the
// server selection's "NewerTeach", the lesson dialog on the sandbox's progress (lesson 0 only,
// for an account it has not seen), lesson 0 chosen and confirmed, then the lesson danced with
// the tutorial's keys pressed at each note's time. The pass is reported (1013 with 1) and
// recorded (1014), the teacher shows it, and the tutorial fades back to the server selection,
// where the player's own key layout is in place again. The layout check looks at each of the
// dialog's pages at rest.

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "dialog/teaching/TeachingDlg.h"
#include "gamedata/GameConfig.h"
#include "note/NewNote.h"
#include "state/serversel/StateLobbySel.h"
#include "state/teaching/StateTeaching.h"
#include "testserver/TestServerProcess.h"

namespace {

constexpr auto TUTORIAL_LIMIT = std::chrono::seconds(120);

std::array<uint8_t, 8> FourKeys() {
    std::array<uint8_t, 8> keys{};
    const auto             codes = g_pGameConfig->GetFourKeyCodes();
    std::copy(codes.begin(), codes.end(), keys.begin());
    return keys;
}

bool ControlShown(const char* name) {
    const Ctl2D::CCtlEventSink* const control = g_pMrvUIMgr->FindControl(name);
    return control != nullptr && control->IsShownFlag();
}

std::vector<std::string> LayoutProblems(const char* page) {
    const Ctl2D::CCtlStatic& dialogs = *g_pMrvUIMgr->GetLayerRoot(UI_LAYER_DIALOG);
    std::vector<std::string> found = LayoutCheck::FindOverlaps(dialogs, page);
    for (std::string& problem :
         LayoutCheck::FindTextsThatDoNotFit(dialogs, page, LayoutCheck::Shown::Only)) {
        found.push_back(std::move(problem));
    }
    return found;
}

class TutorialWalk : public CWalkFixture {
protected:
    // The lesson from the server selection; `viaHall` first enters the hall and leaves it by its
    // exit, as a player who looked around before the tutorial does.
    void PassTheFirstLesson(bool viaHall);
};

void TutorialWalk::PassTheFirstLesson(bool viaHall) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams({{"notices", "0"}}), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Step {
        Selection,
        Hall,
        Square,
        HallLeft,
        Dialog,
        Lessons,
        KeyPage,
        Lesson,
        Back,
        Done
    };
    Step                     step = Step::Selection;
    CSelectionApproach       approach;
    CHubCloser               hub;
    int                      squareFrames = 0;
    CNotePlayer              keys({}, true);
    std::array<uint8_t, 8>   ownKeys{};
    std::vector<std::string> problems;
    bool                     passedSeen = false;

    const WalkRun run = RunWalk(server, TUTORIAL_LIMIT, [&](int settled) {
        switch (step) {
            case Step::Selection:
                if (approach.Step(settled)) {
                    ownKeys = FourKeys();
                    if (viaHall) {
                        PushClick(ENTER_ROOM);
                        step = Step::Hall;
                        break;
                    }
                    ClickControl("NewerTeach");
                    step = Step::Dialog;
                }
                break;
            case Step::Hall:
                // The square, then the dance rooms' page, whose entry shows the player's panel.
                if (HallSquareArrived() && settled > 2) {
                    PushClick(DANCE_ROOMS);
                } else if (const auto* const hall = Current<CStateCommunityHall>();
                           hall != nullptr && hall->GetPage() == HALL_PAGE_LOBBY && hub.Step() &&
                           HallLobbyListed(settled)) {
                    ClickControl("returnlubbysel");
                    step = Step::Square;
                }
                break;
            case Step::Square: {
                // Back on the square, its exit leaves the hall.
                const auto* const hall = Current<CStateCommunityHall>();
                squareFrames = hall != nullptr && hall->GetPage() == HALL_PAGE_SQUARE && settled > 2
                                       ? squareFrames + 1
                                       : 0;
                if (squareFrames > 30) {
                    ClickControl("hallexit");
                    step = Step::HallLeft;
                }
                break;
            }
            case Step::HallLeft:
                if (SelectionReady(settled)) {
                    ClickControl("NewerTeach");
                    step = Step::Dialog;
                }
                break;
            case Step::Dialog: {
                const auto* const selection = Current<CStateLobbySel>();
                const CTeachingDlg* const dialog =
                    selection != nullptr ? selection->GetTutorialDialog() : nullptr;
                if (dialog != nullptr && dialog->IsOpened()) {
                    EXPECT_EQ(g_pGameConfig->m_stateBytes[2], 0) << "a new account's progress";
                    EXPECT_FALSE(g_pMrvUIMgr->FindControl("Button0")->IsDisabled());
                    EXPECT_TRUE(g_pMrvUIMgr->FindControl("Button1")->IsDisabled());
                    EXPECT_TRUE(ControlShown("black1"));
                    const auto found = LayoutProblems("the tutorial's lessons");
                    problems.insert(problems.end(), found.begin(), found.end());
                    ClickControl("Button0");
                    step = Step::Lessons;
                }
                break;
            }
            case Step::Lessons:
                // The teacher dances the lesson once, then the key page shows.
                if (ControlShown("WinKeySelect") && settled > 2) {
                    EXPECT_EQ(g_pGameConfig->m_tutorialLesson, 0);
                    const auto found = LayoutProblems("the tutorial's keys");
                    problems.insert(problems.end(), found.begin(), found.end());
                    ClickControl("next");
                    step = Step::KeyPage;
                }
                break;
            case Step::KeyPage:
                if (Running(STATE_TEACHING)) {
                    EXPECT_EQ(FourKeys(), CTeachingDlg::TUTORIAL_KEYS);
                    step = Step::Lesson;
                }
                break;
            case Step::Lesson: {
                CStateTeaching* const tutorial = Current<CStateTeaching>();
                if (tutorial == nullptr) {
                    step = Step::Back;
                    break;
                }
                if (tutorial->GetPhase() == TEACH_PHASE_PLAYING && tutorial->GetStage() != nullptr) {
                    keys.Play(tutorial->GetStage()->GetNote());
                }
                if (tutorial->GetPhase() >= TEACH_PHASE_RESULT_TALK && !passedSeen) {
                    passedSeen = true;
                    EXPECT_TRUE(tutorial->IsPassed())
                        << tutorial->GetCounts()[0] << " " << tutorial->GetCounts()[1] << " "
                        << tutorial->GetCounts()[2] << " " << tutorial->GetCounts()[3];
                    EXPECT_EQ(g_pGameConfig->m_stateBytes[2], 1) << "recorded by 1014";
                }
                break;
            }
            case Step::Back:
                if (Running(STATE_LOBBY_SEL) && settled > 2) {
                    EXPECT_EQ(g_pStateMgr->GetPreviousId(), STATE_TEACHING);
                    EXPECT_EQ(FourKeys(), ownKeys) << "the player's own layout";
                    step = Step::Done;
                }
                break;
            case Step::Done:
                break;
        }
        return step == Step::Done;
    });
    const std::string out = EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    for (const std::string& problem : problems) {
        ADD_FAILURE() << problem;
    }
    EXPECT_TRUE(passedSeen);
    EXPECT_EQ(keys.Presses(), 4);
    EXPECT_NE(out.find("tutorial passed, furthest 1"), std::string::npos) << out;
}

TEST_F(TutorialWalk, ANewPlayerPassesTheFirstLessonAndComesBackWithTheirOwnKeys) {
    PassTheFirstLesson(false);
}

// The hall sets which device's keys play from the player's record; the lesson after it still
// takes the keyboard the player chose.
TEST_F(TutorialWalk, TheFirstLessonTakesTheKeysAfterAVisitToTheHall) {
    PassTheFirstLesson(true);
}

}  // namespace
