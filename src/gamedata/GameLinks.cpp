/*
 * Keeps one process-wide set of callbacks, which SetGameLinks replaces whole and the Game
 * functions forward to. Each forwarder tests its callback first, because calling an empty
 * std::function throws.
 */
#include "GameLinks.h"

#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

GameLinks& Links() {
    static GameLinks links;
    return links;
}

}  // namespace

void SetGameLinks(GameLinks links) {
    Links() = std::move(links);
}

const GameLinks& GetGameLinks() {
    return Links();
}

void GameSend(const CMsg& msg, int flag) {
    // A guarded request sent outside the password guard is merely logged here; control falls
    // through and the message still goes on to the send below.
    if (CSecurityPassword::IsGuardedId(msg.GetID()) && !CSecurityPassword::IsSendingGuarded() &&
        !CSecurityPassword::IsSendingFreeForm()) {
        MRV_LOG_WARNING("request %u spends or gives away but was sent without the password guard",
                        msg.GetID());
    }
    if (!Links().send) {
        MRV_LOG_WARNING("no connection: message %u not sent", msg.GetID());
        return;
    }
    Links().send(msg, flag);
}

void GameMessageBox(int kind, const std::string& text) {
    if (Links().messageBox) {
        Links().messageBox(kind, text);
    }
}

void GameEnableScreen(bool enable) {
    if (Links().enableScreen) {
        Links().enableScreen(enable);
    }
}

void GameMissionText(CMsg& msg) {
    if (Links().missionText) {
        Links().missionText(msg);
    }
}
