// The shared house's social replies and companions on the real UI manager: friend, blacklist and
// stage-invitation outcomes, ring and couple questions with their answers and results,
// dissolving through the security password, the whisper, the rainbow task, the pet's outing,
// commands and values, the baby's values, the residents' pets and babies and the fairy.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "avatar/RoomAvatar.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/house/CohabitHouseInfoDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/rainbow/RainbowDlg.h"
#include "gamedata/GameLinks.h"
#include "gamedata/activity/RainbowTask.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "platform/Gbk.h"
#include "platform/InputKeys.h"
#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "system/ArcFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"
#include "world/StageScene.h"

namespace {

// The broadcast that gives Ann (resident 1) the baby "Bao" of kind 1100001.
MsgWriter AnnsBabyBao() {
    return MsgWriter(MSG_HOUSE_RESIDENT_BABY)
        .u8(1)
        .i32(44)
        .str("Bao")
        .i32(1100001)
        .u8(1)
        .i16(2)
        .u8(3)
        .u8(4);
}

constexpr int32_t BUTTON_OK        = 1;
constexpr int32_t BUTTON_CANCEL    = 2;
constexpr int32_t BUTTON_ACCEPT    = 3;
constexpr int32_t BUTTON_REFUSE    = 4;
constexpr char    PASSWORD_TYPED[] = "secret";

// The house information as it closes after its dissolve button.
class CDissolvingInfoDlg : public CCohabitHouseInfoDlg {
public:
    void Create() override {
        OnDisbandClick();
        MarkClosed();
    }
};

class SharedHouseSocial : public CStateScreenFixture {
protected:
    SharedHouseSocial() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CPlayerInfo ann;
        SetText(ann.nickname, "Ann");
        m_players.AddPlayer(ann, false, true);
        CPlayerInfo bob;
        SetText(bob.nickname, "Bob");
        bob.isBlacklisted = 1;
        m_players.AddPlayer(bob, false, true);
        m_house.m_residents[0]     = m_players.GetLocalPlayer();
        m_house.m_residents[1]     = m_players.FindPlayer("Ann");
        m_house.m_ownIndex         = 0;
        m_house.m_sceneKind        = 2;
        m_house.m_info.m_houseType = 2;
        CSecurityPassword::GetInstance().ResetSession();
        Enter();
    }
    void Enter() {
        m_state.reset();
        m_state = std::make_unique<CStateMyCohabitHouse>();
        m_state->SetClock([this] { return m_now; });
        m_state->Initialize();
        m_net->sent.clear();
        m_net->flags.clear();
    }
    ~SharedHouseSocial() override {
        m_state.reset();
        m_states.m_miniGameOpen = 0;
        CSecurityPassword::GetInstance().ResetSession();
        StageHouseData() = StageHouseInfo{};
    }

    void Deliver(MsgWriter&& body) { Deliver(body); }
    void Deliver(MsgWriter& body) {
        CMsg& msg = body.Get();
        m_players.OnMsg(msg);
        msg.Clear();
        m_state->OnMessage(msg);
    }
    void Answer(int32_t button) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(button);
    }
    // A blank notice in place of whatever box was open.
    void CloseBox() {
        m_ui.OpenMessageBox(1, 0, 0, 0);
        m_ui.SetMessageString("");
    }
    // What went out since the last look, then forgotten.
    std::vector<std::pair<uint16_t, int>> TakeSent() {
        std::vector<std::pair<uint16_t, int>> out;
        for (size_t i = 0; i < m_net->sent.size(); ++i) {
            out.push_back({m_net->sent[i].GetID(), m_net->flags[i]});
        }
        m_last = m_net->sent;
        m_net->sent.clear();
        m_net->flags.clear();
        return out;
    }
    CMsg& LastSent() { return m_last.back(); }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CMailCache                            m_mails;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    std::vector<CMsg>                     m_last;
    uint32_t                              m_now = 100000;
};

using SentList = std::vector<std::pair<uint16_t, int>>;

TEST_F(SharedHouseSocial, RingQuestionsNameTheRingOfTheirKindAndTheAnswerCarriesThatRequest) {
    const struct {
        uint8_t     kind, ring;
        int32_t     button;
        std::string name;
        bool        fields;
        uint8_t     accept;
    } cases[] = {
        {1, 6, BUTTON_ACCEPT, "ZazarEradu戒指", true, 1},
        {0, 6, BUTTON_REFUSE, "永恒 海洋之心", true, 0},
        {1, 11, BUTTON_ACCEPT, "恶魔之泪", true, 1},
        {0, 11, BUTTON_OK, "", false, 0},  // no couple ring 11; another button sends no fields
        {1, 0, BUTTON_ACCEPT, "", true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.ring));
        Deliver(MsgWriter(MSG_RING_CHANGE_ASK).i32(1).u8(c.kind).u8(c.ring));
        EXPECT_EQ(BoxKind(), 6);
        EXPECT_EQ(BoxText(), "您的另一半希望把戒指换为" + c.name);
        // A result in between does not change what the open question answers.
        Deliver(MsgWriter(MSG_COUPLE_APPLY_RESULT).u8(0).u8(c.kind == 0 ? 1 : 0).i32(0));
        TakeSent();
        Answer(c.button);
        ASSERT_EQ(TakeSent(), (SentList{{MSG_RING_CHANGE_ANSWER, 1}}));
        CMsg& sent = LastSent();
        sent.Clear();
        if (!c.fields) {
            EXPECT_EQ(sent.GetBodySize(), 0u);
            continue;
        }
        uint8_t accept = 9, ring = 0, kind = 9;
        MsgReadByte(sent, accept);
        MsgReadByte(sent, ring);
        MsgReadByte(sent, kind);
        EXPECT_EQ(accept, c.accept);
        EXPECT_EQ(ring, c.ring);
        EXPECT_EQ(kind, c.kind);
    }
    // A request the server refused asks nothing.
    CloseBox();
    Deliver(MsgWriter(MSG_RING_CHANGE_ASK).i32(0));
    EXPECT_EQ(BoxText(), "");
}

