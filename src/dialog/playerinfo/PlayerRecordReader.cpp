// The full record of one player (2038) into a scratch record. Counts are checked against what
// the body still holds before anything is read for them, and every slot index against its array.

#include "dialog/playerinfo/PlayerRecordReader.h"

#include <algorithm>
#include <memory>

#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfoMgr_PetFields.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace record_reader {

// Both ends belong to the range, since GroupOf tests with >= and <=.
struct CostumeCodes {
    int32_t first;
    int32_t last;
};
// The group number is used by Wear as an index into costumeGroups without a further check. The
// highest here is 20 and the array has 21 places, so a row with a higher group needs
// RECORD_COSTUME_GROUPS raised first.
struct CostumeRow {
    int32_t      group;
    CostumeCodes codes;
};

// Single codes are ranges of one.
constexpr CostumeRow COSTUMES[] = {
    {0, {17379, 17380}},  {0, {17537, 17538}},  {0, {21743, 21744}},    {1, {17697, 17698}},
    {1, {21141, 21142}},  {1, {27683, 27684}},  {2, {22434, 22435}},    {2, {22964, 22965}},
    {3, {23877, 23878}},  {3, {25348, 25348}},  {3, {26394, 26394}},    {3, {26844, 26844}},
    {3, {27031, 27031}},  {3, {27910, 27911}},  {3, {28198, 28199}},    {3, {28349, 28354}},
    {3, {28463, 28466}},  {3, {28479, 28480}},  {3, {28932, 28945}},    {3, {29630, 29633}},
    {4, {28355, 28358}},  {4, {28473, 28474}},  {4, {28948, 28949}},    {5, {28196, 28197}},
    {5, {28946, 28947}},  {6, {29156, 29157}},  {7, {29973, 29974}},    {8, {27737, 27738}},
    {9, {28345, 28346}},  {10, {28475, 28476}}, {11, {28477, 28478}},   {12, {23982, 23983}},
    {13, {26393, 26393}}, {14, {25247, 25248}}, {15, {25249, 25250}},   {16, {25347, 25347}},
    {16, {26843, 26843}}, {16, {27030, 27030}}, {17, {910100, 910101}}, {18, {26207, 26208}},
    {19, {23268, 23269}}, {20, {23314, 23315}},
};

// The one group whose costume keeps the partner's wings.
constexpr int32_t WINGS_KEPT_GROUP = 17;
// Groups whose costume leaves the wings on in a couple view.
constexpr int32_t COUPLE_WINGS_GROUPS[] = {9, 19, 20};

constexpr size_t  WORN_WINGS_SLOT     = WORN_WINGS;
constexpr size_t  WORN_UPPER_ARM_SLOT = WORN_UPPER_ARM;
// Compared with the part kind after % 100, so kinds 65, 165 and 265 all count as this one.
constexpr int32_t UPPER_ARM_KIND      = 65;
constexpr int32_t BANGLE_KIND         = 66;

// One entry of the counter list is a four-byte value followed by a one-byte kind.
constexpr size_t COUNTER_BYTES = 5;

// The field's own type decides how many bytes leave the body. Changing the width of a record field
// therefore shifts everything read after it.
template <class T>
void Read(CMsg& msg, T& value) {
    msg.ReadData(&value, sizeof value);
}

// For values that are tested or converted before they are stored. T is named by the caller because
// it sets the width on the wire.
template <class T>
T Take(CMsg& msg) {
    T value{};
    msg.ReadData(&value, sizeof value);
    return value;
}

void Skip(CMsg& msg, size_t bytes) {
    uint8_t byte = 0;
    for (size_t i = 0; i < bytes; ++i) {
        msg.ReadData(&byte, 1);
    }
}

// The bad flag is tested first, because a count whose read failed may still be the zero Take
// starts with and would pass as an empty list. Negative counts go before the cast, which would
// turn them into huge ones. With 1000 bytes left, 300 items of 4 bytes need 1200 and are turned
// down. The size is a lower bound for entries of varying length, so ReadAll still checks the
// message at its end.
bool Fits(const CMsg& msg, int64_t count, size_t each, const char* what) {
    if (msg.IsBad() || count < 0 || static_cast<uint64_t>(count) * each > msg.GetRemaining()) {
        MRV_LOG_WARNING("the player record promises %lld %s in %zu bytes; ignored",
                        static_cast<long long>(count), what, msg.GetRemaining());
        return false;
    }
    return true;
}

