#pragma once

// The plain expression picker a dialog opens as a pop menu, with the names of the chat's picker:
// two pages of 24 keyword buttons ("BtExpSel_0" to "BtExpSel_23") over the page's background
// "ExpBg0" or "ExpBg1", the page labels "CurrentPage" and "TotalPage" and the turns "preexp"
// and "nextexp", over the dialog's own expression panel. The pop menu's controls are made again
// with each opening; the panel, and so its page, lasts as long as the dialog keeps it.

#include <cstdint>
#include <functional>
#include <initializer_list>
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
// The keyword buttons, the background and the page labels of the panel's current page.
void ShowExpressionPage(const CExpressionPanel* panel);

// The chat's pop menu of a screen ("Datas\UI.bin"), by state id; null where a screen has none.
const char* ChatPopMenuLayout(int32_t stateId);
// Makes the chat's pop menu for the current screen and a new expression panel of the chat
// manager on its window "expression" (its normal pages and, in the room, the monkey and
// ZazarEradu tabs), and shows it at the cursor on its current page. Null, logged, without an
// attached chat, a layout or the window.
Ctl2D::CCtlStatic* OpenChatExpressionPicker();
// The screen's expression button (the first of `names` found) opens the chat's picker.
void BindChatExpressionButton(std::initializer_list<const char*> names);
// Makes the chat's pop menu for the current screen and shows its chat-mode menu "chatmodemenu":
// "chatmode_cur", "chatmode_friend" and "chatmode_family" choose the chat mode and its list,
// "chatmode_talkback" puts the last whisperer's prefix into the edit. Null, logged, without an
// attached chat, a layout or the menu.
Ctl2D::CCtlStatic* OpenChatModeMenu();
// The screen's mode buttons found among `names` open the chat-mode menu, hidden till then.
void BindChatModeButtons(std::initializer_list<const char*> names);
