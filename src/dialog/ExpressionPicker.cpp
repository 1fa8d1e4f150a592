/*
 * Opens the expression picker and the chat mode menu as pop menus and wires their controls to the
 * code behind them. Each opening loads a layout through the UI manager, hides both menus in it,
 * binds the controls by name and then shows the wanted one, so loading has to come before binding.
 * A press asks for its expression panel anew, passes the click to it and, for a page or tab turn,
 * redraws the page from the panel's state. A dialog brings its own panel slot and pick callback,
 * while the chat uses the panel and screen state of the chat system manager.
 */
#include "dialog/ExpressionPicker.h"

#include <string>
#include <string_view>
#include <utility>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace {

// The pop menu of `layout` (in "Datas\\UI.bin") and its window `name`; null, logged, when
// either is missing.
Ctl2D::CCtlStatic* MakePopMenuWindow(const char* layout, const char* name) {
    // A missing UI manager gives null without a log entry, unlike the two failures below.
    if (CDialogBase::UI() == nullptr) {
        return nullptr;
    }
    try {
        // The pack has to be selected before the layout is loaded. A load that throws is turned
        // into null here, so callers only test the window.
        SetCurrentPack("Datas\\UI.bin");
        CDialogBase::UI()->CreatePopMenu(layout);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the pop menu %s has no layout: %s", layout, e.what());
        return nullptr;
    }
    // The chat's menus share the layout: each opens alone, the others hidden until theirs.
    for (const char* menu : {"expression", "chatmodemenu"}) {
        // A screen's own control of that name is no menu and stays.
        if (auto* const other =
                dynamic_cast<Ctl2D::CCtlPopMenu*>(CDialogBase::UI()->FindControl(menu))) {
            other->Show(false);
            other->Enable(false);
        }
    }
    // A control of another type under this name counts as missing too. The new layout is already
    // loaded by then, so a failure here leaves it in place with its menus hidden.
    auto* const window = dynamic_cast<Ctl2D::CCtlStatic*>(CDialogBase::UI()->FindControl(name));
    if (window == nullptr) {
        MRV_LOG_WARNING("%s has no window %s", layout, name);
    }
    return window;
}

Ctl2D::CCtlStatic* MakePickerMenu(const char* layout) {
    return MakePopMenuWindow(layout, "expression");
}

// The shown page of a picker: the keyword buttons "BtExpSel_%d", the page's background
// "ExpBg%d", "CurrentPage" and "TotalPage" and, in the room and the house (`stateId` 6, 26),
// the set tabs and their buttons.
void ShowPickerPage(const CExpressionPanel& panel, int32_t stateId);
// Binds the picker's buttons on `window` to the panel that `current` gives, null once the
// panel is gone; a page or tab turn keeps the menu open and shows the new page.
void BindPickerButtons(Ctl2D::CCtlStatic* window, int32_t stateId,
                       std::function<CExpressionPanel*()> current);

}  // namespace

Ctl2D::CCtlStatic* OpenExpressionPicker(const CDialogBase& owner, const char* layout,
                                        std::unique_ptr<CExpressionPanel>& panel,
                                        const std::function<void(int)>& onPick) {
    auto* const window = MakePickerMenu(layout);
    if (window == nullptr) {
        return nullptr;
    }
    // The panel is made on the first opening and kept in the caller's slot. The callback is added
    // only then, so a different onPick passed while the panel exists is not used.
    if (panel == nullptr) {
        panel = std::make_unique<CExpressionPanel>(1);
        panel->AddListener(onPick);
    }
    // The slot is captured by reference and read at each press, so the press works with whatever
    // panel it holds at that moment and does nothing when it is empty. The slot itself must stay
    // in place while the menu can be pressed. State 0 leaves out the set tabs.
    BindPickerButtons(window, 0, [life = owner.GetLife(), &panel]() -> CExpressionPanel* {
        return life.lock() != nullptr ? panel.get() : nullptr;
    });
    window->Show(true);
    window->Enable(true);
    ShowExpressionPage(panel.get());
    return window;
}

// Draws with state 0, so the set tabs are left untouched even if the layout has them.
void ShowExpressionPage(const CExpressionPanel* panel) {
    if (CDialogBase::UI() != nullptr && panel != nullptr) {
        ShowPickerPage(*panel, 0);
    }
}

// --- the chat's picker ---------------------------------------------------------------------