// A string into a record field, cut on a whole character.
template <size_t N>
void ReadText(CMsg& msg, char (&field)[N]) {
    std::string text;
    msg >> text;
    SetText(field, text);
}

bool Wear(PlayerRecord& record, RecordReply reply, int32_t code, int32_t partKind);

// Slots are emptied first, then filled by Wear, and only afterwards are the default parts added,
// so a default never competes with an item still to come. An item Wear drops does not fail the
// record, and its four bytes are already consumed.
bool ReadWorn(CMsg& msg, RecordReply reply, PlayerRecord& r) {
    const int32_t count = Take<int32_t>(msg);
    if (!Fits(msg, count, 4, "worn items")) {
        return false;
    }
    std::fill(std::begin(r.info.worn), std::end(r.info.worn), ITEM_CODE_EMPTY);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t code = Take<int32_t>(msg);
        Wear(r, reply, code, FindDressInfo(code).partKind);
    }
    r.info.FillDefaultParts();
    return true;
}

void ReadFamily(CMsg& msg, PlayerInfoData& r) {
    msg >> r.familyName;
    // An empty name means the family block ends here, so none of the following fields may be read.
    if (r.familyName[0] == '\0') {
        return;
    }
    r.familyRole = static_cast<int16_t>(Take<uint16_t>(msg));
    Read(msg, r.familyByte);
    Read(msg, r.familyValue);
    Read(msg, r.hasFamily);
    msg >> r.familyText;
    // The block was in the body and had to be consumed to stay in step. The name and role are then
    // withdrawn, leaving the record looking like that of a player without a family.
    if (r.hasFamily == 0) {
        r.familyRole = -1;
        SetText(r.familyName, "");
    }
}

// The stored count is capped while the loop runs over the promised count, because the fields after
// the pets can only be found by reading past all of them.
bool ReadPets(CMsg& msg, PlayerRecord& r) {
    const uint8_t count = Take<uint8_t>(msg);
    if (!Fits(msg, count, PET_RECORD_MIN_BYTES, "pets")) {
        return false;
    }
    r.info.petCount = static_cast<uint8_t>(std::min<size_t>(count, PLAYER_MAX_PETS));
    for (size_t k = 0; k < count; ++k) {
        auto pet = std::make_unique<CAvatarInfo>();
        ReadPetFields(msg, *pet);
        if (k >= PLAYER_MAX_PETS) {
            continue;  // read to stay in step, then dropped
        }
        // With several pets in state 1 the last one kept wins. A dropped pet never gets here, so
        // shownPet is an index below petCount.
        if (pet->state == 1) {
            r.shownPet = static_cast<int32_t>(k);
        }
        r.info.SetPet(k, std::move(pet));
    }
    // Done after the loop, when the chosen pet has been handed to the record.
    if (r.shownPet >= 0) {
        r.info.SetCarriedPet(static_cast<size_t>(r.shownPet));
    }
    return true;
}

void ReadBaby(CMsg& msg, PlayerInfoData& data, CPlayerInfo& info) {
    Read(msg, data.babyId);
    // An id of -1 stands for no baby, and nothing more of the block follows it.
    if (data.babyId == -1) {
        return;
    }
    auto baby    = std::make_unique<CAvatarLook>();
    baby->babyId = data.babyId;
    msg >> baby->name;
    Read(msg, baby->kind);
    Read(msg, baby->value1);  // level
    Read(msg, baby->value3);
    Read(msg, baby->value4);
    Read(msg, baby->value5);
    info.SetBaby(std::move(baby));
}

bool ReadCounters(CMsg& msg, PlayerRecord& r) {
    const int32_t count = Take<int32_t>(msg);
    if (!Fits(msg, count, COUNTER_BYTES, "counters")) {
        return false;
    }
    // Set from the promised count, so it is 1 even when none of the kinds is one the array holds.
    r.countersPresent = count != 0 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t value = Take<int32_t>(msg);
        const uint8_t kind  = Take<uint8_t>(msg);
        // Kinds count from one and the array from zero: value 40 with kind 3 lands in counters[2].
        // Other kinds are read and passed over, and a repeated kind overwrites the earlier value.
        if (kind >= 1 && kind <= r.counters.size()) {
            r.counters[kind - 1u] = value;
        }
    }
    return true;
}

