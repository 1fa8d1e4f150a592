// The carnival's dialogs and the baby panel against the test server's script over the real
// connection: each request is checked field by field by the script, and each reply and
// refusal it sends is read by the dialog that asked.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "ScriptSessionSupport.h"
#include "TestPaths.h"
#include "dialog/angel/AngelDlg.h"
#include "dialog/angel/AngelGiftDlg.h"
#include "dialog/angel/WishGiftListDlg.h"
#include "dialog/angel/WishListDlg.h"
#include "dialog/baby/BabyInfoDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/activity/MonsterHuntMgr.h"
#include "gamedata/family/BabyMgr.h"
#include "net/InstanceMgr.h"
#include "net/NetHandler.h"
#include "room/RoomDialogsFixture.h"

namespace {

// Joins a real client connection to whatever dialog a test has open. The constructor installs the
// layouts, creates the net handler and hooks one receiver onto it, which hands each message to
// m_babies, then m_hunt, then m_open. Nothing arrives by itself: a test sends a request, then
// pumps with Until() until the state or box text that the reply should leave behind is there.
class AngelScript : public CRoomDialogsFixture {
protected:
    AngelScript() : m_env("XDG_DATA_HOME", (m_dir.Path() / "data").string()) {
        for (const char* layout :
             {"angel/AngelDlg.xml", "angel/AngelGift.xml", "angel/WishList.xml",
              "angel/WishGiftList.xml", "Baby/BabyInfoDlg.xml", "Tips/sample.xml"}) {
            InstallContentLayout(TestSourcePath("content"), layout, m_dir.Path());
        }
        // The handler has to be in m_instance before the receiver is added below, because that
        // goes through GetNetHandler().
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
        // What arrives goes to the baby manager first, then to the open dialog, as the router
        // and the owning state hand it on.
        m_instance.GetNetHandler()->GetHandlerList().Add(NewDelegateFn<CMsg&>([this](CMsg& msg) {
            // The manager reads first so that a dialog finds it up to date when its own turn
            // comes. Clear() between the readers leaves the content in place: the dialogs still
            // read their replies after two of them.
            m_babies.OnMessage(msg);
            msg.Clear();
            m_hunt.OnMsg(msg);
            msg.Clear();
            if (m_open != nullptr) {
                m_open->OnMsg(&msg);
            }
        }));
    }
    // The receiver captured this and uses m_babies, m_hunt and m_open. A destructor's body runs
    // before the members are destroyed, so the connection closes while they still exist.
    ~AngelScript() override { m_instance.GetNetHandler()->Close(); }

    bool Until(const std::function<bool()>& done) {
        return PumpClientUntil(*m_instance.GetNetHandler(), done);
    }
    // Invokes the command directly with the control as its own sender, without looking at whether
    // it is disabled. A failed ASSERT leaves this helper but not the test that called it.
    void Press(const char* name) {
        Ctl2D::CCtlEventSink* const control = m_ui.FindControl(name);
        ASSERT_NE(control, nullptr) << name;
        control->m_onCommand.Invoke(0, control, 0);
    }
    // Gives false while no box is open, so it can be polled. The literal is UTF-8 and the box
    // holds GBK, hence the conversion.
    bool BoxSays(const char* utf8) const {
        return m_ui.GetMessageBox() != nullptr && m_ui.GetMessageBox()->GetText() == Gbk(utf8);
    }

