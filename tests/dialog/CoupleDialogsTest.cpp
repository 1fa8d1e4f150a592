// The lovers' and intimate friends' dialogs and the certificate on the sample data's own layouts
// and pictures, with the test as their owner: it hands them the server's replies as the hall
// does, answers their boxes and reads what they send.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "ItemDlgScriptFixture.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "dialog/couple/CertificateDlg.h"
#include "dialog/couple/IntimateFriendDlg.h"
#include "dialog/couple/MerryDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/chat/WordFilter.h"
#include "gamedata/item/MyItemList.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleTables.h"
#include "gamedata/social/FriendNameList.h"
#include "gamedata/social/RingNames.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "sound/SysMusic.h"

namespace {
namespace couple_test {

std::vector<uint8_t> Body(const CMsg& msg) {
    return {msg.GetBody(), msg.GetBody() + msg.GetBodySize()};
}

CMsg Apply(uint8_t kind, int32_t code) {
    MsgWriter msg(MSG_COUPLE_APPLY_ASK);
    msg.u8(kind).i32(code);
    if (code == 1) {
        msg.str("Suitor").u8(2).str("vow");
    }
    return msg.Get();
}

CMsg RingQuestion(uint8_t kind, uint8_t ring) {
    return MsgWriter(MSG_RING_CHANGE_ASK).i32(1).u8(kind).u8(ring).Get();
}

CMsg Break(uint8_t kind, int32_t code) {
    return MsgWriter(MSG_COUPLE_BREAK_RESULT).u8(kind).i32(code).Get();
}

CMsg CoupleInfoMsg(uint8_t level) {
    MsgWriter msg(MSG_COUPLE_INFO);
    msg.i32(0).i32(520).u8(0).u8(2).i32(0).u8(level).str("together").str("");
    msg.u8s({0, 0, 0});
    msg.i32s({0, 0, 0, 0, 0, 0});  // five values and an empty count
    msg.str("Friend").u8s({0, 0, 0}).i32(0);
    msg.i32s({0, 0, 0, 0, 0});  // four base parts and no worn codes
    return msg.Get();
}

CMsg Certificate(int32_t code, int32_t item = 101271, uint8_t ring = 1) {
    MsgWriter msg(MSG_CERTIFICATE);
    msg.i32(code);
    if (code != 0) {
        return msg.Get();
    }
    msg.i32(1314).i32(item).u8(ring).str("Our names").str("Our story");
    for (const char* name : {"Boy", "Girl"}) {
        msg.str(name).u8(std::strcmp(name, "Boy") == 0 ? 1 : 0).u8(1).u8(1);
        msg.i32s({0, 0, 0, 0, 0});
    }
    return msg.Get();
}

CMyItem Owned(int32_t code, const std::string& name) {
    CMyItem item;
    item.code = code;
    SetText(item.name, name);
    return item;
}

class CoupleDialogs : public CNoticeFixture {
protected:
    CoupleDialogs() {
        for (const char* set : {"MerryDlg", "IntimateFriend", "CertificateDlg"}) {
            PrepareSet(set);
        }
        for (const char* layout :
             {"MerryDlg/MerryDlg.xml", "MerryDlg/PopMenu.xml", "IntimateFriend/IntimateFriend.xml",
              "CertificateDlg/CertificateDlg.xml"}) {
            PrepareLayout(layout);
        }
        CPlayerInfo local;
        std::strcpy(local.nickname, "Me");
        local.gender = 0;
        m_players.AddPlayer(local, true, true);
    }
    ~CoupleDialogs() override {
        m_dlg.reset();
        CWordFilter::SetList("");
    }

