#pragma once

// The wishes made to one angel, seven a page: the dark angel's when the chosen angel and the
// list side are both set (non-zero), the light angel's otherwise.

#include "dialog/angel/WishPages.h"

class CWishListDlg : public CWishPagesDlg {
public:
    static constexpr int32_t PAGE_SIZE = 7;

    CWishListDlg();

    uint8_t GetSide() const { return m_side; }  // 1 dark, 0 light

protected:
    void    WriteRequest(CMsg& msg, int32_t page, bool first) const override;
    bool    ReadTotal(CMsg& msg, int32_t& total) const override;
    int32_t ShownColumns() const override { return 2; }
    void    OnCreated() override;

private:
    uint8_t m_side = 0;
};
