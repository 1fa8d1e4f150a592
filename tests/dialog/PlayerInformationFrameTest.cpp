// The player panel's frame (whisper, mail, level labels, the pet refresh, the promoter buttons'
// frame step), its friend, blacklist and radar buttons, its profile settings, house visit and
// angel replies; the pet skill lines and the rainbow task's answer rule beside them.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "IdleState.h"
#include "MsgWriter.h"
#include "PlayerInformationFixture.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/rainbow/RainbowSenders.h"
#include "gamedata/GameLinks.h"
#include "gamedata/pet/PetSkillTexts.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "state/IState.h"

namespace {

std::vector<uint8_t> SentBody(const CMsg& msg) {
    constexpr size_t HEADER = 4;
    return std::vector<uint8_t>(msg.GetBuff() + HEADER, msg.GetBuff() + msg.GetSize());
}

class PlayerInformationFrameTest : public PlayerInformationDlgTest {
public:
    std::string BoxText() {
        return m_ui.GetMessageBox() != nullptr ? m_ui.GetMessageBox()->GetText() : "<none>";
    }
    // Answered and gone at once: a later box is a new one.
    void CloseBox() {
        if (m_ui.GetMessageBox() != nullptr) {
            m_ui.GetMessageBox()->Answer(NOTICE_OK);
        }
        m_ui.CloseMessageBox();
    }
    void Deliver(CMsg msg) {
        msg.Clear();
        m_dlg->OnMsg(&msg);
    }
    static CMsg NameResult(uint16_t id, const std::string& name, int32_t result) {
        return MsgWriter(id).str(name).i32(result).Get();
    }
    void SetLabel(const char* name, const std::string& text) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(Control(name));
        ASSERT_NE(label, nullptr) << name;
        label->SetText(text);
    }
    void SetEdit(const char* name, const std::string& text) {
        auto* const edit = dynamic_cast<Ctl2D::CCtlEdit*>(Control(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->GetTextEngine()->SetText(text.c_str());
        edit->m_onChange.Invoke(edit);
    }
};

// --- frame --------------------------------------------------------------------------------------

TEST_F(PlayerInformationFrameTest, MailGoesToTheCheckedRecordAndOnlyThroughSendMail) {
    const struct {
        const char*      what;
        bool             couple;
        const char*      press;
        PlayerInfoAction action;
        const char*      name;
    } cases[] = {
        {"me", false, "SendMail", PlayerInfoAction::Mail, "Xiao"},
        {"partner", true, "SendMail", PlayerInfoAction::Mail, "Partner"},
        {"closed", true, "close", PlayerInfoAction::Delete, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Open("Xiao");
        std::strcpy(m_dlg->CouplePlayer().nickname, "Partner");
        if (c.couple) {
            Check("checkcouple", true);
            Click("checkcouple");
        }
        Click(c.press);
        Finish();
        ASSERT_TRUE(m_dlg->IsClosed());
        const PlayerInfoRequest request = ReadPlayerInfoRequests(*m_dlg, false);
        EXPECT_EQ(request.action, c.action);
        EXPECT_EQ(request.name, c.name);
    }
}

TEST_F(PlayerInformationFrameTest, TheWhisperTextIsTheTargetsNameOncePerPress) {
    Open("Xiao");
    std::strcpy(m_dlg->CouplePlayer().nickname, "Partner");
    Check("Dialog", true);
    std::string text = "stale";
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(text)) << "not pressed";
    Click("Dialog");
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(text));
    EXPECT_EQ(text, "[Xiao] ");
    EXPECT_FALSE(m_dlg->TakeWhisperRequest(text)) << "taken once";

    Check("checkme", false);
    Check("checkcouple", true);
    Click("Dialog");
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(text));
    EXPECT_EQ(text, "[Partner] ");

    Check("checkcouple", false);  // neither: the brackets alone
    Click("Dialog");
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(text));
    EXPECT_EQ(text, "[] ");

    Check("Dialog", false);
    Click("Dialog");
    EXPECT_TRUE(m_dlg->TakeWhisperRequest(text));
    EXPECT_EQ(text, "");
}

