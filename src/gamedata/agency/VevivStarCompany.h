#pragma once

// The agency company store: the company the agency state shows (the player's own or a visited
// friend's), the companies of visited friends and the player's technology progress. It outlives
// the agency state, which is rebuilt whenever the player switches agencies. The effect texts are
// copied in, so nothing here points into the state's tables.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "VevivStarTables.h"

// One company; a plain record, zeroed when made.
struct CStarCompanyInfo {
    static constexpr size_t NAME_BYTES = 20;  // at most 19 bytes of GBK

    std::string             owner;
    int32_t                 starCoins     = 0;
    int32_t                 level         = 0;
    int32_t                 exp           = 0;
    int32_t                 satisfaction  = 0;
    int32_t                 evaluation    = 0;  // percent
    int32_t                 popularity    = 0;
    int32_t                 scoutLevel    = 0;  // facility kind 0
    int32_t                 academyLevel  = 0;  // facility kind 1
    int32_t                 researchLevel = 0;  // facility kind 2
    int32_t                 research      = 0;  // 1-based group being researched; 0 none
    std::array<int32_t, 21> worn{};             // the owner's look; 2147483647 empty
    int32_t                 customerKinds = 0;
    int32_t                 valueB        = 0;
    int32_t                 valueA        = 0;
    uint8_t                 flag1 = 0, flag2 = 0;
};

class CVevivStarCompany;
inline CVevivStarCompany* g_pVevivStarCompany = nullptr;

class CVevivStarCompany {
public:
    CVevivStarCompany();
    ~CVevivStarCompany();
    CVevivStarCompany(const CVevivStarCompany&)            = delete;
    CVevivStarCompany& operator=(const CVevivStarCompany&) = delete;

    // The friend bar pages seven friends at a time and a friend list clears the visited; this
    // is far beyond any friend list and bounds what unasked company lists can add.
    static constexpr size_t VISITED_LIMIT = 1000;

    CStarCompanyInfo* CurrentCompany() const { return m_current.get(); }
    void              SetCurrentCompany(std::unique_ptr<CStarCompanyInfo> company);
    // The first per owner; a new owner past VISITED_LIMIT is refused (logged once).
    void              AddVisitedCompany(const CStarCompanyInfo& company);
    bool              FindVisitedCompany(const std::string& owner, CStarCompanyInfo& out) const;
    void              ClearVisitedCompanies();
    size_t            GetVisitedCount() const { return m_visited.size(); }

    // One group's progress: the last researched technology's text (empty: none), the global
    // index of the next one (the last when complete) and its text (empty when complete).
    void AddTechProgress(const std::string& text, int32_t nextIndex, const std::string& nextText);
    void SetTechProgress(int32_t group, const std::string& text, int32_t nextIndex,
                         const std::string& nextText);
    int32_t            GetTechGroupCount() const { return static_cast<int32_t>(m_tech.size()); }
    const std::string& GetTechText(int32_t group) const;       // empty outside the groups
    int32_t            GetTechNextIndex(int32_t group) const;  // -1 outside the groups
    const std::string& GetTechNextText(int32_t group) const;
    // The technology progress and the current company go; the visited companies stay.
    void ClearCompanyStore();

    // The n-th (0-based) unsigned number in the group's current effect text; 0 when none.
    int32_t GetTechEffectValue(int32_t group, int32_t n) const;

    // 63030: the number of technologies researched in each group, in table order. A count
    // outside 0..the group's size changes nothing (false, logged).
    bool BuildTechProgress(const StarTechGroups& groups, const std::vector<int32_t>& counts);
    // The current company's research has finished: its group moves one technology on and the
    // research ends. A research outside 1..groups changes nothing (false, logged).
    bool FinishResearch(const StarTechGroups& groups);

private:
    struct TechProgress {
        std::string text;
        int32_t     nextIndex = 0;
        std::string nextText;
    };

    std::unique_ptr<CStarCompanyInfo>                 m_current;
    std::unordered_map<std::string, CStarCompanyInfo> m_visited;  // by owner nickname
    std::vector<TechProgress>                         m_tech;
    bool                                              m_visitedLimitLogged = false;
};
