// The couple dialogs' tables, texts and replies. Names and vows are other players' text: they
// are cut on whole characters and joined into texts, never used as formats.

#include "gamedata/social/CoupleTables.h"

#include <cstring>
#include <iterator>

#include "gamedata/CodeText.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

// Either item identifies the kind, but only `a` is given back, so the order within a pair matters.
// It is not by number: kind 10 has 16422 before 16419.
struct LoverRing {
    int32_t a, b;  // the two items of a kind; `a` is the one the certificate shows
};
// By ring kind 1..11.
constexpr LoverRing LOVER_RINGS[COUPLE_RING_KINDS] = {
    {1421, 1432}, {1423, 1428},   {1422, 1427},   {1424, 1429},   {1425, 1430},   {1426, 1431},
    {2532, 2533}, {12848, 12849}, {13765, 13766}, {16422, 16419}, {21540, 21539},
};
constexpr int32_t INTIMATE_FIRST_RING = 26304;  // kind 1; each further kind 2 lower

// The intimate ring items' catalogue names by kind, as the shop names them.
constexpr const char* INTIMATE_ITEM_NAMES[COUPLE_RING_KINDS] = {
    "密友草戒",         "密友925纯银戒",      "密友K-GOLD纯金戒", "密友卡迪奥红宝石戒",
    "密友挚爱一生钻戒", "密友ZazarEradu戒指", "密友永恒海洋之心", "密友恋爱之心",
    "密友蓝星密语戒指", "密友缤纷糖果戒指",   "密友恶魔之泪",
};

// Badges count from 1, so badge 1 is entry 0.
constexpr const char* BADGE_NAMES[COUPLE_BADGES] = {"亲密无间", "心心相印", "情有独钟", "至情至真",
                                                    "相濡以沫"};

constexpr const char* UNKNOWN_ERROR = "未知错误。";

// The answer to sending an application, so 0 has a text here. The refusals repeat the words of
// COUPLE_REFUSALS in CoupleRequests.cpp; a change of wording belongs in both.
constexpr CodeText LOVER_APPLY[] = {
    {0, "您的情侣申请已发送,请耐心等待回复"},
    {-1, "昵称或誓言过长"},
    {-2, "同性别不能成为情侣"},
    {-3, "自己等级不够"},
    {-4, "您的还没有情侣戒指"},
    {-5, "自己不在频道里。"},
    {-6, "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得"},
    {-7, "您已经有一个合法伴侣了"},
    {-8, "自己在游戏房间里"},
    {-13, "对方等级不够"},
    {-14, "对方没有您所指定的情侣戒指，不能申请情侣"},
    {-15, "情侣双方需同时在线且处于同一频道中"},
    {-16, "对方没足够魅力值"},
    {-17, "对方不是单身的"},
    {-18, "对方正处于游戏房间中，无法对其发出申请"},
};

// The intimate-friend dialog's words; the marriage dialog keeps only the rows marked shared.
struct IntimateRow {
    int32_t     code;
    const char* text;
    // False makes the marriage dialog show the general error for this code instead of the row's
    // text.
    bool        shared;
};
constexpr IntimateRow INTIMATE_APPLY[] = {
    {0, "您的密友申请已发送,请耐心等待回复", true},
    {-1, "同样为昵称或信件内容错误", true},
    {-2, "同性别不能成为密友", false},
    {-3, "等级不够 要大于10级", true},
    {-4, "一方没有女女结婚卡", true},
    {-5, "自己不在频道里。", false},
    {-6, "您的魅力值尚未达到要求,魅力值可以通过情侣模式获得", false},
    {-7, "已结婚或有女女", true},
    {-8, "对方在房间里 可能是防止游戏的时候发吧", true},
    {-13, "对方等级不够", false},
    {-14, "没有密友卡", false},
    {-15, "对方不在线", true},
    {-16, "对方没足够魅力值", false},
    {-17, "对方不是单身的", false},
    {-18, "对方正处于游戏房间中，无法对其发出申请", false},
    {-19, "双方性别不一致 或非女女", true},
};

