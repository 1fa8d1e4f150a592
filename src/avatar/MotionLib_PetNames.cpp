/*
 * Works out the file name of the motion a pet, or the owner playing with it, shows for an action;
 * nothing is loaded here. GetPetMotionName sends the kind one of three ways: 1000120-1000123 to
 * LevelledPetName, the monster range to CMonsterHuntMgr, the rest to StemmedPetName, which joins a
 * stem from m_stems to a pattern of kPetNameGroups. GetPetPlayMotionName names the owner's half
 * and knows the levelled kinds only. An empty name means there is no motion. Random draws and the
 * special idle's timer can make two equal calls return different names.
 */
#include "avatar/MotionLib.h"

// Pet motions by file name: the pets from 1000120 on have no preloaded set, so their motion is
// named per action when it is played. The levelled pets (1000120-1000123) build names from
// their number, level and owner's sex; the others from the stem of the motion table, by the
// pattern of their group ('@' stands for the stem).

#include "gamedata/activity/MonsterHuntMgr.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"

namespace {

// Length of each byAction row. StemmedPetName turns away larger actions before it indexes a row,
// so a new action needs both this number and an entry in the rows; an entry left out is null.
constexpr int32_t  kPetActions       = 23;
constexpr uint32_t kSpecialIdleKind  = 1000310;
constexpr uint32_t kSpecialIdleEvery = 6000;

// One group of stemmed kinds: the pattern of each action 0-22; null gives the empty name.
struct PetNameGroup {
    // Both ends belong to the group. The rows are searched from the top and the first match ends
    // the search, so the ranges must stay apart; as long as they do, their order, which isn't by
    // number, doesn't matter.
    uint32_t    first, last;
    const char* byAction[kPetActions];
};

// clang-format off
constexpr PetNameGroup kPetNameGroups[] = {
    // 1000124-1000127: action 0 is drawn in code.
    {1000124, 1000124, {"", nullptr, "@_000006", nullptr, nullptr, "@_000002", "@_000001", "@_000002", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_000001", "@_000002", nullptr, nullptr, nullptr, nullptr, "@_000001", nullptr, "@_daiji"}},
    {1000125, 1000125, {"", nullptr, "@_000004", nullptr, nullptr, "@_daiji", "@_000003", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_000003", "@_daiji", nullptr, nullptr, nullptr, nullptr, "@_000003", nullptr, "@_daiji"}},
    {1000126, 1000126, {"", nullptr, "@_000003", nullptr, nullptr, "@_daiji", "@_000005", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_000005", "@_daiji", nullptr, nullptr, nullptr, nullptr, "@_000005", nullptr, "@_daiji"}},
    {1000127, 1000127, {"", nullptr, "@_000003", nullptr, nullptr, "@_000001", "@_000002", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_000002", "@_000001", nullptr, nullptr, nullptr, nullptr, "@_000002", nullptr, "@_daiji"}},
    // ddung: '#' is a number 1-3 drawn for each call.
    {1000128, 1000131, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose00#_@", "pwin00#_@", "pwait001_@", nullptr, "pwait001_@", nullptr, nullptr, "pwait001_@", nullptr, "pwin00#_@", "plose00#_@", nullptr, nullptr, nullptr, nullptr, "pwait001_@", nullptr, "pwait001_@"}},
    {1000169, 1000169, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose00#_@", "pwin00#_@", "pwait001_@", nullptr, "pwait001_@", nullptr, nullptr, "pwait001_@", nullptr, "pwin00#_@", "plose00#_@", nullptr, nullptr, nullptr, nullptr, "pwait001_@", nullptr, "pwait001_@"}},
    {1000132, 1000132, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose001_@", "pwin001_@", "pwait001_@", nullptr, "pwait001_@", nullptr, nullptr, "pwait001_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, nullptr, "pwait001_@", nullptr, "pwait001_@"}},
    {1000133, 1000133, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose001_@", "pwin001_@", "plose001_@", nullptr, "pshop001_@", nullptr, nullptr, "plose001_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, "popen002_@", "pshop001_@", nullptr, "pwait001_@"}},
    {1000134, 1000134, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose001_@", "pwin001_@", "plose001_@", nullptr, "pshop001_@", nullptr, nullptr, "plose001_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, "popen003_@", "pshop001_@", nullptr, "pwait001_@"}},
    {1000135, 1000136, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose001_@", "pwin001_@", "plose001_@", nullptr, "pshop001_@", nullptr, nullptr, "plose001_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, "popen001_@", "pshop001_@", nullptr, "pwait001_@"}},
    {1000137, 1000142, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose001_@", "pwin001_@", "plose001_@", nullptr, "pshop001_@", nullptr, nullptr, "plose001_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, "popen001_@", "pwin001_@", nullptr, "pwait001_@"}},
    {1000143, 1000143, {"@_daiji2", nullptr, "@_buxing", nullptr, nullptr, "@_lose1", "@_win1", "@_lose1", nullptr, "@_lose1", nullptr, nullptr, "@_lose1", nullptr, "@_win1", "@_lose1", nullptr, nullptr, nullptr, "@_lose1", "@_win1", nullptr, "@_daiji"}},
    {1000144, 1000144, {"@_daiji2", nullptr, "@_buxing", nullptr, nullptr, "@_lose1", "@_win2", "@_lose1", nullptr, "@_lose1", nullptr, nullptr, "@_lose1", nullptr, "@_win2", "@_lose1", nullptr, nullptr, nullptr, "@_lose1", "@_win2", nullptr, "@_daiji"}},
    {1000168, 1000168, {"pwait02_@", nullptr, "prun_@", nullptr, nullptr, "plose02_@", "pwin02_@", "plose03_@", nullptr, "plose01_@", nullptr, nullptr, "plose02_@", nullptr, "pwin01_@", "plose01_@", nullptr, nullptr, nullptr, "popen01_@", "pwin03_@", nullptr, "pwait01_@"}},
    {1000170, 1000171, {"pwait001_@", nullptr, "prun001_@", nullptr, nullptr, "plose002_@", "pwin002_@", "plose003_@", nullptr, "plose001_@", nullptr, nullptr, "plose002_@", nullptr, "pwin001_@", "plose001_@", nullptr, nullptr, nullptr, "pshop001_@", "pwin003_@", nullptr, "pwait001_@"}},
    {1000172, 1000173, {"@dj", nullptr, "@go", nullptr, nullptr, "@lose", "@win", "@lose", nullptr, "@win", nullptr, nullptr, "@lose", nullptr, "@win", "@lose", nullptr, nullptr, nullptr, "@open", "@win", nullptr, "@dj"}},
    {1000200, 1000201, {"pwait001_tuzi", nullptr, "prun001_all", nullptr, nullptr, "plose002_all", "pwin002_all", "plose003_all", nullptr, "pshop001_tuzi", nullptr, nullptr, "plose003_all", nullptr, "pwin001_all", "plose001_all", nullptr, nullptr, nullptr, "pwalk001_tuzi", "pwin003_all", nullptr, "pwait001_all"}},
    {1000204, 1000205, {"pwait001_tuzi", nullptr, "prun001_all", nullptr, nullptr, "plose002_all", "pwin002_all", "plose003_all", nullptr, "pshop001_tuzi", nullptr, nullptr, "plose003_all", nullptr, "pwin001_all", "plose001_all", nullptr, nullptr, nullptr, "pwalk001_tuzi", "pwin003_all", nullptr, "pwait001_all"}},
    {1000202, 1000203, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_win", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_person_1", "@_win", nullptr, "@_wait"}},
    {1000206, 1000216, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_person_1", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_person_2", "@_win", nullptr, "@_wait"}},
    {1000222, 1000222, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_person_1", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_person_2", "@_win", nullptr, "@_wait"}},
    {1000226, 1000230, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_person_1", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_person_2", "@_win", nullptr, "@_wait"}},
    {1000223, 1000225, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_win", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_lose", "@_win", nullptr, "@_wait"}},
    {1000231, 1000237, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_lose", "@_win", "@_lose", nullptr, "@_lose", nullptr, nullptr, "@_lose", nullptr, "@_win", "@_lose", nullptr, nullptr, nullptr, "@_win", "@_win", nullptr, "@_wait"}},
    {1000238, 1000238, {"@_daiji", nullptr, "@_run", nullptr, nullptr, "@_daiji", "@_daiji", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_daiji", "@_daiji", nullptr, nullptr, nullptr, "@_daiji", "@_daiji", nullptr, "@_daiji"}},
    {1000309, 1000309, {"@_daiji", nullptr, "@_run", nullptr, nullptr, "@_daiji", "@_daiji", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_daiji", "@_daiji", nullptr, nullptr, nullptr, "@_daiji", "@_daiji", nullptr, "@_daiji"}},
    {1000305, 1000305, {"@_wait", nullptr, "@_run", nullptr, nullptr, "@_wait", "@_wait", "@_wait", nullptr, "@_wait", nullptr, nullptr, "@_wait", nullptr, "@_wait", "@_wait", nullptr, nullptr, nullptr, "@_wait", "@_wait", nullptr, "@_wait"}},
    {1000307, 1000307, {"@_wait_jiemian", nullptr, "@_wait", nullptr, nullptr, "@_wait_jiemian", "@_wait_jiemian", "@_wait_jiemian", nullptr, "@_wait_jiemian", nullptr, nullptr, "@_wait_jiemian", nullptr, "@_wait_jiemian", "@_wait_jiemian", nullptr, nullptr, nullptr, "@_wait_jiemian", "@_wait_jiemian", nullptr, "@_wait_jiemian"}},
    {1000308, 1000308, {"@_daiji", "@_daiji02", "@_run", nullptr, nullptr, "@_daiji", "@_daiji", "@_daiji", nullptr, "@_daiji", nullptr, nullptr, "@_daiji", nullptr, "@_daiji", "@_daiji", nullptr, nullptr, nullptr, "@_daiji", "@_daiji", nullptr, "@_daiji"}},
    {1000310, 1000310, {"", "1000310_fenhongma_one_1_wait", "1000310_fenhongma_one_1_run", nullptr, nullptr, "1000310_fenhongma_one_1_wait", "1000310_fenhongma_one_1_wait", "1000310_fenhongma_one_1_wait", nullptr, "1000310_fenhongma_one_1_wait", nullptr, nullptr, "1000310_fenhongma_one_1_wait", nullptr, "1000310_fenhongma_one_1_wait", "1000310_fenhongma_one_1_wait", nullptr, nullptr, nullptr, "1000310_fenhongma_one_1_wait", "1000310_fenhongma_one_1_wait", nullptr, "1000310_fenhongma_one_1_wait"}},
};
// clang-format on

std::string Expand(const char* pattern, const std::string& stem) {
    // One pass over the pattern, building the name as it goes. With the stem "abc" and a draw
    // whose remainder is 1, "pwin00#_@" becomes "pwin002_abc.mot"; a pattern without '@' doesn't
    // use the stem.
    std::string name;
    for (const char* c = pattern; *c != '\0'; ++c) {
        if (*c == '@') {
            name += stem;
        } else if (*c == '#') {
            name += static_cast<char>('1' + CrtRand() % 3);
        } else {
            name += *c;
        }
    }
    return name + ".mot";
}

}  // namespace

// n is the kind's place in the range, 1-4. The result is "00n_level_" and a suffix chosen by
// action; sex is added only where the suffix takes s. Several actions have no motion at level 1,
// and for winning, losing and opening level 1 has "Game_" names of its own. Kind 1000121 at level
// 2 gives "002_2_run.mot" for action 2.
std::string CMotionLib::LevelledPetName(uint8_t action, int32_t n, uint8_t level, bool male) {
    // Comes before the level check, so the name holds at any level, also one outside 1-3.
    if (action == 1) {
        return n == 1 ? "zhaocaicat_daiji02.mot" : "";
    }
    if (level < 1 || level > 3) {
        return {};
    }
    const std::string N      = "00" + std::to_string(n);
    const std::string L      = std::to_string(level);
    const std::string s      = male ? "m" : "w";
    // The first kind numbers its motions differently from the other three. Action 14 at level 2
    // for a male owner is "001_2_mo_011_m.mot" when n is 1 and "002_2_mo_009_m.mot" when n is 2.
    const char* const A      = n == 1 ? "014" : "013";
    const char* const B      = n == 1 ? "011" : "009";
    const char* const C      = n == 1 ? "013" : "014";
    const std::string base   = N + "_" + L + "_";  // "002_1_"
    const bool        first  = level == 1;
    const auto        named  = [](const std::string& name) { return name + ".mot"; };
    // For actions a level 1 pet doesn't have: empty at level 1, else the same as named with the
    // base put in front.
    const auto        notOne = [&](const std::string& rest) {
        return first ? std::string() : named(base + rest);
    };
    switch (action) {
        case 0: {
            // These return before the draw, so they don't advance the random sequence. What goes
            // on below is level 3 of any kind, and n 3 and 4 at every level.
            if (level < 3 && n <= 2) {
                return named(base + "wait");
            }
            const int32_t r = CrtRand() % 4;
            if (n == 1) {
                // Reached at level 3 only. Draws 0 and 3 give an empty name, so about half the
                // queries return no motion and the caller has to cope with that.
                return r == 1 || r == 2 ? named(base + "wait") : std::string();
            }
            const bool person = (n == 2 && r == 3) || (n == 3 && r == 0) || (n == 4 && r == 3);
            return named(base + (person ? "person" : "wait"));
        }
        case 2:
            return named(base + "run");
        case 3:
            return notOne("mo_006");
        case 4:
            return named(base + "mo_003");
        case 5:
            return notOne("mo_" + std::string(A) + "_" + s);
        case 6:
            return notOne("mo_" + std::string(B) + "_" + s);
        case 7:
            return named(base + "mo_002");
        case 8:
            return named(base + "mo_004");
        case 9:
            return notOne("mo_008_" + s);
        case 10:
            return level == 3 ? named(base + "pe_017") : std::string();
        case 11:
            // GetPetPlayMotionName has the owner's half under the same action, "pe_016_", with the
            // same level condition; change the two together.
            return level == 3 ? named(base + "mo_016_" + s) : std::string();
        case 12:
            return named(base + "Game_miss");
        case 13:
            return named(base + "Game_rest");
        case 14:
            // The owner's half in GetPetPlayMotionName runs parallel: "Game_pe_win_" at level 1,
            // then "pe_" with the same number as B. A number changed on one side only would split
            // the pair.
            return named(base + (first ? "Game_mo_win_" + s : "mo_" + std::string(B) + "_" + s));
        case 15:
            return named(base + (first ? "Game_mo_lose_" + s : "mo_" + std::string(A) + "_" + s));
        case 16:
            return notOne("mo_" + std::string(C));
        case 17:
            return n == 1 ? notOne("mo_010") : std::string();
        case 18:
            return named(base + "person");
        case 19:
            return named(base + (first ? "Game_mo_open_" + s : "mo_008_" + s));
        case 20:
            return named(base + "mo_001");
        case 21:
            return n >= 2 ? notOne("mo_011") : std::string();
        case 22:
            return n >= 3 ? named(base + "wait") : std::string();
        default:
            return {};
    }
}

// Three steps: the stem is looked up, action 0 of five kinds is settled in code, and all else goes
// through the group table. A kind outside every group gets an empty name even if it has a stem.
std::string CMotionLib::StemmedPetName(uint8_t action, uint32_t petKind) {
    if (action >= kPetActions) {
        return {};
    }
    // A kind without a stem isn't refused: groups such as 1000200-1000201 use patterns with no '@'
    // and work without one.
    const auto found = m_stems.find(petKind);
    const auto stem  = found != m_stems.end() ? found->second : std::string();
    // One draw decides: remainder a takes aName, b takes bName, all others "_daiji". A b of -1
    // can't match the remainder of a non-negative draw, which is how the kinds with one special
    // idle switch the second off.
    const auto idle  = [&](int32_t modulus, int32_t a, const char* aName, int32_t b,
                          const char* bName) {
        const int32_t r = CrtRand() % modulus;
        return stem + (r == a ? aName : r == b ? bName : "_daiji") + ".mot";
    };
    if (action == 0) {
        switch (petKind) {
            case 1000124:
                // Of the remainders 0-4, 3 gives "_000004", 4 gives "_000002" and the other three
                // "_daiji", so the plain idle comes up three times in five.
                return idle(5, 3, "_000004", 4, "_000002");
            case 1000125:
                return idle(4, 3, "_000001", -1, "");
            case 1000126:
                return idle(2, 0, "_000001", -1, "");
            case 1000127:
                return idle(4, 3, "_000004", -1, "");
            case kSpecialIdleKind: {
                // The special idle plays at most once in six seconds; the first query plays it.
                m_lastQueryTime = ClockNowMs();
                // The subtraction is done unsigned and then read as signed, so it survives the
                // clock's wrap: last played at 4294963200 and asked at 3000 gives 7096, which is
                // over 6000.
                if (static_cast<int32_t>(m_lastQueryTime - m_specialIdleTime) >
                    static_cast<int32_t>(kSpecialIdleEvery)) {
                    // Stored only when the special idle is given out. Plain queries in between
                    // leave it alone, so frequent asking doesn't put the next one off.
                    m_specialIdleTime = ClockNowMs();
                    return "1000310_fenhongma_one_1_wait01.mot";
                }
                return "1000310_fenhongma_one_1_wait.mot";
            }
            default:
                break;
        }
    }
    for (const PetNameGroup& group : kPetNameGroups) {
        if (petKind >= group.first && petKind <= group.last) {
            const char* const pattern = group.byAction[action];
            return pattern != nullptr ? Expand(pattern, stem) : std::string();
        }
    }
    return {};
}

// Level and sex count for the levelled kinds only. The ranges are tested in this order, so a kind
// in the monster range doesn't reach the stems. The member holds the last name and is overwritten
// by each call; callers get a copy.
std::string CMotionLib::GetPetMotionName(uint8_t action, uint32_t petKind, uint8_t level,
                                         bool male) {
    m_petMotionName.clear();
    if (petKind >= 1000120 && petKind <= 1000123) {
        m_petMotionName =
            LevelledPetName(action, static_cast<int32_t>(petKind - 1000119), level, male);
    } else if (petKind >= static_cast<uint32_t>(CMonsterHuntMgr::FIRST_MONSTER) &&
               petKind <= static_cast<uint32_t>(CMonsterHuntMgr::LAST_MONSTER)) {
        const int32_t kind = static_cast<int32_t>(petKind);
        m_petMotionName    = CMonsterHuntMgr::GetMonsterMotionFile(action, kind);
    } else {
        m_petMotionName = StemmedPetName(action, petKind);
    }
    return m_petMotionName;
}

// Only actions 9, 11, 14 and 15 have an owner's half. It is kept in a member of its own, so asking
// for it leaves the pet's last name untouched.
std::string CMotionLib::GetPetPlayMotionName(uint8_t action, uint32_t petKind, uint8_t level,
                                             bool male) {
    m_ownerMotionName.clear();
    if (petKind < 1000120 || petKind > 1000123 || level < 1 || level > 3) {
        return m_ownerMotionName;
    }
    const int32_t     n    = static_cast<int32_t>(petKind - 1000119);
    // Must be formed as in LevelledPetName, or the owner's and the pet's files would no longer
    // belong together.
    const std::string base = "00" + std::to_string(n) + "_" + std::to_string(level) + "_";
    const std::string s    = male ? "m" : "w";
    const bool        one  = level == 1;
    switch (action) {
        case 9:
            m_ownerMotionName = base + (one ? "Game_pe_open_" : "pe_008_") + s;
            break;
        case 11:
            m_ownerMotionName = level == 3 ? base + "pe_016_" + s : std::string();
            break;
        case 14:
            // Level 1 is decided first, so n matters from level 2 on. Kind 1000120 at level 3 with
            // a female owner gives "001_3_pe_011_w.mot", kind 1000121 "002_3_pe_009_w.mot".
            m_ownerMotionName = base + (one ? "Game_pe_win_" : n == 1 ? "pe_011_" : "pe_009_") + s;
            break;
        case 15:
            m_ownerMotionName = base + (one ? "Game_pe_lose_" : n == 1 ? "pe_014_" : "pe_013_") + s;
            break;
        default:
            break;
    }
    // An empty name must stay empty, since that is how the caller learns there is no motion; with
    // the extension it would look like a file.
    if (!m_ownerMotionName.empty()) {
        m_ownerMotionName += ".mot";
    }
    return m_ownerMotionName;
}
