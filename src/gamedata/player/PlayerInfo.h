#pragma once

// The record of one player as the client knows it, shared by every screen: looks and worn
// items, levels and money, family, friend marks, pets and baby. The player data manager keeps
// one for the local player and one per known player; dialogs, room seats and replays copy them.
//
// The one rule: a record owns its pets and its baby, so a copy is deep and never shares them,
// and the current pet is always one of the record's own pets. Everything else is plain data in
// `PlayerInfoData`, copied as a value; texts are set through SetText, which keeps them inside
// their arrays and cuts them on a whole GBK character.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

constexpr int32_t ITEM_CODE_EMPTY = 0x7fffffff;

constexpr size_t  PLAYER_BASE_PARTS       = 21;   // slots 0..5 used
constexpr size_t  PLAYER_NAMED_SLOTS      = 21;   // worn slots 0..20 have a fixed meaning
constexpr size_t  PLAYER_WORN_SLOTS       = 100;  // worn codes are kept by part kind modulo 100
constexpr size_t  PLAYER_DEFAULT_PARTS    = 6;    // face, hair, coat, pants, hand prop, shoes
constexpr size_t  PLAYER_SPECIAL_FLAGS    = 30;
// The item flags the worn codes set that the dancers' poses and walks follow.
constexpr size_t PLAYER_FLAG_FLYING    = 0;  // wings: the flying idle and walk
constexpr size_t  PLAYER_FLAG_SKATING     = 1;  // roller skates
constexpr size_t  PLAYER_FLAG_SECOND      = 2;  // the second walk style
constexpr size_t  PLAYER_FLAG_RUNNING     = 5;
constexpr size_t PLAYER_FLAG_HAND_PROP = 7;
constexpr size_t PLAYER_FLAG_CARRIER   = 8;  // carried: its own idle and walk
constexpr size_t  PLAYER_MAX_PETS         = 16;
constexpr size_t  PLAYER_USE_SLOTS        = 17;
constexpr size_t  PLAYER_EXTRA_VALUES     = 6;
constexpr size_t  PLAYER_BADGE_IDS        = 6;
constexpr size_t  PLAYER_ITEM_KINDS       = 78;  // item kinds 0..77
constexpr size_t  PET_ITEM_SLOTS          = 13;
constexpr size_t  PLAYER_NICKNAME_BYTES   = 17;
constexpr size_t  PLAYER_FAMILY_BYTES     = 14;
constexpr int32_t PLAYER_MALE_BASE_PART   = 900001;  // 900001..900006
constexpr int32_t PLAYER_FEMALE_BASE_PART = 900007;  // 900007..900012

// The player's device, as the server selection sends it and the player records carry it.
constexpr uint8_t INPUT_DEVICE_MAT      = 0;
constexpr uint8_t INPUT_DEVICE_KEYBOARD = 1;

// Worn part slots; base parts share the numbering for 0..5.
enum WornSlot : int {
    WORN_FACE       = 0,
    WORN_HAIR       = 1,
    WORN_COAT       = 2,  // or one-piece
    WORN_PANTS      = 3,
    WORN_HAND_PROP  = 4,
    WORN_SHOES      = 5,
    WORN_EXPRESSION = 6,
    WORN_GLASSES    = 7,  // or mask
    WORN_WINGS      = 8,
    WORN_BELL       = 9,
    WORN_TAIL       = 11,
    WORN_HEAD_TOP   = 12,
    WORN_SHOULDER   = 13,
    WORN_WAIST      = 14,
    WORN_KNEE       = 15,
    WORN_RING       = 16,
    WORN_ARM        = 17,
    WORN_UPPER_ARM  = 18,
    WORN_BANGLE     = 19,
};

// Text fields hold GBK bytes and always end with a zero inside the array.
template <size_t N>
void SetText(char (&field)[N], std::string_view text);
template <size_t N>
std::string_view TextOf(const char (&field)[N]);

