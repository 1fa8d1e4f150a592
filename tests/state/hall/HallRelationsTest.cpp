// Players acting on each other in the hall, on the sample layout: the player pop menu's buttons
// for each kind of player, whispers, the list tabs and the friend notice, the blacklist reply,
// the promoter and student requests, the couple and ring questions, the shared house and the
// nobles game; then the couple texts and answers the hall shares with the lobby.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "ScriptServerRun.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "dialog/ChatListView.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/cohabit/CohabitInvitDlg.h"
#include "dialog/cohabit/CreateCohabitionDlg.h"
#include "dialog/cohabit/SearchRoommateDlg.h"
#include "dialog/lobby/FriendNoticeDlg.h"
#include "dialog/notice/ActiveDegreeDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/house/GrowSysData.h"
#include "gamedata/house/HouseRoomData.h"
#include "gamedata/house/PostCache.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/social/CoupleRequests.h"
#include "gamedata/social/FriendAddedQueue.h"
#include "gamedata/social/RingNames.h"
#include "net/MsgIds.h"
#include "net/NetHandler.h"
#include "state/hall/StateCommunityHall.h"
#include "system/CameraMgr.h"
#include "testserver/TestServerProcess.h"
#include "world/StageScene.h"

namespace {

// A body from a list of fields: ints, bytes and strings in order.
struct Field {
    // The tag decides which member FieldsMsg reads: value for Int and Byte, text for Str. The I, B
    // and S helpers set both together, so a field built through them cannot disagree with its tag.
    enum Kind { Int, Byte, Str } kind;
    // Wide enough for a signed 32-bit int and an unsigned byte alike; FieldsMsg narrows it back,
    // so I(-1) goes out as -1 and B(255) as 255.
    int64_t     value = 0;
    std::string text;
};
Field I(int32_t v) {
    return {Field::Int, v, {}};
}
Field B(uint8_t v) {
    return {Field::Byte, v, {}};
}
// The bytes go out as given, with no conversion. Double-byte text has to be passed through Gbk
// first, as the long names further down are.
Field S(const std::string& t) {
    return {Field::Str, 0, t};
}

// Writes the fields in list order and checks nothing, so the list is the wire layout itself. That
// lets a test send bodies which contradict themselves, such as {I(0), I(1000), S("A")}, where the
// count promises 1000 names and one follows.
CMsg FieldsMsg(uint16_t id, const std::vector<Field>& fields) {
    MsgWriter msg(id);
    for (const Field& f : fields) {
        if (f.kind == Field::Int) {
            msg.i32(static_cast<int32_t>(f.value));
        } else if (f.kind == Field::Byte) {
            msg.u8(static_cast<uint8_t>(f.value));
        } else {
            msg.str(f.text);
        }
    }
    return msg.Get();
}

// Holds the managers the hall works with and drives the hall directly. A test calls Enter first,
// then Known for other players' records, then feeds messages through Deliver or presses controls,
// and reads the outcome from the message box, the controls and m_net->sent. The helpers below
// Enter dereference m_hall, so they need it to exist.
class HallRelations : public CStateScreenFixture {
protected:
    // Layouts are installed and the connection is up before any hall exists, because a test may
    // enter the hall in its first statement. Tests that need further layouts install them
    // themselves.
    HallRelations() {
        for (const char* layout :
             {"StateCommunityHall/StateCommunityHall.xml", "StateCommunityHall/PopMenu.xml",
              "StateCommunityHall/SpreadPopMenu.xml", "lobbydlg/FriendNoticeDlg.xml",
              "PlayerInformationDlg/PlayerInformationDlg_man.xml",
              "PlayerInformationDlg/PopMenu.xml"}) {
            Install(layout);
        }
        m_net->Connect("127.0.0.1", 9000);
        // StageHouseData hands out one shared object that outlives the fixture. It is reset here
        // and again in the destructor, so the plants one test writes do not reach the next.
        StageHouseData() = StageHouseInfo{};
        m_players.m_bossNotice = 0;  // the run's boss greeting: HallScript shows it in line
    }
    ~HallRelations() override {
        // The hall goes before the stage data is reset, so nothing it does while closing can write
        // into the data afterwards.
        m_hall.reset();
        StageHouseData() = StageHouseInfo{};
    }

    // A player's panel opened in the hall, built, and one of its buttons pressed; true once the
    // dialog of `slot` the button leads to is built. The panel builds on the first hall frame
    // and closes with its opening effect over.
    bool PressOnPanel(const char* player, const char* button, HallDialog slot) {
        // Runs up to 60 rounds of Frame(20) and MainStep, 1200 in Frame's units. The condition is
        // tested before each round and once more after the last, so a dialog built in round 60
        // still counts.
        const auto frames = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 60 && !done(); ++i) {
                Frame(20);
                m_hall->MainStep();
            }
            return done();
        };
        // Looks the slot up again on each call instead of keeping a pointer, since the hall can
        // fill, empty or replace the slot between two frames. An empty slot and a dialog not yet
        // created both count as not built.
        const auto built = [&](HallDialog which) {
            return [this, which] {
                const CDialogBase* const dialog = m_hall->GetDialog(which);
                return dialog != nullptr && dialog->IsCreated();
            };
        };
        m_hall->OpenDialog(HallDialog::PlayerInformation,
                           std::make_unique<CPlayerInformationDlg>(player, 1));
        if (!frames(built(HallDialog::PlayerInformation))) {
            return false;
        }
        auto* const panel = dynamic_cast<CPlayerInformationDlg*>(
            m_hall->GetDialog(HallDialog::PlayerInformation));
        panel->ShownPlayer().sharedHouseId = 77;  // a house to look at
        // Cleared once the panel is built, so whatever the panel sent while opening is dropped and
        // a test can compare SentIds with exactly what the button caused.
        m_net->sent.clear();
        Ctl2D::CCtlEventSink* const pressed = m_ui.FindControl(button);
        if (pressed == nullptr) {
            return false;
        }
        // Fires the button's command directly, so no mouse position or hit test is involved. The
        // hall handles the consequences in the frames run afterwards.
        pressed->m_onCommand.Invoke(0, pressed, 0);
        return frames(built(slot));
    }

    // Builds a hall and brings it to a known starting point. The action picks the page and is
    // therefore set before RunAreaTransition; 5, the default, is the lobby page. The local player
    // is "Me" with gender 1, which the wedding test relies on.
    void Enter(int32_t hallAction = 5) {
        m_hall = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        m_states.m_hallAction = hallAction;
        m_hall->RunAreaTransition();
        CPlayerInfo local;
        SetText(local.nickname, "Me");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
        // Entering leaves a box, a popup and sent messages of its own. All are removed here so
        // that a test can expect BoxKind() to be -1, or the sent list to be empty, until it acts.
        m_ui.CloseMessageBox();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);  // the entry's hub, sent away
        m_net->sent.clear();
        m_net->flags.clear();
    }
    // Adds another player's record and returns the stored one. `set` is a plain function pointer,
    // so the lambdas passed in cannot capture; values that vary per case are written through the
    // returned reference instead.
    CPlayerInfo& Known(const char* name, void (*set)(CPlayerInfo&) = nullptr) {
        CPlayerInfo record;
        SetText(record.nickname, name);
        record.gender    = 0;
        record.inChannel = 1;
        if (set != nullptr) {
            set(record);
        }
        m_players.AddPlayer(record, false, true);
        // The reference is to the manager's own record, not to the local copy above. A later
        // change such as him.state1 = 1 is therefore what the hall sees on the next right click.
        return *m_players.FindPlayer(name);
    }
    // As the router does: the friend-added queue takes 2047 before the hall.
    void Deliver(CMsg msg) {
        // Clear puts the read position back to the start. It is needed twice, because the queue
        // and the hall read the same message one after the other and the second would otherwise
        // begin where the first stopped.
        msg.Clear();
        m_friendsAdded.OnMsg(&msg);
        msg.Clear();
        m_hall->OnMessage(msg);
    }
    void Deliver(uint16_t id, const std::vector<Field>& fields) { Deliver(FieldsMsg(id, fields)); }

    // The user list row of that name, right-clicked with the tab given selected first.
    void RightClick(const std::string& name, int32_t tab = 0) {
        // The tab number also indexes the array below: 0 all users, 1 friends, 2 family, 3
        // blacklist. The row is appended by name alone, so a player without a record, such as
        // "Stranger", can be clicked as well.
        m_hall->OnUserListTab(tab);
        const char* const lists[] = {"AllUserList", "FriendList", "FamilyList", "BlackList"};
        auto* const       list    = m_ui.FindControlAs<Ctl2D::CCtlReportList>(lists[tab]);
        // In a helper this assertion leaves only the helper. The test is marked as failed but
        // carries on with its next line.
        ASSERT_NE(list, nullptr);
        const int32_t row = list->AddItem(name.c_str());
        list->m_onRowRightDown.Invoke(list, row);
    }
    // The pop menu's shown buttons, in their order.
    std::vector<std::string> Shown() {
        // The result follows the order of the names in this array, so an expected list must be
        // written in the same order. A control that does not exist is left out just like a hidden
        // one.
        std::vector<std::string> shown;
        for (const char* name :
             {"PopBtn_Info", "Pop_BabyInfo", "PopBtn_PrivateChat", "PopBtn_SendMail",
              "PopBtn_AddFriend", "PopBtn_DelFriend", "PopBtn_AddBlacklist", "PopBtn_DelBlacklist",
              "PopBtn_join", "PopBtn_invite", "PopBtn_Confuse", "PopBtn_Rescue"}) {
            const Ctl2D::CCtlEventSink* const button = m_ui.FindControl(name);
            if (button != nullptr && button->IsShownFlag()) {
                shown.emplace_back(name);
            }
        }
        return shown;
    }
    // A missing control answers false, the same as a disabled one.
    bool Enabled(const char* name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    // The one sent message of that id, read from its start.
    CMsg SentOnce(uint16_t id) {
        // Returns a copy, so reading it does not move the position of the message kept in
        // m_net->sent. With no match the result is an empty message, and with several it is the
        // last; in both cases the count check below records a failure with the id.
        CMsg found;
        int  count = 0;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                found = msg;
                ++count;
            }
        }
        EXPECT_EQ(count, 1) << id;
        found.Clear();
        return found;
    }
    void Answer(int32_t code) {
        // Stops the helper before the dereference when no box is open.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->Answer(code);
    }
    // Gives the raw bytes of the edit, unconverted, so double-byte names are compared in their own
    // encoding. A missing edit reads as empty text.
    std::string ChatText() {
        auto* const chat = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
        return chat != nullptr ? std::string(chat->GetTextEngine()->GetText()) : "";
    }

    CPlayerInfoMgr                       m_players;
    CHouseRoomData                       m_house;
    CPostCache                           m_posts;
    CCameraMgr                           m_cameras;
    CFriendAddedQueue                    m_friendsAdded;
    // Declared last, so it would be destroyed before the managers above even without the explicit
    // reset in the destructor. Keep it after them: members are destroyed in reverse order of
    // declaration.
    std::unique_ptr<CStateCommunityHall> m_hall;
};

