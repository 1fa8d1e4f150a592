#include "VevivStarCompany.h"

#include <algorithm>
#include <limits>

#include "gamedata/TextTable_local.h"
#include "platform/LogMgr.h"

namespace {

bool TechIsDigit(char c) {
    return c >= '0' && c <= '9';
}

int32_t TechCountBefore(const StarTechGroups& groups, size_t group) {
    size_t sum = 0;
    for (size_t g = 0; g < group && g < groups.size(); ++g) {
        sum += groups[g].size();
    }
    return static_cast<int32_t>(std::min<size_t>(sum, std::numeric_limits<int32_t>::max()));
}

const std::string& TechAt(const std::vector<std::string>& group, int32_t index) {
    return TextAtIndex(group, index);
}

}  // namespace

CVevivStarCompany::CVevivStarCompany() {
    g_pVevivStarCompany = this;
}

CVevivStarCompany::~CVevivStarCompany() {
    if (g_pVevivStarCompany == this) {
        g_pVevivStarCompany = nullptr;
    }
}

void CVevivStarCompany::SetCurrentCompany(std::unique_ptr<CStarCompanyInfo> company) {
    m_current = std::move(company);
}

void CVevivStarCompany::AddVisitedCompany(const CStarCompanyInfo& company) {
    if (m_visited.contains(company.owner)) {
        return;
    }
    if (m_visited.size() >= VISITED_LIMIT) {
        if (!m_visitedLimitLogged) {
            MRV_LOG_WARNING(
                "%zu visited companies, far beyond any friend list; new ones are refused until "
                "the friend list comes again",
                m_visited.size());
            m_visitedLimitLogged = true;
        }
        return;
    }
    m_visited.emplace(company.owner, company);
}

void CVevivStarCompany::ClearVisitedCompanies() {
    m_visited.clear();
    m_visitedLimitLogged = false;
}

bool CVevivStarCompany::FindVisitedCompany(const std::string& owner, CStarCompanyInfo& out) const {
    const auto it = m_visited.find(owner);
    if (it == m_visited.end()) {
        return false;
    }
    out = it->second;
    return true;
}

void CVevivStarCompany::AddTechProgress(const std::string& text, int32_t nextIndex,
                                        const std::string& nextText) {
    m_tech.push_back({text, nextIndex, nextText});
}

void CVevivStarCompany::SetTechProgress(int32_t group, const std::string& text, int32_t nextIndex,
                                        const std::string& nextText) {
    if (group >= 0 && group < GetTechGroupCount()) {
        m_tech[static_cast<size_t>(group)] = {text, nextIndex, nextText};
    }
}

const std::string& CVevivStarCompany::GetTechText(int32_t group) const {
    return group >= 0 && group < GetTechGroupCount() ? m_tech[static_cast<size_t>(group)].text
                                                     : TableEmptyText();
}

int32_t CVevivStarCompany::GetTechNextIndex(int32_t group) const {
    return group >= 0 && group < GetTechGroupCount() ? m_tech[static_cast<size_t>(group)].nextIndex
                                                     : -1;
}

const std::string& CVevivStarCompany::GetTechNextText(int32_t group) const {
    return group >= 0 && group < GetTechGroupCount() ? m_tech[static_cast<size_t>(group)].nextText
                                                     : TableEmptyText();
}

void CVevivStarCompany::ClearCompanyStore() {
    m_tech.clear();
    m_current.reset();
}

int32_t CVevivStarCompany::GetTechEffectValue(int32_t group, int32_t n) const {
    const std::string& text = GetTechText(group);
    if (text.empty() || n < 0) {
        return 0;
    }
    // As the scan "%*[^0-9]%*[0-9]" n times, then "%*[^0-9]%d", on the text after one space:
    // every number is a run of non-digits, then digits; a sign is just another non-digit.
    size_t at        = 0;
    bool   leading   = true;  // the space put in front stands for one non-digit
    auto   skipOther = [&] {
        const size_t start = at;
        while (at < text.size() && !TechIsDigit(text[at])) {
            ++at;
        }
        const bool any = at > start || leading;
        leading        = false;
        return any;
    };
    auto skipDigits = [&] {
        const size_t start = at;
        while (at < text.size() && TechIsDigit(text[at])) {
            ++at;
        }
        return at > start;
    };
    for (int32_t i = 0; i < n; ++i) {
        if (!skipOther() || !skipDigits()) {
            return 0;
        }
    }
    if (!skipOther() || at >= text.size()) {
        return 0;
    }
    int64_t value = 0;
    while (at < text.size() && TechIsDigit(text[at])) {
        value =
            std::min<int64_t>(value * 10 + (text[at] - '0'), std::numeric_limits<int32_t>::max());
        ++at;
    }
    return static_cast<int32_t>(value);
}

bool CVevivStarCompany::BuildTechProgress(const StarTechGroups&       groups,
                                          const std::vector<int32_t>& counts) {
    if (counts.size() > groups.size()) {
        MRV_LOG_WARNING("technology progress (63030): %zu groups counted, %zu known; ignored",
                        counts.size(), groups.size());
        return false;
    }
    for (size_t g = 0; g < counts.size(); ++g) {
        const size_t size = groups[g].size();
        if (counts[g] < 0 || static_cast<size_t>(counts[g]) > size) {
            MRV_LOG_WARNING("technology progress (63030): group %zu counts %d of %zu; ignored",
                            g + 1, counts[g], size);
            return false;
        }
    }
    m_tech.clear();
    for (size_t g = 0; g < counts.size(); ++g) {
        const auto&   group = groups[g];
        const int32_t k     = counts[g];
        const int32_t size  = static_cast<int32_t>(group.size());
        const int32_t sum   = TechCountBefore(groups, g);
        AddTechProgress(TechAt(group, k - 1), k == size ? sum + k - 1 : sum + k, TechAt(group, k));
    }
    return true;
}

bool CVevivStarCompany::FinishResearch(const StarTechGroups& groups) {
    if (m_current == nullptr) {
        return false;
    }
    const int32_t research = m_current->research;
    if (research < 1 || research > GetTechGroupCount() ||
        static_cast<size_t>(research) > groups.size()) {
        MRV_LOG_WARNING("research of group %d finished, %d groups known; ignored", research,
                        GetTechGroupCount());
        return false;
    }
    const auto    c     = static_cast<size_t>(research - 1);
    const auto&   group = groups[c];
    const int32_t size  = static_cast<int32_t>(group.size());
    const int32_t sum   = TechCountBefore(groups, c);
    const int32_t d     = m_tech[c].nextIndex;
    const int32_t k     = d - sum + 1;
    if (k < 1 || k > size) {
        MRV_LOG_WARNING("research of group %d: technology %d of %d; ignored", research, k, size);
        return false;
    }
    SetTechProgress(static_cast<int32_t>(c), TechAt(group, k - 1), k == size ? d : d + 1,
                    TechAt(group, k));
    m_current->research = 0;
    return true;
}