struct UseSlot {
    int16_t position = -1;
    int32_t code     = ITEM_CODE_EMPTY;
};

// One pet.
class CAvatarInfo {
public:
    CAvatarInfo() { Reset(); }
    void Reset();

    int32_t  petId;  // -1 none
    char    name[16];
    int32_t spare;
    char     expiryText[32];  // the year ends with "年"; 2031 and later is for ever
    uint8_t  state;           // 0 resting, 1 carried, 2 to be claimed, 3 on an outing; 255 none
    int32_t  kind;            // selects model and dress tables
    uint8_t level;
    int32_t  experience;  // within the level
    int16_t  hunger;      // satiety
    int16_t  mood;
    int16_t  vigour;  // action points
    uint8_t value5;
    uint8_t  expiredFlag;  // 1: its time has run out
    int32_t items[PET_ITEM_SLOTS];
    int32_t baseItems[PET_ITEM_SLOTS];
    uint8_t  stage;           // growth stage 0..3
    uint32_t learnedMotions;  // bit i: move i learned; all after a reset
    uint32_t extraValue;
    uint8_t  value10;
    int32_t  value11;
    int32_t  value12;
    int32_t  isMonster;  // 1 for the monster kinds, set by the reader
    // Kept by the pet screens.
    uint8_t stateByte;
    int32_t stateValue;
    uint8_t displayByte;
};

// The monster pets, 1000145..1000167: their own previews, no renewal, a carrying countdown.
constexpr bool IsMonsterPetKind(int32_t kind) {
    return kind >= 1000145 && kind <= 1000167;
}

// The baby.
class CAvatarLook {
public:
    CAvatarLook() { Reset(); }
    void Reset();

    char    name[16];
    int32_t spare;
    int32_t babyId;
    int32_t kind;  // 1100000 boy, 1100001 girl
    uint8_t value1;
    uint8_t value2;
    int16_t value3;
    uint8_t value4, value5;
    uint8_t value6[4];
    int32_t items[PET_ITEM_SLOTS];
    int32_t baseItems[PET_ITEM_SLOTS];
};