// --- the pop menu -----------------------------------------------------------------------------

TEST_F(HallRelations, ThePopMenuShowsTheButtonsThatFitThePlayer) {
    Enter();
    Known("Pal", [](CPlayerInfo& p) { p.isFriend = 1; });
    Known("Foe", [](CPlayerInfo& p) { p.isBlacklisted = 1; });
    Known("Both", [](CPlayerInfo& p) { p.isFriend = p.isBlacklisted = 1; });
    Known("Plain");
    const std::vector<std::string> nobles = {"PopBtn_Confuse", "PopBtn_Rescue"};
    // The table shows what decides each group. "Stranger" has no record, so neither the friend nor
    // the blacklist buttons appear; a record brings one of each pair, add or delete, by its own
    // marks. The two nobles buttons depend on the tab and appear on tab 0 for others. The own row
    // keeps only the two information buttons.
    const struct {
        const char*              name;
        int32_t                  tab;
        std::vector<std::string> shown;
    } cases[] = {
        {"Me", 0, {"PopBtn_Info", "Pop_BabyInfo"}},
        {"Stranger",
         0,
         {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail", "PopBtn_Confuse",
          "PopBtn_Rescue"}},
        {"Stranger", 1, {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail"}},
        {"Plain",
         0,
         {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail", "PopBtn_AddFriend",
          "PopBtn_AddBlacklist", "PopBtn_Confuse", "PopBtn_Rescue"}},
        {"Pal",
         1,
         {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail", "PopBtn_DelFriend",
          "PopBtn_AddBlacklist"}},
        {"Foe",
         3,
         {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail", "PopBtn_AddFriend",
          "PopBtn_DelBlacklist"}},
        {"Both",
         1,
         {"PopBtn_Info", "PopBtn_PrivateChat", "PopBtn_SendMail", "PopBtn_DelFriend",
          "PopBtn_DelBlacklist"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on tab " + std::to_string(c.tab));
        // The right click itself sends the nobles requests on tab 0, so the list is emptied before
        // it and not after.
        m_net->sent.clear();
        RightClick(c.name, c.tab);
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_FALSE(Enabled("PopBtn_Confuse")) << "only the target's record enables them";
        EXPECT_FALSE(Enabled("PopBtn_Rescue"));
        EXPECT_TRUE(m_ui.FindControl("Pop_SPMenu")->IsShownFlag());
        // On the other tabs the nobles buttons are hidden and nothing is requested, which is why
        // the sent list has to stay empty there.
        if (c.tab == 0) {
            // Even on the own row both records are asked for.
            EXPECT_EQ(SentIds(),
                      (std::vector<uint16_t>{MSG_NOBLES_STATE_REQUEST, MSG_NOBLES_TARGET_REQUEST}));
            std::string asked;
            SentOnce(MSG_NOBLES_TARGET_REQUEST) >> asked;
            EXPECT_EQ(asked, c.name);
        } else {
            EXPECT_TRUE(m_net->sent.empty());
        }
    }
}

TEST_F(HallRelations, JoinOrInviteFollowsBothPlayersRoles) {
    Enter();
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // Each row gives both players' roles and the one button expected. In the third row both are
    // promoter and student: being a promoter rules out applying, while the other, a student
    // without a promoter, can still be recruited, so the result is PopBtn_invite.
    const struct {
        const char* what;
        uint8_t     myPromoter, myStudent, myHasPromoter;
        uint8_t     hisPromoter, hisStudent, hisHasPromoter;
        const char* shown;  // null: neither
    } cases[] = {
        {"a student without a promoter applies to a promoter", 0, 1, 0, 1, 0, 0, "PopBtn_join"},
        {"a student with a promoter does not", 0, 1, 1, 1, 0, 0, nullptr},
        {"a promoter never applies, even to a promoter", 1, 1, 0, 1, 1, 0, "PopBtn_invite"},
        {"a promoter recruits a free student", 1, 0, 0, 0, 1, 0, "PopBtn_invite"},
        {"not one who has a promoter", 1, 0, 0, 0, 1, 1, nullptr},
        {"a plain player does neither", 0, 0, 0, 0, 1, 0, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The promoter mark lives in state1 and the student mark in state2. The local record is
        // changed in place, so all three fields are written for each case and nothing is left over
        // from the one before.
        me.state1              = c.myPromoter;
        me.state2              = c.myStudent;
        me.hasPromoter         = c.myHasPromoter;
        // A new name per case, P0 to P5, gives each its own record and its own row in the list.
        const std::string name = "P" + std::to_string(n++);
        CPlayerInfo&      him  = Known(name.c_str());
        him.state1             = c.hisPromoter;
        him.state2             = c.hisStudent;
        him.hasPromoter        = c.hisHasPromoter;
        RightClick(name);
        const bool join   = m_ui.FindControl("PopBtn_join")->IsShownFlag();
        const bool invite = m_ui.FindControl("PopBtn_invite")->IsShownFlag();
        // A null `shown` makes both comparisons below expect false, so the rows without a button
        // check that join and invite are both hidden.
        EXPECT_FALSE(join && invite);
        EXPECT_EQ(join, c.shown != nullptr && std::string(c.shown) == "PopBtn_join");
        EXPECT_EQ(invite, c.shown != nullptr && std::string(c.shown) == "PopBtn_invite");
    }
}

TEST_F(HallRelations, TheButtonsActOnTheChosenPlayer) {
    Enter();
    Known("Pal", [](CPlayerInfo& p) { p.isFriend = 1; });
    // Some of these buttons are hidden for a friend on tab 1, PopBtn_AddFriend among them. What is
    // checked here is the command behind each button: which message it sends, for whom and with
    // which flag; visibility has its own test above.
    const struct {
        const char* button;
        uint16_t    sent;
        int         flag;
    } cases[] = {
        {"PopBtn_AddFriend", MSG_FRIEND_ADD, 1},   {"PopBtn_DelFriend", MSG_FRIEND_REMOVE, 1},
        {"PopBtn_invite", MSG_STUDENT_ENLIST, 0},  {"PopBtn_join", MSG_STUDENT_APPLY, 1},
        {"PopBtn_Confuse", MSG_NOBLES_CONFUSE, 0}, {"PopBtn_Rescue", MSG_NOBLES_RESCUE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Clicked again for every case, so each command starts from an open menu with Pal as the
        // chosen player.
        RightClick("Pal", 1);
        m_net->sent.clear();
        m_net->flags.clear();
        Click(c.button);
        ASSERT_EQ(m_net->sent.size(), 1u);
        std::string name;
        SentOnce(c.sent) >> name;
        EXPECT_EQ(name, "Pal");
        // Both lists were emptied just before the click and one message was sent, so the first
        // flag belongs to that message.
        EXPECT_EQ(m_net->flags[0], c.flag);
    }

    // The blacklist asks first; the friend's text differs, and only OK sends.
    RightClick("Pal", 1);
    m_net->sent.clear();
    Click("PopBtn_AddBlacklist");
    EXPECT_EQ(BoxText(), "确定要将该好友放入黑名单吗？");
    Answer(NOTICE_CANCEL);
    EXPECT_TRUE(m_net->sent.empty());
    RightClick("Stranger");
    // On tab 0 the right click has already sent the two nobles requests. They are dropped here so
    // that SentOnce looks only at what the blacklist button and its answer send.
    m_net->sent.clear();
    Click("PopBtn_AddBlacklist");
    EXPECT_EQ(BoxText(), "确定要将该玩家加入黑名单吗？");
    Answer(NOTICE_OK);
    std::string name;
    SentOnce(MSG_BLACKLIST_ADD) >> name;
    EXPECT_EQ(name, "Stranger");
}

TEST_F(HallRelations, AWhisperPutsTheNameCutOnAWholeCharacterIntoTheChatBox) {
    Enter();
    // 24 double-byte characters and one more: 49 bytes end inside the last one.
    std::string longName;
    for (int i = 0; i < 25; ++i) {
        longName += Gbk("星");
    }
    // The long name is 25 characters of 2 bytes, 50 in all. A cut at 49 bytes would leave half of
    // the last one, so 48 bytes remain, which is 24 whole characters. The own name gives no
    // whisper, and "%s%n" has to arrive as it is, not be taken as a format.
    const struct {
        std::string name, chat;
    } cases[] = {
        {"Ann", "[Ann] "},
        {longName, "[" + longName.substr(0, 48) + "] "},
        {"Me", ""},
        {"%s%n", "[%s%n] "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(GbkToUtf8(c.name));
        // The box keeps its text between cases. Without this the "Me" case, which expects nothing
        // to be written, would still find the long name of the case before.
        m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")->GetTextEngine()->SetText("");
        RightClick(c.name);
        m_hall->OnPopBtnPrivateChat();
        EXPECT_EQ(ChatText(), c.chat);
    }
    // A double click on a row whispers too.
    auto* const users = m_ui.FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    // AddItem returns the new row's index, which is passed straight on as the row clicked twice.
    // No right click comes first, so the check on GetMenuPlayer below shows that the double click
    // sets the chosen player too.
    users->m_onRowDoubleClick.Invoke(users, users->AddItem("Bob"));
    EXPECT_EQ(ChatText(), "[Bob] ");
    EXPECT_EQ(m_hall->GetMenuPlayer(), "Bob");
}

// A click on a chat line, in everyone's lines or the friends', whispers to its writer; the own
// lines and lines without a writer do not.
TEST_F(HallRelations, AClickOnAChatLineWhispersToItsWriter) {
    Enter();
    const struct {
        const char* sender;
        std::string chat;
    } cases[] = {{"", ""}, {"Me", ""}, {"Ann", "[Ann] "}, {"%s%n", "[%s%n] "}};
    for (const char* name : {"AllChatList", "FriendChatList"}) {
        auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>(name);
        ASSERT_NE(list, nullptr) << name;
        // A wrapper over the list control that the hall already uses. Lines and their senders
        // added through it are what the hall finds when the row is clicked.
        CChatTextList lines(*list);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.sender);
            m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")->GetTextEngine()->SetText("");
            // The text carries no name, so the whisper can only take the writer from the sender
            // stored with the row.
            lines.AddLine("hello");
            // A new line goes to the end, so its row is the count minus one. The index moves with
            // each case because earlier lines stay in the list.
            const int32_t row = list->GetItemCount() - 1;
            lines.SetRowSender(static_cast<size_t>(row), c.sender);
            list->m_onRowClick.Invoke(list, row);
            EXPECT_EQ(ChatText(), c.chat);
        }
    }
}

// A request that came while the player was away shows its mark as the lobby page is bound.
TEST_F(HallRelations, AFriendRequestFromBeforeTheHallShowsItsMarkOnEntry) {
    // Has to come before Enter: the point is a name already waiting in the queue when the hall
    // binds its page, with no message arriving afterwards.
    m_friendsAdded.AppendName("Ann");
    Enter();
    EXPECT_TRUE(m_ui.FindControl("FriendNotice")->IsShownFlag());
    EXPECT_TRUE(m_ui.FindControl("lbl_friendbold")->IsShownFlag());
}

TEST_F(HallRelations, TheFriendTabOpensTheNoticeWhileNamesWaitThenSwitches) {
    Enter();
    EXPECT_FALSE(m_ui.FindControl("FriendNotice")->IsShownFlag()) << "nobody waits yet";
    EXPECT_FALSE(m_ui.FindControl("lbl_friendbold")->IsShownFlag());
    // Deliver hands the message to the queue before the hall, so the name is already waiting when
    // the hall decides whether to show the marks.
    Deliver(MSG_FRIEND_ADDED_BY, {S("Ann")});
    EXPECT_TRUE(m_ui.FindControl("FriendNotice")->IsShownFlag());
    EXPECT_TRUE(m_ui.FindControl("lbl_friendbold")->IsShownFlag());
    Click("FriendButton");
    EXPECT_NE(m_hall->GetDialog(HallDialog::FriendNotice), nullptr);
    EXPECT_FALSE(m_ui.FindControl("FriendList")->IsShownFlag()) << "the lists stay";
    EXPECT_TRUE(m_ui.FindControl("AllUserList")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("qingMiDu")->IsShownFlag());

    // The notice's OK takes Ann from the queue; the next click switches the lists.
    auto* const notice =
        dynamic_cast<CFriendNoticeDlg*>(m_hall->GetDialog(HallDialog::FriendNotice));
    ASSERT_NE(notice, nullptr);
    // Run comes before the name is read, giving the dialog a frame in which to take the waiting
    // name from the shared queue.
    notice->Run();
    EXPECT_EQ(notice->GetCurrentName(), "Ann") << "the name from the shared queue";
    notice->Confirm();
    EXPECT_EQ(m_friendsAdded.Count(), 0u);
    // Opening a slot with null empties it. That makes the check after the next click meaningful:
    // the slot stays empty because the queue is empty, and the click switches the lists instead.
    m_hall->OpenDialog(HallDialog::FriendNotice, nullptr);
    Click("FriendButton");
    EXPECT_EQ(m_hall->GetDialog(HallDialog::FriendNotice), nullptr);
    EXPECT_TRUE(m_ui.FindControl("FriendList")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("AllUserList")->IsShownFlag());
    EXPECT_TRUE(m_ui.FindControl("qingMiDu")->IsShownFlag());
    EXPECT_TRUE(Check("FriendButton")->IsChecked());
    EXPECT_FALSE(Check("AllUserButton")->IsChecked());
}

TEST_F(HallRelations, TheBlacklistReplyRefillsTheList) {
    Enter();
    // The reply carries names only, so level and place have to come from this record. Channel mark
    // 255 is shown as the hall, and level 30 is the text of column 2.
    Known("Foe", [](CPlayerInfo& p) {
        p.level       = 30;
        p.channelMark = 255;
    });
    auto* const black = m_ui.FindControlAs<Ctl2D::CCtlReportList>("BlackList");
    // An entry from before the reply. Two rows afterwards, not three, show that the list is
    // replaced and not added to.
    black->AddItem("Old");
    Deliver(MSG_BLACKLIST, {I(0), I(2), S("Foe"), S("Gone")});
    ASSERT_EQ(black->GetItemCount(), 2);
    std::string cell;
    ASSERT_TRUE(black->GetCellText(0, 3, &cell));
    EXPECT_EQ(GbkToUtf8(cell), "大厅");
    ASSERT_TRUE(black->GetCellText(0, 2, &cell));
    EXPECT_EQ(cell, "30");
    // "Gone" has no record, yet it still gets a row with its name in column 4.
    ASSERT_TRUE(black->GetCellText(1, 4, &cell));
    EXPECT_EQ(cell, "Gone");

    const struct {
        // A body is a code, a count and that many names. It is taken whole or not at all: with
        // count 3 and two names, even the two readable names are not shown.
        const char*        what;
        std::vector<Field> body;
        int32_t            rows;
    } cases[] = {
        {"count 0 empties it", {I(0), I(0)}, 0},
        {"a refusal changes nothing", {I(-1), I(0)}, 2},
        {"a count past the body changes nothing", {I(0), I(1000), S("A")}, 2},
        {"a negative count changes nothing", {I(0), I(-1)}, 2},
        {"a short name list changes nothing", {I(0), I(3), S("A"), S("B")}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Fills the list with two rows before each case, so 2 afterwards means untouched and 0
        // means emptied.
        Deliver(MSG_BLACKLIST, {I(0), I(2), S("Foe"), S("Gone")});
        Deliver(MSG_BLACKLIST, c.body);
        EXPECT_EQ(black->GetItemCount(), c.rows);
    }
}

// --- promoters --------------------------------------------------------------------------------

TEST_F(HallRelations, ARecruitedPlayersAnswerShowsItsTextAndRefreshesAnOpenPanel) {
    Enter();
    const struct {
        const char*        what;
        // The name is followed by a refusal byte, and a code byte follows only when that is 0. The
        // refused cases therefore end after B(1).
        std::vector<Field> body;
        bool               panel;
        const char*        text;
        bool               notice;  // 4520 follows
    } cases[] = {
        {"refused", {S("Ann"), B(1)}, true, "玩家Ann已经拒绝您的请求", false},
        {"code 3", {S("Ann"), B(0), B(3)}, true, "被申请玩家需处于同一频道中", false},
        {"code 7 has no text", {S("Ann"), B(0), B(7)}, true, "", false},
        {"accepted, panel closed",
         {S("Ann"), B(0), B(0)},
         false,
         "玩家Ann已经接受您的请求，已经成为您的学员",
         false},
        {"accepted, panel open",
         {S("Ann"), B(0), B(0)},
         true,
         "玩家Ann已经接受您的请求，已经成为您的学员",
         true},
        {"a name is no format", {S("%s%s"), B(1)}, false, "玩家%s%s已经拒绝您的请求", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Null empties the slot, so each case starts with the panel open or closed as its row
        // says, whatever the case before left behind.
        m_hall->OpenDialog(HallDialog::PlayerInformation,
                           c.panel ? std::make_unique<CPlayerInformationDlg>("Ann", 1) : nullptr);
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        Deliver(MSG_STUDENT_ENLIST_RESULT, c.body);
        // A box opens in every case, even for code 7, where its text is empty. An empty text here
        // is therefore not the same as no box.
        EXPECT_EQ(BoxKind(), 1);
        EXPECT_EQ(BoxText(), c.text);
        // The students are asked for again only when the request was accepted and the panel is
        // open. A closed panel has nothing to refresh, so nothing is sent.
        EXPECT_EQ(SentIds(),
                  c.notice ? std::vector<uint16_t>{MSG_STUDENT_NOTICE} : std::vector<uint16_t>{});
        if (c.notice) {
            EXPECT_EQ(m_net->flags.back(), 0);
        }
    }
    // The answer to an application passed on (4516) asks the open panel's students again too.
    for (const bool panel : {false, true}) {
        SCOPED_TRACE(panel);
        m_hall->OpenDialog(HallDialog::PlayerInformation,
                           panel ? std::make_unique<CPlayerInformationDlg>("Ann", 1) : nullptr);
        m_net->sent.clear();
        m_net->flags.clear();
        // This message has no body; whether something is sent depends on the open panel alone.
        Deliver(MSG_STUDENT_ANSWER_SENT, {});
        EXPECT_EQ(BoxText(), "回复消息已经向学员传递");
        EXPECT_EQ(SentIds(),
                  panel ? std::vector<uint16_t>{MSG_STUDENT_NOTICE} : std::vector<uint16_t>{});
        EXPECT_EQ(m_net->flags, panel ? std::vector<int>{0} : std::vector<int>{});
    }
}

// Two invitations come in a row: each is asked in turn, the second once the first is answered,
// and each answer names its own promoter.
TEST_F(HallRelations, EachInvitationIsAskedInTurnAndAnsweredWithItsPromotersNameAndValue) {
    Enter();
    // Both questions arrive before either is answered. The box keeps the first while the second
    // waits its turn, so the second must not overwrite the name or the value that belong to the
    // first.
    Deliver(MSG_PROMOTER_INVITE, {S("First"), I(1)});
    Deliver(MSG_PROMOTER_INVITE, {S("Second"), I(22)});
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(),
              "推广员First邀请您成为其学员,是否同意\n(学员可以从推广员处获得学习点数以强化属性)");
    Answer(NOTICE_NO);
    // Drops the answer given to First, so that SentOnce below finds a single answer, the one to
    // Second.
    m_net->sent.clear();
    m_states.GetUnasked().Update();  // the frame's end brings the next in line
    EXPECT_EQ(BoxText(),
              "推广员Second邀请您成为其学员,是否同意\n(学员可以从推广员处获得学习点数以强化属性)");
    Answer(NOTICE_NO);
    CMsg        answer  = SentOnce(MSG_PROMOTER_INVITE_ANSWER);
    uint8_t     refused = 0;
    int32_t     value   = 0;
    std::string name;
    // The answer is a refusal byte, the name and the value from the invitation. The byte is 1 for
    // no, the opposite sense of the couple answers further down, where 1 accepts.
    MsgReadByte(answer, refused);
    answer >> name;
    answer.ReadData(&value, 4);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(value, 22);
    EXPECT_EQ(m_net->flags.back(), 0);

    // 4506 after a no keeps the flag; after a yes sets it.
    Deliver(MSG_PROMOTER_ANSWER_SENT, {});
    EXPECT_EQ(BoxText(), "回复消息已经向推广员传递");
    EXPECT_EQ(m_players.GetLocalPlayer()->hasPromoter, 0);
    Deliver(MSG_PROMOTER_INVITE, {S("Third"), I(3)});
    Answer(NOTICE_YES);
    Deliver(MSG_PROMOTER_ANSWER_SENT, {});
    EXPECT_EQ(m_players.GetLocalPlayer()->hasPromoter, 1);
}

TEST_F(HallRelations, AnApplicationsRepliesNeedTheMenuAndItsResultSetsTheFlag) {
    Enter();
    Deliver(MSG_STUDENT_APPLIED, {I(0)});
    EXPECT_EQ(BoxKind(), -1) << "no pop menu: ignored";
    Deliver(MSG_STUDENT_ENLISTED, {I(3)});
    EXPECT_EQ(BoxKind(), -1);
    // From here on the menu has been opened, and the same kinds of reply now show their texts.
    RightClick("Boss");
    Deliver(MSG_STUDENT_APPLIED, {I(5)});
    EXPECT_EQ(BoxText(), "学员申请失败");
    EXPECT_FALSE(m_ui.FindControl("Pop_SPMenu")->IsShownFlag());
    // The failed application has just hidden the menu, and this reply still gets its box. It is
    // enough that the menu has been opened; it need not be visible.
    Deliver(MSG_STUDENT_ENLISTED, {I(2)});
    EXPECT_EQ(BoxText(), "该玩家不是玛利沃推广员");

    Deliver(MSG_STUDENT_APPLY_RESULT, {S("Boss"), B(1)});
    EXPECT_EQ(BoxText(), "推广员Boss已经拒绝您的请求");
    EXPECT_EQ(m_players.GetLocalPlayer()->hasPromoter, 0);
    // Not being refused is not enough: the code after it must be 0 as well. With B(0), B(6) the
    // box gives a reason, and the flag is set only by the B(0), B(0) that follows.
    Deliver(MSG_STUDENT_APPLY_RESULT, {S("Boss"), B(0), B(6)});
    EXPECT_EQ(BoxText(), "您只能加入一个推广员系统");
    Deliver(MSG_STUDENT_APPLY_RESULT, {S("Boss"), B(0), B(0)});
    EXPECT_EQ(BoxText(), "推广员Boss已经接受您的请求");
    EXPECT_EQ(m_players.GetLocalPlayer()->hasPromoter, 1);

    // A player applies to the local promoter.
    Deliver(MSG_STUDENT_APPLY_ASK, {S("Kid")});
    EXPECT_EQ(BoxText(), "学员Kid想您成为您的学员");
    m_net->sent.clear();
    Answer(NOTICE_YES);
    CMsg        answer  = SentOnce(MSG_STUDENT_APPLY_ANSWER);
    // Starts at a value neither answer uses, so a byte that was never read cannot pass for a yes.
    uint8_t     refused = 9;
    std::string name;
    MsgReadByte(answer, refused);
    answer >> name;
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(name, "Kid");
}

TEST_F(HallRelations, PromoterFlagsChangeTheRecordAndTheUserListRowOnly) {
    Enter();
    // References to the stored records, so the checks below see what the message changed without
    // looking the players up again.
    CPlayerInfo&  listed     = Known("Listed", [](CPlayerInfo& p) { p.gender = 1; });
    CPlayerInfo&  friendOnly = Known("FriendOnly");
    auto* const   users      = m_ui.FindControlAs<Ctl2D::CCtlReportList>("AllUserList");
    const int32_t row        = users->AddItem("Listed");
    // The first byte is the student mark and the second the promoter mark: B(0), B(1) ends as
    // state2 = 0 and state1 = 1. With gender 1 the row's picture becomes the male one.
    Deliver(MSG_PROMOTER_FLAGS, {S("Listed"), B(0), B(1)});
    EXPECT_EQ(listed.state1, 1);
    EXPECT_EQ(listed.state2, 0);
    EXPECT_EQ(users->GetRowData(row)->cells[1].controlPicture,
              "StateCommunityHall\\Spreader_Male.an");
    Deliver(MSG_PROMOTER_FLAGS, {S("FriendOnly"), B(1), B(0)});
    EXPECT_EQ(friendOnly.state2, 1) << "the record changes without a row";
    EXPECT_EQ(users->GetItemCount(), 1);
    Deliver(MSG_PROMOTER_FLAGS, {S("Nobody")});  // not known: the bytes are not read
}

// --- couples, rings and the shared house ------------------------------------------------------

TEST_F(HallRelations, CoupleQuestionsAskAndAnswerTheLastRequest) {
    Enter();
    Deliver(MSG_COUPLE_APPLY_ASK, {B(0), I(0)});
    EXPECT_EQ(BoxKind(), -1) << "code 0: no box";
    EXPECT_TRUE(m_net->sent.empty());
    // The request is kind, code, applicant, ring and vow. Kind 1 asks for intimate friends, and
    // code 1 is the one that brings up the question.
    Deliver(MSG_COUPLE_APPLY_ASK, {B(1), I(1), S("Ann"), B(4), S("forever")});
    EXPECT_EQ(BoxKind(), 6);
    EXPECT_EQ(BoxText(), "玩家Ann向你申请密友:\nforever\n你愿意吗？");
    Answer(NOTICE_CLOSE);  // an answer other than yes or no refuses, with the fields
    CMsg        answer = SentOnce(MSG_COUPLE_APPLY_ANSWER);
    uint8_t     accept = 9, ring = 0, kind = 0;
    std::string applicant, vow;
    // The answer repeats the request's fields in another order: accept, applicant, ring, kind,
    // vow. They have to be kept from the message until the box is answered, since the box itself
    // returns only a code.
    MsgReadByte(answer, accept);
    answer >> applicant;
    MsgReadByte(answer, ring);
    MsgReadByte(answer, kind);
    answer >> vow;
    // Reading past the end would mark the message bad, so this shows that all five fields were
    // really in the body.
    EXPECT_FALSE(answer.IsBad());
    EXPECT_EQ(accept, 0);
    EXPECT_EQ(applicant, "Ann");
    EXPECT_EQ(ring, 4);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(vow, "forever");

    m_net->sent.clear();
    m_ui.CloseMessageBox();
    // The fields are answer, kind and code. Although no text is shown, the player's data is still
    // asked for again.
    Deliver(MSG_COUPLE_APPLY_RESULT, {B(0), B(1), I(-13)});
    EXPECT_EQ(BoxKind(), -1) << "an intimate -13 has no text";
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});

    Deliver(MSG_RING_CHANGE_ASK, {I(2), B(0), B(3)});
    EXPECT_EQ(BoxKind(), -1) << "code 2: no box";
    Deliver(MSG_RING_CHANGE_ASK, {I(1), B(0), B(3)});
    EXPECT_EQ(BoxText(), "您的另一半希望把戒指换为" + GbkToUtf8(CoupleRingName(3)));
    m_net->sent.clear();
    Answer(NOTICE_YES);
    CMsg change = SentOnce(MSG_RING_CHANGE_ANSWER);
    // Kind and ring change places between question and answer: the question is code, kind, ring
    // and the answer is accept, ring, kind. B(0), B(3) therefore comes back as ring 3, kind 0.
    MsgReadByte(change, accept);
    MsgReadByte(change, ring);
    MsgReadByte(change, kind);
    EXPECT_EQ(accept, 1);
    EXPECT_EQ(ring, 3);
    EXPECT_EQ(kind, 0);
}

TEST_F(HallRelations, ARingChangeResultShowsTheNameAndKeepsOnlyTheIntimateRing) {
    Enter();
    CPlayerInfo& me = *m_players.GetLocalPlayer();
    // Both rings start at 2, so a change to either is visible, as is a result that touches the one
    // it should leave alone.
    me.ringKind     = 2;
    me.bangleKind   = 2;
    m_net->sent.clear();
    Deliver(MSG_RING_CHANGE_RESULT, {B(0), B(1), I(1), B(5)});
    EXPECT_EQ(BoxText(), "情侣戒指已成功更换成" + GbkToUtf8(CoupleRingName(5)) + "。");
    EXPECT_EQ(me.ringKind, 2) << "the couple ring waits for 2001";
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_PLAYER_INFO_REQUEST});
    EXPECT_EQ(m_net->flags.back(), 0);
    // The first byte picks the ring: 0 is the couple ring, 1 the intimate one. The intimate ring
    // is written into bangleKind at once, whereas the couple result above only showed its text and
    // asked for the player's data.
    Deliver(MSG_RING_CHANGE_RESULT, {B(1), B(1), I(1), B(9)});
    EXPECT_EQ(BoxText(), "密友戒指已成功更换成" + GbkToUtf8(IntimateRingName(9)) + "。");
    EXPECT_EQ(me.bangleKind, 9);
    m_ui.CloseMessageBox();
    Deliver(MSG_RING_CHANGE_RESULT, {B(0), B(1), I(1), B(12)});
    EXPECT_EQ(BoxText(), "情侣戒指已成功更换成。") << "ring 12 names nothing";
}

TEST_F(HallRelations, TheSharedHouseReadyOnEachPage) {
    const struct {
        const char* what;
        int32_t     hallAction;  // the page entered: 4 shop street, 5 lobby, 7 house area
        uint8_t     flag;
        int32_t     code;
        uint32_t    walkCode;  // 0: no walk
        // The state the hall asks for next: -1 keeps the hall, 26 leaves it. A walk to another
        // area and leaving are separate outcomes; the lobby page case shows both a hall action,
        // 42, and state 26.
        int32_t     next;
        // The flag is used up when the hall leaves and stays 1 while the player is still walking
        // there, or when the code refused the house.
        uint8_t     flagAfter;
    } cases[] = {
        {"the shop street walks to the house with code 16", 4, 1, 0, 16, -1, 1},
        {"another area walks with code 7", 2, 1, 0, 7, -1, 1},
        {"the lobby page closes for the house", 5, 1, 0, 42, 26, 0},
        {"the house area leaves at once", 7, 1, 0, 0, 26, 0},
        {"without the flag the hall leaves", 2, 0, 0, 0, 26, 0},
        {"-1 leaves nothing", 7, 1, -1, 0, -1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Enter(c.hallAction);
        // Enter has left the page number here. With 0 in its place, the value read after the
        // message can only have been written by the handling of that message.
        m_states.m_hallAction       = 0;
        m_house.m_enterHouse        = c.flag;
        Deliver(MSG_COHABIT_HOUSE_READY, {I(c.code)});
        EXPECT_EQ(m_hall->GetNextState(), c.next);
        EXPECT_EQ(m_house.m_enterHouse, c.flagAfter);
        if (c.walkCode != 0) {
            EXPECT_EQ(static_cast<uint32_t>(m_states.m_hallAction), c.walkCode);
        }
        // Code 0 asks for the house's data whichever way the player gets there. Another code shows
        // its text and sends nothing.
        if (c.code == 0) {
            EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_HOUSE_INFO_REQUEST});
        } else {
            EXPECT_EQ(BoxText(), "没有爱的小屋");
            EXPECT_TRUE(m_net->sent.empty());
        }
        // Enter assigns a new hall over the old one, and the new one is constructed before the old
        // is released. Resetting here keeps two halls from existing at once.
        m_hall.reset();
    }
}

TEST_F(HallRelations, ShareHouseInvitationsAndPosts) {
    Enter();
    // 17-byte field: eight double-byte characters fit, the ninth goes whole.
    std::string inviter;
    // Nine characters of 2 bytes are 18 bytes. Of the 17 bytes in the field 16 can hold whole
    // characters, so the answer is expected to carry the first 8.
    for (int i = 0; i < 9; ++i) {
        inviter += Gbk("星");
    }
    Deliver(MSG_COHABIT_INVITE, {S(inviter), B(7)});
    EXPECT_EQ(BoxKind(), 6);
    Answer(NOTICE_YES);
    CMsg        answer = SentOnce(MSG_COHABIT_INVITE_ANSWER);
    uint8_t     accept = 0, byte = 0;
    std::string name;
    MsgReadByte(answer, accept);
    answer >> name;
    MsgReadByte(answer, byte);
    EXPECT_EQ(accept, 1);
    EXPECT_EQ(name, inviter.substr(0, 16));
    // The byte from the invitation comes back unchanged in the answer.
    EXPECT_EQ(byte, 7);

    m_net->sent.clear();
    Deliver(MSG_COHABIT_INVITE_RESULT, {I(0), S("Ann")});
    EXPECT_EQ(BoxText(), "Ann已经同意与您同住，现在就去你们的新家看看吧。");
    Answer(NOTICE_YES);
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_COHABIT_ENTER});
    // Agreeing sends the enter request and sets the flag, which the ready message in the test
    // above depends on.
    EXPECT_EQ(m_house.m_enterHouse, 1);
    // A failed result carries just its code; the name is present only with code 0.
    Deliver(MSG_COHABIT_INVITE_RESULT, {I(-4)});
    EXPECT_EQ(BoxText(), "被邀请人不在同一频道");

    // The own post is kept as the own post and in the list.
    Deliver(MSG_COHABIT_POSTS, {I(2), B(0), I(11), S("Me"), B(1), S("a"), S("b"), I(12), S("Ann"),
                                B(0), S("c"), S("d")});
    EXPECT_EQ(m_posts.Count(), 2);
    EXPECT_EQ(m_posts.hasOwnPost, 1);
    EXPECT_EQ(m_posts.ownPost.postId, 11);
    // Promises five posts and breaks off inside the first, so nothing of it is taken and the two
    // posts from before remain.
    Deliver(MSG_COHABIT_POSTS, {I(5), B(0), I(13), S("X")});
    EXPECT_EQ(m_posts.Count(), 2) << "a short list adds nothing";
}

