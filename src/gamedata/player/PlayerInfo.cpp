/*
 * Holds the rules of the player record: how points become levels, which slot an item is worn in,
 * what an empty record looks like and who owns the pets and the baby. Plain fields live in the
 * PlayerInfoData base and are copied as a block, while pets and baby are separate heap objects
 * that copies duplicate and moves hand over. m_carriedPet only points at one of the owned pets, so
 * whatever replaces pets must keep it in step. A new outfit is put on by ClearWorn followed by
 * WearItem for each code, and the level fields change only when their Update methods run.
 */
#include "PlayerInfo.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// The experience at which each next main level starts, for levels 1..197.
constexpr int32_t kLevelThresholds[] = {
    200,      600,      1200,     2000,     3000,     4200,     5600,     7200,     9000,
    11000,    19800,    23400,    27300,    31500,    36000,    40800,    45900,    51300,
    57000,    63000,    126300,   138900,   152100,   165900,   180300,   195300,   210900,
    227100,   243900,   261300,   372400,   397200,   422800,   449200,   476400,   504400,
    533200,   562800,   593200,   624400,   656400,   689200,   722800,   757200,   792400,
    828400,   865200,   902800,   941200,   980400,   1020400,  1061200,  1102800,  1145200,
    1188400,  1232400,  1277200,  1322800,  1369200,  1416400,  1464400,  1513200,  1562800,
    1613200,  1664400,  1716400,  1769200,  1822800,  1877200,  1932400,  1988400,  2045200,
    2102800,  2161200,  2220400,  2280400,  2341200,  2402800,  2465200,  2528400,  2592400,
    2657200,  2722800,  2789200,  2856400,  2924400,  2993200,  3062800,  3133200,  3204400,
    3276400,  3349200,  3422800,  3497200,  3572400,  3648400,  3725200,  3801200,  3960400,
    4000000,  4164000,  4332000,  4504000,  4680000,  4860000,  5044000,  5232000,  5424000,
    5620000,  5820000,  6024000,  6232000,  6444000,  6660000,  6880000,  7104000,  7332000,
    7564000,  7800000,  8040000,  8284000,  8532000,  8784000,  9040000,  9300000,  9564000,
    9832000,  10104000, 10380000, 10660000, 10944000, 11232000, 11524000, 11820000, 12120000,
    12424000, 12732000, 13044000, 13360000, 13680000, 14008000, 14344000, 14688000, 15040000,
    15400000, 15768000, 16144000, 16528000, 16920000, 17320000, 17690600, 18110600, 18540600,
    18980600, 19430600, 19890600, 20360600, 20840600, 21330600, 21830600, 22340600, 22860600,
    23390600, 23930600, 24480600, 25040600, 25610600, 26190600, 26780600, 27380600, 27990600,
    28610600, 29240600, 29880600, 30530600, 31190600, 31860600, 32540600, 33230600, 33940600,
    34660600, 35390600, 36130600, 36880600, 37640600, 38410600, 39190600, 39980600, 40780600,
    41590600, 42490600, 43540600, 44890600, 46690600, 49090600, 53890600, 59650600,
};
static_assert(std::size(kLevelThresholds) == 197);
// One more than the number of thresholds, because level 1 needs none: passing the last threshold
// leads to level 198.
constexpr int16_t kTopLevel = 198;

// Fame levels 48..80; 1..47 follow 21 i^2 - 6 i.
constexpr int32_t kLevel80UpperThresholds[] = {
    52704,  59731,  67200,  75123,  83512,  92379,  101736, 111595, 121968, 132867, 144304,
    156291, 168840, 181963, 195672, 209979, 233088, 257335, 282744, 309339, 337144, 366183,
    396480, 428059, 460944, 495159, 530728, 567675, 606024, 645799, 687024, 729723, 729723,
};
// The formula levels and the table rows must join without a gap, so the assertion below ties their
// sum to 80.
constexpr int kLevel80FormulaLevels = 47;
static_assert(kLevel80FormulaLevels + std::size(kLevel80UpperThresholds) == 80);

