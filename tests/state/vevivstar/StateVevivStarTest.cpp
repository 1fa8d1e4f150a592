// The star agency on the real UI manager with the sample installation's tables: entering the own
// and a friend's agency, the ways out and what survives them, the countdowns' follow-up
// requests, the replies (whole or not at all, then the open dialog), the star rows and harvests,
// the friend pages and visits, the street stars and a click on a customer.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "AvatarTestSupport.h"
#include "MsgWriter.h"
#include "StateScreenFixture.h"
#include "TestPaths.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/agency/ApproveDlg.h"
#include "dialog/agency/CustomerDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"
#include "system/ArcFile.h"
#include "system/HierarchyResource.h"
#include "system/MotionPlayer.h"
#include "system/MotionResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// A dialog that stays open and keeps what it was handed: the id and the first value, read from
// where the message stood when it came.
class CAgencyProbeDlg : public CDialogBase {
public:
    void OnMsg(CMsg* msg) override {
        uint32_t first = 0;
        MsgReadDword(*msg, first);
        seen.push_back({msg->GetID(), static_cast<int32_t>(first)});
    }
    std::vector<std::pair<uint16_t, int32_t>> seen;
};

struct OwnStar {
    int32_t     id;
    const char* name;
    int32_t     gender;
    int32_t     state;
};

class Agency : public CStateScreenFixture {
protected:
    Agency() {
        Install("StateVevivStar/StateVevivStar.xml");
        const std::filesystem::path game = TestGameDir();
        std::filesystem::create_symlink(game / "Datas.sai", m_dir.Path() / "Datas.sai");
        std::filesystem::create_directory_symlink(game / "Data", m_dir.Path() / "Data");
        CArcFile::StartArc("Datas");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "p1");
        local.gender = 1;
        local.mMoney = 50;
        m_players.AddPlayer(local, true, true);
    }
    ~Agency() override {
        m_state.reset();
        CArcFile::EndArc();
        ResetCurrentPack();
    }

    void Enter() {
        m_state.reset();
        m_net->sent.clear();
        m_net->flags.clear();
        m_state = std::make_unique<CStateVevivStar>();
        m_state->SetModelMaker([](const CPlayerInfo&) {
            CHierarchyResource* const skeleton = MakeSkeleton(DancerBones());
            CAvatarModel* const       model    = CreateAvatarModel(skeleton);
            skeleton->Release();
            return model;
        });
        m_state->Initialize();
    }
    void Step(uint32_t ms = 20) {
        m_now += ms;
        Frame(ms);
        m_ui.RenderFade();
        m_timers.Tick();
        m_state->MainStep();
    }
    void Deliver(MsgWriter&& body) {
        CMsg& msg = body.Get();
        msg.Clear();
        m_state->OnMessage(msg);
    }
    std::vector<uint16_t> SentIds() const {
        std::vector<uint16_t> ids;
        for (const CMsg& msg : m_net->sent) {
            ids.push_back(msg.GetID());
        }
        return ids;
    }
    size_t CountSent(uint16_t id) const {
        size_t n = 0;
        for (const CMsg& msg : m_net->sent) {
            n += msg.GetID() == id ? 1 : 0;
        }
        return n;
    }
    CMsg* LastSent(uint16_t id) {
        for (auto it = m_net->sent.rbegin(); it != m_net->sent.rend(); ++it) {
            if (it->GetID() == id) {
                it->Clear();
                return &*it;
            }
        }
        return nullptr;
    }
    static int32_t I32(CMsg& msg) {
        uint32_t v = 0;
        MsgReadDword(msg, v);
        return static_cast<int32_t>(v);
    }
    static std::string Str(CMsg& msg) {
        std::string s;
        msg >> s;
        return s;
    }
    std::string Text(const std::string& name) {
        auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>(name);
        return label != nullptr ? GbkToUtf8(label->GetText()) : "<none>";
    }
    bool Shown(const std::string& name) {
        auto* const control = m_ui.FindControlAs<Ctl2D::CCtlWindow>(name);
        return control != nullptr && control->IsShown();
    }

    // The own stars as the star list brings them.
    void OwnStars(const std::vector<OwnStar>& stars) {
        MsgWriter list(MSG_STAR_LIST);
        list.i32(0).i32(static_cast<int32_t>(stars.size()));
        for (const OwnStar& s : stars) {
            list.i32(s.id).str(Gbk(s.name));
            for (int i = 0; i < 6; ++i) {
                list.i32(0);  // the talents and growths, 0.0f
            }
            list.i32(s.gender).i32(1).i32(0).i32(s.state);
        }
        CMsg& msg = list.Get();
        msg.Clear();
        ASSERT_TRUE(m_star.OnStarListAck(msg, "p1"));
    }
    // The own company of a level, entered the way the server answers it.
    void EnterOwn(int32_t level, int32_t satisfaction = 5) {
        Enter();
        Deliver(std::move(MsgWriter(MSG_AGENCY_COMPANY)
                              .i32(0)
                              .i32(900)
                              .i32(level)
                              .i32(10)
                              .i32(satisfaction)
                              .i32(80)));
    }
    // A friend's company in the store, as a visit leaves it.
    void FriendInStore(const std::string& owner, int32_t level, int32_t kinds) {
        auto company           = std::make_unique<CStarCompanyInfo>();
        company->owner         = owner;
        company->level         = level;
        company->customerKinds = kinds;
        m_company.SetCurrentCompany(std::move(company));
    }
    void KnownPlayer(const std::string& name) {
        CPlayerInfo record;
        SetText(record.nickname, name);
        m_players.AddPlayer(record, false, true);
    }
    // The friend list of `n` known friends, f0 .. f(n-1).
    void Friends(int32_t n) {
        MsgWriter list(MSG_FRIEND_LIST);
        list.i32(0).i32(n);
        for (int32_t i = 0; i < n; ++i) {
            const std::string name = "f" + std::to_string(i);
            KnownPlayer(name);
            list.str(name).u8(0).u8(0).i32(0);
        }
        Deliver(std::move(list));
    }
    // The companies of the friends the last 63066 asked for.
    void FriendCompanies(int32_t level = 3) {
        CMsg* const asked = LastSent(MSG_AGENCY_FRIEND_COMPANIES_REQUEST);
        ASSERT_NE(asked, nullptr);
        const int32_t n = I32(*asked);
        MsgWriter     reply(MSG_AGENCY_FRIEND_COMPANIES);
        reply.i32(0).i32(n);
        for (int32_t i = 0; i < n; ++i) {
            reply.str(Str(*asked)).i32(level).i32(2).i32(0).i32(0).u8(0).u8(0);
            reply.i32(101).i32(102).i32(103).i32(105).i32(100).i32(0);
        }
        Deliver(std::move(reply));
    }

    CPlayerInfoMgr                   m_players;
    uint32_t                         m_now = 1000;
    CCountdownMgr                    m_timers{[this] { return m_now; }};
    CVevivStarData                   m_star;
    CVevivStarCompany                m_company;
    std::unique_ptr<CStateVevivStar> m_state;
};

