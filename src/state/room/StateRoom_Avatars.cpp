// The seat figures: one walking figure per occupied seat, built once and placed by the seat's
// row of the room's tables; outfit and pet changes re-dress the same figure. Spectators show
// no companions and no big wings.

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/PackFile.h"
#include "system/SceneMgr.h"
#include "system/UIPicMgr.h"
#include "world/StageScene.h"

namespace {

// Index into specialFlags, not an item code. While this flag is set, WearRoomOutfitItems clears
// flag 0 and RoomIdleCategory passes over rest motion 45.
constexpr int32_t FLAG_HAND_PROP = 7;

// Big wings and mounts of worn slot 8; a spectator is built without them.
constexpr int32_t BIG_WINGS[] = {17379, 17380, 17537, 17538, 17697, 17698, 21141, 21142, 21743,
                                 21744, 22444, 22445, 23268, 23269, 23314, 23315, 25247, 25248,
                                 25249, 25250, 25347, 25348, 26843, 26844, 27030, 27031, 27683,
                                 27684, 910100, 910101};

// Indexed directly by seat 0..5. BuildSeatAvatars places the play seats from here in every kind of
// room, house rooms included.
constexpr Vec3 PLAY_SEAT_POINTS[6] = {{-44, -35, -31}, {-97, -7, -19}, {19, -15, -19},
                                      {-80, 19, 41},   {-15, 22, 57},  {40, 12, 18}};

// Spectator seats 6..15 by table.
constexpr Vec3 SPECTATORS_9_11[10] = {{145, 0, -120}, {168, 0, -140}, {148, 0, -68}, {130, 0, -6},
                                      {135, 0, 110},  {-165, 0, -120}, {-185, 0, -142},
                                      {-165, 0, -168}, {-145, 0, -6}, {-150, 0, 110}};
constexpr Vec3 SPECTATORS_12_13[10] = {{-152, 0, 118}, {-125, 0, 164}, {-70, 0, 202}, {-37, 0, 154},
                                       {0.5f, 0, 356},  {30, 0, 273},   {67, 0, 225},  {82, 0, 162},
                                       {132, 0, 132},   {185, 0, 100}};
// Row 0 is seat 6, so seat 14 reads row 8. Rows 1, 4 and 5 differ from the male table by a unit or
// two.
constexpr Vec3 SPECTATORS_FEMALE[10] = {{-132, 0, 31}, {3, 0, 13},   {-20, 0, 34},  {-51, 0, 46},
                                        {-151, 0, -41}, {-178, 0, -71}, {49, 0, -70}, {-195, 0, -95},
                                        {98, 0, -99},  {85, 0, -62}};
constexpr Vec3 SPECTATORS_SET1_FEMALE[10] = {{-132, 0, 31}, {3, 0, 12},   {-20, 0, 34},  {-51, 0, 46},
                                             {-150, 0, -41}, {-178, 0, -73}, {49, 0, -70},
                                             {-195, 0, -95}, {124, 0, -158}, {165, 0, -124}};
// Matches the set 1 table except in the last two rows, seats 14 and 15: seat 14 stands at (98,
// -99) here and at (124, -158) in set 1. RoomSpectatorEntryMotion singles out the same two seats
// of set 1.
constexpr Vec3 SPECTATORS_MALE[10] = {{-132, 0, 31}, {3, 0, 12},   {-20, 0, 34},  {-51, 0, 46},
                                      {-150, 0, -41}, {-178, 0, -73}, {49, 0, -70}, {-195, 0, -95},
                                      {98, 0, -99},  {85, 0, -62}};
// Row for row equal to SPECTATORS_SET1_FEMALE, so gender makes no difference in set 1 until one of
// the two tables is edited.
constexpr Vec3 SPECTATORS_SET1_MALE[10] = {{-132, 0, 31}, {3, 0, 12},   {-20, 0, 34},  {-51, 0, 46},
                                           {-150, 0, -41}, {-178, 0, -73}, {49, 0, -70},
                                           {-195, 0, -95}, {124, 0, -158}, {165, 0, -124}};
// Serves forms 1, 2 and 4 in place of the room set's own table. In a house room the house seat
// point is kept instead.
constexpr Vec3 SPECTATORS_SMALL[10] = {{-123, 0, 2},  {-1, 0, 1},     {-31, 0, 10},  {-77, 0, 18},
                                       {-142, 0, -34}, {-161, 0, -103}, {54, 0, -71}, {-183, 0, -143},
                                       {167, 0, -152}, {144, 0, -111}};
// Indexed by seat - 6 like the point tables, and used in house rooms as well, where
// RoomSeatStandPoint replaces the 0 of seat 10 with 50 degrees.
constexpr float SMALL_FORM_TURNS[10] = {-39, -129, -41, 0, 0, 50, 0, -45, 0, 109};

// House sets 1..3, all sixteen seats.
constexpr Vec3 HOUSE_SEATS[3][16] = {
    {{-182, 0, -184}, {-126, 0, -85}, {-105, 0, -187}, {-68, 0, -91}, {-50, 0, -199}, {-31, 0, -93},
     {92, 0, 176}, {71, 0, 176}, {51, 0, 176}, {7, 0, 176}, {-40, 0, 176}, {-27, 0, 151},
     {7, 0, 161}, {36, 0, 161}, {-95, 0, 135}, {-145, 0, 132}},
    {{-182, 0, -184}, {-126, 0, -85}, {-105, 0, -187}, {-68, 0, -91}, {-50, 0, -199}, {-31, 0, -93},
     {130, 0, 180}, {97, 0, 180}, {55, 0, 180}, {-3, 0, 180}, {-47, 0, 180}, {-27, 0, 151},
     {7, 0, 161}, {36, 0, 161}, {-95, 0, 135}, {-145, 0, 132}},
    {{-182, 0, -184}, {-126, 0, -85}, {-105, 0, -187}, {-68, 0, -91}, {-50, 0, -199}, {-31, 0, -93},
     {82, 0, 166}, {48, 0, 166}, {10, 0, 166}, {-66, 0, 166}, {-88, 0, 166}, {-27, 0, 151},
     {7, 0, 161}, {36, 0, 161}, {-95, 0, 135}, {-145, 0, 132}},
};

// Furniture places 0..7 of the house scenes 39..41, and where a figure stands up from each.
constexpr Vec3 FURNITURE_PLACES[3][8] = {
    {{-268, 0, 59}, {-273, 0, 30}, {-241, 0, 61}, {-35, 0, 97}, {-10, 0, 97}, {24, 0, 97},
     {56, 0, 95}, {104, 0, 60}},
    {{-268, 0, 59}, {-281, 0, 30}, {-239, 0, 67}, {-35, 0, 97}, {-10, 0, 97}, {24, 0, 97},
     {56, 0, 95}, {104, 0, 60}},
    {{-268, 0, 59}, {-265, 0, 14}, {-221, 0, 53}, {-35, 0, 97}, {-10, 0, 97}, {24, 0, 97},
     {56, 0, 95}, {104, 0, 60}},
};
// Must keep the same shape as FURNITURE_PLACES, because RoomFurniturePoint indexes either table
// with the same scene and place. Places 0 to 2 share one standing point within each scene.
constexpr Vec3 FURNITURE_STANDING[3][8] = {
    {{-269, 0, 2}, {-269, 0, 2}, {-269, 0, 2}, {-34, 0, 88}, {-4, 0, 88}, {26, 0, 88},
     {35, 0, 88}, {68, 0, 53}},
    {{-264, 0, 2}, {-264, 0, 2}, {-264, 0, 2}, {-43, 0, 90}, {-3, 0, 94}, {29, 0, 94},
     {70, 0, 91}, {90, 0, 68}},
    {{-245, 0, -13}, {-245, 0, -13}, {-245, 0, -13}, {-34, 0, 90}, {-4, 0, 90}, {26, 0, 90},
     {55, 0, 90}, {95, 0, 59}},
};

// Of the preset forms 0..4, these three take the small-form seat points and turns. Forms 0 and 3
// stand where full-sized figures do.
bool IsSmallForm(uint8_t form) {
    return form == 1 || form == 2 || form == 4;
}

// A plain linear search, so BIG_WINGS needs no sorting. An empty slot holding 0 matches nothing in
// the list.
bool WearsBigWings(const CPlayerInfo& player) {
    return std::find(std::begin(BIG_WINGS), std::end(BIG_WINGS), player.worn[WORN_WINGS]) !=
           std::end(BIG_WINGS);
}

}  // namespace