// The first matching row decides. Neighbouring codes may belong to different groups: 28945 gives
// 3, 28947 gives 5 and 28948 gives 4, so ranges cannot be merged because they touch.
int32_t GroupOf(int32_t code) {
    for (const CostumeRow& row : COSTUMES) {
        if (code >= row.codes.first && code <= row.codes.last) {
            return row.group;
        }
    }
    return RECORD_COSTUME_NONE;
}

// Places one code and notes its costume group. The partner's view is settled here, item by item,
// while the viewed player's record keeps what it wears until Adjust is called. A second item for
// the same slot replaces the first.
bool Wear(PlayerRecord& record, RecordReply reply, int32_t code, int32_t partKind) {
    PlayerInfoData& r    = record.info;
    const int       slot = WornSlotOfKind(partKind);
    if (slot < 0 || static_cast<size_t>(slot) >= RECORD_WORN_SLOTS) {
        MRV_LOG_WARNING("worn item %d of part kind %d names no slot of the record; dropped", code,
                        partKind);
        return false;
    }
    const size_t  index = static_cast<size_t>(slot);
    const int32_t kind  = partKind % 100;
    if (kind == UPPER_ARM_KIND || kind == BANGLE_KIND) {
        // The partner's arm items are not drawn in the couple views.
        r.worn[index] = reply == RecordReply::First ? code : 0;
        return true;
    }
    r.worn[index] = code;
    // Only the kinds that keep their own number as the slot mark a costume.
    const int32_t group = kind == slot ? GroupOf(code) : RECORD_COSTUME_NONE;
    // Flagged for both replies, but only the partner loses the wings at once. Code 17379 in a
    // matching slot flags group 0 and puts the base part back in the wings slot, while 910100
    // flags group 17 and leaves that slot alone.
    if (group != RECORD_COSTUME_NONE) {
        record.costumeGroups[static_cast<size_t>(group)] = 1;
        if (reply == RecordReply::Partner && group != WINGS_KEPT_GROUP) {
            r.worn[WORN_WINGS_SLOT] = r.baseParts[WORN_WINGS_SLOT];
        }
    }
    return true;
}

// Works from the flags Wear has set, so it must follow the reading of the worn items. One flagged
// group outside the exempt list is enough to take the wings off, even if an exempt group is
// flagged too. An upper-arm slot that is already 0 stays 0.
void Adjust(PlayerRecord& record) {
    PlayerInfoData& r = record.info;
    for (size_t group = 0; group < RECORD_COSTUME_GROUPS; ++group) {
        const bool keepsWings =
            std::find(std::begin(COUPLE_WINGS_GROUPS), std::end(COUPLE_WINGS_GROUPS),
                      static_cast<int32_t>(group)) != std::end(COUPLE_WINGS_GROUPS);
        if (record.costumeGroups[group] != 0 && !keepsWings) {
            r.worn[WORN_WINGS_SLOT] = r.baseParts[WORN_WINGS_SLOT];
            break;
        }
    }
    if (r.worn[WORN_UPPER_ARM_SLOT] != 0) {
        r.worn[WORN_UPPER_ARM_SLOT] = r.baseParts[WORN_UPPER_ARM_SLOT];
    }
}

