// The server notices and the message box's storage requests against the test server's script:
// the client's router hands the notices to the overlays, and what the client sends goes back
// on the same connection.

#include <gtest/gtest.h>

#include <filesystem>

#include "NoticeFixture.h"
#include "ScriptSessionSupport.h"
#include "StateMgr.h"
#include "TestPaths.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "dialog/notice/VevivCallDlg.h"
#include "gamedata/room/RoomData.h"
#include "net/InstanceMgr.h"

namespace {

// Plays a scripted server against the client and acts as the player. Each call of Step works on
// the stage held in m_step: 0 waits until the notices are up, 1 runs the banner to its end, 2
// answers both storage panels, and 3 is the end the test checks for. The painter is lent through a
// global setter, so the destructor takes it back before the members go.
class NoticeScript : public CNoticeFixture {
protected:
    // m_home must stay declared before m_env: members are built in declaration order, and the
    // variable's value is made from the directory's path.
    NoticeScript() : m_env("XDG_DATA_HOME", (m_home.Path() / "data").string()) {
        SetNoticePainter(&m_painter);
        m_states.RegisterRouter();
        SetGameLinks(ConnectionLinks());
        m_banner.LoadFonts();
        m_strip.LoadFonts();
        m_board.CreateFont();
    }
    ~NoticeScript() override {
        m_states.UnregisterRouter();
        SetNoticePainter(nullptr);
    }

    // The cast gives null for an empty slot and for a popup of another type, and && then stops
    // before IsVeviv() is called on it.
    bool NoticesArrived() const {
        return m_strip.IsShowing() && m_board.IsShowing() && m_banner.IsShowing() &&
               dynamic_cast<CVevivCallDlg*>(m_states.GetPopup(CCallPopupMgr::POPUP_SLOT)) !=
                   nullptr &&
               dynamic_cast<CVevivCallDlg*>(m_states.GetPopup(CCallPopupMgr::POPUP_SLOT))
                   ->IsVeviv();
    }
    // The client's side, a step each pump: the notices arrive; the player's own banner runs
    // to its end; the two storage panels are answered.
    void Step() {
        switch (m_step) {
            case 0:
                if (NoticesArrived()) {
                    m_strip.Draw();
                    m_board.Draw();
                    EXPECT_EQ(m_board.GetLinkTargets(),
                              std::vector<std::string>{"www.marivo.example"});
                    EXPECT_EQ(m_calls.GetTitle(), "Pal" + Gbk("对") + "Me" + Gbk("说:"));
                    m_banner.SetReportFlag();
                    // The stage moves on only here, so the expectations above run once, on the
                    // first pump that finds everything showing.
                    ++m_step;
                }
                break;
            case 1:
                m_clock.Frame(1000);
                m_banner.Draw();
                if (!m_banner.IsShowing()) {
                    ++m_step;
                }
                break;
            case 2:
                // Both panels are handled in one pump. Each box has to settle before its button is
                // looked up, and the button's id depends on the kind.
                for (const int32_t kind : {17, 18}) {
                    m_ui.OpenMessageBox(kind, 0, 0, 0);
                    Settle();
                    ClickControl(m_ui.GetMessageBox()->GetControl(
                        kind == 17 ? CNoticeDlg::CTL_BTN_CLOTH_EXPEND
                                   : CNoticeDlg::CTL_BTN_ITEM_EXPEND));
                }
                ++m_step;
                break;
            default:
                break;
        }
    }

    CNoticeRecordingPainter m_painter;
    CTempDir         m_home;
    CScopedEnv       m_env;
    CInstanceMgr     m_instance;
    CRoomData        m_room;
    CStateMgr        m_states;
    CBroadcastBanner m_banner;
    CNoticeStrip     m_strip;
    CNoticeBoard     m_board;
    CCallPopupMgr    m_calls;
    int32_t          m_step = 0;
};

TEST_F(NoticeScript, NoticesArriveAndTheClientAnswers) {
    CTestServer server(TestServerScript::File(TestSourcePath("tools/testserver/scripts") /
                                              "notices.lua"));
    RunScriptSession(server, *m_instance.GetNetHandler(), {}, [this] { Step(); });
    // If the notices never arrived, m_step would stay 0 and the expectations inside Step would
    // never run; this check catches that.
    EXPECT_EQ(m_step, 3);
}

}  // namespace