// "Createhouse" opens the chooser; once it is done the hall opens what it chose (the invitation
// when both were chosen), a dialog of that kind giving way to the new one.
TEST_F(HallRelations, TheHouseChooserLeadsToTheInvitationOrTheBoard) {
    Enter(7);  // the house area, no shared house yet
    Click("Createhouse");
    EXPECT_NE(
        dynamic_cast<CCreateCohabitionDlg*>(m_hall->GetDialog(HallDialog::CreateCohabitation)),
        nullptr);
    const struct {
        bool       invite, board;
        HallDialog opened;  // Count: none
    } cases[] = {{true, false, HallDialog::CohabitInvite},
                 {false, true, HallDialog::SearchRoommate},
                 {true, true, HallDialog::CohabitInvite},
                 {false, false, HallDialog::Count}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.invite) + std::to_string(c.board));
        m_hall->OpenDialog(HallDialog::CohabitInvite, nullptr);
        // The board slot is filled in each round, so there is an old dialog that must either be
        // replaced or be left alone.
        m_hall->OpenDialog(HallDialog::SearchRoommate, std::make_unique<CSearchRoommateDlg>());
        const CDialogBase* const oldBoard = m_hall->GetDialog(HallDialog::SearchRoommate);
        // A chooser outside the hall's slots. The choices are made on it directly, and it is
        // handed to OnCohabitDialogClosed as if the hall had just closed it.
        CCreateCohabitionDlg     chooser;
        if (c.invite) {
            chooser.OnInvite();
        }
        if (c.board) {
            chooser.OnCollection();
        }
        m_hall->OnCohabitDialogClosed(HallDialog::CreateCohabitation, chooser);
        EXPECT_EQ(dynamic_cast<CCohabitInvitDlg*>(m_hall->GetDialog(HallDialog::CohabitInvite)) !=
                      nullptr,
                  c.opened == HallDialog::CohabitInvite);
        if (c.opened == HallDialog::SearchRoommate) {
            EXPECT_NE(m_hall->GetDialog(HallDialog::SearchRoommate), oldBoard) << "replaced";
        } else {
            EXPECT_EQ(m_hall->GetDialog(HallDialog::SearchRoommate), oldBoard);
        }
    }
    // Nothing was sent since Enter, so the click and all four rounds open dialogs without asking
    // the server.
    EXPECT_TRUE(SentIds().empty());

    // The invitation closed with a chosen name opens that player's panel; without one, nothing.
    Install("CohabitDlg/CohabitInvitDlg/CohabitInvitDlg.xml");
    for (const bool chosen : {false, true}) {
        // Empties the slot, so a panel found at the end of the round was opened by this round's
        // invitation.
        m_hall->OpenDialog(HallDialog::PlayerInformation, nullptr);
        CCohabitInvitDlg invite;
        // A frame first, so the dialog is built from the layout installed above before it is given
        // a page of users.
        invite.Run();
        InviteUserPart page;
        page.users.push_back(InviteUser{.nickname = "Ann", .location = 255});
        invite.OnHallUserPage(page);
        if (chosen) {
            // Row 0 is Ann, the single user on the page. Without this call no name is chosen, and
            // closing the invitation opens nothing.
            invite.OnRowActivated(0);
        }
        m_hall->OnCohabitDialogClosed(HallDialog::CohabitInvite, invite);
        EXPECT_EQ(m_hall->GetDialog(HallDialog::PlayerInformation) != nullptr, chosen);
    }
}