TEST_F(Agency, EnteringWithAnEmptyStoreAsksForTheCompanyAndShowsNothingBeforeIt) {
    Enter();
    ASSERT_EQ(SentIds(),
              (std::vector<uint16_t>{MSG_AGENCY_COMPANY_REQUEST, MSG_AGENCY_SHOP_STATUS_REQUEST}));
    EXPECT_EQ(m_net->flags[1], 1) << "the entry's status request goes at once";
    Step();
    EXPECT_EQ(Text("CompanySell"), "");
    EXPECT_EQ(m_state->GetScene(), nullptr);
    EXPECT_FALSE(Shown("Back_btn"));
    EXPECT_FALSE(Shown("Produce_0"));
    EXPECT_EQ(Text("Lock_Label_9"), "经济公司40级即可开启");

    Deliver(
        std::move(MsgWriter(MSG_AGENCY_COMPANY).i32(0).i32(900).i32(12).i32(10).i32(5).i32(80)));
    ASSERT_NE(m_company.CurrentCompany(), nullptr);
    EXPECT_EQ(m_company.CurrentCompany()->owner, "p1");
    EXPECT_EQ(m_state->GetSceneId(), 56) << "level 12 stands in the second shop front";
    EXPECT_EQ(Text("CompanySell"), "900");
    EXPECT_EQ(Text("CompanyEvaluate"), "80%");
    EXPECT_EQ(CountSent(MSG_AGENCY_FACILITY_REQUEST), 1u);
    EXPECT_EQ(CountSent(MSG_AGENCY_CUSTOMER_KINDS_REQUEST), 1u);
}

TEST_F(Agency, EnteringAFriendsCompanyAsksForItsStarsWithEmptyCustomerKinds) {
    FriendInStore("friend", 3, 3);
    Enter();
    EXPECT_EQ(CountSent(MSG_AGENCY_COMPANY_REQUEST), 0u);
    CMsg* const asked = LastSent(MSG_AGENCY_COMPANY_STARS_REQUEST);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(Str(*asked), "friend");
    EXPECT_EQ(m_state->GetCustomerKinds().size(), 3u);
    EXPECT_EQ(m_state->GetSceneId(), 55);
}

TEST_F(Agency, WaysOutKeepTheStoreOnlyForAVisitAndLeaveNoCountdownGroup) {
    // Close in a friend's agency: the store goes, 63091 is sent, the hall hears code 15.
    FriendInStore("friend", 3, 0);
    m_star.SetFriendPage(2);
    Enter();
    Click("Close_btn");
    EXPECT_EQ(m_state->GetNextState(), 16);
    EXPECT_EQ(m_states.m_hallAction, 15);
    EXPECT_EQ(m_star.GetFriendPage(), 0);
    m_state->Exit();
    EXPECT_EQ(m_company.CurrentCompany(), nullptr);
    EXPECT_EQ(CountSent(MSG_AGENCY_LEAVE), 1u);
    for (int32_t group = 0; group < CStateVevivStar::TIMER_GROUPS; ++group) {
        EXPECT_FALSE(m_timers.HasGroup(group)) << group;
    }

    // Back from a friend's agency says so too, and re-enters the agency.
    FriendInStore("friend", 3, 0);
    Enter();
    Click("Back_btn");
    EXPECT_EQ(m_state->GetNextState(), 27);
    m_state->Exit();
    EXPECT_EQ(CountSent(MSG_AGENCY_LEAVE), 1u);

    // A visit from the own agency keeps the store with the friend's company and says nothing.
    EnterOwn(5);
    Friends(2);
    FriendCompanies();
    auto* const check = Check("FriendCheck_1");
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(check->GetValue(), "f1");
    Click("FriendCheck_1");
    EXPECT_TRUE(m_state->IsVisiting());
    EXPECT_EQ(m_state->GetNextState(), 27);
    m_net->sent.clear();
    m_state->Exit();
    EXPECT_EQ(CountSent(MSG_AGENCY_LEAVE), 0u);
    ASSERT_NE(m_company.CurrentCompany(), nullptr);
    EXPECT_EQ(m_company.CurrentCompany()->owner, "f1");
    Enter();
    CMsg* const asked = LastSent(MSG_AGENCY_COMPANY_STARS_REQUEST);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(Str(*asked), "f1");
}