// The special-item flag groups: inclusive code ranges per flag.
struct CodeRange {
    int32_t first;
    int32_t last;
};
// The flag is an index into the player's specialFlags. A group can mix single codes and longer
// runs, since both are stored as ranges.
struct FlagGroup {
    int                    flag;
    std::vector<CodeRange> ranges;
};

// Stores each code as a range that starts and ends on itself, so InGroup needs only one kind of
// test.
std::vector<CodeRange> Singles(std::initializer_list<int32_t> codes) {
    std::vector<CodeRange> ranges;
    for (const int32_t code : codes) {
        ranges.push_back({code, code});
    }
    return ranges;
}

// Built on the first call and kept for the rest of the program, as WearItem goes through all
// groups for every item put on.
const std::vector<FlagGroup>& SpecialFlagGroups() {
    static const std::vector<FlagGroup> groups = [] {
        std::vector<FlagGroup> built;
        built.push_back(
            {0,
             Singles({8448,  8449,  8483,  8484,  15100, 15120, 15451, 15452, 17285, 17286, 17287,
                      17288, 17365, 17368, 17369, 17370, 17371, 17372, 17373, 17374, 20003, 21023,
                      21024, 21091, 21092, 21723, 21724, 21729, 21730, 22444, 22445, 22906, 22907,
                      23087, 23088, 23099, 23100, 23211, 23212, 23213, 23214, 23316, 23317, 23691,
                      23692, 23834, 23835, 23836, 23837, 23849, 23850, 23920, 23921, 23978, 23979,
                      24028, 24029, 24137, 24138, 24222, 24224, 24422, 24423, 24610, 24611, 24738,
                      24739, 24747, 24748, 24913, 24914, 24915, 24916, 24917, 24918, 25079, 25080,
                      25081, 25082, 25241, 25242, 25345, 25346, 25351, 25352, 25372, 25373, 25534,
                      25535, 25570, 25571, 25904, 25905, 25922, 25923, 25924, 25925, 26181, 26182,
                      26183, 26184, 26185, 26186, 26187, 26188, 26189, 26190, 26191, 26192, 26193,
                      26194, 26195, 26196, 26387, 26388, 26389, 26390, 26391, 26392, 26654, 26655,
                      26656, 26657, 26839, 26840, 26845, 26846, 26847, 26849, 26850, 26851, 27022,
                      27023, 27024, 27025, 27026, 27027, 27028, 27029, 27195, 27196, 27228, 27229,
                      27378, 27379, 27380, 27381, 27382, 27383, 27384, 27385, 27475, 27476, 27621,
                      27622, 27623, 27624, 27685, 27686, 27687, 27688, 27689, 27690, 27691, 27692,
                      27904, 27905, 27906, 27907, 27908, 27909, 28194, 28195, 28200, 28201, 28319,
                      28320, 28321, 28324, 28325, 28326, 28329, 28330, 28331, 28334, 28335, 28336,
                      28337, 28338, 28339, 28340, 28341, 28342, 28343, 28344, 28347, 28348, 28467,
                      28468, 28469, 28470, 28471, 28472, 28924, 28925, 28926, 28927, 28928, 28929,
                      28930, 28931, 29152, 29153, 29154, 29155, 29624, 29625, 29626, 29627, 29628,
                      29629, 29957, 29958, 29959, 29960, 29961, 29962, 29963, 29964})});
        built.push_back({1, Singles({11106, 11107, 26841, 26842})});
        built.push_back({2, Singles({21274, 21275, 21276, 21277})});
        built.push_back({3, Singles({20752, 20754})});
        built.push_back({4, Singles({18058, 18062})});
        built.push_back({5, Singles({11114, 11115, 15279, 15283})});
        built.push_back({7, Singles({16569, 16570})});
        built.push_back({8, Singles({17592, 17594})});
        built.push_back({9, Singles({17379, 17380, 17381, 17537, 17538, 17539, 21743, 21744})});
        built.push_back({10, Singles({17697, 17698, 21141, 21142, 27683, 27684})});
        built.push_back({11, Singles({22434, 22435, 22964, 22965})});
        FlagGroup twelve{12, Singles({23877, 23878, 25348, 26394, 26844, 27031, 27910, 27911, 28198,
                                      28199, 28479, 28480})};
        for (const CodeRange range : {CodeRange{28349, 28354}, CodeRange{28463, 28466},
                                      CodeRange{28932, 28945}, CodeRange{29630, 29633}}) {
            twelve.ranges.push_back(range);
        }
        built.push_back(std::move(twelve));
        FlagGroup thirteen{13, Singles({28473, 28474, 28948, 28949})};
        thirteen.ranges.push_back({28355, 28358});
        built.push_back(std::move(thirteen));
        built.push_back({14, Singles({28196, 28197, 28946, 28947})});
        built.push_back({15, Singles({29156, 29157})});
        built.push_back({16, Singles({29973, 29974})});
        built.push_back({17, Singles({27737, 27738})});
        built.push_back({18, Singles({28345, 28346})});
        built.push_back({19, Singles({28475, 28476})});
        built.push_back({20, Singles({28477, 28478})});
        built.push_back({21, Singles({23982, 23983})});
        built.push_back({22, Singles({26393})});
        built.push_back({23, Singles({25247, 25248})});
        built.push_back({24, Singles({25249, 25250})});
        built.push_back({25, Singles({25347, 26843, 27030})});
        built.push_back({26, Singles({910100, 910101})});
        built.push_back({27, Singles({26207, 26208})});
        built.push_back({28, Singles({23268, 23269})});
        built.push_back({29, Singles({23314, 23315})});
        return built;
    }();
    return groups;
}

