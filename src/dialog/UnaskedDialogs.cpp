#include "dialog/UnaskedDialogs.h"

#include <utility>

#include "dialog/DialogBase.h"

void CUnaskedDialogs::Push(Opener open, Over over) {
    if (open == nullptr) {
        return;
    }
    m_waiting.push_back({std::move(open), over});
    if (!IsShowing() && m_waiting.size() == 1) {
        ShowNext();
    }
}

void CUnaskedDialogs::Update() {
    if (!IsShowing()) {
        ShowNext();
    }
}

void CUnaskedDialogs::Clear() {
    m_shown.reset();
    m_waiting.clear();
}

bool CUnaskedDialogs::IsShowing() const {
    const std::shared_ptr<CDialogBase*> shown = m_shown.lock();
    return shown != nullptr && *shown != nullptr && !(*shown)->IsClosed();
}

void CUnaskedDialogs::ShowNext() {
    if (m_opening) {
        return;
    }
    m_opening = true;
    m_shown.reset();
    // An opener whose moment has passed opens nothing: the next one is tried in the same frame.
    while (!m_waiting.empty() && !IsShowing()) {
        if (m_waiting.front().over == Over::FreeScreen && m_boxUp != nullptr && m_boxUp()) {
            break;  // the box's question first; the line keeps its order behind it
        }
        const Opener open = std::move(m_waiting.front().open);
        m_waiting.pop_front();
        m_shown = open();
    }
    m_opening = false;
}
