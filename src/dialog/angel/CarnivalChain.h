#pragma once

// How the carnival's dialogs hand over to each other. No dialog opens the next one itself: a
// closing dialog leaves a request code in the dialog request record, and its owner (the hall,
// the houses, the room) asks NextCarnivalDialog what to open. The angel system's dialogs also
// rewrite the code, so that a wish list returns to the dialog it was opened from.

#include <cstdint>
#include <memory>

class CDialogBase;
class CDialogRequest;

enum class CarnivalDialog : uint8_t {
    None,
    Carnie,     // the hub
    AngelGift,  // the gift showcase
    Wish,       // the wish pool
    Angel,      // one angel
    WishList,
    WishGiftList,
    Refine,  // alchemy
    Pieces,  // puzzle pieces
    TreasureHouse,
    RightsGame,   // nobles and servants
    Rainbow,      // rainbow task
    Certificate,  // couple certificate
    BangleShow,
    LoveTree,
    Count
};

// Request codes the carnival's dialogs leave.
constexpr int32_t CARNIVAL_CODE_NONE      = 0;
constexpr int32_t CARNIVAL_CODE_ANGELS    = 1;  // the hub's angel entry; also "back to the pool"
constexpr int32_t CARNIVAL_CODE_ANGEL     = 2;  // the pool's way to the chosen angel
constexpr int32_t CARNIVAL_CODE_GIFTS     = 3;  // the pool's way to the gift showcase
constexpr int32_t CARNIVAL_CODE_WISH_LIST = 4;
constexpr int32_t CARNIVAL_CODE_GIFT_LIST = 5;

// The dialog to open after `closing` has closed, by the record's code; rewrites the code (and
// clears the gift flag the first time the showcase opens). None ends the chain, which also
// sets the code back to 0 so that a stale code never reopens a dialog later.
CarnivalDialog NextCarnivalDialog(CarnivalDialog closing, CDialogRequest& request);

// A fresh dialog of the kind, as an owner opens it; null for None.
std::unique_ptr<CDialogBase> MakeCarnivalDialog(CarnivalDialog kind);
