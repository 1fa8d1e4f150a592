// The offices of the own family: the member and applicant menus of the administration panel,
// the questions before an appointment, a hand-over, an expulsion or a decision on an applicant,
// and the replies that change the family manager's lists. The menus are one table of the local
// duty against the member's; a row whose name is in no list offers nothing. The hand-over gives
// the family away and goes through the security password.

#include <algorithm>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "2DControl/CtlStatic.h"
#include "dialog/family/FamilyNickNameAmendDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/CodeText.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familycenter/StateFamilyCenter_local.h"
#include "system/PackFile.h"

using familycenter::FAMILY_ANSWER_OK;
using familycenter::Find;
using familycenter::FLAG_LATER;

namespace {

constexpr const char* MEMBER_MENU_LAYOUT = "FamilyCenter\\PopMenu.xml";
constexpr float       MEMBER_MENU_X      = 665;
constexpr float       MEMBER_MENU_Y      = 30;
constexpr int32_t     FORMAL_MENU_ITEMS  = 5;
constexpr int32_t     APPLY_MENU_ITEMS   = 3;
constexpr int32_t     MEMBER_NAME_COLUMN = 2;
constexpr int32_t     APPLY_NAME_COLUMN  = 1;
constexpr uint8_t     DUTY_VICE          = 2;
constexpr uint8_t     DUTY_ADMIN         = 1;
constexpr uint8_t     DUTY_MEMBER        = 0;

using Item = FamilyMenuItem;

uint8_t LocalDuty() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? static_cast<uint8_t>(local->familyRole) : DUTY_MEMBER;
}

std::vector<FamilyMember>* MemberList() {
    return g_pFamilyMgr != nullptr ? &g_pFamilyMgr->m_current.members : nullptr;
}
std::vector<FamilyMember>* ApplicantList() {
    return g_pFamilyMgr != nullptr ? &g_pFamilyMgr->m_current.applicants : nullptr;
}

FamilyMember* Named(std::vector<FamilyMember>* list, const std::string& name) {
    if (list == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(list->begin(), list->end(),
                                    [&](const FamilyMember& m) { return m.name == name; });
    return found != list->end() ? &*found : nullptr;
}

// A reply's text in an OK box; a code without one shows nothing.
void BoxForCode(std::span<const CodeText> table, int32_t code) {
    if (const char* const text = TextForCode(table, code)) {
        hall::Box(1, text);
    }
}

constexpr CodeText APPOINT_TEXTS[] = {
    {0, "操作成功！"}, {-1, "指令不对！"}, {-2, "权限不对！"}, {-3, "头衔长度不对！"}};
constexpr CodeText TITLE_TEXTS[] = {
    {0, "头衔修改成功！"}, {-1, "头衔长度不对！"}, {-2, "对不起，您没有头衔修改权限！"}};
constexpr CodeText HAND_OVER_TEXTS[] = {{0, "家族长转让成功"},
                                        {-1, "数据库错误"},
                                        {-2, "对不起，您不具有转让家族长的权限！"},
                                        {-3, "目标不是副族长，无法转让！"}};
constexpr CodeText EXPEL_TEXTS[]     = {{-1, "对不起，您没有这项权限"},
                                        {-2, "对不起，未找到该成员"},
                                        {-3, "删除错误,无法删除"},
                                        {-5, "数据库错误"}};
constexpr CodeText DECISION_TEXTS[]  = {{-1, "对不起，您没有这项权限"},
                                        {-3, "对不起已经达到家族人口上限,请购买家族扩充卡"},
                                        {-5, "数据库错误"}};

// Loads the menus (each load replaces the shortcut menus of the same names), hides every item
// and shows `menu` at its place.
bool OpenMenu(const char* menu, const char* other) {
    if (CDialogBase::UI() == nullptr) {
        return false;
    }
    SetCurrentPack("Datas\\UI.bin");
    try {
        CDialogBase::UI()->CreatePopMenu(MEMBER_MENU_LAYOUT);
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the member menus have no layout: %s", e.what());
        return false;
    }
    ResetCurrentPack();
    for (int32_t i = 0; i < FORMAL_MENU_ITEMS; ++i) {
        hall::Show(hall::Named("Formal_Pop%d", i), false);
    }
    for (int32_t i = 0; i < APPLY_MENU_ITEMS; ++i) {
        hall::Show(hall::Named("Apply_Pop%d", i), false);
    }
    hall::Show(other, false);
    auto* const window = dynamic_cast<Ctl2D::CCtlStatic*>(hall::Find(menu));
    if (window == nullptr) {
        return false;
    }
    window->m_x = MEMBER_MENU_X;
    window->m_y = MEMBER_MENU_Y;
    window->Show(true);
    window->Enable(true);
    return true;
}

void HideMenus() {
    if (CDialogBase::UI() != nullptr) {
        CDialogBase::UI()->HidePopMenu();
    }
    hall::Show("Formal_Pop_Menu", false);
    hall::Show("Apply_Pop_Menu", false);
}

std::string ListRowName(const char* list, int32_t column, int32_t row) {
    std::string                        name;
    const Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>(list);
    if (rows == nullptr || row < 0 || !rows->GetCellText(row, column, &name)) {
        return {};
    }
    return name;
}

}  // namespace