// Codes belong to their message and cannot be shared between tables: -3 is "not online in the same
// channel" here, but "level too low" in the application tables.
constexpr CodeText INTIMATE_RING_CHANGE[] = {
    {0, "更换戒指申请成功，请等待密友回复"},
    {-1, "您没有密友,不能更换戒指"},
    {-2, "您没有新戒指"},
    {-3, "密友双方需同时在线且处于同一频道中"},
    {-4, "对方正处于游戏房间中，无法对其发出申请"},
    {-5, "对方没有您所指定的密友戒指，不能更换。"},
};
// Holds the same codes as the intimate table, 0 to -5; a code added to one alone would show as the
// general error in the other dialog.
constexpr CodeText LOVER_RING_CHANGE[] = {
    {0, "更换戒指申请成功，请等待配偶回复"},
    {-1, "您没有情侣,不能更换戒指"},
    {-2, "您没有新戒指"},
    {-3, "情侣双方需同时在线且处于同一频道中"},
    {-4, "对方正处于游戏房间中，无法对其发出申请"},
    {-5, "对方没有您所指定的情侣戒指，不能更换"},
};

// Codes 0 and -6 are missing because BadgeEquipAckText builds their texts itself.
constexpr CodeText BADGE_EQUIP[] = {
    {-5, "栏位已满"},     {-4, "徽章信息错误"}, {-3, "该徽章已卸载"},
    {-2, "该徽章已装备"}, {-1, "该徽章未获得"},
};

// The name functions return references, so their empty result needs a string that outlives the
// call.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

// True means the body was long enough so far, the opposite sense of Short in CoupleRequests.cpp.
bool Whole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s (%u) ends early; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

// The string is taken from the body first and cut afterwards, so a long text does not shift the
// fields behind it.
std::string ReadText(CMsg& msg) {
    std::string text;
    msg >> text;
    return GbkTruncate(text, COUPLE_TEXT_BYTES - 1);
}

// The return value alone cannot tell a short body from a real number; callers must test the
// message before they branch on it, or at the end of a run of plain fields.
int32_t ReadI32(CMsg& msg) {
    int32_t value = 0;
    msg.ReadData(&value, 4);
    return value;
}

uint8_t ReadU8(CMsg& msg) {
    uint8_t value = 0;
    MsgReadByte(msg, value);
    return value;
}

// A count of 32-bit values the body must still hold; false (logged) otherwise.
bool ReadCodes(CMsg& msg, const char* what, std::vector<int32_t>* out) {
    const int32_t n = ReadI32(msg);
    if (!Whole(msg, what)) {
        return false;
    }
    // Checked before the vector is sized, so a false count cannot ask for a huge allocation.
    // Dividing the remaining bytes avoids the overflow n * 4 could have: 10 bytes left allow 2
    // codes, so a count of 3 is refused. This refusal does not mark the message bad, so callers
    // must heed the return value; a later Whole would not notice it.
    if (n < 0 || static_cast<size_t>(n) > msg.GetRemaining() / 4) {
        MRV_LOG_WARNING("%s (%u) promises %d codes, the body holds %zu bytes more", what,
                        msg.GetID(), n, msg.GetRemaining());
        return false;
    }
    std::vector<int32_t> codes(static_cast<size_t>(n));
    for (int32_t& code : codes) {
        code = ReadI32(msg);
    }
    // With a null `out` the codes are still read and checked, which moves the message past a list
    // the caller has no use for.
    if (out != nullptr) {
        *out = std::move(codes);
    }
    return !msg.IsBad();
}

// The length of the array decides how many values are taken, so it is part of the wire layout;
// DressCouplePerson indexes four of them.
void ReadBaseParts(CMsg& msg, CouplePerson& person) {
    for (int32_t& part : person.baseParts) {
        part = ReadI32(msg);
    }
}

// 6519's person block: str, u8 gender, u8 body class, u8 skin, i32 x4, i32 n, n i32.
bool ReadPerson(CMsg& msg, CouplePerson& person) {
    // Cut twice, to the general text limit and then to the nickname's, so the shorter one holds.
    person.nickname  = GbkTruncate(ReadText(msg), PLAYER_NICKNAME_BYTES - 1);
    person.gender    = ReadU8(msg);
    person.bodyClass = ReadU8(msg);
    person.skinTone  = ReadU8(msg);
    ReadBaseParts(msg, person);
    // This also covers the fields above: ReadCodes tests the message right after the count, so an
    // earlier short read fails there.
    return ReadCodes(msg, "a certificate's person", &person.worn);
}

}  // namespace