namespace {

// The two codes are alternatives, not the ends of a range: {16419, 16422, 6} matches 16419 and
// 16422 but not 16420. A row for a single code repeats it.
struct CodeEffect {
    int32_t a, b;
    int32_t effect;
};
// Rings up to effect 23, tested before the special item code; then the rings from effect 26.
constexpr CodeEffect RING_EFFECTS_FIRST[] = {
    {12848, 12848, 4},  {12849, 12849, 5},  {16419, 16422, 6},  {17279, 17282, 7},
    {17280, 17283, 8},  {17281, 17284, 9},  {21539, 21539, 15}, {21540, 21540, 14},
    {23085, 23086, 17}, {24742, 24743, 19}, {24744, 24895, 20}, {24745, 24746, 21},
    {25085, 25086, 22}, {25083, 25084, 23}};
constexpr CodeEffect SPECIAL_EFFECTS[] = {{101245, 101249, 18}, {101258, 101258, 25}};
constexpr CodeEffect RING_EFFECTS_LATER[] = {
    {26179, 26180, 26}, {26197, 26198, 27}, {26203, 26204, 28}, {26205, 26206, 29},
    {26395, 26396, 30}, {26397, 26398, 31}, {26399, 26401, 32}};

// Returns the first matching row's effect, and 0 when nothing matches. Callers test for non-zero,
// so a row whose effect is 0 would look like no match.
int32_t MatchEffect(std::span<const CodeEffect> table, int32_t code) {
    for (const CodeEffect& e : table) {
        if (code == e.a || code == e.b) {
            return e.effect;
        }
    }
    return 0;
}

// The outfit flags' rest motions, first match wins.
struct FlagCategory {
    int32_t flag, category;
};
// Order is priority: a player with flags 9 and 3 set gets 46, because 3, 2 and 8 stand at the end.
// Flags 0 and 7 have no row here; the callers deal with flag 0 before they search.
constexpr FlagCategory OUTFIT_IDLES[] = {
    {9, 46},   {10, 102}, {11, 50},  {12, 108}, {13, 127}, {14, 130}, {15, 144}, {16, 146},
    {17, 134}, {18, 132}, {19, 138}, {20, 140}, {21, 110}, {22, 125}, {23, 114}, {24, 116},
    {25, 118}, {26, 120}, {27, 123}, {28, 52},  {29, 54},  {3, 105},  {2, 107},  {8, 48}};
// Indexed by the form byte, so check that it is below 5 first. The small forms 1, 2 and 4 rest
// with category 17, the other two with 0.
constexpr int32_t PRESET_IDLES[5] = {0, 17, 17, 0, 17};
// The rest motion after a transformation back to the own look: a shorter chain of its own.
constexpr FlagCategory TRANSFORM_IDLES[] = {
    {0, 45},   {9, 46},   {10, 102}, {8, 48},   {11, 50},  {12, 108}, {13, 127}, {14, 130}, {15, 144},
    {16, 146}, {18, 132}, {19, 138}, {20, 140}, {17, 134}, {21, 110}, {3, 105},  {2, 107}};

// The outfit's rest motion where a new outfit or pet restarts it: the shine alone decides 45,
// the pet refresh takes flag 8 with 9 and has no 48 of its own.
int32_t OutfitIdleCategory(const CPlayerInfo& player, bool petRefresh) {
    const auto& f = player.specialFlags;
    if (f[0] != 0) {
        return 45;
    }
    // Tested ahead of the table, so on a pet refresh flag 8 outranks the rest: with flags 8 and 10
    // set the refresh gives 46, while an outfit change finds flag 10 first and gives 102.
    if (petRefresh && f[8] != 0) {
        return 46;
    }
    for (const FlagCategory& row : OUTFIT_IDLES) {
        if (f[row.flag] != 0 && !(petRefresh && row.flag == 8)) {
            return row.category;
        }
    }
    // With no flag set, a pet refresh falls back to category 0 and an outfit change to 21.
    return petRefresh ? 0 : 21;
}

// Flag 0 is a row of this table rather than a separate test, and flag 8 stands higher than in
// OUTFIT_IDLES: flags 8 and 12 together give 48 here but 108 there. Flags 22 to 29 have no row and
// end in 0.
int32_t TransformIdleCategory(const CPlayerInfo& player) {
    for (const FlagCategory& row : TRANSFORM_IDLES) {
        if (player.specialFlags[row.flag] != 0) {
            return row.category;
        }
    }
    return 0;
}

// Does nothing without a model or a motion library, so callers may pass on a seat's model
// unchecked, as RefreshSeatPet does.
void PlayRandomMotion(CAvatarModel* model, int32_t category, bool male) {
    if (model != nullptr && g_pMotionLib != nullptr) {
        model->PlayMotion(g_pMotionLib->GetRandomMotion(category, male), 1, 1, 0, 0, -1, -1);
    }
}

// Leaves 22444 and 22445 out of the big wings. Those two count when a spectator figure is first
// built, but they do not take a player off the furniture on an outfit change, nor come off in a
// transformation.
bool WearsShortListWings(const CPlayerInfo& player) {
    return WearsBigWings(player) && player.worn[WORN_WINGS] != 22444 &&
           player.worn[WORN_WINGS] != 22445;
}

// A transformation's face: the base face off, the item on the expression part in the skin's tone.
void PutOnTransformFace(CAvatarModel* model, const CPlayerInfo& player, int32_t male, int32_t female) {
    const bool    isMale = player.gender != 0;
    const int32_t code   = isMale ? male : female;
    // The base face slot is emptied before the expression part is filled, so the two faces are not
    // worn together.
    model->SetPartByItem(WORN_FACE, 0, false);
    model->SetPartByItem(WORN_EXPRESSION, code, false);
    model->SetSkinTone(player.skinTone, isMale);
    const CDressInfo& dress = FindDressInfo(code);
    // The textures are indexed by skin tone 0..4. A higher tone falls back to the first one: tone
    // 3 uses textures[3], tone 7 uses textures[0].
    if (dress.fiveTextures) {
        model->SetPartTexture(WORN_EXPRESSION, dress.textures[player.skinTone <= 4 ? player.skinTone : 0].c_str());
    }
}

}  // namespace

