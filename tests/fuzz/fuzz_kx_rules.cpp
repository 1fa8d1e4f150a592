// Each beat-battle sub-mode's rules played on a driven clock under arbitrary input: the first
// bytes pick the sub-mode, the seat and the song's last bar; then every 3 bytes are one frame:
// its length, a key pressed in it, and what the song channel does (follows, sticks, runs ahead
// or behind). The judge script answers grades outside 0..4 by the phase, a miss that is no miss
// and move numbers it refuses, as a bad script would. Every index must stay inside its tables.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"
#include "note/KXMode.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"
#include "system/InputEvent.h"
#include "system/KeyBindings.h"

namespace fuzz_kx_rules {

namespace {

// Grades -2..6 by the phase; a miss that answers anything from 0 to 6.
constexpr const char* FUZZ_JUDGE = R"(
m_currPanjung = 4
function initPanjung() m_currPanjung = 4 end
function updatePanjung(p) m_currPanjung = math.floor(p * 1000) % 9 - 2 end
function perfect() return m_currPanjung == 0 end
function great() return m_currPanjung == 1 end
function cool() return m_currPanjung == 2 end
function bad() return m_currPanjung == 3 end
function miss() return m_currPanjung == 4 end
function setmiss() m_currPanjung = (m_currPanjung + 5) % 7 return m_currPanjung end
function isInvalidIndex(i) return i % 3 == 0 end
function CompareAll(a, b, ...) return a == b end
function CompareHead(b, ...) return true end
)";

class CFuzzSong final : public IKXSongOutput {
public:
    bool     LoadSong(const std::string&) override { return true; }
    void     ResumeSong() override { start = ClockNowMs(); }
    uint32_t GetPositionMs() const override { return ClockElapsed(start, ClockNowMs()) + drift; }
    void     SetPositionMs(uint32_t ms) override {
        start = ClockNowMs() - ms;
        drift = 0;
    }
    uint32_t GetLengthMs() const override { return 40000; }
    void     PlaySE(int32_t, int32_t, int32_t) override {}

    uint32_t start = 0;
    uint32_t drift = 0;
};

constexpr uint8_t KEYS[] = {0x39, 0x39, 0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F,
                            0x51, 0x11, 0x1E, 0x1F, 0x20, 0xD2, 0xD3, 0x02};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) {
        return 0;
    }
    CManualClockScope                 clock(7000);
    const std::unique_ptr<ILocalTime> time = CreateLocalTime();
    time->SetStep(0);
    CScriptHost     host;
    CScriptRegistry registry(host);
    CKeyBindings    keys;
    CFuzzSong       song;
    KxRow           row;
    row.Set<int32_t>(MusicField::NUMBER, 1);
    row.Set<int32_t>(MusicField::FIRST_BAR, 2);
    row.Set<float>(MusicField::BPM, 240.0f);
    row.Set<float>(MusicField::BAR_OFFSET, 0.25f);
    row.Set<int32_t>(MusicField::LAST_BAR, 2 + data[2] % 24);
    std::memcpy(row.bytes + MusicField::FILE_NAME, "fuzz", 4);

    SKXModeInputs in;
    in.ownSeat     = data[1] % 20;
    in.playerCount = [&data] { return 1 + data[0] / 16 % 2; };
    in.findSong    = [&row](int32_t n) -> const KxRow* { return n == 1 ? &row : nullptr; };
    in.send        = [](const CMsg& msg) {
        if (msg.GetBodySize() > 26) {
            __builtin_trap();  // no judgement message is longer
        }
    };
    in.judge                               = std::make_unique<CJudgeScript>(FUZZ_JUDGE, &registry);
    in.song                                = &song;
    in.keys                                = &keys;
    in.localTime                           = time.get();
    const uint8_t                  subMode = data[0] % 11;
    const std::unique_ptr<CKXMode> mode    = CreateKXMode(subMode, std::move(in));
    mode->Init(subMode, data[0]);
    if (!mode->StartMusic(1)) {
        return 0;
    }
    for (size_t at = 3; at + 3 <= size && at < 3 + 3 * 6000; at += 3) {
        const uint32_t step = 1 + data[at] % 64;
        clock.Advance(step);
        time->SetTime(time->GetTime() + step);
        const uint8_t key = KEYS[data[at + 1] % sizeof KEYS];
        if (data[at + 1] >= 128) {
            keys.AppendTranslated({INPUT_KEY_DOWN, key, 0, ClockNowMs() - data[at + 1] % 8});
        }
        switch (data[at + 2] % 4) {
            case 1:
                song.drift -= step;  // stuck
                break;
            case 2:
                song.drift += data[at + 2];
                break;
            case 3:
                song.drift -= data[at + 2] / 4u;
                break;
            default:
                break;
        }
        mode->Update();
    }
    return 0;
}

}  // namespace fuzz_kx_rules
