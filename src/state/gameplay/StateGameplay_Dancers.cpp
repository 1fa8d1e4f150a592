// The dancers on the stage: the tables of where they stand and what they trail, the placement of
// every seat, and the walks of the gift reveal. The numbers of the room (formation, arrangement,
// team) and of the reveal index these tables; each getter answers nothing past a table's end,
// and the callers choose what a dancer does then.

#include "state/gameplay/StateGameplay_Dancers.h"

#include <algorithm>

#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "platform/LogMgr.h"

namespace {

// Decides where each dancer stands, builds the dancers' models and companions, and holds the small
// rules for trails, wings, head pictures, gift reveal walks and name tag order. SeatPlanInput
// collects the room's state, PlanSeatDancers turns it into slots and places, and BuildSeatDancers
// makes a dancer and a replay twin for each seated seat and hands both to the session.
// CreateSeatDancers and SetupRoundPlay drive that path. Seats index the room's data while slots
// number the occupied seats, so the two must not be mixed. Models, motions and pictures load from
// one shared current pack, which has to be set before a load and reset after it.
struct XZ {
    float x = 0.0f, z = 0.0f;
};
constexpr Vec3 At(XZ p) { return {p.x, 0.0f, p.z}; }

// Rows by formation, then dancer count 1..6; place 0 is the master's.
constexpr XZ kSolo[PLAY_SOLO_FORMATIONS][6][6] = {
    {{{0, 0}},
     {{-25, 0}, {-50, 50}},
     {{0, 0}, {-50, 50}, {50, 50}},
     {{-25, 0}, {-50, 50}, {50, 50}, {0, 50}},
     {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}},
     {{-25, 0}, {-100, 50}, {100, 50}, {-50, 50}, {50, 50}, {0, 50}}},
    {{{-15, -25}},
     {{-15, -25}, {-55, 15}},
     {{-15, -25}, {-55, 15}, {35, 15}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}},
     {{-15, -25}, {-55, 15}, {35, 15}, {5, 50}, {-90, 50}, {85, 50}}},
    {{{-5, 15}},
     {{-5, 15}, {-75, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}, {-35, -25}},
     {{-5, 15}, {-75, 50}, {25, 50}, {95, 50}, {-35, -25}, {45, -25}}},
};

// Team arrangements 1..3: zones, their rows, how many rows a zone has.
struct Zones {
    // The array below has room for three zones of three rows, but an arrangement fills only the
    // first `zones` by `rows` entries and leaves the others at the origin. Bounds have to be
    // checked against these counts, not against the array size.
    uint32_t zones = 0, rows = 0;
    XZ       place[3][3] = {};
};
constexpr Zones kZones[3] = {
    {3, 2, {{{-25, 0}, {-75, 50}}, {{25, 0}, {75, 50}}, {{0, 0}, {0, 0}}}},
    {2, 3, {{{-60, 0}, {-90, 50}, {-30, 50}}, {{60, 0}, {30, 50}, {90, 50}}}},
    {3, 2, {{{-45, 0}, {-75, 50}}, {{15, 0}, {-15, 50}}, {{75, 0}, {45, 50}}}},
};

// Indexed by slot. Apart from the last entry, even slots stand at negative x and odd ones at
// positive x; PlanSeatDancers relies on that when it picks the facing from the slot's parity.
constexpr XZ kHunt[7] = {{-45, 165}, {45, 165}, {-75, 115}, {75, 115},
                         {-100, 65}, {100, 65}, {0, 60}};

// Used when exactly six dance; for any other number kRound applies. Both are indexed by seat, and
// each has a facing table that must keep the same order.
constexpr XZ    kRoundSix[6]      = {{-30, -20}, {-50, 60}, {-90, 20},
                                     {30, -20},  {50, 60},  {90, 20}};
constexpr float kRoundSixFacing[6] = {270, 305, 330, 90, 30, 55};
// Seats 4 and 5 have no stand of their own in this table: both entries are the origin, with facing
// 0.
constexpr XZ    kRound[6]         = {{-30, -20}, {-50, 60}, {30, -20}, {50, 60}, {0, 0}, {0, 0}};
constexpr float kRoundFacing[6]   = {270, 305, 90, 30, 0, 0};

constexpr uint32_t kTeamColours[4] = {0xFFFFFECF, 0xFFFFA500, 0xFF4FE400, 0xFF53C8FF};

struct CodeRange {
    int32_t first = 0, last = 0;
};
// Both ends of a range are included, so {25247, 25250} covers four codes. The scan is linear, so
// the order of the rows does not matter.
constexpr CodeRange kHiddenWings[] = {
    {17379, 17380}, {17537, 17538}, {17697, 17698}, {21141, 21142}, {21743, 21744},
    {22434, 22435}, {22964, 22965}, {23268, 23269}, {23314, 23315}, {23877, 23878},
    {23982, 23983}, {25247, 25250}, {25347, 25348}, {26207, 26208}, {26393, 26394},
    {26843, 26844}, {27030, 27031}, {27683, 27684}, {27737, 27738}, {27910, 27911},
    {28196, 28199}, {28349, 28358}, {28463, 28466}, {28473, 28480}, {28932, 28949},
    {29156, 29157}, {29630, 29633}, {29973, 29974}, {910100, 910101}};
// The same range is also listed in kHiddenWings. PlayHidesWings has to test this exception first,
// or the rounds would hide these wings too.
constexpr CodeRange kRoundWings = {26393, 26394};

struct TrailRow {
    int32_t   code = 0;
    PlayTrail trail;
};
// Two codes share locus_z.png and differ in kind, so eight rows need seven pictures. A row with a
// new picture needs an entry in PLAY_TRAIL_PICTURES as well, or LoadTrailPictures will not load
// it.
constexpr TrailRow kTrails[] = {
    {ITEM_CODE_EMPTY, {"locus\\locus.png", 0}}, {100922, {"locus\\locus1.png", 0}},
    {100924, {"locus\\locus2.png", 0}},         {100926, {"locus\\locus3.png", 0}},
    {100954, {"locus\\locus_h.png", 1}},        {100955, {"locus\\locus_b.png", 2}},
    {100953, {"locus\\locus_z.png", 3}},        {101224, {"locus\\locus_z.png", 4}}};

// Weapon kinds 101032 to 101034 map in order to entries 0 to 2 of the two tables below, so the
// tables must stay the same length and order.
constexpr int32_t kFirstWeapon     = 101032;
constexpr int32_t kMaleWeapons[3]   = {16147, 16148, 16149};
constexpr int32_t kFemaleWeapons[3] = {16144, 16145, 16146};
constexpr int32_t kHandCodes[2]     = {16569, 16570};

constexpr uint8_t kCeremony[30] = {20, 18, 19, 27, 28, 0,  17, 17, 0,  17, 3,  17, 17, 3,  17,
                                   64, 74, 74, 64, 74, 65, 75, 75, 65, 75, 3,  83, 83, 3,  83};

