// The alchemy dialog on its sample layout: the material request at creation, the recipe page and
// its scrolling, the material pages and stone rows, the purchase and its answers, the synthesis
// panel with its rate, confirmation and driven animation, and the results. Short replies and
// replies naming no record change nothing.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "MsgWriter.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "room/RoomDialogsFixture.h"

namespace {

class SoundingRefineDlg : public CRefineDlg {
public:
    std::vector<int32_t> sounds;

protected:
    void PlaySound(int32_t id) override { sounds.push_back(id); }
};

constexpr uint8_t REFINE_BADGE = 25;

class RefineDialog : public CRoomDialogsFixture {
protected:
    RefineDialog() {
        InstallContentLayout(TestSourcePath("content"), "RefineDlg/RefineDlg.xml", m_dir.Path());
        CSecurityPassword::GetInstance().ResetSession();
        m_time = CreateLocalTime();
        m_time->SetStep(10);
        m_time->SetTime(50000);
        SetMale(true);
    }
    ~RefineDialog() override {
        CSecurityPassword::GetInstance().SetHooks({});
        CSecurityPassword::GetInstance().ResetSession();
    }

    void SetMale(bool male) {
        if (CPlayerInfo* const local = m_players.GetLocalPlayer()) {
            local->gender = male ? 1 : 0;
        }
    }
    // The dialog after a 2140 with these (kind, count) entries.
    std::unique_ptr<SoundingRefineDlg> Open(std::vector<std::pair<uint8_t, uint8_t>> held,
                                            uint8_t                                  progress = 3) {
        auto dlg = std::make_unique<SoundingRefineDlg>();
        dlg->SetLocalTime(m_time.get());
        dlg->Run();
        MsgWriter wire;
        wire.put(progress).put(static_cast<uint8_t>(held.size()));
        for (const auto& [kind, count] : held) {
            wire.put(kind).put(count);
        }
        Reply(*dlg, MSG_REFINE_INFO, wire);
        m_sent.clear();
        dlg->sounds.clear();  // the opening's own
        return dlg;
    }
    static void Reply(CDialogBase& dlg, uint16_t id, const MsgWriter& wire) {
        CMsg msg = wire.As(id);
        dlg.OnMsg(&msg);
    }
    static MsgWriter Result(int32_t result, uint8_t recipe, uint8_t longTerm = 0,
                            uint8_t progress = 255) {
        return MsgWriter().put(result).put(recipe).put(longTerm).put(progress);
    }
    std::string BoxText() const {
        return m_ui.GetMessageBox() != nullptr ? GbkToUtf8(m_ui.GetMessageBox()->GetText())
                                               : "<none>";
    }
    void Answer(int32_t code) {
        ASSERT_NE(m_ui.GetMessageBox(), nullptr);
        m_ui.GetMessageBox()->m_onAnswer.Invoke(code);
        m_ui.CloseMessageBox();
    }
    void Advance(SoundingRefineDlg& dlg, uint32_t ms) {
        m_time->SetTime(m_time->GetTime() + ms);
        dlg.Update();
    }
    // The panel of the recipe in slot `slot` of the first page.
    void OpenPanel(CRefineDlg& dlg, int32_t slot) {
        dlg.OnRecipeSelect(slot);
        dlg.OnOpenPanelClick();
        m_ui.CloseMessageBox();
    }
    int32_t Rate() const {
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlNumLabel>("numper");
        return label != nullptr ? label->GetShownValue() : -1;
    }

