// Any body under every id the mailbox reads, handed first to what reads it before the dialog
// (the mail cache for the list, the friend-added queue for its notice) and then to a mailbox
// that has not built its layout: its readers must stay safe without their controls.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "FuzzMessage.h"
#include "MrvUIMgr.h"
#include "dialog/mail/MailDlg.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"

namespace fuzz_mail_messages {

namespace {

constexpr uint16_t MAIL_FUZZ_IDS[] = {
    MSG_MAIL_LIST,        MSG_MAIL_CONTENT,    MSG_MAIL_BILL_ANSWERED, MSG_MAIL_ATTACHMENT_TAKEN,
    MSG_STORAGE_EXPANDED, MSG_FRIEND_ADDED_BY, MSG_MAIL_SENT,          MSG_MAIL_DELETED,
    MSG_MAIL_DELETED_ALL,
};

struct CMailWorld {
    CMailWorld() { players.AddPlayer(FuzzPlayer("M"), true, true); }
    CMrvUIMgr         ui;
    CPlayerInfoMgr    players;
    CMyItemList       items;
    CMailCache        mails;
    CFriendAddedQueue queue;
};

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    static CMailWorld world;
    static CMailDlg   dialog;
    KeepFuzzListsSmall(world.items, world.mails);
    if (world.queue.Count() >= CFriendAddedQueue::MAX_NAMES) {
        world.queue.PopFront();
    }
    // A few small ids stand in the cache, so that contents find their mail.
    const int32_t seeded = data[1] & 7;
    if (world.mails.Find(seeded) == nullptr) {
        MailRecord mail;
        mail.mailId = seeded;
        world.mails.Put(mail);
    }
    const uint16_t id  = MAIL_FUZZ_IDS[data[0] % std::size(MAIL_FUZZ_IDS)];
    CMsg           msg = FuzzMessage(id, data + 2, std::min<size_t>(size - 2, MSG_MAX_BODY));
    if (id == MSG_MAIL_LIST) {
        PutMailList(msg);
    } else if (id == MSG_FRIEND_ADDED_BY) {
        world.queue.OnMsg(&msg);
    }
    msg.Clear();
    dialog.OnMsg(&msg);
    return 0;
}

}  // namespace fuzz_mail_messages
