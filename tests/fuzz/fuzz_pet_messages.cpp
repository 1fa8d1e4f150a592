// Any body under every id the partner-pet dialog reads, handed to a dialog that has not built its
// layout (its readers must stay safe without their controls) over a local record whose pets the
// lists replace.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/pet/PetInfoDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace fuzz_pet_messages {

namespace {

constexpr uint16_t PET_FUZZ_IDS[] = {
    MSG_PET_CHARGE_ACK,    MSG_PET_ABANDONED,        MSG_PET_ITEM_USED,
    MSG_PET_STATE_CHANGED, MSG_PET_STORAGE_EXPANDED, MSG_OWN_PET_CHANGED,
    MSG_PET_ADVENTURE,     MSG_PET_ITEM_LIST,        MSG_PET_ITEM_SOLD,
    MSG_PET_STATE,         MSG_PET_RENEWED,          MSG_PET_RECALLED,
    MSG_PET_LEVEL,         MSG_PET_MOTION_LEARNED,   MSG_ITEM_RENEWED,
    MSG_ITEM_SALE_PRICE,
};

struct CPetWorld {
    CPetWorld() { players.AddPlayer(FuzzPlayer("P"), true, true); }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    static CPetWorld                    world;
    static std::unique_ptr<CPetInfoDlg> dialog;
    if (dialog == nullptr || data[0] == 0xFF) {
        dialog = std::make_unique<CPetInfoDlg>();  // now and then a fresh dialog
    }
    const uint16_t id  = PET_FUZZ_IDS[data[0] % std::size(PET_FUZZ_IDS)];
    CMsg           msg = FuzzMessage(id, data + 1, std::min<size_t>(size - 1, MSG_MAX_BODY));
    dialog->OnMsg(&msg);
    dialog->Update();
    return 0;
}

}  // namespace fuzz_pet_messages
