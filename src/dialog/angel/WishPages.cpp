/*
 * Pages through a server-held list, keeping the rows it has received. A button changes the group
 * or the selected button, and ShowPage then draws the page from the cache or requests it.
 * RequestPage queues the page number, OnPageAck takes it off again to file the rows, and draws
 * them if that page is still in view. The current page is the group's first page plus the selected
 * button, both counted from 0, while the buttons read from 1.
 */
#include "dialog/angel/WishPages.h"

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/angel/AngelPlace_local.h"
#include "gamedata/GameLinks.h"
#include "net/Msg.h"
#include "platform/LogMgr.h"

namespace {

constexpr size_t WISH_PAGES_MAX_ASKED =
    64;  // a server that never answers does not grow the queue forever

}  // namespace

CWishPagesDlg::CWishPagesDlg(int32_t pageSize, const Names& names)
    : m_pageSize(pageSize), m_names(names) {
    SetEffectFlags(true, true, true);
}

CWishPagesDlg::~CWishPagesDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CWishPagesDlg::Create() {
    m_closed = 0;
    if (!LoadFeatureDialog(*this, m_names.layout)) {
        return;
    }
    for (const char* closer : m_names.closers) {
        if (closer != nullptr) {
            angel::Bind(closer, [this] { Close(); });
        }
    }
    SetCancelControl(angel::Find(m_names.closers[0]));
    if (auto* const list = angel::Find<Ctl2D::CCtlListCtrl>(m_names.list)) {
        list->DeleteAllItems();
        // The rows are made once, empty; FillPage later writes into these cells and adds none.
        for (int32_t row = 0; row < m_pageSize; ++row) {
            list->AddItem("");
        }
    }
    for (int32_t i = 0; i < PAGE_BUTTONS; ++i) {
        angel::Bind(angel::Named(m_names.numbers, i), [this, i] { OnPageButton(i); });
    }
    angel::Bind(m_names.first, [this] { OnFirst(); });
    angel::Bind(m_names.previous, [this] { OnPrevious(); });
    angel::Bind(m_names.next, [this] { OnNext(); });
    angel::Bind(m_names.last, [this] { OnLast(); });
    m_selected = m_rowOffset = m_first = m_total = 0;
    Number(1, false);
    Tick(0, true);
    // The derived dialog's hook must run before the first request, because WriteRequest may use
    // what the hook sets.
    OnCreated();
    RequestPage(0, true);
}

void CWishPagesDlg::Tick(int32_t button, bool ticked) const {
    if (auto* const label = angel::Find<Ctl2D::CCtlLabel>(angel::Named(m_names.numbers, button))) {
        label->SetTextColour(ticked ? COLOUR_TICKED : COLOUR_NUMBER);
    }
}

void CWishPagesDlg::Number(int32_t firstNumber, bool greyMissing) const {
    const int32_t pages = PageCount();
    for (int32_t i = 0; i < PAGE_BUTTONS; ++i) {
        auto* const label = angel::Find<Ctl2D::CCtlLabel>(angel::Named(m_names.numbers, i));
        if (label == nullptr) {
            continue;
        }
        const int32_t number = firstNumber + i;
        label->SetText(std::to_string(number));
        label->SetTextColour(greyMissing && number > pages ? COLOUR_MISSING : COLOUR_NUMBER);
    }
}

void CWishPagesDlg::RequestPage(int32_t page, bool first) {
    CMsg msg;
    WriteRequest(msg, page, first);
    if (m_asked.size() >= WISH_PAGES_MAX_ASKED) {
        m_asked.pop_front();
    }
    m_asked.push_back(page);
    GameSend(msg, 0);
}

void CWishPagesDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || !IsCreated() || IsClosed() || msg->GetID() != m_names.replyId) {
        return;
    }
    OnPageAck(*msg);
}

