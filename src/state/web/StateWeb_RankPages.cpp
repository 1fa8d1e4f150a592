// The ranking screen's tabs and paging bar: nine tabs, five number buttons in groups of five
// pages and four arrows. A page is asked for only when this visit has not received it; each
// request remembers its kind and page, so a late reply is filed where it belongs.

#include <cstdint>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/RankRecords.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "state/web/StateWeb.h"
#include "state/web/StateWeb_local.h"
#include "system/UIPicMgr.h"

using namespace web;

namespace {

constexpr const char* RANK_NUM_PREFIX     = "RankNum";
constexpr uint32_t    RANK_NUM_CHOSEN     = 0xFFFF7E00u;
constexpr uint32_t    RANK_NUM_PLAIN      = 0xFFFFFCA5u;
constexpr uint32_t    RANK_NUM_PAST_END   = 0xFFC4C4C4u;
constexpr const char* RANK_SHARED_WINDOWS = "AngelRank";

Ctl2D::CCtlEventSink* RankNumButton(int32_t button) {
    return CDialogBase::UI() != nullptr
               ? CDialogBase::UI()->FindControlIndexed(RANK_NUM_PREFIX, button)
               : nullptr;
}

void RankClick(const char* name, std::function<void(Ctl2D::CCtlEventSink*)> handler) {
    if (Ctl2D::CCtlEventSink* const control = hall::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [handler = std::move(handler)](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                handler(sender);
            }));
    }
}

void SendRankValue(uint16_t id, int32_t value) {
    CMsg msg(id);
    msg.WriteData(&value, sizeof value);
    hall::Send(msg, 0);
}

}  // namespace

void CStateWeb::LoadRankPictures() {
    for (size_t i = 0; i < RANK_PIC_COUNT; ++i) {
        m_rankPics[i] =
            g_pUIPicMgr != nullptr ? g_pUIPicMgr->GetAnim(RANK_PIC_NAMES[i]) : TexFrame{};
    }
}

void CStateWeb::BindRankings() {
    for (int32_t k = 0; k < RANK_KINDS; ++k) {
        const auto kind = static_cast<RankKind>(k);
        RankClick(RankRowOf(kind).tab, [this, kind](Ctl2D::CCtlEventSink*) { OnRankTab(kind); });
        if (Ctl2D::CCtlReportList* const list = RankList(kind)) {
            list->m_onRowRightDown.Add(NewDelegate(this, &CStateWeb::OpenRankPopMenu));
        }
    }
    RankClick("FirstPage", [this](Ctl2D::CCtlEventSink*) { OnFirstPage(); });
    RankClick("LeftPage", [this](Ctl2D::CCtlEventSink*) { OnLeftPage(); });
    RankClick("RightPage", [this](Ctl2D::CCtlEventSink*) { OnRightPage(); });
    RankClick("LastPage", [this](Ctl2D::CCtlEventSink*) { OnLastPage(); });
    for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
        if (Ctl2D::CCtlEventSink* const button = RankNumButton(i)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) { OnRankNum(sender); }));
        }
    }
    m_paging.SelectTab(RankKind::Integrate);
    ResetRankNumButtons();
    UncheckRankTabs();
    if (auto* const tab = dynamic_cast<Ctl2D::CCtl3StateButton*>(
            hall::Find(RankRowOf(RankKind::Integrate).tab))) {
        tab->SetChecked(true);
    }
    HideRankWindows();
    hall::Show(RankRowOf(RankKind::Integrate).window, true);
    HideRankLists();
    HideMyRankLists();
    hall::Show("FlashStar", false);
    if (IsRankingKind(m_pageKind)) {
        // The board opens on the Integrate tab: its first page, the own place and the row total.
        RequestRankPage(RankKind::Integrate, 0);
        RequestOwnPlace(RankKind::Integrate);
        hall::Send(CMsg(MSG_RANK_TOTAL_REQUEST), 0);
    }
}

// --- helpers over the named controls ------------------------------------------------------------

Ctl2D::CCtlReportList* CStateWeb::RankList(RankKind kind) const {
    return dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find(RankRowOf(kind).list));
}

Ctl2D::CCtlReportList* CStateWeb::MyRankList(RankKind kind) const {
    return dynamic_cast<Ctl2D::CCtlReportList*>(hall::Find(RankRowOf(kind).myList));
}

void CStateWeb::UncheckRankTabs() {
    for (const RankKindRow& row : RANK_KIND_ROWS) {
        if (auto* const tab = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(row.tab))) {
            tab->SetChecked(false);
        }
    }
}

