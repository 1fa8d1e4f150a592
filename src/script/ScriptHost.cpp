// The script host. Each script lives in its own sandbox; the host only ever enters a script
// through CScriptSandbox::Call, so a script that raises, loops or eats memory ends that one
// call with zeros, and a line in the log says why.

#include "ScriptHost.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Clock.h"
#include "platform/InputKeys.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t SCRIPT_FILE_MAX  = size_t{16} << 20;
constexpr int    SCRIPT_ARRAY_MAX = 256;  // the longest array a call passes

// Finds the instance from a bare Lua state, which is all a registered C function gets. It relies
// on the constructor of CScriptInstance having called SetOwner(this).
CScriptInstance& InstanceOf(lua_State* L) {
    return *static_cast<CScriptInstance*>(CScriptSandbox::Of(L).GetOwner());
}

// Direction words of InputTestMode0 to the keys of the beat-battle mode.
uint32_t TestModeKey(int32_t direction) {
    // Directions 1 to 9 follow the number pad, with no 5 in the middle. The letter keys are the
    // four straight directions plus ten: 12 is 2 (down) on S, 14 is 4 on A, 16 is 6 on D and 18 is
    // 8 on W. Other values give key code 0.
    switch (direction) {
        case 1:
            return KC_NUMPAD1;
        case 2:
            return KC_NUMPAD2;
        case 3:
            return KC_NUMPAD3;
        case 4:
            return KC_NUMPAD4;
        case 6:
            return KC_NUMPAD6;
        case 7:
            return KC_NUMPAD7;
        case 8:
            return KC_NUMPAD8;
        case 9:
            return KC_NUMPAD9;
        case 12:
            return KC_S;
        case 14:
            return KC_A;
        case 16:
            return KC_D;
        case 18:
            return KC_W;
        default:
            return 0;
    }
}

// Arguments arrive as Lua numbers, and a missing one reads as 0. The returned 0 tells Lua that no
// results were pushed.
int ScriptInputTestMode0(lua_State* L) {
    const auto stamp     = static_cast<uint32_t>(ScriptNumberToInt(lua_tonumber(L, 1)));
    const auto direction = ScriptNumberToInt(lua_tonumber(L, 2));
    InstanceOf(L).GetOwner().InjectKey(TestModeKey(direction), stamp);
    return 0;
}

int ScriptInputTestMode1(lua_State* L) {
    const CScriptHost& host = InstanceOf(L).GetOwner();
    host.InjectKey(KC_SPACE, host.NowMs());
    return 0;
}

// An instance can exist without a Lua state, so the null test alone is not enough; the global,
// call and coroutine functions start with this check.
bool IsRunnable(const CScriptInstance* script) {
    return script != nullptr && script->GetLuaState() != nullptr;
}

// ---- the call by name ----------------------------------------------------------------------

// Argument words: i a number, u an unsigned number, f a float, b a boolean, n a count (not
// passed), A the array of the last count. Results: N a number cut to an integer, F a number
// as it is, B a boolean, T a number and a boolean written back into word `flagWord`.
struct SCallRow {
    const char* name;
    const char* words;
    char        result;  // 0: none
    // Index into the argument block, not into the Lua arguments; used only by result T. For
    // ChoseJudgeResult it is 1, the lucky word.
    int         flagWord;
};

// The letters are matched to the caller's block by position. CompareAll with a count of 22 reads
// five words but pushes 46 values: two numbers and twice 22 array elements. A function with
// arguments can be called only if it has a row here.
const SCallRow CALL_ROWS[] = {
    {"CreateSkillTree", "i", 'B', 0},
    {"updatePanjung", "f", 0, 0},
    {"calcScore", "iii", 'N', 0},
    {"calcScoreFree", "iiii", 'N', 0},
    {"calcScoreBase", "iiii", 'N', 0},
    {"calcScoreCrazy", "iiiii", 'N', 0},
    {"calcScoreRev", "i", 'F', 0},
    {"calcScore8Key", "i", 'F', 0},
    {"calcplusMoney", "iiiiiiiii", 0, 0},
    {"CompareAll", "niiAA", 'B', 0},
    {"CompareHead", "niAA", 'B', 0},
    {"isInvalidIndex", "i", 'B', 0},
    {"getMatchedIndex", "niiiiAA", 'N', 0},
    {"isFinishSuccess", "ii", 'B', 0},
    {"isFinishSkill", "i", 'B', 0},
    {"SetTestMode0", "uffiiiniA", 'B', 0},
    {"SetTestMode1", "fffuuiii", 0, 0},
    {"SetTestMode2", "iiii", 0, 0},
    {"ChoseJudgeResult", "ibibbbi", 'T', 1},
    {"ChoseDrumJudgeResult", "ibb", 'T', 1},
    {"ChoseMoveupJudgeResult", "ii", 'N', 0},
};

