#pragma once

// The star academy: idle stars study in the normal or the efficient classroom for whole hours
// and gain experience as the countdown runs, studies are stopped one by one or all at once, and
// the academy is upgraded on a countdown that M coins can shorten. The company record and the
// technology numbers are read whenever they are used, never kept.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"
#include "dialog/agency/AgencyDialogs.h"
#include "gamedata/agency/AgencyWorkTables.h"

class CSpeedUpPanel;
struct CVevivStarInfo;

// The academy's numbers, without the screen; products in 64 bits.
namespace academy {
constexpr int32_t NORMAL_HOURS_MAX    = 10;
constexpr int32_t EFFICIENT_HOURS_MAX = 24;

// Experience a star of study rate `rate` gains in `hours`; m is 10 normal, 15 efficient.
int64_t StudyExp(int32_t hours, int32_t m, int32_t studyBonus, int32_t rate);
// Experience gained after `elapsed` seconds of study.
int64_t GainedExp(int32_t rate, int32_t m, int32_t studyBonus, int64_t elapsed);
// Percent of the way from levelExp to nextExp: at most 100, 99 at the top level, 100 when the
// thresholds leave no way to go.
int32_t Progress(int64_t exp, int64_t levelExp, int64_t nextExp, bool topLevel);
// Seconds of a countdown booked `elapsed` seconds after its request: half the wait taken off
// once it passes 2 seconds, never below 0.
int32_t BookedSeconds(int64_t full, uint32_t elapsed);
// The upgrade time after the technology's reduction.
int64_t UpgradeSeconds(int32_t seconds, int32_t timeBonus);
}  // namespace academy

// A stopped study: the star and its experience now.
struct CStudyStopEntry {
    std::string name;  // GBK, at most 19 bytes on whole characters
    int32_t     exp = 0;
};
struct CStudyStopReply {
    int32_t                      result = 0;
    std::vector<CStudyStopEntry> entries;
};
// 63040 (one entry) and 63042 (a count, then the entries), read whole.
bool ReadStudyStopped(CMsg& msg, CStudyStopReply& out);
bool ReadStudyStoppedAll(CMsg& msg, CStudyStopReply& out);

class CAcademyDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\AcademyDlg\\AcademyDlg.xml";
    static constexpr int32_t     FACILITY = 1;
    static constexpr int32_t     UPGRADES = 1;  // the academy upgrade's countdown group
    static constexpr int32_t     STUDIES  = 4;

    CAcademyDlg();
    ~CAcademyDlg() override;

    void Update() override;

    const std::vector<CAcademyLevelRow>& GetTable() const { return m_table; }
    int32_t                              GetHours() const { return m_hours; }
    const std::vector<std::string>&      GetClassStars() const { return m_classStars; }
    // For tests: the table without the pack.
    void SetTable(std::vector<CAcademyLevelRow> table) { m_table = std::move(table); }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;
    void SendToServer(const CMsg& msg, int flag, int arg) override;

private:
    void FillStarList();
    void RefreshUpgradeTip();
    void OnSelectAll();
    void OnRowClick();
    void OnPaging(bool next);
    void OnOpenClassroom(int32_t kind);
    void ShowClassroomRows();
    void OnHours(int32_t step);
    void OnStudy();
    void OnStop(int32_t visible);
    void OnStopAll();
    void OnUpgrade();
    void OnUpgradeSpeedUp();
    void OnSpeedUpChosen(int32_t row);
    void CompleteUpgrade();
    void ApplyStopped(const CStudyStopReply& reply);

    void OnUpgradeAck(CMsg* msg);
    void OnUpgradeSpeedUpAck(CMsg* msg);
    void OnStudyAck(CMsg* msg);
    void OnStoppedAck(CMsg* msg);
    void OnStoppedAllAck(CMsg* msg);
    void OnFacilityNotice(CMsg* msg);
    void OnStarsChanged(CMsg*) { FillStarList(); }

    std::vector<CAcademyLevelRow>  m_table;
    std::unique_ptr<CSpeedUpPanel> m_panel;
    CStarListPager                 m_pager;
    std::vector<std::string>       m_classStars;  // the classroom's rows, in order
    std::weak_ptr<CDialogBase*>    m_ownBox;
    int32_t                        m_classroom = 0;  // 0 normal, 1 efficient
    int32_t                        m_hours     = 1;
    int32_t                        m_stopRow   = 0;
};
