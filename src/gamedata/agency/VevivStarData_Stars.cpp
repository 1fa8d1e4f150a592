// The stars of every agency the player has seen: filing, lookups, states and their cursors,
// levels and the name colour. A star is filed once under its name, id and state, and once in the
// id index; a cursor on a star that is removed or changes state is cleared, never left dangling.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "VevivStarData_local.h"
#include "platform/LogMgr.h"

namespace {

constexpr uint32_t kNameColors[] = {0xFFFFFFFF, 0xFF3CFF65, 0xFF30C2FF,
                                    0xFFF94FFF, 0xFFFFFC00, 0xFFFF8B8B};
constexpr int32_t  kLastColor    = static_cast<int32_t>(std::size(kNameColors)) - 1;

}  // namespace

CVevivStarData::CVevivStarData() {
    g_pVevivStarData = this;
}

CVevivStarData::~CVevivStarData() {
    if (g_pVevivStarData == this) {
        g_pVevivStarData = nullptr;
    }
}

CVevivStarData::Agency* CVevivStarData::FindAgency(const std::string& owner) const {
    const auto it = m_agencies.find(owner);
    return it != m_agencies.end() ? it->second.get() : nullptr;
}

void CVevivStarData::EraseStar(Agency& agency, const std::string& name) {
    const auto it = agency.stars.find(name);
    if (it == agency.stars.end()) {
        return;
    }
    const CVevivStarInfo& star = *it->second;
    agency.namesById.erase(star.id);
    const auto owner = m_starOwners.find(star.id);
    if (owner != m_starOwners.end() && owner->second == agency.owner) {
        m_starOwners.erase(owner);
    }
    const auto [first, last] = agency.namesByState.equal_range(star.state);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == name) {
            if (agency.enumCursor == entry) {
                agency.enumCursor.reset();
            }
            if (agency.browseCursor == entry) {
                agency.browseCursor.reset();
            }
            agency.namesByState.erase(entry);
            break;
        }
    }
    agency.stars.erase(it);
}

void CVevivStarData::Restate(Agency& agency, CVevivStarInfo& star, int32_t state) {
    if (star.state != state) {
        const std::string name   = star.name;  // EraseStar-like unfiling, keeping the record
        const auto [first, last] = agency.namesByState.equal_range(star.state);
        for (auto entry = first; entry != last; ++entry) {
            if (entry->second == name) {
                if (agency.enumCursor == entry) {
                    agency.enumCursor.reset();
                }
                if (agency.browseCursor == entry) {
                    agency.browseCursor.reset();
                }
                agency.namesByState.erase(entry);
                break;
            }
        }
        agency.namesByState.emplace(state, name);
    }
    star.state = state;
}

void CVevivStarData::AddStar(const std::string& owner, std::unique_ptr<CVevivStarInfo> star) {
    if (star == nullptr) {
        return;
    }
    if (const Agency* const full = FindAgency(owner);
        full != nullptr && full->stars.size() >= STAR_LIMIT && !full->stars.contains(star->name)) {
        if (!m_starLimitLogged) {
            MRV_LOG_WARNING(
                "the agency of %s holds %zu stars, far beyond any agency; new stars are refused",
                owner.c_str(), full->stars.size());
            m_starLimitLogged = true;
        }
        return;
    }
    // Ids are unique over all agencies: a held star of this id goes first, whatever its name.
    const auto held = m_starOwners.find(star->id);
    if (held != m_starOwners.end()) {
        RemoveStarById(held->second, star->id);
    }
    auto& slot = m_agencies[owner];
    if (slot == nullptr) {
        slot        = std::make_unique<Agency>();
        slot->owner = owner;
    }
    Agency& agency = *slot;
    EraseStar(agency, star->name);
    agency.namesById[star->id] = star->name;
    agency.namesByState.emplace(star->state, star->name);
    m_starOwners[star->id] = owner;
    const std::string name = star->name;
    agency.stars.emplace(name, std::move(star));
}

void CVevivStarData::RemoveStarByName(const std::string& owner, const std::string& name) {
    if (Agency* const agency = FindAgency(owner)) {
        EraseStar(*agency, name);
    }
}