namespace {

// Needs a running UI manager, which is not tested here.
Ctl2D::CCtlEventSink* ChatFind(const std::string& name) {
    return CDialogBase::UI()->FindControl(name);
}

// A name the layout lacks is skipped, which lets one page routine serve layouts with different
// controls.
void ShowChatControl(const std::string& name, bool shown) {
    if (Ctl2D::CCtlEventSink* const control = ChatFind(name)) {
        control->Show(shown);
        control->Enable(shown);
    }
}

void SetChatLabel(const std::string& name, const std::string& text) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(ChatFind(name))) {
        label->SetText(text);
    }
}

// A button of the shown set: its keyword as its tip and, without the slash, as its text.
void ShowChatExprButton(const std::string& name, const std::string& keyword) {
    ShowChatControl(name, true);
    if (Ctl2D::CCtlEventSink* const button = ChatFind(name)) {
        button->SetTipText(keyword);
    }
    // The first character is dropped: "/abc" is shown as "abc". A keyword of one character stays
    // whole rather than becoming blank, and an empty one never reaches substr, which would throw.
    SetChatLabel(name, keyword.size() > 1 ? keyword.substr(1) : keyword);
}

// The checked state is written from the panel on each draw, so the tabs follow the panel's tab and
// not the last button pressed.
void SetChatTab(const char* name, bool shown, bool checked) {
    auto* const tab = dynamic_cast<Ctl2D::CCtl3StateButton*>(ChatFind(name));
    if (tab != nullptr) {
        tab->Show(shown);
        tab->Enable(shown);
        tab->SetChecked(checked);
    }
}

// Sets the visibility of every button and background it knows, not just those that changed, so
// nothing of the previous tab or page stays on the screen.
void ShowPickerPage(const CExpressionPanel& panel, int32_t stateId) {
    const ExprTab tab  = panel.GetTab();
    const int     page = panel.GetPage();
    // BindPickerButtons has the same test; the two must agree, or tabs would be shown without a
    // handler.
    if (stateId == 6 || stateId == 26) {
        SetChatTab("NormalExp", true, tab == ExprTab::Normal);
        SetChatTab("MonkeyExp", panel.IsMonkeyTabShown(), tab == ExprTab::Monkey);
        SetChatTab("ZazarEraduExp", panel.IsZazarEraduTabShown(), tab == ExprTab::ZazarEradu);
    }
    for (int b = 0; b < CExpressionPanel::NORMAL_BUTTONS; ++b) {
        const std::string name = "BtExpSel_" + std::to_string(b);
        if (tab == ExprTab::Normal) {
            ShowChatExprButton(name, panel.GetButtonTooltip(b));
        } else {
            ShowChatControl(name, false);
        }
    }
    for (int b = 0; b < CExpressionPanel::SET_BUTTONS; ++b) {
        const std::string monkey = "BtMonkeyExpSel_" + std::to_string(b);
        const std::string zazar  = "BtZazarEraduExpSel_" + std::to_string(b);
        // Both sets are hidden first and then at most one is shown again. On the normal tab both
        // stay hidden.
        ShowChatControl(monkey, false);
        ShowChatControl(zazar, false);
        if (tab == ExprTab::Monkey) {
            ShowChatExprButton(monkey, panel.GetButtonTooltip(b));
        } else if (tab == ExprTab::ZazarEradu) {
            ShowChatExprButton(zazar, panel.GetButtonTooltip(b));
        }
    }
    for (int bg = 0; bg < CExpressionPanel::NORMAL_PAGES; ++bg) {
        ShowChatControl("ExpBg" + std::to_string(bg), tab == ExprTab::Normal && bg == page);
    }
    // On this tab a page stands for an owned set, not for a set number: with sets {1, 3}, page 1
    // shows "MonkeyExpBg3". The size test covers a page past the end of the list, and an empty
    // list shows no background.
    const std::vector<int32_t>& sets = panel.GetOwnedMonkeySets();
    for (int32_t set = 0; set < 4; ++set) {
        const bool shown = tab == ExprTab::Monkey && static_cast<size_t>(page) < sets.size() &&
                           sets[static_cast<size_t>(page)] == set;
        ShowChatControl("MonkeyExpBg" + std::to_string(set), shown);
    }
    ShowChatControl("ZazarEraduExpBg", tab == ExprTab::ZazarEradu);
    // Pages count from 0 inside the panel, so page 0 is shown as "1".
    SetChatLabel("CurrentPage", std::to_string(page + 1));
    SetChatLabel("TotalPage", std::to_string(panel.GetTotalPages()));
}

