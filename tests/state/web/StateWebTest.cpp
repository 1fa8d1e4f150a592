// The web and ranking state on its sample layout: the screen of each page kind, the ways out and
// where they lead, the match page's channel entry, the music strip, the ranking screen's menus
// and the social replies; the page control opens its page through an opener double only on a
// click.

#include "state/web/StateWeb.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlWebBrowse.h"
#include "IdleState.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/MusicTitle.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/SettingsStore.h"
#include "sound/SysMusic.h"

namespace {

class CWebPageOpener : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

// A dialog that keeps the first four bytes of each message it is handed.
class CWebHeardDialog : public CDialogBase {
public:
    explicit CWebHeardDialog(std::vector<int32_t>& heard) : m_heard(heard) {}
    void OnMsg(CMsg* msg) override {
        int32_t first = 0;
        msg->ReadData(&first, sizeof first);
        m_heard.push_back(first);
    }
    std::vector<int32_t>& m_heard;
};

constexpr const char* WEB_PAGE_HOST = "https://pages.example.com/";

class StateWebTest : public CStateScreenFixture {
protected:
    StateWebTest() {
        Install("StateWeb/StateWeb.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
        CSettingsStore settings;
        for (int32_t kind = 0; kind < WEB_PAGE_KINDS; ++kind) {
            settings.Set(WebPageSettingKey(kind), WEB_PAGE_HOST + std::to_string(kind) + "?");
        }
        settings.Save();
        Ctl2D::CCtlWebBrowse::SetAllowedHosts({"pages.example.com"});
        Ctl2D::CCtlWebBrowse::SetOpener(&m_opener);
        for (const int32_t id : {1, 2, 4, 11, 12, 15, 16, 17, 23, 26}) {
            m_states.SetStateFactory(id, [] { return std::make_unique<CIdleState>(); });
        }
    }
    ~StateWebTest() override {
        m_web.reset();
        Ctl2D::CCtlWebBrowse::SetOpener(nullptr);
        Ctl2D::CCtlWebBrowse::SetAllowedHosts({});
    }

    // Enters the web state on `kind` from state `previous` (0: from nowhere).
    void Open(int32_t kind, int32_t previous) {
        if (previous > 0) {
            m_states.RequestState(previous);
            m_states.Update();
            m_states.RequestState(STATE_WEB);
            m_states.Update();
        }
        m_config.m_webPageKind = static_cast<uint8_t>(kind);
        m_web                  = std::make_unique<CStateWeb>();
        m_web->Initialize();
        m_states.m_hallAction     = 0;
        m_states.m_redirectToHall = 0;
    }
    void Step(uint32_t ms = 16) {
        Frame(ms);
        m_ui.RenderFade();
        m_web->MainStep();
    }
    // Lets a started fade run out; the state then asks for its target.
    void RunOutFade() {
        for (int i = 0; i < 80; ++i) {
            Step(16);
        }
    }
    void Deliver(MsgWriter& writer) {
        CMsg& msg = writer.Get();
        m_web->OnMessage(msg);
    }
    void Answer(int32_t answer) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(answer);
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    void ClickControl(Ctl2D::CCtlEventSink* control) {
        ASSERT_NE(control, nullptr);
        control->m_onCommand.Invoke(Ctl2D::CTL_CODE_CLICK, control, 0);
    }
    void ClickPage() {
        Ctl2D::CCtlWebBrowse* const page = m_web->GetBrowser();
        ASSERT_NE(page, nullptr);
        float xy[2] = {0, 0};
        page->GetScreenPos(xy);
        page->OnInput(
            {INPUT_LBUTTON_DOWN, 0,
             InputPackPoint(static_cast<int32_t>(xy[0]) + 5, static_cast<int32_t>(xy[1]) + 5), 0});
    }

    CPlayerInfoMgr             m_players;
    CHouseRoomData             m_house;
    CWebPageOpener             m_opener;
    std::unique_ptr<CStateWeb> m_web;
};

TEST(WebPageAddress, KindsAppendTheirQueryOrAreaAndLongAddressesAreRefused) {
    const std::string base = "https://a.example.com/p?";
    const struct {
        int32_t     kind;
        std::string base;
        std::string want;
    } cases[] = {
        {0, base, base + "areaid=7"},
        {1, base, base},
        {4, base, base},
        {6, base, base + "id=me"},
        {8, base, base + "id=me"},
        {9, base, base},
        {11, base, base + "id=me"},
        {13, base, ""},
        {5, "", ""},
        {1, std::string(WEB_ADDRESS_MAX, 'a'), std::string(WEB_ADDRESS_MAX, 'a')},
        {1, std::string(WEB_ADDRESS_MAX + 1, 'a'), ""},
        {6, std::string(WEB_ADDRESS_MAX - 2, 'a'), ""},  // the query pushes it over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(BuildWebPageAddress(c.kind, c.base, 7, "id=me"), c.want);
    }
}

TEST(WebMessages, ShortRepliesReadAsNothingAndStagesKeepTheirLastDigit) {
    MsgWriter refused(MSG_CHANNEL_ENTER_REPLY);
    refused.i32(1).i32(-3);
    const auto entry = ReadWebChannelEntry(refused.Get());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->code, -3);
    MsgWriter cut(MSG_CHANNEL_ENTER_REPLY);
    cut.i32(0);
    EXPECT_FALSE(ReadWebChannelEntry(cut.Get()));
    MsgWriter noCode(MSG_CHANNEL_ENTER_REPLY);
    noCode.i32(1).u8(3);
    EXPECT_FALSE(ReadWebChannelEntry(noCode.Get()));
    MsgWriter total(MSG_RANK_TOTAL);
    total.u8(1);
    EXPECT_FALSE(ReadWebRankTotal(total.Get()));
    for (const auto& [byte, stage] : std::vector<std::pair<uint8_t, uint8_t>>{
             {13, 3}, {7, 0}, {0, 0}, {21, 1}, {255, 0}, {3, 3}}) {
        EXPECT_EQ(WebMatchStage(byte), stage) << int{byte};
    }
}

TEST_F(StateWebTest, TheRankingsShowTheBoardWithoutAPageAndLeaveForTheHallWithCode14) {
    Open(WEB_PAGE_RANKINGS, STATE_COMMUNITY_HALL);
    EXPECT_TRUE(Shown("RankWin"));
    EXPECT_FALSE(Shown("NormalWin"));
    EXPECT_TRUE(Shown("rankexit"));
    EXPECT_FALSE(Shown("rankrank"));
    EXPECT_EQ(m_net->SentIds(),
              (std::vector<uint16_t>{MSG_RANK_INTEGRATE_PAGE, MSG_RANK_OWN_PLACE_REQUEST,
                                     MSG_RANK_TOTAL_REQUEST}));
    Step();
    EXPECT_EQ(m_web->GetBrowser(), nullptr);
    ClickControl(m_ui.FindControl("close"));
    EXPECT_EQ(m_states.m_hallAction, 14);
    EXPECT_TRUE(m_web->IsLeaving());
    RunOutFade();
    EXPECT_EQ(m_states.GetRequestedId(), STATE_COMMUNITY_HALL);
}

TEST_F(StateWebTest, EachWayOutLeavesOnlyFromARealStateAndSetsItsKindsRules) {
    const struct {
        const char* name;
        int32_t     kind, previous;
        const char* clicked;
        bool        leaves;
        int32_t     target, hallCode;
    } cases[] = {
        // First, while the state manager has had no state before.
        {"close without a return state stays", 5, 0, "close", false, 0, 0},
        {"back without a return state leaves", 5, 0, "back", true, 0, 0},
        {"kind 11 from the server selection", 11, 2, "close", true, 16, 14},
        {"merchandise", 12, 16, "close", true, 16, 48},
        {"next goes to the server selection", 1, 16, "next", true, 2, 0},
        {"rankexit", 4, 16, "rankexit", true, 16, 14},
        // A match's play is over: leaving at once, before the page is made, never goes back.
        {"back at once after a match", 10, 11, "back", true, 2, 0},
        {"close at once after a stage match", 5, 12, "close", true, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.kind, c.previous);
        ClickControl(m_ui.FindControl(c.clicked));
        EXPECT_EQ(m_web->IsLeaving(), c.leaves);
        EXPECT_EQ(m_states.m_hallAction, c.hallCode);
        if (c.leaves && c.target > 0) {
            RunOutFade();
            EXPECT_EQ(m_states.GetRequestedId(), c.target);
            m_states.Update();
        }
    }
}

TEST_F(StateWebTest, FromAMatchPlayTheNoticeShowsOnceAndTheWayBackIsTheServerSelection) {
    Open(5, 11);
    Step();
    EXPECT_EQ(BoxKind(), 1);
    EXPECT_EQ(BoxText(), "本轮大赛已经结束,相关大赛信息请关注官方公告");
    EXPECT_EQ(m_web->GetReturnState(), STATE_LOBBY_SEL);
    ASSERT_NE(m_web->GetBrowser(), nullptr);
    EXPECT_FALSE(m_web->GetBrowser()->IsShownFlag());
    Answer(0);
    m_ui.CloseMessageBox();
    Step();
    EXPECT_TRUE(m_web->GetBrowser()->IsShownFlag());
    Step();
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "the notice shows once";
}

TEST_F(StateWebTest, ThePageOpensInTheBrowserOnlyOnAClickWithItsAreaOrItsQueryUsedOnce) {
    m_config.ApplyCommandToken(3, "7");
    m_config.m_webPageArgument = "id=me";
    Open(WEB_PAGE_REGISTER, 1);
    Step();
    ASSERT_NE(m_web->GetBrowser(), nullptr);
    EXPECT_TRUE(m_opener.opened.empty());
    ClickPage();
    EXPECT_EQ(m_opener.opened,
              (std::vector<std::string>{std::string(WEB_PAGE_HOST) + "0?areaid=7"}));
    EXPECT_TRUE(m_config.m_webPageArgument.empty());

    m_config.m_webPageArgument = "id=me";
    Open(6, 16);
    Step();
    EXPECT_EQ(m_web->GetPageAddress(), std::string(WEB_PAGE_HOST) + "6?id=me");
    Open(6, 16);
    Step();
    EXPECT_EQ(m_web->GetPageAddress(), std::string(WEB_PAGE_HOST) + "6?")
        << "the query is used once";
}

// Without a page the frame says so in a player's words (never how to mend the settings), and no
// hint offers a click; a page with its address has no such words over it.
TEST_F(StateWebTest, AnEmptyOrRefusedAddressSaysSoInTheFrame) {
    CSettingsStore settings;
    settings.Load();
    settings.Set(WebPageSettingKey(5), "");
    settings.Set(WebPageSettingKey(9), "https://" + std::string(WEB_ADDRESS_MAX, 'a'));
    settings.Save();
    const struct {
        int32_t     kind;
        const char* notice;  // empty: none
    } cases[] = {
        {5, "此页面暂未开放"},
        {9, "此页面暂时无法打开"},
        {6, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Open(c.kind, 16);
        Step();
        EXPECT_FALSE(m_web->IsLeaving());
        const Ctl2D::CCtlLabel* const notice = m_web->GetPageNotice();
        if (*c.notice == '\0') {
            EXPECT_NE(m_web->GetBrowser(), nullptr);
            EXPECT_EQ(notice, nullptr);
            continue;
        }
        EXPECT_EQ(m_web->GetBrowser(), nullptr);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(GbkToUtf8(notice->GetText()), c.notice);
        EXPECT_TRUE(notice->IsShownFlag());
        EXPECT_EQ(notice->GetParent(), m_web->GetBrowserFrame()) << "on the page's frame";
        EXPECT_FALSE(Shown("NormalHint") || Shown("MatchHint")) << "no page to click open";
    }
}

TEST_F(StateWebTest, TheMatchEntryIsAskedOnceAndItsReplyStoresTheStageOrShowsTheRefusal) {
    m_room.m_chosenArea    = 3;
    m_room.m_chosenChannel = 5;
    Open(WEB_PAGE_MATCH, 2);
    Step();
    m_net->sent.clear();
    ClickControl(m_ui.FindControl("enter"));
    ClickControl(m_ui.FindControl("enter"));
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_CHANNEL_ENTER}));
    CMsg sent = m_net->sent[0];
    sent.Clear();
    uint16_t area = 0, channel = 0;
    sent.ReadData(&area, 2).ReadData(&channel, 2);
    EXPECT_EQ(area, 3);
    EXPECT_EQ(channel, 5);

    MsgWriter refused(MSG_CHANNEL_ENTER_REPLY);
    refused.i32(1).i32(-9);
    Deliver(refused);
    EXPECT_EQ(BoxKind(), 1);
    EXPECT_EQ(BoxText(), "");
    EXPECT_FALSE(m_web->GetBrowser()->IsShownFlag());
    Answer(0);
    EXPECT_TRUE(m_web->GetBrowser()->IsShownFlag());
    EXPECT_FALSE(m_web->IsLeaving());

    MsgWriter stage7(MSG_CHANNEL_ENTER_REPLY);
    stage7.i32(2).u8(7);
    m_room.m_matchStage = 2;
    Deliver(stage7);
    EXPECT_EQ(m_room.m_matchStage, 0);
    EXPECT_FALSE(m_web->IsLeaving());

    MsgWriter taken(MSG_CHANNEL_ENTER_REPLY);
    taken.i32(0).u8(13);
    Deliver(taken);
    EXPECT_EQ(m_room.m_matchStage, 3);
    EXPECT_TRUE(m_web->IsLeaving());
    RunOutFade();
    EXPECT_EQ(m_states.GetRequestedId(), STATE_MATCH_LOBBY);
}

