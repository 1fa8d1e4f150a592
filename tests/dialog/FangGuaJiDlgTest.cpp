/*
 * Runs the idle check through its two faces, the picture test and the plain notice, which it picks
 * from the flags in the room data. Tests set those flags, then call Open, which fills the popup
 * slot, hands the dialog the test's clock and runs it once. The picture test answers the server
 * with the marked row, while the notice only closes. The last test plays both a marked answer and
 * a timeout against a scripted test server.
 */
#include "dialog/notice/FangGuaJiDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "2DControl/CtlStatic.h"
#include "ItemDlgScriptFixture.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"

namespace {

// The check on the sample layout and pictures, held in the state manager's anti-idle slot as the
// room holds it: while it is there every layer but its own waits for input.
class AntiIdleCheck : public CNoticeFixture {
protected:
    AntiIdleCheck() {
        PrepareSet("FangGuaJiDlg");
        PrepareLayout("FangGuaJiDlg/FangGuaJiDlg.xml");
        m_pics.LoadPics("FangGuaJiDlg\\");
        m_pics.LoadPics("Emblem\\");
    }

    // The dialog builds its controls in its first Run, so the clock goes in before it. The slot
    // keeps the dialog and the caller only borrows the pointer, until the slot is emptied or
    // filled again.
    CFangGuaJiDlg* Open() {
        EXPECT_TRUE(OpenAntiIdleCheck());
        auto* const check =
            dynamic_cast<CFangGuaJiDlg*>(m_states.GetPopup(CFangGuaJiDlg::POPUP_SLOT));
        if (check != nullptr) {
            check->SetClock([this] { return m_now; });
            check->Run();  // builds it
        }
        return check;
    }
    Ctl2D::CCtlEventSink* Control(const std::string& name) const { return m_ui.FindControl(name); }
    // False also for a control that is not there, so an EXPECT_FALSE on it does not prove that the
    // name exists.
    bool                  Shown(const std::string& name) const {
                         const Ctl2D::CCtlEventSink* const control = Control(name);
                         return control != nullptr && control->IsShownFlag();
    }
    // The first frame's texture of a picture control, or of an emblem of the pack.
    uint32_t ShownTexture(const std::string& name) const {
        const auto* const control = m_ui.FindControlAs<Ctl2D::CCtlStatic>(name);
        return control != nullptr && control->GetBackground() != nullptr &&
                       !control->GetBackground()->GetFrames().empty()
                   ? control->GetBackground()->GetFrames()[0].texture
                   : 0;
    }
    uint32_t EmblemTexture(uint8_t picture) const {
        std::vector<TexFrame> frames;
        m_pics.GetAnim("Emblem\\big" + std::to_string(picture) + ".an", &frames);
        return frames.empty() ? 0 : frames[0].texture;
    }

    CRoomData m_room;
    CStateMgr m_states;
    uint32_t  m_now = 1000;
};

TEST_F(AntiIdleCheck, ItDrawsTheChallengesEmblemsOnItsOwnLayerWhichTakesTheClicks) {
    m_room.m_idleCheckTime = 5;
    m_room.m_idleTargets   = {1, 6, 11, 12};
    m_room.m_idleSources   = {{{6, 1, 12, 11}, {1, 6, 11, 12}, {11, 12, 1, 6}, {12, 11, 6, 1}}};
    // Copied before Open, so the expected pictures do not depend on what the dialog does to the
    // room data.
    const auto           targets = m_room.m_idleTargets;
    const auto           sources = m_room.m_idleSources;
    CFangGuaJiDlg* const check   = Open();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->IsTestRunning());
    EXPECT_TRUE(m_ui.GetLayerRoot(UI_LAYER_PICTURE_CHECK)->HasChildren());
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_DIALOG)->HasChildren());
    EXPECT_TRUE(Shown("WinFangGuaJiSelect"));
    EXPECT_FALSE(Shown("WinFangGuaJiKick"));
    for (size_t row = 0; row < 4; ++row) {
        SCOPED_TRACE(row + 1);
        const std::string k = std::to_string(row + 1);
        // A missing control and a missing emblem both give texture 0, so this keeps two failures
        // from matching each other below.
        EXPECT_NE(EmblemTexture(targets[row]), 0u);
        EXPECT_EQ(ShownTexture("FangGuaJiTarget" + k), EmblemTexture(targets[row]));
        for (size_t column = 0; column < 4; ++column) {
            // Names count from 1, row then column: row 1 and column 2 here mean FangGuaJiSource23.
            EXPECT_EQ(ShownTexture("FangGuaJiSource" + k + std::to_string(column + 1)),
                      EmblemTexture(sources[row][column]));
        }
    }
    // Twelve seconds in, the digits count 87 (the label holds two).
    m_now += 12000;
    check->Run();
    const auto* const count = m_ui.FindControlAs<Ctl2D::CCtlNumLabel>("FangGuaJiNum");
    ASSERT_NE(count, nullptr) << "the countdown is a number of digit pictures";
    EXPECT_EQ(count->GetShownValue(), 87);

    // Clicked as a player does, through the UI manager's input.
    Settle();
    ClickControl(Control("FangGuaJiCheck3"));
    EXPECT_EQ(check->GetMarkedRow(), 3);
    ClickControl(Control("FangGuaJiOk"));
    ASSERT_EQ(SentIds(), std::vector<uint16_t>{MSG_IDLE_ANSWER});
    // The answer is the row number as marked, counted from 1, not an index.
    EXPECT_EQ(m_sent[0].GetBody()[0], 3);
    EXPECT_TRUE(check->IsClosed());

    // Its layer goes with it, and with it every control it named.
    m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr);
    // The check pointer must not be used from here on: the slot that held the dialog is empty.
    EXPECT_FALSE(m_ui.GetLayerRoot(UI_LAYER_PICTURE_CHECK)->HasChildren());
    EXPECT_EQ(Control("FangGuaJiOk"), nullptr);
}

