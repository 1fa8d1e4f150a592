#pragma once

// The monster-hunting manager: the monster book with its taming, the hunting balls the player
// owns and the one selected, the balls left for play, the hunter titles, the default items of a
// tamed monster and the names of its motions, and the hunter's skills the dance asks for.

#include <array>
#include <cstdint>
#include <string>

#include "gamedata/GameLinks.h"
#include "gamedata/activity/MonsterBook.h"
#include "gamedata/player/PlayerInfo.h"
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

    // Skills 0..2 choose the hunting tool, 3 and 4 the combo attacks, 5 the combo heal: the
    // hunter has the tool of the selected ball and the strikes of the hunting cards worn.
    bool SkillTest(int32_t skill) const { return IsSlotActive(skill); }

    // Catch balls left for play, -1 unlimited; the catches a hunter may still try.
    void    SetBallCount(int32_t count) { m_ballCount = count; }
    int32_t GetBallCount() const { return m_ballCount; }
    bool    CanCatch() const { return m_ballCount >= 1 || m_ballCount == -1; }

    // Empties the pet's 13 default items; a monster's hair slot (1) shows the monster itself.
    // The pet model builder calls it before it builds a pet.
    static void PrepareMonsterPet(CAvatarInfo* pet) {
        if (pet == nullptr) {
            return;
        }
        for (int32_t& code : pet->baseItems) {
            code = ITEM_CODE_EMPTY;
        }
        if (IsMonsterKind(pet->kind)) {
            pet->baseItems[1] = pet->kind + 50891;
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

    // The hunting balls (items 101034, 101033, 101032); which ones the player owns are the
    // first three hunting-item flags, and the one chosen for the hunt is -1 (none) or 0-2.
    static constexpr int32_t CATCH_BALLS = 3;
    static constexpr int32_t CATCH_BALL_CODES[CATCH_BALLS] = {101034, 101033, 101032};
    // A hunting card (0-2, items 101028-101030) is open while the player wears it.
    bool IsHuntCardOpen(int32_t card) const {
        return card >= 0 && card < static_cast<int32_t>(wornHuntItems.size()) &&
               IsSlotActive(3 + card);
    }
    // Makes the ball (-1 none) the chosen one and tells the server (3057).
    void ChooseCatchBall(int32_t index) {
        SelectBall(index);
        SendEquipBall();
    }
    // The hunting items the item list names: flags of codes 101024..101029 and of the three
    // tools 101032..101034 (flag 101034 - code), and the worn balls 101028..101030 by entry.
    static constexpr int32_t FIRST_HUNT_ITEM = 101024;
    static constexpr size_t  HUNT_ITEMS      = 6;
    std::array<uint8_t, HUNT_ITEMS> huntItems{};
    // The item lists write 0 for a slot without a card, as the empty code.
    std::array<int32_t, 3> wornHuntItems{ITEM_CODE_EMPTY, ITEM_CODE_EMPTY, ITEM_CODE_EMPTY};

    // --- the book, taming and titles ---

    // The 23 entries of the built-in table, every monster unknown; and emptied at shutdown.
    void          InitMonsterBook();
    void          ClearMonsterBook() { m_book.Clear(); }
    CMonsterBook* GetMonsterBook() { return &m_book; }

    // 3058, 12308, 12310 and 12311; other ids are ignored.
    void OnMsg(CMsg& msg);
    void OnEquipBallAck(CMsg& msg);
    void OnTameAck(CMsg& msg);
    void OnMonsterBookList(CMsg& msg) { m_book.OnMonsterList(msg); }
    void OnDelayCard(CMsg& msg);
    // The refusal text of the last result of the reply `id`; nothing for a code it has none for.
    void    ShowResultText(uint16_t id) const;
    int32_t GetLastResult() const { return m_lastResult; }

    // Asks for the monster book (12309, no fields); its reply 12310 reaches the open book.
    static void RequestMonsterBook() { GameSend(CMsg(MSG_MONSTER_BOOK_REQUEST), 1); }
    // Taming (12307): the monster id, and the new pet's name when it becomes one.
    static void SendTame(uint8_t id);
    static void SendTameNamed(uint8_t id, const std::string& name);
    // The selected ball's item code, or empty, on 3057 (send flag 0).
    void SendEquipBall() const;

    // The title of the hunting points ("" below 240), and the bounds of the points' step; the
    // top title leaves the bounds as they were.
    static std::string GetHunterTitle(int32_t points);
    static void        GetHuntPointRange(int32_t points, int32_t* low, int32_t* high);
    std::string        GetMyHunterTitle() const;
    void               FormatMyHunterTitle(char* out, size_t size) const;
    void               GetHuntPointRange(int32_t* low, int32_t* high) const;

    // --- the balls of the book's screens: owned flags are the first three hunting items ---

    const uint8_t* GetOwnedBalls() const { return huntItems.data(); }
    const int32_t* GetExtraSlots() const { return wornHuntItems.data(); }
    void           ClearExtraSlots() { wornHuntItems.fill(ITEM_CODE_EMPTY); }
    // 0..2: the selected ball; 3..5: that extra slot holds an item.
    bool IsSlotActive(int32_t i) const;
    // Stores i when at most 2, a negative one as none; larger ones are ignored.
    void SelectBall(int32_t i) {
        if (i <= 2) {
            m_chosenBall = i < 0 ? -1 : i;
        }
    }
    int32_t GetSelectedBall() const { return m_chosenBall; }
    // Step the cursor through the owned balls; -1 past the end, and the next call starts over.
    int32_t NextOwnedBall();
    int32_t PrevOwnedBall();
    int32_t FirstOwnedBall();
    bool HasAnyBall() const { return huntItems[0] != 0 || huntItems[1] != 0 || huntItems[2] != 0; }
    // The avatar item of the selected ball for the local player's gender; 0 with none.
    int32_t GetBallItemCode() const;

    // The play states are told apart by the root; a delay card is not shown during play.
    static inline int32_t (*s_currentStateId)() = nullptr;

    // The waiting room tells the manager when a hunting room is entered. The hunt's own set-up
    // comes with its screens; until then the entry is only kept.
    void    OnEnterHuntRoom() { ++m_huntRoomEntries; }
    int32_t GetHuntRoomEntries() const { return m_huntRoomEntries; }

private:
    CMonsterBook                     m_book;
    int32_t                          m_lastResult      = 0;
    int32_t                          m_ballCursor      = -1;
    bool    m_global    = false;
    int32_t                          m_huntRoomEntries = 0;
    int32_t                          m_ballCount       = 0;
    int32_t m_chosenBall = -1;
};
