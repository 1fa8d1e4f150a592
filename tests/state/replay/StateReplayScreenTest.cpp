// The replay state's sample screen: a capture hides "Exit" (the replay ends only with its
// game) and shows the capture mark; an ordinary replay the other way round. The dancers' name
// tags and the own seat's arrow.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "2DControl/CtlEffect.h"
#include "StateScreenFixture.h"
#include "avatar/Dancer.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/SongListMgr.h"
#include "platform/InputKeys.h"
#include "platform/VideoWriter.h"
#include "state/replay/StateReplay.h"
#include "system/InputEvent.h"

namespace {

// Dancers for the seated players and nothing else.
class CStandingScene : public IReplayScene {
public:
    bool Build(const ReplayContents& file, const SongRecord*) override {
        for (uint8_t seat = 0; seat < REPLAY_SEATS; ++seat)
            if (file.players[seat])
                m_dancers[seat] = std::make_unique<CDancer>(0, nullptr);
        return true;
    }
    uint32_t FirstGroupBeats() const override { return 0; }
    void     LoadCameraSet(int32_t) override {}
    void     StartMainCameras() override {}
    bool     StartSong(const std::string&) override { return true; }
    void     StopSong() override {}
    bool     SongPlaying() const override { return true; }
    void     StartDances() override {}
    void     Update(uint32_t) override {}
    CDancer* ReplayDancer(uint8_t seat) override {
        return seat < REPLAY_SEATS ? m_dancers[seat].get() : nullptr;
    }
    uint32_t GroupCount() const override { return 0; }
    float    StartGroup(uint8_t, uint32_t, float) override { return 0; }

private:
    std::array<std::unique_ptr<CDancer>, REPLAY_SEATS> m_dancers;
};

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

// The state on a readable `file` whose song is known, with dancers that only stand.
std::unique_ptr<CStateReplay> OpenFile(std::shared_ptr<ReplayContents> file,
                                       const SongRecord&               song) {
    auto state = std::make_unique<CStateReplay>();
    state->SetSceneMaker([](CStateReplay&) { return std::make_unique<CStandingScene>(); });
    state->SetSongFinder([&song](int32_t, bool) { return &song; });
    state->SetFileReader([file] {
        ReplayReadResult r;
        r.status = ReplayReadStatus::Read;
        r.tag    = 13;
        r.contents.emplace(std::move(*file));
        return r;
    });
    state->Initialize();
    return state;
}

TEST_F(StateReplayScreen, NameTagsNameTheDancersAndTheArrowMarksTheOwnSeat) {
    auto file = std::make_shared<ReplayContents>();
    ReplayPutU32(file->header.data(), REPLAY_INFO_OWN_SEAT, 2);
    const char* const names[] = {"Nami", nullptr, "Kai%s"};
    for (uint8_t seat = 0; seat < 3; ++seat) {
        if (names[seat] == nullptr)
            continue;
        file->players[seat] = std::make_unique<CPlayerInfo>();
        std::strncpy(file->players[seat]->nickname, names[seat], PLAYER_NICKNAME_BYTES - 1);
    }
    const SongRecord song{};
    auto             state = OpenFile(file, song);
    ASSERT_EQ(state->GetPhase(), REPLAY_PHASE_READY) << state->GetFailure();
    EXPECT_EQ(state->NameTagText(0), "Nami");
    EXPECT_EQ(state->NameTagText(1), "") << "an empty seat shows no tag";
    EXPECT_EQ(state->NameTagText(2), "Kai%s");
    EXPECT_FALSE(state->ArrowShown(0));
    EXPECT_TRUE(state->ArrowShown(2));
    state->Exit();
}

// F2 pressed on the keyboard reaches the state through the screen's shortcut box.
TEST_F(StateReplayScreen, TheCameraKeyReachesTheStateThroughTheShortcutBox) {
    auto file        = std::make_shared<ReplayContents>();
    file->players[0] = std::make_unique<CPlayerInfo>();
    const SongRecord song{};
    auto             state = OpenFile(file, song);
    ASSERT_EQ(state->GetPhase(), REPLAY_PHASE_READY) << state->GetFailure();
    state->MainStep();
    m_ui.HandleInput({INPUT_KEY_DOWN, KC_F1, 0, 0});
    EXPECT_EQ(state->GetPresetCamera(), REPLAY_NO_PRESET_CAMERA) << "another key";
    for (const int32_t preset : {0, 1}) {
        m_ui.HandleInput({INPUT_KEY_DOWN, KC_F2, 0, 0});
        EXPECT_EQ(state->GetPresetCamera(), preset);
    }
    state->Exit();
}

// Kinds 19 and 20 slide the round's card in and out: a family battle's win, otherwise the
// punishment.
TEST_F(StateReplayScreen, TheRoundsCardsSlideInAndOut) {
    struct Case {
        uint8_t     teamMode;
        int32_t     kind;
        const char* card;
    };
    const Case cases[] = {{7, 19, "TransFamillywin1"},
                          {7, 20, "TransFamillywin2"},
                          {1, 19, "TransPunish1"},
                          {3, 20, "TransPunish2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        auto file                           = std::make_shared<ReplayContents>();
        file->header[REPLAY_INFO_TEAM_MODE] = c.teamMode;
        file->players[0]                    = std::make_unique<CPlayerInfo>();
        ReplayEvent e;
        e.kind = c.kind;
        e.time = 100;
        file->events.push_back(e);
        uint32_t         now = 1000;
        const SongRecord song{};
        auto             state = OpenFile(file, song);
        state->SetClock([&now] { return now; });
        const auto* const card = dynamic_cast<const Ctl2D::CCtlEffect*>(m_ui.FindEffect(c.card));
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->IsRunning());
        for (int i = 0; i < 10; ++i, now += 50)
            state->MainStep();
        EXPECT_TRUE(card->IsRunning());
        state->Exit();
    }
}

}  // namespace
