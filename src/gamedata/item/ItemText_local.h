#pragma once

// Text helpers of the owned items and the catalogue. Texts are GBK: a search only matches at
// the start of a character, so an ASCII marker or word never matches the second byte of a
// double-byte character.

#include <cstddef>
#include <string_view>

// Position of the first whole-character occurrence of `word` in `text`, or npos.
size_t ItemTextFind(std::string_view text, std::string_view word);

inline bool ItemTextContains(std::string_view text, std::string_view word) {
    return ItemTextFind(text, word) != std::string_view::npos;
}

// The text of a fixed field: up to its first zero, at most `capacity` bytes.
std::string_view ItemFieldText(const char* field, size_t capacity);
