// The couple dialogs' tables, texts, readers and requests, with bodies written field by field as
// the server writes them and requests compared byte by byte.

#include "gamedata/social/CoupleTables.h"
#include "gamedata/social/RingNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "MsgWriter.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

std::vector<uint8_t> Body(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return bytes;
}

TEST(CoupleTables, RingTablesMapItemsToKinds) {
    EXPECT_EQ(LoverRingKindOfItem(1432), 1);
    EXPECT_EQ(LoverRingKindOfItem(1421), 1);
    EXPECT_EQ(LoverRingKindOfItem(1427), 3);
    EXPECT_EQ(LoverRingKindOfItem(21539), 11);
    EXPECT_EQ(LoverRingKindOfItem(26304), 0) << "an intimate ring is no lover ring";
    const int32_t models[] = {1421, 1423, 1422, 1424, 1425, 1426, 2532, 12848, 13765, 16422, 21540};
    for (int32_t kind = 1; kind <= COUPLE_RING_KINDS; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(LoverRingModelItem(kind), models[kind - 1]);
        EXPECT_EQ(LoverRingKindOfItem(models[kind - 1]), kind);
        EXPECT_EQ(IntimateRingItemCode(kind), 26304 - 2 * (kind - 1));
        const std::string& name = IntimateRingItemName(kind);
        EXPECT_EQ(name.rfind(Gbk("密友"), 0), 0u) << "catalogue names begin with 密友";
        EXPECT_EQ(IntimateRingKindOfName(name), kind);
    }
    // A kind outside the tables names nothing and shows no model.
    for (const int32_t kind : {0, 12, 255, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(LoverRingModelItem(kind), 0);
        EXPECT_EQ(IntimateRingItemCode(kind), 0);
        EXPECT_TRUE(IntimateRingItemName(kind).empty());
        EXPECT_TRUE(RelationRingName(COUPLE_KIND_COUPLE, kind).empty());
        EXPECT_TRUE(RelationRingName(COUPLE_KIND_INTIMATE, kind).empty());
    }
    EXPECT_EQ(IntimateRingKindOfName(""), 0);
    EXPECT_EQ(IntimateRingKindOfName(Gbk("草戒")), 0) << "the display name is not the item's";
}

TEST(CoupleTables, LevelsGiveHonourRowsAndStars) {
    const struct {
        uint8_t     level;
        int32_t     rows;
        const char* star;
    } cases[] = {
        {0, 1, "IntimateFriend\\empty.an"},        {3, 1, "IntimateFriend\\empty.an"},
        {4, 1, "IntimateFriend\\PatchStar1.an"},   {6, 2, "IntimateFriend\\PatchStar1.an"},
        {11, 3, "IntimateFriend\\PatchStar2.an"},  {21, 5, "IntimateFriend\\PatchStar5.an"},
        {24, 5, "IntimateFriend\\PatchStar6.an"},  {26, 5, "IntimateFriend\\PatchStar6.an"},
        {255, 5, "IntimateFriend\\PatchStar6.an"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        EXPECT_EQ(CoupleHonourRows(c.level), c.rows);
        EXPECT_STREQ(CoupleStarPicture(c.level), c.star);
    }
}

TEST(CoupleTables, ResultTextsFollowTheRelationAndTheDialog) {
    const struct {
        CoupleDialog dialog;
        uint8_t      kind;
        int32_t      code;
        const char*  text;
    } cases[] = {
        {CoupleDialog::Intimate, 1, -2, "同性别不能成为密友"},
        {CoupleDialog::Marriage, 1, -2, "未知错误。"},
        {CoupleDialog::Intimate, 1, -10, ""},
        {CoupleDialog::Marriage, 1, -10, "未知错误。"},
        {CoupleDialog::Marriage, 1, -19, "双方性别不一致 或非女女"},
        {CoupleDialog::Intimate, 1, 0, "您的密友申请已发送,请耐心等待回复"},
        {CoupleDialog::Intimate, 0, 0, "您的情侣申请已发送,请耐心等待回复"},
        {CoupleDialog::Intimate, 0, -14, "对方没有您所指定的情侣戒指，不能申请情侣"},
        {CoupleDialog::Marriage, 0, -9, "未知错误。"},
        {CoupleDialog::Marriage, 2, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.dialog) << " " << int(c.kind) << " " << c.code);
        EXPECT_EQ(GbkToUtf8(CoupleApplyAckText(c.dialog, c.kind, c.code)), c.text);
    }
    EXPECT_EQ(GbkToUtf8(CoupleBreakAckText(1, -1)), "没有忘情水");
    EXPECT_EQ(GbkToUtf8(CoupleBreakAckText(0, -2)), "您没有情侣,不能解除情侣");
    EXPECT_EQ(CoupleBreakAckText(0, 5), "");
    EXPECT_EQ(GbkToUtf8(RingChangeAckText(CoupleDialog::Intimate, -5)),
              "对方没有您所指定的密友戒指，不能更换。");
    EXPECT_EQ(GbkToUtf8(RingChangeAckText(CoupleDialog::Marriage, 0)),
              "更换戒指申请成功，请等待配偶回复");
    EXPECT_EQ(GbkToUtf8(RingChangeAckText(CoupleDialog::Marriage, 7)), "未知错误。");

    RingChangeApply question;
    question.code = 1;
    question.kind = COUPLE_KIND_COUPLE;
    question.ring = 2;
    EXPECT_EQ(RingQuestionText(question), Gbk("您的另一半希望把戒指换为") + CoupleRingName(2));
}

TEST(CoupleTables, BadgeResultsNameTheBadgeAsAnArgument) {
    const struct {
        BadgeEquipAck ack;
        const char*   text;
    } cases[] = {
        {{-6, 100165, 0}, "请卸下当前的密友徽章(情有独钟)，再进行替换。"},
        {{-6, 100162, 0}, "error"},
        {{-6, INT32_MIN + 1, 0}, "error"},  // far below the badges: no name, no wrap
        {{0, 100163, 1}, "徽章装备成功!"},
        {{0, 100163, 0}, "徽章卸载成功!"},
        {{-5, 0, 0}, "栏位已满"},
        {{-7, 0, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GbkToUtf8(BadgeEquipAckText(c.ack)), c.text);
    }
    EXPECT_EQ(GbkToUtf8(CoupleBadgeName(5)), "相濡以沫");
    EXPECT_TRUE(CoupleBadgeName(6).empty());
    EXPECT_EQ(GbkToUtf8(CoupleHonourAckText(3)), "数据库错误");
}

TEST(CoupleTables, RequestsAreWrittenFieldByField) {
    EXPECT_EQ(Body(CoupleApplyRequest("ab", "v", 3, 0)),
              Bytes({'a', 'b', 0, 'v', 0, 3, 0, 0, 0, 0}));
    EXPECT_EQ(CoupleApplyRequest("a", "", 0, 1).GetID(), MSG_COUPLE_APPLY);
    EXPECT_EQ(Body(CoupleBreakRequest()), Bytes({0}));
    EXPECT_EQ(Body(IntimateRingChangeRequest(4, "r")), Bytes({4, 'r', 0, 1}));
    EXPECT_EQ(Body(LoverRingChangeRequest(2)), Bytes({2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Body(CoupleHonourRequest(5)), Bytes({5}));
    EXPECT_EQ(Body(BadgeEquipRequest(100164, true)), Bytes({0x44, 0x87, 0x01, 0x00, 1}));

    RingChangeApply intimate{1, COUPLE_KIND_INTIMATE, 3};
    RingChangeApply lover{1, COUPLE_KIND_COUPLE, 2};
    EXPECT_EQ(Body(RingQuestionAnswer(3, intimate)), Bytes({1, 3, 1}));
    EXPECT_EQ(Body(RingQuestionAnswer(4, lover)), Bytes({0, 2, 0}));
    EXPECT_EQ(Body(RingQuestionAnswer(0, lover)), Bytes({})) << "a closed box answers bare";
    EXPECT_EQ(RingQuestionAnswer(0, lover).GetID(), MSG_RING_CHANGE_ANSWER);
}

// 6515 as the server writes it, with the partner's worn codes.
MsgWriter CoupleInfoBody(int32_t wornCount, const std::vector<int32_t>& worn, uint8_t level) {
    MsgWriter w(MSG_COUPLE_INFO);
    w.i32(0).i32(777).u8(9).u8(3).i32(0).u8(level).str("vow").str("x");
    w.u8(0).u8(0).u8(0).i32(0).i32(0).i32(0).i32(0).i32(0);
    w.i32(2).i32(11).i32(12);
    w.str("Friend").u8(0).u8(0).u8(0).i32(0);
    w.i32(101).i32(102).i32(103).i32(104);
    w.i32(wornCount);
    for (const int32_t code : worn) {
        w.i32(code);
    }
    return w;
}

TEST(CoupleTables, TheCouplePageIsReadWholeAndItsCountsChecked) {
    MsgWriter  whole = CoupleInfoBody(2, {1101, 1201}, 21);
    CoupleInfo info;
    ASSERT_TRUE(ReadCoupleInfo(whole.Get(), info));
    EXPECT_EQ(info.value, 777);
    EXPECT_EQ(info.badge, 3);
    EXPECT_EQ(info.level, 21);
    EXPECT_EQ(info.vow, "vow");
    EXPECT_EQ(info.partner.nickname, "Friend");
    EXPECT_EQ(info.partner.bodyClass, 1);
    EXPECT_EQ(info.partner.baseParts, (std::array<int32_t, 4>{101, 102, 103, 104}));
    EXPECT_EQ(info.partner.worn, (std::vector<int32_t>{1101, 1201}));

    // A count past the body, or a body cut anywhere, is refused.
    MsgWriter  lying = CoupleInfoBody(1000000, {1101}, 4);
    CoupleInfo refused;
    EXPECT_FALSE(ReadCoupleInfo(lying.Get(), refused));
    MsgWriter negative = CoupleInfoBody(-1, {}, 4);
    EXPECT_FALSE(ReadCoupleInfo(negative.Get(), refused));
    for (size_t cut = 1; cut < whole.Get().GetBodySize(); ++cut) {
        CMsg       shortMsg = whole.Truncated(cut);
        CoupleInfo partial;
        EXPECT_FALSE(ReadCoupleInfo(shortMsg, partial)) << cut;
    }
    // A refusal carries nothing more.
    MsgWriter  refusal(MSG_COUPLE_INFO);
    CoupleInfo none;
    EXPECT_TRUE(ReadCoupleInfo(refusal.i32(-1).Get(), none));
    EXPECT_EQ(none.code, -1);
}

TEST(CoupleTables, TheCertificateIsReadWholeAndItsCountsChecked) {
    const auto person = [](MsgWriter& w, const char* name, uint8_t gender, int32_t n,
                           const std::vector<int32_t>& worn) {
        w.str(name).u8(gender).u8(1).u8(2).i32(1).i32(2).i32(3).i32(4).i32(n);
        for (const int32_t code : worn) {
            w.i32(code);
        }
    };
    MsgWriter w(MSG_CERTIFICATE);
    w.i32(0).i32(42).i32(101297).u8(3).str("line").str("content");
    person(w, "Boy", 1, 1, {1101});
    person(w, "Girl", 0, 2, {1201, 1301});
    CoupleCertificate c;
    ASSERT_TRUE(ReadCoupleCertificate(w.Get(), c));
    EXPECT_EQ(c.number, 42);
    EXPECT_EQ(c.item, 101297);
    EXPECT_EQ(c.ring, 3);
    EXPECT_EQ(c.nameLine, "line");
    EXPECT_EQ(c.content, "content");
    EXPECT_EQ(c.boy.nickname, "Boy");
    EXPECT_EQ(c.girl.worn, (std::vector<int32_t>{1201, 1301}));
    EXPECT_EQ(c.girl.skinTone, 2);
    for (size_t cut = 1; cut < w.Get().GetBodySize(); ++cut) {
        CMsg              shortMsg = w.Truncated(cut);
        CoupleCertificate partial;
        EXPECT_FALSE(ReadCoupleCertificate(shortMsg, partial)) << cut;
    }
    MsgWriter lying(MSG_CERTIFICATE);
    lying.i32(0).i32(1).i32(2).u8(1).str("").str("");
    person(lying, "Boy", 1, 0x40000000, {});
    EXPECT_FALSE(ReadCoupleCertificate(lying.Get(), c));
}

TEST(CoupleTables, ShortRepliesAreRefused) {
    CoupleBreakAck  brk;
    CoupleHonourAck honour;
    BadgeEquipAck   badge;
    bool            known = false;
    int32_t         code  = 0;
    MsgWriter       b(MSG_COUPLE_BREAK_RESULT);
    EXPECT_FALSE(ReadCoupleBreakAck(b.u8(1).Get(), brk));
    MsgWriter h(MSG_COUPLE_HONOUR_RESULT);
    EXPECT_FALSE(ReadCoupleHonourAck(h.i32(0).Get(), honour)) << "0 promises the badge";
    MsgWriter e(MSG_BADGE_EQUIPPED);
    EXPECT_FALSE(ReadBadgeEquipAck(e.i32(-6).Get(), badge)) << "-6 promises the badge code";
    MsgWriter e2(MSG_BADGE_EQUIPPED);
    EXPECT_TRUE(ReadBadgeEquipAck(e2.i32(-3).Get(), badge));
    MsgWriter n(MSG_COUPLE_NOTE_RESULT);
    EXPECT_FALSE(ReadCoupleNoteResult(n.u8(3).u8(1).Get(), known));
    MsgWriter n2(MSG_COUPLE_NOTE_RESULT);
    EXPECT_TRUE(ReadCoupleNoteResult(n2.u8(7).Get(), known));
    EXPECT_FALSE(known);
    MsgWriter c(MSG_CERTIFICATE_NAMES_RESULT);
    EXPECT_FALSE(ReadCoupleCode(c.u8(1).Get(), code));
}

}  // namespace
