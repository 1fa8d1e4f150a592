#pragma once

// What the notice readers share: a field read by its type, and the check that a message was
// read whole before anything of it is given back.

#include "net/Msg.h"
#include "platform/LogMgr.h"

template <class T>
T NoticeRead(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

// False (logged as `what`) when the message came short.
inline bool NoticeWhole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u is short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}
