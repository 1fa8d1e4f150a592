// The family centre on its sample layout: the requests of its entry, the ranking's page window,
// the search and the details, the member pages, the dialogs it holds and the way back.

#include "state/familycenter/StateFamilyCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "dialog/PopupRequests.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

class CStubState : public IState {
public:
    void Initialize() override {}
    void Exit() override {}
    void MainStep() override {}
    void Render3D() override {}
    void RenderOverUI() override {}
};

class FamilyCenterTest : public CStateScreenFixture {
protected:
    FamilyCenterTest() {
        Install("FamilyCenter/FamilyCenter.xml");
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        local.gender = 1;
        m_players.AddPlayer(local, true, true);
    }
    ~FamilyCenterTest() override { m_centre.reset(); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    void         JoinFamily(const char* name, int32_t id, int16_t role, uint8_t formal) {
                SetText(Local().familyName, name);
                Local().familyId   = id;
                Local().familyRole = role;
                Local().hasFamily  = formal;
    }
    void Open() {
        m_centre = std::make_unique<CStateFamilyCenter>();
        m_centre->Load2DInterface();
        m_centre->Initialize();
    }
    // As the router does: the family manager reads it first.
    void Deliver(CMsg& msg) {
        msg.Clear();
        m_family.OnMessage(msg);
        msg.Clear();
        m_centre->OnMessage(msg);
    }
    void Ranking(int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            FamilyInfo family;
            family.id         = 1000 + i;
            family.name       = "F" + std::to_string(i + 1);
            family.popularity = static_cast<uint32_t>(5000 - i);
            m_family.m_popularityRanking.push_back(family);
        }
    }
    std::vector<std::string> PageNumbers() {
        std::vector<std::string> numbers;
        for (int32_t b = 0; b < FAMILY_PAGE_BUTTONS; ++b) {
            auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("RankNum" + std::to_string(b));
            numbers.push_back(label != nullptr ? label->GetText() : "?");
        }
        return numbers;
    }
    uint32_t PageColour(int32_t b) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("RankNum" + std::to_string(b));
        return label != nullptr ? label->GetTextColour() : 0;
    }
    std::string Cell(const std::string& list, int32_t row, int32_t column) {
        std::string text;
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        if (rows != nullptr) {
            rows->GetCellText(row, column, &text);
        }
        return text;
    }
    int32_t Rows(const std::string& list) {
        auto* const rows = m_ui.FindControlAs<Ctl2D::CCtlReportList>(list);
        return rows != nullptr ? rows->GetItemCount() : -1;
    }
    bool Shown(const std::string& name) {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->IsShownFlag();
    }
    std::string LabelText(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? label->GetText() : "?";
    }

    CPlayerInfoMgr                      m_players;
    CFamilyMgr                          m_family;
    std::unique_ptr<CStateFamilyCenter> m_centre;
};

