/*
 * Reads the motion table's text line by line into a MotionNameTable, and gives up at the first bad
 * line. NextWord cuts words off the front of a line and ParseIndex turns them into checked
 * indexes; the line's kind then picks the one list that takes the remaining words. After the last
 * line Parse checks that the categories are complete. On failure the result is nullopt and error
 * says why; on success error isn't touched.
 */
#include "avatar/MotionNameTable.h"

// One line a list: "cat CATEGORY m|w NAMES", "pet SET ACTION NAMES", "baby ...", "fairy ...",
// "stem KIND NAME"; '#' starts a comment line. Every list is given once, and the categories
// hold their 324 names a sex, so that a table the build accepts is the whole library.

#include <charconv>

namespace {

// Takes the word off the front of line and leaves the rest there. A line with nothing but blanks
// left gives an empty word, and '\r' counts as a blank, so text with Windows line ends reads the
// same.
std::string_view NextWord(std::string_view& line) {
    const size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        line = {};
        return {};
    }
    line.remove_prefix(start);
    const size_t end  = line.find_first_of(" \t\r");
    const auto   word = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return word;
}

bool ParseIndex(std::string_view word, int32_t limit, int32_t* out) {
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), *out);
    // The whole word must be a number: "12x" and an empty word fail. out may already be
    // overwritten when this returns false, so callers use it only on success.
    return ec == std::errc() && end == word.data() + word.size() && *out >= 0 && *out < limit;
}

}  // namespace

std::optional<MotionNameTable> MotionNameTable::Parse(std::string_view text, std::string* error) {
    MotionNameTable table;
    int32_t         lineNumber = 0;
    const auto      fail       = [&](const char* why) {
        *error = "line " + std::to_string(lineNumber) + ": " + why;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNumber;
        const size_t     eol  = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        const std::string_view kind = NextWord(line);
        if (kind.empty() || kind[0] == '#') {
            continue;
        }
        int32_t a = 0, b = 0;
        Names*  names = nullptr;
        if (kind == "stem") {
            if (!ParseIndex(NextWord(line), INT32_MAX, &a)) {
                return fail("a stem needs a pet kind");
            }
            const size_t start = line.find_first_not_of(' ');
            const size_t end   = line.find_last_not_of(" \r");
            if (start == std::string_view::npos) {
                return fail("a stem needs a name");
            }
            // Unlike the other names a stem may hold spaces inside. A kind given again replaces
            // the earlier stem without an error.
            table.stems[static_cast<uint32_t>(a)] =
                std::string(line.substr(start, end - start + 1));
            continue;
        }
        if (kind == "cat") {
            // A bad category leaves sex empty, so the one test below reports either mistake.
            const std::string_view sex = (ParseIndex(NextWord(line), MOTION_CATEGORIES, &a))
                                             ? NextWord(line)
                                             : std::string_view{};
            if (sex != "m" && sex != "w") {
                return fail("expected \"cat CATEGORY m|w NAMES\" with a category 0-146");
            }
            names = sex == "m" ? &table.male[a] : &table.female[a];
        } else if (kind == "pet") {
            if (!ParseIndex(NextWord(line), PET_MOTION_SETS, &a) ||
                !ParseIndex(NextWord(line), PET_MOTION_ACTIONS, &b)) {
                return fail("expected \"pet SET ACTION NAMES\" with a set 0-23, an action 0-7");
            }
            names = &table.pet[a][b];
        } else if (kind == "baby") {
            if (!ParseIndex(NextWord(line), BABY_MOTION_SETS, &a) ||
                !ParseIndex(NextWord(line), BABY_MOTION_ACTIONS, &b)) {
                return fail("expected \"baby SET ACTION NAMES\" with a set 0-1, an action 0-6");
            }
            names = &table.baby[a][b];
        } else if (kind == "fairy") {
            if (!ParseIndex(NextWord(line), FAIRY_MOTION_SETS, &a) ||
                !ParseIndex(NextWord(line), FAIRY_MOTION_ACTIONS, &b)) {
                return fail("expected \"fairy SET ACTION NAMES\" with a set 0-1, an action 0-2");
            }
            names = &table.fairy[a][b];
        } else {
            return fail("unknown line kind");
        }
        // Works because an empty list is refused below: a list already seen has at least one name
        // in it.
        if (!names->empty()) {
            return fail("the list is given twice");
        }
        for (std::string_view word = NextWord(line); !word.empty(); word = NextWord(line)) {
            names->emplace_back(word);
        }
        if (names->empty()) {
            return fail("a list without names");
        }
    }
    size_t male = 0, female = 0;
    // Only the categories must be complete; pet, baby and fairy lists may be absent and stay
    // empty.
    for (int32_t c = 0; c < MOTION_CATEGORIES; ++c) {
        if (table.male[c].empty() || table.female[c].empty()) {
            *error = "category " + std::to_string(c) + " is missing a list";
            return std::nullopt;
        }
        male += table.male[c].size();
        female += table.female[c].size();
    }
    if (male != MOTION_NAMES_PER_SEX || female != MOTION_NAMES_PER_SEX) {
        *error = "expected " + std::to_string(MOTION_NAMES_PER_SEX) + " names per sex, found " +
                 std::to_string(male) + " male and " + std::to_string(female) + " female";
        return std::nullopt;
    }
    return table;
}
