// The panel's replies: each id to its page's handler, then every message to the monster book.
// A body shorter than its fields is logged and changes nothing.

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "MrvUIMgr.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/PlayerInfo.h"
#include "gamedata/PlayerInfoMgr.h"
#include "gamedata/RadarResult.h"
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
        PANEL_ROUTE(MSG_SHOP_BOUGHT, OnNoblesBuyAck),
        PANEL_ROUTE(MSG_BAG_BOUGHT, OnBagBuyAck),
        PANEL_ROUTE(MSG_BAG_BULLETIN, OnBulletinAck),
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
        PANEL_ROUTE(MSG_NOBLES_CONFUSE_BOUGHT, OnBuyNoblesAck),
        PANEL_ROUTE(MSG_NOBLES_RESCUE_BOUGHT, OnBuyNoblesAck),
        PANEL_ROUTE(MSG_NOBLES_SLOT_BOUGHT, OnBuyNoblesAck),
        PANEL_ROUTE(MSG_NOBLES_TORMENTED, OnTormentAck),
        PANEL_ROUTE(MSG_NOBLES_RELEASED, OnReleaseAck),
        PANEL_ROUTE(MSG_NOBLES_INTERACTION, OnCurseAck),
        PANEL_ROUTE(MSG_NOBLES_FRIEND_INTERACTIONS, OnRescueListAck),
        PANEL_ROUTE(MSG_NOBLES_RESCUED, OnRescueAck),
        PANEL_ROUTE(MSG_NOBLES_EVENT, OnNoblesEventPush),
        PANEL_ROUTE(MSG_NOBLES_FRIEND_EVENT, OnNoblesNewsPush),
        PANEL_ROUTE(MSG_NOBLES_FLED, OnFledAck),
        PANEL_ROUTE(MSG_NOBLES_ATTENDANT_FLED, OnFledAck),
        PANEL_ROUTE(MSG_NOBLES_USER_INFO, OnNoblesRefreshAck),
        PANEL_ROUTE(MSG_NOBLES_SCORE, OnNoblesScoreAck),
        PANEL_ROUTE(MSG_VOUCHER_EXCHANGED, OnVoucherAck),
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

// --- friends and blacklist ----------------------------------------------------------------------

void CPlayerInformationDlg::OnAddFriendAck(CMsg& msg) {
    std::string name;
    int32_t     result = 0;
    msg >> name;
    ReadResult(msg, result);
    if (Short(msg)) {
        return;
    }
    if (result != 0) {
        Box("添加好友失败或该用户已在好友列表中");
        return;
    }
    BoxGbk(Gbk("已将") + name + Gbk("添加到好友列表"));
    Show("AddFriend", false);
    Show("DelFriend", true);
    Enable("DelFriend", true);
}

void CPlayerInformationDlg::OnDelFriendAck(CMsg& msg) {
    std::string name;
    int32_t     result = 0;
    msg >> name;
    ReadResult(msg, result);
    if (Short(msg)) {
        return;
    }
    if (result != 0) {
        Box("删除好友失败");
        return;
    }
    BoxGbk(Gbk("已将") + name + Gbk("从好友列表删除"));
    Show("DelFriend", false);
    Show("AddFriend", true);
    Enable("AddFriend", true);
}

void CPlayerInformationDlg::OnAddEnemyAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("对不起，无法将结婚伴侣加入黑名单！");
        return;
    }
    std::string name;
    msg >> name;
    if (Short(msg)) {
        return;
    }
    BoxGbk(Gbk("已将玩家") + name + Gbk("添加至黑名单"));
}

void CPlayerInformationDlg::OnDelEnemyAck(CMsg& msg) {
    std::string name;
    msg >> name;
    if (Short(msg)) {
        return;
    }
    BoxGbk(Gbk("已将玩家") + name + Gbk("从黑名单中删除"));
}

void CPlayerInformationDlg::OnRadarAck(CMsg& msg) {
    RadarResult radar;
    if (!ReadRadarResult(msg, radar)) {
        return;
    }
    const std::string text = RadarResultText(radar);
    if (!text.empty()) {
        BoxGbk(text);
    }
}

// --- profile and frame --------------------------------------------------------------------------

void CPlayerInformationDlg::OnViewedPlayerInfo(CMsg&) {
    // The viewed record's pages come with the avatar views; until then the reply is only seen.
}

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

void CPlayerInformationDlg::OnBulletinAck(CMsg& msg) {
    uint8_t     discount  = 0;
    int32_t     threshold = 0;
    std::string notice;
    MsgReadByte(msg, discount);
    msg.ReadData(&threshold, 4);
    msg >> notice;
    if (Short(msg)) {
        return;
    }
    m_discount          = discount;
    m_discountThreshold = threshold;
    m_bulletin          = notice.substr(0, 127);
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("bulletin"))) {
        label->SetText(m_bulletin);
    }
}

