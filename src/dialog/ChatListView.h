#pragma once

// The chat controls of a screen as the chat manager reads and writes them: a text list
// (IChatList: one row per wrapped part of a line, the sender kept as the row's key), the chat
// edit (IChatEdit) and a button (IChatButton). The lobby and the play screens bind their chat
// through them.

#include <string>
#include <string_view>

#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlTextList.h"
#include "gamedata/chat/ChatViews.h"
#include "system/FontMgr.h"

// The font the chat lists write their lines in, shared by every screen's chat; the community
// hall takes it from the font manager when it is built. A handle of another font manager than
// the running one (a restarted engine) counts as none: the default font.
struct SChatListFont {
    const CFontMgr* owner  = nullptr;
    uint32_t        handle = 0;

    void Take(CFontMgr& fonts) {
        owner  = &fonts;
        handle = fonts.GetFont("SimSun", 0, 12, 14, 0);
    }
    uint32_t Get() const {
        return owner != nullptr && owner == g_pFontMgr && g_pFontMgr->GetFontByHandle(handle) != nullptr
                   ? handle
                   : 0;
    }
};
inline SChatListFont g_chatListFont;

class CChatTextList final : public IChatList {
public:
    explicit CChatTextList(Ctl2D::CCtlTextList& list) : m_list(list) {}

    size_t GetRowCount() const override { return static_cast<size_t>(m_list.GetItemCount()); }
    void   AddLine(std::string_view text) override { m_list.AddLine(text, g_chatListFont.Get()); }
    void   SetRowStyle(size_t row, uint32_t argb, bool bold) override {
        m_list.SetCellColor(static_cast<int32_t>(row), 0, argb);
        m_list.SetCellBold(static_cast<int32_t>(row), 0, bold);
    }
    void SetRowSender(size_t row, std::string_view sender) override {
        m_list.SetItemKey(static_cast<int32_t>(row), std::string(sender));
    }
    void DeleteFirstRow() override { m_list.RemoveItem(0); }
    void Show(bool shown) override {
        m_list.Show(shown);
        m_list.Enable(shown);
    }

private:
    Ctl2D::CCtlTextList& m_list;
};

class CChatEditView final : public IChatEdit {
public:
    explicit CChatEditView(Ctl2D::CCtlEdit& edit) : m_edit(edit) {}

    std::string GetText() const override {
        return m_edit.GetTextEngine() != nullptr ? m_edit.GetTextEngine()->GetText()
                                                 : std::string();
    }
    void SetText(std::string_view text) override {
        if (m_edit.GetTextEngine() != nullptr) {
            m_edit.GetTextEngine()->SetText(std::string(text).c_str());
        }
    }
    void Focus() override { SetEditFocus(m_edit); }
    bool HasFocus() const override {
        return m_edit.GetTextEngine() != nullptr && m_edit.GetTextEngine()->IsFocused();
    }

private:
    Ctl2D::CCtlEdit& m_edit;
};

class CChatButtonView final : public IChatButton {
public:
    explicit CChatButtonView(Ctl2D::CCtlEventSink& button) : m_button(button) {}

    void Show(bool shown) override { m_button.Show(shown); }
    bool IsShown() const override { return m_button.IsShownFlag(); }
    void SetTooltip(std::string_view text) override { m_button.SetTipText(std::string(text)); }

private:
    Ctl2D::CCtlEventSink& m_button;
};
