/*
 * Runs a badge window with two tabs. The special tab is drawn from the grade in the local player's
 * record. The family tab shows a strip of cells that a scroll bar moves over all the kinds, and
 * the kind behind a cell is the scroll position plus the cell's index, both for drawing and for an
 * exchange. Counts come from the server alone: RequestHeld asks, OnHeldBadges replaces m_held and
 * redraws, and a successful exchange asks again instead of adjusting the counts here.
 */
#include "dialog/family/BadgeExchangeDlg.h"

#include <algorithm>

#include "dialog/FeatureDialogLayout.h"
#include "dialog/family/FamilyDialog_local.h"
#include "net/MsgIds.h"

using namespace familydlg;

namespace {

constexpr const char* BADGE_LAYOUT      = "BadgeExchange\\BadgeExchange.xml";
// Must equal the bytes OnHeldBadges reads for one entry, as the count check depends on it.
constexpr size_t      BADGE_ENTRY_BYTES = 3;  // u8 kind, u16 count

Ctl2D::CCtlScrollBar* BadgeScroll() {
    return Find<Ctl2D::CCtlScrollBar>("familycreat_scoll");
}

// Without a scroll bar the position is 0, so the cells stand for the first kinds.
int32_t BadgeScrollPosition() {
    const Ctl2D::CCtlScrollBar* const scroll = BadgeScroll();
    return scroll != nullptr ? scroll->GetPosition() : 0;
}

}  // namespace

CBadgeExchangeDlg::CBadgeExchangeDlg() = default;

CBadgeExchangeDlg::~CBadgeExchangeDlg() {
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

void CBadgeExchangeDlg::Create() {
    if (!LoadFeatureDialog(*this, BADGE_LAYOUT)) {
        return;
    }
    Bind("SpecialBadge", [this] { OnSpecialTabClick(); });
    Bind("FamilyBadge", [this] { OnFamilyTabClick(); });
    Check("SpecialBadge", true);
    Check("FamilyBadge", false);
    Show("SpecialExchangeWin", true);
    Show("FamilyExchangeWin", false);
    // Escape presses the first close button, as a person would.
    BindFeatureCancel(*this, "closewin");
    for (const char* name : {"close", "closeFamilyexchange"}) {
        Bind(name, [this] { Close(); });
    }
    for (int32_t i = 0; i < SPECIALS; ++i) {
        // Picture files count from 1 and controls from 0: special0 gets emblem_eft1.an.
        SetPicture(Named("special%d", i),
                   "BadgeExchange\\emblem_eft" + std::to_string(i + 1) + ".an");
        Show(Named("special%d", i), true);
    }
    ShowSpecialGrade();
    SetNumber("emblemown", 0);
    SetNumber("emblemtotal", KINDS);
    Bind("FamilyExchange", [this] { OnExchangeClick(); });
    if (Ctl2D::CCtlScrollBar* const scroll = BadgeScroll()) {
        // At the last position, KINDS - CELLS, the last cell shows kind KINDS - 1, so scrolling
        // within this range never reaches a kind that does not exist.
        scroll->SetRange(0, KINDS - CELLS);
        scroll->SetPosition(0);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { FillBadgeCells(position); }));
    }
    for (int32_t k = 0; k < CELLS; ++k) {
        Bind(Named("emblemcheck%d", k), [this, k] { OnCellClick(k); });
    }
    FillBadgeCells(0);
    OnCellClick(0);
    RequestHeld();
}

void CBadgeExchangeDlg::RequestHeld() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    CMsg                     msg(MSG_EMBLEM_LIST_REQUEST);
    // The list is asked for by nickname; without a player record the name sent is empty.
    msg << (local != nullptr ? std::string(TextOf(local->nickname)) : std::string());
    Send(msg, 0);
}

// Grades count from 1. With grade 3, specials 0 and 1 are reached, 2 is worn and the rest are out
// of reach; with grade 0 none is worn, as no index equals -1.
void CBadgeExchangeDlg::ShowSpecialGrade() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const int32_t            grade = local != nullptr ? local->specialBadgeGrade : 0;
    for (int32_t i = 0; i < SPECIALS; ++i) {
        const bool reached = i < grade;
        const bool worn    = i == grade - 1;
        Show(Named("equiped%d", i), worn);
        Show(Named("able%d", i), reached && !worn);
        Show(Named("enable%d", i), worn);
        Show(Named("unable%d", i), !reached);
    }
}

