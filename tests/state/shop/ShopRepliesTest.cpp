// The replies and requests that reach the mall while the player shops, on the sample layout:
// the moneys, the coupon offer, the balances, a bought space, the vouchers and the partner's
// outing; other players' couple, ring, promoter, shared-house and stage requests with their
// answers; and the results of the player's own, some of which leave the mall.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "CatalogueMsgs.h"
#include "MsgWriter.h"
#include "ShopBuyFixture.h"
#include "StateMgr.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "gamedata/social/RingNames.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/shop/StateShop.h"

namespace {

using shopbuy::Body;
using shopbuy::ShopBuy;

// Each test opens the mall, delivers messages built field by field, and then checks the player's
// data, the labels, the message box and what m_net recorded as sent. The order of the fields in a
// writer is the layout the mall is expected to read.
class ShopReplies : public ShopBuy {
protected:
    // The mall with its catalogue in: the grid no longer waits.
    void OpenReady() {
        // One hair item is enough: the catalogue has to be in before the mall opens for the grid
        // to be running, which the stage invitation depends on.
        BuildCatalogue({{100, 40000, "hair", 1}});
        OpenShop(nullptr);
    }
    std::string Text(const std::string& name) {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        // A missing label gives "?" and not an empty text, so a check can tell a control that is
        // not there from one that shows nothing.
        return label != nullptr ? GbkToUtf8(label->GetText()) : "?";
    }
    // The messages sent with that id.
    std::vector<CMsg> SentOf(uint16_t id) const {
        std::vector<CMsg> out;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                out.push_back(msg);
            }
        }
        return out;
    }
    void AnswerBox(int32_t code) {
        // A missing box fails the test but returns from this helper alone, so the caller's later
        // checks still run, with no answer given.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(code);
    }
};

// --- money and results -------------------------------------------------------------------------

TEST_F(ShopReplies, MoneysCardAndGoldLeavesFollowTheUpdateOfEitherForm) {
    OpenReady();
    // A value the four-field message does not carry, so that an overwrite would show.
    Local().goldLeaves = 7;
    MsgWriter four(MSG_MONEY);
    // After the leading 0 come the M, G and P moneys. The gold leaves are an optional fifth field,
    // sent in the next message.
    four.i32(0).i32(120).i32(8800).i32(35);
    Deliver(four.Get());
    EXPECT_EQ(Local().mMoney, 120);
    EXPECT_EQ(Local().gMoney, 8800);
    EXPECT_EQ(Local().pMoney, 35);
    EXPECT_EQ(Local().goldLeaves, 7) << "a four-field update leaves the gold leaves";
    EXPECT_EQ(Text("Gmine"), "8800");

    MsgWriter five(MSG_MONEY);
    five.i32(0).i32(1).i32(2).i32(3).i32(44);
    Deliver(five.Get());
    EXPECT_EQ(Local().goldLeaves, 44);
    EXPECT_EQ(Text("Jmine"), "44");

    MsgWriter cut(MSG_MONEY);
    // Three fields where four are the least. Had they been taken one by one, mMoney would be 9; it
    // stays 1 from the message before, so the length is checked before anything is stored.
    cut.i32(0).i32(9).i32(9);
    Deliver(cut.Get());
    EXPECT_EQ(Local().mMoney, 1) << "a short update changes nothing";
}

TEST_F(ShopReplies, BalancesVouchersAndTheCouponOffer) {
    Install("logindlg/NoticeDlg.xml");
    OpenReady();
    MsgWriter balance(MSG_SHOP_BALANCE);
    // A negative balance is shown as 0, not with its sign.
    balance.i32(0).i32(-5);
    Deliver(balance.Get());
    EXPECT_EQ(Text("Hmine"), "0");

    Deliver(shopbuy::VoucherCount(3));
    EXPECT_EQ(m_shop->GetVoucherCount(), 3);
    MsgWriter refused(MSG_VOUCHER_COUNT);
    // The -1 takes the place of a count and clears the 3 held before, so a refusal does not leave
    // old vouchers usable.
    refused.i32(-1);
    Deliver(refused.Get());
    EXPECT_EQ(m_shop->GetVoucherCount(), 0);

    MsgWriter none(MSG_COUPON_OFFER);
    // An offer of 0 is no offer and raises no box.
    none.u8(0);
    Deliver(none.Get());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    MsgWriter offer(MSG_COUPON_OFFER);
    offer.u8(15);
    Deliver(offer.Get());
    EXPECT_EQ(Local().couponDiscount, 15);
    EXPECT_EQ(BoxKind(), 16);
    // The discount is shown in tenths: 15 appears as 1.5. The label holds more text around it,
    // hence a search.
    EXPECT_NE(Text("LB_Content_Rebate").find("1.5折"), std::string::npos)
        << Text("LB_Content_Rebate");
}

