// Any bytes as "CohabitHouseSet.dat", and any body under every id the house's media and
// information dialogs read (2081, 2038, 3020, 2070, 13053), handed to dialogs that have not
// built their layouts: their readers must stay safe without their controls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/house/CohabitationDlg.h"
#include "dialog/house/HousePlayerDlg.h"
#include "gamedata/house/CohabitHouseSet.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace fuzz_house_media {

namespace {

constexpr uint16_t HOUSE_MEDIA_FUZZ_IDS[] = {
    MSG_COHABIT_HOUSE_INFO, MSG_PLAYER_RECORD,          MSG_ROOM_SONG_FAVOURITES,
    MSG_REPLAY_NOTES,       MSG_HOUSE_DECORATION_REPLY,
};

struct CHouseMediaWorld {
    CHouseMediaWorld() { players.AddPlayer(FuzzPlayer("M"), true, true); }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CHouseMediaWorld world;
    static CHousePlayerDlg  player;
    static CCohabitationDlg shop;
    // The first byte picks: past the ids, the rest is the table file.
    const size_t pick = data[0] % (std::size(HOUSE_MEDIA_FUZZ_IDS) + 1);
    if (pick == std::size(HOUSE_MEDIA_FUZZ_IDS)) {
        HouseSetTables tables;
        ParseCohabitHouseSet(std::span(data + 1, size - 1), tables);
        return 0;
    }
    const uint16_t id  = HOUSE_MEDIA_FUZZ_IDS[pick];
    CMsg           msg = FuzzMessage(id, data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    // A fresh information dialog each time, so that both 2038 replies are reached.
    CCohabitHouseInfoDlg info(std::string("M"));
    info.OnMsg(&msg);
    msg.Clear();
    info.OnMsg(&msg);
    msg.Clear();
    player.OnMsg(&msg);
    msg.Clear();
    shop.OnMsg(&msg);
    return 0;
}

}  // namespace fuzz_house_media
