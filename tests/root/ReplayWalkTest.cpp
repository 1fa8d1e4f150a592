// The whole client, headless, against the sandbox: a sample replay of two dancers plays as the
// hall is reached, its name tags over the dancers; Escape takes no step back from it, the player
// leaves it with its Exit, and back in the hall nothing of it is left on any layer of the
// interface.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlWindow.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "WalkSupport.h"
#include "gamedata/room/ReplayFile.h"
#include "state/replay/StateReplay.h"

namespace {

class ReplayWalk : public CWalkFixture {};

// The texts of every label under `root` that reads one of `names`.
void FindLabelsReading(const Ctl2D::CCtlWindow* root, const std::vector<std::string>& names,
                       std::vector<std::string>& found) {
    // A null root gives an empty loop, so a layer without a root adds nothing. The root itself is
    // not tested, only what lies below it.
    for (const Ctl2D::CCtlWindow* child = root != nullptr ? root->GetFirstChild() : nullptr;
         child != nullptr; child = child->GetNextSibling()) {
        if (const auto* const label = dynamic_cast<const Ctl2D::CCtlLabel*>(child)) {
            for (const std::string& name : names) {
                if (label->GetText() == name) {
                    // Hidden labels are collected as well: a tag that was merely hidden on leaving
                    // still counts as left behind, and the suffix tells the two cases apart in the
                    // failure output.
                    found.push_back(name + (child->IsShown() ? " (shown)" : " (hidden)"));
                }
            }
        }
        // Goes down into each child, label or not, since a tag may sit at any depth.
        FindLabelsReading(child, names, found);
    }
}

TEST_F(ReplayWalk, TheReplaysNameTagsLeaveWithIt) {
    // Mira and Tomo dance in this sample.
    const char                  name[] = "090309070502.rec";
    // The sample is copied under another file name, and the client is given that bare name through
    // -replay, so the copy has to be in the replay folder before the walk starts.
    const std::filesystem::path file   = ReplayFolder() / name;
    std::error_code             ec;
    std::filesystem::create_directories(ReplayFolder(), ec);
    std::filesystem::copy_file(TestBuildPath("sample/replays/090309070500.rec"), file,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // ec holds the result of the copy alone; a folder that could not be created shows up here as a
    // failed copy.
    ASSERT_FALSE(ec) << ec.message();
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0, .params = QuietWalkParams(), .testClock = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    // The order matters: the first name is compared with tag 0 and the second with tag 1.
    const std::vector<std::string> dancers = {"Mira", "Tomo"};
    enum class Step { Selection, Tagged, Escaped, Back, Done };
    Step                     step = Step::Selection;
    CSelectionApproach       selection("walker");
    int                      tagged = 0, escaped = 0, back = 0;
    std::vector<std::string> leftOver;
    const WalkRun            run = RunWalk(
        server, WALK_LIMIT,
        [&](int settled) {
            switch (step) {
                case Step::Selection:
                    if (selection.Step(settled)) {
                        PushClick(ENTER_ROOM);
                        step = Step::Tagged;
                    }
                    break;
                case Step::Tagged: {
                    const auto* const replay = Current<CStateReplay>();
                    const bool shown = Running(STATE_REPLAY) && replay != nullptr &&
                                       replay->NameTagText(0) == dancers[0] &&
                                       replay->NameTagText(1) == dancers[1];
                    // One call without both tags, or with settled at 2 or less, sets the count
                    // back to 0, so Escape is pushed only on the eleventh good call in a row.
                    tagged = shown && settled > 2 ? tagged + 1 : 0;
                    if (tagged > 10) {
                        PushKey(SDL_SCANCODE_ESCAPE);
                        step = Step::Escaped;
                    }
                    break;
                }
                case Step::Escaped:
                    // Checked on each of the eleven calls after the key press, so a step back that
                    // comes a few calls late is still caught.
                    EXPECT_TRUE(Running(STATE_REPLAY)) << "Escape left the replay";
                    EXPECT_TRUE(StandingDialogs().empty()) << "Escape opened something over it";
                    if (++escaped > 10) {
                        ClickControl("Exit");
                        step = Step::Back;
                    }
                    break;
                case Step::Back:
                    // The hall has to stand for eleven settled calls in a row before the search,
                    // which gives the replay's controls time to go.
                    back = Running(STATE_COMMUNITY_HALL) && settled > 2 ? back + 1 : 0;
                    if (back > 10) {
                        // The search covers each layer's whole tree, because a tag left behind
                        // need not be on the layer the hall uses.
                        for (int32_t layer = 0; layer < UI_LAYER_COUNT; ++layer) {
                            FindLabelsReading(g_pMrvUIMgr->GetLayerRoot(layer), dancers,
                                              leftOver);
                        }
                        step = Step::Done;
                    }
                    break;
                case Step::Done:
                    break;
            }
            return step == Step::Done;
        },
        WalkDevice::Recording, {std::string("-replay=") + name});
    // Removes only the copy, once the walk has returned; a failure here is ignored.
    std::filesystem::remove(file, ec);
    EndWalk(server, run.code, run.failure, step, run.stalled, m_missing);
    // An empty list means something only when the walk got as far as Done, since the search runs
    // in the Back step.
    EXPECT_EQ(leftOver, std::vector<std::string>{}) << "the replay's name tags outlive it";
}

}  // namespace
