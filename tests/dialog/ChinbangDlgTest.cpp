// The growth-wings dialog's tables: levels, prices, looks and task texts.

#include "dialog/wings/ChinbangDlg.h"

#include <gtest/gtest.h>

namespace {

TEST(ChinbangTables, LevelsPricesAndLooks) {
    EXPECT_EQ(CChinbangDlg::GrowthNeeded(3), 1165);
    EXPECT_EQ(CChinbangDlg::BarValue(600, 1165), 51);
    EXPECT_EQ(CChinbangDlg::BarValue(1165, 1165), 99);
    EXPECT_EQ(CChinbangDlg::BarValue(5000, 1165), 99);
    EXPECT_EQ(CChinbangDlg::BarValue(10, CChinbangDlg::GrowthNeeded(0)),
              0);  // no need, no division
    EXPECT_EQ(CChinbangDlg::GrowthNeeded(6), 0);
    EXPECT_EQ(CChinbangDlg::CompletePrice(2), 600);
    EXPECT_EQ(CChinbangDlg::CompletePrice(5), 0);
    EXPECT_EQ(CChinbangDlg::Look(7288, 5), 7263);
    EXPECT_EQ(CChinbangDlg::Look(7288, 0), 7288);
    EXPECT_EQ(CChinbangDlg::Look(1234, 3), 1234);
    EXPECT_STREQ(CChinbangDlg::TaskText(4, 1, 10), "顺利完成1局情侣模式");
    EXPECT_STREQ(CChinbangDlg::TaskText(6, 1, 0), "");
    EXPECT_STREQ(CChinbangDlg::TaskText(2, 5, 0), "");
}

}  // namespace
