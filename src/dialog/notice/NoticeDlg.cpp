#include "dialog/notice/NoticeDlg.h"

#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

CNoticeDlg::CNoticeDlg(int32_t kind, int32_t a, int32_t b, int32_t c)
    : CNoticeDlg(kind, a, b, c, 0) {}

CNoticeDlg::CNoticeDlg(int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d)
    : m_kind(kind), m_values{a, b, c, d} {
    if (g_pUIMgr != nullptr) {
        g_pUIMgr->PopDialog(this);  // off the stack that the base put it on
    }
    Open();
}

CNoticeDlg::~CNoticeDlg() = default;

void CNoticeDlg::Open() {
    if (g_pUIMgr == nullptr) {
        return;
    }
    // The box still holds its text and answers without its pictures or its layout; it only
    // has less to show.
    try {
        if (g_pUIPicMgr != nullptr) {
            g_pUIPicMgr->LoadPics(PICTURES);  // once; later loads find it loaded
        }
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the message box has no pictures: %s", e.what());
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        g_pUIMgr->LoadMessageBoxLayout(LAYOUT, true);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the message box has no layout: %s", e.what());
    }
}

void CNoticeDlg::Answer(int32_t code) {
    Close();
    m_onAnswer.Invoke(code);
}
