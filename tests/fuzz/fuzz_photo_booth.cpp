// Any body under any of the photo booth's message ids, first into the house record and then
// into the shared house (whose photo handlers read the booth's request answers and invitations)
// and into an open booth, as the router and the house hand them on, then a frame. Selector 0xFF
// builds a fresh house and booth; 0xFE opens the booth the other way round (the invited side).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "dialog/cohabit/PhotoStickerDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"

namespace fuzz_photo_booth {

namespace {

constexpr uint16_t IDS[] = {
    MSG_HOUSE_PHOTO_BOOTH_REPLY, MSG_HOUSE_PHOTO_INVITE, MSG_HOUSE_PHOTO_BOOTH_OPEN,
    MSG_HOUSE_PHOTO_ANSWER,      MSG_PHOTO_TRY_ON_ACK,   MSG_PHOTO_TRY_ON_SEEN,
    MSG_PHOTO_POSE_ACK,          MSG_PHOTO_POSE_SEEN,    MSG_PHOTO_BACKGROUND_ACK,
    MSG_PHOTO_BACKGROUND_SEEN,   MSG_PHOTO_TAKE_ACK,     MSG_PHOTO_PARTNER_LEFT,
    MSG_HOUSE_RESIDENT_LEFT,     MSG_PHOTO_MOVE_SEEN,    MSG_PHOTO_MOVE_ACK,
    MSG_PHOTO_FLIP_ACK,          MSG_PHOTO_FLIP_SEEN,    MSG_PHOTO_TURN_ACK,
    MSG_PHOTO_TURN_SEEN,         MSG_PHOTO_CLOSED,       MSG_PHOTO_CLOSED_B,
    MSG_HOUSE_DESCRIPTION,
};

struct World {
    World() {
        players.AddPlayer(FuzzPlayer("p1"), true, true);
        players.AddPlayer(FuzzPlayer("p2"), false, true);
        Build(1);
    }
    void Build(uint8_t mode) {
        booth.reset();
        state.reset();
        house.m_residents[0]     = players.GetLocalPlayer();
        house.m_residents[1]     = players.FindPlayer("p2");
        house.m_ownIndex         = 0;
        house.m_sceneKind        = 2;
        house.m_info.m_houseType = 2;
        state                    = std::make_unique<CStateMyCohabitHouse>();
        state->SetClock([this] { return now; });
        state->Initialize();
        booth =
            std::make_unique<CPhotoStickerDlg>(mode, *house.m_residents[0], *house.m_residents[1]);
    }
    CPlayerInfoMgr                        players;
    CHouseRoomData                        house;
    CMailCache                            mails;
    CMyItemList                           items;
    std::unique_ptr<CStateMyCohabitHouse> state;
    std::unique_ptr<CPhotoStickerDlg>     booth;
    uint32_t                              now = 1000;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Kept for the whole run: the figures must not outlive their engine's pools at exit.
    static World& world = *new World;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF || selector == 0xFE) {
        world.Build(selector == 0xFF ? 1 : 0);
        return 0;
    }
    CMsg msg = FuzzMessage(IDS[selector % std::size(IDS)], data + 1, size - 1);
    world.house.OnMsg(msg);
    msg.Clear();
    world.state->OnMessage(msg);
    world.booth->OnMsg(&msg);
    KeepFuzzListsSmall(world.items, world.mails);
    world.now += 16 + selector;
    world.state->MainStep();
    return 0;
}

}  // namespace fuzz_photo_booth
