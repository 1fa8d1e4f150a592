// The dance moves of the beat-battle stage: every echoed judgement queues a move, and the move
// starts on its dancer (and in the pet sub-modes on its companion) at its moment of the bar,
// caught up by the time already past. The motions come from the beat-battle motion pack; step
// motions load on first use and stay for the game.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "avatar/AvatarModel.h"
#include "avatar/KXDancer.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/DomTable.h"
#include "gamedata/room/RoomData.h"
#include "note/KXMode.h"
#include "platform/LogMgr.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Works out which motion file a move means for a dancer and for its pet, holds the move until its
// point in the bar, and starts it partway in. LoadMotions must run first, because an ordinary move
// without an entry in the step names is dropped. QueueDance stores moves, DispatchPendingDances
// tests each against the rules' half bar and phase, and PlayDanceMove starts the due ones through
// the StepMotion cache. Finish moves take their own route, with three dancer motions loaded up
// front and pet motions named by level.
constexpr int32_t kKxLevelledPet  = 1000120;  // 1000120..1000123 have levelled names
// Both ends are inclusive. Kinds in this range have no row in the table below; their level 1 files
// come from the monster hunt manager for steps and from the kind number for finishes.
constexpr int32_t kKxMonsterFirst = 1000145;
constexpr int32_t kKxMonsterLast  = 1000167;

// One row serves an inclusive range of pet kinds at level 1. Kind 1000130 lies in
// 1000128..1000131, so its short move is pdance80_ddung.mot. A pet with a single dance repeats
// that file in all three columns.
struct KXKindNames {
    int32_t     first, last;
    const char* finish;
    const char* shortMove;
    const char* longMove;
};
// clang-format off
constexpr KXKindNames kKxLevelOne[] = {
    {1000120, 1000120, "001_1_Game_320.mot", "001_1_Game_80.mot", "001_1_Game_160.mot"},
    {1000121, 1000121, "002_1_Game_320.mot", "002_1_Game_80.mot", "002_1_Game_160.mot"},
    {1000122, 1000122, "003_1_Game_320.mot", "003_1_Game_80.mot", "003_1_Game_160.mot"},
    {1000123, 1000123, "004_1_Game_320.mot", "004_1_Game_80.mot", "004_1_Game_160.mot"},
    {1000124, 1000124, "liumangtu_320.mot", "liumangtu_80.mot", "liumangtu_160.mot"},
    {1000125, 1000125, "piyoz_320.mot", "piyoz_80.mot", "piyoz_160.mot"},
    {1000126, 1000126, "zozudi_320.mot", "zozudi_80.mot", "zozudi_160.mot"},
    {1000127, 1000127, "yangmeimei_320.mot", "yangmeimei_80.mot", "yangmeimei_160.mot"},
    {1000128, 1000131, "pdance320_ddung.mot", "pdance80_ddung.mot", "pdance160_ddung.mot"},
    {1000169, 1000169, "pdance320_ddung.mot", "pdance80_ddung.mot", "pdance160_ddung.mot"},
    {1000132, 1000132, "pdance320_snowman.mot", "pdance80_snowman.mot", "pdance160_snowman.mot"},
    {1000133, 1000136, "pdance320_hlkt01.mot", "pdance80_hlkt01.mot", "pdance160_hlkt01.mot"},
    {1000137, 1000137, "pdance320_bianfu.mot", "pdance80_bianfu.mot", "pdance160_bianfu.mot"},
    {1000138, 1000138, "pdance320_tangfs.mot", "pdance80_tangfs.mot", "pdance160_tangfs.mot"},
    {1000139, 1000139, "pdance320tsxiong.mot", "pdance80tsxiong.mot", "pdance160tsxiong.mot"},
    {1000140, 1000140, "pdance320_hudie1.mot", "pdance80_hudie1.mot", "pdance160_hudie1.mot"},
    {1000141, 1000141, "pdance320_htlang.mot", "pdance80_htlang.mot", "pdance160_htlang.mot"},
    {1000142, 1000142, "pdance320_xyyang.mot", "pdance80_xyyang.mot", "pdance160_xyyang.mot"},
    {1000143, 1000143, "pdance320_hhlang.mot", "pdance80_hhlang.mot", "pdance160_hhlang.mot"},
    {1000144, 1000144, "pdance320_lyyang.mot", "pdance80_lyyang.mot", "pdance160_lyyang.mot"},
    {1000168, 1000168, "pdance320_xxunlu.mot", "pdance80_xxunlu.mot", "pdance160_xxunlu.mot"},
    {1000170, 1000170, "pdance001_mtiger.mot", "pdance001_mtiger.mot", "pdance001_mtiger.mot"},
    {1000171, 1000171, "pdance001_wtiger.mot", "pdance001_wtiger.mot", "pdance001_wtiger.mot"},
    {1000172, 1000172, "pdance320_kkaola.mot", "pdance80_kkaola.mot", "pdance160_kkaola.mot"},
    {1000173, 1000173, "pdance320_xxiong.mot", "pdance80_xxiong.mot", "pdance160_xxiong.mot"},
};
// clang-format on