TEST_F(PlayerInformationFrameTest, TheLevelLabelsReadTheHallsLevelRule) {
    Open("Xiao");
    const struct {
        int32_t     level;
        const char* text;
        const char* picture;  // after a level of 12 first
    } cases[] = {
        {12, "Level:12", "PlayerInformationDlg\\empty.an"},
        {190, "Level:190", "PlayerInformationDlg\\empty.an"},
        {0xFFFF, "Level:???", "PlayerInformationDlg\\empty.an"},  // the picture stays
        {193, "", "PlayerInformationDlg\\level_pic193.an"},
        {195, "", "PlayerInformationDlg\\level_pic195.an"},
        {196, "Level:S1", "PlayerInformationDlg\\empty.an"},
        {200, "Level:S5", "PlayerInformationDlg\\empty.an"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        m_dlg->ShowLevel(12);
        m_dlg->ShowLevel(c.level);
        EXPECT_EQ(Text("level"), c.text);
        EXPECT_EQ(m_dlg->GetLevelPicture(false), c.picture);
    }
    m_dlg->ShowCoupleLevel(194);
    EXPECT_EQ(Text("couplelevel"), "");
    EXPECT_EQ(m_dlg->GetLevelPicture(true), "PlayerInformationDlg\\level_pic194.an");
    EXPECT_EQ(Text("level"), "Level:S5") << "the partner's labels are their own";
}

// Before any partner's level comes, the partner's emblem holds no picture.
TEST_F(PlayerInformationFrameTest, APanelWithoutAPartnerShowsNoPartnersEmblem) {
    Open("Xiao");
    const auto* const emblem = dynamic_cast<Ctl2D::CCtlWindow*>(Control("couplelevelEmblem"));
    ASSERT_NE(emblem, nullptr);
    EXPECT_EQ(emblem->m_texture, g_pUIPicMgr->GetAnim("PlayerInformationDlg\\empty.an").texture);
}

// The frame step puts one's own promoter buttons in step with the role in the hall (and the
// room); elsewhere, or on another player's panel, they stay as they were.
TEST_F(PlayerInformationFrameTest, ThePromoterButtonsFollowTheRoleOnlyForOneselfInTheHall) {
    CInstanceMgr instance;
    CStateMgr    states;
    CPlayerInfo& local          = *m_players.GetLocalPlayer();
    const auto   becomePromoter = [&] {
        local.state1 = 0;
        Open(m_dlg->GetNickname());
        local.state1 = 1;  // the server makes him a promoter while the panel is open
        m_dlg->Run();
    };
    const auto promoterShown = [&] { return Control("Accepter")->IsShownFlag(); };

    Open("Me");
    becomePromoter();
    EXPECT_FALSE(promoterShown()) << "no hall: the buttons keep their state";

    states.SetStateFactory(STATE_COMMUNITY_HALL,
                           [] { return std::make_unique<CIdleState>(); });
    states.m_redirectToHall = 1;
    states.RequestState(STATE_LOGIN);
    for (int i = 0;
         i < 100000 && (states.GetCurrentId() != STATE_COMMUNITY_HALL || states.IsStateBusy());
         ++i) {
        states.Update();
    }
    states.m_redirectToHall = 0;
    ASSERT_EQ(states.GetCurrentId(), STATE_COMMUNITY_HALL);
    becomePromoter();
    EXPECT_TRUE(promoterShown());
    EXPECT_FALSE(Control("SpreaderApply")->IsShownFlag());

    Open("Xiao");
    becomePromoter();
    EXPECT_FALSE(promoterShown()) << "another player's panel";
    m_dlg.reset();
    local.state1 = 0;
}

// One period for everything that asks: the hall's and the shop's turns count, two panels send
// one request, and no pet means no request.
TEST_F(PlayerInformationFrameTest, ThePetRefreshIsOnePeriodAcrossPanelsHallAndShop) {
    const auto requests = [this] {
        int n = 0;
        for (const CMsg& msg : m_sent) {
            n += msg.GetID() == MSG_PET_STATE_REQUEST ? 1 : 0;
        }
        return n;
    };
    Open("Me");
    CPlayerInformationDlg second("Xiao", 0);
    constexpr uint32_t    PERIOD = CPlayerInfoMgr::PET_STATUS_PERIOD_MS;
    Frame(PERIOD + 1);
    m_dlg->Update();
    second.Update();
    EXPECT_EQ(requests(), 0) << "no current pet";

    CPlayerInfo& local = *m_players.GetLocalPlayer();
    auto         pet   = std::make_unique<CAvatarInfo>();
    pet->kind          = 1000006;
    local.SetPet(0, std::move(pet));
    local.SetCarriedPet(0);
    EXPECT_TRUE(m_players.TakePetStatusTurn(ClockNowMs())) << "the hall takes this turn";
    m_dlg->Update();
    second.Update();
    EXPECT_EQ(requests(), 0);
    Frame(PERIOD + 1);
    m_dlg->Update();
    second.Update();
    EXPECT_EQ(requests(), 1);
    EXPECT_EQ(m_sentFlags.back(), 1);

    // 11019 writes the current pet's state; a short one changes nothing.
    Deliver(MsgWriter(MSG_PET_STATE).u8(9).i32(1234).u16(11).u16(22).u16(33).Get());
    const CAvatarInfo& current = *local.GetCarriedPet();
    EXPECT_EQ(current.stateByte, 9);
    EXPECT_EQ(current.stateValue, 1234);
    EXPECT_EQ(current.hunger, 11);
    Deliver(MsgWriter(MSG_PET_STATE).u8(1).Get());
    EXPECT_EQ(current.stateByte, 9);
}

// --- friends, blacklist, radar --------------------------------------------------------------

TEST_F(PlayerInformationFrameTest, FriendRepliesSetTheTargetsFlagsOnlyOnSuccess) {
    Open("Xiao");
    CPlayerInfo& shown  = m_dlg->ShownPlayer();
    shown.isBlacklisted = 1;
    Click("AddFriend");
    Deliver(NameResult(MSG_FRIEND_ADDED, "Xiao", 3));
    EXPECT_EQ(BoxText(), Gbk("添加好友失败或该用户已在好友列表中"));
    EXPECT_EQ(shown.isFriend, 0);
    EXPECT_EQ(shown.isBlacklisted, 1);
    CloseBox();
    Click("AddFriend");
    Deliver(NameResult(MSG_FRIEND_ADDED, "%s%n", 0));  // a name is text, never a format
    EXPECT_EQ(BoxText(), Gbk("已将") + "%s%n" + Gbk("添加到好友列表"));
    EXPECT_EQ(shown.isFriend, 0) << "another name leaves the shown player as it was";
    CloseBox();
    Click("AddFriend");
    Deliver(NameResult(MSG_FRIEND_ADDED, "xiao", 0));  // names compare with letters folded
    EXPECT_EQ(BoxText(), Gbk("已将") + "xiao" + Gbk("添加到好友列表"));
    EXPECT_EQ(shown.isFriend, 1);
    EXPECT_EQ(shown.isBlacklisted, 0);
    CloseBox();
    Deliver(NameResult(MSG_FRIEND_REMOVED, "Xiao", 1));
    EXPECT_EQ(BoxText(), Gbk("删除好友失败"));
    EXPECT_EQ(shown.isFriend, 1);
    CloseBox();
    Deliver(NameResult(MSG_FRIEND_REMOVED, "Xiao", 0));
    EXPECT_EQ(BoxText(), Gbk("已将") + "Xiao" + Gbk("从好友列表删除"));
    EXPECT_EQ(shown.isFriend, 0);
}

// A flood of friend answers nobody asked for opens no box and turns no one into a friend but
// the player each names; the panel's own request is still told.
TEST_F(PlayerInformationFrameTest, UnaskedFriendAnswersOpenNoBox) {
    Open("Xiao");
    CPlayerInfo& shown = m_dlg->ShownPlayer();
    for (int i = 0; i < 1000; ++i) {
        Deliver(NameResult(MSG_FRIEND_ADDED, "n" + std::to_string(i), i % 2));
    }
    EXPECT_EQ(BoxText(), "<none>");
    EXPECT_EQ(shown.isFriend, 0);
    Click("AddFriend");
    Deliver(NameResult(MSG_FRIEND_ADDED, "Xiao", 1));
    EXPECT_EQ(BoxText(), Gbk("添加好友失败或该用户已在好友列表中"));
    CloseBox();
    Deliver(NameResult(MSG_FRIEND_ADDED, "Xiao", 0));
    EXPECT_EQ(BoxText(), "<none>");
    EXPECT_EQ(shown.isFriend, 1) << "the player data takes the shown player's name";
}

TEST_F(PlayerInformationFrameTest, TheBlacklistQuestionNamesAFriendAsAFriend) {
    const struct {
        uint8_t     isFriend;
        const char* question;
    } cases[] = {{1, "确定要将该好友放入黑名单吗？"}, {0, "确定要将该玩家加入黑名单吗？"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.isFriend));
        Open("Xiao");
        m_dlg->ShownPlayer().isFriend = c.isFriend;
        Click("AddEnemy");
        EXPECT_EQ(BoxText(), Gbk(c.question));
        m_ui.GetMessageBox()->Answer(NOTICE_CANCEL);
        EXPECT_EQ(LastSent(MSG_BLACKLIST_ADD), nullptr) << "only OK sends";
    }
    Click("DelEnemy");
    EXPECT_EQ(BoxText(), Gbk("确定要将该玩家从黑名单中删除吗？"));
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_NE(LastSent(MSG_BLACKLIST_REMOVE), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_BLACKLIST_REMOVE)), "Xiao");
}

