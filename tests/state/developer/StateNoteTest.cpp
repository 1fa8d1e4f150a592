// The chart test run by the state manager in a game folder of its own: the play screen's two
// buttons, charts from the music folder, and a generated song played end to end with scripted
// key presses, judged by the reference judge script, its key sounds timed against its notes.

#include "TestPaths.h"
#include "state/developer/StateNote.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "CaptureDevice.h"
#include "ChartCompiler.h"
#include "MrvUIMgr.h"
#include "StateMgr.h"
#include "TestSupport.h"
#include "gamedata/GameConfig.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "platform/MrvException.h"
#include "script/ScriptRegistry.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"

namespace {

const std::filesystem::path CONTENT = TestSourcePath("content");

// At tempo 125 the clock passes 100 ticks a second: a 10 ms frame is one tick.
constexpr float    SONG_TEMPO = 125.0f;
// A measure is 192 ticks, so a beat is 48, and 125 beats a minute give 125 * 48 / 60 = 100 ticks a
// second. The one-tick tolerance of the key sound check rests on these two constants.
constexpr uint32_t FRAME_MS   = 10;

struct SNoteAt {
    // Counted from 0. SongPayload adds 2 to reach the chart's channel, while OnKeyDown takes the
    // lane as it stands.
    int32_t  lane;
    int32_t  tick;  // from the chart's start
    // Counted from 1 here; the sound output receives the number less one, so sample 5 is heard as
    // id 4.
    uint32_t sample;
};

// Four lanes, two measures: eight notes, each with a sample of its own.
const SNoteAt SONG[] = {{0, 0, 1},   {1, 48, 2},  {2, 96, 3},  {3, 144, 4},
                        {0, 192, 5}, {2, 240, 6}, {1, 288, 7}, {3, 336, 8}};

// Builds the chart with one package for each note, holding its measure, its channel and four event
// slots. {1, 288, 7} becomes measure 288 / 192 = 1, channel 3 and slot 96 / 48 = 2.
std::vector<uint8_t> SongPayload() {
    STextChart chart;
    chart.tempo                 = SONG_TEMPO;
    chart.levels[0].measures    = 2;
    chart.levels[0].songTime    = 10;
    for (const SNoteAt& n : SONG) {
        // Four slots divide the measure into steps of 48 ticks, so a tick in SONG has to be a
        // multiple of 48; any other would be rounded down to the slot before it.
        std::vector<uint32_t> events(4, 0);
        events[static_cast<size_t>(n.tick % 192 / 48)] = MakeNoteEvent(n.sample);
        chart.levels[0].packages.push_back(
            {n.tick / 192, static_cast<uint16_t>(n.lane + 2), events});
    }
    return BuildChartPayload(chart);
}

// What the board asks to hear, with the play position at the time.
class CTimedSound final : public INoteSoundOutput {
public:
    struct SPlay {
        uint32_t id;
        float    position;
    };
    std::vector<SPlay> plays;
    // Not owned. While it is null a play is recorded at position 0, so it has to point at the
    // playing board before positions are compared.
    const CNewNote*    note = nullptr;