// --- the table -----------------------------------------------------------------------------------

std::vector<FamilyMenuItem> FamilyMemberMenu(uint8_t localDuty, uint8_t memberDuty) {
    const bool knownMember = memberDuty == DUTY_MEMBER || memberDuty == DUTY_ADMIN ||
                             memberDuty == DUTY_VICE || memberDuty == FAMILY_DUTY_CHIEF;
    if (!knownMember) {
        return {};
    }
    switch (localDuty) {
        case DUTY_MEMBER:
        case DUTY_ADMIN:
            return {Item::PlayerInfo};
        case DUTY_VICE:
            if (memberDuty == DUTY_MEMBER) {
                return {Item::PlayerInfo, Item::AppointAdmin};
            }
            if (memberDuty == DUTY_ADMIN) {
                return {Item::PlayerInfo, Item::DemoteAdmin};
            }
            return {Item::PlayerInfo};
        case FAMILY_DUTY_CHIEF:
            switch (memberDuty) {
                case DUTY_MEMBER:
                    return {Item::PlayerInfo, Item::AppointAdmin, Item::Expel};
                case DUTY_ADMIN:
                    return {Item::PlayerInfo, Item::Title, Item::AppointVice, Item::DemoteAdmin,
                            Item::Expel};
                case DUTY_VICE:
                    return {Item::PlayerInfo, Item::Title, Item::HandOver, Item::DemoteVice,
                            Item::Expel};
                default:
                    return {Item::PlayerInfo, Item::Title};
            }
        default:
            return {};
    }
}

std::vector<FamilyMenuItem> FamilyApplicantMenu(uint8_t localDuty) {
    switch (localDuty) {
        case DUTY_MEMBER:
            return {Item::PlayerInfo};
        case DUTY_ADMIN:
        case DUTY_VICE:
        case FAMILY_DUTY_CHIEF:
            return {Item::PlayerInfo, Item::Approve, Item::Reject};
        default:
            return {};
    }
}

const char* FamilyMenuText(FamilyMenuItem item) {
    switch (item) {
        case Item::PlayerInfo:
            return "玩家信息";
        case Item::Title:
            return "修改头衔";
        case Item::AppointVice:
            return "任命副族长";
        case Item::DemoteVice:
            return "罢免副族长";
        case Item::AppointAdmin:
            return "任命管理员";
        case Item::DemoteAdmin:
            return "罢免管理员";
        case Item::HandOver:
            return "转让族长";
        case Item::Expel:
            return "开除成员";
        case Item::Approve:
            return "批准加入";
        case Item::Reject:
            return "拒绝加入";
    }
    return "";
}

// --- the menus -----------------------------------------------------------------------------------

std::string CStateFamilyCenter::MenuRowName(bool applicant) const {
    return applicant ? ListRowName("applymember", APPLY_NAME_COLUMN, m_applicantRow)
                     : ListRowName("formalmember", MEMBER_NAME_COLUMN, m_memberRow);
}

namespace {

void FillItems(const char* format, int32_t slots, const std::vector<FamilyMenuItem>& items,
               const std::function<void(int32_t)>& onItem) {
    for (int32_t i = 0; i < slots && i < static_cast<int32_t>(items.size()); ++i) {
        const std::string           name    = hall::Named(format, i);
        Ctl2D::CCtlEventSink* const control = hall::Find(name);
        if (control == nullptr) {
            continue;
        }
        if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(name)) {
            label->SetText(Gbk(FamilyMenuText(items[static_cast<size_t>(i)])));
        }
        control->m_onCommand.Clear();
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [onItem, i](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { onItem(i); }));
        control->Show(true);
        control->Enable(true);
    }
}

}  // namespace

