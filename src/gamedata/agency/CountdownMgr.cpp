#include "CountdownMgr.h"

#include <cinttypes>
#include <cstdio>
#include <limits>
#include <utility>

#include "platform/LogMgr.h"

namespace {

// Negative seconds count as none; more than the clock can hold saturates, so no timer wraps
// round into a short or an endless one.
uint32_t SecondsToMs(int32_t seconds) {
    if (seconds <= 0) {
        return 0;
    }
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    const auto         s    = static_cast<uint32_t>(seconds);
    return s > kMax / 1000 ? kMax : s * 1000;
}

uint32_t LeftSeconds(uint32_t remaining, uint32_t elapsed) {
    return remaining > elapsed ? (remaining - elapsed) / 1000 : 0;
}

}  // namespace

struct CCountdownMgr::Group {
    uint32_t lastSync = 0;
    // Shared so that a listener may remove its own group while the list is being invoked.
    std::shared_ptr<CDelegateList<const CCountdownKey&>> listeners =
        std::make_shared<CDelegateList<const CCountdownKey&>>();
    std::map<CCountdownKey, uint32_t> timers;  // remaining ms from lastSync
};

CCountdownMgr::CCountdownMgr(std::function<uint32_t()> clock) : m_clock(std::move(clock)) {
    m_expired.reserve(16);
    g_pCountdownMgr = this;
}

CCountdownMgr::~CCountdownMgr() {
    if (g_pCountdownMgr == this) {
        g_pCountdownMgr = nullptr;
    }
}

CCountdownMgr::Group* CCountdownMgr::FindOpen(int32_t group, const char* call) {
    const auto it = m_groups.find(group);
    if (it == m_groups.end()) {
        MRV_LOG_WARNING("countdowns: %s on group %d, which is not open; ignored", call, group);
        return nullptr;
    }
    return it->second.get();
}

const CCountdownMgr::Group* CCountdownMgr::FindOpen(int32_t group, const char* call) const {
    return const_cast<CCountdownMgr*>(this)->FindOpen(group, call);
}

void CCountdownMgr::OpenGroup(int32_t group) {
    auto& slot = m_groups[group];
    if (slot == nullptr) {
        slot           = std::make_unique<Group>();
        slot->lastSync = m_clock();
    } else {
        SyncGroup(group);
    }
}

bool CCountdownMgr::HasGroup(int32_t group) const {
    return m_groups.count(group) != 0;
}

void CCountdownMgr::RemoveGroup(int32_t group, Removal removal) {
    const auto it = m_groups.find(group);
    if (it == m_groups.end() ||
        (removal == Removal::KeepWhileBusy && !it->second->timers.empty())) {
        return;
    }
    m_groups.erase(it);
}

void CCountdownMgr::AddListener(int32_t group, std::unique_ptr<CountdownListener> listener) {
    if (Group* const g = FindOpen(group, "AddListener")) {
        g->listeners->Add(std::move(listener));
    }
}

void CCountdownMgr::SyncGroup(int32_t group) {
    Group* const g = FindOpen(group, "SyncGroup");
    if (g == nullptr) {
        return;
    }
    const uint32_t now     = m_clock();
    const uint32_t elapsed = now - g->lastSync;
    for (auto& [key, remaining] : g->timers) {
        remaining = remaining > elapsed ? remaining - elapsed : 0;
    }
    g->lastSync = now;
}

// Every tick and sync walks a group's timers: past the limit a new key gets none, while the
// group's default timer and the keys it holds keep counting.
uint32_t* CCountdownMgr::TimerSlot(Group& g, const CCountdownKey& key) {
    const auto held = g.timers.find(key);
    if (held != g.timers.end()) {
        return &held->second;
    }
    if (g.timers.size() >= TIMERS_PER_GROUP && key != CCountdownKey(0)) {
        if (!m_limitLogged) {
            MRV_LOG_WARNING(
                "a countdown group holds %zu timers, far beyond any agency; new ones are refused",
                g.timers.size());
            m_limitLogged = true;
        }
        return nullptr;
    }
    return &g.timers.emplace(key, 0).first->second;
}

