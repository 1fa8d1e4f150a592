#pragma once

// The 48 chat expressions: a keyword typed in chat (all begin with "/") and the animated
// pictures drawn in its place. The picture number of a row is not the row number.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

constexpr size_t  kExpressionCount   = 48;
constexpr int32_t kExpressionDelayMs = 200;

struct ExpressionRow {
    std::string keyword;       // GBK
    std::string smallPicture;  // "S_Expression<N>.an"
    std::string largePicture;  // "L_Expression<N>.an"
    int32_t     delay;         // frame delay of every keyword hit
};

std::span<const ExpressionRow> ExpressionTable();              // rows 0 to 47, in search order
const ExpressionRow*           ExpressionAt(size_t row);       // null past the last row
const std::string&             ExpressionKeyword(size_t row);  // empty past the last row
