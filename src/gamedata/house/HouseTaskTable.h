#pragma once

// The built-in table of shared-house tasks. The server names a task only by its id; the client
// takes the text and rewards from here: three guide tasks (kind 0, ids 1 to 3) and daily tasks of
// kinds 5, 6 and 7 (id = kind * 100 + row number from 1). Readers copy whole rows.

#include <cstdint>
#include <span>
#include <string>

constexpr int32_t kHouseTaskNoReward   = -1;   // experience, G or item: none
constexpr uint8_t kHouseTaskStarMarivo = 0;    // "玛利沃之星 x 1"
constexpr uint8_t kHouseTaskStarVudu   = 1;    // "vudu x 1"
constexpr uint8_t kHouseTaskStarNone   = 255;  // any value but 0 and 1 gives no star
constexpr uint8_t kHouseTaskOffered    = 255;  // states: not yet accepted,
constexpr uint8_t kHouseTaskAccepted   = 0;    // under way,
constexpr uint8_t kHouseTaskCompleted  = 1;    // done and waiting to be handed in,
constexpr uint8_t kHouseTaskHandedIn   = 2;    // handed in

struct HouseTaskRow {
    int32_t     id;
    uint8_t     kind;  // 0 guide, 5 to 7 daily
    std::string text;  // GBK
    int32_t     expReward;
    int32_t     gReward;
    int32_t     itemReward;
    uint8_t     starReward;
    uint8_t     state;
};

std::span<const HouseTaskRow> GuideHouseTasks();          // ids 1, 2, 3 in order
std::span<const HouseTaskRow> DailyHouseTasks(int kind);  // empty for kinds other than 5 to 7

// Null for an id the table lacks (such as 507 or 605).
const HouseTaskRow* FindDailyHouseTask(int32_t id);
const HouseTaskRow* FindGuideHouseTask(int32_t id);
const HouseTaskRow* NextGuideHouseTask(int32_t submittedId);  // null after the last guide task

// A task record of the row, in the row's state and with its star kind.
struct CCohabitTaskRecord;
CCohabitTaskRecord HouseTaskRecordOfRow(const HouseTaskRow& row);

// The text of a star reward kind; empty for "no star".
const std::string& HouseTaskStarText(uint8_t starReward);
