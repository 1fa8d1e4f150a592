/*
 * Holds the fixed exchange table and, when the list object is constructed, copies its rows into a
 * men's and a women's list. The copies keep the table's order, and their name pointers still lead
 * to the same string literals, so names stay valid even after the list object is gone.
 */
#include "gamedata/activity/ExchangeAwardList.h"

#include <iterator>

namespace {

// {row number, name, item code, days, count, star price, heart price, gender}
constexpr ExchangeAwardRow EXCHANGE_TABLE[] = {
    {1, "刺猬头", 2101, 7, -1, 3, 0, 1},          {6, "清爽短发", 1101, 7, -1, 3, 0, 0},
    {11, "皮夹克", 2201, 7, -1, 5, 2, 1},         {16, "轻盈连衣裙", 1201, 7, -1, 5, 2, 0},
    {21, "小喇叭", 100895, -1, 5, 1, 0, 2},       {26, "牛仔裤", 2301, 7, -1, 4, 0, 1},
    {31, "白色运动鞋", 1301, 7, -1, 4, 0, 0},     {36, "发光外套", 15100, 30, -1, 20, 10, 1},
    {41, "羽毛翅膀", 17380, 30, -1, 20, 10, 0},   {4, "经验药丸", 100002, -1, 3, 2, 0, 2},
    {9, "刺猬短发", 1434, 15, -1, 6, 3, 1},       {14, "波波头", 1178, 15, -1, 6, 3, 0},
    {19, "旧夹克", 1133, 30, -1, 8, 4, 1},        {24, "星光连衣裙", 1285, 90, -1, 80, 40, 0},
    {29, "友谊交互卡", 101182, 30, -1, 0, 2, 2},  {34, "牛仔长裤", 1311, 15, -1, 6, 0, 1},
    {39, "百褶长裤", 1292, 15, -1, 6, 0, 0},      {2, "黑色跑鞋", 1438, 7, -1, 2, 2, 1},
    {7, "白色手套", 828, 7, -1, 2, 2, 0},         {12, "雪仗交互卡", 101255, 30, -1, 0, 2, 2},
    {17, "清爽短发(男)", 1125, 30, -1, 10, 5, 1}, {22, "运动鞋", 358, 30, -1, 10, 5, 0},
    {27, "星光外套", 1242, 90, -1, 80, 40, 1},    {32, "长直发", 1408, 30, -1, 8, 4, 0},
    {37, "旋转之爱", 100892, -1, 10, 1, 1, 2},    {42, "休闲长裤", 1258, 7, -1, 3, 1, 1},
    {5, "粉色上衣", 1277, 7, -1, 3, 1, 0},        {10, "帆布鞋", 1437, 30, -1, 7, 3, 1},
    {15, "彩色跑鞋", 1411, 30, -1, 7, 3, 0},      {20, "背上之爱", 100893, -1, 10, 1, 1, 2},
    {25, "赛车背心", 1247, 15, -1, 9, 0, 1},      {30, "女仆发型", 4596, 15, -1, 9, 0, 0},
    {35, "赛车夹克", 1239, 30, -1, 12, 6, 1},     {40, "小礼帽", 1297, 30, -1, 12, 6, 0},
    {3, "耳光之爱", 100894, -1, 10, 1, 1, 2},     {8, "紫色短发", 4532, 7, -1, 4, 2, 1},
    {13, "水蓝上衣", 1253, 7, -1, 4, 2, 0},       {18, "轻便跑鞋", 147, 15, -1, 5, 5, 1},
    {23, "紫色长裤", 1255, 15, -1, 5, 5, 0},      {28, "双倍经验卡", 100876, -1, 1, 3, 0, 2},
    {33, "爱的信笺", 100956, 7, -1, 0, 0, 2},     {38, "加油手环", 100928, 7, -1, 2, 1, 2},
};
// Guards the row count only; that the numbers are unique and match what the server expects has to
// be kept by hand.
static_assert(std::size(EXCHANGE_TABLE) == 42);

}  // namespace

std::span<const ExchangeAwardRow> ExchangeAwardTable() {
    // The span views static storage, so callers may hold it without owning anything.
    return EXCHANGE_TABLE;
}

CExchangeAwardList::CExchangeAwardList() {
    g_pExchangeAwardList = this;
    for (const ExchangeAwardRow& row : EXCHANGE_TABLE) {
        if (row.gender == EXCHANGE_MALE) {
            m_male.push_back(row);
        } else if (row.gender == EXCHANGE_FEMALE) {
            m_female.push_back(row);
        } else if (row.gender == EXCHANGE_BOTH) {
            // A row for both is copied into each list: number 21 shows up in both, number 1 only
            // in the men's and number 6 only in the women's.
            m_female.push_back(row);
            m_male.push_back(row);
        }
    }
}

CExchangeAwardList::~CExchangeAwardList() {
    // Clears the global only if it still points here, so destroying an older list does not unhook
    // a newer one.
    if (g_pExchangeAwardList == this) {
        g_pExchangeAwardList = nullptr;
    }
}
