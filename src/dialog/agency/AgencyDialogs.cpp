/*
 * Holds what the agency dialogs share: questions and notices in the common message box, the course
 * of a facility upgrade, star state names and colours, and paging of a star list. An upgrade runs
 * from OnFacilityUpgrade through a question to a request, then from OnFacilityUpgradeAck to
 * BookFacilityUpgrade, which pays and starts the countdown. Dialogs keep a weak handle to the box
 * they opened, so they can later close their own and no other. Controls are found by name, so
 * layouts using these helpers must use the same names.
 */
#include "dialog/agency/AgencyDialogs.h"

#include <algorithm>
#include <array>

#include "2DControl/CtlListCtrl.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/NetDialogBase.h"
#include "dialog/agency/AcademyDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/AgencyWorkTables.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Delegate.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

struct AgencyStarState {
    const char* name;  // UTF-8
    uint32_t    colour;
};

// Indexed by the star's state number, so the order of the entries is fixed.
constexpr std::array<AgencyStarState, 4> AGENCY_STAR_STATES = {{
    {"空闲", 0xff0096ff},
    {"学习", 0xff8eff67},
    {"录制", 0xffff5a00},
    {"show", 0xffff69fa},
}};

// Null means the code has no text, and the caller then shows no notice.
const char* FacilityUpgradeFailure(int32_t result) {
    switch (result) {
        case 1:
            return "星币不足！";
        case 2:
            return "经纪公司等级不够！";
        case 3:
            return "升级尚未完成，请稍后";
        default:
            return nullptr;
    }
}

CStarCompanyInfo* FacilityCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// The table's row for the company's level of the facility; null outside the table.
template <class Row>
const Row* FacilityRow(const CStarCompanyInfo& company, const CAgencyFacility& facility,
                       const std::vector<Row>& table) {
    // The row at the current level describes the step to the next one, so a company at the highest
    // level gets null.
    const int32_t level = company.*facility.level;
    return level >= 0 && static_cast<size_t>(level) < table.size()
               ? &table[static_cast<size_t>(level)]
               : nullptr;
}

// Opens the one shared message box and returns a weak handle to it, which expires with the box
// instead of keeping it alive. Without a UI the handle is empty.
std::weak_ptr<CDialogBase*> AgencyBox(int32_t kind, const std::string& gbk) {
    if (CDialogBase::UI() == nullptr) {
        return {};
    }
    CDialogBase::UI()->OpenMessageBox(kind, 0, 0, 0);
    CDialogBase::UI()->SetMessageString(gbk);
    CNoticeDlg* const box = CDialogBase::UI()->GetMessageBox();
    return box != nullptr ? box->GetLife() : std::weak_ptr<CDialogBase*>();
}

}  // namespace

void OnDialogCloseClicked(CDialogBase& dialog) {
    dialog.Close();
}

// The click handler holds the dialog by reference, so the dialog must outlive the control's use.
// Returns null when the layout has no such control.
Ctl2D::CCtlEventSink* BindDialogClose(CDialogBase& dialog, const char* name) {
    Ctl2D::CCtlEventSink* const close = FindUIControl(name);
    if (close != nullptr) {
        close->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [&dialog](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnDialogCloseClicked(dialog); }));
        dialog.SetCancelControl(close);
    }
    return close;
}

void SetAgencyDialogEffects(CDialogBase& dialog) {
    dialog.SetEffectFlags(true, true, true);
}

void ShowUpgradeTimerControls(bool show) {
    for (const char* const name : {"Timer", "UpgradeTimer", "UpgradeSpeedUp"}) {
        ShowUIControl(name, show);
    }
}

