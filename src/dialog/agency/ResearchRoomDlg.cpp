/*
 * Runs the agency's research room: it lists the technology groups, starts, cancels and speeds up a
 * research, and upgrades the room itself. The company data names each group's next technology, and
 * GroupTechnology turns that into a table row for the list, the details and the progress panel.
 * The company record holds the running group, counted from 1, and two countdown timers hold the
 * remaining times. Buttons mostly ask or send; the record's research number changes in the reply
 * handlers, which then redraw. RegisterHandlers loads the tables, so it has to run before
 * CreateLayout.
 */
#include "dialog/agency/ResearchRoomDlg.h"

#include <algorithm>
#include <climits>

#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/AcademyDlg.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/agency/SpeedUpPanel.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Describes this room to the upgrade functions shared between facilities. The member pointer tells
// them which level of the company record is meant.
constexpr CAgencyFacility RESEARCH_FACILITY = {CResearchRoomDlg::FACILITY, CResearchRoomDlg::UPGRADES,
                                               &CStarCompanyInfo::researchLevel, "the research room",
                                               "星币升级研发室，是否升级？"};

CStarCompanyInfo* ResearchCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// The cast gives null both for a missing control and for one of another type, so callers need a
// single test.
Ctl2D::CCtlReportList* ResearchList() {
    return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl("TechnologyList"));
}

int32_t ResearchGroupCount() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->GetTechGroupCount() : 0;
}

// A group is complete when it has no next text. Without company data it also counts as complete,
// so no research is offered.
bool ResearchGroupComplete(int32_t group) {
    return g_pVevivStarCompany == nullptr || g_pVevivStarCompany->GetTechNextText(group).empty();
}

// The research in progress, 1-based; 0 when none or without a company.
int32_t ResearchRunning() {
    const CStarCompanyInfo* const company = ResearchCompany();
    return company != nullptr ? company->research : 0;
}

// 0 stands for "no timer" as well as "run out", and callers read any other value as still running.
uint32_t ResearchSeconds(int32_t group) {
    return g_pCountdownMgr != nullptr ? g_pCountdownMgr->GetDefaultTimerSeconds(group) : 0;
}

// Our own words around a number, in GBK; outside text never becomes a format.
std::string ResearchText(const char* before, int64_t value, const char* after) {
    return Gbk(before) + std::to_string(value) + Gbk(after);
}

// Null means there is no text for the code, and OnResearchAck then shows no notice.
const char* ResearchStartFailure(int32_t result) {
    switch (result) {
        case 1:
            return "研发室等级不够";
        case 2:
            return "M币不足！";
        case 3:
            return "该科技不存在";
        case 4:
            return "不能越级";
        case 5:
            return "研发尚未完成，不能再研发";
        default:
            return nullptr;
    }
}

// The badge takes the whole of its new picture: a second Create sets the picture's own source
// rectangle, which a bare background change would leave at the old picture's.
void SetResearchIcon(const std::string& picture) {
    auto* const icon = dynamic_cast<Ctl2D::CCtlStatic*>(FindUIControl("Icon"));
    if (icon == nullptr) {
        return;
    }
    // The badge keeps its place and size: the rectangle is built from the control's present
    // position, its right edge being x plus the width.
    const auto            x = static_cast<int32_t>(icon->m_x);
    const auto            y = static_cast<int32_t>(icon->m_y);
    const DevRect         rect{x, y, x + icon->GetWidth(), y + icon->GetHeight()};
    // The picture folder has to be in force while Create loads the picture, so this object must
    // stay alive until after the call.
    const CPicFolderScope folder(CResearchRoomDlg::PICTURES);
    if (!icon->Create(picture.c_str(), &rect, nullptr, -1)) {
        MRV_LOG_WARNING("the research picture %s cannot be shown", picture.c_str());
    }
}

}  // namespace

// --- numbers -----------------------------------------------------------------------------------

namespace research {

// A one-digit level gets a space where the second digit would be, so "需要 9级研发室" and "需要10级研发室"
// have the same number of characters.
std::string RequirementText(int32_t roomLevel) {
    return Gbk(roomLevel < 10 ? "需要 " : "需要") + std::to_string(roomLevel) + Gbk("级研发室");
}

// Rows count from 0, so these are groups 7 and 9. FillRow greys them out and OnResearch refuses
// them.
bool IsComingSoonRow(int32_t row) {
    return row == 6 || row == 8;
}

// The negative test comes first, because -1 cast to size_t would be a huge number. The pointer
// leads into the table itself and holds only while the vector is unchanged.
const CTechnologyRow* TechnologyAt(const std::vector<CTechnologyRow>& table, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= table.size()) {
        MRV_LOG_WARNING("technology %d is outside the %zu of TechnologyInfo.txt", index,
                        table.size());
        return nullptr;
    }
    return &table[static_cast<size_t>(index)];
}

}  // namespace research

