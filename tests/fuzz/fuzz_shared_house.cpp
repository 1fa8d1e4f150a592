// Any body under any of the shared house's message ids, first into the house record and the
// player manager and then into the shared house, as the router hands them on, then a frame; the
// house keeps what earlier inputs left, and a dialog stays open so that every message is also
// handed on. Selector 0xFF builds a fresh house; 0xFE takes any id from the next two bytes, so
// the dispatch meets ids it has no row for; 0xFD clicks a pot (the next byte's low bits, -1 to 6)
// and sets the garden data's own-house flag from its top bit, so the garden replies meet a
// chosen pot in either list form.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "FuzzMessage.h"
#include "dialog/DialogBase.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"

namespace fuzz_shared_house {

namespace {

// A dialog that stays open and reads the start of what it is handed.
class CReadingDlg : public CDialogBase {
public:
    void OnMsg(CMsg* msg) override {
        uint32_t value = 0;
        MsgReadDword(*msg, value);
    }
};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        players.AddPlayer(FuzzPlayer("p2"), false, true);
        // Pets of both command tables and a baby, so the companions' handlers reach their figures.
        for (const auto& [player, kind] : {std::pair{players.GetLocalPlayer(), 1000120},
                                           std::pair{players.FindPlayer("p2"), 1000121}}) {
            if (player == nullptr) {
                continue;
            }
            auto pet  = std::make_unique<CAvatarInfo>();
            pet->kind = kind;
            player->SetPet(0, std::move(pet));
            player->SetCarriedPet(0);
            player->SetBaby(std::make_unique<CAvatarLook>());
        }
        Build();
    }
    void Build() {
        state.reset();
        house.m_residents[0]     = players.GetLocalPlayer();
        house.m_residents[1]     = players.FindPlayer("p2");
        house.m_ownIndex         = 0;
        house.m_sceneKind        = 2;
        house.m_info.m_houseType = 2;
        state                    = std::make_unique<CStateMyCohabitHouse>();
        state->SetClock([this] { return now; });
        state->Initialize();
        state->OpenDialog(HouseDialog::Cabinet, std::make_unique<CReadingDlg>());
        state->OpenDialog(HouseDialog::ExchangeAward, std::make_unique<CReadingDlg>());
    }
    CPlayerInfoMgr                        players;
    CHouseRoomData                        house;
    CGrowSysData                          grow;
    CMailCache                            mails;
    CMyItemList                           items;
    std::unique_ptr<CStateMyCohabitHouse> state;
    uint32_t                              now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figures must not outlive their engine's pools at exit.
    static World&                      world = *new World;
    static const std::vector<uint16_t> ids   = CStateMyCohabitHouse::RoutedIds();
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Build();
        return 0;
    }
    if (selector == 0xFD && size >= 2) {
        world.grow.m_inHouse = data[1] >> 7;
        world.state->OnPotClicked(static_cast<int32_t>(data[1] & 7) - 1);
        return 0;
    }
    const bool     anyId = selector == 0xFE && size >= 3;
    const size_t   skip  = anyId ? 3 : 1;
    const uint16_t id =
        anyId ? static_cast<uint16_t>(data[1] | (data[2] << 8)) : ids[selector % ids.size()];
    CMsg msg = FuzzMessage(id, data + skip, size - skip);
    world.house.OnMsg(msg);
    msg.Clear();
    world.players.OnMsg(msg);
    msg.Clear();
    world.state->OnMessage(msg);
    KeepFuzzListsSmall(world.items, world.mails);
    world.now += 16 + selector;
    world.state->MainStep();
    return 0;
}

}  // namespace fuzz_shared_house