TEST_F(FamilyCenterTest, EntryAsksForWhatItDoesNotHold) {
    struct Case {
        const char*           what;
        bool                  family;
        uint8_t               formal;
        int16_t               role;
        bool                  rankingsHeld;
        std::vector<uint16_t> sent;
        const char*           action;  // the membership button shown
        const char*           leave;   // dismiss or leave
    };
    const std::vector<Case> cases = {
        {"no family",
         false,
         0,
         -1,
         false,
         {MSG_FAMILY_TOP_REQUEST, MSG_FAMILY_POPULARITY_RANKING_REQUEST,
          MSG_FAMILY_HONOUR_RANKING_REQUEST},
         "ApplyJoin",
         "exitfamily"},
        {"a second entry", false, 0, -1, true, {MSG_FAMILY_TOP_REQUEST}, "ApplyJoin", "exitfamily"},
        {"the chief",
         true,
         1,
         255,
         true,
         {MSG_FAMILY_TOP_REQUEST, MSG_FAMILY_BY_NAME, MSG_FAMILY_MEMBERS,
          MSG_FAMILY_APPLICANTS_REQUEST},
         "seemyfamily",
         "dibandfamily"},
        {"an applicant",
         true,
         0,
         0,
         true,
         {MSG_FAMILY_TOP_REQUEST, MSG_FAMILY_BY_NAME, MSG_FAMILY_MEMBERS,
          MSG_FAMILY_APPLICANTS_REQUEST},
         "CancelApplyJoin",
         "exitfamily"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_family.m_popularityRanking.clear();
        m_family.m_honourRanking.clear();
        if (c.rankingsHeld) {
            Ranking(3);
            m_family.m_honourRanking.push_back({});
        }
        JoinFamily(c.family ? "Stars" : "", 77, c.role, c.formal);
        m_family.GetMembers() = {{"old", 1, 1, 0, 0, ""}};
        m_net->sent.clear();
        Open();
        EXPECT_EQ(m_net->SentIds(), c.sent);
        EXPECT_TRUE(Shown(c.action));
        EXPECT_TRUE(Shown(c.leave));
        EXPECT_EQ(m_family.GetMembers().empty(), c.family) << "emptied before it is asked for";
        EXPECT_EQ(m_centre->GetTab(), 1);
    }
}

TEST_F(FamilyCenterTest, FromTheClubhouseTheCentreOpensOnItsTabWithItsBackground) {
    m_states.SetStateFactory(24, [] { return std::make_unique<CStubState>(); });
    m_states.SetStateFactory(STATE_FAMILY_CENTER, [] { return std::make_unique<CStubState>(); });
    m_states.RequestState(24);
    m_states.Update();
    m_states.RequestState(STATE_FAMILY_CENTER);
    m_states.Update();
    ASSERT_EQ(m_states.GetPreviousId(), 24);
    JoinFamily("Stars", 77, 0, 1);
    m_family.m_tabAfterRoom = 2;
    Open();
    EXPECT_EQ(m_centre->GetTab(), 2);
    EXPECT_TRUE(Shown("Family2"));
    EXPECT_FALSE(Shown("Family1"));
    EXPECT_TRUE(Shown("bg02"));
    EXPECT_FALSE(Shown("bg01"));
}

TEST_F(FamilyCenterTest, TheRankingsPageWindowMovesBySevenPages) {
    Ranking(100);  // pages 1 to 13
    Open();
    EXPECT_EQ(Rows("RankList"), 8);
    EXPECT_EQ(Cell("RankList", 0, 0), "1");
    m_centre->OnRankForwardWindow();
    EXPECT_EQ(m_centre->GetFirstRow(), 56);
    EXPECT_EQ(PageNumbers(), (std::vector<std::string>{"8", "9", "10", "11", "12", "13", "14"}));
    EXPECT_EQ(PageColour(0), FAMILY_MARK_COLOUR);
    EXPECT_EQ(PageColour(5), FAMILY_PAGE_COLOUR);
    EXPECT_EQ(PageColour(6), FAMILY_GREY_COLOUR) << "page 14 is past the last";
    EXPECT_EQ(Cell("RankList", 0, 0), "57");
    m_centre->OnRankForwardWindow();
    EXPECT_EQ(m_centre->GetFirstRow(), 56) << "fewer than seven pages follow";

    // From the window's first page, one back moves the window to its start.
    m_centre->OnRankPageUp();
    EXPECT_EQ(m_centre->GetFirstRow(), 48);
    EXPECT_EQ(m_centre->GetPageButton(), 6);
    EXPECT_EQ(PageNumbers(), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));

    // Forward from the window's last button shows the next window, its first button marked.
    m_centre->OnRankPageDown();
    EXPECT_EQ(m_centre->GetFirstRow(), 56);
    EXPECT_EQ(m_centre->GetPageButton(), 0);
    EXPECT_EQ(PageNumbers().front(), "8");
    m_centre->OnRankPageClick(4);  // page 12
    EXPECT_EQ(m_centre->GetFirstRow(), 88);
    m_centre->OnRankPageClick(6);  // page 14 does not exist
    EXPECT_EQ(m_centre->GetFirstRow(), 88);
    m_centre->OnRankBackWindow();  // the window's first page is the eighth: back to 1..7
    EXPECT_EQ(m_centre->GetFirstRow(), 32);
    EXPECT_EQ(m_centre->GetPageButton(), 4);
    EXPECT_EQ(PageNumbers().front(), "1");
    m_centre->OnRankBackWindow();
    EXPECT_EQ(m_centre->GetFirstRow(), 0);
    EXPECT_EQ(m_centre->GetPageButton(), 0);
}

TEST_F(FamilyCenterTest, OnePageBackFromAWindowPastTheSeventhMovesItBySix) {
    Ranking(200);  // pages 1 to 25
    Open();
    m_centre->OnRankForwardWindow();
    m_centre->OnRankForwardWindow();  // page 15, the window 15..21
    ASSERT_EQ(m_centre->GetFirstRow(), 112);
    m_centre->OnRankPageUp();
    EXPECT_EQ(m_centre->GetFirstRow(), 104);
    EXPECT_EQ(m_centre->GetPageButton(), 6);
    EXPECT_EQ(PageNumbers(), (std::vector<std::string>{"8", "9", "10", "11", "12", "13", "14"}));
}