    // Declared first among the members, so it is in force before the others are built and is
    // destroyed after them.
    CScopedEnv     m_env;
    CInstanceMgr   m_instance;
    CDialogRequest m_request;
    CBabyMgr       m_babies;
    CMonsterHuntMgr m_hunt{CMonsterHuntMgr::Role::Global};
    // Not owned: it points to a dialog on the test's stack. Each block must set it before the next
    // message is pumped, and the last one clears it before its dialog goes.
    CDialogBase*   m_open = nullptr;
};

TEST_F(AngelScript, EveryRequestReplyAndRefusalInOrder) {
    CTestServer server(ScriptFile("angels_baby.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        {
            m_request.choiceB = 0;
            CAngelDlg angel;
            m_open = &angel;
            angel.Run();
            ASSERT_TRUE(Until([&] { return angel.GetInfo().bouquets == 5; }));
            m_ui.FindControlAs<Ctl2D::CCtl3StateButton>("overcheck")->SetChecked(true);
            // The first wish is granted and raises lightDevotion to 181; the second is refused, so
            // its answer is awaited as a box text after the loop. Each press first opens a
            // question, which must be answered with NOTICE_OK.
            for (int wish = 0; wish < 2; ++wish) {
                Press("MakeOneWish");
                ASSERT_NE(m_ui.GetMessageBox(), nullptr);
                m_ui.GetMessageBox()->Answer(NOTICE_OK);
                if (wish == 0) {
                    ASSERT_TRUE(Until([&] { return angel.GetInfo().lightDevotion == 181; }));
                }
            }
            // The question and the refusal are both read through GetMessageBox(), so the text is
            // what tells them apart.
            EXPECT_TRUE(Until([&] { return BoxSays("您的天使花束数量不足，请检查。"); }));
        }
        {
            // The choices are filled in before the dialog is built. Nothing here resets them, so
            // the gift list in the next block runs with the same values.
            m_request.choiceA = 2;
            m_request.choiceB = 1;
            CWishListDlg list;
            m_open = &list;
            list.Run();
            ASSERT_TRUE(Until([&] { return list.GetTotal() == 40; }));
            list.OnPageButton(1);
            // Key 7 is awaited after the page step because at() below needs the entry to exist.
            EXPECT_TRUE(Until([&] { return list.GetCache().count(7) != 0; }));
            EXPECT_EQ(list.GetCache().at(7).texts[0], "p1");
        }
        {
            CWishGiftListDlg gifts;
            m_open = &gifts;
            gifts.Run();
            EXPECT_TRUE(Until([&] { return gifts.GetTotal() == 3; }));
        }
        {
            CAngelGiftDlg showcase;
            m_open = &showcase;
            showcase.Run();
            EXPECT_TRUE(Until([&] { return showcase.ShownCode(10) == 1111; }));
        }
        {
            // The hall asked for the babies at its start: one born, one in nurture.
            m_babies.GetBaby(0).babyId    = 701;
            m_babies.GetBaby(0).value6[1] = CBabyMgr::STATE_BORN;
            // This one is not set to STATE_BORN, so it is the baby in nurture at index 1. A
            // successful naming moves the nurture index on to 2.
            m_babies.GetBaby(1).babyId    = 702;
            CBabyInfoDlg baby;
            m_open = &baby;
            baby.Run();
            // The item reply must be in before the button is pressed. The client then counts two
            // feeding items, yet the answer is that there is none, so the text follows the
            // server's reply and not the local count.
            ASSERT_TRUE(Until([&] { return m_babies.m_feedMale == 2; }));
            Press("UseMale");
            EXPECT_TRUE(Until([&] { return BoxSays("对不起，您没有该道具"); }));
            auto* const name = m_ui.FindControlAs<Ctl2D::CCtlEdit>("Petname");
            ASSERT_NE(name, nullptr);
            name->GetTextEngine()->SetText(Gbk("乐乐").c_str());
            baby.OnNameOk();
            EXPECT_TRUE(Until([&] { return baby.GetNurtureIndex() == 2; }));
            // Keeps pumping so that the script can finish its side. m_open is cleared next, while
            // the dialog still exists, so no later message can reach a destroyed one.
            Until([&] { return !m_instance.GetNetHandler()->IsConnected(); });
            m_open = nullptr;
        }
    });
}

// The baby lists of 0, 1 and 3 babies and the item list, each asked for as the hall does.
TEST_F(AngelScript, TheBabyManagerReadsEachList) {
    CTestServer server(ScriptFile("babies.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), [this] {
        const auto ask = [](uint16_t id) { GameSend(CMsg(id), 1); };
        ask(MSG_BABY_LIST_REQUEST);
        // An empty list brings no id to wait for, so the wait is on the carried index. A slot
        // without a baby has the id -1.
        ASSERT_TRUE(Until([&] { return m_babies.GetCarriedIndex() == 0; }));
        EXPECT_EQ(m_babies.GetBaby(0).babyId, -1);
        // The same request gets the next list each time, so every step waits for an id that the
        // list before did not have: 701, then 801.
        ask(MSG_BABY_LIST_REQUEST);
        ASSERT_TRUE(Until([&] { return m_babies.GetBaby(0).babyId == 701; }));
        EXPECT_EQ(m_babies.GetBaby(1).babyId, -1);
        EXPECT_EQ(baby::Level(m_babies.GetBaby(0)), 12);
        ask(MSG_BABY_LIST_REQUEST);
        ASSERT_TRUE(Until([&] { return m_babies.GetBaby(0).babyId == 801; }));
        EXPECT_EQ(m_babies.GetBaby(1).babyId, 802);
        EXPECT_EQ(m_babies.GetCarriedIndex(), 1);
        ask(MSG_BABY_ITEMS_REQUEST);
        // One reply fills three places: the feeding count, m_clothing and m_items. The sizes are
        // asserted before m_items[0] is read.
        ASSERT_TRUE(Until([&] { return m_babies.m_feedMale == 6; }));
        ASSERT_EQ(m_babies.m_clothing.size(), 1u);
        ASSERT_EQ(m_babies.m_items.size(), 1u);
        EXPECT_EQ(m_babies.m_items[0].code, 1120003);
    });
}

