#pragma once

// The keeper of player data: the local player's record, every other player the client has
// heard of (looked up by nickname, ASCII letter case ignored), and the side tables the player
// messages and text tables fill: mission slots, the day's house tasks, each player's badges,
// honour texts and the rainbow task rewards. Main thread only.
//
// Known records keep their addresses while they stay known: sorting and re-placing move list
// nodes, never records. Clear and RemovePlayer end a record, and so does the limit below.
//
// No lookup grows with the players known: nicknames are found through an index of folded
// names. Past KNOWN_PLAYER_LIMIT the strangers heard of longest ago are forgotten; the local
// player, friends, blacklisted players, the lover and intimate friend, and the players seated
// in the room or the house are always kept. The friends and the blacklist the server names
// have limits of their own, so what is always kept stays bounded too.

#include <array>
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PlayerInfo.h"

class CMsg;

struct MissionSlot {
    int32_t code      = -1;  // -1 empty
    char    text[260] = {};
    uint8_t done      = 0;
    uint8_t progress  = 0;
};

// One shared-house task as the task board and the task dialog show it: the server names a task by
// its id, the rest comes from the task table. States: 255 offered, 0 accepted, 1 done and ready to
// hand in, 2 handed in.
struct CCohabitTaskRecord {
    int32_t     code = 0;
    uint8_t     type = 0;        // 0 guide task, else the code's hundreds: 5, 6 or 7
    std::string text;            // GBK
    int32_t     expReward  = 0;  // -1 none
    int32_t     gReward    = 0;  // G coins, -1 none
    int32_t     itemReward = 0;  // item code, -1 none
    uint8_t     starKind   = 0;  // 0 a star, 1 a Cupid heart, other none
    uint8_t     state      = 0;
};

struct Badge {
    int32_t code    = 0;  // the series code while in progress, the honour's code once earned
    int32_t percent = 0;
    uint8_t flag    = 0;  // 1 worn

    bool operator==(const Badge&) const = default;
};

struct BadgeEntry {
    std::vector<Badge> progress;  // one per series, in the honour table's order
    std::vector<Badge> worn;
    std::vector<Badge> earned;
};

enum class BadgeList : int { Progress = 0, Worn = 1, Earned = 2 };

// Which honours' descriptions a reading of the honour table leaves empty: the profile's run, or
// the two runs the player panel's honour page hides.
enum class HonourBlanking { Profile, HonourPage };

struct HonourText {
    std::string title;  // GBK
    std::string text;
};

struct SingleReward {
    int32_t     gMoney = 0, mMoney = 0, maleCount = 0, femaleCount = 0;
    std::string maleItem, femaleItem;  // at most 49 bytes
};

struct ColorReward {
    int32_t gMoney = 0, mMoney = 0, maleCount = 0, femaleCount = 0;
    int32_t bonus = 0, valueMode0 = 0, extraMode1 = 0, valueMode1 = 0, extraMode2 = 0,
            valueMode2 = 0;
    std::string maleItem, femaleItem;
};

// The rainbow task's state: the owners store it from 63301, the rainbow dialog from its replies.
struct RainbowState {
    uint8_t  colour          = 0;  // 0..6
    int32_t  accepted        = 0;
    uint8_t  ring            = 0;  // 0..19, 20 after the last
    int32_t  stage           = 0;  // 0 in progress, 1 ready to submit, 2 all done
    int32_t  kind            = 0;  // transform: 0 free, 1 G money, 2 M money
    int32_t  bonus           = 0;  // percent added by transforms
    int32_t  redCount        = 0;
    uint32_t cooldownStart   = 0;  // local clock (ms); 0: none
    int32_t  cooldownMinutes = 0;
    int32_t  fastCost        = 1500;
    int32_t  keepCost        = 500;  // also the reset cost
    int32_t  skipCost        = 500;
};

struct EffectKey {
    int32_t a = 0, b = 0, c = 0;
};

class CPlayerInfoMgr;
inline CPlayerInfoMgr* g_pPlayerInfoMgr = nullptr;

class CPlayerInfoMgr {
public:
    using PlayerList = std::list<CPlayerInfo>;
    using Iterator   = PlayerList::iterator;

