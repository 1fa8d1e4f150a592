#pragma once

// The family data the client keeps: the rankings, the search results, the player's own family
// with its members and applicants, the players of a clubhouse, the items the family owns and the
// family shop catalogue (".\FamilyShop.dat", a loose file of the installation folder). The
// router hands the family replies here before the state sees them; the family screens, the hall
// and the lobbies read the lists. Counts on the wire and in the file are checked against the
// bytes that follow; a short reply changes nothing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CMsg;

// Text fields keep at most N - 1 bytes of their char[N] buffers, cut on a whole character.
constexpr size_t  FAMILY_NAME_BYTES    = 12;
constexpr size_t  FAMILY_PLAYER_BYTES  = 16;
constexpr size_t  FAMILY_SLOGAN_BYTES  = 30;
constexpr size_t  FAMILY_INTRO_BYTES   = 150;
constexpr size_t  FAMILY_TITLE_BYTES   = 12;
constexpr size_t  FAMILY_SHOP_SECTIONS = 6;
constexpr int32_t FAMILY_SHOP_VERSION  = 100;
constexpr size_t  FAMILY_SHOP_RECORD   = 168;
constexpr uint8_t FAMILY_DUTY_CHIEF    = 255;
constexpr uint8_t FAMILY_OUTSIDE_RANK  = 255;

struct FamilyMember {
    FamilyMember() = default;
    FamilyMember(std::string name_, int32_t level_ = -1, int32_t value_ = -1, uint8_t sex_ = 255,
                 uint8_t duty_ = 255, std::string nickname_ = {})
        : name(std::move(name_)),
          level(level_),
          value(value_),
          sex(sex_),
          duty(duty_),
          nickname(std::move(nickname_)) {}

    std::string name;  // GBK, the player's name
    int32_t     level = -1;
    int32_t     value = -1;  // shown as the server sends it
    uint8_t     sex   = 255;
    uint8_t     duty  = 255;  // 255 chief (and every applicant), 2 vice chief, 1 administrator
    std::string nickname;     // GBK, the member's title inside the family
};

struct FamilyInfo {
    std::string               name;  // GBK
    std::string               chief;
    std::string               slogan;
    std::string               announcement;
    std::string               introduction;
    int16_t                   emblem     = -1;
    uint16_t                  headCount  = 0;
    uint16_t                  headLimit  = 0;
    int32_t                   id         = -1;
    uint8_t                   level      = 0;
    uint32_t                  popularity = 0;
    uint32_t                  honour     = 0;
    uint8_t                   rank       = FAMILY_OUTSIDE_RANK;
    int32_t                   bank       = -1;
    uint8_t                   open       = 1;
    std::vector<FamilyMember> members;
    std::vector<FamilyMember> applicants;
};

struct FamilyRoomPlayer {
    int32_t     familyId = -1;
    uint8_t     duty     = 255;
    std::string name;  // GBK
    uint16_t    order      = 0;
    uint8_t     sex        = 255;
    uint8_t     sameFamily = 0;
};

struct FamilyShopItem {
    int32_t     lead = 0;
    std::string name;  // GBK
    int32_t     popularity = 0;
    int32_t     price      = 0;
    std::string description;
    uint8_t     state = 255;
    int32_t     index = 0;
};
using FamilyShopSections = std::array<std::vector<FamilyShopItem>, FAMILY_SHOP_SECTIONS>;

// The catalogue: int32 version 100, then sections 1..6, each int32 number, int32 count and
// count records of 168 bytes. The sections read before a fault stay; false (logged) on a wrong
// version or number, or a count the file cannot hold. The shop and the fortune screen share it.
bool ReadFamilyShopFile(std::string_view bytes, FamilyShopSections& sections);
// The id the wire names a catalogue entry by: index + 1 in section 1, 100 * section + index + 1.
int32_t FamilyShopItemId(size_t section, size_t index);

// 7546: i32 result; 0: the family. nullopt (logged) when short; `result` is the code.
struct FamilyDetails {
    int32_t    result = 0;
    FamilyInfo family;
};
std::optional<FamilyDetails> ReadFamilyDetails(CMsg& msg);