void CStateFamilyCenter::OnMemberRightDown(int32_t row) {
    m_memberRow = row;
    m_menuItems.clear();
    if (!OpenMenu("Formal_Pop_Menu", "Apply_Pop_Menu")) {
        return;
    }
    const FamilyMember* const member = Named(MemberList(), MenuRowName(false));
    if (member == nullptr) {
        return;  // the list changed under the row
    }
    m_menuItems = FamilyMemberMenu(LocalDuty(), member->duty);
    FillItems("Formal_Pop%d", FORMAL_MENU_ITEMS, m_menuItems,
              [this](int32_t item) { OnMemberMenuItem(item); });
}

void CStateFamilyCenter::OnApplicantRightDown(int32_t row) {
    m_applicantRow = row;
    m_menuItems.clear();
    if (!OpenMenu("Apply_Pop_Menu", "Formal_Pop_Menu")) {
        return;
    }
    if (Named(ApplicantList(), MenuRowName(true)) == nullptr) {
        return;
    }
    m_menuItems = FamilyApplicantMenu(LocalDuty());
    FillItems("Apply_Pop%d", APPLY_MENU_ITEMS, m_menuItems,
              [this](int32_t item) { OnApplicantMenuItem(item); });
}

namespace {

// The pending record of a duty, title or hand-over request: the member, as the reply will
// find it, with what the request asks for.
FamilyMember Pending(const std::string& name, uint8_t duty, const char* nickname) {
    return FamilyMember(name, 0, -1, 255, duty, nickname != nullptr ? Gbk(nickname) : "");
}

}  // namespace

void CStateFamilyCenter::OnMemberMenuItem(int32_t item) {
    HideMenus();
    if (item < 0 || item >= static_cast<int32_t>(m_menuItems.size())) {
        return;
    }
    const FamilyMenuItem action = m_menuItems[static_cast<size_t>(item)];
    const std::string    name   = MenuRowName(false);
    if (name.empty()) {
        return;
    }
    switch (action) {
        case Item::PlayerInfo: {
            const FamilyMember* const record =
                g_pFamilyMgr != nullptr ? g_pFamilyMgr->FindMember(name) : nullptr;
            OpenDialog(
                FamilyCenterDialog::PlayerInformation,
                std::make_unique<CPlayerInformationDlg>(name, record != nullptr ? record->sex : 1));
            return;
        }
        case Item::Title:
            m_pendingMember = Pending(name, FAMILY_DUTY_CHIEF, nullptr);
            OpenDialog(FamilyCenterDialog::NickName,
                       std::make_unique<CFamilyNickNameAmendDlg>(name));
            return;
        case Item::HandOver:
            m_msg = CMsg(MSG_FAMILY_CHIEF_HANDOVER);
            m_msg << name;
            AskInBox(Gbk("确定要将家族长转让给") + name + Gbk("吗？"),
                     &CStateFamilyCenter::OnOfficeAnswer);
            break;
        case Item::AppointVice:
            AskInBox(Gbk("确定要将") + name + Gbk("任命为副族长吗？"),
                     &CStateFamilyCenter::OnOfficeAnswer);
            break;
        case Item::DemoteVice:
            AskInBox(Gbk("确定要将") + name + Gbk("降职为管理员吗？"),
                     &CStateFamilyCenter::OnOfficeAnswer);
            break;
        case Item::AppointAdmin:
            AskInBox(Gbk("确定要将") + name + Gbk("任命为管理员吗？"),
                     &CStateFamilyCenter::OnOfficeAnswer);
            break;
        case Item::DemoteAdmin:
            AskInBox(Gbk("确定要将") + name + Gbk("降职为普通成员吗？"),
                     &CStateFamilyCenter::OnOfficeAnswer);
            break;
        case Item::Expel:
            AskInBox(Gbk("确定要开除") + name + Gbk("吗?"), &CStateFamilyCenter::OnOfficeAnswer);
            break;
        default:
            return;
    }
    m_officeAction = action;
    m_officeName   = name;
}

