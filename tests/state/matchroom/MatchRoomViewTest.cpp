// What the match rooms put over the figures: the seats' chat bubbles and the lines said into
// them, the chat row bound to the chat manager, the name tags drawn in depth order, and the
// exit that leaves no blur or pop-up behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "2DControl/CtlChatBubble.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/CtlTextList.h"
#include "MatchRoomFixture.h"
#include "MsgWriter.h"
#include "StateMgr.h"
#include "avatar/RoomAvatar.h"
#include "dialog/PlainDialog.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "system/GaussianBlur.h"

namespace {

class MatchRoomView : public MatchRoom {
protected:
    MatchRoomView() {
        ChatHooks hooks;
        hooks.stateId    = [] { return 7; };
        hooks.localNow   = [this] { return m_now; };
        hooks.normalNow  = [this] { return m_server; };
        hooks.localSeat  = [this] { return m_room.m_ownSeat; };
        hooks.seatPlayer = [this](size_t seat) -> const CPlayerInfo* {
            return seat < 16 ? m_room.m_seatPlayers[seat] : nullptr;
        };
        m_chat.SetHooks(std::move(hooks));
    }
    // A line the server relays from a player in the room.
    void Said(const char* sender, const char* text) {
        m_chat.OnMsg(MsgWriter(MSG_CHAT_ROOM_LINE).str(Gbk(sender)).str(Gbk(text)).Get());
    }
    Ctl2D::CCtlChatBubble* BubbleOf(int32_t seat) { return m_state->GetSeatBubble(seat); }
};

TEST_F(MatchRoomView, EachPlaySeatCarriesTheBubbleOfItsGenderAndShowsWhatItsPlayerSays) {
    Sit(2);
    Enter();
    // Seat 0 is a woman's, seats 1 and 2 alternate: each figure has the bubble of its gender.
    const struct {
        int32_t  seat;
        uint32_t colour;
    } seats[] = {{0, CSeatBubbles::FEMALE_COLOUR},
                 {1, CSeatBubbles::MALE_COLOUR},
                 {2, CSeatBubbles::FEMALE_COLOUR}};
    for (const auto& s : seats) {
        SCOPED_TRACE(s.seat);
        Ctl2D::CCtlChatBubble* const bubble = BubbleOf(s.seat);
        ASSERT_NE(bubble, nullptr);
        EXPECT_EQ(bubble->GetMaximum(), CSeatBubbles::MAX_ENTRIES);
        ASSERT_NE(bubble->GetEdit(), nullptr);
        EXPECT_EQ(bubble->GetEdit()->GetTextLimit(), CSeatBubbles::TEXT_LIMIT);
        Said(("p" + std::to_string(s.seat)).c_str(), "你好");
        ASSERT_EQ(bubble->GetBubbleCount(), 1);
        EXPECT_EQ(GbkToUtf8(bubble->GetBubble(0)->GetLabel()->GetText()), "你好");
        EXPECT_EQ(bubble->GetBubble(0)->GetLabel()->GetTextColour(), s.colour);
    }
    EXPECT_EQ(RoomChat().back(), "p2:你好") << "and the line goes into the room's list";

    // Five lines keep the last four; a watcher's line shows in the list only.
    for (const char* line : {"一", "二", "三", "四", "五"}) {
        Said("p0", line);
    }
    EXPECT_EQ(BubbleOf(0)->GetBubbleCount(), CSeatBubbles::MAX_ENTRIES);

    // A player who comes later gets a bubble too; one who leaves takes nothing with it.
    Sit(3);
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 3));
    Said("p3", "来了");
    ASSERT_NE(BubbleOf(3), nullptr);
    EXPECT_EQ(BubbleOf(3)->GetBubbleCount(), 1);
    Ctl2D::CCtlChatBubble* const left = BubbleOf(3);
    m_room.m_seatPlayers[3]           = nullptr;
    m_room.m_seatStates[3]            = SEAT_OPEN;
    Deliver(MsgWriter(MSG_ROOM_PLAYER_LEFT).u8(3).Get());
    EXPECT_EQ(left->GetBubbleCount(), 0) << "its bubble is emptied";
    Said("p3", "still here?");  // reaches no figure
    EXPECT_EQ(left->GetBubbleCount(), 0);
}

