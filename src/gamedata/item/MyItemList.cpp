// The owned-item lists 7001 and 7018. Each reader takes the whole message into scratch records
// first and changes the lists only when the message was whole: a short message changes nothing
// and the log says so.

#include "MyItemList.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "ItemText_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/ItemIds_local.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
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

void ReadOwnedItem(CMsg& msg, CMyItem& item, OwnedItemTail tail) {
    uint16_t count = 0, level = 0;
    ReadOwnedField(msg, item.slotNo);
    ReadOwnedField(msg, item.code);
    ReadOwnedField(msg, count);
    ReadOwnedField(msg, item.markA);
    msg >> item.validity;
    ReadOwnedField(msg, item.currency);
    msg >> item.name;
    ReadOwnedField(msg, level);
    if (tail == OwnedItemTail::Mark) {
        ReadOwnedField(msg, item.markB);
    }
    item.count      = static_cast<int16_t>(count);
    item.levelLimit = static_cast<int16_t>(level);
}

}  // namespace

bool ReadOwnedItems(CMsg& msg, int32_t count, std::vector<CMyItem>& out, OwnedItemTail tail) {
    const size_t least = OWNED_ITEM_MIN_BYTES - (tail == OwnedItemTail::Mark ? 0 : 1);
    if (count > 0 && static_cast<uint64_t>(count) * least > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d owned items cannot fit in the %zu bytes left; ignored",
                        msg.GetID(), count, msg.GetRemaining());
        return false;
    }
    if (count > 0) {
        out.resize(static_cast<size_t>(count));
        for (CMyItem& item : out) {
            ReadOwnedItem(msg, item, tail);
        }
    }
    return true;
}

bool ReadUsedItemRecords(CMsg& msg, int32_t count, std::vector<CUsedItemRecord>& out) {
    // slot, code, count, two empty texts' terminators, level, mark
    constexpr size_t LEAST = 2 + 4 + 2 + 1 + 1 + 2 + 1;
    if (count < 0 || static_cast<uint64_t>(count) * LEAST > msg.GetRemaining()) {
        MRV_LOG_WARNING("message %u: %d item records cannot fit in the %zu bytes left; ignored",
                        msg.GetID(), count, msg.GetRemaining());
        return false;
    }
    out.assign(static_cast<size_t>(count), CUsedItemRecord{});
    for (CUsedItemRecord& record : out) {
        ReadOwnedField(msg, record.slotNo);
        ReadOwnedField(msg, record.code);
        ReadOwnedField(msg, record.count);
        msg >> record.validity >> record.name;
        ReadOwnedField(msg, record.levelLimit);
        ReadOwnedField(msg, record.mark);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("message %u ends inside its item records; ignored", msg.GetID());
        out.clear();
        return false;
    }
    return true;
}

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
    if (m_appendWhole == 0 || m_appendedFirst + m_appendedCount > items.size()) {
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

    m_morePages = more;
    if (reset == 1) {
        ++m_listsStarted;
        items.clear();
        permanentCodes.clear();
        m_appendedCount = 0;
        // A first page that answers our own next-page request starts over inside the same
        // paging, so a server that restarts every page still meets the page limit.
        if (!m_askedNext) {
            m_pagesRead   = 0;
            m_limitWarned = false;
        }
    }
    m_askedNext = false;
    ++m_pagesRead;
    const bool allKept = KeepItems(page, true);
    if (more != 1) {
        return;
    }
    if (!allKept || m_pagesRead >= OWNED_ITEM_PAGE_LIMIT) {
        if (!m_limitWarned) {
            m_limitWarned = true;
            MRV_LOG_WARNING(
                "the server has sent %d pages of %zu owned items and still announces more, far "
                "beyond any player's items (at most %d pages, %zu items); the list stops here",
                m_pagesRead, items.size(), OWNED_ITEM_PAGE_LIMIT, OWNED_ITEM_LIMIT);
        }
        return;
    }
    // The next page is asked for by the last code read, 0 after a page without items.
    const int32_t last = page.empty() ? 0 : page.back().code;
    CMsg          next(MSG_ITEM_LIST_NEXT);
    next.WriteData(&last, sizeof last);
    GameSend(next, 1);
    m_askedNext = true;
}

bool CMyItemList::KeepItems(const std::vector<CMyItem>& from, bool permanentToo) {
    const size_t room = OWNED_ITEM_LIMIT - std::min(items.size(), OWNED_ITEM_LIMIT);
    const size_t kept = std::min(room, from.size());
    for (size_t i = 0; i < kept; ++i) {
        const CMyItem& item = from[i];
        if (permanentToo && IsPermanentValidity(item.validity, sizeof item.validity)) {
            permanentCodes.push_back(item.code);
        }
        items.push_back(item);
    }
    if (kept == from.size()) {
        return true;
    }
    if (!m_limitWarned) {
        m_limitWarned = true;
        MRV_LOG_WARNING("the owned items reach %zu, far beyond any player's; %zu more are dropped",
                        OWNED_ITEM_LIMIT, from.size() - kept);
    }
    return false;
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

    CPlayerInfo* const local = LocalPlayerRecord();
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->m_coupleCertificateCode = certificate;
    }
    m_appendWhole   = 1;
    m_mailHint      = mailHint;
    m_appendedFirst = items.size();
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
    }
    KeepItems(appended, false);
    m_appendedCount = items.size() - m_appendedFirst;
}

