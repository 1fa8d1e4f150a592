/*
 * Turns a daily task id into its GBK text. The rows are kept as UTF-8 literals, one array per
 * kind, and converted together on the first call; later calls only split the id and index the
 * result. Since position in an array is the entry part of the id, rows can be added at the end but
 * not inserted or removed without shifting the ids after them.
 */
#include "gamedata/activity/DailyTaskTable.h"

#include <array>
#include <span>
#include <vector>

#include "platform/Gbk.h"

namespace {

// Rows by entry; null an empty entry.
constexpr const char* KIND0[] = {
    nullptr,
    "在游戏中使用一次横幅",
    "在任意模式中完成3局游戏",
    "在任意模式中完成5局游戏",
    "在任意模式中获得1次胜利",
    "在任意模式中获得3次胜利",
    "在一局游戏中获得10个PERFECT",
    "在一局游戏中获得30个PERFECT",
    "在一局游戏中打出50连击",
    "在一局游戏中打出100连击",
    "连续在线1小时",
    "连续在线2小时",
    "在游戏中使用一次小喇叭",
    "在大厅中与好友聊天一次",
    "在游戏中赠送一次鲜花",
    "完成一局情侣模式游戏",
    "完成一局团队模式游戏",
    "完成一局节奏模式游戏",
};
// Entry 0 is a real task here, so id 100 has a text, while id 0 has none.
constexpr const char* KIND1[] = {
    "玩家使用糖果沙滩房主卡开设等待房间一次",
    "在车库场景下，2人以上个人战获得胜利，即可完成任务",
    "在卡通公路场景下，2人以上个人战获得胜利，即可完成任务",
    "在糖果沙滩场景下，2人以上个人战获得胜利，即可完成任务",
    "在舞厅场景下，2人以上个人战获得胜利，即可完成任务",
    "在屋顶场景下，2人以上个人战获得胜利，即可完成任务",
    "在海底场景下，2人以上个人战获得胜利，即可完成任务",
    "在雪山场景下，2人以上个人战获得胜利，即可完成任务",
    "在车库场景下开局游戏一次",
    "在卡通公路场景下开局游戏一次",
    "在糖果沙滩场景下开局游戏一次",
    "在舞厅场景下开局游戏一次",
    "在屋顶场景下开局游戏一次",
    "在海底场景下开局游戏一次",
    "在雪山场景下开局游戏一次",
    "在车库场景下获得20个PERFECT",
    "在卡通公路场景下获得20个PERFECT",
    "在糖果沙滩场景下获得20个PERFECT",
    "在舞厅场景下获得20个PERFECT",
    "在屋顶场景下获得20个PERFECT",
    "在海底场景下获得20个PERFECT",
    "在雪山场景下获得20个PERFECT",
    "在车库场景下打出50连击",
    "在卡通公路场景下打出50连击",
    "在糖果沙滩场景下打出50连击",
    "在舞厅场景下打出50连击",
};
constexpr const char* KIND2[] = {
    "在卡通公路场景下开局游戏 ，COOL数要达到2个（需正好2个）",
    "团队模式下，2对2团队战获胜，即可完成任务",
    "团队模式下，3对3团队战获胜，即可完成任务",
    "情侣模式下，团队战获胜，即可完成任务",
    "节奏模式下，6人个人战获胜者，即可完成任务",
    "普通模式下，6人个人战获胜者，即可完成任务",
    "道具模式下，6人个人战获胜者，即可完成任务",
    "反键模式下，6人个人战获胜者，即可完成任务",
    "隐身模式下，6人个人战获胜者，即可完成任务",
    "团队模式下，连续获胜2次，即可完成任务",
    "情侣模式下，连续获胜2次，即可完成任务",
};
constexpr const char* KIND3[] = {
    "宠舞模式下，6人个人战获胜者，即可完成任务",
    "在等待房间中被房主踢出房间一次，即可完成任务",
    "在等待房间中当一次房主，即可完成任务",
    "在等待房间中更换一次歌曲，即可完成任务",
    "在等待房间中更换一次场景，即可完成任务",
    "在等待房间中邀请一位好友，即可完成任务",
    "在等待房间中准备一次，即可完成任务",
    "在等待房间中发送一次表情，即可完成任务",
    "在等待房间中更换一次队伍，即可完成任务",
};
constexpr const char* KIND4[] = {
    nullptr,
    "在商城内够买任意1件上衣（不含套装）",
    "在商城内够买任意1件裤子",
    "在商城内够买任意1双鞋子",
    "在商城内够买任意1个发型",
    "在商城内够买任意1件套装",
    "在商城内够买任意1件饰品",
    "在商城内够买任意1个翅膀",
    "在商城内够买任意1个手持道具",
    "在商城内够买任意1个表情",
    "在商城内够买1个小喇叭",
    "在商城内够买1个大喇叭",
    "在商城内赠送好友任意1件物品",
    "在商城内赠送好友任意1件上衣",
    "在商城内赠送好友任意1件裤子",
    "在商城内赠送好友任意1双鞋子",
    "在商城内使用M币购买物品一次",
    "在商城内使用G币购买物品一次",
    "在商城内试穿任意1件物品",
    "在商城内收藏任意1件物品",
    "在商城中使用购物车来购买物品一次",
};

// The position is the kind, id / 100; spans let the arrays differ in length.
const std::span<const char* const> KINDS[DAILY_TASK_KINDS] = {KIND0, KIND1, KIND2, KIND3, KIND4};

}  // namespace

const std::string& DailyTaskText(int32_t id) {
    static const std::string EMPTY;
    // Built once and kept until the program ends, which is what lets the function return
    // references.
    static const std::array<std::vector<std::string>, DAILY_TASK_KINDS> texts = [] {
        std::array<std::vector<std::string>, DAILY_TASK_KINDS> out;
        for (size_t kind = 0; kind < out.size(); ++kind) {
            for (const char* const row : KINDS[kind]) {
                // A null row still takes a place as an empty string, so the entries after it keep
                // their numbers.
                out[kind].push_back(row != nullptr ? Gbk(row) : std::string());
            }
        }
        return out;
    }();
    // The sign needs its own test: -50 / 100 is 0 and would pass for kind 0.
    if (id < 0 || id / 100 >= DAILY_TASK_KINDS) {
        return EMPTY;
    }
    const auto& rows  = texts[static_cast<size_t>(id / 100)];
    const auto  entry = static_cast<size_t>(id % 100);
    // Id 410 gives entry 10 of kind 4, the small horn purchase; id 211 asks for entry 11 of eleven
    // rows and gets the empty text.
    return entry < rows.size() ? rows[entry] : EMPTY;
}