TEST_F(SharedHouseSocial, RingResultsShowTheirTextAndAlwaysAskForTheRecordAfterwards) {
    const struct {
        uint8_t     kind, answer;
        int32_t     code;
        std::string text;
    } cases[] = {
        {1, 1, 1, "密友戒指已成功更换成ZazarEradu戒指。"},
        {0, 1, 1, "情侣戒指已成功更换成永恒 海洋之心。"},
        {1, 0, 1, "您的另一半拒绝了更换戒指"},
        {0, 0, -1, "情侣双方需同时在线且处于同一频道中"},
        {1, 0, -1, "密友双方需同时在线且处于同一频道中"},
        {1, 0, 0, ""},
        {0, 0, 0, ""},
        {0, 0, 7, "未知错误。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CloseBox();
        MsgWriter reply(MSG_RING_CHANGE_RESULT);
        reply.u8(c.kind).u8(c.answer).i32(c.code);
        if (c.code == 1) {
            reply.u8(6);
        }
        Deliver(reply);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(TakeSent(), (SentList{{MSG_PLAYER_INFO_REQUEST, 0}}));
    }
    EXPECT_EQ(m_players.GetLocalPlayer()->bangleKind, 6) << "the close friends' ring is kept";
    // A short result changes nothing and asks for nothing.
    Deliver(MsgWriter(MSG_RING_CHANGE_RESULT).u8(1).u8(1).i32(1));
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(SharedHouseSocial, FriendAndBlacklistOutcomesAreToldAndTheFriendCountFollows) {
    m_players.m_friendCount = 3;
    struct {
        MsgWriter   reply;
        std::string text;
        int32_t     count;
    } cases[] = {
        {MsgWriter(MSG_FRIEND_ADDED).str("Ann").i32(0), "已将Ann添加到好友列表", 4},
        {MsgWriter(MSG_FRIEND_ADDED).str("Ann").i32(2), "添加好友失败或该用户已在好友列表中", 4},
        {MsgWriter(MSG_FRIEND_REMOVED).str("Ann").i32(0), "已将Ann从好友列表删除", 3},
        {MsgWriter(MSG_FRIEND_REMOVED).str("Ann").i32(1), "删除好友失败", 3},
        {MsgWriter(MSG_BLACKLIST_ADDED).i32(-1), "对不起，无法将结婚伴侣加入黑名单！", 3},
        {MsgWriter(MSG_BLACKLIST_ADDED).i32(0).str("Bob"), "已将Bob添加到黑名单", 3},
        {MsgWriter(MSG_BLACKLIST_ADDED).i32(3).str("Bob"), "添加黑名单失败或该用户已在黑名单中", 3},
        {MsgWriter(MSG_BLACKLIST_REMOVED).str("Bob").i32(0), "已将Bob从黑名单中删除", 3},
        {MsgWriter(MSG_BLACKLIST_REMOVED).str("Bob").i32(1), "删除黑名单失败", 3},
        {MsgWriter(MSG_FRIEND_ADDED).str("Ann"), "", 3},  // short: nothing changes
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.text);
        CloseBox();
        Deliver(c.reply);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_players.m_friendCount, c.count);
    }
}

// A friend answer in the house is told asked or not (another resident may add the player), and
// an asked one ends its request: no count is left for an unasked answer in another state.
TEST_F(SharedHouseSocial, AFriendAnswerEndsTheRequestItAnswers) {
    m_players.NoteFriendAddAsked();
    Deliver(MsgWriter(MSG_FRIEND_ADDED).str("Ann").i32(0));
    EXPECT_EQ(BoxText(), "已将Ann添加到好友列表");
    EXPECT_FALSE(m_players.TakeFriendAddAnswer());
}

