// The clubhouse on its sample layout: the opening requests, the visitor pages and the refresh,
// the way out, the announcement, the furniture styles and the decoration panel, and the
// dialogs its furniture opens.

#include "state/familyroom/StateFamilyRoom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

constexpr int32_t OWN_FAMILY = 101;

class FamilyRoomTest : public CStateScreenFixture {
protected:
    FamilyRoomTest() {
        Install("FamilyRoom/FamilyRoom.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        SetText(local.familyName, "family");
        local.familyId   = OWN_FAMILY;
        local.familyRole = 255;
        local.hasFamily  = 1;
        local.level      = 196;
        local.mMoney     = 300;
        m_players.AddPlayer(local, true, true);
        m_family.m_visitedFamilyId   = OWN_FAMILY;
        m_family.m_visitedFamilyName = "family";
        // Two announcement boards and two clocks in the shop.
        for (size_t section = 0; section < FAMILY_SHOP_SECTIONS; ++section) {
            for (int i = 0; i < 4; ++i) {
                FamilyShopItem item;
                item.name = "item" + std::to_string(section) + std::to_string(i);
                m_family.m_shop[section].push_back(item);
            }
        }
        m_family.m_shop[2].resize(2);
        m_family.m_shop[3].resize(2);
    }
    ~FamilyRoomTest() override { m_room.reset(); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    void         Open() {
                m_room = std::make_unique<CStateFamilyRoom>();
                m_room->Load2DInterface();
                m_room->Initialize();
    }
    void Deliver(CMsg& msg) {
        msg.Clear();
        m_family.OnMessage(msg);
        msg.Clear();
        m_room->OnMessage(msg);
    }
    void Players(int32_t count, uint8_t more = 0) {
        MsgWriter w(MSG_FAMILY_ROOM_PLAYERS);
        w.i32(count).u8(more);
        for (int32_t i = 0; i < count; ++i) {
            w.i32(OWN_FAMILY).u8(0).str("p" + std::to_string(i)).i16(20).u8(1);
        }
        Deliver(w.Get());
    }
    void Styles(const std::vector<std::pair<int32_t, uint8_t>>& styles) {
        MsgWriter w(MSG_FAMILY_ROOM_STYLES);
        w.i32(0).i32(static_cast<int32_t>(styles.size()));
        for (const auto& [id, inUse] : styles) {
            w.i32(id).u8(inUse);
        }
        Deliver(w.Get());
    }
    std::string LabelText(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "?";
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    bool Enabled(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::string Cell(int32_t row, int32_t column) {
        std::string text;
        if (auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>("memberlist")) {
            rows->GetCellText(row, column, &text);
        }
        return text;
    }
    int32_t Rows() {
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>("memberlist");
        return rows != nullptr ? rows->GetItemCount() : -1;
    }
    int32_t SentInt(size_t index) {
        CMsg    msg = m_net->sent[index];
        int32_t v   = 0;
        msg.Clear();
        msg.ReadData(&v, sizeof v);
        return v;
    }
    size_t CountSent(uint16_t id) {
        size_t n = 0;
        for (const uint16_t sent : m_net->SentIds()) {
            n += sent == id ? 1 : 0;
        }
        return n;
    }
    void RunFrames(int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            Frame(20);
            m_room->MainStep();
        }
    }

    CPlayerInfoMgr                    m_players;
    CFamilyMgr                        m_family;
    std::unique_ptr<CStateFamilyRoom> m_room;
};

TEST_F(FamilyRoomTest, EntryAsksForStylesPlayersAnnouncementAndFamily) {
    m_family.m_roomPlayers.push_back(FamilyRoomPlayer{});
    Open();
    ASSERT_EQ(m_net->SentIds(), (std::vector<uint16_t>{
                                    MSG_FAMILY_ROOM_STYLES_REQUEST, MSG_FAMILY_ROOM_PLAYERS_REQUEST,
                                    MSG_FAMILY_ANNOUNCEMENT_REQUEST, MSG_FAMILY_BY_NAME}));
    EXPECT_EQ(SentInt(0), OWN_FAMILY);
    EXPECT_EQ(m_net->sent[0].GetBodySize(), 4u) << "the reused message holds only its own field";
    EXPECT_EQ(m_net->flags[3], 1);
    EXPECT_TRUE(m_family.m_roomPlayers.empty()) << "emptied before it is asked for";
    EXPECT_EQ(LabelText("ShapeLevel"), "1");
    EXPECT_EQ(LabelText("ShapeMMoney"), "300");
    EXPECT_TRUE(Shown("afficheamend"));
    EXPECT_TRUE(Shown("BnFamCheckIn0")) << "the built-in style until the family's arrive";
    EXPECT_FALSE(Shown("BnFamCheckIn1"));
}

// The clubhouse's chat row: a typed line goes out as the clubhouse's own line, and the expression
// button's pick joins the edit.
TEST_F(FamilyRoomTest, TheChatSendsClubhouseLinesAndTheExpressionButtonFillsTheEdit) {
    Install("FamilyRoom/FamilyRoomPopMenu.xml");
    CChatSysMgr chat;
    ChatHooks   hooks;
    hooks.stateId = [] { return 24; };
    chat.SetHooks(std::move(hooks));
    Open();
    m_net->sent.clear();
    Type("ChatEdit", "hi");
    PressEnter("ChatEdit");
    EXPECT_EQ(CountSent(MSG_FAMILY_ROOM_CHAT), 1u);
    EXPECT_EQ(CountSent(MSG_HOUSE_CHAT), 0u);

    Click("expression");
    ASSERT_TRUE(Shown("BtExpSel_0"));
    Click("BtExpSel_0");
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("ChatEdit");
    EXPECT_EQ(GbkToUtf8(edit->GetTextEngine()->GetText()), "/开始");
    m_room.reset();  // before the chat manager goes
}

TEST_F(FamilyRoomTest, VisitorsPageByTen) {
    struct Case {
        int32_t     players;
        std::string total;
        int32_t     firstPageRows;
        int32_t     lastPageRows;
    };
    // A page lists the players from its first row on; the list's own window shows ten.
    for (const Case& c : {Case{0, "1", 0, 0}, Case{10, "1", 10, 10}, Case{11, "2", 11, 1}}) {
        SCOPED_TRACE(c.players);
        Open();
        Players(c.players);
        EXPECT_EQ(LabelText("curpage"), "1");
        EXPECT_EQ(LabelText("totalpage"), c.total);
        EXPECT_EQ(Rows(), c.firstPageRows);
        m_room->OnPageDownClick();
        m_room->OnPageDownClick();
        EXPECT_EQ(Rows(), c.lastPageRows);
        EXPECT_EQ(LabelText("curpage"), c.total) << "never past the last page";
        m_room->OnPageUpClick();
        m_room->OnPageUpClick();
        EXPECT_EQ(m_room->GetFirstVisitorRow(), 0);
        m_family.m_roomPlayers.clear();
    }
}

TEST_F(FamilyRoomTest, VisitorOrderShowsLevelsAndSuperLevelsInOrange) {
    Open();
    MsgWriter w(MSG_FAMILY_ROOM_PLAYERS);
    w.i32(3).u8(0);
    for (const int order : {0xFFFF, 195, 196}) {
        w.i32(OWN_FAMILY).u8(0).str("p" + std::to_string(order)).i16(static_cast<int16_t>(order));
        w.u8(1);
    }
    Deliver(w.Get());
    std::vector<std::string> shown;
    for (int32_t row = 0; row < Rows(); ++row) {
        shown.push_back(Cell(row, 3));
    }
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::string>{"195", "???", "S1"}));
}

TEST_F(FamilyRoomTest, APartOfThePlayersWaitsForTheLastAndTheRefreshIsRefusedOnce) {
    m_clientClock.Advance(10000);
    Open();
    Players(3);
    m_net->sent.clear();
    m_room->OnRefreshClick();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ROOM_PLAYERS_REQUEST});
    EXPECT_FALSE(Enabled("updatelist"));
    Players(1, 1);
    EXPECT_FALSE(Enabled("updatelist")) << "a part with more to come";
    EXPECT_EQ(Rows(), 3) << "the list shown stays until the last part";
    Players(1, 0);
    EXPECT_TRUE(Enabled("updatelist"));
    EXPECT_EQ(Rows(), 2);

    m_net->sent.clear();
    m_room->OnRefreshClick();
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(BoxText(), "您的点击速度太快，请休息一下");
    EXPECT_EQ(m_room->GetRefreshStamp(), 0u);
    m_room->OnRefreshClick();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ROOM_PLAYERS_REQUEST})
        << "a zeroed stamp lets the next press through";
}