// The hall's garden wire: i32 code; 0: i32 n, n x {u8 pot, u8 kind, u8 stage, i32, u8 x 4, i32,
// u8 wetness}, then u8 x 5 (the last the pot level) and what follows unread.
TEST_F(HallRelations, TheGardenKeepsItsFirstPotAndIgnoresAShortList) {
    Enter(7);  // the house area
    // One plant in the wire layout above. Only pot, kind and stage vary; the growth value, the
    // four marks and the second int are 0, and the wetness is 100.
    const auto plant = [](uint8_t pot, uint8_t kind, uint8_t stage) {
        return std::vector<Field>{B(pot), B(kind), B(stage), I(0), B(0), B(0), B(0), B(0),
                                  I(0), B(100)};
    };
    // The count is taken from the list, so it agrees with the plants that follow. Leaving `whole`
    // false omits the closing bytes, which makes the list one that is cut short.
    const auto garden = [&](std::vector<std::vector<Field>> plants, bool whole) {
        std::vector<Field> body = {I(0), I(static_cast<int32_t>(plants.size()))};
        for (const auto& p : plants) {
            body.insert(body.end(), p.begin(), p.end());
        }
        if (whole) {
            body.insert(body.end(), {B(0), B(0), B(0), B(0), B(1), I(0), I(0), I(0), I(0)});
        }
        return body;
    };
    // In the first case pot 2 comes before pot 1 in the body, yet {5, 2} from pot 1 is expected in
    // plants[0]. The pot number decides, not the position in the list.
    const struct {
        const char*        what;
        std::vector<Field> body;
        PlantRecord        first;
        const char*        text;
    } cases[] = {
        {"the first pot among others", garden({plant(2, 7, 1), plant(1, 5, 2)}, true), {5, 2}, ""},
        {"no plants empty it", garden({}, true), {0, 0}, ""},
        {"a list cut short changes nothing", garden({plant(1, 5, 2)}, false), {9, 3}, ""},
        {"a count past the body changes nothing", {I(0), I(50), B(1)}, {9, 3}, ""},
        {"-1 says so", {I(-1)}, {9, 3}, "植物信息错误"},
        {"-2 says so", {I(-2)}, {9, 3}, "准备状态不可操作植物"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_ui.CloseMessageBox();
        // A value no case sends. Finding {9, 3} afterwards means the message was ignored, while
        // {0, 0} means the pot was emptied, so the two cannot be confused.
        StageHouseData().plants[0] = {9, 3};
        Deliver(MSG_GARDEN, c.body);
        EXPECT_EQ(StageHouseData().plants[0].type, c.first.type);
        EXPECT_EQ(StageHouseData().plants[0].stage, c.first.stage);
        EXPECT_EQ(BoxText(), c.text);
    }
    // The garden data takes the first pot whole, its own wetness and the pot level; the pot
    // before it is read past with its pair. An empty list empties its pot.
    CGrowSysData grow;
    // Pot 2 comes first with growth 90 and wetness 40, then pot 1 with growth 340, marks 0, 1, 0,
    // 0 and wetness 100, then pot level 2. Values of 90 or 40 in the checks would mean the wrong
    // pot was taken.
    Deliver(MSG_GARDEN, {I(0), I(2), B(2), B(7), B(1), I(90), B(0), B(0), B(0), B(0), I(0), B(40),
                         B(1), B(5), B(2), I(340), B(0), B(1), B(0), B(0), I(0), B(100), B(0),
                         B(0), B(0), B(0), B(2)});
    // A reference to the stored plant, so after the second message it shows the emptied pot
    // without being fetched again.
    const GrowPlantRecord& own = grow.GetPlant();
    EXPECT_EQ(own.kind, 5);
    EXPECT_EQ(own.stage, 2);
    EXPECT_EQ(own.growth, 340);
    EXPECT_EQ(own.careMarks, (std::array<uint8_t, 4>{0, 1, 0, 0}));
    EXPECT_EQ(own.allClear, 0);
    EXPECT_EQ(grow.m_wetness, 100);
    EXPECT_EQ(grow.m_potLevel, 2);
    // Even with no plants the closing bytes are read, so the pot level goes from 2 to 1 while the
    // wetness keeps its earlier 100.
    Deliver(MSG_GARDEN, {I(0), I(0), B(0), B(0), B(0), B(0), B(1)});
    EXPECT_EQ(own.kind, 0);
    EXPECT_EQ(own.careMarks, (std::array<uint8_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(grow.m_wetness, 100) << "no plant, no wetness";
    EXPECT_EQ(grow.m_potLevel, 1);
}

// --- the nobles game --------------------------------------------------------------------------

TEST_F(HallRelations, TheTargetsRecordEnablesConfuseAndRescue) {
    Enter();
    // o1 role, o2, o4, o6, o7 counts, o10 - o11 free servant places; t1 role, t2, t3.
    const auto own = [](int32_t role, int32_t o10, int32_t o11) {
        return std::vector<Field>{I(0), I(role), I(1), I(0), I(1),   I(0),
                                  I(1), I(1),    I(0), I(0), I(o10), I(o11)};
    };
    // Roles are 1 commoner, 2 noble, 3 servant. A noble with 3 and 2 has one place free, with 3
    // and 3 none. The last two rows are beyond a 32-bit difference: INT_MIN - 1 would wrap to a
    // large positive number and look like free places, and INT_MAX - INT_MIN would wrap to -1 and
    // look full.
    const struct {
        const char*        what;
        std::vector<Field> own, target;
        bool               confuse, rescue;
    } cases[] = {
        {"a commoner confuses a commoner", own(1, 0, 0), {I(0), I(1), I(0), I(0)}, true, false},
        {"a noble with a free place", own(2, 3, 2), {I(0), I(1), I(0), I(0)}, true, false},
        {"a noble whose places are full", own(2, 3, 3), {I(0), I(1), I(0), I(0)}, false, false},
        {"a target confused 6 times", own(1, 0, 0), {I(0), I(1), I(6), I(0)}, true, false},
        {"a target confused 7 times", own(1, 0, 0), {I(0), I(1), I(7), I(0)}, false, false},
        {"a commoner on a noble", own(1, 0, 0), {I(0), I(2), I(0), I(0)}, false, false},
        {"a servant rescued", own(1, 0, 0), {I(0), I(3), I(0), I(3)}, false, true},
        {"a servant rescued 4 times", own(1, 0, 0), {I(0), I(3), I(0), I(4)}, false, false},
        {"a servant cannot confuse", own(3, 0, 0), {I(0), I(1), I(0), I(0)}, false, false},
        {"an unknown role", own(4, 0, 0), {I(0), I(3), I(0), I(0)}, false, false},
        {"a refused target", own(1, 0, 0), {I(-1)}, false, false},
        {"no place left far below", own(2, INT_MIN, 1), {I(0), I(1), I(0), I(0)}, false, false},
        {"places far apart", own(2, INT_MAX, INT_MIN), {I(0), I(1), I(0), I(0)}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the menu disables both buttons again, so a case that expects false does not
        // inherit an enabled button from the one before.
        RightClick("Target");
        Deliver(MSG_NOBLES_STATE, c.own);
        Deliver(MSG_NOBLES_TARGET, c.target);
        EXPECT_EQ(Enabled("PopBtn_Confuse"), c.confuse);
        EXPECT_EQ(Enabled("PopBtn_Rescue"), c.rescue);
    }
}

TEST_F(HallRelations, TheNoblesStateReachesTheOwnPanelsGamePageToo) {
    Enter();
    m_hall->OpenDialog(HallDialog::PlayerInformation,
                       std::make_unique<CPlayerInformationDlg>("Me", 1));
    Deliver(MSG_NOBLES_STATE,
            {I(0), I(2), I(1), I(0), I(1), I(0), I(1), I(1), I(0), I(0), I(3), I(1)});
    const auto* const panel = dynamic_cast<const CPlayerInformationDlg*>(
        m_hall->GetDialog(HallDialog::PlayerInformation));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetRightsGame().GetRole(), 2);
    // The code is not kept, so index 0 is o1, the role, and index 9 is o10. That is why the 3 near
    // the end of the body is read here.
    EXPECT_EQ(m_hall->GetNoblesOwn()[0], 2);
    EXPECT_EQ(m_hall->GetNoblesOwn()[9], 3);
}

TEST_F(HallRelations, ThePanelsBangleButtonOpensThatPlayersShowBox) {
    // Installed before the panel opens, because PressOnPanel reports success only once the show
    // box has been built from it.
    Install("BangleSystem/BangleSystemShow.xml");
    const CDialogRequest asked;  // where the panel leaves what its owner opens next
    Enter();
    ASSERT_TRUE(PressOnPanel("Ann", "BtnBangleDlg", HallDialog::BangleShow));
    const auto* const show =
        dynamic_cast<const CBangleSystemShowDlg*>(m_hall->GetDialog(HallDialog::BangleShow));
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->GetTargetName(), "Ann");
    // PressOnPanel emptied the list before the press, so this one request comes from the show box
    // and not from the panel's own opening.
    EXPECT_EQ(SentIds(), std::vector<uint16_t>{MSG_BANGLE_OTHER_COUNTS});
}

// The own panel's alchemy button and a panel's shared-house button close the panel and open
// their dialogs in the hall.
TEST_F(HallRelations, ThePanelsAlchemyAndHouseButtonsOpenTheirDialogs) {
    Install("RefineDlg/RefineDlg.xml");
    Install("CohabitDlg/CohabitHouseInfoDlg/MyCohabitHouseInfo.xml");
    const struct {
        const char* player;
        const char* button;
        HallDialog  opens;
    } cases[] = {
        {"Me", "hechengshu", HallDialog::Refine},
        {"Ann", "CohabitInfo", HallDialog::CohabitHouseInfo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Enter();
        EXPECT_TRUE(PressOnPanel(c.player, c.button, c.opens));
        // The opened dialog takes over from the panel: its slot is empty by the time the new
        // dialog is built.
        EXPECT_EQ(m_hall->GetDialog(HallDialog::PlayerInformation), nullptr);
        m_hall.reset();
    }
}

TEST_F(HallRelations, NoblesResultsShowTheirTexts) {
    Enter();
    const struct {
        uint16_t    id;
        int32_t     code;
        const char* text;
    } cases[] = {
        {MSG_NOBLES_CONFUSED, 0, "恭喜你迷惑成功！"},
        {MSG_NOBLES_CONFUSED, -5, "对方不是平民，无法迷惑"},
        {MSG_NOBLES_CONFUSED, -1, "对方不是平民，无法迷惑"},
        {MSG_NOBLES_CONFUSED, -9, ""},
        {MSG_NOBLES_RESCUE_DONE, -2, "今天已经被解救了3次，不能再被解救"},
        {MSG_NOBLES_RESCUE_DONE, 4, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.code));
        // A code without a text expects "", so the box of the case before must be gone first.
        m_ui.CloseMessageBox();
        Deliver(c.id, {I(c.code)});
        EXPECT_EQ(BoxText(), c.text);
    }
}

// --- the wedding area's couple dialogs ---------------------------------------------------------

// "wedding1" opens the lovers' dialog for anyone, "wedding2" the intimate friends' only for a
// girl; a certificate asked for a known player opens once and clears the request.
TEST_F(HallRelations, TheWeddingButtonsAndTheCertificateRequestOpenTheirDialogs) {
    Enter();
    // Enter made the local player gender 1, so this press is turned down with a text and opens
    // nothing.
    m_hall->OnIntimateButton();
    EXPECT_EQ(BoxText(), "男生不能使用");
    EXPECT_EQ(m_hall->GetDialog(HallDialog::IntimateFriend), nullptr);
    m_hall->OnWeddingButton();
    EXPECT_NE(m_hall->GetDialog(HallDialog::Marriage), nullptr);
    m_players.GetLocalPlayer()->gender = 0;
    m_hall->OnIntimateButton();
    EXPECT_NE(m_hall->GetDialog(HallDialog::IntimateFriend), nullptr);

    // The hall is never given this object, yet it finds the action set on it, so it has to exist
    // before OpenCertificateRequest is called.
    CDialogRequest request;
    request.action              = 11;
    m_players.m_certificateText = "Nobody";
    m_hall->OpenCertificateRequest();
    // The request stays pending while the name has no record: action is still 11, and the same
    // request succeeds once the player becomes known. Opening the certificate sets it to 0, so it
    // does not open a second time.
    EXPECT_EQ(m_hall->GetDialog(HallDialog::Certificate), nullptr) << "an unknown player waits";
    EXPECT_EQ(request.action, 11);
    Known("Amy");
    m_players.m_certificateText = "Amy";
    m_hall->OpenCertificateRequest();
    EXPECT_NE(m_hall->GetDialog(HallDialog::Certificate), nullptr);
    EXPECT_EQ(request.action, 0);
}

// --- against the test server --------------------------------------------------------------

constexpr uint32_t HALL_RELATIONS_WAIT_MS = 20000;

// The same hall over a real connection to a scripted server. Start takes the place of Enter here,
// and outcomes are waited for with RunUntil, since replies arrive some frames later.
class HallRelationsScript : public HallRelations {
protected:
    HallRelationsScript() {
        m_instance.SetNetHandler(CreateWirelink());
        // SentIds, SentOnce, Enter and PressOnPanel go through this pointer, so the tests of this
        // class must not call them.
        m_net = nullptr;  // the scripted connection is gone
        m_instance.GetNetHandler()->AddHandler([this](CMsg& msg) {
            // Messages can arrive before Start has built the hall. Those that do are passed over.
            if (m_hall != nullptr) {
                msg.Clear();
                m_hall->OnMessage(msg);
            }
        });
    }
    ~HallRelationsScript() override {
        // The connection closes first, so no message is handed to a hall that is going away; the
        // server process ends last. The base destructor runs after this and finds the hall already
        // gone.
        m_instance.GetNetHandler()->Close();
        m_hall.reset();
        m_server.reset();
    }

    // The server must be running before the connection is made, and the connection must be up
    // before the hall enters and sends its first requests. The local player is "player" here, not
    // "Me".
    void Start(const char* script) {
        m_server = StartScriptServer(m_dir, script);
        ASSERT_TRUE(ConnectToScript(m_instance, *m_server));
        m_hall = std::make_unique<CStateCommunityHall>();
        m_hall->Initialize();
        m_states.m_hallAction = 5;
        m_hall->RunAreaTransition();
        m_states.SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);  // the entry's hub, sent away
        CPlayerInfo local;
        SetText(local.nickname, "player");
        m_players.AddPlayer(local, true, true);
    }
    // Frames until `done`, or false at the deadline.
    bool RunUntil(const std::function<bool()>& done) {
        return RunFramesUntil(m_instance, HALL_RELATIONS_WAIT_MS, done, [&] {
            Frame(20);
            m_hall->MainStep();
            // Without this step a question that had to wait behind another box would never be
            // shown, and AnswerBox would run into the deadline.
            m_states.GetUnasked().Update();  // as the state manager ends its frame
        });
    }
    // Waits for the box with that text and answers it.
    void AnswerBox(const char* text, int32_t answer) {
        // Waits for the exact text, so boxes with other texts that come up in between are passed
        // over unanswered. At the deadline the text then showing is printed.
        ASSERT_TRUE(RunUntil([&] { return BoxText() == text; })) << BoxText();
        Answer(answer);
    }
    void ExpectPassed() {
        // Closing the connection first tells the script that the client is finished; then its
        // result is awaited. A result other than 0 prints the server's output.
        m_instance.GetNetHandler()->Close();
        EXPECT_EQ(m_server->Wait(), 0) << m_server->GetOutput();
    }

    std::unique_ptr<CTestServer> m_server;
};

TEST_F(HallRelationsScript, FriendsNoblesCouplesAndTheSharedHouseRoundTrip) {
    Start("hall_relations.lua");
    Known("Ann");
    auto* const friends = m_ui.FindControlAs<Ctl2D::CCtlReportList>("FriendList");
    auto* const black   = m_ui.FindControlAs<Ctl2D::CCtlReportList>("BlackList");
    // On tab 0 this sends the two nobles requests. The script's replies then enable Confuse, so
    // the wait below covers the whole round trip.
    RightClick("Ann");
    ASSERT_TRUE(RunUntil([&] { return Enabled("PopBtn_Confuse"); })) << m_server->GetOutput();
    EXPECT_FALSE(Enabled("PopBtn_Rescue"));
    Click("PopBtn_Confuse");
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "对方不是平民，无法迷惑"; }));
    // The menu has to be still open after the refused attempt, because the friend button is
    // pressed on it without another right click.
    ASSERT_TRUE(m_ui.FindControl("PopBtn_AddFriend")->IsShownFlag());
    Click("PopBtn_AddFriend");
    ASSERT_TRUE(RunUntil([&] { return friends->GetItemCount() == 1; })) << m_server->GetOutput();

    // Nothing is pressed between the friend's row and this one; the blacklist entry arrives from
    // the script's side.
    ASSERT_TRUE(RunUntil([&] { return black->GetItemCount() == 1; }));
    AnswerBox("玩家Bob向你申请情侣:\n一起跳舞\n你愿意吗？", NOTICE_YES);
    // The result's text comes and the ring question follows it at once.
    AnswerBox(("您的另一半希望把戒指换为" + GbkToUtf8(IntimateRingName(9))).c_str(), NOTICE_NO);
    // The ring question was answered with no, so the 9 comes from a result message and not from
    // the answer itself.
    ASSERT_TRUE(RunUntil([&] { return m_players.GetLocalPlayer()->bangleKind == 9; }));

    AnswerBox(
        "Bob邀请您与他同住爱的小屋，您是否愿意呢？如果您愿意的话，你们将会直接进入你们的新家哦",
        NOTICE_YES);
    AnswerBox("Bob已经同意与您同住，现在就去你们的新家看看吧。", NOTICE_YES);
    ASSERT_TRUE(RunUntil([&] { return m_posts.Count() == 2; }));
    EXPECT_EQ(m_posts.ownPost.postId, 31);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "您已经成功发送了同住请求，等待对方确认"; }));
    ExpectPassed();
}