    std::unique_ptr<ILocalTime> m_time;
};

TEST_F(RefineDialog, CreationAsksForTheMaterialsAndTheReplyDrawsTheWindow) {
    auto dlg = std::make_unique<SoundingRefineDlg>();
    dlg->Run();
    ASSERT_TRUE(dlg->IsCreated());
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_REFINE_INFO_REQUEST}));
    EXPECT_EQ(m_sent[0].flag, 0);
    EXPECT_FALSE(Shown("win_refine"));
    EXPECT_FALSE(Enabled("dohecheng"));

    // No materials at all: every recipe shows its question mark and its empty board.
    Reply(*dlg, MSG_REFINE_INFO, MsgWriter().put<uint8_t>(49).put<uint8_t>(0));
    EXPECT_TRUE(Shown("win_refine"));
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlProgressBar>("progress")->GetPos(), 99);
    for (int32_t slot = 1; slot <= 6; ++slot) {
        EXPECT_TRUE(Shown("wenhao" + std::to_string(slot)));
        EXPECT_TRUE(Shown("emptyBoard" + std::to_string(slot)));
        EXPECT_FALSE(Shown("upBoard" + std::to_string(slot)));
    }
    EXPECT_EQ(Text("daojuname1"), "暗香发型");
    dlg->OnRecipeSelect(0);
    EXPECT_EQ(Text("cailiao_0"), "玻璃0/8");
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("cailiao_0")->GetTextColour(), 0xFFB8B8B8u);
    EXPECT_EQ(Text("cailiao_3"), "精灵之翼0/3");
    EXPECT_TRUE(Shown("showpicwenhao"));
    EXPECT_FALSE(Enabled("dohecheng"));

    // A short reply changes nothing.
    Reply(*dlg, MSG_REFINE_INFO, MsgWriter().put<uint8_t>(3).put<uint8_t>(2).put<uint8_t>(0));
    EXPECT_EQ(dlg->GetProgress(), 49);
}

TEST_F(RefineDialog, TheRecipePageScrollsToTheLastSix) {
    auto dlg = Open({{REFINE_BADGE, 6}, {0, 3}});
    dlg->OnRecipeSelect(0);
    dlg->OnRecipeScroll(0);  // the same offset: the selection and its labels stay
    EXPECT_TRUE(Check("check1")->IsChecked());
    EXPECT_EQ(Text("cailiao_0"), "玻璃0/8");

    dlg->OnRecipeScroll(43);
    EXPECT_EQ(dlg->GetRecipeOffset(), 43);
    EXPECT_EQ(Text("daojuname1"), "炼金上衣");
    EXPECT_EQ(Text("daojuname6"), "蘑菇滴滴");
    EXPECT_FALSE(Check("check1")->IsChecked());
    EXPECT_EQ(Text("cailiao_0"), "");
    EXPECT_TRUE(Shown("picshow6"));  // ready: its picture
    EXPECT_EQ(dlg->GetShownItem(5).code, 1000203);
    EXPECT_TRUE(Shown("emptyBoard6"));
    EXPECT_FALSE(Shown("upBoard6"));
    dlg->OnRecipeSelect(5);
    EXPECT_TRUE(Enabled("dohecheng"));
    EXPECT_EQ(Text("cailiao_0"), "好友徽章6/6");
}

TEST_F(RefineDialog, ClothesShowTheCodeOfThePlayersGender) {
    SetMale(false);
    auto dlg = Open({{0, 5}});  // wheat: recipe 22 is started
    dlg->OnRecipeScroll(18);
    EXPECT_TRUE(Shown("upBoard5"));
    EXPECT_EQ(dlg->GetShownItem(4).code, 21945);
    EXPECT_EQ(dlg->GetShownItem(4).male, 0);
    dlg->OnRecipeSelect(4);
    EXPECT_EQ(dlg->GetShownItem(CRefineDlg::PREVIEW).code, 21945);
    EXPECT_EQ(Text("cailiao_0"), "小麦5/30");
}

TEST_F(RefineDialog, MaterialPagesAndStoneRows) {
    auto dlg = Open({{0, 4}, {5, 2}, {3, 9}, {20, 1}, {24, 2}, {255, 9}, {40, 9}});
    // Sorted by grade, then count: the honeys none of which is held come before the wheat.
    const auto& shicai = dlg->GetPageList(refine::PAGE_SHICAI);
    ASSERT_EQ(shicai.size(), 7u);
    EXPECT_EQ(shicai[0]->kind, 1);
    EXPECT_EQ(shicai[2]->kind, 0);
    EXPECT_EQ(Text("text3"), "小麦    X4");
    EXPECT_EQ(dlg->GetPageList(refine::PAGE_TESHU).size(), 8u);

    dlg->OnPageTabClick(3);
    EXPECT_FALSE(Shown("text1"));
    EXPECT_TRUE(Shown("buy1"));
    EXPECT_EQ(Text("stonename1"), "初级炼金石");
    EXPECT_EQ(Text("stonemany1"), "1");
    EXPECT_EQ(Text("stoneprice3"), "500M");
    EXPECT_EQ(Text("stonedes1"), "合成时放入低级炼金石可提高基础合成率20%");
    dlg->OnListScroll(2);
    EXPECT_EQ(Text("stonename1"), "高级炼金石");
    EXPECT_EQ(Text("stonename3"), "保留石");
    EXPECT_EQ(Text("stonemany3"), "2");

    // A list page and back: the stone rows keep what they showed.
    dlg->OnPageTabClick(1);
    EXPECT_FALSE(Shown("buy1"));
    EXPECT_TRUE(Shown("peijian"));
    dlg->OnPageTabClick(3);
    EXPECT_EQ(Text("stonename1"), "高级炼金石");
}

