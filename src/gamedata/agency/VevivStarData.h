#pragma once

// The star agency's model: the stars of the player's own agency and of every visited friend's,
// with their clothes and bought items; the level tables read from the agency's text tables;
// the friend list beside the agency, the two agency rankings and the few values that carry
// over between agency screens. It builds the star and star-item requests and reads their
// replies. Nothing here draws or owns a control. Main thread only.
//
// Replies are read whole, then applied: a short or over-counted reply changes nothing.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

class CMsg;
class CPlayerInfo;

// An item bought for a star: kind (the part is kind % 100: 0 head, 1 coat, 2 pants, 3 shoes,
// 4 hand, 5 expression, 6 glasses, 7 wings, 8 necklace), code, worn (1) and days left.
struct CVevivStarItem {
    int32_t kind = 0;
    int32_t code = 0;
    int32_t worn = 0;
    int32_t days = 0;
};

// One star; owned by its agency.
struct CVevivStarInfo {
    static constexpr size_t  NAME_BYTES = 20;  // the wire's buffer: at most 19 bytes
    static constexpr size_t  WORN_SLOTS = 21;  // the player record's named slots
    static constexpr int32_t LEVEL_CAP  = 100;

    int32_t                         id = 0;
    std::string                     name;    // GBK, whole characters, at most 19 bytes
    std::array<int32_t, WORN_SLOTS> worn{};  // slots 0, 1, 2, 3 and 5 are used
    float                           singing = 0, acting = 0, dance = 0;
    std::array<float, 3>            growth{};
    int32_t                         gender     = 0;  // 1 male, else female
    int32_t                         level      = 0;
    uint32_t                        exp        = 0;
    int32_t                         state      = 0;  // 0 idle, 1 studying, 2 producing, 3 street
    int32_t                         studyHours = 0;
    int32_t                         studyKind  = 0;
    int32_t                         productionMinutes = 0;
    int32_t                         productKind       = 0;  // 1..3
    int32_t                         productQuantity   = 0;
    int32_t                         jobSeconds        = 0;
    int32_t                         shelfKind         = 0;
    std::array<int32_t, 3>          stock{};  // goods of product kinds 1..3 on the shelves
    std::vector<CVevivStarItem>     items;
};

// One row of an agency ranking.
struct CStarRankEntry {
    int32_t     tag = 0;
    std::string rank;  // 1-based position as text
    std::string name;
    std::string value;  // money or level as text
};

class CVevivStarData;
inline CVevivStarData* g_pVevivStarData = nullptr;

class CVevivStarData {
public:
    static constexpr int32_t ANY_KIND      = 255;
    static constexpr int32_t DEFAULT_PARTS = 4;  // head, coat, pants, shoes
    static constexpr int32_t RANK_MONEY    = 1;
    static constexpr int32_t RANK_LEVEL    = 2;
    // An agency signs a handful of stars; this is far beyond any real one and bounds what a
    // server's star lists can make the client hold and check every frame.
    static constexpr size_t STAR_LIMIT = 1000;
    // The record card's model offset x, y, z and scale until "avtDemo.txt" says otherwise.
    static constexpr std::array<float, 4> DEFAULT_AVATAR_VIEW = {0.0f, 5.0f, 50.0f, 3.0f};

    CVevivStarData();
    ~CVevivStarData();
    CVevivStarData(const CVevivStarData&)            = delete;
    CVevivStarData& operator=(const CVevivStarData&) = delete;

