/*
 * Shows a player's stars in a paged list, sends idle ones to study for whole hours, and runs the
 * academy's upgrade. A click sends a request, and the handler of its reply books the outcome into
 * the shared star, company and countdown records, from which Update redraws the remaining time and
 * gained experience. Study and upgrade requests are followed by SyncGroup, so that the reply can
 * allow for the time it took. Stars travel by name between list, classroom and messages and are
 * looked up again at each use. The speed-up panel exists once CreateLayout has loaded the layout.
 */
#include "dialog/agency/AcademyDlg.h"

#include <algorithm>
#include <array>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/SpeedUpPanel.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Order of the list by star state: studying first, then idle, show and recording. A state missing
// here would leave its stars out of the list.
constexpr int32_t ACADEMY_STATE_ORDER[] = {1, 0, 3, 2};
// Counted in bytes, not characters: a Chinese character takes two bytes in GBK.
constexpr size_t  ACADEMY_NAME_BYTES    = 19;

// The member pointer lets the shared upgrade code read this facility's level from the company
// record. The question text is what follows the cost, so it starts with the currency.
constexpr CAgencyFacility ACADEMY_FACILITY = {CAcademyDlg::FACILITY, CAcademyDlg::UPGRADES,
                                              &CStarCompanyInfo::academyLevel, "the academy",
                                              "星币升级明星学院，是否升级？"};

// The nickname is the key under which the player's stars are stored; without a player record it is
// empty.
std::string AcademyOwner() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// Falls back to 0, which changes nothing in the formulas, since they add 100 to the value and
// treat the sum as a percentage.
int32_t AcademyTech(int32_t group, int32_t n) {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->GetTechEffectValue(group, n) : 0;
}

CStarCompanyInfo* AcademyCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// Null both when no control has that name and when it is of another type, so callers need one
// check.
Ctl2D::CCtlReportList* AcademyList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl(name));
}

CVevivStarInfo* AcademyStar(const std::string& name) {
    return g_pVevivStarData != nullptr ? g_pVevivStarData->FindStar(AcademyOwner(), name) : nullptr;
}

// Our own words around a number, in GBK; outside text never becomes a format.
std::string AcademyText(const char* before, int64_t value, const char* after) {
    return Gbk(before) + std::to_string(value) + Gbk(after);
}

// The star level values: exp(v), rate(v) and the hourly costs of the shop level table.
struct AcademyLevel {
    int64_t exp = 0, nextExp = 0;
    int32_t rate = 0, hourNormal = 0, hourEfficient = 0;
    bool    top = false;
};

// Without star data every value stays 0 and top stays false.
AcademyLevel AcademyLevelOf(int32_t v) {
    AcademyLevel level;
    if (g_pVevivStarData == nullptr) {
        return level;
    }
    level.exp     = g_pVevivStarData->GetShopLevelValue2(v);
    level.nextExp = g_pVevivStarData->GetShopLevelValue2(v + 1);
    level.rate    = g_pVevivStarData->GetShopLevelValue3(v);
    // Progress tests this flag before it looks at nextExp, so the value asked for above the last
    // level has no effect.
    level.top     = v >= g_pVevivStarData->GetShopLevelCount();
    std::array<int32_t, 4> row{};
    // Without a row for the level both hourly costs remain 0.
    if (g_pVevivStarData->GetShopLevelRow(v, row)) {
        level.hourNormal    = row[2];
        level.hourEfficient = row[3];
    }
    return level;
}

// Both callers leave the result aside and test the message once after their last read.
bool ReadStopEntry(CMsg& msg, CStudyStopEntry& entry) {
    std::string name;
    msg >> name;
    uint32_t exp = 0;
    MsgReadDword(msg, exp);
    entry.name = GbkTruncate(name, ACADEMY_NAME_BYTES);
    entry.exp  = static_cast<int32_t>(exp);
    return !msg.IsBad();
}

}  // namespace

// --- numbers -----------------------------------------------------------------------------------

