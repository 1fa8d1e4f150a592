// Founding, applying, withdrawing, leaving and dismissing, and the ways into a clubhouse. A
// question is asked in a kind-3 box and its request goes out only on OK. Names the player typed
// or the server sent are joined into the texts, never used as formats. A chief's leave (the
// dismissal) goes through the security password; a member's leave is a plain request.

#include <algorithm>
#include <string>

#include "2DControl/CtlScrollBar.h"
#include "dialog/notice/BoxAnswer.h"
#include "gamedata/CodeText.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familycenter/StateFamilyCenter_local.h"

using familycenter::Check;
using familycenter::EditText;
using familycenter::FAMILY_ANSWER_OK;
using familycenter::Find;
using familycenter::FLAG_LATER;
using familycenter::IsChecked;
using familycenter::SetEditText;
using familycenter::SetLabelText;
using familycenter::STATE_FAMILY_ROOM;

namespace {

constexpr int32_t EMBLEM_BOXES = 10;

bool LocalIsChief() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->familyRole == FAMILY_DUTY_CHIEF;
}

void AskForProfile() {
    hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), FLAG_LATER);
}

// The server checks the name again; a "%" anywhere is refused here before it is sent.
bool HasPercent(const std::string& name) {
    return name.find('%') != std::string::npos;
}

constexpr CodeText CREATE_OPEN_TEXTS[] = {
    {-1, "您的等级尚未达到要求"}, {-2, "尚未开放家族功能"},
    {-3, "已加入其他家族"},       {-4, "申请家族请准备家族创建卡,在商城中可以购买获得"},
    {-5, "已申请加入其他家族"},
};
constexpr CodeText NAME_CHECK_TEXTS[] = {
    {0, "此家族名称可以使用"},
    {-1, "家族名称不合法或已被使用"},
};
constexpr CodeText FOUND_TEXTS[] = {
    {-1, "家族信息错误"},
    {-2, "家族名称已经存在,请重新申请"},
    {-5, "数据库错误"},
};
constexpr CodeText APPLY_TEXTS[] = {
    {1, "您已经有一个家族"},
    {2, "您所申请加入的家族不存在"},
    {-5, "数据库错误"},
};
constexpr CodeText WITHDRAW_TEXTS[] = {
    {0, "您已经成功取消申请，现在可以提交其他申请"},
    {1, "您已经是家族正式成员，不能取消申请"},
    {2, "您的申请已被拒绝"},
    {-100, "数据库错误"},
};
constexpr CodeText LEAVE_TEXTS[] = {
    {-2, "没有家族解散卡,请去商城购买"},
    {-3, "数据库错误"},
    {-4, "家族中还有其他成员，无法解散！"},
};
constexpr CodeText ROOM_TEXTS[] = {
    {-1, "数据库错误"},
    {-2, "已在某个会所当中"},
    {-3, "没有这样的家族!"},
    {-5, "对不起，该家族未开放!"},
};
constexpr CodeText INFO_SAVE_TEXTS[] = {
    {0, "家族信息修改成功！"},
    {-1, "对不起，您不是族长！"},
    {-2, "对不起，您的家族介绍过长！"},
};

void BoxFor(const char* text) {
    if (text != nullptr) {
        hall::Box(1, text);
    }
}

}  // namespace

void CStateFamilyCenter::AskInBox(const std::string& gbk,
                                  void (CStateFamilyCenter::*answer)(int32_t)) {
    hall::BoxGbk(3, gbk);
    ListenToMessageBox(m_alive, answer);
}

// --- founding ------------------------------------------------------------------------------------

void CStateFamilyCenter::OnCreateFamilyClick() {
    hall::SendEmpty(MSG_FAMILY_CREATE_OPEN);
}

void CStateFamilyCenter::OnCreateOpenAck(int32_t code) {
    if (code != 0) {
        BoxFor(TextForCode(CREATE_OPEN_TEXTS, code));
        return;
    }
    hall::Show("Family0.1", true);
    for (const char* edit : {"EditFamilyName", "EditAffiche", "EditIntro"}) {
        SetEditText(edit, "");
    }
}

void CStateFamilyCenter::OnEmblemClick(int32_t box) {
    for (int32_t i = 0; i < EMBLEM_BOXES; ++i) {
        Check(hall::Named("emblemcheck%d", i), i == box);
    }
}

