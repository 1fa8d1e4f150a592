#pragma once

// The beat-battle rules on a driven clock: a song channel that follows the manual clock (or
// sticks where a test puts it), key events through a key-binding table, the sample judge script,
// and every message the rules send kept as bytes.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "KXFixture.h"
#include "TestPaths.h"
#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "note/KXMode.h"
#include "note/KXModeVariants.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"
#include "system/InputEvent.h"
#include "system/KeyBindings.h"

constexpr int32_t KX_TEST_SONG = 9001;
// How far into its bar a press lands for each grade of the sample judge.
constexpr uint32_t PERFECT = 20, GREAT = 100, COOL = 160, BAD = 240;

class CFakeSongOutput final : public IKXSongOutput {
public:
    bool LoadSong(const std::string& name) override {
        loaded = name;
        return true;
    }
    void     ResumeSong() override { start = ClockNowMs(); }
    uint32_t GetPositionMs() const override {
        return stuck ? stuckAt : ClockElapsed(start, ClockNowMs()) + lag;
    }
    void SetPositionMs(uint32_t ms) override {
        seeks.push_back(ms);
        stuck = false;
        lag   = 0;
        start = ClockNowMs() - ms;
    }
    uint32_t GetLengthMs() const override { return lengthMs; }
    void     PlaySE(int32_t index, int32_t, int32_t) override { effects.push_back(index); }

    std::string           loaded;
    uint32_t              start    = 0;
    uint32_t              lag      = 0;  // the sound position ahead of the wall clock
    bool                  stuck    = false;
    uint32_t              stuckAt  = 0;
    uint32_t              lengthMs = 600000;
    std::vector<uint32_t> seeks;
    std::vector<int32_t>  effects;
};

struct SSentMsg {
    uint16_t             id = 0;
    std::vector<uint8_t> body;
};