    template <typename Dialog>
    Dialog& Open() {
        m_sent.clear();
        m_dlg = std::make_unique<Dialog>();
        for (int i = 0; i < 8 && !m_dlg->IsClosed(); ++i) {
            m_dlg->Run();
            Frame(50);
        }
        return static_cast<Dialog&>(*m_dlg);
    }
    void Step() {
        m_dlg->Run();
        Frame(50);
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    // The friend names reach the name list before the dialog, as the router hands them.
    void Route(CMsg& msg) {
        msg.Clear();
        if (msg.GetID() == MSG_FRIEND_LIST) {
            m_friends.OnMsg(msg);
            msg.Clear();
        }
        if (m_dlg != nullptr) {
            m_dlg->OnMsg(&msg);
        }
    }
    Ctl2D::CCtlEventSink* Control(const char* name) { return m_ui.FindControl(name); }
    void                  Click(const std::string& name) {
                         Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
                         ASSERT_NE(control, nullptr) << name;
                         control->m_onCommand.Invoke(0, control, 0);
    }
    void PickRow(const char* list, int32_t row) {
        auto* const combo = dynamic_cast<Ctl2D::CCtlComboButton*>(Control(list));
        ASSERT_NE(combo, nullptr) << list;
        combo->m_onMemberClick.Invoke(combo, row);
    }
    uint32_t ShownRows(const char* list) {
        auto* const combo = dynamic_cast<Ctl2D::CCtlComboButton*>(Control(list));
        uint32_t    shown = 0;
        if (combo != nullptr) {
            for (const auto* row : combo->GetItems()) {
                shown += row->IsShownFlag() ? 1u : 0u;
            }
        }
        return shown;
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string Text(const char* name) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    void Type(const char* name, const std::string& gbk) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(gbk.c_str());
    }
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<no box>";
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    bool Sent(uint16_t id) const {
        for (const CMsg& msg : m_sent) {
            if (msg.GetID() == id) {
                return true;
            }
        }
        return false;
    }
    std::vector<int32_t> VisibleButtons(int32_t count) {
        std::vector<int32_t> shown;
        for (int32_t i = 0; i < count; ++i) {
            if (Shown("button" + std::to_string(i))) {
                shown.push_back(i);
            }
        }
        return shown;
    }
    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }

    CPlayerInfoMgr               m_players;
    CFriendNameList              m_friends;
    CMyItemList                  m_items;
    CStateMgr                    m_states;
    std::unique_ptr<CDialogBase> m_dlg;
};

// --- the replies both dialogs read --------------------------------------------------------------

TEST_F(CoupleDialogs, ProposalResultsFollowEachDialogsColumnAndAlwaysRefreshTheRecord) {
    const struct {
        bool        intimate;
        uint8_t     kind;
        int32_t     code;
        const char* text;
    } cases[] = {
        {true, 1, -2, "同性别不能成为密友"},
        {false, 1, -2, "未知错误。"},
        {true, 1, -10, "<no box>"},
        {false, 1, -10, "未知错误。"},
        {false, 0, -14, "对方没有您所指定的情侣戒指，不能申请情侣"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intimate << " " << int(c.kind) << " " << c.code);
        if (c.intimate) {
            Open<CIntimateFriendDlg>();
        } else {
            Open<CMerryDlg>();
        }
        m_ui.CloseMessageBox();
        m_sent.clear();
        Deliver(Apply(c.kind, c.code));
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
        m_ui.CloseMessageBox();
    }
}

TEST_F(CoupleDialogs, AProposalNoticeLeavesTheHallsQuestionStanding) {
    Open<CMerryDlg>();
    m_ui.OpenMessageBox(6, 0, 0, 0);
    m_ui.SetMessageString(Gbk("the hall's question"));
    m_sent.clear();
    Deliver(Apply(0, 1));
    EXPECT_EQ(BoxText(), "the hall's question");
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(CoupleDialogs, ABreakUpRefreshesTheItemsOnlyWhenItWorked) {
    Open<CMerryDlg>();
    m_sent.clear();
    Deliver(Break(0, 0));
    EXPECT_EQ(BoxText(), "您的解除情侣申请已递交，解除情侣成功。");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_ITEM_LIST_NEXT, MSG_PLAYER_INFO_REQUEST}));
    EXPECT_EQ(Body(m_sent[0]), (std::vector<uint8_t>{0, 0, 0, 0}));
    m_sent.clear();
    Deliver(Break(1, -1));
    EXPECT_EQ(BoxText(), "没有忘情水");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
}

