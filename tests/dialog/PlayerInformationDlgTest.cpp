// The player information panel on the sample data's own layout and pictures, with the test as
// its owner: it runs the panel, hands it messages and reads what it asks for.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Clock.h"
#include "system/UIPicMgr.h"

namespace {

TEST_F(PlayerInformationDlgTest, TheConstructorAsksForTheBackgroundWithTheWholeNameAndFlagZero) {
    const std::string longName = "ABCDEFGHIJKLMNO\xb0\xa1XYZ";  // a GBK character across byte 16
    CPlayerInformationDlg dlg(longName, PlayerInfoGender(longName));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_PANEL_BACKGROUND_REQUEST);
    EXPECT_EQ(m_sentFlags[0], 0);
    EXPECT_EQ(ReadName(m_sent[0]), longName);
    EXPECT_STREQ(dlg.GetShownPlayer().nickname, "ABCDEFGHIJKLMNO");  // cut before the character
    EXPECT_EQ(m_players.m_certificateText, longName);
    EXPECT_EQ(m_players.m_targetGender, 1);  // unknown: 1
    EXPECT_EQ(PlayerInfoGender("Xiao"), 0);
}

TEST_F(PlayerInformationDlgTest, DeletedBeforeCreateItFreesItsRecordsAndBook) {
    auto dlg = std::make_unique<CPlayerInformationDlg>("Xiao", 0);
    EXPECT_NE(dlg->GetTamingPanel(), nullptr);
    dlg.reset();  // the sanitizers see any leak
    EXPECT_EQ(m_ui.FindControl("WinPlayerInfo"), nullptr);
}

TEST_F(PlayerInformationDlgTest, CreateFindsEveryNameItLooksUpInTheSampleLayout) {
    CPlayerInformationDlg& dlg = Open("Xiao");
    EXPECT_GT(dlg.GetLookedUpNames().size(), 600u);
    EXPECT_TRUE(dlg.GetMissingNames().empty())
        << "missing, first: " << *dlg.GetMissingNames().begin();
}

TEST_F(PlayerInformationDlgTest, AMissingControlIsSkippedNotUsed) {
    Write("PlayerInformationDlg\\PlayerInformationDlg_man.xml",
          "<Screen name=\"x\"><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"10\" "
          "h=\"10\"/></Screen>");
    CPlayerInformationDlg& dlg = Open("Xiao");
    EXPECT_FALSE(dlg.IsClosed());
    EXPECT_GT(dlg.GetMissingNames().size(), 600u);
    CMsg score = IntsMsg(MSG_NOBLES_SCORE, {0, 800});
    dlg.OnMsg(&score);  // no "score", no "change": nothing to touch
}

TEST_F(PlayerInformationDlgTest, CreateSendsItsOpeningRequestsAndSetsTheExchangePage) {
    Open("Xiao");
    EXPECT_NE(LastSent(MSG_BAG_BULLETIN_REQUEST), nullptr);
    ASSERT_NE(LastSent(MSG_ACHIEVEMENT_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_ACHIEVEMENT_REQUEST)), "Xiao");
    ASSERT_NE(LastSent(MSG_EVENT_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_EVENT_REQUEST)), "Xiao");
    EXPECT_EQ(Text("PC_Label"), Gbk("经验"));
    EXPECT_EQ(Text("PC_PointLabel"), Gbk("+500 经验"));
    EXPECT_EQ(Text("PC_NeedPoint"), "500");
    EXPECT_TRUE(Control("PC_Label_0")->IsShownFlag());
    EXPECT_FALSE(Control("PC_Label_1")->IsShownFlag());
}

TEST_F(PlayerInformationDlgTest, OwnAngelLoveIsAskedWithAnEmptyName) {
    Open("Me");
    ASSERT_NE(LastSent(MSG_EVENT_REQUEST), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_EVENT_REQUEST)), "");
}

TEST_F(PlayerInformationDlgTest, TheFifthTabHidesThePrivacyTogglesAndTheOthersShowThem) {
    Open("Me");
    Click("playerTabCheck4");
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        EXPECT_FALSE(Control(name)->IsShownFlag()) << name;
    }
    Click("playerTabCheck1");
    for (const char* name : {"OpenBill", "OpenInvite", "OpenInfo"}) {
        EXPECT_TRUE(Control(name)->IsShownFlag()) << name;
        EXPECT_FALSE(Control(name)->IsDisabled()) << name;
    }
}