TEST_F(StateWebTest, ARefusalsTextFollowsItsCode) {
    Open(WEB_PAGE_MATCH, 2);
    const struct {
        int32_t     code;
        const char* text;
    } cases[] = {{-1, "频道已满"},
                 {-2, "频道不存在"},
                 {-3, "非开放时间"},
                 {-4, "比赛时间不能进入"},
                 {-5, "G币/M币不足,请检查"}};
    for (const auto& c : cases) {
        MsgWriter reply(MSG_CHANNEL_ENTER_REPLY);
        reply.i32(1).i32(c.code);
        Deliver(reply);
        EXPECT_EQ(BoxText(), c.text) << c.code;
    }
}

TEST_F(StateWebTest, TheRowTotalChangesAloneAndAShortReplyChangesNothing) {
    Open(WEB_PAGE_RANKINGS, 16);
    m_net->sent.clear();
    MsgWriter total(MSG_RANK_TOTAL);
    total.i32(4321);
    Deliver(total);
    EXPECT_EQ(m_web->GetRankTotal(), 4321);
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    EXPECT_TRUE(m_net->sent.empty());
    MsgWriter cut(MSG_RANK_TOTAL);
    cut.u8(9);
    Deliver(cut);
    EXPECT_EQ(m_web->GetRankTotal(), 4321);
}

