#pragma once

// The plain expression picker a dialog opens as a pop menu: two pages of 24 keyword buttons
// ("ExprButton0" to "ExprButton23"), the page label "ExprPage" and the turns "ExprPrev" and
// "ExprNext", over the dialog's own expression panel. The pop menu's controls are made again
// with each opening; the panel, and so its page, lasts as long as the dialog keeps it.

#include <functional>
#include <memory>

class CDialogBase;
class CExpressionPanel;
namespace Ctl2D {
class CCtlStatic;
}

// Makes the pop menu from `layout` (in "Datas\UI.bin") and binds its buttons to `panel`, made
// at the first opening with `onPick` as its listener, for as long as `owner` lives; a page turn
// keeps the menu open. The menu's window "expression", shown on its current page for the
// caller to place; null, logged, when the layout or the window is missing.
Ctl2D::CCtlStatic* OpenExpressionPicker(const CDialogBase& owner, const char* layout,
                                        std::unique_ptr<CExpressionPanel>& panel,
                                        const std::function<void(int)>& onPick);
// The keyword buttons and the page label of the panel's current page.
void ShowExpressionPage(const CExpressionPanel* panel);