TEST_F(PlayerInformationFrameTest, BlacklistRepliesActOnlyForTheTargetedName) {
    Open("Xiao");
    CPlayerInfo& shown = m_dlg->ShownPlayer();
    shown.isFriend     = 1;

    Deliver(IntsMsg(MSG_BLACKLIST_ADDED, {-1}));  // -1 carries no name
    EXPECT_EQ(BoxText(), Gbk("对不起，无法将结婚伴侣加入黑名单！"));
    CloseBox();

    const auto added = [](int32_t result, const std::string& name) {
        return MsgWriter(MSG_BLACKLIST_ADDED).i32(result).str(name).Get();
    };
    for (CMsg quiet : {added(0, "Other"), added(2, "Xiao")}) {
        Deliver(quiet);
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(shown.isBlacklisted, 0);
        EXPECT_EQ(shown.isFriend, 1);
    }
    Deliver(added(0, "Xiao"));
    EXPECT_EQ(BoxText(), Gbk("已将玩家") + "Xiao" + Gbk("添加至黑名单"));
    EXPECT_EQ(shown.isBlacklisted, 1);
    EXPECT_EQ(shown.isFriend, 0);
    CloseBox();

    for (CMsg quiet : {NameResult(MSG_BLACKLIST_REMOVED, "Other", 0),
                       NameResult(MSG_BLACKLIST_REMOVED, "Xiao", 1)}) {
        Deliver(quiet);
        EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
        EXPECT_EQ(shown.isBlacklisted, 1);
    }
    Deliver(NameResult(MSG_BLACKLIST_REMOVED, "Xiao", 0));
    EXPECT_EQ(BoxText(), Gbk("已将玩家") + "Xiao" + Gbk("从黑名单中删除"));
    EXPECT_EQ(shown.isBlacklisted, 0);
}