const KXKindNames* KXLevelOneOf(int32_t kind) {
    // A plain scan, because the rows are not in ascending order (1000169 stands before 1000132)
    // and a binary search would miss kinds. The ranges do not overlap, so at most one row matches;
    // an unlisted kind gives null.
    for (const KXKindNames& row : kKxLevelOne) {
        if (kind >= row.first && kind <= row.last) {
            return &row;
        }
    }
    return nullptr;
}

bool KXMonsterKind(int32_t kind) {
    return kind >= kKxMonsterFirst && kind <= kKxMonsterLast;
}

std::string KXMonsterDance(int32_t kind) {
    return std::to_string(kind) + "_dance.mot";
}

}  // namespace

// Indexed by the shown move of a finish, 0 to 2. LoadMotions fills m_finishMotions with the same
// indices, and PlayDanceMove uses one index for both, so the two must stay parallel.
const std::array<const char*, 3> KX_FINISH_MOTIONS = {"w_001975.mot", "w_003131.mot",
                                                      "w_003168.mot"};

// Gives each step row its own file name, its short or long class, and one name from each game list
// picked by a running cursor. All rows share the one cursor, so the game names depend on the order
// of the rows: reordering the table changes which pet motion a step gets.
KXStepMotionNames KXBuildStepMotionNames(const CDomTable& table) {
    KXStepMotionNames names;
    int32_t           cursor = 0;
    for (const CDomRow& row : table.rows) {
        const uint32_t id    = static_cast<uint32_t>(row.GetInt(0));
        const bool     small = row.GetInt(4) < 6;
        names.own[id]        = std::string(row.GetText(808)) + ".mot";
        names.shortMove[id]  = small;
        // Short moves run over the game names 1..21, long ones over 22..51.
        if (small && cursor > 20) {
            cursor = 0;
        } else if (!small && cursor > 50) {
            cursor = 21;
        }
        // The cursor is not moved when the class changes, it only wraps at the end of a range.
        // With 21 short rows first, they take indices 0..20 and the first long row takes 21; after
        // index 50 the next long row goes back to 21. A list too short for the cursor gets no
        // entry, and the later lookup then returns an empty name.
        for (size_t k = 0; k < names.game.size(); ++k) {
            const auto& list = table.gameMotionNames[k];
            if (static_cast<size_t>(cursor) < list.size()) {
                names.game[k][id] = list[static_cast<size_t>(cursor)];
            }
        }
        ++cursor;
    }
    return names;
}

