#pragma once

// The star agency's production dialog: idle stars are set to make records, films or magazines
// for half an hour to four hours, running productions count down row by row, and a production
// can be hurried with M coins through the speed-up panel. The company record, the technology
// numbers and the company level rows are read whenever they are used, never kept: the server
// replaces the company record while the dialog is open.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog/NetDialogBase.h"
#include "dialog/agency/AgencyDialogs.h"
#include "gamedata/agency/VevivStarTables.h"

class CSpeedUpPanel;
struct CVevivStarInfo;

// The production numbers, without the screen. Products are taken in 64 bits.
namespace manufacture {
// Goods made in (row + 1) half hours.
int64_t Output(int32_t timeRow, int32_t outputBase, int32_t outputBonus);
// Star coins the job costs, with the technology's discount in percent.
int64_t Cost(int32_t discount, float value, int64_t output);
int64_t Profit(int64_t output, float value);
int64_t ShelfCapacity(int32_t stockCap, int32_t shelfBonus);
// Goods made so far; a production of 0 minutes has made them all.
int64_t MadeSoFar(uint32_t remaining, int32_t minutes, int32_t quantity);
// Star coins one sale of goods of this value earns.
int32_t SaleIncome(float value);
}  // namespace manufacture

// 63052, read whole.
struct CProduceReply {
    int32_t result = 0;
    int32_t starId = 0, kind = 0, quantity = 0, cost = 0, minutes = 0, seconds = 0;
};
bool ReadProduceReply(CMsg& msg, CProduceReply& out);

class CManufactureDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT    = "VevivStarDialog\\ManufactureDlg\\ManufactureDlg.xml";
    static constexpr const char* PICTURES  = "VevivStarDialog\\ManufactureDlg\\";
    static constexpr int32_t     TIME_ROWS = 8;
    static constexpr int32_t     GROUP     = 5;  // the productions' countdowns

    // The state's company level rows and whether its shelf list lacks rows.
    CManufactureDlg(const std::vector<CCompanyLevelRow>& companyRows,
                    std::function<bool()>                stockRowsMissing);
    ~CManufactureDlg() override;

    void Update() override;

    int32_t GetChosenRow() const { return m_chosenRow; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetSpeedUpStar() const { return m_speedUpStar; }

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;
    // Through the game connection, as the guarded form goes.
    void SendToServer(const CMsg& msg, int flag, int arg) override;

private:
    void            FillStarList();
    void            UpdateRow(int32_t visible, const CVevivStarInfo* star);
    CVevivStarInfo* StarAtVisibleRow(int32_t visible) const;

    void OnProductButton(int32_t kind, int32_t visible);
    void OnSpeedUpButton(int32_t visible);
    void RefreshSetting(int32_t timeRow);
    void CloseSetting();
    void OnSettingEnter();
    void SendProduce();
    void OnSpeedUpChosen(int32_t row);

    void OnProduceAck(CMsg* msg);
    void OnSpeedUpAck(CMsg*) {}
    void OnStarsChanged(CMsg*) { FillStarList(); }

    const std::vector<CCompanyLevelRow>& m_companyRows;
    std::function<bool()>                m_stockRowsMissing;
    std::unique_ptr<CSpeedUpPanel>       m_panel;
    CStarListPager                       m_pager;
    std::vector<int32_t>                 m_barKinds;  // the picture each row's bar shows
    std::weak_ptr<CDialogBase*>          m_ownBox;
    int32_t                              m_chosenRow   = 0;
    int32_t                              m_kind        = 1;
    int32_t                              m_speedUpStar = 0;
    int64_t                              m_output      = 0;  // as ProduceOutput shows it
};
