/*
 * Keeps the servers and their channels as channel list messages bring them in, and answers lookups
 * by list position or by server id. The list starts with six servers whose ids equal their
 * positions; a message can add one for an unknown small id. Each message appends to the channels
 * already held, so a fresh list needs ClearChannels first. Gaps in the channel indexes are filled
 * with placeholders, which the getters return like real channels and IsChannelReal tells apart.
 */
#include "ChannelList.h"

#include <cstring>

#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

// Bounds both the entries one message may promise and the channels one server may hold.
constexpr int32_t kMaxChannelEntries = 4096;

// Copies at most size - 1 bytes and always ends the text, because strncpy writes no terminator
// when the name fills the space. A null buffer or a size of 0 or less is left alone.
void CopyName(char* out, int size, const char* name) {
    if (out == nullptr || size <= 0) {
        return;
    }
    std::strncpy(out, name, static_cast<size_t>(size - 1));
    out[size - 1] = '\0';
}

}  // namespace

CChannelList::CChannelList() : m_servers(DEFAULT_SERVERS) {
    for (size_t i = 0; i < DEFAULT_SERVERS; ++i) {
        m_servers[i].id = static_cast<int32_t>(i);
    }
    // The global points at the list constructed last; the destructor clears it only if it still
    // points at the list being destroyed.
    g_pChannelList = this;
}

CChannelList::~CChannelList() {
    if (g_pChannelList == this) {
        g_pChannelList = nullptr;
    }
}

// The pointer goes stale when a server is added, since m_servers may then move its records.
ServerRecord* CChannelList::FindServerMutable(uint16_t id) {
    for (ServerRecord& server : m_servers) {
        if (static_cast<uint16_t>(server.id) == id) {
            return &server;
        }
    }
    return nullptr;
}

const ServerRecord* CChannelList::FindServer(int id) const {
    // Only the low 16 bits count, so 65537 finds server 1. The const_cast shares one search, and
    // the result is const again for the caller.
    return const_cast<CChannelList*>(this)->FindServerMutable(static_cast<uint16_t>(id));
}

bool CChannelList::OnChannelList(CMsg& msg, const std::function<void()>& closeWaitBox) {
    int32_t count        = 0;
    uint8_t keepWaitBox  = 0;
    msg.ReadData(&count, 4);
    MsgReadByte(msg, keepWaitBox);
    // Checked before the loop, so a bad count neither closes the wait box nor changes the list.
    if (msg.IsBad() || count < 0 || count > kMaxChannelEntries) {
        MRV_LOG_WARNING("channel list: a count of %d; nothing read", count);
        return false;
    }
    if (keepWaitBox == 0 && closeWaitBox) {
        // Runs before the entries are read, so the box closes even when the message later turns
        // out short.
        closeWaitBox();
    }
    bool full = false;
    for (int32_t i = 0; i < count; ++i) {
        ChannelRecord entry;
        int32_t       discarded = 0;
        msg.ReadData(&entry.serverId, 2).ReadData(&entry.channelIndex, 2);
        msg >> entry.name;
        msg.ReadData(&entry.value1, 4).ReadData(&entry.value2, 4).ReadData(&entry.value3, 4);
        // Read only to move past it; without this the next entry would start four bytes early.
        msg.ReadData(&discarded, 4);
        if (msg.IsBad()) {
            MRV_LOG_WARNING("channel list: %d entries promised, the message ends at entry %d",
                            count, i);
            return false;
        }
        entry.isReal          = 1;
        const uint16_t id     = static_cast<uint16_t>(entry.serverId);
        ServerRecord*  server = FindServerMutable(id);
        if (server == nullptr) {
            // Ids are compared unsigned, so a serverId of -1 becomes 65535 and is skipped. The
            // entry has been read in full by now, so the next one still starts at the right place.
            if (id > MAX_ADDED_ID) {
                continue;
            }
            m_servers.push_back(ServerRecord{});
            server     = &m_servers.back();
            server->id = entry.serverId;
        }
        // Lists that keep coming for a server no entry clears would grow it without end.
        if (server->channels.size() >= static_cast<size_t>(kMaxChannelEntries)) {
            if (!full) {
                MRV_LOG_WARNING("channel list: server %u holds %d channels; the rest are dropped",
                                id, kMaxChannelEntries);
                full = true;
            }
            continue;
        }
        if (entry.channelIndex > MAX_CHANNEL_INDEX) {
            MRV_LOG_WARNING("channel list: channel index %u of server %u is past %u; no placeholders",
                            entry.channelIndex, id, MAX_CHANNEL_INDEX);
        } else {
            // Placeholders keep a channel's position equal to its index, for a new server too.
            while (server->channels.size() < entry.channelIndex) {
                ChannelRecord placeholder = entry;
                placeholder.channelIndex  = static_cast<uint16_t>(server->channels.size());
                placeholder.isReal        = 0;
                server->channels.push_back(placeholder);
            }
        }
        server->channels.push_back(entry);
    }
    msg >> m_areaName;
    return true;
}

