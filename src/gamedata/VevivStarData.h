#pragma once

// The star-agency data, as far as the player data and the shop need it: the local player's own
// stars (63004, asked for once the local player is known), the default dress of each gender
// and the stars' items (63006), and buying an item for a star (63019, answered by 63020). The
// agency game itself fills in the rest later.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CMsg;

// An item a star owns: its kind (the part is kind mod 100), code, whether the star wears it and
// the days it has left.
struct CVevivStarItem {
    int32_t kind = 0;
    int32_t code = 0;
    int32_t worn = 0;
    int32_t days = 0;
};

struct CVevivStar {
    static constexpr size_t NAME_BYTES = 20;  // the reply's buffer: at most 19 bytes

    int32_t                     id = 0;
    std::string                 name;        // GBK
    int32_t                     gender = 0;  // 1 male, any other value female
    int32_t                     level  = 0;
    int32_t                     state  = 0;
    std::vector<CVevivStarItem> items;
};

class CVevivStarData;
inline CVevivStarData* g_pVevivStarData = nullptr;

class CVevivStarData {
public:
    static constexpr int32_t DEFAULT_PARTS = 4;  // hair, coat, pants, shoes

    CVevivStarData();
    ~CVevivStarData();
    CVevivStarData(const CVevivStarData&)            = delete;
    CVevivStarData& operator=(const CVevivStarData&) = delete;

    void RequestStarList();  // 63003, no fields
    void RequestFollowUp();  // 63005, no fields
    // 63004: the owner's stars (a listed star replaces the held one of its name, none is
    // removed); then asks for the follow-up. A bad or refused list changes nothing.
    void OnStarList(CMsg& msg, const std::string& owner);
    void OnFollowUp(CMsg& msg);  // 63006: the default dress and the stars' items
    void Reset();

    int32_t           GetStarCount(const std::string& owner) const;
    const CVevivStar* GetStar(const std::string& owner, int32_t index) const;  // null: none
    // The default code of part 0..3 for a star of that gender value; 0 for another part.
    int32_t GetDefaultPart(int32_t gender, int32_t part) const;
    // The star's worn items of `kind` (255: any kind) as (kind, code) pairs; true when any.
    bool GetStarItems(const CVevivStar& star, int32_t kind, int32_t wornOnly,
                      std::vector<std::pair<int32_t, int32_t>>& out) const;

    // 63019 through the security-password guard; false, sending nothing, for a product id
    // not above 0 (the caller says "请去商城获得商品信息").
    bool BuyForStar(int32_t productId, const std::string& starName);
    // 63020: the text to show (UTF-8), null for none.
    const char* OnStarItemBuyAck(CMsg& msg);

    uint32_t GetStarListCount() const { return m_starLists; }
    uint32_t GetFollowUpCount() const { return m_followUps; }

private:
    CVevivStar* FindOwnStar(const std::string& name);

    struct Agency {
        std::string             owner;
        std::vector<CVevivStar> stars;
    };
    std::vector<Agency>                   m_agencies;
    std::string                           m_ownOwner;    // the local player's nickname
    std::array<std::array<int32_t, 4>, 2> m_defaults{};  // female, male
    uint32_t                              m_starLists = 0;
    uint32_t                              m_followUps = 0;
};
