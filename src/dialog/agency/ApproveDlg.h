#pragma once

// The agency's satisfaction purchase: one of three packages is chosen and, after the player
// confirms, bought with M coins through the security password. The agency state reads the
// outcome (63093).

#include <cstdint>
#include <memory>

#include "dialog/NetDialogBase.h"

class CApproveDlg : public CNetDialogBase {
public:
    static constexpr const char* LAYOUT   = "VevivStarDialog\\ApproveDlg\\ApproveDlg.xml";
    static constexpr int32_t     PACKAGES = 3;

    CApproveDlg() = default;
    ~CApproveDlg() override;

    int32_t GetPackage() const { return m_package; }
    void    ChoosePackage(int32_t package);  // Chk_Item_%d
    void    OnAccept();                      // Btn_ApproveAccept: asks first
    void    OnAcceptAnswer(int32_t answer);  // the question's answer: 3 buys

protected:
    void RegisterHandlers() override;
    void CreateLayout() override;

private:
    int32_t                     m_package = 0;
    std::weak_ptr<CDialogBase*> m_question;
};