// The pointer leads into the channel vector and holds only until that server's channels or the
// server list change.
const ChannelRecord* CChannelList::GetChannel(int serverPos, int channelPos) const {
    if (serverPos < 0 || serverPos >= GetServerCount()) {
        return nullptr;
    }
    const std::vector<ChannelRecord>& channels = m_servers[static_cast<size_t>(serverPos)].channels;
    if (channelPos < 0 || static_cast<size_t>(channelPos) >= channels.size()) {
        return nullptr;
    }
    return &channels[static_cast<size_t>(channelPos)];
}

int CChannelList::GetChannelCount(int serverPos) const {
    if (serverPos < 0 || serverPos >= GetServerCount()) {
        return 0;
    }
    return static_cast<int>(m_servers[static_cast<size_t>(serverPos)].channels.size());
}

int CChannelList::GetServerId(int serverPos) const {
    if (serverPos < 0 || serverPos >= GetServerCount()) {
        return -1;
    }
    // The unsigned cast keeps a valid id from being negative, so -1 can only mean a bad position.
    return static_cast<uint16_t>(m_servers[static_cast<size_t>(serverPos)].id);
}

int CChannelList::GetChannelIndex(int serverPos, int channelPos) const {
    const ChannelRecord* channel = GetChannel(serverPos, channelPos);
    return channel != nullptr ? channel->channelIndex : -1;
}

void CChannelList::GetServerName(int serverPos, char* out, int size) const {
    const bool ok = serverPos >= 0 && serverPos < GetServerCount();
    // A bad position writes an empty text, so the caller's buffer never keeps an old name.
    CopyName(out, size, ok ? m_servers[static_cast<size_t>(serverPos)].name : "");
}

void CChannelList::GetChannelName(int serverPos, int channelPos, char* out, int size) const {
    const ChannelRecord* channel = GetChannel(serverPos, channelPos);
    CopyName(out, size, channel != nullptr ? channel->name : "");
}

// Takes a position, not an id. A negative number passed in converts to a huge unsigned one and
// fails the bound; names are cut to 259 bytes.
void CChannelList::SetServerName(unsigned serverPos, const char* name) {
    if (serverPos < m_servers.size() && name != nullptr) {
        ServerRecord& server = m_servers[serverPos];
        CopyName(server.name, static_cast<int>(sizeof server.name), name);
    }
}

// Takes a server id and a channel index, unlike the getters by position. The first channel with
// that index decides, and an unknown server or channel counts as not real.
bool CChannelList::IsChannelReal(int serverId, int channelIndex) const {
    const ServerRecord* server = FindServer(serverId);
    if (server == nullptr) {
        return false;
    }
    for (const ChannelRecord& channel : server->channels) {
        if (channel.channelIndex == channelIndex) {
            return channel.isReal != 0;
        }
    }
    return false;
}

// Empties the channels of the default servers; their records, ids and names stay, so positions
// don't shift.
void CChannelList::ClearChannels() {
    for (size_t i = 0; i < DEFAULT_SERVERS && i < m_servers.size(); ++i) {
        m_servers[i].channels.clear();
    }
}