TEST_F(Agency, ExpiredCountdownsAskForTheirFollowUpAndTheScoutGroupOnlyShows) {
    EnterOwn(5);
    m_net->sent.clear();
    m_timers.SyncAndSetDefaultTimer(0, 1);
    m_timers.SyncAndSetDefaultTimer(2, 1);
    m_timers.SyncAndSetDefaultTimer(3, 1);
    m_timers.SyncAndSetDefaultTimer(6, 1);
    m_timers.SyncAndSetDefaultTimer(7, 1);
    m_timers.SyncGroup(4);
    m_timers.SetTimer(4, Gbk("小星"), 1);
    m_timers.SyncGroup(5);
    m_timers.SetTimer(5, CCountdownOwnerKey{"p1", 42}, 1);
    Step(1500);
    EXPECT_EQ(CountSent(MSG_AGENCY_FACILITY_CHECK), 2u);
    CMsg* const facility = LastSent(MSG_AGENCY_FACILITY_CHECK);
    EXPECT_EQ(I32(*facility), 2);
    CMsg* const study = LastSent(MSG_AGENCY_STUDY_CHECK);
    ASSERT_NE(study, nullptr);
    EXPECT_EQ(Str(*study), Gbk("小星"));
    CMsg* const production = LastSent(MSG_AGENCY_PRODUCTION_CHECK);
    ASSERT_NE(production, nullptr);
    EXPECT_EQ(Str(*production), "p1");
    EXPECT_EQ(I32(*production), 42);
    EXPECT_EQ(CountSent(MSG_AGENCY_RESEARCH_CHECK), 1u);
    EXPECT_EQ(CountSent(MSG_AGENCY_SHOP_STATUS_REQUEST), 1u);
    EXPECT_EQ(m_net->sent.size(), 6u) << "group 3 sends nothing";
}

TEST_F(Agency, RepliesReachTheStateThenTheOpenDialogRewound) {
    EnterOwn(5);
    auto        probe = std::make_unique<CAgencyProbeDlg>();
    auto* const seen  = probe.get();
    m_state->OpenDialog(std::move(probe));
    const int32_t before = m_company.CurrentCompany()->academyLevel;
    Deliver(std::move(MsgWriter(MSG_AGENCY_FACILITY_CHECK_RESULT).i32(0).i32(1).i32(0)));
    EXPECT_EQ(m_company.CurrentCompany()->academyLevel, before + 1);
    ASSERT_EQ(seen->seen.size(), 2u);
    EXPECT_EQ(seen->seen[0], (std::pair<uint16_t, int32_t>{agency::NOTICE_FACILITY, 1}));
    EXPECT_EQ(seen->seen[1], (std::pair<uint16_t, int32_t>{MSG_AGENCY_FACILITY_CHECK_RESULT, 0}))
        << "the reply reaches the dialog from its start";

    // An upgrade result with a dialog open is the dialog's alone.
    m_net->sent.clear();
    Deliver(std::move(MsgWriter(MSG_AGENCY_UPGRADE_RESULT).i32(0).i32(300)));
    EXPECT_EQ(CountSent(MSG_AGENCY_STOCK_REQUEST), 0u);
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(seen->seen.back().first, MSG_AGENCY_UPGRADE_RESULT);
    m_state->OpenDialog(nullptr);
    Deliver(std::move(MsgWriter(MSG_AGENCY_UPGRADE_RESULT).i32(0).i32(300)));
    EXPECT_EQ(BoxText(), "升级成功！");
    EXPECT_EQ(CountSent(MSG_AGENCY_STOCK_REQUEST), 1u);
}

TEST_F(Agency, ResearchAndFacilityRepliesFollowTheClientsTable) {
    EnterOwn(5);
    const size_t groups = 10;  // the sample TechnologyEffect.txt
    // 63061 with a failure still reloads the table and asks for the research list.
    m_net->sent.clear();
    Deliver(std::move(MsgWriter(MSG_AGENCY_FACILITY_LEVELS).i32(1)));
    EXPECT_EQ(CountSent(MSG_AGENCY_RESEARCH_REQUEST), 1u);
    ASSERT_EQ(m_state->GetTechGroups().size(), groups);

    // 63030: one count a group of the client's table, then the research and its seconds.
    MsgWriter list(MSG_AGENCY_RESEARCH_LIST);
    list.i32(0).i32(3);
    for (size_t g = 0; g < groups; ++g) {
        list.i32(g == 1 ? 1 : 0);
    }
    list.i32(2).i32(90);
    Deliver(std::move(list));
    EXPECT_EQ(m_company.CurrentCompany()->research, 2);
    EXPECT_EQ(m_company.CurrentCompany()->researchLevel, 3);
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(6), 90u);
    for (const uint16_t id :
         {MSG_AGENCY_ACADEMY_REQUEST, MSG_AGENCY_PRODUCTION_REQUEST, MSG_AGENCY_STOCK_REQUEST}) {
        EXPECT_EQ(CountSent(id), 1u) << id;
    }
    // The same list one group short is short: nothing changes.
    MsgWriter shortList(MSG_AGENCY_RESEARCH_LIST);
    shortList.i32(0).i32(7);
    for (size_t g = 0; g + 1 < groups; ++g) {
        shortList.i32(0);
    }
    shortList.i32(0);
    Deliver(std::move(shortList));
    EXPECT_EQ(m_company.CurrentCompany()->researchLevel, 3);

    // 63034 code 1 shows its text and finishes the research step.
    auto        probe = std::make_unique<CAgencyProbeDlg>();
    auto* const seen  = probe.get();
    m_state->OpenDialog(std::move(probe));
    m_net->sent.clear();
    Deliver(std::move(MsgWriter(MSG_AGENCY_RESEARCH_SPEEDUP_RESULT).i32(1)));
    EXPECT_EQ(BoxText(), "研发的科技已完成或不存在");
    EXPECT_EQ(m_company.CurrentCompany()->research, 0);
    EXPECT_EQ(m_timers.GetDefaultTimerSeconds(6), 0u);
    EXPECT_EQ(CountSent(MSG_AGENCY_STOCK_REQUEST), 1u);
    ASSERT_FALSE(seen->seen.empty());
    EXPECT_EQ(seen->seen[0], (std::pair<uint16_t, int32_t>{agency::NOTICE_RESEARCH, 1}));
}