TEST_F(AntiIdleCheck, TheNoticesShowTheirLineAndCloseOnTheirOwnOK) {
    // With both flags set, the house notice wins over the failed check.
    const struct {
        uint8_t     failed, houseClosed;
        const char* line;
    } cases[] = {{1, 0, "防挂机验证失败"},
                 {0, 1, "由于小屋主人的离开，该房间关闭。"},
                 {1, 1, "由于小屋主人的离开，该房间关闭。"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_room.m_idleCheckFailed    = c.failed;
        m_room.m_houseClosedNotice  = c.houseClosed;
        CFangGuaJiDlg* const notice = Open();
        ASSERT_NE(notice, nullptr);
        EXPECT_FALSE(notice->IsTestRunning());
        EXPECT_FALSE(Shown("WinFangGuaJiSelect"));
        EXPECT_TRUE(Shown("WinFangGuaJiKick"));
        const auto* const label = m_ui.FindControlAs<Ctl2D::CCtlLabel>("FnagGuaJiLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(GbkToUtf8(label->GetText()), c.line);
        // Opening uses up both flags, even the one whose line was not shown, so a notice does not
        // come back the next time.
        EXPECT_EQ(m_room.m_idleCheckFailed, 0);
        EXPECT_EQ(m_room.m_houseClosedNotice, 0);
        Settle();
        ClickControl(Control("FangGuaJiKickOk"));
        EXPECT_TRUE(notice->IsClosed());
        EXPECT_TRUE(m_sent.empty()) << "a notice answers nothing";
        m_states.SetPopup(CFangGuaJiDlg::POPUP_SLOT, nullptr);
    }
}

// The answers reach the test server as it expects them: the marked row, then 255 from a check
// left until its time is out.
class AntiIdleScript : public AntiIdleCheck {
protected:
    AntiIdleScript() {
        m_instance.SetNetHandler(CreateWirelink());
        SetGameLinks(ConnectionLinks());
    }
    // A destructor's body runs before its members are destroyed, so m_instance is still there to
    // close the connection.
    ~AntiIdleScript() override { m_instance.GetNetHandler()->Close(); }

    CInstanceMgr m_instance;
};

TEST_F(AntiIdleScript, TheServerHearsTheMarkedRowAndThenTheTimeout) {
    CTestServer server(
        TestServerScript::File(TestSourcePath("tools/testserver/scripts") / "anti_idle.lua"));
    RunScriptSession(
        server, *m_instance.GetNetHandler(),
        [this] {
            m_room.m_idleCheckTime = 5;
            CFangGuaJiDlg* check   = Open();
            ASSERT_NE(check, nullptr);
            check->SelectRow(2);
            check->OnOk();
            // The second check gets its time as the first did, and Open puts it in the slot in
            // place of the first.
            m_room.m_idleCheckTime = 5;
            check                  = Open();
            ASSERT_NE(check, nullptr);
            // The whole time has passed since the Run inside Open read the same clock. Reaching
            // the limit exactly already counts as out of time, so the next Run gives the timeout
            // answer and closes.
            m_now += CFangGuaJiDlg::TIME_MS;
            check->Run();
            EXPECT_TRUE(check->IsClosed());
        },
        [] {});
}

}  // namespace
