// The social requests a house or family state answers, with a carrier that records what the set
// asks of it: which menu items each place offers, the answers that go out, the boxes that show.

#include "state/SocialRequestSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

class CRecordingCarrier : public ISocialCarrier {
public:
    explicit CRecordingCarrier(SocialCarrierKind kind) : m_kind(kind) {}
    SocialCarrierKind GetSocialKind() const override { return m_kind; }
    void              LeaveForSocial(const SocialLeave& way) override { leaves.push_back(way); }
    void              OpenSocialDialog(SocialDialog which) override { dialogs.push_back(which); }
    void              EnterSharedHouse() override { ++houseEntries; }

    SocialCarrierKind         m_kind;
    std::vector<SocialLeave>  leaves;
    std::vector<SocialDialog> dialogs;
    int                       houseEntries = 0;
};

class SocialRequestSetTest : public CStateScreenFixture {
protected:
    SocialRequestSetTest() {
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
    }
    void Deliver(CSocialRequestSet& set, MsgWriter& w) {
        CMsg& msg = w.Get();
        set.OnMessage(msg);
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    std::string SentString(size_t index, size_t skip) {
        CMsg msg = m_net->sent.at(index);
        msg.Clear();
        std::vector<uint8_t> head(skip);
        if (skip > 0) {
            msg.ReadData(head.data(), skip);
        }
        std::string text;
        msg >> text;
        return text;
    }

    CPlayerInfoMgr m_players;
    CHouseRoomData m_house;
};

TEST_F(SocialRequestSetTest, EachPlaceOffersItsOwnMenuItems) {
    struct Case {
        SocialCarrierKind kind;
        const char*       formal;  // items 0..4, '1' offered
        const char*       apply;   // items 0..3
    };
    const Case cases[] = {
        {SocialCarrierKind::House, "11110", "1101"},
        {SocialCarrierKind::FamilyCenter, "01110", "1110"},
        {SocialCarrierKind::FamilyRoom, "00110", "1110"},
        {SocialCarrierKind::FamilyShop, "00110", "1110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        std::string formal, apply;
        for (int32_t i = 0; i < 5; ++i) {
            formal += CSocialRequestSet::FormalItemOffered(c.kind, i) ? '1' : '0';
        }
        for (int32_t i = 0; i < 4; ++i) {
            apply += CSocialRequestSet::ApplyItemOffered(c.kind, i) ? '1' : '0';
        }
        EXPECT_EQ(formal, c.formal);
        EXPECT_EQ(apply, c.apply);
    }
    // The centre's menu as loaded: its items enabled as offered, and an item leads out.
    CRecordingCarrier centre(SocialCarrierKind::FamilyCenter);
    CSocialRequestSet set(centre);
    set.OpenApplyPopMenu();
    EXPECT_TRUE(m_ui.FindControl("Apply_Pop3")->IsDisabled());
    EXPECT_FALSE(m_ui.FindControl("Apply_Pop2")->IsDisabled());
    Click("Apply_Pop2");
    ASSERT_EQ(centre.leaves.size(), 1u);
    EXPECT_EQ(centre.leaves[0].next, STATE_MY_HOUSE);
    EXPECT_EQ(m_states.m_hallAction, 32);
    EXPECT_EQ(m_states.m_redirectToHall, 1);
    set.OpenFormalPopMenu();
    Click("Formal_Pop0");
    EXPECT_EQ(centre.leaves.size(), 1u) << "a disabled item does nothing";
}

// Two invitations in a row are asked in turn; each answer names its own inviter, as typed.
TEST_F(SocialRequestSetTest, EachHouseInvitationIsAskedInTurnAndAnsweredWithItsInviterAsTyped) {
    CRecordingCarrier centre(SocialCarrierKind::FamilyCenter);
    CSocialRequestSet set(centre);
    MsgWriter         first(MSG_COHABIT_INVITE);
    first.str("Ann").u8(1);
    Deliver(set, first);
    MsgWriter second(MSG_COHABIT_INVITE);
    second.str("%s%n").u8(2);
    Deliver(set, second);
    EXPECT_EQ(BoxText().rfind("Ann", 0), 0u) << "the first is asked first";
    Answer(NOTICE_YES);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_COHABIT_INVITE_ANSWER});
    EXPECT_EQ(SentString(0, 1), "Ann");
    m_net->sent.clear();
    m_states.GetUnasked().Update();  // the frame's end brings the next in line
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText().rfind("%s%n", 0), 0u) << "the name is text, not a format";
    Answer(NOTICE_YES);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_COHABIT_INVITE_ANSWER});
    EXPECT_EQ(SentString(0, 1), "%s%n");

    // The move's answer: 0 goes in (the hall carries on to the house), -1 is told.
    m_net->sent.clear();
    MsgWriter joined(MSG_COHABIT_JOINED);
    joined.i32(0);
    Deliver(set, joined);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_COHABIT_ENTER});
    EXPECT_EQ(m_house.m_enterHouse, 1);
    MsgWriter taken(MSG_COHABIT_JOINED);
    taken.i32(-1);
    Deliver(set, taken);
    EXPECT_EQ(BoxText(), "对不起，邀请者已经和别人同住爱的小屋了！");
    MsgWriter ready(MSG_COHABIT_HOUSE_READY);
    ready.i32(-2);
    Deliver(set, ready);
    EXPECT_EQ(BoxText(), "不在等待状态");
    MsgWriter go(MSG_COHABIT_HOUSE_READY);
    go.i32(0);
    Deliver(set, go);
    EXPECT_EQ(centre.houseEntries, 1);
}