TEST_F(PlayerInformationDlgTest, PrivacyTogglesOnlyCountForTheLocalPlayer) {
    for (const char* viewed : {"Xiao", "Me"}) {
        SCOPED_TRACE(viewed);
        Open(viewed);
        m_sent.clear();
        Click("OpenBill");
        Click("Confirm");
        Finish();
        const CMsg* const saved = LastSent(MSG_PRIVACY_SAVE);
        if (std::string(viewed) == "Xiao") {
            EXPECT_EQ(saved, nullptr);
        } else {
            ASSERT_NE(saved, nullptr);
            CMsg body = *saved;
            body.Clear();
            uint8_t bills = 0;
            MsgReadByte(body, bills);
            EXPECT_EQ(bills, 1);
        }
        EXPECT_TRUE(m_dlg->IsClosed());
    }
}

TEST_F(PlayerInformationDlgTest, FriendBlacklistAndRadarCarryThePartnerUnderCheckcouple) {
    Open("Xiao");
    std::strcpy(m_dlg->CouplePlayer().nickname, "Partner");
    Check("checkme", false);
    Check("checkcouple", true);
    Click("AddFriend");
    Click("DelFriend");
    Click("Radar");
    for (uint16_t id : {MSG_FRIEND_ADD, MSG_FRIEND_REMOVE, MSG_RADAR_SEARCH}) {
        ASSERT_NE(LastSent(id), nullptr) << id;
        EXPECT_EQ(ReadName(*LastSent(id)), "Partner") << id;
    }
    Click("AddEnemy");  // a question first: nothing goes until OK
    EXPECT_EQ(LastSent(MSG_BLACKLIST_ADD), nullptr);
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_NE(LastSent(MSG_BLACKLIST_ADD), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_BLACKLIST_ADD)), "Partner");
}

// The radar's answer is read in the server's form {name, result; found: server, channel}; a
// found player on no known server is placed nowhere after the line break.
TEST_F(PlayerInformationDlgTest, TheRadarsAnswerNamesThePlayerAndWhereItIs) {
    Open("Xiao");
    const struct {
        int32_t     result;
        std::string text;
    } cases[] = {
        {0, Gbk("超级雷达搜索到玩家") + "Xiao" + Gbk("在\r\n")},
        {1, Gbk("超级雷达搜索到玩家") + "Xiao" + Gbk("不在线")},
        {2, Gbk("超级雷达未搜索到玩家") + "Xiao"},
    };
    for (const auto& c : cases) {
        Click("Radar");
        // The name, the result, then the server and channel found (none).
        m_dlg->OnMsg(&MsgWriter(MSG_RADAR_RESULT).str("Xiao").i32(c.result).i32(-1).i32(0).Get());
        ASSERT_NE(m_ui.GetMessageBox(), nullptr) << c.result;
        EXPECT_EQ(m_ui.GetMessageBox()->GetText(), c.text) << c.result;
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
    }
}

TEST_F(PlayerInformationDlgTest, TheWhisperIsTakenOncePerClick) {
    Open("Xiao");
    Check("Dialog", true);
    Check("checkme", true);
    std::string text;
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(text));
    Click("Dialog");
    Check("Dialog", true);
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(text));
    EXPECT_EQ(text, "[Xiao] ");
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(text));
}

