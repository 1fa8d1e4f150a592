// The bangle workshop and the show box on their sample layouts: the first page of a player
// without bangles, the catalogue and the purchase, the reply routes of the show and craft pages,
// the forging effect and outcome on a driven clock, the password guard on the spending requests,
// the pagers that never step below the first entry, the box pages, the gift rows and their
// limits, and another player's bangles. Replies that end early are ignored.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlScrollBar.h"
#include "MsgWriter.h"
#include "dialog/bangle/BangleSystemDlg.h"
#include "dialog/bangle/BangleSystemShowDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Drives the two bangle dialogs without a server or a mouse: Press and Answer invoke the control's
// or the message box's callback, Reply hands the dialog a finished message, and the requests it
// sends are read back from m_sent. Both share m_ui, so controls are found by name across whatever
// dialog is open.
class BangleDialogs : public CRoomDialogsFixture {
protected:
    BangleDialogs() {
        for (const char* layout :
             {"BangleSystem/BangleSystem.xml", "BangleSystem/BangleSystemShow.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        // The password guard is one instance for the whole process, so a case must not start with
        // what an earlier one left in it.
        CSecurityPassword::GetInstance().ResetSession();
    }
    ~BangleDialogs() override {
        // A case's hooks may capture its locals by reference. Those are gone once the test body
        // ends, so the hooks have to be dropped here, before anything can call them again.
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    std::unique_ptr<CBangleSystemDlg> OpenWorkshop() {
        auto dlg = std::make_unique<CBangleSystemDlg>();
        // Set before the first Run so that the dialog reads m_now from the start. The lambda holds
        // the fixture's this pointer, so the dialog must not outlive the fixture.
        dlg->SetClock([this] { return m_now; });
        dlg->Run();
        return dlg;
    }
    // The workshop with counts (boxes, finished, received, in the workshop) on a page.
    std::unique_ptr<CBangleSystemDlg> Workshop(std::array<int32_t, 4> counts, int32_t tab = -1) {
        // Feeds the counts as a reply with code 0 in front. A tab of -1 leaves the page the counts
        // lead to; any other value opens that page after them, since the tabs depend on the
        // counts.
        auto dlg = OpenWorkshop();
        Reply(*dlg, MSG_BANGLE_COUNTS_ACK,
              MsgWriter().i32(0).i32s({counts[0], counts[1], counts[2], counts[3]}));
        if (tab >= 0) {
            dlg->OnTab(tab);
        }
        // Drops the requests made by opening and by the tab, so a case sees only what it causes
        // itself.
        m_sent.clear();
        return dlg;
    }
    // The message lives only for this call. Without a wire argument the body is empty.
    static void Reply(CDialogBase& dlg, uint16_t id, const MsgWriter& wire = MsgWriter()) {
        CMsg msg = wire.As(id);
        dlg.OnMsg(&msg);
    }
    void Press(const std::string& name) {
        // The command is invoked on the control directly, so the handler's own checks are what is
        // tested, not the mouse path. A failed ASSERT leaves only this helper; the calling test
        // runs on.
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    void Answer(int32_t answer) {
        // Needs an open box: with none, the failed ASSERT returns before the null pointer is used,
        // and the calling test continues.
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(answer);
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<none>";
    }
    void        CloseBox() { m_ui.CloseMessageBox(); }
    std::string EditText(const std::string& name) const {
        auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>(name);
        return edit != nullptr ? GbkToUtf8(edit->GetTextEngine()->GetText()) : "<none>";
    }
    static MsgWriter Ints(std::initializer_list<int32_t> values) {
        // Returned by value, so the caller's writer does not depend on the temporary that the
        // values were chained onto.
        return std::move(MsgWriter().i32s(values));
    }
    // Expected request bodies are built with the same writer as the replies, which keeps byte
    // order and string layout in one place.
    static std::vector<uint8_t> Body(const MsgWriter& wire) { return wire.Body(); }
    // A 15009 body: code 0, the bangle and its engraving, progress and rewards.
    static MsgWriter WorkshopBangle(int32_t bangle, const std::string& gbk, int32_t progress,
                                    int32_t first = 0, int32_t second = 0, int32_t offered = 1) {
        // The order of the puts is the order on the wire. By default neither reward is claimed;
        // with offered at 0 the reward case sees only the first claim button, with 1 it sees both.
        return MsgWriter()
            .put<int32_t>(0)
            .put(bangle)
            .str(gbk)
            .put(progress)
            .put(first)
            .put(second)
            .put(offered);
    }

    // The time the dialogs read. It stands still until a case adds to it, and the dialog notices
    // the change only on its next Run.
    uint32_t m_now = 10000;
};

// --- the first page, the catalogue and buying

TEST_F(BangleDialogs, APlayerWithoutBanglesBuysOneAndTheTabsOpen) {
    const auto dlg = OpenWorkshop();
    // Opening asks for the counts alone; until they arrive the dialog stands on the first-buy page
    // with the show tab locked.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_COUNTS}));
    EXPECT_EQ(dlg->GetPage(), CBangleSystemDlg::PAGE_FIRST_BUY);
    EXPECT_FALSE(Enabled("commonShow"));
    EXPECT_TRUE(Check("commondesign")->IsChecked());
    m_sent.clear();

    // Code 0 and four zero counts: the player owns nothing, so the catalogue is fetched while the
    // other tabs stay locked.
    Reply(*dlg, MSG_BANGLE_COUNTS_ACK, Ints({0, 0, 0, 0, 0}));
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_CATALOGUE}));
    for (const char* tab : {"commondesign", "commonShow", "commonBox"}) {
        EXPECT_FALSE(Enabled(tab)) << tab;
    }
    // After the code comes the number of entries, then id, currency and price for each. Currency 2
    // is shown as M, so this one entry gives the 1000M in the question below.
    Reply(*dlg, MSG_BANGLE_CATALOGUE_ACK, Ints({0, 1, bangle::STAR_UNICORN, 2, 1000}));
    Press("BuyStateOn0");
    Press("BuyBtnOk");
    EXPECT_EQ(BoxText(), "是否花费1000M币完购买该手镯");
    // Cleared after the question is up, so the next check proves that the request goes out on the
    // answer and not on the button.
    m_sent.clear();
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_BUY}));
    EXPECT_EQ(m_sent[0].body, Body(Ints({bangle::STAR_UNICORN})));
    EXPECT_EQ(m_sent[0].flag, 1);

    m_sent.clear();
    // A successful purchase changes the counts, so the dialog asks for them again instead of
    // adding one itself.
    Reply(*dlg, MSG_BANGLE_BUY_ACK, Ints({0}));
    EXPECT_EQ(BoxText(), "购买成功");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_COUNTS}));
    CloseBox();  // the box holds the screen under it
    m_sent.clear();
    // The first counts that are not all zero end the first-buy state: the page becomes PAGE_BUY,
    // the tabs open and the catalogue is asked for anew.
    Reply(*dlg, MSG_BANGLE_COUNTS_ACK, Ints({0, 0, 0, 0, 1}));
    EXPECT_EQ(dlg->GetPage(), CBangleSystemDlg::PAGE_BUY);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_CATALOGUE}));
    for (const char* tab : {"commondesign", "commonShow", "commonlettering", "commonBox"}) {
        EXPECT_TRUE(Enabled(tab)) << tab;
    }
    // Later counts (the show page asks too) leave the page alone.
    dlg->OnTab(CBangleSystemDlg::PAGE_SHOW);
    Reply(*dlg, MSG_BANGLE_COUNTS_ACK, Ints({0, 0, 0, 0, 1}));
    EXPECT_EQ(dlg->GetPage(), CBangleSystemDlg::PAGE_SHOW);
    EXPECT_TRUE(Shown("WinShow"));
    EXPECT_FALSE(Shown("WinBUY"));
}