// The first match wins, so the order of the tests is the ranking of the effects. The result 0
// means no status effect, and callers then decide whether to show anything.
int32_t RoomStatusEffect(const CPlayerInfo& player, StatusOrder order) {
    const int32_t ring = player.worn[WORN_RING];
    // The first six rows, effects 4 to 9, beat the hand prop only in the Outfit order. Ring 12848
    // with hand prop 21042 gives 4 on an outfit change and 13 otherwise. Inserting a row among
    // those six would shift which rings get this preference.
    if (const int32_t e = MatchEffect(std::span(RING_EFFECTS_FIRST).first(6), ring);
        e != 0 && order == StatusOrder::Outfit) {
        return e;
    }
    const int32_t hand = player.worn[WORN_HAND_PROP];
    if (hand == 21042 || hand == 21044) {
        return 13;
    }
    // Searches the whole first table again, so in the other order the first six rings get their
    // turn here, after the hand prop.
    if (const int32_t e = MatchEffect(RING_EFFECTS_FIRST, ring)) {
        return e;
    }
    if (const int32_t e = MatchEffect(SPECIAL_EFFECTS, player.specialItemCode)) {
        return e;
    }
    if (const int32_t e = MatchEffect(RING_EFFECTS_LATER, ring)) {
        return e;
    }
    // The cast keeps the low 16 bits, so a level of -1 becomes 65535 and the upper bound rejects
    // it. Level 195 gives no effect, 196 gives effect 16.
    const uint16_t level = static_cast<uint16_t>(player.level);
    return level >= 196 && level <= 65534 ? 16 : 0;
}

// Picks the rest motion for a figure at a play seat. A preset form decides by itself and the
// outfit flags are not looked at; for the other forms the flags are tried in table order, with 0
// when none is set.
int32_t RoomIdleCategory(const CPlayerInfo& player) {
    if (player.formByte < 5) {
        return PRESET_IDLES[player.formByte];
    }
    // Flag 7 cancels the shine's motion. With flags 0 and 7 set and no other, the table finds
    // nothing and the result is 0.
    if (player.specialFlags[0] != 0 && player.specialFlags[7] == 0) {
        return 45;
    }
    for (const FlagCategory& f : OUTFIT_IDLES) {
        if (player.specialFlags[f.flag] != 0) {
            return f.category;
        }
    }
    return 0;
}