TEST_F(FamilyCenterTest, OnePageOfFamiliesStaysWhereItIs) {
    Ranking(8);
    Open();
    m_centre->OnRankPageDown();
    m_centre->OnRankForwardWindow();
    for (int32_t b = 1; b < FAMILY_PAGE_BUTTONS; ++b) {
        m_centre->OnRankPageClick(b);
    }
    EXPECT_EQ(m_centre->GetFirstRow(), 0);
    EXPECT_EQ(m_centre->GetPageButton(), 0);
}

TEST_F(FamilyCenterTest, TheSearchSendsTwelveBytesAndShowsItsResultsOnceWhole) {
    Open();
    m_net->sent.clear();
    Type("SearchFamily", "a" + Gbk("星光星光星光"));  // 13 bytes: the sixth character is cut
    m_centre->OnSearchClick();
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_SEARCH});
    CMsg        sent = m_net->sent[0];
    std::string text;
    sent.Clear();
    sent >> text;
    EXPECT_EQ(text, "a" + Gbk("星光星光星"));

    MsgWriter first(MSG_FAMILY_SEARCH_RESULT);
    first.i32(1).i32(5).str("One").i32(1).i32(2).str("s").u8(1).u8(1);
    Deliver(first.Get());
    EXPECT_EQ(m_centre->GetSearchMode(), 0);
    EXPECT_EQ(Rows("RankList"), 0);
    MsgWriter second(MSG_FAMILY_SEARCH_RESULT);
    second.i32(1).i32(6).str("Two").i32(3).i32(4).str("t").u8(1).u8(0);
    Deliver(second.Get());
    EXPECT_EQ(m_centre->GetSearchMode(), 1);
    ASSERT_EQ(Rows("RankList"), 2);
    EXPECT_EQ(Cell("RankList", 1, 1), "Two");
    EXPECT_EQ(Cell("RankList", 1, 2), "4") << "the popularity, in search mode too";

    m_net->sent.clear();
    Type("SearchFamily", "");
    m_centre->OnSearchClick();
    EXPECT_TRUE(m_net->sent.empty());
    EXPECT_EQ(m_centre->GetSearchMode(), 0);

    Type("SearchFamily", "none");
    m_centre->OnSearchClick();
    MsgWriter nothing(MSG_FAMILY_SEARCH_RESULT);
    nothing.i32(0).u8(0);
    Deliver(nothing.Get());
    EXPECT_EQ(BoxText(), "未找到匹配的家族");
}

TEST_F(FamilyCenterTest, AChosenFamilyIsAskedForOnceAndItsIntroductionKeptWhenClosed) {
    Ranking(3);
    Open();
    m_net->sent.clear();
    m_centre->OnRankRowChosen(1);
    ASSERT_EQ(m_net->SentIds(), std::vector<uint16_t>{MSG_FAMILY_BY_NAME});
    MsgWriter details(MSG_FAMILY_DETAILS);
    details.i32(0).i32(1001).str("F2").str("Chief").i16(3).i32(10).i32(20).u8(2);
    details.i16(30).i16(9).i32(100).str("intro").u8(4).u8(0).str("slogan");
    Deliver(details.Get());
    m_centre->OnRankRowChosen(1);
    EXPECT_EQ(m_net->sent.size(), 1u) << "the details are held";
    EXPECT_EQ(LabelText("Info1"), "F2");
    EXPECT_EQ(LabelText("Info4"), "9/30");
    EXPECT_EQ(GbkToUtf8(LabelText("Info6")), "未开放");

    MsgWriter missing(MSG_FAMILY_DETAILS);
    missing.i32(-1);
    Deliver(missing.Get());
    EXPECT_EQ(BoxText(), "对不起，查找不到该家族！");
}

TEST_F(FamilyCenterTest, MembersPageByTenSortedByDutyThenLevel) {
    JoinFamily("Stars", 77, 255, 1);
    Open();
    MsgWriter members(MSG_FAMILY_REFRESH);
    members.i32(0).i32(11);
    for (int32_t i = 0; i < 11; ++i) {
        const uint8_t duty  = i == 10 ? 255 : (i < 2 ? 1 : 0);
        const int32_t level = i == 5 ? 196 : (i == 6 ? -1 : 10 + i);
        members.str("M" + std::to_string(i)).i32(level).i32(i).u8(0).u8(duty).str("");
    }
    members.u8(0);
    Deliver(members.Get());
    m_centre->OnMyFamilyTabClick(m_ui.FindControl("memberadmin"));
    EXPECT_EQ(Rows("formalmember"), 10);
    EXPECT_EQ(Cell("formalmember", 0, 2), "M10") << "the chief first";
    EXPECT_EQ(Cell("formalmember", 1, 2), "M1") << "then duty 1 by level";
    EXPECT_EQ(Cell("formalmember", 3, 2), "M5");
    EXPECT_EQ(Cell("formalmember", 3, 3), "S1");
    EXPECT_EQ(LabelText("memberlisttotal"), "2");
    m_centre->OnMemberPageDown();
    EXPECT_EQ(Rows("formalmember"), 1);
    EXPECT_EQ(Cell("formalmember", 0, 3), "???");
    EXPECT_EQ(LabelText("memberlistcur"), "2");
    m_centre->OnMemberPageDown();
    EXPECT_EQ(m_centre->GetMemberFirstRow(), 0);
    m_centre->OnMemberPageUp();
    EXPECT_EQ(m_centre->GetMemberFirstRow(), 10) << "up from the first page goes to the last";
}

