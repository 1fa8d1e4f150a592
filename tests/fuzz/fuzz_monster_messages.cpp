// Any body as the baby list (11501), the baby items (11513), the hunting-ball reply (3058) and
// the monster list (12310): a reader never reads past the body, a count the body cannot hold
// changes nothing, and the book keeps its 23 entries with states 0..2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/family/BabyMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

namespace fuzz_monster_messages {

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CBabyMgr        babies;
    static CMonsterHuntMgr hunt;
    static const bool      booked = (hunt.InitMonsterBook(), true);
    (void)booked;
    static constexpr uint16_t IDS[] = {MSG_BABY_LIST, MSG_BABY_ITEMS, MSG_HUNT_UPDATE,
                                       MSG_MONSTER_BOOK};
    for (const uint16_t id : IDS) {
        CMsg msg(id);
        msg.WriteData(data, size);
        msg.Clear();
        if (id == MSG_BABY_LIST || id == MSG_BABY_ITEMS) {
            babies.OnMessage(msg);
        } else {
            hunt.OnMsg(msg);
        }
    }
    if (babies.GetCarriedIndex() < 0 || babies.GetCarriedIndex() > 2) {
        std::abort();
    }
    const CMonsterBook& book = *hunt.GetMonsterBook();
    if (book.GetCount() != CMonsterBook::MONSTERS) {
        std::abort();
    }
    for (uint16_t id = 1; id <= CMonsterBook::MONSTERS; ++id) {
        const int32_t state = book.GetEntry(id)->GetState();
        if (state < 0 || state > 2) {
            std::abort();
        }
    }
    return 0;
}

}  // namespace fuzz_monster_messages
