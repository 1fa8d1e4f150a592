#pragma once

// Texts of plants and the garden. The server describes a plant by small numbers (plant type,
// growth stage, seed choice, reward code); these tables turn them into GBK texts.
//
// Plant types 1 to 12 are trees and bushes, 17 and 18 the two sacred trees, 19 to 22 the four
// flowers; 13 to 16 have no row. The name tables come in three lengths, one per reader; rows 0 to
// 13 are the same in all three.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Row of a plant type in the name tables: type - 1 for 1 to 12, type - 5 from 17 on; nothing for
// any other type. The row may still lie past the end of a shorter table.
std::optional<size_t> PlantRowOfType(int plantType);

std::span<const std::string> HousePlantNames();         // 15 rows: house dialog and plant view
std::span<const std::string> PlantDialogPlantNames();   // 18 rows: plant dialog
std::span<const std::string> RoomPlantNames();          // 14 rows: room watering message
std::span<const std::string> HousePlantProducts();      // 15 rows, rows of HousePlantNames
std::span<const std::string> HousePlantDescriptions();  // 14 rows, rows of HousePlantNames
std::span<const std::string> GrowthStageNames();        // 3 rows, stage 1 to 3
std::span<const std::string> SeedKindNames();           // 17 rows, seed choice 0 to 16
std::span<const std::string> SeedProducts();            // 17 rows, seed choice 0 to 16

// Lookups by plant type; empty for a type without a row in that table.
const std::string& HousePlantName(int plantType);
const std::string& PlantDialogPlantName(int plantType);
const std::string& RoomPlantName(int plantType);
const std::string& HousePlantProduct(int plantType);
const std::string& HousePlantDescription(int plantType);

const std::string& GrowthStageName(int stage);  // empty outside 1 to 3
const std::string& SeedKindName(int seedChoice);
const std::string& SeedProduct(int seedChoice);

struct HarvestReward {
    std::optional<int32_t> code;  // none for the experience reward
    std::string            text;  // GBK
};

std::span<const HarvestReward> HarvestRewards();  // 20 rows
// The text of the first row whose reward code matches; empty for an unknown code.
const std::string& HarvestRewardText(int32_t rewardCode);