// The hub's request bytes as the state manager's pop-up holds them.
class CCentreHubProbe final : public CDialogBase, public IPopupRequests {};

// The activity hub's match button, as the pop-up asks the centre for it.
CCentreHubProbe* AskHubForEventInquiry(CStateMgr& states) {
    auto        hub                        = std::make_unique<CCentreHubProbe>();
    auto* const asked                      = hub.get();
    asked->requests[IPopupRequests::Match] = 1;
    states.SetPopup(0, std::move(hub));
    return asked;
}

TEST_F(FamilyCenterTest, AnOpenedDialogReplacesTheOneInItsSlot) {
    Install("EventInquires/EventInquires.xml");
    Open();
    AskHubForEventInquiry(m_states);
    m_centre->MainStep();
    const CDialogBase* const first = m_centre->GetDialog(FamilyCenterDialog::EventInquiry);
    ASSERT_NE(first, nullptr);
    const size_t stacked = m_ui.GetDialogCount();
    AskHubForEventInquiry(m_states);
    m_centre->MainStep();
    EXPECT_NE(m_centre->GetDialog(FamilyCenterDialog::EventInquiry), nullptr);
    EXPECT_EQ(m_ui.GetDialogCount(), stacked) << "the old one left the stack first";
    m_states.SetPopup(0, nullptr);

    m_centre->GetSocial().OpenFormalPopMenu();
    Click("Formal_Pop1");
    EXPECT_NE(m_centre->GetDialog(FamilyCenterDialog::AwardExchange), nullptr);
}

TEST_F(FamilyCenterTest, TheHubsMatchButtonOpensAFreshEventInquiryAndClosesTheHub) {
    Install("EventInquires/EventInquires.xml");
    Open();
    AskHubForEventInquiry(m_states);
    m_centre->MainStep();
    const CDialogBase* const first = m_centre->GetDialog(FamilyCenterDialog::EventInquiry);
    auto* const asked              = AskHubForEventInquiry(m_states);
    asked->requests[IPopupRequests::Items] = 1;  // not the centre's to serve
    m_centre->MainStep();
    EXPECT_EQ(asked->requests[IPopupRequests::Match], 0);
    EXPECT_TRUE(asked->IsClosed());
    const CDialogBase* const fresh = m_centre->GetDialog(FamilyCenterDialog::EventInquiry);
    EXPECT_NE(fresh, nullptr);
    EXPECT_NE(fresh, first) << "the open one is replaced";
    EXPECT_EQ(asked->requests[IPopupRequests::Items], 1);
    m_states.SetPopup(0, nullptr);
}

// Escape at once, while the opening transitions still run on the same windows: the closing
// ones take their place and end.
TEST_F(FamilyCenterTest, TheWayBackPlaysTheClosingTransitionsThenAsksForTheHall) {
    Open();
    m_centre->OnEscape();
    EXPECT_EQ(m_centre->GetNextState(), STATE_COMMUNITY_HALL);
    EXPECT_EQ(m_states.m_hallAction, 11);
    EXPECT_NE(m_states.GetRequestedId(), STATE_COMMUNITY_HALL) << "not before the transition";
    for (int frame = 0; frame < 200 && m_states.GetRequestedId() != STATE_COMMUNITY_HALL; ++frame) {
        Frame(20);
        m_centre->MainStep();
    }
    EXPECT_EQ(m_states.GetRequestedId(), STATE_COMMUNITY_HALL);
}

// The panel tells the answer of its own friend request; the request ends here, so another
// screen takes no later answer nobody asked for as the player's.
TEST_F(FamilyCenterTest, AFriendAnswerEndsTheRequestItAnswers) {
    Open();
    m_players.NoteFriendAddAsked();
    CMsg added = MsgWriter(MSG_FRIEND_ADDED).str("Ann").i32(0).Get();
    Deliver(added);
    EXPECT_FALSE(m_players.TakeFriendAddAnswer());
}

}  // namespace
