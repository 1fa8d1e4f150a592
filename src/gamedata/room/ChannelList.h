#pragma once

// The servers and channels the server offers on the server-selection screen: filled from the
// channel list (1003), named by the server names (1019, through SetServerName), read when the
// screen lays out its buttons and when the player picks a channel. Getters take positions in the
// server list; the message and FindServer use server ids (their low 16 bits).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class CMsg;

struct ChannelRecord {
    int16_t  serverId     = 0;
    uint16_t channelIndex = 0;
    char     name[20]     = {};
    int32_t  value1 = 0, value2 = 0, value3 = 0;
    uint8_t  isReal       = 0;  // 0: a placeholder that keeps positions equal to indexes
};

struct ServerRecord {
    int32_t                    id        = 0;
    char                       name[260] = {};
    std::vector<ChannelRecord> channels;
};

class CChannelList;
inline CChannelList* g_pChannelList = nullptr;

class CChannelList {
public:
    static constexpr size_t   DEFAULT_SERVERS   = 6;
    static constexpr uint16_t MAX_ADDED_ID      = 6;    // an unknown server is added up to id 6
    static constexpr uint16_t MAX_CHANNEL_INDEX = 255;  // no more placeholders than that

    CChannelList();
    ~CChannelList();
    CChannelList(const CChannelList&)            = delete;
    CChannelList& operator=(const CChannelList&) = delete;

    // False (logged, whatever was read kept) when the message is short or its count is bad.
    bool OnChannelList(CMsg& msg, const std::function<void()>& closeWaitBox = {});

    int  GetServerCount() const { return static_cast<int>(m_servers.size()); }
    int  GetChannelCount(int serverPos) const;                 // 0 for a bad position
    int  GetServerId(int serverPos) const;                     // low 16 bits; -1 for a bad position
    int  GetChannelIndex(int serverPos, int channelPos) const;  // -1 for a bad position
    void GetServerName(int serverPos, char* out, int size) const;  // empty for a bad position
    void GetChannelName(int serverPos, int channelPos, char* out, int size) const;
    void SetServerName(unsigned serverPos, const char* name);
    const ServerRecord*  FindServer(int id) const;
    const ChannelRecord* GetChannel(int serverPos, int channelPos) const;  // null when bad
    bool                 IsChannelReal(int serverId, int channelIndex) const;
    void                 ClearChannels();
    const char*          GetAreaName() const { return m_areaName; }

private:
    ServerRecord* FindServerMutable(uint16_t id);

    std::vector<ServerRecord> m_servers;
    char                      m_areaName[160] = {};
};