void CVevivStarData::RemoveStarById(const std::string& owner, int32_t id) {
    Agency* const agency = FindAgency(owner);
    if (agency == nullptr) {
        return;
    }
    const auto it = agency->namesById.find(id);
    if (it != agency->namesById.end()) {
        const std::string name = it->second;
        EraseStar(*agency, name);
    }
}

int32_t CVevivStarData::GetStarCount(const std::string& owner) const {
    const Agency* const agency = FindAgency(owner);
    return agency != nullptr ? static_cast<int32_t>(agency->stars.size()) : 0;
}

int32_t CVevivStarData::GetStarCountInState(const std::string& owner, int32_t state) const {
    const Agency* const agency = FindAgency(owner);
    return agency != nullptr ? static_cast<int32_t>(agency->namesByState.count(state)) : 0;
}

CVevivStarInfo* CVevivStarData::GetStarAt(const std::string& owner, int32_t index) const {
    const Agency* const agency = FindAgency(owner);
    if (agency == nullptr || index < 0 || static_cast<size_t>(index) >= agency->stars.size()) {
        return nullptr;
    }
    return std::next(agency->stars.begin(), index)->second.get();
}

CVevivStarInfo* CVevivStarData::GetStarInState(const std::string& owner, int32_t state,
                                               int32_t index) {
    Agency* const agency = FindAgency(owner);
    if (agency == nullptr || index < 0 ||
        static_cast<size_t>(index) >= agency->namesByState.count(state)) {
        return nullptr;
    }
    agency->browseCursor = std::next(agency->namesByState.lower_bound(state), index);
    return FindStar(owner, (*agency->browseCursor)->second);
}

CVevivStarInfo* CVevivStarData::GetCursorStar(const std::string& owner) const {
    const Agency* const agency = FindAgency(owner);
    if (agency == nullptr || !agency->browseCursor) {
        return nullptr;
    }
    return FindStar(owner, (*agency->browseCursor)->second);
}

CVevivStarInfo* CVevivStarData::GetPrevStarInState(const std::string& owner) {
    Agency* const agency = FindAgency(owner);
    if (agency == nullptr || !agency->browseCursor ||
        *agency->browseCursor == agency->namesByState.begin()) {
        return nullptr;
    }
    const auto prev = std::prev(*agency->browseCursor);
    if (prev->first != (*agency->browseCursor)->first) {
        return nullptr;
    }
    agency->browseCursor = prev;
    return FindStar(owner, prev->second);
}

CVevivStarInfo* CVevivStarData::GetNextStarInState(const std::string& owner) {
    Agency* const agency = FindAgency(owner);
    if (agency == nullptr || !agency->browseCursor) {
        return nullptr;
    }
    const auto next = std::next(*agency->browseCursor);
    if (next == agency->namesByState.end() || next->first != (*agency->browseCursor)->first) {
        return nullptr;
    }
    agency->browseCursor = next;
    return FindStar(owner, next->second);
}

bool CVevivStarData::NextStarOfState(const std::string& owner, int32_t state,
                                     CVevivStarInfo*& out) {
    Agency* const agency = FindAgency(owner);
    if (agency == nullptr) {
        return false;
    }
    const auto next = agency->enumCursor ? std::next(*agency->enumCursor)
                                         : agency->namesByState.lower_bound(state);
    if (next == agency->namesByState.end() || next->first != state) {
        agency->enumCursor.reset();
        return false;
    }
    agency->enumCursor = next;
    out                = FindStar(owner, next->second);
    return true;
}

CVevivStarInfo* CVevivStarData::FindStarById(int32_t id) const {
    const auto owner = m_starOwners.find(id);
    return owner != m_starOwners.end() ? FindStarByOwnerAndId(owner->second, id) : nullptr;
}

CVevivStarInfo* CVevivStarData::FindStar(const std::string& owner, const std::string& name) const {
    const Agency* const agency = FindAgency(owner);
    if (agency == nullptr) {
        return nullptr;
    }
    const auto it = agency->stars.find(name);
    return it != agency->stars.end() ? it->second.get() : nullptr;
}

