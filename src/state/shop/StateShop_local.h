#pragma once

// Shared by the shop's topic files: the category buttons, the main tabs and the dialog layer's
// helpers over the screen's named controls (which do nothing for a missing control).

#include <cstdint>
#include <string>

#include "2DControl/CtlButton.h"
#include "dialog/LayerControls.h"
#include "state/hall/StateCommunityHall_local.h"

namespace shop {

// The screen's named controls.
using layerctl::Check;
using layerctl::Is;
using layerctl::IsChecked;

struct CategoryButton {
    const char* name;
    uint32_t    code;
};

// In the order the category click compares them: the first match wins.
inline constexpr CategoryButton CATEGORY_BUTTONS[] = {
    {"yiyuan", 11000},      {"hot", 12000},       {"discount", 13000},    {"package", 14000},
    {"merry", 15000},       {"suit", 10000},      {"upper", 2000},        {"under", 3000},
    {"shoe", 5000},         {"hand", 4000},       {"glasses", 7000},      {"mask", 8000},
    {"hair", 1000},         {"expr", 6000},       {"starface", 9000},     {"lingdang", 17000},
    {"wing", 18000},        {"tail", 19000},      {"pate", 81000},        {"shoulder", 82000},
    {"waist", 83000},       {"knee", 84000},      {"ring", 85000},        {"ram", 86000},
    {"uparm", 87000},       {"funcprop", 21000},  {"pill", 22000},        {"effectplayer", 24000},
    {"actioncard", 25000},  {"RecentSet", 31000}, {"RecentCloth", 32000}, {"RecentHead", 33000},
    {"RecentOther", 34000}, {"Petavt", 41000},    {"Petclo", 43000},      {"Pethead", 42000},
    {"Petpro", 44000},      {"Petface", 45000},
};

// The two pages of the cosmetology panel.
inline constexpr const char* COSMETOLOGY_FIRST[]  = {"hair", "expr", "lingdang", "wing",
                                                     "tail", "pate", "shoulder"};
inline constexpr const char* COSMETOLOGY_SECOND[] = {"waist", "knee", "ring", "ram", "uparm"};

inline constexpr const char* PANELS[] = {"Exclusive", "Clothing", "Cosmetology", "Property",
                                         "Recent",    "Shoppet",  "Elaboratewin"};

struct MainTab {
    const char* panel;  // null: none
    const char* first;  // the first category button
};
inline constexpr MainTab MAIN_TABS[] = {
    {"Exclusive", "hot"},       {"Clothing", "upper"},     {"Cosmetology", "hair"},
    {"Property", "funcprop"},   {"Recent", "RecentCloth"}, {"Shoppet", "Petavt"},
    {"Elaboratewin", "Shop_6"}, {nullptr, "Shop_7"},       {nullptr, "Shop_8"},
};

inline constexpr const char* LIST_MODE_BUTTONS[] = {"G", "M", "P", "jj"};

// The list mode of a currency button: 0 G, 255 M, 1020 P, 1530 gold leaves; -1 for none.
inline int32_t ListModeOfButton(const std::string& name) {
    if (name == "G") {
        return 0;
    }
    if (name == "M") {
        return 255;
    }
    if (name == "P") {
        return 1020;
    }
    return name == "jj" ? 1530 : -1;
}

// The header's balances (Gmine, Mmine, Pmine, Jmine, Hmine); below nothing shows nothing.
void ShowMoney(const char* name, int32_t value);

}  // namespace shop