struct YawXZ {
    XZ    p;
    float yaw = 0.0f;
};
// Row n fills n + 1 places, from one in row 0 to six in row 5. The unfilled places are zero.
constexpr YawXZ kArrangements[6][6] = {
    {{{0, 60}, 0}},
    {{{-55, 55}, 335}, {{55, 55}, 25}},
    {{{-80, 25}, 315}, {{0, 60}, 0}, {{85, 25}, 45}},
    {{{-90, -15}, 310}, {{-40, 40}, 325}, {{40, 40}, 35}, {{90, -15}, 50}},
    {{{-75, -15}, 315}, {{-45, 30}, 325}, {{0, 60}, 0}, {{45, 30}, 35}, {{75, -15}, 45}},
    {{{8, 123}, 0}, {{-17, 70}, 0}, {{26, 29}, 0}, {{105, 123}, 0}, {{135, 80}, 0},
     {{105, 30}, 0}}};

// Row c: the single walker, then multi-walker places 0..5.
constexpr YawXZ kWalkers[11][7] = {
    {{{0, 15}, 180}, {{0, 30}, 180}, {{-15, 35}, 210}, {{15, 35}, 150}, {{-30, 45}, 250},
     {{30, 45}, 110}},
    {{{-38, 17}, 150}, {{-75, 20}, 220}, {{-50, 20}, 180}, {{-15, 50}, 155}, {{-30, 30}, 135}},
    {{{38, 17}, 205}, {{50, 20}, 180}, {{75, 20}, 170}, {{15, 50}, 205}, {{30, 30}, 225}},
    {{{-55, -5}, 135}, {{-55, 0}, 225}, {{-75, -10}, 245}, {{-45, 20}, 195}},
    {{{0, 20}, 180}, {{0, 25}, 180}, {{-20, 30}, 200}, {{20, 30}, 145}},
    {{{60, -5}, 225}, {{60, 0}, 135}, {{45, 15}, 105}, {{80, -15}, 160}},
    {{{-65, -40}, 130}, {{-55, -20}, 210}, {{-85, -50}, 240}},
    {{{-18, 10}, 145}, {{-5, 30}, 200}, {{-35, 5}, 240}},
    {{{25, 10}, 215}, {{45, 5}, 120}, {{10, 30}, 180}},
    {{{62, -31}, 230}, {{80, -48}, 100}, {{55, -20}, 165}},
    {{{0, 20}, 180}, {{0, 30}, 180}, {{30, 8}, 145}, {{-30, 8}, 215}, {{-55, -35}, 225},
     {{55, -35}, 135}}};

// The first index is the number of pairs less one, the second the pair, the third the partner.
// Rows for fewer pairs leave the rest at zero, which PlayPairPositions keeps out of reach.
constexpr XZ kPairs[3][3][2] = {
    {{{-18, -50}, {22, -50}}},
    {{{-73, -38}, {-33, -38}}, {{37, -38}, {77, -38}}},
    {{{-18, -62}, {22, -62}}, {{-90, -38}, {-50, -38}}, {{55, -38}, {95, -38}}}};

}  // namespace

const std::array<const char*, 7> PLAY_TRAIL_PICTURES = {
    "locus\\locus.png",   "locus\\locus1.png", "locus\\locus2.png", "locus\\locus3.png",
    "locus\\locus_h.png", "locus\\locus_b.png", "locus\\locus_z.png"};

// Formation 1 with three dancers and place 2 reads kSolo[1][2][2], {35, 15}, and gives {35, 0,
// 15}. A place below 6 but not below the count gives the origin rather than nothing, so callers
// must keep place under count.
std::optional<Vec3> PlaySoloPlace(uint32_t formation, uint32_t count, uint32_t place) {
    if (formation >= PLAY_SOLO_FORMATIONS || count < 1 || count > 6 || place >= 6) {
        return std::nullopt;
    }
    return At(kSolo[formation][count - 1][place]);
}

uint32_t PlayZoneCount(uint8_t arrangement) {
    return arrangement >= 1 && arrangement <= 3 ? kZones[arrangement - 1].zones : 0;
}

// Arrangement 2, zone 1, row 2 reads {90, 50} and gives {90, 0, 50}. Zone 2 of the same
// arrangement gives nothing, since it has two zones.
std::optional<Vec3> PlayZonePlace(uint8_t arrangement, uint32_t zone, uint32_t row) {
    if (arrangement < 1 || arrangement > 3) {
        return std::nullopt;
    }
    const Zones& z = kZones[arrangement - 1];
    if (zone >= z.zones || row >= z.rows) {
        return std::nullopt;
    }
    return At(z.place[zone][row]);
}

std::optional<Vec3> PlayHuntStand(uint32_t slot) {
    return slot < std::size(kHunt) ? std::optional<Vec3>(At(kHunt[slot])) : std::nullopt;
}

// Indexed by seat and not by slot, so an empty seat leaves a gap on the stage instead of moving
// the others up.
std::optional<Vec3> PlayRoundStand(uint32_t players, uint32_t seat) {
    if (seat >= PLAY_SEATS) {
        return std::nullopt;
    }
    return At(players == 6 ? kRoundSix[seat] : kRound[seat]);
}

std::optional<float> PlayRoundFacing(uint32_t players, uint32_t seat) {
    if (seat >= PLAY_SEATS) {
        return std::nullopt;
    }
    return players == 6 ? kRoundSixFacing[seat] : kRoundFacing[seat];
}

// A team past the table takes the colour of team 0.
uint32_t PlayTeamColour(uint8_t team) {
    return kTeamColours[team < std::size(kTeamColours) ? team : 0];
}

// With code 26393 the exception answers false in a round, while outside a round the list answers
// true. Both ends of each range count as inside.
bool PlayHidesWings(int32_t code, bool round) {
    if (round && code >= kRoundWings.first && code <= kRoundWings.last) {
        return false;
    }
    return std::any_of(std::begin(kHiddenWings), std::end(kHiddenWings),
                       [code](const CodeRange& r) { return code >= r.first && code <= r.last; });
}

// Nothing for an unknown code means "leave the trail as it is"; an empty trail slot has a row of
// its own and gets the plain picture.
std::optional<PlayTrail> PlayTrailOf(int32_t code) {
    for (const TrailRow& row : kTrails) {
        if (row.code == code) {
            return row.trail;
        }
    }
    return std::nullopt;
}

// The subtraction is done in 64 bits so that a large negative kind cannot overflow. Kind 101033
// gives index 1: 16148 for a male hunter, 16145 for a female one. Zero means the kind is no
// hunting weapon, and callers test for it.
int32_t PlayHunterWeapon(int32_t weaponKind, bool male) {
    const int64_t i = static_cast<int64_t>(weaponKind) - kFirstWeapon;
    if (i < 0 || i >= 3) {
        return 0;
    }
    return male ? kMaleWeapons[i] : kFemaleWeapons[i];
}

// The equipped ball wins over the chosen one. PlayHunterWeapon serves just as a test of the kind
// here; passing male makes no difference, since both tables cover the same three kinds with codes
// other than zero.
int32_t PlayHuntWeaponKind(int32_t equippedBall, int32_t chosenBall) {
    if (PlayHunterWeapon(equippedBall, true) != 0) {
        return equippedBall;
    }
    if (chosenBall >= 0 && chosenBall < CMonsterHuntMgr::CATCH_BALLS) {
        return CMonsterHuntMgr::CATCH_BALL_CODES[chosenBall];
    }
    return 0;
}

