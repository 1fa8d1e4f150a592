#pragma once

// The shared house's task dialog: one task with its text and rewards, accepted or handed in
// here. While the player is in the guide chain it shows the guide task the player data manager
// holds (1, then 2, then 3); afterwards it offers a choice of the three kinds of daily task and
// shows the first of the chosen kind. The server's answers change the player data manager's
// task map; the dialog closes after every answer but a guide hand-in that leads to the next guide
// task.
//
// The one rule: the dialog shows a copy of the task; every change goes to the manager's record
// of the same id, so the task board and the dialog never disagree on what the server said.

#include <cstdint>
#include <memory>

#include "dialog/DialogBase.h"
#include "gamedata/player/PlayerInfoMgr.h"

class CCohabitTaskDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "CohabitDlg\\CohabitCreateDlg\\CohabitTaskDlg.xml";
    static constexpr const char* PICTURES = "CohabitDlg\\CohabitCreateDlg\\";
    static constexpr int32_t     LAST_GUIDE_TASK = 3;
    // The type buttons by chosen number 1..3; the chosen number plus 4 is the task kind.
    static constexpr const char* TYPE_BUTTONS[3] = {"Type_1", "Type_0", "Type_3"};

    CCohabitTaskDlg();
    ~CCohabitTaskDlg() override;

    void Create() override;
    // The task answers come here as they come to every dialog the owner drives.
    void OnMsg(CMsg* msg) override;
    void OnTaskMsg(CMsg& msg);  // 13028, 13030, 13036, 13038; others ignored

    // The controls, as the layout names them.
    void OnTypeButton(int32_t chosen);  // 1..3
    void OnTaskListOk();
    void OnAccept();
    void OnSubmit();

    // The answers.
    void OnGuideAcceptAck(int32_t result);
    void OnGuideSubmitAck(int32_t result);
    void OnAcceptAck(int32_t result);
    void OnSubmitAck(int32_t result);
    // The guide hand-in's notice answered: 0 (its close button) offers the next guide task.
    void OnGuideTaskAdvance(int32_t answer);

    const CCohabitTaskRecord& GetShownTask() const { return m_task; }
    int32_t                   GetChosenType() const { return m_chosenType; }

private:
    void SetupTaskView();
    void ShowTask();
    bool InGuide() const;

    CCohabitTaskRecord          m_task;
    int32_t                     m_chosenType = 3;
    std::weak_ptr<CDialogBase*> m_ownBox;
};
