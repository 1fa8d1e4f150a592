// The local player's three item slots and the item effect running on the field. Which item a
// note gives, and when an item is used, is the play state's; the tables come from the room.

#include "NewNote.h"
#include "NoteSoundOutput.h"
#include "platform/LogMgr.h"

namespace {

constexpr int SE_ITEM_GAIN = 27;

}  // namespace

// Any non-zero flag is stored as 1. The slot comes back unchanged even when it is out of range and
// nothing was stored, so the result is no sign of success. TakeItem tests this flag; PutMatchItem
// and GetItem do not, so a disabled slot can still be filled and read.
int32_t CNewNote::EnableItemSlot(int32_t slot, int32_t flag) {
    if (slot >= 0 && slot < NOTE_ITEM_SLOTS) {
        m_itemEnabled[static_cast<size_t>(slot)] = flag != 0 ? 1 : 0;
    }
    return slot;
}

void CNewNote::SetItemTable(const uint8_t* table, int32_t rowWidth, int32_t bytes) {
    // A null table or a size of zero or less gives an empty range, which clears the old table;
    // later lookups then log a warning and yield 0.
    m_itemTable.bytes.assign(table, table + (table != nullptr && bytes > 0 ? bytes : 0));
    m_itemTable.rowWidth = rowWidth;
}

void CNewNote::SetMatchItemTable(int32_t position, const uint8_t* table, int32_t rowWidth,
                                 int32_t bytes) {
    if (position < 0 || position >= NOTE_MATCH_POSITIONS) {
        return;
    }
    SItemTable& target = m_matchItemTables[static_cast<size_t>(position)];
    target.bytes.assign(table, table + (table != nullptr && bytes > 0 ? bytes : 0));
    target.rowWidth = rowWidth;
}

namespace {

// The byte at (row, column), 0 outside the table.
uint8_t ItemTableByte(const std::vector<uint8_t>& bytes, int32_t rowWidth, int32_t row,
                      int32_t column) {
    // Worked out in 64 bits so that a large row times rowWidth cannot overflow before the bounds
    // test.
    const int64_t index = static_cast<int64_t>(row) * rowWidth + column;
    if (row < 0 || column < 0 || index < 0 || index >= static_cast<int64_t>(bytes.size())) {
        MRV_LOG_WARNING("item table cell (%d, %d) lies outside the table of %zu bytes", row, column,
                        bytes.size());
        return 0;
    }
    return bytes[static_cast<size_t>(index)];
}

}  // namespace

uint8_t CNewNote::PutItem(int32_t row, int32_t column) {
    return PutMatchItem(row, column, -1);
}

// Position -1 reads the dance table.
uint8_t CNewNote::PutMatchItem(int32_t row, int32_t column, int32_t position) {
    if (position >= NOTE_MATCH_POSITIONS || position < -1) {
        return 0;
    }
    const SItemTable& table =
        position < 0 ? m_itemTable : m_matchItemTables[static_cast<size_t>(position)];
    const uint8_t byte = ItemTableByte(table.bytes, table.rowWidth, row, column);
    // The top two bits name the slot and the low six the item kind: 0x4C (76) gives slot 76 >> 6 =
    // 1 and kind 76 & 0x3F = 12.
    const int32_t slot = byte >> 6;
    if (slot >= NOTE_ITEM_SLOTS) {
        return 0;  // a fourth slot does not exist
    }
    const auto s = static_cast<size_t>(slot);
    // An occupied slot keeps its item. The 0 returned here looks the same to the caller as a zero
    // table byte or a cell outside the table.
    if (m_items[s] != 0) {
        return 0;
    }
    m_items[s]      = byte & 0x3F;
    m_itemStamps[s] = NowMs();
    return byte;
}

uint8_t CNewNote::TakeItem(int32_t slot) {
    if (slot < 0 || slot >= NOTE_ITEM_SLOTS || m_itemEnabled[static_cast<size_t>(slot)] == 0) {
        return 0;
    }
    const auto    s    = static_cast<size_t>(slot);
    const uint8_t kind = m_items[s];
    m_items[s]         = 0;
    m_itemStamps[s]    = 0;
    return kind;
}

uint8_t CNewNote::GetItem(int32_t slot) const {
    return slot >= 0 && slot < NOTE_ITEM_SLOTS ? m_items[static_cast<size_t>(slot)] : 0;
}

bool CNewNote::IsItemStateActive(int which) const {
    return which >= 0 && which < 2 && m_itemStates[static_cast<size_t>(which)].active != 0;
}

void CNewNote::StartItemEffect(int32_t kind) {
    // State 0 is cleared whatever the kind, so starting another effect ends a running 1 or 103;
    // state 1 is reset here just for kind 12.
    m_itemStates[0] = {};
    m_effectLayer.StopSlots(135, 139);
    int32_t shown = kind;
    if (kind == 1 || kind == 103) {
        m_itemStates[0].active = 1;
    } else if (kind == 12) {
        m_itemStates[1]        = {};
        m_itemStates[1].active = 1;
        // Kind 12 is shown and sounded as 13, yet StopItemEffect must be given 12: with 13 it
        // would leave m_itemStates[1] active.
        shown                  = 13;
    } else if (kind == 15) {
        // IsLaneAutoPlay tests the low bit of this flag, so kind 15 turns lane auto-play on and
        // StopItemEffect(15) turns it off.
        m_laneSetFlag = 1;
    }
    m_itemEffect      = shown;
    m_itemEffectStart = NowMs();
    if (m_sound != nullptr) {
        m_sound->PlayEffect(shown);
    }
}

void CNewNote::StopItemEffect(int32_t kind) {
    if (kind == 1 || kind == 103) {
        m_itemStates[0] = {};
        m_effectLayer.StopSlots(135, 139);
    } else if (kind == 12) {
        m_itemStates[1] = {};
        m_effectLayer.StopSlots(141, 155);
    } else if (kind == 15) {
        m_laneSetFlag = 0;
    }
    m_itemEffect      = 0;
    m_itemEffectStart = 0;
}

void CNewNote::ShowItemGain(int32_t kind) {
    m_effectLayer.ShowItemGain(kind, 50);
    if (m_sound != nullptr) {
        m_sound->PlayEffect(SE_ITEM_GAIN);
    }
}