// Replaces hidden items by the player's base parts, in place. The upper arm item goes whatever its
// code, while hand and wings go only when their codes are listed. Running it twice on a record
// gives the same result as once, as long as baseParts does not change in between.
void PlayRewriteWorn(CPlayerInfo& player, bool round) {
    int32_t& hand = player.worn[WORN_HAND_PROP];
    if (std::find(std::begin(kHandCodes), std::end(kHandCodes), hand) != std::end(kHandCodes)) {
        hand = player.baseParts[WORN_HAND_PROP];
    }
    int32_t& upper = player.worn[WORN_UPPER_ARM];
    if (upper != 0) {
        upper = player.baseParts[WORN_UPPER_ARM];
    }
    int32_t& wings = player.worn[WORN_WINGS];
    if (PlayHidesWings(wings, round)) {
        wings = player.baseParts[WORN_WINGS];
    }
}

// A baby outranks a pet, except in the hunt, where the baby is left out. With both in a hunt the
// answer is Pet; with a baby alone it is None.
PlayCompanion PlayCompanionOf(bool hasPet, bool hasBaby, bool hunt) {
    if (hasBaby && !hunt) {
        return PlayCompanion::Baby;
    }
    return hasPet ? PlayCompanion::Pet : PlayCompanion::None;
}

// Works in two passes because the solo and round tables depend on the number of dancers, which is
// known only after every seat has been seen. Seats 0, 2 and 5 seated become slots 0, 1 and 2, with
// three dancers. A seat that is not seated keeps PLAY_NO_SLOT and gets no place.
PlaySeatPlan PlanSeatDancers(const PlaySeatPlanInput& in) {
    PlaySeatPlan plan;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (in.seated[seat]) {
            plan.seats[seat].slot = static_cast<uint8_t>(plan.dancers++);
        }
    }
    const uint32_t count = plan.dancers;

    // The solo formation: the master at place 0 and the others on from 1 in seat order; with the
    // master not dancing, everyone takes the places from 0 in seat order, so no dancer asks for a
    // seventh place.
    const bool masterDances = in.masterSeat < PLAY_SEATS && in.seated[in.masterSeat];
    uint32_t   formation    = in.formation;
    if (formation >= PLAY_SOLO_FORMATIONS) {
        MRV_LOG_WARNING("the room's formation %u is past the %u formations: formation 0",
                        formation, PLAY_SOLO_FORMATIONS);
        formation = 0;
    }
    uint32_t nextPlace = masterDances ? 1 : 0;

    // Team zones: each zone's owner team (0 none) and how many of each team stand already.
    std::array<uint8_t, 3>  owner{};
    // Indexed by the team number itself; entry 0 stays unused, as dancers without a team are
    // skipped before it is read.
    std::array<uint32_t, 4> placed{};
    const uint32_t          zones = PlayZoneCount(in.arrangement);

    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        PlaySeatPlace& p = plan.seats[seat];
        if (p.slot == PLAY_NO_SLOT) {
            continue;
        }
        switch (in.stage) {
        case PlayStage::Hunt:
            p.position = PlayHuntStand(p.slot).value_or(Vec3{});
            // The lift belongs to the hunt; the other stages do not read the flying flag for the
            // position.
            if (in.flying[seat]) {
                p.position.y = 15.0f;
            }
            p.facing = p.slot % 2 == 0 ? 270.0f : 90.0f;
            break;
        case PlayStage::Round:
            p.position = PlayRoundStand(count, seat).value_or(Vec3{});
            p.facing   = PlayRoundFacing(count, seat);
            break;
        case PlayStage::Solo: {
            // With seats 0, 1 and 3 seated and the master on seat 1, seat 1 takes place 0, seat 0
            // place 1 and seat 3 place 2. The counter must not advance for the master, or one
            // place would stay empty and the last dancer would ask for a place past the count.
            const uint32_t place = masterDances && seat == in.masterSeat ? 0 : nextPlace++;
            p.position           = PlaySoloPlace(formation, count, place).value_or(Vec3{});
            break;
        }
        case PlayStage::Teams: {
            const uint8_t team = in.teams[seat];
            if (team < 1 || team > 3) {
                break;  // no team, no zone
            }
            // A dancer takes the first zone that is free or already held by the same team, so
            // teams claim zones in the order their first dancers sit. With teams 3, 1, 3 on seats
            // 0 to 2, team 3 gets zone 0, team 1 zone 1, and seat 2 joins zone 0 in row 1. A team
            // that finds no zone keeps the default position and no zone number.
            for (uint32_t zone = 0; zone < zones; ++zone) {
                if (owner[zone] != 0 && owner[zone] != team) {
                    continue;
                }
                owner[zone] = team;
                // A third dancer in a zone of two rows stays at the origin.
                p.position = PlayZonePlace(in.arrangement, zone, placed[team]).value_or(Vec3{});
                p.zone     = static_cast<uint8_t>(zone);
                break;
            }
            // Raised only after placed[team] has served as the row above, so the first dancer of a
            // team gets row 0. That dancer also becomes the leader; leaderSeats starts at team 1,
            // hence the index less one.
            if (placed[team]++ == 0) {
                plan.leaderSeats[team - 1] = seat;
            }
            break;
        }
        }
    }
    return plan;
}

// --- the gift reveals ----------------------------------------------------------------------

std::optional<uint8_t> PlayCeremonyMotion(uint32_t entry) {
    return entry < std::size(kCeremony) ? std::optional<uint8_t>(kCeremony[entry]) : std::nullopt;
}

std::optional<PlayYawPlace> PlayArrangementPlace(uint32_t arrangement, uint32_t place) {
    // Only the size of the table is checked. A place below 6 that its row does not fill, such as
    // place 3 of arrangement 1, gives the origin with yaw 0.
    if (arrangement >= std::size(kArrangements) || place >= 6) {
        return std::nullopt;
    }
    const YawXZ& a = kArrangements[arrangement][place];
    return PlayYawPlace{At(a.p), a.yaw};
}

std::optional<PlayYawPlace> PlayWalkerSingle(uint32_t c) {
    if (c >= std::size(kWalkers)) {
        return std::nullopt;
    }
    // Column 0 is for a walker who comes alone; PlayWalkerPlace skips it by adding one to its
    // place.
    return PlayYawPlace{At(kWalkers[c][0].p), kWalkers[c][0].yaw};
}

std::optional<PlayYawPlace> PlayWalkerPlace(uint32_t c, uint32_t place) {
    if (c >= std::size(kWalkers) || place >= 6) {
        return std::nullopt;
    }
    // Place 0 is column 1. Rows differ in length, and a place a row does not fill gives the origin
    // with yaw 0 instead of nothing.
    const YawXZ& w = kWalkers[c][place + 1];
    return PlayYawPlace{At(w.p), w.yaw};
}

// The last check is against the number of pairs asked for, so with two pairs k may be 0 or 1,
// although the table has room for a third.
std::optional<std::array<Vec3, 2>> PlayPairPositions(uint32_t pairs, uint32_t k) {
    if (pairs < 1 || pairs > 3 || k >= pairs) {
        return std::nullopt;
    }
    const XZ(&p)[2] = kPairs[pairs - 1][k];
    return std::array<Vec3, 2>{At(p[0]), At(p[1])};
}