TEST_F(HallRelationsScript, PromoterInvitationsApplicationsAndFlagsRoundTrip) {
    Start("hall_promoters.lua");
    CPlayerInfo& me   = *m_players.GetLocalPlayer();
    me.state2         = 1;  // a student without a promoter
    // Boss is a promoter and the local player a student without one, the combination that shows
    // PopBtn_join after the right click below.
    CPlayerInfo& boss = Known("Boss", [](CPlayerInfo& p) { p.state1 = 1; });
    AnswerBox("推广员Lin邀请您成为其学员,是否同意\n(学员可以从推广员处获得学习点数以强化属性)",
              NOTICE_NO);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "回复消息已经向推广员传递"; }))
        << BoxText() << m_server->GetOutput();
    // The confirmation follows a no, so the flag must still be 0, or the application further down
    // would not be offered.
    EXPECT_EQ(me.hasPromoter, 0);

    RightClick("Boss");
    ASSERT_TRUE(m_ui.FindControl("PopBtn_join")->IsShownFlag());
    Click("PopBtn_join");
    ASSERT_TRUE(RunUntil([&] { return me.hasPromoter == 1; })) << m_server->GetOutput();

    AnswerBox("学员Kid想您成为您的学员", NOTICE_YES);
    ASSERT_TRUE(RunUntil([&] { return BoxText() == "被申请玩家需处于同一频道中"; }));
    // Boss loses the promoter mark and gains the student mark. The reference watches the stored
    // record, so the wait ends as soon as the flags message has been handled.
    ASSERT_TRUE(RunUntil([&] { return boss.state1 == 0 && boss.state2 == 1; }));
    ExpectPassed();
}

