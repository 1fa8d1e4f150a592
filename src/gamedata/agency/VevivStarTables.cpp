// The agency's text tables: whitespace-separated tokens a line, numbers read as atoi would (a
// token that is no number gives 0), texts at most 259 bytes on whole characters. Every loader
// puts the default pack back when it is done.

#include "VevivStarTables.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "VevivStarData.h"
#include "gamedata/TableScan_local.h"
#include "platform/LogMgr.h"
#include "system/PackFile.h"

namespace {

constexpr std::string_view kStarTablePack = "Datas.bin";

// atoi without its overflow: the leading number of the token, clamped; 0 when there is none.
int32_t StarTokenInt(const std::string& token) {
    // strtol skips leading blanks and stops at the first byte that is no digit, so "12abc" gives
    // 12. Where long has 64 bits the two checks below do the clamping, 3000000000 becoming
    // 2147483647; where it has 32 bits strtol already stops at those limits.
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

// Reads `count` tokens; false (logged) when the line has fewer.
template <size_t N>
bool StarReadTokens(std::string_view line, std::array<std::string, N>& tokens, const char* file) {
    // Tokens after the Nth are not looked at, so a line with extra columns passes. On false the
    // array may be partly filled, which is why the parsers use it only after true.
    CTableLineScanner scan(line);
    for (std::string& token : tokens) {
        if (!scan.ReadToken(token)) {
            MRV_LOG_WARNING("%s: a line of fewer than %zu fields skipped", file, N);
            return false;
        }
    }
    return true;
}

constexpr const char* kAvatarViewFile = "avtDemo.txt";

// A decimal number filling the whole field (a leading '+' allowed, as the C reader takes it).
std::optional<float> StarFieldFloat(std::string_view field) {
    // std::from_chars takes a leading '-' but no '+', so the plus goes first: "+1.5" is read as
    // "1.5".
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
    }
    float value            = 0;
    const auto [stop, err] = std::from_chars(field.data(), field.data() + field.size(), value,
                                             std::chars_format::general);
    // The stop test is what refuses trailing text: "1.5x" parses as 1.5 but stops one byte short
    // of the end. "inf" and "nan" do pass here, so the caller has to test for finite values
    // itself.
    if (field.empty() || err != std::errc() || stop != field.data() + field.size()) {
        return std::nullopt;
    }
    return value;
}

// A missing file and an empty one both come back as an empty string, which the parsers turn into
// no rows. The reset stands before the return so that it runs in either case.
std::string StarLoadTable(std::string_view file) {
    auto text = ReadPackTable(kStarTablePack, file);
    ResetCurrentPack();
    return text ? std::move(*text) : std::string();
}

}  // namespace

std::vector<CCompanyLevelRow> ParseCompanyInfo(std::string_view text) {
    std::vector<CCompanyLevelRow> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        // A short line leaves its missing columns at 0 rather than undefined.
        CTableLineScanner scan(line);
        CCompanyLevelRow  row;
        // The order of this list is the order of the columns in the file. A line "0 50 80" sets
        // stockCap to 50 and satisfaction to 80, and the other columns stay 0.
        for (int32_t* field : {&row.unused, &row.stockCap, &row.satisfaction, &row.output,
                               &row.maxStars, &row.exp}) {
            if (!scan.ReadInt(*field)) {
                break;
            }
        }
        // The row is pushed even when the line was short, because FindCompanyLevelRow finds a
        // level by its position: dropping a line would move the later levels down by one.
        rows.push_back(row);
    });
    return rows;
}

std::vector<std::pair<int32_t, int32_t>> ParseStarExpList(std::string_view text) {
    std::vector<std::pair<int32_t, int32_t>> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        std::array<std::string, 2> t;
        if (StarReadTokens(line, t, "MingXingExpLst.txt")) {
            // The first number is the level and the second its experience, as LoadStarDataTables
            // passes them on. Rows keep file order and duplicates are not merged.
            rows.emplace_back(StarTokenInt(t[0]), StarTokenInt(t[1]));
        }
    });
    return rows;
}

std::vector<std::array<int32_t, 5>> ParseStarLevelList(std::string_view text) {
    std::vector<std::array<int32_t, 5>> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        std::array<std::string, 5> t;
        if (StarReadTokens(line, t, "DianPuExpLst.txt")) {
            rows.push_back({StarTokenInt(t[0]), StarTokenInt(t[1]), StarTokenInt(t[2]),
                            StarTokenInt(t[3]), StarTokenInt(t[4])});
        }
    });
    return rows;
}

std::vector<std::pair<int32_t, std::string>> ParseCustomerNames(std::string_view text) {
    std::vector<std::pair<int32_t, std::string>> rows;
    ForEachTableLine(text, [&](std::string_view line) {
        std::array<std::string, 2> t;
        if (StarReadTokens(line, t, "CustomerName.txt")) {
            rows.emplace_back(StarTokenInt(t[0]), std::move(t[1]));
        }
    });
    return rows;
}