    void PlayKeySound(uint32_t id, int32_t, int32_t, int) override {
        plays.push_back({id, note != nullptr ? note->GetPosition() : 0.0f});
    }
    void StopKeySound(uint32_t, int) override {}
    void StopAllKeySounds() override {}
    void PlayEffect(int) override {}
    void StopSong() override {}
};

class StateNoteTest : public ::testing::Test {
protected:
    StateNoteTest() : m_cwdSaved(std::filesystem::current_path()) {
        // Relative paths such as "music" resolve against the temporary folder from here on, which
        // is why the old directory was saved first.
        std::filesystem::current_path(m_dir.Path());
        m_render.InitializeWithDevice(std::make_unique<CCaptureDevice>());
        m_ui.Initialize();
        WriteLayout(true);
        std::filesystem::create_directories(m_dir.Path() / "script");
        std::filesystem::copy_file(CONTENT / "scripts" / "judge.lua",
                                   m_dir.Path() / "script" / "judge.lua");
        std::filesystem::create_directories(m_dir.Path() / "music");
        // The same song in both forms: its own header, and the server's header beside it.
        const std::vector<uint8_t> own = WrapOwnContainer(SongPayload(), CHARTC_DEFAULT_KEY_A,
                                                          CHARTC_DEFAULT_KEY_B);
        WriteWholeFile(m_dir.Path() / "music" / "alpha.ogn", std::string(own.begin(), own.end()));
        const SServerContainer server =
            WrapServerContainer(SongPayload(), CHARTC_DEFAULT_KEY_A, CHARTC_DEFAULT_KEY_B);
        WriteWholeFile(m_dir.Path() / "music" / "beta.ogn",
                       std::string(server.file.begin(), server.file.end()));
        WriteWholeFile(m_dir.Path() / "music" / "beta.ogn.hdr",
                       std::string(server.header.begin(), server.header.end()));

        m_time = CreateLocalTime();
        m_time->SetStep(0);
        m_time->SetTime(5000);
        // The factory hands over the clock and the sound before the manager starts the state; both
        // stay owned by the fixture.
        m_states.SetStateFactory(31, [this] {
            auto state = std::make_unique<CStateNote>();
            state->UseClockAndSound(m_time.get(), &m_sound);
            return state;
        });
    }
    ~StateNoteTest() override {
        m_states.UnregisterRouter();
        m_ui.Shutdown();
        ResetCurrentPack();
        std::error_code ec;
        // Leaves the temporary folder before m_dir is destroyed, and takes the error code form
        // because an exception leaving a destructor would end the program.
        std::filesystem::current_path(m_cwdSaved, ec);
    }

    // Called again with false, it replaces the constructor's layout with one that lacks
    // PlayButton.
    void WriteLayout(bool withPlay) {
        const std::filesystem::path layout = m_dir.Path() / "Datas" / "UI" / CStateNote::LAYOUT;
        std::filesystem::create_directories(layout.parent_path());
        std::string body = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Screen>"
                           "<Button name=\"LoadButton\" x=\"560\" y=\"480\" w=\"96\" h=\"28\" bgnormal=\"btn.an\"/>";
        if (withPlay) {
            body += "<Button name=\"PlayButton\" x=\"672\" y=\"480\" w=\"96\" h=\"28\" bgnormal=\"btn.an\"/>";
        }
        WriteWholeFile(layout, body + "</Screen>");
    }
    // Updates the manager until the state runs, giving up after 100000 rounds so that a stuck
    // start cannot hang the test. No song time is added here; Frame does that. Returns null if the
    // manager holds no CStateNote.
    CStateNote* Enter() {
        m_states.RequestState(31);
        for (int i = 0; i < 100000 && !Running(); ++i) {
            m_states.Update();
        }
        auto* const state = dynamic_cast<CStateNote*>(m_states.GetState());
        if (state != nullptr) {
            m_sound.note = state->GetBoard()->GetNote();
        }
        return state;
    }
    bool Running() const {
        return m_states.GetState() != nullptr &&
               m_states.GetState()->GetStep() == StateStep::Running;
    }
    // A click as the button reports it.
    void Click(const char* name) {
        // The ASSERT leaves just this helper, so the test itself goes on after a missing button.
        auto* const button = m_ui.FindControlAs<Ctl2D::CCtlEventSink>(name);
        ASSERT_NE(button, nullptr) << name;
        button->m_onCommand.Invoke(0, button, 0);
    }
    void Frame() {
        // Time moves before the update, so the state sees the new tick in the same frame.
        m_time->SetTime(m_time->GetTime() + FRAME_MS);
        m_states.Update();
    }

