/*
 * Turns typed judge questions into calls of named Lua functions, and the answers back into grades
 * and flags. Arguments are packed into a ScriptWord block and go through Call, which checks that a
 * script is loaded and brings in the reference script when one ran out of time; GetCurrentJudge
 * reads a global instead. Load, Release and DropForTheSong keep the handle, the loaded flag and
 * the auto-play flag in step. The order of words in a block has to match the function's row in the
 * host's call table.
 */
#include "JudgeScript.h"

#include "platform/LogMgr.h"

namespace {

// The number arrives as a float, so it is rounded rather than cut: 2.9999 becomes 3. A failed call
// holds 0 and gives grade 0.
int32_t GradeOf(const ScriptCallResult& result) {
    return ScriptNumberRound(result.GetNumber());
}

ScriptWord WordInt(int32_t value) {
    ScriptWord word;
    word.i = value;
    return word;
}

ScriptWord WordUnsigned(uint32_t value) {
    ScriptWord word;
    word.u = value;
    return word;
}

ScriptWord WordFloat(float value) {
    ScriptWord word;
    word.f = value;
    return word;
}

// Stores only the pointer, so the array has to stay alive until the call returns.
ScriptWord WordArray(const int32_t* values) {
    ScriptWord word;
    word.array = values;
    return word;
}

}  // namespace

CJudgeScript::CJudgeScript(std::string_view text, CScriptRegistry* registry)
    : m_registry(registry) {
    Load(text);
}

CJudgeScript::~CJudgeScript() {
    Release();
}

void CJudgeScript::Load(std::string_view text) {
    Release();
    if (m_registry == nullptr) {
        return;
    }
    m_handle = m_registry->Load(text, 0);
    if (m_handle == SCRIPT_NO_HANDLE) {
        return;
    }
    // Set before the first call below, since Call refuses to run while m_loaded is 0.
    m_loaded = 1;
    // The limit has to be in place before IsAutoPlay is asked, so that a slow answer there is
    // caught too.
    if (CScriptInstance* const script = m_registry->GetScript(m_handle)) {
        script->GetSandbox().SetCallTimeLimit(JUDGE_CALL_TIME_MS);
    }
    // Asked once per load and kept, because IsAutoPlay() is const and the two SetTestMode
    // functions test the flag on each call.
    m_autoPlay = CallBoolean("IsAutoPlay") ? 1 : 0;
}

// Can be called repeatedly: the handle is unloaded only while m_loaded is set. The reference text
// is left alone.
void CJudgeScript::Release() {
    if (m_loaded != 0 && m_registry != nullptr) {
        m_registry->Unload(m_handle);
    }
    m_loaded   = 0;
    m_handle   = SCRIPT_NO_HANDLE;
    m_autoPlay = 0;
}

ScriptCallResult CJudgeScript::Call(const char* name, ScriptWord* args, ScriptCallKind kind) {
    if (m_loaded == 0 || m_registry == nullptr) {
        return {};
    }
    ScriptCallResult result = m_registry->Call(m_handle, name, args, kind);
    // The first answer came from a call that was cut off, so the same question is put to the
    // reference script with the same block. m_loaded is tested again because the drop may leave no
    // script at all.
    if (RanPastItsTime()) {
        DropForTheSong(name);
        if (m_loaded != 0) {
            result = m_registry->Call(m_handle, name, args, kind);
        }
    }
    return result;
}

bool CJudgeScript::RanPastItsTime() const {
    const CScriptInstance* const script = m_registry->GetScript(m_handle);
    return script != nullptr && script->GetSandbox().StoppedForTime();
}

// A script that freezes play once would do it at every note: the rest of the song is judged
// by the reference script, or, should that be the one that ran long, by none.
void CJudgeScript::DropForTheSong(const char* name) {
    if (!m_dropped) {
        MRV_LOG_WARNING("judge script: %s ran past its %u ms; the reference script judges the rest "
                        "of the song",
                        name, JUDGE_CALL_TIME_MS);
    }
    m_dropped                   = true;
    // Moved out before Load because Load calls IsAutoPlay, which may itself run too long and come
    // back here; that round then finds no reference and cannot load the same one again. The local
    // also keeps the text alive while Load reads it.
    const std::string reference = std::move(m_reference);
    m_reference.clear();
    Load(reference);
}

bool CJudgeScript::CallBoolean(const char* name) {
    return Call(name, nullptr, ScriptCallKind::Boolean).GetInt() != 0;
}

int32_t CJudgeScript::ChooseJudgeResult(int32_t distance, uint8_t& lucky, int32_t lane,
                                        uint8_t mark, uint8_t markUsed, uint8_t fade,
                                        int32_t mode) {
    ScriptWord args[] = {WordInt(distance), WordInt(lucky), WordInt(lane), WordInt(mark),
                         WordInt(markUsed), WordInt(fade),  WordInt(mode)};
    const ScriptCallResult result = Call("ChoseJudgeResult", args, ScriptCallKind::Named);
    // Tested after the call, which may have unloaded the script: without one, lucky keeps its
    // value.
    if (m_loaded != 0) {
        lucky = result.GetInt() != 0 ? 1 : 0;
    }
    return GradeOf(result);
}

