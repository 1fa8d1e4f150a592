#pragma once

// What the carnival's dialogs share: small steps on the dialog layer's controls (a control the
// layout lacks is passed over), the shared box, and the confirmation a dialog owns.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"

namespace angel {

using layerctl::Bind;
using layerctl::Check;
using layerctl::Enable;
using layerctl::Find;
using layerctl::IsChecked;
using layerctl::IsVisible;
using layerctl::Named;
using layerctl::SetNumber;
using layerctl::SetTip;
using layerctl::Show;
// A label's text, or an edit box's where the control is one.
void        SetText(const std::string& name, const std::string& gbk);
std::string GetText(const std::string& name);
void        BindDoubleClick(const std::string& name, std::function<void()> handler);
void        Notice(const char* utf8);  // the shared box of kind 1
// Opens the shared box of a kind with a GBK text; the box's life.
std::weak_ptr<CDialogBase*> OpenBox(int32_t kind, const std::string& gbk);
// A kind-3 question whose OK runs `ok` while `owner` lives; the box's life, so that the owner
// closes it, and only it, when it goes.
std::weak_ptr<CDialogBase*> Confirm(const std::string& gbk, const CDialogBase& owner,
                                    std::function<void()> ok);
void                        CloseOwnBox(const std::weak_ptr<CDialogBase*>& box);
// The price list of the angel and the wish pool, shown by both.
extern const char* const PRICE_TEXTS[6];

// Devotion at which each angel level ends (levels 0 to 5).
constexpr int32_t ANGEL_TOP_LEVEL = 5;
int32_t           AngelThreshold(int32_t level);  // the level clamped into 0..5
int32_t           ClampAngelLevel(int32_t level);

}  // namespace angel

namespace angel {
// The catalogue's name of an item (GBK); empty for a code it lacks.
std::string ItemName(int32_t code);
}  // namespace angel