// Picks the companion's file for an ordinary move. Level 3 dances the dancer's own motion, level 2
// a name from the kind's game list, level 1 the monster file or the table row, and any other level
// a generic one. An empty result means no motion: StepMotion answers it with null and the
// companion sits the move out.
std::string KXPetStepMotionName(const KXStepMotionNames& names, uint8_t level, int32_t kind,
                                uint32_t move) {
    const auto own   = names.own.find(move);
    const auto small = names.shortMove.find(move);
    if (own == names.own.end() || small == names.shortMove.end()) {
        return {};
    }
    switch (level) {
        case 3:
            return own->second;
        case 2: {
            // Widened to 64 bits so the subtraction cannot overflow for an extreme kind. Kinds
            // 1000120..1000123 become list indices 0..3, and anything else has no level 2 name.
            const int64_t k = static_cast<int64_t>(kind) - kKxLevelledPet;
            if (k < 0 || k >= 4) {
                return {};
            }
            const auto name = names.game[static_cast<size_t>(k)].find(move);
            return name != names.game[static_cast<size_t>(k)].end() ? name->second : std::string();
        }
        case 1:
            if (KXMonsterKind(kind)) {
                return CMonsterHuntMgr::GetMonsterMotionFile(28, kind);
            }
            if (const KXKindNames* const row = KXLevelOneOf(kind)) {
                return small->second ? row->shortMove : row->longMove;
            }
            return {};
        default: {
            // The move number is spread over three generic files. Move 7 gives 7 % 3 + 1 = 2, so a
            // short one is 000_Game_80_02.mot.
            char name[32];
            std::snprintf(name, sizeof(name),
                          small->second ? "000_Game_80_0%u.mot" : "000_Game_160_0%u.mot",
                          move % 3 + 1);
            return name;
        }
    }
}

// The result is indexed by the shown move of the finish, so all three slots are filled even where
// a pet has just one or two finishes. An unlisted kind yields three empty names.
std::array<std::string, 3> KXPetFinishNames(uint8_t level, int32_t kind) {
    switch (level) {
        case 3:
            return {KX_FINISH_MOTIONS[0], KX_FINISH_MOTIONS[1], KX_FINISH_MOTIONS[2]};
        case 2: {
            const int64_t k = static_cast<int64_t>(kind) - kKxLevelledPet;
            if (k < 0 || k >= 4) {
                return {};
            }
            char first[32], second[32];
            // File numbers start at one: kind 1000121 has k = 1 and gets 002_2_game_101.mot and
            // 002_2_game_102.mot, with the first repeated for the third finish.
            std::snprintf(first, sizeof(first), "%03d_2_game_101.mot", static_cast<int>(k + 1));
            std::snprintf(second, sizeof(second), "%03d_2_game_102.mot", static_cast<int>(k + 1));
            return {first, second, first};
        }
        case 1:
            if (KXMonsterKind(kind)) {
                const std::string name = KXMonsterDance(kind);
                return {name, name, name};
            }
            if (const KXKindNames* const row = KXLevelOneOf(kind)) {
                return {row->finish, row->finish, row->finish};
            }
            return {};
        default:
            return {"000_Game_320_0.mot", "000_Game_320_0.mot", "000_Game_320_0.mot"};
    }
}

// Returns how many milliseconds into the motion to start, or nothing while the move is not due. On
// the bar line the phase is turned round first, so 0.65 there means the same as 0.35 elsewhere.
// With offset 0 and a 2000 ms bar, 0.35 leaves 0.25 and starts at 500 ms; with offset 0.5 it
// leaves -0.25 and the move waits. A whole bar or more past starts from 0.
std::optional<int32_t> KXDanceStart(float phase, bool onBarLine, float offset, float barMs) {
    const float m = onBarLine ? 1.0f - phase : phase;
    const float u = m - offset - 0.1f;
    if (u < 0.0f) {
        return std::nullopt;
    }
    // To the nearest millisecond: the phase's float steps would otherwise land a millisecond
    // short of a whole time (0.75 of a 2000 ms bar gives 1499.99).
    return static_cast<int32_t>(std::lround(barMs * (u < 1.0f ? u : 0.0f)));
}

// The factor is 1/120, so motions run at normal speed at 120 bpm, at 0.75 for 90 and at 1.25 for
// 150.
float KXDanceSpeed(float bpm) {
    return bpm * 0.008333334f;
}