// An index of -1 asks PlaySpectatorEntryMotion for a random motion of the category; any other
// index names one exact motion. The small-form test comes first and so overrides house and room
// set. Seat 9 in a house room gives {82, 3}.
RoomEntryMotion RoomSpectatorEntryMotion(int32_t seat, uint8_t form, uint8_t roomSetKind,
                                         uint8_t houseRoom) {
    if (IsSmallForm(form)) {
        return {houseRoom != 0 ? 83 : 17, -1};
    }
    if (houseRoom != 0) {
        return {82, seat - 6};
    }
    if (roomSetKind >= 9 && roomSetKind <= 13) {
        return {21, -1};
    }
    // seat - 4 turns seats 14 and 15 into motions 10 and 11. Other seats here alternate between 8
    // for even and 9 for odd ones.
    if (roomSetKind == 1 && (seat == 14 || seat == 15)) {
        return {33, seat - 4};
    }
    return {33, seat % 2 == 0 ? 8 : 9};
}

bool RoomSmallBody(const CPlayerInfo& player) {
    return player.statusItems[2] != 0;
}

// Play seats keep their big wings. The result goes to the avatar builder as its last argument,
// both for a new figure and when a transformation dresses the own outfit again.
bool RoomBuildsWithoutWings(int32_t seat, const CPlayerInfo& player) {
    return seat >= 6 && WearsBigWings(player);
}

// House sets 1, 2 and 3 give scenes 39, 40 and 41, exactly the range RoomFurniturePoint accepts. A
// house room with another set number falls through to the room set kind.
uint8_t RoomWalkScene(uint8_t roomSetKind, uint8_t houseRoom, uint8_t houseSet) {
    if (houseRoom != 0 && houseSet >= 1 && houseSet <= 3) {
        return static_cast<uint8_t>(38 + houseSet);
    }
    switch (roomSetKind) {
        case 9: return 46;
        case 10: return 47;
        case 11: return 48;
        case 12: return 44;
        case 13: return 45;
        case 101: return 255;
        default: return 52;
    }
}

// Checks scene and place before indexing the tables. On false *out is left untouched, so the
// caller must test the result, as PutOnFurniture does.
bool RoomFurniturePoint(uint8_t scene, uint8_t place, bool standing, Vec3* out) {
    if (scene < 39 || scene > 41 || place > 7) {
        return false;
    }
    *out = (standing ? FURNITURE_STANDING : FURNITURE_PLACES)[scene - 39][place];
    return true;
}

// Settles the point by house set first, then small form, then room set and gender. Seats outside
// 0..15 get a default RoomSeatPoint, and play seats leave early without a turn of their own.
RoomSeatPoint RoomSeatStandPoint(int32_t seat, uint8_t form, bool male, uint8_t roomSetKind,
                                 uint8_t houseRoom, uint8_t houseSet) {
    RoomSeatPoint point;
    if (seat < 0 || seat >= 16) {
        return point;
    }
    const bool house = houseRoom != 0 && houseSet >= 1 && houseSet <= 3;
    if (house) {
        point.at = HOUSE_SEATS[houseSet - 1][seat];
    } else if (seat < 6) {
        point.at = PLAY_SEAT_POINTS[seat];
    }
    if (seat < 6) {
        return point;
    }
    const int32_t row = seat - 6;
    // Seat 11 in form 2 outside a house reads row 5: point (-161, 0, -103), turn 50. In a house
    // the point already set from HOUSE_SEATS stays and just the turn is added.
    if (IsSmallForm(form)) {
        if (!house) {
            point.at = SPECTATORS_SMALL[row];
        }
        point.turn = SMALL_FORM_TURNS[row];
        if (house && seat == 10) {
            point.turn = 50.0f;
        }
        return point;
    }
    if (house) {
        return point;
    }
    if (roomSetKind >= 9 && roomSetKind <= 11) {
        point.at = SPECTATORS_9_11[row];
    } else if (roomSetKind >= 12 && roomSetKind <= 13) {
        point.at = SPECTATORS_12_13[row];
    } else if (roomSetKind == 1) {
        point.at = male ? SPECTATORS_SET1_MALE[row] : SPECTATORS_SET1_FEMALE[row];
    } else {
        point.at = male ? SPECTATORS_MALE[row] : SPECTATORS_FEMALE[row];
    }
    return point;
}

// The pointer is borrowed: m_seatAvatars owns the figure. It is null for a bad seat number or a
// seat without a figure, so callers check it.
CRoomAvatar* CStateRoom::GetSeatAvatar(int32_t seat) const {
    return IsSeat(seat) ? m_seatAvatars[seat].get() : nullptr;
}

