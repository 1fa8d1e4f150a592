#include "2DControl/CtlMovie.h"

namespace Ctl2D {

bool CCtlMovie::Create(const char* background, const char* movieName, const DevRect* rect,
                       CCtlWindow* parent) {
    if (!CCtlStatic::Create(background, rect, parent, -1)) {
        return false;
    }
    m_stretch   = 1;  // the whole picture over the rectangle
    m_movieName = movieName != nullptr ? movieName : "";
    return true;
}

}  // namespace Ctl2D
