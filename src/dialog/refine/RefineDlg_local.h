#pragma once

// The alchemy dialog's steps on the dialog layer's named controls. A control the layout lacks is
// named once in the log at creation and passed over afterwards.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dialog/LayerControls.h"

struct TexFrame;

namespace refineui {

using layerctl::Bind;
using layerctl::Check;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::IsEnabled;
using layerctl::IsVisible;
using layerctl::Named;
using layerctl::SetLabelText;
using layerctl::Show;

// A static's picture: frame `index` of the list; past the list, nothing.
void SetFrame(const std::string& name, const std::vector<TexFrame>& frames, size_t index);
// Text colour and, nonzero, the shadow drawn as the label's outline.
void StyleLabel(const std::string& name, uint32_t text, uint32_t shadow);
void SetBold(const std::string& name);
// A notice box (kind 1) with a UTF-8 text.
void Notice(const std::string& utf8);
// The names of every control the dialog uses, for the check at creation.
std::vector<std::string> ControlNames();

}  // namespace refineui