// Both ends belong to the range: 28349 and 28354 are in group 12 through its first run.
bool InGroup(const FlagGroup& group, int32_t code) {
    return std::any_of(group.ranges.begin(), group.ranges.end(),
                       [code](const CodeRange r) { return code >= r.first && code <= r.last; });
}

constexpr int     kFlagHandProp    = int(PLAYER_FLAG_HAND_PROP);
constexpr int     kFlagWingsOnHand = 9;
constexpr int     kFlagUntouched   = 6;  // no worn code sets it; a new worn list leaves it
// These two codes are also the members of flag group 7; WearItem looks for them in the hand slot
// when wings are put on.
constexpr int32_t kHandPropA       = 16569;
constexpr int32_t kHandPropB       = 16570;

// The array is taken by reference so its length is deduced. The value must have exactly the
// element type, which is why byte arrays are filled with uint8_t{...} and not a plain number.
template <class T, size_t N>
void Fill(T (&array)[N], T value) {
    std::fill(std::begin(array), std::end(array), value);
}

}  // namespace

// Gives the number of bytes of a text to copy into a field of the given capacity. One byte is kept
// for the terminator, so a field of 9 passes 8 as the limit to GbkCutPos, and text after an
// embedded NUL is ignored.
size_t GbkFieldCut(std::string_view text, size_t capacity) {
    // Without this the capacity - 1 below would wrap round to a huge limit.
    if (capacity == 0) {
        return 0;
    }
    const size_t end = text.find('\0');
    if (end != std::string_view::npos) {
        text = text.substr(0, end);
    }
    return GbkCutPos(text, capacity - 1);
}

// --- levels ------------------------------------------------------------------------------------

uint8_t InputDeviceFromWire(uint8_t device) {
    if (device == INPUT_DEVICE_MAT || device == INPUT_DEVICE_KEYBOARD) {
        return device;
    }
    // The flag is static, so the warning appears once per run, however many records carry an
    // unknown device; each of them is still turned into the keyboard.
    static bool s_logged = false;
    if (!s_logged) {
        s_logged = true;
        MRV_LOG_WARNING(
            "a player record names input device %d, neither the dance mat (0) nor the "
            "keyboard (1); taken as the keyboard",
            device);
    }
    return INPUT_DEVICE_KEYBOARD;
}

