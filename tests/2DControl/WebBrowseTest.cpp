/*
 * Checks which addresses the web page control accepts, when it passes one to the browser, and how
 * its page area follows the control. Open only stores a page; a click inside the control or a call
 * to OpenInBrowser passes the address to the installed opener, which here just records it. The
 * opener and the list of hosts are static, shared by every control, so the fixture installs them
 * before use. The last test reads the control from XML, where the address is a required attribute.
 */
#include "2DControl/CtlWebBrowse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "2DControl/XMLInterfacePharse.h"
#include "UITestSupport.h"

namespace {

using Ctl2D::CCtlStatic;
using Ctl2D::CCtlWebBrowse;

// Reports success each time, so an attempt that is missing from the list was stopped by the
// control before it got here.
class CRecordingOpener final : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        opened.push_back(address);
        return true;
    }
    std::vector<std::string> opened;
};

// A page control on a screen, with good.example the one listed host.
class WebBrowse : public ::testing::Test {
protected:
    WebBrowse() {
        CCtlWebBrowse::SetOpener(&m_opener);
        // Listed in mixed case while the tests mostly write it in lower case, so hosts have to
        // match regardless of case.
        CCtlWebBrowse::SetAllowedHosts({"Good.Example"});
        // Left, top, right and bottom in screen units: (150, 100) lies inside and (20, 20)
        // outside.
        const DevRect rect{100, 50, 400, 350};
        m_page = new CCtlWebBrowse;  // the screen owns it
        m_page->Create(nullptr, &rect, &m_screen);
    }
    // The opener is a member of this fixture, so the static pointer must be cleared before the
    // member is destroyed.
    ~WebBrowse() override { CCtlWebBrowse::SetOpener(nullptr); }

    void Click(int32_t x, int32_t y) {
        // Goes straight to the control and skips the screen's dispatch, so the control itself has
        // to test whether the point is inside.
        m_page->OnInput({INPUT_LBUTTON_DOWN, 0, InputPackPoint(x, y), 0});
    }

    // Declared before the screen, so the manager and the clock are still there while the screen
    // and its controls are destroyed.
    CFakeUIMgr       m_ui;
    CHandClock       m_clock;
    CRecordingOpener m_opener;
    CCtlStatic       m_screen;
    CCtlWebBrowse*   m_page = nullptr;
};

TEST_F(WebBrowse, AClickHandsAnAllowedPageToTheBrowserAndOpeningAloneDoesNot) {
    ASSERT_TRUE(m_page->Open("https://good.example/rank?page=2", nullptr, nullptr));
    EXPECT_TRUE(m_opener.opened.empty()) << "a screen that loads never launches a browser";
    Click(20, 20);  // outside
    EXPECT_TRUE(m_opener.opened.empty());
    Click(150, 100);
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{"https://good.example/rank?page=2"});

    m_page->Enable(false);
    Click(150, 100);
    EXPECT_EQ(m_opener.opened.size(), 1u) << "a disabled control opens nothing";
}

TEST_F(WebBrowse, OnlyHttpAndHttpsAddressesOfListedHostsOpen) {
    const struct {
        const char* address;
        bool        allowed;
    } cases[] = {
        {"https://good.example/", true},
        {"HTTP://Good.Example:8080/news", true},
        {"https://good.example", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://good.example/", false},
        {"https://evil.example/", false},
        {"https://good.example.evil.example/", false},
        {"https://good.example@evil.example/", false},
        {"https://evil.example\\@good.example/", false},
        {"https://good.example:80x/", false},
        {"https://good.example /x", false},
        {"https://%67ood.example/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        m_opener.opened.clear();
        // One control serves all cases, so a refused address must also displace the one accepted
        // before it. Otherwise OpenInBrowser would still succeed with the earlier page.
        m_page->Open(c.address, nullptr, nullptr);
        EXPECT_EQ(m_page->OpenInBrowser(), c.allowed);
        EXPECT_EQ(m_opener.opened.size(), c.allowed ? 1u : 0u);
    }
}

TEST_F(WebBrowse, ThePageFollowsTheControlAndHidesWithIt) {
    m_page->Open("https://good.example/", nullptr, nullptr);
    m_screen.Update();
    EXPECT_TRUE(m_page->IsPageShown());
    EXPECT_EQ(m_page->GetPageRect().left, 100);
    EXPECT_EQ(m_page->GetPageRect().bottom, 350);

    m_screen.m_x = 20;  // the screen moves: the page with it
    // The transform has to be refreshed before Update, which derives the page's rectangle from it:
    // 100 + 20 gives 120.
    m_screen.UpdateTransform();
    m_screen.Update();
    EXPECT_EQ(m_page->GetPageRect().left, 120);

    m_page->Show(false);
    EXPECT_FALSE(m_page->IsPageShown());
    m_page->Show(true);
    // Shown again but disabled: either state alone is enough to hide the page.
    m_page->Enable(false);
    EXPECT_FALSE(m_page->IsPageShown());
    m_page->Enable(true);
    m_page->CloseWindow();
    EXPECT_FALSE(m_page->IsPageShown());
    // Closing also drops the address, so there is nothing left to open.
    EXPECT_FALSE(m_page->OpenInBrowser());
}

TEST(WebBrowseElement, NeedsAnAddress) {
    CFakeUIMgr                 ui;
    CCtlStatic                 screen;
    Ctl2D::CXMLInterfacePharse reader;
    const std::string head = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Screen>";
    ASSERT_TRUE(reader.LoadScreenFromMemory(
        &screen, head + "<WebBrowse name=\"Rank\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" url=\"https://good.example/\"/></Screen>",
        "a.xml"))
        << reader.GetError();
    // at() throws if the name was never registered, which fails the test here instead of passing a
    // null on.
    auto* const page = dynamic_cast<CCtlWebBrowse*>(ui.controls.at("Rank"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetUrl(), "https://good.example/");
    EXPECT_TRUE(page->IsOpen());

    // Without a url the whole load fails, and the reader's error names the missing attribute.
    EXPECT_FALSE(reader.LoadScreenFromMemory(
        &screen, head + "<WebBrowse x=\"0\" y=\"0\" w=\"300\" h=\"200\"/></Screen>", "b.xml"));
    EXPECT_NE(reader.GetError().find("xml error at url must exist"), std::string::npos)
        << reader.GetError();
    screen.DeleteChildren();
}

}  // namespace
