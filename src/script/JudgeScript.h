#pragma once

// The judge script the server sends: a Lua text whose functions decide the grade of every hit
// and, in the beat-battle mode, judge moves and may play by themselves. CJudgeScript loads it
// into the registry and turns each script function into a typed call. A script that is not
// loaded, or that fails in a call, answers zeros: grade 0. Each call has JUDGE_CALL_TIME_MS
// on the script host's clock; a script that runs past it is dropped for the song and the
// reference script (the installation's) judges from that call on.
//
// What a judge script defines (globals):
//   IsAutoPlay()                                                -> boolean
//   ChoseJudgeResult(distance, lucky, lane, mark, used, fade, mode) -> grade, lucky
//   ChoseDrumJudgeResult(distance, lucky, boost)               -> grade, lucky
//   ChoseMoveupJudgeResult(distance, lane)                     -> grade
// and for the beat-battle mode initPanjung, updatePanjung, perfect, great, cool, bad, miss,
// setmiss, CompareAll, CompareHead, isInvalidIndex, SetTestMode0, SetTestMode1, m_currPanjung.

#include <cstdint>
#include <string>
#include <string_view>

#include "script/NoteJudge.h"
#include "script/ScriptRegistry.h"

constexpr int32_t  JUDGE_MOVE_ARROWS  = 22;
constexpr uint32_t JUDGE_CALL_TIME_MS = 10;  // a judge call takes microseconds

// What the judge reads of a beat-battle move.
struct SJudgeMove {
    int32_t arrowCount                = 0;
    int32_t arrows[JUDGE_MOVE_ARROWS] = {};
    int32_t moveNumber                = 0;
};

class CJudgeScript final : public IJudgeScript {
public:
    // The text ends at its first zero byte or at its size, whichever comes first.
    explicit CJudgeScript(std::string_view text, CScriptRegistry* registry = g_pScriptRegistry);
    ~CJudgeScript() override;
    CJudgeScript(const CJudgeScript&)            = delete;
    CJudgeScript& operator=(const CJudgeScript&) = delete;

    void    Load(std::string_view text);
    void    Release();
    bool    IsLoaded() const { return m_loaded != 0; }
    // The script that takes over when this one runs past its time; none by default.
    void    SetReference(std::string text) { m_reference = std::move(text); }
    bool    IsDropped() const { return m_dropped; }
    int32_t GetHandle() const { return m_handle; }

    int32_t ChooseJudgeResult(int32_t distance, uint8_t& lucky, int32_t lane, uint8_t mark,
                              uint8_t markUsed, uint8_t fade, int32_t mode) override;
    int32_t ChooseDrumJudgeResult(int32_t distance, uint8_t& lucky, uint8_t boost) override;
    int32_t ChooseMoveupJudgeResult(int32_t distance, int32_t lane) override;
    bool    IsAutoPlay() const override { return m_autoPlay != 0; }

    // The beat-battle mode.
    void    UpdateJudge(float value);
    int32_t GetCurrentJudge();
    void    InitJudge();
    bool    IsPerfect();
    bool    IsGreat();
    bool    IsCool();
    bool    IsBad();
    bool    IsMiss();
    bool    IsNotMiss();
    int32_t SetMiss();
    bool    CompareAll(const SJudgeMove& a, const SJudgeMove& b);
    bool    CompareHead(const SJudgeMove& a, const SJudgeMove& b);
    bool    IsInvalidIndex(int32_t index);
    bool    SetTestMode0(uint32_t u, float f, float g, int32_t a, const SJudgeMove& moveA,
                         const SJudgeMove& moveB);
    void    SetTestMode1(float f, float g, float h, uint32_t u, uint32_t v, int32_t a, int32_t b,
                         int32_t c);

private:
    ScriptCallResult Call(const char* name, ScriptWord* args, ScriptCallKind kind);
    bool             CallBoolean(const char* name);
    bool             RanPastItsTime() const;
    void             DropForTheSong(const char* name);

    CScriptRegistry* m_registry = nullptr;
    int32_t          m_loaded   = 0;
    int32_t          m_handle   = SCRIPT_NO_HANDLE;
    int32_t          m_autoPlay = 0;
    std::string      m_reference;
    bool             m_dropped = false;
};