TEST_F(ShopReplies, ABoughtSpaceGrowsTheItemSpaceOrTheWardrobeAndCostsG) {
    OpenReady();
    Local().gMoney        = 1000;
    Local().bagSlots      = 20;
    Local().wardrobeSlots = 30;
    // The rows build on each other and must keep their order. G falls from 1000 to 900 and then
    // 800, and the item space grown by the first row is still 40 in the second.
    const struct {
        int32_t     kind;
        const char* text;
        uint16_t    bag, wardrobe;
        int32_t     g;
    } cases[] = {
        {400, "花费 100 G币\r\n道具空间增加到40格", 40, 30, 900},
        {200, "花费 100 G币\r\n衣柜容量已扩充至40格", 40, 40, 800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        MsgWriter w(MSG_STORAGE_EXPANDED);
        // Kind, result, cost and new size. The size is the total and not what was added: the item
        // space goes from 20 to 40, not to 60.
        w.i32(c.kind).i32(0).i32(100).i32(40);
        Deliver(w.Get());
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(Local().bagSlots, c.bag);
        EXPECT_EQ(Local().wardrobeSlots, c.wardrobe);
        EXPECT_EQ(Local().gMoney, c.g);
        EXPECT_EQ(Text("Gmine"), std::to_string(c.g));
    }
    MsgWriter failed(MSG_STORAGE_EXPANDED);
    // A failure carries no cost or size. The G money stays at the 800 the rows above left.
    failed.i32(400).i32(-1);
    Deliver(failed.Get());
    EXPECT_EQ(BoxText(), "G币不足或空间已达到最大数量，购买空间失败");
    EXPECT_EQ(Local().gMoney, 800);
}

TEST_F(ShopReplies, AnOutingsLootWaitsForTheBuyDialogAndBringsItsMoneyBag) {
    Install("lobbydlg/RiskResultDlg.xml");
    OpenReady();
    Local().gMoney  = 1000;
    const auto coat = shopbuy::Item(30002, 2000, {shopbuy::Option(1, 100)});
    // The open buy dialog is what holds the loot back: the money is booked at once, but the result
    // dialog waits until this one is gone.
    Buy(*coat);
    m_net->sent.clear();
    MsgWriter w(MSG_PET_ADVENTURE);
    // A count of 3, three item codes, then 150 G. The money is added to the 1000 and also appears
    // as a fourth item, the money bag 1090901 at index 3, so the count becomes 4.
    w.i32(0).i32(1).i32(3).i32(11).i32(12).i32(13).i32(150);
    Deliver(w.Get());
    EXPECT_EQ(Local().gMoney, 1150);
    EXPECT_TRUE(m_shop->IsAdventurePending());
    EXPECT_EQ(m_shop->GetDialog(ShopDialog::AdventureResult), nullptr);
    EXPECT_EQ(m_shop->GetAdventure().count, 4);
    EXPECT_EQ(m_shop->GetAdventure().items[3], 1090901);
    EXPECT_EQ(SentOf(MSG_PLAYER_INFO_REQUEST).size(), 1u);

    // Opening the slot with null empties it. The waiting result is then opened by the next frame,
    // hence the Step.
    m_shop->OpenDialog(ShopDialog::Buy, nullptr);
    Step();
    const auto* const result =
        dynamic_cast<CRiskResultDlg*>(m_shop->GetDialog(ShopDialog::AdventureResult));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCount(), 4);
    EXPECT_FALSE(m_shop->IsAdventurePending());

    // A count past the body changes nothing.
    MsgWriter cut(MSG_PET_ADVENTURE);
    // The count claims 1000 items and one follows. The message is dropped before any money is
    // booked.
    cut.i32(0).i32(1).i32(1000).i32(11);
    Deliver(cut.Get());
    EXPECT_EQ(Local().gMoney, 1150);
}