TEST_F(Agency, ProductionsOfAnotherOwnerAndBrokenRepliesChangeNothing) {
    OwnStars({{7, "小星", 1, 0}});
    EnterOwn(5);
    Deliver(std::move(MsgWriter(MSG_AGENCY_PRODUCTION_STARTED)
                          .str("other")
                          .u8(0)
                          .i32(7)
                          .str("")
                          .i32(1)
                          .i32(20)
                          .i32(60)));
    EXPECT_EQ(m_star.FindStarById(7)->state, 0);
    EXPECT_EQ(m_timers.GetTimerCount(5), 0u);
    Deliver(std::move(MsgWriter(MSG_AGENCY_PRODUCTION_STARTED)
                          .str("p1")
                          .u8(0)
                          .i32(7)
                          .str("")
                          .i32(1)
                          .i32(20)
                          .i32(60)));
    EXPECT_EQ(m_star.FindStarById(7)->state, 2);
    EXPECT_EQ(m_timers.GetTimerSeconds(5, CCountdownOwnerKey{"p1", 7}), 60u);

    // A count past the body, or a body cut short, is read and dropped whole.
    Deliver(std::move(MsgWriter(MSG_AGENCY_STOCK_LIST).i32(0).i32(3).i32(0).i32(7).i32(1).i32(4)));
    EXPECT_EQ(m_star.FindStarById(7)->stock[0], 0);
    EXPECT_FALSE(Shown("StarName_0"));
    Deliver(std::move(MsgWriter(MSG_AGENCY_COMPANY).i32(0).i32(1).i32(2)));
    EXPECT_EQ(m_company.CurrentCompany()->starCoins, 900);
    // A street result of a state with no text opens no box.
    Deliver(std::move(MsgWriter(MSG_AGENCY_STREET_RESULT).i32(0).str(Gbk("小星")).i32(2)));
    EXPECT_EQ(BoxText(), "");
    // A name reaches a box as a value, never as a format.
    Deliver(std::move(MsgWriter(MSG_AGENCY_STREET_RESULT).i32(0).str("%s%n").i32(0)));
    EXPECT_EQ(BoxText(), "明星%s%n, 已收工,目前处于空闲状态");
}

TEST_F(Agency, StockRowsFillByRowNumberAndEmptyByPosition) {
    OwnStars({{7, "小星", 1, 0}, {8, "阿明", 0, 0}});
    EnterOwn(5);
    // Row 5 of a list whose third entry (position 2) is an empty row numbered 5.
    Deliver(std::move(MsgWriter(MSG_AGENCY_STOCK_LIST)
                          .i32(0)
                          .i32(4)
                          .i32(5)
                          .i32(7)
                          .i32(2)
                          .i32(6)
                          .i32(3)
                          .i32(99)
                          .i32(1)
                          .i32(1)
                          .i32(5)
                          .i32(0)
                          .i32(0)
                          .i32(0)
                          .i32(12)
                          .i32(8)
                          .i32(1)
                          .i32(3)));
    EXPECT_TRUE(Shown("StarName_5"));
    EXPECT_EQ(Text("StarName_5"), "小星");
    EXPECT_EQ(m_star.FindStarById(7)->stock[1], 6);
    EXPECT_TRUE(Shown("Empty_Label_2")) << "star id 0 empties the slot of its position";
    EXPECT_FALSE(Shown("StarName_2"));
    EXPECT_EQ(m_state->GetFilledRows(), 1) << "row 12 is past the panel and is not filled";
    EXPECT_EQ(m_state->GetLastListSize(), 4);
    EXPECT_TRUE(m_state->StockRowsMissing());
}

TEST_F(Agency, HarvestAsksOnlyWhenTheGoodsDoNotFitAndTakesFromFriendsAtOnce) {
    OwnStars({{7, "小星", 1, 2}});
    EnterOwn(1);  // level 1's stock cap is the sample table's; no technology yet
    CVevivStarInfo* const star = m_star.FindStarById(7);
    star->productKind          = 1;
    star->jobSeconds           = 0;
    // Find the capacity from the row's text after a stock list.
    Deliver(std::move(MsgWriter(MSG_AGENCY_STOCK_LIST).i32(0).i32(1).i32(0).i32(7).i32(1).i32(0)));
    const int32_t capacity = [&] {
        const CCompanyLevelRow* const row = FindCompanyLevelRow(m_state->GetCompanyRows(), 1);
        return row != nullptr ? row->stockCap : 0;  // (0 + 100) x cap / 100
    }();
    ASSERT_GT(capacity, 1);
    const struct {
        int32_t stock, quantity;
        bool    asks;
    } cases[] = {{capacity - 5, 5, false}, {capacity - 5, 6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quantity);
        m_ui.CloseMessageBox();
        star->stock[0]        = c.stock;
        star->productQuantity = c.quantity;
        m_net->sent.clear();
        Click("Produce_0");
        if (c.asks) {
            EXPECT_TRUE(m_net->sent.empty());
            EXPECT_EQ(BoxKind(), 6);
            m_ui.GetMessageBox()->Answer(NOTICE_YES);
        }
        EXPECT_EQ(SentIds(),
                  (std::vector<uint16_t>{MSG_AGENCY_SHOP_STATUS_REQUEST, MSG_AGENCY_HARVEST}));
    }

    // In a friend's agency the goods are taken at once, without the status request.
    m_state->Exit();
    FriendInStore("friend", 5, 0);
    Enter();
    auto friendStar             = std::make_unique<CVevivStarInfo>();
    friendStar->id              = 70;
    friendStar->name            = "fs";
    friendStar->productKind     = 1;
    friendStar->productQuantity = 100000;
    m_star.AddStar("friend", std::move(friendStar));
    m_net->sent.clear();
    Click("Produce_0");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_AGENCY_HARVEST}));
    CMsg* const take = LastSent(MSG_AGENCY_HARVEST);
    EXPECT_EQ(Str(*take), "friend");
    EXPECT_EQ(I32(*take), 70);
}

