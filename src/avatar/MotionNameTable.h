#pragma once

// The motion library's names as text: the 147 categories of each sex, the pet, baby and fairy
// sets and the pets' name stems. The build reads content's motion table with this reader and
// writes what it found into the program (BuiltInTables.h); tests feed it tables of their own.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t MOTION_CATEGORIES    = 147;
constexpr int32_t MOTION_NAMES_PER_SEX = 324;
constexpr int32_t PET_MOTION_SETS      = 24;
constexpr int32_t PET_MOTION_ACTIONS   = 8;
constexpr int32_t BABY_MOTION_SETS     = 2;
constexpr int32_t BABY_MOTION_ACTIONS  = 7;
constexpr int32_t FAIRY_MOTION_SETS    = 2;
constexpr int32_t FAIRY_MOTION_ACTIONS = 3;

// The motion table as text: file names without ".mot", and the pets' name stems.
struct MotionNameTable {
    using Names = std::vector<std::string>;
    std::array<Names, MOTION_CATEGORIES>                                   male;
    std::array<Names, MOTION_CATEGORIES>                                   female;
    std::array<std::array<Names, PET_MOTION_ACTIONS>, PET_MOTION_SETS>     pet;
    std::array<std::array<Names, BABY_MOTION_ACTIONS>, BABY_MOTION_SETS>   baby;
    std::array<std::array<Names, FAIRY_MOTION_ACTIONS>, FAIRY_MOTION_SETS> fairy;
    std::map<uint32_t, std::string>                                        stems;

    // Refuses a table without 147 categories of 324 names per sex, or with a bad line.
    static std::optional<MotionNameTable> Parse(std::string_view text, std::string* error);
};