int32_t CJudgeScript::ChooseDrumJudgeResult(int32_t distance, uint8_t& lucky, uint8_t boost) {
    ScriptWord             args[] = {WordInt(distance), WordInt(lucky), WordInt(boost)};
    const ScriptCallResult result = Call("ChoseDrumJudgeResult", args, ScriptCallKind::Named);
    if (m_loaded != 0) {
        lucky = result.GetInt() != 0 ? 1 : 0;
    }
    return GradeOf(result);
}

int32_t CJudgeScript::ChooseMoveupJudgeResult(int32_t distance, int32_t lane) {
    ScriptWord args[] = {WordInt(distance), WordInt(lane), WordInt(0)};
    return GradeOf(Call("ChoseMoveupJudgeResult", args, ScriptCallKind::Named));
}

void CJudgeScript::UpdateJudge(float value) {
    ScriptWord args[] = {WordFloat(value)};
    Call("updatePanjung", args, ScriptCallKind::Named);
}

int32_t CJudgeScript::GetCurrentJudge() {
    return m_loaded != 0 && m_registry != nullptr
               ? m_registry->GetGlobalInt(m_handle, "m_currPanjung")
               : 0;
}

void CJudgeScript::InitJudge() {
    Call("initPanjung", nullptr, ScriptCallKind::Plain);
}

bool CJudgeScript::IsPerfect() {
    return CallBoolean("perfect");
}

bool CJudgeScript::IsGreat() {
    return CallBoolean("great");
}

bool CJudgeScript::IsCool() {
    return CallBoolean("cool");
}

bool CJudgeScript::IsBad() {
    return CallBoolean("bad");
}

bool CJudgeScript::IsMiss() {
    return CallBoolean("miss");
}

// Without a script this is true while IsMiss is false, because a missing answer counts as zero.
bool CJudgeScript::IsNotMiss() {
    return !CallBoolean("miss");
}

int32_t CJudgeScript::SetMiss() {
    return GradeOf(Call("setmiss", nullptr, ScriptCallKind::Number));
}

bool CJudgeScript::CompareAll(const SJudgeMove& a, const SJudgeMove& b) {
    // Both arrays go over at their full 22 entries, whatever the arrow counts are; the counts
    // travel as separate numbers.
    ScriptWord args[] = {WordInt(JUDGE_MOVE_ARROWS), WordInt(a.arrowCount), WordInt(b.arrowCount),
                         WordArray(a.arrows), WordArray(b.arrows)};
    return Call("CompareAll", args, ScriptCallKind::Named).GetInt() != 0;
}

bool CJudgeScript::CompareHead(const SJudgeMove& a, const SJudgeMove& b) {
    ScriptWord args[] = {WordInt(JUDGE_MOVE_ARROWS), WordInt(b.arrowCount), WordArray(a.arrows),
                         WordArray(b.arrows)};
    return Call("CompareHead", args, ScriptCallKind::Named).GetInt() != 0;
}

bool CJudgeScript::IsInvalidIndex(int32_t index) {
    ScriptWord args[] = {WordInt(index)};
    return Call("isInvalidIndex", args, ScriptCallKind::Named).GetInt() != 0;
}

bool CJudgeScript::SetTestMode0(uint32_t u, float f, float g, int32_t a, const SJudgeMove& moveA,
                                const SJudgeMove& moveB) {
    // The test modes are meant for a script that plays by itself; for others the script is not
    // entered and the answer is false.
    if (m_autoPlay == 0) {
        return false;
    }
    ScriptWord args[] = {WordUnsigned(u),
                         WordFloat(f),
                         WordFloat(g),
                         WordInt(a),
                         WordInt(moveA.moveNumber),
                         WordInt(moveB.arrowCount),
                         WordInt(JUDGE_MOVE_ARROWS),
                         WordInt(moveA.arrowCount),
                         WordArray(moveA.arrows)};
    return Call("SetTestMode0", args, ScriptCallKind::Named).GetInt() != 0;
}

void CJudgeScript::SetTestMode1(float f, float g, float h, uint32_t u, uint32_t v, int32_t a,
                                int32_t b, int32_t c) {
    if (m_autoPlay == 0) {
        return;
    }
    ScriptWord args[] = {WordFloat(f),    WordFloat(g), WordFloat(h), WordUnsigned(u),
                         WordUnsigned(v), WordInt(a),   WordInt(b),   WordInt(c)};
    Call("SetTestMode1", args, ScriptCallKind::Named);
}