TEST_F(PlayerInformationDlgTest, TheOwnerReadsOneRequestInItsOrder) {
    struct Case {
        const char* what;
        void (*press)(PlayerInformationDlgTest&);
        PlayerInfoAction expected;
        std::string      name;
    };
    const Case cases[] = {
        {"alchemy", [](PlayerInformationDlgTest& t) { t.Click("hechengshu"); },
         PlayerInfoAction::Alchemy, ""},
        {"certificate", [](PlayerInformationDlgTest& t) { t.Click("BtnCertificateDlg"); },
         PlayerInfoAction::Certificate, "Xiao"},
        {"bangle", [](PlayerInformationDlgTest& t) { t.Click("BtnBangleDlg"); },
         PlayerInfoAction::Bangle, "Xiao"},
        {"mail",
         [](PlayerInformationDlgTest& t) {
             t.Check("checkme", true);
             t.Click("SendMail");
         },
         PlayerInfoAction::Mail, "Xiao"},
        {"house",
         [](PlayerInformationDlgTest& t) {
             t.m_dlg->ShownPlayer().sharedHouseId = 77;
             t.Click("CohabitInfo");
         },
         PlayerInfoAction::HouseInfo, "Xiao"},
        {"close", [](PlayerInformationDlgTest& t) { t.Click("close"); }, PlayerInfoAction::Delete,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open("Xiao");
        EXPECT_EQ(ReadPlayerInfoRequests(*m_dlg, true).action, PlayerInfoAction::None);
        c.press(*this);
        Finish();
        ASSERT_TRUE(m_dlg->IsClosed());
        const PlayerInfoRequest request = ReadPlayerInfoRequests(*m_dlg, true);
        EXPECT_EQ(request.action, c.expected);
        EXPECT_EQ(request.name, c.name);
    }
    const CMsg* const house = LastSent(MSG_SHARED_HOUSE_INFO_REQUEST);
    ASSERT_NE(house, nullptr);
    CMsg body = *house;
    body.Clear();
    int32_t id = 0;
    body.ReadData(&id, 4);
    EXPECT_EQ(id, 77);
}

TEST_F(PlayerInformationDlgTest, OnlyTheHallReadsTheShowAnotherPlayerRequest) {
    Open("Me");
    Click("PopBtn_AccepterInfo");
    EXPECT_EQ(ReadPlayerInfoRequests(*m_dlg, false).action, PlayerInfoAction::None);
    EXPECT_EQ(ReadPlayerInfoRequests(*m_dlg, true).action, PlayerInfoAction::ShowOther);
}

TEST_F(PlayerInformationDlgTest, EveryRoutedIdReachesItsHandlerThenTheBook) {
    Open("Xiao");
    const auto& routes = CPlayerInformationDlg::Routes();
    for (size_t i = 1; i < routes.size(); ++i) {
        EXPECT_LT(routes[i - 1].id, routes[i].id);
    }
    int32_t seen = m_dlg->GetTamingPanel()->GetMessagesSeen();
    for (const auto& route : routes) {
        CMsg msg(route.id);  // empty: every reader must take a short body
        m_dlg->OnMsg(&msg);
        EXPECT_STREQ(m_dlg->GetLastHandler(), route.name) << route.id;
        EXPECT_EQ(m_dlg->GetTamingPanel()->GetMessagesSeen(), ++seen) << route.id;
    }
    CMsg other(MSG_PLAYER_INFO);
    m_dlg->OnMsg(&other);
    EXPECT_STREQ(m_dlg->GetLastHandler(), "");
    EXPECT_EQ(m_dlg->GetTamingPanel()->GetMessagesSeen(), ++seen);
}

TEST_F(PlayerInformationDlgTest, TheBackgroundReplyPicksItsPictureAndRepliesAfterCloseStillCount) {
    struct Case {
        int32_t     id;
        const char* picture;
    };
    for (const Case& c : {Case{12, "PlayerInformationDlg\\12.an"},
                          Case{0, CPlayerInformationDlg::DEFAULT_BACKGROUND},
                          Case{-1, CPlayerInformationDlg::DEFAULT_BACKGROUND}}) {
        SCOPED_TRACE(c.id);
        Open("Xiao");
        m_dlg->Close();
        CMsg reply = IntsMsg(MSG_PANEL_BACKGROUND, {c.id});
        m_dlg->OnMsg(&reply);
        EXPECT_EQ(m_dlg->GetBackgroundId(), c.id);
        EXPECT_EQ(m_dlg->GetBackgroundName(), c.picture);
        EXPECT_EQ(m_dlg->GetBackgroundFrame().texture, m_pics.GetAnim(c.picture).texture);
        EXPECT_NE(m_dlg->GetBackgroundFrame().texture, 0u);
    }
}

// The layout puts the background at the panel's corner; moved away first, the replies show who
// moves it: a number of its own moves it back, the default keeps it wherever it is.
TEST_F(PlayerInformationDlgTest, AnOwnBackgroundMovesToTheCornerAndStaysThereAfterTheDefault) {
    Open("Xiao");
    auto* const back = dynamic_cast<Ctl2D::CCtlStatic*>(Control("DailogBg"));
    ASSERT_NE(back, nullptr);
    back->m_x = 30;
    back->m_y = 40;
    const struct {
        int32_t id;
        float   x, y;
    } steps[] = {{0, 30, 40}, {-1, 30, 40}, {12, 0, 0}, {0, 0, 0}};
    for (const auto& s : steps) {
        SCOPED_TRACE(s.id);
        CMsg reply = IntsMsg(MSG_PANEL_BACKGROUND, {s.id});
        m_dlg->OnMsg(&reply);
        EXPECT_EQ(back->m_x, s.x);
        EXPECT_EQ(back->m_y, s.y);
    }
    EXPECT_EQ(m_dlg->GetBackgroundName(), CPlayerInformationDlg::DEFAULT_BACKGROUND);
}

TEST_F(PlayerInformationDlgTest, TheRequestedNameIsCopiedOutButNeverOntoItself) {
    Open("Me");
    CPlayerInformationDlgTestAccess::Requested(*m_dlg) = "Kid";
    std::string out = "old";
    m_dlg->GetRequestedName(out);
    EXPECT_EQ(out, "Kid");
    std::string& own = CPlayerInformationDlgTestAccess::Requested(*m_dlg);
    m_dlg->GetRequestedName(own);
    EXPECT_EQ(own, "Kid");
}

TEST_F(PlayerInformationDlgTest, ScoreRepliesEnableTheExchangeFrom750) {
    Open("Me");
    for (const auto& [score, enabled] : {std::pair{749, false}, std::pair{750, true}}) {
        CMsg reply = IntsMsg(MSG_NOBLES_SCORE, {0, score});
        m_dlg->OnMsg(&reply);
        EXPECT_EQ(Text("score"), std::to_string(score));
        EXPECT_EQ(!Control("change")->IsDisabled(), enabled) << score;
    }
    CMsg shortReply = IntsMsg(MSG_NOBLES_SCORE, {0});
    m_dlg->OnMsg(&shortReply);
    EXPECT_EQ(Text("score"), "750");
}

// The nobles game's props are bought through the security password, each button its code.
TEST_F(PlayerInformationDlgTest, TheNoblesPropsGoThroughThePasswordGuardByButton) {
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_SHOP_BUY));
    Open("Me");
    const struct {
        const char* button;
        int32_t     code;
    } cases[] = {{"buybutton1", 101246}, {"buybutton2", 101248}, {"buybutton3", 101247}};
    bool guarded = false;  // outlives the links set below
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        m_sent.clear();
        guarded = false;
        GameLinks links;
        links.send = [&](const CMsg& msg, int flag) {
            guarded = CSecurityPassword::IsSendingGuarded();
            m_sent.push_back(msg);
            m_sentFlags.push_back(flag);
        };
        SetGameLinks(std::move(links));
        Click(c.button);
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_TRUE(guarded);
        CMsg body = m_sent[0];
        body.Clear();
        int32_t code = 0;
        uint8_t a = 9, b = 9;
        body.ReadData(&code, 4);
        MsgReadByte(body, a);
        MsgReadByte(body, b);
        EXPECT_EQ(body.GetID(), MSG_SHOP_BUY);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(a, 0);
        EXPECT_EQ(b, 0);
    }
    SetGameLinks({});  // the links above end with the test
}