TEST_F(CoupleDialogs, ARingQuestionNamesTheRelationsRingAndSendsTheAnswer) {
    const struct {
        bool                 intimate;
        uint8_t              kind, ring;
        int32_t              button;
        std::string          name;
        std::vector<uint8_t> answer;
    } cases[] = {
        {true, 1, 3, 3, IntimateRingName(3), {1, 3, 1}},
        {false, 0, 2, 4, CoupleRingName(2), {0, 2, 0}},
        {true, 0, 2, 4, CoupleRingName(2), {0, 2, 0}},  // the lover table, whichever dialog
        {false, 0, 2, 0, CoupleRingName(2), {}},        // closed: a bare answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.intimate << " " << int(c.ring) << " " << c.button);
        if (c.intimate) {
            Open<CIntimateFriendDlg>();
        } else {
            Open<CMerryDlg>();
        }
        Deliver(RingQuestion(c.kind, c.ring));
        EXPECT_EQ(BoxText(), GbkToUtf8(Gbk("您的另一半希望把戒指换为") + c.name));
        m_sent.clear();
        Answer(c.button);
        ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_RING_CHANGE_ANSWER});
        EXPECT_EQ(Body(m_sent[0]), c.answer);
        EXPECT_EQ(m_sentFlags.back(), 1);
    }
}

// --- the marriage dialog -------------------------------------------------------------------------

TEST_F(CoupleDialogs, TheMarriageDialogOffersPagesByStatusAndAsksFriendsOnlyWhenSingle) {
    Open<CMerryDlg>();
    EXPECT_EQ(VisibleButtons(6), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(Sent(MSG_FRIEND_LIST_REQUEST));
    EXPECT_TRUE(Sent(MSG_ITEM_LIST_NEXT));
    EXPECT_TRUE(Sent(MSG_ITEM_LIST_MORE));

    Local().ringKind = 2;
    SetText(Local().loverName, "Her");
    Open<CMerryDlg>();
    EXPECT_EQ(VisibleButtons(6), (std::vector<int32_t>{0, 1, 2, 4, 5}));
    EXPECT_FALSE(Sent(MSG_FRIEND_LIST_REQUEST));
    EXPECT_EQ(Text("RingNameNow"), GbkToUtf8(CoupleRingName(2)));
}

TEST_F(CoupleDialogs, AProposalNeedsANameFirstThenARingFromEitherList) {
    m_items.items = {Owned(1421, Gbk("草戒A")), Owned(26304, Gbk("密友草戒")),
                     Owned(1432, Gbk("草戒B")), Owned(1427, Gbk("纯金戒"))};
    auto& merry   = Open<CMerryDlg>();
    ASSERT_EQ(merry.GetOwnedRings().size(), 3u);
    EXPECT_EQ(merry.GetOwnedRings()[0].kind, 1);
    EXPECT_EQ(merry.GetOwnedRings()[1].kind, 1);
    EXPECT_EQ(merry.GetOwnedRings()[2].kind, 3);
    EXPECT_EQ(ShownRows("Ring_List"), 3u);

    Click("button3");
    Step();
    ASSERT_EQ(merry.GetPage(), 4);
    Click("send");
    EXPECT_EQ(BoxText(), "收件人不能为空") << "the empty name wins over the missing ring";
    Type("EditMailAddress", "Her");
    Click("send");
    EXPECT_EQ(BoxText(), "请选择申请情侣用的对戒");

    PickRow("Ring_List1", 2);  // the change list sets the proposal's ring too
    EXPECT_EQ(merry.GetChosenRing(), 3);
    Type("EditMailText", "forever");
    Click("send");
    EXPECT_EQ(BoxText(), "确定要向Her申请情侣吗？");
    m_sent.clear();
    Answer(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_COUPLE_APPLY});
    EXPECT_EQ(Body(m_sent[0]), Body(CoupleApplyRequest("Her", "forever", 3, 0)));
    EXPECT_EQ(m_sentFlags.back(), 1);

    PickRow("Ring_List", 0);
    EXPECT_EQ(merry.GetChosenRing(), 1);
    EXPECT_EQ(Text("RingName"), "草戒A");

    // A successful proposal goes back to the main page.
    Deliver(Apply(0, 0));
    Step();
    EXPECT_EQ(merry.GetPage(), 0);
    EXPECT_EQ(BoxText(), "您的情侣申请已发送,请耐心等待回复");
}