TEST_F(Agency, FriendPagesTurnOnlyWhileAFurtherPageHasFriends) {
    const struct {
        int32_t friends, pages;
        int32_t lastPageFirst;
        int32_t lastPageShown;
    } cases[] = {{7, 1, 0, 7}, {10, 2, 7, 3}, {14, 2, 7, 7}, {15, 3, 14, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friends);
        m_star.SetFriendPage(0);
        EnterOwn(5);
        Friends(c.friends);
        FriendCompanies();
        EXPECT_EQ(m_state->GetFriendPageCount(), c.pages);
        for (int32_t p = 1; p < c.pages; ++p) {
            Click("Next_btn");
            FriendCompanies();
        }
        EXPECT_EQ(m_star.GetFriendPage(), c.pages - 1);
        EXPECT_EQ(m_star.GetFriendRange()[0], c.lastPageFirst);
        EXPECT_EQ(m_star.GetFriendRange()[1] - m_star.GetFriendRange()[0], c.lastPageShown);
        EXPECT_TRUE(m_ui.FindControl("Next_btn")->IsDisabled());
        const size_t asked = CountSent(MSG_AGENCY_FRIEND_COMPANIES_REQUEST);
        Click("Next_btn");
        EXPECT_EQ(CountSent(MSG_AGENCY_FRIEND_COMPANIES_REQUEST), asked) << "no further page";
        EXPECT_EQ(Text("Page_Label"), std::to_string(c.pages) + " / " + std::to_string(c.pages));
        m_state->Exit();
    }
}

TEST_F(Agency, TheFriendBarDressesACopyOfTheKnownRecord) {
    EnterOwn(5);
    Friends(1);
    const CPlayerInfo* const known = m_players.FindPlayer("f0");
    ASSERT_NE(known, nullptr);
    const int32_t before = known->worn[1];
    FriendCompanies();
    const CPlayerInfo* const dressed = m_state->GetFriendRecord(0);
    ASSERT_NE(dressed, nullptr);
    EXPECT_EQ(dressed->worn[1], 101);
    EXPECT_EQ(dressed->worn[0], 100);
    EXPECT_EQ(known->worn[1], before) << "the shared record is left as it was";
    EXPECT_TRUE(Shown("Back_btn"));
    EXPECT_FALSE(Shown("Win_VevivStarBtnLst1"));
}

TEST_F(Agency, AFriendThePlayerDataForgetsLeavesTheBarWithoutItsRecordUntilKnownAgain) {
    EnterOwn(5);
    Friends(1);
    // Strangers heard of since push the friend, a stranger too, out of the player data.
    for (size_t i = 0; i < CPlayerInfoMgr::KNOWN_PLAYER_LIMIT; ++i) {
        KnownPlayer("u" + std::to_string(i));
    }
    ASSERT_EQ(m_players.FindPlayer("f0"), nullptr);
    FriendCompanies();
    EXPECT_EQ(m_state->GetFriendRecord(0), nullptr) << "no figure of a forgotten record";

    CPlayerInfo again;
    SetText(again.nickname, "F0");
    again.level = 77;
    m_players.AddPlayer(again, false, true);
    FriendCompanies();
    const CPlayerInfo* const dressed = m_state->GetFriendRecord(0);
    ASSERT_NE(dressed, nullptr);
    EXPECT_EQ(dressed->level, 77) << "the record the player data knows now";
}

TEST_F(Agency, StreetStarsStandInNameOrderAtFourPlacesWearingTheirCoats) {
    OwnStars({{1, "e", 1, 3}, {2, "a", 0, 3}, {3, "d", 1, 3}, {4, "b", 0, 3}, {5, "c", 1, 3}});
    m_star.SetStarItem("a", 1, 5501, 1, 3);  // a worn coat shows
    m_star.SetStarItem("a", 6, 5506, 1, 3);  // worn glasses do not
    EnterOwn(5);
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(0)));
    ASSERT_EQ(m_state->GetStreetFigureCount(), 4);
    const float places[4][2] = {{80, 20}, {-80, 20}, {140, 20}, {-140, 20}};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        CRoomAvatar* const figure = m_state->GetStreetFigure(i);
        ASSERT_NE(figure, nullptr);
        EXPECT_FLOAT_EQ(figure->position.x, places[i][0]);
        EXPECT_FLOAT_EQ(figure->position.z, places[i][1]);
    }
    const CPlayerInfo* const first = m_state->GetStreetRecord(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->worn[2], 5501) << "star a comes first in name order";
    EXPECT_EQ(first->worn[0], agency::FEMALE_BODY);
    EXPECT_EQ(std::count(std::begin(first->worn), std::end(first->worn), 5506), 0);
    EXPECT_EQ(m_state->GetStreetRecord(2)->worn[0], agency::MALE_BODY) << "star c";

    // Past the last level no street and no shop front.
    m_state->Exit();
    EnterOwn(51);
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(1).i32(1).i32(0).i32(1)));
    EXPECT_EQ(m_state->GetStreetFigureCount(), 0);
    EXPECT_EQ(m_state->GetScene(), nullptr);
    EXPECT_EQ(m_state->GetCustomer(0).figure, nullptr);
}

