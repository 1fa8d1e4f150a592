#pragma once

// The server's activities and their prizes. The list is mirrored in the cache folder's
// "ActAddPrizeFile.dat", so the server sends it again (2089, in chunks) only when the version
// the client names (2088) is not its own. Also the hunting play count (2121) and the awards the
// server grants during a song (2097), which the result rows show; the room empties those at the
// next game's start.
//
// The one rule: the file is outside input. A file whose counts run past its bytes is refused
// whole, and a refused or broken transfer leaves the stored file and the list as they were.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gamedata/room/SongListMgr.h"
#include "net/Msg.h"

// One award announced during a song (2097): a key, then a value for keys up to 1, else two bytes.
struct ActPendingAward {
    int32_t key    = 0;
    int32_t value  = 0;
    uint8_t first  = 0;
    uint8_t second = 0;
};

// More awards than game phases is a server gone wrong: the list keeps this many.
constexpr size_t ACT_PRIZE_PENDING_MAX = 64;

// The awards of the song under way.
class ActPendingList {
public:
    // False, and the award dropped, once the list is full.
    bool AddPending(const ActPendingAward& award);
    void ClearPending() { pending.clear(); }
    // The beat battle keeps at most a pair: an even key starts the list again; an odd one
    // joins a lone even one, takes a lone odd one's place or the second place of a pair; a
    // negative odd key, and anything once more than two wait, is dropped.
    void AddPendingPair(const ActPendingAward& award);

    std::vector<ActPendingAward> pending;
};

// One prize of an activity.
struct ActPrize {
    int32_t               amount       = 0;   // what it costs in the activity's points or games
    int32_t               maleItem     = -1;  // given to and previewed for male players
    int32_t               maleValue2   = 0;
    int32_t               maleValue3   = 0;
    int32_t               femaleItem   = -1;
    int32_t               femaleValue2 = 0;
    int32_t               femaleValue3 = 0;
    int32_t               kind1Amount  = 0;
    std::vector<uint32_t> pairFirsts;
    std::vector<uint32_t> pairSeconds;
    int32_t               spare       = -1;
    int32_t               kind2Amount = 0;
    uint8_t               flag        = 1;

    // What an exchange request names: 1, else 2, else 0.
    int32_t ExchangeKind() const { return kind1Amount >= 1 ? 1 : kind2Amount >= 1 ? 2 : 0; }
};

struct ActInfo {
    static constexpr int32_t HUNTING_KIND = 21;

    int32_t               id = -1;
    std::string           name;       // at most 39 bytes
    std::string           startDate;  // begins with YYYYMMDD
    std::string           endDate;
    int32_t               minLevel  = -1;
    int32_t               spare     = -1;
    int32_t               kind      = -1;
    uint8_t               flag      = 0;
    int32_t               startHour = 0;
    int32_t               endHour   = 24;
    std::string           text;
    std::vector<ActPrize> prizes;
};

struct ActPrizeData {
    std::string          header;  // the version text; empty while nothing is cached
    std::vector<ActInfo> activities;
};

// The cache file's layout (little-endian, no padding).
constexpr size_t ACT_FILE_HEADER_BYTES  = 10;
constexpr size_t ACT_FILE_TOP_BYTES     = 14;   // header, u32 activity count
constexpr size_t ACT_RECORD_BYTES       = 645;  // before the activity's prizes
constexpr size_t ACT_PRIZE_RECORD_BYTES = 45;   // before the prize's pairs
constexpr size_t ACT_NAME_BYTES         = 40;
constexpr size_t ACT_DATE_BYTES         = 13;
constexpr size_t ACT_TEXT_BYTES         = 550;

// Parses a whole cache file; nullopt (logged) when a count runs past the bytes, so no record is
// made of bytes the file does not hold.
std::optional<ActPrizeData> ReadActPrizeFile(std::span<const uint8_t> bytes);
// The same layout written back; the tools and tests make their files with it.
std::vector<uint8_t> WriteActPrizeFile(const ActPrizeData& data);

class CActPrizeMgr;
inline CActPrizeMgr* g_pActPrizeMgr = nullptr;

class CActPrizeMgr : public ActPendingList {
public:
    static constexpr const char* FILE_NAME      = "ActAddPrizeFile.dat";
    static constexpr size_t      MAX_FILE_BYTES = 4 * 1024 * 1024;
    static constexpr size_t      PLAY_COUNTS    = 3;

    CActPrizeMgr();
    ~CActPrizeMgr();
    CActPrizeMgr(const CActPrizeMgr&)            = delete;
    CActPrizeMgr& operator=(const CActPrizeMgr&) = delete;

    // Tests point the manager at their own folder; otherwise the user's cache folder.
    void                  SetCacheDir(std::filesystem::path dir) { m_cacheDir = std::move(dir); }
    std::filesystem::path GetFilePath() const;

    // A missing or refused file leaves an empty list and header, so 2088 asks for the list again.
    bool LoadFile(const std::filesystem::path& path);
    bool LoadDefaultFile() { return LoadFile(GetFilePath()); }

    void ReceiveFileChunk(CMsg& msg);  // 2089
    void OnMsg(CMsg& msg);             // 2091, 2093, 2121 from the router
    void OnPlayCountAck(CMsg& msg);    // 2121

    const std::string&  GetHeader() const { return m_data.header; }
    const ActPrizeData& GetData() const { return m_data; }
    int32_t GetActivityCount() const { return static_cast<int32_t>(m_data.activities.size()); }
    const ActInfo*  GetActivity(int32_t index) const;  // null outside the list
    int32_t         GetPrizeCount(int32_t activity) const;
    const ActPrize* GetPrize(int32_t activity, int32_t prize) const;
    int32_t GetPlayCount(size_t slot) const { return slot < PLAY_COUNTS ? m_playCounts[slot] : 0; }
    bool    IsReceiving() const { return m_download.IsActive(); }

private:
    std::filesystem::path            m_cacheDir;
    ActPrizeData                     m_data;
    CChunkAssembler                  m_download{MAX_FILE_BYTES};
    std::array<int32_t, PLAY_COUNTS> m_playCounts{};
};

// 2088 naming the cached version: the manager's header, "" when nothing is cached or there is no
// manager, so the server sends the whole list.
CMsg MakeActPrizeRequest();