// The inventory's radar gets the same reply: the panel speaks only for its own search, once.
TEST_F(PlayerInformationFrameTest, TheRadarReplyIsReadOnlyWhileThePanelsSearchWaits) {
    Open("Xiao");
    const auto found = [] {
        return MsgWriter(MSG_RADAR_RESULT).str("Xiao").i32s({0, -1, 0}).Get();
    };
    Deliver(found());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "somebody else's search";
    Click("Radar");
    ASSERT_NE(LastSent(MSG_RADAR_SEARCH), nullptr);
    EXPECT_EQ(ReadName(*LastSent(MSG_RADAR_SEARCH)), "Xiao");
    Deliver(MsgWriter(MSG_RADAR_RESULT).str("Xiao").Get());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "a short reply";
    Deliver(found());
    EXPECT_EQ(BoxText(), Gbk("超级雷达搜索到玩家") + "Xiao" + Gbk("在\r\n"));
    CloseBox();
    Deliver(found());
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr) << "answered already";
}

// With neither record chosen the requests go without a name.
TEST_F(PlayerInformationFrameTest, RequestsCarryNoNameWhenNoRecordIsChosen) {
    Open("Xiao");
    Check("checkme", false);
    Check("checkcouple", false);
    for (const char* button : {"AddFriend", "DelFriend", "Radar"}) {
        Click(button);
    }
    for (uint16_t id : {MSG_FRIEND_ADD, MSG_FRIEND_REMOVE, MSG_RADAR_SEARCH}) {
        ASSERT_NE(LastSent(id), nullptr) << id;
        EXPECT_TRUE(SentBody(*LastSent(id)).empty()) << id;
    }
}