// --- rings -------------------------------------------------------------------------------------

int32_t LoverRingKindOfItem(int32_t code) {
    // Returns 0 for an item that is no lover's ring. Item 1428 is the second of entry 1, so it
    // gives kind 2.
    for (int32_t kind = 1; kind <= COUPLE_RING_KINDS; ++kind) {
        const LoverRing& ring = LOVER_RINGS[kind - 1];
        if (ring.a == code || ring.b == code) {
            return kind;
        }
    }
    return 0;
}

// Not a full inverse of LoverRingKindOfItem: 1428 gives kind 2, and kind 2 gives back 1423.
int32_t LoverRingModelItem(int32_t kind) {
    return kind >= 1 && kind <= COUPLE_RING_KINDS ? LOVER_RINGS[kind - 1].a : 0;
}

// Kind 1 is 26304, kind 3 is 26300 and kind 11, the last, is 26284. Any other kind gives 0.
int32_t IntimateRingItemCode(int32_t kind) {
    return kind >= 1 && kind <= COUPLE_RING_KINDS ? INTIMATE_FIRST_RING - 2 * (kind - 1) : 0;
}

const std::string& IntimateRingItemName(int32_t kind) {
    return kind >= 1 && kind <= COUPLE_RING_KINDS ? Gbk(INTIMATE_ITEM_NAMES[kind - 1]) : Empty();
}

// Compares whole names byte for byte, so the argument must be GBK and exactly the catalogue's
// name. Empty text is kind 0.
int32_t IntimateRingKindOfName(const std::string& gbk) {
    for (int32_t kind = 1; kind <= COUPLE_RING_KINDS; ++kind) {
        if (!gbk.empty() && IntimateRingItemName(kind) == gbk) {
            return kind;
        }
    }
    return 0;
}

// An unknown relation gets the couple names here, while RingName in CoupleRequests.cpp gives it
// the intimate ones.
const std::string& RelationRingName(uint8_t relation, int32_t kind) {
    return relation == COUPLE_KIND_INTIMATE ? IntimateRingName(kind) : CoupleRingName(kind);
}

// --- badges and levels -------------------------------------------------------------------------

const std::string& CoupleBadgeName(int32_t index) {
    return index >= 1 && index <= COUPLE_BADGES ? Gbk(BADGE_NAMES[index - 1]) : Empty();
}

const std::string& CoupleBadgeNameOfCode(int32_t code) {
    // A code far from the badges names none; the difference is taken wide so it cannot wrap.
    const int64_t index = int64_t{code} - COUPLE_FIRST_BADGE + 1;
    // The first badge's code gives index 1, the one before it gives 0 and so no name. Narrowing is
    // done only after the range check.
    return index >= 1 && index <= COUPLE_BADGES ? CoupleBadgeName(static_cast<int32_t>(index))
                                                : Empty();
}

int32_t CoupleHonourRows(uint8_t level) {
    // One row for levels 0..5, then one more every five levels; the table has five.
    const int32_t rows = (static_cast<int32_t>(level) - 1) / 5 + 1;
    // The cast to signed matters at level 0: -1 / 5 is 0 in C++, which gives one row. Level 6
    // gives 5 / 5 + 1 = 2, level 21 gives 5, and level 26 would give 6 and is held at the table's
    // size.
    return rows > COUPLE_BADGES ? COUPLE_BADGES : rows;
}

const char* CoupleStarPicture(uint8_t level) {
    static constexpr const char* STARS[] = {
        "IntimateFriend\\empty.an",      "IntimateFriend\\PatchStar1.an",
        "IntimateFriend\\PatchStar2.an", "IntimateFriend\\PatchStar3.an",
        "IntimateFriend\\PatchStar4.an", "IntimateFriend\\PatchStar5.an",
        "IntimateFriend\\PatchStar6.an",
    };
    // A new picture every four levels: 0 to 3 show the empty one, 4 the first star, 24 the sixth.
    // From 28 on the step is past the array and stays at the last picture.
    const size_t step = level / 4u;
    return STARS[step < std::size(STARS) ? step : std::size(STARS) - 1];
}