// A server that pushes 100,000 shared-house invitations leaves a line a person can answer: the
// first is asked, then the newest few, each naming its own inviter.
TEST_F(SocialRequestSetTest, AFloodOfHouseInvitationsAsksTheFirstAndTheNewestFew) {
    CRecordingCarrier centre(SocialCarrierKind::FamilyCenter);
    CSocialRequestSet set(centre);
    constexpr size_t  FLOOD = 100000;
    constexpr size_t  KEPT  = CUnaskedDialogs::WAITING_OF_A_KIND;
    for (size_t i = 0; i < FLOOD; ++i) {
        MsgWriter invite(MSG_COHABIT_INVITE);
        invite.str("p" + std::to_string(i)).u8(1);
        Deliver(set, invite);
    }
    EXPECT_EQ(m_states.GetUnasked().GetWaiting(), KEPT);
    std::vector<std::string> expected = {"p0"};
    for (size_t i = FLOOD - KEPT; i < FLOOD; ++i) {
        expected.push_back("p" + std::to_string(i));
    }
    std::vector<std::string> asked;
    for (size_t turn = 0; turn < expected.size() && m_ui.GetMessageBox() != nullptr; ++turn) {
        const std::string text = BoxText();
        asked.push_back(text.substr(0, text.find("邀请")));
        Answer(NOTICE_NO);
        m_states.GetUnasked().Update();
    }
    EXPECT_EQ(asked, expected);
    EXPECT_EQ(m_states.GetUnasked().GetWaiting(), 0u);
}

// A box whose answer someone waits for holds the screen: an invitation the server pushes waits
// behind it and is asked once it is answered, where it used to take the box's place (and the
// answer never came). A notice nobody waits on, or a box that only says the screen waits, holds
// nothing back.
TEST_F(SocialRequestSetTest, AnInvitationWaitsBehindABoxWhoseAnswerIsAwaited) {
    struct Case {
        const char* name;
        int32_t     boxKind;
        bool        awaited;
        bool        waits;
    };
    for (const Case& c : {Case{"an awaited notice", 1, true, true},
                          Case{"an awaited question", 6, true, true},
                          Case{"a notice nobody awaits", 1, false, false},
                          Case{"a wait", 0, true, false}}) {
        SCOPED_TRACE(c.name);
        CRecordingCarrier centre(SocialCarrierKind::FamilyCenter);
        CSocialRequestSet set(centre);
        m_ui.OpenMessageBox(c.boxKind, 0, 0, 0);
        m_ui.SetMessageString(Gbk("读我"));
        int32_t answered = -1;
        if (c.awaited) {
            m_ui.GetMessageBox()->m_onAnswer.Add(
                NewDelegateFn<int32_t>([&answered](int32_t answer) { answered = answer; }));
        }
        MsgWriter invite(MSG_COHABIT_INVITE);
        invite.str("Ann").u8(1);
        Deliver(set, invite);
        m_states.GetUnasked().Update();
        if (c.waits) {
            EXPECT_EQ(BoxText(), "读我");
            Answer(NOTICE_CLOSE);
            EXPECT_EQ(answered, NOTICE_CLOSE);
            m_states.GetUnasked().Update();
        }
        EXPECT_EQ(BoxText().rfind("Ann", 0), 0u) << BoxText();
        Answer(NOTICE_NO);
        m_ui.CloseMessageBox();
        m_states.GetUnasked().Update();
        m_net->sent.clear();
    }
}

