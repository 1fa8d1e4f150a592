// The agency rankings' dialog and the reader of their replies. A reply is read whole before the
// star data changes; a short one is logged and changes nothing.

#include "dialog/agency/RankDlg.h"

#include <algorithm>
#include <functional>
#include <string>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "dialog/agency/AgencyDialogs.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/VevivStarData.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr const char* RANK_LAYOUT        = "VevivStarDialog\\RankDlg\\RankDlg.xml";
constexpr size_t      RANK_NAME_BYTES    = 32;  // the wire's buffer: at most 31 bytes
constexpr const char* RANK_HIDDEN_TABS[] = {"Btn_RankAll", "Btn_RankMonth", "Btn_RankWeek",
                                            "Btn_RankDay", "Btn_RankFriends"};
constexpr const char* RANK_OWN_ROW[]     = {"Lab_RankList_NoName_No", "Lab_RankList_NoName_Name",
                                            "Lab_RankList_NoName_Money"};

int32_t RankReadInt(CMsg& msg) {
    uint32_t value = 0;
    MsgReadDword(msg, value);
    return static_cast<int32_t>(value);
}

// The wire order is name, position, tag, value. Nothing is checked here; ReadAgencyRank looks at
// the message's state before the rows are used.
void RankReadRow(CMsg& msg, CAgencyRankRow& row) {
    char name[RANK_NAME_BYTES] = {};
    msg >> name;  // cut on a whole character
    row.name     = name;
    row.position = RankReadInt(msg);
    MsgReadByte(msg, row.tag);
    row.value = RankReadInt(msg);
}

void RankBind(const std::string& name, std::function<void()> action) {
    if (Ctl2D::CCtlEventSink* const control = layerctl::Find(name)) {
        control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [action = std::move(action)](int32_t code, Ctl2D::CCtlEventSink*, uint32_t) {
                // Controls report other codes through the same event, so only a click runs the
                // action. A name that isn't in the layout binds nothing.
                if (code == Ctl2D::CTL_CODE_CLICK) {
                    action();
                }
            }));
    }
}

// Pages count from 0 inside and from 1 on screen: page 0 of 3 reads 1/3.
std::string RankPageText(uint32_t page, uint32_t count) {
    return std::to_string(page + 1) + "/" + std::to_string(count);
}

void RankSelect(const char* name, bool selected) {
    if (auto* const tab = layerctl::Find<Ctl2D::CCtl3StateButton>(name)) {
        tab->SetChecked(selected);
    }
}

// The text is set even when the label ends up hidden, so showing and filling can't get out of
// step.
void RankLabel(const std::string& name, const std::string& gbk, bool shown) {
    if (auto* const label = layerctl::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetText(gbk);
        label->Show(shown);
    }
}

}  // namespace

// Works out how many rows a reply must carry, since the message doesn't say. With a total of 23,
// page 2 has 23 - 20 = 3 rows and page 3 has none; a full page is capped at PAGE_ROWS. The 64-bit
// product keeps a large page number from overflowing.
int32_t AgencyRankRowsOnPage(int32_t total, int32_t page) {
    const int64_t left = static_cast<int64_t>(std::max(total, 0)) - 10 * static_cast<int64_t>(page);
    return left <= 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(left, CRankDlg::PAGE_ROWS));
}

// True means the reply could be read, not that the request succeeded: for a result other than 0
// only that field is filled, so callers must test it as well. The page must be the one the reply
// answers, because the row count is derived from it.
bool ReadAgencyRank(CMsg& msg, int32_t page, CAgencyRankReply& out) {
    out        = {};
    out.result = RankReadInt(msg);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("agency ranking (%u): no result; ignored", msg.GetID());
        return false;
    }
    if (out.result != 0) {
        return true;
    }
    // A negative total counts as 0, so no rows are then expected.
    out.total = std::max(RankReadInt(msg), 0);
    RankReadRow(msg, out.own);
    const int32_t count = AgencyRankRowsOnPage(out.total, page);
    for (int32_t i = 0; i < count && !msg.IsBad(); ++i) {
        CAgencyRankRow row;
        RankReadRow(msg, row);
        out.rows.push_back(std::move(row));
    }
    // One missing row spoils the whole reply. The rows are dropped, and false tells the caller to
    // leave the star data alone.
    if (msg.IsBad()) {
        MRV_LOG_WARNING("agency ranking (%u): cut short before its %d rows; ignored", msg.GetID(),
                        count);
        out.rows.clear();
        return false;
    }
    return true;
}

CRankDlg::CRankDlg() = default;

CRankDlg::~CRankDlg() = default;  // the base closes the dialog layer

void CRankDlg::RegisterHandlers() {
    SetAgencyDialogEffects(*this);
}

