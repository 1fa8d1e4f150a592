// The baby panel on its sample layout with the baby manager filled by hand: the nurture bars
// and buttons, the born babies' bars and stepping, the slot grid's pages and the item use, the
// naming, and the server's answers.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlTip.h"
#include "MsgWriter.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/family/BabyMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Drives the panel without a connection. A test fills m_babies, lets Open() run the dialog once,
// then calls its handlers or hands it replies built with MsgWriter. Results are read back from the
// controls by name, from the message box and from m_sent, which holds the requests that went out.
// Time passes through Frame(), and a further Run() lets the dialog act on it.
class BabyInfo : public CRoomDialogsFixture {
protected:
    BabyInfo() {
        for (const char* layout : {"Baby/BabyInfoDlg.xml", "Tips/sample.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        // The clock is static and so outlives a dialog; without the reset, the time left by one
        // test would shift the bubble steps of the next.
        CBabyInfoDlg::ResetStatusClock();
    }

    // Shows which look field holds what for a baby: value2 the level, value3 the experience,
    // value4 the charm, value5 the stamina and value6[1] the state. Experience is stored as a
    // signed 16-bit number, so it should stay below 32768. The name comes from the id: id 1 is
    // "baby1", which the item question quotes.
    void Born(int32_t index, int32_t id, int32_t kind, uint8_t level, uint16_t experience,
              uint8_t stamina, uint8_t charm = 50) {
        CAvatarLook& b = m_babies.GetBaby(index);
        b.babyId       = id;
        b.kind         = kind;
        b.value2       = level;
        b.value3       = static_cast<int16_t>(experience);
        b.value4       = charm;
        b.value5       = stamina;
        b.value6[1]    = CBabyMgr::STATE_BORN;
        std::snprintf(b.name, sizeof b.name, "baby%d", id);
    }
    // State 1 in value6[1] makes this the baby in nurture; value6[2] and value6[3] hold the points
    // given by each side, which add up to the total bar.
    void Nurture(int32_t index, uint8_t male, uint8_t female) {
        CAvatarLook& b = m_babies.GetBaby(index);
        b.babyId       = 90;
        b.kind         = 1100000;
        b.value6[1]    = 1;
        b.value6[2]    = male;
        b.value6[3]    = female;
    }
    // Item i gets code 1120003 + i and count i + 1, so code, count and name each reveal which
    // entry a slot shows. Items(0) empties the list.
    void Items(int32_t count) {
        m_babies.m_items.clear();
        for (int32_t i = 0; i < count; ++i) {
            CMyItem item;
            item.code  = 1120003 + i;
            item.count = static_cast<int16_t>(i + 1);
            std::snprintf(item.name, sizeof item.name, "item%d", i);
            m_babies.m_items.push_back(item);
        }
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. This is the
    // first Run(), so the tests' own calls are the later ones.
    std::unique_ptr<CBabyInfoDlg> Open() {
        auto dialog = std::make_unique<CBabyInfoDlg>();
        dialog->Run();
        EXPECT_TRUE(dialog->IsCreated());
        return dialog;
    }
    // A missing bar gives -1, which cannot be taken for an empty bar at 0.
    int32_t BarPos(const char* name) const {
        const auto* const bar = m_ui.FindControlAs<Ctl2D::CCtlProgressBar>(name);
        return bar != nullptr ? bar->GetPos() : -1;
    }
    // A control that is not found counts as disabled.
    bool Enabled(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && !control->IsDisabled();
    }
    std::string Tip(const std::string& name) const {
        const Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        return control != nullptr && control->GetTipWindow() != nullptr
                   ? GbkToUtf8(control->GetTipWindow()->GetText())
                   : "<none>";
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<none>";
    }
    static CMsg Reply(uint16_t id, const MsgWriter& body) { return body.As(id); }

    CBabyMgr m_babies;
};

TEST_F(BabyInfo, TwoBornBabiesLeaveNothingToNurture) {
    Born(0, 1, 1100000, 12, 100, 35);
    Born(1, 2, 1100001, 3, 10, 80);
    m_babies.m_feedMale = m_babies.m_feedFemale = 4;
    const auto dlg                              = Open();
    EXPECT_EQ(dlg->GetBornCount(), 2);
    // The babies have indexes 0 and 1, so 2 means that no one is in nurture. The bars are then
    // empty and the feeding buttons stay off although there are four items of each kind.
    EXPECT_EQ(dlg->GetNurtureIndex(), 2);
    for (const char* bar : {"breedTotal", "breedMale", "breedFemale"}) {
        EXPECT_EQ(BarPos(bar), 0) << bar;
    }
    EXPECT_EQ(Tip("breedTotal"), "男: 0/100    女: 0/100");
    for (const char* button : {"HaveBaby", "UseMale", "UseFemale"}) {
        EXPECT_FALSE(Enabled(button)) << button;
    }
    EXPECT_TRUE(Enabled("MyBaby"));
}

TEST_F(BabyInfo, SixtyAndFortyPointsLetTheBabyBeNamed) {
    Born(0, 1, 1100000, 12, 100, 35);
    Nurture(1, 60, 40);
    m_babies.m_feedMale = 1;
    const auto dlg      = Open();
    EXPECT_EQ(dlg->GetNurtureIndex(), 1);
    EXPECT_EQ(BarPos("breedTotal"), 100);
    EXPECT_EQ(BarPos("breedMale"), 60);
    // The bar stands at 100 with 40 points given, so it does not show the female points alone; the
    // tip below does.
    EXPECT_EQ(BarPos("breedFemale"), 100);
    // The numbers are padded to two places, which is why there is no space before 60 here but one
    // before 0 when nothing has been given.
    EXPECT_EQ(Tip("breedTotal"), "男:60/100    女:40/100");
    EXPECT_TRUE(Enabled("HaveBaby"));
    EXPECT_TRUE(Enabled("UseMale"));
    // m_feedFemale was not filled, so there is nothing to use. The male button is on with one
    // item, even at a full total.
    EXPECT_FALSE(Enabled("UseFemale"));
}

// With a single baby both calls leave index 0 shown. With two they wrap round: next goes 0, 1, 0,
// and previous goes from 0 back to 1.
TEST_F(BabyInfo, PreviousAndNextStepOnlyAmongTwoBabies) {
    Born(0, 1, 1100000, 12, 100, 35);
    {
        const auto dlg = Open();
        dlg->OnNext();
        dlg->OnPrevious();
        EXPECT_EQ(dlg->GetShown(), 0);
    }
    Born(1, 2, 1100001, 3, 10, 80);
    const auto dlg = Open();
    dlg->OnNext();
    EXPECT_EQ(dlg->GetShown(), 1);
    dlg->OnNext();
    EXPECT_EQ(dlg->GetShown(), 0);
    dlg->OnPrevious();
    EXPECT_EQ(dlg->GetShown(), 1);
}

TEST_F(BabyInfo, TheExperienceBarStaysWithinItsLevel) {
    // Level 0 gives an empty bar whatever the experience. 15 at level 1 is half of 30, hence 50.
    // 5000 at level 30 is held at 100, and level 60 is full even with 10.
    const struct {
        int32_t experience, level, bar;
    } cases[] = {{50, 0, 0},      {15, 1, 50},   {100, 12, 37},
                 {5000, 30, 100}, {10, 60, 100}, {720, 24, 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(CBabyInfoDlg::ExperienceBar(c.experience, c.level), c.bar);
    }
    // The need grows faster at higher levels: from 9 to 19 it rises by 300, or 30 a level, and
    // from 19 to 23 by 192, or 48 a level.
    EXPECT_EQ(CBabyInfoDlg::ExperienceNeeded(9), 174);
    EXPECT_EQ(CBabyInfoDlg::ExperienceNeeded(19), 474);
    EXPECT_EQ(CBabyInfoDlg::ExperienceNeeded(23), 666);
    EXPECT_EQ(CBabyInfoDlg::ExperienceNeeded(49), 2220);
}

TEST_F(BabyInfo, AStaminaOfFortyIsTiredInTheTipButLivelyInTheBubble) {
    // Stamina 40 sits on the border: the tip still counts it as tired, while the bubble already
    // picks a lively text.
    Born(0, 1, 1100000, 12, 100, 40, 50);
    const auto dlg = Open();
    EXPECT_EQ(Tip("thew"), "很疲劳");
    EXPECT_EQ(Tip("exper"), "LV: 12");
    MsgWriter w;
    // The body carries no field names, so the widths and their order must match what the dialog
    // reads: 16 bits, then three single bytes.
    w.put<int16_t>(0).put<uint8_t>(0).put<uint8_t>(0).put<uint8_t>(1);
    CMsg status = Reply(MSG_BABY_STATUS, w);
    dlg->OnMsg(&status);
    EXPECT_EQ(BoxText(), "您的宝宝已经很疲劳了，赶快回复他(她)的体力吧！");
    dlg->Run();  // step 1: the bubble shows
    dlg->Run();  // step 2 at once
    const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("labeltext");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(GbkToUtf8(label->GetText()), "舞技不错继续加油~");
    dlg->Run();  // the next step waits its two seconds
    // The number is the step still to come: step 2 has set its text, and step 3 is held back
    // although Run() was called again.
    EXPECT_EQ(dlg->GetBubbleStep(), 3);
    Frame(2000);
    dlg->Run();
    EXPECT_EQ(GbkToUtf8(label->GetText()), "心情不错，带我去跳舞吧~");
    Frame(2000);
    dlg->Run();
    // After the second wait the steps start over.
    EXPECT_EQ(dlg->GetBubbleStep(), 1);
    const auto* const view = m_ui.FindControlAs<Ctl2D::CCtlAvtShow>("babyavt");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->babyAction, 1);
}

TEST_F(BabyInfo, TenItemsPageByRowsAndTheLastRowsAreRefused) {
    Born(0, 1, 1100000, 12, 100, 35);
    Items(10);
    const auto dlg = Open();
    dlg->OnSlotTab(CBabyInfoDlg::SlotTab::Items);
    EXPECT_TRUE(Enabled("check7"));
    // A step moves by one row of four while eight slots are shown: page 1 begins at item 4, so
    // items 4 to 9 fill slots 0 to 5, and slot 0 shows item 4 with its count of 5.
    dlg->OnSlotScroll(1);
    EXPECT_EQ(dlg->GetSlotPage(), 1);
    EXPECT_TRUE(Enabled("check5"));  // items 4 to 9
    EXPECT_FALSE(Enabled("check6"));
    EXPECT_EQ(GbkToUtf8(m_ui.FindControlAs<Ctl2D::CCtlLabel>("itemNum0")->GetText()), "X5");
    // Page 3 would begin at item 12, past the ten items, so the page stays as it was.
    dlg->OnSlotScroll(3);
    EXPECT_EQ(dlg->GetSlotPage(), 1);
    m_sent.clear();
    // Slot 2 on page 1 is item 4 + 2 = 6, whose code is 1120003 + 6 = 1120009. Nothing is sent
    // until the question is answered.
    dlg->OnSlotDoubleClick(2);
    EXPECT_EQ(dlg->GetSelectedItem(), 6);
    EXPECT_EQ(BoxText(), "要给宝宝baby1使用item6吗？");
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].id, MSG_BABY_USE_ITEM);
    MsgWriter body;
    body.put<int32_t>(1120009).put<int32_t>(1);
    EXPECT_EQ(m_sent[0].body, body.Body());
    // Slot 7 would be item 11, which does not exist, so the earlier selection stays.
    dlg->OnSlotDoubleClick(7);  // an empty slot offers nothing
    EXPECT_EQ(dlg->GetSelectedItem(), 6);
}

TEST_F(BabyInfo, TheStomachAcheItemSaysSoWithItsFlag) {
    Born(0, 1, 1100000, 12, 100, 35);
    Items(3);  // 1120003, 1120004, 1120005
    const auto dlg = Open();
    dlg->OnSlotTab(CBabyInfoDlg::SlotTab::Items);
    dlg->OnSlotDoubleClick(2);
    m_ui.GetMessageBox()->Answer(NOTICE_OK);
    // With the list empty, the used item can no longer be looked up by its index. The dialog must
    // have kept what it needs from the time of use, and must keep it through both results below.
    Items(0);  // the list comes again before the result
    const struct {
        uint8_t     effect;
        std::string text;
    } cases[] = {{1, "宝宝吃坏肚子了，体力值减少了"}, {0, "宝宝体力值回复了20点"}};
    for (const auto& c : cases) {
        MsgWriter w;
        // Result 0 is success, and the flag after it chooses the text: 1 for the stomach ache, 0
        // for the 20 points restored.
        w.put<int32_t>(0).put<uint8_t>(c.effect);
        CMsg ack = Reply(MSG_BABY_USE_ITEM_ACK, w);
        dlg->OnMsg(&ack);
        EXPECT_EQ(BoxText(), c.text);
    }
}

TEST_F(BabyInfo, NamingCutsTheNameAndTheNurtureIndexStopsAtTwo) {
    Nurture(0, 60, 40);
    const auto dlg = Open();
    EXPECT_EQ(dlg->GetNurtureIndex(), 0);
    // The first character takes two bytes in GBK, so the name is 302 bytes long. The edit's limit
    // is raised to 1000 so that the cut to 259 bytes comes from the dialog and not from the edit.
    const std::string name = Gbk("宝") + std::string(300, 'a');
    if (auto* const edit = m_ui.FindControlAs<Ctl2D::CCtlEdit>("Petname")) {
        edit->SetTextLimit(1000);
        edit->GetTextEngine()->SetText(name.c_str());
    }
    m_sent.clear();
    dlg->OnNameOk();
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0].id, MSG_BABY_NAME);
    EXPECT_EQ(m_sent[0].body.size(), 4u + 259u + 1u);
    MsgWriter ok;
    ok.put<int32_t>(0);
    // From index 0, two successes name both babies and bring the index to 2; the third must leave
    // it there, and the born count with it.
    for (int32_t i = 0; i < 3; ++i) {
        CMsg named = Reply(MSG_BABY_NAME_ACK, ok);
        dlg->OnMsg(&named);
    }
    EXPECT_EQ(dlg->GetNurtureIndex(), 2);
    EXPECT_EQ(dlg->GetBornCount(), 2);
}

