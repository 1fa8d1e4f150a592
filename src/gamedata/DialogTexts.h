#pragma once

// Constant GBK texts that single dialogs and states show: inventory item kinds, medal names,
// partner-team grade exchange rows, activity hub places, star agency hints, angel-badge
// challenge steps and free-play difficulty names.

#include <cstddef>
#include <span>
#include <string>

std::span<const std::string> ItemKindNames();        // 38 rows
const std::string&           ItemKindName(int row);  // empty outside the rows

std::span<const std::string> MedalNames();  // 16 rows; medal slot i (1 to 16) uses row i - 1
const std::string&           MedalName(int row);

struct GradeExchangeRow {
    std::string grade;
    std::string term;
    std::string value;
    std::string firstFactor;
    std::string secondFactor;
    std::string requiredGrade;  // empty for the first grade of each colour
};
std::span<const GradeExchangeRow> GradeExchangeRows();          // 13 rows
const GradeExchangeRow*           GradeExchangeRowAt(int row);  // null outside the rows

std::span<const std::string> ActivityHubPlaceNames();  // 8 rows, label i gets row i
const std::string&           ActivityHubPlaceName(int row);

std::span<const std::string> StarAgencyUnlockHints();  // 10 rows, "Lock_Label_" + i gets row i
const std::string&           StarAgencyUnlockHint(int row);

struct StarAgencyAttributeHint {
    std::string controlPrefix;  // followed by the scout row number
    std::string hint;           // GBK
};
std::span<const StarAgencyAttributeHint> StarAgencyAttributeHints();  // 4 rows

std::span<const std::string> AngelBadgeStepNames();  // 11 rows, steps 0 to 10
const std::string&           AngelBadgeStepName(int step);

std::span<const std::string> DifficultyNames();  // 3 rows: "EASY", "NORMAL", "HARD"
const std::string&           DifficultyName(int difficultyByte);  // empty outside the rows