// --- other players' requests -------------------------------------------------------------------

TEST_F(ShopReplies, ACoupleApplicationIsAnsweredWithItsFieldsWhateverCloseItsBox) {
    OpenReady();
    // Closing the box counts as a no: an answer goes out in each case, so the applicant is not
    // left waiting.
    const struct {
        int32_t answer;
        uint8_t accept;
    } answers[] = {{NOTICE_YES, 1}, {NOTICE_NO, 0}, {NOTICE_CLOSE, 0}};
    for (const auto& a : answers) {
        SCOPED_TRACE(a.answer);
        m_net->sent.clear();
        MsgWriter apply(MSG_COUPLE_APPLY_ASK);
        // The percent signs in the name and the words have to come through as they are. Used as a
        // format they would read arguments that do not exist.
        apply.u8(0).i32(1).str(Gbk("阿星%s")).u8(3).str(Gbk("跳舞吗？%d"));
        Deliver(apply.Get());
        EXPECT_EQ(BoxText(), "玩家阿星%s向你申请情侣:\n跳舞吗？%d\n你愿意吗？");
        AnswerBox(a.answer);
        const std::vector<CMsg> sent = SentOf(MSG_COUPLE_APPLY_ANSWER);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(
            Body(sent[0]),
            MsgWriter().u8(a.accept).str(Gbk("阿星%s")).u8(3).u8(0).str(Gbk("跳舞吗？%d")).Body());
    }
}

TEST_F(ShopReplies, ApplicationAndRingResultsShowTheirTextsAndAskForTheRecord) {
    OpenReady();
    // The code picks the text and the first two bytes its setting. A plain 0 shows nothing, yet
    // the player's record is asked for in each row, refusals included.
    const struct {
        uint8_t     answer, kind;
        int32_t     code;
        const char* text;
    } results[] = {
        {0, 1, 0, ""},
        {1, 1, 1, "恭喜您与玩家小白正式成为密友。请到邮件箱领取密友礼品。"},
        {0, 1, -9, "未知错误。"},
        {0, 0, -13, "对方等级不够"},
        {0, 0, 0, ""},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.code);
        // Removes the box of the row before, so that an empty text means this reply showed none.
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        MsgWriter w(MSG_COUPLE_APPLY_RESULT);
        w.u8(r.answer).u8(r.kind).i32(r.code);
        // The partner's name is in the body just for code 1.
        if (r.code == 1) {
            w.str(Gbk("小白"));
        }
        Deliver(w.Get());
        EXPECT_EQ(BoxText(), r.text);
        ASSERT_EQ(SentOf(MSG_PLAYER_INFO_REQUEST).size(), 1u);
        EXPECT_EQ(m_net->flags.back(), 1);
    }

    m_net->sent.clear();
    m_net->flags.clear();
    MsgWriter ring(MSG_RING_CHANGE_RESULT);
    // The first byte chooses the wording and the name table: 1 for intimate friends here, 0 for
    // couples below. The last byte is the ring, stored as bangleKind.
    ring.u8(1).u8(1).i32(1).u8(3);
    Deliver(ring.Get());
    EXPECT_EQ(BoxText(), "密友戒指已成功更换成" + GbkToUtf8(IntimateRingName(3)) + "。");
    // Without this an empty table would satisfy the comparison above, as both sides would lack the
    // name.
    EXPECT_FALSE(IntimateRingName(3).empty());
    EXPECT_EQ(Local().bangleKind, 3);
    ASSERT_EQ(SentOf(MSG_PLAYER_INFO_REQUEST).size(), 1u);
    EXPECT_EQ(m_net->flags.back(), 0);

    // A ring the table does not hold is named as nothing.
    MsgWriter unknown(MSG_RING_CHANGE_RESULT);
    unknown.u8(0).u8(1).i32(1).u8(200);
    Deliver(unknown.Get());
    EXPECT_EQ(BoxText(), "情侣戒指已成功更换成。");
}