TEST_F(SharedHouseSocial, ThePopMenuRequestsAskBeforeTheBlacklistAndWhisperOnlyToOthers) {
    m_players.FindPlayer("Ann")->isFriend = 1;
    const struct {
        const char* name;
        bool        add;
        int32_t     button;
        std::string question;
        SentList    sent;
    } cases[] = {
        {"Ann", true, BUTTON_OK, "确定要将该好友放入黑名单吗？", {{MSG_BLACKLIST_ADD, 1}}},
        {"Zed", true, BUTTON_OK, "确定要将该玩家加入黑名单吗？", {{MSG_BLACKLIST_ADD, 1}}},
        {"Zed", true, BUTTON_CANCEL, "确定要将该玩家加入黑名单吗？", {}},
        {"Bob", false, BUTTON_OK, "确定要将该玩家从黑名单中删除吗？", {{MSG_BLACKLIST_REMOVE, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        m_state->RequestBlacklist(c.name, c.add);
        EXPECT_EQ(BoxKind(), 3);
        EXPECT_EQ(BoxText(), c.question);
        Answer(c.button);
        EXPECT_EQ(TakeSent(), c.sent);
        if (!c.sent.empty()) {
            std::string name;
            LastSent().Clear();
            LastSent() >> name;
            EXPECT_EQ(name, c.name);
        }
    }
    m_state->RequestAddFriend("Ann");
    m_state->RequestRemoveFriend("Bob");
    EXPECT_EQ(TakeSent(), (SentList{{MSG_FRIEND_ADD, 1}, {MSG_FRIEND_REMOVE, 1}}));
    EXPECT_EQ(m_state->GetRequestedName(), "Bob");

    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(edit, nullptr);
    m_state->StartWhisper("Ann");
    EXPECT_EQ(std::string(edit->GetTextEngine()->GetText()), "[Ann] ");
    m_state->StartWhisper("p1");
    EXPECT_EQ(std::string(edit->GetTextEngine()->GetText()), "[Ann] ") << "not to oneself";
    // A long name is cut to 50 bytes on a whole character.
    std::string longName;
    for (int i = 0; i < 30; ++i) {
        longName += "爱";
    }
    m_state->StartWhisper(Gbk(longName));
    EXPECT_EQ(std::string(edit->GetTextEngine()->GetText()),
              "[" + Gbk(longName).substr(0, 50) + "] ");
}

// The house's keys reach the chat: in the focused chat line Down right after a send clears it,
// Up brings back the line sent and Down past the newest keeps it.
TEST_F(SharedHouseSocial, UpAndDownInTheChatLineWalkTheSentLines) {
    CChatSysMgr chat;
    Enter();
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    auto* const keys = m_ui.FindControlAs<Ctl2D::CCtlStatic>("shortcut");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(keys, nullptr);
    Type("ChatEdit", "hello");
    SetEditFocus(*edit);
    chat.SendHouse();
    ASSERT_EQ(chat.GetHistory(), std::vector<std::string>{"hello"});
    const struct {
        uint32_t    key;
        const char* shown;
    } steps[] = {{KC_DOWN, ""}, {KC_UP, "hello"}, {KC_DOWN, "hello"}};
    Type("ChatEdit", "draft");
    for (const auto& step : steps) {
        keys->OnInput(InputEvent{INPUT_KEY_DOWN, step.key, 0, 0});
        EXPECT_EQ(edit->GetTextEngine()->GetText(), step.shown) << step.key;
    }
}

TEST_F(SharedHouseSocial, AStageInvitationAsksAndOneFromTheBlacklistOrWithoutARoomKeepsTheLast) {
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Ann").u8(7).u8(2));
    EXPECT_EQ(BoxKind(), 3);
    EXPECT_EQ(BoxText(), "玩家Ann邀请你进入舞台7游戏，是否同意？");
    EXPECT_EQ(m_state->GetInviteRoom(), 7);
    EXPECT_EQ(m_state->GetInviteExtra(), 2);
    CloseBox();
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Bob").u8(9).u8(1));  // blacklisted
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Ann").u8(255).u8(1));
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Ann").u8(9));  // short
    m_states.m_miniGameOpen = 1;
    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Ann").u8(9).u8(1));
    m_states.m_miniGameOpen = 0;
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(m_state->GetInviteRoom(), 7);
    EXPECT_EQ(m_state->GetInviteExtra(), 2);

    Deliver(MsgWriter(MSG_ROOM_INVITE).str("Ann").u8(8).u8(0));
    Answer(BUTTON_OK);
    ASSERT_EQ(TakeSent(), (SentList{{MSG_ROOM_JOIN, 1}}));
    CMsg& join = LastSent();
    join.Clear();
    uint8_t     room = 0, one = 0;
    std::string password = "x";
    MsgReadByte(join, room);
    join >> password;
    MsgReadByte(join, one);
    EXPECT_EQ(room, 8);
    EXPECT_EQ(password, "");
    EXPECT_EQ(one, 1);
    EXPECT_EQ(m_state->GetInviteRoom(), 255) << "the invitation is used up";
}

TEST_F(SharedHouseSocial, ACoupleRequestAsksWithNameAndVowAsTextAndIsDroppedDuringAMiniGame) {
    std::string longName;
    for (int i = 0; i < 60; ++i) {
        longName += "情";
    }
    Deliver(MsgWriter(MSG_COUPLE_APPLY_ASK).i32(0).i32(0));  // kind byte read, status 0: no box
    CloseBox();
    Deliver(MsgWriter(MSG_COUPLE_APPLY_ASK).u8(1).i32(1).str("A%sB").u8(4).str("%n%d"));
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(), "玩家A%sB向你申请密友:\n%n%d\n你愿意吗？");
    Answer(BUTTON_ACCEPT);
    ASSERT_EQ(TakeSent(), (SentList{{MSG_COUPLE_APPLY_ANSWER, 1}}));
    CMsg& answer = LastSent();
    answer.Clear();
    uint8_t     accept = 0, ring = 0, kind = 0;
    std::string name, vow;
    MsgReadByte(answer, accept);
    answer >> name;
    MsgReadByte(answer, ring);
    MsgReadByte(answer, kind);
    answer >> vow;
    EXPECT_EQ(accept, 1);
    EXPECT_EQ(name, "A%sB");
    EXPECT_EQ(ring, 4);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(vow, "%n%d");

    // The lovers' question; the name is cut to 99 bytes on a whole character.
    Deliver(MsgWriter(MSG_COUPLE_APPLY_ASK).u8(0).i32(1).str(Gbk(longName)).u8(2).str("v"));
    EXPECT_EQ(BoxText(), "玩家" + longName.substr(0, 49 * 3) + "向你申请情侣:\nv\n你愿意吗？");
    Answer(BUTTON_OK);  // neither accept nor refuse
    ASSERT_EQ(TakeSent(), (SentList{{MSG_COUPLE_APPLY_ANSWER, 1}}));
    EXPECT_EQ(LastSent().GetBodySize(), 0u);

    for (const uint8_t game : {uint8_t{1}, uint8_t{2}}) {  // the flower-pot game, the worm game
        CloseBox();
        m_states.m_miniGameOpen = game;
        Deliver(MsgWriter(MSG_COUPLE_APPLY_ASK).u8(0).i32(1).str("Ann").u8(2).str("v"));
        EXPECT_EQ(BoxText(), "");
    }
}

TEST_F(SharedHouseSocial, CoupleResultsAreToldByKindAndCodeAndTheRecordIsAlwaysAskedFor) {
    const struct {
        uint8_t     answer, kind;
        int32_t     code;
        std::string text;
    } cases[] = {
        {1, 1, 1, "恭喜您与玩家Ann正式成为密友。请到邮件箱领取密友礼品。"},
        {0, 0, 1, "玩家Ann已经谢绝了您的情侣申请~"},
        {0, 1, -2, "未知错误。"},
        {0, 0, -2, "同性别不能成为情侣"},
        {0, 1, -15, "对方不在线"},
        {0, 0, -15, "情侣双方需同时在线且处于同一频道中"},
        {0, 1, 0, ""},
        {0, 0, 0, ""},
        {0, 0, -99, "未知错误。"},
        {0, 5, -2, ""},  // another kind shows nothing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CloseBox();
        MsgWriter reply(MSG_COUPLE_APPLY_RESULT);
        reply.u8(c.answer).u8(c.kind).i32(c.code);
        if (c.code == 1) {
            reply.str("Ann");
        }
        Deliver(reply);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(TakeSent(), (SentList{{MSG_PLAYER_INFO_REQUEST, 1}}));
    }
}

TEST_F(SharedHouseSocial, DissolvingGoesThroughThePasswordAndTheRepliesNameTheirOutcome) {
    m_state->OnDissolveConfirm(BUTTON_CANCEL);
    m_state->OnCancelDissolveConfirm(BUTTON_CANCEL);
    EXPECT_TRUE(TakeSent().empty());
    m_state->OnDissolveConfirm(BUTTON_OK);
    m_state->OnCancelDissolveConfirm(BUTTON_OK);
    EXPECT_EQ(TakeSent(), (SentList{{MSG_HOUSE_DISSOLVE, 1}, {MSG_HOUSE_DISSOLVE_CANCEL, 1}}));

    // The house information's question, confirmed with a password set, is held.
    CSecurityPassword& guard = CSecurityPassword::GetInstance();
    guard.m_hasPassword      = 1;
    m_state->OpenDialog(HouseDialog::HouseInfo, std::make_unique<CDissolvingInfoDlg>());
    m_state->MainStep();
    EXPECT_EQ(m_state->GetDialog(HouseDialog::HouseInfo), nullptr);
    EXPECT_EQ(BoxKind(), 3);
    TakeSent();
    Answer(BUTTON_OK);
    EXPECT_TRUE(TakeSent().empty()) << "held for the password";
    EXPECT_EQ(guard.CountHeld(), 1u);
    EXPECT_TRUE(CSecurityPassword::IsGuardedId(MSG_HOUSE_DISSOLVE));

    const struct {
        uint16_t    id;
        int32_t     code;
        std::string text;
    } cases[] = {
        {MSG_HOUSE_DISSOLVE_REPLY, 0, "申请解散爱的小屋成功"},
        {MSG_HOUSE_DISSOLVE_REPLY, -3, "已经申请解散"},
        {MSG_HOUSE_DISSOLVE_REPLY, -2, "对不起，您的资金不足"},
        {MSG_HOUSE_DISSOLVE_REPLY, -1, "没有爱的小屋"},
        {MSG_HOUSE_DISSOLVE_REPLY, 5, "未知错误"},
        {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, 0, "取消解散爱的小屋成功"},
        {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, -3, "申请人错误"},
        {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, -2, "没有申请解散"},
        {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, -1, "没有爱的小屋"},
        {MSG_HOUSE_DISSOLVE_CANCEL_REPLY, 9, "未知错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        CloseBox();
        Deliver(MsgWriter(c.id).i32(c.code));
        EXPECT_EQ(BoxKind(), 1);
        EXPECT_EQ(BoxText(), c.text);
    }
    CloseBox();
    Deliver(MsgWriter(MSG_HOUSE_DISSOLVE_REPLY).u8(0));  // short
    EXPECT_EQ(BoxText(), "");
}

TEST_F(SharedHouseSocial, TheRainbowTaskIsKeptOnceAndAFreshDialogReplacesTheOpenOne) {
    Deliver(MsgWriter(MSG_RAINBOW_TASK).i32(0).u8(1).u8(2).u8(3).u8(4).i32(5).i32(6).i32(7));
    EXPECT_EQ(RainbowValues(m_players.m_rainbow), (std::array<int32_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(m_players.m_rainbow.cooldownStart, m_now);
    CDialogBase* const first = m_state->GetDialog(HouseDialog::Rainbow);
    ASSERT_NE(dynamic_cast<CRainbowDlg*>(first), nullptr);
    const auto life = first->GetLife();

    m_now += 500;
    Deliver(MsgWriter(MSG_RAINBOW_TASK).i32(0).u8(9).u8(9).u8(9).u8(9).i32(9).i32(9).i32(9));
    EXPECT_TRUE(life.expired()) << "the old dialog went first";
    EXPECT_NE(m_state->GetDialog(HouseDialog::Rainbow), nullptr);
    EXPECT_EQ(m_players.m_rainbow.cooldownStart, m_now);

    struct {
        MsgWriter   reply;
        std::string text;
    } others[] = {
        {MsgWriter(MSG_RAINBOW_TASK).i32(-1), "数据库错误"},
        {MsgWriter(MSG_RAINBOW_TASK).i32(3), ""},
        {MsgWriter(MSG_RAINBOW_TASK).i32(0).u8(1).u8(2), ""},  // short
    };
    for (auto& c : others) {
        SCOPED_TRACE(c.text);
        CloseBox();
        m_now += 500;
        Deliver(c.reply);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_players.m_rainbow.colour, 9) << "nothing else changes the fields";
        EXPECT_NE(m_players.m_rainbow.cooldownStart, m_now);
    }
}

TEST_F(SharedHouseSocial, ThePetsOutingShowsItsFindsOrWaitsAndAlwaysAsksForTheRecord) {
    Install("lobbydlg/RiskResultDlg.xml");
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    local.gMoney       = 1000;
    Deliver(MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(1).i32(0).i32(150));
    auto* const result = dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(HouseDialog::RiskResult));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetCount(), 1);
    EXPECT_EQ(result->GetCodes()[0], 1090901);
    EXPECT_EQ(local.gMoney, 1150);
    EXPECT_EQ(TakeSent(), (SentList{{MSG_PLAYER_INFO_REQUEST, 1}}));

    // Seven codes: five are kept, the rest read to stay in step; no free entry for the money.
    const auto life = result->GetLife();
    MsgWriter  seven(MSG_PET_ADVENTURE);
    seven.i32(0).i32(1).i32(7);
    for (int32_t code = 11; code <= 17; ++code) {
        seven.i32(code);
    }
    Deliver(seven.i32(50));
    EXPECT_FALSE(life.expired()) << "an open result is never replaced";
    EXPECT_EQ(m_states.GetUnasked().GetWaiting(), 1u) << "the next waits in line";
    EXPECT_EQ(local.gMoney, 1200);
    m_state->OpenDialog(HouseDialog::RiskResult, nullptr);
    m_state->MainStep();
    m_states.GetUnasked().Update();  // the frame's end brings the next in line
    auto* const waited = dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(HouseDialog::RiskResult));
    ASSERT_NE(waited, nullptr);
    EXPECT_EQ(waited->GetCount(), 5);
    EXPECT_EQ(waited->GetCodes(), (std::array<int32_t, 5>{11, 12, 13, 14, 15}));
    m_state->OpenDialog(HouseDialog::RiskResult, nullptr);
    TakeSent();

    struct {
        MsgWriter   reply;
        std::string text;
        size_t      sent;
    } notices[] = {
        {MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(1).i32(0).i32(0),
         "很遗憾,您的伙伴一无所获,下次努力吧!  ", 1},
        {MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(0).i32(1), "您的伙伴与别人打架了，经验值增加 ", 1},
        {MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(0).i32(8), "", 1},
        {MsgWriter(MSG_PET_ADVENTURE).i32(-1), "", 1},
        {MsgWriter(MSG_PET_ADVENTURE).i32(0).i32(1).i32(9).i32(1), "", 0},  // count past the body
    };
    for (auto& c : notices) {
        SCOPED_TRACE(c.text);
        CloseBox();
        Deliver(c.reply);
        EXPECT_EQ(BoxText(), c.text);
        EXPECT_EQ(m_state->GetDialog(HouseDialog::RiskResult), nullptr);
        EXPECT_EQ(TakeSent().size(), c.sent);
    }
}

TEST_F(SharedHouseSocial, PetCommandWordsStayInTheirTableAndEmoteHundredIsZero) {
    const struct {
        int32_t     kind, command;
        const char* word;
    } cases[] = {{1000120, 4, "示好"},   {1000121, 4, "求爱"},   {1000130, 7, "怒"},
                 {1000120, 11, "欢庆"},  {1000120, 12, nullptr}, {1000121, 255, nullptr},
                 {1000120, -1, nullptr}, {1000119, 4, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.command));
        const char* const word = CStateMyCohabitHouse::PetCommandWord(c.kind, c.command);
        EXPECT_EQ(word == nullptr ? std::string("-") : std::string(word),
                  c.word == nullptr ? std::string("-") : std::string(c.word));
    }
    EXPECT_EQ(CStateMyCohabitHouse::EmoteOf(100), 0);
    EXPECT_EQ(CStateMyCohabitHouse::EmoteOf(5), 5);

    // The own pose is played and stamped with the time.
    CRoomAvatar* const own = m_state->GetResident(0);
    ASSERT_NE(own, nullptr);
    Deliver(MsgWriter(MSG_OWN_POSE).i32(0).u8(3));
    EXPECT_EQ(own->GetLastInteractionTime(), m_now);
}