// --- the shared couple texts ------------------------------------------------------------------

TEST(CoupleRequests, ResultTextsByKindAndCode) {
    // Code 1 means an answer was given, and `answer` then decides between congratulation and
    // refusal. Code 0 has no text, and an unlisted code such as -99 gives the general one.
    // Intimate -13 is silent, and a kind above 1 has no texts at all.
    const struct {
        uint8_t     kind, answer;
        int32_t     code;
        const char* text;
    } cases[] = {
        {0, 1, 1, "恭喜您与玩家Ann正式结为情侣。请到邮件箱领取情侣礼品。"},
        {0, 0, 1, "玩家Ann已经谢绝了您的情侣申请~"},
        {0, 0, 0, ""},
        {0, 0, -14, "对方没有您所指定的情侣戒指，不能申请情侣"},
        {0, 0, -99, "未知错误。"},
        {1, 1, 1, "恭喜您与玩家Ann正式成为密友。请到邮件箱领取密友礼品。"},
        {1, 0, -3, "等级不够 要大于10级"},
        {1, 0, -13, ""},
        {2, 1, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.code));
        // The struct takes answer before kind, in the order of the wire, while the table lists
        // kind first.
        EXPECT_EQ(GbkToUtf8(CoupleApplyResultText({c.answer, c.kind, c.code, "Ann"})), c.text);
    }
}