    static constexpr size_t  MISSION_SLOTS    = 5;
    static constexpr int32_t SESSION_LIMIT_MS = 1800000;
    // A channel holds a few hundred players and one channel list (2011) at most 3,276; this is
    // three full lists besides the friends, far beyond any real channel, and bounds the records
    // (some 5 KB each) a server can make the client keep.
    static constexpr size_t KNOWN_PLAYER_LIMIT = 10000;
    // A friend list or a blacklist holds tens of names, a few hundred at most; past these the
    // first names a list gives (and the additions before) are kept, the rest refused.
    static constexpr size_t FRIEND_LIMIT    = 2000;
    static constexpr size_t BLACKLIST_LIMIT = 2000;
    // One badge book a player the client may know; a book goes with its forgotten record.
    static constexpr size_t BADGE_BOOK_LIMIT = KNOWN_PLAYER_LIMIT + FRIEND_LIMIT + BLACKLIST_LIMIT;
    // Friend requests (2033) waiting for their answer; more are never outstanding in play.
    static constexpr uint32_t FRIEND_ADDS_ASKED_MOST = 16;

    CPlayerInfoMgr();
    ~CPlayerInfoMgr();
    CPlayerInfoMgr(const CPlayerInfoMgr&)            = delete;
    CPlayerInfoMgr& operator=(const CPlayerInfoMgr&) = delete;

    // --- known players ---
    CPlayerInfo* GetLocalPlayer() const { return m_localPlayer; }
    void         AddPlayer(const CPlayerInfo& record, bool isLocal, bool keep);
    CPlayerInfo* FindPlayer(std::string_view nickname);
    void         RemovePlayer(std::string_view nickname);
    CPlayerInfo* First(Iterator& it);
    CPlayerInfo* Next(Iterator& it);
    size_t       CountKnownPlayers() const { return m_knownPlayers.size(); }
    void         Clear();
    void         SortKnownPlayers();
    void         RequestPlayerInfo(std::string_view nickname);  // 14000
    void         ConsumeSpeakerUse();
    void         SendCertificateRequest();                                      // 6518
    void         SendCertificateNames(std::string_view a, std::string_view b);  // 6520
    int32_t      GetPlayerId() const { return m_playerId; }
    size_t       CountListedFriends() const { return m_friendKeys.size(); }
    size_t       CountListedBlacklisted() const { return m_blacklistKeys.size(); }
    // A friend request (2033) went out. An answer (2034) that no request waits for was not
    // asked for: the states tell of it in no box of their own.
    void NoteFriendAddAsked();
    bool TakeFriendAddAnswer();  // true: the answer of a request sent, which it ends
    // 4528: a player's name, then his student and promoter flags, stored when he is known. The
    // name is cut on a whole character to the nickname's size. Returns the record changed, if
    // any; a short message changes nothing.
    CPlayerInfo* UpdateKnownPlayerFlags(CMsg& msg);
    // The pet status poll (11018) that every state and the player panels share: true, and the
    // time taken as the last request, when the local player carries a pet and `period` has
    // passed since the last request, whichever state sent it (the rooms and the shared house
    // ask every minute, the others every five).
    static constexpr uint32_t PET_STATUS_PERIOD_MS = 300000;
    bool TakePetStatusTurn(uint32_t now, uint32_t period = PET_STATUS_PERIOD_MS);
    // The login switches the refresh on with no last request, so the first turn is at once.
    void StartPeriodicRefresh() {
        m_periodicRefresh        = 1;
        m_lastPetStatusRequestMs = 0;
    }
    bool IsPeriodicRefreshOn() const { return m_periodicRefresh != 0; }

    // --- missions and house tasks ---
    void             ResetMissionSlots();
    MissionSlot&     GetMissionSlot(size_t index) { return m_missionSlots[index % MISSION_SLOTS]; }
    const CCohabitTaskRecord* FindHouseTask(int32_t code) const;
    size_t                    CountHouseTasks() const { return m_houseTasks.size(); }
    const std::map<int32_t, std::unique_ptr<CCohabitTaskRecord>>& GetHouseTasks() const {
        return m_houseTasks;
    }
    // The task dialog's changes: one task's state (false for a task not in the map), and the
    // guide chain's next step, which replaces the whole map by the guide row that follows the
    // handed-in task (false, map kept, after the last guide task or for a task outside it).
    bool SetHouseTaskState(int32_t code, uint8_t state);
    bool AdvanceGuideHouseTask(int32_t handedIn);