TEST_F(SharedHouseSocial, PetAndBabyValuesReachTheFiguresCappedAndSkipOtherSeats) {
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    local.SetPet(0, std::make_unique<CAvatarInfo>());
    local.SetCarriedPet(0);
    Deliver(MsgWriter(MSG_PET_STATE).u8(1).i32(2).i16(30).i16(40).i16(50));
    CRoomAvatar* const own = m_state->GetResident(0);
    CRoomAvatar* const ann = m_state->GetResident(1);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(ann, nullptr);
    EXPECT_EQ(own->petValueA, 40) << "the second value first";
    EXPECT_EQ(own->petValueB, 30);
    EXPECT_EQ(local.GetCarriedPet()->hunger, 30);

    Deliver(MsgWriter(MSG_HOUSE_PET_VALUES).u8(1).i16(7).i16(8));
    EXPECT_EQ(ann->petValueA, 7);
    EXPECT_EQ(ann->petValueB, 8);
    Deliver(MsgWriter(MSG_HOUSE_PET_VALUES).u8(2).i16(1).i16(1));  // no such seat
    Deliver(MsgWriter(MSG_HOUSE_PET_VALUES).u8(1).i16(9));         // short
    EXPECT_EQ(ann->petValueA, 7);

    local.SetBaby(std::make_unique<CAvatarLook>());
    Deliver(MsgWriter(MSG_BABY_STATUS).i16(300).u8(140).u8(6).u8(1));
    EXPECT_EQ(own->babyValueA, 100) << "the percent is capped";
    EXPECT_EQ(own->babyValueB, 6);
    EXPECT_EQ(local.GetBaby()->value3, 300);
    EXPECT_EQ(BoxText(), "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");

    Deliver(MsgWriter(MSG_HOUSE_BABY_VALUES).u8(1).u8(50).u8(2));
    EXPECT_EQ(ann->babyValueA, 0) << "Ann has no baby yet";
    Deliver(AnnsBabyBao());
    const CAvatarLook* const baby = m_players.FindPlayer("Ann")->GetBaby();
    ASSERT_NE(baby, nullptr);
    EXPECT_EQ(std::string(TextOf(baby->name)), "Bao");
    EXPECT_EQ(baby->kind, 1100001);
    Deliver(MsgWriter(MSG_HOUSE_BABY_VALUES).u8(1).u8(250).u8(2));
    EXPECT_EQ(ann->babyValueA, 100);
    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_BABY).u8(1).i32(-1));
    EXPECT_EQ(ann->GetBabyModel(), nullptr);
}