// Reads the result and, only if it is 0, the remaining values. A refusal also returns true and
// leaves the rest as the caller set them, so callers must test values[0] themselves.
bool ReadAgencyReply(CMsg& msg, std::span<uint32_t> values, const char* what) {
    if (values.empty()) {
        return true;
    }
    MsgReadDword(msg, values[0]);
    for (size_t i = 1; i < values.size() && values[0] == 0; ++i) {
        MsgReadDword(msg, values[i]);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s (%u) is short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

std::weak_ptr<CDialogBase*> AskAgencyQuestion(const CDialogBase& dialog, const std::string& gbk,
                                              std::function<void()> onYes) {
    // Kind 6 is the box with a Yes answer, kind 1 in ShowAgencyNotice the plain notice.
    std::weak_ptr<CDialogBase*> box = AgencyBox(6, gbk);
    const auto                  own = box.lock();
    if (own == nullptr || *own == nullptr) {
        return box;
    }
    // The cast holds because AgencyBox takes the handle from the message box, which is a
    // CNoticeDlg.
    static_cast<CNoticeDlg*>(*own)->m_onAnswer.Add(
        NewDelegateFn<int32_t>([life = dialog.GetLife(), onYes = std::move(onYes)](int32_t answer) {
            // The life check lets onYes use the asking dialog freely: if that dialog has gone
            // before the answer, nothing runs.
            if (answer == NOTICE_YES && life.lock() != nullptr) {
                onYes();
            }
        }));
    return box;
}

std::weak_ptr<CDialogBase*> ShowAgencyNotice(const std::string& gbk) {
    return AgencyBox(1, gbk);
}

void CloseOwnAgencyBox(const std::weak_ptr<CDialogBase*>& box) {
    const auto own = box.lock();
    // The box is shared, so another dialog may have taken it over since; comparing it with our own
    // keeps that one open.
    if (own != nullptr && CDialogBase::UI() != nullptr &&
        CDialogBase::UI()->GetMessageBox() == *own) {
        CDialogBase::UI()->CloseMessageBox();
    }
}

// Holding the dialog by reference works because AskAgencyQuestion checks its life before calling.
std::weak_ptr<CDialogBase*> AskFacilityUpgrade(CNetDialogBase& dialog, const std::string& gbk,
                                               int32_t facility, int32_t countdownGroup) {
    return AskAgencyQuestion(dialog, gbk, [&dialog, facility, countdownGroup] {
        CMsg msg(MSG_AGENCY_UPGRADE);
        msg.WriteData(&facility, 4);
        dialog.SendAndWait(&msg, 1);
        if (g_pCountdownMgr != nullptr) {
            // Starts the clock that BookFacilityUpgrade reads when the reply comes.
            g_pCountdownMgr->SyncGroup(countdownGroup);
        }
    });
}

void BookFacilityUpgrade(CStarCompanyInfo& company, uint32_t price, int32_t countdownGroup,
                         int64_t fullSeconds) {
    company.starCoins -= static_cast<int32_t>(price);
    if (g_pCountdownMgr != nullptr) {
        // Read before the timer is set, since setting it also syncs the group and would lose the
        // waiting time. A 600-second upgrade answered after 8 seconds is booked as 596.
        const uint32_t elapsed = g_pCountdownMgr->GetSecondsSinceSync(countdownGroup);
        g_pCountdownMgr->SyncAndSetDefaultTimer(countdownGroup,
                                                academy::BookedSeconds(fullSeconds, elapsed));
    }
    ShowUIControl("Upgrade", false);
    ShowUpgradeTimerControls(true);
}

// Asks with the cost of the current level's row; nothing is paid until the server has agreed. At
// the highest level there is no row, and the call ends with a log line.
template <class Row>
void OnFacilityUpgrade(CNetDialogBase& dialog, const CAgencyFacility& facility,
                       const std::vector<Row>& table, std::weak_ptr<CDialogBase*>& box) {
    const CStarCompanyInfo* const company = FacilityCompany();
    if (company == nullptr) {
        return;
    }
    const Row* const row = FacilityRow(*company, facility, table);
    if (row == nullptr) {
        MRV_LOG_WARNING("%s's level %d has no upgrade row; nothing asked", facility.name,
                        company->*facility.level);
        return;
    }
    box = AskFacilityUpgrade(
        dialog, Gbk("需要花费") + std::to_string(row->cost) + Gbk(facility.question),
        facility.kind, facility.countdownGroup);
}

template <class Row>
void OnFacilityUpgradeAck(CMsg& msg, const CAgencyFacility& facility,
                          const std::vector<Row>& table, std::weak_ptr<CDialogBase*>& box) {
    uint32_t          values[2] = {};
    // Built as a named string because ReadAgencyReply takes a plain pointer to it.
    const std::string what      = std::string(facility.name) + " upgrade reply";
    if (!ReadAgencyReply(msg, values, what.c_str())) {
        return;
    }
    if (values[0] != 0) {
        if (const char* const text = FacilityUpgradeFailure(static_cast<int32_t>(values[0]))) {
            box = ShowAgencyNotice(Gbk(text));
        }
        return;
    }
    CStarCompanyInfo* const company = FacilityCompany();
    // The level has not risen yet, so this is the same row whose cost was asked about.
    const Row* const        row = company != nullptr ? FacilityRow(*company, facility, table) : nullptr;
    if (row == nullptr) {
        MRV_LOG_WARNING("%s upgrade has no row for its level; not counted down", facility.name);
        return;
    }
    // The price comes from the reply, the duration from the table, shortened by the technology
    // value. g_pVevivStarCompany cannot be null here, as the company came from it.
    BookFacilityUpgrade(*company, values[1], facility.countdownGroup,
                        academy::UpgradeSeconds(row->seconds,
                                                g_pVevivStarCompany->GetTechEffectValue(3, 0)));
}

// The template bodies are in a source file, so each row type needs its instantiations here;
// another facility's table would fail to link without them.
template void OnFacilityUpgrade(CNetDialogBase&, const CAgencyFacility&,
                                const std::vector<CAcademyLevelRow>&, std::weak_ptr<CDialogBase*>&);
template void OnFacilityUpgrade(CNetDialogBase&, const CAgencyFacility&,
                                const std::vector<CResearchRoomRow>&, std::weak_ptr<CDialogBase*>&);
template void OnFacilityUpgradeAck(CMsg&, const CAgencyFacility&,
                                   const std::vector<CAcademyLevelRow>&,
                                   std::weak_ptr<CDialogBase*>&);
template void OnFacilityUpgradeAck(CMsg&, const CAgencyFacility&,
                                   const std::vector<CResearchRoomRow>&,
                                   std::weak_ptr<CDialogBase*>&);

// Returns true when the upgrade is over and the caller should complete it.
bool TakeUpgradeSpeedUp(const uint32_t (&values)[3], int32_t countdownGroup,
                        std::weak_ptr<CDialogBase*>& box) {
    switch (values[0]) {
        case 0:
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->mMoney = static_cast<int32_t>(values[1]);
            }
            // The third value is the time still left; anything above 0 restarts the countdown with
            // it, and 0 means finished.
            if (values[2] != 0 && g_pCountdownMgr != nullptr) {
                g_pCountdownMgr->SyncAndSetDefaultTimer(countdownGroup,
                                                        static_cast<int32_t>(values[2]));
                return false;
            }
            return true;
        case 1:
            box = ShowAgencyNotice(Gbk("升级已完成"));
            // An upgrade that had already ended is completed in the same way as one just bought
            // out.
            return true;
        case 2:
            box = ShowAgencyNotice(Gbk("M币不足！"));
            return false;
        default:
            return false;
    }
}

const std::string& StarStateName(int32_t state) {
    // Static because the function returns a reference, which must stay valid after the call.
    static const std::string none;
    if (state < 0 || state >= static_cast<int32_t>(AGENCY_STAR_STATES.size())) {
        return none;
    }
    return Gbk(AGENCY_STAR_STATES[static_cast<size_t>(state)].name);
}

uint32_t StarStateColour(int32_t state) {
    if (state < 0 || state >= static_cast<int32_t>(AGENCY_STAR_STATES.size())) {
        return 0xffffffff;
    }
    return AGENCY_STAR_STATES[static_cast<size_t>(state)].colour;
}

// --- paging ------------------------------------------------------------------------------------

int32_t CStarListPager::RowsPerPage() const {
    // At least 1 even for a list without visible rows, since GetPage divides by it and paging
    // moves by it.
    return m_list != nullptr ? std::max(1, m_list->GetVisibleRows()) : 1;
}

int32_t CStarListPager::GetPage() const {
    // Pages count from 1: with 10 rows to a page, a first row of 20 is page 3.
    return m_first / RowsPerPage() + 1;
}

int32_t CStarListPager::RowAt(int32_t visibleRow) const {
    return m_list != nullptr ? m_list->GetFirstVisible() + visibleRow : -1;
}

void CStarListPager::SetUp(Ctl2D::CCtlListCtrl* list, int32_t starCount) {
    m_list  = list;
    m_first = 0;
    EnableUIControl("Previous", false);
    EnableUIControl("Next", starCount > RowsPerPage());
    SetUILabelText("Page", "1");
}

void CStarListPager::Previous() {
    if (m_list == nullptr) {
        return;
    }
    // Stops at the first row when less than a full page lies above.
    m_first = std::max(0, m_first - RowsPerPage());
    m_list->ScrollTo(m_first);
    EnableUIControl("Previous", m_first != 0);
    EnableUIControl("Next", true);
    SetUILabelText("Page", std::to_string(GetPage()));
}

void CStarListPager::Next() {
    if (m_list == nullptr) {
        return;
    }
    const int32_t rows = RowsPerPage();
    // With 25 stars and 10 rows the first row goes 0, 10, 20; from 20 a further step is refused
    // because 30 is past the end.
    if (m_first + rows >= m_list->GetItemCount()) {
        return;  // no page past the last row
    }
    m_first += rows;
    m_list->ScrollTo(m_first);
    // Remains enabled only if rows are left beyond this page: at row 10 of 25 there are 15, more
    // than 10, and at row 20 just 5.
    EnableUIControl("Next", m_list->GetItemCount() - m_first > rows);
    EnableUIControl("Previous", true);
    SetUILabelText("Page", std::to_string(GetPage()));
}
