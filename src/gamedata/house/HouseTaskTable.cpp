#include "HouseTaskTable.h"

#include <array>
#include <string_view>
#include <vector>

#include "gamedata/TextTable_local.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"

namespace {

constexpr std::string_view kGuideTexts[] = {
    "在爱的小屋中种植一盆小桃树",
    "在爱的小屋中用浇水的方法培育1次任意植物",
    "在爱的小屋中收获任意植物",
};
constexpr int32_t kGuideExperience[] = {100, 150, 200};
static_assert(std::size(kGuideTexts) == std::size(kGuideExperience));

constexpr std::string_view kKind5Texts[] = {
    "在爱的小屋中种植一盆苹果树",
    "在爱的小屋中种植一盆爱心树",
    "在爱的小屋中种植一盆喇叭花树",
    "在爱的小屋中种植一盆神秘果树",
    "明天的0点前，使自己的所有植物在成长总值提高250点",
    "明天的0点前，使自己的所有植物在成长总值提高400点",
};
constexpr std::string_view kKind6Texts[] = {
    "前往彩虹岛等待房间，并获得1次任意模式游戏胜利",
    "前往天使国度等待房间，并获得1次任意模式游戏胜利",
    "前往月光之城等待房间，并获得1次任意模式游戏胜利",
    "前往星光之苑等待房间，并获得1次任意模式游戏胜利",
};
constexpr std::string_view kKind7Texts[] = {
    "前往任意彩虹岛小区爱的小屋房间，为他人的植物浇水1次",
    "前往任意天使国度小区爱的小屋房间，为他人的植物浇水1次",
    "前往任意月光之城小区爱的小屋房间，为他人的植物浇水1次",
    "前往任意星光之苑小区爱的小屋房间，为他人的植物浇水1次",
    "前往任意小区爱的小屋房间，为他人的植物浇水1次",
    "前往所有四个小区爱的小屋房间，为他人的植物浇水1次",
};

constexpr int     kFirstDailyKind = 5;
constexpr int32_t kDailyExp       = 100;
constexpr int32_t kDailyG         = 75;

struct HouseTaskTables {
    std::vector<HouseTaskRow>                guide;
    std::array<std::vector<HouseTaskRow>, 3> daily;  // kinds 5, 6, 7
};

std::vector<HouseTaskRow> DailyRows(uint8_t kind, std::span<const std::string_view> texts) {
    std::vector<HouseTaskRow> rows;
    rows.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        rows.push_back({kind * 100 + static_cast<int32_t>(i) + 1, kind, Gbk(texts[i]), kDailyExp,
                        kDailyG, kHouseTaskNoReward, kHouseTaskStarNone, kHouseTaskOffered});
    }
    return rows;
}

const HouseTaskTables& GetHouseTaskTables() {
    static const HouseTaskTables tables = [] {
        HouseTaskTables built;
        for (size_t i = 0; i < std::size(kGuideTexts); ++i) {
            built.guide.push_back({static_cast<int32_t>(i) + 1, 0, Gbk(kGuideTexts[i]),
                                   kGuideExperience[i], kHouseTaskNoReward, kHouseTaskNoReward,
                                   kHouseTaskStarNone, kHouseTaskOffered});
        }
        built.daily[0] = DailyRows(5, kKind5Texts);
        built.daily[1] = DailyRows(6, kKind6Texts);
        built.daily[2] = DailyRows(7, kKind7Texts);
        return built;
    }();
    return tables;
}

}  // namespace

std::span<const HouseTaskRow> GuideHouseTasks() {
    return GetHouseTaskTables().guide;
}

std::span<const HouseTaskRow> DailyHouseTasks(int kind) {
    const auto& daily = GetHouseTaskTables().daily;
    if (kind < kFirstDailyKind || kind >= kFirstDailyKind + static_cast<int>(daily.size())) {
        return {};
    }
    return daily[static_cast<size_t>(kind - kFirstDailyKind)];
}

const HouseTaskRow* FindDailyHouseTask(int32_t id) {
    // Negative ids would give a kind and row of the wrong sign; rule them out first.
    if (id <= 0) {
        return nullptr;
    }
    const std::span<const HouseTaskRow> rows = DailyHouseTasks(id / 100);
    const int32_t                       row  = id % 100 - 1;
    if (row < 0 || static_cast<size_t>(row) >= rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(row)];
}

const HouseTaskRow* FindGuideHouseTask(int32_t id) {
    const std::span<const HouseTaskRow> rows = GuideHouseTasks();
    if (id < 1 || static_cast<size_t>(id) > rows.size()) {
        return nullptr;
    }
    return &rows[static_cast<size_t>(id - 1)];
}

const HouseTaskRow* NextGuideHouseTask(int32_t submittedId) {
    if (FindGuideHouseTask(submittedId) == nullptr) {
        return nullptr;
    }
    return FindGuideHouseTask(submittedId + 1);
}

CCohabitTaskRecord HouseTaskRecordOfRow(const HouseTaskRow& row) {
    CCohabitTaskRecord record;
    record.code       = row.id;
    record.type       = row.kind;
    record.text       = row.text;
    record.expReward  = row.expReward;
    record.gReward    = row.gReward;
    record.itemReward = row.itemReward;
    record.starKind   = row.starReward;
    record.state      = row.state;
    return record;
}

const std::string& HouseTaskStarText(uint8_t starReward) {
    switch (starReward) {
        case kHouseTaskStarMarivo:
            return Gbk("玛利沃之星 x 1");
        case kHouseTaskStarVudu:
            return Gbk("vudu x 1");
        default:
            return TableEmptyText();
    }
}