TEST_F(SharedHouseSocial, AResidentsPetIsStoredAndShownOnlyWhenOut) {
    CPlayerInfo& ann = *m_players.FindPlayer("Ann");
    MsgWriter    pet(MSG_HOUSE_RESIDENT_PET);
    pet.u8(1)
        .i32(321)
        .str("Mimi")
        .i32(1000121)
        .str("title")
        .u8(1)
        .u8(5)
        .i32(6)
        .i16(7)
        .i16(8)
        .i16(9)
        .u8(2);
    for (int32_t i = 0; i < 13; ++i) {
        pet.i32(100 + i);
    }
    Deliver(pet);
    ASSERT_NE(ann.GetCarriedPet(), nullptr);
    EXPECT_EQ(ann.GetCarriedPet()->petId, 321);
    EXPECT_EQ(ann.GetCarriedPet()->kind, 1000121);
    EXPECT_EQ(std::string(TextOf(ann.GetCarriedPet()->name)), "Mimi");
    EXPECT_EQ(ann.GetCarriedPet()->level, 5);
    EXPECT_EQ(ann.GetCarriedPet()->items[0], 100);

    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_PET).u8(1).i32(-1));
    EXPECT_EQ(ann.GetCarriedPet(), nullptr);
    EXPECT_EQ(m_state->GetResident(1)->GetPetModel(), nullptr);
    // A short record changes nothing.
    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_PET).u8(1).i32(5).str("Mimi"));
    EXPECT_EQ(ann.GetCarriedPet(), nullptr);
}

