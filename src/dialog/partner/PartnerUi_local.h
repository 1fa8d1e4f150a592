#pragma once

// What the partner dialogs share: controls found by name on the dialog layer (its helpers),
// notices and questions in the UI manager's box. Texts are arguments, never formats.

#include <cstdint>
#include <functional>
#include <string>

#include "dialog/DialogBase.h"
#include "dialog/LayerControls.h"

namespace partnerui {

constexpr int32_t BOX_NOTICE  = 1;
constexpr int32_t BOX_CONFIRM = 3;
constexpr int32_t BOX_YES_NO  = 6;
constexpr int32_t ANSWER_OK   = 1;

using layerctl::EditText;
using layerctl::Enable;
using layerctl::Find;
using layerctl::FindNumbered;
using layerctl::IsVisible;
using layerctl::SetCaptionText;
using layerctl::SetEditText;
using layerctl::Show;

// A click runs work while the dialog lives; nothing for a control the layout lacks.
Ctl2D::CCtlEventSink* Bind(const CDialogBase& dialog, Ctl2D::CCtlEventSink* control,
                           std::function<void()> work);

void Notice(const std::string& gbk);  // an empty text opens nothing
void Ask(const CDialogBase& dialog, int32_t kind, const std::string& gbk,
         std::function<void(int32_t)> onAnswer);

// The dialog layer takes input again (or not): a team dialog waits for its team disabled.
void EnableScreen(bool enable);
void CloseBoxes(const CDialogBase& dialog);  // the message box, when it is the dialog's

}  // namespace partnerui
