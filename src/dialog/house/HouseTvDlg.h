#pragma once

// The house television: the replays and screenshots on the player's disk. It never starts a
// replay itself: it names the chosen file in the settings record, raises its play request and
// closes, and the owning house state starts the replay. Not built yet: it closes at once.

#include <string>

#include "dialog/DialogBase.h"

class CHouseTvDlg : public CDialogBase {
public:
    CHouseTvDlg();
    ~CHouseTvDlg() override;
    void Create() override;
    // After close: set -> start the replay named in CGameConfig::m_replayName.
    bool               IsPlayRequested() const { return m_playRequested != 0; }
    const std::string& GetReplayName() const { return m_replayName; }

protected:
    uint8_t     m_playRequested = 0;
    std::string m_replayName;
};
