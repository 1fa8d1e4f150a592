// The waiting room's chat buttons. The expression button opens the chat's expression picker: a
// keyword picked with an empty edit goes out as a room line, with text it joins the edit; the
// monkey and ZazarEradu sets the player owns have their own tabs and go out as their emotes. The
// banner button opens the loudspeaker dialog, the button beside the edit sends by loudspeaker,
// and the chosen list tab is the chat mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlLabel.h"
#include "RoomStateFixture.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

class StateRoomChatExpressions : public CRoomStateFixture {
protected:
    StateRoomChatExpressions() : CRoomStateFixture({"Room/MrvRoom.xml", "Room/RoomPopMenu.xml"}) {
        ChatHooks hooks;
        hooks.stateId  = [] { return 6; };
        hooks.localNow = [this] { return m_now; };
        hooks.openLoudspeakerDialog = [this] { ++m_dialogsOpened; };
        m_chat.SetHooks(std::move(hooks));
        CPlayerInfo& local = *m_players.GetLocalPlayer();
        for (int32_t& code : local.itemCodesB) {
            code = ITEM_CODE_EMPTY;
        }
        Sit(0);
        Sit(1);
    }
    ~StateRoomChatExpressions() override { m_state.reset(); }

    // The bodies the room sent with `id`.
    std::vector<std::vector<uint8_t>> SentBodies(uint16_t id) const {
        std::vector<std::vector<uint8_t>> bodies;
        for (const CMsg& msg : m_net->sent) {
            if (msg.GetID() == id) {
                const uint8_t* const body = msg.GetBuff() + 4;
                bodies.emplace_back(body, body + (msg.GetSize() - 4));
            }
        }
        return bodies;
    }
    std::string Label(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    std::string EditText() {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
        return edit != nullptr ? GbkToUtf8(edit->GetTextEngine()->GetText()) : "<none>";
    }

    CChatSysMgr m_chat;
    int         m_dialogsOpened = 0;
};

std::vector<uint8_t> LineBody(const char* utf8) {
    const std::string gbk = Gbk(utf8);
    std::vector<uint8_t> body(gbk.begin(), gbk.end());
    body.push_back(0);
    return body;
}

TEST_F(StateRoomChatExpressions, AKeywordGoesOutAloneOrJoinsTheTypedText) {
    Enter();
    ASSERT_FALSE(Shown("expression"));
    Click("expression1");
    ASSERT_TRUE(Shown("expression"));
    EXPECT_TRUE(Shown("BtExpSel_23"));
    EXPECT_FALSE(Shown("MonkeyExp")) << "no monkey set owned";
    EXPECT_FALSE(Shown("ZazarEraduExp"));
    EXPECT_EQ(Label("BtExpSel_0"), "开始");
    EXPECT_EQ(Label("CurrentPage") + "/" + Label("TotalPage"), "1/2");

    Click("BtExpSel_0");
    ASSERT_EQ(SentBodies(MSG_CHAT_ROOM), std::vector<std::vector<uint8_t>>{LineBody("/开始")});

    // With text in the edit the keyword of page 2, button 5 (29) joins it; nothing goes out.
    m_net->sent.clear();
    Type("ChatEdit", "hi");
    Click("expression1");
    Click("nextexp");
    EXPECT_TRUE(Shown("expression")) << "a page turn keeps the picker open";
    EXPECT_EQ(Label("CurrentPage"), "2");
    EXPECT_EQ(Label("BtExpSel_5"), "羡慕");
    Click("BtExpSel_5");
    EXPECT_EQ(EditText(), "hi/羡慕");
    EXPECT_TRUE(SentBodies(MSG_CHAT_ROOM).empty());
}

TEST_F(StateRoomChatExpressions, OwnedSetsHaveTheirTabsAndSendTheirEmotes) {
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    local.itemCodesB[2] = 30001;  // monkey set 2
    local.useSpare[0]   = 1;      // the ZazarEradu set
    Enter();
    Click("expression1");
    ASSERT_TRUE(Shown("MonkeyExp"));
    ASSERT_TRUE(Shown("ZazarEraduExp"));

    Click("MonkeyExp");
    EXPECT_TRUE(Shown("expression")) << "a tab keeps the picker open";
    EXPECT_FALSE(Shown("BtExpSel_0"));
    EXPECT_TRUE(Shown("BtMonkeyExpSel_5"));
    EXPECT_TRUE(Shown("MonkeyExpBg2"));
    EXPECT_EQ(Label("TotalPage"), "1");
    Click("BtMonkeyExpSel_3");  // index 50 + 2 * 10 + 3
    EXPECT_EQ(SentBodies(MSG_MONKEY_EXPRESSION), (std::vector<std::vector<uint8_t>>{{3, 3}}));

    Click("expression1");
    Click("ZazarEraduExp");
    EXPECT_TRUE(Shown("BtZazarEraduExpSel_0"));
    Click("BtZazarEraduExpSel_4");
    EXPECT_EQ(SentBodies(MSG_ZAZAR_ERADU_EXPRESSION), (std::vector<std::vector<uint8_t>>{{4}}));
    EXPECT_TRUE(SentBodies(MSG_CHAT_ROOM).empty());
}

TEST_F(StateRoomChatExpressions, TheLoudspeakerButtonOpensTheLoudspeakerDialogAndAsksForItsData) {
    Enter();
    Type("ChatEdit", "hi");
    m_net->sent.clear();
    Click("LoudSpeaker");
    EXPECT_EQ(m_dialogsOpened, 1);
    // Kind 1: the loudspeaker's data; the typed text stays for the dialog.
    EXPECT_EQ(SentBodies(MSG_BANNER_OPENED), (std::vector<std::vector<uint8_t>>{{1, 0, 0, 0}}));
    EXPECT_TRUE(SentBodies(MSG_SMALL_LOUDSPEAKER).empty());
    EXPECT_EQ(EditText(), "hi");
}

// "喇叭" beside the edit sends the typed line by the loudspeaker worn, its tip counting what is
// left; with none worn it says where to get one and the line stays.
TEST_F(StateRoomChatExpressions, TheButtonBesideTheEditSendsByTheWornLoudspeaker) {
    Install("Tips/sample.xml");  // the button's tip window
    const struct {
        int32_t     worn;
        uint16_t    id;   // 0: none sent
        const char* tip;
    } cases[] = {{100000, MSG_SMALL_LOUDSPEAKER, "剩余小喇叭个数: 2"},
                 {100140, MSG_BIG_LOUDSPEAKER, "剩余大喇叭个数: 1"},
                 {ITEM_CODE_EMPTY, 0, "没有喇叭"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.worn);
        CPlayerInfo& local      = *m_players.GetLocalPlayer();
        local.useSlots[3].code  = c.worn;
        local.smallSpeakerCount = 2;
        local.bigSpeakerCount   = 1;
        Enter();
        const Ctl2D::CCtlEventSink* const send = m_ui.FindControl("ChatSendButton");
        ASSERT_NE(send, nullptr);
        ASSERT_NE(send->GetTipWindow(), nullptr);
        EXPECT_EQ(GbkToUtf8(send->GetTipWindow()->GetText()), c.tip);
        Type("ChatEdit", "hi");
        m_net->sent.clear();
        m_now += 60000;  // past the loudspeaker's flood check
        Click("ChatSendButton");
        EXPECT_TRUE(SentBodies(MSG_CHAT_ROOM).empty()) << "Enter says a line to the room";
        if (c.id != 0) {
            ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{c.id});
            EXPECT_EQ(BoxText(), "");
            EXPECT_EQ(EditText(), "");
        } else {
            EXPECT_TRUE(m_net->sent.empty());
            EXPECT_EQ(BoxText(), "您没有装备喇叭道具\r\n\r\n\r\n请到商城道具店购买，并在道具包中装备喇叭");
            EXPECT_EQ(EditText(), "hi");
            m_ui.CloseMessageBox();
        }
        m_state->Exit();
        m_state.reset();
    }
}