// --- profile, house, angel -------------------------------------------------------------------

TEST_F(PlayerInformationFrameTest, ConfirmSavesTheSettingsWithTheAgeKeptInAByte) {
    const struct {
        const char* age;
        uint8_t     sent;
    } cases[] = {{"", 0}, {"25", 25}, {"255", 255}, {"300", 255}, {"-4", 0}, {"abc", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.age);
        Open("Me");
        for (const char* name : {"age_edit", "city_edit", "IM_edit", "constellation_edit"}) {
            Control(name)->Enable(true);
        }
        SetEdit("age_edit", c.age);
        SetEdit("city_edit", Gbk("上海"));
        SetEdit("IM_edit", "12345");
        SetEdit("constellation_edit", "%s");
        Click("OpenInvite");
        Click("OpenInfo");
        Click("OpenInfo");
        m_sent.clear();
        m_sentFlags.clear();
        Click("Confirm");
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sentFlags[0], 1);
        CMsg body = m_sent[0];
        body.Clear();
        uint8_t bill = 9, invite = 9, info = 9, age = 9;
        MsgReadByte(body, bill);
        MsgReadByte(body, invite);
        MsgReadByte(body, info);
        MsgReadByte(body, age);
        std::string city, im, constellation;
        body >> city >> im >> constellation;
        EXPECT_FALSE(body.IsBad());
        EXPECT_EQ(body.GetRemaining(), 0u);
        EXPECT_EQ(bill, 0);
        EXPECT_EQ(invite, 1);
        EXPECT_EQ(info, 0);
        EXPECT_EQ(age, c.sent);
        EXPECT_EQ(city, Gbk("上海"));
        EXPECT_EQ(im, "12345");
        EXPECT_EQ(constellation, "%s");
        Finish();
        EXPECT_TRUE(m_dlg->IsClosed());
    }
}

TEST_F(PlayerInformationFrameTest, AHouseVisitWithoutASharedHouseKeepsThePanel) {
    Open("Xiao");
    m_sent.clear();
    Click("CohabitInfo");
    EXPECT_EQ(BoxText(), Gbk("尚未开启爱的小屋功能，可通过大厅-小屋-创建爱的小屋来购置"));
    EXPECT_TRUE(m_sent.empty());
    Finish();
    EXPECT_FALSE(m_dlg->IsClosed());
    EXPECT_FALSE(m_dlg->IsHouseInfoRequested());
}