void CCountdownMgr::SetTimer(int32_t group, const CCountdownKey& key, int32_t seconds) {
    Group* const    g    = FindOpen(group, "SetTimer");
    uint32_t* const slot = g != nullptr ? TimerSlot(*g, key) : nullptr;
    if (slot != nullptr) {
        *slot = SecondsToMs(seconds);
    }
}

void CCountdownMgr::SyncAndSetDefaultTimer(int32_t group, int32_t seconds) {
    if (Group* const g = FindOpen(group, "SyncAndSetDefaultTimer")) {
        SyncGroup(group);
        g->timers[CCountdownKey(0)] = SecondsToMs(seconds);
    }
}

void CCountdownMgr::ReduceTimer(int32_t group, int32_t seconds, const CCountdownKey& key) {
    Group* const    g      = FindOpen(group, "ReduceTimer");
    uint32_t* const stored = g != nullptr ? TimerSlot(*g, key) : nullptr;
    if (stored != nullptr) {
        const uint32_t cut = SecondsToMs(seconds);
        *stored            = *stored > cut ? *stored - cut : 0;
    }
}

void CCountdownMgr::RemoveTimer(int32_t group, const CCountdownKey& key) {
    if (Group* const g = FindOpen(group, "RemoveTimer")) {
        g->timers.erase(key);
    }
}

void CCountdownMgr::RemoveDefaultTimer(int32_t group) {
    RemoveTimer(group, CCountdownKey(0));
}

uint32_t CCountdownMgr::GetSecondsSinceSync(int32_t group) const {
    const Group* const g = FindOpen(group, "GetSecondsSinceSync");
    return g != nullptr ? (m_clock() - g->lastSync) / 1000 : 0;
}

uint32_t CCountdownMgr::GetDefaultTimerSeconds(int32_t group) const {
    return GetTimerSeconds(group, CCountdownKey(0));
}

uint32_t CCountdownMgr::GetTimerSeconds(int32_t group, const CCountdownKey& key) const {
    const Group* const g = FindOpen(group, "GetTimerSeconds");
    if (g == nullptr) {
        return 0;
    }
    const auto it = g->timers.find(key);
    return it != g->timers.end() ? LeftSeconds(it->second, m_clock() - g->lastSync) : 0;
}

size_t CCountdownMgr::GetTimerCount(int32_t group) const {
    const Group* const g = FindOpen(group, "GetTimerCount");
    return g != nullptr ? g->timers.size() : 0;
}

void CCountdownMgr::Tick() {
    if (m_ticking) {
        return;  // a listener ticking again: the outer tick finishes the work
    }
    const uint32_t now = m_clock();
    for (auto& [id, group] : m_groups) {
        const uint32_t elapsed = now - group->lastSync;
        for (auto it = group->timers.begin(); it != group->timers.end();) {
            if (elapsed >= it->second) {
                auto node = group->timers.extract(it++);
                m_expired.push_back({id, std::move(node.key())});
            } else {
                ++it;
            }
        }
    }
    if (m_expired.empty()) {
        return;
    }
    // The timers are out before any listener runs: one may set timers, or remove its group.
    m_ticking = true;
    for (size_t i = 0; i < m_expired.size(); ++i) {
        const auto it = m_groups.find(m_expired[i].group);
        if (it == m_groups.end()) {
            continue;
        }
        const auto listeners = it->second->listeners;
        listeners->Invoke(m_expired[i].key);
    }
    m_ticking = false;
    m_expired.clear();
}

std::string FormatCountdown(uint32_t seconds) {
    const uint32_t hours   = seconds / 3600;
    const uint32_t minutes = seconds % 3600 / 60;
    char           text[24];
    std::snprintf(text, sizeof text,
                  hours < 100 ? "%02" PRIu32 ":%02" PRIu32 ":%02" PRIu32
                              : "%" PRIu32 ":%02" PRIu32 ":%02" PRIu32,
                  hours, minutes, seconds % 60);
    return text;
}
