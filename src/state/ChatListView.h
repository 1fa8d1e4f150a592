#pragma once

// A text list of a screen as the chat manager writes to it (IChatList): one row per wrapped
// part of a line, the sender kept as the row's key. The lobby and the play screen bind their
// chat lists through it.

#include "2DControl/CtlTextList.h"
#include "gamedata/ChatViews.h"

class CChatTextList final : public IChatList {
public:
    explicit CChatTextList(Ctl2D::CCtlTextList& list) : m_list(list) {}

    size_t GetRowCount() const override { return static_cast<size_t>(m_list.GetItemCount()); }
    void   AddLine(std::string_view text) override { m_list.AddLine(text, 0); }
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