CVevivStarInfo* CVevivStarData::FindStarByOwnerAndId(const std::string& owner, int32_t id) const {
    const Agency* const agency = FindAgency(owner);
    if (agency == nullptr) {
        return nullptr;
    }
    const auto it = agency->namesById.find(id);
    return it != agency->namesById.end() ? FindStar(owner, it->second) : nullptr;
}

int32_t CVevivStarData::GetStarPosition(int32_t id) const {
    const auto owner = m_starOwners.find(id);
    if (owner == m_starOwners.end()) {
        return -1;
    }
    const Agency* const agency = FindAgency(owner->second);
    if (agency == nullptr) {
        return -1;
    }
    const auto name = agency->namesById.find(id);
    if (name == agency->namesById.end()) {
        return -1;
    }
    const auto it = agency->stars.find(name->second);
    return static_cast<int32_t>(std::distance(agency->stars.begin(), it));
}

void CVevivStarData::SetStarStateById(int32_t id, int32_t state) {
    const auto owner = m_starOwners.find(id);
    if (owner == m_starOwners.end()) {
        return;
    }
    Agency* const         agency = FindAgency(owner->second);
    CVevivStarInfo* const star   = FindStarByOwnerAndId(owner->second, id);
    if (agency != nullptr && star != nullptr) {
        Restate(*agency, *star, state);
    }
}

void CVevivStarData::SetStarState(const std::string& owner, const std::string& name,
                                  int32_t state) {
    Agency* const         agency = FindAgency(owner);
    CVevivStarInfo* const star   = FindStar(owner, name);
    if (agency != nullptr && star != nullptr) {
        Restate(*agency, *star, state);
    }
}

bool CVevivStarData::CanStarLevelUp(int32_t index) const {
    const CVevivStarInfo* const star = OwnStarAt(index);
    return star != nullptr && CanLevelUp(*star);
}

bool CVevivStarData::CanLevelUp(const CVevivStarInfo& star) const {
    if (star.level >= CVevivStarInfo::LEVEL_CAP) {
        return false;
    }
    const auto next = m_starLevels.find(star.level + 1);
    return next != m_starLevels.end() && star.exp >= static_cast<uint32_t>(next->second);
}

// Asked every frame: one walk of the own stars, never a lookup by position per star.
bool CVevivStarData::AnyStarCanLevelUp() const {
    const Agency* const own = OwnAgency();
    return own != nullptr && std::any_of(own->stars.begin(), own->stars.end(),
                                         [this](const auto& s) { return CanLevelUp(*s.second); });
}

bool CVevivStarData::GetStarExpProgress(int32_t index, uint32_t& exp, uint32_t& needed) const {
    const CVevivStarInfo* const star = OwnStarAt(index);
    if (star == nullptr || star->level < 0 ||
        static_cast<size_t>(star->level) + 1 >= m_starLevels.size()) {
        return false;
    }
    const auto next = m_starLevels.find(star->level + 1);
    exp             = star->exp;
    needed          = next != m_starLevels.end() ? static_cast<uint32_t>(next->second) : 0;
    return true;
}

int32_t CVevivStarData::GetStarNameColorIndex(float growthSum) {
    if (!(growthSum < 9.0f)) {
        return growthSum >= 9.0f ? kLastColor : 0;  // NaN reads as no growth
    }
    // One decimal as the sum is shown, so the colour agrees with the text beside it.
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(growthSum));
    const long whole = std::strtol(text, nullptr, 10);
    if (whole <= 2) {
        return 0;
    }
    const char* const dot   = std::strchr(text, '.');
    const bool        tenth = dot != nullptr && dot[1] != '0';
    const long        index = whole - 3 + (tenth ? 1 : 0);
    return index > kLastColor ? kLastColor : static_cast<int32_t>(index);
}

uint32_t CVevivStarData::GetStarNameColor(const CVevivStarInfo& star) {
    const float sum = star.growth[0] + star.growth[1] + star.growth[2];
    return kNameColors[GetStarNameColorIndex(sum)];
}

void CVevivStarData::ClearAgencies() {
    m_agencies.clear();
    m_starOwners.clear();
    m_ownOwner.clear();
    m_starLimitLogged = false;
}
