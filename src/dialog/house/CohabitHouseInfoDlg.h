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

private:
    std::string m_masterName;  // GBK: whose shared house it shows
};