TEST_F(BabyInfo, RefusalsShowTheirTextAndAnEmptyListCloses) {
    Born(0, 1, 1100000, 12, 100, 35);
    const auto dlg = Open();
    // A result has a meaning only together with its message id: 4 is a bad name length for the
    // naming but a pet away exploring for the carrying.
    const struct {
        uint16_t    id;
        int32_t     result;
        std::string text;
    } cases[] = {
        {MSG_BABY_NURTURE_ACK, 2, "对不起，宝宝当天的培育值已满"},
        {MSG_BABY_NAME_ACK, 4, "对不起，您输入的宝宝名称长度有误"},
        {MSG_BABY_CARRY_ACK, 4, "对不起，您的宠物正在探险，无法携带宝宝"},
        {MSG_BABY_UNCARRY_ACK, 1, "对不起，该宝宝已经被您的同居室友携带，无法进行操作"},
        {MSG_BABY_USE_ITEM_ACK, 6, "对不起，无法对您未携带的宝宝使用道具"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        MsgWriter w;
        w.put<int32_t>(c.result);
        CMsg refusal = Reply(c.id, w);
        dlg->OnMsg(&refusal);
        EXPECT_EQ(BoxText(), c.text);
    }
    m_ui.CloseMessageBox();  // the box holds the screen while it is open
    MsgWriter carried;
    // Result 0 means the baby is now carried, so the two buttons change places.
    carried.put<int32_t>(0);
    CMsg carry = Reply(MSG_BABY_CARRY_ACK, carried);
    dlg->OnMsg(&carry);
    EXPECT_FALSE(Enabled("take"));
    EXPECT_TRUE(Enabled("untake"));
    MsgWriter none;
    // Result 0 with a count of 0 is a valid list without babies. The panel shows its text at once
    // and closes on a Run() after the second has passed.
    none.put<int32_t>(0).put<uint8_t>(0);
    CMsg empty = Reply(MSG_BABY_LIST, none);
    dlg->OnMsg(&empty);
    EXPECT_EQ(BoxText(), "对不起，宝宝信息错误");
    Frame(1000);
    dlg->Run();
    EXPECT_TRUE(dlg->IsClosed());
}

}  // namespace
