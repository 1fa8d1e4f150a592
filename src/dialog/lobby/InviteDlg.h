#pragma once

// Lets a player in a room invite players who are in the community hall: the hall's users in
// three tabbed lists (all, friends, family) and an invitation for the selected one. The close
// buttons wait for the last part of the user list; a list that comes after it replaces it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;
namespace Ctl2D {
class CCtlReportList;
}

// One user entry of 2011, as the dialog keeps it.
struct InviteUser {
    std::string nickname;  // GBK
    uint16_t    level    = 0;  // 0xFFFF hidden
    uint8_t     gender   = 0;
    uint8_t     location = 0;  // 255 in the hall
    int32_t     intimacy = 0;  // total
    bool        isFriend = false;
};

struct InviteUserPart {
    std::vector<InviteUser> users;
    bool                    more = false;
};

// Readers of the dialog's messages; nullopt (logged) for a short or inconsistent body.
std::optional<InviteUserPart>           ReadInviteUsers(CMsg& msg);    // 2011
std::optional<std::vector<std::string>> ReadInviteFriends(CMsg& msg);  // 2032; empty on refusal
std::optional<int32_t>                  ReadInviteResult(CMsg& msg);   // 2119

class CInviteDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "InviteDlg\\InviteDlg.xml";
    static constexpr uint32_t    STAR_COLOUR = 0xFFFF7600;
    // Far beyond the few hundred players a hall holds: a list keeps its first users, the rest
    // of its parts are passed over and the list shows as if it had ended there.
    static constexpr size_t USER_LIMIT = 10000;

    CInviteDlg();
    ~CInviteDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void Invite();  // the selected row of the current tab's list
    void OnUsers(const InviteUserPart& part);
    void OnFriends(const std::vector<std::string>& names);
    void OnResult(int32_t result);

    const std::vector<InviteUser>& GetUsers() const { return m_users; }

private:
    void RefreshLists();
    void AddRow(Ctl2D::CCtlReportList& list, const std::string& name, const InviteUser& user);
    void EnableClose();
    void OnInviteClick(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);
    void ShowUsers();

    std::vector<InviteUser> m_users;                 // the list shown
    std::vector<InviteUser> m_incoming;              // the parts of the next, until its last
    bool                    m_skippingList = false;  // the parts of a list past the limit
    bool                    m_warnedFull   = false;
};
