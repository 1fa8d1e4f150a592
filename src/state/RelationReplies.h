#pragma once

// The friend and blacklist replies as the room-list lobby and the match lobby take them: each
// outcome (2034, 2036, 2062, 2064) told in a box, the blacklist kept in step, and a name moved
// out of the other list when it joins one. What each lobby does with its friend rows and its
// friend count is its own; these say when.
//
// The one rule: no list ever holds two rows of one name.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "gamedata/player/PlayerNotices.h"

class CMsg;
namespace Ctl2D {
class CCtlReportList;
}  // namespace Ctl2D

namespace relations {

// The friend list asked for again (2031) at most once a frame and not while one waits for its
// answer, however many messages want it: a flood of friend answers is one request.
class CFriendListAsking {
public:
    static constexpr uint32_t WAIT_MS = 5000;  // a request unanswered this long ends

    void Want() { m_wanted = true; }
    void Asked(uint32_t now) {  // a request went
        m_asked   = true;
        m_askedAt = now;
        m_wanted  = false;
    }
    void Answered() { m_asked = false; }
    // In the frame's step: true when a request goes now (then counted as asked).
    bool TakeTurn(uint32_t now) {
        if (!m_wanted || (m_asked && now - m_askedAt <= WAIT_MS)) {
            return false;
        }
        Asked(now);
        return true;
    }

private:
    bool     m_wanted  = false;
    bool     m_asked   = false;
    uint32_t m_askedAt = 0;
};

// A lobby's two relation lists (either may be missing from its layout) and how it lays out a
// blacklisted name's row.
struct RelationLists {
    Ctl2D::CCtlReportList*                                          friends   = nullptr;
    Ctl2D::CCtlReportList*                                          blacklist = nullptr;
    std::function<void(Ctl2D::CCtlReportList&, const std::string&)> putBlacklistRow;
    bool* rowsFullLogged = nullptr;  // the lobby's one warning of a list at its row limit
};

// 2032: the list when its result is 0, the player manager's friend count set from it.
std::optional<PlayerNameList> OnFriendListAck(CMsg& msg);
// 2060: the blacklist's rows rebuilt.
void OnBlackListAck(CMsg& msg, const RelationLists& lists);
// 2034: the new friend's name when the server took it; the name leaves the blacklist. Only the
// answer of a request of the player opens its box.
std::optional<std::string> OnAddFriendAck(CMsg& msg, const RelationLists& lists);
// 2036: the former friend's name when the server took it.
std::optional<std::string> OnDelFriendAck(CMsg& msg);
// 2062: the name joins the blacklist (within its row limit) and leaves the friends.
void OnAddBlackListAck(CMsg& msg, const RelationLists& lists);
// 2064: the name leaves the blacklist.
void OnDelBlackListAck(CMsg& msg, const RelationLists& lists);

}  // namespace relations
