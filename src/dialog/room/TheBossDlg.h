#pragma once

// The boss event's notice, opened by the waiting room and the hall when the server announces
// the event (2168): the hall's first-entry boss notice, layout and OK button alike. The event's
// numbers stay with the player manager; the dialog takes every message its owner hands it and
// ignores it.

#include "dialog/lobby/BossNoticeDlg.h"

class CTheBossDlg : public CBossNoticeDlg {
public:
    CTheBossDlg()           = default;
    ~CTheBossDlg() override = default;

    void OnMsg(CMsg* /*msg*/) override {}
};
