#pragma once

// The partner team, as far as the player data needs it: the profile reply clears the team and
// writes the local player's team record. The partner screens fill in the rest later.

#include <cstdint>
#include <memory>

#include "PlayerInfo.h"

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

private:
    std::unique_ptr<CPlayerInfo> m_partner;
    PartnerTeamRecord            m_myTeam;
    PartnerTeamRecord            m_otherTeam;
};