// upper_bound finds the first threshold above the experience, so reaching a threshold already
// counts: 199 is level 1 and 200 is level 2. From 59650600 on there is none above and the level is
// 198. The value -1 is passed through as level -1; other negative values give level 1.
int16_t LevelOfExperience(int32_t experience) {
    if (experience == -1) {
        return -1;
    }
    const auto* const at =
        std::upper_bound(std::begin(kLevelThresholds), std::end(kLevelThresholds), experience);
    if (at == std::end(kLevelThresholds)) {
        return kTopLevel;
    }
    return static_cast<int16_t>(at - std::begin(kLevelThresholds) + 1);
}

// The reverse of LevelOfExperience: the least experience a level needs. Level 2 reads index 0,
// which is 200. Levels above 198 are treated as 198 and read the last entry, so the index stays
// inside the table.
int32_t ExperienceOfLevel(int level) {
    if (level <= 1) {
        return 0;
    }
    const int index = std::min(level, static_cast<int>(kTopLevel)) - 2;
    return kLevelThresholds[index];
}

// Returns the first level whose leaving value is still above the points. Level 1 ends at 21 - 6 =
// 15, so 14 points are level 1 and 15 are level 2. The formula part ends at 46107 points, where
// level 48 and the table begin. Negative points give level 1.
int16_t Level80OfPoints(int32_t points) {
    for (int i = 1; i <= kLevel80FormulaLevels; ++i) {
        if (points < 21 * i * i - 6 * i) {
            return static_cast<int16_t>(i);
        }
    }
    // The last two entries are equal, so this loop finds 79 at most, and 729723 points or more
    // reach the return of 80 below.
    for (size_t k = 0; k < std::size(kLevel80UpperThresholds); ++k) {
        if (points < kLevel80UpperThresholds[k]) {
            return static_cast<int16_t>(kLevel80FormulaLevels + 1 + static_cast<int>(k));
        }
    }
    return 80;
}

// Level i ends at 100 * (i * i + i + 1) points: 299 points are level 1, 300 are level 2 and 700
// are level 3. From 990100 on no step is left and the level is 100.
int16_t Level100OfPoints(int32_t points) {
    for (int i = 1; i <= 99; ++i) {
        if (points < 100 * (i * i + i + 1)) {
            return static_cast<int16_t>(i);
        }
    }
    return 100;
}

// Gives the same limits that Level80OfPoints compares with: 15 for level 1, 52704 for level 48.
// Level 80 also returns a number, the repeated last entry, although no level follows it. The two
// functions must change together.
int32_t FameToLeaveLevel80(int level) {
    if (level < 1 || level > 80) {
        return -1;
    }
    if (level <= kLevel80FormulaLevels) {
        return 21 * level * level - 6 * level;
    }
    return kLevel80UpperThresholds[level - kLevel80FormulaLevels - 1];
}

int32_t PointsOfLevel100(int level) {
    if (level < 1 || level > 100) {
        return -1;
    }
    const int before = level - 1;
    // A level starts where the one before it ends, so level 3 gives 100 * (4 + 2 + 1) = 700. Level
    // 1 needs its own case because the formula would give 100 and not 0.
    return level == 1 ? 0 : 100 * (before * before + before + 1);
}

// Only the last two digits of the part kind matter. Numbers with a special place are mapped first
// and the others are returned unchanged, up to 99, so the caller must still compare the result
// with the number of slots, as WearItem does.
int WornSlotOfKind(int32_t partKind) {
    const int k = partKind % 100;
    // The remainder of a negative kind is negative or zero in C++, so this stops a negative slot
    // number.
    if (k < 0) {
        return -1;
    }
    switch (k) {
        case 50:
            return WORN_COAT;
        case 51:
            return WORN_HAIR;
        case 57:
            return WORN_GLASSES;
        case 58:
            return WORN_TAIL;
        default:
            break;
    }
    // Kinds 59 to 66 take slots 12 to 19 in the same order.
    if (k >= 59 && k <= 66) {
        return k - 47;
    }
    return k;
}

// --- pet and baby ------------------------------------------------------------------------------

