#pragma once

// What the play screen's files share: small null-safe steps on controls and effects.

#include <cstdint>

#include "state/hall/StateCommunityHall_local.h"

namespace Ctl2D {
class CCtlEventSink;
class ICtlEffect;
}  // namespace Ctl2D

namespace playscreen {

using hall::Show;  // one helper of the name wherever the state folders' files meet
void Disable(Ctl2D::CCtlEventSink* control);
void Move(Ctl2D::CCtlEventSink* control, float dx, float dy);
void Place(Ctl2D::CCtlEventSink* control, float x, float y);
void SetX(Ctl2D::CCtlEventSink* control, float x);
void Rolling(Ctl2D::CCtlEventSink* control);  // a number label that rolls to its value
void RollTo(Ctl2D::CCtlEventSink* control, int32_t value);  // a rolling number label's new value
void Gauge(Ctl2D::CCtlEventSink* control, int32_t pos);
void GaugeLook(Ctl2D::CCtlEventSink* control, int32_t fillMode);  // fill mode, blank text
void TextColour(Ctl2D::CCtlEventSink* control, uint32_t colour);
// The text's shadow or outline: mode 1 outline, 2 and 3 shadows, in the colour given.
void Shadow(Ctl2D::CCtlEventSink* control, int32_t mode, uint32_t colour);
// From its beginning, whatever kind of effect it is.
void Restart(Ctl2D::ICtlEffect* effect);
// Stopped, its target back at the start.
void Reset(Ctl2D::ICtlEffect* effect);

}  // namespace playscreen