// The plain part of the record. Names of the profile reply's fields whose meaning belongs to
// other screens stay as the reply numbers them (infoN).
struct PlayerInfoData {
    char    idText[12];  // the player id as decimal text, for the recommendation service
    char    nickname[PLAYER_NICKNAME_BYTES];
    char    shortText[16];
    uint8_t gender;      // nonzero: male
    uint8_t ringKind;    // lover ring, 0 none
    uint8_t bangleKind;  // intimate-friend ring, 0 none
    char    loverName[17];
    char    partnerName[19];  // the intimate friend
    int32_t info1;
    uint8_t ringKindCopy;
    uint8_t statusByteA, statusByteB, statusByteC, statusByteD, statusByteE, statusByteF;
    uint8_t skinTone;  // 1..4
    uint8_t statusByteG, statusByteH;
    uint8_t isRemote;
    uint8_t info2;
    int32_t baseParts[PLAYER_BASE_PARTS];
    int16_t level;  // 1..198; -1 (0xFFFF on the wire) hides it
    int16_t level80;
    int32_t experience;  // -1: none
    int32_t infoSpare1, infoSpare2;
    int32_t info3;
    int32_t infoSpare3;
    int32_t info4;
    int16_t shortStats[4];
    uint8_t markA, markB;
    int32_t info5, info6;
    int32_t infoSpare4, infoSpare5;
    uint8_t info7;
    int32_t infoSpare6, infoSpare7;
    int32_t info8, info9;
    int32_t infoSpare8;
    int32_t info10, info11;
    int32_t infoSpare9[4];
    uint8_t infoFlags[3];
    int32_t gMoney;
    int32_t mMoney;
    int32_t moneySpare[4];  // [0] the value ahead of M coins in 2087, [1] the rank number
    int32_t familyId;
    char    familyName[PLAYER_FAMILY_BYTES];
    int16_t familyRole;  // 255 chief, 2 vice chief, 1 administrator, 0 member; -1 none
    uint8_t familyMark;
    int32_t familyValue;
    uint8_t hasFamily;
    char    familyText[260];
    uint8_t familyByte;
    int32_t info12;
    int16_t info13;
    int16_t info14[7];
    char    longText[260];
    int32_t worn[PLAYER_WORN_SLOTS];  // the 21 named slots first
    int32_t wornExtra[2];
    uint8_t bodyClass;
    uint8_t channelMark;
    int32_t smallSpeakerCount;  // item 100000
    uint8_t info15;
    int32_t counterBlockA[11];
    int32_t counterBlockB[4];
    int32_t info16;
    int32_t info17;
    int32_t counterSpare;
    int32_t info18;
    uint8_t byteSpareA, byteSpareB;
    uint8_t isFriend;
    uint8_t inChannel;
    int16_t info19, info20;
    int32_t info21;
    int32_t bigSpeakerCount;      // item 100140
    int32_t consumableCounts[4];  // 100070, 100072, 100071, 100891
    int32_t info22;
    int32_t info23;
    int32_t puzzleCount;
    UseSlot useSlots[PLAYER_USE_SLOTS];  // 1: channel list item, 2: consumable, 3: loudspeaker
    int32_t useSpare[2];                 // [0] nonzero: owns the ZazarEradu expressions
    int32_t suitCode;
    UseSlot useSlotsB[7];          // interaction items 0..6
    int32_t interactionCodes[10];  // interaction items 7..16
    int32_t itemSpareInt;
    uint8_t itemSpareByteA, itemSpareByteB;
    int32_t itemCodesB[4];  // monkey expression sets
    UseSlot itemPairsC[2];
    int32_t itemCodesD[7];
    int32_t channelValue;
    int32_t itemCodesE[3];
    int32_t itemSpareB;  // nonzero draws the room avatar's emote icon lower
    int32_t itemCodesF[8];
    uint8_t isBlacklisted;
    uint8_t motionChoice;  // bit 7 set: none
    int16_t level100;
    int32_t level100Points;
    int32_t info25;
    int32_t infoSpare10[3];
    int16_t info26;
    int32_t infoSpare11[3];
    int16_t info27;
    uint8_t byteSpareC[4];
    uint8_t petCount;
    int32_t info28;
    uint8_t maxPetLevel;
    int32_t babyId;  // -1: no baby
    int32_t babySpare;
    uint8_t flagPairA[2];
    int32_t spareBlockA[3];
    uint8_t info29;
    int32_t info30;
    int32_t spareBlockB1, spareBlockB2;
    uint8_t spareBlockB3;
    int32_t spareBlockB4, spareBlockB5, spareBlockB6;
    uint8_t spareBlockB7;
    uint8_t spareMark;
    int32_t spareBlockC;
    int32_t item100876Count;
    uint8_t titleByte;  // below 180 a built-in title, from 180 an honour title; 255 none
    uint8_t hasExtraValues;
    int32_t extraValues[PLAYER_EXTRA_VALUES];
    int32_t level80Points;  // fame
    int32_t spareBlockD;
    uint8_t specialFlags[PLAYER_SPECIAL_FLAGS];
    int32_t spareBlockE;
    int32_t itemBit100981, itemBit100980, itemBit100979;
    int32_t spareBlockE2;
    int32_t itemBit100984, itemBit100982, itemBit100983;
    int16_t spareBlockE3a;
    uint8_t spareBlockE3b;
    int32_t info31;
    uint8_t info32;
    int32_t spareBlockF;
    uint8_t spareMarkB;
    uint8_t state1;  // promoter flag; sent with friends and channel users
    uint8_t state2;  // student flag
    uint8_t state3;  // may-become-student flag; sent with friends and channel users
    int32_t spareBlockG;
    int32_t sortKey;  // intimacy with the local player: the known list's order, highest first
    uint8_t state4, state5;
    int32_t info33;
    uint8_t spareBlockH;
    int32_t spareCode;
    int32_t spareBlockIa;
    uint8_t spareBlockIb;
    uint8_t markTablesA[12];  // constellation: highest lit star per sign, 255 none
    uint8_t markTablesB[12];  // constellation: trial marks per sign
    uint8_t constellationMark;
    int32_t spareBlockJa;
    uint8_t spareBlockJb[4];
    uint8_t tailFlag;

