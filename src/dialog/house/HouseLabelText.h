#pragma once

// Label text of the house dialogs: printf-style through a 1024-byte buffer, the label's marquee
// restarted when it runs one (layout mode 5). Formats are literals; outside text goes in as "%s".

namespace Ctl2D {
class CCtlLabel;
class CCtlEventSink;
}  // namespace Ctl2D

// Nothing for a null control or one that is not a label.
void FormatLabelText(Ctl2D::CCtlEventSink* label, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