int32_t CStateFamilyCenter::EmblemNumber() const {
    int32_t box = -1;
    for (int32_t i = 0; i < EMBLEM_BOXES && box < 0; ++i) {
        box = IsChecked(hall::Named("emblemcheck%d", i)) ? i : -1;
    }
    if (box < 0) {
        return -1;
    }
    const auto* const scroll = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("familycreat_scoll"));
    return box + (scroll != nullptr ? scroll->GetPosition() : 0);
}

void CStateFamilyCenter::OnCheckNameClick() {
    const std::string typed = EditText("EditFamilyName");
    if (typed.empty()) {
        hall::Box(1, "请输入家族名称");
        return;
    }
    const std::string filtered = CWordFilter().Filter(typed);
    if (HasPercent(filtered)) {
        hall::Box(1, "名称包含非法字符，请重新输入");
        return;
    }
    m_msg = CMsg(MSG_FAMILY_NAME_CHECK);
    m_msg << filtered;
    hall::Send(m_msg);
}

void CStateFamilyCenter::OnSubmitCreateClick() {
    const std::string name    = EditText("EditFamilyName");
    const std::string slogan  = EditText("EditAffiche");
    const std::string intro   = EditText("EditIntro");
    const int32_t     emblem  = EmblemNumber();
    const char*       refusal = nullptr;
    CWordFilter       filter;
    if (emblem < 0) {
        refusal = "请选择家族徽章";
    } else if (name.empty()) {
        refusal = "请输入家族名称";
    } else if (slogan.empty()) {
        refusal = "请输入家族口号";
    } else if (intro.empty()) {
        refusal = "请输入家族简介";
    } else if (filter.Filter(name) != name || HasPercent(name)) {
        refusal = "名称包含非法字符，请重新输入";
    }
    if (refusal != nullptr) {
        hall::Box(1, refusal);
        return;
    }
    const std::string filteredSlogan = filter.Filter(slogan);
    const std::string filteredIntro  = filter.Filter(intro);
    SetEditText("EditAffiche", filteredSlogan);
    SetEditText("EditIntro", filteredIntro);
    m_msg = CMsg(MSG_FAMILY_CREATE);
    m_msg << name << filteredSlogan << filteredIntro;
    const uint16_t number = static_cast<uint16_t>(emblem);
    m_msg.WriteData(&number, sizeof number);
    AskInBox(Gbk("确定要建立“") + name + Gbk("”家族吗？"), &CStateFamilyCenter::OnFoundAnswer);
}

void CStateFamilyCenter::OnFoundAnswer(int32_t answer) {
    if (answer == FAMILY_ANSWER_OK && m_msg.GetID() == MSG_FAMILY_CREATE) {
        hall::Send(m_msg);
    }
}

void CStateFamilyCenter::OnFoundAck(int32_t code) {
    if (code != 0) {
        BoxFor(TextForCode(FOUND_TEXTS, code));
        return;
    }
    hall::Box(1, "家族创建成功！");
    AskForProfile();
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Ask(FamilyList::Members);
    }
    // The id the record holds now; the refreshed record follows.
    const CPlayerInfo* const local = LocalPlayerRecord();
    const int32_t            id    = local != nullptr ? local->familyId : -1;
    CMsg                     members(MSG_FAMILY_MEMBERS);
    members.WriteData(&id, sizeof id);
    hall::Send(members, FLAG_LATER);
    hall::Show("ApplyJoin", false);
    hall::Show("CancelApplyJoin", false);
    hall::Show("seemyfamily", true);
    hall::Show("dibandfamily", true);
    hall::Show("exitfamily", false);
    SwitchToTab(1, 0);
}

void CStateFamilyCenter::OnCancelCreateClick() {
    SwitchToTab(1, 0);
}

// --- applying and withdrawing --------------------------------------------------------------------

void CStateFamilyCenter::OnApplyJoinClick() {
    const Ctl2D::CCtlLabel* const shown = Find<Ctl2D::CCtlLabel>("Info1");
    const std::string             name  = shown != nullptr ? shown->GetText() : std::string();
    if (name.empty()) {
        return;
    }
    m_msg = CMsg(MSG_FAMILY_APPLY);
    m_msg << name;
    AskInBox(Gbk("确定要加入") + name + Gbk("吗?"), &CStateFamilyCenter::OnApplyAnswer);
}