TEST_F(ShopReplies, ARingChangeIsRefusedWithItsFieldsWhenNotAccepted) {
    OpenReady();
    MsgWriter ask(MSG_RING_CHANGE_ASK);
    // The reply gives the kind 0 and the ring 2 back, followed by the answer, 0 for not accepted.
    ask.i32(1).u8(0).u8(2);
    Deliver(ask.Get());
    EXPECT_EQ(BoxText(), "您的另一半希望把戒指换为" + GbkToUtf8(CoupleRingName(2)));
    AnswerBox(NOTICE_CLOSE);
    const std::vector<CMsg> sent = SentOf(MSG_RING_CHANGE_ANSWER);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(sent[0]), MsgWriter().u8s({0, 2, 0}).Body());
}

TEST_F(ShopReplies, PromotersAndStudentsAreAnsweredAndTheirResultsShown) {
    OpenReady();
    MsgWriter invite(MSG_PROMOTER_INVITE);
    invite.str(Gbk("小林")).i32(7);
    Deliver(invite.Get());
    AnswerBox(NOTICE_YES);
    std::vector<CMsg> sent = SentOf(MSG_PROMOTER_INVITE_ANSWER);
    ASSERT_EQ(sent.size(), 1u);
    // The answer byte runs the other way round from the couple's: here 0 accepts and 1 refuses, as
    // the student's refusal below shows.
    EXPECT_EQ(Body(sent[0]), MsgWriter().u8(0).str(Gbk("小林")).i32(7).Body());
    Deliver(CMsg(MSG_PROMOTER_ANSWER_SENT));
    EXPECT_EQ(Local().hasPromoter, 1);

    MsgWriter student(MSG_STUDENT_APPLY_ASK);
    student.str(Gbk("小红"));
    Deliver(student.Get());
    EXPECT_EQ(BoxText(), "学员小红想您成为您的学员");
    AnswerBox(NOTICE_NO);
    sent = SentOf(MSG_STUDENT_APPLY_ANSWER);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(Body(sent[0]), MsgWriter().u8(1).str(Gbk("小红")).Body());

    // Cleared because the invitation above set it. The rows then show that just the last one, a
    // promoter who accepted the player's own application, sets it again.
    Local().hasPromoter = 0;
    const struct {
        uint16_t    id;
        uint8_t     refused, code;
        const char* text;
        uint8_t     hasPromoter;
    } results[] = {
        {MSG_STUDENT_ENLIST_RESULT, 1, 0, "玩家小红已经拒绝您的请求", 0},
        {MSG_STUDENT_ENLIST_RESULT, 0, 0, "玩家小红已经接受您的请求，已经成为您的学员", 0},
        {MSG_STUDENT_APPLY_RESULT, 1, 0, "推广员小红已经拒绝您的请求", 0},
        {MSG_STUDENT_APPLY_RESULT, 0, 0, "推广员小红已经接受您的请求", 1},
    };
    for (const auto& r : results) {
        SCOPED_TRACE(r.text);
        MsgWriter w(r.id);
        w.str(Gbk("小红")).u8(r.refused);
        // The code byte is sent just when the request was not refused.
        if (r.refused == 0) {
            w.u8(r.code);
        }
        Deliver(w.Get());
        EXPECT_EQ(BoxText(), r.text);
        EXPECT_EQ(Local().hasPromoter, r.hasPromoter);
    }
}