// A figure that comes almost to the room camera goes from view, and its bubble with it (the
// rule for the figure itself is MatchRoomTables.AFigureAlmostAtTheCameraIsHidden).
TEST_F(MatchRoomView, AFigureAtTheCameraHidesWithItsBubble) {
    Enter();
    Step();
    Said("p0", "你好");
    CRoomAvatar* const figure = m_state->GetSeatAvatar(0);
    ASSERT_NE(figure, nullptr);  // no model here: the bubble tells
    const struct {
        float ahead;  // of the eye, which stands at z -240
        bool  shown;
    } cases[] = {{34.9f, false}, {35.0f, true}, {34.0f, false}, {200.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ahead);
        figure->position.z = -240.0f + c.ahead;
        Step();
        EXPECT_EQ(BubbleOf(0)->IsShown(), c.shown);
    }
}

TEST_F(MatchRoomView, TheChatRowIsBoundAndEnterSendsTheLine) {
    Enter();
    Type("ChatEdit", Gbk("大家好"));
    m_net->sent.clear();
    PressEnter("ChatEdit");
    const std::vector<uint16_t> ids = m_net->SentIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), MSG_CHAT_ROOM), ids.end())
        << "the line goes to the room";

    // The tabs show one list each.
    Click("friendchatmode");
    EXPECT_TRUE(Shown("FriendChatList"));
    EXPECT_FALSE(Shown("ChatList"));
    Click("chatmode");
    EXPECT_TRUE(Shown("ChatList"));
    EXPECT_FALSE(Shown("FriendChatList"));
}

TEST_F(MatchRoomView, AClickOnAChatLineWhispersToItsSender) {
    Enter();
    Said("p0", "你好");
    Said("p1", "我的话");  // the local player's own line
    Sit(3);
    Deliver(Byte2(MSG_ROOM_PLAYER_ENTERED, 0, 3));  // a notice line with no sender
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("ChatList");
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    const auto editText = [&] { return GbkToUtf8(edit->GetTextEngine()->GetText()); };

    for (const int32_t row : {1, 2, 7}) {  // own line, notice, past the rows: no whisper
        SCOPED_TRACE(row);
        list->m_onRowClick.Invoke(list, row);
        EXPECT_EQ(editText(), "");
    }
    list->m_onRowClick.Invoke(list, 0);
    EXPECT_EQ(editText(), "[p0] ");

    // The family's list whispers nobody; its lines stand in the channel list as well.
    edit->GetTextEngine()->SetText("");
    m_chat.OnMsg(MsgWriter(MSG_FAMILY_CHAT_LINE).str("").str(Gbk("p0")).str(Gbk("家里话")).Get());
    auto* const family = m_ui.FindControlAs<Ctl2D::CCtlTextList>("FamilyChatList");
    ASSERT_NE(family, nullptr);
    ASSERT_EQ(family->GetItemCount(), 1);
    family->m_onRowClick.Invoke(family, 0);
    EXPECT_EQ(editText(), "");
}

TEST_F(MatchRoomView, NameTagsAreDrawnFartherFirst) {
    Sit(2);
    Enter();
    m_state->GetSeatAvatar(0)->avatarDepth = 0.3f;
    m_state->GetSeatAvatar(1)->avatarDepth = 0.9f;
    m_state->GetSeatAvatar(2)->avatarDepth = 0.6f;
    Step();
    // A parent draws its children from the head of its list: the farthest figure's tag first.
    const Ctl2D::CCtlWindow* const parent = m_state->GetTagWindow(1)->GetParent();
    ASSERT_NE(parent, nullptr);
    std::vector<const Ctl2D::CCtlWindow*> drawn;
    for (const Ctl2D::CCtlWindow* w = parent->GetFirstChild(); w != nullptr;
         w                          = w->GetNextSibling()) {
        for (const int32_t seat : {0, 1, 2}) {
            if (w == m_state->GetTagWindow(seat)) {
                drawn.push_back(w);
            }
        }
    }
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], m_state->GetTagWindow(1));
    EXPECT_EQ(drawn[1], m_state->GetTagWindow(2));
    EXPECT_EQ(drawn[2], m_state->GetTagWindow(0));
}

TEST_F(MatchRoomView, LeavingSwitchesTheBlurOffAndClosesTheLastPopUp) {
    CGaussianBlur blur(0, 1, 0);
    blur.m_enabled = true;
    m_states.SetPopup(CStateMgr::POPUP_SLOTS - 1, std::make_unique<CPlainDialog>());
    Enter();
    m_state->Exit();
    EXPECT_FALSE(blur.m_enabled);
    EXPECT_EQ(m_states.GetPopup(CStateMgr::POPUP_SLOTS - 1), nullptr);
    EXPECT_FALSE(m_state->GetPortraits().IsCreated()) << "the portraits' targets go too";
}

}  // namespace
