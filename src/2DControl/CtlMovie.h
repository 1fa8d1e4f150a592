#pragma once

// A screen rectangle reserved for a video. It shows its background picture stretched over the
// rectangle; no video is played, so no worker runs and nothing waits on one. It takes every
// input event offered to it, so the layers below never see them.

#include <string>

#include "2DControl/CtlStatic.h"

namespace Ctl2D {

class CCtlMovie : public CCtlStatic {
public:
    bool OnInput(const InputEvent&) override { return true; }
    void Tick() override {}

    bool               Create(const char* background, const char* movieName, const DevRect* rect,
                              CCtlWindow* parent);
    const std::string& GetMovieName() const { return m_movieName; }

private:
    std::string m_movieName;
};

}  // namespace Ctl2D