inline std::string SampleJudgeText() {
    std::ifstream file(TestSourcePath("content/scripts/judge.lua"), std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sample judge with every move number a judgement may name taken as valid, so that a press
// without typed keys is graded by its phase alone.
inline std::string OpenJudgeText() {
    return SampleJudgeText() + "\nfunction isInvalidIndex(index) return index < -5 end\n";
}

class KXRulesTest : public ::testing::Test {
protected:
    static constexpr uint32_t START_MS = 1000000;

    KXRulesTest() {
        m_time->SetStep(0);
        m_time->SetTime(START_MS);
        SetSong(120.0f, 0.0f, 2, 40);
    }

    void SetSong(float bpm, float barOffset, int32_t firstBar, int32_t lastBar) {
        m_row = KxRow{};
        m_row.Set<int32_t>(MusicField::NUMBER, KX_TEST_SONG);
        m_row.Set<int32_t>(MusicField::FIRST_BAR, firstBar);
        m_row.Set<float>(MusicField::BPM, bpm);
        m_row.Set<float>(MusicField::BAR_OFFSET, barOffset);
        m_row.Set<int32_t>(MusicField::LAST_BAR, lastBar);
        std::memcpy(m_row.bytes + MusicField::FILE_NAME, "kx_sample01", 11);
    }

    SKXModeInputs Inputs(uint8_t seat, std::string script) {
        SKXModeInputs in;
        in.ownSeat     = seat;
        in.playerCount = [this] { return m_players; };
        in.findSong    = [this](int32_t n) -> const KxRow* {
            return n == KX_TEST_SONG ? &m_row : nullptr;
        };
        in.send = [this](const CMsg& msg) {
            m_sent.push_back({msg.GetID(), {msg.GetBody(), msg.GetBody() + msg.GetBodySize()}});
        };
        in.judge     = std::make_unique<CJudgeScript>(script, &m_registry);
        in.song      = &m_song;
        in.keys      = &m_keys;
        in.localTime = m_time.get();
        return in;
    }

    // The rules of a sub-mode, started on the test song.
    template <class Mode = CKXMode>
    Mode* Start(uint8_t subMode, uint8_t seat = 0, std::string script = OpenJudgeText(),
                uint32_t seed = 7) {
        m_mode = CreateKXMode(subMode, Inputs(seat, std::move(script)));
        m_mode->Init(subMode, seed);
        EXPECT_TRUE(m_mode->StartMusic(KX_TEST_SONG));
        return dynamic_cast<Mode*>(m_mode.get());
    }
    // The rules of a class made by the test.
    template <class Mode>
    Mode* StartAs(uint8_t subMode, uint8_t seat = 0, std::string script = OpenJudgeText()) {
        auto        mode = std::make_unique<Mode>(Inputs(seat, std::move(script)));
        Mode* const raw  = mode.get();
        m_mode           = std::move(mode);
        m_mode->Init(subMode, 7);
        EXPECT_TRUE(m_mode->StartMusic(KX_TEST_SONG));
        return raw;
    }
    // A Space press `into` ms after the line of `bar` (120 BPM, no bar offset).
    void PressInBar(int32_t bar, uint32_t into) {
        PressAt(static_cast<uint32_t>(bar - 1) * 2000 + into);
    }

    void Frame(uint32_t ms = 16) {
        m_clock.Advance(ms);
        m_time->SetTime(m_time->GetTime() + ms);
        m_mode->Update();
    }
    uint32_t SongNow() const { return ClockElapsed(m_mode->GetMusicStartTime(), ClockNowMs()); }
    // Frames until the wall clock stands `ms` into the song.
    void RunTo(uint32_t ms) {
        while (SongNow() + 16 <= ms) {
            Frame(16);
        }
        if (SongNow() < ms) {
            Frame(ms - SongNow());
        }
    }
    void Press(uint32_t scanCode) {
        m_keys.AppendTranslated({INPUT_KEY_DOWN, scanCode, 0, ClockNowMs()});
    }
    // A Space press judged at `ms` into the song (a frame ends there).
    void PressAt(uint32_t ms) {
        RunTo(ms - 16);
        Press(0x39);
        RunTo(ms);
    }
    std::vector<SSentMsg> SentOf(uint16_t id) const {
        std::vector<SSentMsg> out;
        for (const SSentMsg& m : m_sent) {
            if (m.id == id) {
                out.push_back(m);
            }
        }
        return out;
    }

    CManualClockScope           m_clock{START_MS};
    std::unique_ptr<ILocalTime> m_time = CreateLocalTime();
    CScriptHost                 m_host;
    CScriptRegistry             m_registry{m_host};
    CKeyBindings                m_keys;
    CFakeSongOutput             m_song;
    CKXPoolScope                m_pool{KXSampleRows()};
    KxRow                       m_row;
    int32_t                     m_players = 2;
    std::vector<SSentMsg>       m_sent;
    std::unique_ptr<CKXMode>    m_mode;
};

// The Normal rules with their state open to a test that needs a state no short game reaches.
class CKXNormalProbe final : public CKXModeNormal {
public:
    using CKXModeNormal::CKXModeNormal;

    // Level 9 of a hard finish with the finish move ready.
    void ReadyHardFinish() {
        *m_level      = 9;
        m_finishMode  = true;
        m_hardFinish  = true;
        m_finishReady = true;
        m_power       = 30;
    }
    void SetLevelForTest(int32_t level) { *m_level = level; }
};

// The fields of a 4080 body.
struct SKXJudgement {
    uint8_t  seat = 0, zero = 0, hardFinish = 0, finishReady = 0, finishMode = 0, power = 0;
    uint8_t  level  = 0;
    int16_t  judged = 0, shown = 0;
    uint32_t score       = 0;
    uint8_t  levelBefore = 0, grade = 0;
    uint16_t halfBar = 0;
    uint8_t  streak = 0, eightKeys = 0, mark = 0;
    float    offset = 0;
};

inline SKXJudgement ReadJudgement(const std::vector<uint8_t>& b) {
    SKXJudgement j;
    EXPECT_EQ(b.size(), KX_JUDGEMENT_BODY);
    if (b.size() != KX_JUDGEMENT_BODY) {
        return j;
    }
    const auto at = [&b](size_t offset, auto& value) {
        std::memcpy(&value, b.data() + offset, sizeof value);
    };
    at(0, j.seat);
    at(1, j.zero);
    at(2, j.hardFinish);
    at(3, j.finishReady);
    at(4, j.finishMode);
    at(5, j.power);
    at(6, j.level);
    at(7, j.judged);
    at(9, j.shown);
    at(11, j.score);
    at(15, j.levelBefore);
    at(16, j.grade);
    at(17, j.halfBar);
    at(19, j.streak);
    at(20, j.eightKeys);
    at(21, j.mark);
    at(22, j.offset);
    return j;
}
