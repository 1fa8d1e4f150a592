#pragma once

// The family data, as far as the player data needs it: the member list that the profile reply
// empties before it asks for the family again. The family screens fill in the rest later.

#include <cstdint>
#include <string>
#include <vector>

struct FamilyMember {
    std::string nickname;  // GBK
    uint8_t     duty = 0;
};

class CFamilyMgr;
inline CFamilyMgr* g_pFamilyMgr = nullptr;

class CFamilyMgr {
public:
    CFamilyMgr() { g_pFamilyMgr = this; }
    ~CFamilyMgr() {
        if (g_pFamilyMgr == this) {
            g_pFamilyMgr = nullptr;
        }
    }
    CFamilyMgr(const CFamilyMgr&)            = delete;
    CFamilyMgr& operator=(const CFamilyMgr&) = delete;

    std::vector<FamilyMember>& GetMembers() { return m_members; }
    // Nonzero while more parts of the member list are on their way (the last byte of 7550).
    uint8_t m_moreToCome = 0;

private:
    std::vector<FamilyMember> m_members;
};