TEST_F(BangleDialogs, TheCatalogueFillsThreeSlotsAndPassesOverTheRest) {
    const auto dlg = Workshop({0, 1, 0, 0});
    // Code 0 with no entries must reset the slots, not leave them as they were: price "0M", no
    // choice possible, the empty pictures, and no buying.
    Reply(*dlg, MSG_BANGLE_CATALOGUE_ACK, Ints({0, 0}));
    for (const char* slot : {"0", "1", "2"}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Text(std::string("BuyMoney") + slot), "0M");
        EXPECT_FALSE(Enabled(std::string("BuyStateOn") + slot));
        EXPECT_EQ(dlg->GetPicture(std::string("BuyWinType") + slot), bangle::PIC_BUY_EMPTY);
        EXPECT_EQ(dlg->GetPicture(std::string("BuyWinTitle") + slot), bangle::PIC_TITLE_EMPTY);
    }
    EXPECT_FALSE(Enabled("BuyBtnOk"));

    // Four triples for three slots. 102006 with currency 1 and 50000 lands in slot 1 as "50000G",
    // 102027 with currency 2 in slot 2 as "3000M"; the fourth entry has no slot left.
    Reply(*dlg, MSG_BANGLE_CATALOGUE_ACK,
          Ints({0, 4, 102005, 2, 1000, 102006, 1, 50000, 102027, 2, 3000, 102099, 2, 9}));
    EXPECT_EQ(Text("BuyMoney1"), "50000G");
    EXPECT_EQ(Text("BuyMoney2"), "3000M");
    EXPECT_EQ(dlg->GetPicture("BuyWinType2"), "BangleSystem\\102027_Bangle0.an");
    EXPECT_EQ(dlg->GetPicture("BuyWinTitle0"), "BangleSystem\\102005_Title.an");
    EXPECT_TRUE(Enabled("BuyStateOn2"));

    // Boxes use the same three slots and the same buy button as the bangles, so the kind on show
    // decides the picture names, the wording of the question and which request is sent.
    Press("BuyBox");
    Reply(*dlg, MSG_BANGLE_BOX_CATALOGUE_ACK, Ints({0, 1, 103001, 1, 800}));
    EXPECT_EQ(dlg->GetPicture("BuyWinType0"), "BangleSystem\\103001_BoxS.an");
    Press("BuyStateOn0");
    EXPECT_EQ(dlg->GetPicture("BuyStateLove0"), bangle::PIC_CHOSEN);
    Press("BuyBtnOk");
    EXPECT_EQ(BoxText(), "是否花费800G币完购买该展示盒");
    m_sent.clear();
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_BOX_BUY}));
    EXPECT_EQ(m_sent[0].body, Body(Ints({103001})));

    m_sent.clear();
    // Code 3 is a refusal, yet the counts are asked for again just as after a success.
    Reply(*dlg, MSG_BANGLE_BOX_BUY_ACK, Ints({3}));
    EXPECT_EQ(BoxText(), "已经买过这款");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_COUNTS}));
}

