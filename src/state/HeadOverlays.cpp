/*
 * Updates the pictures over a figure's head, tolerating a missing control, picture or frame so
 * that a gap in the art does not stop the screen.
 */
#include "state/HeadOverlays.h"

#include "2DControl/CtlEffect.h"
#include "2DControl/UIPicFolder.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/TextureMgr.h"

void ShowHeadPicture(Ctl2D::CCtlStatic* control, const char* picture, const char* folder) {
    if (control == nullptr) {
        return;
    }
    // The folder applies until the function returns, so it also covers the fallback in the
    // handler.
    const CPicFolderScope scope(folder);
    try {
        control->SetBackground(picture, nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the head picture %s cannot be shown: %s", picture, e.what());
        control->SetBackground(nullptr, nullptr);
    }
}

void ShowHeadFrame(Ctl2D::CCtlStatic* control, const std::vector<TexFrame>& frames, size_t index) {
    if (control != nullptr && index < frames.size() && control->GetBackground() != nullptr) {
        control->GetBackground()->SetFrame(frames[index]);
    }
}