// --- result texts ------------------------------------------------------------------------------

std::string CoupleApplyAckText(CoupleDialog dialog, uint8_t kind, int32_t code) {
    if (kind == COUPLE_KIND_COUPLE) {
        const char* const text = TextForCode(LOVER_APPLY, code);
        return Gbk(text != nullptr ? text : UNKNOWN_ERROR);
    }
    if (kind != COUPLE_KIND_INTIMATE) {
        return "";
    }
    for (const IntimateRow& row : INTIMATE_APPLY) {
        if (row.code == code) {
            // The row is found by code first and judged by dialog after. Code -5 shows its text in
            // the intimate dialog and the general error in the marriage dialog.
            return Gbk(dialog == CoupleDialog::Intimate || row.shared ? row.text : UNKNOWN_ERROR);
        }
    }
    // A code without a row, such as -9, is an error text in the marriage dialog but shows nothing
    // in the intimate one.
    return dialog == CoupleDialog::Marriage ? Gbk(UNKNOWN_ERROR) : "";
}

std::string CoupleBreakAckText(uint8_t kind, int32_t code) {
    static constexpr CodeText LOVERS[] = {
        {-2, "您没有情侣,不能解除情侣"},
        {-1, "解除情侣必须拥有忘情水,请去商城购买"},
        {0, "您的解除情侣申请已递交，解除情侣成功。"},
    };
    static constexpr CodeText INTIMATE[] = {
        {-2, "没结婚或密友"},
        {-1, "没有忘情水"},
        {0, "您的解除密友申请已递交，解除情侣成功"},
    };
    const char* text = nullptr;
    if (kind == COUPLE_KIND_COUPLE) {
        text = TextForCode(LOVERS, code);
    } else if (kind == COUPLE_KIND_INTIMATE) {
        text = TextForCode(INTIMATE, code);
    }
    // An unknown kind and an unlisted code both arrive here as null and show nothing.
    return text != nullptr ? Gbk(text) : "";
}

// The reply's table is chosen by the dialog that is open, not by a kind; every dialog but the
// intimate one uses the lovers' words.
std::string RingChangeAckText(CoupleDialog dialog, int32_t code) {
    const char* const text = dialog == CoupleDialog::Intimate
                                 ? TextForCode(INTIMATE_RING_CHANGE, code)
                                 : TextForCode(LOVER_RING_CHANGE, code);
    return Gbk(text != nullptr ? text : UNKNOWN_ERROR);
}

std::string CoupleHonourAckText(int32_t code) {
    return code == 3 ? Gbk("数据库错误") : "";
}

// Passes through to the shared builder, so the dialogs ask in the same words as its other callers.
std::string RingQuestionText(const RingChangeApply& question) {
    return RingChangeQuestion(question);
}

std::string BadgeEquipAckText(const BadgeEquipAck& ack) {
    if (ack.code == 0) {
        return Gbk(ack.equip == 1 ? "徽章装备成功!" : "徽章卸载成功!");
    }
    // The text names the badge to take off first, which is why ReadBadgeEquipAck reads a badge
    // code for this refusal too.
    if (ack.code == -6) {
        const std::string& name = CoupleBadgeNameOfCode(ack.badgeCode);
        if (name.empty()) {
            return "error";
        }
        return Gbk("请卸下当前的密友徽章(") + name + Gbk(")，再进行替换。");
    }
    const char* const text = TextForCode(BADGE_EQUIP, ack.code);
    return text != nullptr ? Gbk(text) : "";
}

// --- replies -----------------------------------------------------------------------------------

bool ReadCoupleBreakAck(CMsg& msg, CoupleBreakAck& out) {
    out.kind = ReadU8(msg);
    out.code = ReadI32(msg);
    return Whole(msg, "a break-up result");
}

