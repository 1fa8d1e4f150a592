// The server notices over every screen: the broadcast banner, the notice strip, the bulletin
// board and the call popups, on a hand clock, with a painter that measures every byte 6 pixels
// wide and records what is drawn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlTextList.h"
#include "2DControl/CtlWebBrowse.h"
#include "MsgWriter.h"
#include "NoticeFixture.h"
#include "StateMgr.h"
#include "dialog/notice/BroadcastBanner.h"
#include "dialog/notice/CallPopupMgr.h"
#include "dialog/notice/NoticeBoard.h"
#include "dialog/notice/NoticeStrip.h"
#include "dialog/notice/VevivCallDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/room/RoomData.h"
#include "net/MsgIds.h"
#include "system/InputMgrDInput.h"

namespace {

// Keeps the addresses it is given and opens nothing. It reports success each time, so a false from
// CNoticeBoard::OpenLink is the board's own refusal.
class CLinkCatcher final : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

// The state source reads this whenever it is asked, so a test changes screens by assigning it. The
// fixture's constructor sets it back to 3 for the next test.
int32_t g_testStateId = 3;

class NoticeOverlay : public CNoticeFixture {
protected:
    NoticeOverlay() {
        // The painter goes in ahead of the font loading below, since fonts are handed out by its
        // GetFont.
        SetNoticePainter(&m_painter);
        SetNoticeStateSource([] { return g_testStateId; });
        g_testStateId = 3;
        CNoticeBoard::SetOpener(&m_links);
        m_banner.LoadFonts();
        m_strip.LoadFonts();
        m_board.CreateFont();
        m_calls.LoadFonts();
    }
    ~NoticeOverlay() override {
        // The opener and the painter are members of this fixture, but the hooks to them outlive
        // it. The destructor body runs before the members are destroyed, so the hooks are taken
        // out while their targets still exist.
        CNoticeBoard::SetOpener(nullptr);
        SetNoticeStateSource(nullptr);
        SetNoticePainter(nullptr);
    }

    // Writes the fields in the order the banner reads them. Result 0 goes with a banner to show;
    // the tests use 1 for a message that must change nothing.
    static CMsg Banner(int32_t result, int32_t type, const std::string& sender,
                       const std::string& receiver, const std::string& message) {
        return MsgWriter(MSG_BANNER)
            .i32(result)
            .i32(type)
            .str(sender)
            .str(receiver)
            .str(message)
            .Get();
    }
    static CMsg Call(uint16_t id, int32_t result, uint8_t side, uint8_t kind,
                     const std::string& text = "hi") {
        return MsgWriter(id).i32(result).str("A").str("B").u8(side).u8(kind).str(text).Get();
    }
    // The clock moves on by `ms`, then the overlays draw.
    void DrawAfter(uint32_t ms) {
        // The clock moves in one jump, so DrawAfter(100 * 20) shifts a text by 100 pixels at 20 ms
        // each with a single draw. Clearing the painter first leaves just this draw in its lists.
        m_clock.Frame(ms);
        m_painter.Clear();
        m_strip.Draw();
        m_board.Draw();
        m_banner.Draw();
    }
    size_t Sent(uint16_t id) const {
        size_t count = 0;
        for (const CMsg& msg : m_sent) {
            count += msg.GetID() == id ? 1 : 0;
        }
        return count;
    }