// Binds the buttons of all tabs at once, whether shown or not; a later tab turn only changes what
// is visible.
void BindPickerButtons(Ctl2D::CCtlStatic* window, int32_t stateId,
                       std::function<CExpressionPanel*()> current) {
    // This helper holds `current` by reference because it is used only during this call. Each
    // click handler stores its own copy, since it runs after the call has returned.
    const auto bind = [window, stateId, &current](const std::string& name, bool keepOpen,
                                                  std::function<void(CExpressionPanel&)> action) {
        Ctl2D::CCtlEventSink* const control = ChatFind(name);
        if (control == nullptr) {
            return;
        }
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [window, stateId, keepOpen, current, action](int32_t code, Ctl2D::CCtlEventSink*,
                                                         uint32_t) {
                // The panel is fetched at the press, not at binding, as it may have been dropped
                // or replaced in the meantime.
                CExpressionPanel* const panel = current();
                if (code != Ctl2D::CTL_CODE_CLICK || panel == nullptr) {
                    return;
                }
                if (auto* const popup = dynamic_cast<Ctl2D::CCtlPopMenu*>(window);
                    keepOpen && popup != nullptr) {
                    popup->KeepOpenOnce();  // turning a page or a tab is not a pick
                }
                // The page is drawn after the action, so it shows the page or tab just turned to.
                // A pick is not redrawn.
                action(*panel);
                if (keepOpen) {
                    ShowPickerPage(*panel, stateId);
                }
            }));
    };
    // The handler passes only the button's place; what that place means depends on the panel's tab
    // and page at the time of the click.
    for (int b = 0; b < CExpressionPanel::NORMAL_BUTTONS; ++b) {
        bind("BtExpSel_" + std::to_string(b), false,
             [b](CExpressionPanel& shown) { shown.OnNormalButton(b); });
    }
    for (int b = 0; b < CExpressionPanel::SET_BUTTONS; ++b) {
        // Both sets of buttons report to the same method. Only the set of the current tab is
        // visible, so the panel's own tab tells which one was meant.
        for (const char* set : {"BtMonkeyExpSel_", "BtZazarEraduExpSel_"}) {
            bind(set + std::to_string(b), false,
                 [b](CExpressionPanel& shown) { shown.OnSetButton(b); });
        }
    }
    bind("preexp", true, [](CExpressionPanel& shown) { shown.PrevPage(); });
    bind("nextexp", true, [](CExpressionPanel& shown) { shown.NextPage(); });
    if (stateId == 6 || stateId == 26) {
        bind("NormalExp", true, [](CExpressionPanel& shown) { shown.OnTabClick(ExprTab::Normal); });
        bind("MonkeyExp", true, [](CExpressionPanel& shown) { shown.OnTabClick(ExprTab::Monkey); });
        bind("ZazarEraduExp", true,
             [](CExpressionPanel& shown) { shown.OnTabClick(ExprTab::ZazarEradu); });
    }
}

}  // namespace

// The picker and the mode menu of a screen come from the same file, so both openers use this
// table. Null means that the state has no chat menu.
const char* ChatPopMenuLayout(int32_t stateId) {
    switch (stateId) {
        case 3:
        case 16:
            return "StateCommunityHall\\LobbyPopMenu.xml";
        case 4:
            return "MatchLobby\\MatchLobbyPopMenu.xml";
        case 5:
            return "MatchLobbyStage\\MatchLobbyPopMenu.xml";
        case 6:
        case 7:
        case 8:
            return "Room\\RoomPopMenu.xml";
        case 10:
        case 11:
        case 12:
            return "GamePlay\\ChatSysMgr\\RoomPopMenu.xml";
        case 13:
            return "GamePlay_KX\\ChatSysMgr\\RoomPopMenu.xml";
        case 24:
            return "FamilyRoom\\FamilyRoomPopMenu.xml";
        case 26:
            return "My3dHouse\\CohabitHousePopMenu.xml";
        default:
            return nullptr;
    }
}