void CAvatarInfo::Reset() {
    petId = -1;
    Fill(name, '\0');
    spare = 0;
    Fill(expiryText, '\0');
    // Any value but 1 would do for CopyOwned, which takes state 1 as the sign of the current pet
    // when a record is assigned.
    state      = 255;
    kind       = 0;
    level      = 0;
    experience = 0;
    hunger = mood = vigour = 0;
    value5                 = 0;
    expiredFlag            = 0;
    // Zero is not the empty mark for item codes, so the arrays are filled with the empty code
    // explicitly.
    Fill(items, ITEM_CODE_EMPTY);
    Fill(baseItems, ITEM_CODE_EMPTY);
    stage          = 255;
    learnedMotions = 0xFFFFFFFFu;
    extraValue     = 0xFFFFFFFFu;
    value10        = 0;
    value11        = 0;
    value12        = -1;
    isMonster      = 0;
    stateByte      = 0;
    stateValue     = 0;
    displayByte    = 0;
}

void CAvatarLook::Reset() {
    Fill(name, '\0');
    spare  = 0;
    babyId = -1;
    kind   = 0;
    value1 = 0;
    value2 = 0;
    value3 = 0;
    value4 = value5 = 0;
    Fill(value6, uint8_t{0});
    Fill(items, ITEM_CODE_EMPTY);
    Fill(baseItems, ITEM_CODE_EMPTY);
}

// --- the record --------------------------------------------------------------------------------

void CPlayerInfo::Reset() {
    // Zero first: every field without an empty value of its own is zero.
    PlayerInfoData& data = *this;
    // Only the base part is cleared this way, because zeroing the smart pointers of the derived
    // class would leak the pets and the baby. It requires PlayerInfoData to stay made of plain
    // fields; a string or vector added there would be destroyed by it. The fields whose empty
    // value is not zero must all be set after this line.
    std::memset(static_cast<void*>(&data), 0, sizeof(PlayerInfoData));
    statusByteC   = 1;
    statusByteD   = 1;
    inputDevice   = INPUT_DEVICE_KEYBOARD;
    isRemote      = 1;
    Fill(baseParts, ITEM_CODE_EMPTY);
    markA = markB = 255;
    familyRole    = -1;
    familyMark    = 255;
    Fill(worn, ITEM_CODE_EMPTY);
    channelMark = 255;
    // Assigning a fresh UseSlot puts back the defaults of that type over the zeros written above.
    for (UseSlot& slot : useSlots) {
        slot = UseSlot{};
    }
    suitCode = ITEM_CODE_EMPTY;
    roomItemCode = ITEM_CODE_EMPTY;
    for (UseSlot& slot : useSlotsB) {
        slot = UseSlot{};
    }
    Fill(interactionCodes, ITEM_CODE_EMPTY);
    Fill(itemCodesB, ITEM_CODE_EMPTY);
    for (UseSlot& slot : itemPairsC) {
        slot = UseSlot{};
    }
    Fill(itemCodesD, ITEM_CODE_EMPTY);
    Fill(itemCodesE, ITEM_CODE_EMPTY);
    Fill(itemCodesF, ITEM_CODE_EMPTY);
    motionChoice = 255;
    info28       = -1;
    babyId       = -1;
    Fill(flagPairA, uint8_t{1});
    spareMark = 255;
    titleByte = 255;
    Fill(headEffects, -1);
    Fill(extraValues, -1);
    spareMarkB = 255;
    spareCode  = ITEM_CODE_EMPTY;
    Fill(markTablesA, uint8_t{255});
    Fill(markTablesB, uint8_t{255});
    constellationMark = 255;

    locationByte  = 255;
    formByte      = 255;
    idleKind      = 255;
    ceremonyPose  = 255;
    furnitureSeat = 255;
    familyEmblem  = -1;
    Fill(badgeIds, -1);
    discountCardCode = ITEM_CODE_EMPTY;
    huntBall         = ITEM_CODE_EMPTY;
    carriedPetId     = -1;
    summoned         = 255;
    photoStickerCode = ITEM_CODE_EMPTY;
    trailItemCode    = ITEM_CODE_EMPTY;
    Fill(equippedByKind, ITEM_CODE_EMPTY);
    reviveItemCode  = ITEM_CODE_EMPTY;
    specialWearCode = ITEM_CODE_EMPTY;
    sceneItem100977 = ITEM_CODE_EMPTY;
    sceneItem100978 = ITEM_CODE_EMPTY;
    activeCardCode  = ITEM_CODE_EMPTY;
    eventGiftCode   = ITEM_CODE_EMPTY;

    // The pointer refers to one of the pets freed next, so it has to go with them or it would be
    // left dangling.
    m_carriedPet = nullptr;
    for (auto& pet : m_pets) {
        pet.reset();
    }
    m_baby.reset();
}

