/*
 * Builds a map from fruit level to prize list out of a line-based text. The parser carries the
 * current level from line to line, so the order of the lines decides where a prize belongs. A line
 * that cannot be read is logged and passed over, and the rest is still parsed. The loader fetches
 * the text from the pack and hands it to the parser.
 */
#include "GrowLotteryAwards.h"

#include <charconv>
#include <optional>
#include <string>

#include "gamedata/TableScan_local.h"
#include "platform/LogMgr.h"

namespace {

// A whole token as a decimal number; "12ab" or a number past 32 bits is none.
std::optional<int32_t> Decimal(const std::string& token) {
    int32_t     value = 0;
    const char* begin = token.data();
    const char* end   = token.data() + token.size();
    // std::from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto [stop, error] = std::from_chars(begin, end, value);
    // Checking stop catches trailing characters: "12ab" parses as 12 but stops before the "a". An
    // empty token already fails with an error.
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

GrowLotteryAwards ParseGrowLotteryAwards(std::string_view text) {
    GrowLotteryAwards      awards;
    std::optional<int32_t> level;
    int32_t                lineNo = 0;
    ForEachTableLine(text, [&](std::string_view line) {
        // Counted before the blank check, so blank lines handed to the parser are included in the
        // logged number.
        ++lineNo;
        CTableLineScanner scan(line);
        std::string       first, second;
        if (!scan.ReadToken(first)) {
            return;  // blanks only
        }
        scan.ReadToken(second);
        if (first == "Level") {
            const std::optional<int32_t> value = Decimal(second);
            if (!value) {
                MRV_LOG_WARNING("GrowLotteryAward.txt line %d: a level without its number; skipped",
                                lineNo);
                return;
            }
            level = *value;
            // Indexing creates the entry if it is absent. If the same level appears again, its
            // list is kept and further prizes are appended.
            awards[*value];  // a level with no prizes is still a level
            return;
        }
        if (!level) {
            MRV_LOG_WARNING("GrowLotteryAward.txt line %d: a prize before any level; skipped",
                            lineNo);
            return;
        }
        const std::optional<int32_t> male   = Decimal(first);
        // A line with one code uses it for both genders: "500" is stored as {500, 500}. A second
        // token that is present but unreadable rejects the line instead of falling back to the
        // first.
        const std::optional<int32_t> female = second.empty() ? male : Decimal(second);
        if (!male || !female) {
            MRV_LOG_WARNING("GrowLotteryAward.txt line %d: a prize code that is no number; skipped",
                            lineNo);
            return;
        }
        awards[*level].push_back({*male, *female});
    });
    return awards;
}

GrowLotteryAwards LoadGrowLotteryAwards() {
    const std::optional<std::string> text = ReadPackTable("Datas.bin", "GrowLotteryAward.txt");
    return text ? ParseGrowLotteryAwards(*text) : GrowLotteryAwards{};
}
