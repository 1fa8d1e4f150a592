// Any body under every id the player information panel reads, handed to a panel that has not
// built its layout (its readers must stay safe without their controls), and under an id it
// does not route, which only its monster book sees; a frame of the panel follows each message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "MrvUIMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/activity/RightsGame.h"
#include "gamedata/pet/PetSkillTexts.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/RadarResult.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_player_panel {

namespace {

struct CPanelWorld {
    CPanelWorld() {
        CPlayerInfo local;
        local.nickname[0] = 'M';
        players.AddPlayer(local, true, true);
    }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CPanelWorld           world;
    static CPlayerInformationDlg panel("M", 1);
    const auto&                  routes = CPlayerInformationDlg::Routes();
    const uint16_t id = data[0] < routes.size() ? routes[data[0]].id : MSG_PLAYER_INFO;
    CMsg           msg(id);
    msg.WriteData(data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    msg.Clear();
    panel.OnMsg(&msg);
    panel.Update();
    // --- friends, radar, pet texts ---
    // The panel reads the radar only for its own search; its reader runs here on every body.
    if (id == MSG_RADAR_RESULT) {
        msg.Clear();
        RadarResult radar;
        if (ReadRadarResult(msg, radar)) {
            (void)RadarResultText(radar);
        }
    }
    if (id == MSG_PET_STATE && size >= 6) {
        int32_t kind = 0;
        std::memcpy(&kind, data + 1, 4);
        (void)PetSkillTextUtf8(kind, data[5]);
    }
    // --- nobles game ---
    // The game's state readers on their own, in every role, with the rows and lines after.
    CRightsGame game;
    for (int32_t role = 1; role <= 3; ++role) {
        CMsg state(MSG_NOBLES_STATE);
        for (int32_t i = 0; i < 9; ++i) {
            state.WriteData(i == 0 ? &role : &i, 4);
        }
        state.Clear();
        game.ReadState(state);
        std::vector<CRightsGame::Entry> news;
        for (bool (CRightsGame::*read)(CMsg&) :
             {&CRightsGame::ReadDetails, &CRightsGame::ReadRefresh}) {
            msg.Clear();
            (game.*read)(msg);
        }
        msg.Clear();
        game.ReadTarget(msg);
        msg.Clear();
        game.ReadRescueList(msg, news);
        game.SetRescuePage(game.GetRescuePage() + 1);
        for (int32_t row = 0; row < CRightsGame::RESCUE_ROWS; ++row) {
            game.RememberRescue(game.RescueIndexAtRow(row));
        }
        game.OnRescued();
        for (const CRightsGame::Entry& entry : game.GetOwnLog()) {
            (void)game.OwnLine(entry);
        }
        for (const CRightsGame::Entry& entry : news) {
            (void)CRightsGame::NewsLine(entry, true);
        }
        (void)game.TakeDueServants();
        (void)game.CountdownText();
    }
    return 0;
}

}  // namespace fuzz_player_panel
