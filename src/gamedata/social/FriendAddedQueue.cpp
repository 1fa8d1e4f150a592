#include "gamedata/social/FriendAddedQueue.h"

#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

CFriendAddedQueue::CFriendAddedQueue() {
    g_pFriendAddedQueue = this;
}

CFriendAddedQueue::~CFriendAddedQueue() {
    if (g_pFriendAddedQueue == this) {
        g_pFriendAddedQueue = nullptr;
    }
}

void CFriendAddedQueue::OnMsg(CMsg* msg) {
    if (msg != nullptr && msg->GetID() == MSG_FRIEND_ADDED_BY) {
        Append(msg);
    }
}

void CFriendAddedQueue::Append(CMsg* msg) {
    char name[NAME_BYTES + 1] = {};
    *msg >> name;
    if (msg->IsBad()) {
        MRV_LOG_WARNING("a friend-added notice without its name; ignored");
        return;
    }
    AppendName(name);
}

void CFriendAddedQueue::AppendName(const std::string& name) {
    if (m_names.size() >= MAX_NAMES) {
        // Once while the line is full: a flood of notices is not a log line each.
        if (!m_fullLogged) {
            MRV_LOG_WARNING("friend-added notice for %s dropped: %zu names already wait; "
                            "further ones while the line is full are dropped unlogged",
                            name.c_str(), m_names.size());
            m_fullLogged = true;
        }
        return;
    }
    m_fullLogged = false;
    m_names.push_back(name);
}

void CFriendAddedQueue::Front(std::string& out) const {
    out = m_names.empty() ? std::string() : m_names.front();
}

void CFriendAddedQueue::PopFront() {
    if (!m_names.empty()) {
        m_names.erase(m_names.begin());
    }
}
