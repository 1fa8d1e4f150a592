// The monster book panel over a layout of its controls made here, driven through a test owner:
// what each cell shows by the monster's state and value, when taming is offered and whether it
// needs a name, the taming marks, the last page, the hunting points and a named taming sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlTip.h"
#include "2DControl/CtlWindow.h"
#include "DialogFixture.h"
#include "MsgWriter.h"
#include "TestPaths.h"
#include "dialog/monster/MonsterBookPanel.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"

namespace {

// The panel's controls: the book window with its buttons and points labels, four cells of three
// info rows (six marks in rows 1 and 2) and the naming window.
std::string BookLayout() {
    // The tip_xml attribute gives the label a tip window to read, and the file it names is the one
    // the fixture writes under Tips before it loads the screen.
    const auto tip = [](const std::string& name) {
        return "<Label name=\"" + name +
               "\" x=\"0\" y=\"0\" w=\"20\" h=\"12\" tip_xml=\"sample.xml\"/>";
    };
    const auto label = [](const std::string& name) {
        return "<Label name=\"" + name + "\" x=\"0\" y=\"0\" w=\"20\" h=\"12\"/>";
    };
    const auto button = [](const std::string& name) {
        return "<Button name=\"" + name +
               "\" x=\"0\" y=\"0\" w=\"20\" h=\"12\" bgnormal=\"b.an\"/>";
    };
    const auto number = [](const std::string& name) {
        return "<NumLabel name=\"" + name +
               "\" x=\"0\" y=\"0\" number=\"0\" labelnum=\"5\" diginame=\"d.an\"/>";
    };
    std::string xml = "<Screen><Window name=\"win_ec\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">";
    xml += button("btn_ec_close") + button("btn_pg_next") + button("btn_pg_prev");
    xml += tip("lbl_huntpt_tips") + number("lbl_huntpt_cur") + number("lbl_huntpt_max") +
           label("lbl_slash") + label("lbl_tamept_sym1");
    // Names carry their position as digits at the end: cell, then row, then mark. So
    // lbl_tamept_seq120 is cell 1, row 2, mark 0, and the helpers and tests below build the same
    // strings to find a control.
    for (int c = 0; c < 4; ++c) {
        const std::string n = std::to_string(c);
        xml += "<Window name=\"win_monster" + n + "\" x=\"0\" y=\"0\" w=\"90\" h=\"200\">";
        xml += button("btn_tame" + n) + tip("lbl_tamept_tips" + n) + tip("lbl_avt_tips" + n);
        xml += "<AvtShow name=\"avt_monster" + n + "\" x=\"0\" y=\"0\" w=\"80\" h=\"80\"/>";
        for (int r = 0; r < 3; ++r) {
            const std::string cr = n + std::to_string(r);
            xml += "<Window name=\"win_monster_info" + cr + "\" x=\"0\" y=\"0\" w=\"80\" h=\"60\">";
            xml += label("lbl_no" + cr) + number("numlbl_num" + cr) + label("lbl_name" + cr) +
                   label("lbl_tamept" + cr);
            // The row test sits in the loop condition, so for row 0 the loop ends before its first
            // pass and that row gets no marks.
            for (int m = 0; r > 0 && m < 6; ++m) {
                xml += label("lbl_tamept_seq" + cr + std::to_string(m));
            }
            xml += "</Window>";
        }
        xml += "</Window>";
    }
    xml += "<Window name=\"namepet\" x=\"0\" y=\"0\" w=\"100\" h=\"60\">";
    xml += "<EditBox name=\"Petname\" x=\"0\" y=\"0\" w=\"80\" h=\"20\" limittext=\"16\"/>";
    // The first closing tag ends namepet and the second ends win_ec, which makes the naming window
    // a child of the book window.
    xml += button("nameok") + button("namecancel") + "</Window></Window></Screen>";
    return xml;
}

// Records the panel's calls to its owner in one list, so a test can compare their order as well as
// their number.
struct TestOwner : IMonsterPanelOwner {
    void SetInfoWindowEnabled(bool on) override { calls.push_back(on ? "enable" : "disable"); }
    void OnBookHidesOwner() override { calls.push_back("hide"); }
    void OnBookShowsOwner() override { calls.push_back("show"); }
    std::vector<std::string> calls;
};

class MonsterBookPanelTest : public CDialogFixture {
protected:
    // The order counts: both files must exist before LoadScreen reads them, and the panel's
    // controls must be loaded and its owner set before Create. The send link stands in for the
    // network and keeps each message with its flag in m_sent.
    MonsterBookPanelTest() {
        Write("Tips\\sample.xml",
              "<Tip x=\"0\" y=\"0\" w=\"120\" h=\"26\" label_x=\"6\" label_y=\"6\" "
              "label_w=\"108\" label_h=\"14\"/>");
        Write("Screen\\MonsterBook.xml", BookLayout());
        m_ui.LoadScreen("Screen\\MonsterBook.xml");
        GameLinks links;
        links.send = [this](const CMsg& msg, int flag) { m_sent.push_back({msg, flag}); };
        SetGameLinks(std::move(links));
        m_players.AddPlayer(CPlayerInfo(), true, true);
        m_hunt.InitMonsterBook();
        m_panel.SetOwner(&m_owner);
        m_panel.Create();
    }
    // The send link captures this fixture, so it is dropped here, before the members it writes to
    // are destroyed.
    ~MonsterBookPanelTest() override { SetGameLinks({}); }