TEST_F(RefineDialog, BuyingAStone) {
    auto dlg = Open({{24, 1}});
    dlg->OnPageTabClick(3);
    dlg->OnListScroll(2);
    dlg->OnBuyStoneClick(2);
    EXPECT_EQ(BoxText(), "您确定要购买保留石吗？");
    Answer(NOTICE_NO);
    EXPECT_TRUE(m_sent.empty());

    dlg->OnBuyStoneClick(2);
    Answer(NOTICE_YES);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_SHOP_BUY}));
    EXPECT_EQ(
        m_sent[0].body,
        MsgWriter().put<uint32_t>(101199).put<uint8_t>(0).put<uint8_t>(0).put<uint32_t>(0).Body());
    EXPECT_EQ(m_sent[0].flag, 1);

    m_sent.clear();
    Reply(*dlg, MSG_SHOP_BOUGHT, MsgWriter().put<int32_t>(0).put<int32_t>(7).put<uint32_t>(101199));
    EXPECT_EQ(BoxText(), "购买 保留石成功");
    EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_KEEP), 2);
    EXPECT_EQ(Text("stonemany3"), "2");
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PURCHASE_REFRESH}));
    m_ui.CloseMessageBox();

    // A refusal shows its text only; an item that is no stone credits nothing.
    m_sent.clear();
    Reply(*dlg, MSG_SHOP_BOUGHT, MsgWriter().put<int32_t>(-18));
    EXPECT_EQ(BoxText(), "您所购买的炼金石数量已达到上限,不能继续购买");
    EXPECT_TRUE(m_sent.empty());
    m_ui.CloseMessageBox();
    Reply(*dlg, MSG_SHOP_BOUGHT, MsgWriter().put<int32_t>(0).put<int32_t>(7).put<uint32_t>(17717));
    EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_KEEP), 2);
    EXPECT_TRUE(m_sent.empty());

    // With the security password on, the purchase waits for it.
    auto& guard                 = CSecurityPassword::GetInstance();
    guard.m_hasPassword         = 1;
    int                   asked = 0;
    SecurityPasswordHooks hooks;
    hooks.openDialog = [&asked] { ++asked; };
    guard.SetHooks(std::move(hooks));
    dlg->OnBuyStoneClick(0);
    Answer(NOTICE_YES);
    EXPECT_TRUE(m_sent.empty());
    EXPECT_EQ(asked, 1);
}

