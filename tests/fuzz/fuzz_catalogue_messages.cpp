// Any bodies under the owned-item and catalogue ids, one after another into managers built for
// the input, so later pages meet records to replace, merge and list. Nothing outlives an input
// but the dress tables: the leak checker sees what any one input leaks (managers kept across
// inputs grew without leaking, and libFuzzer turned the check off).
//
// Input: messages, each a selector byte, a length byte and that many body bytes (the last may
// be cut short); a length byte of 255 is followed by a 16-bit length instead, so that a page
// may be as long as a frame holds. A selector's top bit also builds and searches the lists
// after its message.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_catalogue_messages {

namespace {

constexpr uint16_t kCatalogueIds[] = {
    MSG_ITEM_LIST,      MSG_ITEM_LIST_APPEND, MSG_CATALOGUE_PAGE,
    MSG_CATALOGUE_SETS, MSG_CATALOGUE_STAMP,  MSG_CATALOGUE_OTHER,
};

struct CatalogueWorld {
    CatalogueWorld() {
        static const bool tables = [] {
            LoadDressTableText("2201 jacket_man_coat22.x\n1201 dress_woman_one12.x\n");
            LoadPetDressTableText("1051001 pet_xiaogou_coat_1.x\n");
            return true;
        }();
        (void)tables;
        players.AddPlayer(CPlayerInfo(), true, true);
        catalogue.SetCacheDir("/nonexistent/marivo-fuzz");  // writes fail at once
    }
    CPlayerInfoMgr players;
    CMyItemList    items;
    CItemInfoMgr   catalogue;
};

void Deliver(CatalogueWorld& world, uint8_t selector, const uint8_t* body, size_t size) {
    CMsg msg(kCatalogueIds[(selector & 0x7F) % std::size(kCatalogueIds)]);
    msg.WriteData(body, size);
    msg.Clear();
    if (msg.GetID() == MSG_ITEM_LIST || msg.GetID() == MSG_ITEM_LIST_APPEND) {
        world.items.OnMsg(msg);
    } else {
        world.catalogue.OnMsg(msg);
    }
    if ((selector & 0x80) != 0) {
        world.catalogue.BuildItemLists();
        world.catalogue.SearchByName("a", 1, 0);
        world.catalogue.CollectPetItems(2, 0, nullptr);
    }
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CatalogueWorld world;
    size_t         at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = data[at];
        size_t        head     = 2;
        size_t        length   = data[at + 1];
        if (length == 0xFF && at + 4 <= size) {
            head   = 4;
            length = static_cast<size_t>(data[at + 2]) | static_cast<size_t>(data[at + 3]) << 8;
        }
        length = std::min(length, size - at - head);
        Deliver(world, selector, data + at + head, length);
        at += head + length;
    }
    return 0;
}

}  // namespace fuzz_catalogue_messages
