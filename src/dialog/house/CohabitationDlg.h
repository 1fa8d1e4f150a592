#pragma once

// The shared house's decoration shop: four wallpapers or house effects of the
// "CohabitHouseSet.dat" tables with their prices and a preview, and the purchase of the chosen
// one (13052, spending money, so through the security password) after a question.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "gamedata/house/CohabitHouseSet.h"
#include "net/Msg.h"

class CCohabitationDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "CohabitHouseSetDlg\\Cohabitation.xml";
    static constexpr const char* PICTURES      = "CohabitHouseSetDlg\\";
    static constexpr int32_t     STYLES        = 4;
    static constexpr int32_t     WALLPAPERS    = 12;
    static constexpr int32_t     TAB_WALLPAPER = 1;
    static constexpr int32_t     TAB_EFFECT    = 2;

    CCohabitationDlg();
    ~CCohabitationDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    int32_t GetTab() const { return m_tab; }
    int32_t GetStyleIndex() const { return m_style; }
    // The entry the tab and style index name; null past the end of a shorter table.
    const CHouseSetEntry* ChosenEntry() const;

    // Controls, named after what they answer.
    void OnTabClick(int32_t tab);
    void OnStyleClick(int32_t style);
    void OnBuyClick();
    void OnBuyConfirm(int32_t answer);

private:
    friend class CCohabitationDlgTestAccess;

    const HouseSetTable&  TabTable() const;
    void                  FillStyles();
    void                  OnStyleSetAck(CMsg& msg);

    int32_t                     m_tab   = TAB_WALLPAPER;
    int32_t                     m_style = 0;
    std::weak_ptr<CDialogBase*> m_ownBox;  // the question this dialog asked
};