    CPlayerInfo& Local() { return *m_players.GetLocalPlayer(); }
    // The server's book: every monster `others`, the named ones as given; passed on as the
    // router and the owning dialog do.
    void Book(std::initializer_list<std::pair<int, int16_t>> values, int16_t others = -1) {
        // The message carries no ids: it is 23 values in a row, and a value's place gives its
        // monster. With {{6, 5}} the sixth value is 5 and the other 22 are `others`. If an id is
        // listed twice, the later entry wins.
        MsgWriter book(MSG_MONSTER_BOOK);
        for (int id = 1; id <= 23; ++id) {
            int16_t v = others;
            for (const auto& [at, value] : values) {
                v = at == id ? value : v;
            }
            book.i16(v);
        }
        CMsg& msg = book.Get();
        m_hunt.OnMsg(msg);
        // Clear rewinds the reading and keeps the body, as the taming test at the end relies on
        // too. The manager has already been handed this message, so the panel must get it back at
        // its start.
        msg.Clear();
        m_panel.OnMsg(&msg);
    }
    // A missing control fails the test by name, but the null is still returned and the helpers
    // below dereference it, so pass only names that BookLayout makes.
    Ctl2D::CCtlEventSink* C(const std::string& name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool        Enabled(const std::string& name) { return !C(name)->IsDisabled(); }
    bool        Shown(const std::string& name) { return C(name)->IsShownFlag(); }
    // A control without a tip window gives a text of its own, so it can't be mistaken for a tip
    // that is empty.
    std::string Tip(const std::string& name) {
        const Ctl2D::CCtlTip* const tip = C(name)->GetTipWindow();
        return tip != nullptr ? tip->GetText() : "<no tip>";
    }
    // Counts the marks shown in one row of a cell. The row must be 1 or 2, since row 0 has no mark
    // labels to find.
    int Marks(int cell, int row) {
        int shown = 0;
        for (int m = 0; m < 6; ++m) {
            shown += Shown("lbl_tamept_seq" + std::to_string(cell) + std::to_string(row) +
                           std::to_string(m))
                         ? 1
                         : 0;
        }
        return shown;
    }

    CPlayerInfoMgr                    m_players;
    CMonsterHuntMgr                   m_hunt{CMonsterHuntMgr::Role::Global};
    CMonsterBookPanel                 m_panel;
    TestOwner                         m_owner;
    std::vector<std::pair<CMsg, int>> m_sent;
};

TEST_F(MonsterBookPanelTest, OpeningAsksForTheBookAndClosingGivesTheOwnerBack) {
    m_panel.Open();
    EXPECT_TRUE(Shown("win_ec"));
    EXPECT_FALSE(Enabled("win_ec")) << "until the page arrives";
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].first.GetID(), MSG_MONSTER_BOOK_REQUEST);
    Book({{1, 0}});
    EXPECT_TRUE(Enabled("win_ec"));
    m_panel.Close();
    EXPECT_FALSE(Shown("win_ec"));
    // One list covers opening, the page's arrival and closing, so a call that is repeated, missing
    // or out of order fails here.
    EXPECT_EQ(m_owner.calls, (std::vector<std::string>{"disable", "hide", "enable", "show"}));
}

