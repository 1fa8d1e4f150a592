// The string functions a script could otherwise use to run unbounded inside C, where neither
// the instruction limit nor the clock reaches: Lua's pattern matcher backtracks without limit
// ("a.-.-.-b" on a long text runs for minutes) and rep, format and gsub build texts of any size.
// The matcher here is Lua 5.1's, with the same patterns and results, counting its steps against
// the running call's budget; patterns are capped in length, which also caps its recursion.
// Texts these functions build are capped in size. The functions that go once through a long
// string or a big table are the library's own, charged by length so the clock is read inside
// them too, and sort's comparisons are charged one by one.
//
// Everything here may raise a Lua error (longjmp): no C++ object with a destructor lives in it.

#include <algorithm>
#include <cctype>
#include <cstring>

#include "ScriptSandbox.h"
#include "ScriptSandbox_local.h"

namespace {

constexpr char     PATTERN_ESC       = '%';
// Negative lengths mark captures without a measured text: -1 between '(' and its ')', -2 for '()',
// which records a place. A closed capture has a length of zero or more, so it cannot be mistaken
// for either mark.
constexpr int      CAPTURE_OPEN      = -1;
constexpr int      CAPTURE_POSITION  = -2;
// Batching keeps the common step down to an addition and a compare. While a call runs, a full
// batch of 4096 steps becomes 4096 * 64 = 262144 units in SpendSteps, above the 65536 between
// looks at the clock, so it checks the time as well as the budget.
constexpr uint32_t MATCH_CHARGE_STEP = 4096;  // steps between charges to the budget

// One subject against one pattern, kept as plain data because an error jumps past it. `level`
// counts the captures begun on the current path, open or closed; entries of `capture` from `level`
// up are unset or left from an abandoned path and must not be read.
struct MatchState {
    const char*     subject;
    const char*     subjectEnd;
    const char*     patternEnd;
    lua_State*      L;
    CScriptSandbox* sandbox;
    uint32_t        steps;  // not yet charged
    int             level;
    struct {
        const char* init;
        ptrdiff_t   len;
    } capture[LUA_MAXCAPTURES];
};

// The charge may raise and not return, so a caller must hold nothing that needs releasing when it
// steps.
void Step(MatchState& ms, uint32_t count = 1) {
    ms.steps += count;
    if (ms.steps >= MATCH_CHARGE_STEP) {
        const uint32_t spent = ms.steps;
        ms.steps             = 0;
        ms.sandbox->SpendSteps(ms.L, spent);
    }
}

// Charges what is left below a batch once matching ends. Without it, many short matches that stay
// under 4096 steps would cost the script no budget.
void ChargeRest(MatchState& ms) {
    const uint32_t spent = ms.steps;
    ms.steps             = 0;
    ms.sandbox->SpendSteps(ms.L, spent);
}

// Checks the pattern against the sandbox's cap and readies the state for one subject.
const char* StartMatch(MatchState& ms, lua_State* L, const char* subject, size_t subjectSize,
                       const char* pattern, size_t patternSize) {
    CScriptSandbox& sandbox = CScriptSandbox::Of(L);
    if (patternSize > sandbox.GetLimits().patternBytes) {
        // Lua's message formatter knows %d but not %zu, hence the casts to int.
        luaL_error(L, "a pattern of %d bytes is longer than the %d allowed",
                   static_cast<int>(patternSize),
                   static_cast<int>(sandbox.GetLimits().patternBytes));
    }
    ms.subject    = subject;
    ms.subjectEnd = subject + subjectSize;
    ms.patternEnd = pattern + patternSize;
    ms.L          = L;
    ms.sandbox    = &sandbox;
    ms.steps      = 0;
    // Callers set this back to 0 before each start they try, so captures from one start do not
    // show up in the next.
    ms.level      = 0;
    return pattern;
}

// Turns the digit of %1 to %9 into an index from 0; '0' becomes -1 and is refused. A capture that
// is still open, as in "(a%1)", has no length to compare and is refused too.
int CheckCapture(MatchState& ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms.level || ms.capture[l].len == CAPTURE_OPEN) {
        return luaL_error(ms.L, "invalid capture index");
    }
    return l;
}