void CPlayRevealWalks::Reset() {
    m_walkers.fill(0);
    m_firstWalker.fill(0);
    m_target.fill(-1);
    m_place.fill(0);
}

void CPlayRevealWalks::PutBack(uint8_t slot) {
    if (slot < PLAY_SEATS) {
        m_walkers[slot]     = 0;
        m_firstWalker[slot] = 0;
    }
}

// Returns the moves one arrival causes. The first walker gets the single spot; when a second
// comes, the first is moved to multi-walker place 0 and the newcomer takes place 1; a third takes
// place 2 and moves nobody else. The list therefore holds at most two moves, and is empty when
// either slot is out of range.
std::vector<CPlayRevealWalks::Move> CPlayRevealWalks::Walk(uint8_t walker, uint8_t receiver,
                                                           bool male, uint8_t malePair,
                                                           uint8_t femalePair) {
    std::vector<Move> moves;
    if (walker >= PLAY_SEATS || receiver >= PLAY_SEATS) {
        return moves;
    }
    const uint8_t pair = male ? malePair : femalePair;
    uint32_t      c    = pair;
    // Pairs 1, 3 and 6 are the first rows of groups in kWalkers, and the receiver's place picks
    // the row within the group: pair 3 with place 2 gives row 5. Other pair values are used as the
    // row directly.
    if (pair == 1 || pair == 3 || pair == 6) {
        c += m_place[receiver];
    }
    const uint8_t place   = m_place[receiver];
    const int32_t walkers = m_walkers[receiver];
    if (walkers == 0) {
        if (const auto spot = PlayWalkerSingle(c)) {
            moves.push_back({walker, *spot});
        }
        m_firstWalker[place] = walker;
    } else {
        if (walkers == 1) {
            const auto first = PlayWalkerPlace(c, 0);
            const int32_t firstSlot = m_firstWalker[place];
            // The range test comes before the cast to uint8_t, which would turn a negative slot
            // into a large one.
            if (first && firstSlot >= 0 && firstSlot < static_cast<int32_t>(PLAY_SEATS)) {
                moves.push_back({static_cast<uint8_t>(firstSlot), *first});
            }
        }
        if (const auto spot = PlayWalkerPlace(c, static_cast<uint32_t>(walkers))) {
            moves.push_back({walker, *spot});
        }
    }
    // Counted even when the table had no spot, so the next walker asks for the following place and
    // does not repeat this one.
    ++m_walkers[receiver];
    m_target[walker] = receiver;
    return moves;
}

// Finds slots that walked to each other and returns them flat, two entries a pair, with i's own
// gender deciding who comes first: i if male, otherwise j. The call uses up what it finds, so a
// second call does not report the same pairs again.
std::vector<uint8_t> CPlayRevealWalks::Pairs(const std::array<bool, PLAY_SEATS>& present,
                                             const std::array<bool, PLAY_SEATS>& male) {
    // Slot 0 is a target like any other: -1 alone means none.
    std::vector<uint8_t> pairs;
    for (uint8_t i = 0; i < PLAY_SEATS; ++i) {
        const int32_t j = m_target[i];
        if (j < 0 || j >= static_cast<int32_t>(PLAY_SEATS) || m_target[j] != i || !present[i]) {
            continue;
        }
        if (male[i]) {
            pairs.push_back(i);
            pairs.push_back(static_cast<uint8_t>(j));
        } else {
            pairs.push_back(static_cast<uint8_t>(j));
            pairs.push_back(i);
        }
        // Clearing one side is enough to report a pair once. If slots 1 and 4 chose each other,
        // the pair is found at i = 1; at i = 4 the target of slot 1 is already -1 and the test
        // fails.
        m_target[i] = -1;
    }
    return pairs;
}

// --- the main step's common work -----------------------------------------------------------

bool PlayMonsterWeak(int32_t life, int32_t lifeMax) {
    // The product is taken in 64 bits so a large lifeMax cannot overflow, and the division drops
    // the fraction. With lifeMax 99 the limit is 2970 / 100 = 29, so life 29 is weak and 30 is
    // not.
    return static_cast<int64_t>(life) <= static_cast<int64_t>(lifeMax) * 30 / 100;
}

// Counts down from the highest index to 0, so the last PLAY_SEATS entries hold the dancers' slots.
// That is the part PlaySortTagOrder sorts.
PlayTagOrder PlayTagOrderAtStart() {
    PlayTagOrder order{};
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int32_t>(order.size() - 1 - i);
    }
    return order;
}

// Sorts the last PLAY_SEATS entries in place and leaves those before them alone. Slots without a
// depth come first, then the others from the greatest depth to the smallest: with slot 0 at 5,
// slot 1 at 9 and slot 2 without a depth, the three end as 2, 1, 0.
void PlaySortTagOrder(PlayTagOrder& order,
                      const std::array<std::optional<float>, PLAY_SEATS>& depthBySlot) {
    constexpr size_t kFirst = std::tuple_size_v<PlayTagOrder> - PLAY_SEATS;
    const auto depth = [&](int32_t slot) -> std::optional<float> {
        return slot >= 0 && static_cast<size_t>(slot) < PLAY_SEATS ? depthBySlot[slot]
                                                                    : std::nullopt;
    };
    const auto before = [&](int32_t a, int32_t b) {
        const auto da = depth(a), db = depth(b);
        // Strictly greater, so equal depths do not change places. The insertion sort is thus
        // stable, and two dancers at one depth keep their order from call to call.
        return db && (!da || *da > *db);
    };
    for (size_t i = kFirst + 1; i < order.size(); ++i) {
        const int32_t key = order[i];
        size_t        at  = i;
        while (at > kFirst && before(key, order[at - 1])) {
            order[at] = order[at - 1];
            --at;
        }
        order[at] = key;
    }
}

std::optional<int32_t> PlayAmbientEffect(uint16_t scene, uint8_t phase) {
    if (phase <= PLAY_PHASE_WAIT_START) {
        return std::nullopt;
    }
    switch (scene) {
    case 4: return 30;
    case 14: return 31;
    case 15: return 33;
    case 12:
    case 13: return 52;
    default: return std::nullopt;
    }
}

// Kinds 0, 5, 6, 8, 9 and 11 are ordinary through the default case; anything above 11 has no
// routine. A new kind past 11 needs a case here or a higher limit.
PlayRoutine PlayRoutineOf(uint8_t gameKind) {
    switch (gameKind) {
    case 1:
    case 7: return PlayRoutine::Round;
    case 2: return PlayRoutine::Lover;
    case 3:
    case 4:
    case 10: return PlayRoutine::None;
    default: return gameKind > 11 ? PlayRoutine::None : PlayRoutine::Ordinary;
    }
}

// --- the play state's dancers ----------------------------------------------------------------

#include <cstring>
#include <ctime>
#include <iterator>

#include "2DControl/CtlAvatarMarks.h"
#include "2DControl/CtlAvtShow.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/Dancer.h"
#include "avatar/MotionLib.h"
#include "dialog/IUIHost.h"
#include "gamedata/room/ReplayRecorder.h"
#include "gamedata/room/RoomData.h"
#include "note/NewNote.h"
#include "note/NoteBoard.h"
#include "platform/MtRandom.h"
#include "state/gameplay/PlayTargetView.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay/StateGameplay_Screen.h"
#include "system/BillboardSet.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