TEST_F(PlayerInformationFrameTest, TheAngelRepliesShowTheirValuesOrNothing) {
    Open("Me");
    SetLabel("AngelLove1", "-");
    SetLabel("AngelLove2", "-");
    const auto event = [](std::initializer_list<int32_t> values) {
        return IntsMsg(MSG_EVENT_VALUE, values);
    };
    for (CMsg quiet : {event({1, 35, 120}), event({0, 35})}) {
        Deliver(quiet);
        EXPECT_EQ(Text("AngelLove1"), "-");
    }
    // The hall's reader also takes a name after them.
    Deliver(MsgWriter(MSG_EVENT_VALUE).i32s({0, 35, 120}).str("Me").Get());
    EXPECT_EQ(Text("AngelLove1"), "35/150");
    EXPECT_EQ(Text("AngelLove2"), "120");
    Deliver(event({0, 7, 8}));
    EXPECT_EQ(Text("AngelLove1"), "7/150");

    Deliver(IntsMsg(MSG_ANGEL_CERTIFIED, {0}));
    EXPECT_EQ(m_ui.GetMessageBox(), nullptr);
    Deliver(IntsMsg(MSG_ANGEL_CERTIFIED, {1}));
    EXPECT_EQ(BoxText(), Gbk("认证需要的TP不足"));
    CloseBox();

    m_players.GetLocalPlayer()->angelLevel = 4;
    m_sent.clear();
    Click("Angel");
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_ANGEL_CERTIFY);
    EXPECT_EQ(m_sentFlags[0], 0);
    CMsg body = m_sent[0];
    body.Clear();
    uint8_t level = 0;
    MsgReadByte(body, level);
    EXPECT_EQ(level, 5);
}

// --- pet skill texts --------------------------------------------------------------------------

TEST_F(PlayerInformationFrameTest, PetSkillTextsByKindAndLevel) {
    const struct {
        int32_t     kind;
        int32_t     level;
        const char* text;
    } cases[] = {
        {1000006, 50, "购物时享受88折。"},
        {1000006, 51, ""},
        {1000007, 45, "购物时享受9折。"},
        {1000007, 49, "购物时享受9折。"},
        {1000006, 44, "购物时享受91折。"},
        {1000006, 0, "购物时享受99折。"},
        {1000002, 0, "Showtime蓄力所需notes减少5%"},
        {1000017, 27, "Showtime蓄力所需notes减少10%"},
        {1000310, 4, "增加百分之5的经验获取"},
        {1000310, 5, "增加百分之7的经验获取"},
        {1000309, 50, "25%概率将Bad或Miss替换成Perfect。"},
        {1000016, 10, "9%机率抵挡道具攻击"},
        {1000018, 200, "开朗活泼，心情值减少速度减半"},
        {1000122, 0, "性感妖娆的猫女，可以进化2次"},
        {1000123, 99, "可爱无敌的小公主，可以进化2次"},
        {1000019, 10, ""},
        {0, 10, ""},
        {1000000, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.level);
        EXPECT_STREQ(PetSkillTextUtf8(c.kind, c.level), c.text);
        EXPECT_EQ(PetSkillText(c.kind, c.level), *c.text != '\0' ? Gbk(c.text) : "");
    }
    CAvatarInfo pet;
    pet.kind  = 1000004;
    pet.level = 50;
    EXPECT_EQ(PetSkillText(pet), Gbk("25%机率抵挡道具攻击"));
}

// --- the rainbow task's requests -------------------------------------------------------------

class RainbowAnswers : public PlayerInformationDlgTest {
public:
    ~RainbowAnswers() override { CSecurityPassword::GetInstance().ResetSession(); }
};

