#pragma once

// The text engine of an edit box: text, caret, selection and the hand-off to the input
// method. Made and owned by its edit box.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RenderDevice.h"

namespace Ctl2D {
class CCtlEdit;
}

class CCtlEditText {
public:
    explicit CCtlEditText(Ctl2D::CCtlEdit& owner) : m_owner(owner) {}
    CCtlEditText(const CCtlEditText&)            = delete;
    CCtlEditText& operator=(const CCtlEditText&) = delete;

    Ctl2D::CCtlEdit& GetOwner() const { return m_owner; }

    // --- what the edit box control needs of its engine: settings, the text, drawing. Typing,
    // the caret, the selection, the clipboard and the input method come with the engine.
    struct Settings {
        DevRect  area;
        uint32_t style      = 0;
        uint32_t textColour = 0xFF000000u;
        uint32_t backColour = 0xFFFFFFFFu;
        int32_t  fontHeight = 16;
        int32_t  reserved   = 0;
        int32_t  fontWeight = 400;
    };
    void Init(const Settings& settings) { m_settings = settings; }
    // Cut to the limit on a character boundary (0: no limit).
    void SetText(std::string_view text, bool notify);
    const std::string& GetText() const { return m_text; }
    void     SetLimit(uint32_t bytes) { m_limit = bytes; }
    uint32_t GetLimit() const { return m_limit; }
    void     SetEnabled(bool enabled) { m_enabled = enabled; }
    bool     IsEnabled() const { return m_enabled; }
    void     SetTextColour(uint32_t colour) { m_settings.textColour = colour; }
    void     SetArea(const DevRect& area) { m_settings.area = area; }
    const Settings& GetSettings() const { return m_settings; }
    // The text as drawn: a password shows one '*' a character.
    std::string GetShownText() const;
    void        Draw();
    // --- end of what the edit box control needs

private:
    Ctl2D::CCtlEdit& m_owner;
    Settings         m_settings;
    std::string      m_text;
    uint32_t         m_limit   = 0;
    bool             m_enabled = true;
};
