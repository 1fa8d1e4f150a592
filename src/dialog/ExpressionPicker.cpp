#include "dialog/ExpressionPicker.h"

#include <string>
#include <string_view>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlPopMenu.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/chat/ChatExprParser.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

Ctl2D::CCtlStatic* OpenExpressionPicker(const CDialogBase& owner, const char* layout,
                                        std::unique_ptr<CExpressionPanel>& panel,
                                        const std::function<void(int)>& onPick) {
    if (CDialogBase::UI() == nullptr) {
        return nullptr;
    }
    try {
        SetCurrentPack("Datas\\UI.bin");
        CDialogBase::UI()->CreatePopMenu(layout);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the expression picker %s has no layout: %s", layout, e.what());
        return nullptr;
    }
    auto* const window =
        dynamic_cast<Ctl2D::CCtlStatic*>(CDialogBase::UI()->FindControl("expression"));
    if (window == nullptr) {
        MRV_LOG_WARNING("%s has no expression window", layout);
        return nullptr;
    }
    if (panel == nullptr) {
        panel = std::make_unique<CExpressionPanel>(1);
        panel->AddListener(onPick);
    }
    const auto bind = [&owner, &panel, window](const std::string& name, auto action) {
        if (Ctl2D::CCtlEventSink* const button = CDialogBase::UI()->FindControl(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [life = owner.GetLife(), &panel, window, action](int32_t, Ctl2D::CCtlEventSink*,
                                                                 uint32_t) {
                    if (life.lock() != nullptr && panel != nullptr) {
                        action(*panel, window);
                    }
                }));
        }
    };
    for (int button = 0; button < CExpressionPanel::NORMAL_BUTTONS; ++button) {
        bind("ExprButton" + std::to_string(button),
             [button](CExpressionPanel& shown, Ctl2D::CCtlStatic*) {
                 shown.OnNormalButton(button);
             });
    }
    const auto turn = [](void (CExpressionPanel::*step)()) {
        return [step](CExpressionPanel& shown, Ctl2D::CCtlStatic* menu) {
            if (auto* const popup = dynamic_cast<Ctl2D::CCtlPopMenu*>(menu)) {
                popup->KeepOpenOnce();  // a page turn is not a pick
            }
            (shown.*step)();
            ShowExpressionPage(&shown);
        };
    };
    bind("ExprPrev", turn(&CExpressionPanel::PrevPage));
    bind("ExprNext", turn(&CExpressionPanel::NextPage));
    window->Show(true);
    window->Enable(true);
    ShowExpressionPage(panel.get());
    return window;
}

void ShowExpressionPage(const CExpressionPanel* panel) {
    if (CDialogBase::UI() == nullptr || panel == nullptr) {
        return;
    }
    const int first = panel->GetPage() * CExpressionPanel::NORMAL_BUTTONS;
    for (int button = 0; button < CExpressionPanel::NORMAL_BUTTONS; ++button) {
        auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(
            CDialogBase::UI()->FindControl("ExprButton" + std::to_string(button)));
        if (label == nullptr) {
            continue;
        }
        std::string keyword;
        CChatExprParser::GetKeywordText(first + button, keyword);
        // The button shows the keyword without its slash.
        label->SetText(keyword.size() > 1 ? std::string_view(keyword).substr(1) : keyword);
    }
    if (auto* const page =
            dynamic_cast<Ctl2D::CCtlLabel*>(CDialogBase::UI()->FindControl("ExprPage"))) {
        page->SetText(std::to_string(panel->GetPage() + 1) + "/" +
                      std::to_string(panel->GetTotalPages()));
    }
}