constexpr Vec3    kMonsterStand{30.0f, 0.0f, 100.0f};
constexpr float   kHunterViewScale  = 3.8f;
constexpr int32_t kHunterHitMotions = 84;  // a hunter's throw at the monster

}  // namespace

// A model without a hierarchy or a motion player counts as stopped, so code waiting for a motion
// to end is not held up. The model itself must not be null.
bool PlayMotionStopped(CAvatarModel* model) {
    auto* const                hierarchy = model->GetHierarchy();
    const CMotionPlayer* const player =
        hierarchy != nullptr ? hierarchy->GetMotionPlayer() : nullptr;
    return player == nullptr || !player->IsPlaying();
}

namespace {

// The seat number is appended to the name, so "playeravt" and seat 2 look up "playeravt2". The
// result is null without a screen, past the last seat, or when the control has another type.
Ctl2D::CCtlAvtShow* SeatView(CPlayScreen* screen, const char* name, uint8_t seat) {
    return screen != nullptr && seat < PLAY_SEATS
               ? dynamic_cast<Ctl2D::CCtlAvtShow*>(screen->Control(name + std::to_string(seat)))
               : nullptr;
}

// The idle of a dancer waiting for the song: flying, carried or standing.
void PlayStandingIdle(CAvatarModel* model, const PlaySeatLook& look, bool male) {
    if (model == nullptr || g_pMotionLib == nullptr) {
        return;
    }
    // Flying is tested first, so a dancer who both flies and is carried takes the flying idle.
    const int32_t category = look.flying ? 45 : look.carrier ? 48 : 21;
    if (CMotionResource* const motion = g_pMotionLib->GetRandomMotion(category, male)) {
        model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
    }
}

// Life, meter, team and name are set even without a player; the companion fields then keep their
// initial values. BuildSeatDancers uses that by passing null for a replay dancer. In the rounds
// the baby's kind is left out as well.
void DressDancer(CDancer& dancer, const CPlayerInfo* player, const std::string& name,
                 uint8_t team, bool round) {
    dancer.lifeMax  = PLAY_LIFE_MAX;
    dancer.life     = PLAY_LIFE_MAX;
    dancer.meterMax = PLAY_METER_MAX;
    dancer.team     = team;
    std::strncpy(dancer.playerName, name.c_str(), sizeof(dancer.playerName) - 1);
    if (player == nullptr) {
        return;
    }
    if (const CAvatarInfo* const pet = player->GetCarriedPet()) {
        dancer.companionKind  = pet->kind;
        dancer.companionLevel = pet->stage;
    }
    if (const CAvatarLook* const baby = player->GetBaby(); baby != nullptr && !round) {
        dancer.babyKind = baby->kind;
    }
}

}  // namespace

// The trail pictures belong to the 3DEft pack, which is current just for this call. A code without
// a row changes neither the trail nor the pack.
void PlaySetHandTrail(CDancer& dancer, int32_t trailCode) {
    if (const auto trail = PlayTrailOf(trailCode)) {
        SetCurrentPack("Datas\\3DEft.bin");
        dancer.SetHandTrail(trail->picture, trail->kind);
        ResetCurrentPack();
    }
}

// Milestones 0 to 3 are the misses and 4 to 8 the combos. Null past the end is what makes
// PlayLoadHeadPicture refuse an unknown milestone.
const char* PlayMilestonePicture(uint32_t milestone) {
    static constexpr const char* kPictures[9] = {
        "PlayingExp\\Miss10.an",   "PlayingExp\\Miss20.an",   "PlayingExp\\Miss50.an",
        "PlayingExp\\Miss100.an",  "PlayingExp\\Combo50.an",  "PlayingExp\\Combo150.an",
        "PlayingExp\\Combo350.an", "PlayingExp\\Combo550.an", "PlayingExp\\Combo800.an"};
    return milestone < std::size(kPictures) ? kPictures[milestone] : nullptr;
}

// Loops the frames for 3000 ms and then lets the current run finish, so a picture is not cut off
// halfway. With four frames, index 3 at 2900 ms goes back to 0, index 1 at 3500 ms goes on to 2,
// and index 3 at 3000 ms ends. The test for zero frames must come first, as the modulo would
// divide by zero.
std::optional<uint32_t> PlayHeadFrameStep(uint32_t index, size_t frames, uint32_t shownMs) {
    if (frames == 0 || (shownMs >= 3000 && index + 1 >= frames)) {
        return std::nullopt;
    }
    return uint32_t((index + 1) % frames);
}

// All the checks come before the clear, so a refused call leaves a running picture as it was. An
// accepted one replaces it and starts again at frame 0.
bool PlayLoadHeadPicture(PlayHeadFrames& frames, PlayHeadIndex& index, uint8_t slot,
                         uint32_t milestone) {
    const char* const picture = PlayMilestonePicture(milestone);
    if (slot >= PLAY_SEATS || picture == nullptr || g_pUIPicMgr == nullptr) {
        return false;
    }
    frames[slot].clear();
    g_pUIPicMgr->GetAnim(picture, &frames[slot]);
    index[slot] = 0;
    return true;
}

// Moves each shown head picture on by one frame. An empty frame list marks a slot with nothing to
// show. Null entries in leftAlone match nobody, because a null dancer has been skipped before the
// comparison.
void PlayStepHeadPictures(const CPlaySession& session, PlayHeadFrames& frames, PlayHeadIndex& index,
                          uint32_t shownMs, const TexFrame& blank,
                          std::array<const CDancer*, 2> leftAlone) {
    for (uint32_t slot = 0; slot < session.dancerCount && slot < PLAY_SEATS; ++slot) {
        CDancer* const dancer = session.slots[slot].get();
        if (dancer == nullptr || dancer->headBillboard == nullptr || frames[slot].empty() ||
            dancer == leftAlone[0] || dancer == leftAlone[1]) {
            continue;
        }
        const std::optional<uint32_t> next =
            PlayHeadFrameStep(index[slot], frames[slot].size(), shownMs);
        if (!next) {
            // The blank picture has to be set before the frames go, since later steps skip the
            // slot and would leave the last frame standing.
            dancer->headBillboard->SetTexFrame(blank);
            frames[slot].clear();
            continue;
        }
        index[slot] = *next;
        dancer->headBillboard->SetTexFrame(frames[slot][*next]);
    }
}

// Uses the caller's frame list to load the blank picture and leaves those frames in it, so a
// caller who treats an empty list as "nothing to show" must clear it afterwards.
TexFrame PlayAddHeadBillboard(CDancer& dancer, std::vector<TexFrame>& frames, float z) {
    CAvatarModel* const model = dancer.GetModel();
    if (model == nullptr || g_pUIPicMgr == nullptr) {
        return {};
    }
    frames.clear();
    const TexFrame blank = g_pUIPicMgr->GetAnim("Expressions\\empty.an", &frames);
    auto           set   = std::unique_ptr<CBillboardSet>(CBillboardSet::New());
    if (set == nullptr || set->CreateBillboard({}, {16, 16}) == nullptr) {
        return blank;  // the pool is spent (logged); the dancer goes without
    }
    set->m_render.m_bucket    = 2;
    set->m_render.m_srcBlend  = BlendFactor::SrcAlpha;
    set->m_render.m_destBlend = BlendFactor::InvSrcAlpha;
    set->SetTexFrame(blank);
    set->SetPosition({15, 60, z});
    // A borrowed pointer, good for as long as the model lives. When no billboard could be made the
    // field is not set here, and the unique_ptr frees the set.
    dancer.headBillboard = set.get();
    model->AddChild(set.release());  // the model frees it with itself
    return blank;
}