    // Kept here for the room, hall, play and profile screens.
    // 0 dance mat, 1 keyboard: the own record's and the user lists' one device byte. The known
    // list places a mat player right behind the local player (InputDeviceFromWire reads it).
    uint8_t  inputDevice;
    uint8_t  teamByte;       // 0 none, 1..3
    uint8_t  readyByte;      // nonzero: ready in a room
    uint8_t  locationByte;   // 255 in the lobby or hall, 0..199 the room number
    uint8_t  formByte;       // 255 own look, otherwise a transformation or preset outfit
    uint8_t  facingByte;     // 0..3
    uint8_t  moveState;      // 0 walking, 1 stopped
    float    position[3];    // stored position in a room or hall
    uint8_t  idleKind;       // 255 none
    uint8_t  ceremonyPose;   // 255 none
    uint8_t  furnitureSeat;  // 255 none
    uint8_t  plantTips[4];   // the stage rooms' plant-tip marks on the name tag, 0 none
    uint8_t  wingMode;       // 1 asks for animated wing models
    uint8_t  isOnline;
    uint8_t  isPresent;     // set on the record of a player who just entered
    int16_t  familyEmblem;  // -1 none
    uint8_t  isFormalMember;
    uint8_t  specialBadgeGrade;           // 0 none, 1..5
    uint8_t  titleHidden;                 // badges are shown instead of the title
    int32_t  badgeIds[PLAYER_BADGE_IDS];  // -1 none
    int32_t  levelHiddenValue;            // nonzero hides the level
    int32_t  danceWins, danceDraws, danceLosses;
    int32_t  battleWins, battleLosses;
    int32_t  judgeCounts[4];  // perfect, good, bad, miss
    int32_t  pMoney;          // shown as P
    int32_t  yValue;          // shown as Y
    int32_t  goldLeaves;
    int32_t  luckyBagPoints;
    uint8_t  upgradeDiscount;  // percent, 0 none
    int32_t  discountCardCode;
    uint8_t  couponDiscount;
    int32_t  sharedHouseId;  // 0 none
    uint8_t  hasPromoter;
    uint8_t  angelLevel;  // 0..10
    uint8_t  angelCertLevel;
    uint32_t angelPoints;  // TP
    uint8_t  starTokens, heartTokens;
    int32_t  huntPoints;
    int32_t  huntBall;         // equipped hunting ball
    uint8_t  storageSizes[4];  // pet storage kinds 1000, 1100, 1200, 1300
    int32_t  carriedPetId;     // -1 none
    uint8_t  summoned;         // 255 none, 0..11 guardian, 12 small angel, 13 big angel
    int32_t  elves;
    uint16_t puzzleMasks[8];
    int32_t  photoStickerCode;
    int32_t  trailItemCode;
    uint16_t bagSlots;
    uint16_t wardrobeSlots;