TEST(CoupleRequests, LongFieldsAreCutOnWholeCharacters) {
    std::string vow;
    for (int i = 0; i < 60; ++i) {
        vow += Gbk("爱");  // 120 bytes
    }
    // The leading x shifts the applicant by one byte, so the two fields reach the 99-byte limit
    // differently: 1 + 49 x 2 is exactly 99, while the vow stops at 49 x 2 = 98 because a 50th
    // character would make 100.
    CMsg msg = FieldsMsg(MSG_COUPLE_APPLY_ASK, {B(0), I(1), S("x" + vow), B(1), S(vow)});
    msg.Clear();
    CoupleApply apply;
    ASSERT_TRUE(ReadCoupleApply(msg, apply));
    EXPECT_EQ(apply.applicant.size(), 99u) << "x and 49 characters";
    EXPECT_EQ(apply.vow.size(), 98u) << "49 characters; the 50th would pass 99 bytes";
    const std::string question = CoupleApplyQuestion(apply);
    // One byte of the question's buffer is kept for the terminator. With both fields at their
    // longest, this is the case closest to the limit.
    EXPECT_LE(question.size(), COUPLE_QUESTION_BYTES - 1);
    // Truncating at the full length changes nothing unless the text ends inside a character, so
    // equality shows that the last character is whole.
    EXPECT_EQ(GbkTruncate(question, question.size()), question) << "no half character";

    // The body ends after the applicant, with ring and vow missing, and the read has to report
    // failure.
    CMsg shortMsg = FieldsMsg(MSG_COUPLE_APPLY_ASK, {B(0), I(1), S("Ann")});
    shortMsg.Clear();
    EXPECT_FALSE(ReadCoupleApply(shortMsg, apply));
}