// Models and motions lie in different packs, so the pack is switched between the two steps and
// reset at the end, even when no model came back. A pet of stage 0 gets a random motion for its
// kind and the given action; a higher stage plays a motion chosen by kind and stage and ignores
// `action`.
CAvatarModel* PlayBuildPet(CAvatarInfo& pet, bool scale, int32_t action) {
    SetCurrentPack("Datas\\PetAvatar.bin");
    CAvatarModel* const model = CreatePetModel(pet, scale, 0);
    SetCurrentPack("Datas\\petmotion.bin");
    if (model != nullptr) {
        if (pet.stage != 0) {
            model->PlayPetMotion(0, static_cast<uint32_t>(pet.kind), pet.stage, 1, 1, false);
        } else if (g_pMotionLib != nullptr) {
            if (CMotionResource* const motion =
                    g_pMotionLib->GetRandomKindMotion(action, static_cast<uint32_t>(pet.kind))) {
                model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
            }
        }
    }
    ResetCurrentPack();
    return model;
}

CAvatarModel* PlayBuildBaby(CAvatarLook& baby, int32_t action) {
    SetCurrentPack("Datas\\Baby\\BabyAvatar.bin");
    CAvatarModel* const model = CreateBabyModel(baby);
    SetCurrentPack("Datas\\Baby\\BabyMotion.bin");
    if (model != nullptr && g_pMotionLib != nullptr) {
        if (CMotionResource* const motion = g_pMotionLib->GetRandomBabyMotion(action, baby.kind)) {
            model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
        }
    }
    ResetCurrentPack();
    return model;
}

PlaySeatPlanInput CStateGameplay::SeatPlanInput() const {
    PlaySeatPlanInput in;
    // The order sets the priority: a hunt room counts as a hunt even if its game kind is a round,
    // and a round ignores the team layout. If none applies, the stage keeps its initial value.
    if (m_room.bytes.subKind == 2) {
        in.stage = PlayStage::Hunt;
    } else if (PlayRoundKind(m_sel.gameKind)) {
        in.stage = PlayStage::Round;
    } else if (m_room.teamLayout != 0) {
        in.stage = PlayStage::Teams;
    }
    in.seated      = m_room.seated;
    in.teams       = m_room.teams;
    in.masterSeat  = m_room.masterSeat;
    // Show time forces formation 1 whatever the room has chosen.
    in.formation   = m_sel.showTime == 1 ? 1 : m_room.formation;
    in.arrangement = m_room.teamLayout;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        in.flying[seat] = m_room.looks[seat].flying;
    }
    return in;
}

void CStateGameplay::CreateSeatDancers() {
    const PlaySeatPlan plan = PlanSeatDancers(SeatPlanInput());
    const bool         hunt = m_room.bytes.subKind == 2;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (plan.seats[seat].slot != PLAY_NO_SLOT) {
            // Solo is passed for every stage handled here, since BuildSeatDancers just asks
            // whether it is a round and reads the hunt from the room itself. The real stage has
            // already gone into the places of the plan.
            BuildSeatDancers(seat, plan.seats[seat], PlayStage::Solo);
        }
    }
    if (m_room.teamLayout != 0 && !hunt) {
        for (size_t team = 0; team < plan.leaderSeats.size(); ++team) {
            // 255 marks a team without a dancer; the session's leader for that team is left as it
            // was.
            if (plan.leaderSeats[team] != 255) {
                m_session->leaders.seats[team] = plan.leaderSeats[team];
            }
        }
    }
    // Read after the loop, because every dancer has to be seated for the count to be complete.
    m_session->rules.playerCount = m_session->dancerCount;
    if (hunt) {
        CreateMonster();
    }
}

// Prepares a round in a fixed order: game info, stage, trail pictures, recording, then the seats.
// The recording has to start before the seat loop, which already writes to the recorder, and the
// seat positions can be recorded only after the dancers exist.
void CStateGameplay::SetupRoundPlay() {
    PlayGameInfo info;
    info.random      = m_random ? m_random() : GetMtRandom().Next();
    info.scene       = m_room.scene;
    info.players     = m_session->rules.playerCount;
    info.song        = static_cast<uint32_t>(m_room.song);
    info.ownSeat     = m_room.ownSeat;
    info.songSeconds = m_board ? static_cast<uint32_t>(m_board->GetNote()->GetSongTime()) : 0;
    info.difficulty   = m_room.difficulty;
    info.listSelector = m_room.listSelector;
    info.gameKind     = m_room.bytes.gameKind;
    info.teamLayout   = m_room.teamLayout;
    info.roomName     = m_room.roomName;
    info.speedIndex   = m_room.speedIndex;
    const std::time_t now = std::time(nullptr);
    std::tm           local{};
    localtime_r(&now, &local);
    // std::tm counts months from 0 and years from 1900, so the month gets one added and the year
    // is cut to two digits: 124 becomes 24.
    info.date   = {local.tm_mon + 1, local.tm_mday, local.tm_year % 100,
                   local.tm_hour,    local.tm_min,  local.tm_sec};
    m_gameInfo  = PlayRoundGameInfo(info);

    if (!m_stage) {
        m_stage = std::make_unique<CStageScene>(m_room.scene);
    }
    LoadTrailPictures();
    StartRoundRecording();

    PlaySeatPlanInput in = SeatPlanInput();
    // Set by hand because SeatPlanInput would prefer the hunt in a room of subKind 2.
    in.stage             = PlayStage::Round;
    const PlaySeatPlan plan = PlanSeatDancers(in);
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (plan.seats[seat].slot != PLAY_NO_SLOT) {
            // The player goes to the recorder before BuildSeatDancers, which rewrites the worn
            // items in that very record. A seat without a record still gets its dancers but is not
            // recorded.
            if (const CPlayerInfo* const player = m_room.players[seat].get()) {
                m_recorder->AddPlayer(*player, seat, player->GetCarriedPet());
            }
            BuildSeatDancers(seat, plan.seats[seat], PlayStage::Round);
        }
    }
    m_session->rules.playerCount = m_session->dancerCount;

    m_recorder->SetGameInfo(m_gameInfo.data(), m_gameInfo.size());
    m_session->replayPlaying = false;
    for (uint8_t seat = 0; seat < PLAY_SEATS; ++seat) {
        if (const CDancer* const replay = m_session->replays[seat].get()) {
            // The position comes from the replay dancer, whose basePosition BuildSeatDancers has
            // set from the plan.
            const Vec3& at = replay->basePosition;
            m_recorder->SetSeatPosition(seat, at.x, at.y, at.z);
        }
    }
}

