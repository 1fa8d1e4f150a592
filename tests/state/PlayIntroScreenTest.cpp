// The song intro on the sample four-key play screen: the song's name, level and tempo and the
// start effects a plain room shows, and the life panels at the chart's start.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlEventSink.h"
#include "NoticeFixture.h"
#include "avatar/Dancer.h"
#include "net/MsgIds.h"
#include "state/StateGameplay.h"
#include "state/StateGameplay_Screen.h"

namespace {

class PlayIntroScreenTest : public CNoticeFixture {
protected:
    PlayIntroScreenTest() {
        for (const char* set : {"GamePlay/PlayNormal", "Arrow"}) {
            PrepareSet(set);
        }
        PrepareLayout("GamePlay/PlayNormal/GamePlayNormal.xml");
    }
    ~PlayIntroScreenTest() override {
        play.reset();
        m_ui.ResetAllLayers();
    }

    bool Shown(const char* name) const {
        const Ctl2D::CCtlEventSink* const control = play->GetScreen()->Control(name);
        return control != nullptr && control->IsShownFlag();
    }
    Ctl2D::CCtlEffect* Effect(const char* name) const {
        return dynamic_cast<Ctl2D::CCtlEffect*>(play->GetScreen()->LookUpFx(name));
    }

    std::unique_ptr<CStateGameplay> play;
    uint32_t                        now = 5000;
};

TEST_F(PlayIntroScreenTest, APlainRoomShowsTheSongWithTheStartEffects) {
    PlayStateRoom room;
    room.seated[0] = true;
    room.names[0]  = "me";
    play           = std::make_unique<CStateGameplay>(room);
    play->SetClock([this] { return now; });
    play->SetServerClock([this] { return now; });
    play->SetSender([](const CMsg&, int32_t) {});
    play->SetStateRequest([](int32_t) {});
    play->SetPlayLoad([] {});
    play->SetChartSetup(
        [this] { play->GetSession().Seat(0, std::make_unique<CDancer>(0, nullptr)); });
    play->Load2DInterface();
    play->Initialize();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (play->GetPhase() == PLAY_PHASE_LOADING && std::chrono::steady_clock::now() < deadline) {
        play->StepNormalPlay();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(play->GetPhase(), PLAY_PHASE_WAIT_START);
    ASSERT_NE(play->GetScreen(), nullptr);
    EXPECT_FALSE(Shown("s_musicname"));

    CMsg           start(MSG_PLAY_START);
    const uint32_t moment = now + 10;
    start.WriteData(&moment, sizeof(moment));
    start.Clear();
    play->OnMessage(start);
    play->StepNormalPlay();
    for (const char* label : {"s_musicname", "s_musiclevel", "s_musicbpm"}) {
        EXPECT_TRUE(Shown(label)) << label;
    }
    Ctl2D::CCtlEffect* const start1 = Effect("Start1");
    Ctl2D::CCtlEffect* const start2 = Effect("Start2");
    ASSERT_NE(start1, nullptr);
    ASSERT_NE(start2, nullptr);
    EXPECT_TRUE(start1->IsRunning());
    EXPECT_FALSE(start2->IsRunning());

    now = moment;
    play->StepNormalPlay();
    EXPECT_EQ(play->GetPhase(), PLAY_PHASE_CHART);
    for (const char* panel : {"myhp_progress", "HpEft_Progress", "MyFullHp", "MyHpBack"}) {
        EXPECT_TRUE(Shown(panel)) << panel;
    }

    start1->SetFinished(true);
    now += 4001;
    play->StepNormalPlay();
    EXPECT_TRUE(start2->IsRunning());
}

}  // namespace
