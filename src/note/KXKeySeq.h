#pragma once

// The beat-battle key sequence: which moves the player is asked to type next, the arrow keys
// typed so far, and which move they complete. The mode rules own one, made by CreateKXKeySeq
// from the room's sub-mode; the moves it offers follow from its seed and the move pool.
// Typed keys are compared with moves only through the judge script.
//
// The two state bytes (eight keys, marks) run 0 off, 1 switching on, 2 on, 3 switching off;
// Advance settles 1 to 2 and 3 to 0 and tells the listeners.

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "KXMove.h"
#include "platform/Delegate.h"

class CJudgeScript;
class ILocalTime;

// The play state's key-down events of a frame: event time -> DirectInput scan code.
using KXKeyEvents = std::map<int32_t, uint8_t>;

// A scan code's key digit: the keypad (and the arrow block) 1..9, the pet's W A S D 18 14 12 16
// when `petKeys`; 0 for every other code.
int32_t KXKeyDigit(uint8_t scanCode, bool petKeys);

enum class KXKeySeqKind : int32_t {
    Sync4       = 0,
    Sync8       = 1,
    Crazy4      = 2,
    Crazy8      = 3,
    Free        = 4,
    CrazyFinish = 5,
    Normal      = 6,
    Pet         = 7,
    PetHard     = 8,
};

// The kind the rules make for a room's beat-battle sub-mode (any unknown value plays Normal).
int32_t KXKeySeqKindOfSubMode(uint8_t subMode);

class CKXKeySeq {
public:
    CKXKeySeq(uint32_t seed, int32_t kind);
    virtual ~CKXKeySeq();
    CKXKeySeq(const CKXKeySeq&)            = delete;
    CKXKeySeq& operator=(const CKXKeySeq&) = delete;

    virtual bool    Prepare(uint32_t seed) = 0;
    virtual int32_t GetMoveLength(int32_t moveId);
    virtual int32_t Evaluate() = 0;  // the number of the move the typed keys complete, or -1
    virtual bool    GetState(std::vector<CDanceMove>& queue, CDanceMove& typed) = 0;
    virtual bool    TypeKeys(const KXKeyEvents& events)                         = 0;
    virtual uint8_t GetHighRows() const { return 0; }
    virtual void    SetHighRows(uint8_t) {}
    virtual bool    IsLibraryLevel(int32_t) const { return false; }
    virtual bool    IsFinishNumber(int32_t number) const;
    virtual bool    Peek(CDanceMove& typed, CDanceMove& next)     = 0;
    virtual bool    QueueFinishMove(int32_t level)                = 0;
    virtual bool    EnterLibraryLevel(int32_t level)              = 0;
    virtual bool    QueueNextMove(int32_t level)                  = 0;
    virtual bool    QueueMoveAfter(int32_t moveId, int32_t level) = 0;
    virtual bool    QueuePetFinishMove(int32_t, int32_t) { return false; }
    virtual bool    QueuePetMove(int32_t, int32_t) { return false; }
    virtual bool    QueuePetMoveAfter(int32_t, int32_t, int32_t) { return false; }

    void    SetLevel(int32_t level);  // 1..11; any other value is ignored
    int32_t GetLevel() const { return m_level; }
    void    ClearTyped();
    uint8_t GetEightKeyState() const { return m_eightKeyState; }
    uint8_t GetMarkState() const { return m_markState; }
    void    SetEightKeyState(uint8_t value);
    void    SetMarkState(uint8_t value);
    // selector -3 finish move, -2 library level, -1 next move, else the move id to follow.
    bool Advance(int32_t selector, int32_t level);
    // -3 finish move, -1 next move, any other selector a move id.
    bool AdvancePet(int32_t selector, int32_t level, int32_t byLevel);
    bool ResetLibraryUse(int32_t kind);
    // Marks `count` distinct keys drawn from `seed`; false when the move has fewer keys.
    static bool MarkRandomKeys(CDanceMove& move, uint32_t seed, int32_t count);

    void SetJudge(CJudgeScript* judge) { m_judge = judge; }
    void SetLocalTime(const ILocalTime* time) { m_time = time; }

    int32_t                        GetKind() const { return m_kind; }
    uint32_t                       GetSeed() const { return m_seed; }
    const std::vector<CDanceMove>& GetQueue() const { return m_queue; }
    const CDanceMove&              GetTyped() const { return m_typed; }
    CKXMoveLibrary*                GetLibrary() const { return m_library.get(); }

    CDelegateList<uint8_t*> eightKeyListeners;
    CDelegateList<uint8_t*> markListeners;

protected:
    int32_t Now() const;  // the local clock's time, 0 without one
    bool    CompareAll(const CDanceMove& expected, const CDanceMove& typed) const;
    bool    CompareHead(const CDanceMove& expected, const CDanceMove& typed) const;
    bool    EightKeysApply() const { return m_eightKeyState == 2 || m_eightKeyState == 3; }
    void    SettleStates();

    std::unique_ptr<CKXMoveLibrary> m_library;
    std::vector<CDanceMove>         m_queue;
    CDanceMove                      m_typed;
    int32_t                         m_level         = 0;
    int32_t                         m_kind          = 0;
    uint32_t                        m_seed          = 0;
    uint8_t                         m_eightKeyState = 0;
    uint8_t                         m_markState     = 0;
    CJudgeScript*                   m_judge         = nullptr;
    const ILocalTime*               m_time          = nullptr;
};

// The key sequence of a factory kind (KXKeySeqKind), or null for any other.
std::unique_ptr<CKXKeySeq> CreateKXKeySeq(uint32_t seed, int32_t kind);