TEST_F(CoupleDialogs, ARingChangeNeedsAnotherRingPicked) {
    m_items.items    = {Owned(1423, Gbk("银戒")), Owned(1421, Gbk("草戒"))};
    Local().ringKind = 2;
    SetText(Local().loverName, "Her");
    Open<CMerryDlg>();
    Click("button5");
    Step();
    m_sent.clear();
    Click("send");
    EXPECT_TRUE(m_sent.empty()) << "no ring picked yet";
    PickRow("Ring_List1", 0);
    Click("send");
    EXPECT_EQ(BoxText(), "请选择与当前使用的不同的戒指");
    PickRow("Ring_List1", 1);
    Click("send");
    EXPECT_EQ(BoxText(), "确定要换戒指吗？");
    Answer(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_RING_CHANGE});
    EXPECT_EQ(Body(m_sent[0]), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_sentFlags.back(), 0);
}

TEST_F(CoupleDialogs, LeavingStoresTheHallPlace) {
    const struct {
        const char* button;
        int32_t     place;
    } cases[] = {{"weddingexit", 13}, {"quit1", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_states.m_hallAction = 0;
        Open<CMerryDlg>();
        Click(c.button);
        EXPECT_EQ(m_states.m_hallAction, c.place);
        for (int i = 0; i < 20 && !m_dlg->IsClosed(); ++i) {
            Step();
        }
        EXPECT_TRUE(m_dlg->IsClosed());
    }
}

// --- the intimate friends' dialog ----------------------------------------------------------------

TEST_F(CoupleDialogs, TheIntimateDialogOffersPagesByStatus) {
    auto& dlg = Open<CIntimateFriendDlg>();
    EXPECT_EQ(VisibleButtons(7), (std::vector<int32_t>{0, 1, 2, 3, 6}));
    Click("button6");
    EXPECT_EQ(BoxText(), "您没有情侣,不能更换戒指");
    Step();
    EXPECT_EQ(dlg.GetPage(), 0);

    SetText(Local().partnerName, "Amy");
    Open<CIntimateFriendDlg>();
    EXPECT_EQ(VisibleButtons(7), (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
}

TEST_F(CoupleDialogs, TheCouplePageAsksEachTimeAndShowsTheLevel) {
    SetText(Local().partnerName, "Amy");
    auto& dlg = Open<CIntimateFriendDlg>();
    for (int round = 0; round < 2; ++round) {
        m_sent.clear();
        Click("button5");
        Step();
        const std::vector<uint16_t> ids = SentIds();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_COUPLE_INFO_REQUEST), 1);
        Click("back");
        Step();
    }
    const struct {
        uint8_t     level;
        uint32_t    rows;
        const char* star;
    } cases[] = {
        {0, 1, "IntimateFriend\\empty.an"},       {4, 1, "IntimateFriend\\PatchStar1.an"},
        {6, 2, "IntimateFriend\\PatchStar1.an"},  {21, 5, "IntimateFriend\\PatchStar5.an"},
        {24, 5, "IntimateFriend\\PatchStar6.an"}, {30, 5, "IntimateFriend\\PatchStar6.an"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        Deliver(CoupleInfoMsg(c.level));
        EXPECT_EQ(ShownRows("Ring_List1"), c.rows);
        EXPECT_EQ(dlg.GetStarPicture(), c.star);
    }
    EXPECT_EQ(Text("GGContent"), "together");
    EXPECT_EQ(Text("GGName1"), "Friend");
    EXPECT_EQ(Text("RingNameNow"), "520");
    EXPECT_EQ(Text("RingNameChange"), "心心相印");
}

TEST_F(CoupleDialogs, BadgesNeedAPickAndNameTheBadgeInTheirAnswers) {
    SetText(Local().partnerName, "Amy");
    auto& dlg = Open<CIntimateFriendDlg>();
    m_sent.clear();
    Click("buttonHonourequip");
    Click("buttonHonourUnload");
    EXPECT_TRUE(m_sent.empty()) << "no badge picked: nothing to send";
    Click("buttonHonour2");
    EXPECT_EQ(dlg.GetSelectedBadge(), 2);
    EXPECT_FALSE(Control("buttonHonour2")->IsShownFlag() &&
                 !Control("buttonHonour2")->IsDisabled());
    Click("buttonHonourUnload");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_BADGE_EQUIP});
    EXPECT_EQ(Body(m_sent[0]), Body(BadgeEquipRequest(100165, false)));

    const struct {
        int32_t     code, badge;
        const char* text;
    } cases[] = {{-6, 100165, "请卸下当前的密友徽章(情有独钟)，再进行替换。"},
                 {-6, 100168, "error"},
                 {-1, 0, "该徽章未获得"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MsgWriter msg(MSG_BADGE_EQUIPPED);
        msg.i32(c.code);
        if (c.code == -6) {
            msg.i32(c.badge);
        }
        Deliver(msg.Get());
        EXPECT_EQ(BoxText(), c.text);
    }
    m_sent.clear();
    Deliver(MsgWriter(MSG_BADGE_EQUIPPED).i32(0).i32(100163).u8(1).Get());
    EXPECT_EQ(BoxText(), "徽章装备成功!");
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BADGE_REQUEST});
}