// A tab opens the chat-mode menu: its items choose the mode and the shown list, and the last
// item answers the last whisper.
TEST_F(StateRoomChatExpressions, TheChatModeMenuChoosesTheModeAndAnswersTheLastWhisper) {
    Enter();
    const auto menuShown = [this] { return Shown("chatmodemenu"); };
    EXPECT_FALSE(menuShown());
    Click("chatmode");
    ASSERT_TRUE(menuShown());
    EXPECT_FALSE(Shown("expression"));  // the picker of the same layout stays closed
    Click("chatmode_friend");
    EXPECT_TRUE(Shown("FriendChatList"));
    EXPECT_FALSE(Shown("AllChatList"));
    m_net->sent.clear();
    m_now += 5000;
    Type("ChatEdit", "to friends");
    PressEnter("ChatEdit");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_WHISPER});

    CMsg whisper(MSG_WHISPER_LINE);
    whisper << Gbk("小丽") << Gbk("你好");
    whisper.Clear();
    m_chat.OnMsg(whisper);  // as the router hands a chat line on
    Click("chatmode");
    Click("chatmode_talkback");
    EXPECT_EQ(EditText(), "[小丽] ");
    Click("chatmode");
    Click("chatmode_cur");
    EXPECT_TRUE(Shown("AllChatList"));
    EXPECT_FALSE(Shown("FriendChatList"));
}

// Under the friends' tab a line goes to the player and each friend (flag 1); under the family's
// tab to the family; under the room's tab to the room.
TEST_F(StateRoomChatExpressions, TheChosenListTabIsTheChatMode) {
    CPlayerInfo& local = *m_players.GetLocalPlayer();
    SetText(local.familyName, "fam");
    local.hasFamily = 1;
    Enter();
    const struct {
        const char* tab;
        uint16_t    id;
    } cases[] = {{"friendchatmode", MSG_WHISPER}, {"Familychatmode", MSG_FAMILY_CHAT},
                 {"chatmode", MSG_CHAT_ROOM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tab);
        Click(c.tab);
        m_net->sent.clear();
        m_now += 5000;  // past the flood check
        Type("ChatEdit", c.tab);
        PressEnter("ChatEdit");
        EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{c.id});
    }
}

}  // namespace