TEST_F(Agency, AClickOnAHappyCustomerAtTheCounterServesOrAsksToBuySatisfaction) {
    const struct {
        int32_t satisfaction;
        bool    sends;
        int32_t left;
    } cases[] = {{0, false, 0}, {5, true, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.satisfaction);
        EnterOwn(5, c.satisfaction);
        Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS)
                              .i32(0)
                              .i32(3)
                              .i32(10)
                              .i32(0)
                              .i32(1)
                              .i32(11)
                              .i32(0)
                              .i32(2)
                              .i32(12)
                              .i32(0)
                              .i32(3)));
        CAgencyCustomer& customer = m_state->GetCustomer(0);
        ASSERT_NE(customer.figure, nullptr);
        customer.arrived = 1;
        customer.happy   = 1;
        m_ui.CloseMessageBox();
        m_net->sent.clear();
        m_state->OnCustomerClicked(customer.figure->GetModel());
        EXPECT_EQ(m_company.CurrentCompany()->satisfaction, c.left);
        if (c.sends) {
            CMsg* const served = LastSent(MSG_AGENCY_CUSTOMER_SERVED);
            ASSERT_NE(served, nullptr);
            EXPECT_EQ(I32(*served), customer.kindKey);
            EXPECT_EQ(I32(*served), 1);
        } else {
            EXPECT_TRUE(m_net->sent.empty());
            EXPECT_EQ(BoxText(), "满意值为零，是否需要购买满意值？");
            m_ui.GetMessageBox()->Answer(NOTICE_YES);
            EXPECT_NE(dynamic_cast<CApproveDlg*>(m_state->GetDialog()), nullptr);
        }
        m_state->Exit();
    }
}

// The street stars idle in the stars' wait motion and the customers walk in theirs, each read
// from its own pack; a satisfaction given rises 32 in its first second and fades out in four.
TEST_F(Agency, StreetStarsIdleCustomersWalkAndAGivenSatisfactionRisesAndFades) {
    CResourceMgr resources;
    const auto   motion = [&](const char* pack, const char* name) {
        const CScopedPack scope(pack);
        return resources.GetMotion(name);
    };
    CMotionResource* const wait = motion("Datas\\VevivStarMotion.bin", "mingxing01_m_wait.mot");
    CMotionResource* const walk = motion("Datas\\CustomerMotion.bin", "04000001_walk.mot");
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(walk, nullptr);
    const auto playing = [](const CRoomAvatar* figure) -> const CMotionResource* {
        return figure != nullptr
                   ? figure->GetModel()->GetHierarchy()->GetMotionPlayer()->GetMotion()
                   : nullptr;
    };

    OwnStars({{2, "a", 0, 3}, {3, "b", 1, 3}});
    EnterOwn(5);
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(1).i32(0).i32(0).i32(1)));
    ASSERT_EQ(m_state->GetStreetFigureCount(), 2);
    EXPECT_EQ(playing(m_state->GetStreetFigure(0)), wait);
    EXPECT_EQ(playing(m_state->GetStreetFigure(1)), wait);
    CAgencyCustomer& customer = m_state->GetCustomer(0);
    EXPECT_EQ(playing(customer.figure.get()), walk);

    customer.arrived = 1;
    customer.happy   = 1;
    m_state->OnCustomerClicked(customer.figure->GetModel());
    ASSERT_NE(customer.satisfactionWin, nullptr);
    EXPECT_TRUE(customer.satisfactionWin->IsShownFlag());
    const struct {
        uint32_t at;  // ms after the click
        float    y, alpha;
    } moments[]   = {{0, 0, 1.0f}, {1000, -32, 0.75f}, {4000, -32, 0.0f}};
    uint32_t done = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.at);
        for (; done < m.at; done += 25) {
            Step(25);  // frames that share the effects' 50 ms steps evenly
        }
        EXPECT_NEAR(customer.satisfactionWin->m_y, m.y, 3.5f);  // the start takes a step
        EXPECT_NEAR(customer.satisfactionWin->m_a, m.alpha, 0.05f);
    }
    m_state->Exit();
}

TEST_F(Agency, OnlyTheCustomersOfTheKindsCountAnswerAndAVisitedAgencyIgnoresClicks) {
    EnterOwn(5);
    // Popularity 100 brings six customers; three kinds let only slots 0 to 2 answer.
    Deliver(
        std::move(MsgWriter(MSG_AGENCY_SHOP_STATUS).i32(0).u8(0).i32(100).i32(900).i32(10).i32(0)));
    ASSERT_GE(m_state->GetCustomerCount(), 4);
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS)
                          .i32(0)
                          .i32(3)
                          .i32(10)
                          .i32(0)
                          .i32(1)
                          .i32(11)
                          .i32(0)
                          .i32(2)
                          .i32(12)
                          .i32(0)
                          .i32(3)));
    for (const int32_t slot : {3, 2}) {
        SCOPED_TRACE(slot);
        CAgencyCustomer& customer = m_state->GetCustomer(slot);
        ASSERT_NE(customer.figure, nullptr);
        customer.arrived = 1;
        customer.happy   = 1;
        m_net->sent.clear();
        m_state->OnCustomerClicked(customer.figure->GetModel());
        EXPECT_EQ(CountSent(MSG_AGENCY_CUSTOMER_SERVED), slot < 3 ? 1u : 0u);
    }
    m_state->Exit();

    FriendInStore("friend", 5, 2);
    Enter();
    Deliver(std::move(MsgWriter(MSG_AGENCY_COMPANY_STARS).i32(0).i32(0)));
    CAgencyCustomer& visited = m_state->GetCustomer(0);
    ASSERT_NE(visited.figure, nullptr);
    visited.arrived = 1;
    visited.happy   = 1;
    m_net->sent.clear();
    m_state->OnCustomerClicked(visited.figure->GetModel());
    EXPECT_TRUE(m_net->sent.empty());
}

