#pragma once

// The prize-cup game of partner rooms, offered after a song. The play state holds at most one
// and hands it every message before the result dialog; the game itself comes with partners.

#include "net/Msg.h"

class CPartnerGameDlg {
public:
    void OnMessage(CMsg& msg) { seen += msg.GetID() != 0 ? 1 : 0; }

    int seen = 0;  // messages handed over
};