TEST_F(CoupleDialogs, TheIntimateRingChangeRefusesTheSameRing) {
    m_items.items = {Owned(26304, IntimateRingItemName(1)), Owned(26300, IntimateRingItemName(3))};
    SetText(Local().partnerName, "Amy");
    Local().bangleKind = 1;
    auto& dlg          = Open<CIntimateFriendDlg>();
    EXPECT_EQ(dlg.GetOwnedRingNames().size(), 2u);
    Click("button6");
    Step();
    m_sent.clear();
    Click("send");
    EXPECT_TRUE(m_sent.empty()) << "no ring picked yet";
    Click("Ring2");
    EXPECT_FALSE(Shown("send"));
    PickRow("Ring_List2", 0);
    EXPECT_TRUE(Shown("send"));
    Click("send");
    EXPECT_EQ(BoxText(), "请选择与当前使用的不同的戒指");
    EXPECT_TRUE(m_sent.empty());
    PickRow("Ring_List2", 1);
    Click("send");
    Answer(1);
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_RING_CHANGE});
    EXPECT_EQ(Body(m_sent[0]), Body(IntimateRingChangeRequest(3, IntimateRingItemName(3))));
}

// --- the music banner ---------------------------------------------------------------------------

TEST_F(CoupleDialogs, TheBannerShowsOneTitlePerTrackWithinItsTime) {
    CSysMusic music;
    music.SetNowPlaying(3, ClockNowMs());
    Open<CMerryDlg>();
    EXPECT_FALSE(music.IsBannerPending()) << "the dialog showed the title it opened on";
    const std::string first = Text("MusicName");
    EXPECT_FALSE(first.empty());
    for (int i = 0; i < 220; ++i) {  // past the title's time: the fade starts
        Step();
    }
    EXPECT_FALSE(music.IsAnnouncePending());
    // A track started past the title's time shows nothing and only fades; the same track again
    // shows nothing either; a new one within its time does.
    music.SetNowPlaying(4, ClockNowMs() - MUSIC_TITLE_MS - 1);
    Step();
    EXPECT_TRUE(music.IsBannerPending());
    EXPECT_FALSE(music.IsAnnouncePending());
    music.SetNowPlaying(4, ClockNowMs());
    Step();
    EXPECT_TRUE(music.IsBannerPending()) << "one title per track change";
    music.SetNowPlaying(5, ClockNowMs());
    Step();
    EXPECT_FALSE(music.IsBannerPending());
}