    // --- messages ---
    void OnMsg(CMsg& msg);
    void OnBadgeList(CMsg& msg);   // 14001
    void OnWornBadges(CMsg& msg);  // 14004

    // --- badges (keyed by the exact nickname) ---
    void        ResetBadgeEntry(const std::string& nickname);
    void        AddBadge(const std::string& nickname, int32_t code, int32_t percent, uint8_t flag);
    void        UpdateBadgeProgress(const std::string& nickname, int32_t code, int32_t seriesCode,
                                    int32_t percent, uint8_t flag);
    bool        SetWornBadge(const std::string& nickname, int32_t code, uint8_t flag);
    void        ClearBadgeEntry(const std::string& nickname);
    bool        GetWornBadgeCount(const std::string& nickname, int32_t& count) const;
    bool        GetBadgeCounts(const std::string& nickname, int32_t& wornCount,
                               int32_t& progressCount) const;
    bool        GetEarnedBadgeCount(const std::string& nickname, int32_t& count) const;
    bool        GetBadge(const std::string& nickname, int32_t index, int32_t list, int32_t& code,
                         int32_t& percent) const;
    bool        FindBadgePercent(const std::string& nickname, int32_t list, int32_t code,
                                 int32_t& percent) const;
    void        SetBadgeOwnerKind(const std::string& nickname, uint8_t kind);
    bool        GetBadgeOwnerKind(const std::string& nickname, uint8_t& kind) const;
    static bool IsSpecialItemCode(int32_t code);   // badges of which one is worn at most
    static bool IsSpecialItemCodeB(int32_t code);  // 101273..101282, 101305..101307
    const BadgeEntry* FindBadgeEntry(const std::string& nickname) const;

    // --- text tables ---
    void        LoadHonourInfo(HonourBlanking blanking = HonourBlanking::Profile);
    void        AddPairEntry(int32_t code, const std::string& title, const std::string& text);
    void        ClearPairTable() { m_honourTexts.clear(); }
    bool        GetHonourText(int32_t code, std::string& title, std::string& text) const;
    void        AddHonourSeriesLink(int32_t honourCode, int32_t seriesCode);
    void        LoadRainbowMissions();
    void        GetRainbowMissionText(int32_t line, std::string& text) const;
    void        LoadHortationSingle();
    void        LoadHortationColor();
    std::string GetSingleRewardText(uint8_t row) const;
    std::string GetColorRewardText(uint8_t row) const;
    bool        GetColorRewardValues(int32_t& bonus, int32_t& value) const;
    bool        GetColorRewardExtra(int32_t& extra) const;
    void        Load3dEftTable();
    // The parsers behind the loaders, for tests and tools.
    void ParseHonourInfo(std::string_view text,
                         HonourBlanking   blanking = HonourBlanking::Profile);
    void ParseRainbowMissions(std::string_view text);
    void ParseHortationSingle(std::string_view text);
    void ParseHortationColor(std::string_view text);
    void Parse3dEft(std::string_view text);

    const std::vector<int32_t>&            GetHonourSeries() const { return m_honourSeries; }
    const std::map<int32_t, int32_t>&      GetSeriesOfHonour() const { return m_seriesOfHonour; }
    const std::map<int32_t, EffectKey>&    GetEffectKeys() const { return m_effectKeys; }
    const std::map<int32_t, EffectKey>&    GetEffectKeysB() const { return m_effectKeysB; }
    const std::map<uint8_t, SingleReward>& GetHortationSingle() const { return m_hortationSingle; }
    const std::map<uint8_t, ColorReward>&  GetHortationColor() const { return m_hortationColor; }

