#pragma once

// The star-agency data, as far as the player data needs it: it asks for the star list once the
// local player is known and reads the two replies. The agency game itself fills it in later.

#include <cstdint>

class CMsg;

class CVevivStarData;
inline CVevivStarData* g_pVevivStarData = nullptr;

class CVevivStarData {
public:
    CVevivStarData();
    ~CVevivStarData();
    CVevivStarData(const CVevivStarData&)            = delete;
    CVevivStarData& operator=(const CVevivStarData&) = delete;

    void RequestStarList();      // 63003, no fields
    void RequestFollowUp();      // 63005, no fields
    void OnStarList(CMsg& msg);  // 63004, then asks for the follow-up
    void OnFollowUp(CMsg& msg);  // 63006
    void Reset();

    uint32_t GetStarListCount() const { return m_starLists; }
    uint32_t GetFollowUpCount() const { return m_followUps; }

private:
    uint32_t m_starLists = 0;
    uint32_t m_followUps = 0;
};