// Only the number 1 has a meaning of its own: it opens a group. Other numbers append to the group
// that is open, whatever their value, so lines numbered 1, 2, 3, 1, 2 give one group of three
// texts and one of two. A text's index comes from its place in the file, not from its number.
StarTechGroups ParseTechnologyEffects(std::string_view text) {
    StarTechGroups groups;
    ForEachTableLine(text, [&](std::string_view line) {
        CTableLineScanner scan(line);
        int32_t           number = 0;
        std::string       effect;
        if (!scan.ReadInt(number) || !scan.ReadToken(effect)) {
            MRV_LOG_WARNING("TechnologyEffect.txt: a line without a number and a text skipped");
            return;
        }
        if (number == 1) {
            // The new group is still empty here; the push at the end of the lambda gives it its
            // first text.
            groups.emplace_back();
        } else if (groups.empty()) {
            MRV_LOG_WARNING("TechnologyEffect.txt: technology %d before any group skipped", number);
            return;
        }
        groups.back().push_back(std::move(effect));
    });
    return groups;
}

std::vector<CCompanyLevelRow> LoadCompanyInfo() {
    return ParseCompanyInfo(StarLoadTable("CompanyInfo.txt"));
}

std::vector<std::pair<int32_t, int32_t>> LoadStarExpList() {
    return ParseStarExpList(StarLoadTable("MingXingExpLst.txt"));
}

std::vector<std::array<int32_t, 5>> LoadStarLevelList() {
    return ParseStarLevelList(StarLoadTable("DianPuExpLst.txt"));
}

std::vector<std::pair<int32_t, std::string>> LoadCustomerNames() {
    return ParseCustomerNames(StarLoadTable("CustomerName.txt"));
}

StarTechGroups LoadTechnologyEffects() {
    return ParseTechnologyEffects(StarLoadTable("TechnologyEffect.txt"));
}

// The flag "first" tells a text without lines from one whose first line was bad, so each case logs
// its own warning and not both. It is cleared before the line is parsed, so a good second line
// cannot stand in for a bad first one.
std::optional<std::array<float, 4>> ParseAvatarViewValues(std::string_view text) {
    std::optional<std::array<float, 4>> values;
    bool                                first = true;
    ForEachTableLine(text, [&](std::string_view line) {
        if (!first) {
            return;  // the file has one line; later ones are not read
        }
        first = false;
        CTableLineScanner    scan(line);
        std::array<float, 4> read{};
        for (float& value : read) {
            std::string                field;
            const std::optional<float> number =
                scan.ReadToken(field, 64) ? StarFieldFloat(field) : std::nullopt;
            if (!number || !std::isfinite(*number)) {
                MRV_LOG_WARNING(
                    "%s: expected four finite numbers, found \"%.64s\"; the avatar "
                    "view keeps its values",
                    kAvatarViewFile, std::string(line).c_str());
                return;
            }
            value = *number;
        }
        // Reached only after four good numbers, so "1 2 x 4" returns nothing rather than a
        // half-filled array.
        values = read;
    });
    if (first) {
        MRV_LOG_WARNING("%s: the file has no line; the avatar view keeps its values",
                        kAvatarViewFile);
    }
    return values;
}

void LoadAvatarViewValues(CVevivStarData& data) {
    // Read directly and not through StarLoadTable, which would make a missing file look like an
    // empty one and bring a second warning from the parser.
    auto text = ReadPackTable(kStarTablePack, kAvatarViewFile);
    ResetCurrentPack();
    if (!text) {
        return;  // ReadPackTable has said so
    }
    if (const auto values = ParseAvatarViewValues(*text)) {
        data.SetAvatarView(*values);
    }
}

const CCompanyLevelRow* FindCompanyLevelRow(const std::vector<CCompanyLevelRow>& rows,
                                            int32_t                              level) {
    // The lower bound is tested first, so the cast to size_t sees a positive number only. With
    // three rows, level 1 gives rows[0] and level 4 gives null. The pointer refers into the
    // caller's vector and holds only while that vector is not changed.
    if (level < 1 || static_cast<size_t>(level) > rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(level - 1)];
}

void LoadStarDataTables(CVevivStarData& data) {
    for (const auto& [level, exp] : LoadStarExpList()) {
        data.SetStarLevelExp(level, exp);
    }
    // These rows are handed over without a key, unlike the experience and the names, so a second
    // call would pass the same rows again. If the first load gave nothing, a later call tries once
    // more.
    if (data.GetShopLevelCount() == 0) {
        for (const auto& row : LoadStarLevelList()) {
            data.AddShopLevelRow(row);
        }
    }
    for (const auto& [number, name] : LoadCustomerNames()) {
        data.SetCustomerName(number, name);
    }
}