bool ReadCoupleHonourAck(CMsg& msg, CoupleHonourAck& out) {
    out.code = ReadI32(msg);
    // Success is 0 in this reply, not the 1 used by the messages of CoupleRequests.cpp. The badge
    // is read only then.
    if (!msg.IsBad() && out.code == 0) {
        out.badge = ReadU8(msg);
    }
    return Whole(msg, "an honour result");
}

bool ReadBadgeEquipAck(CMsg& msg, BadgeEquipAck& out) {
    out.code = ReadI32(msg);
    // The body has three shapes: 0 brings badge code and equip flag, -6 the badge code alone, and
    // the rest nothing. Fields not brought keep the caller's values.
    if (!msg.IsBad() && out.code == 0) {
        out.badgeCode = ReadI32(msg);
        out.equip     = ReadU8(msg);
    } else if (!msg.IsBad() && out.code == -6) {
        out.badgeCode = ReadI32(msg);
    }
    return Whole(msg, "a badge result");
}

bool ReadCoupleInfo(CMsg& msg, CoupleInfo& out) {
    out.code = ReadI32(msg);
    // A refusal ends the body here and still returns true, so the caller must look at out.code
    // before using the page.
    if (msg.IsBad() || out.code != 0) {
        return Whole(msg, "the couple page");
    }
    out.value = ReadI32(msg);
    // Reads without a target step over fields the page does not keep. Each must stay with its
    // width, or every later field is read from the wrong place.
    ReadU8(msg);
    out.badge = ReadU8(msg);
    ReadI32(msg);
    out.level = ReadU8(msg);
    out.vow   = ReadText(msg);
    ReadText(msg);
    // Steps over 23 bytes in all: three single bytes, then five 32-bit values.
    for (int i = 0; i < 3; ++i) {
        ReadU8(msg);
    }
    for (int i = 0; i < 5; ++i) {
        ReadI32(msg);
    }
    // The list is dropped, but its count is still checked, because the partner's block starts
    // right behind it.
    if (!ReadCodes(msg, "the couple page", nullptr)) {
        return false;
    }
    CouplePerson& partner = out.partner;
    partner.nickname      = GbkTruncate(ReadText(msg), PLAYER_NICKNAME_BYTES - 1);
    partner.gender        = ReadU8(msg);
    // The partner's block is not laid out like ReadPerson's: two bytes and a 32-bit value are
    // skipped between the gender and the base parts, so that reader cannot be used here.
    ReadU8(msg);
    ReadU8(msg);
    ReadI32(msg);
    ReadBaseParts(msg, partner);
    // No body class is kept from this message, so it is fixed; the skin tone is not set here at
    // all.
    partner.bodyClass = 1;
    return ReadCodes(msg, "the couple page's partner", &partner.worn) &&
           Whole(msg, "the couple page");
}

bool ReadCoupleCertificate(CMsg& msg, CoupleCertificate& out) {
    out.code = ReadI32(msg);
    if (msg.IsBad() || out.code != 0) {
        return Whole(msg, "a certificate");
    }
    out.number   = ReadI32(msg);
    out.item     = ReadI32(msg);
    out.ring     = ReadU8(msg);
    out.nameLine = ReadText(msg);
    out.content  = ReadText(msg);
    // The order is the wire's, boy before girl. && stops at the first failure, so the girl is not
    // read from a wrong position when the boy's list was refused.
    return ReadPerson(msg, out.boy) && ReadPerson(msg, out.girl) && Whole(msg, "a certificate");
}

bool ReadCoupleNoteResult(CMsg& msg, bool& known) {
    const uint8_t code = ReadU8(msg);
    // Code 0 is known but brings no fields. A code above 3 sets this false while the function can
    // still return true, so the caller needs both results.
    known              = code <= 3;
    if (!msg.IsBad() && (code == 1 || code == 2)) {
        // The note's contents are read only to prove that the body is complete; codes 1 and 2
        // bring text, byte, text, and code 3 byte, text.
        ReadText(msg);
        ReadU8(msg);
        ReadText(msg);
    } else if (!msg.IsBad() && code == 3) {
        ReadU8(msg);
        ReadText(msg);
    }
    return Whole(msg, "a couple note result");
}

