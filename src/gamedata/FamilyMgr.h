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
    // The family items the family has opened, by number (row number + 601 of the shop).
    std::vector<int32_t>& GetItemNumbers() { return m_itemNumbers; }
    // The item names of the family shop's rows, in row order (GBK); the family centre fills
    // them with its shop table.
    const std::vector<std::string>& GetShopItemNames() const { return m_shopItemNames; }
    void SetShopItemNames(std::vector<std::string> names) { m_shopItemNames = std::move(names); }

private:
    std::vector<FamilyMember> m_members;
    std::vector<int32_t>      m_itemNumbers;
    std::vector<std::string>  m_shopItemNames;
};
