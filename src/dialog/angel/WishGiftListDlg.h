#pragma once

// The wish gifts, ten a page, three columns.

#include "dialog/angel/WishPages.h"

class CWishGiftListDlg : public CWishPagesDlg {
public:
    static constexpr int32_t PAGE_SIZE = 10;

    CWishGiftListDlg();

protected:
    void    WriteRequest(CMsg& msg, int32_t page, bool first) const override;
    bool    ReadTotal(CMsg& msg, int32_t& total) const override;
    int32_t ShownColumns() const override { return 3; }
};