void CBadgeExchangeDlg::FillBadgeCells(int32_t first) {
    for (int32_t k = 0; k < CELLS; ++k) {
        const int32_t kind = first + k;
        // Each cell is first drawn as not held and then corrected from m_held; otherwise a
        // scrolled cell would keep the count of its former kind. With first 5, cell 2 shows kind
        // 7.
        SetNumber(Named("num%d", k), 0);
        Show(Named("BadgeShadow%d", k), true);
        SetPicture(Named("emblem%d", k),
                   "BadgeExchange\\Emblem\\big" + std::to_string(kind) + ".an");
        for (const BadgeCount& held : m_held) {
            if (held.kind == kind) {
                SetNumber(Named("num%d", k), held.count);
                Show(Named("BadgeShadow%d", k), false);
            }
        }
    }
}

void CBadgeExchangeDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    if (msg->GetID() == MSG_EMBLEM_LIST) {
        OnHeldBadges(*msg);
    } else if (msg->GetID() == MSG_EMBLEM_EXCHANGED) {
        OnExchangeResult(*msg);
    }
}

void CBadgeExchangeDlg::OnHeldBadges(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    if (Short(msg, "the held badges")) {
        return;
    }
    // A non-zero result ends the reading and keeps the former m_held; only -1 brings up a message.
    if (result != 0) {
        if (result == -1) {
            Box(1, "数据库错误");
        }
        return;
    }
    const int32_t n = Read<int32_t>(msg);
    if (!CountFits(msg, n, BADGE_ENTRY_BYTES, "the held badges")) {
        return;
    }
    // Entries gather in a local list that replaces m_held only after the last check, so a message
    // cut short leaves the old counts in place.
    std::vector<BadgeCount> held;
    for (int32_t i = 0; i < n; ++i) {
        BadgeCount badge;
        badge.kind  = Read<uint8_t>(msg);
        badge.count = Read<uint16_t>(msg);
        if (badge.kind < KINDS) {
            held.push_back(badge);  // a kind past the last has no cell
        }
    }
    if (Short(msg, "the held badges")) {
        return;
    }
    m_held = std::move(held);
    FillBadgeCells(BadgeScrollPosition());
}

void CBadgeExchangeDlg::OnSpecialTabClick() {
    Check("SpecialBadge", true);
    Check("FamilyBadge", false);
    Show("SpecialExchangeWin", true);
    Show("FamilyExchangeWin", false);
}

void CBadgeExchangeDlg::OnFamilyTabClick() {
    OnCellClick(0);
    if (Ctl2D::CCtlScrollBar* const scroll = BadgeScroll()) {
        scroll->SetPosition(0);
    }
    Check("SpecialBadge", false);
    Check("FamilyBadge", true);
    Show("SpecialExchangeWin", false);
    Show("FamilyExchangeWin", true);
    SetNumber("emblemown", static_cast<int32_t>(m_held.size()));
    // Drawn explicitly, so the cells are right even when there is no scroll bar to reset.
    FillBadgeCells(0);
}

void CBadgeExchangeDlg::OnCellClick(int32_t cell) {
    // m_selected is a cell, not a kind, so the mark stays in place while the kinds scroll beneath
    // it.
    m_selected = std::clamp(cell, 0, CELLS - 1);
    for (int32_t k = 0; k < CELLS; ++k) {
        Check(Named("emblemcheck%d", k), k == m_selected);
    }
}

void CBadgeExchangeDlg::OnExchangeClick() {
    // The kind is worked out at the click: cell 2 at position 5 asks for kind 7, and after
    // scrolling to 6 for kind 8.
    SendInt(MSG_EMBLEM_EXCHANGE, BadgeScrollPosition() + m_selected, 0);
}

void CBadgeExchangeDlg::OnExchangeResult(CMsg& msg) {
    const int32_t result = Read<int32_t>(msg);
    // The kind is read only on success, so the check below does not expect it with an error code.
    const uint8_t kind   = result == 0 ? Read<uint8_t>(msg) : 0;
    if (Short(msg, "the badge exchange")) {
        return;
    }
    switch (result) {
        case 0:
            RequestHeld();
            // Kinds count from 0 but are named to the player from 1, so kind 0 is announced as
            // number 1.
            BoxGbk(1, Gbk("成功获得第") + std::to_string(kind + 1) + Gbk("种徽章"));
            break;
        case 1:
            Box(1, "发送到服务器的数据出现错误！");
            break;
        case 2:
            Box(1, "没有记录!");
            break;
        case 3:
            Box(1, "个数不足");
            break;
        case -1:
            Box(1, "数据库错误");
            break;
        default:
            break;
    }
}
