// The family centre's messages: the family replies after the family manager took them, the
// shared-house invitations through the social request set, and then the open dialogs, in their
// fixed order. The mail reply reaches the mail dialog alone.

#include <algorithm>

#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familycenter/StateFamilyCenter_local.h"

void CStateFamilyCenter::OnMessage(CMsg& msg) {
    msg.Clear();
    if (OnMembershipMessage(msg) || OnOfficeMessage(msg)) {
        PassToDialogs(msg);
        return;
    }
    msg.Clear();
    switch (msg.GetID()) {
        case MSG_FAMILY_SEARCH_RESULT:
            OnSearchResultAck();
            break;
        case MSG_FAMILY_POPULARITY_RANKING:
        case MSG_FAMILY_HONOUR_RANKING:
            FillFamilyListPage();
            break;
        case MSG_FAMILY_TOP:
            OnTopFamilyAck();
            break;
        case MSG_FAMILY_DETAILS:
            OnFamilyDetailsAck(msg);
            break;
        case MSG_FAMILY_APPLICANTS:
            if (g_pFamilyMgr != nullptr && g_pFamilyMgr->m_applicantsMore == 0) {
                m_applicantFirstRow = 0;
                SortAndFillMemberLists();
            }
            break;
        case MSG_FAMILY_REFRESH:
            if (g_pFamilyMgr != nullptr && g_pFamilyMgr->m_membersMore == 0) {
                m_memberFirstRow = 0;
                SortAndFillMemberLists();
            }
            break;
        case MSG_MAIL_SENT:
            break;
        case MSG_FRIEND_ADDED:
            // The panel tells its own answer; the request ends here, leaving no count for an
            // answer nobody asked for on another screen.
            TakeFriendRequestAnswer();
            break;
        default:
            m_social.OnMessage(msg);
            break;
    }
    PassToDialogs(msg);
}