void CPlayerInformationDlg::OnPartnerStatusAck(CMsg& msg) {
    uint8_t  state = 0;
    int32_t  value = 0;
    uint16_t a = 0, b = 0, c = 0;
    MsgReadByte(msg, state);
    msg.ReadData(&value, 4);
    MsgReadWord(msg, a);
    MsgReadWord(msg, b);
    MsgReadWord(msg, c);
    if (Short(msg)) {
        return;
    }
    CPlayerInfo* const local =
        g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
    if (local == nullptr || local->GetCurrentPet() == nullptr) {
        return;
    }
    CAvatarInfo& pet = *local->GetCurrentPet();
    pet.stateByte    = state;
    pet.stateValue   = value;
    pet.hunger       = static_cast<int16_t>(a);
    pet.mood         = static_cast<int16_t>(b);
    pet.value2       = static_cast<int16_t>(c);
}

// {u16 n, n x {u8 emblem id, u8 kind, u16 count}}: the family emblems the viewed player holds.
void CPlayerInformationDlg::OnEmblemListAck(CMsg& msg) {
    uint16_t count = 0;
    MsgReadWord(msg, count);
    if (Short(msg)) {
        return;
    }
    if (count > EMBLEM_LIMIT || static_cast<size_t>(count) * 4 > msg.GetRemaining()) {
        MRV_LOG_WARNING("the emblem list promises %u entries in %zu bytes; ignored", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<Emblem> emblems(count);
    uint32_t            held = 0;
    for (Emblem& emblem : emblems) {
        MsgReadByte(msg, emblem.id);
        MsgReadByte(msg, emblem.kind);
        MsgReadWord(msg, emblem.count);
        held += emblem.count;
    }
    if (Short(msg)) {
        return;
    }
    m_emblems = std::move(emblems);
    SetText("nownum", std::to_string(m_emblems.size()));
    SetText("allnum", std::to_string(held));
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(C("emblem_scroll"))) {
        bar->SetRange(0,
                      std::max<int32_t>(0, static_cast<int32_t>(m_emblems.size()) - EMBLEM_SLOTS));
        bar->SetPosition(0);
    }
    ShowEmblems(0);
}
void CPlayerInformationDlg::OnBadgeEquipAck(CMsg&) {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->RequestPlayerInfo(m_nickname);
    }
}
void CPlayerInformationDlg::OnAchievementList(CMsg&) {}
void CPlayerInformationDlg::OnAchievementEquipped(CMsg&) {}
void CPlayerInformationDlg::OnAchievementUnequipped(CMsg&) {}

// --- puzzle and angel ---------------------------------------------------------------------------

void CPlayerInformationDlg::OnPuzzleMergeAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    static const char* const TEXTS[] = {"碎片拼合成功,请至短信收件箱查收", "数据库错误",
                                        "您的道具栏满了，请扩充", "您的碎片没凑齐"};
    Box(result >= 0 && result < 4 ? TEXTS[result] : TEXTS[1]);
}

void CPlayerInformationDlg::OnAngelCertifyAck(CMsg& msg) {
    int32_t code = 0;
    if (!ReadResult(msg, code)) {
        Short(msg);
        return;
    }
    if (code == 1) {
        Box("认证需要的TP不足");
    }
}

void CPlayerInformationDlg::OnAngelLoveAck(CMsg& msg) {
    int32_t     result = 0, first = 0, second = 0;
    std::string name;
    msg.ReadData(&result, 4);
    msg.ReadData(&first, 4);
    msg.ReadData(&second, 4);
    msg >> name;
    if (Short(msg)) {
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%d/150", first);
    SetText("AngelLove1", text);
    std::snprintf(text, sizeof text, "%d/150", second);
    SetText("AngelLove2", text);
}

// --- promoter -----------------------------------------------------------------------------------

void CPlayerInformationDlg::OnSpreaderApplyAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "恭喜您成为玛利沃推广员，可在大厅玩家列表中招募您的学员" : "推广员申请失败");
    HidePromoterWindows();
    Show("WinPlayerInfo", true);
}

namespace {

const char* EnlistText(int32_t result, bool enlist) {
    static const char* const REFUSALS[] = {"学员已满",
                                           "该玩家不是玛利沃推广员",
                                           "被申请玩家需处于同一频道中",
                                           "只有距离第一次登录2个月内的玩家才能作为学员",
                                           "不满足学员条件",
                                           "您只能加入一个推广员系统",
                                           "您已经招募过此学员"};
    if (result == 0) {
        return enlist ? "招募请求已发送，等待对方答复" : "学员申请已经发送，请等待推广员回应";
    }
    const bool known = result >= 1 && result <= static_cast<int32_t>(std::size(REFUSALS));
    return known ? REFUSALS[result - 1] : REFUSALS[4];
}

}  // namespace