// The same house with the sample data's skeletons and motions behind its figures, so that the
// companions become models in the scene.
class SharedHouseFigures : public SharedHouseSocial {
protected:
    SharedHouseFigures() {
        OpenSampleGame();
        m_resources.PreloadSkeletons();
        m_motions.LoadAll();
        Enter();
    }
    ~SharedHouseFigures() override {
        m_state.reset();
        CArcFile::EndArc();
    }

    CSceneMgr    m_scene;
    CResourceMgr m_resources;
    CMotionLib   m_motions;
};

// A resident baby's values play its expression over it once the house's step sees them.
TEST_F(SharedHouseFigures, ABabysValuesPlayItsExpression) {
    CRoomAvatar* const figure = m_state->GetResident(1);
    ASSERT_NE(figure, nullptr);
    Deliver(AnnsBabyBao());
    ASSERT_NE(figure->GetBabyModel(), nullptr);
    Deliver(MsgWriter(MSG_HOUSE_BABY_VALUES).u8(1).u8(20).u8(2));
    ASSERT_EQ(figure->babyExprRequest, 1);
    m_now += 50;
    m_state->MainStep();
    EXPECT_EQ(figure->babyExprStep, 2) << "the sequence opens";
}

TEST_F(SharedHouseFigures, APetOutWalksBesideItsResidentAndABabyFollowsItsBroadcast) {
    CRoomAvatar* const figure = m_state->GetResident(1);
    ASSERT_NE(figure, nullptr);
    MsgWriter pet(MSG_HOUSE_RESIDENT_PET);
    pet.u8(1).i32(321).str("Mimi").i32(1000005).str("").u8(1).u8(1).i32(6).i16(7).i16(8).i16(9).u8(
        2);
    for (int32_t i = 0; i < 13; ++i) {
        pet.i32(ITEM_CODE_EMPTY);
    }
    Deliver(pet);
    ASSERT_NE(figure->GetPetModel(), nullptr) << "out: it walks beside Ann";
    EXPECT_EQ(figure->GetPetModel()->GetParent(), figure->GetModel()->GetParent());
    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_PET).u8(1).i32(-1));
    EXPECT_EQ(figure->GetPetModel(), nullptr);

    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_BABY)
                .u8(1)
                .i32(44)
                .str("Bao")
                .i32(1100000)
                .u8(1)
                .i16(2)
                .u8(3)
                .u8(4));
    ASSERT_NE(figure->GetBabyModel(), nullptr);
    EXPECT_NE(figure->GetBabyModel()->GetParent(), nullptr);
    Deliver(MsgWriter(MSG_HOUSE_RESIDENT_BABY).u8(1).i32(-1));
    EXPECT_EQ(figure->GetBabyModel(), nullptr);
}

