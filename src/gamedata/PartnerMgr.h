#pragma once

// The partner team, as far as the player data needs it: the profile reply clears the team and
// writes the local player's team record. The partner screens fill in the rest later.

#include <cstdint>
#include <memory>

#include "PlayerInfo.h"

class CEffectEmitter;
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

    // The state the game shows now (the suit sits lower in one of them); unset reads as none.
    static inline int32_t (*s_currentStateId)() = nullptr;

private:
    std::unique_ptr<CPlayerInfo> m_partner;
    PartnerTeamRecord            m_myTeam;
    PartnerTeamRecord            m_otherTeam;
};