TEST_F(StateWebTest, TheMusicStripNamesANewTrackOnceThenFades) {
    CSysMusic music;
    music.SetNowPlaying(2, ClockNowMs());
    Open(WEB_PAGE_RANKINGS, 16);
    Step();
    auto* const title = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MusicName");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->IsShownFlag());
    ASSERT_FALSE(title->GetText().empty());
    EXPECT_FALSE(music.IsBannerPending());
    title->Show(false);
    Step(1000);
    EXPECT_FALSE(title->IsShownFlag()) << "named once";
    EXPECT_TRUE(music.IsAnnouncePending());
    Step(MUSIC_TITLE_MS);
    EXPECT_FALSE(music.IsAnnouncePending()) << "the fade-out has started";
}

TEST_F(StateWebTest, TheMenusLeadToTheirHallPlacesAndDialogs) {
    const struct {
        const char* name;
        bool        apply;
        const char* entry;
        int32_t     next, hallCode, redirect;
    } cases[] = {
        {"apply 1 on the blog rankings", true, "Apply_Pop1", 16, 26, 0},
        {"apply 0", true, "Apply_Pop0", -1, 29, 0},
        {"apply 2: the own house", true, "Apply_Pop2", 15, 27, 1},
        {"formal 0: the family centre", false, "Formal_Pop0", 23, 28, 1},
        {"formal 2", false, "Formal_Pop2", -1, 30, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(WEB_PAGE_BLOG_RANKS, 16);
        c.apply ? m_web->OnRankHouseClick() : m_web->OnRankWeddingClick();
        ClickControl(m_ui.FindControl(c.entry));
        EXPECT_EQ(m_web->GetNextState(), c.next);
        EXPECT_EQ(m_states.m_hallAction, c.hallCode);
        EXPECT_EQ(m_states.m_redirectToHall, c.redirect);
        EXPECT_TRUE(m_web->IsLeaving());
    }
    Open(WEB_PAGE_RANKINGS, 16);
    m_web->OnRankWeddingClick();
    EXPECT_TRUE(m_ui.FindControl("Formal_Pop3")->IsDisabled());
    EXPECT_TRUE(m_ui.FindControl("Formal_Pop4")->IsDisabled());
    ClickControl(m_ui.FindControl("Formal_Pop1"));
    EXPECT_NE(m_web->GetAwardExchange(), nullptr);
    EXPECT_FALSE(m_web->IsLeaving());
    m_web->OnRankHouseClick();
    EXPECT_TRUE(m_ui.FindControl("Apply_Pop3")->IsDisabled());
    EXPECT_TRUE(m_ui.FindControl("rankfamily")->IsDisabled());
    m_web->OnRankRankClick();
    m_web->OnRankRankClick();
    EXPECT_NE(m_web->GetEventInquiry(), nullptr);
}

TEST_F(StateWebTest, EveryDialogReadsAMessageFromItsStart) {
    Open(WEB_PAGE_RANKINGS, 16);
    std::vector<int32_t> heard;
    m_web->OpenRowDialog(WebRowDialog::PlayerInfo, std::make_unique<CWebHeardDialog>(heard));
    m_web->OpenRowDialog(WebRowDialog::Mail, std::make_unique<CWebHeardDialog>(heard));
    MsgWriter total(MSG_RANK_TOTAL);
    total.i32(77);
    Deliver(total);
    EXPECT_EQ(heard, (std::vector<int32_t>{77, 77}));
}

TEST_F(StateWebTest, SharedHouseRepliesAskAnswerAndLeave) {
    Open(WEB_PAGE_RANKINGS, 16);
    m_net->sent.clear();
    MsgWriter agreed(MSG_COHABIT_INVITE_RESULT);
    agreed.i32(0).str(Gbk("小美"));
    Deliver(agreed);
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(), "小美已经同意与您同住，现在就去你们的新家看看吧。");
    Answer(4);
    EXPECT_TRUE(m_net->sent.empty());
    Deliver(agreed);
    Answer(3);
    EXPECT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_COHABIT_ENTER}));
    EXPECT_EQ(m_house.m_enterHouse, 1);

    MsgWriter unknown(MSG_COHABIT_INVITE_RESULT);
    unknown.i32(-9);
    Deliver(unknown);
    EXPECT_EQ(BoxText(), "未知错误");

    m_net->sent.clear();
    MsgWriter invite(MSG_COHABIT_INVITE);
    invite.str("inviter").u8(9);
    Deliver(invite);
    Answer(3);
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{MSG_COHABIT_INVITE_ANSWER}));
    CMsg answer = m_net->sent[0];
    answer.Clear();
    uint8_t     yes = 0, byte = 0;
    std::string name;
    MsgReadByte(answer, yes);
    answer >> name;
    MsgReadByte(answer, byte);
    EXPECT_EQ(yes, 1);
    EXPECT_EQ(name, "inviter");
    EXPECT_EQ(byte, 9);

    for (const auto& [code, text] : std::vector<std::pair<int32_t, std::string>>{
             {-1, "没有爱的小屋"}, {-2, "不在等待状态"}, {5, "未知错误"}}) {
        MsgWriter ready(MSG_COHABIT_HOUSE_READY);
        ready.i32(code);
        Deliver(ready);
        EXPECT_EQ(BoxText(), text) << code;
    }
    EXPECT_FALSE(m_web->IsLeaving());
    MsgWriter ready(MSG_COHABIT_HOUSE_READY);
    ready.i32(0);
    Deliver(ready);
    EXPECT_TRUE(m_web->IsLeaving());
    EXPECT_EQ(m_web->GetNextState(), STATE_COHABIT_HOUSE);
    EXPECT_EQ(m_states.m_hallAction, 27);
}