void CRankDlg::CreateLayout() {
    SetCurrentPack("Datas\\UI.bin");
    const bool loaded = LoadFeatureDialog(*this, RANK_LAYOUT);
    // The pack is put back before the result is tested, so a failed load doesn't leave the program
    // on this dialog's pack.
    ResetCurrentPack();
    if (!loaded) {
        return;
    }
    // The page label and the player's own row stay hidden until the first reply has brought
    // something to show.
    layerctl::Show("Lab_RankPage", false);
    for (const char* name : RANK_OWN_ROW) {
        layerctl::Show(name, false);
    }
    RankBind("Btn_RankLevel", [this] { OnTab(CVevivStarData::RANK_LEVEL); });
    RankBind("Btn_RankSell", [this] { OnTab(CVevivStarData::RANK_MONEY); });
    BindDialogClose(*this, "Btn_RankCancel");
    RankBind("Btn_RankRef", [this] { OnRefresh(); });
    RankBind("Btn_RankPrePage", [this] { OnPrevPage(); });
    RankBind("Btn_RankNextPage", [this] { OnNextPage(); });
    for (const char* name : RANK_HIDDEN_TABS) {
        layerctl::Show(name, false);
    }
    // The kind must be set along with the first request, since OnRankAck shows only replies that
    // match it.
    m_kind = CVevivStarData::RANK_LEVEL;
    RequestLevelRank();
    RankSelect("Btn_RankLevel", true);
}

void CRankDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_AGENCY_LEVEL_RANK:
            OnLevelRankAck(msg);
            break;
        case MSG_AGENCY_MONEY_RANK:
            OnMoneyRankAck(msg);
            break;
        default:
            break;
    }
}

// Sends the current page, counted from 0, in four bytes. It doesn't wait; the reply comes back
// through OnMsg.
void CRankDlg::RequestLevelRank() {
    CMsg          msg(MSG_AGENCY_LEVEL_RANK_REQUEST);
    const int32_t page = static_cast<int32_t>(m_page);
    msg.WriteData(&page, sizeof page);
    GameSend(msg, 0);
}

void CRankDlg::RequestMoneyRank() {
    CMsg          msg(MSG_AGENCY_MONEY_RANK_REQUEST);
    const int32_t page = static_cast<int32_t>(m_page);
    msg.WriteData(&page, sizeof page);
    GameSend(msg, 0);
}

void CRankDlg::RequestActive() {
    if (m_kind == CVevivStarData::RANK_LEVEL) {
        RequestLevelRank();
    } else {
        RequestMoneyRank();
    }
}

// Each tab starts at its first page. The kind and page are set before RequestActive, which reads
// both.
void CRankDlg::OnTab(int32_t kind) {
    RankSelect("Btn_RankLevel", false);
    RankSelect("Btn_RankSell", false);
    RankSelect(kind == CVevivStarData::RANK_LEVEL ? "Btn_RankLevel" : "Btn_RankSell", true);
    m_kind = kind;
    m_page = 0;
    RequestActive();
}

void CRankDlg::OnRefresh() {
    m_page = 0;
    RequestActive();
}

// Goes back without asking the server. Pages are reached one at a time from page 0, so the earlier
// rows are drawn from what their replies stored.
void CRankDlg::OnPrevPage() {
    if (m_page == 0) {
        return;
    }
    --m_page;
    layerctl::Enable("Btn_RankNextPage", true);
    if (m_page == 0) {
        layerctl::Enable("Btn_RankPrePage", false);
    }
    layerctl::SetLabelText("Lab_RankPage", RankPageText(m_page, m_pageCount));
    FillRankList();
}

void CRankDlg::OnNextPage() {
    // Adding to the page instead of subtracting from the count keeps this right for a count of 0,
    // where an unsigned subtraction would wrap around.
    if (m_page + 1 >= m_pageCount) {
        return;
    }
    ++m_page;
    layerctl::Enable("Btn_RankPrePage", true);
    if (m_page + 1 == m_pageCount) {
        layerctl::Enable("Btn_RankNextPage", false);
    }
    layerctl::SetLabelText("Lab_RankPage", RankPageText(m_page, m_pageCount));
    // Unlike going back, this leaves the old rows on screen until OnRankAck gets the new page and
    // redraws the list.
    RequestActive();
}

void CRankDlg::OnLevelRankAck(CMsg* msg) {
    OnRankAck(msg, CVevivStarData::RANK_LEVEL);
}

void CRankDlg::OnMoneyRankAck(CMsg* msg) {
    OnRankAck(msg, CVevivStarData::RANK_MONEY);
}