TEST_F(RefineDialog, ThePanelsRateFollowsStonesAndMultiplier) {
    // Recipe 33 (base 0.45) on page offset 30, slot 3.
    auto dlg = Open({{2, 60}, {7, 3}, {11, 30}, {19, 30}, {20, 2}, {22, 2}});
    dlg->OnRecipeScroll(30);
    dlg->OnRecipeSelect(3);
    dlg->OnOpenPanelClick();
    EXPECT_EQ(BoxText(), "目前爱心弹头（黄）合成成功率为45%,使用界面下方炼金石可提高合成成功率");
    m_ui.CloseMessageBox();
    EXPECT_EQ(Rate(), 45);
    EXPECT_FALSE(Enabled("win_refine"));
    EXPECT_TRUE(Shown("win_refineWay"));
    dlg->OnStoneRightArrow(0);
    dlg->OnStoneLeftArrow(0);
    EXPECT_EQ(Rate(), 44);

    dlg->OnStoneRightArrow(4);  // high in slot 5
    EXPECT_EQ(dlg->GetChoice().high, 1);
    EXPECT_EQ(Rate(), 89);  // 0.9 stored as a float first
    Check("time2")->SetChecked(true);
    dlg->OnMultiplierClick(2);
    EXPECT_EQ(BoxText(), "您将使用2倍素材来提高合成成功率");
    m_ui.CloseMessageBox();
    Check("time3")->SetChecked(true);
    dlg->OnMultiplierClick(3);
    EXPECT_FALSE(Check("time2")->IsChecked());
    EXPECT_EQ(BoxText(), "您将使用3倍素材来提高合成成功率");
    m_ui.CloseMessageBox();
    EXPECT_EQ(dlg->GetChoice().k, 2);
    EXPECT_EQ(Text("ditem1"), "菊花蜜 X60");
    EXPECT_EQ(Text("ditem2"), "玻璃 X3");
    EXPECT_EQ(Rate(), 99);  // 126 shown as 99

    // The confirmation lowers the rate; the long rate is a fifth of it before.
    dlg->OnSynthesizeClick();
    EXPECT_EQ(BoxText(),
              "该道具您拥有5个的成功率为99%,\n该道具您拥有10个的成功率为25%,\n您确定合成吗？");
    Answer(NOTICE_NO);
    EXPECT_EQ(dlg->GetChoice().rate, 99);
    EXPECT_TRUE(m_sent.empty());

    // Opening the panel again clears the choice.
    dlg->OnClosePanelClick();
    EXPECT_TRUE(Enabled("win_refine"));
    OpenPanel(*dlg, 3);
    EXPECT_EQ(dlg->GetChoice().k, 0);
    EXPECT_EQ(dlg->GetChoice().high, 0);
    EXPECT_EQ(Text("ditem1"), "菊花蜜 X20");
    EXPECT_EQ(Text("ditem4"), "幻影粉末 X10");
}

TEST_F(RefineDialog, TheSlotsAndProtectionRefuseWhatIsNotHeld) {
    auto dlg = Open({{REFINE_BADGE, 6}, {23, 1}});
    dlg->OnRecipeScroll(43);
    OpenPanel(*dlg, 5);
    dlg->OnStoneRightArrow(4);
    EXPECT_EQ(BoxText(), "您的高级炼金石不够，请到炼金手册购买");
    m_ui.CloseMessageBox();
    EXPECT_EQ(dlg->GetChoice().slots[4], 0);
    dlg->OnProtectArrow(refine::ARROW_LEFT);
    EXPECT_EQ(BoxText(), "您没有保留石，请到炼金手册购买");
    m_ui.CloseMessageBox();
    EXPECT_EQ(dlg->GetChoice().protection, 0);
    dlg->OnProtectArrow(refine::ARROW_RIGHT);
    EXPECT_EQ(dlg->GetChoice().protection, 1);
    EXPECT_TRUE(Shown("wanbishi"));
    EXPECT_FALSE(Shown("wanbishiguan"));
}