// The button is enabled as soon as the dialog is built, so its handler has to cope with no slot
// being chosen: no question and no request.
TEST_F(BangleDialogs, BuyingBeforeChoosingASlotDoesNothing) {
    const auto dlg = OpenWorkshop();
    m_sent.clear();
    ASSERT_TRUE(Enabled("BuyBtnOk"));  // as built, before any slot is chosen
    Press("BuyBtnOk");
    EXPECT_EQ(BoxText(), "<none>");
    EXPECT_TRUE(m_sent.empty());
}

// --- the password guard and the pagers

TEST_F(BangleDialogs, TheSpendingRequestsWaitForThePassword) {
    auto& guard                   = CSecurityPassword::GetInstance();
    // With a password set and not yet entered, guarded requests are held back and the openDialog
    // hook is called instead.
    guard.m_hasPassword           = 1;
    int                   dialogs = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog = [&] { ++dialogs; };
    guard.SetHooks(std::move(hooks));
    // A replyId of 0 marks a case that needs no reply before its button is pressed; the other two
    // need an entry on the page first.
    const struct {
        const char* name;
        int32_t     tab;
        MsgWriter   reply;
        uint16_t    replyId;
        const char* button;
    } cases[] = {
        {"bangle", CBangleSystemDlg::PAGE_BUY, Ints({0, 1, 102005, 2, 1000}),
         MSG_BANGLE_CATALOGUE_ACK, "BuyBtnOk"},
        {"engraving", CBangleSystemDlg::PAGE_LETTER, WorkshopBangle(102005, "", 0),
         MSG_BANGLE_WORKSHOP_ACK, "LettersBtnOK"},
        {"gift", CBangleSystemDlg::PAGE_PRESENT, MsgWriter(), 0, "PresentOK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dlg = Workshop({0, 1, 0, 1}, c.tab);
        if (c.replyId != 0) {
            Reply(*dlg, c.replyId, c.reply);
        }
        // Only the purchase needs a chosen slot. On the other pages the press is harmless to the
        // case, since the control exists whichever page is shown.
        Press("BuyStateOn0");
        Press(c.button);
        Answer(NOTICE_OK);
        EXPECT_TRUE(m_sent.empty()) << "held for the password";
        // The next case needs a fresh session that again has a password, so the flag is set after
        // the reset and not before it.
        guard.ResetSession();
        guard.m_hasPassword = 1;
    }
    EXPECT_GE(dialogs, 3);
    // The loop plays through three of these requests; the list also covers buying a box and
    // forging, which it does not press.
    for (const uint16_t id : {MSG_BANGLE_BUY, MSG_BANGLE_BOX_BUY, MSG_BANGLE_GIVE,
                              MSG_BANGLE_ENGRAVE, MSG_BANGLE_FORGE}) {
        EXPECT_TRUE(CSecurityPassword::IsGuardedId(id)) << id;
    }
}

TEST_F(BangleDialogs, NoPagerStepsBelowTheFirstEntry) {
    const struct {
        int32_t     tab;
        const char* back;
        const char* next;
        uint16_t    request;
    } cases[] = {
        {CBangleSystemDlg::PAGE_SHOW, "ShowBACK", "ShowNEXT", MSG_BANGLE_SHOW},
        {CBangleSystemDlg::PAGE_LETTER, "LettersBtnBack", "LetterBtnNext", MSG_BANGLE_WORKSHOP},
        {CBangleSystemDlg::PAGE_FORGE, "SmithingBtnBack", "SmithingBtnNext", MSG_BANGLE_WORKSHOP},
        {CBangleSystemDlg::PAGE_PRESENT, "PresentBtnBack", "PresentBtnNext", MSG_BANGLE_SHOW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back);
        // Three bangles of each kind leave room above the first entry, so the lower limit is the
        // only one these presses can meet.
        const auto dlg = Workshop({0, 3, 3, 3}, c.tab);
        Press(c.back);
        EXPECT_TRUE(m_sent.empty());
        Press(c.next);
        Press(c.back);
        // The first Back must send nothing, then Next and Back send one request each. Had that
        // first press silently stepped to -1, Next would ask for entry 0 and Back for -1.
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{c.request, c.request}));
        // The requests differ in what comes first, but each ends in the entry's index as an int32,
        // so comparing the last four bytes serves all the pages. The body must hold at least four
        // bytes.
        EXPECT_EQ(std::vector<uint8_t>(m_sent[1].body.end() - 4, m_sent[1].body.end()),
                  Body(Ints({0})));
    }
}

