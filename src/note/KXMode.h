#pragma once

// The rules of one beat-battle game. They run the song in bars (four beats, 240000 / BPM ms),
// take the player's arrow keys and one Space press a bar, judge that press through the judge
// script, keep the level, power and finish state, report each judgement to the server and
// draw the beat display. The play state makes one of the class its room's sub-mode selects,
// fills the event lists and calls Update once a frame; the rules never call the state.
//
// Clock, song channel, key events, sender and judge script come in through SKXModeInputs, so
// that tests drive them. Grades are 0 PERFECT, 1 GREAT, 2 COOL, 3 BAD, 4 MISS.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "note/KXBeatDisplay.h"
#include "note/KXKeySeq.h"
#include "note/KXMove.h"
#include "platform/Delegate.h"

class CJudgeScript;
class CKeyBindings;
class CMsg;
class ILocalTime;
struct KxRow;

constexpr int32_t KX_GRADE_PERFECT  = 0;
constexpr int32_t KX_GRADE_MISS     = 4;
constexpr int32_t KX_LEVEL_SEATS    = 16;  // players 0-5, onlookers from 6
constexpr int32_t KX_PLAYER_SEATS   = 6;
constexpr size_t  KX_MOVE_RECORD    = 136;
constexpr size_t  KX_JUDGEMENT_BODY = 26;

// The song channel and the effects the rules drive.
class IKXSongOutput {
public:
    virtual ~IKXSongOutput() = default;

    virtual bool     LoadSong(const std::string& name)              = 0;
    virtual void     ResumeSong()                                   = 0;
    virtual uint32_t GetPositionMs() const                          = 0;
    virtual void     SetPositionMs(uint32_t ms)                     = 0;
    virtual uint32_t GetLengthMs() const                            = 0;
    virtual void     PlaySE(int32_t index, int32_t a, int32_t loop) = 0;
};
// The sound manager's song channel (nothing while there is no sound manager).
IKXSongOutput& KXSoundMgrOutput();

// A move as the replay file stores it: 136 bytes, little-endian.
struct KXMoveRecord {
    int32_t  songMs   = 0;
    uint8_t  keyCount = 0;
    uint8_t  keys[KX_MOVE_KEYS]{};
    uint8_t  pad0 = 0;
    int32_t  times[KX_MOVE_KEYS]{};
    int32_t  spare       = 0;
    uint32_t marks       = 0;
    uint8_t  headMatched = 0;
    uint8_t  pad1[3]{};
    uint32_t petKeys  = 0;
    uint32_t petMarks = 0;

    static KXMoveRecord Of(const CDanceMove& move, int32_t songMs);
};
static_assert(sizeof(KXMoveRecord) == KX_MOVE_RECORD);

// A recorded move as the move it was (names empty, number 0); nothing (logged) for a record
// whose key count passes the arrays.
std::optional<CDanceMove> KXToDanceMove(const KXMoveRecord& record);

// Whether two moves show alike: the number and the names do not count.
bool KXSameMove(const CDanceMove& a, const CDanceMove& b);

struct SKXModeInputs {
    uint8_t ownSeat = 0;
    // The two family teams' seat lists.
    std::array<std::array<uint8_t, 3>, 2>       teams{{{0, 1, 2}, {3, 4, 5}}};
    std::function<int32_t()>                    playerCount;          // none: 1
    std::function<const KxRow*(int32_t number)> findSong;             // none: the song list's rows
    std::function<void(const CMsg&)>            send;                 // none: judgements go nowhere
    std::function<bool()>                       hiddenTestFlag;       // the chat's test word
    std::unique_ptr<CJudgeScript>               judge;                // none: an empty script
    IKXSongOutput*                              song      = nullptr;  // none: the sound manager
    CKeyBindings*                               keys      = nullptr;  // none: the bindings
    const ILocalTime*                           localTime = nullptr;
};

