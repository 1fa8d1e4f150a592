#pragma once

// A label showing the chosen entry and a drop-down report list that opens when pressed. A
// choice takes three steps: press the box (the list scales in, above the box by default, and
// holds the mouse capture), press a row (the list selects it and starts a 100 ms commit), and
// the tick commits: the label shows the row's text, the list disappears at once and the
// selection-changed list fires when the row changed. A press anywhere else closes the list.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlListCtrl.h"

namespace Ctl2D {

class CEftScale;

// What a layout gives the drop-down list: its ListBox element.
struct ComboListLayout {
    std::string background;
    int32_t     width     = 0;
    int32_t     height    = 0;
    int32_t     rowHeight = 20;
    std::string hoverPicture;
    ListLayout  list;
};

class CCtlComboBox : public CCtlLabel {
public:
    static constexpr uint32_t COMMIT_MS = 100;
    static constexpr uint32_t OPEN_MS   = 300;

    CCtlComboBox();
    ~CCtlComboBox() override;

    int32_t GetType() const override { return CTL_COMBOBOX; }
    bool    OnInput(const InputEvent& event) override;
    void    Tick() override;

    bool    Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                   const ComboListLayout& layout);
    int32_t AddString(const char* text);
    bool    SetItemData(int32_t index, int32_t value);
    bool    SetItemColor(int32_t index, uint32_t colour);
    bool    SetItemFont(int32_t index, uint32_t font);
    void    Toggle();
    void    OnRowPressed(CCtlEventSink* list, int32_t row);
    void    SetDropUp(bool up) { m_dropUp = up; }
    void    SetHoverHighlight(bool on) { m_hoverHighlight = on; }

    CCtlReportList*    GetList() const { return m_list; }
    const std::string& GetChosenText() const { return m_chosen; }
    int32_t            GetCurrentRow() const { return m_currentRow; }
    bool               IsOpen() const { return m_open; }
    bool               IsHoverHighlight() const { return m_hoverHighlight; }

    ValueListeners m_onSelChange;  // combo box, row

private:
    struct PendingEntry {
        std::string text;
        int32_t     data   = 0;
        uint32_t    colour = 0xFFFFFFFFu;
        uint32_t    font   = 0;
        uint8_t     set    = 0;  // 1 text, 2 data, 4 colour, 8 font
    };

    bool CreateListBox(const ComboListLayout& layout);

    CCtlReportList*           m_list = nullptr;  // a child of the combo box
    std::string               m_chosen;
    bool                      m_open   = false;
    bool                      m_dropUp = true;
    DevRect                   m_pictureRect;
    uint32_t                  m_commitTime     = 0;
    bool                      m_commitPending  = false;
    uint32_t                  m_openTime       = 0;
    bool                      m_opened         = false;
    uint32_t                  m_closeTime      = 0;
    bool                      m_closing        = false;
    int32_t                   m_currentRow     = 0;
    bool                      m_hideRequest    = false;
    bool                      m_closeRequest   = false;
    bool                      m_hoverHighlight = true;
    CEftScale*                m_scale          = nullptr;  // in the list's effect list
    std::vector<PendingEntry> m_pending;
};

}  // namespace Ctl2D
