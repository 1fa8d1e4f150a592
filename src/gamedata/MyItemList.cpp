// The owned-item lists 7001 and 7018. Each reader takes the whole message into scratch records
// first and changes the lists only when the message was whole: a short message changes nothing
// and the log says so.

#include "MyItemList.h"

#include <string_view>

#include "GameLinks.h"
#include "ItemText_local.h"
#include "MonsterHuntMgr.h"
#include "PartnerMgr.h"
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

// The width of the variable is the width on the wire, so changing a field's type in CMyItem shifts
// every read after it.
template <class T>
void ReadOwnedField(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

// The reads must keep this order, which is that of the wire. Count and level arrive as 16 unsigned
// bits and are stored signed, so 0xFFFF becomes -1, the "no count" value.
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
    // The least item takes 15 bytes, so 10 items need at least 150 left. Testing before the resize
    // keeps a wild count from allocating memory, and the 64-bit product cannot overflow.
    if (count > 0 && static_cast<uint64_t>(count) * OWNED_ITEM_MIN_BYTES > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d owned items cannot fit in the %zu bytes left; ignored",
                        msg.GetID(), count, msg.GetRemaining());
        return false;
    }
    // A zero or negative count leaves the vector empty and still succeeds. The size test above
    // covers the least lengths alone, so longer texts can yet run past the end; callers check
    // IsBad afterwards.
    if (count > 0) {
        out.resize(static_cast<size_t>(count));
        for (CMyItem& item : out) {
            ReadOwnedItem(msg, item);
        }
    }
    return true;
}

}  // namespace

// The word may stand anywhere in the text, and both sides are compared as GBK bytes.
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

// The span points into items, so it holds until that vector next changes. The range test guards
// against items having shrunk since the append was recorded.
std::span<const CMyItem> CMyItemList::GetLastAppended() const {
    if (m_appendWhole == 0 || m_appendedFirst + m_appendedCount > items.size()) {
        return {};
    }
    return std::span<const CMyItem>(items).subspan(m_appendedFirst, m_appendedCount);
}

// Reads one page into a scratch vector, then commits it and asks for the next page if the server
// has more. Both early returns come before the first change to the lists, and they also end the
// paging, since no further request is sent.
void CMyItemList::OnItemList(CMsg& msg) {
    int32_t count = 0;
    uint8_t reset = 0, more = 0;
    ReadOwnedField(msg, count);
    ReadOwnedField(msg, reset);
    std::vector<CMyItem> page;
    if (!ReadOwnedItems(msg, count, page)) {
        return;
    }
    // This byte follows the items on the wire, so it can be read only once all of them have been.
    ReadOwnedField(msg, more);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("owned items %u are short; ignored", msg.GetID());
        return;
    }

    // A reset drops the earlier pages, and it waits until the new page is known to be whole so
    // that a short one cannot empty the inventory.
    if (reset == 1) {
        items.clear();
        permanentCodes.clear();
        // The recorded append range belonged to the old items; with a count of zero
        // GetLastAppended gives nothing instead of unrelated new entries.
        m_appendedCount = 0;
    }
    for (const CMyItem& item : page) {
        if (IsPermanentValidity(item.validity, sizeof item.validity)) {
            permanentCodes.push_back(item.code);
        }
        items.push_back(item);
    }
    if (more == 1) {
        // The request for the next page names the last code received, or 0 when this page was
        // empty.
        const int32_t last = page.empty() ? 0 : page.back().code;
        CMsg          next(MSG_ITEM_LIST_NEXT);
        next.WriteData(&last, sizeof last);
        GameSend(next, 1);
    }
}