    // Kept here for the item list and the play rules.
    int32_t equippedByKind[PLAYER_ITEM_KINDS];  // one equipped code per item kind
    int32_t equippedKind38Count;
    int32_t reviveItemCode;
    int32_t reviveCount;
    int32_t healCount;
    int32_t playKeyCount;
    int32_t count100965, count100966, count100970;
    int32_t count101291, count101292;  // the own house's counted items
    int32_t genderItemCount;
    uint8_t specialWearFlag;  // item 100985 worn
    int32_t specialWearCode;
    int32_t sceneItem100977;  // owned: the special scenes 257 and 256
    int32_t sceneItem100978;
    uint8_t activeCardFlag;
    int32_t activeCardCode;
    uint8_t eventGiftFlag;
    int32_t eventGiftCode;
    uint8_t specialStateFlag;
    int32_t specialStateValue;
    // The counters two title cards read; no record message carries them yet.
    int32_t chocolatesReceived;  // chocolates and roses
    int32_t redPacketsGiven;
    uint8_t pillMode;     // 1 pills, 2 or 3 pill report
    uint8_t rewardLimit;  // rewards while at most 12
    uint8_t manualItemFlag;
    uint8_t defenceItemKind;  // 2 dodge, 3 reflect
    uint8_t certificationPassed;
    uint8_t degreeLevel;
    int32_t degreePoints;
    uint8_t figureValue;  // star-agency figures: 110 male, 90 female
    uint8_t smallSizeMark;
    uint8_t playerKind;

    // Written by the room's seat records; the room, play and item code read them.
    uint8_t profileByteA, profileByteB, profileByteF;
    int32_t rainbowCardCode;
    int32_t specialItemCode;
    int32_t admiration;
    int32_t seatValueE, seatValueI;
    int32_t seatValueH;   // the house resident records' value in the admiration's place
    int32_t socialValue;  // spent on plants as their third currency
    uint8_t angelByte;
    uint8_t playItemA, playItemB, playItemC;
    uint8_t sixSlotFlag;
    int32_t sixSlots[6];      // slots 1..6 of the six-slot list; -1 empty
    int32_t statusItems[3];   // level-hiding item, second status item, small-body item
    int32_t petKind;          // -1: no pet shown
    int32_t seatValue;        // the room's per-player value
    int32_t ringSeed;
    int32_t headEffects[6];  // the overhead plate's head effects, -1 none

    // The waiting room's item slot, battle items and item show.
    int32_t roomItemCode;    // the selected room item, ITEM_CODE_EMPTY none
    int32_t roomItemCount;   // how many of it are left
    uint8_t roomItemIsBand;  // the selected item is a cheer band
    uint8_t battleRole;      // 0 attack, non-zero defence
    uint8_t attackItem;      // 0 none, 1-12; the defence item is defenceItemKind (0 none, 1-3)
    uint8_t itemShowFlag;
    int32_t itemShowCode;

    // --- the profile page's values ---
    uint8_t  charmLevel;
    int32_t  charmValue;
    int16_t  luck;
    uint8_t  mvpLevel;
    int32_t  mvpValue;
    uint8_t  shapeKind;  // 0 very thin .. 4 very fat
    int32_t  energyKey, energyTwt;
    int32_t  onlineMinutes;
    uint8_t  onlineTimeHidden;  // the own online time reads "N/A"
    int32_t  miniDancerHours;
    int32_t  offer, intimacy, luckValue, familyOffer, privity;
    int32_t  gameTotal;      // the stored game total; 0: no win rate
    uint8_t  resultsHidden;  // another player's play results read "???"
    uint16_t segmentLevel;
    int32_t  segmentPoints, weeklyScore;
    uint8_t  coupleLevel;   // 1..10 choose the couple background
    int32_t  charBackCode;  // the worn character background; 0 or ITEM_CODE_EMPTY none
    uint16_t medalMask;     // bit k: medal k owned
    int32_t  sendCount;
    uint8_t  acceptBills, acceptInvites, showInfo;  // 0 accepts bills and invitations, 1 shows
    uint8_t  profileAge;                            // 0: not given
    char     profileCity[33];
    char     profileIm[33];
    char     profileConstellation[33];
};