// The reply is three numbers: the result, the group counted from 1 and the player's money. When it
// cannot be read, out stays as it was.
bool ReadResearchStarted(CMsg& msg, CResearchStartReply& out) {
    uint32_t values[3] = {};
    if (!ReadAgencyReply(msg, values, "the research reply")) {
        return false;
    }
    out.result = static_cast<int32_t>(values[0]);
    out.group  = static_cast<int32_t>(values[1]);
    out.money  = static_cast<int32_t>(values[2]);
    return true;
}

// --- the dialog --------------------------------------------------------------------------------

CResearchRoomDlg::CResearchRoomDlg() = default;

CResearchRoomDlg::~CResearchRoomDlg() {
    // The answer of an open question captures this dialog, so the box must not outlive it.
    CloseOwnAgencyBox(m_ownBox);
}

void CResearchRoomDlg::SendToServer(const CMsg& msg, int flag, int) {
    GameSend(msg, flag);
}

void CResearchRoomDlg::RegisterHandlers() {
    AddHandler(MSG_AGENCY_UPGRADE_RESULT, &CResearchRoomDlg::OnUpgradeAck);
    AddHandler(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT, &CResearchRoomDlg::OnUpgradeSpeedUpAck);
    AddHandler(MSG_AGENCY_RESEARCH_STARTED, &CResearchRoomDlg::OnResearchAck);
    AddHandler(MSG_AGENCY_RESEARCH_SPEEDUP_RESULT, &CResearchRoomDlg::OnResearchSpeedUpAck);
    AddHandler(MSG_AGENCY_RESEARCH_CANCELLED, &CResearchRoomDlg::OnCancelAck);
    AddHandler(AGENCY_NOTICE_FACILITY, &CResearchRoomDlg::OnFacilityNotice);
    AddHandler(AGENCY_NOTICE_RESEARCH, &CResearchRoomDlg::OnResearchNotice);
    AddWaitControl("WinResearchRoomDlg");
    AddWaitControl("SP");
    SetAgencyDialogEffects(*this);
    // The tables are loaded once and kept. An empty one is tried again on the next call.
    if (m_rooms.empty()) {
        m_rooms = LoadResearchRoomInfo();
    }
    if (m_technologies.empty()) {
        m_technologies = LoadTechnologyInfo();
    }
}

void CResearchRoomDlg::CreateLayout() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this);
    BindUIClick("Upgrade", [this] { OnUpgrade(); });
    BindUIClick("ResearchAndDevelopment", [this] { OnResearch(); });
    BindUIClick("UpgradeSpeedUp", [this] { OnOpenSpeedUp(SpeedUpMode::Upgrade); });
    BindUIClick("SpeedUp", [this] { OnOpenSpeedUp(SpeedUpMode::Research); });
    BindUIClick("Cancel", [this] { OnCancel(); });
    // A row click only changes the details. The research itself starts from the button, which
    // reads the selected row.
    if (Ctl2D::CCtlReportList* const list = ResearchList()) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { ShowDetails(row); }));
    }
    m_panel = std::make_unique<CSpeedUpPanel>("SP", "WinResearchRoomDlg");
    m_panel->CreateSpeedUpPanel();
    m_panel->AddSpeedUpListener(NewDelegate(this, &CResearchRoomDlg::OnSpeedUpChosen));
    // The panel stays hidden until OnOpenSpeedUp opens it.
    ShowUIControl("SP", false);
    // A running upgrade shows its timer controls in place of the upgrade button, so exactly one of
    // the two is visible.
    const bool upgrading = ResearchSeconds(UPGRADES) != 0;
    ShowUIControl("Upgrade", !upgrading);
    ShowUpgradeTimerControls(upgrading);
    const CStarCompanyInfo* const company = ResearchCompany();
    SetUILabelText("Level", std::to_string(company != nullptr ? company->researchLevel : 0));
    RefreshUpgradeTip();
    const int32_t               running    = ResearchRunning();
    // The running number counts from 1 and groups from 0, so research 3 is group 2. If the table
    // has no technology for it, the panel is shown empty.
    const CTechnologyRow* const technology = running > 0 ? GroupTechnology(running - 1) : nullptr;
    if (technology != nullptr) {
        ShowResearchPanel(running - 1, ResearchSeconds(RESEARCH));
    } else {
        ResetResearchPanel();
    }
    // The rows have to exist before row 0 can be selected. ShowDetails is then called directly and
    // copes with an empty list by clearing its labels.
    FillTechnologyList();
    if (Ctl2D::CCtlReportList* const list = ResearchList();
        list != nullptr && list->GetItemCount() > 0) {
        list->SelectItem(0);
    }
    ShowDetails(0);
}

