#pragma once

// The names of the local player's friends as the server lists them (2032, 2034, 2036), for the
// chat's friend mode and for every dialog that offers a friend as recipient. The player data
// manager reads the same messages for its own records.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CMsg;

class CFriendNameList;
inline CFriendNameList* g_pFriendNameList = nullptr;

class CFriendNameList {
public:
    CFriendNameList();
    ~CFriendNameList();
    CFriendNameList(const CFriendNameList&)            = delete;
    CFriendNameList& operator=(const CFriendNameList&) = delete;

    void OnMsg(CMsg& msg);  // 2032, 2034, 2036; other ids are ignored

    int32_t                         GetCount() const { return static_cast<int32_t>(m_names.size()); }
    const std::vector<std::string>& GetNames() const { return m_names; }  // GBK, as received

private:
    void OnFriendList(CMsg& msg);
    void OnFriendAdded(CMsg& msg);
    void OnFriendRemoved(CMsg& msg);

    std::vector<std::string> m_names;
    bool                     m_fullLogged = false;  // the full list is logged once
};

// The first name in [first, last) equal to name, or last.
std::vector<std::string>::const_iterator FindName(std::vector<std::string>::const_iterator first,
                                                  std::vector<std::string>::const_iterator last,
                                                  std::string_view                         name);

// Writes the low 16 bits of value.
CMsg& MsgWriteWord(CMsg& msg, int value);

// A song's key presses: counted from 0 by the key bindings while the room is in play, from the
// play state's creation until its results; the results send them (4076, at most 60000) and
// the count starts again.
void StartKeyPressCount();
void StopKeyPressCount();
void SendKeyPressCount();
