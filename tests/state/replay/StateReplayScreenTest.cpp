// The replay state's sample screen: a capture hides "Exit" (the replay ends only with its
// game) and shows the capture mark; an ordinary replay the other way round.

#include <gtest/gtest.h>

#include <memory>

#include "StateScreenFixture.h"
#include "platform/VideoWriter.h"
#include "state/replay/StateReplay.h"

namespace {

class StateReplayScreen : public CStateScreenFixture {
protected:
    StateReplayScreen() {
        Install("replay/replay.xml");
        Install("replay/recordavi.xml");
    }
    // The state's screen, the file unreadable (it only has to stand up).
    std::unique_ptr<CStateReplay> Open() {
        auto state = std::make_unique<CStateReplay>();
        state->SetFileReader([] { return ReplayReadResult{}; });
        state->Initialize();
        return state;
    }
    bool Shown(const char* name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control != nullptr && control->IsShownFlag();
    }
};

TEST_F(StateReplayScreen, ACaptureHidesExitAndShowsItsMark) {
    struct Case {
        const char* name;
        uint8_t     recordVideo;
        bool        exit, mark;
    };
    const Case cases[] = {{"an ordinary replay", 0, true, false}, {"a capture", 1, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_config.SetRecordVideo(c.recordVideo);
        auto state = Open();
        EXPECT_EQ(state->IsCapturing(), c.recordVideo != 0);
        EXPECT_EQ(Shown("Exit"), c.exit);
        EXPECT_EQ(Shown("label_avi"), c.mark);
        state->Exit();
        EXPECT_EQ(m_config.GetRecordVideo(), 0) << "a capture covers one replay";
    }
}

}  // namespace