// --- the list ----------------------------------------------------------------------------------

const CTechnologyRow* CResearchRoomDlg::GroupTechnology(int32_t group) const {
    // The one way from a group to its technology. Callers may pass any number, such as the -1 of
    // an empty selection, and get null for it.
    if (g_pVevivStarCompany == nullptr || group < 0 || group >= ResearchGroupCount()) {
        return nullptr;
    }
    return research::TechnologyAt(m_technologies, g_pVevivStarCompany->GetTechNextIndex(group));
}

void CResearchRoomDlg::FillTechnologyList() {
    Ctl2D::CCtlReportList* const list = ResearchList();
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    const int32_t groups = ResearchGroupCount();
    for (int32_t i = 0; i < groups; ++i) {
        // The empty item goes in first, because FillRow ignores a row the list does not have yet.
        // The scroll range is worked out once, after the last row.
        list->AddItem("");
        FillRow(i);
    }
    list->UpdateScrollRange();
}

// Redraws one row from the current state and can be called again at any time. A row outside the
// list is ignored, so callers need not check theirs.
void CResearchRoomDlg::FillRow(int32_t row) {
    Ctl2D::CCtlReportList* const list = ResearchList();
    if (list == nullptr || row < 0 || row >= list->GetItemCount()) {
        return;
    }
    const CTechnologyRow* const technology = GroupTechnology(row);
    if (technology == nullptr) {
        // A group whose technology the table lacks shows and offers nothing.
        list->SetItemText(row, 1, "");
        list->SetItemText(row, 2, "");
        list->EnableItem(row, false);
        return;
    }
    const bool complete = ResearchGroupComplete(row);
    if (research::IsComingSoonRow(row)) {
        list->SetItemText(row, 1, (technology->name + Gbk("（敬请期待）")).c_str(), 0,
                          research::COLOUR_GREY);
        list->EnableItem(row, false);
    } else {
        // Running is tested before complete, so a group that is both shows as running. With
        // research at 3, this is row 2.
        const bool  running = ResearchRunning() == row + 1;
        const char* suffix  = running ? "（研发中）" : complete ? "（完成）" : "";
        // Only a group that can still be started gets the open colour. The grey ones here stay
        // enabled, so their details can be read.
        list->SetItemText(row, 1, (technology->name + Gbk(suffix)).c_str(), 0,
                          !complete && !running ? research::COLOUR_OPEN : research::COLOUR_GREY);
        list->EnableItem(row, true);
    }
    list->SetItemText(row, 2, research::RequirementText(technology->roomLevel).c_str());
}

// Fills the details for a row and decides whether research is offered. A row without a technology
// clears the texts and hides the button.
void CResearchRoomDlg::ShowDetails(int32_t row) {
    const CTechnologyRow* const technology = GroupTechnology(row);
    if (technology == nullptr || g_pVevivStarCompany == nullptr) {
        SetUILabelText("Description", "");
        SetUILabelText("Money", "");
        SetUILabelText("Time", "");
        ShowUIControl("ResearchAndDevelopment", false);
        ShowUIControl("RDTip", false);
        return;
    }
    const bool complete = ResearchGroupComplete(row);
    // A complete group has no next text, so its present text is shown instead.
    SetUILabelText("Description", complete ? g_pVevivStarCompany->GetTechText(row)
                                           : g_pVevivStarCompany->GetTechNextText(row));
    SetUILabelText("Money", Gbk("＄") + std::to_string(technology->cost) + Gbk("（M币）"));
    // A negative time is raised to 0 before the cast, as -1 would turn into 4294967295 seconds.
    SetUILabelText("Time",
                   FormatCountdown(static_cast<uint32_t>(std::max(technology->seconds, 0))));
    const CStarCompanyInfo* const company = ResearchCompany();
    // Research is offered only while nothing else is running, whichever row is shown.
    const bool offered = company != nullptr && company->research == 0 && !complete;
    ShowUIControl("ResearchAndDevelopment", offered);
    ShowUIControl("RDTip", offered);
    if (!offered) {
        return;
    }
    // The company is non-null here, since offered requires it. With the room at 3 and a technology
    // that needs 4, the button is visible but disabled and the tip gives the level needed.
    const bool allowed = company->researchLevel >= technology->roomLevel;
    EnableUIControl("ResearchAndDevelopment", allowed);
    EnableUIControl("RDTip", !allowed);
    if (!allowed) {
        SetUIControlTip("RDTip",
                        ResearchText("需要研发室到达Lv", technology->roomLevel, "，才可升级！"));
    }
}

