#pragma once

// A flooding server's long lists, as the wire carries them: channel user lists of new names and
// mail lists of new mails, numbered from `first`. The hostile-list tests and benchmark send them.

#include <cstdint>
#include <string>

#include "MsgWriter.h"
#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

inline CMsg ChannelUsers(int32_t first, int32_t count) {
    MsgWriter msg(MSG_CHANNEL_USERS);
    msg.i32(count).u8(0);
    for (int32_t i = 0; i < count; ++i) {
        const int16_t level = 12;
        msg.str("user" + std::to_string(first + i)).i16(level);
        msg.u8(static_cast<uint8_t>(i % 2));  // gender
        msg.u8(static_cast<uint8_t>(i % 2));  // device: a mat player is listed first
        msg.u8(1);                            // channel mark
        msg.i32(0);                           // badge
        msg.u8(0).u8(0);
        msg.i32(0);          // channel value
        msg.i32(first + i);  // sort key
    }
    return msg.Get();
}

inline CMsg MailList(int32_t first, int32_t count) {
    MsgWriter msg(MSG_MAIL_LIST);
    msg.i32(count).u8(0);
    for (int32_t i = 0; i < count; ++i) {
        msg.i32(first + i).str("sender").str("title").str("2026-12-18");
        msg.i32(MAIL_NO_ATTACHMENT).u8(0);
    }
    return msg.Get();
}

// The room's invitation dialog's user lists (2011 as that dialog reads it): players in the hall
// named `<prefix><n>` from `first`; `more` marks a part with more to follow.
inline CMsg InviteUsers(int32_t first, int32_t count, bool more, const char* prefix = "guest") {
    MsgWriter msg(MSG_CHANNEL_USERS);
    msg.i32(count).u8(more ? 1 : 0);
    for (int32_t i = 0; i < count; ++i) {
        msg.str(prefix + std::to_string(first + i)).i16(12);
        msg.u8(static_cast<uint8_t>(i % 2)).u8(0);  // gender, a byte not read
        msg.u8(255);                                // in the hall
        msg.i32(0).u8(0).u8(0).i32(0);
        msg.i32(first + i);  // intimacy
    }
    return msg.Get();
}

// Friend lists (2032) of new names `<prefix><n>` numbered from `first`, and friend answers
// (2034) of one new name each, as a flooding server sends them.
inline CMsg FriendList(int32_t first, int32_t count, const char* prefix = "f") {
    MsgWriter msg(MSG_FRIEND_LIST);
    msg.i32(0).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        msg.str(prefix + std::to_string(first + i)).u8(0).u8(0).i32(first + i);
    }
    return msg.Get();
}

inline CMsg FriendAdded(int32_t n) {
    return MsgWriter(MSG_FRIEND_ADDED).str("added" + std::to_string(n)).i32(0).Get();
}

// Roommate-board post lists of new posts and agency star lists of new stars, numbered from
// `first`.
inline CMsg RoommatePosts(int32_t first, int32_t count) {
    MsgWriter msg(MSG_COHABIT_POSTS);
    msg.i32(count).u8(0);
    for (int32_t i = 0; i < count; ++i) {
        msg.i32(first + i).str("poster").u8(static_cast<uint8_t>(i % 2)).str("room").str("come");
    }
    return msg.Get();
}

inline CMsg StarList(int32_t first, int32_t count) {
    MsgWriter msg(MSG_STAR_LIST);
    msg.i32(0).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        msg.i32(first + i).str("star" + std::to_string(first + i));
        for (int k = 0; k < 6; ++k) {
            msg.i32(0);  // singing, acting, dance and the three growths
        }
        msg.i32(i % 2).i32(1).i32(0).i32(0);  // gender, level, experience, state
    }
    return msg.Get();
}

// --- owned items and family lists ---------------------------------------------------------------
// Owned-item pages of new items numbered from `first` (16 bytes each: 4,000 fill a frame), and
// family search results (21 bytes each) and clubhouse visitors (15 bytes each) numbered so.

inline CMsg OwnedItemPage(int32_t first, int32_t count, uint8_t reset, uint8_t more) {
    MsgWriter msg(MSG_ITEM_LIST);
    msg.i32(count).u8(reset);
    for (int32_t i = 0; i < count; ++i) {
        msg.i16(7).i32(first + i).i16(1).u8(0).str("").u8(0).str("").i16(1).u8(0);
    }
    msg.u8(more);
    return msg.Get();
}

inline CMsg FamilySearchResults(int32_t first, int32_t count, uint8_t more) {
    MsgWriter msg(MSG_FAMILY_SEARCH_RESULT);
    msg.i32(count);
    for (int32_t i = 0; i < count; ++i) {
        msg.i32(first + i).str("f" + std::to_string((first + i) % 100000));
        msg.i32(1).i32(2).str("").u8(1);
    }
    msg.u8(more);
    return msg.Get();
}

inline CMsg FamilyVisitors(int32_t first, int32_t count, uint8_t more) {
    MsgWriter msg(MSG_FAMILY_ROOM_PLAYERS);
    msg.i32(count).u8(more);
    for (int32_t i = 0; i < count; ++i) {
        msg.i32(4).u8(0).str("v" + std::to_string((first + i) % 100000)).i16(1).u8(0);
    }
    return msg.Get();
}
