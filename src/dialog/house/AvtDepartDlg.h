#pragma once

// The item depart dialog: a permanent clothing item chosen in the wardrobe is split into
// materials. Its screen is not built yet: opened, it says so in the log and closes at once, and
// its owner opens the wardrobe again.

#include <cstdint>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/MyItemList.h"

class CAvtDepartDlg : public CDialogBase {
public:
    // The item to split, a copy of the wardrobe's shown list and the item's index in it.
    CAvtDepartDlg(int32_t itemCode, std::vector<CMyItem> items, int32_t selected);

    void Create() override;

    int32_t                     GetItemCode() const { return m_itemCode; }
    int32_t                     GetSelected() const { return m_selected; }
    const std::vector<CMyItem>& GetItems() const { return m_items; }

private:
    int32_t              m_itemCode = 0;
    std::vector<CMyItem> m_items;
    int32_t              m_selected = 0;
};