// --- the research ------------------------------------------------------------------------------

void CResearchRoomDlg::ResetResearchPanel() {
    // The state with no research running: no picture, no name, no time, and nothing to speed up or
    // cancel.
    SetResearchIcon("empty.an");
    SetUILabelText("TechnologyName", "");
    SetUILabelText("RemainingTime", "");
    EnableUIControl("SpeedUp", false);
    EnableUIControl("Cancel", false);
}

// The group counts from 0 here, so group 2 shows "Technology2.an". A missing technology leaves
// only the name empty.
void CResearchRoomDlg::ShowResearchPanel(int32_t group, uint32_t seconds) {
    const CTechnologyRow* const technology = GroupTechnology(group);
    SetResearchIcon("Technology" + std::to_string(group) + ".an");
    SetUILabelText("TechnologyName", technology != nullptr ? technology->name : std::string());
    SetUILabelText("RemainingTime", FormatCountdown(seconds));
    EnableUIControl("SpeedUp", true);
    EnableUIControl("Cancel", true);
}

void CResearchRoomDlg::OnResearch() {
    const Ctl2D::CCtlReportList* const list    = ResearchList();
    const CStarCompanyInfo* const      company = ResearchCompany();
    if (list == nullptr || company == nullptr) {
        return;
    }
    // Without a selection GroupTechnology answers null, and the test below stops the request.
    const int32_t               row        = list->GetCurSel();
    const CTechnologyRow* const technology = GroupTechnology(row);
    if (technology == nullptr || research::IsComingSoonRow(row)) {
        MRV_LOG_WARNING("research of row %d has no technology; nothing asked", row);
        return;
    }
    // The request counts groups from 1, so row 2 is sent as group 3. Group and level are copied
    // into the answer, so picking another row while the box is open does not change what is sent.
    const int32_t group = row + 1;
    const int32_t level = TechnologyLevelOfName(technology->name);
    m_ownBox            = AskAgencyQuestion(
                   *this, ResearchText("需要花费", technology->cost, "M币进行研发，是否研发？"),
                   [this, group, level] {
            CMsg msg(MSG_AGENCY_RESEARCH);
            msg.WriteData(&group, 4).WriteData(&level, 4);
            SendAndWaitGuarded(&msg, 1);
            if (g_pCountdownMgr != nullptr) {
                // Marks the moment of the request. OnResearchAck asks how many seconds have passed
                // since then when it sets the timer.
                g_pCountdownMgr->SyncGroup(RESEARCH);
            }
        });
}

void CResearchRoomDlg::OnResearchAck(CMsg* msg) {
    CResearchStartReply reply;
    if (!ReadResearchStarted(*msg, reply)) {
        return;
    }
    // A failure changes nothing in the record or the panel.
    if (reply.result != 0) {
        if (const char* const text = ResearchStartFailure(reply.result)) {
            m_ownBox = ShowAgencyNotice(Gbk(text));
        }
        return;
    }
    // Subtracting 1 from INT32_MIN would overflow, which is undefined, so that value becomes -1
    // directly. Group 3 gives 2, and group 0 also gives -1, which GroupTechnology rejects.
    const int32_t               k = reply.group > INT32_MIN ? reply.group - 1 : -1;  // -1: none
    const CTechnologyRow* const technology = GroupTechnology(k);
    CStarCompanyInfo* const     company    = ResearchCompany();
    if (technology == nullptr || company == nullptr) {
        MRV_LOG_WARNING("a research of group %d started outside the %d groups; not shown",
                        reply.group, ResearchGroupCount());
        return;
    }
    // Set before the redraw below: FillRow and ShowDetails read it to mark the row as running and
    // to withdraw the offer.
    company->research = reply.group;
    if (CPlayerInfo* const local = LocalPlayerRecord()) {
        // The reply carries the balance itself, not the price, so it replaces the old amount.
        local->mMoney = reply.money;
    }
    int32_t seconds = std::max(technology->seconds, 0);
    if (g_pCountdownMgr != nullptr) {
        // The table's full time is adjusted by the seconds since the request, and timer and panel
        // then start from the same number.
        seconds = academy::BookedSeconds(seconds, g_pCountdownMgr->GetSecondsSinceSync(RESEARCH));
        g_pCountdownMgr->SyncAndSetDefaultTimer(RESEARCH, seconds);
    }
    ShowResearchPanel(k, static_cast<uint32_t>(seconds));
    FillRow(k);
    if (const Ctl2D::CCtlReportList* const list = ResearchList()) {
        ShowDetails(list->GetCurSel());
    }
}