Ctl2D::CCtlStatic* OpenChatExpressionPicker() {
    if (CDialogBase::UI() == nullptr || g_pChatSysMgr == nullptr || !g_pChatSysMgr->IsAttached()) {
        return nullptr;
    }
    const int32_t     state  = g_pChatSysMgr->GetStateId();
    const char* const layout = ChatPopMenuLayout(state);
    if (layout == nullptr) {
        MRV_LOG_WARNING("state %d has no chat pop menu", state);
        return nullptr;
    }
    auto* const window = MakePickerMenu(layout);
    if (window == nullptr) {
        return nullptr;
    }
    // Asked for only once the window is there, so a failed opening leaves the manager's panel as
    // it was. Unlike a dialog's picker, each opening here requests a new panel.
    CExpressionPanel* const panel = g_pChatSysMgr->NewExpressionPanel();
    // A press reaches the panel only while it is still the manager's.
    BindPickerButtons(window, state, [panel]() -> CExpressionPanel* {
        // The captured pointer is only compared until the manager confirms it as its current
        // panel, so a panel already dropped is not dereferenced.
        return g_pChatSysMgr != nullptr && g_pChatSysMgr->GetExpressionPanel() == panel ? panel
                                                                                        : nullptr;
    });
    // Placed before it is shown, so the menu does not appear at its old position first.
    window->MoveToCursor();
    window->Show(true);
    window->Enable(true);
    ShowPickerPage(*panel, state);
    return window;
}

namespace {

// A click on `button` opens one of the chat's menus.
void OpenOnClick(Ctl2D::CCtlEventSink& button, Ctl2D::CCtlStatic* (*open)()) {
    button.m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
        [open](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
            if (code == Ctl2D::CTL_CODE_CLICK) {
                open();
            }
        }));
}

}  // namespace

// The names are alternatives in order of preference: the first one found is bound and the rest are
// ignored, so list the preferred button first.
void BindChatExpressionButton(std::initializer_list<const char*> names) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    for (const char* name : names) {
        if (Ctl2D::CCtlEventSink* const button = ChatFind(name)) {
            OpenOnClick(*button, &OpenChatExpressionPicker);
            return;
        }
    }
}

// Shares the loading steps of the expression picker but needs no panel: each entry goes straight
// to the chat system manager.
Ctl2D::CCtlStatic* OpenChatModeMenu() {
    if (CDialogBase::UI() == nullptr || g_pChatSysMgr == nullptr || !g_pChatSysMgr->IsAttached()) {
        return nullptr;
    }
    const char* const layout = ChatPopMenuLayout(g_pChatSysMgr->GetStateId());
    if (layout == nullptr) {
        return nullptr;
    }
    auto* const menu = MakePopMenuWindow(layout, "chatmodemenu");
    if (menu == nullptr) {
        return nullptr;
    }
    const std::pair<const char*, ChatModeItem> items[] = {
        {"chatmode_cur", ChatModeItem::All},
        {"chatmode_friend", ChatModeItem::Friend},
        {"chatmode_family", ChatModeItem::Family},
        {"chatmode_talkback", ChatModeItem::Talkback},
    };
    for (const auto& entry : items) {
        const ChatModeItem item = entry.second;  // a structured binding cannot be captured
        if (Ctl2D::CCtlEventSink* const control = ChatFind(entry.first)) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [item](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                    // The menu can still be up after the manager is gone or detached, so both are
                    // tested again at the press.
                    if (code == Ctl2D::CTL_CODE_CLICK && g_pChatSysMgr != nullptr &&
                        g_pChatSysMgr->IsAttached()) {
                        g_pChatSysMgr->OnModeClick(item);
                    }
                }));
        }
    }
    menu->MoveToCursor();
    menu->Show(true);
    menu->Enable(true);
    return menu;
}

void BindChatModeButtons(std::initializer_list<const char*> names) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    // The cast limits this to a real pop menu; another kind of control with that name is left
    // alone.
    if (auto* const menu = dynamic_cast<Ctl2D::CCtlPopMenu*>(ChatFind("chatmodemenu"))) {
        menu->Show(false);  // it opens from a mode button only
        menu->Enable(false);
    }
    // Every name found is bound here, unlike BindChatExpressionButton, so a screen may have
    // several buttons that open the same menu.
    for (const char* name : names) {
        if (Ctl2D::CCtlEventSink* const button = ChatFind(name)) {
            OpenOnClick(*button, &OpenChatModeMenu);
        }
    }
}