// May run again when more seats fill: the first loop skips seats that already have a figure. The
// later steps, from rest motions to furniture, go over the existing figures again each time.
void CStateRoom::BuildSeatAvatars() {
    if (g_pRoomData == nullptr) {
        return;
    }
    const CRoomData& room = *g_pRoomData;
    const uint8_t    scene = RoomWalkScene(room.m_roomSetKind, room.m_houseRoom, room.m_houseRoomSet);
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CPlayerInfo* const player = room.GetSeatPlayer(seat);
        if (player == nullptr || m_seatAvatars[seat] != nullptr) {
            continue;  // a figure is built once
        }
        const bool    spectator = seat >= PLAY_SEATS;
        CAvatarModel* model     = nullptr;
        // The parts are read from the avatar pack, whichever pack the screen last used.
        SetCurrentPack("Datas\\avatar.bin");
        // 255 and 254 dress the player's own outfit, 0..4 are preset forms. Any other value leaves
        // model null, which is why the steps below test it.
        if (player->formByte == 255 || player->formByte == 254) {
            model = CreatePlayerAvatar(*player, true, true, RoomBuildsWithoutWings(seat, *player));
        } else if (player->formByte < 5) {
            // An item's preset form stands on the form's own skeleton.
            model = CreatePresetAvatar(player->formByte, player->gender != 0 ? 1 : 0);
            if (model != nullptr) {
                model->SetBaseParts(*player);
            }
        } else {
            MRV_LOG_WARNING("seat %d has form %u, which no figure has; the seat stands empty", seat,
                            player->formByte);
        }
        ResetCurrentPack();
        if (model != nullptr && RoomSmallBody(*player)) {
            SetFigureSize(model, true);
        }
        const CWalkMask* const mask = m_stage != nullptr ? &m_stage->GetWalkMask() : nullptr;
        // Made even when model is null, so the seat still has an entry for its nickname, bubble
        // and chat.
        auto avatar = std::make_unique<CRoomAvatar>(player, model, mask, scene);
        if (room.m_houseRoom != 0) {
            SaveSeatFlags(*avatar, seat, ROOM_SAVED_FLAGS.size());
        }
        // m_ownAvatar is a plain pointer into what m_seatAvatars owns. It stays valid across the
        // std::move below, since moving a unique_ptr does not move the object, but not once the
        // seat's figure is destroyed.
        if (seat == room.m_ownSeat) {
            m_ownAvatar     = avatar.get();
            avatar->isLocal = 1;
        }
        m_seatAvatars[seat]   = std::move(avatar);
        m_seatNicknames[seat] = std::string(TextOf(player->nickname));  // for the leave line
        // PlaceSeat has to come before the camera lines, which copy the figure's position into
        // m_follow. Setting m_previousFollow to the clamped value starts the camera with no
        // distance between the two.
        if (spectator) {
            PlaceSeat(seat);
            PlaySpectatorEntryMotion(seat, *player, model);
            if (seat == room.m_ownSeat) {
                m_follow = m_seatAvatars[seat]->position;
                ClampSpectatorFocus(&m_follow);
                m_previousFollow = m_follow;
                PlaceSpectatorCamera();
            }
        } else {
            const Vec3 at = PLAY_SEAT_POINTS[seat];
            m_seatAvatars[seat]->SetPosition(at.x, at.y, at.z);
            m_seatBubbles.BindSeat(seat, player->gender != 0, *m_seatAvatars[seat]);
            // The chat is handed the raw pointer, so it must be taken back or replaced before the
            // seat's figure is destroyed.
            m_chat.SetSeatAvatar(static_cast<size_t>(seat), m_seatAvatars[seat].get());
            if (model != nullptr) {
                model->SetPosition(at);
            }
        }
    }
    PlaySeatIdleMotions();
    LinkSeatAvatars();
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const CPlayerInfo* const player = room.GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = m_seatAvatars[seat].get();
        if (player == nullptr || avatar == nullptr) {
            continue;
        }
        if (const int32_t effect = RoomStatusEffect(*player)) {
            avatar->ShowStatusEffect(effect, 1);
        } else if (player->formByte == 254) {
            avatar->ShowStatusEffect(0, 1);  // the look the server gave keeps no effect
        }
        avatar->ShowEmoteEffect(player->profileByteF);  // the record's emote byte
    }
    // Comes last because it overrides earlier steps: the furniture place replaces the seat point,
    // and the furniture motion replaces the rest motion started above.
    SeatAvatarsOnFurniture();
}

void CStateRoom::PlaySpectatorEntryMotion(int32_t seat, const CPlayerInfo& player,
                                          CAvatarModel* model) {
    if (model == nullptr || g_pMotionLib == nullptr || g_pRoomData == nullptr) {
        return;
    }
    const RoomEntryMotion entry = RoomSpectatorEntryMotion(seat, player.formByte,
                                                           g_pRoomData->m_roomSetKind,
                                                           g_pRoomData->m_houseRoom);
    const bool             male   = player.gender != 0;
    // The cast to unsigned is reached only for an index of 0 or more; a negative one has already
    // chosen the random motion.
    CMotionResource* const motion = entry.index < 0
                                        ? g_pMotionLib->GetRandomMotion(entry.category, male)
                                        : g_pMotionLib->GetMotion(entry.category,
                                                                  static_cast<uint32_t>(entry.index), male);
    model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
}

// Stored by flag first, then by seat. count saves just the leading entries of ROOM_SAVED_FLAGS,
// and a larger count than the list holds is cut to its size.
void CStateRoom::SaveSeatFlags(const CRoomAvatar& avatar, int32_t seat, size_t count) {
    for (size_t i = 0; i < count && i < ROOM_SAVED_FLAGS.size(); ++i) {
        m_savedFlags[i][seat] = avatar.modeFlags[ROOM_SAVED_FLAGS[i]];
    }
}

// Half size goes with double motion speed, 0.06 against 0.03. The model must not be null, but a
// model without a hierarchy or motion player is merely scaled.
void CStateRoom::SetFigureSize(CAvatarModel* model, bool small) {
    const float size = small ? 0.5f : 1.0f;
    model->SetScale(size, size, size);
    if (model->GetHierarchy() != nullptr && model->GetHierarchy()->GetMotionPlayer() != nullptr) {
        model->GetHierarchy()->GetMotionPlayer()->m_speed = small ? 0.06f : 0.03f;
    }
}