TEST_F(SocialRequestSetTest, TheHouseAloneHearsCouplesRingsRoomsAnd2141) {
    CRecordingCarrier house(SocialCarrierKind::House);
    CRecordingCarrier centre(SocialCarrierKind::FamilyCenter);
    CSocialRequestSet houseSet(house);
    CSocialRequestSet centreSet(centre);
    for (const uint16_t id : {MSG_SEAT_STATUS_ITEMS, MSG_COUPLE_APPLY_ASK, MSG_COUPLE_APPLY_RESULT,
                              MSG_RING_CHANGE_ASK, MSG_RING_CHANGE_RESULT, MSG_ROOM_INVITE}) {
        SCOPED_TRACE(id);
        CMsg empty(id);
        EXPECT_FALSE(centreSet.OnMessage(empty));
        empty.Clear();
        EXPECT_TRUE(houseSet.OnMessage(empty));
    }
    m_net->sent.clear();

    // A quiet couple result still asks for the record again.
    MsgWriter quiet(MSG_COUPLE_APPLY_RESULT);
    quiet.u8(1).u8(0).i32(0);
    Deliver(houseSet, quiet);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});

    // Only the intimate friend's ring is written into the record.
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    me.bangleKind   = 0;
    MsgWriter lovers(MSG_RING_CHANGE_RESULT);
    lovers.u8(0).u8(1).i32(1).u8(4);
    Deliver(houseSet, lovers);
    EXPECT_EQ(me.bangleKind, 0);
    MsgWriter intimate(MSG_RING_CHANGE_RESULT);
    intimate.u8(1).u8(1).i32(1).u8(5);
    Deliver(houseSet, intimate);
    EXPECT_EQ(me.bangleKind, 5);

    // A room invitation from a blacklisted player, or naming no room, asks nothing.
    CPlayerInfo rude;
    SetText(rude.nickname, "rude");
    rude.isBlacklisted = 1;
    m_players.AddPlayer(rude, false, true);
    m_ui.CloseMessageBox();
    for (const auto& [inviter, room] : {std::pair<const char*, uint8_t>{"rude", 3}, {"Ann", 255}}) {
        MsgWriter invite(MSG_ROOM_INVITE);
        invite.str(inviter).u8(room).u8(0);
        Deliver(houseSet, invite);
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << inviter;
    }
    MsgWriter invite(MSG_ROOM_INVITE);
    invite.str("Ann").u8(3).u8(1);
    Deliver(houseSet, invite);
    EXPECT_EQ(houseSet.GetRecord().room, 3);
    m_net->sent.clear();
    Answer(NOTICE_OK);
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_ROOM_JOIN});
    EXPECT_EQ(houseSet.GetRecord().room, SOCIAL_NO_ROOM);
}

TEST_F(SocialRequestSetTest, AnAnswerThatIsNeitherYesNorNoSendsAnEmptyCoupleAnswer) {
    CRecordingCarrier house(SocialCarrierKind::House);
    CSocialRequestSet set(house);
    MsgWriter         ask(MSG_COUPLE_APPLY_ASK);
    ask.u8(0).i32(1).str("Bob").u8(2).str("vow");
    Deliver(set, ask);
    EXPECT_EQ(BoxKind(), 6);
    m_net->sent.clear();
    set.OnCoupleRequestAnswer(9);
    ASSERT_EQ(m_net->sent.size(), 1u);
    EXPECT_EQ(m_net->sent[0].GetID(), MSG_COUPLE_APPLY_ANSWER);
    EXPECT_EQ(m_net->sent[0].GetBodySize(), 0u);
    set.OnCoupleRequestAnswer(NOTICE_NO);
    EXPECT_EQ(SentString(1, 1), "Bob");
}

}  // namespace