// The base copies the plain fields and CopyOwned then duplicates the pets and the baby, so the two
// records share no object. The flag true makes the copy follow the source's own carried pet.
CPlayerInfo::CPlayerInfo(const CPlayerInfo& other) : PlayerInfoData(other) {
    CopyOwned(other, true);
}

CPlayerInfo& CPlayerInfo::operator=(const CPlayerInfo& other) {
    // Self-assignment must stop here: CopyOwned would replace a pet by its copy and then read the
    // state of the freed original.
    if (this != &other) {
        static_cast<PlayerInfoData&>(*this) = other;
        CopyOwned(other, false);
    }
    return *this;
}

// The pets keep their heap addresses when their owners move, so the carried pointer can be taken
// over as it is. The source loses its pets, baby and carried pointer but keeps its plain fields,
// which are merely copied.
CPlayerInfo::CPlayerInfo(CPlayerInfo&& other) noexcept
    : PlayerInfoData(other),
      m_pets(std::move(other.m_pets)),
      m_baby(std::move(other.m_baby)),
      m_carriedPet(std::exchange(other.m_carriedPet, nullptr)) {}

CPlayerInfo& CPlayerInfo::operator=(CPlayerInfo&& other) noexcept {
    if (this != &other) {
        static_cast<PlayerInfoData&>(*this) = other;
        m_pets                              = std::move(other.m_pets);
        m_baby                              = std::move(other.m_baby);
        // The exchange also clears the source's pointer, which would otherwise refer to a pet this
        // record now owns.
        m_carriedPet                        = std::exchange(other.m_carriedPet, nullptr);
    }
    return *this;
}

void CPlayerInfo::CopyOwned(const CPlayerInfo& other, bool markFromSource) {
    // A copy marks the copy of the source's current pet; an assignment marks the last pet
    // flagged as current, as the game did.
    m_carriedPet = nullptr;
    // Every slot is rewritten, empty ones included, so pets this record held before are freed and
    // each copy keeps the slot of its source.
    for (size_t i = 0; i < PLAYER_MAX_PETS; ++i) {
        const CAvatarInfo* const source = other.m_pets[i].get();
        m_pets[i] = source != nullptr ? std::make_unique<CAvatarInfo>(*source) : nullptr;
        if (source == nullptr) {
            continue;
        }
        // With false, a source whose pets 0 and 2 both have state 1 ends with pet 2 as the carried
        // one, since the later match overwrites the earlier. If none matches, the pointer stays
        // null.
        if (markFromSource ? source == other.m_carriedPet : source->state == 1) {
            m_carriedPet = m_pets[i].get();
        }
    }
    m_baby = other.m_baby != nullptr ? std::make_unique<CAvatarLook>(*other.m_baby) : nullptr;
}

// Null means either an index past the last slot or an empty slot. The method is const but the pet
// it returns can be changed, which ApplyPetLevel uses on a const owner.
CAvatarInfo* CPlayerInfo::GetPet(size_t index) const {
    return index < PLAYER_MAX_PETS ? m_pets[index].get() : nullptr;
}

// Counts the filled slots, which need not be the first ones, so the result is no upper bound for a
// loop over slots.
size_t CPlayerInfo::CountPets() const {
    return static_cast<size_t>(std::count_if(m_pets.begin(), m_pets.end(),
                                             [](const auto& pet) { return pet != nullptr; }));
}

