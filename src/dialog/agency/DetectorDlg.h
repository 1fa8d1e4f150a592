#pragma once

// The agency's scouts: each report brings four candidates the player can sign; a new report can
// be bought at once for M coins; upgrading the scout office shortens the time between reports,
// on a countdown (group 0) that M coins speed up. The next report's countdown (group 3) lives
// only while the dialog is open: reopening asks the server again.
//
// Unlike the other agency dialogs it answers its own replies with its own switch and sends its
// requests straight out, without waiting.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/agency/VevivStarData.h"

class CSpeedUpPanel;

// One line of "DetectorInfo.txt" ("%d %d %d %d,%d"); row n is the step from scout office level n
// to n + 1: needed company level (low byte), cost in star coins, base upgrade seconds, the
// report interval at level n + 1, a value not used.
using CDetectorRow = std::array<int32_t, 5>;

// A line without all five numbers is skipped and logged.
std::vector<CDetectorRow> ParseDetectorInfo(std::string_view text);

// Whether the scouts may be upgraded, and if not the tip that says why (UTF-8).
struct CScoutUpgradeRule {
    bool        available = false;
    std::string tip;
};
CScoutUpgradeRule ScoutUpgradeRule(int32_t scoutLevel, int32_t companyLevel,
                                   const std::vector<CDetectorRow>& rows);
// The upgrade's countdown: the base shortened by the technology value (percent faster), less
// half the seconds the reply took once they pass 2; never below 0.
uint32_t ScoutUpgradeSeconds(int32_t baseSeconds, int32_t techValue, uint32_t replySeconds);

// A candidate as the scout replies carry it: name (at most 19 bytes), gender, singing, growth 1,
// acting, growth 2, dance, growth 3, worn codes of slots 1, 2, 3 and 5.
bool ReadScoutCandidate(CMsg& msg, CVevivStarInfo& out);

struct CScoutReportReply {  // 63008 and 63012
    int32_t                       result  = 0;
    int32_t                       value   = 0;  // 63008's first value, kept, not used
    uint32_t                      seconds = 0;  // to the next report
    std::array<CVevivStarInfo, 4> candidates;
};
struct CSignStarReply {  // 63010
    int32_t        result = 0;
    CVevivStarInfo star;
};

// Each is read whole; false (logged) when cut short. A non-zero result is read alone, but for
// 63012's 2 which carries the seconds.
bool ReadScoutReport(CMsg& msg, CScoutReportReply& out);     // 63008
bool ReadNewScoutReport(CMsg& msg, CScoutReportReply& out);  // 63012
bool ReadSignStar(CMsg& msg, CSignStarReply& out);           // 63010

class CDetectorDlg : public CDialogBase {
public:
    static constexpr int32_t SLOTS         = 4;
    static constexpr int32_t REPORT_PRICE  = 200;  // M coins for a report at once
    static constexpr int32_t GROUP_UPGRADE = 0;
    static constexpr int32_t GROUP_REPORT  = 3;
    // The agency state's local notice of a finished facility upgrade: i32 facility kind.
    static constexpr uint16_t NOTICE_FACILITY = 63201;

    CDetectorDlg();
    ~CDetectorDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void LoadDetectorInfo();
    void RefreshCandidates();
    void RefreshUpgradeButton();

    const std::vector<CDetectorRow>& GetRows() const { return m_rows; }
    void                  SetRows(std::vector<CDetectorRow> rows) { m_rows = std::move(rows); }
    const CVevivStarInfo* GetCandidate(int32_t slot) const;
    uint32_t              GetReportSeconds() const { return m_reportSeconds; }

private:
    void OnScoutReportAck(CMsg* msg);     // 63008
    void OnSignStarAck(CMsg* msg);        // 63010
    void OnNewReportAck(CMsg* msg);       // 63012
    void OnScoutUpgradeAck(CMsg* msg);    // 63063
    void OnScoutSpeedUpAck(CMsg* msg);    // 63069
    void OnUpgradeDoneNotice(CMsg* msg);  // 63201
    void OnBuyClick(int32_t slot);
    void OnSubmitClick();
    void OnUpdateClick();
    void OnSpeedUpOpen();
    void OnSpeedUpChosen(int32_t row);
    void OnReportDue();
    void FinishUpgrade();
    void ShowUpgrading(bool upgrading);
    void FillCandidates(const std::array<CVevivStarInfo, 4>& candidates);

    std::vector<CDetectorRow>                          m_rows;
    std::map<int32_t, std::unique_ptr<CVevivStarInfo>> m_candidates;
    std::unique_ptr<CSpeedUpPanel>                     m_speedUp;
    std::weak_ptr<CDialogBase*>                        m_box;
    int32_t                                            m_reportValue   = 0;
    uint32_t                                           m_reportSeconds = 0;
};