const SCallRow* FindCallRow(const char* name) {
    for (const SCallRow& row : CALL_ROWS) {
        if (std::strcmp(row.name, name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

// Pushes the row's arguments; the count of values pushed, or -1 when the block is unusable.
int PushRowArguments(lua_State* L, const SCallRow& row, const ScriptWord* args) {
    int pushed = 0;
    // Stays set after an A, so the two arrays of CompareAll share one count.
    int count  = 0;
    for (int w = 0; row.words[w] != 0; ++w) {
        // The block carries no length of its own: the caller must supply at least as many words as
        // the row has letters.
        const ScriptWord& word = args[w];
        switch (row.words[w]) {
            case 'i':
                lua_pushnumber(L, word.i);
                break;
            case 'u':
                lua_pushnumber(L, word.u);
                break;
            case 'f':
                lua_pushnumber(L, word.f);
                break;
            case 'b':
                lua_pushboolean(L, word.i != 0);
                break;
            case 'n':
                count = word.i;
                // Checked before an A uses it, so neither the stack request nor the loop sees a
                // negative or huge count.
                if (count < 0 || count > SCRIPT_ARRAY_MAX) {
                    return -1;
                }
                continue;
            case 'A':
                if (count > 0 && word.array == nullptr) {
                    return -1;
                }
                if (!lua_checkstack(L, count + 1)) {
                    return -1;
                }
                for (int k = 0; k < count; ++k) {
                    lua_pushnumber(L, word.array[k]);
                }
                pushed += count;
                continue;
            default:
                return -1;
        }
        ++pushed;
        // Keeps room ahead for the next push, because lua_pushnumber and lua_pushboolean do not
        // grow the stack themselves.
        if (!lua_checkstack(L, 2)) {
            return -1;
        }
    }
    return pushed;
}

// NaN, infinities and magnitudes above 2147483647 become 0; fractions are kept, unlike in
// ScriptNumberToInt.
float ScriptNumberToFloat(double value) {
    return std::isfinite(value) && std::fabs(value) <= 2147483647.0 ? static_cast<float>(value)
                                                                    : 0.0f;
}

}  // namespace

// ---- numbers and messages ----------------------------------------------------------------------

int32_t ScriptNumberToInt(double value) {
    if (!std::isfinite(value)) {
        return 0;
    }
    // Cut first, then compared: 2147483647.9 becomes 2147483647 and passes, while 3000000000 gives
    // 0. The test has to precede the cast, which is undefined for a value outside int32_t.
    const double cut = std::trunc(value);
    if (cut < -2147483648.0 || cut > 2147483647.0) {
        return 0;
    }
    return static_cast<int32_t>(cut);
}

int32_t ScriptNumberRound(double value) {
    // Halves go away from zero: 2.5 gives 3, -2.5 gives -3 and 2.4 gives 2. NaN fails the
    // comparison, stays NaN after the subtraction and ends as 0.
    return ScriptNumberToInt(value >= 0.0 ? value + 0.5 : value - 0.5);
}

float ScriptCallResult::GetNumber() const {
    float value;
    // The word holds the bits of a float, not a converted integer, so they are copied out
    // unchanged.
    std::memcpy(&value, &words[NUMBER_WORD], sizeof value);
    return value;
}

void ScriptCallResult::SetNumber(float value) {
    std::memcpy(&words[NUMBER_WORD], &value, sizeof value);
}

void OutputScriptMessage(std::string_view text) {
    std::string lines;
    size_t      start = 0;
    for (;;) {
        // Each colon ends a line and is dropped: "a:b" becomes a and b on lines of their own. At
        // the last piece colon is npos, and substr cuts the oversized length at the end of the
        // text.
        const size_t colon = text.find(':', start);
        lines.append(text.substr(start, colon - start));
        lines.push_back('\n');
        if (colon == std::string_view::npos) {
            break;
        }
        start = colon + 1;
    }
    MRV_LOG_WARNING("script: %s", lines.c_str());
}

// ---- instances ----------------------------------------------------------------------------------

CScriptInstance::CScriptInstance(CScriptHost& owner, int32_t id, const ScriptSandboxLimits& limits)
    : m_sandbox(limits, [&owner] { return owner.NowMs(); }), m_owner(owner), m_id(id) {
    m_sandbox.SetOwner(this);
}

// Needs a living host, as does the sandbox's clock, so no instance may outlast the host that made
// it.
CScriptInstance::~CScriptInstance() {
    m_owner.ForgetScript(this);
}

ScriptRunStatus CScriptInstance::GetStatus() const {
    // State 1 covers both a timed wait and an open-ended one; a negative wait length marks the
    // second.
    if (m_runState == 1 && m_waitLength < 0.0f) {
        return ScriptRunStatus::Suspended;
    }
    return static_cast<ScriptRunStatus>(m_runState);
}

// The text ends at its first zero byte, as the server's script buffer does.
ScriptRunResult CScriptInstance::RunText(std::string_view text) {
    if (!m_sandbox.IsReady()) {
        return ScriptRunResult::NotCompiled;
    }
    text                 = text.substr(0, text.find('\0'));
    lua_State* const L   = m_sandbox.State();
    // The stack height is restored on each way out below, so leftover results or messages do not
    // pile up in the state.
    const int        top = lua_gettop(L);
    std::string      error;
    if (!m_sandbox.Load(text, "script", error)) {
        OutputScriptMessage(error);
        lua_settop(L, top);
        return ScriptRunResult::NotCompiled;
    }
    const ScriptStatus status = m_sandbox.Call(0, LUA_MULTRET, error);
    lua_settop(L, top);
    if (status != ScriptStatus::Done) {
        OutputScriptMessage(
            status == ScriptStatus::Yielded ? "the script yielded outside a coroutine" : error);
        return ScriptRunResult::Failed;
    }
    return ScriptRunResult::Ran;
}

ScriptRunResult CScriptInstance::RunFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        OutputScriptMessage(path + ": cannot be opened");
        return ScriptRunResult::NotCompiled;
    }
    std::string text;
    // One byte more than allowed is requested, which shows a file that is too long without reading
    // the rest. A shorter file is normal: gcount gives the real length.
    text.resize(SCRIPT_FILE_MAX + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > SCRIPT_FILE_MAX) {
        OutputScriptMessage(path + ": longer than a script may be");
        return ScriptRunResult::NotCompiled;
    }
    return RunText(text);
}

// ---- the host
// --------------------------------------------------------------------------------------

CScriptHost::CScriptHost() {
    // Scripts decide grades inside a frame: a call that takes longer is a broken script.
    m_limits.memoryBytes  = size_t{16} << 20;
    m_limits.instructions = 1000000;
    m_namedValues.reserve(100);
}

CScriptHost::~CScriptHost() {
    // Walks a copy, because each delete comes back through ForgetScript and erases from m_scripts.
    for (CScriptInstance* const script : std::set<CScriptInstance*>(m_scripts)) {
        delete script;
    }
}

CScriptHost& CScriptHost::Get() {
    static CScriptHost host;
    return host;
}

void CScriptHost::Destroy(CScriptInstance* script) {
    delete script;  // its destructor takes it off the host's lists
}

void CScriptHost::SetNamedValueShared(int32_t, const char* name, int32_t value) {
    Get().SetNamedValue(name, value);
}

// Only builds the object. CreateScript is what enters it in m_scripts, and the host's destructor
// deletes only what is there.
CScriptInstance* CScriptHost::NewScript(int32_t id) {
    return new CScriptInstance(*this, id, m_limits);
}

CScriptInstance* CScriptHost::CreateScript(int32_t id) {
    CScriptInstance* const script = NewScript(id);
    m_scripts.insert(script);
    if (lua_State* const L = script->GetLuaState()) {
        lua_register(L, "InputTestMode0", ScriptInputTestMode0);
        lua_register(L, "InputTestMode1", ScriptInputTestMode1);
    }
    return script;
}

void CScriptHost::ForgetScript(CScriptInstance* script) {
    m_scripts.erase(script);
    const auto it = std::find(m_runList.begin(), m_runList.end(), script);
    if (it != m_runList.end()) {
        m_runList.erase(it);
    }
}

void CScriptHost::AddToRunList(CScriptInstance* script) {
    if (script != nullptr) {
        m_runList.push_back(script);
    }
}

void CScriptHost::SetNamedValue(const char* name, int32_t value) {
    // A zero is not stored; GetNamedValue answers 0 for an unknown name anyway. A name that
    // already has a value keeps it when zero is passed.
    if (name != nullptr && value != 0) {
        m_namedValues[name] = value;
    }
}

int32_t CScriptHost::GetNamedValue(const char* name) const {
    if (name == nullptr) {
        return 0;
    }
    const auto it = m_namedValues.find(name);
    return it != m_namedValues.end() ? it->second : 0;
}

// The script's key presses are a developer's tool: a player's build drops them.
void CScriptHost::InjectKey(uint32_t keyCode, uint32_t stampMs) const {
#if defined(MRV_DEVELOPER)
    if (m_keyInjector) {
        m_keyInjector(InputEvent{INPUT_KEY_DOWN, keyCode, 0, stampMs});
    }
#else
    (void)keyCode;
    (void)stampMs;
#endif
}

uint32_t CScriptHost::NowMs() const {
    return m_clock ? m_clock() : ClockNowMs();
}

ScriptRunResult CScriptHost::RunFile(CScriptInstance* script, const std::string& path) {
    return script != nullptr ? script->RunFile(path) : ScriptRunResult::NotCompiled;
}

ScriptRunResult CScriptHost::RunText(CScriptInstance* script, std::string_view text) {
    return script != nullptr ? script->RunText(text) : ScriptRunResult::NotCompiled;
}

// ---- globals
// -----------------------------------------------------------------------------------------

void CScriptHost::SetGlobalNumber(CScriptInstance* script, const char* name, float value) {
    if (!IsRunnable(script) || name == nullptr) {
        return;
    }
    lua_State* const L = script->GetLuaState();
    lua_pushnumber(L, value);
    lua_setglobal(L, name);
}

void CScriptHost::SetGlobalString(CScriptInstance* script, const char* name, const char* text) {
    if (!IsRunnable(script) || name == nullptr) {
        return;
    }
    lua_State* const L = script->GetLuaState();
    if (text != nullptr) {
        lua_pushstring(L, text);
    } else {
        // Null becomes nil, which removes the global.
        lua_pushnil(L);
    }
    lua_setglobal(L, name);
}

float CScriptHost::GetGlobalNumber(CScriptInstance* script, const char* name) {
    if (!IsRunnable(script) || name == nullptr) {
        return 0.0f;
    }
    lua_State* const L = script->GetLuaState();
    lua_getglobal(L, name);
    // A missing global is nil and reads as 0, while a string such as "12" is converted to 12.
    const float value = ScriptNumberToFloat(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

// The string stays reachable through the global itself, so the pointer lives as long as the
// global keeps its value. A number global is converted in a copy, kept in the registry under
// the global's name until the next read.
const char* CScriptHost::GetGlobalString(CScriptInstance* script, const char* name) {
    if (!IsRunnable(script) || name == nullptr) {
        return nullptr;
    }
    lua_State* const L = script->GetLuaState();
    lua_getglobal(L, name);
    const char* text = nullptr;
    // The exact type is tested because lua_isstring would also accept numbers, and lua_tostring on
    // a number changes the stack value into a string.
    if (lua_type(L, -1) == LUA_TSTRING) {
        text = lua_tostring(L, -1);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        lua_pushvalue(L, -1);
        text = lua_tostring(L, -1);  // converts the copy only
        lua_setfield(L, LUA_REGISTRYINDEX, (std::string("mrv.text.") + name).c_str());
    }
    lua_pop(L, 1);
    return text;
}

ScriptRunStatus CScriptHost::GetStatus(const CScriptInstance* script) const {
    return script != nullptr ? script->GetStatus() : ScriptRunStatus::Failed;
}

void CScriptHost::ResetStatus(CScriptInstance* script) {
    if (script != nullptr) {
        script->m_runState = 0;
    }
}

// ---- calls
// -------------------------------------------------------------------------------------------

ScriptCallResult CScriptHost::CallByName(CScriptInstance* script, const char* name,
                                         ScriptWord* args, ScriptCallKind kind) {
    ScriptCallResult result;
    if (!IsRunnable(script) || name == nullptr) {
        return result;
    }
    const SCallRow* row      = nullptr;
    const auto      kindWord = static_cast<int32_t>(kind);
    // Kinds 1 to 3 have no row that could describe a block, so arguments for them are refused
    // rather than ignored.
    if (kindWord >= 1 && kindWord <= 3 && args != nullptr) {
        MRV_LOG_ERROR("script call of %s (kind %d) refused: it takes no arguments", name, kindWord);
        return result;
    }
    if (kind == ScriptCallKind::Named) {
        row = FindCallRow(name);
        if (row == nullptr || args == nullptr) {
            MRV_LOG_ERROR("script call of %s refused: the client has no such function", name);
            return result;
        }
    } else if (kindWord < 0 || kindWord > 3) {
        MRV_LOG_ERROR("script call of %s refused: kind %d is unknown", name, kindWord);
        return result;
    }

    CScriptSandbox&  sandbox = script->GetSandbox();
    lua_State* const L       = sandbox.State();
    // The early returns below come back to this height; PushRowArguments may stop halfway and
    // leaves its values for settop to remove.
    const int        top     = lua_gettop(L);
    lua_getglobal(L, name);
    if (!lua_isfunction(L, -1)) {
        MRV_LOG_WARNING("script call of %s: the script has no such function", name);
        lua_settop(L, top);
        return result;
    }
    int  nargs    = 0;
    int  nresults = kind == ScriptCallKind::Plain ? 0 : 1;
    char shape = kind == ScriptCallKind::Boolean ? 'B' : kind == ScriptCallKind::Number ? 'F' : 0;
    if (row != nullptr) {
        nargs = PushRowArguments(L, *row, args);
        if (nargs < 0) {
            MRV_LOG_ERROR("script call of %s refused: its argument block is unusable", name);
            lua_settop(L, top);
            return result;
        }
        shape    = row->result;
        // T needs both results: the number lies at -2 and the boolean at -1, and Lua fills in nil
        // if the script returns fewer.
        nresults = shape == 'T' ? 2 : shape != 0 ? 1 : 0;
    }
    std::string error;
    // Done is the only good outcome. After an error or a yield the empty result goes back and args
    // stays unchanged, since the write-back happens only in case T below.
    if (sandbox.Call(nargs, nresults, error) != ScriptStatus::Done) {
        OutputScriptMessage(error.empty() ? std::string(name) + " yielded" : error);
        lua_settop(L, top);
        return result;
    }
    switch (shape) {
        case 'N':
            // The number is cut, then carried as a float: 3.7 from the script arrives as 3.
            result.SetNumber(static_cast<float>(ScriptNumberToInt(lua_tonumber(L, -1))));
            break;
        case 'F':
            result.SetNumber(ScriptNumberToFloat(lua_tonumber(L, -1)));
            break;
        case 'B':
            result.words[ScriptCallResult::INT_WORD] = lua_toboolean(L, -1) ? 1u : 0u;
            break;
        case 'T': {
            result.SetNumber(static_cast<float>(ScriptNumberToInt(lua_tonumber(L, -2))));
            const bool flag                          = lua_toboolean(L, -1) != 0;
            result.words[ScriptCallResult::INT_WORD] = flag ? 1u : 0u;
            args[row->flagWord].i                    = flag ? 1 : 0;
            break;
        }
        default:
            break;
    }
    lua_settop(L, top);
    return result;
}

// ---- coroutine scripts
// -----------------------------------------------------------------------------

// The chunk returns the coroutine to step. The script gets the coroutine functions of its own
// state's base library; no library is opened again, so nothing outside the sandbox comes back.
bool CScriptHost::StartCoroutineText(CScriptInstance* script, std::string_view text, bool runNow) {
    if (!IsRunnable(script)) {
        return false;
    }
    CScriptSandbox&  sandbox = script->GetSandbox();
    lua_State* const L       = sandbox.State();
    const int        top     = lua_gettop(L);
    // The registry keeps the tables of loaded libraries under _LOADED, so the coroutine functions
    // are found even where the global of that name is missing or replaced.
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_getfield(L, -1, "coroutine");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        script->m_runState = 3;
        return false;
    }
    lua_newtable(L);  // the script's own copy of the table
    for (const char* const entry : {"create", "resume", "running", "status", "wrap", "yield"}) {
        // After this push the value is at -1, the copy at -2 and the library table at -3, which is
        // why the same index -2 means the source in this line and the target in the next.
        lua_getfield(L, -2, entry);
        lua_setfield(L, -2, entry);
    }
    lua_setglobal(L, "coroutine");
    // Taken from the library table, not from the script's copy, so a script that changes its
    // coroutine.resume does not change how UpdateScript steps it.
    lua_getfield(L, -1, "resume");
    // The old reference is released before a new one is made, so restarting the same instance does
    // not fill the registry.
    luaL_unref(L, LUA_REGISTRYINDEX, script->m_resumeRef);
    script->m_resumeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_settop(L, top);

    text = text.substr(0, text.find('\0'));
    std::string error;
    bool        started = false;
    if (!sandbox.Load(text, "coroutine", error)) {
        OutputScriptMessage(error);
    } else if (sandbox.Call(0, 1, error) != ScriptStatus::Done) {
        OutputScriptMessage(error);
    } else if (!lua_isthread(L, -1)) {
        OutputScriptMessage("the coroutine script returned no coroutine");
    } else {
        luaL_unref(L, LUA_REGISTRYINDEX, script->m_threadRef);
        script->m_threadRef = luaL_ref(L, LUA_REGISTRYINDEX);
        started             = true;
    }
    lua_settop(L, top);
    // A failed start is kept as state 3, at which UpdateScript returns at once, so the runNow step
    // below does nothing then.
    script->m_runState   = started ? 0 : 3;
    script->m_waitStart  = 0.0f;
    script->m_waitLength = 0.0f;
    AddToRunList(script);
    if (runNow) {
        UpdateScript(0.0f, script);
    }
    return started;
}

bool CScriptHost::StartCoroutineFile(CScriptInstance* script, const std::string& path,
                                     bool runNow) {
    std::ifstream file(path, std::ios::binary);
    std::string   text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) {
        text.clear();
    }
    // A file that is too long goes on as empty text, like an unreadable one above. Such text
    // returns no coroutine, so the instance ends up failed instead of keeping its old state.
    if (text.size() > SCRIPT_FILE_MAX) {
        text.clear();
    }
    return StartCoroutineText(script, text, runNow);
}

// A coroutine yields the milliseconds it wants to sleep; yielding nothing, or ending, suspends
// it until ResetStatus; an error inside it fails it for good.
void CScriptHost::UpdateScript(float now, CScriptInstance* script) {
    if (!IsRunnable(script) || script->m_runState == 3) {
        return;
    }
    if (script->m_runState == 1) {
        // The update that ends the wait only clears the state; the coroutine runs at the next one.
        // A yield of 500 at now 2.0 waits until now reaches 2.5, so now is in seconds.
        if (script->m_waitLength >= 0.0f && script->m_waitStart + script->m_waitLength <= now) {
            script->m_runState = 0;
        }
        return;
    }
    CScriptSandbox&  sandbox = script->GetSandbox();
    lua_State* const L       = sandbox.State();
    const int        top     = lua_gettop(L);
    // coroutine.resume is called like a script function, with the thread as its argument, so the
    // step goes through the sandbox too. Asking for two results gives its success flag at -2 and
    // the first yielded value or the error message at -1.
    lua_rawgeti(L, LUA_REGISTRYINDEX, script->m_resumeRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, script->m_threadRef);
    std::string error;
    bool        failed = false;
    int32_t     wait   = 0;
    if (!lua_isfunction(L, -2) || !lua_isthread(L, -1) ||
        sandbox.Call(1, 2, error) != ScriptStatus::Done) {
        OutputScriptMessage(error.empty() ? "the coroutine cannot be resumed" : error);
        failed = true;
    } else {
        if (lua_type(L, -1) == LUA_TNUMBER) {
            wait = ScriptNumberToInt(lua_tonumber(L, -1));
        } else if (lua_isnil(L, -1)) {
            // Nil comes from an empty yield or from a coroutine that ended without a value; -1
            // turns into the open-ended wait below.
            wait = -1;
        } else if (lua_type(L, -1) == LUA_TSTRING) {
            // This is the error message after a failure, but it may also be a string the coroutine
            // yielded; in that case the wait stays 0.
            OutputScriptMessage(lua_tostring(L, -1));
        }
        failed = lua_isboolean(L, -2) && !lua_toboolean(L, -2);
    }
    lua_settop(L, top);
    script->m_waitStart  = now;
    // Milliseconds to seconds: 1500 becomes 1.5. A yielded negative such as -5 becomes the
    // open-ended wait as well.
    script->m_waitLength = wait < 0 ? -1.0f : static_cast<float>(wait) * 0.001f;
    script->m_runState   = failed ? 3 : 1;
}

void CScriptHost::UpdateAllScripts(float now) {
    // A step may end a script, which takes it off the list: walk a copy.
    const std::vector<CScriptInstance*> scripts = m_runList;
    for (CScriptInstance* const script : scripts) {
        // A script removed by an earlier step is still in the copy, and its pointer must not be
        // used. One added meanwhile is first stepped by the next call.
        if (std::find(m_runList.begin(), m_runList.end(), script) != m_runList.end()) {
            UpdateScript(now, script);
        }
    }
}