// --- the certificate ----------------------------------------------------------------------------

TEST_F(CoupleDialogs, TheCertificateBackgroundIsTheItemsRow) {
    m_players.m_certificateText = "Me";
    const struct {
        int32_t     item;
        const char* first;
        size_t      frames;
        uint32_t    interval;
        float       x, y;
    } cases[] = {
        {101297, "CertificateDlg\\bear0.an", 8, 400, 147, 32},
        {101300, "CertificateDlg\\10030_0.an", 7, 400, 152, 45},
        {101295, "CertificateDlg\\101295_0.an", 4, 200, 155, 34},
        {4242, "CertificateDlg\\BGKoreanWedding.an", 1, 0, 177, 74},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        auto& dlg = Open<CCertificateDlg>();
        EXPECT_TRUE(Sent(MSG_CERTIFICATE_REQUEST));
        Deliver(Certificate(0, c.item));
        ASSERT_EQ(dlg.GetFrameNames().size(), c.frames);
        EXPECT_EQ(dlg.GetFrameNames().front(), c.first);
        EXPECT_EQ(dlg.IsAnimated(), c.frames > 1);
        auto* const background = dynamic_cast<Ctl2D::CCtlStatic*>(Control("CateBackground"));
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->m_x, c.x);
        EXPECT_EQ(background->m_y, c.y);
        if (c.interval != 0) {
            EXPECT_EQ(background->GetBackground()->GetElapse(), c.interval);
        }
    }
    EXPECT_EQ(Text("CateNumber"), "1314");
    EXPECT_EQ(Text("CateNickNameGirl"), "Girl");
}

TEST_F(CoupleDialogs, OnlyTheOwnerEditsAndAnEmptyTextSavesNothing) {
    m_players.m_certificateText = "Other";
    Open<CCertificateDlg>();
    Deliver(Certificate(0));
    EXPECT_TRUE(Control("CateModifyBtn")->IsDisabled());

    m_players.m_certificateText = "Me";
    Open<CCertificateDlg>();
    Deliver(Certificate(0));
    EXPECT_FALSE(Control("CateModifyBtn")->IsDisabled());
    Click("CateModifyBtn");
    EXPECT_TRUE(Shown("CateAcceptBtn"));
    EXPECT_FALSE(Shown("CateQuitBtn"));
    Type("CateEdtContent", "");
    m_sent.clear();
    Click("CateAcceptBtn");
    EXPECT_TRUE(m_sent.empty());
    EXPECT_TRUE(Shown("CateQuitBtn")) << "back to viewing either way";
    Type("CateEdtContent", "%s%n");
    Click("CateModifyBtn");
    Click("CateAcceptBtn");
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_CERTIFICATE_NAMES});
}

