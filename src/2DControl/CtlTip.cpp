#include "2DControl/CtlTip.h"

#include "2DControl/CtlEffect.h"

namespace Ctl2D {

CCtlTip::CCtlTip()  = default;
CCtlTip::~CCtlTip() = default;

bool CCtlTip::Create(const char* picture, const DevRect* rect, CCtlWindow* parent) {
    return CCtlStatic::Create(picture, rect, parent, -1);
}

bool CCtlTip::ApplyFade() {
    EftAlphaBlendParams params;
    params.target     = this;
    params.startAlpha = 0.65f;
    params.endAlpha   = 0.65f;
    CEftAlphaBlend* const fade = Attach<CEftAlphaBlend>(params);
    fade->Restart();
    return true;
}

}  // namespace Ctl2D
