#pragma once

// The shared-house information dialog: a base page with the two residents' names, the house
// level, bonus, address and date and both residents as figures; a plant page with the six pots'
// plants, the chosen plant's texts and growth, and harvest badges. It asks for the house (2080)
// and both residents' records (2037). Inside the shared house it also offers to dissolve the
// house or to restore one whose dissolution is pending; the owner reads which after it closed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/house/HouseInfo.h"
#include "gamedata/house/HouseRoomData.h"

class CPlayerInfo;

class CCohabitHouseInfoDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "CohabitDlg\\CohabitHouseInfoDlg\\MyCohabitHouseInfo.xml";
    static constexpr const char* PICTURES = "CohabitDlg\\CohabitHouseInfoDlg\\";
    static constexpr uint8_t     NO_POT   = 255;
    static constexpr int32_t     BADGES   = 12;

    // The local player's house.
    CCohabitHouseInfoDlg();
    // The named player's house (GBK; cut to a nickname's 16 bytes).
    explicit CCohabitHouseInfoDlg(std::string masterName);
    ~CCohabitHouseInfoDlg() override;

    const std::string& GetMasterName() const { return m_masterName; }

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void OnOpened() override;
    void OnTransition() override;

    // What the owner reads after the dialog closed.
    bool IsDissolveRequested() const { return m_dissolveRequested != 0; }
    bool IsRestoreRequested() const { return m_restoreRequested != 0; }

    const CHouseInfo&                       GetHouse() const { return m_house; }
    const std::array<HousePot, HOUSE_POTS>& GetPots() const { return m_pots; }
    uint8_t                                 GetCurrentPot() const { return m_currentPot; }
    int32_t                                 GetHarvests() const { return m_harvests; }
    int32_t                                 GetRecordsReceived() const { return m_received; }
    // The growth a plant kind needs to ripen in this house; 0 for a kind without a row.
    int32_t GrowthNeeded(uint8_t kind) const;
    // How many harvest badges a total earns (0-12).
    static int32_t BadgesFor(int32_t harvests);
    // The pot plant's mesh by kind and stage 1-3; null for a kind or stage without one.
    static const char* PlantMeshName(uint8_t kind, uint8_t stage);

    // Controls, named after what they answer.
    void OnBaseInfoClick();
    void OnPlantInfoClick();
    void OnPrevPlant();
    void OnNextPlant();
    void OnDisbandClick();
    void OnRestoreClick();

private:
    friend class CCohabitHouseInfoDlgTestAccess;

    void Init(std::string masterName);
    // A pot the plant page can show: a kind with a text row and a mesh for its stage.
    static bool           IsShowable(const HousePot& pot);
    void                  OnHouseInfoAck(CMsg& msg);
    void                  OnPlayerInfoAck(CMsg& msg);
    void                  ShowBaseInfo();
    void                  ShowPlant();
    void                  LoadPlantModel(size_t pot);
    void                  StepPlant(int32_t step);
    void                  BuildFigures();

    std::string                                 m_masterName;  // GBK: whose shared house it shows
    CHouseInfo                                  m_house;
    std::array<HousePot, HOUSE_POTS>            m_pots{};
    std::array<std::unique_ptr<CPlayerInfo>, 2> m_residents;
    uint8_t                                     m_received          = 0;
    uint8_t                                     m_dissolveRequested = 0;
    uint8_t                                     m_restoreRequested  = 0;
    uint8_t                                     m_currentPot        = NO_POT;
    int32_t                                     m_potRate           = 100;
    int32_t                                     m_harvests          = 0;
    std::array<std::vector<std::string>, HOUSE_POTS> m_complaints;  // per pot, not shown here
    bool                                             m_basePage   = true;
    bool                                             m_askedFirst = false;
};