TEST_F(ShopReplies, SharedHouseInvitationsAndTheWayIn) {
    OpenReady();
    MsgWriter invite(MSG_COHABIT_INVITE);
    invite.str(Gbk("一二三四五六七八九")).u8(5);  // 18 bytes: cut to 16 on a whole character
    Deliver(invite.Get());
    // A match at position 0 means the text begins with this; the rest of it is not compared.
    EXPECT_EQ(BoxText().rfind("一二三四五六七八邀请您与他一起同住爱的小屋", 0), 0u) << BoxText();
    AnswerBox(NOTICE_YES);
    std::vector<CMsg> sent = SentOf(MSG_COHABIT_INVITE_ANSWER);
    ASSERT_EQ(sent.size(), 1u);
    // The answer carries the name as cut to eight characters, not the nine that arrived.
    EXPECT_EQ(Body(sent[0]), MsgWriter().u8(1).str(Gbk("一二三四五六七八")).u8(5).Body());

    // None of these codes leaves the mall; the next state is still -1 after them.
    const struct {
        int32_t     code;
        const char* text;
    } entries[] = {{-1, "没有爱的小屋"}, {-2, "不在等待状态"}, {-9, "未知错误"}};
    for (const auto& e : entries) {
        MsgWriter w(MSG_COHABIT_HOUSE_READY);
        w.i32(e.code);
        Deliver(w.Get());
        EXPECT_EQ(BoxText(), e.text);
    }
    EXPECT_EQ(m_shop->GetNextState(), -1);

    m_net->sent.clear();
    // Going in takes two replies. Joining just sends the request to enter; the house being ready
    // sets the next state and asks for the house's data.
    MsgWriter joined(MSG_COHABIT_JOINED);
    joined.i32(0);
    Deliver(joined.Get());
    EXPECT_EQ(SentOf(MSG_COHABIT_ENTER).size(), 1u);

    MsgWriter ready(MSG_COHABIT_HOUSE_READY);
    ready.i32(0);
    Deliver(ready.Get());
    EXPECT_EQ(m_shop->GetNextState(), STATE_COHABIT_HOUSE);
    EXPECT_EQ(SentOf(MSG_HOUSE_INFO_REQUEST).size(), 1u);
}

TEST_F(ShopReplies, AStageInvitationIsAskedOnlyWhileTheGridRunsAndItsResultsShown) {
    Open();  // no catalogue: the grid waits for it
    // Clears any box from opening, so the null check below is about the invitation alone.
    m_ui.CloseMessageBox();
    MsgWriter waiting(MSG_ROOM_INVITE);
    waiting.str(Gbk("小白")).u8(3).u8(0);
    Deliver(waiting.Get());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    // Destroys the waiting mall before a second one is opened with its catalogue in.
    m_shop.reset();

    OpenReady();
    MsgWriter none(MSG_ROOM_INVITE);
    // Room 255 stands for no room, so there is nothing to ask. GetStageRoom gives the same value
    // further down.
    none.str(Gbk("小白")).u8(255).u8(0);
    Deliver(none.Get());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);

    MsgWriter invite(MSG_ROOM_INVITE);
    invite.str(Gbk("小白%n")).u8(3).u8(1);
    Deliver(invite.Get());
    EXPECT_EQ(BoxText(), "玩家小白%n邀请你进入舞台3游戏，是否同意？");
    AnswerBox(NOTICE_OK);
    const std::vector<CMsg> sent = SentOf(MSG_ROOM_JOIN);
    ASSERT_EQ(sent.size(), 1u);
    // The request repeats the room 3 and the last byte 1 of the invitation, with an empty text
    // between them.
    EXPECT_EQ(Body(sent[0]), MsgWriter().u8(3).str("").u8(1).Body());
    EXPECT_EQ(m_shop->GetStageRoom(), 255);

    const struct {
        int32_t     code;
        const char* text;
    } refusals[] = {
        {-6, "至少需要10级才可进入该房间，请继续加油吧"}, {-2, "该舞台已满"}, {-1, "该舞台不存在"}};
    for (const auto& r : refusals) {
        MsgWriter w(MSG_ROOM_ENTER_REPLY);
        // A refusal is a 1 and then its code, while the success below is a lone 0. Just the
        // success sets the next state.
        w.i32(1).i32(r.code);
        Deliver(w.Get());
        EXPECT_EQ(BoxText(), r.text);
    }
    MsgWriter entered(MSG_ROOM_ENTER_REPLY);
    entered.i32(0);
    Deliver(entered.Get());
    EXPECT_EQ(m_shop->GetNextState(), STATE_ROOM);
}

}  // namespace