// Searches from the newest capture down, so ')' closes the innermost open one: in "((a)b)" the
// first ')' ends capture 2 and the second ends capture 1.
int CaptureToClose(MatchState& ms) {
    for (int level = ms.level - 1; level >= 0; --level) {
        if (ms.capture[level].len == CAPTURE_OPEN) {
            return level;
        }
    }
    return luaL_error(ms.L, "invalid pattern capture");
}

// Returns the place just past one single-character item, where a repetition mark may stand. For a
// bracket set that makes the result minus one the closing ']', which the set tests rely on.
const char* ClassEnd(MatchState& ms, const char* p) {
    switch (*p++) {
        case PATTERN_ESC:
            if (p >= ms.patternEnd) {
                luaL_error(ms.L, "malformed pattern (ends with '%%')");
            }
            return p + 1;
        case '[':
            if (p < ms.patternEnd && *p == '^') {
                ++p;
            }
            // The body runs before the test for ']', so a ']' right after '[' or '[^' belongs to
            // the set: "[]a]" holds ']' and 'a'. At the end of the pattern the condition goes
            // round again to reach the error instead of reading on.
            do {  // up to the closing ']'
                if (p >= ms.patternEnd) {
                    luaL_error(ms.L, "malformed pattern (missing ']')");
                }
                if (*(p++) == PATTERN_ESC && p < ms.patternEnd) {
                    ++p;  // an escape such as %]
                }
            } while (p >= ms.patternEnd || *p != ']');
            return p + 1;
        default:
            return p;
    }
}

// %a, %d, ...: the class of the letter, its complement for the capital letter.
struct CharClass {
    char letter;
    // Takes a character as an unsigned char value, since the <cctype> functions are undefined for
    // other negative values than EOF. The callers cast before they pass one on.
    bool (*test)(int c);
};

const CharClass CHAR_CLASSES[] = {
    {'a', [](int c) { return std::isalpha(c) != 0; }},
    {'c', [](int c) { return std::iscntrl(c) != 0; }},
    {'d', [](int c) { return std::isdigit(c) != 0; }},
    {'l', [](int c) { return std::islower(c) != 0; }},
    {'p', [](int c) { return std::ispunct(c) != 0; }},
    {'s', [](int c) { return std::isspace(c) != 0; }},
    {'u', [](int c) { return std::isupper(c) != 0; }},
    {'w', [](int c) { return std::isalnum(c) != 0; }},
    {'x', [](int c) { return std::isxdigit(c) != 0; }},
    {'z', [](int c) { return c == 0; }},
};

bool MatchClass(int c, int cl) {
    const int lower = std::tolower(cl);
    for (const CharClass& charClass : CHAR_CLASSES) {
        if (charClass.letter == lower) {
            // A capital letter inverts the test: for %D and '7' the digit test is true but islower
            // is false, so they differ and the result is no match; for 'x' both are false and it
            // matches.
            return charClass.test(c) == (std::islower(cl) != 0);
        }
    }
    return cl == c;  // an escaped character stands for itself
}

