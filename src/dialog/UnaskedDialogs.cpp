#include "dialog/UnaskedDialogs.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "dialog/DialogBase.h"
#include "platform/LogMgr.h"

namespace {

constexpr const char* KIND_NAMES[] = {
    "greetings",
    "room invitations",
    "couple requests",
    "ring requests",
    "promoter invitations",
    "student applications",
    "shared-house invitations",
    "co-care invitations",
    "motion invitations",
    "pet outings",
    "new-mail questions",
    "friend notices",
};
static_assert(std::size(KIND_NAMES) == CUnaskedDialogs::KIND_COUNT);

}  // namespace

void CUnaskedDialogs::Push(Kind kind, Opener open, Over over) {
    if (open == nullptr || kind >= Kind::Count) {
        return;
    }
    if (m_ofKind[static_cast<size_t>(kind)] >= WAITING_OF_A_KIND) {
        DropOldest(kind);
    }
    m_waiting.push_back({kind, std::move(open), over});
    ++m_ofKind[static_cast<size_t>(kind)];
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
    m_ofKind.fill(0);
}

// The line is short (a few of each kind), so finding the oldest of a kind is a short walk.
void CUnaskedDialogs::DropOldest(Kind kind) {
    const auto oldest =
        std::find_if(m_waiting.begin(), m_waiting.end(),
                     [kind](const Waiting& waiting) { return waiting.kind == kind; });
    if (oldest == m_waiting.end()) {
        return;
    }
    m_waiting.erase(oldest);
    --m_ofKind[static_cast<size_t>(kind)];
    bool& told = m_dropTold[static_cast<size_t>(kind)];
    if (!told) {
        told = true;
        MRV_LOG_WARNING(
            "%s come faster than a person can answer them; past %zu waiting the "
            "oldest are dropped",
            KIND_NAMES[static_cast<size_t>(kind)], WAITING_OF_A_KIND);
    }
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
        --m_ofKind[static_cast<size_t>(m_waiting.front().kind)];
        m_waiting.pop_front();
        m_shown = open();
    }
    m_opening = false;
}