namespace academy {

// The rate is experience per hour, m counts tenths and the bonus is a percentage, hence the 1000.
// For 2 hours, m 10, bonus 20 and rate 50: 2 * 10 * 120 * 50 / 1000 = 120. Dividing last means
// rounding down just once.
int64_t StudyExp(int32_t hours, int32_t m, int32_t studyBonus, int32_t rate) {
    return static_cast<int64_t>(hours) * m * (static_cast<int64_t>(studyBonus) + 100) * rate / 1000;
}

// StudyExp by the second: 1000 times 3600 is the divisor. Rate 50, m 10 and bonus 20 give 30 after
// 1800 seconds, half of the 60 for a full hour. A negative elapsed time counts as 0.
int64_t GainedExp(int32_t rate, int32_t m, int32_t studyBonus, int64_t elapsed) {
    return static_cast<int64_t>(rate) * m * (static_cast<int64_t>(studyBonus) + 100) *
           std::max<int64_t>(elapsed, 0) / 3600000;
}

int32_t Progress(int64_t exp, int64_t levelExp, int64_t nextExp, bool topLevel) {
    if (topLevel) {
        return 99;
    }
    // This also keeps the division below from dividing by zero.
    if (nextExp <= levelExp) {
        return 100;  // no way left to go: the level is full
    }
    // With levelExp 100, nextExp 300 and exp 150 this is 50 * 100 / 200 = 25. The clamp covers
    // experience outside the level's own range.
    const int64_t percent = (exp - levelExp) * 100 / (nextExp - levelExp);
    return static_cast<int32_t>(std::clamp<int64_t>(percent, 0, 100));
}

int32_t BookedSeconds(int64_t full, uint32_t elapsed) {
    // Half the round trip stands for the reply's way back. A full time of 3600 with 10 seconds
    // elapsed books 3595; with 2 seconds elapsed it stays 3600.
    const int64_t taken  = elapsed > 2 ? elapsed / 2 : 0;
    // The upper bound makes the cast to 32 bits lossless.
    const int64_t booked = std::clamp<int64_t>(full - taken, 0, 0x7FFFFFFF);
    return static_cast<int32_t>(booked);
}

// The bonus is added speed, not a percentage taken off: 3600 seconds with a bonus of 20 become
// 360000 / 120 = 3000. A divisor of 0 or less leaves the time as it is.
int64_t UpgradeSeconds(int32_t seconds, int32_t timeBonus) {
    const int64_t divisor = static_cast<int64_t>(timeBonus) + 100;
    return divisor > 0 ? static_cast<int64_t>(seconds) * 100 / divisor : seconds;
}

}  // namespace academy

// A refusal is a valid reply too: it returns true with a non-zero result and no entries. The
// caller's reply is replaced only after the whole message has been read.
bool ReadStudyStopped(CMsg& msg, CStudyStopReply& out) {
    CStudyStopReply reply;
    uint32_t        result = 0;
    MsgReadDword(msg, result);
    reply.result = static_cast<int32_t>(result);
    // The entry follows only a result of 0, so reading it after a refusal would make the message
    // look short.
    if (reply.result == 0) {
        CStudyStopEntry entry;
        ReadStopEntry(msg, entry);
        reply.entries.push_back(std::move(entry));
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the stopped study (%u) is short; ignored", msg.GetID());
        return false;
    }
    out = std::move(reply);
    return true;
}

bool ReadStudyStoppedAll(CMsg& msg, CStudyStopReply& out) {
    CStudyStopReply reply;
    uint32_t        value = 0;
    MsgReadDword(msg, value);
    reply.result = static_cast<int32_t>(value);
    if (reply.result == 0) {
        // The count is checked against the bytes left before the loop, so a wrong count cannot
        // drive a long run of reads. Three entries need at least 15 bytes. Viewed as signed, a
        // count above 0x7FFFFFFF is negative and refused.
        MsgReadDword(msg, value);
        const auto count = static_cast<int32_t>(value);
        // An entry is at least a terminating byte and four bytes of experience.
        if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / 5) {
            MRV_LOG_WARNING("the stopped studies (%u) count %d entries in %zu bytes; ignored",
                            msg.GetID(), count, msg.GetRemaining());
            return false;
        }
        for (int32_t i = 0; i < count; ++i) {
            CStudyStopEntry entry;
            ReadStopEntry(msg, entry);
            reply.entries.push_back(std::move(entry));
        }
    }
    // The count check covers only the smallest entries; longer names can still run past the end,
    // and then the whole reply is dropped.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the stopped studies (%u) are short; ignored", msg.GetID());
        return false;
    }
    out = std::move(reply);
    return true;
}

// --- the dialog --------------------------------------------------------------------------------

CAcademyDlg::CAcademyDlg() = default;

// A question or notice opened here should not outlive the dialog; it is closed if it is still the
// one on screen.
CAcademyDlg::~CAcademyDlg() {
    CloseOwnAgencyBox(m_ownBox);
}

void CAcademyDlg::SendToServer(const CMsg& msg, int flag, int) {
    GameSend(msg, flag);
}

