/*
 * Holds the fixed data behind the bangle pages (control positions, picture paths, step prices,
 * result texts) and converts between messages and plain values. The lookups read constant tables
 * and answer an unknown design or progress with null, an empty value or a fallback. A reader takes
 * a reply from the start of its body, result code first, and returns nullopt when the body is too
 * short or promises an impossible count. A refusal by the server is still a value, with its
 * nonzero code inside. The send functions build one request each and pass it either straight to
 * GameSend or through CSecurityPassword.
 */
#include "dialog/bangle/BangleRules.h"

#include <algorithm>

#include "gamedata/GameLinks.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"

namespace bangle {

namespace {

// Each design's places: the workshop pages' two pictures and two labels, the show page's
// picture and label. The music design's show picture stays where the layout puts it.
constexpr Spot STAR_SPOTS[] = {
    {"LetterType0", 252, 192},     {"LetterType1", 488, 192},    {"LetterTypeTex0", 298, 195},
    {"LetterTypeTex1", 535, 195},  {"SmithingType0", 251, 186},  {"SmithingType1", 488, 186},
    {"PresentType0", 243, 233},    {"PresentType1", 482, 233},   {"PresentTypeTex0", 293, 239},
    {"PresentTypeTex1", 530, 239}, {"ShowBnagleType", 253, 224}, {"ShowTex", 303, 228},
};
constexpr Spot MUSIC_SPOTS[] = {
    {"LetterType0", 252, 192},     {"LetterType1", 488, 192},   {"LetterTypeTex0", 298, 199},
    {"LetterTypeTex1", 535, 199},  {"SmithingType0", 251, 186}, {"SmithingType1", 488, 186},
    {"PresentType0", 243, 233},    {"PresentType1", 482, 233},  {"PresentTypeTex0", 293, 244},
    {"PresentTypeTex1", 530, 244}, {"ShowTex", 303, 228},
};
constexpr Spot HEART_SPOTS[] = {
    {"LetterType0", 265, 134},     {"LetterType1", 501, 132},    {"LetterTypeTex0", 297, 257},
    {"LetterTypeTex1", 532, 257},  {"SmithingType0", 251, 126},  {"SmithingType1", 488, 126},
    {"PresentType0", 262, 193},    {"PresentType1", 497, 193},   {"PresentTypeTex0", 294, 323},
    {"PresentTypeTex1", 497, 323}, {"ShowBnagleType", 265, 170}, {"ShowTex", 303, 286},
};

// The three tables below take their control names from here, so a slot index means the same
// control whichever table is chosen.
constexpr const char* BUY_SLOTS[CATALOGUE_SLOT] = {"BuyWinType0", "BuyWinType1", "BuyWinType2"};
constexpr Spot        BUY_LOW[CATALOGUE_SLOT]   = {
             {BUY_SLOTS[0], 205, 231}, {BUY_SLOTS[1], 360, 231}, {BUY_SLOTS[2], 513, 231}};
constexpr Spot BUY_HIGH[CATALOGUE_SLOT] = {
    {BUY_SLOTS[0], 220, 187}, {BUY_SLOTS[1], 376, 187}, {BUY_SLOTS[2], 530, 187}};
constexpr Spot BUY_BOX[CATALOGUE_SLOT] = {
    {BUY_SLOTS[0], 234, 218}, {BUY_SLOTS[1], 386, 218}, {BUY_SLOTS[2], 541, 218}};

// Reads an i32 and says whether the body still held it.
bool ReadInt(CMsg& msg, int32_t& value) {
    // Cleared first so that the caller's earlier value is not taken for data. Many callers drop
    // the return value, make several reads in a row and test the message once at the end, so they
    // depend on the bad mark staying set after the first failed read.
    value = 0;
    msg.ReadData(&value, sizeof value);
    return !msg.IsBad();
}

// True means the reader must give up. Callers that already know the read failed use it just for
// the log line.
bool Short(const CMsg& msg, const char* what) {
    if (!msg.IsBad()) {
        return false;
    }
    MRV_LOG_WARNING("the bangle reply %u ends before its %s (%zu body bytes); ignored", msg.GetID(),
                    what, msg.GetBodySize());
    return true;
}

}  // namespace

// Null for an unknown id, which BanglePicture also uses as its test for a known design.
const char* BangleName(int32_t bangle) {
    switch (bangle) {
        case STAR_UNICORN:
            return "星耀独角兽";
        case MUSIC:
            return "美秒音乐";
        case WARM_HEART:
            return "暖暖爱心";
        default:
            return nullptr;
    }
}

// The id is not checked here, and the suffix must not be null, so test the answer of
// ProgressSuffix before passing it on. For example, item 7 with "_Bangle0.an" gives
// BangleSystem\7_Bangle0.an.
std::string ItemPicture(int32_t item, const char* suffix) {
    return "BangleSystem\\" + std::to_string(item) + suffix;
}

std::string BanglePicture(int32_t bangle, const char* suffix) {
    return BangleName(bangle) != nullptr ? ItemPicture(bangle, suffix) : PIC_EMPTY;
}

// Matches exact steps of 20 and does not round: 40 still gives the first picture, 60 the second,
// and 50 gives null.
const char* ProgressSuffix(int32_t progress) {
    switch (progress) {
        case 0:
        case 20:
        case 40:
            return "_Bangle0.an";
        case 60:
        case 80:
            return "_Bangle1.an";
        case 100:
            return "_Bangle2.an";
        default:
            return nullptr;
    }
}

// The span points at constant tables, so it stays valid after the call. Lengths differ, 11 places
// for the music design and 12 for the other two, so loop over the span's own size. An unknown
// design gives an empty span, and such a loop moves nothing.
std::span<const Spot> PlacementOf(int32_t bangle) {
    switch (bangle) {
        case STAR_UNICORN:
            return STAR_SPOTS;
        case MUSIC:
            return MUSIC_SPOTS;
        case WARM_HEART:
            return HEART_SPOTS;
        default:
            return {};
    }
}

// Null for a slot out of range or an unknown design. Slot 1 lies at 360, 231 for the star and
// music designs and at 376, 187 for the heart.
const Spot* BuySlotSpot(int32_t bangle, size_t slot) {
    if (slot >= CATALOGUE_SLOT) {
        return nullptr;
    }
    if (bangle == STAR_UNICORN || bangle == MUSIC) {
        return &BUY_LOW[slot];
    }
    return bangle == WARM_HEART ? &BUY_HIGH[slot] : nullptr;
}

// A slot out of range gets the first slot's place, unlike BuySlotSpot, which returns null.
Spot BoxSlotSpot(size_t slot) {
    return BUY_BOX[slot < CATALOGUE_SLOT ? slot : 0];
}

// Shares its row with the heart design, so moving BUY_HIGH moves both.
Spot EmptySlotSpot(size_t slot) {
    return BUY_HIGH[slot < CATALOGUE_SLOT ? slot : 0];
}

// Looked up by the progress already reached: 40 gives 3000 and 4800000. At 100 the answer is a
// real price of zero, which differs from the nullopt given for a value between steps, such as 50.
std::optional<StepPrice> StepPriceAt(int32_t progress) {
    switch (progress) {
        case 0:
            return StepPrice{1000, 1200000};
        case 20:
            return StepPrice{2000, 2400000};
        case 40:
            return StepPrice{3000, 4800000};
        case 60:
            return StepPrice{4000, 9600000};
        case 80:
            return StepPrice{5000, 9600000};
        case 100:
            return StepPrice{0, 0};
        default:
            return std::nullopt;
    }
}

// The reply id picks the row and the code picks the text. Rows with fewer than six texts are
// filled up with null, so code 2 of the give reply has a text and code 3 has none. Callers must
// expect null, also for a successful forge, whose row starts with it.
const char* ResultText(uint16_t reply, int32_t code, int32_t wearFlag) {
    struct Row {
        uint16_t    reply;
        const char* texts[6];
    };
    static constexpr Row ROWS[] = {
        {MSG_BANGLE_BUY_ACK,
         {"购买成功", "数据库错误", "数据错误", "赠送好友并且领奖后才可以再次购买哦 ", "买不起"}},
        {MSG_BANGLE_BOX_BUY_ACK, {"购买成功", "数据库错误", "数据错误", "已经买过这款", "买不起"}},
        {MSG_BANGLE_GIVE_ACK, {"赠送成功", "数据错误", "该手环已经赠送过了"}},
        {MSG_BANGLE_ENGRAVE_ACK, {"刻字成功", "数据错误", "金钱不足", "该手镯已经赠送,无法刻字"}},
        {MSG_BANGLE_FORGE_ACK,
         {nullptr, "数据库错误", "打造次数已用完", "金钱不足", "已经打造完成",
          "需要刻字以后才可以打造"}},
        {MSG_BANGLE_WEAR_ACK, {"装备成功", "数据库错误", "已物品装备", "数据错误", "未装备该物品"}},
        {MSG_BANGLE_BOX_WEAR_ACK,
         {"装备成功", "数据库错误", "已物品装备", "数据错误", "未装备该物品"}},
        {MSG_BANGLE_REWARD_ACK, {"领取成功", "数据库错误", "该手镯已经领取过了", "该手镯还未完成"}},
    };
    // The limit matches the size of texts in Row; change both together.
    if (code < 0 || code >= 6) {
        return nullptr;
    }
    // Tested before the table, because a wear row has just one text for code 0, the one for
    // putting on. A zero flag means the bangle was taken off.
    if (code == 0 && wearFlag == 0 &&
        (reply == MSG_BANGLE_WEAR_ACK || reply == MSG_BANGLE_BOX_WEAR_ACK)) {
        return "卸载成功";
    }
    for (const Row& row : ROWS) {
        if (row.reply == reply) {
            return row.texts[code];
        }
    }
    return nullptr;
}

// --- readers

std::optional<int32_t> ReadCode(CMsg& msg) {
    int32_t code = 0;
    if (!ReadInt(msg, code)) {
        Short(msg, "result");
        return std::nullopt;
    }
    return code;
}

// All or nothing: if one entry is cut short, the entire list is dropped.
std::optional<std::vector<GiftEntry>> ReadGifts(CMsg& msg) {
    int32_t count = 0;
    if (!ReadInt(msg, count)) {
        Short(msg, "count");
        return std::nullopt;
    }
    // Each entry takes at least two terminators and an i32.
    constexpr size_t ENTRY_MIN = 2 + sizeof(int32_t);
    // Checked before the vector is sized, so a bad count cannot cause a huge allocation. With 20
    // bytes left, 20 / 6 allows 3 entries and a count of 4 is refused. The negative test comes
    // first because the cast would turn -1 into a very large number.
    if (count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / ENTRY_MIN) {
        MRV_LOG_WARNING(
            "the bangle gift list promises %d entries, its body holds %zu more bytes; "
            "ignored",
            count, msg.GetRemaining());
        return std::nullopt;
    }
    std::vector<GiftEntry> entries(static_cast<size_t>(count));
    for (GiftEntry& entry : entries) {
        char giver[GIFT_NAME_MAX + 1];
        char receiver[GIFT_NAME_MAX + 1];
        msg >> giver >> receiver;
        ReadInt(msg, entry.bangle);
        entry.giver    = giver;
        entry.receiver = receiver;
    }
    // Covers the reads in the loop, whose results were not looked at.
    if (Short(msg, "gift entries")) {
        return std::nullopt;
    }
    return entries;
}

std::optional<WorkshopBangle> ReadWorkshopBangle(CMsg& msg) {
    WorkshopBangle bangle;
    if (!ReadInt(msg, bangle.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    // On a refusal the reader stops here, and the remaining fields keep their defaults. Check
    // result before using them.
    if (bangle.result != 0) {
        return bangle;
    }
    char text[ENGRAVING_MAX + 1];
    ReadInt(msg, bangle.bangle);
    msg >> text;
    bangle.text = text;
    // The reads follow the order of the fields in the body; swapping two of them would still
    // succeed but mix up the values.
    ReadInt(msg, bangle.progress);
    ReadInt(msg, bangle.firstClaimed);
    ReadInt(msg, bangle.secondClaimed);
    ReadInt(msg, bangle.secondOffered);
    if (Short(msg, "workshop bangle")) {
        return std::nullopt;
    }
    return bangle;
}

std::optional<BoxPage> ReadBoxPage(CMsg& msg) {
    BoxPage page;
    if (!ReadInt(msg, page.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    if (page.result != 0) {
        return page;
    }
    int32_t count = 0;
    ReadInt(msg, count);
    constexpr size_t ENTRY = 2 * sizeof(int32_t);
    // IsBad is part of the test because the result of reading the count was dropped, and a failed
    // read could otherwise pass as an empty page.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / ENTRY) {
        MRV_LOG_WARNING(
            "the bangle box list promises %d boxes, its body holds %zu more bytes; "
            "ignored",
            count, msg.GetRemaining());
        return std::nullopt;
    }
    // A page has two slots; whatever else the server sends is passed over.
    page.count = std::min(static_cast<size_t>(count), BOX_SLOTS);
    // No check is needed after the loop, since the count test proved the bytes are there. The
    // second number of each pair must still be read to reach the next box. With 5 boxes in 40
    // bytes, two are kept and 24 bytes stay unread.
    for (size_t i = 0; i < page.count; ++i) {
        int32_t ignored = 0;
        ReadInt(msg, page.boxes[i]);
        ReadInt(msg, ignored);
    }
    return page;
}

std::optional<ShownBangle> ReadShownBangle(CMsg& msg) {
    ShownBangle shown;
    if (!ReadInt(msg, shown.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    if (shown.result != 0) {
        return shown;
    }
    ReadInt(msg, shown.kind);
    ReadInt(msg, shown.bangle);
    // The texts follow only a nonzero bangle. With zero the body is complete here, and reading on
    // would make a good reply look short.
    if (!msg.IsBad() && shown.bangle != 0) {
        int32_t ignored = 0;
        char    text[ENGRAVING_MAX + 1];
        char    second[GIFT_NAME_MAX + 1];
        ReadInt(msg, ignored);
        msg >> text >> second;
        shown.text   = text;
        shown.second = second;
    }
    if (Short(msg, "bangle")) {
        return std::nullopt;
    }
    return shown;
}

std::optional<Counts> ReadCounts(CMsg& msg) {
    Counts counts;
    if (!ReadInt(msg, counts.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    if (counts.result != 0) {
        return counts;
    }
    for (int32_t& c : counts.c) {
        ReadInt(msg, c);
    }
    if (Short(msg, "counts")) {
        return std::nullopt;
    }
    return counts;
}

std::optional<Catalogue> ReadCatalogue(CMsg& msg) {
    Catalogue catalogue;
    if (!ReadInt(msg, catalogue.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    if (catalogue.result != 0) {
        return catalogue;
    }
    int32_t count = 0;
    ReadInt(msg, count);
    constexpr size_t ENTRY = 3 * sizeof(int32_t);
    // An entry takes 12 bytes, so 30 bytes left allow 2 entries and a count of 3 is refused.
    if (msg.IsBad() || count < 0 || static_cast<size_t>(count) > msg.GetRemaining() / ENTRY) {
        MRV_LOG_WARNING(
            "the bangle catalogue promises %d entries, its body holds %zu more bytes; "
            "ignored",
            count, msg.GetRemaining());
        return std::nullopt;
    }
    // Three slots; entries past them are passed over.
    catalogue.count = std::min(static_cast<size_t>(count), CATALOGUE_SLOT);
    for (size_t i = 0; i < catalogue.count; ++i) {
        ReadInt(msg, catalogue.entries[i].id);
        ReadInt(msg, catalogue.entries[i].currency);
        ReadInt(msg, catalogue.entries[i].price);
    }
    return catalogue;
}

std::optional<ForgeResult> ReadForgeResult(CMsg& msg) {
    ForgeResult forged;
    if (!ReadInt(msg, forged.result)) {
        Short(msg, "result");
        return std::nullopt;
    }
    // The outcome is read only on success; after a refusal it keeps its default.
    if (forged.result == 0 && !ReadInt(msg, forged.outcome)) {
        Short(msg, "outcome");
        return std::nullopt;
    }
    return forged;
}

// --- requests

void SendEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

// The values go out in list order, four bytes each, with no count in front, so the caller must
// supply exactly what the id expects.
void SendInts(uint16_t id, std::initializer_list<int32_t> values) {
    CMsg msg(id);
    for (const int32_t value : values) {
        msg.WriteData(&value, sizeof value);
    }
    GameSend(msg, 1);
}

// Builds the same body as SendInts but hands it to CSecurityPassword, as SendGive and SendEngrave
// do.
void SendGuardedInts(uint16_t id, std::initializer_list<int32_t> values) {
    CMsg msg(id);
    for (const int32_t value : values) {
        msg.WriteData(&value, sizeof value);
    }
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void SendGive(int32_t index, const std::string& friendName) {
    CMsg msg(MSG_BANGLE_GIVE);
    msg.WriteData(&index, sizeof index);
    msg << friendName;
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void SendEngrave(int32_t index, const std::string& text) {
    CMsg msg(MSG_BANGLE_ENGRAVE);
    msg.WriteData(&index, sizeof index);
    msg << text;
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void SendName(uint16_t id, const std::string& name) {
    CMsg msg(id);
    msg << name;
    GameSend(msg, 1);
}

// Here the name comes before the numbers, the reverse of SendGive.
void SendOtherShow(const std::string& name, int32_t kind, int32_t index) {
    CMsg msg(MSG_BANGLE_OTHER_SHOW);
    msg << name;
    msg.WriteData(&kind, sizeof kind);
    msg.WriteData(&index, sizeof index);
    GameSend(msg, 1);
}

}  // namespace bangle