void CStateFamilyCenter::OnApplyAnswer(int32_t answer) {
    if (answer != FAMILY_ANSWER_OK || m_msg.GetID() != MSG_FAMILY_APPLY) {
        return;
    }
    hall::Send(m_msg);
    hall::Show("ApplyJoin", false);
    hall::Show("CancelApplyJoin", true);
    hall::Show("seemyfamily", false);
}

void CStateFamilyCenter::OnApplyAck(int32_t code) {
    if (code != 0) {
        BoxFor(TextForCode(APPLY_TEXTS, code));
        return;
    }
    hall::Box(1, "您的申请已经提交给家族族长,请耐心等待回复");
    AskForProfile();
    hall::Show("ApplyJoin", false);
    hall::Show("CancelApplyJoin", true);
    hall::Show("seemyfamily", false);
}

void CStateFamilyCenter::OnCancelApplyJoinClick() {
    AskInBox(Gbk("确定要取消加入家族申请吗？"), &CStateFamilyCenter::OnWithdrawAnswer);
}

void CStateFamilyCenter::OnWithdrawAnswer(int32_t answer) {
    if (answer != FAMILY_ANSWER_OK) {
        return;
    }
    // A message of its own: the request has no fields, whatever was prepared before it.
    hall::Send(CMsg(MSG_FAMILY_WITHDRAW), FLAG_LATER);
    hall::Show("CancelApplyJoin", false);
    hall::Show("ApplyJoin", true);
    hall::Show("seemyfamily", false);
}

void CStateFamilyCenter::OnWithdrawAck(int32_t code) {
    BoxFor(TextForCode(WITHDRAW_TEXTS, code));
    if (code == 0) {
        AskForProfile();
        hall::Show("ApplyJoin", true);
        hall::Show("CancelApplyJoin", false);
        hall::Show("seemyfamily", false);
        SetLabelText("ShapeFamilyname", "");
        SetLabelText("ShapeFamilyPop", "");
    } else if (code == 1 || code == 2) {
        AskForProfile();
    }
    SwitchToTab(1, 0);
}

// --- leaving and dismissing ----------------------------------------------------------------------

void CStateFamilyCenter::OnDismissClick() {
    if (LocalIsChief()) {
        AskInBox(Gbk("确定要解散该家族？"), &CStateFamilyCenter::OnLeaveAnswer);
    }
}

void CStateFamilyCenter::OnExitFamilyClick() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->hasFamily != 0) {
        AskInBox(Gbk("确定要退出家族吗？"), &CStateFamilyCenter::OnLeaveAnswer);
    }
}

void CStateFamilyCenter::OnLeaveAnswer(int32_t answer) {
    if (answer != FAMILY_ANSWER_OK) {
        return;
    }
    const CMsg leave(MSG_FAMILY_LEAVE);
    if (LocalIsChief()) {
        CSecurityPassword::GetInstance().Send(leave, 1);
    } else {
        hall::Send(leave);
    }
}

void CStateFamilyCenter::OnLeaveAck(int32_t code) {
    if (code != 0) {
        BoxFor(TextForCode(LEAVE_TEXTS, code));
        return;
    }
    hall::Box(1, LocalIsChief() ? "解散家族成功！" : "退出家族成功");
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->ResetCurrentFamily();
    }
    AskForProfile();
    hall::Show("ApplyJoin", true);
    hall::Show("CancelApplyJoin", false);
    hall::Show("seemyfamily", false);
    SwitchToTab(1, 2);
}

// --- the clubhouses ------------------------------------------------------------------------------

void CStateFamilyCenter::EnterRoom(const FamilyInfo& family) {
    if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->m_visitedFamilyId   = family.id;
        g_pFamilyMgr->m_visitedFamilyName = family.name;
    }
    CMsg enter(MSG_FAMILY_ROOM_ENTER);
    enter.WriteData(&family.id, sizeof family.id);
    hall::Send(enter);
}

namespace {

// A closed family lets in only its own.
bool MayEnter(const FamilyInfo& family) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (family.open != 0 ||
        (local != nullptr && TextOf(local->familyName) == std::string_view(family.name))) {
        return true;
    }
    hall::Box(1, "对不起，该家族未开放!");
    return false;
}

}  // namespace