TEST_F(FamilyRoomTest, LeavingSendsOnceAndSwitchesWhenTheLastTransitionEnds) {
    Open();
    m_room->OnVisitorListClick();  // while the own figure's entry still runs
    RunFrames(40);
    ASSERT_EQ(m_room->GetPanel(), PANEL_VISITORS);
    EXPECT_TRUE(Shown("HouseListWin"));
    m_net->sent.clear();
    m_room->OnEscape();
    m_room->OnFamilyCenterClick();
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ROOM_LEAVE});
    EXPECT_EQ(SentInt(0), OWN_FAMILY);
    EXPECT_EQ(m_room->GetNextState(), STATE_COMMUNITY_HALL);
    EXPECT_EQ(m_states.m_hallAction, 11);
    EXPECT_NE(m_states.GetRequestedId(), STATE_COMMUNITY_HALL) << "not before tranwin42 ends";
    for (int frame = 0; frame < 200 && m_states.GetRequestedId() != STATE_COMMUNITY_HALL; ++frame) {
        RunFrames(1);
    }
    EXPECT_EQ(m_states.GetRequestedId(), STATE_COMMUNITY_HALL);
}

TEST_F(FamilyRoomTest, ASavedAnnouncementIsFetchedAndShownOnTheBoardInUse) {
    Open();
    Styles({{302, 1}});
    ASSERT_EQ(m_room->GetStyle(FURNITURE_AFFICHE), 2);
    m_net->sent.clear();
    MsgWriter saved(MSG_FAMILY_ANNOUNCEMENT_SAVED);
    saved.i32(0);
    Deliver(saved.Get());
    EXPECT_EQ(BoxText(), "公告已修改");
    EXPECT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ANNOUNCEMENT_REQUEST});

    MsgWriter text(MSG_FAMILY_ANNOUNCEMENT);
    text.i32(0).str("%s%n 100%");
    Deliver(text.Get());
    // The labels run as marquees, which pad their text.
    const auto marquee = [this](const char* name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetMarqueeSource() : "?";
    };
    EXPECT_EQ(marquee("affichedetail2"), "%s%n 100%") << "shown as text, never a format";
    EXPECT_EQ(marquee("affichedetail0"), "");
    EXPECT_EQ(m_family.m_current.announcement, "%s%n 100%");
}