void CMyItemList::OnItemListAppend(CMsg& msg) {
    // Cleared before anything is read, so each early return below leaves the append marked as not
    // whole and GetLastAppended empty.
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
    // The certificate code belongs to the manager, not to the local record, so it is kept even
    // when there is no local player yet.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_coupleCertificateCode = certificate;
    }
    m_appendWhole   = 1;
    m_mailHint      = mailHint;
    // Taken before the loop pushes anything: with 40 items owned and 3 arriving, the range is
    // first 40, count 3.
    m_appendedFirst = items.size();
    m_appendedCount = appended.size();
    for (const CMyItem& item : appended) {
        // Without a local record only its updates are skipped; the items are still owned.
        if (local != nullptr) {
            // This code takes its count whatever markA says, and the count replaces the old one
            // instead of adding to it. The bit flags below are set just for items whose markA is
            // 0.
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

// --- the record's side of 7018 -----------------------------------------------------------------

namespace {

constexpr int32_t ITEM_SMALL_SPEAKER = 100000;
constexpr int32_t ITEM_BIG_SPEAKER   = 100140;
constexpr uint16_t KIND_PARTNER      = 48;
// The kind whose worn item also leaves its count in the record, as equippedKind38Count.
constexpr uint16_t KIND_KEEPS_COUNT  = 38;

// The counter a code adds to; null for a code without one.
int32_t* CounterOf(CPlayerInfo& r, int32_t code) {
    switch (code) {
        case ITEM_SMALL_SPEAKER: return &r.smallSpeakerCount;
        case ITEM_BIG_SPEAKER:   return &r.bigSpeakerCount;
        case 100070:             return &r.consumableCounts[0];
        case 100072:             return &r.consumableCounts[1];
        case 100071:             return &r.consumableCounts[2];
        case 100891:             return &r.consumableCounts[3];
        case 100889:             return &r.reviveCount;
        case 100965:             return &r.count100965;
        case 100966:             return &r.count100966;
        case 100970:             return &r.count100970;
        // Two codes share one counter and the gender picks between them: 202102 counts when it is
        // nonzero, 202103 when it is 0. The other code adds nothing.
        case 202102:             return r.gender != 0 ? &r.genderItemCount : nullptr;
        case 202103:             return r.gender == 0 ? &r.genderItemCount : nullptr;
        default:                 return nullptr;
    }
}

// Handles the codes and slots that need more than a counter or a worn slot. The tests are
// separate, not one chain, so an item can match several. ApplyOwnItems calls it for each item,
// after clearing the partner and hunting flags it sets.
void ApplySpecialCode(CPlayerInfo& r, const CMyItem& item) {
    const bool worn = item.markB == 1;
    if (!worn && (item.code == 100965 || item.code == 100966)) {
        r.activeCardCode = item.code;  // the pending special item
    }
    if (item.code == 100985) {
        r.specialWearFlag = item.markB;
        r.specialWearCode = worn ? 100985 : 0;
    }
    if (item.slotNo == KIND_PARTNER) {
        // The flag's index is the code's distance from the first special item; a code outside the
        // array is logged and touches neither the flags nor the worn slot.
        const int32_t index = item.code - CPartnerMgr::FIRST_SPECIAL_ITEM;
        if (index < 0 || index >= static_cast<int32_t>(CPartnerMgr::SPECIAL_ITEMS)) {
            MRV_LOG_WARNING("partner item %d is outside the special items; ignored", item.code);
        } else {
            if (g_pPartnerMgr != nullptr) {
                g_pPartnerMgr->specialItems[static_cast<size_t>(index)] = 1;
            }
            // Written here without asking hasSlot, so the partner slot is filled even on a screen
            // whose table lacks that kind.
            if (worn) {
                r.equippedByKind[KIND_PARTNER] = item.code;
            }
        }
    }
    if (item.code == 100977) {
        r.sceneItem100977 = item.code;
    } else if (item.code == 100978) {
        r.sceneItem100978 = item.code;
    }
    if (item.code == 100876) {
        r.item100876Count = item.count;
    }
    if (item.slotNo >= 49 && item.slotNo <= 51) {
        // Codes count up from 101024: a worn 101029 sets huntItems[5] here and wornHuntItems[1]
        // below.
        const int32_t index = item.code - CMonsterHuntMgr::FIRST_HUNT_ITEM;
        if (index < 0 || index >= static_cast<int32_t>(CMonsterHuntMgr::HUNT_ITEMS)) {
            MRV_LOG_WARNING("hunting item %d is outside the hunting items; ignored", item.code);
        } else if (g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->huntItems[static_cast<size_t>(index)] = 1;
        }
        if (worn && item.code >= 101028 && item.code <= 101030 && g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->wornHuntItems[static_cast<size_t>(item.code - 101028)] = item.code;
        }
    }
    // The three tools count downwards, whatever their slot: 101034 sets flag 0, 101033 flag 1 and
    // 101032 flag 2. These are the same flags that 101024 to 101026 set above.
    if (item.code >= 101032 && item.code <= 101034 && g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->huntItems[static_cast<size_t>(101034 - item.code)] = 1;
    }
}

}  // namespace

// Clears what the items decide, then replays them one by one, so applying the same list twice
// gives the same counters. An item left out of the span counts as not owned, because the counters
// restart from zero.
void ApplyOwnItems(CPlayerInfo& r, std::span<const CMyItem> items, WornKindTest hasSlot) {
    if (g_pPartnerMgr != nullptr) {
        g_pPartnerMgr->specialItems.fill(0);
    }
    if (g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->huntItems.fill(0);
        g_pMonsterHuntMgr->wornHuntItems.fill(0);
    }
    r.smallSpeakerCount = r.bigSpeakerCount = 0;
    for (int32_t& count : r.consumableCounts) {
        count = 0;
    }
    r.reviveCount = r.count100965 = r.count100966 = r.count100970 = r.genderItemCount = 0;
    r.equippedKind38Count = 0;
    for (size_t kind = 0; kind < PLAYER_ITEM_KINDS; ++kind) {
        // Kinds this screen has no slot for keep their old value. The partner kind is emptied
        // regardless, since ApplySpecialCode fills it without the screen's test.
        if (hasSlot(static_cast<uint16_t>(kind)) || kind == KIND_PARTNER) {
            r.equippedByKind[kind] = ITEM_CODE_EMPTY;
        }
    }
    for (const CMyItem& item : items) {
        // Counts are added as the unsigned 16 bits that were sent: 40000 is stored as -25536 and
        // adds 40000 again. A stored -1 therefore adds 65535.
        if (int32_t* const counter = CounterOf(r, item.code)) {
            *counter += static_cast<uint16_t>(item.count);
        }
        // The range test comes before hasSlot and the array write, because slotNo is kept as the
        // server sent it and may exceed the table.
        if (item.markB == 1 && item.slotNo < PLAYER_ITEM_KINDS && hasSlot(item.slotNo)) {
            r.equippedByKind[item.slotNo] = item.code;  // a later one of the kind replaces it
            if (item.slotNo == KIND_KEEPS_COUNT) {
                r.equippedKind38Count = static_cast<uint16_t>(item.count);
            }
        }
        ApplySpecialCode(r, item);
    }
    // Runs last, so that it works on the final worn slots and not on those just emptied.
    r.FillDefaultParts();
}