TEST_F(StateWebTest, AnAddedFriendIsNamedAndCounted) {
    Open(WEB_PAGE_RANKINGS, 16);
    m_players.m_friendCount = 4;
    m_players.NoteFriendAddAsked();  // the answers of two requests of the player
    m_players.NoteFriendAddAsked();
    MsgWriter added(MSG_FRIEND_ADDED);
    added.str(Gbk("好友")).i32(0);
    Deliver(added);
    EXPECT_EQ(BoxText(), "已将好友添加到好友列表");
    EXPECT_EQ(m_players.m_friendCount, 5);
    MsgWriter refused(MSG_FRIEND_ADDED);
    refused.str("x").i32(1);
    Deliver(refused);
    EXPECT_EQ(BoxText(), "添加好友失败或该用户已在好友列表中");
    EXPECT_EQ(m_players.m_friendCount, 5);
    MsgWriter cut(MSG_FRIEND_ADDED);
    cut.str("x");
    Deliver(cut);
    EXPECT_EQ(m_players.m_friendCount, 5);
}

// A flood of friend answers nobody asked for opens no box and sends nothing; the count follows.
TEST_F(StateWebTest, UnaskedFriendAnswersOpenNoBox) {
    Open(WEB_PAGE_RANKINGS, 16);
    m_net->sent.clear();
    for (int i = 0; i < 1000; ++i) {
        MsgWriter added(MSG_FRIEND_ADDED);
        added.str("n" + std::to_string(i)).i32(i % 2);
        Deliver(added);
    }
    EXPECT_EQ(BoxText(), "");
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_players.m_friendCount, 500);
    m_players.NoteFriendAddAsked();
    MsgWriter asked(MSG_FRIEND_ADDED);
    asked.str("Pal").i32(0);
    Deliver(asked);
    EXPECT_EQ(BoxText(), "已将Pal添加到好友列表");
}

}  // namespace
