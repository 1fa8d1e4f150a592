#pragma once

// Small steps on the labels and pictures that float over a figure's head in the houses: a
// picture from its folder (a picture the pack lacks leaves the control empty, logged), one frame
// of an animation, and a child control of an overlay root.

#include <cstddef>
#include <vector>

#include "2DControl/CtlStatic.h"
#include "platform/RenderDevice.h"

struct TexFrame;

void ShowHeadPicture(Ctl2D::CCtlStatic* control, const char* picture, const char* folder);
void ShowHeadFrame(Ctl2D::CCtlStatic* control, const std::vector<TexFrame>& frames, size_t index);

// A child of the root showing "empty.an"; null when it cannot be made. The root's tree owns it.
template <class T>
T* MakeHeadChild(Ctl2D::CCtlStatic* root, const DevRect& rect) {
    auto* const control = new T();
    if (!control->Create("empty.an", &rect, root)) {
        delete control;
        return nullptr;
    }
    return control;
}
