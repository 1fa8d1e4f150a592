// The owned-item lists 7001 and 7018. Each reader takes the whole message into scratch records
// first and changes the lists only when the message was whole: a short message changes nothing
// and the log says so.

#include "MyItemList.h"

#include <string_view>

#include "GameLinks.h"
#include "ItemText_local.h"
#include "PlayerInfoMgr.h"
#include "RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// An owned item on the wire: slot, code, count, mark, validity, currency, name, level, mark.
constexpr size_t  OWNED_ITEM_MIN_BYTES = 2 + 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;
constexpr int32_t ITEM_100876          = 100876;

template <class T>
void ReadOwnedField(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

void ReadOwnedItem(CMsg& msg, CMyItem& item) {
    uint16_t count = 0, level = 0;
    ReadOwnedField(msg, item.slotNo);
    ReadOwnedField(msg, item.code);
    ReadOwnedField(msg, count);
    ReadOwnedField(msg, item.markA);
    msg >> item.validity;
    ReadOwnedField(msg, item.currency);
    msg >> item.name;
    ReadOwnedField(msg, level);
    ReadOwnedField(msg, item.markB);
    item.count      = static_cast<int16_t>(count);
    item.levelLimit = static_cast<int16_t>(level);
}

// Reads n items after checking that n of them can fit in what is left; false (logged) for a
// count that cannot or a message that ends early.
bool ReadOwnedItems(CMsg& msg, int32_t count, std::vector<CMyItem>& out) {
    if (count > 0 && static_cast<uint64_t>(count) * OWNED_ITEM_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d owned items cannot fit in the %zu bytes left; ignored",
                        msg.GetID(), count, msg.GetRemaining());
        return false;
    }
    if (count > 0) {
        out.resize(static_cast<size_t>(count));
        for (CMyItem& item : out) {
            ReadOwnedItem(msg, item);
        }
    }
    return true;
}

}  // namespace

bool IsPermanentValidity(const char* validity, size_t capacity) {
    const std::string_view text = ItemFieldText(validity, capacity);
    const std::string&     word = Gbk("永久");
    return text.size() >= word.size() && ItemTextContains(text, word);
}

CMyItemList::CMyItemList() {
    g_pMyItemList = this;
}

CMyItemList::~CMyItemList() {
    if (g_pMyItemList == this) {
        g_pMyItemList = nullptr;
    }
}

void CMyItemList::OnMsg(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_ITEM_LIST:
            OnItemList(msg);
            break;
        case MSG_ITEM_LIST_APPEND:
            OnItemListAppend(msg);
            break;
        default:
            break;
    }
}

bool CMyItemList::IsPermanent(int32_t code) const {
    for (const int32_t owned : permanentCodes) {
        if (owned == code) {
            return true;
        }
    }
    return false;
}

std::span<const CMyItem> CMyItemList::GetLastAppended() const {
    if (m_appendedFirst + m_appendedCount > items.size()) {
        return {};
    }
    return std::span<const CMyItem>(items).subspan(m_appendedFirst, m_appendedCount);
}

void CMyItemList::OnItemList(CMsg& msg) {
    int32_t count = 0;
    uint8_t reset = 0, more = 0;
    ReadOwnedField(msg, count);
    ReadOwnedField(msg, reset);
    std::vector<CMyItem> page;
    if (!ReadOwnedItems(msg, count, page)) {
        return;
    }
    ReadOwnedField(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("owned items %u are short; ignored", msg.GetID());
        return;
    }

    if (reset == 1) {
        items.clear();
        permanentCodes.clear();
        m_appendedCount = 0;
    }
    for (const CMyItem& item : page) {
        if (IsPermanentValidity(item.validity, sizeof item.validity)) {
            permanentCodes.push_back(item.code);
        }
        items.push_back(item);
    }
    if (more == 1) {
        const int32_t last = page.empty() ? 0 : page.back().code;
        CMsg          next(MSG_ITEM_LIST_NEXT);
        next.WriteData(&last, sizeof last);
        GameSend(next, 1);
    }
}

void CMyItemList::OnItemListAppend(CMsg& msg) {
    m_appendWhole       = 0;
    int32_t certificate = 0, count = 0;
    uint8_t mailHint = 0;
    ReadOwnedField(msg, certificate);
    ReadOwnedField(msg, mailHint);
    ReadOwnedField(msg, count);
    std::vector<CMyItem> appended;
    if (!ReadOwnedItems(msg, count, appended)) {
        return;
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("owned items %u are short; ignored", msg.GetID());
        return;
    }

    CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_coupleCertificateCode = certificate;
    }
    m_appendWhole   = 1;
    m_mailHint      = mailHint;
    m_appendedFirst = items.size();
    m_appendedCount = appended.size();
    for (const CMyItem& item : appended) {
        // Without a local record only its updates are skipped; the items are still owned.
        if (local != nullptr) {
            if (item.code == ITEM_100876) {
                local->item100876Count = item.count;
            } else if (item.markA == 0) {
                const int32_t bit = CRoomData::GetItemBitFlag(item.code);
                switch (item.code) {
                    case 100979:
                        local->itemBit100979 = bit;
                        break;
                    case 100980:
                        local->itemBit100980 = bit;
                        break;
                    case 100981:
                        local->itemBit100981 = bit;
                        break;
                    case 100982:
                        local->itemBit100982 = bit;
                        break;
                    case 100983:
                        local->itemBit100983 = bit;
                        break;
                    case 100984:
                        local->itemBit100984 = bit;
                        break;
                    default:
                        break;
                }
            }
        }
        items.push_back(item);
    }
}
