#pragma once

// The countdowns the client keeps for timed activities the server counts in seconds (agency
// upgrades, studies, productions, research, scouts; the treasure house). Countdowns are grouped:
// a group has an id, a list of listeners told when one of its timers runs out, and any number
// of timers, each under a key. Remaining times are counted from the group's last sync on the
// injected local clock; every comparison of stamps is wrap-safe.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/Delegate.h"

// A production's key: the owner's nickname and the star's id.
struct CCountdownOwnerKey {
    std::string owner;
    int32_t     starId = 0;

    auto operator<=>(const CCountdownOwnerKey&) const = default;
};

// 0 for a group's default timer, a star name for a study, {owner, id} for a production.
using CCountdownKey = std::variant<int32_t, std::string, CCountdownOwnerKey>;

using CountdownListener = CDelegate<const CCountdownKey&>;

class CCountdownMgr;
inline CCountdownMgr* g_pCountdownMgr = nullptr;

class CCountdownMgr {
public:
    enum class Removal { Always, KeepWhileBusy };
    // An agency runs a few dozen studies and productions at once; this is far beyond any and
    // bounds the timers every frame's tick walks.
    static constexpr size_t TIMERS_PER_GROUP = 1000;

    explicit CCountdownMgr(std::function<uint32_t()> clock);  // local time in milliseconds
    ~CCountdownMgr();
    CCountdownMgr(const CCountdownMgr&)            = delete;
    CCountdownMgr& operator=(const CCountdownMgr&) = delete;

    void OpenGroup(int32_t group);  // creates it synced to now, or syncs it when open
    bool HasGroup(int32_t group) const;
    void RemoveGroup(int32_t group, Removal removal);  // with its listeners and timers
    void AddListener(int32_t group, std::unique_ptr<CountdownListener> listener);

    // Every other call on a group that is not open does nothing and answers 0.
    void SyncGroup(int32_t group);  // brings the remaining times up to now
    // Counted from the group's last sync: callers sync first. An equal key keeps its timer; a
    // new key past TIMERS_PER_GROUP gets none (logged once).
    void SetTimer(int32_t group, const CCountdownKey& key, int32_t seconds);
    void SyncAndSetDefaultTimer(int32_t group, int32_t seconds);
    // Takes seconds off the stored time, not below 0; an absent timer is created at 0.
    void     ReduceTimer(int32_t group, int32_t seconds, const CCountdownKey& key);
    void     RemoveTimer(int32_t group, const CCountdownKey& key);
    void     RemoveDefaultTimer(int32_t group);
    uint32_t GetSecondsSinceSync(int32_t group) const;
    uint32_t GetDefaultTimerSeconds(int32_t group) const;  // whole seconds left; 0 when none
    uint32_t GetTimerSeconds(int32_t group, const CCountdownKey& key) const;
    size_t   GetTimerCount(int32_t group) const;

    // Once a frame: takes out every timer that has run out, then tells each group's listeners
    // with the timer's key. Nothing is allocated while no timer runs out.
    void Tick();

private:
    struct Group;
    struct Expired {
        int32_t       group = 0;
        CCountdownKey key;
    };

    Group*       FindOpen(int32_t group, const char* call);
    uint32_t*    TimerSlot(Group& g, const CCountdownKey& key);  // null past the limit
    const Group* FindOpen(int32_t group, const char* call) const;

    std::function<uint32_t()>                 m_clock;
    std::map<int32_t, std::unique_ptr<Group>> m_groups;
    std::vector<Expired>                      m_expired;  // kept between ticks for its capacity
    bool                                      m_ticking     = false;
    bool                                      m_limitLogged = false;
};

// "hh:mm:ss" below 100 hours, else the hours in full: 360000 gives "100:00:00".
std::string FormatCountdown(uint32_t seconds);