// --- the show page and the reply routes

TEST_F(BangleDialogs, RepliesGoOnlyToThePageThatAsked) {
    // The dialog is on the buy page here, so neither reply belongs to it. The pictures are still
    // empty strings, meaning never set, which is not the same as PIC_EMPTY.
    const auto dlg = Workshop({0, 2, 1, 1});
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "abc", 100));
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({0, 1, 102005, 0}).str("ab").str("x"));
    EXPECT_TRUE(dlg->GetPicture("LetterType0").empty());
    EXPECT_TRUE(dlg->GetPicture("SmithingType0").empty());
    EXPECT_TRUE(dlg->GetPicture("ShowBnagleType").empty());

    dlg->OnTab(CBangleSystemDlg::PAGE_SHOW);
    // Opening the show page sends its four requests in this order, the counts among them. That is
    // why a later counts reply must not change the page.
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_COUNTS, MSG_BANGLE_WORN_BOX,
                                                MSG_BANGLE_SHOW, MSG_BANGLE_GIFTS}));
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({0, 1, 102027, 7}).str(Gbk("爱你")).str("second"));
    EXPECT_EQ(dlg->GetPicture("ShowBnagleType"), "BangleSystem\\102027_Bangle2.an");
    EXPECT_EQ(Text("ShowTex"), "爱你");
    EXPECT_EQ(Text("ShowGiftText"), "second");
    // Two finished bangles and index 0: there is one to go forward to and none behind.
    EXPECT_TRUE(Enabled("ShowNEXT"));
    EXPECT_FALSE(Enabled("ShowBACK"));
    auto* const shown = m_ui.FindControlAs<Ctl2D::CCtlWindow>("ShowBnagleType");
    EXPECT_FLOAT_EQ(shown->m_x, 265.0f);
    EXPECT_FLOAT_EQ(shown->m_y, 170.0f);

    // A design the client does not know shows nothing.
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({0, 1, 102099, 7}).str("x").str("y"));
    EXPECT_EQ(dlg->GetPicture("ShowBnagleType"), bangle::PIC_EMPTY);

    // Bangle 0 stops the reading: nothing follows the id.
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({0, 0, 0}));
    EXPECT_EQ(dlg->GetPicture("ShowBnagleType"), bangle::PIC_EMPTY);
    EXPECT_EQ(Text("ShowTex"), "");

    // This reply has no result code in front; its single number is the box itself.
    Reply(*dlg, MSG_BANGLE_WORN_BOX_ACK, Ints({103002}));
    EXPECT_EQ(dlg->GetPicture("ShowBoxType"), "BangleSystem\\103002_BoxOpen.an");

    // The wear reply carries a code but not the direction, so the dialog must remember which
    // button was pressed: code 0 reads as put on after the U button and as taken off after the D
    // button.
    const struct {
        const char* button;
        uint16_t    reply;
        int32_t     code;
        const char* text;
    } wears[] = {
        {"commonzBtnBangleU", MSG_BANGLE_WEAR_ACK, 0, "装备成功"},
        {"commonzBtnBangleD", MSG_BANGLE_WEAR_ACK, 0, "卸载成功"},
        {"commonzBtnBangleD", MSG_BANGLE_WEAR_ACK, 4, "未装备该物品"},
    };
    for (const auto& w : wears) {
        SCOPED_TRACE(w.text);
        Press(w.button);
        Reply(*dlg, w.reply, Ints({w.code}));
        EXPECT_EQ(BoxText(), w.text);
    }
}

// --- the letter page