TEST(CoupleRequests, OnlyCoupleAndIntimateApplicationsAsk) {
    for (const uint8_t kind : {uint8_t{2}, uint8_t{255}}) {
        EXPECT_EQ(CoupleApplyQuestion({kind, 1, "Ann", 1, "vow"}), "") << int{kind};
    }
    EXPECT_NE(CoupleApplyQuestion({COUPLE_KIND_COUPLE, 1, "Ann", 1, "vow"}), "");
}

// The lobby page's chat buttons: the expression button opens the chat's picker and a keyword
// joins the edit; the loudspeaker button opens the loudspeaker dialog, which asks for its data.
TEST_F(HallRelations, TheLobbyPagesExpressionAndLoudspeakerButtonsOpenTheirPanels) {
    Install("StateCommunityHall/LobbyPopMenu.xml");
    // Created with its hooks set before Enter, so the hall finds it and can attach its page to it;
    // the IsAttached check below depends on that order.
    CChatSysMgr chat;
    int         opened = 0;
    ChatHooks   hooks;
    hooks.stateId               = [] { return 16; };
    hooks.openLoudspeakerDialog = [&opened] { ++opened; };
    chat.SetHooks(std::move(hooks));
    Enter();
    ASSERT_TRUE(chat.IsAttached());
    // A button, so a press reaches it (a label takes none).
    EXPECT_NE(m_ui.FindControlAs<Ctl2D::CCtlButton>("expression"), nullptr);
    Click("expression");
    const Ctl2D::CCtlEventSink* const first = m_ui.FindControl("BtExpSel_0");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShownFlag());
    Click("BtExpSel_0");
    std::string keyword;
    // The expected text is taken from the parser for index 0 instead of being written out, so the
    // test follows the keyword table.
    CChatExprParser::GetKeywordText(0, keyword);
    EXPECT_EQ(ChatText(), keyword);

    Click("LoudSpeaker");
    EXPECT_EQ(opened, 1);
    // The list was emptied by Enter, so it also shows that opening the picker and choosing an
    // expression sent nothing.
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_BANNER_OPENED});
    const CMsg& sent = m_net->sent.back();
    // Skips the 4 bytes of the header. The body that remains is a 32-bit 1 with its lowest byte
    // first.
    EXPECT_EQ(std::vector<uint8_t>(sent.GetBuff() + 4, sent.GetBuff() + sent.GetSize()),
              (std::vector<uint8_t>{1, 0, 0, 0}));
    // The chat manager is local to this test and is destroyed before the fixture. The hall
    // attached to it has to go while it still exists.
    m_hall.reset();
}

}  // namespace