bool ReadCoupleCode(CMsg& msg, int32_t& code) {
    code = ReadI32(msg);
    return Whole(msg, "a couple result");
}

void DressCouplePerson(const CouplePerson& person, CPlayerInfo& record) {
    SetText(record.nickname, person.nickname);
    record.gender    = person.gender;
    record.bodyClass = person.bodyClass;
    // Zero stands for no skin tone given and leaves the record's own in place.
    if (person.skinTone != 0) {
        record.skinTone = person.skinTone;
    }
    // Where the four parts go in the record: the last lands in slot 5, and slots 0 and 4 are not
    // written here.
    constexpr size_t BASE_SLOTS[4] = {1, 2, 3, 5};
    for (size_t i = 0; i < std::size(BASE_SLOTS); ++i) {
        record.baseParts[BASE_SLOTS[i]] = person.baseParts[i];
    }
    // Has to come before the loop, so that nothing worn earlier mixes with this person's items.
    record.ClearWorn();
    for (const int32_t code : person.worn) {
        const int32_t kind = FindDressInfo(code).partKind;
        const int     slot = WornSlotOfKind(kind);
        // An item without a usable slot costs only itself; the rest of the outfit is still put on.
        if (slot < 0 || static_cast<size_t>(slot) >= PLAYER_NAMED_SLOTS) {
            MRV_LOG_WARNING("couple view: worn item %d of part kind %d has no slot; dropped", code,
                            kind);
            continue;
        }
        record.WearItem(code, kind);
    }
    // Left until the worn items are in place, since the defaults are meant for what they leave
    // open.
    record.FillDefaultParts();
}

// --- requests ----------------------------------------------------------------------------------

CMsg CoupleApplyRequest(const std::string& target, const std::string& vow, uint8_t ring,
                        int32_t kind) {
    CMsg msg(MSG_COUPLE_APPLY);
    msg << target << vow;
    MsgWriteByte(msg, ring);
    // The kind is sent as four bytes here, although the questions and results carry it as one.
    msg.WriteData(&kind, 4);
    return msg;
}

CMsg CoupleBreakRequest() {
    CMsg msg(MSG_COUPLE_BREAK);
    msg << "";
    return msg;
}

// Shares its message id with LoverRingChangeRequest but not the layout: this one names the item
// and writes the kind as one byte, the other writes it as four.
CMsg IntimateRingChangeRequest(uint8_t ring, const std::string& itemName) {
    CMsg msg(MSG_RING_CHANGE);
    MsgWriteByte(msg, ring);
    msg << itemName;
    MsgWriteByte(msg, COUPLE_KIND_INTIMATE);
    return msg;
}

CMsg LoverRingChangeRequest(uint8_t ring) {
    CMsg msg(MSG_RING_CHANGE);
    MsgWriteByte(msg, ring);
    msg << "";
    // Widened into a local because WriteData copies four bytes from the address, and the constant
    // itself is only one byte wide.
    const int32_t kind = COUPLE_KIND_COUPLE;
    msg.WriteData(&kind, 4);
    return msg;
}

CMsg CoupleHonourRequest(uint8_t badge) {
    CMsg msg(MSG_COUPLE_HONOUR);
    MsgWriteByte(msg, badge);
    return msg;
}

// The badge is named by its item code, as in the reply, not by the 1-based index CoupleBadgeName
// takes.
CMsg BadgeEquipRequest(int32_t badgeCode, bool equip) {
    CMsg msg(MSG_BADGE_EQUIP);
    msg.WriteData(&badgeCode, 4);
    MsgWriteByte(msg, equip ? 1 : 0);
    return msg;
}

CMsg RingQuestionAnswer(int32_t button, const RingChangeApply& question) {
    CMsg msg(MSG_RING_CHANGE_ANSWER);
    // Any other button gives a message with the id and no fields, so a caller that wants a plain
    // refusal must pass the no button.
    if (button == COUPLE_ANSWER_YES || button == COUPLE_ANSWER_NO) {
        MsgWriteByte(msg, button == COUPLE_ANSWER_YES ? 1 : 0);
        MsgWriteByte(msg, question.ring);
        MsgWriteByte(msg, question.kind);
    }
    return msg;
}
