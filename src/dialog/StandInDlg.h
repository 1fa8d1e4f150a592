#pragma once

// A dialog whose subsystem is not built yet: opened, it says so in the log and closes at once
// on its first run, so its owner frees it on the next frame. Each such dialog keeps its own
// class name, so the code that opens it stays as it will be.

#include "dialog/DialogBase.h"

class CStandInDlg : public CDialogBase {
public:
    void Create() override;

protected:
    explicit CStandInDlg(const char* what) : m_what(what) {}

private:
    const char* m_what;
};
