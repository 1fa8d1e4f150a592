#pragma once

// A dialog that adds nothing to the base: every operation stays empty. Dialogs that bring
// their own create, update and close steps (the security password dialog) start from it.

#include "dialog/DialogBase.h"

class CPlainDialog : public CDialogBase {
public:
    CPlainDialog()           = default;
    ~CPlainDialog() override = default;

    void Create() override {}
    void Update() override {}
    void OnMsg(CMsg* /*msg*/) override {}
};
