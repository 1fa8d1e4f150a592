#pragma once

// The shared house's decoration tables, "CohabitHouseSet.dat" of "Datas.bin": three sections of
// priced styles (section 1 kept but offered by no dialog, 2 the wallpapers, 3 the house
// effects), read once at the game manager's start-up and kept for the process.
//
// The one rule: the file is outside bytes. A section's count is checked against the bytes left
// before anything is allocated and every name must end inside its 32 bytes; the first section
// that fails stops the reading, and the sections before it stay.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int32_t HOUSE_SET_VERSION     = 100;
constexpr size_t  HOUSE_SET_SECTIONS    = 3;
constexpr size_t  HOUSE_SET_NAME_BYTES  = 32;
constexpr size_t  HOUSE_SET_ENTRY_BYTES = 4 + 1 + 4 + HOUSE_SET_NAME_BYTES;
constexpr int32_t HOUSE_SET_WALLPAPERS  = 2;  // section ids
constexpr int32_t HOUSE_SET_EFFECTS     = 3;

struct CHouseSetEntry {
    int32_t     id       = 0;
    uint8_t     currency = 0;  // 0 M coins, any other G coins
    int32_t     price    = 0;
    std::string name;  // GBK, at most 31 bytes
};
using HouseSetTable  = std::vector<CHouseSetEntry>;
using HouseSetTables = std::array<HouseSetTable, HOUSE_SET_SECTIONS>;

// The file's bytes into the three tables, emptied first. False (logged) when the reading stopped
// early; the tables then hold the sections read before the fault.
bool ParseCohabitHouseSet(std::span<const uint8_t> bytes, HouseSetTables& tables);

// Reads the file into the process's tables; a missing file leaves them empty.
void LoadCohabitHouseSet();
// The table of section 1-3; an empty one for any other.
const HouseSetTable& GetHouseSetTable(int32_t section);
// For tests: the process's tables as they should be.
void SetHouseSetTables(HouseSetTables tables);
