#pragma once

// The layer notice: a one-button notice with its text in a layer of its own (11), above the
// dialogs and the message box. The UI manager holds at most one (ShowLayerNotice).

#include <string>

#include "dialog/DialogBase.h"

class CFangChenMiDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT = "logindlg\\FangChenMiDlg.xml";

    explicit CFangChenMiDlg(std::string text);
    ~CFangChenMiDlg() override;

    void Create() override;

    const std::string& GetText() const { return m_text; }

private:
    void OnOk(int32_t code, Ctl2D::CCtlEventSink* sender, uint32_t position);

    std::string m_text;
};