TEST_F(CoupleDialogs, CertificateRefusalsClose) {
    const struct {
        int32_t     code;
        const char* text;
        bool        closes;
    } cases[] = {{2, "该玩家没有情侣登记证", true}, {5, "<no box>", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        m_players.m_certificateText = "Me";
        Open<CCertificateDlg>();
        m_ui.CloseMessageBox();
        Deliver(Certificate(c.code));
        EXPECT_EQ(BoxText(), c.text);
        for (int i = 0; i < 20 && !m_dlg->IsClosed(); ++i) {
            Step();
        }
        EXPECT_EQ(m_dlg->IsClosed(), c.closes);
    }
}

// --- against the test server's scripts
// ------------------------------------------------------------

class CoupleDialogsScript : public CItemDlgScript<CoupleDialogs> {
protected:
    // Closes the box, runs the action and waits for the reply's notice.
    void ExpectNotice(const std::function<void()>& action, const std::string& gbk) {
        m_ui.CloseMessageBox();
        action();
        ASSERT_TRUE(Pump([this, &gbk] {
            return m_ui.GetMessageBox() != nullptr && m_ui.GetMessageBox()->GetText() == gbk;
        })) << GbkToUtf8(gbk)
            << " / " << BoxText();
    }
    // A page button, then the page's send, confirmed when it asks.
    void SendOnPage(const char* button) {
        Click(button);
        Step();
        Click("send");
        if (m_ui.GetMessageBox() != nullptr && m_ui.GetMessageBox()->GetKind() == 3) {
            Answer(1);
        }
    }
};

TEST_F(CoupleDialogsScript, BothDialogsAgainstTheServer) {
    SetText(Local().nickname, Gbk("小美"));
    m_items.items = {Owned(1421, Gbk("草戒")), Owned(1432, Gbk("草戒")),
                     Owned(26304, IntimateRingItemName(1)), Owned(26300, IntimateRingItemName(3))};
    RunScript("couples.lua", [this] {
        Local().ringKind = 2;
        SetText(Local().loverName, Gbk("小白"));
        Open<CMerryDlg>();
        Click("button3");
        Step();
        Type("EditMailAddress", Gbk("小白"));
        Type("EditMailText", Gbk("永远"));
        PickRow("Ring_List", 0);
        const int32_t lover[]    = {0,  -1,  -2,  -3,  -4,  -5,  -6,  -7,
                                    -8, -13, -14, -15, -16, -17, -18, -9};
        const int32_t intimate[] = {0,   -1,  -2,  -3,  -4,  -5,  -6,  -7, -8,
                                    -13, -14, -15, -16, -17, -18, -19, -10};
        for (const int32_t code : lover) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { SendOnPage("button3"); },
                         CoupleApplyAckText(CoupleDialog::Marriage, 0, code));
        }
        for (const int32_t code : intimate) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { SendOnPage("button3"); },
                         CoupleApplyAckText(CoupleDialog::Marriage, 1, code));
        }
        const struct {
            uint8_t kind;
            int32_t code;
        } breaks[] = {{0, -2}, {0, -1}, {1, -2}, {1, -1}, {0, 0}};
        for (const auto& b : breaks) {
            ExpectNotice([this] { SendOnPage("button4"); }, CoupleBreakAckText(b.kind, b.code));
        }
        PickRow("Ring_List1", 1);
        for (const int32_t code : {0, -1, -2, -3, -4, -5, 7}) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { SendOnPage("button5"); },
                         RingChangeAckText(CoupleDialog::Marriage, code));
        }
        ExpectNotice([this] { SendOnPage("button5"); },
                     Gbk("您的另一半希望把戒指换为") + CoupleRingName(2));
        Answer(4);
        ASSERT_TRUE(Pump([this] { return BoxText() == "未知错误。"; }));

        m_dlg.reset();
        Local().ringKind   = 0;
        Local().bangleKind = 1;
        SetText(Local().loverName, "");
        SetText(Local().partnerName, Gbk("阿美"));
        Open<CIntimateFriendDlg>();
        Click("button3");
        Step();
        Type("EditMailAddress", Gbk("小红"));
        Type("EditMailText", Gbk("做密友吧"));
        for (const int32_t code :
             {0, -1, -2, -3, -4, -5, -6, -7, -8, -13, -14, -15, -16, -17, -18, -19}) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { SendOnPage("button3"); },
                         CoupleApplyAckText(CoupleDialog::Intimate, 1, code));
        }
        Click("button5");
        Step();
        ASSERT_TRUE(Pump([this] { return Text("GGName1") == "阿美"; }));
        EXPECT_EQ(ShownRows("Ring_List1"), 5u);
        EXPECT_EQ(Text("RingNameChange"), "情有独钟");
        PickRow("Ring_List1", 1);
        ASSERT_TRUE(Pump([this] { return Text("RingNameChange1") == "心心相印"; }));
        ExpectNotice([this] { PickRow("Ring_List1", 0); }, Gbk("数据库错误"));
        Click("Honour");
        Click("buttonHonour2");
        ExpectNotice([this] { Click("buttonHonourequip"); }, Gbk("徽章装备成功!"));
        for (const int32_t code : {-6, -5, -4, -3, -2, -1}) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { Click("buttonHonourUnload"); },
                         BadgeEquipAckText({code, code == -6 ? 100163 : 0, 0}));
        }
        Click("buttonHonourcancle");
        Click("back");
        Step();
        Click("button6");
        Step();
        Click("Ring2");
        PickRow("Ring_List2", 1);
        for (const int32_t code : {0, -1, -2, -3, -4, -5, 8}) {
            SCOPED_TRACE(code);
            ExpectNotice([this] { SendOnPage("button6"); },
                         RingChangeAckText(CoupleDialog::Intimate, code));
        }
        ExpectNotice([this] { SendOnPage("button6"); },
                     Gbk("您的另一半希望把戒指换为") + IntimateRingName(3));
        Answer(3);
        ExpectNotice([this] { SendOnPage("button4"); }, CoupleBreakAckText(1, 0));
    });
}

