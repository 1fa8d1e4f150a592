#pragma once

// The web page control. No browser can be embedded on this platform: the control keeps the
// page's address and the place and visibility a browser window would have over it, and a
// player's click on it opens the page in the desktop's browser. Only http and https addresses
// of the hosts listed in the settings ("web_hosts") are opened; anything else is refused and
// logged, so a layout or a server can never make the client run or reveal something else.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlStatic.h"

// Hands an address to the desktop.
class IWebOpener {
public:
    virtual ~IWebOpener()                               = default;
    virtual bool OpenAddress(const std::string& address) = 0;
};

namespace Ctl2D {

class CCtlWebBrowse : public CCtlStatic {
public:
    // The longest address a page may have; a longer one is refused, never cut.
    static constexpr size_t MAX_ADDRESS = 2047;

    CCtlWebBrowse();
    ~CCtlWebBrowse() override;

    // Keeps the address (GBK) and creates the control first when it has no parent yet; false for
    // an address longer than MAX_ADDRESS. Opening a page never launches a browser by itself.
    bool Open(const std::string& url, const char* picture, CCtlWindow* parent);
    void CloseWindow();  // forgets the page
    void RequestMove() { m_movePending = true; }
    // Opens the page in the desktop's browser when its address is allowed; false otherwise.
    bool OpenInBrowser();

    bool OnInput(const InputEvent& event) override;  // a click opens the page
    void Tick() override;                            // place and visibility of the page

    const std::string& GetUrl() const { return m_url; }
    bool               IsOpen() const { return m_created; }
    // Shown with the control, hidden while it or an ancestor is hidden or disabled.
    bool               IsPageShown() const { return m_created && CanTakeInput(); }
    const DevRect&     GetPageRect() const { return m_pageRect; }  // screen pixels

    // Whether an address may be opened: http or https, and a listed host.
    static bool IsAllowed(const std::string& address);
    // The opener and the hosts; the desktop's xdg-open and the settings unless replaced (tests).
    static void SetOpener(IWebOpener* opener);
    static void SetAllowedHosts(std::vector<std::string> hosts);
    // Opens a page of the player's own settings (not a layout's or a server's) through the same
    // opener: any http or https address; false for anything else.
    static bool OpenOwnPage(const std::string& address);

private:
    static bool OpenWithOpener(const std::string& address);

    std::string m_url;
    bool        m_created     = false;
    bool        m_movePending = false;
    DevRect     m_pageRect{};
};

}  // namespace Ctl2D
