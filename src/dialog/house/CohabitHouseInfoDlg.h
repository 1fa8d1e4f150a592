#pragma once

// The shared-house information dialog. Its subsystem is not built yet: opened, it says so in
// the log and closes at once, so its owner frees it on the next frame.

#include <string>
#include <utility>

#include "dialog/DialogBase.h"

class CCohabitHouseInfoDlg : public CDialogBase {
public:
    explicit CCohabitHouseInfoDlg(std::string masterName) : m_masterName(std::move(masterName)) {}

    const std::string& GetMasterName() const { return m_masterName; }

    void Create() override;
    // After close, in the shared house: the dissolve or restore button was pressed.
    bool IsDissolveRequested() const { return m_dissolveRequested != 0; }
    bool IsRestoreRequested() const { return m_restoreRequested != 0; }

protected:
    uint8_t m_dissolveRequested = 0;
    uint8_t m_restoreRequested  = 0;

private:
    std::string m_masterName;  // GBK: whose shared house it shows
};
