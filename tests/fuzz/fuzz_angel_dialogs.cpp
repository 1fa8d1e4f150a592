// Any body under every id the carnival's dialogs and the baby panel read: the angels (57001),
// a wish's result (57008), the gift list (57020), the two list pages (57012, 57014), and the
// baby replies (11501 to 11515) over a baby manager that read the same body. No layout is
// built: the readers must stay safe without their controls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/angel/AngelDlg.h"
#include "dialog/angel/AngelGiftDlg.h"
#include "dialog/angel/WishDlg.h"
#include "dialog/angel/WishGiftListDlg.h"
#include "dialog/angel/WishListDlg.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/family/BabyMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"

namespace fuzz_angel_dialogs {

namespace {

constexpr uint16_t ANGEL_FUZZ_IDS[] = {
    MSG_ANGEL_INFO,        MSG_ANGEL_WISH_ACK, MSG_ANGEL_GIFTS,    MSG_WISH_LIST,
    MSG_WISH_GIFT_LIST,    MSG_BABY_LIST,      MSG_BABY_ITEMS,     MSG_BABY_NURTURE_ACK,
    MSG_BABY_NAME_ACK,     MSG_BABY_STATUS,    MSG_BABY_CARRY_ACK, MSG_BABY_UNCARRY_ACK,
    MSG_BABY_USE_ITEM_ACK,
};

struct CAngelWorld {
    CAngelWorld() { players.AddPlayer(FuzzPlayer("M"), true, true); }
    CMrvUIMgr      ui;
    CPlayerInfoMgr players;
    CDialogRequest request;
    CBabyMgr       babies;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CAngelWorld      world;
    static CAngelDlg        angel;
    static CWishDlg         pool;
    static CAngelGiftDlg    gifts;
    static CWishListDlg     wishes;
    static CWishGiftListDlg wishGifts;
    world.request.choiceB = data[1] % 3;
    const uint16_t id     = ANGEL_FUZZ_IDS[data[0] % std::size(ANGEL_FUZZ_IDS)];
    CMsg           msg    = FuzzMessage(id, data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    world.babies.OnMessage(msg);
    const auto baby = std::make_unique<CBabyInfoDlg>();  // counts the babies just read
    msg.Clear();
    baby->OnBabyReply(msg);
    msg.Clear();
    switch (id) {
        case MSG_ANGEL_INFO:
            angel.OnAngelInfoAck(msg);
            msg.Clear();
            pool.OnAngelInfoAck(msg);
            break;
        case MSG_ANGEL_WISH_ACK:
            angel.OnWishAck(msg);
            break;
        case MSG_ANGEL_GIFTS:
            gifts.OnGiftListAck(msg);
            break;
        case MSG_WISH_LIST:
            wishes.OnPageAck(msg);
            break;
        case MSG_WISH_GIFT_LIST:
            wishGifts.OnPageAck(msg);
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace fuzz_angel_dialogs