void CStateFamilyCenter::OnEnterOwnRoomClick() {
    if (g_pFamilyMgr != nullptr) {
        EnterRoom(g_pFamilyMgr->m_current);
    }
}

void CStateFamilyCenter::OnEnterShownRoomClick() {
    const Ctl2D::CCtlLabel* const shown = Find<Ctl2D::CCtlLabel>("Info1");
    const std::string             name  = shown != nullptr ? shown->GetText() : std::string();
    // Only the family whose details are held is known by that name.
    if (name.empty() || m_detailsCache.empty() || m_detailsCache.front().name != name) {
        return;
    }
    const FamilyInfo family = m_detailsCache.front();
    if (MayEnter(family)) {
        EnterRoom(family);
    }
}

void CStateFamilyCenter::OnRankRowDoubleClick(int32_t row) {
    Ctl2D::CCtlReportList* const         rows = Find<Ctl2D::CCtlReportList>("RankList");
    const std::vector<FamilyInfo>* const list = ShownList();
    std::string                          name;
    if (rows == nullptr || list == nullptr || !rows->GetCellText(row, 1, &name) || name.empty()) {
        return;
    }
    const auto family = std::find_if(list->begin(), list->end(),
                                     [&](const FamilyInfo& f) { return f.name == name; });
    if (family == list->end()) {
        return;
    }
    const FamilyInfo chosen = *family;
    if (MayEnter(chosen)) {
        EnterRoom(chosen);
    }
}

void CStateFamilyCenter::OnEnterRoomAck(int32_t code) {
    if (code == 0) {
        StartLeave(STATE_FAMILY_ROOM, true);
        return;
    }
    BoxFor(TextForCode(ROOM_TEXTS, code));
}

void CStateFamilyCenter::OnSeeMyFamilyClick() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr) {
        hall::SendName(MSG_FAMILY_BY_NAME, std::string(TextOf(local->familyName)), FLAG_LATER);
    }
}

void CStateFamilyCenter::OnInfoSaveAck(int32_t code) {
    BoxFor(TextForCode(INFO_SAVE_TEXTS, code));
    if (code == 0 && g_pFamilyMgr != nullptr) {
        hall::SendName(MSG_FAMILY_BY_NAME, g_pFamilyMgr->m_current.name, FLAG_LATER);
    }
}

// --- the replies ---------------------------------------------------------------------------------

bool CStateFamilyCenter::OnMembershipMessage(CMsg& msg) {
    using Handler = void (CStateFamilyCenter::*)(int32_t);
    struct Reply {
        uint16_t id;
        Handler  handler;
    };
    static constexpr Reply REPLIES[] = {
        {MSG_FAMILY_CREATE_OPEN_ACK, &CStateFamilyCenter::OnCreateOpenAck},
        {MSG_FAMILY_CREATE_ACK, &CStateFamilyCenter::OnFoundAck},
        {MSG_FAMILY_APPLY_ACK, &CStateFamilyCenter::OnApplyAck},
        {MSG_FAMILY_WITHDRAW_ACK, &CStateFamilyCenter::OnWithdrawAck},
        {MSG_FAMILY_LEAVE_ACK, &CStateFamilyCenter::OnLeaveAck},
        {MSG_FAMILY_ROOM_ENTER_ACK, &CStateFamilyCenter::OnEnterRoomAck},
        {MSG_FAMILY_INFO_SAVE_ACK, &CStateFamilyCenter::OnInfoSaveAck},
        {MSG_FAMILY_NAME_CHECK_ACK, nullptr},
    };
    const auto reply = std::find_if(std::begin(REPLIES), std::end(REPLIES),
                                    [&](const Reply& r) { return r.id == msg.GetID(); });
    if (reply == std::end(REPLIES)) {
        return false;
    }
    int32_t code = 0;
    msg.ReadData(&code, sizeof code);
    if (hall::Short(msg, "the family reply")) {
        return true;
    }
    if (reply->handler == nullptr) {
        BoxFor(TextForCode(NAME_CHECK_TEXTS, code));
    } else {
        (this->*reply->handler)(code);
    }
    return true;
}
