#include "gamedata/social/RadarResult.h"

#include "gamedata/room/ChannelList.h"
#include "net/Msg.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr int32_t RADAR_FOUND              = 0;
constexpr int32_t RADAR_OFFLINE            = 1;
constexpr int32_t RADAR_NOT_FOUND          = 2;
constexpr int32_t RADAR_NONE_OWNED         = 3;
constexpr int     RADAR_SERVER_NAME_BYTES  = 260;
constexpr int     RADAR_CHANNEL_NAME_BYTES = 20;

// Where the channel list places a found player; an index it does not know names nothing.
std::string RadarPlaceName(int32_t server, int32_t channel) {
    if (server == -1 || g_pChannelList == nullptr) {
        return {};
    }
    char serverName[RADAR_SERVER_NAME_BYTES + 1]   = {};
    char channelName[RADAR_CHANNEL_NAME_BYTES + 1] = {};
    g_pChannelList->GetServerName(server, serverName, sizeof serverName);
    g_pChannelList->GetChannelName(server, channel, channelName, sizeof channelName);
    return std::string(serverName) + channelName;
}

}  // namespace

bool ReadRadarResult(CMsg& msg, RadarResult& out) {
    out = {};
    msg >> out.nickname;
    msg.ReadData(&out.result, sizeof out.result);
    if (out.result == RADAR_FOUND) {
        msg.ReadData(&out.server, sizeof out.server);
        msg.ReadData(&out.channel, sizeof out.channel);
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("a radar result shorter than its fields");
        return false;
    }
    return true;
}

std::string RadarResultText(const RadarResult& radar) {
    switch (radar.result) {
        case RADAR_FOUND:
            return Gbk("超级雷达搜索到玩家") + radar.nickname + Gbk("在\r\n") +
                   RadarPlaceName(radar.server, radar.channel);
        case RADAR_OFFLINE:
            return Gbk("超级雷达搜索到玩家") + radar.nickname + Gbk("不在线");
        case RADAR_NOT_FOUND:
            return Gbk("超级雷达未搜索到玩家") + radar.nickname;
        case RADAR_NONE_OWNED:
            return Gbk("请去商城购买超级雷达");
        default:
            return {};
    }
}