TEST_F(RainbowAnswers, OnlyYesSendsAndThePaymentGoesThroughTheGuard) {
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.ResetSession();
    guard.m_hasPassword = 0;
    for (int32_t answer : {NOTICE_CLOSE, NOTICE_NO, NOTICE_CANCEL, NOTICE_OK}) {
        SCOPED_TRACE(answer);
        EXPECT_FALSE(AnswerRainbowCost(answer, 1));
        EXPECT_FALSE(AnswerRainbowSubmit(answer, 2, false, 3));
    }
    EXPECT_FALSE(AnswerRainbowCost(NOTICE_YES, 4));
    EXPECT_FALSE(AnswerRainbowCost(NOTICE_YES, -1));
    EXPECT_FALSE(AnswerRainbowSubmit(NOTICE_YES, 7, false, 0));
    EXPECT_FALSE(SendRainbowAccept(7));
    EXPECT_TRUE(m_sent.empty());

    const struct {
        bool    quick;
        uint8_t second;
    } submits[] = {{false, 3}, {true, 0}};
    for (const auto& s : submits) {
        m_sent.clear();
        EXPECT_TRUE(AnswerRainbowSubmit(NOTICE_YES, 6, s.quick, 3));
        ASSERT_EQ(m_sent.size(), 1u);
        EXPECT_EQ(m_sent[0].GetID(), MSG_RAINBOW_SUBMIT);
        EXPECT_EQ(m_sentFlags[0], 0);
        EXPECT_EQ(SentBody(m_sent[0]),
                  (std::vector<uint8_t>{6, s.quick ? uint8_t{1} : uint8_t{0}, s.second}));
    }
    m_sent.clear();
    EXPECT_TRUE(SendRainbowAccept(0));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].GetID(), MSG_RAINBOW_ACCEPT);
    EXPECT_EQ(SentBody(m_sent[0]), std::vector<uint8_t>{0});

    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_RAINBOW_PAY));
    guard.m_hasPassword = 1;
    m_sent.clear();
    EXPECT_TRUE(AnswerRainbowCost(NOTICE_YES, 2));
    EXPECT_TRUE(m_sent.empty()) << "held for the password";
    EXPECT_EQ(guard.CountHeld(), 1u);
    guard.ResetSession();
    guard.m_hasPassword = 0;
    bool      guarded   = false;
    GameLinks links;
    links.send = [&](const CMsg& msg, int flag) {
        guarded = CSecurityPassword::IsSendingGuarded();
        m_sent.push_back(msg);
        m_sentFlags.push_back(flag);
    };
    SetGameLinks(std::move(links));
    EXPECT_TRUE(AnswerRainbowCost(NOTICE_YES, 3));
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_TRUE(guarded);
    EXPECT_EQ(m_sent[0].GetID(), MSG_RAINBOW_PAY);
    EXPECT_EQ(m_sentFlags[0], 0);
    EXPECT_EQ(SentBody(m_sent[0]), (std::vector<uint8_t>{3, 0, 0, 0}));
    SetGameLinks({});
}

// --- against the test server's scripts --------------------------------------------------------

// The panel on a wire link to a script: each step waits for its reply (0: the panel is open),
// then acts; the script checks the requests byte by byte.
class PlayerPanelScript : public PlayerInformationFrameTest {
public:
    struct Step {
        uint16_t              after;
        std::function<void()> act;
    };

    PlayerPanelScript() {
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
        m_handler = m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            ++m_received[msg.GetID()];
            if (m_dlg != nullptr) {
                msg.Clear();
                m_dlg->OnMsg(&msg);
            }
        });
    }
    ~PlayerPanelScript() override {
        m_instance.GetNetHandler()->RemoveHandler(m_handler);
        m_instance.GetNetHandler()->Close();
        m_dlg.reset();
    }

    void Play(const char* script, const char* viewed, std::vector<Step> steps) {
        CTestServer server(ScriptFile(script));
        size_t next = 0;
        RunScriptSession(
            server, *m_instance.GetNetHandler(),
            [&] {
                m_dlg = std::make_unique<CPlayerInformationDlg>(viewed, PlayerInfoGender(viewed));
            },
            [&] {
                if (m_dlg == nullptr) {
                    return;
                }
                m_dlg->Run();
                Frame(50);
                if (next >= steps.size()) {
                    return;
                }
                const uint16_t after = steps[next].after;
                if (after == 0 ? m_dlg->IsOpened() : m_received[after] > 0) {
                    if (after != 0) {
                        --m_received[after];
                    }
                    steps[next++].act();
                }
            });
        EXPECT_EQ(next, steps.size());
    }

    CInstanceMgr                m_instance;
    const CDelegate<CMsg&>*     m_handler = nullptr;
    std::map<uint16_t, int32_t> m_received;
};