TEST_F(FamilyRoomTest, OwnedStylesDecodeAndSkipWhatTheScreenCannotShow) {
    struct Case {
        int32_t id;
        bool    decoded;
        int32_t type;
        int32_t style;
    };
    for (const Case& c :
         {Case{0, false, 0, 0}, Case{1, true, FURNITURE_CHECKIN, 1},
          Case{200, true, FURNITURE_CHECKIN, 200}, Case{300, true, FURNITURE_BOARD, 100},
          Case{400, true, FURNITURE_AFFICHE, 100}, Case{500, true, FURNITURE_CLOCK, 100},
          Case{501, true, FURNITURE_CASHBOX, 1}}) {
        SCOPED_TRACE(c.id);
        int32_t type  = -1;
        int32_t style = -1;
        EXPECT_EQ(DecodeFamilyFurniture(c.id, type, style), c.decoded);
        if (c.decoded) {
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(style, c.style);
        }
    }

    Open();
    // A third clock in the shop, which has no control on the screen.
    m_family.m_shop[3].resize(3);
    Styles({{302, 1}, {402, 0}, {0, 1}, {200, 1}, {403, 1}});
    EXPECT_EQ(m_room->GetStyle(FURNITURE_AFFICHE), 2);
    EXPECT_TRUE(Shown("affiche2"));
    EXPECT_FALSE(Shown("affiche0"));
    EXPECT_EQ(m_room->GetStyle(FURNITURE_CLOCK), 0) << "owned, not in use";
    ASSERT_EQ(m_room->GetOwned(FURNITURE_CLOCK).size(), 1u) << "style 3 has no control";
    EXPECT_EQ(m_room->GetOwned(FURNITURE_CLOCK)[0].index, 2);
    EXPECT_TRUE(m_room->GetOwned(FURNITURE_CHECKIN).empty());

    MsgWriter shortList(MSG_FAMILY_ROOM_STYLES);
    shortList.i32(0).i32(3).i32(301).u8(1);
    Deliver(shortList.Get());
    EXPECT_EQ(m_room->GetStyle(FURNITURE_AFFICHE), 2) << "a short list changes no style";
}