    // --- settings other screens read and write ---
    uint32_t    m_createdAt         = 0;
    uint8_t     m_houseTaskMark     = 255;
    uint8_t     m_taskListPending   = 1;  // the day's task list (12101) is still to ask for
    uint8_t     m_houseTasksPending = 1;  // the house tasks (13032) are still to ask for
    uint8_t     m_houseTasksLocked  = 0;
    uint8_t     m_badgesChanged     = 0;
    uint8_t     m_missionsReset     = 0;
    int32_t     m_sessionLimitMs    = SESSION_LIMIT_MS;
    int32_t     m_timingA           = 1500;
    int32_t     m_timingB           = 500;
    int32_t     m_timingC           = 500;
    int32_t     m_timingD           = 500;
    uint8_t     m_timingFlagA       = 1;
    int32_t     m_timingValues[4]   = {};
    uint8_t     m_timingFlagB       = 1;
    uint8_t     m_timingFlagC       = 0;
    uint8_t     m_timingFlagD       = 0;
    // The rainbow task as 63301 and the rainbow dialog's replies leave it.
    RainbowState m_rainbow;
    // The player the certificate and bangle dialogs open on, with the gender shown for them.
    void SetTargetName(const std::string& nickname, uint8_t gender) {
        m_certificateText = nickname;
        m_targetGender    = gender;
    }
    std::string m_certificateText;  // the target name of the certificate dialog, GBK
    uint8_t     m_targetGender           = 0;
    int32_t     m_certificateState       = 0;  // 6518 goes only while 0 or 1
    int32_t     m_coupleCertificateCode  = 0;
    int32_t     m_friendCount            = 0;
    uint32_t    m_friendsAdded           = 0;  // since the client started: the level tasks
    uint32_t    m_cabinetCount           = 0;  // items in the house cabinet: the level tasks
    uint8_t     m_afterLogin             = 0;
    uint32_t    m_lastPetStatusRequestMs = 0;  // the last 11018
    uint8_t     m_periodicRefresh        = 0;  // set by the login reply
    int32_t     m_markedItemCount        = 0;
    int32_t     m_firstItemListValue     = 0;  // the first value of the item list 7018
    uint8_t     m_bossNotice             = 1;
    uint8_t     m_roomAnnouncement       = 0;
    // The lobby's entrance line: allowed once the login set this, at most one per five minutes.
    uint8_t     m_announceAllowed        = 0;
    uint8_t     m_hasAnnounced           = 0;  // 0: no line yet, whatever the clock says
    uint32_t    m_lastAnnounceMs         = 0;  // program time of the last line
    // The world boss as 2164 to 2168 left it, read by the boss notice: two values, the wait
    // split at the hour and when it was told (monotonic ms).
    struct BossState {
        int32_t  value1 = 0, value2 = 0;
        int32_t  waitBeyondHour = 0;  // seconds past 3600
        int32_t  waitWithinHour = 0;  // at most 3600 seconds
        uint32_t stamp          = 0;
    };
    BossState   m_boss;
    // Sets the block from 2168's values and wait in seconds, told at `now`.
    void SetBossState(int32_t value1, int32_t value2, int32_t seconds, uint32_t now) {
        m_boss.value1         = value1;
        m_boss.value2         = value2;
        // A negative wait from the server means none, not a clock running backwards.
        m_boss.waitBeyondHour = seconds > 3600 ? seconds - 3600 : 0;
        m_boss.waitWithinHour = seconds > 3600 ? 3600 : (seconds > 0 ? seconds : 0);
        m_boss.stamp          = now;
    }

private:
    // A known record and when it was first heard of, for forgetting the oldest strangers.
    struct KnownEntry {
        Iterator node;
        uint64_t arrival = 0;
    };

    Iterator FindNode(std::string_view nickname);
    Iterator AppendRecord(const CPlayerInfo& record);  // indexed; the limit applied first
    void     EraseRecord(Iterator node);
    bool     IsAlwaysKept(const CPlayerInfo& record) const;
    void     ForgetOldStrangers();
    void     PlaceRecord(const CPlayerInfo& record, bool behindLoverInChannel);
    Iterator SecondPlace();
    Iterator AfterWrapping(Iterator it);