// Seen (0) shows row 1 with its name and cannot be tamed; a caught monster the player has no pet
// of needs its full 100 and a name; one whose kind the player owns adds time from 5.
TEST_F(MonsterBookPanelTest, TamingIsOfferedByStateValueAndOwnedPets) {
    // The tame field is whether the button is enabled, and name is what NeedsName answers. The
    // name depends on ownership alone: at 0, 99 and 100 without the pet it is needed, at 4 and 5
    // with it it is not.
    struct Case {
        int16_t value;
        bool    owned, tame, name;
    };
    const Case cases[] = {{0, false, false, true},
                          {100, false, true, true},
                          {99, false, false, true},
                          {5, true, true, false},
                          {4, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << (c.owned ? " owned" : ""));
        auto pet   = std::make_unique<CAvatarInfo>();
        pet->petId = 9;
        pet->kind  = 1000150;  // monster 6
        // The cases share one player, so slot 0 is written each time, with null where no pet is
        // owned, to keep a case from inheriting the pet of the one before.
        Local().SetPet(0, c.owned ? std::move(pet) : nullptr);
        m_panel.Open();
        Book({{6, c.value}});
        m_panel.ShowPage(4);  // monsters 5..8: monster 6 in cell 1
        EXPECT_EQ(Enabled("btn_tame1"), c.tame);
        EXPECT_EQ(m_panel.NeedsName(1), c.name);
        // Each state has its own row in a cell: row 0 for an unknown monster (-1), row 1 for a
        // seen one (0) and row 2 for a value above 0.
        const int row = c.value == 0 ? 1 : 2;
        EXPECT_TRUE(Shown("win_monster_info1" + std::to_string(row)));
        EXPECT_FALSE(Shown("win_monster_info10"));
        EXPECT_EQ(dynamic_cast<Ctl2D::CCtlLabel*>(C("lbl_name1" + std::to_string(row)))->GetText(),
                  Gbk("矮脚象"));
        EXPECT_TRUE(Shown("win_monster_info00")) << "monster 5 unknown";
        EXPECT_FALSE(Enabled("btn_tame0"));
    }
}

TEST_F(MonsterBookPanelTest, TheMarksFollowTheValueInSixthsOfTheMaximum) {
    // The marks fit value * 6 / 100 rounded up: 16 gives 0.96 and so one mark, 17 gives 1.02 and
    // so two, and 96 gives 5.76 and so all six.
    const std::pair<int16_t, int> cases[] = {{1, 1}, {16, 1}, {17, 2}, {96, 6}, {100, 6}};
    m_panel.Open();
    for (const auto& [value, marks] : cases) {
        // The panel stays open through all the cases, so each new book has to redraw the page
        // already on show. Monster 2 is in cell 1 of the first page.
        Book({{2, value}});
        EXPECT_EQ(Marks(1, 2), marks) << value;
        EXPECT_EQ(Tip("lbl_tamept_tips1"), std::to_string(value) + "/100");
    }
}