TEST_F(PlayerPanelScript, TheSocialButtonsRoundTrip) {
    const auto answerOk = [this] {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(NOTICE_OK);
    };
    Play("panel_social.lua", "Xiao",
         {{0, [&] { Click("AddFriend"); }},
          {MSG_FRIEND_ADDED,
           [&] {
               EXPECT_EQ(m_dlg->ShownPlayer().isFriend, 1);
               CloseBox();
               Click("DelFriend");
           }},
          {MSG_FRIEND_REMOVED,
           [&] {
               CloseBox();
               Click("AddEnemy");
               answerOk();
           }},
          {MSG_BLACKLIST_ADDED,
           [&] {
               EXPECT_EQ(m_dlg->ShownPlayer().isBlacklisted, 1);
               CloseBox();
               Click("DelEnemy");
               answerOk();
           }},
          {MSG_BLACKLIST_REMOVED,
           [&] {
               EXPECT_EQ(m_dlg->ShownPlayer().isBlacklisted, 0);
               CloseBox();
               Click("Radar");
           }},
          {MSG_RADAR_RESULT,
           [&] { EXPECT_EQ(BoxText(), Gbk("超级雷达搜索到玩家") + "Xiao" + Gbk("不在线")); }}});
}

TEST_F(PlayerPanelScript, TheProfileButtonsRoundTrip) {
    CPlayerInfo& local  = *m_players.GetLocalPlayer();
    local.sharedHouseId = 77;
    Play("panel_profile.lua", "Me",
         {{0, [&] { Click("Angel"); }},
          {MSG_ANGEL_CERTIFIED,
           [&] {
               EXPECT_EQ(BoxText(), Gbk("认证需要的TP不足"));
               EXPECT_EQ(Text("AngelLove1"), "88/150");
               CloseBox();
               EXPECT_TRUE(SendRainbowAccept(2));
               EXPECT_TRUE(AnswerRainbowSubmit(NOTICE_YES, 2, false, 5));
               EXPECT_TRUE(AnswerRainbowCost(NOTICE_YES, 1));
               auto pet = std::make_unique<CAvatarInfo>();
               local.SetPet(0, std::move(pet));
               local.SetCarriedPet(0);
               m_players.m_lastPetStatusRequestMs =
                   ClockNowMs() - CPlayerInfoMgr::PET_STATUS_PERIOD_MS - 1;
           }},
          {MSG_PET_STATE, [&] {
               EXPECT_EQ(local.GetCarriedPet()->stateValue, 500);
               m_dlg->ShownPlayer().sharedHouseId = 77;
               Click("OpenBill");
               for (const char* name : {"age_edit", "city_edit"}) {
                   Control(name)->Enable(true);
               }
               SetEdit("age_edit", "300");
               SetEdit("city_edit", Gbk("北京"));
               Click("CohabitInfo");
               Click("Confirm");
           }}});
}

// The angel button asks for the next rank and starts that step's tasks; the refusal names TP.
TEST_F(PlayerPanelScript, TheAngelButtonStartsTheNextStep) {
    CAngelBadgeMgr angels;
    CPlayerInfo&   local = *m_players.GetLocalPlayer();
    local.angelLevel     = 3;
    local.angelPoints    = 960;
    Play("angel.lua", "Me",
         {{0, [&] { Click("Angel"); }},
          {MSG_ANGEL_CERTIFIED,
           [&] {
               ASSERT_NE(angels.GetTaskGroup(), nullptr);
               EXPECT_EQ(angels.GetStep(), 4);
               EXPECT_EQ(angels.GetTaskGroup()->GetTasks().size(), 2u);
               Click("Angel");
           }},
          {MSG_ANGEL_CERTIFIED, [&] { EXPECT_EQ(BoxText(), Gbk("认证需要的TP不足")); }}});
}

}  // namespace
