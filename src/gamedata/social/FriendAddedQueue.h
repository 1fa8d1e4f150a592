#pragma once

// The players who added the local player to their friend lists (2047), oldest first, until the
// lobbies show them one by one in the friend notice. The router hands it 2047 before the state
// sees the message; the login screen empties it, so names of an earlier login never show.
//
// The one rule: it keeps at most MAX_NAMES; a name past that is dropped and logged, so a flood
// of notices cannot grow it without end.

#include <cstddef>
#include <string>
#include <vector>

class CMsg;

class CFriendAddedQueue;
inline CFriendAddedQueue* g_pFriendAddedQueue = nullptr;

class CFriendAddedQueue {
public:
    static constexpr size_t MAX_NAMES  = 100;
    static constexpr size_t NAME_BYTES = 19;  // a name's text, without its zero

    CFriendAddedQueue();
    ~CFriendAddedQueue();
    CFriendAddedQueue(const CFriendAddedQueue&)            = delete;
    CFriendAddedQueue& operator=(const CFriendAddedQueue&) = delete;

    void   OnMsg(CMsg* msg);   // 2047; any other id is ignored
    void   Append(CMsg* msg);  // one name from the message's body
    void                            AppendName(const std::string& name);
    size_t Count() const { return m_names.size(); }
    void   Front(std::string& out) const;  // the oldest name; "" when empty
    void   PopFront();                     // nothing when empty
    void   Clear() { m_names.clear(); }
    const std::vector<std::string>& Names() const { return m_names; }  // oldest first

private:
    std::vector<std::string> m_names;
    bool                     m_fullLogged = false;  // the drop is logged once a full line
};

// How many names wait in the process-wide queue; 0 without one.
inline size_t FriendNamesWaiting() {
    return g_pFriendAddedQueue != nullptr ? g_pFriendAddedQueue->Count() : 0;
}