class CKXMode {
public:
    explicit CKXMode(SKXModeInputs inputs);
    virtual ~CKXMode();
    CKXMode(const CKXMode&)            = delete;
    CKXMode& operator=(const CKXMode&) = delete;

    virtual void Init(uint8_t subMode, uint32_t seed);
    virtual bool IsReady() { return true; }
    virtual void HookValue(int32_t) {}
    virtual void HookA() {}
    // False, logged, when the song has no usable record: the rules then stay idle.
    virtual bool    StartMusic(int32_t musicNumber);
    virtual void    Update();
    virtual void    HookB() {}
    virtual void    CollectInput();
    virtual void    SetCountdown(int32_t n) { m_countdown = n; }
    virtual int32_t GetCountdown() const { return m_countdown; }
    virtual float   GetBarMs(float bpm) const { return 240000.0f / bpm; }
    virtual int32_t GetBarIndex(uint32_t now, int32_t songMs, float bpm, uint32_t startTime,
                                float barOffset) const;
    virtual float   GetBarPhase(uint32_t now, uint32_t rawPosition, float bpm, uint32_t startTime,
                                float barOffset);
    virtual void    ApplyFinishPower(int32_t& moveNumber);
    virtual void    UpdateJudge(float phase, int32_t flag);
    virtual void    OnBarTick(bool& spacePressed, bool& flag);
    virtual void    OnJudgeDone(int32_t) {}
    virtual void    JudgeBar(int32_t value);
    virtual void    BeforeStartBar(KXKeyEvents& arrows);
    virtual void    OnStartBar(KXKeyEvents& arrows) { arrows.clear(); }
    virtual void    AfterEndBar(KXKeyEvents& arrows);
    virtual void    OnEndBar(KXKeyEvents&) {}
    virtual void    OnBarAfterEnd() {}
    virtual void    OnPlayBar(KXKeyEvents& arrows);
    virtual bool    CheckFinishNumber(int32_t moveNumber);
    virtual void    AdvanceLevel(int32_t& moveNumber);
    virtual void    OnSequenceMissed(int32_t& moveNumber, int32_t& shownMove, bool finish);
    virtual int32_t TakeLevelMove();
    virtual int32_t PeekLevelMove() const;
    virtual void    SetFinishMode(bool on) { m_finishMode = on; }
    virtual void    HookC() {}
    virtual bool    CanJudge() const { return !IsOnlooker(); }
    virtual bool    IsPlayer();
    virtual void    Render(float phase);
    virtual void    RenderCountIn(int32_t startBar, int32_t bar, int32_t endBar, float phase);

    // Set by the play state: while stopped no judgement is made.
    void SetStopped(bool stopped) { m_stopped = stopped; }
    // Set by the replay state: the rules then only draw, with the recorded gauge.
    void SetReplayMode(bool on) { m_replayMode = on; }
    void SetRecordedGauge(float gauge) { m_recordedGauge = gauge; }
    // What a replay feeds: the recorded move lists, taken as the song time reaches them, and
    // the recorded display states.
    void SetRecordedMoves(std::vector<std::vector<KXMoveRecord>> snapshots,
                          std::vector<KXMoveRecord>              records);
    // At most one snapshot list a frame becomes the move list; the first due record the
    // current move.
    void         FeedRecordedMoves(int32_t songMs);
    void         SetMovesShown(bool shown) { m_movesShown = shown; }
    void         SetRecordedLevel(int32_t level, bool finishMode, bool finishReady);
    virtual void SetRecordedPetTurn(bool /*turn*/) {}
    // The crazy stages' rule events 6 to 9.
    virtual void                   SetRecordedCrazyStage(uint8_t /*event*/) {}
    const std::vector<CDanceMove>& GetMoveList() const { return m_moveList; }
    const CDanceMove&              GetCurrentMove() const { return m_currentMove; }