// --- the state's side ------------------------------------------------------------------------

void CStateGamePlay_KX::LoadMotions() {
    const CDomTable* const steps = GetDomTable(static_cast<int>(DomKind::Step));
    // Without the step table the names are emptied, not kept from before, and PlayDanceMove then
    // ignores ordinary moves while finishes still work.
    m_stepNames = steps != nullptr ? KXBuildStepMotionNames(*steps) : KXStepMotionNames{};
    if (g_pResourceMgr == nullptr) {
        return;
    }
    SetCurrentPack("Datas\\KXMotion.bin");
    for (size_t i = 0; i < KX_FINISH_MOTIONS.size(); ++i) {
        // A finish that fails to load stays null without a word here; PlayDanceMove reports it
        // when someone dances it.
        m_finishMotions[i] = g_pResourceMgr->GetMotion(KX_FINISH_MOTIONS[i]);
    }
    ResetCurrentPack();
}

CMotionResource* CStateGamePlay_KX::StepMotion(const std::string& name) {
    if (name.empty() || g_pResourceMgr == nullptr) {
        return nullptr;
    }
    // The lookup adds a null entry for a new name, and the reference lets the load below fill it
    // in place. A name already loaded returns without switching packs.
    CMotionResource*& motion = m_stepMotionCache[name];
    if (motion == nullptr) {
        // A failed load is tried again at the next use.
        SetCurrentPack("Datas\\KXMotion.bin");
        motion = g_pResourceMgr->GetMotion(name);
        ResetCurrentPack();
        if (motion == nullptr) {
            MissingMotion(name);
        }
    }
    return motion;
}

// Each name is logged once. StepMotion retries a failed load at every use, so without this list a
// missing file would write a line for every such move.
void CStateGamePlay_KX::MissingMotion(const std::string& name) {
    for (const std::string& logged : m_missingMotions) {
        if (logged == name) {
            return;
        }
    }
    m_missingMotions.push_back(name);
    MRV_LOG_WARNING("beat-battle: no motion \"%s\" in Datas\\KXMotion.bin; the move is not danced",
                    name.c_str());
}

// The limit counts only the moves of the same seat, so a busy seat cannot crowd out another. At
// the limit the older moves are kept and the new one is lost.
void CStateGamePlay_KX::QueueDance(const KXPendingDance& dance) {
    size_t waiting = 0;
    for (const KXPendingDance& d : m_pendingDances) {
        waiting += d.seat == dance.seat ? 1 : 0;
    }
    if (waiting >= KX_PENDING_PER_SEAT) {
        MRV_LOG_WARNING("beat-battle: seat %u has %zu moves waiting; the new one is dropped",
                        static_cast<unsigned>(dance.seat), waiting);
        return;
    }
    m_pendingDances.push_back(dance);
}

