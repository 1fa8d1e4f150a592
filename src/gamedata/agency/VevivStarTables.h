#pragma once

// The star agency's text tables in "Datas.bin": company levels, star experience, the
// five-column star level table, customer names, technology effect texts and the record card's
// avatar view values. Each loader reads its file and returns the rows (empty when the file is
// missing); the Parse functions take the text itself. A bad line is skipped and logged. The
// agency state keeps the company rows and the technology groups; the others go to the star data.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CVevivStarData;

// One line of "CompanyInfo.txt": row L - 1 describes company level L.
struct CCompanyLevelRow {
    int32_t unused       = 0;
    int32_t stockCap     = 0;  // a star row's stock, before the technology bonus
    int32_t satisfaction = 0;  // satisfaction cap, before the technology bonus
    int32_t output       = 0;  // production output base
    int32_t maxStars     = 0;
    int32_t exp          = 0;  // experience needed to reach this level
};

// Technology groups in file order; technology j of group g is groups[g][j].
using StarTechGroups = std::vector<std::vector<std::string>>;

std::vector<CCompanyLevelRow>                ParseCompanyInfo(std::string_view text);
std::vector<std::pair<int32_t, int32_t>>     ParseStarExpList(std::string_view text);
std::vector<std::array<int32_t, 5>>          ParseStarLevelList(std::string_view text);
std::vector<std::pair<int32_t, std::string>> ParseCustomerNames(std::string_view text);
StarTechGroups                               ParseTechnologyEffects(std::string_view text);

std::vector<CCompanyLevelRow>                LoadCompanyInfo();        // "CompanyInfo.txt"
std::vector<std::pair<int32_t, int32_t>>     LoadStarExpList();        // "MingXingExpLst.txt"
std::vector<std::array<int32_t, 5>>          LoadStarLevelList();      // "DianPuExpLst.txt"
std::vector<std::pair<int32_t, std::string>> LoadCustomerNames();      // "CustomerName.txt"
StarTechGroups                               LoadTechnologyEffects();  // "TechnologyEffect.txt"

// "avtDemo.txt": one line of four decimal numbers separated by blanks, the record card's model
// offset x, y, z and its scale. Nothing (logged) for fewer than four numbers, a field that is not
// wholly a number, or a value that is not finite: a broken file must not lose the framing.
std::optional<std::array<float, 4>> ParseAvatarViewValues(std::string_view text);
// Reads "avtDemo.txt" into the star data; a missing or broken file leaves its values unchanged.
void LoadAvatarViewValues(CVevivStarData& data);

// The company level row for a level, or null outside 1..rows.
const CCompanyLevelRow* FindCompanyLevelRow(const std::vector<CCompanyLevelRow>& rows,
                                            int32_t                              level);

// Fills the star data from the three tables it keeps; the star level table only while empty.
void LoadStarDataTables(CVevivStarData& data);
