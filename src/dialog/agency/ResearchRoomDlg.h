#pragma once

// The research room: one technology group a row, researched one at a time for M coins on a
// countdown that M coins can shorten or that the player can cancel, and the room itself upgraded
// on a countdown of its own. The company record, the groups' progress and the technology numbers
// are read whenever they are used, never kept: the state replaces them while the dialog is open.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"
#include "gamedata/agency/AgencyWorkTables.h"

class CSpeedUpPanel;

// The research room's numbers and texts, without the screen.
namespace research {
constexpr uint32_t COLOUR_OPEN = 0xff7d4e1d;  // a group with a next technology, not in progress
constexpr uint32_t COLOUR_GREY = 0xffc0c0c0;

// "需要%s%d级研发室" in GBK: one blank before a level below 10, none from 10 on.
std::string RequirementText(int32_t roomLevel);
// Rows the room shows greyed as still to come, whatever their group's state.
bool IsComingSoonRow(int32_t row);
// The technology at a global index of TechnologyInfo.txt; null (logged) outside the table.
const CTechnologyRow* TechnologyAt(const std::vector<CTechnologyRow>& table, int32_t index);
}  // namespace research

// 63032: a research started, read whole.
struct CResearchStartReply {
    int32_t result = 0;
    int32_t group  = 0;  // 1-based
    int32_t money  = 0;  // the player's M coins now
};
bool ReadResearchStarted(CMsg& msg, CResearchStartReply& out);

class CResearchRoomDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\ResearchRoomDlg\\ResearchRoomDlg.xml";
    static constexpr const char* PICTURES = "VevivStarDialog\\ResearchRoomDlg\\";
    static constexpr int32_t     FACILITY = 2;
    static constexpr int32_t     UPGRADES = 2;  // the room upgrade's countdown group
    static constexpr int32_t     RESEARCH = 6;

    CResearchRoomDlg();
    ~CResearchRoomDlg() override;

    void Update() override;

    // For tests: the tables without the pack.
    void SetTables(std::vector<CResearchRoomRow> rooms, std::vector<CTechnologyRow> technologies) {
        m_rooms        = std::move(rooms);
        m_technologies = std::move(technologies);
    }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;
    void SendToServer(const CMsg& msg, int flag, int arg) override;

private:
    enum class SpeedUpMode { None, Upgrade, Research };

    // N(i): the group's next technology, or the one it holds when complete; null outside.
    const CTechnologyRow* GroupTechnology(int32_t group) const;
    void                  FillTechnologyList();
    void                  FillRow(int32_t row);
    void                  ShowDetails(int32_t row);
    void                  ResetResearchPanel();
    void                  ShowResearchPanel(int32_t group, uint32_t seconds);
    void                  RefreshUpgradeTip();
    void                  OnResearch();
    void                  OnCancel();
    void                  OnUpgrade();
    void                  OnOpenSpeedUp(SpeedUpMode mode);
    void                  OnSpeedUpChosen(int32_t row);
    void                  CompleteUpgrade();
    void                  OnFacilityLevelChanged();

    void OnUpgradeAck(CMsg* msg);
    void OnUpgradeSpeedUpAck(CMsg* msg);
    void OnResearchAck(CMsg* msg);
    void OnResearchSpeedUpAck(CMsg*) {}  // the state applies it; the wait ends here
    void OnCancelAck(CMsg* msg);
    void OnFacilityNotice(CMsg* msg);
    void OnResearchNotice(CMsg* msg);

    std::vector<CResearchRoomRow>  m_rooms;
    std::vector<CTechnologyRow>    m_technologies;
    std::unique_ptr<CSpeedUpPanel> m_panel;
    std::weak_ptr<CDialogBase*>    m_ownBox;
    SpeedUpMode                    m_mode = SpeedUpMode::None;
};