void CStateFamilyCenter::OnOfficeAnswer(int32_t answer) {
    const std::string name = m_officeName;
    if (answer != FAMILY_ANSWER_OK || name.empty()) {
        return;
    }
    const auto appoint = [&](uint16_t id, uint8_t up, uint8_t duty, const char* nickname) {
        m_pendingMember = Pending(name, duty, nickname);
        m_msg           = CMsg(id);
        MsgWriteByte(m_msg, up);
        m_msg << name;
        hall::Send(m_msg, FLAG_LATER);
    };
    switch (m_officeAction) {
        case Item::HandOver:
            m_pendingMember = Pending(name, FAMILY_DUTY_CHIEF, nullptr);
            m_msg           = CMsg(MSG_FAMILY_CHIEF_HANDOVER);
            m_msg << name;
            CSecurityPassword::GetInstance().Send(m_msg, 1);
            break;
        case Item::AppointVice:
            appoint(MSG_FAMILY_VICE_APPOINT, 1, DUTY_VICE, "副族长");
            break;
        case Item::DemoteVice:
            appoint(MSG_FAMILY_VICE_APPOINT, 0, DUTY_ADMIN, "管理员");
            break;
        case Item::AppointAdmin:
            appoint(MSG_FAMILY_ADMIN_APPOINT, 1, DUTY_ADMIN, "管理员");
            break;
        case Item::DemoteAdmin:
            appoint(MSG_FAMILY_ADMIN_APPOINT, 0, DUTY_MEMBER, nullptr);
            break;
        case Item::Expel:
            m_expelledName = name;
            m_msg          = CMsg(MSG_FAMILY_EXPEL);
            m_msg << name;
            hall::Send(m_msg, FLAG_LATER);
            break;
        default:
            break;
    }
}

void CStateFamilyCenter::OnApplicantMenuItem(int32_t item) {
    HideMenus();
    if (item < 0 || item >= static_cast<int32_t>(m_menuItems.size())) {
        return;
    }
    const FamilyMenuItem action = m_menuItems[static_cast<size_t>(item)];
    if (action == Item::PlayerInfo) {
        const std::string name = MenuRowName(true);
        if (name.empty()) {
            return;
        }
        const FamilyMember* const record =
            g_pFamilyMgr != nullptr ? g_pFamilyMgr->FindMember(name) : nullptr;
        OpenDialog(
            FamilyCenterDialog::PlayerInformation,
            std::make_unique<CPlayerInformationDlg>(name, record != nullptr ? record->sex : 1));
        return;
    }
    if (action != Item::Approve && action != Item::Reject) {
        return;
    }
    m_approve = action == Item::Approve ? 1 : 0;
    AskInBox(
        Gbk(m_approve != 0 ? "确定要通过该玩家的家族申请吗?" : "确定要拒绝该玩家的家族申请吗?"),
        &CStateFamilyCenter::OnDecisionAnswer);
}

void CStateFamilyCenter::OnDecisionAnswer(int32_t answer) {
    if (answer != FAMILY_ANSWER_OK) {
        return;
    }
    const Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("applymember");
    const int32_t                      selected =
        rows != nullptr && rows->GetCurSel() >= 0 ? rows->GetCurSel() : m_applicantRow;
    const std::string name = ListRowName("applymember", APPLY_NAME_COLUMN, selected);
    if (name.empty()) {
        return;
    }
    CMsg           decide(MSG_FAMILY_DECIDE);
    const uint16_t count = 1;
    decide.WriteData(&count, sizeof count);
    MsgWriteByte(decide, m_approve);
    decide << name;
    hall::Send(decide);
    if (const FamilyMember* const applicant = Named(ApplicantList(), name)) {
        m_savedApplicant = *applicant;
    }
}

// --- the replies ---------------------------------------------------------------------------------

bool CStateFamilyCenter::OnOfficeMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_FAMILY_ADMIN_APPOINT_ACK:
        case MSG_FAMILY_VICE_APPOINT_ACK:
            OnAppointAck(msg);
            return true;
        case MSG_FAMILY_TITLE_ACK:
            OnTitleAck(msg);
            return true;
        case MSG_FAMILY_CHIEF_HANDOVER_ACK:
            OnHandOverAck(msg);
            return true;
        case MSG_FAMILY_EXPEL_ACK:
            OnExpelAck(msg);
            return true;
        case MSG_FAMILY_DECIDE_ACK:
            OnDecisionAck(msg);
            return true;
        default:
            return false;
    }
}