// Every code of the ball and taming replies, two book lists and a delay card.
TEST_F(AngelScript, TheMonsterHuntingManagerRoundTrips) {
    m_hunt.InitMonsterBook();
    CTestServer server(ScriptFile("monster.lua"));
    // The manager's texts go to the game's message box.
    std::vector<std::string> boxes;
    // Starts from the connection's links so that requests still go out, and replaces just the
    // message box. The link keeps a reference to boxes.
    GameLinks                links = ConnectionLinks();
    links.messageBox = [&boxes](int, const std::string& text) { boxes.push_back(text); };
    SetGameLinks(std::move(links));
    const auto box = [&boxes] { return boxes.empty() ? std::string() : boxes.back(); };
    RunScriptSession(server, *m_instance.GetNetHandler(), [&] {
        m_hunt.SelectBall(1);
        m_hunt.SendEquipBall();
        ASSERT_TRUE(Until([&] { return m_hunt.GetBallCount() == 7; }));
        EXPECT_TRUE(m_hunt.SkillTest(1)) << "the equipped ball is the hunter's tool";
        EXPECT_FALSE(m_hunt.SkillTest(0) || m_hunt.SkillTest(2));
        // The texts all differ, so a wait cannot be met by the refusal before it.
        for (const char* text :
             {"狩猎球Itemcode不正确！", "您必须在房间中才能装备狩猎球！", "您没有狩猎球！"}) {
            m_hunt.SendEquipBall();
            EXPECT_TRUE(Until([&] { return box() == Gbk(text); })) << text;
        }
        CMonsterHuntMgr::SendTame(6);
        ASSERT_TRUE(Until([&] { return m_hunt.GetLastResult() == 0; }));
        // The three texts are the equip refusals above.
        EXPECT_EQ(boxes.size(), 3u) << "a taming taken shows nothing here";
        const char* const refusals[] = {"驯服失败",
                                        "怪物ID错误",
                                        "您未达到指定驯服度！",
                                        "该怪兽已驯服！",
                                        "昵称不合法！",
                                        "宠物重名了！",
                                        "宠物数已满！",
                                        "您的宠物亲密度不足，无法驯服！"};
        for (size_t i = 0; i < std::size(refusals); ++i) {
            // Of the eight refusals, the first seven answer a plain taming and the last, at i = 7,
            // answers one sent with a name.
            if (i + 1 == std::size(refusals)) {
                CMonsterHuntMgr::SendTameNamed(6, Gbk("小象"));
            } else {
                CMonsterHuntMgr::SendTame(6);
            }
            EXPECT_TRUE(Until([&] { return box() == Gbk(refusals[i]); })) << refusals[i];
        }
        CMonsterBook& book = *m_hunt.GetMonsterBook();
        CMonsterHuntMgr::RequestMonsterBook();
        // The first list is the starting point and marks nothing as new. The second puts entry 3
        // into state 1, and that counts as a new monster.
        ASSERT_TRUE(Until([&] { return !book.IsFirstList(); }));
        EXPECT_FALSE(book.HasNewMonster());
        CMonsterHuntMgr::RequestMonsterBook();
        ASSERT_TRUE(Until([&] { return book.GetEntry(3)->GetState() == 1; }));
        EXPECT_TRUE(book.HasNewMonster());
        // No further request is sent for this text; it arrives after the second book list.
        EXPECT_TRUE(Until([&] { return box() == Gbk("恭喜获得怪兽延时卡快去伙伴道具栏查看！"); }));
    });
}

}  // namespace