    CNoticeRecordingPainter m_painter;
    CLinkCatcher      m_links;
    CBroadcastBanner  m_banner;
    CNoticeStrip      m_strip;
    CNoticeBoard      m_board;
    CCallPopupMgr     m_calls;
};

// --- banner --------------------------------------------------------------------------------------

TEST_F(NoticeOverlay, TheBannerTextFollowsItsTypeAndOddMessagesChangeNothing) {
    // Types 3 and 4 share one wording, and 1 and 6 to 9 share another. The style still tells them
    // apart, being the type minus one.
    const struct {
        int32_t     type;
        const char* text;
    } cases[] = {
        {1, "玩家A对玩家B告白说：M"}, {2, "玩家A和玩家B喜结连理：M"}, {3, "玩家A对玩家B说：M"},
        {4, "玩家A对玩家B说：M"},     {5, "玩家A召唤玩家B：M"},       {6, "玩家A对玩家B告白说：M"},
        {7, "玩家A对玩家B告白说：M"}, {8, "玩家A对玩家B告白说：M"},   {9, "玩家A对玩家B告白说：M"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CMsg msg = Banner(0, c.type, "A", "B", "M");
        m_banner.OnMessage(msg);
        EXPECT_EQ(m_banner.GetText(), Gbk(c.text));
        EXPECT_EQ(m_banner.GetStyle(), c.type - 1);
        EXPECT_TRUE(m_banner.IsShowing());
    }
    const std::string before = m_banner.GetText();
    for (const int32_t type : {0, 10, -1}) {
        CMsg msg = Banner(0, type, "X", "Y", "Z");
        m_banner.OnMessage(msg);
    }
    CMsg failed = Banner(1, 2, "X", "Y", "Z");
    m_banner.OnMessage(failed);
    // This message ends after the first name. Nothing of it may be taken over, so the old text
    // stays, and so does style 8 from type 9.
    m_banner.OnMessage(MsgWriter(MSG_BANNER).i32(0).i32(2).str("X").Get());
    EXPECT_EQ(m_banner.GetText(), before);
    EXPECT_EQ(m_banner.GetStyle(), 8);

    // Names and messages longer than their buffers are cut on a whole character.
    std::string longName = "a";
    std::string longText = "b";
    // Both texts become 1 + 200 * 2 = 401 bytes long. The single byte in front puts the character
    // boundaries on odd lengths, so 19 = 1 + 9 * 2 for the name and 259 = 1 + 129 * 2 for the
    // message cut no character in half.
    for (int i = 0; i < 200; ++i) {
        longName += Gbk("名");
        longText += Gbk("话");
    }
    CMsg msg = Banner(0, 3, longName, "B", longText);
    m_banner.OnMessage(msg);
    EXPECT_EQ(m_banner.GetText(), Gbk("玩家") + longName.substr(0, 19) + Gbk("对玩家") + "B" +
                                      Gbk("说：") + longText.substr(0, 259));
}

TEST_F(NoticeOverlay, TheBannerScrollsThreePassesAndReportsTheOwnBannerOnceEvenHidden) {
    m_banner.SetReportFlag();
    m_banner.Show("abc");  // 18 pixels: a pass ends past 18 + 336 pixels
    g_testStateId = 10;    // a play screen: counted, not drawn
    // A pixel takes 20 ms. The pass ends when the offset is greater than 18 + 336 = 354, which is
    // at pixel 355, so one pass lasts 355 * 20 = 7100 ms and all three 21300 ms.
    constexpr uint32_t PASS_MS = (18 + 336 + 1) * 20;
    uint32_t elapsed = 0;
    int32_t  drawn   = 0;
    // The limit of four passes ends the loop if the banner never stops; the exact check on elapsed
    // then fails.
    while (m_banner.IsShowing() && elapsed < 4 * PASS_MS) {
        DrawAfter(20);
        elapsed += 20;
        drawn += static_cast<int32_t>(m_painter.texts.size() + m_painter.quads.size());
        if (elapsed == PASS_MS) {
            EXPECT_EQ(m_banner.GetPasses(), 1);
        }
    }
    EXPECT_EQ(elapsed, 3 * PASS_MS);
    EXPECT_EQ(drawn, 0);
    EXPECT_EQ(Sent(MSG_BANNER_DONE), 1u);
    EXPECT_EQ(m_sentFlags.back(), 1);
    EXPECT_FALSE(m_banner.GetReportFlag());

    // A banner of someone else ends without a word to the server.
    m_banner.Show("abc");
    for (uint32_t t = 0; t < 3 * PASS_MS; t += 20) {
        DrawAfter(20);
    }
    EXPECT_FALSE(m_banner.IsShowing());
    EXPECT_EQ(Sent(MSG_BANNER_DONE), 1u);

    // The player's own banner replaced before its end: the replacing banner reports.
    m_banner.SetReportFlag();
    m_banner.Show("abc");
    DrawAfter(PASS_MS);
    CMsg other = Banner(0, 3, "X", "Y", "Z");
    // This message sets no report flag of its own. The pass count starts again, but the flag of
    // the replaced banner survives, so the report comes at the end of the new one.
    m_banner.OnMessage(other);
    EXPECT_EQ(m_banner.GetPasses(), 0);
    while (m_banner.IsShowing()) {
        DrawAfter(20);
    }
    EXPECT_EQ(Sent(MSG_BANNER_DONE), 2u);
}

TEST_F(NoticeOverlay, TheBannerShowsWholeCharactersInItsColoursAndPictures) {
    CMsg msg = Banner(0, 4, "", "", "");  // type 4: 玩家对玩家说：
    m_banner.OnMessage(msg);
    const std::string& text = m_banner.GetText();
    // A character is drawn once it fits whole: 20 pixels hold one of 12 with 8 left over, and the
    // second needs 24. The text starts at 336 - 20 = 316.
    DrawAfter(20 * 20);  // 20 pixels in: one character of 12, not two
    ASSERT_EQ(m_painter.texts.size(), 1u);
    EXPECT_EQ(m_painter.texts[0].text, text.substr(0, 2));
    EXPECT_EQ(m_painter.texts[0].rect.left, 336 - 20);
    EXPECT_EQ(m_painter.texts[0].rect.top, 21);
    EXPECT_EQ(m_painter.texts[0].rect.right, 336);
    EXPECT_EQ(m_painter.texts[0].rect.bottom, 57);
    EXPECT_EQ(m_painter.texts[0].colour, 0xFFFFFC0Au);
    EXPECT_EQ(m_painter.texts[0].shadowColour, 0xFFFF0042u);
    EXPECT_EQ(m_painter.texts[0].shadow, 1);
    DrawAfter(4 * 20);  // 24 pixels: two characters
    EXPECT_EQ(m_painter.texts[0].text, text.substr(0, 4));

    ASSERT_EQ(m_painter.quads.size(), 2u) << "the back and the decoration";
    // Copied and not referenced, because a later DrawAfter clears and refills the list while back
    // is still needed for the comparison.
    const CNoticeRecordingPainter::Quad back = m_painter.quads[0];
    EXPECT_EQ(back.left, 0);
    EXPECT_EQ(back.top, 20);
    EXPECT_EQ(back.right, 336);
    EXPECT_EQ(back.bottom, 58);
    // The quad is 336 by 38 pixels. 336 / 512 = 0.65625 and 38 / 64 = 0.59375, which fits a
    // picture that fills only part of a 512 by 64 texture.
    EXPECT_FLOAT_EQ(back.u1, 0.65625f);
    EXPECT_FLOAT_EQ(back.v1, 0.59375f);
    EXPECT_NE(back.texture, 0u) << "Item2D_Pack\\BannerBack4.an";
    const CNoticeRecordingPainter::Quad deco = m_painter.quads[1];
    EXPECT_EQ(deco.left, 302);
    EXPECT_EQ(deco.right, 370);
    EXPECT_FLOAT_EQ(deco.u1, 0.53125f);
    DrawAfter(200);  // the pictures' second frame
    EXPECT_NE(m_painter.quads[0].texture, back.texture);

    const struct {
        int32_t type;
        float   left, top, right, bottom, u1;
        // Added to the left edge of the text. For type 8 the text starts at 336 - 100 - 29 = 207,
        // for the other two at 236.
        int32_t textShift;
    } places[] = {
        {6, 302, 9, 362, 86, 1.0f, 0},
        {7, 282, 4, 423, 81, 0.53125f, 0},
        {8, 302, 9, 370, 69, 0.53125f, -29},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.type);
        CMsg typed = Banner(0, p.type, "A", "B", "M");
        // A new message restarts the scroll, so the 2000 ms below give exactly 100 pixels, however
        // far the case before had come.
        m_banner.OnMessage(typed);
        DrawAfter(100 * 20);
        ASSERT_EQ(m_painter.quads.size(), 2u);
        EXPECT_EQ(m_painter.quads[1].left, p.left);
        EXPECT_EQ(m_painter.quads[1].top, p.top);
        EXPECT_EQ(m_painter.quads[1].right, p.right);
        EXPECT_EQ(m_painter.quads[1].bottom, p.bottom);
        EXPECT_FLOAT_EQ(m_painter.quads[1].u1, p.u1);
        EXPECT_EQ(m_painter.texts[0].rect.left, 336 - 100 + p.textShift);
    }
}

TEST_F(NoticeOverlay, TheBannerKeepsItsInstancePointerForItsLife) {
    EXPECT_EQ(g_pBroadcastBanner, &m_banner);
    CBroadcastBanner::ClearInstance();
    EXPECT_EQ(g_pBroadcastBanner, nullptr);
    {
        // Constructing a banner takes the global pointer and destroying it clears the pointer. It
        // does not go back to m_banner, which is still alive but no longer registered after
        // ClearInstance.
        CBroadcastBanner other;
        EXPECT_EQ(g_pBroadcastBanner, &other);
        EXPECT_FALSE(other.IsShowing());
        other.Show("");
        EXPECT_FALSE(other.IsShowing()) << "an empty text shows nothing";
    }
    EXPECT_EQ(g_pBroadcastBanner, nullptr);
}

// --- strip and board -----------------------------------------------------------------------------

TEST_F(NoticeOverlay, TheStripCrossesTheScreenOnce) {
    m_strip.Show("");
    EXPECT_FALSE(m_strip.IsShowing());
    m_strip.Show("abcd");  // 24 pixels
    DrawAfter(0);
    ASSERT_EQ(m_painter.quads.size(), 1u);
    EXPECT_EQ(m_painter.quads[0].right, 800);
    EXPECT_EQ(m_painter.quads[0].bottom, 20);
    EXPECT_EQ(m_painter.quads[0].colour, 0x7F000000u);
    EXPECT_EQ(m_painter.quads[0].texture, 0u);
    DrawAfter(100 * 20);
    ASSERT_EQ(m_painter.texts.size(), 1u);
    EXPECT_EQ(m_painter.texts[0].text, "abcd");
    EXPECT_EQ(m_painter.texts[0].rect.left, 700);
    EXPECT_EQ(m_painter.texts[0].rect.top, 1);
    EXPECT_EQ(m_painter.texts[0].colour, 0xFFFFFFFFu);
    // Brings the offset to 824 = 800 + 24, the width of the screen plus that of the text. The
    // strip ends when the offset is greater than this, one pixel later.
    DrawAfter((824 - 100) * 20);
    EXPECT_TRUE(m_strip.IsShowing()) << "at 824 pixels the text is just out";
    DrawAfter(20);
    EXPECT_FALSE(m_strip.IsShowing());
}

TEST_F(NoticeOverlay, BulletinLinksOpenOnAClickInTheirPlace) {
    // HandleLinkClicks takes its clicks from this object although it is never passed in, so it
    // must exist before the call.
    CInputMgrDInput input;
    m_board.SetText("a  www.x.org  b");
    ASSERT_EQ(m_board.GetLinkTargets(), std::vector<std::string>{"www.x.org"});
    // Each link has a pair, its start and its width in pixels. The link begins at byte 3 and has 9
    // bytes, so the pair is 3 * 6 = 18 and 9 * 6 = 54.
    ASSERT_EQ(m_board.GetLinkSpans(), (std::vector<uint16_t>{18, 54}));
    DrawAfter(200 * 20);  // the link now spans 618 .. 672 on the screen
    // The result is the link's number counted from one, or 0 for none. The text begins at 800 -
    // 200 = 600, so the link covers 618 up to but not including 672, on rows 38 to 54.
    EXPECT_EQ(m_board.HitTestLink(617, 40), 0);
    EXPECT_EQ(m_board.HitTestLink(618, 38), 1);
    EXPECT_EQ(m_board.HitTestLink(671, 54), 1);
    EXPECT_EQ(m_board.HitTestLink(672, 40), 0);
    EXPECT_EQ(m_board.HitTestLink(640, 55), 0);
    EXPECT_EQ(m_board.HitTestLink(640, 37), 0);

    input.PushEvent(MouseEvent(INPUT_LBUTTON_DOWN, 640, 55));
    m_board.HandleLinkClicks();
    EXPECT_TRUE(m_links.opened.empty());
    EXPECT_EQ(input.GetEvents().size(), 1u) << "a click elsewhere goes on";
    input.PushEvent(MouseEvent(INPUT_LBUTTON_DOWN, 640, 38));
    m_board.HandleLinkClicks();
    EXPECT_EQ(m_links.opened, std::vector<std::string>{"http://www.x.org"});
    EXPECT_TRUE(input.GetEvents().empty()) << "the link's click goes no further";

    m_board.SetText("www.x.org");
    EXPECT_TRUE(m_board.GetLinkTargets().empty()) << "a text without a space has no link";
    // Words are parted by spaces and become links by how they begin, so httpfoo is a target too;
    // it is OpenLink that refuses it.
    m_board.SetText("see  https://x.org/a?b=1  or  httpfoo  or  www.y.org");
    EXPECT_EQ(m_board.GetLinkTargets(),
              (std::vector<std::string>{"https://x.org/a?b=1", "httpfoo", "www.y.org"}));
    m_links.opened.clear();
    EXPECT_TRUE(CNoticeBoard::OpenLink("https://x.org/a?b=1"));
    EXPECT_FALSE(CNoticeBoard::OpenLink("httpfoo")) << "not a web address";
    EXPECT_FALSE(CNoticeBoard::OpenLink("http:"));
    EXPECT_EQ(m_links.opened, std::vector<std::string>{"https://x.org/a?b=1"});
}

TEST_F(NoticeOverlay, TheBulletinScrollsPastItsWidthAndAnEmptyTextKeepsItRunning) {
    m_board.SetText(std::string(100, 'x'));  // 600 pixels
    DrawAfter(0);
    ASSERT_EQ(m_painter.quads.size(), 1u);
    EXPECT_EQ(m_painter.quads[0].top, 37);
    EXPECT_EQ(m_painter.quads[0].bottom, 57);
    EXPECT_EQ(m_painter.texts[0].rect.top, 38);
    EXPECT_EQ(m_painter.texts[0].rect.bottom, 56);
    DrawAfter(1400 * 20);
    EXPECT_TRUE(m_board.IsShowing());
    EXPECT_EQ(m_board.GetScrollOffset(), 1400);
    DrawAfter(20);
    EXPECT_FALSE(m_board.IsShowing()) << "past 1400 pixels, 28 seconds in";

    m_board.SetText(std::string(500, 'x'));  // 3000 pixels
    DrawAfter(1000 * 20);
    // An empty text drops the links but keeps the scroll offset and the old width. The end stays
    // at 800 + 3000 = 3800 pixels, made up of 1000 before this call and 2800 after it; one more
    // pixel stops the board.
    m_board.SetText("");
    EXPECT_TRUE(m_board.GetLinkTargets().empty());
    EXPECT_TRUE(m_board.IsShowing());
    DrawAfter(2800 * 20);
    EXPECT_TRUE(m_board.IsShowing()) << "the old text's width still counts";
    DrawAfter(20);
    EXPECT_FALSE(m_board.IsShowing());

    std::string longText(1500, 'y');
    m_board.SetText(longText);
    EXPECT_EQ(m_board.GetText().size(), 1023u);
}

// --- calls ---------------------------------------------------------------------------------------

class NoticeCalls : public NoticeOverlay {
protected:
    NoticeCalls() : m_states(std::make_unique<CStateMgr>()) {}
    // The state manager holds the popup, so it is destroyed first, while the room, the overlays
    // and the UI manager still exist.
    ~NoticeCalls() override { m_states.reset(); }