// --- the record's side of 7018 -----------------------------------------------------------------

namespace {

constexpr int32_t  ITEM_SPECIAL_WEAR  = 100985;
constexpr uint16_t KIND_PARTNER       = 48;
constexpr uint16_t KIND_KEEPS_COUNT   = 38;
constexpr uint16_t KIND_HUNT_FIRST    = 49;
constexpr uint16_t KIND_HUNT_LAST     = 51;
constexpr int32_t  HUNT_WORN_FIRST    = 101028;  // the three worn hunting items
constexpr int32_t  HUNT_WORN_LAST     = 101030;
constexpr int32_t  HUNT_TOOL_FIRST    = 101032;  // three tools mark flags 2, 1, 0
constexpr int32_t  HUNT_TOOL_LAST     = 101034;

bool HallKeepsWorn(uint16_t kind) {
    return (kind >= 1 && kind <= 20) || (kind >= 24 && kind <= 42) || kind == 44 || kind == 45 ||
           (kind >= 52 && kind <= 73);
}

bool LobbyKeepsWorn(uint16_t kind) {
    return (kind >= 1 && kind <= 20) || (kind >= 24 && kind <= 42) || kind == 44 || kind == 45 ||
           (kind >= 52 && kind <= 55) || (kind >= 61 && kind <= 66) || (kind >= 71 && kind <= 73);
}

bool RoomKeepsWorn(uint16_t kind) {
    return LobbyKeepsWorn(kind) || (kind >= 56 && kind <= 60) || (kind >= 67 && kind <= 70) ||
           kind == 76 || kind == 77;
}

// The counter a code adds to; null for a code without one.
int32_t* CounterOf(CPlayerInfo& r, int32_t code, const OwnItemRules& rules) {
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
        default:                 break;
    }
    if (rules.stageCounters) {
        if (int32_t* const counter = StageItemCounterOf(r, code)) {
            return counter;
        }
    }
    const int32_t genderItem = r.gender != 0 ? rules.maleItem : rules.femaleItem;
    return code == genderItem ? &r.genderItemCount : nullptr;
}

// The partner's special items and the hunting items, marked in their managers.
void MarkManagerTables(const CMyItem& item, bool worn) {
    if (item.slotNo == KIND_PARTNER) {
        const int64_t index = int64_t{item.code} - CPartnerMgr::FIRST_SPECIAL_ITEM;
        if (index < 0 || index >= static_cast<int64_t>(CPartnerMgr::SPECIAL_ITEMS)) {
            MRV_LOG_WARNING("partner item %d is outside the special items; not marked", item.code);
        } else if (g_pPartnerMgr != nullptr) {
            g_pPartnerMgr->specialItems[static_cast<size_t>(index)] = 1;
        }
    }
    if (item.slotNo >= KIND_HUNT_FIRST && item.slotNo <= KIND_HUNT_LAST) {
        const int64_t index = int64_t{item.code} - CMonsterHuntMgr::FIRST_HUNT_ITEM;
        if (index < 0 || index >= static_cast<int64_t>(CMonsterHuntMgr::HUNT_ITEMS)) {
            MRV_LOG_WARNING("hunting item %d is outside the hunting items; not marked", item.code);
        } else if (g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->huntItems[static_cast<size_t>(index)] = 1;
        }
        if (worn && item.code >= HUNT_WORN_FIRST && item.code <= HUNT_WORN_LAST &&
            g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->wornHuntItems[static_cast<size_t>(item.code - HUNT_WORN_FIRST)] =
                item.code;
        }
    }
    if (item.code >= HUNT_TOOL_FIRST && item.code <= HUNT_TOOL_LAST &&
        g_pMonsterHuntMgr != nullptr) {
        g_pMonsterHuntMgr->huntItems[static_cast<size_t>(HUNT_TOOL_LAST - item.code)] = 1;
    }
}