TEST_F(SharedHouseFigures, TheOwnFiguresPetFollowsWhetherThePlayerHasAPetOut) {
    CRoomAvatar* const own   = m_state->GetResident(0);
    CPlayerInfo&       local = *m_players.GetLocalPlayer();
    ASSERT_NE(own, nullptr);
    auto pet   = std::make_unique<CAvatarInfo>();
    pet->kind  = 1000005;
    pet->level = 1;
    std::fill(std::begin(pet->items), std::end(pet->items), ITEM_CODE_EMPTY);
    local.SetPet(0, std::move(pet));
    local.SetCarriedPet(0);
    m_state->MainStep();
    ASSERT_NE(own->GetPetModel(), nullptr);
    local.ClearCarriedPet();
    m_state->MainStep();
    EXPECT_EQ(own->GetPetModel(), nullptr);
}

TEST_F(SharedHouseFigures, OnlyTheAngelFairiesStayAsModelsInTheScene) {
    CRoomAvatar* const ann = m_state->GetResident(1);
    ASSERT_NE(ann, nullptr);
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(1).u8(12));
    EXPECT_EQ(m_players.FindPlayer("Ann")->constellationMark, 12);
    ASSERT_NE(ann->GetFairyModel(), nullptr);
    EXPECT_NE(ann->GetFairyModel()->GetParent(), nullptr);
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(1).u8(5));
    EXPECT_EQ(ann->GetFairyModel(), nullptr);
    EXPECT_EQ(m_players.FindPlayer("Ann")->constellationMark, 5);
    Deliver(MsgWriter(MSG_SEAT_FAIRY_STATE).u8(3).u8(12));  // no such seat
    EXPECT_EQ(m_players.FindPlayer("Ann")->constellationMark, 5);
}

