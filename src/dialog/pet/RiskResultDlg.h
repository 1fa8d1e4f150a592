#pragma once

// The result of the partner pet's outing: what it brought back, up to five items (a money bag
// among them), shown one at a time with its picture and name; "next" steps through them and
// "ok" closes after the last.

#include <array>
#include <cstdint>

#include "dialog/DialogBase.h"

class CRiskResultDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT      = "lobbydlg\\RiskResultDlg.xml";
    static constexpr size_t      SLOTS       = 5;
    static constexpr int32_t     SOUND_SHOWN = 143;

    // The loot count (-1 none) and the five codes, 0 an empty slot.
    CRiskResultDlg(int32_t count, const std::array<int32_t, SLOTS>& codes);
    ~CRiskResultDlg() override;

    void Create() override;
    void OnNextItem();

    int32_t                           GetCount() const { return m_count; }
    int32_t                           GetIndex() const { return m_index; }
    const std::array<int32_t, SLOTS>& GetCodes() const { return m_codes; }

private:
    void ShowItem(int32_t index);

    int32_t                    m_count = -1;
    int32_t                    m_index = 0;
    std::array<int32_t, SLOTS> m_codes{};
};