void CPlayerInformationDlg::OnEnlistAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(EnlistText(result, true));
}

void CPlayerInformationDlg::OnAccepterApplyAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(EnlistText(result, false));
}

void CPlayerInformationDlg::OnFireAccepterAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("开除学员失败");
        return;
    }
    Box("开除学员成功");
    Send(CMsg(MSG_STUDENT_NOTICE), 1);
}

void CPlayerInformationDlg::OnQuitSpreaderAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "推广员辞职成功" : "推广员辞职失败");
}

void CPlayerInformationDlg::OnQuitAccepterAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "学员辞职成功" : "学员辞职失败");
}

void CPlayerInformationDlg::OnStudentList(CMsg& msg) {
    int32_t result = 0, students = 0, limit = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("学员员信息查询失败");
        return;
    }
    msg.ReadData(&students, 4);
    msg.ReadData(&limit, 4);
    // Each row: a name (at least its 2-byte length) and a 32-bit point count.
    if (Short(msg) || students < 0 || static_cast<uint64_t>(students) * 6 > msg.GetRemaining()) {
        MRV_LOG_WARNING("the student list promises %d rows in %zu bytes; ignored", students,
                        msg.GetRemaining());
        return;
    }
    std::vector<std::pair<std::string, int32_t>> rows(static_cast<size_t>(students));
    for (auto& [name, points] : rows) {
        msg >> name;
        msg.ReadData(&points, 4);
    }
    if (Short(msg)) {
        return;
    }
    char count[32];
    std::snprintf(count, sizeof count, "%d/%d", students, limit);
    SetText("AccepterCount", count);
    if (auto* const list = dynamic_cast<Ctl2D::CCtlReportList*>(C("AccepterList"))) {
        list->DeleteAllItems();
        for (const auto& [name, points] : rows) {
            const int32_t row = list->AddItem(name.c_str());
            list->SetItemText(row, 1, std::to_string(points).c_str());
        }
    }
    HidePromoterWindows();
    Show("SpreaderWindow", true);
}

void CPlayerInformationDlg::OnSpreaderInfoAck(CMsg& msg) {
    int32_t     result = 0, points = 0, hours = 0;
    std::string name;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("推广员信息查询失败");
        return;
    }
    msg.ReadData(&points, 4);
    msg.ReadData(&hours, 4);
    msg >> name;
    if (Short(msg)) {
        return;
    }
    SetText("S_TotalPoint", std::to_string(points));
    SetText("S_YesterdayHours", std::to_string(hours));
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(C("S_SpreaderName"))) {
        label->SetText(name);
    }
    HidePromoterWindows();
    Show("AccepterWindow", true);
}

void CPlayerInformationDlg::OnPointChangeAck(CMsg& msg) {
    int32_t result = 0, points = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("学习点数兑换失败！");
        return;
    }
    msg.ReadData(&points, 4);
    if (Short(msg)) {
        return;
    }
    m_learningPoints = points;
    SetText("PC_CntPoint", std::to_string(points));
}

void CPlayerInformationDlg::OnPointQueryAck(CMsg& msg) {
    int32_t result = 0, points = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("学习点数查询失败！");
        return;
    }
    msg.ReadData(&points, 4);
    if (Short(msg)) {
        return;
    }
    m_learningPoints = points;
    HidePromoterWindows();
    Enable("WinPlayerInfo", false);
    Show("PointChangeWindow", true);
    SetText("PC_CntPoint", std::to_string(points));
}

// --- shop ---------------------------------------------------------------------------------------

void CPlayerInformationDlg::OnBagBuyAck(CMsg&) {}

// --- constellation ------------------------------------------------------------------------------

void CPlayerInformationDlg::OnConstellationInfoAck(CMsg&) {}
void CPlayerInformationDlg::OnTrialInfoAck(CMsg&) {}

void CPlayerInformationDlg::OnTrialAcceptAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    Box(result == 0 ? "你接受了考验，赶快去努力完成吧！"
                    : "本星座的星星没有被全部点亮，无法接受星座考验，请继续收集星座精灵点亮星星！");
}

void CPlayerInformationDlg::OnTrialPassAck(CMsg&) {}

void CPlayerInformationDlg::OnStarLightAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result != 0) {
        Box("对不起，您剩余星座精灵不足以点亮这颗星星！");
        return;
    }
    Send(CMsg(MSG_CONSTELLATION_REQUEST), 1);
}

void CPlayerInformationDlg::OnSummonAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        Short(msg);
        return;
    }
    if (result == 0) {
        Box("隐藏成功！");
    }
}
