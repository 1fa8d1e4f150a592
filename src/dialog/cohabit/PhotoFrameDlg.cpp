#include "dialog/cohabit/PhotoFrameDlg.h"

#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/UIPicMgr.h"

CPhotoFrameDlg::CPhotoFrameDlg(int32_t style) : m_style(style >= 0 && style < STYLES ? style : 0) {}

CPhotoFrameDlg::~CPhotoFrameDlg() {
    if (UI() != nullptr && UI()->GetMessageBox() != nullptr) {
        CloseOwnMessageBox();
    }
    if (UI() != nullptr && m_loaded) {
        CloseOwnDialogLayout();
    }
}

std::string CPhotoFrameDlg::WindowName(int32_t style) {
    const int32_t shown = style >= 0 && style < STYLES ? style : 0;
    return "PhotoWin" + std::to_string(shown + 1);
}

void CPhotoFrameDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the photo frame shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    m_loaded = true;
    UI()->ShowDialogBackground(false);  // the frame lies over the play, undimmed
    const std::string shown = WindowName(m_style);
    for (int32_t style = 0; style < STYLES; ++style) {
        const std::string name = WindowName(style);
        if (Ctl2D::CCtlEventSink* const frame = UI()->FindControl(name.c_str())) {
            frame->Show(name == shown);
        }
    }
}
