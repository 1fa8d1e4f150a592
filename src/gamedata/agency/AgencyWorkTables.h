#pragma once

// The tables of the agency's timed work in "Datas.bin": the academy's and the research room's
// levels and the technologies. Each loader reads its file and returns the rows (empty when the
// file is missing); the Parse functions take the text itself. A bad line is skipped and logged.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// "AcademyInfo.txt": row r describes academy level r + 1.
struct CAcademyLevelRow {
    int32_t companyLevel = 0;  // the company level the upgrade to this level needs
    int32_t cost         = 0;  // star coins
    int32_t seconds      = 0;  // upgrade time before the technology's reduction
    int32_t studyCap     = 0;  // the highest star level normal study reaches here
};

// "ResearchRoomInfo.txt": row r describes research room level r + 1.
struct CResearchRoomRow {
    int32_t companyLevel = 0;
    int32_t cost         = 0;
    int32_t seconds      = 0;
};

// "TechnologyInfo.txt": one technology a line, numbered from 0 in file order.
struct CTechnologyRow {
    static constexpr size_t NAME_BYTES = 259;

    std::string name;           // GBK, no blanks; its first number is the technology's level
    int32_t     roomLevel = 0;  // the research room level it needs, 0..255
    int32_t     cost      = 0;  // M coins
    int32_t     seconds   = 0;
};

std::vector<CAcademyLevelRow> ParseAcademyInfo(std::string_view text);
std::vector<CResearchRoomRow> ParseResearchRoomInfo(std::string_view text);
std::vector<CTechnologyRow>   ParseTechnologyInfo(std::string_view text);

std::vector<CAcademyLevelRow> LoadAcademyInfo();       // "AcademyInfo.txt"
std::vector<CResearchRoomRow> LoadResearchRoomInfo();  // "ResearchRoomInfo.txt"
std::vector<CTechnologyRow>   LoadTechnologyInfo();    // "TechnologyInfo.txt"

// The first decimal number in a GBK name, read on whole characters; 0 when there is none.
int32_t TechnologyLevelOfName(std::string_view name);