    CVevivCallDlg* Popup() const {
        return dynamic_cast<CVevivCallDlg*>(m_states->GetPopup(CCallPopupMgr::POPUP_SLOT));
    }
    // Frames of 5 ms until the phase changes; returns how many steps it took.
    int32_t StepsUntilNot(CCallPopupMgr::Phase phase, int32_t limit = 1000) {
        // The count includes the frame in which the phase changes. Frames are 5 ms long because
        // one slide or fade step needs that much, and limit ends the loop if the phase never
        // changes.
        int32_t steps = 0;
        while (m_calls.GetPhase() == phase && steps < limit) {
            m_clock.Frame(5);
            m_calls.Update();
            ++steps;
        }
        return steps;
    }

    CRoomData                  m_room;
    std::unique_ptr<CStateMgr> m_states;
};

TEST_F(NoticeCalls, ACallSlidesInHoldsFifteenSecondsAndFadesOut) {
    CMsg msg = Call(MSG_CALL, 0, 0, 0, "hello");
    m_calls.OnMessage(msg);
    EXPECT_EQ(m_calls.GetTitle(), Gbk("A对B说:"));
    EXPECT_EQ(m_calls.GetText(), "hello");
    CVevivCallDlg* const popup = Popup();
    ASSERT_NE(popup, nullptr);
    popup->Run();  // the state manager's first run makes it
    ASSERT_NE(popup->GetRoot(), nullptr);
    EXPECT_FALSE(popup->IsVeviv());
    ASSERT_NE(m_ui.FindControl("CallBack1"), nullptr);
    EXPECT_TRUE(m_ui.FindControl("CallBack1")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("VevivCallBack1")->IsShownFlag());
    EXPECT_TRUE(m_ui.FindControl("CloseRed")->IsShownFlag());
    EXPECT_FALSE(m_ui.FindControl("CloseBlue")->IsShownFlag());
    auto* const title = m_ui.FindControlAs<Ctl2D::CCtlLabel>("MessageTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetTextColour(), CVevivCallDlg::RED_TITLE);
    auto* const list = m_ui.FindControlAs<Ctl2D::CCtlTextList>("MessageListRed");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsDisabled());

    const float start = popup->GetRoot()->m_x;
    m_calls.Update();
    EXPECT_EQ(m_calls.GetSlide(), 755) << "a step needs 5 ms";
    // One more frame than the steps: the frame that finds the slide done starts the hold.
    EXPECT_EQ(StepsUntilNot(CCallPopupMgr::Phase::Sliding), 29);
    EXPECT_EQ(popup->GetRoot()->m_x, start + 28 * 5) << "140 pixels to the right";
    // One millisecond short of the hold; the next frame completes 15000 ms and starts the fade.
    m_clock.Frame(14999);
    m_calls.Update();
    EXPECT_EQ(m_calls.GetPhase(), CCallPopupMgr::Phase::Holding);
    m_clock.Frame(1);
    m_calls.Update();
    EXPECT_EQ(m_calls.GetPhase(), CCallPopupMgr::Phase::Fading);
    // 255 steps of 5 ms make the fade last 1275 ms.
    EXPECT_EQ(StepsUntilNot(CCallPopupMgr::Phase::Fading), 255);
    EXPECT_EQ(m_calls.GetPhase(), CCallPopupMgr::Phase::Done);
    EXPECT_TRUE(popup->IsClosed());
}

TEST_F(NoticeCalls, AVevivCallShowsItsPictureAndEffectBySide) {
    CMsg msg = Call(MSG_VEVIV_CALL, 0, 1, 2);
    m_calls.OnMessage(msg);
    CVevivCallDlg* const popup = Popup();
    ASSERT_NE(popup, nullptr);
    popup->Run();
    EXPECT_TRUE(popup->IsVeviv());
    EXPECT_EQ(popup->GetPictureNumber(), 6);
    // Both picture series have names ending in 1 to 6. Of these twelve controls just
    // VevivCallBack6 may be shown, so a picture of the wrong series is noticed too.
    for (int32_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(m_ui.FindControlIndexed("VevivCallBack", n)->IsShownFlag(), n == 6);
        EXPECT_FALSE(m_ui.FindControlIndexed("CallBack", n)->IsShownFlag());
    }
    EXPECT_EQ(m_ui.FindControlAs<Ctl2D::CCtlLabel>("MessageTitle")->GetTextColour(),
              CVevivCallDlg::BLUE_TITLE);
    EXPECT_TRUE(popup->GetEmitter().IsCreated());
    EXPECT_EQ(popup->GetEmitter().GetNumber(), CVevivCallDlg::EFFECT_NUMBER);
    EXPECT_EQ(popup->GetEmitter().GetPosition().x, -270);
    EXPECT_EQ(popup->GetEmitter().GetPosition().y, 60);
    EXPECT_EQ(popup->GetEmitter().GetScale().x, 70);
    // The emitter has a position of its own, so a slide step must move it along with the popup:
    // -270 + 5 = -265.
    popup->SlideStep();
    EXPECT_EQ(popup->GetEmitter().GetPosition().x, -265);

    ClickControl(m_ui.FindControl("CloseBlue"));
    EXPECT_TRUE(popup->IsClosed()) << "its close button ends it sooner";
}

TEST_F(NoticeCalls, WhereACallMayShowDependsOnTheScreenAndTheOption) {
    const struct {
        uint16_t id;
        int32_t  result;
        uint8_t  side, kind;
        int32_t  state;
        bool     popup;
        // Separate from popup because the two can differ: in state 12 a popup appears but does not
        // slide, and in state 17 the phase runs with no popup to move.
        bool     slides;
    } cases[] = {
        {MSG_CALL, 0, 0, 3, 3, false, false},  // kind 3: ignored
        {MSG_CALL, 0, 2, 0, 3, false, false},  // no third side
        {MSG_CALL, 5, 0, 0, 3, false, false},
        {MSG_CALL, 0, 0, 1, 12, true, false},  // made, but it stays until closed
        {MSG_VEVIV_CALL, 0, 1, 0, 17, false, true},
        {MSG_CALL, 0, 1, 1, 15, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state));
        // The cases share one slot, so it is emptied first. The manager made below also starts
        // afresh, so neither result can come from the case before.
        m_states->SetPopup(CCallPopupMgr::POPUP_SLOT, nullptr);
        g_testStateId = c.state;
        CCallPopupMgr calls;
        CMsg          msg = Call(c.id, c.result, c.side, c.kind);
        calls.OnMessage(msg);
        EXPECT_EQ(Popup() != nullptr, c.popup);
        EXPECT_EQ(calls.GetPhase() == CCallPopupMgr::Phase::Sliding, c.slides);
    }
}

}  // namespace

