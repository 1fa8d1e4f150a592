#pragma once

// What the partner dialogs share: controls found by name on the dialog layer, notices and
// questions in the UI manager's box. Texts are arguments, never formats.

#include <cstdint>
#include <functional>
#include <string>

#include "dialog/DialogBase.h"

namespace Ctl2D {
class CCtlEventSink;
class CCtlLabel;
}  // namespace Ctl2D

namespace partnerui {

constexpr int32_t BOX_NOTICE  = 1;
constexpr int32_t BOX_CONFIRM = 3;
constexpr int32_t BOX_YES_NO  = 6;
constexpr int32_t ANSWER_OK   = 1;

Ctl2D::CCtlEventSink* Find(const std::string& name);
Ctl2D::CCtlEventSink* FindNumbered(const char* prefix, int32_t n);  // "%s%d"
Ctl2D::CCtlLabel*     Label(const std::string& name);
void                  Show(Ctl2D::CCtlEventSink* control, bool show);
void                  Enable(Ctl2D::CCtlEventSink* control, bool enable);
bool                  IsShown(const Ctl2D::CCtlEventSink* control);
bool                  IsEnabled(const Ctl2D::CCtlEventSink* control);
void                  SetText(Ctl2D::CCtlEventSink* control, const std::string& gbk);
std::string           EditText(const std::string& name);
void                  SetEdit(const std::string& name, const std::string& gbk);

// A click runs work while the dialog lives; nothing for a control the layout lacks.
Ctl2D::CCtlEventSink* Bind(const CDialogBase& dialog, Ctl2D::CCtlEventSink* control,
                           std::function<void()> work);

void Notice(const std::string& gbk);  // an empty text opens nothing
void Ask(const CDialogBase& dialog, int32_t kind, const std::string& gbk,
         std::function<void(int32_t)> onAnswer);

// The dialog layer takes input again (or not): a team dialog waits for its team disabled.
void EnableScreen(bool enable);
void CloseBoxes();  // the message box, when one is open

}  // namespace partnerui