// p points at '[', ec at the closing ']'.
bool MatchBracketClass(int c, const char* p, const char* ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        ++p;
    }
    while (++p < ec) {
        if (*p == PATTERN_ESC) {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p))) {
                return sig;
            }
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // A '-' makes a range only with an end before the ']'. In "[a-z]" this compares
            // against 'a' and 'z' and moves on past both; in "[a-]" the '-' is an ordinary member.
            p += 2;
            if (static_cast<unsigned char>(*(p - 2)) <= c && c <= static_cast<unsigned char>(*p)) {
                return sig;
            }
        } else if (static_cast<unsigned char>(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject character against the item from p to ep. The caller must have checked that the
// subject has a character left, and ep must come from ClassEnd.
bool SingleMatch(int c, const char* p, const char* ep) {
    switch (*p) {
        case '.':
            return true;
        case PATTERN_ESC:
            return MatchClass(c, static_cast<unsigned char>(*(p + 1)));
        case '[':
            return MatchBracketClass(c, p, ep - 1);
        default:
            return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(MatchState& ms, const char* s, const char* p);

// Handles %bxy, with p at the two delimiters. For "()" on "(a(b)c)d" the count goes 1, 2, 1, 0 and
// the result points at 'd'. A subject that ends first gives no match.
const char* MatchBalance(MatchState& ms, const char* s, const char* p) {
    if (p + 1 >= ms.patternEnd) {
        luaL_error(ms.L, "unbalanced pattern");
    }
    if (s >= ms.subjectEnd || *s != *p) {
        return nullptr;
    }
    const char b    = *p;
    const char e    = *(p + 1);
    int        cont = 1;
    while (++s < ms.subjectEnd) {
        Step(ms);
        // The closing character is tested before the opening one, so when both are the same the
        // next occurrence ends the match instead of nesting.
        if (*s == e) {
            if (--cont == 0) {
                return s + 1;
            }
        } else if (*s == b) {
            ++cont;
        }
    }
    return nullptr;
}

// Greedy repetition: takes as many characters as fit, then gives them back one at a time. For
// "a*ab" on "aaab" it takes three, the rest fails at 'b', and with two the rest matches. ep is at
// the repetition mark, so the rest starts at ep + 1.
const char* MaxExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    ptrdiff_t i = 0;
    while (s + i < ms.subjectEnd && SingleMatch(static_cast<unsigned char>(*(s + i)), p, ep)) {
        ++i;
    }
    // Pays for the scan above; the tries below pay for themselves, as Match steps on entry.
    Step(ms, static_cast<uint32_t>(i));
    for (; i >= 0; --i) {  // the longest repetition that lets the rest match
        if (const char* res = Match(ms, s + i, ep + 1)) {
            return res;
        }
    }
    return nullptr;
}

// Lazy repetition: tries the rest of the pattern first and takes one more character when that
// fails. It needs no Step of its own because each round goes through Match.
const char* MinExpand(MatchState& ms, const char* s, const char* p, const char* ep) {
    for (;;) {
        if (const char* res = Match(ms, s, ep + 1)) {
            return res;
        }
        if (s < ms.subjectEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep)) {
            ++s;
        } else {
            return nullptr;
        }
    }
}

// Opens a capture and matches the rest of the pattern inside this call, so that a failure can take
// the capture back before the caller tries another way.
const char* StartCapture(MatchState& ms, const char* s, const char* p, int what) {
    const int level = ms.level;
    if (level >= LUA_MAXCAPTURES) {
        luaL_error(ms.L, "too many captures");
    }
    ms.capture[level].init = s;
    ms.capture[level].len  = what;
    ms.level               = level + 1;
    const char* const res  = Match(ms, s, p);
    if (res == nullptr) {
        --ms.level;
    }
    return res;
}

const char* EndCapture(MatchState& ms, const char* s, const char* p) {
    const int l           = CaptureToClose(ms);
    ms.capture[l].len     = s - ms.capture[l].init;
    const char* const res = Match(ms, s, p);
    if (res == nullptr) {
        // Reopens the capture for backtracking: in "(a*)b" a shorter run of 'a' meets the same ')'
        // again, and CaptureToClose must find this capture open.
        ms.capture[l].len = CAPTURE_OPEN;
    }
    return res;
}

const char* MatchCapture(MatchState& ms, const char* s, int l) {
    l                = CheckCapture(ms, l);
    const size_t len = static_cast<size_t>(ms.capture[l].len);
    // One pattern item may compare a long text, so the length is charged before the comparison.
    Step(ms, static_cast<uint32_t>(len));
    if (static_cast<size_t>(ms.subjectEnd - s) >= len &&
        std::memcmp(ms.capture[l].init, s, len) == 0) {
        return s + len;
    }
    return nullptr;
}

// Matches the pattern from p at exactly s and returns the end of the match, or null. Plain items
// advance s and p in the loop; captures and repetitions recurse, because they must be able to undo
// a choice when the rest fails.
const char* Match(MatchState& ms, const char* s, const char* p) {
    for (;;) {  // tail calls become loops
        Step(ms);
        // The end is found by position, not by a zero byte, so a zero byte in a pattern is matched
        // like an ordinary character.
        if (p == ms.patternEnd) {
            return s;
        }
        switch (*p) {
            case '(':
                if (p + 1 < ms.patternEnd && *(p + 1) == ')') {
                    // A position capture skips both parentheses, so no ')' comes to close it and
                    // its length keeps the mark.
                    return StartCapture(ms, s, p + 2, CAPTURE_POSITION);
                }
                return StartCapture(ms, s, p + 1, CAPTURE_OPEN);
            case ')':
                return EndCapture(ms, s, p + 1);
            case '$':
                // '$' is an anchor only as the last character; elsewhere it falls through to the
                // single-character case and matches itself.
                if (p + 1 == ms.patternEnd) {
                    return s == ms.subjectEnd ? s : nullptr;
                }
                break;
            case PATTERN_ESC:
                if (p + 1 < ms.patternEnd && *(p + 1) == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (s == nullptr) {
                        return nullptr;
                    }
                    // Passes the '%', the 'b' and the two delimiters.
                    p += 4;
                    continue;
                }
                if (p + 1 < ms.patternEnd && *(p + 1) == 'f') {
                    p += 2;
                    if (p >= ms.patternEnd || *p != '[') {
                        luaL_error(ms.L, "missing '[' after '%%f' in pattern");
                    }
                    const char* const ep       = ClassEnd(ms, p);
                    // A frontier matches between characters and consumes none: the one before must
                    // be outside the set and the one here inside. Both ends of the subject count
                    // as a zero byte, so "%f[%w]" matches at the start of "cat". The look back
                    // uses the whole subject, so a search begun at a later position still sees the
                    // character before it.
                    const char        previous = s == ms.subject ? '\0' : *(s - 1);
                    const char        current  = s < ms.subjectEnd ? *s : '\0';
                    if (MatchBracketClass(static_cast<unsigned char>(previous), p, ep - 1) ||
                        !MatchBracketClass(static_cast<unsigned char>(current), p, ep - 1)) {
                        return nullptr;
                    }
                    p = ep;
                    continue;
                }
                if (p + 1 < ms.patternEnd && std::isdigit(static_cast<unsigned char>(*(p + 1)))) {
                    s = MatchCapture(ms, s, static_cast<unsigned char>(*(p + 1)));
                    if (s == nullptr) {
                        return nullptr;
                    }
                    p += 2;
                    continue;
                }
                break;
            default:
                break;
        }
        // A single-character class, maybe followed by a repetition.
        const char* const ep = ClassEnd(ms, p);
        const bool m  = s < ms.subjectEnd && SingleMatch(static_cast<unsigned char>(*s), p, ep);
        const char op = ep < ms.patternEnd ? *ep : '\0';
        switch (op) {
            case '?':
                // Tries with the optional character first; if the rest then fails, s is unchanged
                // and the loop goes on as if the item were absent.
                if (m) {
                    if (const char* res = Match(ms, s + 1, ep + 1)) {
                        return res;
                    }
                }
                p = ep + 1;
                continue;
            case '*':
                return MaxExpand(ms, s, p, ep);
            case '+':
                // One character is required, so it is taken here and MaxExpand may then settle for
                // none.
                return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
            case '-':
                return MinExpand(ms, s, p, ep);
            default:
                if (!m) {
                    return nullptr;
                }
                ++s;
                p = ep;
                continue;
        }
    }
}

// Capture 0 stands for the whole match when the pattern has no captures, which is why %1 works in
// a gsub replacement without parentheses. A capture left open by the pattern is an error here, not
// during the match.
void PushOneCapture(MatchState& ms, int i, const char* s, const char* e) {
    if (i >= ms.level) {
        if (i != 0) {
            luaL_error(ms.L, "invalid capture index");
        }
        lua_pushlstring(ms.L, s, static_cast<size_t>(e - s));  // the whole match
        return;
    }
    const ptrdiff_t l = ms.capture[i].len;
    if (l == CAPTURE_OPEN) {
        luaL_error(ms.L, "unfinished capture");
    }
    if (l == CAPTURE_POSITION) {
        lua_pushinteger(ms.L, ms.capture[i].init - ms.subject + 1);
    } else {
        lua_pushlstring(ms.L, ms.capture[i].init, static_cast<size_t>(l));
    }
}

// Pushes the captures, or the whole match when there are none. string.find passes a null s because
// it has already pushed the positions and wants nothing more for a pattern without captures.
int PushCaptures(MatchState& ms, const char* s, const char* e) {
    const int count = (ms.level == 0 && s != nullptr) ? 1 : ms.level;
    luaL_checkstack(ms.L, count, "too many captures");
    for (int i = 0; i < count; ++i) {
        PushOneCapture(ms, i, s, e);
    }
    return count;
}

// Counts a negative position from the end: with length 5, -1 gives 5, while -9 lies before the
// start and gives 0.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len) {
    if (pos < 0) {
        pos += static_cast<ptrdiff_t>(len) + 1;
    }
    return pos >= 0 ? pos : 0;
}

bool HasSpecials(const char* p, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        // strchr also finds the terminating zero of its list, so a zero byte must be ruled out
        // separately.
        if (std::strchr("^$*+?.([%-", p[i]) != nullptr && p[i] != '\0') {
            return true;
        }
    }
    return false;
}