void CStateGamePlay_KX::DispatchPendingDances() {
    if (!m_rules) {
        return;
    }
    const int32_t halfBar = m_rules->GetHalfBar();
    const bool    lineBar = m_rules->GetBar() == halfBar;
    const float   phase   = m_rules->GetPhase();
    const float   barMs   = m_rules->GetBarMsValue();
    for (KXPendingDance& d : m_pendingDances) {
        // A move whose half bar has already gone by still passes this test and is then measured
        // against the current phase, so a late echo is danced, not lost.
        if (d.consumed != 0 || halfBar < d.halfBar) {
            continue;
        }
        const auto start = KXDanceStart(phase, lineBar, d.offset, barMs);
        if (!start) {
            continue;
        }
        // Entries are marked here and erased after the loop, since erasing inside it would
        // invalidate the iteration. A move that was not due stays in the list for the next call.
        d.consumed             = 1;
        const uint8_t position = SeatToPosition(d.seat);
        // Only the pet sub-modes pass the move's kind on. The other calls pass 0, which makes
        // PlayDanceMove move the dancer alone.
        if (KXPetMode(m_room.subMode)) {
            PlayDanceMove(position, d.shownMove, d.special, *start, d.kind);
        } else if (m_room.subMode == 9 && d.special == 0) {
            // A family dances its members' moves together.
            const bool sideA = d.seat == m_room.familySeats[0] || d.seat == m_room.familySeats[1] ||
                               d.seat == m_room.familySeats[2];
            // The family seats are split as in the opening, 0..2 and 3..5, and a seat not found
            // among the first three counts as the second side. A finish in sub-mode 9 does not
            // come here; it is danced by its own seat only.
            const size_t first = sideA ? 0 : 3;
            for (size_t i = first; i < first + 3; ++i) {
                PlayDanceMove(SeatToPosition(m_room.familySeats[i]), d.shownMove, 0, *start, 0);
            }
        } else {
            PlayDanceMove(position, d.shownMove, d.special, *start, 0);
        }
    }
    // The consumed moves go, so the list stays as short as the moves still waiting.
    std::erase_if(m_pendingDances, [](const KXPendingDance& d) { return d.consumed != 0; });
}

// For an ordinary move, kind 1 moves only the companion, kind 2 both, and any other value only the
// dancer. A finish ignores the kind and moves both in the pet sub-modes. A position without a
// dancer does nothing.
void CStateGamePlay_KX::PlayDanceMove(uint8_t position, int32_t shownMove, uint8_t special,
                                      int32_t start, uint8_t kind) {
    CKXDancer* const dancer = position < m_dancers.size() ? m_dancers[position].get() : nullptr;
    if (dancer == nullptr) {
        return;
    }
    const CPlayerInfo* const player = SeatPlayer(dancer->seat);
    const float              speed = KXDanceSpeed(m_room.bpm);
    const uint32_t           from  = start > 0 ? static_cast<uint32_t>(start) : 0;
    const CAvatarInfo* const pet    = player != nullptr ? player->GetCarriedPet() : nullptr;
    DancerCompanion          companion;
    if (pet != nullptr) {
        companion.petKind  = pet->kind;
        companion.petLevel = pet->stage;
    }
    if (special != 0) {
        // The shown move is an index into the finish arrays here, not a step id, so anything
        // outside 0..2 must stop before it is used.
        if (shownMove < 0 || shownMove >= 3) {
            return;
        }
        if (KXPetMode(m_room.subMode) && pet != nullptr && dancer->GetCompanion() != nullptr) {
            const auto names = KXPetFinishNames(pet->stage, pet->kind);
            // A companion without a motion for this finish is skipped, and the dancer's own finish
            // below still plays.
            if (CMotionResource* const motion = StepMotion(names[static_cast<size_t>(shownMove)])) {
                dancer->PlayCompanionMotionFrom(companion, motion, from, speed);
            }
        }
        if (CMotionResource* const motion = m_finishMotions[static_cast<size_t>(shownMove)]) {
            dancer->PlayMotionFrom(motion, from, speed);
        } else {
            MissingMotion(KX_FINISH_MOTIONS[static_cast<size_t>(shownMove)]);
        }
        return;
    }
    const uint32_t move = static_cast<uint32_t>(shownMove);
    const auto     own  = m_stepNames.own.find(move);
    // This lookup also guards moves meant for the companion alone: a move missing from the step
    // table is dropped for both.
    if (own == m_stepNames.own.end()) {
        return;
    }
    const bool dancerDances    = kind != 1;
    const bool companionDances = kind == 1 || kind == 2;
    if (dancerDances) {
        dancer->PlayMotionFrom(StepMotion(own->second), from, speed);
    }
    if (companionDances && pet != nullptr && dancer->GetCompanion() != nullptr) {
        const std::string name = KXPetStepMotionName(m_stepNames, pet->stage, pet->kind, move);
        if (CMotionResource* const motion = StepMotion(name)) {
            dancer->PlayCompanionMotionFrom(companion, motion, from, speed);
        }
    }
}