namespace {

TEST_F(NoticeCalls, ThePopupStandsAndSlidesByTheScreenAndTheOption) {
    CGameConfig config;
    config.SetCallOpen(1);
    config.SetNotePadPos(0);
    const struct {
        int32_t state;
        float   x, y;
        // The step is in pixels, negative to the left. The popups that start at 790 come in
        // leftwards by 7, those that start at -130 move right by 5.
        int32_t effectX, effectY, step;
    } cases[] = {
        {10, 790, 440, 340, 80, -7},     // play, the note field on the left
        {14, 790, 415, 340, -30, -7},
        {24, -130, 39, -270, 140, 5},    // the family states
        {26, -130, 440, -270, 60, 5},    // as the layout places it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        g_testStateId = c.state;
        // Built directly, without the call manager or the slot, so its starting place can be
        // checked before any slide step.
        CVevivCallDlg popup(0, 0, "t", "x", 0, 1);
        popup.Run();
        ASSERT_NE(popup.GetRoot(), nullptr);
        EXPECT_EQ(popup.GetRoot()->m_x, c.x);
        EXPECT_EQ(popup.GetRoot()->m_y, c.y);
        EXPECT_EQ(popup.GetEffectX(), c.effectX);
        EXPECT_EQ(popup.GetEffectY(), c.effectY);
        // One step moves the root and the emitter by the same amount: in state 10 from 790 to 783
        // and from 340 to 333.
        popup.SlideStep();
        EXPECT_EQ(popup.GetRoot()->m_x, c.x + static_cast<float>(c.step));
        EXPECT_EQ(popup.GetEmitter().GetPosition().x, static_cast<float>(c.effectX + c.step));
    }

    // With the call popups switched off, play screens get none.
    config.SetCallOpen(0);
    g_testStateId = 10;
    CMsg msg = Call(MSG_CALL, 0, 0, 0);
    m_calls.OnMessage(msg);
    EXPECT_EQ(Popup(), nullptr);
    g_testStateId = 3;
    // Puts the message back to its start, so the second OnMessage reads the same call from its
    // first field. The option is still off, and the changed state alone brings the popup.
    msg.Clear();
    m_calls.OnMessage(msg);
    EXPECT_NE(Popup(), nullptr) << "the option only concerns play";
}

}  // namespace
