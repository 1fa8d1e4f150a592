#pragma once

// The shared message box: a notice of a kind with up to five values, its text, and the answer
// of the button that closes it. The box keeps itself off the dialog stack, so opening and
// closing it never changes which dialog Escape cancels. Only the text, the answer and the
// layout in the message-box layer are here yet; the kinds' buttons and item pictures come with
// the notice dialogs.

#include <cstdint>
#include <string>

#include "dialog/DialogBase.h"
#include "platform/Delegate.h"

class CNoticeDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT   = "NoticeDlg\\NoticeDlg.xml";
    static constexpr const char* PICTURES = "NoticeDlg\\";

    CNoticeDlg(int32_t kind, int32_t a, int32_t b, int32_t c);
    CNoticeDlg(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
    ~CNoticeDlg() override;

    void               SetText(const std::string& text) { m_text = text; }
    const std::string& GetText() const { return m_text; }
    int32_t            GetKind() const { return m_kind; }
    void               Cancel() override {}  // the box answers through its buttons only
    // A button closed the box: the answer listeners hear its code.
    void               Answer(int32_t code);

    CDelegateList<int32_t> m_onAnswer;

private:
    void Open();

    int32_t     m_kind;
    int32_t     m_values[4] = {};
    std::string m_text;
};
