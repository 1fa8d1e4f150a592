// Any body under the owned-item and catalogue ids, into managers that keep what earlier inputs
// left, so later pages meet records to replace, merge and list.
#include <cstddef>
#include <cstdint>

#include "gamedata/DressTables.h"
#include "gamedata/ItemInfoMgr.h"
#include "gamedata/MyItemList.h"
#include "gamedata/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace {

constexpr uint16_t kCatalogueIds[] = {
    MSG_ITEM_LIST,      MSG_ITEM_LIST_APPEND, MSG_CATALOGUE_PAGE,
    MSG_CATALOGUE_SETS, MSG_CATALOGUE_STAMP,  MSG_CATALOGUE_OTHER,
};

struct CatalogueWorld {
    CatalogueWorld() {
        LoadDressTableText("2201 jacket_man_coat22.x\n1201 dress_woman_one12.x\n");
        LoadPetDressTableText("1051001 pet_xiaogou_coat_1.x\n");
        players.AddPlayer(CPlayerInfo(), true, true);
        Reset();
    }
    void Reset() {
        catalogue = std::make_unique<CItemInfoMgr>();
        catalogue->SetCacheDir("/nonexistent/marivo-fuzz");  // writes fail at once
    }
    CPlayerInfoMgr                players;
    CMyItemList                   items;
    std::unique_ptr<CItemInfoMgr> catalogue;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CatalogueWorld world;
    if (size < 1) {
        return 0;
    }
    const uint8_t selector = data[0];
    if (selector == 0xFF) {
        world.Reset();
        return 0;
    }
    CMsg msg(kCatalogueIds[selector % std::size(kCatalogueIds)]);
    msg.WriteData(data + 1, size - 1);
    msg.Clear();
    if (msg.GetID() == MSG_ITEM_LIST || msg.GetID() == MSG_ITEM_LIST_APPEND) {
        world.items.OnMsg(msg);
    } else {
        world.catalogue->OnMsg(msg);
    }
    if ((selector & 0x80) != 0) {
        world.catalogue->BuildItemLists();
        world.catalogue->SearchByName("a", 1, 0);
        world.catalogue->CollectPetItems(2, 0, nullptr);
    }
    if (world.items.items.size() > 20000) {
        world.items.items.clear();
        world.items.permanentCodes.clear();
    }
    if (world.catalogue->GetAllItems().size() > 20000) {
        world.Reset();
    }
    return 0;
}