TEST_F(Agency, ANewCustomerNoticeFreesTheOpenDialogBeforeTheCustomerDialog) {
    EnterOwn(5);
    auto probe = std::make_unique<CAgencyProbeDlg>();
    m_state->OpenDialog(std::move(probe));
    Deliver(std::move(MsgWriter(MSG_AGENCY_NEW_CUSTOMER).i32(0).i32(9).i32(1).i32(2).u8(1)));
    EXPECT_EQ(BoxText(), "") << "slot 9 is past the eight slots";
    Deliver(std::move(MsgWriter(MSG_AGENCY_NEW_CUSTOMER).i32(0).i32(1).i32(1).i32(2).u8(1)));
    EXPECT_EQ(m_state->GetCustomer(1).value2, 2);
    EXPECT_EQ(BoxText(), "恭喜你，开启新顾客了！");
    m_ui.GetMessageBox()->Answer(NOTICE_CLOSE);
    EXPECT_NE(dynamic_cast<CCustomerDlg*>(m_state->GetDialog()), nullptr);
}

TEST_F(Agency, ACustomerAtTheCounterBuysFromTheRowsAndTheSaleIsPaidAndShown) {
    OwnStars({{7, "小星", 1, 0}, {8, "阿明", 0, 0}});
    EnterOwn(5);
    Deliver(std::move(MsgWriter(MSG_AGENCY_STOCK_LIST)
                          .i32(0)
                          .i32(3)
                          .i32(0)
                          .i32(7)
                          .i32(1)
                          .i32(2)
                          .i32(1)
                          .i32(8)
                          .i32(1)
                          .i32(3)
                          .i32(1)
                          .i32(8)
                          .i32(2)
                          .i32(4)));
    m_star.FindStarById(7)->singing = 35.0f;
    m_star.FindStarById(8)->singing = 300.0f;
    m_star.FindStarById(8)->acting  = 10.9f;
    struct Case {
        int32_t kind;
        int32_t records7, records8, films8;
        int32_t coins;
    };
    const Case cases[] = {
        {1, 1, 3, 4, 48},       // the first row only
        {3, 1, 3, 3, 48 + 15},  // a record from row 0, a film from row 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        m_star.FindStarById(7)->stock         = {2, 0, 0};
        m_star.FindStarById(8)->stock         = {3, 4, 0};
        m_company.CurrentCompany()->starCoins = 0;
        Deliver(std::move(
            MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(1).i32(5).i32(0).i32(c.kind)));
        CAgencyCustomer& customer = m_state->GetCustomer(0);
        ASSERT_EQ(customer.kindKey, 5);
        customer.bought.fill(0);
        EXPECT_TRUE(m_state->CustomerBuys(0));
        EXPECT_EQ(m_star.FindStarById(7)->stock[0], c.records7);
        EXPECT_EQ(m_star.FindStarById(8)->stock[0], c.records8);
        EXPECT_EQ(m_star.FindStarById(8)->stock[1], c.films8);
        EXPECT_EQ(m_company.CurrentCompany()->starCoins, c.coins);
        EXPECT_EQ(Text("ProduceTip2"), std::to_string(c.coins)) << "the visit's total pops up";
        EXPECT_TRUE(Shown("ProduceTipImage"));
        EXPECT_FALSE(m_state->CustomerBuys(0)) << "one of each product a visit";
    }
    const auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("Progress_0");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetPos(), 1);
}

TEST_F(Agency, AVisitedAgencysCustomersBuyNothingAndKeepTheirBubbles) {
    FriendInStore("friend", 5, 2);
    Enter();
    Deliver(std::move(MsgWriter(MSG_AGENCY_COMPANY_STARS).i32(0).i32(0)));
    CAgencyCustomer& customer = m_state->GetCustomer(0);
    ASSERT_NE(customer.figure, nullptr);
    EXPECT_EQ(m_state->GetCustomerCount(), 4);
    EXPECT_FALSE(m_state->CustomerBuys(0));
    // At the counter the visit neither buys nor shows a mood.
    customer.position = agency::PathOf(0).counter;
    Step();
    EXPECT_EQ(customer.arrived, 1);
    EXPECT_EQ(customer.happy, 0);
    EXPECT_EQ(customer.bubble, nullptr) << "a visit makes no labels";
}