TEST_F(MonsterBookPanelTest, TheLastPageFillsThreeCellsAndStopsThere) {
    m_panel.Open();
    Book({}, 3);
    for (int i = 0; i < 5; ++i) {
        m_panel.OnPageButton(0, C("btn_pg_next"), 0);
    }
    // Pages step by four from 0, so five presses reach 20. The index is zero-based: cells 0 to 2
    // show monsters 21 to 23, and no monster is left for cell 3.
    EXPECT_EQ(m_panel.GetFirstShown(), 20);
    EXPECT_FALSE(Enabled("btn_pg_next"));
    EXPECT_TRUE(Enabled("btn_pg_prev"));
    for (int c = 0; c < 3; ++c) {
        EXPECT_TRUE(Shown("win_monster_info" + std::to_string(c) + "2")) << c;
        EXPECT_EQ(dynamic_cast<Ctl2D::CCtlNumLabel*>(C("numlbl_num" + std::to_string(c) + "2"))
                      ->GetShownValue(),
                  21 + c);
    }
    EXPECT_TRUE(Shown("win_monster_info30")) << "the fourth cell is drawn empty";
    EXPECT_FALSE(Enabled("btn_tame3"));
    EXPECT_EQ(Tip("lbl_avt_tips0"), Gbk("高级怪兽需6名玩家共同游戏,才可开局游戏"));
}

TEST_F(MonsterBookPanelTest, HuntingPointsNameTheNextTitle) {
    m_panel.ShowHuntPoints(960, 3600);
    EXPECT_EQ(dynamic_cast<Ctl2D::CCtlNumLabel*>(C("lbl_huntpt_max"))->GetShownValue(), 3600);
    EXPECT_TRUE(Shown("lbl_huntpt_max"));
    // The tip gives the points still missing: 3600 - 960 = 2640.
    EXPECT_EQ(Tip("lbl_huntpt_tips"), Gbk("您距离\"雇佣猎头\"成就还差2640点狩猎值。"));
    // The labels stand at 0 in the layout: each drawing moves them from there, never from where
    // the last drawing left them.
    const auto x = [this](const char* name) {
        return dynamic_cast<Ctl2D::CCtlWindow*>(C(name))->m_x;
    };
    struct Case {
        int32_t points, shift;
    };
    // The shift is 5 less the number of digits, except that 10 and 100 still count with the
    // shorter numbers: 10 shifts by 4 like 9, and 100 by 3 like 11. The 9 comes again at the end,
    // after wider numbers, to show that shifts don't add up.
    for (const Case c : {Case{9, 4}, Case{10, 4}, Case{11, 3}, Case{100, 3}, Case{960, 2},
                         Case{12345, 0}, Case{9, 4}}) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(CMonsterBookPanel::HuntPointShift(c.points), c.shift);
        m_panel.ShowHuntPoints(c.points, 3600);
        EXPECT_EQ(x("lbl_huntpt_cur"), -11.0f * c.shift);
        EXPECT_EQ(x("lbl_slash"), -11.0f * c.shift);
        // This label moves twice as far per step, less a fixed 22: a shift of 4 puts it at -66,
        // while a shift of 0 puts it at +22.
        EXPECT_EQ(x("lbl_huntpt_max"), -(22.0f * c.shift - 22));
    }
}

TEST_F(MonsterBookPanelTest, ANewPetIsNamedBeforeItsTamingGoesOut) {
    m_panel.Open();
    Book({{2, 100}});
    // Drops the book request sent on opening, so that the count below covers the taming alone.
    m_sent.clear();
    m_panel.OnTameButton(0, C("btn_tame1"), 0);
    EXPECT_TRUE(Shown("namepet"));
    dynamic_cast<Ctl2D::CCtlEdit*>(C("Petname"))->GetTextEngine()->SetText("Crab");
    m_panel.OnNameButton(0, C("nameok"), 0);
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetMessageBox()->GetText(), Gbk("您是否要驯服该怪兽为您的宠物？"));
    // The taming goes out on this answer. The single message counted next shows that neither the
    // tame button nor the name's OK sent one as well.
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_EQ(m_sent.size(), 1u);
    CMsg& tame = m_sent[0].first;
    EXPECT_EQ(tame.GetID(), MSG_MONSTER_TAME);
    // Rewinds the message for reading: the body is one byte for the monster's id, followed by the
    // pet's name.
    tame.Clear();
    uint8_t     id = 0;
    std::string name;
    tame.ReadData(&id, 1);
    tame >> name;
    EXPECT_EQ(id, 2);
    EXPECT_EQ(name, "Crab");
}

}  // namespace