// Players lying or sitting on a house's furniture when the room opens are put on their places.
void CStateRoom::SeatAvatarsOnFurniture() {
    if (g_pRoomData == nullptr || g_pRoomData->m_houseRoom == 0 || IsModeDialogOpen()) {
        return;
    }
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        // Places run from 0 to 7; a higher value, such as the 255 tested below, means there is no
        // furniture to put the player on.
        if (player == nullptr || player->furnitureSeat > 7) {
            continue;
        }
        // The figure is looked up by nickname rather than by seat index, and the first match is
        // taken.
        const std::string_view nickname = TextOf(player->nickname);
        CRoomAvatar*           avatar   = nullptr;
        for (const auto& candidate : m_seatAvatars) {
            if (candidate != nullptr && nickname == candidate->name) {
                avatar = candidate.get();
                break;
            }
        }
        if (avatar == nullptr) {
            continue;
        }
        // Overwritten for each seated player, so after the loop it holds the place of the highest
        // such seat.
        m_lastFurniturePlace = player->furnitureSeat;
        PutOnFurniture(*avatar, *player, seat, player->furnitureSeat);
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->furnitureSeat != 255 && m_ownAvatar != nullptr) {
        m_ownAvatar->modeFlags[ROOM_AVATAR_SEATED] = 1;
    }
}

// Marks the figure as seated, moves and turns it, then starts the motion. The seated flag is set
// even when the scene has no such furniture point; the figure then keeps its position.
void CStateRoom::PutOnFurniture(CRoomAvatar& avatar, const CPlayerInfo& player, int32_t seat,
                                uint8_t place) {
    avatar.modeFlags[ROOM_AVATAR_SEATED] = 1;
    Vec3 at{};
    if (RoomFurniturePoint(avatar.sceneId, place, false, &at)) {
        avatar.SetPosition(at.x, at.y, at.z);
    }
    // Places 0 and 2 are turned by -90 degrees, the others face 0.
    avatar.yawDegrees         = place == 0 || place == 2 ? -90.0f : 0.0f;
    CRoomAvatar* const  figure = GetSeatAvatar(seat);
    CAvatarModel* const model  = figure != nullptr ? figure->GetModel() : nullptr;
    if (model != nullptr && g_pMotionLib != nullptr) {
        // Each place has its own motion category: places 0..7 use 66..73, so place 3 plays from
        // 69.
        model->PlayMotion(g_pMotionLib->GetRandomMotion(66 + place, player.gender != 0), 1, 1, 0, 0,
                          -1, -1);
    }
}

void CStateRoom::LinkSeatAvatars() {
    // Under the scene root the figures are drawn, lit, with the stage; the exit unlinks them
    // before the next state's clear-out could delete what the seats own.
    CSceneNode* const root = g_pSceneMgr != nullptr ? g_pSceneMgr->GetRoot() : nullptr;
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        CRoomAvatar* const avatar = m_seatAvatars[seat].get();
        if (avatar == nullptr) {
            continue;
        }
        avatar->LinkModels(root);
        // Spectators' companions are taken off after LinkModels, so one that was linked by that
        // call is removed too.
        if (seat < PLAY_SEATS) {
            continue;
        }
        // Watchers show no companions.
        for (CAvatarModel* const companion :
             {avatar->GetPetModel(), avatar->GetBabyModel(), avatar->GetFairyModel()}) {
            if (companion != nullptr && companion->GetParent() != nullptr) {
                companion->GetParent()->RemoveChild(companion);
            }
        }
    }
}

// A null root is the signal to unlink. The figures themselves stay in m_seatAvatars and can be
// linked again.
void CStateRoom::UnlinkSeatAvatars() {
    for (auto& avatar : m_seatAvatars) {
        if (avatar != nullptr) {
            avatar->LinkModels(nullptr);
        }
    }
}

void CStateRoom::PlaySeatIdleMotions() {
    if (g_pRoomData == nullptr) {
        return;
    }
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
        CRoomAvatar* const       avatar = GetSeatAvatar(seat);
        if (player == nullptr || avatar == nullptr) {
            continue;
        }
        // A figure held by a special item's action keeps it, and so do the seats after it.
        if (avatar->modeFlags[ROOM_AVATAR_SEATED] != 0) {
            return;
        }
        CAvatarModel* const model = avatar->GetModel();
        if (model == nullptr || g_pMotionLib == nullptr) {
            continue;
        }
        model->PlayMotion(g_pMotionLib->GetRandomMotion(RoomIdleCategory(*player), player->gender != 0),
                          1, 1, 0, 0, -1, -1);
    }
}