void CResearchRoomDlg::OnCancel() {
    if (ResearchCompany() == nullptr) {
        return;
    }
    m_ownBox = AskAgencyQuestion(*this, Gbk("是否取消该物品的研发？"), [this] {
        // The research may have finished while the question was open, and then there is nothing
        // left to cancel.
        if (ResearchSeconds(RESEARCH) == 0) {
            return;
        }
        CMsg msg(MSG_AGENCY_RESEARCH_CANCEL);
        SendAndWait(&msg, 1);
    });
}

void CResearchRoomDlg::OnCancelAck(CMsg* msg) {
    uint32_t result = 0;
    MsgReadDword(*msg, result);
    if (msg->IsBad() || result != 0) {
        return;
    }
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->RemoveDefaultTimer(RESEARCH);
    }
    ResetResearchPanel();
    CStarCompanyInfo* const company = ResearchCompany();
    if (company == nullptr) {
        return;
    }
    // The row has to be taken before the number is cleared, and the redraw has to follow the
    // clearing, or the row would still read as running. Research 3 gives row 2; with none it is
    // -1, which FillRow ignores.
    const int32_t row = company->research - 1;
    company->research = 0;
    FillRow(row);
    if (const Ctl2D::CCtlReportList* const list = ResearchList();
        list != nullptr && list->GetCurSel() == row) {
        ShowDetails(row);
    }
}

void CResearchRoomDlg::OnResearchNotice(CMsg* msg) {
    uint32_t group = 0;
    MsgReadDword(*msg, group);
    if (msg->IsBad()) {
        return;
    }
    // The notice counts groups from 0, unlike the start reply, so nothing is subtracted. A number
    // beyond the list is ignored by FillRow.
    const auto row = static_cast<int32_t>(group);
    ResetResearchPanel();
    FillRow(row);
    if (const Ctl2D::CCtlReportList* const list = ResearchList();
        list != nullptr && list->GetCurSel() == row) {
        ShowDetails(row);
    }
}

// --- the speed-up ------------------------------------------------------------------------------

void CResearchRoomDlg::OnOpenSpeedUp(SpeedUpMode mode) {
    // The panel exists only once the layout has loaded. The mode is stored before opening, because
    // Update and OnSpeedUpChosen use it to tell which timer is meant.
    if (m_panel == nullptr) {
        return;
    }
    m_mode = mode;
    m_panel->Open();
}

// Choices count from 1 in the message, so the first row sends 1. The timer is tested again here:
// if it ran out while the panel was open, nothing is sent.
void CResearchRoomDlg::OnSpeedUpChosen(int32_t row) {
    const int32_t choice = row + 1;
    if (m_mode == SpeedUpMode::Upgrade && ResearchSeconds(UPGRADES) != 0) {
        CMsg msg(MSG_AGENCY_UPGRADE_SPEEDUP);
        msg.WriteData(&FACILITY, 4).WriteData(&choice, 4);
        SendAndWaitGuarded(&msg, 1);
    } else if (m_mode == SpeedUpMode::Research && ResearchSeconds(RESEARCH) != 0) {
        CMsg msg(MSG_AGENCY_RESEARCH_SPEEDUP);
        msg.WriteData(&choice, 4);
        SendAndWaitGuarded(&msg, 1);
    }
}

// --- every frame -------------------------------------------------------------------------------

