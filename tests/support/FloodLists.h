#pragma once

// A flooding server's long lists, as the wire carries them: channel user lists of new names and
// mail lists of new mails, numbered from `first`. The hostile-list tests and benchmark send them.

#include <cstdint>
#include <string>

#include "gamedata/social/MailCache.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

constexpr int32_t FLOOD_ENTRY_ZERO = 0;

inline CMsg ChannelUsers(int32_t first, int32_t count) {
    CMsg msg(MSG_CHANNEL_USERS);
    msg.WriteData(&count, 4);
    MsgWriteByte(msg, 0);
    for (int32_t i = 0; i < count; ++i) {
        msg << ("user" + std::to_string(first + i));
        const int16_t level = 12;
        msg.WriteData(&level, 2);
        MsgWriteByte(msg, static_cast<uint32_t>(i % 2));  // gender
        MsgWriteByte(msg, static_cast<uint32_t>(i % 2));  // device: a mat player is listed first
        MsgWriteByte(msg, 1);                             // channel mark
        msg.WriteData(&FLOOD_ENTRY_ZERO, 4);              // badge
        MsgWriteByte(msg, 0);
        MsgWriteByte(msg, 0);
        msg.WriteData(&FLOOD_ENTRY_ZERO, 4);  // channel value
        const int32_t sortKey = first + i;
        msg.WriteData(&sortKey, 4);
    }
    return msg;
}

inline CMsg MailList(int32_t first, int32_t count) {
    CMsg msg(MSG_MAIL_LIST);
    msg.WriteData(&count, 4);
    MsgWriteByte(msg, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = first + i;
        msg.WriteData(&id, 4);
        msg << "sender"
            << "title"
            << "2026-12-18";
        msg.WriteData(&MAIL_NO_ATTACHMENT, 4);
        MsgWriteByte(msg, 0);
    }
    return msg;
}