// The reply answers the page asked for last; its rows outside that page are not stored.
void CRankDlg::OnRankAck(CMsg* msg, int32_t kind) {
    CAgencyRankReply reply;
    if (!ReadAgencyRank(*msg, static_cast<int32_t>(m_page), reply) || reply.result != 0 ||
        g_pVevivStarData == nullptr) {
        return;
    }
    CVevivStarData& data = *g_pVevivStarData;
    // Total, own row and entries are stored under the kind of the reply, not the open tab, so a
    // late answer still lands in its own ranking.
    data.SetRankTotal(kind, reply.total);
    CStarRankEntry own;
    own.rank  = std::to_string(reply.own.position);
    own.name  = reply.own.name;
    own.value = std::to_string(reply.own.value);
    own.tag   = reply.own.tag;
    data.SetOwnRank(kind, own);
    const int64_t first = 10 * static_cast<int64_t>(m_page);
    for (const CAgencyRankRow& row : reply.rows) {
        // Positions count from 0 across the whole ranking. On page 2 of a ranking of 23, positions
        // 20 to 22 are stored; 19 and 23 are logged and skipped, while the other rows still count.
        if (row.position < first || row.position >= first + PAGE_ROWS ||
            row.position >= reply.total) {
            MRV_LOG_WARNING("agency ranking (%u): position %d is not on page %u; not stored",
                            msg->GetID(), row.position, m_page + 1);
            continue;
        }
        const std::string value = std::to_string(row.value);
        if (kind == CVevivStarData::RANK_MONEY) {
            data.SetMoneyRankEntry(row.tag, row.position, row.name, value);
        } else {
            data.SetLevelRankEntry(row.tag, row.position, row.name, value);
        }
    }
    if (kind != m_kind) {
        return;  // an answer for the tab left behind: stored, not shown
    }
    UpdatePaging();
    FillRankList();
}

void CRankDlg::UpdatePaging() {
    const int32_t count =
        g_pVevivStarData != nullptr ? g_pVevivStarData->GetRankPageCount(m_kind) : 0;
    m_pageCount = static_cast<uint32_t>(std::max(count, 0));
    // With no pages the label reads 1/0 and the next button is off.
    RankLabel("Lab_RankPage", RankPageText(m_page, m_pageCount), true);
    layerctl::Enable("Btn_RankPrePage", m_page > 0);
    layerctl::Enable("Btn_RankNextPage", m_page + 1 < m_pageCount);
}

// Empties all lines first, because a last page with fewer rows would otherwise keep names from the
// page before.
void CRankDlg::ClearRankList() {
    for (int32_t i = 0; i < 3; ++i) {
        layerctl::Show(layerctl::Named("Lab_RankNo%d", i), false);
    }
    for (int32_t row = 0; row < PAGE_ROWS; ++row) {
        for (const char* pattern :
             {"Lab_RankList_No_%d", "Lab_RankList_Name_%d", "Lab_RankList_Money_%d"}) {
            layerctl::SetLabelText(layerctl::Named(pattern, row), "");
        }
    }
}

void CRankDlg::FillRankList() {
    ClearRankList();
    const bool level = m_kind == CVevivStarData::RANK_LEVEL;
    layerctl::Show("Lab_RankLevelTitle", level);
    if (g_pVevivStarData == nullptr) {
        return;
    }
    const CVevivStarData& data  = *g_pVevivStarData;
    const int64_t         first = 10 * static_cast<int64_t>(m_page);
    // Stops at the total as well as at the page's end, so a short last page asks for no entries
    // beyond the ranking.
    const int64_t         end   = std::min<int64_t>(first + PAGE_ROWS, data.GetRankTotal(m_kind));
    for (int64_t p = first; p < end; ++p) {
        CStarRankEntry entry;
        // An entry that was never stored leaves its line blank; the rows after it keep their own
        // places.
        if (!data.GetRankEntry(m_kind, static_cast<int32_t>(p), entry)) {
            continue;
        }
        const auto row = static_cast<int32_t>(p - first);
        RankLabel(layerctl::Named("Lab_RankList_No_%d", row), entry.rank, true);
        // The rank text must match as well as the line. On page 0 the first line has rank 1 and
        // gets the picture, while a rank of 11 on the next page's first line keeps its number.
        if (row < 3 && entry.rank == std::to_string(row + 1)) {
            // The first three show a picture in place of the number.
            layerctl::Show(layerctl::Named("Lab_RankNo%d", row), true);
            layerctl::Show(layerctl::Named("Lab_RankList_No_%d", row), false);
        }
        if (auto* const name =
                layerctl::Find<Ctl2D::CCtlLabel>(layerctl::Named("Lab_RankList_Name_%d", row))) {
            name->SetText(entry.name);
            name->SetFontHeight(15);
            name->Show(true);
        }
        const std::string value = level ? entry.value + Gbk(" 级") : "$ " + entry.value;
        RankLabel(layerctl::Named("Lab_RankList_Money_%d", row), value, true);
    }
    // The player's own row appears only when the list itself doesn't include it. Its text is
    // refreshed either way.
    const CStarRankEntry& own     = data.GetOwnRank(m_kind);
    const bool            outside = data.IsOwnRankOutsideList(m_kind);
    RankLabel("Lab_RankList_NoName_No", own.rank, outside);
    RankLabel("Lab_RankList_NoName_Name", own.name, outside);
    RankLabel("Lab_RankList_NoName_Money", own.value, outside);
}