void CStateWeb::HideRankWindows() {
    hall::Show(RANK_SHARED_WINDOWS, false);
    for (const RankKindRow& row : RANK_KIND_ROWS) {
        hall::Show(row.window, false);
    }
}

void CStateWeb::HideRankLists() {
    for (const RankKindRow& row : RANK_KIND_ROWS) {
        hall::Show(row.list, false);
    }
}

void CStateWeb::HideMyRankLists() {
    for (const RankKindRow& row : RANK_KIND_ROWS) {
        hall::Show(row.myList, false);
    }
}

void CStateWeb::ResetRankNumButtons() {
    PaintRankNumButtons();
}

// The bar as the paging state has it: labels, the chosen button pushed, pages past the end grey.
void CStateWeb::PaintRankNumButtons() {
    for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
        auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(RankNumButton(i));
        if (button == nullptr) {
            continue;
        }
        const bool chosen = i == m_paging.GetSelected();
        if (auto* const check = dynamic_cast<Ctl2D::CCtl3StateButton*>(button)) {
            check->SetChecked(chosen);
        } else {
            button->SetPressed(chosen);
        }
        button->SetNumber(m_paging.GetLabel(i));
        button->SetTextColour(chosen               ? RANK_NUM_CHOSEN
                              : m_paging.IsGrey(i) ? RANK_NUM_PAST_END
                                                   : RANK_NUM_PLAIN);
    }
}

// --- requests
// -------------------------------------------------------------------------------------

bool CStateWeb::IsRankPageMissing(RankKind kind, int32_t page) const {
    return m_rankCaches[static_cast<size_t>(kind)].IsPageMissing(page);
}

void CStateWeb::RequestRankPage(RankKind kind, int32_t page) {
    if (page < 0) {
        return;
    }
    m_rankRequests.AskPage(kind, page);
    SendRankValue(RankPageRequestId(kind), page);
}

void CStateWeb::RequestOwnPlace(RankKind kind) {
    m_rankRequests.AskOwnPlace(kind);
    SendRankValue(MSG_RANK_OWN_PLACE_REQUEST, static_cast<int32_t>(kind));
}

// Nothing marks a page as on its way: a second click before the reply asks again.
void CStateWeb::ShowOrRequestPage() {
    const RankKind kind = m_paging.GetKind();
    const int32_t  page = m_paging.GetShownPage();
    if (IsRankPageMissing(kind, page)) {
        RequestRankPage(kind, page);
    } else {
        ShowRankPage(kind);
    }
}

// --- the tabs and the bar ---------------------------------------------------------------------

void CStateWeb::OnRankTab(RankKind kind) {
    m_paging.SelectTab(kind);
    UncheckRankTabs();
    const RankKindRow& row = RankRowOf(kind);
    if (auto* const tab = dynamic_cast<Ctl2D::CCtl3StateButton*>(hall::Find(row.tab))) {
        tab->SetChecked(true);
    }
    HideRankWindows();
    if (row.shared != nullptr) {
        hall::Show(row.shared, true);
    }
    hall::Show(row.window, true);
    ResetRankNumButtons();
    HideRankLists();
    HideMyRankLists();
    RequestOwnPlace(kind);
    ShowOrRequestPage();
}

void CStateWeb::OnRankNum(const Ctl2D::CCtlEventSink* clicked) {
    int32_t button = -1;
    for (int32_t i = 0; i < RANK_BUTTONS; ++i) {
        if (clicked != nullptr && RankNumButton(i) == clicked) {
            button = i;
        }
    }
    const bool acts = m_paging.ChooseButton(button);
    PaintRankNumButtons();  // a check box turns itself over on a click: put it back
    if (acts) {
        ShowOrRequestPage();
    }
}

void CStateWeb::OnFirstPage() {
    if (m_paging.FirstPage()) {
        PaintRankNumButtons();
        ShowOrRequestPage();
    }
}

void CStateWeb::OnLeftPage() {
    if (m_paging.LeftPage()) {
        PaintRankNumButtons();
        ShowOrRequestPage();
    }
}

void CStateWeb::OnRightPage() {
    if (m_paging.RightPage()) {
        PaintRankNumButtons();
        ShowOrRequestPage();
    }
}

void CStateWeb::OnLastPage() {
    if (m_paging.LastPage()) {
        PaintRankNumButtons();
        ShowOrRequestPage();
    }
}
