#pragma once

// The items the local player owns, as the server last listed them: every item in arrival order,
// and the codes of the items owned for good (validity "永久"), which the shop refuses to sell
// again. Filled only by the item lists 7001 (paged; a first page may start over) and 7018
// (appended; also updates the local player record). Screens read both vectors directly. Main
// thread only.

#include <cstddef>
#include <cstdint>
#include <span>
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

class CMyItemList;
inline CMyItemList* g_pMyItemList = nullptr;

class CMyItemList {
public:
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

    std::vector<int32_t> permanentCodes;  // arrival order; a code may repeat
    std::vector<CMyItem> items;           // arrival order

private:
    void OnItemList(CMsg& msg);        // 7001
    void OnItemListAppend(CMsg& msg);  // 7018

    size_t  m_appendedFirst = 0;
    size_t  m_appendedCount = 0;
    uint8_t m_mailHint      = 0;
    uint8_t m_appendWhole   = 0;  // the last 7018 was read whole
};

class CPlayerInfo;

// The item kinds that have a worn slot on one screen's record; each screen keeps its own.
using WornKindTest = bool (*)(uint16_t kind);

// What 7018 says of the local player, applied to the record: its counters and worn slots start
// over (empty, 0x7fffffff) and each item adds its count and, when worn, takes the slot of its kind
// when the screen has one for it; the partner's special items and the hunting items start over
// too. Codes outside those tables are logged and skipped.
void ApplyOwnItems(CPlayerInfo& record, std::span<const CMyItem> items, WornKindTest hasSlot);

// True when the validity text says the item is owned for good.
bool IsPermanentValidity(const char* validity, size_t capacity);
