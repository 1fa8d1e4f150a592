#pragma once

// The monster-hunting manager, as far as pet models and the dance need it: the default items of
// a tamed monster, the names of its motions, the hunter's skills and the catch balls left. The
// hunting screens and their messages come with their own subsystem; of the book, only its request.

#include <array>
#include <cstdint>
#include <string>

#include "GameLinks.h"
#include "PlayerInfo.h"
#include "net/Msg.h"
#include "net/MsgIds.h"

class CMonsterHuntMgr;
inline CMonsterHuntMgr* g_pMonsterHuntMgr = nullptr;

class CMonsterHuntMgr {
public:
    // The system root's one sets the global pointer; the rules' tests make plain ones.
    enum class Role { Plain, Global };
    explicit CMonsterHuntMgr(Role role = Role::Plain) : m_global(role == Role::Global) {
        if (m_global) {
            g_pMonsterHuntMgr = this;
        }
    }
    ~CMonsterHuntMgr() {
        if (m_global && g_pMonsterHuntMgr == this) {
            g_pMonsterHuntMgr = nullptr;
        }
    }
    CMonsterHuntMgr(const CMonsterHuntMgr&)            = delete;
    CMonsterHuntMgr& operator=(const CMonsterHuntMgr&) = delete;

    static constexpr int32_t FIRST_MONSTER = 1000145;
    static constexpr int32_t LAST_MONSTER  = 1000167;
    static constexpr int32_t SKILLS        = 6;

    // The monster book: the kinds a hunt room can be danced against.
    static bool IsMonsterKind(int32_t kind) { return kind >= FIRST_MONSTER && kind <= LAST_MONSTER; }

    // Skills 0..2 choose the hunting tool, 3 and 4 the combo attacks, 5 the combo heal.
    bool SkillTest(int32_t skill) const { return skill >= 0 && skill < SKILLS && skills[skill]; }
    std::array<bool, SKILLS> skills{};

    // Catch balls left for play, -1 unlimited; the catches a hunter may still try.
    void    SetBallCount(int32_t count) { m_ballCount = count; }
    int32_t GetBallCount() const { return m_ballCount; }
    bool    CanCatch() const { return m_ballCount >= 1 || m_ballCount == -1; }

    // Empties the pet's 13 default items; a monster's hair slot (1) shows the monster itself.
    static void FillPetDefaults(CAvatarInfo& pet) {
        for (int32_t& code : pet.baseItems) {
            code = ITEM_CODE_EMPTY;
        }
        if (IsMonsterKind(pet.kind)) {
            pet.baseItems[1] = pet.kind + 50891;
        }
    }

    // "<kind>_wait.mot" and kin by action; an action without a motion gives "<kind>_" alone.
    static std::string GetMonsterMotionFile(int32_t action, int32_t kind) {
        const char* suffix = "";
        switch (action) {
        case 0: case 5: case 6: case 9: case 12: case 14: case 15: case 19: case 22:
            suffix = "wait.mot";
            break;
        case 2: suffix = "move.mot"; break;
        case 7: case 25: suffix = "beatk.mot"; break;
        case 20: case 24: suffix = "runaway.mot"; break;
        case 23: suffix = "catch.mot"; break;
        case 26: suffix = "atk.mot"; break;
        case 27: suffix = "fall.mot"; break;
        case 28: suffix = "dance.mot"; break;
        default: break;
        }
        return std::to_string(kind) + "_" + suffix;
    }

    // The catch balls the player owns (items 101034, 101033, 101032) and the one chosen for
    // the hunt: -1 none, else 0-2.
    static constexpr int32_t CATCH_BALLS = 3;
    static constexpr int32_t CATCH_BALL_CODES[CATCH_BALLS] = {101034, 101033, 101032};
    void    SetCatchBallsOwned(int32_t index, int32_t count) {
        if (index >= 0 && index < CATCH_BALLS) {
            m_ballsOwned[static_cast<size_t>(index)] = count;
        }
    }
    bool    HasCatchBall() const {
        for (const int32_t count : m_ballsOwned) {
            if (count > 0) {
                return true;
            }
        }
        return false;
    }
    // The next (or previous) owned ball from the chosen one, round the three; -1 without any.
    int32_t StepCatchBall(bool next) const {
        for (int32_t step = 1; step <= CATCH_BALLS; ++step) {
            const int32_t from  = m_chosenBall < 0 ? (next ? -1 : 0) : m_chosenBall;
            const int32_t index = ((from + (next ? step : -step)) % CATCH_BALLS + CATCH_BALLS) % CATCH_BALLS;
            if (m_ballsOwned[static_cast<size_t>(index)] > 0) {
                return index;
            }
        }
        return -1;
    }
    int32_t GetChosenBall() const { return m_chosenBall; }
    // How many of a ball (0-2) the player owns, -1 no limit; 0 past the three.
    int32_t GetCatchBallsOwned(int32_t index) const {
        return index >= 0 && index < CATCH_BALLS ? m_ballsOwned[static_cast<size_t>(index)] : 0;
    }
    // A hunting card (0-2, items 101028-101030) is open while the player wears it.
    bool IsHuntCardOpen(int32_t card) const {
        return card >= 0 && card < static_cast<int32_t>(wornHuntItems.size()) &&
               wornHuntItems[static_cast<size_t>(card)] != 0;
    }
    // Makes the ball (-1 none) the chosen one and tells the server (3057).
    void ChooseCatchBall(int32_t index) {
        m_chosenBall = index >= 0 && index < CATCH_BALLS ? index : -1;
        const int32_t code =
            m_chosenBall < 0 ? ITEM_CODE_EMPTY : CATCH_BALL_CODES[static_cast<size_t>(m_chosenBall)];
        CMsg msg(MSG_CATCH_BALL_CHOICE);
        msg.WriteData(&code, 4);
        GameSend(msg, 1);
    }
    // The hunting items the item list names: flags of codes 101024..101029 and of the three
    // tools 101032..101034 (flag 101034 - code), and the worn balls 101028..101030 by entry.
    static constexpr int32_t FIRST_HUNT_ITEM = 101024;
    static constexpr size_t  HUNT_ITEMS      = 6;
    std::array<uint8_t, HUNT_ITEMS> huntItems{};
    std::array<int32_t, 3>          wornHuntItems{};

    // Asks for the monster book (12309, no fields); its reply 12310 reaches the open book.
    static void RequestMonsterBook() { GameSend(CMsg(MSG_MONSTER_BOOK_REQUEST), 1); }

    // The waiting room tells the manager when a hunting room is entered. The hunt's own set-up
    // comes with its screens; until then the entry is only kept.
    void    OnEnterHuntRoom() { ++m_huntRoomEntries; }
    int32_t GetHuntRoomEntries() const { return m_huntRoomEntries; }

private:
    bool    m_global    = false;
    int32_t                          m_huntRoomEntries = 0;
    int32_t m_ballCount = 0;
    std::array<int32_t, CATCH_BALLS> m_ballsOwned{};
    int32_t m_chosenBall = -1;
};
