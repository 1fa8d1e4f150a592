#pragma once

// One daily task: its text, its reward (experience, G coins and one token of the day's kind)
// and the accept or hand-in button. The community hall opens it for the task of a picked spot;
// the task's record in the player data manager (slot = id / 100) says whether it is accepted
// and finished, and the buttons follow it every frame.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"

struct MissionSlot;

class CDailyTaskDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT          = "DailyTaskDlg\\DailyTaskDlg.xml";
    static constexpr const char* PICTURES        = "DailyTaskDlg\\";
    static constexpr int32_t     REWARD_EXP      = 75;
    static constexpr int32_t     REWARD_G        = 100;
    static constexpr uint8_t     STATE_READY     = 1;  // finished, ready to hand in
    static constexpr uint8_t     STATE_HANDED_IN = 2;

    explicit CDailyTaskDlg(int32_t taskId);
    ~CDailyTaskDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void OnAccept();                  // 12104
    void OnSubmit();                  // 12106
    void OnAcceptTaskAck(CMsg& msg);  // 12105
    void OnSubmitTaskAck(CMsg& msg);  // 12107

    int32_t GetTaskId() const { return m_taskId; }

    // The token's name by kind: "玛利沃之星" 0, "vudu" 1, "" otherwise (GBK).
    static std::string TokenName(int32_t kind);

private:
    const MissionSlot* Record() const;  // null for an id outside 1..499 or a slot of another task

    int32_t                     m_taskId;
    std::weak_ptr<CDialogBase*> m_ownBox;
};
