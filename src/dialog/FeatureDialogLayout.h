#pragma once

// Loading a feature dialog's layout into the dialog layer: a layout the installation lacks is
// logged and the dialog closes, so its owner reaps it on the next frame.

#include "dialog/DialogBase.h"

// False (logged, the dialog marked closed) when the layout cannot be read.
bool LoadFeatureDialog(CDialogBase& dialog, const char* layout);
// The control that closes the dialog at once and that Escape clicks; null when absent.
Ctl2D::CCtlEventSink* BindFeatureCancel(CDialogBase& dialog, const char* name);
// A drop-down button's list: hidden when shown, shown when hidden; nothing for a missing list.
void ToggleFeatureList(const char* name);