// Takes ownership of the pet. With an index past the last slot the record is unchanged and the pet
// passed in is destroyed on return.
void CPlayerInfo::SetPet(size_t index, std::unique_ptr<CAvatarInfo> pet) {
    if (index >= PLAYER_MAX_PETS) {
        return;
    }
    // Must run before the slot is replaced, as that frees the old pet. The new pet does not become
    // the carried one; SetCarriedPet has to be called for that.
    if (m_carriedPet != nullptr && m_carriedPet == m_pets[index].get()) {
        m_carriedPet = nullptr;
    }
    m_pets[index] = std::move(pet);
}

// Goes through SetPet so that the carried pointer is cleared when its pet is among those released.
// Pets below the index stay.
void CPlayerInfo::ReleasePetsFrom(size_t index) {
    for (size_t i = index; i < PLAYER_MAX_PETS; ++i) {
        SetPet(i, nullptr);
    }
}

void CPlayerInfo::SetCarriedPet(size_t index) {
    // An empty slot or an index out of range leaves the player with no carried pet.
    m_carriedPet = GetPet(index);
}

// Gender must be set before this call, because it selects the first base code; slot s gets that
// code plus s. Only empty slots are filled, so parts already chosen or worn stay.
void CPlayerInfo::FillDefaultParts() {
    const int32_t first = gender != 0 ? PLAYER_MALE_BASE_PART : PLAYER_FEMALE_BASE_PART;
    for (size_t s = 0; s < PLAYER_DEFAULT_PARTS; ++s) {
        if (baseParts[s] == ITEM_CODE_EMPTY) {
            baseParts[s] = first + static_cast<int32_t>(s);
        }
        // Runs after the base part is settled, since an empty worn slot takes its code from there.
        if (worn[s] == ITEM_CODE_EMPTY) {
            worn[s] = baseParts[s];
        }
    }
}

// The level is stored and not computed on reading, so this has to be called after each change of
// experience. The two methods below do the same for their own points.
void CPlayerInfo::UpdateLevel() {
    level = LevelOfExperience(experience);
}

void CPlayerInfo::UpdateLevel80() {
    level80 = Level80OfPoints(level80Points);
}

void CPlayerInfo::UpdateLevel100() {
    level100 = Level100OfPoints(level100Points);
}

// Empties every worn slot and drops the flags raised by WearItem, ready for a new list of items.
// The slots hold the empty code afterwards; FillDefaultParts can put the base parts back.
void CPlayerInfo::ClearWorn() {
    Fill(worn, ITEM_CODE_EMPTY);
    // This flag is saved across the fill because no worn code could raise it again.
    const uint8_t keep = specialFlags[kFlagUntouched];
    Fill(specialFlags, uint8_t{0});
    specialFlags[kFlagUntouched] = keep;
}

// Puts the code in the slot of its part kind, replacing what was there, and returns false if the
// kind names no slot. Flags are only added for the new item: those of the item it replaces stay up
// until ClearWorn.
bool CPlayerInfo::WearItem(int32_t code, int32_t partKind) {
    for (const FlagGroup& group : SpecialFlagGroups()) {
        // The search does not end at a match, so a code listed in several groups would raise the
        // flag of each.
        if (!InGroup(group, code)) {
            continue;
        }
        specialFlags[group.flag] = 1;
        // Wings put the hand prop down: the hand goes back to its base part.
        if (group.flag == kFlagWingsOnHand &&
            (worn[WORN_HAND_PROP] == kHandPropA || worn[WORN_HAND_PROP] == kHandPropB)) {
            // Needs baseParts to be filled already, as the hand takes its code from there. Only a
            // prop worn at this moment is put down; one worn after the wings is not affected, so
            // the order of the items matters.
            worn[WORN_HAND_PROP]        = baseParts[WORN_HAND_PROP];
            specialFlags[kFlagHandProp] = 0;
        }
    }
    const int slot = WornSlotOfKind(partKind);
    // WornSlotOfKind can return numbers up to 99, so the upper bound is as necessary as the test
    // for -1 before the array is written.
    if (slot < 0 || static_cast<size_t>(slot) >= PLAYER_WORN_SLOTS) {
        MRV_LOG_WARNING("worn item %d has part kind %d, which names no slot; not worn", code,
                        partKind);
        return false;
    }
    worn[slot] = code;
    return true;
}