TEST_F(PlayerInformationDlgTest, ConstellationsAndPuzzlesHaveTheirCounts) {
    Open("Xiao");
    for (int32_t s = 0; s < 8; ++s) {
        Ctl2D::CCtlEventSink* const star = Control(("Star0" + std::to_string(s)).c_str());
        ASSERT_NE(star, nullptr) << s;
        ASSERT_NE(star->GetTipWindow(), nullptr);
        EXPECT_EQ(star->GetTipWindow()->GetText(), Gbk("点亮这颗星星需要27个星座精灵！"));
    }
    EXPECT_EQ(Control("Star08"), nullptr);
    for (const char* count : {"starelfNum", "elfNum"}) {
        EXPECT_EQ(Text(count), "0") << count;
        EXPECT_TRUE(Control(count)->IsShownFlag()) << count;
    }
    EXPECT_TRUE(Control("StarTask")->IsShownFlag());
    EXPECT_TRUE(Control("ZoTaskClose")->IsShownFlag());
    EXPECT_NE(Control("PinTu7_11"), nullptr);
    EXPECT_EQ(Control("PinTu6_6"), nullptr);
}

TEST_F(PlayerInformationDlgTest, TheAngelButtonStaysOffForAnotherPlayerAndOutsideTheHall) {
    Open("Xiao");
    EXPECT_TRUE(Control("Angel")->IsDisabled());
    Open("Me");  // no state manager: not the hall
    EXPECT_TRUE(Control("Angel")->IsDisabled());
}