TEST_F(BangleDialogs, EngravingsAreCutToFourCharactersAndAPhraseReplacesTypedText) {
    const auto dlg = Workshop({0, 0, 0, 2}, CBangleSystemDlg::PAGE_LETTER);
    // Nine bytes received: the last double-byte character would be split, so it goes.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102006, Gbk("a天生一对"), 60));
    // The limit is eight bytes, four double-byte characters. "a" and four of them make 1 + 8 = 9,
    // so one whole character is dropped and 1 + 6 = 7 bytes stay.
    EXPECT_EQ(GbkToUtf8(dlg->GetEngraving()), "a天生一");
    EXPECT_EQ(Text("LetterTypeTex1"), "a天生一");
    EXPECT_EQ(dlg->GetPicture("LetterType0"), "BangleSystem\\102006_Bangle1.an");
    EXPECT_TRUE(Enabled("LetterBtnNext"));

    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("LetterEditTex");
    // Six characters are twelve bytes; with no single-byte letter in front, the cut at eight falls
    // between characters and exactly four are kept.
    edit->GetTextEngine()->SetText(Gbk("天长地久永远").c_str());
    Press("LettersBtnEdit");
    EXPECT_EQ(GbkToUtf8(dlg->GetEngraving()), "天长地久");
    // The phrase button has to replace both the text in the edit field and the engraving kept from
    // the earlier press, as the request is built from the engraving.
    edit->GetTextEngine()->SetText("typed");
    Press("LetterBtnText02");
    EXPECT_EQ(EditText("LetterEditTex"), "亲密爱人");
    EXPECT_EQ(GbkToUtf8(dlg->GetEngraving()), "亲密爱人");

    Press("LettersBtnOK");
    EXPECT_EQ(BoxText(), "是否花费2000M币进行刻字");
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_ENGRAVE}));
    // The request holds the index of the entry shown, here 0, and the engraving in GBK, not UTF-8.
    EXPECT_EQ(m_sent[0].body, Body(Ints({0}).str(Gbk("亲密爱人"))));

    // A progress that is no step shows no picture.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102006, "", 50));
    EXPECT_EQ(dlg->GetPicture("LetterType0"), bangle::PIC_EMPTY);
}

// --- the forging page

TEST_F(BangleDialogs, ForgingPlaysTheEffectThenSendsAndTheOutcomeStaysItsTime) {
    const auto dlg = Workshop({0, 0, 0, 1}, CBangleSystemDlg::PAGE_FORGE);
    // Progress 100 means finished: pressing a forge button only explains that and starts no
    // effect, while the reward button becomes available. At 20, below, it is the other way round.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "", 100));
    Press("MBtnSmithing");
    EXPECT_EQ(BoxText(), "该手镯已经打造完成");
    EXPECT_FALSE(dlg->IsForging());
    CloseBox();
    EXPECT_TRUE(Enabled("SmithingTypeEnc"));

    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "", 20));
    EXPECT_FALSE(Enabled("SmithingTypeEnc"));
    Press("GBtnSmithing");
    EXPECT_EQ(BoxText(), "是否花费2400000g币完打造该手镯");
    // The second press replaces the open question, so the answer applies to the M way and the
    // earlier G choice must leave no trace in the request.
    Press("MBtnSmithing");
    EXPECT_EQ(BoxText(), "是否花费2000M币完打造该手镯");
    Answer(NOTICE_OK);
    EXPECT_TRUE(dlg->IsForging());
    EXPECT_EQ(dlg->GetForgeEffect().GetEffectNumber(), CBangleSystemDlg::FORGE_EFFECT);
    // The effect starts at 10000 when the answer comes. At 11500 the request is still waiting; at
    // 11501 it goes out, so the time must be exceeded, not just reached.
    m_now += 1500;
    dlg->Run();
    EXPECT_TRUE(m_sent.empty());
    m_now += 1;
    dlg->Run();
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_FORGE}));
    EXPECT_EQ(m_sent[0].body, Body(Ints({0, bangle::FORGE_M})));
    EXPECT_FALSE(dlg->IsForging());

    // Replies with code 0 carry an outcome, shown as a picture; the others end after the code and
    // are shown as text. The outcome of 0 in those rows is only filler.
    const struct {
        int32_t     code, outcome;
        const char* picture;
        const char* text;
    } replies[] = {
        {0, 0, bangle::PIC_FORGE_OK, nullptr},
        {0, 1, bangle::PIC_FORGE_NOT, nullptr},
        {3, 0, nullptr, "金钱不足"},
        {5, 0, nullptr, "需要刻字以后才可以打造"},
    };
    for (const auto& r : replies) {
        // Gives each row its own trace number: code 0 with outcome 1 is 1, code 3 is 30.
        SCOPED_TRACE(r.code * 10 + r.outcome);
        CloseBox();
        m_sent.clear();
        Reply(*dlg, MSG_BANGLE_FORGE_ACK, r.code == 0 ? Ints({r.code, r.outcome}) : Ints({r.code}));
        // Whatever the result, the shown entry is asked for again, so the progress on the page
        // comes from the server and not from a guess made here.
        ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_WORKSHOP}));
        EXPECT_EQ(m_sent[0].body, Body(Ints({0})));
        if (r.picture != nullptr) {
            EXPECT_EQ(dlg->GetPicture("Smithingresult"), r.picture);
            // The same strict limit as the effect: the picture is still there after 1800 and gone
            // after 1801, and only a Run clears it.
            m_now += 1800;
            dlg->Run();
            EXPECT_EQ(dlg->GetPicture("Smithingresult"), r.picture);
            m_now += 1;
            dlg->Run();
            EXPECT_EQ(dlg->GetPicture("Smithingresult"), bangle::PIC_EMPTY);
        } else {
            EXPECT_EQ(BoxText(), r.text);
        }
    }
}

