#pragma once

// The wish pool, the centre of the angel system: both angels' levels and devotion and the
// bouquet count; the player picks an angel and enters its dialog, or goes to the gift showcase
// or a wish list, each through a request code its owner acts on (2 the angel, 3 the showcase,
// 4 the wish list, 5 the wish gift list). Opening it resets the chosen angel and the list side.

#include <cstdint>

#include "dialog/DialogBase.h"
#include "dialog/angel/AngelDlg.h"

class CWishDlg : public CDialogBase {
public:
    CWishDlg();
    ~CWishDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnAngelInfoAck(CMsg& msg);  // 57001
    void OnPick(uint8_t angel);      // a click on poolwcheck (0) or poolbcheck (1)
    void OnEnter(uint8_t angel);     // a double click on either
    void OnPoolOk();
    void OnPoolCancel();

    const AngelInfo& GetInfo() const { return m_info; }
    CAngelPrices&    GetPrices() { return m_prices; }

private:
    void CloseWith(int32_t code);

    AngelInfo    m_info;
    CAngelPrices m_prices;
};
