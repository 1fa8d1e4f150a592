/*
 * Shows the chosen entry of a drop-down list and opens, closes and commits that list on timers.
 * OnInput and OnRowPressed only note what was pressed and when; Tick compares those times with the
 * clock, so a choice takes effect only while ticks keep coming. Entries can be added before the
 * list exists: they wait in m_pending, and CreateListBox replays them in order. While the box is
 * open, Tick keeps the mouse capture for the list.
 */
#include "2DControl/CtlComboBox.h"

#include <algorithm>

#include "2DControl/CtlEffect.h"
#include "2DControl/IUIMgr.h"
#include "2DControl/UIPicFolder.h"
#include "2DControl/UITime.h"
#include "system/UIPicMgr.h"

namespace Ctl2D {

CCtlComboBox::CCtlComboBox()  = default;
CCtlComboBox::~CCtlComboBox() = default;

// The picture rectangle has to be set first, because the list is placed from the width and height
// it yields. The label itself comes last, so a failure in the list leaves it uncreated. A second
// call after a success fails, because the list already exists.
bool CCtlComboBox::Create(const char* picture, const DevRect* rect, CCtlWindow* parent,
                          const ComboListLayout& layout) {
    if (!SetPictureRect(picture, rect)) {
        return false;
    }
    m_pictureRect = {0, 0, GetWidth(), GetHeight()};
    if (!CreateListBox(layout)) {
        return false;
    }
    m_list->m_onRowClick.Add(NewDelegate(this, &CCtlComboBox::OnRowPressed));
    m_list->Show(false);
    m_list->SetHoverHighlight(m_hoverHighlight);
    return CCtlLabel::Create(picture, rect, parent, -1);
}

bool CCtlComboBox::CreateListBox(const ComboListLayout& layout) {
    if (m_list != nullptr) {
        return false;  // a second ListBox
    }
    // A list larger than any screen is cut to one, so its geometry never overflows.
    constexpr int32_t kMaxSize = 8192;
    int32_t           w        = std::clamp(layout.width, 0, kMaxSize);
    int32_t           h        = std::clamp(layout.height, 0, kMaxSize);
    if (w == 0 && h == 0 && !layout.background.empty() && g_pUIPicMgr != nullptr) {
        g_pUIPicMgr->GetAnimSize(GetPicFolder() + layout.background, &w, &h);
        w = std::clamp(w, 0, kMaxSize);
        h = std::clamp(h, 0, kMaxSize);
    }
    auto list = std::make_unique<CCtlReportList>();
    if (!list->SetRowHeight(layout.rowHeight)) {
        return false;
    }
    if (!layout.hoverPicture.empty()) {
        list->SetHighlightPicture(layout.hoverPicture.c_str());
    }
    // For a list of 120 by 80 the rows get {0, 2, 104, 82}: 16 narrower than the list and shifted
    // down by 2.
    list->SetItemRect({0, 2, w - 16, h + 2});
    ListLayout columns = layout.list;
    if (!columns.hasColumns) {
        columns.hasColumns  = true;
        columns.columnCount = 1;
        columns.columns     = {ListColumnLayout{w - 16, 0xFF000000u, "", 12, false, false}};
    }
    const DevRect place{m_pictureRect.left, m_pictureRect.bottom + 1, m_pictureRect.left + w,
                        m_pictureRect.bottom + 1 + h};
    if (!list->Create(layout.background.empty() ? nullptr : layout.background.c_str(), &place, this,
                      columns)) {
        return false;
    }
    m_list = list.release();
    for (const PendingEntry& entry : m_pending) {
        const int32_t row = m_list->AddItem(entry.text.c_str());
        if ((entry.set & 2) != 0) {
            m_list->SetItemData(row, entry.data);
        }
        if ((entry.set & 4) != 0) {
            m_list->SetCellColor(row, 0, entry.colour);
        }
        if ((entry.set & 8) != 0) {
            m_list->SetCellFont(row, 0, entry.font);
        }
    }
    m_pending.clear();
    return true;
}

// Returns the row index. Without a list that is the position in m_pending, which the three setters
// below accept in the same way.
int32_t CCtlComboBox::AddString(const char* text) {
    if (m_list != nullptr) {
        return m_list->AddItem(text, false);
    }
    if (text == nullptr) {
        return -1;
    }
    m_pending.push_back({text, 0, 0xFFFFFFFFu, 0, 1});
    return static_cast<int32_t>(m_pending.size()) - 1;
}

bool CCtlComboBox::SetItemData(int32_t index, int32_t value) {
    if (m_list != nullptr) {
        return m_list->SetItemData(index, value);
    }
    if (index < 0 || static_cast<size_t>(index) >= m_pending.size()) {
        return false;
    }
    m_pending[static_cast<size_t>(index)].data = value;
    // A value of 0 is stored but sets no bit. After 5 and then 0 the bit from the 5 remains, so
    // the replay still writes the 0.
    m_pending[static_cast<size_t>(index)].set |= value != 0 ? 2 : 0;
    return true;
}

bool CCtlComboBox::SetItemColor(int32_t index, uint32_t colour) {
    if (m_list != nullptr) {
        return m_list->SetCellColor(index, 0, colour);
    }
    if (index < 0 || static_cast<size_t>(index) >= m_pending.size()) {
        return false;
    }
    m_pending[static_cast<size_t>(index)].colour = colour;
    m_pending[static_cast<size_t>(index)].set |= colour != 0 ? 4 : 0;
    return true;
}

bool CCtlComboBox::SetItemFont(int32_t index, uint32_t font) {
    if (m_list != nullptr) {
        return m_list->SetCellFont(index, 0, font);
    }
    if (index < 0 || static_cast<size_t>(index) >= m_pending.size()) {
        return false;
    }
    m_pending[static_cast<size_t>(index)].font = font;
    m_pending[static_cast<size_t>(index)].set |= font != 0 ? 8 : 0;
    return true;
}

// Builds the effect from the old value of m_open, which is flipped only at the end: a closed box
// scales from 0 to 1, an open one from 1 to 0. Closing hides nothing yet; Tick does so OPEN_MS
// later.
void CCtlComboBox::Toggle() {
    if (m_list == nullptr) {
        return;
    }
    if (m_scale != nullptr) {
        m_scale->Remove();
    }
    EftScaleParams p;
    p.target      = m_list;
    p.elapse      = 50;
    p.period      = OPEN_MS;
    p.repeatTimes = 1;
    p.centreY     = m_dropUp ? 60.0f : 0.0f;
    p.startY      = m_open ? 1.0f : 0.0f;
    p.endY        = m_open ? 0.0f : 1.0f;
    m_scale       = Attach<CEftScale>(p);
    m_scale->Restart();
    if (!m_open) {
        m_openTime = UINowMs();
        m_opened   = true;
    } else {
        m_closeTime = UINowMs();
        m_closing   = true;
    }
    m_open = !m_open;
}

// The row argument is not used: Tick reads the list's selection when the commit falls due. Another
// press before then starts the wait again.
void CCtlComboBox::OnRowPressed(CCtlEventSink* /*list*/, int32_t /*row*/) {
    m_commitTime    = UINowMs();
    m_commitPending = true;
}

void CCtlComboBox::Tick() {
    CCtlStatic::Tick();
    if (m_list == nullptr) {
        return;
    }
    // Testing m_open as well keeps a box that is reopened during its scale-out from being hidden.
    if (!m_open && m_closing && UINowMs() - m_closeTime >= OPEN_MS) {
        m_hideRequest = true;  // the scale-out has run
        m_closing     = false;
    }
    if (m_open) {
        // Opening upward, a list 80 high sits at y -80 and ends at the top of the box; downward,
        // it starts at the height of the box.
        m_list->m_x = 0;
        m_list->m_y =
            m_dropUp ? -static_cast<float>(m_list->GetHeight()) : static_cast<float>(GetHeight());
        m_list->Show(true);
        if (!IsCaptureActive()) {
            SetCaptureCandidate(m_list);
        }
        SetCaptureActive(true);
    } else if (m_hideRequest || m_closeRequest) {
        m_list->Show(false);
        ReleaseCapture(m_list);
        m_closeRequest = false;
    }
    m_hideRequest      = false;
    const uint32_t now = UINowMs();
    // The unsigned difference stays right when the clock wraps: a press at 0xFFFFFFCE and a tick
    // at 60 give 110, which is over 100, so the row is committed.
    if (m_commitPending && now - m_commitTime > COMMIT_MS) {
        m_open          = false;  // closed without the scale-out
        m_commitPending = false;
        m_list->Show(false);
        ReleaseCapture(m_list);
        const int32_t row = m_list->GetCurSel();
        if (row >= 0) {  // an empty list only closes
            m_list->GetCellText(row, 0, &m_chosen);
            SetText(m_chosen);
            if (row != m_currentRow) {
                // Stored before the listeners run, so one that asks GetCurrentRow gets the new
                // row.
                m_currentRow = row;
                m_onSelChange.Invoke(this, row);
            }
            m_list->ScrollTo(m_currentRow);
        }
    }
    if (m_opened && now - m_openTime > OPEN_MS && m_background != nullptr) {
        m_background->Resume();
    }
}

bool CCtlComboBox::OnInput(const InputEvent& event) {
    const int32_t x = InputPointX(event.word2);
    const int32_t y = InputPointY(event.word2);
    const bool    hit =
        event.kind >= INPUT_LBUTTON_DOWN && event.kind <= INPUT_MBUTTON_DBLCLK && HitTest(x, y);
    TrackHover(event, hit);
    const bool listHolds = IsCaptureActive() && m_list != nullptr &&
                           GetCaptureSink() == static_cast<CCtlEventSink*>(m_list);
    if (hit) {
        // A press on the box while the list holds the capture commits the selected row, as a press
        // on a row would; other button events are left alone.
        if (listHolds) {
            if (event.kind != INPUT_LBUTTON_DOWN) {
                return false;
            }
            OnRowPressed(m_list, m_list->GetCurSel());
            if (g_pUIMgr != nullptr) {
                g_pUIMgr->SetClickBlock(1);
            }
            ReleaseCapture(m_list);
            return true;
        }
        if (IsCaptureActive() && GetCaptureSink() != static_cast<CCtlEventSink*>(this)) {
            return false;
        }
        if (!CaptureMouse()) {
            return false;
        }
        if (event.kind == INPUT_LBUTTON_DOWN && m_list != nullptr) {
            // Opens the list on the current row, so a commit without a new selection gives the
            // same row again.
            m_list->ScrollTo(m_currentRow);
            m_list->SelectItem(m_currentRow);
            Toggle();
        }
        return true;
    }
    // Closes without a choice: the label and m_currentRow stay as they were. A press inside the
    // list is not taken here.
    if (listHolds && event.kind == INPUT_LBUTTON_DOWN && !m_list->HitTest(x, y)) {
        Toggle();
        ReleaseCapture(m_list);
        return true;
    }
    return false;
}

}  // namespace Ctl2D