TEST_F(CoupleDialogsScript, TheCertificateAgainstTheServer) {
    SetText(Local().nickname, Gbk("小美"));
    RunScript("certificate.lua", [this] {
        m_players.m_certificateText = Gbk("小美");
        auto* dlg                   = &Open<CCertificateDlg>();
        ASSERT_TRUE(Pump([this] { return Text("CateNumber") == "1314"; }));
        EXPECT_FALSE(dlg->IsAnimated());
        EXPECT_FALSE(Control("CateModifyBtn")->IsDisabled());
        for (const char* text : {"修改成功", "修改失败", "数据库错误"}) {
            ExpectNotice(
                [this] {
                    Click("CateModifyBtn");
                    Click("CateAcceptBtn");
                },
                Gbk(text));
        }
        ASSERT_TRUE(Pump([this] { return m_dlg->IsClosed(); }));

        m_players.m_certificateText = Gbk("小白");
        dlg                         = &Open<CCertificateDlg>();
        ASSERT_TRUE(Pump([this] { return Text("CateNickNameBoy") == "小白"; }));
        EXPECT_TRUE(dlg->IsAnimated());
        EXPECT_EQ(dlg->GetFrameNames().size(), 8u);
        EXPECT_TRUE(Control("CateModifyBtn")->IsDisabled());
        for (const char* text :
             {"数据库打开失败", "该玩家没有情侣登记证", "该玩家情侣登记证未装备"}) {
            m_ui.CloseMessageBox();
            Open<CCertificateDlg>();
            ASSERT_TRUE(Pump([this, text] { return BoxText() == text; }));
            ASSERT_TRUE(Pump([this] { return m_dlg->IsClosed(); }));
        }
    });
}

// The sandbox a person plays against: 小白 accepts a proposal and then asks for another ring.
TEST_F(CoupleDialogsScript, TheSandboxsFriendAcceptsAndAsksForAnotherRing) {
    m_items.items = {Owned(1421, Gbk("星星戒指"))};
    CTestServer  server(TestServerScript::Sandbox(),
                        {.params = {{"notices", "0"}, {"couple_ms", "0"}}});
    INetHandler& client = *m_instance.GetNetHandler();
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();
    {
        const CTempDir   dataHome;
        const CScopedEnv dataEnv("XDG_DATA_HOME", dataHome.Path().string());
        ASSERT_TRUE(client.Connect("127.0.0.1", server.GetPort()));
    }
    Open<CMerryDlg>();
    Click("button3");
    Step();
    Type("EditMailAddress", Gbk("小白"));
    PickRow("Ring_List", 0);
    Click("send");
    Answer(1);
    ASSERT_TRUE(Pump([this] {
        return BoxText() == GbkToUtf8(Gbk("您的另一半希望把戒指换为") + CoupleRingName(2));
    })) << server.GetOutput();
    Answer(3);
    client.Close();
    server.Stop();
    server.Wait();
    EXPECT_EQ(server.GetOutput().find("FAIL"), std::string::npos) << server.GetOutput();
}

}  // namespace couple_test
}  // namespace