// The walk on the driven clock: in through the door on the start's side to the counter, out
// through the door on the exit's side, respawn at the start. Long frames end each leg exactly.
TEST_F(Agency, ACustomerWalksInThroughADoorBuysLeavesThroughTheOtherAndComesBackAsANewCustomer) {
    OwnStars({{7, "小星", 1, 3}});
    EnterOwn(5);
    Deliver(std::move(MsgWriter(MSG_AGENCY_STOCK_LIST).i32(0).i32(1).i32(0).i32(7).i32(1).i32(5)));
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(1).i32(5).i32(0).i32(1)));
    CAgencyCustomer&            customer = m_state->GetCustomer(0);
    const agency::CustomerPath& path     = agency::PathOf(0);
    const agency::ShopPoint&    in       = agency::ShopDoors()[0];
    const agency::ShopPoint&    out      = agency::ShopDoors()[1];
    ASSERT_NE(customer.figure, nullptr);
    ASSERT_GT(path.start.x, 0) << "path 0 starts right and leaves left";
    ASSERT_LT(path.exit.x, 0);
    EXPECT_FLOAT_EQ(customer.position.x, path.start.x);
    Step();  // the walk in begins now
    Step(1000);
    EXPECT_FLOAT_EQ(customer.position.x, path.start.x - 4.0f) << "4 units a second at scale 1";
    EXPECT_FLOAT_EQ(customer.position.z, path.start.z + 4.0f);
    EXPECT_EQ(customer.facing, agency::FACING_OUT) << "a diagonal faces along z";
    Step(200000);  // a long frame ends at the door, not past it
    EXPECT_FLOAT_EQ(customer.position.x, in.x);
    EXPECT_FLOAT_EQ(customer.position.z, in.z);
    Step();
    EXPECT_EQ(customer.pastDoor, 0) << "the door on the way in is no door step";
    Step(200000);
    EXPECT_FLOAT_EQ(customer.position.x, path.counter.x);
    EXPECT_FLOAT_EQ(customer.position.z, path.counter.z);
    EXPECT_EQ(customer.moodHidden, 0);
    Step();
    EXPECT_EQ(customer.arrived, 1);
    EXPECT_EQ(customer.happy, 1);
    EXPECT_EQ(m_star.FindStarById(7)->stock[0], 4);
    EXPECT_EQ(customer.moodHidden, 1) << "deep in the shop the bubble hides";
    Step();
    EXPECT_EQ(customer.walkOutPending, 0) << "the walk out has begun";
    Step(10000);
    EXPECT_FLOAT_EQ(customer.position.x, path.counter.x - 40.0f);
    EXPECT_FLOAT_EQ(customer.position.z, path.counter.z - 40.0f);
    Step(200000);
    EXPECT_FLOAT_EQ(customer.position.x, out.x);
    EXPECT_FLOAT_EQ(customer.position.z, out.z);
    EXPECT_EQ(customer.pastDoor, 0);
    Step();
    EXPECT_EQ(customer.pastDoor, 1) << "the door step, reached by walking";
    EXPECT_EQ(customer.moodHidden, 0);
    // Past the door, with a star signing on the street, a click takes the autograph bonus.
    m_net->sent.clear();
    m_state->OnCustomerClicked(customer.figure->GetModel());
    CMsg* const served = LastSent(MSG_AGENCY_CUSTOMER_SERVED);
    ASSERT_NE(served, nullptr);
    EXPECT_EQ(I32(*served), customer.kindKey);
    EXPECT_EQ(I32(*served), 2);
    Step(200000);
    EXPECT_FLOAT_EQ(customer.position.x, path.exit.x);
    EXPECT_FLOAT_EQ(customer.position.z, path.exit.z);
    Step();
    EXPECT_NE(customer.figure, nullptr) << "the new customer's figure";
    EXPECT_FLOAT_EQ(customer.position.x, path.start.x);
    EXPECT_FLOAT_EQ(customer.position.z, path.start.z);
    EXPECT_EQ(customer.arrived, 0);
    EXPECT_EQ(customer.pastDoor, 0);
    EXPECT_EQ(customer.bought, (std::array<uint8_t, 4>{}));
    EXPECT_TRUE(customer.bubble->IsShown());
}

// All eight paths at once, on short frames: each customer reaches the counter in the time of the
// straight walk, give or take a leg's tolerance, and then the door on its exit's side.
TEST_F(Agency, EveryPathLeadsThroughTheDoorsInTheTimeOfItsStraightWalk) {
    EnterOwn(5);
    Deliver(
        std::move(MsgWriter(MSG_AGENCY_SHOP_STATUS).i32(0).u8(0).i32(159).i32(900).i32(10).i32(0)));
    ASSERT_EQ(m_state->GetCustomerCount(), 8);
    Deliver(std::move(MsgWriter(MSG_AGENCY_CUSTOMER_KINDS).i32(0).i32(1).i32(5).i32(0).i32(1)));
    std::array<uint32_t, 8> counterMs{}, doorMs{};
    const uint32_t          begin    = m_now;
    constexpr uint32_t      FRAME_MS = 100;
    for (int32_t frame = 0;
         frame < 2500 && std::find(doorMs.begin(), doorMs.end(), 0u) != doorMs.end(); ++frame) {
        Step(FRAME_MS);
        for (int32_t slot = 0; slot < 8; ++slot) {
            const CAgencyCustomer& customer = m_state->GetCustomer(slot);
            const auto             i        = static_cast<size_t>(slot);
            if (counterMs[i] == 0 && customer.arrived != 0) {
                counterMs[i] = m_now - begin;
            }
            if (doorMs[i] == 0 && customer.pastDoor != 0) {
                doorMs[i] = m_now - begin;
                EXPECT_TRUE(agency::NearPoint(
                    customer.position, agency::DoorOnSideOf(agency::PathOf(slot).exit), 1.0f))
                    << slot;
            }
        }
    }
    for (int32_t slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const agency::CustomerPath& path = agency::PathOf(slot);
        const auto                  i    = static_cast<size_t>(slot);
        // A straight walk takes the longer of its two distances at 4 units a second.
        const float straight = std::max(std::fabs(path.counter.x - path.start.x),
                                        std::fabs(path.counter.z - path.start.z)) /
                               0.004f;
        // Each leg ends within 1 unit (250 ms) of its point, seen on the next frame.
        EXPECT_NEAR(static_cast<float>(counterMs[i]), straight, 2 * (250.0f + FRAME_MS) + FRAME_MS);
        ASSERT_NE(doorMs[i], 0u) << "never passed a door";
        EXPECT_GT(doorMs[i], counterMs[i]);
    }
}

TEST_F(Agency, ThePopularityGivesTheCustomerCountAndSpeed) {
    EnterOwn(5);
    const std::pair<int32_t, int32_t> cases[] = {{159, 8}, {160, 5}, {-40, 1}, {320, 1}};
    for (const auto& [popularity, count] : cases) {
        SCOPED_TRACE(popularity);
        Deliver(std::move(MsgWriter(MSG_AGENCY_SHOP_STATUS)
                              .i32(0)
                              .u8(0)
                              .i32(popularity)
                              .i32(900)
                              .i32(10)
                              .i32(0)));
        EXPECT_EQ(m_state->GetCustomerCount(), count);
    }
    EXPECT_EQ(m_state->GetCustomerSpeed(), 1.0f) << "320 keeps what -40 gave";
}

}  // namespace
