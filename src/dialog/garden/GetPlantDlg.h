#pragma once

// What a harvest brought: a fruit picture (codes 1-4), or the product item turning in its
// view, and the congratulation; the four flower fruits say it in the shared box instead. Its
// one button collects the product (13082); the owner replaces it with the reward dialog when
// the reply comes, as it cannot close itself.

#include <cstdint>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"

class CGetPlantDlg : public CDialogBase {
public:
    // The product item code (a fruit number 1-4 for a shared harvest, 0 none), the plant byte
    // and the shared flag, the last two sent back as they came.
    CGetPlantDlg(int32_t code, uint8_t plantType, uint8_t co);
    ~CGetPlantDlg() override;

    void Create() override;
    void OnCollectClick();

    // The congratulation of a product (GBK): empty for a code the table lacks. `boxed` says
    // whether it goes to the shared box rather than the label.
    static std::string HarvestText(int32_t code, bool* boxed);

    const int32_t m_code;  // the reward item, or the fruit number of a co-harvest; 0 none
    const uint8_t m_plantType, m_co;

private:
    std::weak_ptr<CDialogBase*> m_notice;  // the flower fruits' congratulation
};
