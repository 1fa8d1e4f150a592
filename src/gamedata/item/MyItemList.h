#pragma once

// The items the local player owns, as the server last listed them: every item in arrival order,
// and the codes of the items owned for good (validity "永久"), which the shop refuses to sell
// again. Filled only by the item lists 7001 (paged; a first page may start over) and 7018
// (appended; also updates the local player record). Screens read both vectors directly. Main
// thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CMsg;

struct CMyItem {
    static constexpr size_t VALIDITY_BYTES = 21;
    static constexpr size_t NAME_BYTES     = 51;

    uint16_t slotNo                   = 0;  // heads the server's record; kept as sent
    int32_t  code                     = 0;
    int16_t  count                    = 0;       // pieces or uses; -1 no count
    char     validity[VALIDITY_BYTES] = {'\n'};  // the server's words; "永久" owned for good
    char     name[NAME_BYTES]         = {'\n'};
    int16_t  levelLimit               = 1;
    uint8_t  currency                 = 0;  // 0 G coins, 1 M coins, 4 points
    uint8_t  markA                    = 0;  // nonzero: the inventory's first marker
    uint8_t  markB                    = 0;  // 1: the inventory's second marker
};

// Reads n owned items after checking that n of them can fit in what is left; false (logged) for
// a count that cannot or a message that ends early. The pet item list (11015) sends its items
// without the last mark.
enum class OwnedItemTail : uint8_t { Mark, None };
bool ReadOwnedItems(CMsg& msg, int32_t count, std::vector<CMyItem>& out,
                    OwnedItemTail tail = OwnedItemTail::Mark);

// An item record of the use result (7003): slot, code, count, validity, name, level, mark.
struct CUsedItemRecord {
    uint16_t    slotNo = 0;
    int32_t     code   = 0;
    int16_t     count  = 0;
    std::string validity;
    std::string name;
    int16_t     levelLimit = 0;
    uint8_t     mark       = 0;
};

// Reads n use-result records after checking that n of them can fit in what is left; false
// (logged) for a count that cannot or a message that ends early.
bool ReadUsedItemRecords(CMsg& msg, int32_t count, std::vector<CUsedItemRecord>& out);

class CMyItemList;
inline CMyItemList* g_pMyItemList = nullptr;

class CMyItemList {
public:
    // A real player owns some hundreds of items, listed on a few pages of at most about 4,000.
    // Past these the server pages without end: the asking stops, the items read stay and the
    // log says so once; a 7018 past the item limit keeps what it can.
    static constexpr int32_t OWNED_ITEM_PAGE_LIMIT = 1000;
    static constexpr size_t  OWNED_ITEM_LIMIT      = 20000;

    CMyItemList();
    ~CMyItemList();
    CMyItemList(const CMyItemList&)            = delete;
    CMyItemList& operator=(const CMyItemList&) = delete;

    void OnMsg(CMsg& msg);  // 7001 and 7018; other ids are ignored

    bool IsPermanent(int32_t code) const;
    // The items of the last 7018 when it was whole and its new-mail hint byte; a short one
    // leaves this empty and false, so the screens that apply it change nothing either.
    std::span<const CMyItem> GetLastAppended() const;
    uint8_t                  GetMailHint() const { return m_mailHint; }
    bool                     IsLastAppendWhole() const { return m_appendWhole != 0; }
    // How many lists the server began anew (a first page), and whether the last page read
    // said nothing more follows: a screen that asked for the list again knows it is back.
    uint32_t GetListsStarted() const { return m_listsStarted; }
    bool     IsWhole() const { return m_morePages == 0; }

    std::vector<int32_t> permanentCodes;  // arrival order; a code may repeat
    std::vector<CMyItem> items;           // arrival order

private:
    void OnItemList(CMsg& msg);        // 7001
    void OnItemListAppend(CMsg& msg);  // 7018
    // Adds what still fits under the item limit; false (logged once per list) when some did not.
    bool KeepItems(const std::vector<CMyItem>& from, bool permanentToo);

    size_t  m_appendedFirst = 0;
    size_t  m_appendedCount = 0;
    uint8_t m_mailHint      = 0;
    uint8_t m_appendWhole   = 0;  // the last 7018 was read whole
    uint32_t m_listsStarted = 0;
    uint8_t  m_morePages    = 0;
    int32_t  m_pagesRead    = 0;      // pages since a list began unasked
    bool     m_askedNext    = false;  // a next page was asked for and has not come
    bool     m_limitWarned  = false;
};

class CPlayerInfo;

// The item kinds whose worn code one screen's record keeps.
using WornKindTest = bool (*)(uint16_t kind);

// How one screen applies 7018 to the local record; the screens differ in these alone.
struct OwnItemRules {
    WornKindTest keepsWorn;
    int32_t      maleItem;    // the gender item counted for a male record
    int32_t      femaleItem;  // and for a female one
    // The partner manager's special items and the hunting manager's tables start over and are
    // marked from the list; a screen without this leaves them as they are.
    bool managerTables;
    bool sceneItems;  // 100977 and 100978 are stored
    // Which 100965 or 100966 becomes the pending special item: one worn in a kind the screen
    // keeps no slot for, or (false) one not worn.
    bool pendingWhenWorn;
    // The match rooms: counts are signed, kinds 58 and 60 start at 0 (not empty) and the kind-38
    // count stays from the last list that set it.
    bool matchRoomSlots;
    bool stageCounters;      // the stage match's items are counted too (StageItemCounterOf)
    bool storesKind38Count;  // a worn kind-38 item's count is kept beside its code
};
extern const OwnItemRules HALL_OWN_ITEMS;
extern const OwnItemRules LOBBY_OWN_ITEMS;
extern const OwnItemRules MATCH_LOBBY_OWN_ITEMS;
extern const OwnItemRules ROOM_OWN_ITEMS;
extern const OwnItemRules MATCH_ROOM_OWN_ITEMS;
extern const OwnItemRules STAGE_ROOM_OWN_ITEMS;

// What 7018 says of the local player, applied to the record by one screen's rules: its counters
// and equipped codes of every kind start over (empty, 0x7fffffff); each item adds its count to
// its code's counter and, when worn in a kind the screen keeps, takes that kind's field (kinds
// 1-17 also their use slot; a later one of a kind replaces an earlier). A worn kind-48 item is
// the partner's. Codes outside a manager's table are logged and skipped. The count of 100876
// and the bit items are the list's own (CMyItemList::OnMsg).
void ApplyOwnItems(CPlayerInfo& record, std::span<const CMyItem> items, const OwnItemRules& rules);
// The counter of one of the stage match's counted items (100895, 100896, 100907-100911,
// 100916-100918, 100931-100934, and 100963, 100964 and 101227 together); null for another code.
int32_t* StageItemCounterOf(CPlayerInfo& record, int32_t code);

// True when the validity text says the item is owned for good.
bool IsPermanentValidity(const char* validity, size_t capacity);