// Applies the position stored in the record to another player's figure. The own seat is left out,
// and so are spectator seats.
void CStateRoom::MoveSeatAvatar(int32_t seat) {
    if (g_pRoomData == nullptr || seat < 0 || seat >= PLAY_SEATS) {
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    if (player == nullptr || avatar == nullptr || seat == g_pRoomData->m_ownSeat) {
        return;
    }
    const Vec3 target{player->position[0], player->position[1], player->position[2]};
    // State 0 sets the figure at the given point and walks it on from there. In any other state it
    // turns first and then stops at the target, without being set there directly by this method.
    if (player->moveState == 0) {
        avatar->SetPosition(target.x, target.y, target.z);
        avatar->StartWalk(player->facingByte);
    } else {
        avatar->SetFacing(player->facingByte);
        avatar->StopWalkAt(&target);
    }
}

void CStateRoom::OnSeatOutfitChanged(CMsg& msg) {
    uint8_t seat = 0, skin = 0, body = 0;
    MsgReadByte(msg, seat);
    MsgReadByte(msg, skin);
    MsgReadByte(msg, body);
    int32_t codes4[4] = {};
    msg.ReadData(codes4, sizeof codes4);
    int32_t count = 0;
    msg.ReadData(&count, 4);
    // The count is checked against the bytes left before the vector is sized, so a false count
    // cannot cause a huge allocation: 1000 items need 4000 bytes, and with 40 left the message is
    // dropped. Nothing has been written to the record yet.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) * 4 > msg.GetRemaining()) {
        MRV_LOG_WARNING("an outfit change promises %d items, the message has %zu bytes left", count,
                        msg.GetRemaining());
        return;
    }
    std::vector<int32_t> items(static_cast<size_t>(count));
    msg.ReadData(items.data(), items.size() * 4);
    if (!IsSeat(seat) || g_pRoomData == nullptr) {
        MRV_LOG_WARNING("an outfit change names seat %u; ignored", seat);
        return;
    }
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    player->skinTone         = skin;
    player->bodyClass        = body;
    player->trailItemCode    = codes4[0];
    player->photoStickerCode = codes4[1];
    player->rainbowCardCode  = codes4[2];
    player->specialItemCode  = codes4[3];
    // The message carries the complete outfit, so the old one is cleared first; otherwise items
    // that were taken off would remain. The record must be finished before RedressSeatFigure,
    // which reads everything from it.
    player->ClearWorn();
    WearRoomOutfitItems(*player, items);
    RedressSeatFigure(seat, *player);
    ShowSeatItemBadges();
}

// A figure in its new outfit: off big-winged furniture, re-dressed, its flags, rest motion and
// status effect taken from the record.
void CStateRoom::RedressSeatFigure(int32_t seat, const CPlayerInfo& playerRecord) {
    const CPlayerInfo* const player = &playerRecord;
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    CAvatarModel* const model = avatar != nullptr ? avatar->GetModel() : nullptr;
    // A preset form is not re-dressed. The new outfit waits in the record until TRANSFORM_OWN_LOOK
    // dresses it, while the rest motion and status effect below are still refreshed.
    if (model != nullptr && (player->formByte == 255 || player->formByte == 254)) {
        const bool bigWings  = WearsShortListWings(*player);
        // Remembered before the flag is cleared, because the move off the furniture below must
        // happen only for a figure that was seated until now.
        const bool wasSeated = avatar->modeFlags[ROOM_AVATAR_SEATED] != 0;
        if (bigWings && seat < PLAY_SEATS && avatar->modeFlags[ROOM_AVATAR_SEATED] != 0) {
            // Just the player who owns the seat reports leaving the furniture; for other seats the
            // flag is cleared locally.
            if (seat == g_pRoomData->m_ownSeat) {
                hall::SendEmpty(MSG_ROOM_FURNITURE_LEAVE);
            }
            avatar->modeFlags[ROOM_AVATAR_SEATED] = 0;
        }
        if (bigWings && seat < PLAY_SEATS && g_pRoomData->m_houseRoom != 0 &&
            avatar->modeFlags[ROOM_AVATAR_SEATED] == 0 && wasSeated) {
            avatar->SetPosition(-252.0f, 1.0f, -94.0f);  // off the furniture, clear of the bed
        }
        RedressFigure(*player, model, bigWings && seat >= PLAY_SEATS);
        avatar->CopySpecialFlags();
        // Must follow CopySpecialFlags, so that the saved flags belong to the new outfit. Form 255
        // saves the first two entries, form 254 the full list.
        SaveSeatFlags(*avatar, seat, player->formByte == 255 ? 2 : ROOM_SAVED_FLAGS.size());
    }
    if (seat < PLAY_SEATS && model != nullptr) {
        PlayRandomMotion(model, OutfitIdleCategory(*player, false), player->gender != 0);
    }
    if (avatar != nullptr) {
        if (const int32_t effect = RoomStatusEffect(*player, StatusOrder::Outfit)) {
            avatar->HideStatusEffects();
            avatar->ShowStatusEffect(effect, 1);
        } else if (player->formByte == 254) {
            avatar->ShowStatusEffect(0, 1);
        }
    }
}

