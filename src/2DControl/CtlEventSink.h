#pragma once

// The event-receiver part of every control: listeners, the UI manager and the keyboard focus
// name a control by it. Only what the edit focus needs is here yet.

namespace Ctl2D {

class CCtlEventSink {
public:
    CCtlEventSink()                                = default;
    virtual ~CCtlEventSink()                       = default;
    CCtlEventSink(const CCtlEventSink&)            = delete;
    CCtlEventSink& operator=(const CCtlEventSink&) = delete;
};

}  // namespace Ctl2D
