#pragma once

// The partner-team dialog of a player in a team: the team's record and the prizes its points
// buy, three at a time. The exchange asks first; its OK exchanges the prize chosen among the
// three shown.

#include <cstdint>

#include "dialog/DialogBase.h"

class CPartnerInfoDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT       = "PartnerDlg\\PartnerInfoDlg.xml";
    static constexpr uint16_t    FIRST_LAST   = 2;  // the last visible prize at the start
    static constexpr int32_t     VISIBLE_CELLS = 3;

    ~CPartnerInfoDlg() override;

    void Create() override;

    // The exchange button: the chosen cell 0..2 becomes the offset from the last visible prize
    // (-1 none), then the question opens.
    void OnExchange(int32_t cell);
    // The question's answer: OK exchanges the chosen prize; anything else, or no prize chosen,
    // or one outside the prize list, sends nothing.
    void OnExchangeAnswer(int32_t answer);
    // The page buttons move the three visible prizes within the list.
    void ShowPrizesEndingAt(uint16_t last);

    uint16_t GetLastVisible() const { return m_lastVisible; }
    int32_t  GetSelectedOffset() const { return m_selectedOffset; }

private:
    uint16_t m_lastVisible    = FIRST_LAST;
    int32_t  m_selectedOffset = -1;
};