    int32_t  GetBar() const { return m_bar; }
    int32_t  GetHalfBar() const { return m_halfBar; }
    float    GetPhase() const { return m_phase; }
    float    GetBarMsValue() const { return m_barMs; }
    float    GetBeatMs() const { return m_beatMs; }
    int32_t  GetSongMs() const { return m_songMs; }
    int32_t  GetStartBar() const { return m_startBar; }
    int32_t  GetEndBar() const { return m_endBar; }
    uint32_t GetMusicStartTime() const { return m_musicStartTime; }
    bool     IsMovesShown() const { return m_movesShown; }
    int32_t  GetLevel() const { return *m_level; }
    int32_t  GetPower() const { return m_power; }
    bool     IsFinishReady() const { return m_finishReady; }
    bool     IsFinishMode() const { return m_finishMode; }
    bool     IsHardFinish() const { return m_hardFinish; }
    uint8_t  GetPerfectStreak() const { return m_perfectStreak; }
    bool     IsJudgeArmed() const { return m_judgeArmed; }
    bool     IsOnlooker() const { return m_ownSeat >= KX_PLAYER_SEATS; }
    uint8_t  GetSubMode() const { return m_subMode; }

    CKXKeySeq*      GetKeySequence() const { return m_keySequence.get(); }
    CKXBeatDisplay* GetBeatDisplay() const { return m_beatDisplay.get(); }
    CJudgeScript*   GetJudgeScript() const { return m_judgeScript.get(); }

    const std::vector<std::vector<KXMoveRecord>>& GetMoveSnapshots() const {
        return m_moveSnapshots;
    }
    const std::vector<KXMoveRecord>& GetMoveRecords() const { return m_moveRecords; }

    // Each fired with pointers to the values named.
    CDelegateList<int32_t*, uint8_t*, int32_t*> OnJudged;           // grade, streak, display code
    CDelegateList<uint8_t*>                     OnFinishEntered;    // 1 from level 8, 2 from 10
    CDelegateList<uint8_t*>                     OnFinishPerformed;  // finish ready at entry
    CDelegateList<uint8_t*, int32_t*>           OnCrazyGauge;       // crazy flag, grade
    CDelegateList<uint8_t*>                     OnSongOver;         // 0
    CDelegateList<uint8_t*, int32_t*, float*>   OnLevelChanged;  // level, mode x 256 + ready, gauge
    CDelegateList<uint8_t*>                     OnCrazyStage1;
    CDelegateList<uint8_t*>                     OnCrazyStage2;
    CDelegateList<uint8_t*>                     OnCrazyStage3;
    CDelegateList<uint8_t*>                     OnCrazyStage4;
    CDelegateList<uint8_t*>                     OnCrazyReset;  // the pending skip
    CDelegateList<int32_t*, uint8_t*, int32_t*> OnPetJudged;
    CDelegateList<uint8_t*, uint8_t*>           OnPetLevelChanged;  // level, pet turn

protected:
    // What a judgement keeps of the state it began with.
    struct SEntry {
        bool    hardFinish  = false;
        bool    finishReady = false;
        bool    finishMode  = false;
        int32_t power       = 0;
        int32_t level       = 0;
    };
    // The first steps of a frame: the clock, the input, the bar; false while idle.
    bool BeginFrame(bool& spacePressed);
    void LocateInBar();  // the phase, bar and half bar of this frame
    void StepPhase();
    void DispatchBar(bool variant);
    void EndFrame();

    // The judge script's grade, a value outside 0..4 taken as MISS.
    int32_t  Grade() const;
    int32_t  CheckedGrade(int32_t grade, const char* what) const;
    bool     IsMissNow() const { return Grade() == KX_GRADE_MISS; }
    int32_t  SetMissGrade();
    int32_t* FinishCount() const;  // the key sequence's finish count; null where it has none
    uint32_t LocalNow() const;
    void     PlaySE(int32_t index, int32_t a = 0, int32_t loop = 0);
    void     Send(const CMsg& msg) const;
    float    EasedGauge();
    int32_t  DisplayCode() const;
    float    JudgementOffset(int32_t grade) const;
    void     WriteJudgement(CMsg& msg, const SEntry& entry, int32_t grade, int32_t levelField,
                            int32_t judged, int32_t shown, bool eightKeys, bool mark) const;
    bool     EightKeysOn() const;
    bool     MarksOn() const;
    int32_t  MoveRows() const;
    SEntry   TakeEntry() const;
    void     TakeSnapshots();