void ApplySpecialCode(CPlayerInfo& r, const CMyItem& item, const OwnItemRules& rules) {
    const bool worn = item.markB == 1;
    if (item.code == 100965 || item.code == 100966) {
        const bool pending = rules.pendingWhenWorn ? worn && !rules.keepsWorn(item.slotNo) : !worn;
        if (pending) {
            r.activeCardCode = item.code;
        }
    }
    if (item.code == ITEM_SPECIAL_WEAR) {
        r.specialWearFlag = item.markB;
        r.specialWearCode = worn ? ITEM_SPECIAL_WEAR : 0;
    }
    if (item.slotNo == KIND_PARTNER && worn) {
        r.equippedByKind[KIND_PARTNER] = item.code;
    }
    if (rules.sceneItems) {
        if (item.code == 100977) {
            r.sceneItem100977 = item.code;
        } else if (item.code == 100978) {
            r.sceneItem100978 = item.code;
        }
    }
    if (rules.managerTables) {
        MarkManagerTables(item, worn);
    }
}

}  // namespace

const OwnItemRules HALL_OWN_ITEMS = {&HallKeepsWorn, 202102, 202103, true, true, false,
                                    false,          false,  true};
const OwnItemRules LOBBY_OWN_ITEMS = {&LobbyKeepsWorn, 202102, 202103, false, false, true,
                                     false,           false,  true};
// The match lobby keeps the room-list lobby's slots and refills the managers' tables too.
const OwnItemRules MATCH_LOBBY_OWN_ITEMS = {&LobbyKeepsWorn, 202102, 202103, true, false, true,
                                           false,           false,  true};
const OwnItemRules ROOM_OWN_ITEMS = {&RoomKeepsWorn, 101251, 101250, true, true, true,
                                    false,          false,  true};
// The match rooms keep the hall's slots and count no gender item; only the match room (not the
// stage room) stores the two scene items and the kind-38 count, only the stage room counts the
// stage match's items.
const OwnItemRules MATCH_ROOM_OWN_ITEMS = {&HallKeepsWorn, 0, 0, true, true, true,
                                          true,           false, true};
const OwnItemRules STAGE_ROOM_OWN_ITEMS = {&HallKeepsWorn, 0, 0, true, false, true,
                                          true,           true, false};

int32_t* StageItemCounterOf(CPlayerInfo& r, int32_t code) {
    switch (code) {
        case 100895: return &r.counterBlockA[0];
        case 100896: return &r.counterBlockA[1];
        case 100963:
        case 100964:
        case 101227: return &r.counterBlockA[10];
        default:     break;
    }
    if (code >= 100907 && code <= 100911) {
        return &r.counterBlockA[2 + (code - 100907)];
    }
    if (code >= 100916 && code <= 100918) {
        return &r.counterBlockA[7 + (code - 100916)];
    }
    if (code >= 100931 && code <= 100934) {
        return &r.counterBlockB[code - 100931];
    }
    return nullptr;
}

void ApplyOwnItems(CPlayerInfo& r, std::span<const CMyItem> items, const OwnItemRules& rules) {
    if (rules.managerTables) {
        if (g_pPartnerMgr != nullptr) {
            g_pPartnerMgr->specialItems.fill(0);
        }
        if (g_pMonsterHuntMgr != nullptr) {
            g_pMonsterHuntMgr->huntItems.fill(0);
            g_pMonsterHuntMgr->wornHuntItems.fill(0);
        }
    }
    r.smallSpeakerCount = r.bigSpeakerCount = 0;
    for (int32_t& count : r.consumableCounts) {
        count = 0;
    }
    r.reviveCount = r.count100965 = r.count100966 = r.count100970 = r.genderItemCount = 0;
    if (rules.stageCounters) {
        std::fill(std::begin(r.counterBlockA), std::end(r.counterBlockA), 0);
        std::fill(std::begin(r.counterBlockB), std::end(r.counterBlockB), 0);
    }
    if (!rules.matchRoomSlots) {
        r.equippedKind38Count = 0;
    }
    for (size_t kind = 0; kind < PLAYER_ITEM_KINDS; ++kind) {
        const bool zero        = rules.matchRoomSlots && (kind == 58 || kind == 60);
        r.equippedByKind[kind] = zero ? 0 : ITEM_CODE_EMPTY;
    }
    for (UseSlot& slot : r.useSlots) {
        slot.code = ITEM_CODE_EMPTY;
    }
    for (const CMyItem& item : items) {
        if (int32_t* const counter = CounterOf(r, item.code, rules)) {
            *counter += rules.matchRoomSlots ? int32_t{item.count}
                                             : int32_t{static_cast<uint16_t>(item.count)};
        }
        if (item.markB == 1 && item.slotNo < PLAYER_ITEM_KINDS && rules.keepsWorn(item.slotNo)) {
            r.equippedByKind[item.slotNo] = item.code;
            if (item.slotNo >= 1 && item.slotNo <= PLAYER_USE_SLOTS) {
                r.useSlots[item.slotNo - 1].code = item.code;  // the use slots are kinds 1..17
            }
            if (item.slotNo == KIND_KEEPS_COUNT && rules.storesKind38Count) {
                r.equippedKind38Count = static_cast<uint16_t>(item.count);
            }
        }
        ApplySpecialCode(r, item, rules);
    }
    r.FillDefaultParts();
}