int FindOrMatch(lua_State* L, bool find) {
    size_t      subjectSize = 0;
    size_t      patternSize = 0;
    const char* s           = luaL_checklstring(L, 1, &subjectSize);
    const char* p           = luaL_checklstring(L, 2, &patternSize);
    ptrdiff_t   init        = RelativePosition(luaL_optinteger(L, 3, 1), subjectSize) - 1;
    if (init < 0) {
        init = 0;
    } else if (static_cast<size_t>(init) > subjectSize) {
        // A start past the end becomes the end itself, where an empty pattern still matches.
        init = static_cast<ptrdiff_t>(subjectSize);
    }
    if (find && (lua_toboolean(L, 4) || !HasSpecials(p, patternSize))) {
        // memmem runs in linear time, so a plain search needs no budget, only a look at the
        // clock now and then when it goes through long subjects.
        CScriptSandbox::Of(L).SpendWork(L, subjectSize - static_cast<size_t>(init));
        const void* const at =
            patternSize == 0 ? s + init : memmem(s + init, subjectSize - init, p, patternSize);
        if (at != nullptr) {
            const ptrdiff_t start = static_cast<const char*>(at) - s;
            lua_pushinteger(L, start + 1);
            // Positions count from 1 and the end is inclusive, so an empty match ends one before
            // it starts: an empty pattern at the end of "abc" gives 4 and 3.
            lua_pushinteger(L, start + static_cast<ptrdiff_t>(patternSize));
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    p                 = StartMatch(ms, L, s, subjectSize, p, patternSize);
    const bool anchor = p < ms.patternEnd && *p == '^';
    if (anchor) {
        ++p;
    }
    const char* s1 = s + init;
    // Tries each start up to and including the end of the subject, so a pattern that can match
    // nothing also succeeds there. An anchored pattern gets a single try.
    do {
        ms.level = 0;
        if (const char* const res = Match(ms, s1, p)) {
            ChargeRest(ms);
            if (find) {
                lua_pushinteger(L, s1 - s + 1);
                lua_pushinteger(L, res - s);
                return PushCaptures(ms, nullptr, nullptr) + 2;
            }
            return PushCaptures(ms, s1, res);
        }
    } while (s1++ < ms.subjectEnd && !anchor);
    ChargeRest(ms);
    lua_pushnil(L);
    return 1;
}

// One round of a gmatch loop. The upvalues are the subject, the pattern and the offset to go on
// from; the match state is built anew each time. A leading '^' gets no anchor treatment here and
// matches itself.
int GmatchStep(lua_State* L) {
    size_t      subjectSize = 0;
    size_t      patternSize = 0;
    const char* s           = lua_tolstring(L, lua_upvalueindex(1), &subjectSize);
    const char* p           = lua_tolstring(L, lua_upvalueindex(2), &patternSize);
    MatchState  ms;
    p = StartMatch(ms, L, s, subjectSize, p, patternSize);
    for (const char* src = s + static_cast<size_t>(lua_tointeger(L, lua_upvalueindex(3)));
         src <= ms.subjectEnd; ++src) {
        ms.level = 0;
        if (const char* const e = Match(ms, src, p)) {
            ChargeRest(ms);
            lua_Integer next = e - s;
            // Without this an empty match would be found again at the same place forever. For "a*"
            // on "ba" the offsets go 0, 1, 2, 3; 3 lies past the end, so the next round returns
            // nothing and the loop ends.
            if (e == src) {
                ++next;  // an empty match moves on by at least one
            }
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(ms, src, e);
        }
    }
    ChargeRest(ms);
    return 0;
}

// gsub's result, with the size it may reach.
struct GsubOutput {
    // A luaL_Buffer may keep pieces on the Lua stack, so whatever is pushed between two additions
    // must be popped or added before the next.
    luaL_Buffer buffer;
    size_t      size;
    size_t      limit;
};

// Must run before the bytes are added. The size stays at or below the limit, so the subtraction
// cannot wrap, and the sum is not formed until it is known to fit.
void GsubGrow(MatchState& ms, GsubOutput& out, size_t add) {
    if (add > out.limit - out.size) {
        luaL_error(ms.L, "gsub: the result would be longer than %d bytes",
                   static_cast<int>(out.limit));
    }
    out.size += add;
    Step(ms, static_cast<uint32_t>(add / 64));
}

void GsubAddString(MatchState& ms, GsubOutput& out, const char* s, const char* e) {
    size_t            size = 0;
    const char* const news = lua_tolstring(ms.L, 3, &size);
    for (size_t i = 0; i < size; ++i) {
        // A '%' at the very end has nothing to escape and is copied as it is.
        if (news[i] != PATTERN_ESC || i + 1 == size) {
            GsubGrow(ms, out, 1);
            luaL_addchar(&out.buffer, news[i]);
            continue;
        }
        ++i;
        const char c = news[i];
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            GsubGrow(ms, out, 1);
            luaL_addchar(&out.buffer, c);
        } else if (c == '0') {
            GsubGrow(ms, out, static_cast<size_t>(e - s));
            luaL_addlstring(&out.buffer, s, static_cast<size_t>(e - s));
        } else {
            PushOneCapture(ms, c - '1', s, e);
            // lua_objlen turns a number into its text in place, so a position capture is measured
            // by the digits that are added.
            GsubGrow(ms, out, lua_objlen(ms.L, -1));
            luaL_addvalue(&out.buffer);
        }
    }
}

// Adds the replacement for the match from s to e. A function gets the captures as arguments, a
// table is looked up by the first capture; either may run script code and raise.
void GsubAddValue(MatchState& ms, GsubOutput& out, const char* s, const char* e) {
    lua_State* const L = ms.L;
    switch (lua_type(L, 3)) {
        case LUA_TNUMBER:
        case LUA_TSTRING:
            GsubAddString(ms, out, s, e);
            return;
        case LUA_TFUNCTION: {
            lua_pushvalue(L, 3);
            const int n = PushCaptures(ms, s, e);
            lua_call(L, n, 1);
            break;
        }
        default:  // a table
            PushOneCapture(ms, 0, s, e);
            lua_gettable(L, 3);
            break;
    }
    if (!lua_toboolean(L, -1)) {  // nil or false keeps the match
        lua_pop(L, 1);
        lua_pushlstring(L, s, static_cast<size_t>(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    // Measured after the choice above, so a kept match counts against the cap just as a
    // replacement does.
    GsubGrow(ms, out, lua_objlen(L, -1));
    luaL_addvalue(&out.buffer);
}

}  // namespace

int SandboxStringFind(lua_State* L) {
    return FindOrMatch(L, true);
}

int SandboxStringMatch(lua_State* L) {
    return FindOrMatch(L, false);
}

int SandboxStringGmatch(lua_State* L) {
    // The check also turns a number argument into a string in its stack slot, so GmatchStep finds
    // strings in its upvalues.
    luaL_checkstring(L, 1);
    size_t patternSize = 0;
    luaL_checklstring(L, 2, &patternSize);
    if (patternSize > CScriptSandbox::Of(L).GetLimits().patternBytes) {
        return luaL_error(L, "a pattern of %d bytes is longer than the %d allowed",
                          static_cast<int>(patternSize),
                          static_cast<int>(CScriptSandbox::Of(L).GetLimits().patternBytes));
    }
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchStep, 3);
    return 1;
}

int SandboxStringGsub(lua_State* L) {
    size_t      subjectSize = 0;
    size_t      patternSize = 0;
    const char* src         = luaL_checklstring(L, 1, &subjectSize);
    const char* p           = luaL_checklstring(L, 2, &patternSize);
    const int   replType    = lua_type(L, 3);
    // The default leaves room for an empty match before each character and one at the end: for
    // "abc" that is 4, and replacing "" by "-" gives "-a-b-c-".
    const int   maxCount    = luaL_optint(L, 4, static_cast<int>(subjectSize) + 1);
    luaL_argcheck(L,
                  replType == LUA_TNUMBER || replType == LUA_TSTRING || replType == LUA_TFUNCTION ||
                      replType == LUA_TTABLE,
                  3, "string/function/table expected");
    MatchState ms;
    p                 = StartMatch(ms, L, src, subjectSize, p, patternSize);
    const bool anchor = p < ms.patternEnd && *p == '^';
    if (anchor) {
        ++p;
    }
    GsubOutput out;
    out.size  = 0;
    out.limit = CScriptSandbox::Of(L).GetLimits().stringBytes;
    luaL_buffinit(L, &out.buffer);
    int n = 0;
    while (n < maxCount) {
        ms.level            = 0;
        const char* const e = Match(ms, src, p);
        if (e != nullptr) {
            ++n;
            GsubAddValue(ms, out, src, e);
        }
        // A match with length moves past its text. After an empty match or none, one character is
        // copied and skipped, so the loop makes progress until it reaches the end.
        if (e != nullptr && e > src) {
            src = e;
        } else if (src < ms.subjectEnd) {
            GsubGrow(ms, out, 1);
            luaL_addchar(&out.buffer, *src++);
        } else {
            break;
        }
        if (anchor) {
            break;
        }
    }
    // Copies what follows the last replacement, also when the count or the anchor ended the loop
    // early.
    GsubGrow(ms, out, static_cast<size_t>(ms.subjectEnd - src));
    luaL_addlstring(&out.buffer, src, static_cast<size_t>(ms.subjectEnd - src));
    ChargeRest(ms);
    luaL_pushresult(&out.buffer);
    lua_pushinteger(L, n);
    return 2;
}

int SandboxStringRep(lua_State* L) {
    size_t            size  = 0;
    const char* const s     = luaL_checklstring(L, 1, &size);
    const lua_Number  count = luaL_checknumber(L, 2);
    const size_t      limit = CScriptSandbox::Of(L).GetLimits().stringBytes;
    // Written as a negation so that NaN gives the empty text as well. An empty text must leave
    // here, since the check below divides by its size.
    if (size == 0 || !(count >= 1)) {
        lua_pushliteral(L, "");
        return 1;
    }
    // Compared as a Lua number before the conversion, since a huge count would not fit size_t;
    // dividing avoids an overflowing product. With the default cap of 16777216 bytes, "abc" may be
    // repeated 5592405 times and no more.
    if (count > static_cast<lua_Number>(limit / size)) {
        return luaL_error(L, "rep: the result would be longer than %d bytes",
                          static_cast<int>(limit));
    }
    const auto n = static_cast<size_t>(count);
    // Charged in full before building: a result of 16777216 bytes costs 262144 steps.
    CScriptSandbox::Of(L).SpendSteps(L, static_cast<uint32_t>(n * size / 64));
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (size_t i = 0; i < n; ++i) {
        luaL_addlstring(&b, s, size);
    }
    luaL_pushresult(&b);
    return 1;
}

// format with its result capped exactly. The length of every %s and %q is worked out from its
// text before the library builds anything (%q writes a zero byte as four, a quote, backslash,
// newline or carriage return as two); a number's conversion is short, so the result is built
// and measured when only numbers could take it past the cap.
namespace {

constexpr size_t FORMAT_NUMBER_ITEM = 512;  // the library's own buffer for one conversion

// Starts at 2 for the surrounding quotes: a"b counts 2 + 1 + 2 + 1 = 6.
size_t QuotedLength(const char* text, size_t size) {
    size_t length = 2;
    for (size_t i = 0; i < size; ++i) {
        switch (text[i]) {
            case '"': case '\\': case '\n': case '\r': length += 2; break;
            case '\0': length += 4; break;
            default: length += 1; break;
        }
    }
    return length;
}

}  // namespace

// Walks the format as the library would, adding up lengths without building anything, then lets
// the library do the formatting. Bad formats and missing arguments are left for the library to
// report.
int SandboxStringFormat(lua_State* L) {
    size_t            size   = 0;
    const char* const format = luaL_checklstring(L, 1, &size);
    CScriptSandbox&   sandbox = CScriptSandbox::Of(L);
    const size_t      limit  = sandbox.GetLimits().stringBytes;
    const int         top    = lua_gettop(L);
    size_t            known  = 0;  // literal text, %s and %q
    size_t            slack  = 0;  // what number conversions may add
    int               arg    = 1;
    for (size_t i = 0; i < size && known <= limit; ++i) {
        // A plain character and the pair "%%" both come out as one byte: "100%%" counts 4.
        if (format[i] != '%' || (i + 1 < size && format[i + 1] == '%')) {
            i += format[i] == '%' ? 1 : 0;
            ++known;
            continue;
        }
        ++i;
        while (i < size && format[i] != '\0' && std::strchr("-+ #0", format[i]) != nullptr) {
            ++i;
        }
        size_t width = 0, precision = 0;
        bool   hasPrecision = false;
        for (; i < size && std::isdigit(static_cast<unsigned char>(format[i])); ++i) {
            width = width * 10 + static_cast<size_t>(format[i] - '0');
        }
        if (i < size && format[i] == '.') {
            hasPrecision = true;
            for (++i; i < size && std::isdigit(static_cast<unsigned char>(format[i])); ++i) {
                precision = precision * 10 + static_cast<size_t>(format[i] - '0');
            }
        }
        if (i >= size || ++arg > top) {
            break;  // the library reports the bad format or the missing argument
        }
        // Numbers land here, under %s too, as do strings given to a number conversion. Their size
        // is not worked out; a nonzero slack makes the finished result be measured.
        if (lua_type(L, arg) != LUA_TSTRING || (format[i] != 's' && format[i] != 'q')) {
            slack += FORMAT_NUMBER_ITEM;
            continue;
        }
        size_t            length = 0;
        const char* const text   = lua_tolstring(L, arg, &length);
        if (format[i] == 'q') {
            // QuotedLength reads the text byte by byte, so that pass is charged first; %s needs
            // only the stored length.
            sandbox.SpendSteps(L, static_cast<uint32_t>(length / 64));
            known += QuotedLength(text, length);
        } else {
            // Precision cuts the text and width pads it: "%5.2s" with "hello" keeps 2 characters
            // and counts 5.
            known += std::max(hasPrecision ? std::min(length, precision) : length, width);
        }
    }
    if (known > limit) {
        return luaL_error(L, "format: the result would be longer than %d bytes",
                          static_cast<int>(limit));
    }
    // The library's function goes below the arguments, which are still as the script passed them,
    // and leaves one result.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, top, 1);
    sandbox.SpendSteps(L, static_cast<uint32_t>(lua_objlen(L, -1) / 64));
    if (slack > 0 && lua_objlen(L, -1) > limit) {
        return luaL_error(L, "format: the result would be longer than %d bytes",
                          static_cast<int>(limit));
    }
    return 1;
}

// ---- the functions that go through a string or a table -------------------------------------

namespace {

// Calls the library's own function (upvalue 1) with every argument, after the charge.
int CallOriginal(lua_State* L) {
    // The stack must hold nothing but the script's arguments here, because the count of arguments
    // and then of results is taken from its top.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// A table's length, charged; 0 for anything else (the library's own reports the error).
void ChargeTable(lua_State* L) {
    // The length stands for the entries that may be moved, an upper bound that costs no walk
    // through the table.
    if (lua_type(L, 1) == LUA_TTABLE) {
        CScriptSandbox::Of(L).SpendWork(L, lua_objlen(L, 1));
    }
}

}  // namespace

int SandboxStringByLength(lua_State* L) {
    size_t size = 0;
    // Only a real string is charged; a number's text is short, and other types go on to the
    // library for its error.
    if (lua_type(L, 1) == LUA_TSTRING) {
        lua_tolstring(L, 1, &size);
        CScriptSandbox::Of(L).SpendWork(L, size);
    }
    return CallOriginal(L);
}

// Appending and removing the last entry are quick; a position moves every entry after it.
int SandboxTableInsert(lua_State* L) {
    if (lua_gettop(L) >= 3) {
        ChargeTable(L);
    }
    return CallOriginal(L);
}

int SandboxTableRemove(lua_State* L) {
    // A second argument is a position, and closing the gap there may move the entries behind it;
    // without one the last entry goes and no charge is made.
    if (lua_gettop(L) >= 2) {
        ChargeTable(L);
    }
    return CallOriginal(L);
}

