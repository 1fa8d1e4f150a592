// The family centre's messages: the family replies after the family manager took them, the
// shared-house invitations through the social request set, and then the open dialogs, in their
// fixed order. The mail reply reaches the mail dialog alone.

#include <algorithm>

#include "gamedata/FamilyMgr.h"
#include "net/MsgIds.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familycenter/StateFamilyCenter_local.h"

namespace {

constexpr int32_t CLUBHOUSE_STATE = 24;

}  // namespace

void CStateFamilyCenter::OnMessage(CMsg& msg) {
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
        case MSG_FAMILY_ROOM_ENTER_ACK: {
            int32_t result = 0;
            msg.ReadData(&result, sizeof result);
            if (hall::Short(msg, "the clubhouse entry")) {
                break;
            }
            if (result == 0) {
                StartLeave(CLUBHOUSE_STATE, true);
            } else if (result == -1) {
                hall::Box(1, "数据库错误");
            } else if (result == -2) {
                hall::Box(1, "已在某个会所当中");
            } else if (result == -3) {
                hall::Box(1, "没有这样的家族!");
            } else if (result == -5) {
                hall::Box(1, "对不起，该家族未开放!");
            }
            break;
        }
        default:
            m_social.OnMessage(msg);
            break;
    }
    PassToDialogs(msg);
}
