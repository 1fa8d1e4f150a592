/*
 * Remembers a page address and passes it to an opener when the control is clicked. Open only
 * stores the address; the click leads through OpenInBrowser, which checks the scheme and the host,
 * to OpenWithOpener, which checks the length and makes the call. OpenOwnPage joins that path after
 * the scheme check alone. The opener and the host list are shared by all controls, while Tick
 * keeps each control's page rectangle in step with its screen position.
 */
#include "2DControl/CtlWebBrowse.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"
#include "platform/ShellOpen.h"

namespace Ctl2D {

namespace {

constexpr const char* WEB_PAGE_OPENER = "xdg-open";

class CXdgWebOpener final : public IWebOpener {
public:
    bool OpenAddress(const std::string& address) override {
        return ShellOpenProgram(WEB_PAGE_OPENER, address);
    }
};

IWebOpener* s_webOpener = nullptr;  // null: the desktop's

// The optional tells a list not yet read from an empty one; an empty list allows no host at all.
std::optional<std::vector<std::string>>& WebHosts() {
    static std::optional<std::vector<std::string>> s_hosts;
    return s_hosts;
}

// Splits the setting at blanks, commas and tabs, and runs of them yield no empty entries: "One,
// TWO" gives "one" and "two".
std::vector<std::string> ReadWebHosts() {
    CSettingsStore store;
    store.Load();
    const std::string        list = store.GetOr(CSettingsStore::KEY_WEB_HOSTS, "");
    std::vector<std::string> hosts;
    size_t                   at = 0;
    while (at < list.size()) {
        const size_t start = list.find_first_not_of(" ,\t", at);
        if (start == std::string::npos) {
            break;
        }
        // For the last entry the search finds no separator and returns npos, which min turns into
        // the end of the string.
        const size_t end = std::min(list.find_first_of(" ,\t", start), list.size());
        hosts.push_back(GbkToLower(list.substr(start, end - start)));
        at = end;
    }
    return hosts;
}

}  // namespace

CCtlWebBrowse::CCtlWebBrowse() = default;

CCtlWebBrowse::~CCtlWebBrowse() {
    CloseWindow();
}

void CCtlWebBrowse::SetOpener(IWebOpener* opener) {
    s_webOpener = opener;
}

// Hosts are lowered just as ReadWebHosts does it, because IsAllowed compares whole strings. A list
// set here before the first check keeps the settings from being read.
void CCtlWebBrowse::SetAllowedHosts(std::vector<std::string> hosts) {
    for (std::string& host : hosts) {
        host = GbkToLower(host);
    }
    WebHosts() = std::move(hosts);
}

bool CCtlWebBrowse::IsAllowed(const std::string& address) {
    const std::string host = WebAddressHost(address);
    if (host.empty()) {
        return false;
    }
    // The settings are read at the first check and then kept, so a later change to them has no
    // effect on a list already loaded.
    if (!WebHosts()) {
        WebHosts() = ReadWebHosts();
    }
    const std::vector<std::string>& hosts = *WebHosts();
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

// The length is checked before anything is stored, so a refused address leaves the previous page
// in place. A control that already has a parent is not created again and only changes its page.
bool CCtlWebBrowse::Open(const std::string& url, const char* picture, CCtlWindow* parent) {
    if (url.size() > MAX_ADDRESS) {
        MRV_LOG_WARNING("the web page control refuses an address of %zu bytes (at most %zu)",
                        url.size(), MAX_ADDRESS);
        return false;
    }
    if (GetParent() == nullptr && parent != nullptr && !Create(picture, nullptr, parent)) {
        return false;
    }
    m_url         = url;
    m_created     = true;
    // Makes the next Tick take the rectangle even if the control has not moved.
    m_movePending = true;
    return true;
}

void CCtlWebBrowse::CloseWindow() {
    m_url.clear();
    m_created = false;
}

bool CCtlWebBrowse::OpenInBrowser() {
    if (!m_created) {
        return false;
    }
    if (!IsWebAddress(m_url)) {
        MRV_LOG_WARNING("the web page control refuses a page that is not http or https");
        return false;
    }
    if (!IsAllowed(m_url)) {
        MRV_LOG_WARNING("the web page control refuses host \"%s\": not in the %s setting",
                        WebAddressHost(m_url).c_str(), CSettingsStore::KEY_WEB_HOSTS);
        return false;
    }
    return OpenWithOpener(m_url);
}

bool CCtlWebBrowse::OpenOwnPage(const std::string& address) {
    if (!IsWebAddress(address)) {
        MRV_LOG_WARNING("a page that is not http or https is not opened");
        return false;
    }
    return OpenWithOpener(address);
}

// The length is tested here as well because OpenOwnPage does not pass through Open.
bool CCtlWebBrowse::OpenWithOpener(const std::string& address) {
    if (address.size() > MAX_ADDRESS) {
        MRV_LOG_WARNING("a page address of %zu bytes is not opened (at most %zu)", address.size(),
                        MAX_ADDRESS);
        return false;
    }
    static CXdgWebOpener s_desktop;
    IWebOpener* const    opener = s_webOpener != nullptr ? s_webOpener : &s_desktop;
    if (!opener->OpenAddress(address)) {
        MRV_LOG_WARNING("the desktop's browser cannot be started");
        return false;
    }
    return true;
}

// The result is the base class's answer alone; whether a page was opened does not change it.
bool CCtlWebBrowse::OnInput(const InputEvent& event) {
    const bool taken = CCtlStatic::OnInput(event);
    if (event.kind == INPUT_LBUTTON_DOWN && CanTakeInput() &&
        HitTest(InputPointX(event.word2), InputPointY(event.word2))) {
        OpenInBrowser();
    }
    return taken;
}

void CCtlWebBrowse::Tick() {
    CCtlStatic::Tick();
    if (!m_created) {
        return;
    }
    // Where a browser window would stand: following the control when it moves.
    float xy[2] = {0, 0};
    GetScreenPos(xy);
    const DevRect rect{static_cast<int32_t>(xy[0]), static_cast<int32_t>(xy[1]),
                       static_cast<int32_t>(xy[0]) + GetWidth(),
                       static_cast<int32_t>(xy[1]) + GetHeight()};
    if (m_movePending || rect.left != m_pageRect.left || rect.top != m_pageRect.top) {
        m_movePending = false;
        m_pageRect    = rect;
    }
}

}  // namespace Ctl2D