    // --- stars (owner = a player's nickname; absent owners and stars give null, 0 or -1) ---
    // A star of a new name is refused (logged once) while its agency holds STAR_LIMIT stars.
    void            AddStar(const std::string& owner, std::unique_ptr<CVevivStarInfo> star);
    void            RemoveStarByName(const std::string& owner, const std::string& name);
    void            RemoveStarById(const std::string& owner, int32_t id);
    int32_t         GetStarCount(const std::string& owner) const;
    int32_t         GetStarCountInState(const std::string& owner, int32_t state) const;
    CVevivStarInfo* GetStarAt(const std::string& owner, int32_t index) const;  // name order
    // The browse cursor: put on the index-th star of the state, then stepped within it.
    CVevivStarInfo* GetStarInState(const std::string& owner, int32_t state, int32_t index);
    CVevivStarInfo* GetCursorStar(const std::string& owner) const;
    CVevivStarInfo* GetPrevStarInState(const std::string& owner);
    CVevivStarInfo* GetNextStarInState(const std::string& owner);
    // Enumerates the state's stars, one a call; false (and done) after the last.
    bool            NextStarOfState(const std::string& owner, int32_t state, CVevivStarInfo*& out);
    CVevivStarInfo* FindStarById(int32_t id) const;
    CVevivStarInfo* FindStar(const std::string& owner, const std::string& name) const;
    CVevivStarInfo* FindStarByOwnerAndId(const std::string& owner, int32_t id) const;
    int32_t         GetStarPosition(int32_t id) const;  // in its agency's name order; -1
    void            SetStarStateById(int32_t id, int32_t state);
    void            SetStarState(const std::string& owner, const std::string& name, int32_t state);
    bool            CanStarLevelUp(int32_t index) const;  // own stars, name order
    bool            AnyStarCanLevelUp() const;
    bool            GetStarExpProgress(int32_t index, uint32_t& exp, uint32_t& needed) const;
    static int32_t  GetStarNameColorIndex(float growthSum);        // 0..5
    static uint32_t GetStarNameColor(const CVevivStarInfo& star);  // ARGB
    void        ClearAgencies();  // every agency and star; the player data was cleared

    // --- star items (own stars) ---
    void        ClearAllStarItems();
    void        SetStarItem(const std::string& name, int32_t kind, int32_t code, int32_t worn,
                            int32_t days);
    static void UpdateStarItem(CVevivStarInfo& star, int32_t kind, int32_t code, int32_t worn,
                               int32_t days);
    bool GetStarItemsOfKind(int32_t index, int32_t kind, std::vector<CVevivStarItem>& out) const;
    bool GetStarItemsByWorn(int32_t index, int32_t kind, int32_t worn,
                            std::vector<CVevivStarItem>& out) const;
    static bool GetStarItemsByWorn(const CVevivStarInfo& star, int32_t kind, int32_t worn,
                                   std::vector<CVevivStarItem>& out);
    void        ApplyDefaultDress(int32_t male, const std::array<int32_t, DEFAULT_PARTS>& codes);
    int32_t     GetDefaultDressItem(int32_t male, int32_t part) const;  // 0 for another part
    bool        SetSelectedStarItemWorn(int32_t code, int32_t worn);
    void        ClearSelectedStarWornKind();
    void        SetSelectedStar(int32_t index) { m_selectedStar = index; }
    int32_t     GetSelectedStar() const { return m_selectedStar; }

    // --- tables ---
    void    SetStarLevelExp(int32_t level, int32_t exp);
    void    AddShopLevelRow(const std::array<int32_t, 5>& row);
    int32_t GetShopLevelCount() const { return static_cast<int32_t>(m_shopLevels.size()); }
    bool    GetShopLevelRow(int32_t row, std::array<int32_t, 4>& out) const;  // values 2..5
    int32_t GetShopLevelValue2(int32_t row) const;                            // 0 outside the table
    int32_t GetShopLevelValue3(int32_t row) const;
    void    SetCustomerName(int32_t number, const std::string& name);
    bool    GetCustomerName(int32_t number, std::string& out) const;

    // --- friends and paging ---
    void                                   ClearFriendList();
    // Kept by nickname, never by record: the player data forgets strangers as it must.
    void                            AddFriend(const CPlayerInfo* player);  // no duplicates
    const std::vector<std::string>& GetFriendList() const { return m_friends; }
    int32_t GetFriendCount() const { return static_cast<int32_t>(m_friends.size()); }
    void    SetFriendPage(int32_t page) { m_friendPage = page; }
    int32_t GetFriendPage() const { return m_friendPage; }
    void    SetFriendRange(int32_t first, int32_t end) { m_friendRange = {first, end}; }
    std::array<int32_t, 2> GetFriendRange() const { return m_friendRange; }
    void                   SetShopForStars(int32_t flag) { m_shopForStars = flag; }
    int32_t                GetShopForStars() const { return m_shopForStars; }
    void SetAvatarView(const std::array<float, 4>& values) { m_avatarView = values; }
    const std::array<float, 4>& GetAvatarView() const { return m_avatarView; }