TEST_F(PlayerInformationDlgTest, TheAngelPicturesFollowTheViewedLevelAndGender) {
    PrepareSet("AngelBadge");
    m_pics.LoadPics("AngelBadge\\");
    CAngelBadgeMgr badges;
    g_pAngelBadgeMgr = &badges;
    ASSERT_TRUE(badges.LoadBadgePictures());
    // The first frame a control shows, or an empty one.
    const auto shown = [this](const char* name) {
        const auto* const                 control = dynamic_cast<Ctl2D::CCtlStatic*>(Control(name));
        const Ctl2D::CEftAnimation* const picture =
            control != nullptr ? control->GetBackground() : nullptr;
        return picture != nullptr && !picture->GetFrames().empty() ? picture->GetFrames()[0]
                                                                   : TexFrame{};
    };
    const uint32_t women = m_pics.GetAnim("PlayerInformationDlg\\AngelName.an").texture;
    const uint32_t men   = m_pics.GetAnim("PlayerInformationDlg\\AngelName_man.an").texture;
    ASSERT_NE(women, men);
    struct Case {
        uint8_t  gender, level;
        uint32_t name;  // 0: no title set
        bool     badge;
    };
    // The title lists hold frames 0 to 10: a level past them shows no title and no badge.
    const Case CASES[] = {{0, 0, women, false},
                          {1, 0, men, false},
                          {1, 3, men, true},
                          {0, 10, women, true},
                          {1, 11, 0, false}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(testing::Message() << int(c.gender) << " " << int(c.level));
        m_dlg.reset();
        m_dlg                           = std::make_unique<CPlayerInformationDlg>("Xiao", 0);
        m_dlg->ShownPlayer().gender     = c.gender;
        m_dlg->ShownPlayer().angelLevel = c.level;
        m_dlg->Run();
        EXPECT_EQ(shown("LBAngelName").texture, c.name);
        const TexFrame badge = shown("LBAngelBadge");
        if (c.badge) {
            const TexFrame& want = badges.GetSmallFrames()[c.level - 1u];  // badge L is frame L - 1
            EXPECT_EQ(badge.texture, want.texture);
            EXPECT_EQ(badge.left, want.left);
        } else {
            EXPECT_NE(badge.texture, badges.GetSmallFrames()[0].texture);
        }
    }
    g_pAngelBadgeMgr = nullptr;
}

TEST_F(PlayerInformationDlgTest, TheBookOpensAtItsFirstPageAndWaitsForItsReply) {
    Open("Xiao");
    Ctl2D::CCtlEventSink* const book = Control("btn_ec");
    book->Enable(true);
    m_sent.clear();
    Click("btn_ec");
    EXPECT_NE(LastSent(MSG_MONSTER_BOOK_REQUEST), nullptr);
    EXPECT_TRUE(Control("win_ec")->IsShownFlag());
    EXPECT_TRUE(Control("win_ec")->IsDisabled());
    EXPECT_EQ(m_dlg->GetTamingPanel()->GetFirstShown(), 0);
    EXPECT_TRUE(Control("WinPlayerInfo")->IsDisabled());
    CMsg reply(MSG_MONSTER_BOOK);
    m_dlg->OnMsg(&reply);
    EXPECT_FALSE(Control("win_ec")->IsDisabled());
    Click("btn_ec_close");
    EXPECT_FALSE(Control("win_ec")->IsShownFlag());
    EXPECT_FALSE(Control("WinPlayerInfo")->IsDisabled());
}