void CResearchRoomDlg::Update() {
    // Rewrites the visible countdowns from the timers each time it runs. It only displays them:
    // reaching 0 changes no state here.
    if (g_pCountdownMgr == nullptr) {
        return;
    }
    if (ResearchRunning() != 0) {
        SetUILabelText("RemainingTime", FormatCountdown(ResearchSeconds(RESEARCH)));
    }
    const Ctl2D::CCtlEventSink* const timer = FindUIControl("UpgradeTimer");
    if (timer != nullptr && timer->IsShownFlag() && g_pCountdownMgr->HasGroup(UPGRADES)) {
        SetUILabelText("UpgradeTimer", FormatCountdown(ResearchSeconds(UPGRADES)));
    }
    // The panel shows the time of whatever it was opened for, picked by m_mode.
    if (m_panel != nullptr && m_panel->IsShown() && m_mode != SpeedUpMode::None) {
        const uint32_t seconds =
            ResearchSeconds(m_mode == SpeedUpMode::Upgrade ? UPGRADES : RESEARCH);
        m_panel->UpdateSpeedUpPanel(&seconds);
    }
}

// --- the room's upgrade ------------------------------------------------------------------------

void CResearchRoomDlg::RefreshUpgradeTip() {
    // Chooses between the upgrade button and the tip that says why it is disabled, so exactly one
    // of them is enabled. The level is also the index of the row for the next upgrade: at level 2
    // the company level of m_rooms[2] counts.
    const CStarCompanyInfo* const company = ResearchCompany();
    const int32_t                 r       = company != nullptr ? company->researchLevel : 0;
    bool                          enable  = false;
    if (company == nullptr) {
        enable = false;
    } else if (r >= static_cast<int32_t>(m_rooms.size())) {
        SetUIControlTip("UpgradeTip", Gbk("已经达到最高等级！"));
    } else if (r < 0) {
        MRV_LOG_WARNING("the research room's level %d is outside its table", r);
    } else if (company->level < m_rooms[static_cast<size_t>(r)].companyLevel) {
        SetUIControlTip("UpgradeTip",
                        ResearchText("当经济公司达到Lv",
                                     m_rooms[static_cast<size_t>(r)].companyLevel, "时方可升级！"));
    } else {
        enable = true;
    }
    EnableUIControl("Upgrade", enable);
    EnableUIControl("UpgradeTip", !enable);
}

void CResearchRoomDlg::OnUpgrade() {
    // The shared function gets m_ownBox, so a box it opens there can be closed by this dialog's
    // destructor.
    OnFacilityUpgrade(*this, RESEARCH_FACILITY, m_rooms, m_ownBox);
}

void CResearchRoomDlg::OnUpgradeAck(CMsg* msg) {
    OnFacilityUpgradeAck(*msg, RESEARCH_FACILITY, m_rooms, m_ownBox);
}

void CResearchRoomDlg::OnUpgradeSpeedUpAck(CMsg* msg) {
    uint32_t values[3] = {};
    if (!ReadAgencyReply(*msg, values, "the research room speed-up reply")) {
        return;
    }
    // True means the upgrade is finished, and only then is the level raised.
    if (TakeUpgradeSpeedUp(values, UPGRADES, m_ownBox)) {
        CompleteUpgrade();
    }
}

// Ends an upgrade on this side: the timer goes, the level rises by one, and the display follows
// last because it reads the new level.
void CResearchRoomDlg::CompleteUpgrade() {
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->RemoveDefaultTimer(UPGRADES);
    }
    if (CStarCompanyInfo* const company = ResearchCompany()) {
        ++company->researchLevel;
    }
    OnFacilityLevelChanged();
}

void CResearchRoomDlg::OnFacilityNotice(CMsg* msg) {
    uint32_t kind = 0;
    MsgReadDword(*msg, kind);
    // The notice names a facility, and those for other facilities are ignored. Here the level is
    // only read again, whereas CompleteUpgrade raises it itself.
    if (msg->IsBad() || static_cast<int32_t>(kind) != FACILITY) {
        return;
    }
    OnFacilityLevelChanged();
}

void CResearchRoomDlg::OnFacilityLevelChanged() {
    const CStarCompanyInfo* const company = ResearchCompany();
    SetUILabelText("Level", std::to_string(company != nullptr ? company->researchLevel : 0));
    RefreshUpgradeTip();
    // No upgrade is running any more, so the button takes the place of the timer controls.
    // RefreshUpgradeTip has already decided whether it is enabled.
    ShowUIControl("Upgrade", true);
    ShowUpgradeTimerControls(false);
    // A higher room may now allow the shown technology.
    if (const Ctl2D::CCtlReportList* const list = ResearchList()) {
        ShowDetails(list->GetCurSel());
    }
}