// The guard steps in when the request is sent, not when the price is confirmed. The effect
// therefore plays to its end first, and forging is over even though the request is still held.
TEST_F(BangleDialogs, TheForgingRequestWaitsForThePasswordAfterTheEffect) {
    auto& guard         = CSecurityPassword::GetInstance();
    guard.m_hasPassword = 1;
    SecurityPasswordHooks hooks;
    hooks.openDialog = [] {};
    guard.SetHooks(std::move(hooks));
    const auto dlg = Workshop({0, 0, 0, 1}, CBangleSystemDlg::PAGE_FORGE);
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "", 0));
    Press("WBtnSmithing");
    EXPECT_EQ(BoxText(), "是否花费99800M币完打造该手镯");
    Answer(NOTICE_OK);
    m_now += 1501;
    dlg->Run();
    EXPECT_TRUE(m_sent.empty());
    EXPECT_FALSE(dlg->IsForging());
    // Exactly one request may be held; a second would forge, and be paid for, twice once the
    // password is entered.
    EXPECT_EQ(guard.CountHeld(), 1u);
}

TEST_F(BangleDialogs, TheRewardWindowOffersWhatIsLeftToClaim) {
    const auto dlg = Workshop({0, 0, 0, 1}, CBangleSystemDlg::PAGE_FORGE);
    // Finished, nothing claimed yet, and offered at 0, so only the first claim button appears.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "", 100, 0, 0, 0));
    Press("SmithingTypeEnc");
    EXPECT_TRUE(Shown("WinEncouragement"));
    EXPECT_TRUE(Shown("EncouragementDraw0"));
    EXPECT_FALSE(Shown("EncouragementDraw1"));
    Press("EncouragementDraw0");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_REWARD}));
    // The entry's index, then the number of the reward claimed.
    EXPECT_EQ(m_sent[0].body, Body(Ints({0, 0})));
    Reply(*dlg, MSG_BANGLE_REWARD_ACK, Ints({0}));
    EXPECT_EQ(BoxText(), "领取成功");
    CloseBox();
    // The successful reply alone disables the button; no new workshop reply is needed for that.
    EXPECT_FALSE(Enabled("EncouragementDraw0"));

    // The first reward is marked as claimed: its button stays visible but disabled, and the second
    // one can be used.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "", 100, 1, 0, 1));
    Press("SmithingTypeEnc");
    EXPECT_TRUE(Shown("EncouragementDraw1"));
    EXPECT_FALSE(Enabled("EncouragementDraw0"));
    EXPECT_TRUE(Enabled("EncouragementDraw1"));
}

// --- the present and box pages

TEST_F(BangleDialogs, AFriendPickedFromTheListReceivesTheBangle) {
    const auto dlg = Workshop({0, 2, 0, 0}, CBangleSystemDlg::PAGE_PRESENT);
    // The same reply that fills the show page fills this one, since the page now open decides
    // which controls receive it.
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({0, 1, 102005, 0}).str(Gbk("爱")).str(""));
    EXPECT_EQ(Text("PresentTypeTex0"), "爱");
    EXPECT_EQ(dlg->GetPicture("PresentType1"), "BangleSystem\\102005_Bangle2.an");
    auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("PresentEditTex");
    edit->GetTextEngine()->SetText(Gbk("小红").c_str());
    Press("PresentOK");
    EXPECT_EQ(BoxText(), "是否赠送");
    Answer(NOTICE_OK);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_GIVE}));
    // The bangle is named by its index and the receiver by the GBK name from the edit field.
    EXPECT_EQ(m_sent[0].body, Body(Ints({0}).str(Gbk("小红"))));
    Reply(*dlg, MSG_BANGLE_GIVE_ACK, Ints({2}));
    EXPECT_EQ(BoxText(), "该手环已经赠送过了");
    // A reply with another code than 0 may end right after it. The bangle shown before must go, or
    // it would still look ready to be given.
    Reply(*dlg, MSG_BANGLE_SHOW_ACK, Ints({1}));
    EXPECT_EQ(BoxText(), "数据错误");
    EXPECT_EQ(dlg->GetPicture("PresentType0"), bangle::PIC_EMPTY);
}

