#pragma once

// The activity dialog: two activity tabs, each with its prizes shown one at a time, a choice of
// three items for the prize, and the letter items the player collects to spell the activity's
// words. Its requests name the tab, the prize and the choice (2094); the item list (7018) gives
// the letters.

#include <array>
#include <cstdint>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/MyItemList.h"

class CMsg;
namespace Ctl2D {
class CCtl3StateButton;
}

class CActDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "ActDlg\\ActDlg.xml";
    static constexpr int32_t     FIRST_LETTER  = 300000;  // 300000 A .. 300025 Z
    static constexpr size_t      LETTERS       = 26;
    static constexpr size_t      CHOICES       = 3;

    ~CActDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnConfirmChange();
    void OnAwardSP();
    void OnItemListAck(CMsg& msg);  // 7018
    void SelectTab(int32_t tab);    // "act1" 0, "act2" 1
    void StepPrize(int32_t step);   // "prev" -1, "next" +1

    // The choice of "AwardSP": the first selected of the three, else 0.
    static int32_t AwardChoice(bool first, bool second, bool third);

    int32_t GetTab() const { return m_tab; }
    int32_t GetPrizeIndex() const { return m_prizeIndex; }
    const std::vector<CMyItem>&           GetLetters() const { return m_letters; }
    const std::array<int32_t, LETTERS>&   GetLetterCounts() const { return m_letterCounts; }
    void SetPrizeKind(int32_t kind) { m_prizeKind = kind; }

private:
    int32_t                                      m_tab        = 0;
    int32_t                                      m_prizeIndex = 0;
    int32_t                                      m_prizeKind  = 0;
    std::array<Ctl2D::CCtl3StateButton*, CHOICES> m_choices{};
    std::vector<CMyItem>                         m_letters;
    std::array<int32_t, LETTERS>                 m_letterCounts{};
};
