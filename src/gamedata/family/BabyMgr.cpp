#include "gamedata/family/BabyMgr.h"

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace {

// The least bytes of one baby and of one item, for checking a count before reading.
constexpr size_t BABY_BYTES = 4 + 4 + 3 + 1 + 1 + 1 + 2 + 1 + 1;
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

// Read whole, then applied: a short list is logged and changes nothing. Past the two records
// the babies are read and dropped.
void CBabyMgr::OnBabyListAck(CMsg& msg) {
    int32_t result = 0;
    uint8_t count  = 0;
    msg.ReadData(&result, sizeof result);
    if (!msg.IsBad() && result == 0) {
        msg.ReadData(&count, 1);
    }
    if (msg.IsBad() || size_t{count} * BABY_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("the baby list is short: ignored");
        return;
    }
    if (count > BABIES) {
        MRV_LOG_WARNING("the baby list names %u babies; the first %d are kept", count, BABIES);
    }
    std::array<CAvatarLook, BABIES> read;
    int32_t                         carried = 0;
    for (int32_t i = 0; i < count; ++i) {
        CAvatarLook  scratch;
        CAvatarLook& b     = i < BABIES ? read[static_cast<size_t>(i)] : scratch;
        uint8_t      state = 0, male = 0, female = 0, carry = 0;
        msg.ReadData(&b.babyId, 4).ReadData(&b.kind, 4);
        msg.ReadData(&state, 1).ReadData(&male, 1).ReadData(&female, 1);
        msg >> b.name;
        msg.ReadData(&carry, 1).ReadData(&b.value2, 1).ReadData(&b.value3, 2);
        msg.ReadData(&b.value5, 1).ReadData(&b.value4, 1);
        b.value6[0] = carry;
        b.value6[1] = state;
        b.value6[2] = male;
        b.value6[3] = female;
        if (carry == 1 && i < BABIES) {
            carried = i;
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the baby list ends early: ignored");
        return;
    }
    // A refusal is a whole reply too: it leaves no babies.
    m_carried = carried;
    for (size_t i = 0; i < m_babies.size(); ++i) {
        *m_babies[i] = read[i];
    }
}

void CBabyMgr::OnBabyItemListAck(CMsg& msg) {
    int32_t count = 0;
    msg.ReadData(&count, sizeof count);
    if (msg.IsBad() ||
        (count > 0 && static_cast<size_t>(count) > msg.GetRemaining() / ITEM_BYTES)) {
        MRV_LOG_WARNING("the baby items are short: ignored");
        return;
    }
    if (count <= 0) {
        m_feedMale = m_feedFemale = 0;
        m_items.clear();
        m_clothing.clear();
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
        MRV_LOG_WARNING("the baby items end early: ignored");
        return;
    }
    m_items      = std::move(items);
    m_clothing   = std::move(clothing);
    m_feedMale   = feedMale;
    m_feedFemale = feedFemale;
}