// Bit n of the mask stands for play seat n, so mask 5 transforms seats 0 and 2; bits above 5 have
// no effect. The new form goes into the player's record as well as onto the model.
void CStateRoom::TransformSeatAvatars(uint8_t kind, uint32_t mask, const uint8_t* forms) {
    if (g_pRoomData == nullptr) {
        return;
    }
    m_transformMask = mask;
    const auto each = [this, mask](auto&& apply) {
        for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
            CPlayerInfo* const  player = g_pRoomData->GetSeatPlayer(seat);
            CRoomAvatar* const  avatar = GetSeatAvatar(seat);
            CAvatarModel* const model  = avatar != nullptr ? avatar->GetModel() : nullptr;
            // apply is called for a player without a model too, so that a preset can still update
            // the record; each callback tests the model itself.
            if ((mask & (1u << seat)) != 0 && player != nullptr) {
                apply(seat, *player, model);
            }
        }
    };
    // The parts come from the avatar pack.
    SetCurrentPack("Datas\\avatar.bin");
    switch (kind) {
        case TRANSFORM_OWN_LOOK:
            each([](int32_t seat, CPlayerInfo& player, CAvatarModel* model) {
                if (model == nullptr) {
                    return;
                }
                // Tested before formByte is overwritten, since the old form tells whether the own
                // outfit has to be dressed again. A figure already in form 255 skips that.
                if (player.formByte != 255) {
                    // A preset form's skeleton stays: the own outfit is dressed on it.
                    RedressFigure(player, model, RoomBuildsWithoutWings(seat, player));
                }
                player.formByte = 255;
                PlayRandomMotion(model, TransformIdleCategory(player), player.gender != 0);
            });
            // Runs after the dressing pass, which would otherwise put the wings and the base face
            // back on.
            each([](int32_t, CPlayerInfo& player, CAvatarModel* model) {
                if (model == nullptr) {
                    return;
                }
                if (WearsShortListWings(player)) {
                    model->SetPartByItem(WORN_WINGS, 0, false);
                }
                PutOnTransformFace(model, player, 13704, 13710);
                if (RoomSmallBody(player)) {
                    SetFigureSize(model, false);
                }
            });
            StartTransformation();
            break;
        case TRANSFORM_PRESET:
            if (forms == nullptr) {
                break;
            }
            // forms is indexed by seat, not by the order of the set bits: mask 5 reads forms[0]
            // and forms[2]. The array must reach at least the highest seat in the mask.
            each([forms](int32_t seat, CPlayerInfo& player, CAvatarModel* model) {
                player.formByte = forms[seat];
                if (model == nullptr) {
                    return;
                }
                model->WearPresetOutfit(player.formByte, player.gender != 0 ? 1 : 0);
                model->SetBodyShape(1.0f, 1.0f);
                // The form comes from outside and may be 5 or more, so it is checked before it
                // indexes PRESET_IDLES. A player whose flags are not clear gets category 0 instead
                // of the form's own.
                const int32_t category =
                    player.formByte < 5 && player.IsFlagClear() ? PRESET_IDLES[player.formByte] : 0;
                PlayRandomMotion(model, category, player.gender != 0);
            });
            m_transformation.Start(Now());
            break;
        case TRANSFORM_FACE:
            each([](int32_t, CPlayerInfo& player, CAvatarModel* model) {
                if (model != nullptr) {
                    PutOnTransformFace(model, player, 20118, 20117);
                }
            });
            m_transformation.Start(Now());
            break;
        default:
            break;
    }
    // The cases leave by break, even when forms is null, so that this reset is reached. An early
    // return from the switch would leave the avatar pack selected.
    ResetCurrentPack();
}

// Flag 7 is tested after each item, so the shine ends up off whether its item comes before or
// after the hand prop in the list. Default parts are filled in once the whole list has been worn.
void WearRoomOutfitItems(CPlayerInfo& player, const std::vector<int32_t>& items) {
    for (const int32_t code : items) {
        player.WearItem(code, FindDressInfo(code).partKind);
        // A hand prop puts the shine of the outfit out.
        if (player.specialFlags[FLAG_HAND_PROP] != 0) {
            player.specialFlags[0] = 0;
        }
    }
    player.FillDefaultParts();
}

// Strips attached models and parts before dressing, so nothing of the old outfit is left beside
// the new. The model must not be null. bigWings asks for the build without them; play seats pass
// false.
void CStateRoom::RedressFigure(const CPlayerInfo& player, CAvatarModel* model, bool bigWings) {
    model->RemoveAttachedModels();
    model->RemoveAllParts();
    SetCurrentPack("Datas\\avatar.bin");
    DressAvatarModel(player, model, true, true, bigWings);
    ResetCurrentPack();
}

void CStateRoom::RefreshSeatPet(int32_t seat, int32_t mode) {
    if (g_pRoomData == nullptr || seat < 0 || seat >= PLAY_SEATS) {
        return;
    }
    CRoomAvatar* const avatar = GetSeatAvatar(seat);
    CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (avatar == nullptr || player == nullptr) {
        return;
    }
    // The picture preloader may be reading the pet's pictures.
    const std::lock_guard<std::recursive_mutex> lock(GetPicLock());
    // The old pet goes in either mode. Any mode but 1 ends here; mode 1 builds the carried pet
    // anew, and without a carried pet it just restarts the rest motion.
    avatar->DestroyPet();
    if (mode != 1) {
        return;
    }
    if (player->GetCarriedPet() != nullptr) {
        avatar->SetPet(player->GetCarriedPet());
        avatar->CreatePet();
    }
    PlayRandomMotion(avatar->GetModel(), OutfitIdleCategory(*player, true), player->gender != 0);
    // The rebuilt pet model is new, so the linking done when the room's figures were built does
    // not cover it and it has to be linked here.
    if (avatar->GetPetModel() != nullptr) {
        avatar->LinkBesideFigure(avatar->GetPetModel());
    }
}

// Rebuilds the pet only while one is carried. For an own seat among the spectators RefreshSeatPet
// returns at once, as it serves seats 0..5.
void CStateRoom::OnOwnPetChanged() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    if (local != nullptr && local->GetCarriedPet() != nullptr && g_pRoomData != nullptr) {
        RefreshSeatPet(g_pRoomData->m_ownSeat, 1);
    }
}

void CStateRoom::OnSeatPetChanged(CMsg& msg) {
    // The record has stored the pet; the figure follows it.
    uint8_t seat = 0;
    MsgReadByte(msg, seat);
    if (msg.IsBad() || g_pRoomData == nullptr || !IsSeat(seat)) {
        return;
    }
    const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat);
    if (player == nullptr) {
        return;
    }
    // The record keeps the pet 3032 names as the seat's current one; it walks with its owner
    // only when the record says it is out.
    const CAvatarInfo* const pet = player->GetCarriedPet();
    // Mode 0 takes the pet off the figure, both when none is carried and when its state is not 1.
    // IsSeat above also lets spectator seats through; RefreshSeatPet turns those away.
    RefreshSeatPet(seat, pet != nullptr && pet->state == 1 ? 1 : 0);
}
