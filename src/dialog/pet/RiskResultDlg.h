#pragma once

// The result of the partner pet's outing: what it brought back, up to five items (a coin bag
// among them), shown as item pictures with one OK button.

#include <array>
#include <cstdint>

#include "dialog/DialogBase.h"

class CRiskResultDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "PetInfoDlg\\RiskResultDlg.xml";
    static constexpr size_t      SLOTS  = 5;

    // The loot count (-1 none) and the five codes, 0 an empty slot.
    CRiskResultDlg(int32_t count, const std::array<int32_t, SLOTS>& codes);
    ~CRiskResultDlg() override;

    void Create() override;

    int32_t                             GetCount() const { return m_count; }
    const std::array<int32_t, SLOTS>&   GetCodes() const { return m_codes; }

private:
    int32_t                    m_count = -1;
    std::array<int32_t, SLOTS> m_codes{};
};