void CStateGameplay::LoadTrailPictures() {
    // A filled list means the pictures are loaded, so later calls do nothing.
    if (g_pTextureMgr == nullptr || !m_trailPictures.empty()) {
        return;
    }
    SetCurrentPack("Datas\\3DEft.bin");
    for (const char* const picture : PLAY_TRAIL_PICTURES) {
        m_trailPictures.push_back(g_pTextureMgr->Load(picture));
    }
    ResetCurrentPack();
}

// Builds a seat's dancer and replay twin from one player record, each with its own model and
// companion, gives both the same walk flags and place, and moves them into the session. Without a
// record the two are still made, with null models, so the slot stays filled. The worn items must
// be rewritten before any model is created, as the models are built from them.
void CStateGameplay::BuildSeatDancers(uint8_t seat, const PlaySeatPlace& place, PlayStage stage) {
    const bool          round  = stage == PlayStage::Round;
    const bool          hunt   = !round && m_room.bytes.subKind == 2;
    // The couples dress as the rounds do: wings kept, item effects on both figures.
    const bool          lover   = !round && m_sel.gameKind == 2;
    const bool          asRound = round || lover;
    CPlayerInfo* const  player = m_room.players[seat].get();
    const PlaySeatLook& look   = m_room.looks[seat];
    const bool          male   = m_room.genders[seat] != 0;

    CAvatarModel* model           = nullptr;
    CAvatarModel* replayModel     = nullptr;
    CAvatarModel* companion       = nullptr;
    CAvatarModel* replayCompanion = nullptr;
    if (player != nullptr) {
        // The record keeps the rewrite too: the screens after the song show what was danced.
        PlayRewriteWorn(*player, asRound);
        if (CPlayerInfo* const record =
                g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr) {
            PlayRewriteWorn(*record, asRound);
        }
        SetCurrentPack("Datas\\Avatar.bin");
        model = CreatePlayerAvatar(*player, true, true, false);
        // The ordinary kinds' replay dancer goes without item effects.
        replayModel = CreatePlayerAvatar(*player, true, asRound, false);
        ResetCurrentPack();
        if (hunt) {
            DressHunterView(seat, *player);
        }
        if (!round && m_sel.gameKind == 5) {
            DressTargetView(seat, *player);
        }
        PlayStandingIdle(model, look, male);

        // Pet or baby is built twice because each of the two dancers is given a companion model of
        // its own.
        switch (PlayCompanionOf(player->GetCarriedPet() != nullptr, player->GetBaby() != nullptr,
                                hunt)) {
            case PlayCompanion::Pet:
                companion = PlayBuildPet(*player->GetCarriedPet(), round || m_sel.gameKind != 6, 3);
                replayCompanion = PlayBuildPet(*player->GetCarriedPet(), true, round ? 3 : 0);
                break;
            case PlayCompanion::Baby:
                companion       = PlayBuildBaby(*player->GetBaby(), 5);
                replayCompanion = PlayBuildBaby(*player->GetBaby(), asRound ? 5 : 1);
                break;
            case PlayCompanion::None:
                break;
        }
    }

    auto dancer = std::make_unique<CDancer>(m_room.genders[seat], model, companion);
    auto replay = std::make_unique<CDancer>(m_room.genders[seat], replayModel, replayCompanion);
    replay->SetStartFlags(1);  // the replay marks
    for (CDancer* const d : {dancer.get(), replay.get()}) {
        // The walk styles: afloat, else carried; the idles and walks follow them.
        d->raisedFlag = look.flying ? 1 : 0;
        // Flying rules out being carried, so a dancer with both looks sets just raisedFlag.
        d->flagB      = !look.flying && look.carrier ? 1 : 0;
        d->flagE      = look.handProp ? 1 : 0;
        // Only the rounds walk their skaters, second styles and runners in their own walk.
        d->flagC = round && look.skating ? 1 : 0;
        d->flagD = round && look.secondStyle ? 1 : 0;
        d->flagG = round && look.running ? 1 : 0;
        // The rounds give the replay dancer no companion fields of its own.
        DressDancer(*d, asRound && d == replay.get() ? nullptr : player, m_room.names[seat],
                    m_room.teams[seat], round);
        if (lover) {
            d->companionLevel = DANCER_NONE;  // of the companion only the pet's kind
            d->babyKind       = 0;
        }
        if (player != nullptr) {
            PlaySetHandTrail(*d, player->trailItemCode);
        }
        d->FindBodyBones();
        d->basePosition = place.position;
        // A zone is planned only on the Teams stage; otherwise teamIndex keeps its initial value.
        if (place.zone) {
            d->teamIndex = *place.zone;
        }
        if (hunt) {
            // Uses the same slot parity as the facing in PlanSeatDancers; change the two together.
            d->SetFacing(place.slot % 2 == 0 ? 3 : 1);
            d->Update();
        }
    }
    // Just the dancing figure is turned; the replay twin keeps its own yaw.
    if (round && place.facing) {
        dancer->yaw = *place.facing;
    }
    AddHeadBillboard(place.slot, *dancer, asRound);
    if (model == nullptr) {
        dancer->PlayIdle();
    }
    if (m_screen) {
        // The tag belongs to a slot, while name, team and own seat are looked up by seat.
        m_screen->ShowNameTag(place.slot, m_room.names[seat], PlayTeamColour(m_room.teams[seat]),
                              seat == m_room.ownSeat);
    }
    // Moving the dancers out leaves both local pointers null, so everything that touches them has
    // to come before this.
    m_session->Seat(seat, std::move(dancer));
    m_session->replays[seat] = std::move(replay);
}

// The picture over a slot dancer's head: blank until an expression is shown on it.
void CStateGameplay::AddHeadBillboard(uint8_t slot, CDancer& dancer, bool round) {
    if (slot >= PLAY_SEATS || dancer.GetModel() == nullptr || g_pUIPicMgr == nullptr) {
        return;
    }
    // The slot's milestone frames serve as the loading buffer for the blank picture, which is why
    // they are cleared right after. Rounds and couples put the picture at z 0, the other kinds at
    // -20.
    m_blankHead = PlayAddHeadBillboard(dancer, m_milestoneFrames[slot], round ? 0.0f : -20.0f);
    m_milestoneFrames[slot].clear();  // blank until a milestone fills it
}

void CStateGameplay::ShowMilestone(uint8_t slot, uint8_t milestone) {
    if (PlayLoadHeadPicture(m_milestoneFrames, m_milestoneIndex, slot, milestone)) {
        // One start time serves every slot, so a new milestone also restarts the 3000 ms of
        // pictures already showing. A refused milestone leaves the time alone.
        m_milestoneStart = Now();
    }
}

void CStateGameplay::StepMilestones() {
    const uint32_t now = Now();
    // The unsigned difference stays right when the clock wraps round to 0. Once there is a result,
    // the pictures stand still.
    if (m_result || now - m_milestoneTick < PLAY_HEAD_TICK_MS) {
        return;
    }
    m_milestoneTick = now;
    // In the rounds the two contestants' heads are left as they are.
    const bool round = m_sel.gameKind == 1 || m_sel.gameKind == 7;
    PlayStepHeadPictures(
        *m_session, m_milestoneFrames, m_milestoneIndex, now - m_milestoneStart, m_blankHead,
        round ? std::array<const CDancer*, 2>{m_session->rounds.left, m_session->rounds.right}
              : std::array<const CDancer*, 2>{});
}