TEST_F(FamilyRoomTest, TheDecorationPanelPreviewsAndSavesOnlyAChoice) {
    Open();
    Styles({{401, 0}, {402, 0}});
    m_room->OnRoomDisposalClick();
    m_room->OnDecorationTypeClick(FURNITURE_CLOCK);
    auto* const scroll = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("disposalscroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->GetMaximum(), 0);
    EXPECT_TRUE(Enabled("itemcheck1"));
    EXPECT_FALSE(Enabled("itemcheck2")) << "two clocks fill two slots";
    RunFrames(40);

    m_net->sent.clear();
    m_room->OnSaveDisposalClick();
    EXPECT_TRUE(m_net->sent.empty()) << "every piece in its built-in style";

    m_room->OnRoomDisposalClick();
    RunFrames(40);
    m_room->OnDecorationTypeClick(FURNITURE_CLOCK);
    m_room->OnDecorationItemClick(1);
    EXPECT_TRUE(Shown("clockshow2"));
    EXPECT_FALSE(Shown("clockshow0"));
    m_room->OnSaveDisposalClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_ROOM_STYLES_SAVE});
    CMsg    save = m_net->sent[0];
    int32_t ids[5]{};
    save.Clear();
    save.ReadData(ids, sizeof ids);
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 5), (std::vector<int32_t>{300, 500, 402, 200, 0}));
}

TEST_F(FamilyRoomTest, OnlyOfficersOfThisFamilyDecorateAndEditTheAnnouncement) {
    Local().familyRole = 0;
    Open();
    m_room->OnRoomDisposalClick();
    EXPECT_EQ(BoxText(), "对不起，您没有相应权限！");
    EXPECT_EQ(m_room->GetPanel(), PANEL_FIGURE);
    m_room->OnAfficheAmendClick();
    EXPECT_EQ(m_room->GetDialog(FamilyRoomDialog::AfficheAmend), nullptr);

    m_family.m_visitedFamilyId = 7;
    m_room->OnCheckInClick();
    EXPECT_EQ(BoxText(), "对不起，无法查看其它家族点将台！");
    m_room->OnFortuneClick();
    EXPECT_EQ(BoxText(), "对不起，无法查看其它家族金库！");
    EXPECT_EQ(m_room->GetDialog(FamilyRoomDialog::Fortune), nullptr);
}

TEST_F(FamilyRoomTest, ASecondFurnitureClickFreesTheOpenDialogFirst) {
    Open();
    m_room->OnBoardClick();
    CDialogBase* const first = m_room->GetDialog(FamilyRoomDialog::MessageBoard);
    ASSERT_NE(first, nullptr);
    const std::weak_ptr<CDialogBase*> life    = first->GetLife();
    const size_t                      stacked = m_ui.GetDialogCount();
    m_room->OnBoardClick();
    EXPECT_TRUE(life.expired());
    EXPECT_NE(m_room->GetDialog(FamilyRoomDialog::MessageBoard), nullptr);
    EXPECT_EQ(m_ui.GetDialogCount(), stacked);
}

TEST_F(FamilyRoomTest, ClosingTheBankShowsTheMoneyLeftAndTheBadgesButtonLetsGo) {
    Open();
    m_room->OnFortuneClick();
    m_room->OnBadgeExchangeClick();
    ASSERT_NE(m_room->GetDialog(FamilyRoomDialog::Fortune), nullptr);
    Local().mMoney = 120;
    m_room->GetDialog(FamilyRoomDialog::Fortune)->MarkClosed();
    m_room->GetDialog(FamilyRoomDialog::BadgeExchange)->MarkClosed();
    m_room->MainStep();
    EXPECT_EQ(m_room->GetDialog(FamilyRoomDialog::Fortune), nullptr);
    EXPECT_EQ(LabelText("ShapeMMoney"), "120");
    auto* const badges = m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("BadgeExchange");
    ASSERT_NE(badges, nullptr);
    EXPECT_FALSE(badges->IsChecked());
}

TEST_F(FamilyRoomTest, TheClockTextIsShownAsText) {
    Open();
    MsgWriter clock(MSG_FAMILY_ROOM_CLOCK);
    clock.str("%s%s%n");
    Deliver(clock.Get());
    EXPECT_EQ(BoxText(), "%s%s%n");
}

// The panel tells the answer of its own friend request; the request ends here, so another
// screen takes no later answer nobody asked for as the player's.
TEST_F(FamilyRoomTest, AFriendAnswerEndsTheRequestItAnswers) {
    Open();
    m_players.NoteFriendAddAsked();
    CMsg added = MsgWriter(MSG_FRIEND_ADDED).str("Ann").i32(0).Get();
    Deliver(added);
    EXPECT_FALSE(m_players.TakeFriendAddAnswer());
}

}  // namespace
