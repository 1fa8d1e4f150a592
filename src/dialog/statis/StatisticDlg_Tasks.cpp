// The level task panel: at certain levels a song must meet a task before further games give
// experience; a song that did not meet it shows the task here.

#include <iterator>

#include "dialog/statis/StatisticDlg.h"
#include "dialog/statis/StatisticDlg_local.h"
#include "platform/Gbk.h"

namespace {

struct LevelTask {
    int32_t     level;
    const char* first;
    const char* second;  // null: the line stays as it is
};

constexpr LevelTask LEVEL_TASKS[] = {
    {3, "完成一首3级的歌曲，", "并且完成50combo以上既可升级。"},
    {5, "在组队模式下完成一首歌曲，", "并且完成50combo以上既可升级。"},
    {7, "顺利完成一次情侣模式，", "并且成功添加一位好友。"},
    {9, "小屋橱柜中拥有4件物品，即可过关。", nullptr},
    {11, "顺利完成一首5级的歌曲，", "并且完成100combo以上既可过关。"},
    {13, "顺利完成一次PK模式，", "并且获得胜利既可过关。"},
    {15, "顺利完成一局六键模式，", "并且命中率达到80％既可过关。"},
    {17, "顺利完成一首6级的歌曲，", "并且完成100Combo以上既可以过关。"},
    {19, "顺利完成一首7级的歌曲，", "并且notes的Miss数不超过20个。"},
    {22, "顺利完成一首3级的反箭模式，", "并且完成50combo以上既可以过关。"},
    {24, "顺利完成一首8级的歌曲，", "并且完成200Combo以上既可以过关。"},
    {29, "顺利完成一首5级歌曲，", "并且使用4倍速既可以完成任务。"},
    {34, "顺利完成一首6级歌曲，", "并且使用4倍速既可以完成任务。"},
    {39, "顺利完成一首7级歌曲，", "并且使用1倍速既可以完成任务。"},
    {41, "顺利完成一首6级歌曲，", "并且Notes的Miss数不超过3个。"},
    {44, "顺利完成一首7级歌曲，", "并且命中率达到98％既可以完成任务。"},
    {49, "顺利完成一首8级歌曲，", "其中Perfect率达到90％既可以完成任务。"},
    {54, "顺利完成一首9级歌曲，", "并且Perfect率达到90％既可以完成任务。"},
    {59, "顺利完成一首10级歌曲，", "并且完成400combo既可以完成任务。"},
    {64, "顺利完成一首11级歌曲，", "并且完成600combo既可以完成任务。"},
    {69, "顺利完成一首11级歌曲，", "并且使用5倍速既可以完成任务。"},
    {74, "顺利完成一首12级歌曲，", "并且使用5倍速既可以完成任务。"},
    {79, "顺利完成一首9级歌曲，使用6倍速，", "并且notes全连。"},
    {84, "顺利完成一首10级歌曲，使用6倍速，", "并且notes全连。"},
    {89, "顺利完成一首11级歌曲，使用6倍速，", "并且notes全连。"},
    {94, "顺利完成一首12级歌曲，使用6倍速，", "并且notes全连。"},
    {98, "顺利完成一首13级歌曲，使用6倍速，", "并且notes全连。"},
};

}  // namespace

const char* CStatisticDlg::MissionLine(int32_t level, int32_t line) {
    if (level == 0 || level == 1) {
        return "";
    }
    for (const LevelTask& task : LEVEL_TASKS) {
        if (task.level == level) {
            return line == 0 ? task.first : task.second;
        }
    }
    return nullptr;
}

void CStatisticDlg::ShowLevelTask() {
    StatisShowLevelTask(m_localLevel);
}
