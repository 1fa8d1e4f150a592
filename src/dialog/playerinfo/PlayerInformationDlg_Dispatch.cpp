// The panel's replies: each id to its page's handler, then every message to the monster book.
// A body shorter than its fields is logged and changes nothing.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/IUIHost.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/RadarResult.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "system/UIPicMgr.h"

namespace {

bool ReadResult(CMsg& msg, int32_t& result) {
    msg.ReadData(&result, 4);
    return !msg.IsBad();
}

}  // namespace

#define PANEL_ROUTE(id, handler)                      \
    Route {                                           \
        id, &CPlayerInformationDlg::handler, #handler \
    }

const std::vector<CPlayerInformationDlg::Route>& CPlayerInformationDlg::Routes() {
    static const std::vector<Route> ROUTES = {
        PANEL_ROUTE(MSG_FRIEND_ADDED, OnAddFriendAck),
        PANEL_ROUTE(MSG_FRIEND_REMOVED, OnDelFriendAck),
        PANEL_ROUTE(MSG_PLAYER_RECORD, OnViewedPlayerInfo),
        PANEL_ROUTE(MSG_RADAR_RESULT, OnRadarAck),
        PANEL_ROUTE(MSG_BLACKLIST_ADDED, OnAddEnemyAck),
        PANEL_ROUTE(MSG_BLACKLIST_REMOVED, OnDelEnemyAck),
        PANEL_ROUTE(MSG_PANEL_BACKGROUND, OnBackgroundAck),
        PANEL_ROUTE(MSG_PUZZLE_MERGED, OnPuzzleMergeAck),
        PANEL_ROUTE(MSG_PROMOTER_APPLIED, OnSpreaderApplyAck),
        PANEL_ROUTE(MSG_STUDENT_ENLISTED, OnEnlistAck),
        PANEL_ROUTE(MSG_STUDENT_FIRED, OnFireAccepterAck),
        PANEL_ROUTE(MSG_PROMOTER_QUITTED, OnQuitSpreaderAck),
        PANEL_ROUTE(MSG_STUDENT_APPLIED, OnAccepterApplyAck),
        PANEL_ROUTE(MSG_STUDENT_QUITTED, OnQuitAccepterAck),
        PANEL_ROUTE(MSG_STUDENT_LIST, OnStudentList),
        PANEL_ROUTE(MSG_PROMOTER_INFO, OnSpreaderInfoAck),
        PANEL_ROUTE(MSG_POINT_EXCHANGED, OnPointChangeAck),
        PANEL_ROUTE(MSG_POINT_COUNT, OnPointQueryAck),
        PANEL_ROUTE(MSG_SHOP_BOUGHT, OnNoblesReply),
        PANEL_ROUTE(MSG_BAG_BOUGHT, OnBagBuyAck),
        PANEL_ROUTE(MSG_BAG_BULLETIN, OnBagDiscount),
        PANEL_ROUTE(MSG_EMBLEM_LIST, OnEmblemListAck),
        PANEL_ROUTE(MSG_PET_STATE, OnPartnerStatusAck),
        PANEL_ROUTE(MSG_ANGEL_CERTIFIED, OnAngelCertifyAck),
        PANEL_ROUTE(MSG_BADGE_EQUIPPED, OnBadgeEquipAck),
        PANEL_ROUTE(MSG_ACHIEVEMENT_LIST, OnAchievementList),
        PANEL_ROUTE(MSG_ACHIEVEMENT_EQUIPPED, OnAchievementEquipped),
        PANEL_ROUTE(MSG_ACHIEVEMENT_UNEQUIPPED, OnAchievementUnequipped),
        PANEL_ROUTE(MSG_CONSTELLATION_INFO, OnConstellationInfoAck),
        PANEL_ROUTE(MSG_TRIAL_INFO, OnTrialInfoAck),
        PANEL_ROUTE(MSG_TRIAL_ACCEPTED, OnTrialAcceptAck),
        PANEL_ROUTE(MSG_TRIAL_PASSED, OnTrialPassAck),
        PANEL_ROUTE(MSG_STAR_LIT, OnStarLightAck),
        PANEL_ROUTE(MSG_CONSTELLATION_MARK, OnSummonAck),
        PANEL_ROUTE(MSG_EVENT_VALUE, OnAngelLoveAck),
        PANEL_ROUTE(MSG_NOBLES_STATE, OnNoblesStateAck),
        PANEL_ROUTE(MSG_NOBLES_USERS, OnNoblesUsersAck),
        PANEL_ROUTE(MSG_NOBLES_CONFUSE_BOUGHT, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_RESCUE_BOUGHT, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_SLOT_BOUGHT, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_TORMENTED, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_RELEASED, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_INTERACTION, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_FRIEND_INTERACTIONS, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_RESCUED, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_EVENT, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_FRIEND_EVENT, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_FLED, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_ATTENDANT_FLED, OnNoblesReply),
        PANEL_ROUTE(MSG_NOBLES_USER_INFO, OnNoblesRefreshAck),
        PANEL_ROUTE(MSG_NOBLES_SCORE, OnNoblesReply),
        PANEL_ROUTE(MSG_VOUCHER_EXCHANGED, OnNoblesReply),
    };
    return ROUTES;
}

#undef PANEL_ROUTE

void CPlayerInformationDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    m_lastHandler         = "";
    const uint16_t id     = msg->GetID();
    const auto&    routes = Routes();
    const auto     it     = std::lower_bound(routes.begin(), routes.end(), id,
                                             [](const Route& r, uint16_t key) { return r.id < key; });
    if (it != routes.end() && it->id == id) {
        m_lastHandler = it->name;
        (this->*it->handler)(*msg);
    }
    // The book sees every message, handled or not, from where the owner left it.
    if (m_tamingPanel != nullptr) {
        m_tamingPanel->OnMsg(msg);
    }
}

bool CPlayerInformationDlg::Short(const CMsg& msg) const {
    if (!msg.IsBad()) {
        return false;
    }
    MRV_LOG_WARNING("the player panel's reply %u is short; ignored", msg.GetID());
    return true;
}

// --- profile and frame --------------------------------------------------------------------------

void CPlayerInformationDlg::OnBackgroundAck(CMsg& msg) {
    int32_t id = -1;
    if (!ReadResult(msg, id)) {
        Short(msg);
        return;
    }
    m_backgroundId = id;
    char name[96];
    if (id != 0 && id != -1) {
        std::snprintf(name, sizeof name, "PlayerInformationDlg\\%d%s", id, ".an");
    } else {
        std::snprintf(name, sizeof name, "%s", DEFAULT_BACKGROUND);
    }
    m_backgroundName = name;
    m_background     = g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(name) : TexFrame{};
    if (auto* const back = dynamic_cast<Ctl2D::CCtlStatic*>(C("DailogBg"))) {
        const DevRect rect{m_background.left, m_background.top, m_background.right,
                           m_background.bottom};
        back->SetPicture(m_background.texture, &rect, m_background.flag != 0);
        // A background of its own fills the panel from its corner; the default one keeps the
        // place the layout gave it (and a moved one stays moved).
        if (id != 0 && id != -1) {
            back->m_x = 0;
            back->m_y = 0;
        }
    }
}

void CPlayerInformationDlg::GetRequestedName(std::string& out) const {
    if (&out != &m_requestedName) {
        out = m_requestedName;
    }
}
