/*
 * Guards a single browser opening with a running flag and swaps the background volume around it.
 * Start touches the flag and the volume only after the address checks and the opening have
 * succeeded.
 */
#include "2DControl/WebRadio.h"

#include <utility>

#include "2DControl/CtlWebBrowse.h"
#include "platform/LogMgr.h"
#include "platform/SettingsStore.h"

CWebRadio* g_pWebRadio = nullptr;

CWebRadio::CWebRadio(std::function<int32_t()> getVolume, std::function<void(int32_t)> setVolume)
    : m_getVolume(std::move(getVolume)), m_setVolume(std::move(setVolume)) {
    g_pWebRadio = this;
}

CWebRadio::~CWebRadio() {
    // A newer object may have taken the global over; only the one it points to clears it.
    if (g_pWebRadio == this) {
        g_pWebRadio = nullptr;
    }
}

void CWebRadio::Init() {
    m_savedVolume = 0;
    CSettingsStore settings;
    settings.Load();
    m_address = settings.GetOr(SETTING_KEY, "");
}

bool CWebRadio::Start() {
    if (m_idle == 0) {
        return true;
    }
    if (m_address.empty()) {
        MRV_LOG_WARNING("the web radio has no address (setting %s)", SETTING_KEY);
        return false;
    }
    if (!Ctl2D::CCtlWebBrowse::IsAllowed(m_address)) {
        MRV_LOG_WARNING("the web radio's host is not in the %s setting; not opened",
                        CSettingsStore::KEY_WEB_HOSTS);
        return false;
    }
    if (!Ctl2D::CCtlWebBrowse::OpenOwnPage(m_address)) {
        return false;
    }
    m_idle        = 0;
    // Read before the setter below runs, or Stop would bring back 40 instead of the player's own
    // level.
    m_savedVolume = m_getVolume ? m_getVolume() : 0;
    if (m_setVolume) {
        m_setVolume(RADIO_VOLUME);
    }
    return true;
}

void CWebRadio::Stop() {
    if (m_idle != 0) {
        return;
    }
    m_idle = 1;
    if (m_setVolume) {
        m_setVolume(m_savedVolume);
    }
}
