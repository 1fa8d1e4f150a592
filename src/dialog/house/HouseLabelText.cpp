/*
 * Formats printf-style arguments and puts the text on a control if it is a label, cut to 1023
 * bytes.
 */
#include "dialog/house/HouseLabelText.h"

#include <cstdarg>
#include <string>

#include "2DControl/CtlLabel.h"
#include "2DControl/FormatText.h"
#include "platform/Gbk.h"

constexpr size_t LABEL_TEXT_MAX = 1023;  // the 1024-byte buffer without its zero

void FormatLabelText(Ctl2D::CCtlEventSink* control, const char* format, ...) {
    // The cast gives null for a null control too, so one test covers both.
    auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(control);
    if (label == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string text = FormatTextV(format, args);
    va_end(args);
    label->SetText(GbkTruncate(text, LABEL_TEXT_MAX));  // restarts a marquee itself
}