namespace {

bool ReadResult(CMsg& msg, int32_t& result) {
    msg.ReadData(&result, sizeof result);
    return !hall::Short(msg, "the family office reply");
}

}  // namespace

void CStateFamilyCenter::OnAppointAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result == 0) {
        if (FamilyMember* const member = Named(MemberList(), m_pendingMember.name)) {
            member->duty     = m_pendingMember.duty;
            member->nickname = m_pendingMember.nickname;
            SortAndFillMemberLists();
        }
    }
    BoxForCode(APPOINT_TEXTS, result);
}

void CStateFamilyCenter::OnTitleAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result == 0) {
        std::string title;
        msg >> title;
        if (hall::Short(msg, "the title reply")) {
            return;
        }
        m_pendingMember.nickname = GbkTruncate(title, FAMILY_TITLE_BYTES);
        if (FamilyMember* const member = Named(MemberList(), m_pendingMember.name)) {
            member->nickname = m_pendingMember.nickname;
            SortAndFillMemberLists();
        }
    }
    BoxForCode(TITLE_TEXTS, result);
}

void CStateFamilyCenter::OnHandOverAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result == 0) {
        if (std::vector<FamilyMember>* const members = MemberList()) {
            const auto chief = std::find_if(members->begin(), members->end(), [](const auto& m) {
                return m.duty == FAMILY_DUTY_CHIEF;
            });
            if (chief != members->end()) {
                chief->duty = DUTY_MEMBER;
                chief->nickname.clear();
            }
            if (FamilyMember* const heir = Named(members, m_pendingMember.name)) {
                heir->duty     = FAMILY_DUTY_CHIEF;
                heir->nickname = Gbk("家族长");
            }
        }
        SortAndFillMemberLists();
        hall::Show("dibandfamily", false);
        hall::Show("exitfamily", true);
        hall::Send(CMsg(MSG_PLAYER_INFO_REQUEST), FLAG_LATER);
    }
    BoxForCode(HAND_OVER_TEXTS, result);
}

void CStateFamilyCenter::OnExpelAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result != 0) {
        BoxForCode(EXPEL_TEXTS, result);
        return;
    }
    std::string expelled;
    msg >> expelled;
    if (hall::Short(msg, "the expulsion reply")) {
        return;
    }
    hall::BoxGbk(1, Gbk("开除") + GbkTruncate(expelled, FAMILY_PLAYER_BYTES) + Gbk("成功"));
    // The name this centre asked about goes, whatever the reply names.
    if (std::vector<FamilyMember>* const members = MemberList()) {
        const auto gone =
            std::find_if(members->begin(), members->end(),
                         [&](const FamilyMember& m) { return m.name == m_expelledName; });
        if (gone != members->end()) {
            members->erase(gone);
        }
    }
    SortAndFillMemberLists();
}

void CStateFamilyCenter::OnDecisionAck(CMsg& msg) {
    int32_t result = 0;
    if (!ReadResult(msg, result)) {
        return;
    }
    if (result < 0) {
        BoxForCode(DECISION_TEXTS, result);
        return;
    }
    uint8_t decision = 0;
    msg.ReadData(&decision, sizeof decision);
    if (hall::Short(msg, "the decision reply")) {
        return;
    }
    if (decision > 1) {
        MRV_LOG_WARNING("the decision reply names decision %u; ignored", decision);
        return;
    }
    const std::string count = std::to_string(result);
    if (decision == 0) {
        hall::BoxGbk(1, Gbk("拒绝了") + count + Gbk("个人的加入申请"));
    } else {
        hall::BoxGbk(1, Gbk("通过了") + count + Gbk("个人的加入申请"));
        if (std::vector<FamilyMember>* const members = MemberList()) {
            members->emplace_back(m_savedApplicant.name, m_savedApplicant.level, 0,
                                  m_savedApplicant.sex, DUTY_MEMBER, "");
        }
    }
    if (std::vector<FamilyMember>* const applicants = ApplicantList()) {
        const auto gone =
            std::find_if(applicants->begin(), applicants->end(),
                         [&](const FamilyMember& m) { return m.name == m_savedApplicant.name; });
        if (gone != applicants->end()) {
            applicants->erase(gone);
        }
    }
    SortAndFillMemberLists();
}
