/*
 * Decodes the server's baby list and baby item list into the player's records. Both handlers drop
 * the old content first, so a refused or damaged message leaves nothing stale behind. Both also
 * compare the promised count with the bytes left before they loop. Babies are read straight into
 * fixed records, which are reset again on failure, while items are gathered in locals and moved
 * over at the end.
 */
#include "gamedata/BabyMgr.h"

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

// The least bytes of one baby and of one item, for checking a count before reading.
constexpr size_t BABY_BYTES = 4 + 4 + 3 + 1 + 1 + 1 + 2 + 1 + 1;
// The 1s in fifth and third last place stand for the two strings, so 13 bytes is a lower bound.
constexpr size_t ITEM_BYTES = 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;

}  // namespace

CBabyMgr::CBabyMgr() {
    for (auto& record : m_babies) {
        record = std::make_unique<CAvatarLook>();
    }
    g_pBabyMgr = this;
}

CBabyMgr::~CBabyMgr() {
    if (g_pBabyMgr == this) {
        g_pBabyMgr = nullptr;
    }
}

void CBabyMgr::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_BABY_LIST:
            OnBabyListAck(msg);
            break;
        case MSG_BABY_ITEMS:
            OnBabyItemListAck(msg);
            break;
        default:
            break;
    }
}

void CBabyMgr::OnBabyListAck(CMsg& msg) {
    // 0 is also the index of the first baby, so this value alone does not tell that none is
    // carried.
    m_carried = 0;
    for (auto& record : m_babies) {
        record->Reset();
    }
    int32_t result = 0;
    uint8_t count  = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    msg.ReadData(&count, 1);
    if (count > BABIES) {
        MRV_LOG_WARNING("the baby list names %u babies; the first %d are kept", count, BABIES);
    }
    // Three babies need at least 54 bytes.
    if (size_t{count} * BABY_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the baby list promises %u babies in %zu bytes: ignored", count,
                        msg.GetRemaining());
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        // Babies past the last record are still decoded, into this one, so a message cut short
        // among them is noticed too.
        CAvatarLook  scratch;
        CAvatarLook& b     = i < BABIES ? *m_babies[static_cast<size_t>(i)] : scratch;
        uint8_t      state = 0, male = 0, female = 0, carried = 0;
        msg.ReadData(&b.babyId, 4).ReadData(&b.kind, 4);
        msg.ReadData(&state, 1).ReadData(&male, 1).ReadData(&female, 1);
        msg >> b.name;
        msg.ReadData(&carried, 1).ReadData(&b.value2, 1).ReadData(&b.value3, 2);
        msg.ReadData(&b.value5, 1).ReadData(&b.value4, 1);
        // The order here differs from the message, where carried follows the name.
        b.value6[0] = carried;
        b.value6[1] = state;
        b.value6[2] = male;
        b.value6[3] = female;
        // If several babies are marked, the last one kept wins.
        if (carried == 1 && i < BABIES) {
            m_carried = i;
        }
    }
    // Names can be longer than the minimum counted above, so the data may still run out.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the baby list ends early: no babies");
        m_carried = 0;
        for (auto& record : m_babies) {
            record->Reset();
        }
    }
}

void CBabyMgr::OnBabyItemListAck(CMsg& msg) {
    m_feedMale = m_feedFemale = 0;
    m_items.clear();
    m_clothing.clear();
    int32_t count = 0;
    msg.ReadData(&count, sizeof count);
    if (msg.IsBad() || count <= 0) {
        return;
    }
    // Dividing avoids overflow from a large count: 40 bytes left allow 3 items.
    if (static_cast<size_t>(count) > msg.GetRemaining() / ITEM_BYTES) {
        MRV_LOG_WARNING("the baby items promise %d items in %zu bytes: ignored", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<CMyItem> items, clothing;
    int16_t              feedMale = 0, feedFemale = 0;
    for (int32_t i = 0; i < count; ++i) {
        CMyItem item;
        msg.ReadData(&item.code, 4).ReadData(&item.count, 2).ReadData(&item.currency, 1);
        msg >> item.validity;
        msg.ReadData(&item.markA, 1);
        msg >> item.name;
        msg.ReadData(&item.levelLimit, 2).ReadData(&item.markB, 1);
        // Feed is counted, not listed, and a second row of the same feed replaces the first count.
        // Codes that fit no branch are dropped.
        if (item.code == FEED_MALE) {
            feedMale = item.count;
        } else if (item.code == FEED_FEMALE) {
            feedFemale = item.count;
        } else if (item.code >= FIRST_CLOTHING && item.code <= LAST_CLOTHING) {
            clothing.push_back(item);
        } else if (item.code >= FIRST_ITEM) {
            items.push_back(item);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the baby items end early: none kept");
        return;
    }
    m_items      = std::move(items);
    m_clothing   = std::move(clothing);
    m_feedMale   = feedMale;
    m_feedFemale = feedFemale;
}