void CAcademyDlg::RegisterHandlers() {
    AddHandler(MSG_AGENCY_UPGRADE_RESULT, &CAcademyDlg::OnUpgradeAck);
    AddHandler(MSG_AGENCY_UPGRADE_SPEEDUP_RESULT, &CAcademyDlg::OnUpgradeSpeedUpAck);
    AddHandler(MSG_AGENCY_STUDY_STOPPED, &CAcademyDlg::OnStoppedAck);
    AddHandler(MSG_AGENCY_STUDY_STOPPED_ALL, &CAcademyDlg::OnStoppedAllAck);
    AddHandler(MSG_AGENCY_STUDY_STARTED, &CAcademyDlg::OnStudyAck);
    AddHandler(AGENCY_NOTICE_FACILITY, &CAcademyDlg::OnFacilityNotice);
    AddHandler(AGENCY_NOTICE_STARS, &CAcademyDlg::OnStarsChanged);
    AddWaitControl("WinAcademyDlg");
    AddWaitControl("WinClassroom");
    AddWaitControl("SP");
    SetAgencyDialogEffects(*this);
    // A table put in through SetTable before this point is kept.
    if (m_table.empty()) {
        m_table = LoadAcademyInfo();
    }
}

// When the layout fails to load, nothing is bound and m_panel stays null, which is why its users
// check it.
void CAcademyDlg::CreateLayout() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this);
    BindUIClick("Upgrade", [this] { OnUpgrade(); });
    BindUIClick("UpgradeSpeedUp", [this] { OnUpgradeSpeedUp(); });
    BindUIClick("Previous", [this] { OnPaging(false); });
    BindUIClick("Next", [this] { OnPaging(true); });
    BindUIClick("SelectAll", [this] { OnSelectAll(); });
    BindUIClick("StopAll", [this] { OnStopAll(); });
    BindUIClick("NormalClassroom", [this] { OnOpenClassroom(0); });
    BindUIClick("EfficientClassroom", [this] { OnOpenClassroom(1); });
    BindUIClick("TimeUp", [this] { OnHours(1); });
    BindUIClick("TimeDown", [this] { OnHours(-1); });
    BindUIClick("Study", [this] { OnStudy(); });
    // Reverses what OnOpenClassroom did to the two windows. The chosen names stay until the next
    // successful opening.
    BindUIClick("ClassroomClose", [] {
        ShowUIControl("WinClassroom", false);
        EnableUIControl("WinAcademyDlg", true);
    });
    // One member button belongs to each visible row, and its index is passed to OnStop. They start
    // hidden, and Update shows those beside studying stars.
    if (auto* const stop = dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl("Stop"))) {
        stop->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t i) { OnStop(i); }));
        for (Ctl2D::CCtlButton* const item : stop->GetItems()) {
            item->Show(false);
        }
    }
    Ctl2D::CCtlReportList* const stars = AcademyList("StarList");
    if (stars != nullptr) {
        // The clicked row is ignored: with multiple selection a click may also deselect, so
        // OnRowClick asks for the count.
        stars->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { OnRowClick(); }));
        stars->SetMultiSelection(true);
    }
    m_panel = std::make_unique<CSpeedUpPanel>("SP", "WinAcademyDlg");
    m_panel->CreateSpeedUpPanel();
    m_panel->AddSpeedUpListener(NewDelegate(this, &CAcademyDlg::OnSpeedUpChosen));
    ShowUIControl("WinClassroom", false);
    ShowUIControl("SP", false);
    // The countdown lives in g_pCountdownMgr, not in the dialog, so an upgrade begun before this
    // opening is picked up here. The Upgrade button and the timer controls take turns.
    const bool upgrading =
        g_pCountdownMgr != nullptr && g_pCountdownMgr->GetDefaultTimerSeconds(UPGRADES) != 0;
    ShowUIControl("Upgrade", !upgrading);
    ShowUpgradeTimerControls(upgrading);
    // The star count is passed in because the list is still empty here; FillStarList runs
    // afterwards.
    m_pager.SetUp(stars,
                  g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarCount(AcademyOwner()) : 0);
    RefreshUpgradeTip();
    FillStarList();
    const CStarCompanyInfo* const company = AcademyCompany();
    SetUILabelText("Level", std::to_string(company != nullptr ? company->academyLevel : 0));
    SetUILabelText("Page", "1");
}