    // What the drawing step varies by class.
    virtual bool ShowsMoveList() const { return true; }
    virtual void DrawMoveBoards(float phase);
    virtual void DrawIcons();
    virtual void DrawIndicator(float phase);
    virtual bool EndsDrawing() const { return IsOnlooker(); }

    SKXModeInputs  m_in;
    IKXSongOutput* m_song = nullptr;

    std::unique_ptr<CJudgeScript>   m_judgeScript;
    std::unique_ptr<CKXKeySeq>      m_keySequence;
    std::unique_ptr<CKXBeatDisplay> m_beatDisplay;

    uint8_t  m_ownSeat = 0;
    uint8_t  m_subMode = 0;
    uint32_t m_seed    = 0;

    float   m_bpm       = 0;
    float   m_barOffset = 0;
    int32_t m_startBar  = 0;
    int32_t m_endBar    = 0;
    float   m_barMs     = 0;
    float   m_beatMs    = 0;

    uint32_t m_musicStartTime  = 0;
    uint32_t m_firstStartTime  = 0;
    int32_t  m_songMs          = 0;
    int32_t  m_smoothedMs      = 0;
    int32_t  m_lastRawPosition = 0;
    int32_t  m_rawChangeClock  = 0;
    // The music has played past its first two bars; a position back under them means it ended.
    bool     m_musicPastStart  = false;
    uint32_t m_now             = 0;
    uint32_t m_rawPosition     = 0;
    float    m_newPhase        = 0;

    int32_t m_bar           = 0;
    int32_t m_halfBar       = 0;
    float   m_phase         = 0;
    float   m_prevPhase     = 0;
    float   m_phaseStep     = 0;
    float   m_lastPhase     = 0;
    float   m_lastHalfPhase = 0;

    KXKeyEvents           m_arrowPresses;
    std::vector<uint32_t> m_spacePresses;  // in time order

    std::array<int32_t, KX_LEVEL_SEATS> m_levels{};
    int32_t                             m_spareLevel  = 0;  // an unknown seat's
    int32_t*                            m_level       = nullptr;
    int32_t                             m_power       = 0;
    bool                                m_finishReady = false;
    bool                                m_finishMode  = false;
    bool                                m_hardFinish  = false;
    std::array<int32_t, 12>             m_levelMoves{};
    uint8_t                             m_perfectStreak = 0;
    int32_t                             m_lastGrade     = KX_GRADE_MISS;

    bool    m_judgeArmed     = false;
    bool    m_barJudged      = false;
    bool    m_skipAdvance    = false;
    int32_t m_pendingDisplay = 0;
    int32_t m_countdown      = 0;
    bool    m_stopped        = false;

    int32_t  m_showMoves     = 1;
    bool     m_movesShown    = false;
    float    m_gaugeFrom     = 0;
    float    m_gaugeTo       = 0;
    uint32_t m_gaugeTime     = 0;
    float    m_gaugeScale    = 1.0f;
    uint8_t  m_countInSounds = 0;
    bool     m_replayMode    = false;
    float    m_recordedGauge = 0;

    CDanceMove                             m_currentMove;
    CDanceMove                             m_currentMoveCopy;
    std::vector<CDanceMove>                m_moveList;
    std::vector<CDanceMove>                m_moveListCopy;
    std::vector<KXMoveRecord>              m_moveRecords;
    std::vector<std::vector<KXMoveRecord>> m_moveSnapshots;
};

// The rule class of a room's beat-battle sub-mode (any unknown value plays Normal).
std::unique_ptr<CKXMode> CreateKXMode(uint8_t subMode, SKXModeInputs inputs);