// Against tools/testserver/scripts/house_social.lua: every question answered as a player would,
// the dissolve held until the password is given.
class SharedHouseSocialScript : public CStateScreenFixture {
protected:
    SharedHouseSocialScript() {
        Install("My3dHouse/MyCohabitHouseEx.xml");
        Install("lobbydlg/RiskResultDlg.xml");
        m_instance.SetNetHandler(CreateWirelink());
        m_net = nullptr;
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            msg.Clear();  // as the router: the guard, the managers, then the house
            if (msg.GetID() == MSG_SECURITY_PASSWORD_RESULT) {
                CSecurityPassword::GetInstance().OnVerifyResult(msg);
                return;
            }
            m_house.OnMsg(msg);
            msg.Clear();
            m_players.OnMsg(msg);
            if (m_state != nullptr) {
                msg.Clear();
                m_state->OnMessage(msg);
            }
        });
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        CSecurityPassword& guard = CSecurityPassword::GetInstance();
        guard.ResetSession();
        SecurityPasswordHooks hooks;
        hooks.openDialog  = [] {};
        hooks.accountName = [] { return std::string("acct"); };
        guard.SetHooks(std::move(hooks));
        guard.m_hasPassword = 1;
    }
    ~SharedHouseSocialScript() override {
        m_instance.GetNetHandler()->Close();
        m_state.reset();
        m_server.reset();
        CSecurityPassword::GetInstance().ResetSession();
        CSecurityPassword::GetInstance().SetHooks({});
        StageHouseData() = StageHouseInfo{};
    }
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, 20000, done, [&] {
            Frame(5);
            m_now += 50;
            if (m_state != nullptr) {
                m_state->MainStep();
            }
            m_states.GetUnasked().Update();  // as the state manager ends its frame
        });
    }
    // Waits for the box with that text (UTF-8), then presses the button.
    void AnswerWhenAsked(const std::string& text, int32_t button) {
        ASSERT_TRUE(RunUntil([&] { return BoxText() == text; })) << BoxText() << "\n"
                                                                 << m_server->GetOutput();
        m_ui.GetMessageBox()->Answer(button);
    }

    CPlayerInfoMgr                        m_players;
    CHouseRoomData                        m_house;
    CMailCache                            m_mails;
    std::unique_ptr<CTestServer>          m_server;
    std::unique_ptr<CStateMyCohabitHouse> m_state;
    uint32_t                              m_now = 5000;
};

TEST_F(SharedHouseSocialScript, EveryQuestionIsAnsweredAndTheDissolveWaitsForThePassword) {
    m_server = StartScriptServer(m_dir, "house_social.lua", {});
    ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
    ASSERT_TRUE(RunUntil([&] { return m_house.GetResident(1) != nullptr; }))
        << m_server->GetOutput();
    m_state = std::make_unique<CStateMyCohabitHouse>();
    m_state->SetClock([this] { return m_now; });
    m_state->Initialize();

    // Ann's friendship is told first; the questions wait in line behind it, one at a time.
    AnswerWhenAsked("已将Ann添加到好友列表", BUTTON_OK);
    AnswerWhenAsked("玩家Cid邀请你进入舞台7游戏，是否同意？", BUTTON_OK);
    AnswerWhenAsked("您的另一半希望把戒指换为ZazarEradu戒指", BUTTON_ACCEPT);
    AnswerWhenAsked("玩家Ann向你申请密友:\n一起跳舞\n你愿意吗？", BUTTON_ACCEPT);
    ASSERT_TRUE(RunUntil([&] {
        return BoxText() == "恭喜您与玩家Ann正式成为密友。请到邮件箱领取密友礼品。";
    })) << m_server->GetOutput();
    EXPECT_EQ(m_players.m_friendCount, 1);
    EXPECT_EQ(m_players.GetLocalPlayer()->bangleKind, 6);

    m_state->OnDissolveConfirm(BUTTON_OK);
    EXPECT_EQ(CSecurityPassword::GetInstance().CountHeld(), 1u);
    std::string typed = PASSWORD_TYPED;
    CSecurityPassword::GetInstance().OnDialogOk(typed);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "申请解散爱的小屋成功"; }))
        << m_server->GetOutput();
    m_state->OnCancelDissolveConfirm(BUTTON_OK);
    // The finds are read while on show: the rainbow task's dialog, asked for next, takes the
    // dialog layer from them.
    const auto shownFinds = [&] {
        auto* const finds =
            dynamic_cast<CRiskResultDlg*>(m_state->GetDialog(HouseDialog::RiskResult));
        return finds != nullptr && finds->IsCreated() && !finds->IsClosed() ? finds : nullptr;
    };
    ASSERT_TRUE(RunUntil([&] { return shownFinds() != nullptr; })) << m_server->GetOutput();
    EXPECT_EQ(shownFinds()->GetCodes()[0], 100729);
    EXPECT_EQ(shownFinds()->GetCodes()[1], 1090901) << "the coin bag after the item";
    GameSend(CMsg(MSG_RAINBOW_REQUEST), 0);  // as the carnival hub asks
    ASSERT_TRUE(RunUntil([&] {
        const CPlayerInfo* const ann    = m_players.FindPlayer("Ann");
        CRoomAvatar* const       figure = m_state->GetResident(1);
        return ann != nullptr && ann->constellationMark == 12 && figure != nullptr &&
               figure->petValueA == 70 && m_players.m_rainbow.cooldownMinutes == 7;
    })) << m_server->GetOutput();
    ASSERT_NE(m_players.FindPlayer("Ann")->GetBaby(), nullptr);
    EXPECT_TRUE(RunUntil([&] { return ScriptEnded(m_instance, *m_server); }))
        << m_server->GetOutput();
    EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
}

}  // namespace
