/*
 * Reads fixed-width digit texts into wrapping 32-bit second counts, and builds the date, title and
 * attendance strings shown beside them. The shape check comes first on each path that reads
 * digits, because the digit helpers index the text without looking at its length. Date and time
 * values share one day number and one offset, so they can be subtracted from each other. The title
 * functions count bytes but step by whole characters.
 */
#include "gamedata/family/FamilyTimeText.h"

#include <algorithm>

namespace {

// Checks neither range nor content: the caller must have confirmed that the text is long enough
// and all digits.
uint32_t Digits(std::string_view text, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = at; i < at + count; ++i) {
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return value;
}

// D = 372 * year + 31 * month + day, in the game's calendar.
uint32_t DayNumber(std::string_view text) {
    // Every month counts as 31 days, so 20240315 gives 752928 + 93 + 15 = 753036. Some numbers are
    // never used (April 30 and May 1 lie two apart), but later dates always get larger numbers.
    return 372u * Digits(text, 0, 4) + 31u * Digits(text, 4, 2) + Digits(text, 6, 2);
}

char Fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The longest prefix of at most `bytes` that ends on a whole character.
size_t WholeCut(std::string_view text, size_t bytes) {
    if (text.size() <= bytes) {
        return text.size();
    }
    size_t at = 0;
    while (at < bytes) {
        // A byte of 0x80 or above begins a two-byte character, whose second byte may look like
        // ASCII. The walk therefore has to start at the beginning of the text.
        const size_t step = static_cast<unsigned char>(text[at]) >= 0x80 ? 2 : 1;
        if (at + step > bytes) {
            break;
        }
        at += step;
    }
    return at;
}

std::string TwoDigits(size_t n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

}  // namespace

bool IsFamilyTimeText(std::string_view text, size_t digits) {
    return text.size() == digits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

uint32_t FamilyTimeValue(std::string_view text) {
    // Without the test for zeros, that text would yield the bare offset and count as a real
    // check-in.
    if (!IsFamilyTimeText(text, FAMILY_CHECKIN_DIGITS) ||
        text == std::string_view("00000000000000")) {
        return 0;
    }
    // The offset is in minutes here: 2381824 * 60 = 142909440, the seconds added in
    // FamilyDateValue. Midnight therefore gives the same number in both functions, and the two
    // constants must change together.
    const uint32_t minutes =
        (DayNumber(text) * 24u + Digits(text, 8, 2)) * 60u + Digits(text, 10, 2) + 2381824u;
    return minutes * 60u + Digits(text, 12, 2);
}

uint32_t FamilyDateValue(std::string_view text) {
    if (!IsFamilyTimeText(text, FAMILY_CHECKIN_DIGITS) &&
        !IsFamilyTimeText(text, FAMILY_BOARD_DIGITS)) {
        return 0;
    }
    return DayNumber(text) * 86400u + 142909440u;
}

bool IsFamilySignedToday(uint32_t time, uint32_t today) {
    // The subtraction is right across the wrap: time 200 against today 4294967000 gives 496, so it
    // is later. This holds while the two lie less than 2^31 seconds apart. Zero is ruled out first
    // because its distance could also come out positive.
    return time != 0 && static_cast<int32_t>(time - today) >= 0;
}

std::string FamilyTimeDisplay(std::string_view text, bool withTime) {
    if (!IsFamilyTimeText(text, FAMILY_CHECKIN_DIGITS) &&
        !IsFamilyTimeText(text, FAMILY_BOARD_DIGITS)) {
        return std::string(text);
    }
    std::string shown = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) +
                        "-" + std::string(text.substr(6, 2));
    if (withTime) {
        shown += "  " + std::string(text.substr(8, 2)) + ":" + std::string(text.substr(10, 2));
    }
    return shown;
}

std::string FamilyTitlePreview(std::string_view title) {
    constexpr size_t SHOWN = 20;
    // From here on the title has at least 20 bytes, so title[at] stays in range while at is below
    // 20.
    if (title.size() < SHOWN) {
        return std::string(title);
    }
    size_t at = 0;
    while (at < SHOWN) {
        at += static_cast<unsigned char>(title[at]) >= 0x80 ? 2 : 1;
    }
    // A 20-byte title whose last byte is 0x80 or above brings at to 21, one more than there is to
    // copy.
    return std::string(title.substr(0, std::min(at, title.size())));
}

std::string FamilyReplyTitle(std::string_view title) {
    constexpr std::string_view RE = "RE:";
    // An existing prefix is not repeated, so replies to replies keep their title, uncut. The
    // comparison is case-sensitive.
    if (title.substr(0, RE.size()) == RE) {
        return std::string(title);
    }
    constexpr size_t KEPT = 37;
    return std::string(RE) + std::string(title.substr(0, WholeCut(title, KEPT)));
}

bool FamilyTitleContains(std::string_view title, std::string_view search) {
    const auto at = std::search(title.begin(), title.end(), search.begin(), search.end(),
                                [](char a, char b) { return Fold(a) == Fold(b); });
    // An empty search matches at the beginning, which for an empty title is also its end; the
    // second test makes that case true as well.
    return at != title.end() || search.empty();
}

std::string FamilySignedScale(size_t signedIn, size_t total) {
    return TwoDigits(signedIn) + "/" + TwoDigits(total);
}

int32_t FamilySignedPercent(size_t signedIn, size_t total) {
    // Multiplying first keeps the fraction until the division, which rounds down: 1 of 3 gives 33,
    // and 199 of 200 gives 99.
    return total == 0 ? 0 : static_cast<int32_t>(signedIn * 100 / total);
}
