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

// Friend lists (2032) of new names "f<n>" numbered from `first`, and friend answers (2034)
// of one new name each, as a flooding server sends them.
inline CMsg FriendList(int32_t first, int32_t count) {
    MsgWriter msg(MSG_FRIEND_LIST);
    msg.i32(0).i32(count);
    for (int32_t i = 0; i < count; ++i) {
        msg.str("f" + std::to_string(first + i)).u8(0).u8(0).i32(first + i);
    }
    return msg.Get();
}

inline CMsg FriendAdded(int32_t n) {
    return MsgWriter(MSG_FRIEND_ADDED).str("added" + std::to_string(n)).i32(0).Get();
}
