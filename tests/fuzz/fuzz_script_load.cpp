// The judge-script host's loading path: any bytes as a script are refused or run within the
// sandbox's limits, and every call into what they defined answers, never crashes.

#include <cstdint>
#include <string_view>

#include "script/JudgeScript.h"
#include "script/ScriptRegistry.h"

namespace fuzz_script_load {

namespace {

CScriptHost& FuzzHost() {
    static CScriptHost host;
    static const bool  limited = [] {
        ScriptSandboxLimits limits;
        limits.instructions = 50000;
        limits.memoryBytes  = size_t{2} << 20;
        limits.stringBytes  = size_t{64} << 10;
        host.SetLimits(limits);
        return true;
    }();
    (void)limited;
    return host;
}

}  // namespace

int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CScriptHost&           host = FuzzHost();
    static CScriptRegistry registry(host);
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    {
        CJudgeScript judge(text, &registry);
        uint8_t      lucky = static_cast<uint8_t>(size & 1);
        judge.ChooseJudgeResult(static_cast<int32_t>(size % 40), lucky, 2, 1, 0, 0, 1);
        judge.ChooseDrumJudgeResult(3, lucky, 1);
        judge.ChooseMoveupJudgeResult(1, 6);
        judge.UpdateJudge(12.5f);
        judge.GetCurrentJudge();
        judge.IsNotMiss();
        judge.SetMiss();
        SJudgeMove a, b;
        a.arrowCount = 3;
        judge.CompareAll(a, b);
        judge.CompareHead(a, b);
        judge.SetTestMode0(1, 2.0f, 3.0f, 4, a, b);
        const int32_t handle = judge.GetHandle();
        registry.GetGlobalString(handle, "m_currPanjung");
        registry.GetGlobalInt(handle, "x");
    }

    CScriptInstance* const script = host.CreateScript(0);
    host.RegisterObjectBinding(script);
    host.StartCoroutineText(script, text, true);
    for (int step = 0; step < 4; ++step) {
        host.UpdateScript(static_cast<float>(step) * 10.0f, script);
        host.ResetStatus(script);
    }
    CScriptHost::Destroy(script);
    return 0;
}

}  // namespace fuzz_script_load
