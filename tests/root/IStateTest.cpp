/*
 * Drives a test state by hand, one Update at a time, through loading, running and leaving, and
 * checks how the loading picture is placed and presented on a recording device. The state's
 * interface loads on a second thread, so the tests repeat Update until the step moves on or a
 * real-time limit passes. The state and its loader write to one event log, and taking its entries
 * empties it, so a comparison covers only what happened since the last. The preloader's fields are
 * set directly to decide whether loading starts, waits or asks for more pictures.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

#include "StateTestSupport.h"
#include "platform/MrvException.h"
#include "platform/RenderDeviceRecording.h"

namespace {

using Events = std::vector<std::string>;

class IStateTest : public ::testing::Test {
protected:
    IStateTest() : m_log(m_home / "log.xml", LOG_THRESHOLD_ERRORS), m_clock(5000) {}

    // An empty loader is allowed: the state then passes through loading with no extra work.
    StatePtr MakeState(std::function<void()> loader = {}) {
        auto state      = std::make_unique<CTestState>(9, m_events);
        state->m_loader = std::move(loader);
        return StatePtr(state.release());
    }

    // Frames until the loader has ended and the state has been initialised.
    static void UpdateUntilLoaded(IState& state) {
        // The limit runs on the steady clock, so the loop ends even if loading never does. Running
        // out of time reports nothing here; the caller must check the step or the events
        // afterwards.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
        while (state.GetStep() == StateStep::Loading &&
               std::chrono::steady_clock::now() < deadline) {
            // An exception raised by the loader comes out of this call, on the test's own thread.
            state.Update();
        }
    }

    // Declared before the log, whose path lies inside it, so the directory is made first and
    // removed last.
    CTempDir          m_home;
    CLogMgr           m_log;
    CManualClockScope m_clock;
    CUIPicPreloader   m_preloader;
    CEventLog         m_events;
};

TEST_F(IStateTest, TheInterfaceIsBuiltOnALoadingThreadThenTheStateRuns) {
    std::thread::id loaderThread;
    StatePtr        state = MakeState([&] { loaderThread = std::this_thread::get_id(); });
    state->Update();
    // The short loader may already have returned, so this relies on the state reporting itself as
    // loading until a later Update.
    EXPECT_TRUE(state->IsLoading());
    EXPECT_TRUE(state->IsBusy());
    UpdateUntilLoaded(*state);
    EXPECT_EQ(state->GetStep(), StateStep::Loaded);
    EXPECT_FALSE(state->IsLoading());
    // A default id belongs to no thread, so this proves that the loader ran at all.
    EXPECT_NE(loaderThread, std::thread::id{});
    EXPECT_NE(loaderThread, std::this_thread::get_id());
    EXPECT_EQ(m_events.Take(), (Events{"build 9", "pics 9", "init 9"}));

    state->Update();
    EXPECT_EQ(state->GetStep(), StateStep::Running);
    state->SetStep(StateStep::Leaving);
    state->Update();
    EXPECT_EQ(state->GetStep(), StateStep::Left);
    EXPECT_EQ(m_events.Take(), (Events{"exit 9"}));
}

TEST_F(IStateTest, AnExceptionOfAnyTypeOnTheLoaderBecomesTheStateLoadError) {
    const std::string longAscii(200, 'x');
    // In GBK the character takes two bytes, 200 in all. The text is cut at 127 bytes, which leaves
    // 63 whole characters, or 126 bytes.
    std::string       longChinese;
    for (int i = 0; i < 100; ++i) {
        longChinese += Gbk("中");
    }
    struct Case {
        std::function<void()> raise;
        std::string           expected;
    };
    const Case cases[] = {
        {[] { throw CMrvException("layout missing"); }, "layout missing"},
        {[] { throw std::runtime_error("bad table"); }, "bad table"},
        {[] { throw 7; }, "Load2DInterface failed with an unknown exception"},
        {[&] { throw std::runtime_error(longAscii); }, std::string(127, 'x')},
        // 127 bytes would end inside a character.
        {[&] { throw CMrvException(longChinese); }, longChinese.substr(0, 126)},
    };
    for (const Case& c : cases) {
        StatePtr    state = MakeState(c.raise);
        // Stays empty if nothing is thrown, which then fails the comparison below.
        std::string caught;
        try {
            UpdateUntilLoaded(*state);
        } catch (const CMrvException& e) {
            caught = e.what();
        }
        EXPECT_EQ(caught, c.expected);
        // A failed load leaves the step at Loading although no loader runs any more, so the step
        // alone does not tell whether one is active.
        EXPECT_EQ(state->GetStep(), StateStep::Loading);
        EXPECT_FALSE(state->IsLoading());
    }
}

TEST_F(IStateTest, AStateDeletedWhileLoadingWaitsForItsLoader) {
    // Declared before the state so that it outlives the loader, which writes to it by reference,
    // even if the assertion below returns early.
    std::atomic<bool> finished{false};
    StatePtr          state = MakeState([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        m_events.Add("loaded");
        finished = true;
    });
    state->Update();
    ASSERT_TRUE(state->IsLoading());
    state.reset();
    EXPECT_TRUE(finished);
    // "loaded" before "delete 9" shows that deletion waited for the loader; there is no "init 9"
    // because no Update followed the load.
    EXPECT_EQ(m_events.Take(), (Events{"build 9", "pics 9", "loaded", "delete 9"}));
}

TEST_F(IStateTest, AGroupBeingPreloadedIsWaitedFor) {
    m_preloader.m_currentGroup = 2;
    m_preloader.m_workFinished = 0;
    m_preloader.SetGroupStatus(2, PRELOAD_REQUESTED);
    StatePtr state = MakeState();
    state->Update();
    state->Update();
    EXPECT_FALSE(state->IsLoading());
    // The build comes before the wait, while the pictures and the loader come after it.
    EXPECT_EQ(m_events.Take(), Events{"build 9"});

    m_preloader.m_workFinished = 1;  // the preloader has given up or finished
    // This Update only settles the group, from requested to given up; the loader starts with the
    // next one.
    state->Update();
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_GAVEUP);
    EXPECT_FALSE(state->IsLoading());
    state->Update();
    EXPECT_TRUE(state->IsLoading());
    UpdateUntilLoaded(*state);
    EXPECT_EQ(m_events.Take(), (Events{"pics 9", "init 9"}));
}

TEST_F(IStateTest, TheLoginScreenLoadedAsksForTheServerSelectionPictures) {
    // These two fields are the only difference from the plain setup, so they alone bring about the
    // request for group 2.
    m_preloader.m_currentGroup  = 1;
    m_preloader.m_changePending = 1;
    StatePtr state              = MakeState();
    UpdateUntilLoaded(*state);
    state->Update();
    EXPECT_EQ(m_preloader.m_changePending, 0);
    EXPECT_EQ(m_preloader.GetGroupStatus(2), PRELOAD_REQUESTED);
}

TEST(LoadingPicture, IsPresentedAtOnceInAFrameOfItsOwn) {
    CRecordingDevice device;
    const TextureId  picture = device.CreateTexture({512, 512, 1, TexFormat::A8R8G8B8, 0});
    // Drops the texture's creation from the record, leaving only the calls of the presentation.
    device.ClearCalls();
    PresentLoadingQuad(
        device, picture,
        LayLoadingPicture(400, 300, 512, 512, LOADING_ALIGN_RIGHT, LOADING_ALIGN_BOTTOM));
    const std::vector<DevCall> expected = {DevCall::BeginScene, DevCall::SetTexture,
                                           DevCall::SetFvf,     DevCall::DrawPrimitiveUp,
                                           DevCall::EndScene,   DevCall::Present};
    EXPECT_EQ(device.GetCallKinds(), expected);
    EXPECT_EQ(device.GetDrawnPrimitives(), 2u) << "one strip of two triangles";
}

TEST(LoadingPicture, IsPlacedByItsAlignment) {
    // The expected places fit an 800x600 screen: the far edge starts at 800 - 400 = 400 and 600 -
    // 300 = 300, the centre at half of that, 200 and 150. The last case shows that other alignment
    // values, here 5 and 3, also give the centre. The final two numbers are the part of the
    // texture that the picture fills.
    struct Case {
        int32_t     horizontal, vertical;
        LoadingQuad expected;
    };
    // A 400x300 picture in a 512x512 texture.
    const Case cases[] = {
        {0, 0, {0, 0, 400, 300, 400.0f / 512, 300.0f / 512}},
        {2, 8, {400, 300, 800, 600, 400.0f / 512, 300.0f / 512}},
        {1, 4, {200, 150, 600, 450, 400.0f / 512, 300.0f / 512}},
        {5, 3, {200, 150, 600, 450, 400.0f / 512, 300.0f / 512}},
    };
    for (const Case& c : cases) {
        const LoadingQuad quad = LayLoadingPicture(400, 300, 512, 512, c.horizontal, c.vertical);
        EXPECT_FLOAT_EQ(quad.left, c.expected.left);
        EXPECT_FLOAT_EQ(quad.top, c.expected.top);
        EXPECT_FLOAT_EQ(quad.right, c.expected.right);
        EXPECT_FLOAT_EQ(quad.bottom, c.expected.bottom);
        EXPECT_FLOAT_EQ(quad.u, c.expected.u);
        EXPECT_FLOAT_EQ(quad.v, c.expected.v);
    }
    EXPECT_FLOAT_EQ(LayLoadingPicture(400, 300, 0, 0, 0, 0).u, 0.0f);  // no texture, no division
}

}  // namespace