void CWishPagesDlg::OnPageAck(CMsg& msg) {
    int32_t result = 0, total = 0, count = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        return;
    }
    if (!ReadTotal(msg, total)) {
        MRV_LOG_WARNING("the wish page (%u) is short: ignored", m_names.replyId);
        return;
    }
    msg.ReadData(&count, sizeof count);
    // Every entry is read, so that a reply of more than a page is checked whole; a page keeps
    // the first of them.
    std::vector<Entry> rows;
    // The loop also stops once the message runs out, so a huge count cannot keep it going; a count
    // of 0 or less gives a page of empty rows.
    for (int32_t i = 0; i < count && !msg.IsBad(); ++i) {
        Entry entry;
        for (std::string& text : entry.texts) {
            char field[TEXT_BYTES] = {};
            msg >> field;
            text = field;
        }
        if (i < m_pageSize) {
            rows.push_back(std::move(entry));
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the wish page (%u) promises %d rows and is short: ignored",
                        m_names.replyId, count);
        return;
    }
    // With no request outstanding, the reply counts for the page in view.
    int32_t page = GetCurrentPage();
    if (!m_asked.empty()) {
        page = m_asked.front();
        m_asked.pop_front();
    }
    m_total = total;
    for (int32_t row = 0; row < m_pageSize; ++row) {
        // An empty row is cached too, so that going back to a short page asks nothing.
        m_cache.try_emplace(page * m_pageSize + row, static_cast<size_t>(row) < rows.size()
                                                         ? rows[static_cast<size_t>(row)]
                                                         : Entry{});
    }
    if (page == GetCurrentPage()) {
        FillPage(page);
    }
}

void CWishPagesDlg::FillPage(int32_t page) {
    auto* const list = angel::Find<Ctl2D::CCtlListCtrl>(m_names.list);
    for (int32_t row = 0; row < m_pageSize; ++row) {
        const auto   found = m_cache.find(page * m_pageSize + row);
        // The conditional yields a temporary entry, which the reference keeps alive to the end of
        // the pass.
        const Entry& entry = found != m_cache.end() ? found->second : Entry{};
        for (int32_t column = 0; list != nullptr && column < ShownColumns(); ++column) {
            list->SetCellText(row, column, entry.texts[static_cast<size_t>(column)].c_str());
        }
    }
}

void CWishPagesDlg::ShowPage() {
    const int32_t page = GetCurrentPage();
    m_rowOffset        = page * m_pageSize;
    if (m_cache.count(m_rowOffset) != 0) {
        FillPage(page);
    } else {
        RequestPage(page, false);
    }
}

void CWishPagesDlg::OnPageButton(int32_t button) {
    if (button < 0 || button >= PAGE_BUTTONS) {
        return;
    }
    // A page exists if its first row lies below the total: at 7 a page and 15 rows, page 2 starts
    // at 14 and can be picked, page 3 starts at 21 and cannot. The selection then stays and the
    // current page is shown again.
    if ((m_first + button) * m_pageSize < m_total) {
        Tick(m_selected, false);
        Tick(button, true);
        m_selected = button;
    }
    ShowPage();
}

void CWishPagesDlg::OnFirst() {
    if (GetCurrentPage() == 0) {
        return;
    }
    Tick(m_selected, false);
    Number(1, false);
    m_first = m_selected = 0;
    Tick(0, true);
    ShowPage();
}

void CWishPagesDlg::OnPrevious() {
    if (GetCurrentPage() == 0) {
        return;
    }
    Tick(m_selected, false);
    // The group moves back five pages but not below the first: from 7 to 2, from 3 to 0. The
    // selected button stays.
    if (m_first < PAGE_BUTTONS) {
        m_first = 0;
    } else {
        m_first -= PAGE_BUTTONS;
    }
    Number(m_first + 1, false);
    Tick(m_selected, true);
    ShowPage();
}

void CWishPagesDlg::OnNext() {
    const int32_t pages = PageCount();
    if (pages < PAGE_BUTTONS) {
        return;
    }
    Tick(m_selected, false);
    // With 12 pages, from group 0 and button 2, the group moves to 5 and page 7 is shown. The next
    // step would pass the end, so the group becomes 7 with the last button, page 11.
    if (pages - 1 > GetCurrentPage() + PAGE_BUTTONS) {
        m_first += PAGE_BUTTONS;
        Number(m_first + 1, true);
    } else {
        m_first    = pages - PAGE_BUTTONS;
        m_selected = PAGE_BUTTONS - 1;
        Number(m_first + 1, false);
    }
    Tick(m_selected, true);
    ShowPage();
}

void CWishPagesDlg::OnLast() {
    const int32_t pages = PageCount();
    if (pages < PAGE_BUTTONS) {
        return;
    }
    Tick(m_selected, false);
    m_first = pages - PAGE_BUTTONS;
    Number(m_first + 1, false);
    // Number has just painted the five buttons in its own colours, so the tick has to come after
    // it.
    Tick(m_selected, true);
    ShowPage();
}