class CPlayerInfo : public PlayerInfoData {
public:
    CPlayerInfo() { Reset(); }
    ~CPlayerInfo() = default;
    CPlayerInfo(const CPlayerInfo& other);  // deep: pets and baby are copied
    CPlayerInfo& operator=(const CPlayerInfo& other);
    CPlayerInfo(CPlayerInfo&& other) noexcept;
    CPlayerInfo& operator=(CPlayerInfo&& other) noexcept;

    // Every field to its empty value; owned pets and the baby are released too.
    void Reset();

    void FillDefaultParts();
    void UpdateLevel();
    void UpdateLevel80();
    void UpdateLevel100();
    bool IsFlagClear() const { return (motionChoice & 0x80) == 0; }
    bool IsLevelHidden() const { return level == -1; }

    // Worn codes: empties every slot and the special flags but flag 6.
    void ClearWorn();
    // Sets the special flags of the code's groups (with the wings-over-hand-prop rule), then
    // places it by its dress part kind; false (logged) when the kind names no slot.
    bool WearItem(int32_t code, int32_t partKind);

    // Pets and baby, owned. The current pet is always one of the record's own pets.
    CAvatarInfo* GetPet(size_t index) const;  // null past 15 or for an empty entry
    CAvatarInfo* GetCarriedPet() const { return m_carriedPet; }
    CAvatarLook* GetBaby() const { return m_baby.get(); }
    size_t       CountPets() const;
    // Replaces entry `index` (0..15); the old pet goes, and with it the current-pet mark.
    void SetPet(size_t index, std::unique_ptr<CAvatarInfo> pet);
    void ReleasePetsFrom(size_t index);  // entries index..15
    void SetCarriedPet(size_t index);    // an empty entry or one past 15 clears the mark
    void ClearCarriedPet() { m_carriedPet = nullptr; }
    void SetBaby(std::unique_ptr<CAvatarLook> record) { m_baby = std::move(record); }

private:
    void CopyOwned(const CPlayerInfo& other, bool markFromSource);

    std::array<std::unique_ptr<CAvatarInfo>, PLAYER_MAX_PETS> m_pets;
    std::unique_ptr<CAvatarLook>                              m_baby;
    CAvatarInfo*                                              m_carriedPet = nullptr;
};

// The worn slot of a dress part kind: kind modulo 100, with one-piece (50) to the coat slot,
// star face (51) to hair, mask (57) to glasses, tail (58) to 11 and 59..66 to 12..19.
// -1 for a kind that gives no slot (a negative remainder).
int WornSlotOfKind(int32_t partKind);

// A record's device byte as the server sent it: any value but the mat's is the keyboard (the
// first unknown one is logged), so a strange byte never filters the keyboard's keys away.
uint8_t InputDeviceFromWire(uint8_t device);

// Levels from their counters.
int16_t LevelOfExperience(int32_t experience);
int16_t Level80OfPoints(int32_t points);
int16_t Level100OfPoints(int32_t points);
// The experience at which a level starts: 0 for levels 0 and 1, T[level - 1] up to 198.
int32_t ExperienceOfLevel(int level);
// The fame value that leaves a fame level (1..80) and the segment points at which a segment
// level (1..100) starts; -1 outside the tables.
int32_t FameToLeaveLevel80(int level);
int32_t PointsOfLevel100(int level);

// --- text fields -------------------------------------------------------------------------------

size_t GbkFieldCut(std::string_view text, size_t capacity);  // bytes that fit with the zero

template <size_t N>
void SetText(char (&field)[N], std::string_view text) {
    const size_t count = GbkFieldCut(text, N);
    for (size_t i = 0; i < count; ++i) {
        field[i] = text[i];
    }
    for (size_t i = count; i < N; ++i) {
        field[i] = '\0';
    }
}

template <size_t N>
std::string_view TextOf(const char (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != '\0') {
        ++length;
    }
    return std::string_view(field, length);
}

// A balance moved by an amount the server sent, held inside 32 bits.
inline int32_t AddMoney(int32_t balance, int64_t amount) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{balance} + amount, INT32_MIN, INT32_MAX));
}