    // Declared first and so destroyed last, after the members that may still use the folder.
    CTempDir                    m_dir;
    std::filesystem::path       m_cwdSaved;
    CManualClockScope           m_clock{1000};
    CGameConfig                 m_config;
    CScriptRegistry             m_scripts;
    CRenderSysD3D               m_render;
    CMrvUIMgr                   m_ui;
    CStateMgr                   m_states;
    std::unique_ptr<ILocalTime> m_time;
    CTimedSound                 m_sound;
};

TEST_F(StateNoteTest, LoadStepsThroughTheMusicFolderAndPlayWithoutAChartSaysSo) {
    CStateNote* const state = Enter();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(CStateNote::ListCharts("music"),
              (std::vector<std::string>{"music\\alpha.ogn", "music\\beta.ogn"}));

    Click("PlayButton");
    EXPECT_EQ(state->GetStatus(), "Load a chart before Play");
    EXPECT_EQ(state->GetBoard()->GetNote()->GetPlayPhase(), 0);

    Click("LoadButton");
    EXPECT_EQ(state->GetChartPath(), "music\\alpha.ogn");
    EXPECT_FALSE(state->GetFolder().empty());
    Click("LoadButton");
    EXPECT_EQ(state->GetChartPath(), "music\\beta.ogn") << "the server's header beside it";
    EXPECT_EQ(state->GetBoard()->GetNote()->GetAssignedNotes(), 8);
    Click("LoadButton");
    EXPECT_EQ(state->GetChartPath(), "music\\alpha.ogn") << "round again";

    EXPECT_FALSE(state->LoadChart("music\\missing.ogn"));
    EXPECT_EQ(state->GetChartPath(), "music\\alpha.ogn") << "the loaded chart stays";
    EXPECT_EQ(state->GetStatus(), "No chart music\\missing.ogn");
}

TEST_F(StateNoteTest, TheChartAfterTheStateTokenIsLoadedAtTheStart) {
    // Set before Enter, because the state reads the start chart while it starts.
    m_config.m_startChart = "music\\beta.ogn";
    CStateNote* const state = Enter();
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetChartPath(), "music\\beta.ogn");
}

TEST_F(StateNoteTest, AScreenWithoutPlayButtonFailsToStart) {
    WriteLayout(false);
    // Initialised directly rather than through m_states, so the exception reaches EXPECT_THROW.
    CStateNote state;
    EXPECT_THROW(state.Initialize(), CMrvException);
}

// The whole song: every note pressed on its tick but the sixth, which is let pass.
TEST_F(StateNoteTest, AGeneratedSongPlaysToTheEndWithItsGradesAndKeySounds) {
    CStateNote* const state = Enter();
    ASSERT_NE(state, nullptr);
    Click("LoadButton");
    ASSERT_EQ(state->GetChartPath(), "music\\alpha.ogn");
    m_sound.note = state->GetBoard()->GetNote();
    Click("PlayButton");
    CNewNote* const note = state->GetBoard()->GetNote();
    ASSERT_EQ(note->GetPlayPhase(), 2);

    size_t next    = 0;
    int32_t held   = -1;
    int    frames  = 0;
    // 5000 frames are 50 seconds of song time, far beyond the chart's two measures of 384 ticks,
    // or 3.84 seconds; the limit ends the loop if the song never does.
    for (; frames < 5000 && note->GetPlayPhase() == 2; ++frames) {
        Frame();
        // A key pressed in one frame goes up in the next, so each press is a tap of one tick.
        if (held >= 0) {
            state->GetBoard()->OnKeyUp(held);
            held = -1;
        }
        // Half a tick of slack keeps float rounding from delaying a press: position 47.6 already
        // counts as tick 48.
        if (next < std::size(SONG) && note->GetPosition() >= static_cast<float>(SONG[next].tick) - 0.5f) {
            // Index 5 is the note at tick 240. It gets no press and becomes the one miss, but next
            // still moves on, or the last two notes would never be reached.
            if (next != 5) {
                state->GetBoard()->OnKeyDown(SONG[next].lane);
                held = SONG[next].lane;
            }
            ++next;
        }
        if (frames % 7 == 0) {
            state->RenderOverUI();  // drawn as the game draws it, now and then
        }
    }
    EXPECT_EQ(next, std::size(SONG));
    EXPECT_TRUE(state->IsSongStarted());
    const SGradeCounters& counters = note->GetCounters();
    EXPECT_EQ(counters.perfect, 7);
    EXPECT_EQ(counters.cool + counters.good, 0);
    EXPECT_EQ(counters.miss, 1);

    // Each note's key sound starts within a frame (one tick) of the note.
    for (const SNoteAt& n : SONG) {
        // The unpressed sixth note is checked as well: its sample has to sound like the others.
        SCOPED_TRACE(n.sample);
        const auto played = std::find_if(m_sound.plays.begin(), m_sound.plays.end(),
                                         [&](const auto& p) { return p.id == n.sample - 1; });
        ASSERT_NE(played, m_sound.plays.end());
        EXPECT_LE(std::fabs(played->position - static_cast<float>(n.tick)), 1.0f);
    }
}

}  // namespace