// The lists the server sends in parts, each when a screen asks for it.
enum class FamilyList : uint8_t { Search, Applicants, Members, RoomPlayers, Count };

class CFamilyMgr;
inline CFamilyMgr* g_pFamilyMgr = nullptr;

class CFamilyMgr {
public:
    CFamilyMgr();
    ~CFamilyMgr();
    CFamilyMgr(const CFamilyMgr&)            = delete;
    CFamilyMgr& operator=(const CFamilyMgr&) = delete;

    // A family has some dozens of members, a search or a clubhouse some dozens of entries and a
    // ranking at most 255 a reply; past this a list keeps what came and the log says so once.
    static constexpr size_t LIST_LIMIT = 5000;

    void OnMessage(CMsg& msg);  // 7528, 7536, 7538, 7540, 7548, 7550, 7586, 7590
    // Empties the list and takes its parts until one says no more follow; a part nobody asked
    // for is ignored (logged once). Every request for one of these lists goes with its Ask.
    void Ask(FamilyList list);
    // Empties the list and takes no more of it: the screen that shows it has closed.
    void Forget(FamilyList list);
    // A game path; a relative one is read in the installation folder.
    bool LoadShopFile(std::string_view path);
    // The member of that name, else the applicant, else null.
    FamilyMember* FindMember(std::string_view name);
    // Every field of the current family back to its first value; its lists stay.
    void ResetCurrentFamily();

    std::vector<FamilyMember>& GetMembers() { return m_current.members; }
    std::vector<int32_t>&      GetItemNumbers() { return m_ownedItems; }
    // The names of the props (section 6), in catalogue order.
    std::vector<std::string> GetShopItemNames() const;
    void                     SetShopItemNames(const std::vector<std::string>& names);

    // The channel last asked for, and whether that ask moved to another one: a new channel sends
    // its own member list, the same one leaves the lobby to rebuild the list it has.
    uint32_t                      m_lastServer      = 0;
    uint32_t                      m_lastChannel     = 0;
    uint8_t                       m_lastChannelChanged = 0;  // the last entered channel changed
    int32_t                       m_topFamilyId     = -1;
    std::string                   m_topFamilyName;
    std::string                   m_topFamilyChief;
    uint16_t                      m_topFamilyPopularity = 0;
    std::vector<FamilyInfo>       m_popularityRanking;
    std::vector<FamilyInfo>       m_honourRanking;
    std::vector<FamilyInfo>       m_searchResults;
    std::vector<FamilyRoomPlayer> m_roomPlayers;
    FamilyInfo                    m_current;
    int32_t                       m_tabAfterRoom    = 1;
    int32_t                       m_tabAfterShop    = 1;
    int32_t                       m_visitedFamilyId = -1;
    std::string                   m_visitedFamilyName;
    uint8_t                       m_applicantsMore  = 0;
    uint8_t                       m_membersMore     = 0;
    uint8_t                       m_searchMore      = 1;
    uint8_t                       m_roomPlayersMore = 0;
    FamilyShopSections            m_shop;
    std::vector<int32_t>          m_ownedItems;

private:
    struct ListAsk {
        bool asked         = false;
        bool warnedUnasked = false;
        bool warnedFull    = false;
    };
    // Adds a part of an asked list up to the limit; false (logged once) when it was not asked.
    template <class T>
    bool TakePart(FamilyList which, std::vector<T>& list, std::vector<T>& part, uint8_t more,
                  const char* what);

    void OnTopFamilyAck(CMsg& msg);
    void OnRankingAck(CMsg& msg, std::vector<FamilyInfo>& ranking, bool honour);
    void OnSearchAck(CMsg& msg);
    void OnApplicantsAck(CMsg& msg);
    void OnMembersAck(CMsg& msg);
    void OnRoomPlayersAck(CMsg& msg);
    void OnOwnedItemsAck(CMsg& msg);

    std::array<ListAsk, static_cast<size_t>(FamilyList::Count)> m_asks{};
    std::array<bool, 2> m_rankingFullWarned{};  // popularity, honour
};