TEST_F(PlayerInformationDlgTest, AfterThePanelGoesTheOwnersPicturesStay) {
    m_pics.LoadPics("logindlg\\");
    const uint32_t before = m_pics.GetAnim("logindlg\\box.an").texture;
    Open("Xiao");
    m_dlg.reset();
    EXPECT_EQ(m_pics.GetAnim("logindlg\\box.an").texture, before);
    EXPECT_NE(m_pics.GetAnim(CPlayerInformationDlg::DEFAULT_BACKGROUND).texture, 0u);
}

TEST_F(PlayerInformationDlgTest, ThePartnerPetsStateIsAskedEveryFiveMinutesWithTheHallsStamp) {
    Open("Me");
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    m_sent.clear();
    Frame(CPlayerInformationDlg::PARTNER_STATE_PERIOD_MS);
    m_dlg->Run();
    EXPECT_EQ(LastSent(MSG_PET_STATE_REQUEST), nullptr) << "no partner pet: nothing to ask";

    auto pet   = std::make_unique<CAvatarInfo>();
    pet->petId = 7;
    local.SetPet(0, std::move(pet));
    local.SetCarriedPet(0);
    ASSERT_NE(local.GetCarriedPet(), nullptr);
    m_dlg->Run();
    ASSERT_NE(LastSent(MSG_PET_STATE_REQUEST), nullptr);
    EXPECT_EQ(m_players.m_lastPetStatusRequestMs, ClockNowMs());
    m_sent.clear();
    Frame(CPlayerInformationDlg::PARTNER_STATE_PERIOD_MS - 50);
    m_dlg->Run();
    EXPECT_EQ(LastSent(MSG_PET_STATE_REQUEST), nullptr) << "asked only five minutes on";
    Frame(100);
    m_dlg->Run();
    EXPECT_NE(LastSent(MSG_PET_STATE_REQUEST), nullptr);
}

// The panel against the test server's script over the real connection: the script checks its
// requests byte by byte and answers them; the test clicks through a step each pump once the
// reply before has arrived.
class PlayerInformationScript : public CPanelScript<PlayerInformationDlgTest> {
public:
    // One step a pump: each waits for the reply of the one before.
    void Step() {
        if (m_dlg == nullptr) {
            return;
        }
        m_dlg->Run();
        Frame(50);
        switch (m_step) {
            case 0:  // the background and the angel love arrived, the panel is open
                if (m_dlg->GetBackgroundId() == 12 && Text("AngelLove2") == "120" &&
                    m_dlg->IsOpened()) {
                    Click("AddFriend");
                    ++m_step;
                }
                break;
            case 1:
                if (m_lastReceived == MSG_FRIEND_ADDED) {
                    EXPECT_EQ(Text("allnum"), "50") << "the emblem list came before";
                    EXPECT_EQ(Text("emblemnum1"), "X 1");
                    Click("Accepter");
                    ++m_step;
                }
                break;
            case 2:
                if (m_lastReceived == MSG_STUDENT_LIST) {
                    EXPECT_EQ(Text("AccepterCount"), "2");
                    Click("PinTu2");
                    m_ui.GetMessageBox()->Answer(NOTICE_OK);
                    ++m_step;
                }
                break;
            case 3:
                if (m_lastReceived == MSG_PUZZLE_MERGED) {
                    Click("Star03");
                    m_ui.GetMessageBox()->Answer(NOTICE_OK);
                    ++m_step;
                }
                break;
            case 4:
                if (m_lastReceived == MSG_STAR_LIT) {
                    Control("btn_ec")->Enable(true);
                    Click("btn_ec");
                    ++m_step;
                }
                break;
            case 5:
                if (m_lastReceived == MSG_MONSTER_BOOK) {
                    EXPECT_FALSE(Control("win_ec")->IsDisabled());
                    ++m_step;
                }
                break;
            default:
                break;
        }
    }
};

TEST_F(PlayerInformationScript, TheOpeningRequestsAndThePagesRoundTrips) {
    CTestServer server(ScriptFile("player_panel.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] { m_dlg = std::make_unique<CPlayerInformationDlg>("Xiao", 0); }, [this] { Step(); });
    EXPECT_EQ(m_step, 6);
}

}  // namespace