    void OnPlayerInfo(CMsg& msg);
    bool ReadPlayerProfile(CMsg& msg, CPlayerInfo& record);  // false: a count that cannot fit
    bool ReadPets(CMsg& msg, CPlayerInfo& record);
    void ReadBaby(CMsg& msg, CPlayerInfo& record);
    void OnChannelUsers(CMsg& msg);
    void OnFriendList(CMsg& msg);
    void OnFriendAdded(CMsg& msg);
    void OnFriendRemoved(CMsg& msg);
    void OnBlacklist(CMsg& msg);
    void OnBlacklistAdded(CMsg& msg);
    void OnBlacklistRemoved(CMsg& msg);
    void OnMissionStates(CMsg& msg);
    void OnMissionDone(CMsg& msg);
    void OnHouseTasks(CMsg& msg);
    void OnHouseTaskStates(CMsg& msg);
    void OnHouseTaskDone(CMsg& msg);
    void OnConstellationMark(CMsg& msg);
    void MarkFriend(const char* nickname, uint8_t state3, uint8_t state1, int32_t sortKey,
                    bool withValues);
    void MarkBlacklisted(const char* nickname);
    // The name joins the listed friends (or blacklist) and leaves the other list: false, logged
    // once, when the list is full and the name not on it.
    bool ListFriend(std::string_view nickname);
    bool ListBlacklisted(std::string_view nickname);
    // A whole list replaces the listed names: those it no longer holds lose `flag`. Returns how
    // many of `names` fit within `limit`; the rest are refused, logged once.
    void         Unlist(std::unordered_set<std::string>& listed, std::string_view nickname);
    size_t       ReplaceListed(std::unordered_set<std::string>&     listed,
                               const std::vector<std::string_view>& names, size_t limit,
                               uint8_t CPlayerInfo::*flag, bool& limitLogged, const char* what);
    MissionSlot* MissionSlotOfCode(int32_t code);

    CPlayerInfo* m_localPlayer = nullptr;
    PlayerList   m_knownPlayers;
    std::unordered_map<std::string, KnownEntry>  m_byNickname;  // keyed by the folded name
    std::deque<std::pair<std::string, uint64_t>> m_arrivals;    // oldest first
    uint64_t                                     m_nextArrival    = 0;
    size_t                                       m_nextForgetSize = KNOWN_PLAYER_LIMIT;
    bool                                         m_limitLogged    = false;
    // The folded names the server's friend list and blacklist hold, bounded by their limits.
    std::unordered_set<std::string> m_friendKeys;
    std::unordered_set<std::string> m_blacklistKeys;
    bool                            m_friendLimitLogged    = false;
    bool                            m_blacklistLimitLogged = false;
    bool                            m_badgeLimitLogged     = false;
    uint32_t                        m_friendAddsAsked      = 0;
    int32_t      m_playerId = 0;
    MissionSlot  m_missionSlots[MISSION_SLOTS];

    std::map<int32_t, std::unique_ptr<CCohabitTaskRecord>> m_houseTasks;
    std::map<std::string, BadgeEntry>             m_badgeBook;
    std::map<std::string, uint8_t>                m_badgeOwnerKinds;
    std::map<int32_t, HonourText>                 m_honourTexts;
    std::vector<int32_t>                          m_honourSeries;
    std::map<int32_t, int32_t>                    m_seriesOfHonour;
    std::map<int32_t, std::string>                m_rainbowMissions;
    std::map<uint8_t, SingleReward>               m_hortationSingle;
    std::map<uint8_t, ColorReward>                m_hortationColor;
    std::map<int32_t, EffectKey>                  m_effectKeys;
    std::map<int32_t, EffectKey>                  m_effectKeysB;
};

// The local player's record; null before the manager exists or the record has arrived.
inline CPlayerInfo* LocalPlayerRecord() {
    return g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->GetLocalPlayer() : nullptr;
}

// A friend request goes out: noted with the player manager, when there is one.
void NoteFriendRequestSent();
// A friend answer (2034) came: true when a request waited for it, or no manager keeps count.
bool TakeFriendRequestAnswer();

// Nicknames compare with ASCII letters folded; the bytes of a double-byte character compare as
// they are.
bool SameNickname(std::string_view a, std::string_view b);
// Two nicknames have one key exactly when SameNickname holds: for indexes by nickname.
std::string SameNicknameKey(std::string_view nickname);