TEST_F(BangleDialogs, BoxPagesTurnByTwoWhileBoxesRemain) {
    {
        // Two boxes fill one page of two, so there is no next page. This dialog is confined to its
        // own block because the one opened after it uses the same control names in m_ui.
        const auto dlg = Workshop({2, 1, 0, 0}, CBangleSystemDlg::PAGE_BOX);
        Reply(*dlg, MSG_BANGLE_BOXES_ACK, Ints({0, 2, 103001, 0, 0, 0}));
        EXPECT_FALSE(Enabled("BoxBtnNext"));
        EXPECT_EQ(dlg->GetPicture("BoxType0"), "BangleSystem\\103001_Box.an");
        EXPECT_EQ(dlg->GetPicture("BoxType1"), bangle::PIC_EMPTY);
    }
    const auto dlg = Workshop({3, 1, 0, 0}, CBangleSystemDlg::PAGE_BOX);
    // Entries past the page's two slots are passed over.
    Reply(*dlg, MSG_BANGLE_BOXES_ACK, Ints({0, 3, 103001, 0, 103002, 0, 103003, 0}));
    // With three boxes, 0 + 2 is below 3 and a next page exists; from first box 2, 2 + 2 is not,
    // and the button goes off again.
    EXPECT_TRUE(Enabled("BoxBtnNext"));
    EXPECT_FALSE(Enabled("BoxBtnBoxU"));
    Press("BoxBtnNext");
    EXPECT_EQ(dlg->GetBoxFirst(), 2);
    Reply(*dlg, MSG_BANGLE_BOXES_ACK, Ints({0, 1, 103002, 0}));
    EXPECT_FALSE(Enabled("BoxBtnNext"));
    Press("BoxStateOn1");
    EXPECT_TRUE(Enabled("BoxBtnBoxD"));
    m_sent.clear();
    Press("BoxBtnBoxD");
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_BOX_WEAR}));
    // The position is counted over the whole list: first box 2 plus slot 1 gives 3.
    EXPECT_EQ(m_sent[0].body, Body(Ints({3, 0})));
    Reply(*dlg, MSG_BANGLE_BOX_WEAR_ACK, Ints({3}));
    EXPECT_EQ(BoxText(), "数据错误");
    Reply(*dlg, MSG_BANGLE_BOX_WEAR_ACK, Ints({0}));
    EXPECT_EQ(BoxText(), "卸载成功");
}

// --- the gift rows

TEST_F(BangleDialogs, TheGiftRowsShowFiveFromTheScrollPosition) {
    const auto dlg   = Workshop({0, 1, 0, 0}, CBangleSystemDlg::PAGE_SHOW);
    // Builds the wire form of a gift list: the count with no result code before it, then giver,
    // receiver and design for each gift. Entry 0 gets a different design so that a mixed-up row
    // shows.
    const auto gifts = [](int32_t count) {
        MsgWriter wire;
        wire.put(count);
        for (int32_t i = 0; i < count; ++i) {
            wire.str("g" + std::to_string(i))
                .str("r" + std::to_string(i))
                .put<int32_t>(i == 0 ? 102027 : 102005);
        }
        return wire;
    };
    Reply(*dlg, MSG_BANGLE_GIFTS_ACK, gifts(3));
    // The first digit of a Broadcast name is the row and the second the column: giver, fixed word,
    // receiver and, in column 4, the name of the design. With three gifts, row 3 stays blank.
    EXPECT_EQ(Text("Broadcast00"), "g0");
    EXPECT_EQ(Text("Broadcast01"), "赠送");
    EXPECT_EQ(Text("Broadcast22"), "r2");
    EXPECT_EQ(Text("Broadcast04"), "暖暖爱心");
    EXPECT_EQ(Text("Broadcast14"), "星耀独角兽");
    EXPECT_EQ(Text("Broadcast30"), "");

    Reply(*dlg, MSG_BANGLE_GIFTS_ACK, gifts(12));
    auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlScrollBar>("ScrollBar");
    ASSERT_NE(bar, nullptr);
    // The position is the index of the gift in the top row, so 5 shows gifts 5 to 9.
    bar->m_onPosition.Invoke(bar, 5);
    EXPECT_EQ(Text("Broadcast00"), "g5");
    EXPECT_EQ(Text("Broadcast40"), "g9");
    bar->m_onPosition.Invoke(bar, 6);  // past the range: as it was
    EXPECT_EQ(Text("Broadcast00"), "g5");

    // A count the body cannot hold is refused whole, before anything is made for it; the list
    // stays.
    Reply(*dlg, MSG_BANGLE_GIFTS_ACK, Ints({0x7FFFFFFF}).str("a").str("b").put<int32_t>(1));
    EXPECT_EQ(dlg->GetGifts().GetEntries().size(), 12u);

    // A count of zero is a valid list, unlike the one refused above: it replaces the old gifts and
    // blanks the rows.
    Reply(*dlg, MSG_BANGLE_GIFTS_ACK, Ints({0}));
    EXPECT_TRUE(dlg->GetGifts().GetEntries().empty());
    EXPECT_EQ(Text("Broadcast00"), "");

    // A long name is cut on a whole character at 254 bytes.
    const std::string longName = "a" + [] {
        std::string s;
        for (int i = 0; i < 150; ++i) {
            s += Gbk("爱");
        }
        return s;
    }();
    Reply(*dlg, MSG_BANGLE_GIFTS_ACK, Ints({1}).str(longName).str("r").put<int32_t>(7));
    ASSERT_EQ(dlg->GetGifts().GetEntries().size(), 1u);
    // The name is 1 + 300 bytes. 126 whole characters fit behind the "a", 1 + 252 = 253, and one
    // more would end at 255, past the limit. Without the odd byte, 254 would fit exactly and test
    // nothing.
    EXPECT_EQ(dlg->GetGifts().GetEntries()[0].giver.size(), 253u);
    // Shows that reading went on after the full length of the long name and not after the part
    // that was kept.
    EXPECT_EQ(dlg->GetGifts().GetEntries()[0].receiver, "r");
}

