#pragma once

// The time texts of the family screens: the check-in list's "YYYYMMDDhhmmss" (14 digits), the
// board's and the bank's "YYYYMMDDhhmm" (12 digits), their values and their displays, and the
// board's title texts. A text of any other shape is kept as the server sent it: it counts as
// never signed in and is shown as it stands, never read past its end.

#include <cstdint>
#include <string>
#include <string_view>

constexpr size_t FAMILY_CHECKIN_DIGITS = 14;
constexpr size_t FAMILY_BOARD_DIGITS   = 12;

// True for exactly `digits` decimal digits.
bool IsFamilyTimeText(std::string_view text, size_t digits);

// The check-in time of a 14-digit text: seconds on the game's 372-day calendar, wrapping in 32
// bits. 0 for "00000000000000" and for a text of another shape.
uint32_t FamilyTimeValue(std::string_view text);
// The value of 00:00:00 of the text's day (the first 8 digits of a 12- or 14-digit text); 0 for
// a text of another shape.
uint32_t FamilyDateValue(std::string_view text);
// Whether a check-in at `time` falls on or after `today` (a date value). The values wrap, so
// they are compared by their signed distance; a time of 0 never signed in.
bool IsFamilySignedToday(uint32_t time, uint32_t today);

// "YYYY-MM-DD", with the time "YYYY-MM-DD  hh:mm", from a 12- or 14-digit text; any other text
// as it stands.
std::string FamilyTimeDisplay(std::string_view text, bool withTime);

// The board list's title: 20 bytes, or 21 where the 20th begins a two-byte character.
std::string FamilyTitlePreview(std::string_view title);
// A reply's title: kept when it begins with "RE:", else "RE:" before its first 37 bytes (36 where
// the 37th would split a character).
std::string FamilyReplyTitle(std::string_view title);
// Whether `title` holds `search`, ASCII letters compared without case, other bytes as they are.
bool FamilyTitleContains(std::string_view title, std::string_view search);

// The share of signed-in members as the check-in dialog shows it: "03/12" and 25; 0 with no one.
std::string FamilySignedScale(size_t signedIn, size_t total);
int32_t     FamilySignedPercent(size_t signedIn, size_t total);