// Rebuilds the list from the star records. Column 1 holds the name, which the other methods read
// back to find the star, so it must stay the plain name. Columns 6 and 7 start as dashes, and
// Update fills them for visible rows whose star is studying.
void CAcademyDlg::FillStarList() {
    Ctl2D::CCtlReportList* const list = AcademyList("StarList");
    if (list == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    list->DeleteAllItems();
    list->UpdateScrollRange();
    const std::string owner = AcademyOwner();
    for (const int32_t state : ACADEMY_STATE_ORDER) {
        CVevivStarInfo* star = nullptr;
        while (g_pVevivStarData->NextStarOfState(owner, state, star)) {
            if (star == nullptr) {
                continue;
            }
            const AcademyLevel level = AcademyLevelOf(star->level);
            const int32_t      row   = list->AddItem("");
            list->SetItemText(row, 1, star->name.c_str(), 0,
                              CVevivStarData::GetStarNameColor(*star));
            list->SetItemText(row, 2, ("Lv." + std::to_string(star->level)).c_str());
            list->SetItemText(row, 3, StarStateName(star->state).c_str(), 0,
                              StarStateColour(star->state));
            // Counts only the experience already booked; Update adds what the running study has
            // gained so far.
            list->SetItemText(
                row, 4,
                (std::to_string(academy::Progress(star->exp, level.exp, level.nextExp, level.top)) +
                 "%")
                    .c_str());
            const bool studying = star->state == 1;
            list->SetItemText(row, 5,
                              studying ? AcademyText("", star->studyHours, "小时").c_str() : "---");
            list->SetItemText(row, 6, "---");
            list->SetItemText(row, 7, "---");
        }
    }
    list->UpdateScrollRange();
    EnableUIControl("StopAll", g_pVevivStarData->GetStarCountInState(owner, 1) != 0);
    // The new rows carry no selection, so there is nobody to send to a classroom yet.
    EnableUIControl("NormalClassroom", false);
    EnableUIControl("EfficientClassroom", false);
}

// The level doubles as the index of the next upgrade's row: at level 3, m_table[3] holds the
// company level needed for level 4, and m_table[2] is the row in force. A level equal to the
// table's size is therefore the highest. Must run again whenever the academy's level changes.
void CAcademyDlg::RefreshUpgradeTip() {
    const CStarCompanyInfo* const company = AcademyCompany();
    const int32_t                 a       = company != nullptr ? company->academyLevel : 0;
    bool                          enable  = false;
    if (company == nullptr) {
        enable = false;
    } else if (a >= static_cast<int32_t>(m_table.size())) {
        SetUIControlTip("UpgradeTip", Gbk("已经达到最高等级！"));
    } else if (a < 0) {
        MRV_LOG_WARNING("the academy's level %d is outside its table", a);
    } else if (company->level < m_table[static_cast<size_t>(a)].companyLevel) {
        SetUIControlTip("UpgradeTip",
                        AcademyText("当经济公司达到Lv",
                                    m_table[static_cast<size_t>(a)].companyLevel, "时方可升级！"));
    } else {
        enable = true;
    }
    // Exactly one of the two is enabled, so the reason can be read while the upgrade is barred.
    EnableUIControl("Upgrade", enable);
    EnableUIControl("UpgradeTip", !enable);
    // Level 0 has no row in force, so the tip is left alone. The last row supplies the cap named
    // for efficient study.
    if (a >= 1 && static_cast<size_t>(a) <= m_table.size() && !m_table.empty()) {
        SetUILabelText("Tip", AcademyText("明星接受普通学习可修炼至Lv.",
                                          m_table[static_cast<size_t>(a - 1)].studyCap,
                                          "高效学习可修满至Lv.") +
                                  std::to_string(m_table.back().studyCap));
    }
}

// --- selection and paging ----------------------------------------------------------------------

void CAcademyDlg::OnSelectAll() {
    // Takes the visible rows whatever their state; OnOpenClassroom later drops the stars that are
    // not idle.
    if (Ctl2D::CCtlReportList* const list = AcademyList("StarList")) {
        list->SelectVisibleRows(true);
    }
    EnableUIControl("NormalClassroom", true);
    EnableUIControl("EfficientClassroom", true);
}

void CAcademyDlg::OnRowClick() {
    const Ctl2D::CCtlReportList* const list = AcademyList("StarList");
    const bool                         any  = list != nullptr && list->GetSelCount() > 0;
    EnableUIControl("NormalClassroom", any);
    EnableUIControl("EfficientClassroom", any);
}

void CAcademyDlg::OnPaging(bool next) {
    // Must come before the page turns, because it works on the visible rows: afterwards it would
    // clear the new page and leave the old one selected out of sight.
    if (Ctl2D::CCtlReportList* const list = AcademyList("StarList")) {
        list->SelectVisibleRows(false);
    }
    next ? m_pager.Next() : m_pager.Previous();
    EnableUIControl("NormalClassroom", false);
    EnableUIControl("EfficientClassroom", false);
}

// --- the classroom -----------------------------------------------------------------------------

void CAcademyDlg::OnOpenClassroom(int32_t kind) {
    // Gathers the idle stars among the selected rows and opens the classroom for them; kind is 0
    // for normal, 1 for efficient. The dialog's classroom fields are set only after all checks, so
    // a refusal leaves them as they were.
    const CStarCompanyInfo* const company = AcademyCompany();
    Ctl2D::CCtlReportList* const  list    = AcademyList("StarList");
    if (company == nullptr || list == nullptr) {
        return;
    }
    const int32_t a = company->academyLevel;
    // Level 0 has no study cap, and a level above the table has no row; both end here before the
    // index is used.
    if (a < 1 || static_cast<size_t>(a) > m_table.size()) {
        MRV_LOG_WARNING("the academy's level %d is outside its %zu rows; no classroom", a,
                        m_table.size());
        return;
    }
    const int32_t            cap    = m_table[static_cast<size_t>(a - 1)].studyCap;
    const bool               top    = static_cast<size_t>(a) == m_table.size();
    // The experience at which a star reaches the cap level.
    const int64_t            capExp = AcademyLevelOf(cap).exp;
    std::vector<std::string> chosen;
    // Starting at -1 lets GetNextSel begin with the first selected row.
    int32_t                  row = -1;
    while (list->GetNextSel(&row)) {
        std::string name;
        list->GetCellText(row, 1, &name);
        const CVevivStarInfo* const star = AcademyStar(name);
        // Busy and unknown stars are passed over silently, so a mixed selection goes in with its
        // idle ones.
        if (star == nullptr || star->state != 0) {
            continue;
        }
        // A single star past the cap refuses the whole selection; one exactly at the cap still
        // passes. Below the highest academy level the cap binds just the normal classroom, at the
        // highest it binds both. With level 2 of 5 and a star over the cap, kind 0 is refused and
        // kind 1 accepted.
        if (static_cast<int64_t>(star->exp) > capExp && (top || kind == 0)) {
            m_ownBox = ShowAgencyNotice(
                top ? AcademyText("有明星已经修满学业了，请选择那些未能晋升", cap,
                                  "级的明星进行修炼")
                    : AcademyText("当前学院只有那些没实力晋升", cap, "级的明星才可以学习哦"));
            return;
        }
        chosen.push_back(star->name);
    }
    if (chosen.empty()) {
        m_ownBox = ShowAgencyNotice(Gbk("只有选择了空闲的明星才可以学习哦"));
        return;
    }
    m_classroom  = kind;
    m_classStars = std::move(chosen);
    m_hours      = 1;
    SetUILabelText("Money", std::to_string(company->starCoins));
    ShowClassroomRows();
    // The main window stays disabled while the classroom is open; its close button and OnStudyAck
    // enable it again.
    EnableUIControl("WinAcademyDlg", false);
    ShowUIControl("WinClassroom", true);
}

// Recomputed in full for each change of hours, since gain and cost both depend on them.
void CAcademyDlg::ShowClassroomRows() {
    SetUILabelText("StudyTime", std::to_string(m_hours));
    Ctl2D::CCtlReportList* const list = AcademyList("ClassroomStarList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    // Tenths of the study rate, so the efficient classroom teaches one and a half times as fast.
    const int32_t m = m_classroom != 0 ? 15 : 10;
    for (const std::string& name : m_classStars) {
        const CVevivStarInfo* const star = AcademyStar(name);
        if (star == nullptr) {
            continue;
        }
        const AcademyLevel level   = AcademyLevelOf(star->level);
        // The technology value is a percentage change to the normal price alone: a value of -10 on
        // an hourly cost of 200 gives 90 * 200 / 100 = 180. The efficient price is taken straight
        // from the table.
        const int64_t      perHour = m_classroom != 0 ? level.hourEfficient
                                                      : (static_cast<int64_t>(AcademyTech(7, 1)) + 100) *
                                                       level.hourNormal / 100;
        const int32_t      row     = list->AddItem("");
        list->SetItemText(row, 0, star->name.c_str(), 0, CVevivStarData::GetStarNameColor(*star));
        list->SetItemText(row, 1, ("Lv." + std::to_string(star->level)).c_str());
        list->SetItemText(
            row, 2,
            std::to_string(academy::StudyExp(m_hours, m, AcademyTech(7, 0), level.rate)).c_str());
        list->SetItemText(row, 3, std::to_string(perHour * m_hours).c_str());
    }
    list->UpdateScrollRange();
}

// Keeps the hours between 1 and the classroom's maximum, 10 or 24. A step down needs at least 2,
// so 1 is the floor.
void CAcademyDlg::OnHours(int32_t step) {
    const int32_t most =
        m_classroom != 0 ? academy::EFFICIENT_HOURS_MAX : academy::NORMAL_HOURS_MAX;
    if ((step > 0 && m_hours < most) || (step < 0 && m_hours >= 2)) {
        m_hours += step;
        ShowClassroomRows();
    }
}

// Writes the kind, the hours, the number of stars and then their names, in that order. The dialog
// keeps all of these, because OnStudyAck applies its reply to them.
void CAcademyDlg::OnStudy() {
    CMsg          msg(MSG_AGENCY_STUDY);
    const int32_t count = static_cast<int32_t>(m_classStars.size());
    msg.WriteData(&m_classroom, 4).WriteData(&m_hours, 4).WriteData(&count, 4);
    for (const std::string& name : m_classStars) {
        msg << name;
    }
    SendAndWaitGuarded(&msg, 1);
    if (g_pCountdownMgr != nullptr) {
        // Marks the moment of the request, from which OnStudyAck measures how long the reply took.
        g_pCountdownMgr->SyncGroup(STUDIES);
    }
}

// The reply is a result, followed only on success by the study kind, the star coins spent and the
// new mMoney. The coins are subtracted, whereas mMoney is overwritten.
void CAcademyDlg::OnStudyAck(CMsg* msg) {
    uint32_t values[4] = {};
    for (uint32_t& v : values) {
        MsgReadDword(*msg, v);
        // After a refusal nothing more is read, so the short form does not count as a bad message.
        if (values[0] != 0) {
            break;
        }
    }
    const auto result = static_cast<int32_t>(values[0]);
    if (msg->IsBad()) {
        MRV_LOG_WARNING("the study reply (%u) is short; ignored", msg->GetID());
    } else if (result == 0) {
        if (CStarCompanyInfo* const company = AcademyCompany()) {
            company->starCoins -= static_cast<int32_t>(values[2]);
        }
        if (CPlayerInfo* const local = LocalPlayerRecord()) {
            local->mMoney = static_cast<int32_t>(values[3]);
        }
        // Has to be read before SyncGroup below, which starts the measurement afresh.
        const uint32_t elapsed =
            g_pCountdownMgr != nullptr ? g_pCountdownMgr->GetSecondsSinceSync(STUDIES) : 0;
        if (g_pCountdownMgr != nullptr) {
            g_pCountdownMgr->SyncGroup(STUDIES);
        }
        // For 2 hours and a reply after 6 seconds this is 7200 - 3 = 7197.
        const int32_t seconds = academy::BookedSeconds(int64_t{m_hours} * 3600, elapsed);
        for (const std::string& name : m_classStars) {
            CVevivStarInfo* const star = AcademyStar(name);
            if (star == nullptr) {
                continue;
            }
            star->studyHours = m_hours;
            star->studyKind  = static_cast<int32_t>(values[1]);
            star->jobSeconds = seconds;
            // The pointer needs no check of its own: AcademyStar found a star, which it cannot do
            // without the star data.
            g_pVevivStarData->SetStarState(AcademyOwner(), name, 1);
            if (g_pCountdownMgr != nullptr) {
                // The star's name is the timer's key, under which Update, OnStop and ApplyStopped
                // find it.
                g_pCountdownMgr->SetTimer(STUDIES, name, seconds);
            }
        }
        // Moves the new students to the top, as studying comes first in the order.
        FillStarList();
    } else if (result == 1) {
        m_ownBox = ShowAgencyNotice(Gbk("学习类型不对"));
    } else if (result == 2) {
        // The efficient classroom is paid in M coins, the normal one in star coins.
        m_ownBox = ShowAgencyNotice(Gbk(m_classroom != 0 ? "M币不足！" : "星币不足！"));
    }
    // Reached for every outcome, even a short reply; otherwise the main window would stay
    // disabled.
    ShowUIControl("WinClassroom", false);
    EnableUIControl("WinAcademyDlg", true);
}

// --- every frame -------------------------------------------------------------------------------

void CAcademyDlg::Update() {
    // Works on the visible rows alone, so a row scrolled into view gets its live figures on the
    // next call.
    Ctl2D::CCtlReportList* const list = AcademyList("StarList");
    auto* const stop = dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl("Stop"));
    if (list != nullptr) {
        const int32_t visible = list->GetVisibleRows();
        for (int32_t i = 0; i < visible; ++i) {
            const int32_t         row = list->GetFirstVisible() + i;
            std::string           name;
            const CVevivStarInfo* star = nullptr;
            if (list->GetCellText(row, 1, &name)) {
                star = AcademyStar(name);
            }
            const bool studying = star != nullptr && star->state == 1;
            // The button is indexed by its place on screen, the star by its row in the list.
            // Hiding is needed as well as showing, since scrolling puts other stars beside the
            // same buttons.
            if (stop != nullptr && static_cast<size_t>(i) < stop->GetItems().size()) {
                stop->GetItems()[static_cast<size_t>(i)]->Show(studying);
            }
            if (!studying) {
                continue;
            }
            const uint32_t remaining =
                g_pCountdownMgr != nullptr ? g_pCountdownMgr->GetTimerSeconds(STUDIES, name) : 0;
            list->SetItemText(row, 6, FormatCountdown(remaining).c_str());
            const AcademyLevel level   = AcademyLevelOf(star->level);
            // Two booked hours with 5400 seconds remaining make 7200 - 5400 = 1800 seconds of
            // study. A missing timer counts as a finished study.
            const int64_t      elapsed = int64_t{star->studyHours} * 3600 - remaining;
            const int64_t gained = academy::GainedExp(level.rate, star->studyKind != 0 ? 15 : 10,
                                                      AcademyTech(7, 0), elapsed);
            // The gain is added for display only; star->exp changes when ApplyStopped books the
            // total from a stop reply.
            list->SetItemText(row, 4,
                              (std::to_string(academy::Progress(star->exp + gained, level.exp,
                                                                level.nextExp, level.top)) +
                               "%")
                                  .c_str());
            list->SetItemText(row, 7, std::to_string(gained).c_str());
        }
    }
    if (g_pCountdownMgr == nullptr) {
        return;
    }
    const Ctl2D::CCtlEventSink* const timer = FindUIControl("UpgradeTimer");
    // The label is refreshed only while it is shown and the upgrade group exists.
    if (timer != nullptr && timer->IsShownFlag() && g_pCountdownMgr->HasGroup(UPGRADES)) {
        SetUILabelText("UpgradeTimer",
                       FormatCountdown(g_pCountdownMgr->GetDefaultTimerSeconds(UPGRADES)));
    }
    if (m_panel != nullptr && m_panel->IsShown()) {
        const uint32_t seconds = g_pCountdownMgr->GetDefaultTimerSeconds(UPGRADES);
        m_panel->UpdateSpeedUpPanel(&seconds);
    }
}

// --- stopping ----------------------------------------------------------------------------------

void CAcademyDlg::OnStop(int32_t visible) {
    const Ctl2D::CCtlReportList* const list = AcademyList("StarList");
    if (list == nullptr) {
        return;
    }
    // The button's index becomes a list row at once, before scrolling can change what it points
    // to.
    m_stopRow = list->GetFirstVisible() + visible;
    m_ownBox  = AskAgencyQuestion(
         *this, Gbk("停止学习只能获得当前所花时间修炼得到的经验，是否停止？"), [this] {
            std::string                        name;
            const Ctl2D::CCtlReportList* const stars = AcademyList("StarList");
            // A study whose countdown has run out by the time of the answer needs no stop request.
            if (stars == nullptr || !stars->GetCellText(m_stopRow, 1, &name) ||
                g_pCountdownMgr == nullptr ||
                g_pCountdownMgr->GetTimerSeconds(STUDIES, name) == 0) {
                return;
            }
            CMsg msg(MSG_AGENCY_STUDY_STOP);
            msg << name;
            SendAndWait(&msg, 1);
        });
}

// Names no stars; the reply lists those that stopped, and ApplyStopped handles them as it does a
// single one.
void CAcademyDlg::OnStopAll() {
    m_ownBox = AskAgencyQuestion(*this, Gbk("所有学习中的明星都将停下，是否停止？"), [this] {
        CMsg msg(MSG_AGENCY_STUDY_STOP_ALL);
        SendAndWait(&msg, 1);
    });
}

// Shared by both stop replies. A refusal changes nothing.
void CAcademyDlg::ApplyStopped(const CStudyStopReply& reply) {
    if (reply.result != 0) {
        return;
    }
    for (const CStudyStopEntry& entry : reply.entries) {
        CVevivStarInfo* const star = AcademyStar(entry.name);
        if (star == nullptr) {
            continue;
        }
        // The reply carries the star's total experience, so it replaces the old value; adding it
        // would count the earlier part twice.
        star->exp        = static_cast<uint32_t>(entry.exp);
        star->jobSeconds = 0;
        g_pVevivStarData->SetStarState(AcademyOwner(), entry.name, 0);
        if (g_pCountdownMgr != nullptr) {
            // Done together with the return to idle, so no countdown is left under the name of a
            // star that has stopped.
            g_pCountdownMgr->RemoveTimer(STUDIES, entry.name);
        }
    }
    // Rebuilding moves the stars from the studying group to the idle one.
    FillStarList();
}

void CAcademyDlg::OnStoppedAck(CMsg* msg) {
    CStudyStopReply reply;
    if (ReadStudyStopped(*msg, reply)) {
        ApplyStopped(reply);
    }
}

void CAcademyDlg::OnStoppedAllAck(CMsg* msg) {
    CStudyStopReply reply;
    if (ReadStudyStoppedAll(*msg, reply)) {
        ApplyStopped(reply);
    }
}

// --- the upgrade -------------------------------------------------------------------------------

void CAcademyDlg::OnUpgrade() {
    // Passing m_ownBox lets the shared code record the box it opens, so that the destructor can
    // close it.
    OnFacilityUpgrade(*this, ACADEMY_FACILITY, m_table, m_ownBox);
}

void CAcademyDlg::OnUpgradeAck(CMsg* msg) {
    OnFacilityUpgradeAck(*msg, ACADEMY_FACILITY, m_table, m_ownBox);
}

void CAcademyDlg::OnUpgradeSpeedUp() {
    if (m_panel != nullptr) {
        m_panel->Open();
    }
}

// Rows count from 0 and the message from 1, so the first row is sent as 1. Without a running
// upgrade nothing is sent.
void CAcademyDlg::OnSpeedUpChosen(int32_t row) {
    if (g_pCountdownMgr == nullptr || g_pCountdownMgr->GetDefaultTimerSeconds(UPGRADES) == 0) {
        return;
    }
    const int32_t choice = row + 1;
    CMsg          msg(MSG_AGENCY_UPGRADE_SPEEDUP);
    msg.WriteData(&FACILITY, 4).WriteData(&choice, 4);
    SendAndWaitGuarded(&msg, 1);
}

void CAcademyDlg::OnUpgradeSpeedUpAck(CMsg* msg) {
    uint32_t values[3] = {};
    if (!ReadAgencyReply(*msg, values, "the academy speed-up reply")) {
        return;
    }
    // False covers both a refusal and an upgrade that was merely shortened; its countdown then
    // goes on.
    if (TakeUpgradeSpeedUp(values, UPGRADES, m_ownBox)) {
        CompleteUpgrade();
    }
}

void CAcademyDlg::CompleteUpgrade() {
    if (g_pCountdownMgr != nullptr) {
        // A speed-up can finish the upgrade with time still on the countdown. Left in place, it
        // would make CreateLayout show an upgrade under way.
        g_pCountdownMgr->RemoveDefaultTimer(UPGRADES);
    }
    CStarCompanyInfo* const company = AcademyCompany();
    if (company != nullptr) {
        // Raised before RefreshUpgradeTip, which picks its rows by this level.
        ++company->academyLevel;
        SetUILabelText("Level", std::to_string(company->academyLevel));
    }
    RefreshUpgradeTip();
    ShowUIControl("Upgrade", true);
    ShowUpgradeTimerControls(false);
}

// Other facilities share this notice, so the kind is checked first. Unlike CompleteUpgrade, this
// adds nothing to the level but shows what the company record holds.
void CAcademyDlg::OnFacilityNotice(CMsg* msg) {
    uint32_t kind = 0;
    MsgReadDword(*msg, kind);
    if (msg->IsBad() || static_cast<int32_t>(kind) != FACILITY) {
        return;
    }
    const CStarCompanyInfo* const company = AcademyCompany();
    SetUILabelText("Level", std::to_string(company != nullptr ? company->academyLevel : 0));
    RefreshUpgradeTip();
    ShowUIControl("Upgrade", true);
    ShowUpgradeTimerControls(false);
}
