#pragma once

// The ids the inventory's fuzz target feeds, chosen by its input's first byte; its seeds pick
// them by their place here.

#include <cstdint>

#include "net/MsgIds.h"

inline constexpr uint16_t ITEM_DIALOG_FUZZ_IDS[] = {
    MSG_PLAYER_INFO,
    MSG_ITEM_LIST_APPEND,
    MSG_ITEM_LIST,
    MSG_ITEM_SOLD,
    MSG_ITEM_DISCARDED,
    MSG_PANEL_BACKGROUND,
    MSG_ITEM_USED,
    // the use results and reward notices, and the title answer
    MSG_TREASURE_BOX_OPENED,
    MSG_ATTRIBUTE_CARD_USED,
    MSG_SNOWFLAKE_EXCHANGED,
    MSG_RICE_BALL_EATEN,
    MSG_ALCHEMY_MATERIAL_GAINED,
    MSG_SPIRIT_LIMIT_CARD_USED,
    MSG_STAR_SPIRIT_GAIN,
    MSG_EVENT_GIFT_GAINED,
    MSG_OWN_TITLE,
    // the friend lists, the invitations' mail and the radar
    MSG_FRIEND_LIST,
    MSG_MAIL_SENT,
    MSG_RADAR_RESULT,
    // banners and calls
    MSG_BANNER_QUEUE_POSITION,
    MSG_BANNER_SENT,
    MSG_BANNER,
    MSG_CALL,
    MSG_VEVIV_CALL,
    // space, sale, trade-in, lucky bags and the growth lottery
    MSG_STORAGE_EXPANDED,
    MSG_ITEM_SALE_PRICE,
    MSG_CLOTHES_TRADED_IN,
    MSG_LUCKY_BAG_PRIZE,
    MSG_GROW_LOTTERY_RESULT,
};