void CStateGameplay::DressHunterView(uint8_t seat, const CPlayerInfo& player) {
    Ctl2D::CCtlAvtShow* const view = SeatView(m_screen.get(), "playeravt", seat);
    if (view == nullptr) {
        return;
    }
    // A copy in the hunter's weapon; its pets and baby are its own, so the copy frees only them.
    CPlayerInfo hunter(player);
    // Zero means the kind is no hunting weapon, and the copy then keeps what the player holds.
    if (const int32_t weapon = PlayHunterWeapon(m_room.looks[seat].weaponKind, player.gender != 0)) {
        hunter.worn[WORN_HAND_PROP] = weapon;
    }
    SetCurrentPack("Datas\\Avatar.bin");
    CAvatarModel* const model = CreatePlayerAvatar(hunter, false, false, false);
    ResetCurrentPack();
    view->SetModel(model, 1);
    view->SetModelOffset(0, -40, 60);
    view->rootScale = kHunterViewScale;
    view->SetViewMode(2);
    view->SetMotion(3, 1);
}

void CStateGameplay::DressTargetView(uint8_t seat, const CPlayerInfo& player) {
    DressItemTargetView(SeatView(m_screen.get(), "avttarget", seat), player);
}

// An item landed on a seat; the screen hides the view when the motion has ended.
void CStateGameplay::ShowItemOnTarget(uint8_t seat, uint8_t item) {
    PlayItemOnTargetView(SeatView(m_screen.get(), "avttarget", seat),
                         seat < PLAY_SEATS ? m_room.players[seat].get() : nullptr, item);
}

// A seat hit the monster: its hunter throws, and the monster shows the seat's mark over it
// (the room master's hits show none).
void CStateGameplay::ShowHunterHit(uint8_t seat) {
    if (seat >= PLAY_SEATS) {
        return;
    }
    Ctl2D::CCtlAvtShow* const view  = SeatView(m_screen.get(), "playeravt", seat);
    CAvatarModel* const       model = view != nullptr ? view->mainModel : nullptr;
    if (model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(
            g_pMotionLib->GetRandomMotion(kHunterHitMotions, m_room.genders[seat] != 0), 0, 1, 0, 0,
            -1, -1);
    }
    if (m_screen) {
        m_screen->ShowSeatHit(seat);
    }
    if (m_monster != nullptr && seat != m_room.masterSeat) {
        // Hidden first, so that a second hit by the same seat shows the mark anew while the
        // earlier one is still up.
        m_monster->HideSeatHuntEffect(seat);
        m_monster->ShowSeatHuntEffect(seat);
    }
}

void CStateGameplay::CreateMonster() {
    if (!m_room.monster) {
        return;
    }
    CAvatarInfo& monster = *m_room.monster;
    // Each call builds a separate model, so the monster and its shadow, given two builds each,
    // share none.
    const auto   build           = [&monster] { return PlayBuildPet(monster, true, 3); };
    m_monster = std::make_unique<CDancer>(0, build(), build());
    m_monster->life    = m_room.monsterLife;
    m_monster->lifeMax = m_room.monsterLife;
    m_session->rules.monsterLife = m_room.monsterLife;
    // Raised but not lowered, so a larger maximum already in the hunt state stays.
    m_session->huntState.lifeMax = std::max(m_session->huntState.lifeMax, m_room.monsterLife);
    m_monster->FindBodyBones();
    m_monster->basePosition = kMonsterStand;
    m_monster->Update();
    m_monster->CreateJudgeMarks(
        Ctl2D::MarkPanelsOn(UI() != nullptr ? UI()->GetLayerRoot(0) : nullptr));
    m_monster->CreateStrikeMark();
    m_monsterShadow = std::make_unique<CDancer>(0, build(), build());
    m_monsterShadow->FindBodyBones();
    m_monsterShadow->basePosition = kMonsterStand;
    m_monsterShadow->Update();
}

namespace {

// A grown pet's own dance by its item code: the first and last code of a run and its file.
struct PetDanceRun {
    int32_t     first, last;
    const char* file;  // null: the code's own "%d_pdance.dps"
};
// The runs do not overlap, so their order does not matter. The last row has its first code above
// its last and matches nothing; it fills the array's thirty-second place.
constexpr std::array<PetDanceRun, 32> kPetDances{{
    {1000122, 1000122, "maonv-1.dps"},       {1000123, 1000123, "girl-1.dps"},
    {1000124, 1000124, "liumangtu-1.dps"},   {1000125, 1000125, "piyoz-1.dps"},
    {1000126, 1000126, "zozudi-1.dps"},      {1000127, 1000127, "yangmeimei-1.dps"},
    {1000128, 1000131, "dongji-1.dps"},      {1000169, 1000169, "dongji-1.dps"},
    {1000132, 1000132, "xueren-1.dps"},      {1000133, 1000133, "zazareradu_1.dps"},
    {1000134, 1000134, "zazareradu_2.dps"},  {1000135, 1000135, "zazareradu_daniel.dps"},
    {1000136, 1000136, "zazareradu_sanrio.dps"}, {1000137, 1000137, "bianfu_1.dps"},
    {1000138, 1000138, "banggirl_1.dps"},    {1000139, 1000139, "tianshixiong_1.dps"},
    {1000140, 1000140, "hudie_1.dps"},       {1000141, 1000141, "huitailang_1.dps"},
    {1000142, 1000142, "xiyangyang_1.dps"},  {1000143, 1000143, "hongtailang_1.dps"},
    {1000144, 1000144, "langyangyang_1.dps"}, {1000145, 1000167, nullptr},
    {1000202, 1000203, nullptr},             {1000206, 1000238, nullptr},
    {1000168, 1000168, "xunlu_1.dps"},       {1000170, 1000170, "tiger_1.dps"},
    {1000171, 1000171, "ftiger_1.dps"},      {1000172, 1000172, "kaola_1.dps"},
    {1000173, 1000173, "xiaoxiong_1.dps"},   {1000200, 1000201, "10984(p).dps"},
    {1000204, 1000205, "10984(p).dps"},      {0, -1, nullptr},
}};
constexpr std::array<const char*, 3> kChosenPetDances{"10955(P).dps", "10978(P).dps",
                                                      "10984(P).dps"};

}  // namespace

// `choice` counts only at stage 0, and the item code only at stages 1 and 2. At stage 1, code
// 1000130 lies in the run 1000128 to 1000131 and gives "dongji-1.dps", while 1000150 lies in a run
// without a file and gives "1000150_pdance.dps". An empty string means there is no dance file for
// that stage, code or choice.
std::string PlayPetDanceFile(uint8_t stage, int32_t itemCode, int32_t choice) {
    switch (stage) {
        case 0:
            return choice >= 0 && choice < int32_t(kChosenPetDances.size())
                       ? kChosenPetDances[size_t(choice)]
                       : "";
        case 1:
            for (const PetDanceRun& run : kPetDances) {
                if (itemCode >= run.first && itemCode <= run.last) {
                    return run.file != nullptr ? run.file
                                               : std::to_string(itemCode) + "_pdance.dps";
                }
            }
            return "";
        case 2:
            return itemCode == 1000123 ? "girl-2.dps" : itemCode == 1000122 ? "maonv-2.dps" : "";
        default:
            return "";
    }
}
