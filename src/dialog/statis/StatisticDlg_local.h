#pragma once

// What the result dialog's files share: finding, showing and filling the layout's controls by
// name. A control the layout lacks is simply not there; the helpers then do nothing.

#include <cstdint>
#include <string>

#include "2DControl/CtlEventSink.h"
#include "MrvUIMgr.h"

class CMsg;
namespace Ctl2D {
class ICtlEffect;
}

Ctl2D::CCtlEventSink* StatisControl(const std::string& name);
// The control named by the prefix and a number ("nick" and 1: "nick1").
Ctl2D::CCtlEventSink* StatisControlN(const std::string& prefix, int32_t n);
void StatisShow(Ctl2D::CCtlEventSink* control, bool show);
void StatisShow(const std::string& name, bool show);
void StatisEnable(Ctl2D::CCtlEventSink* control, bool enable);
void StatisEnable(const std::string& name, bool enable);
bool StatisIsShown(const std::string& name);
// The text of a label (GBK); nothing for a control that is not a label.
void StatisSetText(const std::string& name, const std::string& gbk);
// A number label's value; a plain label gets the decimal text.
void StatisSetNumber(Ctl2D::CCtlEventSink* control, int32_t value);
void StatisSetNumber(const std::string& name, int32_t value);
// printf into a string; the arguments are numbers or GBK texts.
std::string StatisFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A little-endian 32-bit field.
void StatisWriteDword(CMsg& msg, uint32_t value);
// Starts an effect of the layout's effect lists from its beginning.
void StatisRestartEffect(Ctl2D::ICtlEffect* effect);

template <class T>
T* StatisControlAs(const std::string& name) {
    return dynamic_cast<T*>(StatisControl(name));
}
