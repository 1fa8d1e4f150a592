#pragma once

// Whether the current room plays free mode (team mode 11 in an ordinary room of an ordinary
// channel) and the level the player last chose there. The level outlives rooms: a player who
// joins a free-mode room as a guest takes the level kept from the rooms before.

#include <cstdint>

class CRoomData;

class CFreeModeState {
public:
    static constexpr uint8_t TEAM_MODE_FREE = 11;
    static constexpr int32_t LEVELS         = 3;  // EASY, NORMAL, HARD
    static constexpr int32_t NO_LEVEL       = 3;

    void Init();   // not active, no level
    void Reset();  // not active (a new room)
    // Decides from the room whether free mode applies; when it does, the master's difficulty
    // becomes the kept level and a guest's difficulty becomes the kept level.
    void Update(CRoomData& room);

    bool    IsActive() const { return m_active; }
    int32_t GetLevel() const { return m_level; }
    void    SetLevel(int32_t level) { m_level = level; }

    // The level's name: "EASY", "NORMAL", "HARD"; empty past them.
    static const char* LevelName(int32_t level);
    // Whether the process has taken a room's difficulty as its level yet; tests start afresh.
    static bool IsFirstUseDone() { return s_firstUseDone; }
    static void ForgetFirstUse() { s_firstUseDone = false; }

private:
    bool    m_active = false;
    int32_t m_level  = NO_LEVEL;

    static inline bool s_firstUseDone = false;
};