TEST_F(BangleDialogs, ShortRepliesAreIgnored) {
    const auto dlg = Workshop({1, 2, 3, 4}, CBangleSystemDlg::PAGE_LETTER);
    // A whole reply first, so there is an engraving that the short ones could wrongly overwrite.
    Reply(*dlg, MSG_BANGLE_WORKSHOP_ACK, WorkshopBangle(102005, "ab", 0));
    // Each body stops inside something it announced: a missing count, a bangle without its
    // engraving, a second catalogue entry, half a result code, a success without its outcome, a
    // box without its last number.
    const struct {
        uint16_t id;
        MsgWriter body;
    } cases[] = {
        {MSG_BANGLE_COUNTS_ACK, Ints({0, 9, 9})},
        {MSG_BANGLE_WORKSHOP_ACK, Ints({0, 102006})},
        {MSG_BANGLE_CATALOGUE_ACK, Ints({0, 2, 102005, 2, 1000})},
        {MSG_BANGLE_BUY_ACK, MsgWriter().put<uint16_t>(0)},
        {MSG_BANGLE_FORGE_ACK, Ints({0})},
        {MSG_BANGLE_BOXES_ACK, Ints({0, 1, 103001})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_sent.clear();
        Reply(*dlg, c.id, c.body);
        // Several of these replies would send a new request if they were whole, so silence shows
        // they were dropped before any part was acted on.
        EXPECT_TRUE(m_sent.empty());
    }
    EXPECT_EQ(dlg->GetCounts(), (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(dlg->GetEngraving(), "ab");
    EXPECT_EQ(BoxText(), "<none>");
}

// --- another player's show box

TEST_F(BangleDialogs, TheShowBoxAsksForTheTargetAndPagesThroughTheirBangles) {
    // The target has to be set before the dialog runs, since its name goes into the very first
    // request.
    m_players.SetTargetName(Gbk("小明"), 1);
    const auto dlg = std::make_unique<CBangleSystemShowDlg>();
    dlg->Run();
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_OTHER_COUNTS}));
    EXPECT_EQ(m_sent[0].body, Body(MsgWriter().str(Gbk("小明"))));

    m_sent.clear();
    // Only once the counts are in does the dialog ask for the box, the bangle and the gifts.
    Reply(*dlg, MSG_BANGLE_OTHER_COUNTS_ACK, Ints({0, 2, 1, 0, 0}));
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_BANGLE_OTHER_BOX, MSG_BANGLE_OTHER_SHOW,
                                                MSG_BANGLE_GIFTS}));
    EXPECT_EQ(m_sent[1].body, Body(MsgWriter().str(Gbk("小明")).put<int32_t>(0).put<int32_t>(0)));

    // None finished and three received, so the pages below run over the received bangles.
    Reply(*dlg, MSG_BANGLE_OTHER_COUNTS_ACK, Ints({0, 0, 0, 3, 0}));
    const struct {
        int32_t index;
        bool    back, next;
    } pages[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.index);
        // Relies on each press raising the index; a pager that stopped early would keep this loop
        // from ending.
        while (dlg->GetIndex() < p.index) {
            Press("ShowNEXT");
        }
        // The pager buttons are checked after the reply for the entry has arrived.
        Reply(*dlg, MSG_BANGLE_OTHER_SHOW_ACK, Ints({0, 0, 102005, 0}).str("x").str("y"));
        EXPECT_EQ(Enabled("ShowBACK"), p.back);
        EXPECT_EQ(Enabled("ShowNEXT"), p.next);
    }
    EXPECT_EQ(dlg->GetPicture("ShowBnagleType"), "BangleSystem\\102005_Bangle2.an");
    m_sent.clear();
    Press("ShowBtnPresent");
    // Changing the kind also takes the index from 2 back to 0, because a position in one list
    // means nothing in the other.
    EXPECT_EQ(dlg->GetKind(), bangle::KIND_FINISHED);
    EXPECT_EQ(dlg->GetIndex(), 0);

    Reply(*dlg, MSG_BANGLE_OTHER_BOX_ACK, Ints({103001}));
    EXPECT_EQ(dlg->GetPicture("ShowBoxType"), "BangleSystem\\103001_BoxOpen.an");
    // Box 0 stands for no box worn and must clear the picture of the one before.
    Reply(*dlg, MSG_BANGLE_OTHER_BOX_ACK, Ints({0}));
    EXPECT_EQ(dlg->GetPicture("ShowBoxType"), bangle::PIC_EMPTY);
}

}  // namespace