// Expects a freshly constructed record: flags, counters and shownPet are set here but not cleared,
// so a reused one would carry over old values. The reads follow the order of the body and cannot
// be rearranged.
RecordRead ReadAll(CMsg& msg, RecordReply reply, std::string_view ownNickname, PlayerRecord& out) {
    // The same object under two names: r for its plain fields, out.info for its methods.
    PlayerInfoData& r      = out.info;
    const int32_t   result = Take<int32_t>(msg);
    // Tested before the result is used, since a failed read could leave the 0 that means success.
    if (msg.IsBad()) {
        return RecordRead::Short;
    }
    if (result != 0) {
        return RecordRead::Refused;
    }
    msg >> r.nickname;
    Read(msg, r.gender);
    msg >> r.loverName;
    Read(msg, r.ringKind);
    msg >> r.shortText;
    Read(msg, r.info1);
    Read(msg, r.ringKindCopy);
    msg >> r.partnerName;
    Read(msg, r.info3);
    Read(msg, r.info7);
    Read(msg, r.titleByte);
    Read(msg, r.info4);
    Read(msg, r.experience);
    Read(msg, r.gMoney);
    Read(msg, r.mMoney);
    Read(msg, r.info5);
    Read(msg, r.markA);
    Read(msg, r.info6);
    Read(msg, r.markB);
    Read(msg, out.hideTwt);
    int64_t total = 0;
    for (size_t i = 0; i < out.values.size(); ++i) {
        Read(msg, out.values[i]);
        if (i < 4) {
            total += out.values[i];
        }
    }
    // Summed in 64 bits and clamped: two values of 2000000000 add up to 4000000000 and are stored
    // as 2147483647 instead of wrapping to a negative total.
    out.total = static_cast<int32_t>(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
    Read(msg, r.byteSpareA);
    Read(msg, r.byteSpareB);
    Read(msg, r.info8);
    Read(msg, r.level100Points);
    Read(msg, r.info9);
    Read(msg, r.info13);
    out.info.UpdateLevel();
    out.info.UpdateLevel100();
    // The body carries these four parts only, and index 4 is skipped. They are read ahead of the
    // worn items because Wear may copy from baseParts.
    for (const size_t part : {1u, 2u, 3u, 5u}) {
        Read(msg, r.baseParts[part]);
    }
    if (!ReadWorn(msg, reply, out)) {
        return RecordRead::Short;
    }
    ReadFamily(msg, r);
    Read(msg, r.acceptBills);
    Read(msg, r.acceptInvites);
    Read(msg, r.showInfo);
    // This must agree with what the body holds, or all later fields are misread. The empty test
    // keeps an unknown own name from matching a record whose nickname is empty.
    if (r.showInfo != 0 || (!ownNickname.empty() && ownNickname == TextOf(r.nickname))) {
        Read(msg, r.profileAge);
        ReadText(msg, r.profileCity);
        ReadText(msg, r.profileIm);
        ReadText(msg, r.profileConstellation);
    }
    Read(msg, r.info21);
    for (int16_t& word : r.info14) {
        Read(msg, word);
    }
    Skip(msg, 2);  // the eighth word has no field of its own
    Read(msg, r.info22);
    Read(msg, r.info19);
    Read(msg, r.state4);
    Read(msg, r.state5);
    Read(msg, r.sendCount);
    Read(msg, r.info23);
    Read(msg, r.info25);
    Read(msg, r.info28);
    if (!ReadPets(msg, out)) {
        return RecordRead::Short;
    }
    ReadBaby(msg, r, out.info);
    Read(msg, r.info29);
    Read(msg, r.info30);
    Read(msg, r.spareBlockC);
    Read(msg, r.angelLevel);
    Read(msg, r.info31);
    // The partner's body has none of this. Reading on would run past its end and turn a whole
    // record into Short.
    if (reply == RecordReply::First) {
        for (int32_t* const value :
             {&r.spareBlockB1, &r.spareBlockB2, &r.spareBlockB4, &r.spareBlockB5}) {
            Read(msg, *value);
        }
        if (!ReadCounters(msg, out)) {
            return RecordRead::Short;
        }
    }
    // The single check for all the plain reads above, which do not test the message themselves.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the player record of %s is short; ignored", r.nickname);
        return RecordRead::Short;
    }
    return RecordRead::Ok;
}

}  // namespace record_reader

int32_t CostumeGroupOfItem(int32_t code) {
    return record_reader::GroupOf(code);
}

bool WearRecordItem(PlayerRecord& record, RecordReply reply, int32_t code, int32_t partKind) {
    return record_reader::Wear(record, reply, code, partKind);
}

void ApplyCoupleAdjustment(PlayerRecord& record) {
    record_reader::Adjust(record);
}

RecordRead ReadPlayerRecord(CMsg& msg, RecordReply reply, std::string_view ownNickname,
                            PlayerRecord& out) {
    return record_reader::ReadAll(msg, reply, ownNickname, out);
}