TEST_F(RefineDialog, AConfirmedSynthesisAnimatesThenSends) {
    auto dlg = Open({{REFINE_BADGE, 12}, {20, 1}});
    dlg->OnRecipeScroll(43);
    OpenPanel(*dlg, 5);
    dlg->OnStoneRightArrow(0);
    dlg->OnSynthesizeClick();
    Answer(NOTICE_YES);
    EXPECT_EQ(dlg->sounds, (std::vector<int32_t>{CRefineDlg::SOUND_START}));
    EXPECT_TRUE(dlg->IsPhase1());
    EXPECT_TRUE(Shown("xuanwo"));
    EXPECT_FALSE(Enabled("win_refineWay"));

    Advance(*dlg, 2999);
    EXPECT_TRUE(dlg->IsPhase1());
    Advance(*dlg, 1);
    EXPECT_FALSE(Shown("xuanwo"));
    EXPECT_TRUE(dlg->IsPhase2());
    EXPECT_EQ(dlg->sounds.back(), CRefineDlg::SOUND_SUCCESS);
    Advance(*dlg, 1999);
    EXPECT_TRUE(m_sent.empty());
    Advance(*dlg, 1);
    ASSERT_EQ(SentIds(), (std::vector<uint16_t>{MSG_REFINE}));
    EXPECT_EQ(m_sent[0].flag, 0);
    EXPECT_EQ(m_sent[0].body, MsgWriter()
                                  .put<uint32_t>(1000203)
                                  .put<uint8_t>(1)
                                  .put<uint8_t>(0)
                                  .put<uint8_t>(0)
                                  .put<uint8_t>(0)
                                  .put<uint8_t>(0)
                                  .put<uint8_t>(48)
                                  .Body());
    Advance(*dlg, 5000);
    EXPECT_EQ(SentIds().size(), 1u);

    // Result 10: a refusal that leaves the counts and the choice, and gives the panel back.
    m_sent.clear();
    Reply(*dlg, MSG_REFINE_ACK, Result(10, 48));
    EXPECT_EQ(BoxText(), "所选石头不够");
    m_ui.CloseMessageBox();
    EXPECT_TRUE(Enabled("win_refineWay"));
    EXPECT_EQ(dlg->GetChoice().slots[0], 1);
    EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_LOW), 1);

    // Success: the counts go down, the award box shows, the balance is asked for.
    Reply(*dlg, MSG_REFINE_ACK, Result(0, 48, 1, 255));
    ASSERT_NE(m_ui.GetMessageBox(), nullptr);
    EXPECT_EQ(m_ui.GetMessageBox()->GetKind(), 19);
    EXPECT_EQ(dlg->GetProgress(), 3);
    EXPECT_EQ(SentIds(), (std::vector<uint16_t>{MSG_PURCHASE_REFRESH}));
    EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), REFINE_BADGE), 6);
    EXPECT_EQ(refine::StoneCount(dlg->GetHeld(), refine::STONE_LOW), 0);
    EXPECT_EQ(Text("cailiao_0"), "好友徽章6/6");
    Answer(NOTICE_CLOSE);
    EXPECT_FALSE(Shown("win_refineWay"));
    EXPECT_TRUE(Enabled("win_refine"));

    // A recipe past the table changes no count and gives the windows back.
    Reply(*dlg, MSG_REFINE_ACK, Result(5, 49));
    m_ui.CloseMessageBox();
    EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), REFINE_BADGE), 6);
    EXPECT_TRUE(Enabled("win_refine"));
}

TEST_F(RefineDialog, ACheckThatFailsAtConfirmationStartsNothing) {
    auto dlg = Open({{REFINE_BADGE, 6}, {23, 1}});
    dlg->OnRecipeScroll(43);
    OpenPanel(*dlg, 5);
    Check("time2")->SetChecked(true);
    dlg->OnMultiplierClick(2);
    m_ui.CloseMessageBox();
    dlg->OnSynthesizeClick();
    EXPECT_EQ(BoxText(), refine::SHORT_MATERIALS);
    m_ui.CloseMessageBox();
    EXPECT_FALSE(dlg->IsPhase1());
    EXPECT_TRUE(dlg->sounds.empty());
}

// A layout that lacks most controls: they are passed over, and the replies still count.
TEST_F(RefineDialog, ALayoutWithoutItsControlsStillCounts) {
    Write("RefineDlg\\RefineDlg.xml",
          "<Screen><WinMainEffect name=\"WinMainEffect\" x=\"0\" y=\"0\" w=\"640\" h=\"480\">"
          "<Window name=\"win_refine\" x=\"0\" y=\"0\" w=\"640\" h=\"480\"/>"
          "</WinMainEffect></Screen>");
    auto dlg = Open({{REFINE_BADGE, 6}, {20, 1}});
    ASSERT_TRUE(dlg->IsCreated());
    EXPECT_FALSE(dlg->IsClosed());
    EXPECT_TRUE(Shown("win_refine"));
    dlg->OnRecipeScroll(43);
    dlg->OnRecipeSelect(5);
    dlg->OnOpenPanelClick();
    dlg->OnStoneRightArrow(0);
    EXPECT_EQ(dlg->GetChoice().low, 1);
    dlg->OnPageTabClick(3);
    dlg->OnListScroll(2);
    Reply(*dlg, MSG_REFINE_ACK, Result(0, 48, 0, 7));
    EXPECT_EQ(dlg->GetProgress(), 7);
    EXPECT_EQ(refine::HeldCount(dlg->GetHeld(), REFINE_BADGE), 0);
}

}  // namespace