    // --- rankings (kind RANK_MONEY or RANK_LEVEL) ---
    void    SetRankTotal(int32_t kind, int32_t total);
    int32_t GetRankTotal(int32_t kind) const;
    int32_t GetRankPageCount(int32_t kind) const;  // ten a page
    // False, storing nothing, for an empty name or value.
    bool                  SetMoneyRankEntry(int32_t tag, int32_t position, const std::string& name,
                                            const std::string& value);
    void                  SetLevelRankEntry(int32_t tag, int32_t position, const std::string& name,
                                            const std::string& value);
    bool                  GetRankEntry(int32_t kind, int32_t position, CStarRankEntry& out) const;
    void                  SetOwnRank(int32_t kind, const CStarRankEntry& entry);
    const CStarRankEntry& GetOwnRank(int32_t kind) const;
    bool                  IsOwnRankOutsideList(int32_t kind) const;

    // --- requests and replies ---
    void RequestStarList();                                                        // 63003
    void RequestStarDress();                                                       // 63005
    void RequestWearItem(int32_t code, int32_t kind, const std::string& star);     // 63013
    void RequestTakeOffItem(int32_t code, int32_t kind, const std::string& star);  // 63015
    // 63019 through the security password; a goods number not above 0 sends nothing and says
    // "请去商城获得商品信息". The shop's star purchase comes here too.
    void RequestBuyStarItem(int32_t goods, const std::string& star);
    // 63004: the owner's stars (listed ones replace namesakes, none is removed); true when
    // applied. The player data then asks for the dress (63005); the star record dialog does not.
    bool OnStarListAck(CMsg& msg, const std::string& owner);
    void OnStarDressAck(CMsg& msg);    // 63006
    void OnWearItemAck(CMsg& msg);     // 63014
    void OnTakeOffItemAck(CMsg& msg);  // 63016
    void OnBuyStarItemAck(CMsg& msg);  // 63020

    const std::string& GetOwnOwner() const { return m_ownOwner; }

private:
    struct Agency;
    using StateIndex = std::multimap<int32_t, std::string>;

    Agency*         FindAgency(const std::string& owner) const;
    Agency*         OwnAgency() const { return FindAgency(m_ownOwner); }
    CVevivStarInfo* OwnStarAt(int32_t index) const { return GetStarAt(m_ownOwner, index); }
    CVevivStarInfo* SelectedStar() const { return OwnStarAt(m_selectedStar); }
    void            EraseStar(Agency& agency, const std::string& name);
    void            Restate(Agency& agency, CVevivStarInfo& star, int32_t state);
    bool            CanLevelUp(const CVevivStarInfo& star) const;
    std::map<int32_t, CStarRankEntry>&       RankPage(int32_t kind);
    const std::map<int32_t, CStarRankEntry>* RankPage(int32_t kind) const;

    std::map<int32_t, int32_t>                        m_starLevels;  // level -> experience
    std::vector<std::array<int32_t, 5>>               m_shopLevels;
    std::map<int32_t, CStarRankEntry>                 m_levelRanks;
    CStarRankEntry                                    m_ownLevelRank;
    std::map<int32_t, CStarRankEntry>                 m_moneyRanks;
    CStarRankEntry                                    m_ownMoneyRank;
    int32_t                                           m_moneyRankTotal = 0;
    int32_t                                           m_levelRankTotal = 0;
    std::map<std::string, std::unique_ptr<Agency>>    m_agencies;
    std::map<int32_t, std::string>                    m_starOwners;  // star id -> owner
    std::vector<std::string>                          m_friends;     // nicknames
    std::unordered_set<std::string>                   m_friendSet;   // their keys: each once
    std::array<float, 4>                              m_avatarView   = DEFAULT_AVATAR_VIEW;
    int32_t                                           m_lastItemCode = 0;
    int32_t                                           m_lastItemKind = 0;
    int32_t                                           m_selectedStar = 0;
    std::array<std::array<int32_t, DEFAULT_PARTS>, 2> m_defaultDress{};  // female, male
    std::array<int32_t, 2>                            m_friendRange{};
    int32_t                                           m_friendPage   = 0;
    int32_t                                           m_shopForStars = 0;
    std::map<int32_t, std::string>                    m_customerNames;
    std::string                                       m_ownOwner;  // the nickname 63004 came for
    bool                                              m_starLimitLogged = false;
};
