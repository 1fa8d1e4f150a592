// The note engine's message handlers and its operations under any order: the first bytes are
// a bubble-colour message (the server's 4113), the rest a program of presses, releases,
// frames, drops, shots, items and lane sets on a small chart.

#include <cstdint>
#include <cstring>

#include "ChartCompiler.h"
#include "net/Msg.h"
#include "note/NewNote.h"
#include "platform/LocalTime.h"

namespace fuzz_note_messages {

namespace {

class CFuzzJudge final : public IJudgeScript {
public:
    int32_t grade = 4;

    int32_t ChooseJudgeResult(int32_t d, uint8_t& lucky, int32_t, uint8_t, uint8_t, uint8_t,
                              int32_t) override {
        lucky ^= static_cast<uint8_t>(d & 1);
        return (grade + d) % 9 - 1;
    }
    int32_t ChooseDrumJudgeResult(int32_t d, uint8_t&, uint8_t) override { return (grade + d) % 6; }
    int32_t ChooseMoveupJudgeResult(int32_t d, int32_t) override { return (grade + d) % 7; }
    bool    IsAutoPlay() const override { return true; }
};

const std::vector<uint8_t>& ChartPayload(int variant) {
    static std::vector<uint8_t> payloads[2];
    if (payloads[variant].empty()) {
        STextChart  chart;
        std::string error;
        ParseTextChart(variant == 0
                           ? "tempo 150\nlevel 0 measures 3 time 10\n"
                             "0 len 0.75\n0 lane0 1 . L2 .\n0 lane1 E2 3 . 4\n"
                             "1 lane2 5 5 5 5 5 5 5 5\n1 bpm 90 . 300\n2 bg0 7 7b 1000\n"
                             "2 lane3 L6 . . E6\n3 lane0 1 1\n"
                           : "tempo 200\nlevel 0 measures 2 time 10\n"
                             "0 lane0 1 2 3 L1 . E1\n1 lane0 L8 . E8 4\n1 lane6 50 . . 50\n"
                             "2 len 0.5\n2 lane1 1 1 1 1\n",
                       chart, error);
        payloads[variant] = BuildChartPayload(chart);
    }
    return payloads[variant];
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const size_t messageBytes = std::min<size_t>(data[0], size - 1);
    CMsg         msg(4113);
    msg.WriteData(data + 1, messageBytes);
    msg.Clear();

    static const uint8_t keyModes[] = {0, 2, 3, 4, 5, 6};
    SNoteRoomInputs      room;
    room.keyMode          = keyModes[data[1] % 6];
    room.teamMode         = (data[1] & 0x40) != 0 ? 8 : 5;
    room.keySoundByte     = (data[1] >> 3) & 1;
    room.subKind          = (data[1] & 0x80) != 0 ? 2 : 0;
    room.moveUpLockOption = 1;
    room.petKind          = 1000003;

    const std::unique_ptr<ILocalTime> time = CreateLocalTime();
    time->SetStep(0);
    time->SetTime(0);
    CNewNote note;
    note.SetLocalTime(time.get());
    note.SetJudgeScript(std::make_unique<CFuzzJudge>());
    note.SetRoomInputs(room);
    note.LoadChartPayload(ChartPayload(data[1] & 1), CNewNote::LoadRules::Tutorial);
    note.ReadBubbleColours(msg);
    note.InitBubbleStacks();
    note.StartPlay(0);
    note.GetEffectLayer().SetCountdownStepMs(0);
    note.SetDelayedKeySounds(true);
    const uint8_t table[] = {0x85, 0xC1, 0x42, 0x01};
    note.SetItemTable(table, 2, 4);

    for (size_t i = 1 + messageBytes; i + 1 < size; i += 2) {
        const uint8_t op   = data[i];
        const uint8_t arg  = data[i + 1];
        const int32_t lane = static_cast<int8_t>(arg) % 9;
        switch (op % 14) {
            case 0:
                time->SetTime(time->GetTime() + arg * 4u);
                note.UpdatePlay();
                break;
            case 1:
                note.JudgePress(lane, arg & 1);
                break;
            case 2:
                note.JudgeRelease(lane);
                break;
            case 3:
                note.JudgeDrumPress(lane, 1);
                break;
            case 4:
                note.JudgeMoveUpPress(lane, 1);
                break;
            case 5:
                note.DropBubble(lane, arg % 6 - 1);
                break;
            case 6:
                note.ShootBubble(lane, arg % 7 - 1);
                break;
            case 7:
                note.AddBubbles(arg % 40 - 5);
                break;
            case 8:
                note.PutItem(arg % 4 - 1, arg / 64);
                note.TakeItem(lane);
                break;
            case 9:
                note.StartItemEffect(arg);
                note.StopItemEffect(arg / 2);
                break;
            case 10:
                (arg & 1) != 0 ? note.ApplyLaneSet1() : note.ApplyLaneSet0();
                break;
            case 11:
                note.ApplyGrade(arg % 9 - 1, lane, arg & 4, arg & 1, 0, 0, 0, arg & 2, 0, 0);
                break;
            case 12:
                time->SetTime(time->GetTime() + 30000);
                note.UpdatePlay();
                break;
            default:
                note.StartDrumBoost();
                note.EndDrumBoost();
                break;
        }
    }
    note.ReleaseChart();
    return 0;
}

}  // namespace fuzz_note_messages
