#pragma once

// The family's daily check-in: the members who signed in today and those who did not, five to a
// page, today's date, the family's popularity and the share signed in; a successful check-in
// plays the seal. The server decides who may sign in; the dialog shows what it sends.

#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"

class CMsg;

struct CheckInEntry {
    std::string name;        // GBK, at most 19 bytes
    int32_t     level = -1;  // -1 none
    uint32_t    time  = 0;   // the time value of `text`; 0 never signed in
    std::string text;        // "YYYYMMDDhhmmss" as the server sent it, at most 15 bytes
};

class CCheckInDlg : public CDialogBase {
public:
    static constexpr int32_t  ROWS         = 5;
    static constexpr uint32_t SEAL_STAY_MS = 1200;

    CCheckInDlg();
    ~CCheckInDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void OnSignInClick();
    void OnSignedTabClick();
    void OnUnsignedTabClick();
    void OnPageScroll();

    const std::vector<CheckInEntry>& GetSigned() const { return m_signed; }
    const std::vector<CheckInEntry>& GetUnsigned() const { return m_unsigned; }
    const std::vector<CheckInEntry>& GetAll() const { return m_all; }
    int32_t                          GetTab() const { return m_tab; }
    bool                             IsSealPending() const { return m_sealPending != 0; }

private:
    void     OnCheckInList(CMsg& msg);
    void     OnCheckInResult(CMsg& msg);
    void     OnFamilyInfo(CMsg& msg);
    void     SplitLists();
    void     FillRankPage(int32_t tab);
    void     UpdateLabels();
    void     SetLevelCell(int32_t level, int32_t row, int32_t column);
    void     OnSealArrived();
    void     OnSealGone();
    uint32_t Now() const;

    std::vector<CheckInEntry> m_all;
    bool                      m_listWhole = true;  // the last part said no more follow
    std::vector<CheckInEntry> m_signed;
    std::vector<CheckInEntry> m_unsigned;
    uint32_t                  m_today = 0;
    std::string               m_todayText;
    int32_t                   m_tab         = 1;
    uint32_t                  m_sealStart   = 0;
    uint8_t                   m_sealPending = 0;
};
