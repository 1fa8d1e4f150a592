#pragma once

// The partner team, as far as the player data and the match lobby need it: the profile reply
// clears the team and writes the local player's team record; the challenge's sign-up state and
// the answer to cancelling it (12021) decide when a partner channel's lobby may be left. The
// partner screens fill in the rest later.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PlayerInfo.h"

class CEffectEmitter;
class CMsg;
class CModelNode;
class CRenderObject;

struct PartnerTeamRecord {
    int32_t teamId           = 0;
    char    teamName[18]     = {};
    int16_t valueA           = 0;
    char    firstMember[17]  = {};
    char    secondMember[17] = {};
    int16_t valueB           = 0;
    int16_t valueC           = 0;
};

class CPartnerMgr;
inline CPartnerMgr* g_pPartnerMgr = nullptr;

class CPartnerMgr {
public:
    CPartnerMgr() { g_pPartnerMgr = this; }
    virtual ~CPartnerMgr() {
        if (g_pPartnerMgr == this) {
            g_pPartnerMgr = nullptr;
        }
    }
    CPartnerMgr(const CPartnerMgr&)            = delete;
    CPartnerMgr& operator=(const CPartnerMgr&) = delete;

    // Forgets the partner's record and both team records.
    virtual int ClearTeam() {
        m_partner.reset();
        m_myTeam    = PartnerTeamRecord{};
        m_otherTeam = PartnerTeamRecord{};
        return 0;
    }
    virtual PartnerTeamRecord& GetTeamRecord() { return m_myTeam; }
    // The suit effect of an avatar: suit code 2 plays effect 117, codes 3..14 effects
    // 105..116; drawn with `owner` when the model's effects are attached to it.
    virtual void CreateSuitEffect(CEffectEmitter* emitter, const int32_t* suitCode, uint8_t mode,
                                  CRenderObject* owner);
    // Every frame: the suit effect above the model's spine.
    virtual void PlaceSuitEffect(CModelNode* model, CEffectEmitter* emitter, const uint8_t* mode);

    // The team the local player belongs to, when the profile named one.
    bool HasTeam() const { return m_myTeam.teamId != 0; }

    // The special items 100922..100934 the local player owns, by code - 100922; the item list
    // refills them.
    static constexpr int32_t           FIRST_SPECIAL_ITEM = 100922;
    static constexpr size_t            SPECIAL_ITEMS      = 13;
    std::array<uint8_t, SPECIAL_ITEMS> specialItems{};
    int32_t wornSpecialItem = ITEM_CODE_EMPTY;  // the worn one of kind 48

    // Nonzero while a partner screen shows its own money: the hall leaves the panel's alone.
    uint8_t busy = 0;

    // The prizes of the partner prize table, each by its id, in file order.
    const std::vector<int32_t>& GetPrizeList() const { return m_prizeIds; }
    void SetPrizeList(std::vector<int32_t> ids) { m_prizeIds = std::move(ids); }
    // Asks to exchange the team's points for the prize (12016).
    static void RequestPrizeExchange(int32_t prizeId);

    // The partner challenge's sign-up: non-zero while the local team waits in a partner channel.
    int32_t GetSignUpState() const { return m_signUpState; }
    void    SetSignUpState(const int32_t* state) { m_signUpState = state != nullptr ? *state : 0; }
    static void CancelSignUp();  // 12020, no fields
    // The result of the last 12021 (0 also ends the sign-up) and, for a refusal, its text (GBK;
    // empty for a code without one).
    int32_t            GetLastResult() const { return m_lastResult; }
    const std::string& GetMessageText() const { return m_messageText; }
    // The messages the router hands the manager; only 12021 is read so far.
    void OnMsg(CMsg& msg);
    // The 13 special-item flags of the team block, by item code - 100922.
    std::array<uint8_t, SPECIAL_ITEMS>& GetTeamBlock() { return specialItems; }

    // The state the game shows now (the suit sits lower in one of them); unset reads as none.
    static inline int32_t (*s_currentStateId)() = nullptr;

private:
    std::unique_ptr<CPlayerInfo> m_partner;
    PartnerTeamRecord            m_myTeam;
    PartnerTeamRecord            m_otherTeam;
    std::vector<int32_t>         m_prizeIds;
    int32_t                      m_signUpState = 0;
    int32_t                      m_lastResult  = 0;
    std::string                  m_messageText;
};
