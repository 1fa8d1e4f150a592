// The family centre's lists: the ranking of tab 1, eight families a page behind seven numbered
// page buttons that move as a window, the search and the information panel of one family; on
// tab 2 the own family's panel and its members and applicants, ten a page. The data is the
// family manager's; the centre keeps only where each list is shown from.

#include <algorithm>
#include <string>

#include "2DControl/UIPicFolder.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familycenter/StateFamilyCenter_local.h"

using familycenter::Check;
using familycenter::EditText;
using familycenter::Find;
using familycenter::Is;
using familycenter::IsChecked;
using familycenter::IsFormalMember;
using familycenter::LevelText;
using familycenter::SetEditText;
using familycenter::SetLabelText;
using familycenter::SetNumber;
using familycenter::SetPicture;

namespace {

std::string PageButton(int32_t b) {
    return hall::Named("RankNum%d", b);
}

void SetPageButton(int32_t b, int32_t number, uint32_t colour) {
    if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(PageButton(b))) {
        label->SetText(std::to_string(number));
        label->SetTextColour(colour);
    }
    Check(PageButton(b), false);
}

std::string Picture(const char* name, int32_t number) {
    return std::string(familycenter::PICTURE_FOLDER) + hall::Named(name, number);
}

std::string Fraction(int32_t a, int32_t b) {
    return std::to_string(a) + "/" + std::to_string(b);
}

}  // namespace

// --- the ranking list ----------------------------------------------------------------------------

const std::vector<FamilyInfo>* CStateFamilyCenter::ShownList() const {
    if (g_pFamilyMgr == nullptr) {
        return nullptr;
    }
    if (m_searchMode != 0) {
        return &g_pFamilyMgr->m_searchResults;
    }
    if (m_listKind == 0) {
        return &g_pFamilyMgr->m_popularityRanking;
    }
    return m_listKind == 1 ? &g_pFamilyMgr->m_honourRanking : nullptr;
}

int32_t CStateFamilyCenter::ShownCount() const {
    const std::vector<FamilyInfo>* const list = ShownList();
    return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
}

void CStateFamilyCenter::FillFamilyListPage() {
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>("RankList");
    if (rows == nullptr) {
        return;
    }
    rows->DeleteAllItems();
    if (m_searchMode != 0 && g_pFamilyMgr != nullptr && g_pFamilyMgr->m_searchMore != 0) {
        return;  // the last part is still on its way
    }
    const std::vector<FamilyInfo>* const list = ShownList();
    if (list == nullptr) {
        return;
    }
    for (int32_t i = 0; i < FAMILY_RANK_ROWS && m_firstRow + i < ShownCount(); ++i) {
        const FamilyInfo& family = (*list)[static_cast<size_t>(m_firstRow + i)];
        const int32_t     row    = rows->AddItem(std::to_string(m_firstRow + i + 1).c_str());
        rows->SetItemText(row, 1, family.name.c_str());
        const uint32_t score = m_listKind == 0 ? family.popularity : family.honour;
        rows->SetItemText(row, 2, std::to_string(score).c_str());
        rows->SetItemText(row, 3, family.slogan.c_str());
    }
}

void CStateFamilyCenter::NumberPageButtons(int32_t first, int32_t lastPage) {
    for (int32_t b = 0; b < FAMILY_PAGE_BUTTONS; ++b) {
        const int32_t number = first + b;
        SetPageButton(
            b, number,
            lastPage >= 0 && number > lastPage + 1 ? FAMILY_GREY_COLOUR : FAMILY_PAGE_COLOUR);
    }
}

void CStateFamilyCenter::MarkPageButton(bool marked) {
    Check(PageButton(m_pageButton), marked);
    if (Ctl2D::CCtlLabel* const label = Find<Ctl2D::CCtlLabel>(PageButton(m_pageButton))) {
        label->SetTextColour(marked ? FAMILY_MARK_COLOUR : FAMILY_PAGE_COLOUR);
    }
}

void CStateFamilyCenter::ResetRankWindow() {
    m_firstRow   = 0;
    m_pageButton = 0;
    NumberPageButtons(1, -1);
    MarkPageButton(true);
}

void CStateFamilyCenter::OnRankKindClick(Ctl2D::CCtlEventSink* sender) {
    const bool honour = Is(sender, "rongyu");
    m_listKind        = honour ? 1 : 0;
    Check("renqi", !honour);
    Check("rongyu", honour);
    hall::Show("RankBg1", !honour);
    hall::Show("RankBg2", honour);
    ResetRankWindow();
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankPageClick(int32_t button) {
    const int32_t step = button - m_pageButton;
    if (m_firstRow + step * FAMILY_RANK_ROWS + 1 > ShownCount() || m_firstRow + step * 8 < 0) {
        return;
    }
    MarkPageButton(false);
    m_pageButton = button;
    m_firstRow += step * FAMILY_RANK_ROWS;
    MarkPageButton(true);
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankBackWindow() {
    if (m_firstRow == 0) {
        return;
    }
    MarkPageButton(false);
    const int32_t window = m_firstRow / FAMILY_RANK_ROWS - m_pageButton;  // page of button 0
    if (window < FAMILY_PAGE_BUTTONS) {
        NumberPageButtons(1, -1);
        m_firstRow   = 0;
        m_pageButton = 0;
    } else {
        NumberPageButtons(window - FAMILY_PAGE_BUTTONS + 1, -1);
        m_firstRow -= FAMILY_PAGE_BUTTONS * FAMILY_RANK_ROWS;
    }
    MarkPageButton(true);
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankPageUp() {
    if (m_firstRow == 0) {
        return;
    }
    MarkPageButton(false);
    const int32_t page = m_firstRow / FAMILY_RANK_ROWS;
    if (m_pageButton == 0) {
        // The shown page was the window's first: the window moves back.
        if (page - 1 < FAMILY_PAGE_BUTTONS) {
            NumberPageButtons(1, -1);
            m_pageButton = page - 1;
        } else {
            NumberPageButtons(page - 6, -1);
            m_pageButton = FAMILY_PAGE_BUTTONS - 1;
        }
    } else {
        --m_pageButton;
    }
    m_firstRow -= FAMILY_RANK_ROWS;
    MarkPageButton(true);
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankPageDown() {
    const int32_t lastPage = (ShownCount() - 1) / FAMILY_RANK_ROWS;
    if (m_firstRow >= lastPage * FAMILY_RANK_ROWS) {
        return;
    }
    MarkPageButton(false);
    const int32_t page = m_firstRow / FAMILY_RANK_ROWS;
    if (++m_pageButton == FAMILY_PAGE_BUTTONS) {
        NumberPageButtons(page + 2, lastPage);
        m_pageButton = 0;
    }
    m_firstRow += FAMILY_RANK_ROWS;
    MarkPageButton(true);
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankForwardWindow() {
    const int32_t lastPage = (ShownCount() - 1) / FAMILY_RANK_ROWS;
    const int32_t page     = m_firstRow / FAMILY_RANK_ROWS;
    if (lastPage < page + FAMILY_PAGE_BUTTONS) {
        return;
    }
    MarkPageButton(false);
    NumberPageButtons(page - m_pageButton + FAMILY_PAGE_BUTTONS + 1, lastPage);
    m_firstRow += FAMILY_PAGE_BUTTONS * FAMILY_RANK_ROWS;
    MarkPageButton(true);
    FillFamilyListPage();
}

void CStateFamilyCenter::OnRankRowChosen(int32_t row) {
    Ctl2D::CCtlReportList* const         rows = Find<Ctl2D::CCtlReportList>("RankList");
    const std::vector<FamilyInfo>* const list = ShownList();
    std::string                          name;
    if (rows == nullptr || list == nullptr || !rows->GetCellText(row, 1, &name)) {
        return;
    }
    const auto family = std::find_if(list->begin(), list->end(),
                                     [&](const FamilyInfo& f) { return f.name == name; });
    if (family == list->end()) {
        return;
    }
    if (!m_detailsCache.empty() && m_detailsCache.front().id == family->id) {
        ShowFamilyPanel(m_detailsCache.front());
        return;
    }
    hall::SendName(MSG_FAMILY_BY_NAME, family->name);
}

void CStateFamilyCenter::OnFamilyDetailsAck(CMsg& msg) {
    const std::optional<FamilyDetails> details = ReadFamilyDetails(msg);
    if (!details) {
        return;
    }
    if (details->result != 0) {
        hall::Box(1, "对不起，查找不到该家族！");
        return;
    }
    m_detailsCache.assign(1, details->family);
    const FamilyInfo&        received = details->family;
    const CPlayerInfo* const local    = LocalPlayerRecord();
    if (local != nullptr && g_pFamilyMgr != nullptr && received.id == local->familyId &&
        IsFormalMember(*local)) {
        FamilyInfo&               own        = g_pFamilyMgr->m_current;
        std::vector<FamilyMember> members    = std::move(own.members);
        std::vector<FamilyMember> applicants = std::move(own.applicants);
        own                                  = received;
        own.members                          = std::move(members);
        own.applicants                       = std::move(applicants);
        ShowMyFamilyPanel();
        ShowFamilyPanel(own);
        SetLabelText("ShapeFamilyname", own.name);
        SetLabelText("ShapeFamilyPop", std::to_string(own.popularity));
        return;
    }
    ShowFamilyPanel(received);
}

void CStateFamilyCenter::ShowFamilyPanel(const FamilyInfo& family) {
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool               own   = local != nullptr && family.id == local->familyId;
    SetLabelText("Info1", family.name);
    SetPicture("Info2", Picture("Level\\levelsmall_%d.an", family.level));
    SetLabelText("Info3", family.chief);
    SetLabelText("Info4", Fraction(family.headCount, family.headLimit));
    SetPicture("Info5", Picture("familylevel%d.an", family.level));
    SetLabelText("Info6", family.open != 0 || own ? family.introduction : Gbk("未开放"));
    SetPicture("Info7", "Emblem\\big" + std::to_string(family.emblem) + ".an");
}

void CStateFamilyCenter::ClearFamilyPanel() {
    for (const char* name : {"Info1", "Info3", "Info4", "Info6"}) {
        SetLabelText(name, "");
    }
    SetPicture("Info2", std::string(familycenter::PICTURE_FOLDER) + "empty.an");
    SetPicture("Info5", std::string(familycenter::PICTURE_FOLDER) + "empty.an");
}

void CStateFamilyCenter::OnSearchClick() {
    ResetRankWindow();
    FillFamilyListPage();
    const std::string text = GbkTruncate(EditText("SearchFamily"), FAMILY_SEARCH_BYTES);
    if (text.empty()) {
        m_searchMode = 0;
    } else if (g_pFamilyMgr != nullptr) {
        g_pFamilyMgr->Ask(FamilyList::Search);
        hall::SendName(MSG_FAMILY_SEARCH, text);
    }
    OnRankKindClick(hall::Find("renqi"));
}

void CStateFamilyCenter::OnSearchResultAck() {
    if (g_pFamilyMgr == nullptr || g_pFamilyMgr->m_searchMore != 0) {
        return;
    }
    if (!g_pFamilyMgr->m_searchResults.empty()) {
        m_searchMode = 1;
        FillFamilyListPage();
        return;
    }
    m_searchMode = 0;
    FillFamilyListPage();
    hall::Box(1, "未找到匹配的家族");
}

void CStateFamilyCenter::OnTopFamilyAck() {
    if (g_pFamilyMgr == nullptr || g_pFamilyMgr->m_topFamilyId == -1) {
        return;
    }
    SetLabelText("renqiFamily", g_pFamilyMgr->m_topFamilyName);
    SetLabelText("Leader", g_pFamilyMgr->m_topFamilyChief);
    SetLabelText("highest", std::to_string(g_pFamilyMgr->m_topFamilyPopularity));
}

// --- the own family ------------------------------------------------------------------------------

void CStateFamilyCenter::OnMyFamilyTabClick(Ctl2D::CCtlEventSink* sender) {
    const bool members = Is(sender, "memberadmin");
    Check("familyinfo", !members);
    hall::Show("Family2.0", !members);
    Check("memberadmin", members);
    hall::Show("Family2.1", members);
    if (members) {
        m_memberFirstRow    = 0;
        m_applicantFirstRow = 0;
        SortAndFillMemberLists();
        return;
    }
    SetEditText("editfamilyinfo", "");
    SetEditText("editslogan", "");
    Check("IsOpen", g_pFamilyMgr != nullptr && g_pFamilyMgr->m_current.open != 0);
    ShowMyFamilyPanel();
}

void CStateFamilyCenter::ShowMyFamilyPanel() {
    if (g_pFamilyMgr == nullptr) {
        return;
    }
    const FamilyInfo& own = g_pFamilyMgr->m_current;
    SetLabelText("familyinfo0", own.name);
    SetLabelText("familyinfo1", std::to_string(own.level));
    SetLabelText("familyinfo2", Fraction(own.headCount, own.headLimit));
    SetLabelText("familyinfo3", std::to_string(own.honour));
    SetLabelText("familyinfo4",
                 own.rank == FAMILY_OUTSIDE_RANK ? Gbk("排行榜外") : std::to_string(own.rank + 1));
    SetLabelText("familyinfo5", std::to_string(own.popularity));
    SetLabelText("familyinfo6", own.chief);
    SetLabelText("familyinfo7", std::to_string(own.bank));
    SetPicture("familyinfo8", Picture("check%d.an", own.level));
    SetEditText("editfamilyinfo", own.introduction);
    SetEditText("editslogan", own.slogan);
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool               chief = local != nullptr && local->familyRole == FAMILY_DUTY_CHIEF;
    hall::Show("dibandfamily", chief);
    hall::Show("exitfamily", !chief);
}

void CStateFamilyCenter::OnSaveInfoClick() {
    CMsg save(MSG_FAMILY_INFO_SAVE);
    MsgWriteByte(save, IsChecked("IsOpen") ? 1 : 0);
    save << EditText("editfamilyinfo") << EditText("editslogan");
    hall::Send(save);
}

void CStateFamilyCenter::SortAndFillMemberLists() {
    if (g_pFamilyMgr != nullptr) {
        std::vector<FamilyMember>& members = g_pFamilyMgr->m_current.members;
        std::sort(members.begin(), members.end(), [](const FamilyMember& a, const FamilyMember& b) {
            return a.duty != b.duty ? a.duty > b.duty : a.level > b.level;
        });
        std::vector<FamilyMember>& applicants = g_pFamilyMgr->m_current.applicants;
        std::sort(applicants.begin(), applicants.end(),
                  [](const FamilyMember& a, const FamilyMember& b) { return a.level > b.level; });
    }
    FillFormalMemberPage();
    FillApplicantPage();
}

namespace {

// One page of a member list; `formal` adds the title, value and duty columns.
void FillMemberPage(const char* listName, const char* curName, const char* totalName,
                    const std::vector<FamilyMember>& members, int32_t& firstRow, bool formal) {
    Ctl2D::CCtlReportList* const rows = Find<Ctl2D::CCtlReportList>(listName);
    if (rows != nullptr) {
        rows->DeleteAllItems();
    }
    const int32_t n = static_cast<int32_t>(members.size());
    if (n == 0) {
        SetNumber(curName, 1);
        SetNumber(totalName, 1);
        return;
    }
    if (firstRow >= n || firstRow < 0) {
        firstRow = 0;  // the list shrank under the page
    }
    SetNumber(curName, firstRow / FAMILY_MEMBER_ROWS + 1);
    SetNumber(totalName, (n - 1) / FAMILY_MEMBER_ROWS + 1);
    if (rows == nullptr) {
        return;
    }
    const CPicFolderScope root("");  // the pictures are named from the picture root
    for (int32_t i = 0; i < FAMILY_MEMBER_ROWS && firstRow + i < n; ++i) {
        const FamilyMember& m   = members[static_cast<size_t>(firstRow + i)];
        const int32_t       row = rows->AddItem("");
        rows->SetCellAnimation(row, 0, Picture("sex%d.an", m.sex).c_str());
        const int32_t  nameColumn = formal ? 2 : 1;
        const uint32_t colour     = m.level > 195 ? FAMILY_SUPER_COLOUR : 0;
        if (formal && !m.nickname.empty()) {
            rows->SetItemText(row, 1, m.nickname.c_str());
        }
        rows->SetItemText(row, nameColumn, m.name.c_str(), 0, colour);
        rows->SetItemText(row, nameColumn + 1, LevelText(m.level).c_str());
        if (formal) {
            rows->SetItemText(row, 4, std::to_string(m.value).c_str());
            rows->SetCellAnimation(row, 5, Picture("duty%d.an", m.duty).c_str());
        }
    }
}

void PageUp(int32_t& firstRow, int32_t n) {
    if (firstRow > 0) {
        firstRow -= FAMILY_MEMBER_ROWS;
    } else if (n > 0) {
        firstRow = (n - 1) / FAMILY_MEMBER_ROWS * FAMILY_MEMBER_ROWS;
    }
}

void PageDown(int32_t& firstRow, int32_t n) {
    firstRow += FAMILY_MEMBER_ROWS;
    if (firstRow >= n) {
        firstRow = 0;
    }
}

int32_t CountOf(const std::vector<FamilyMember>* list) {
    return list != nullptr ? static_cast<int32_t>(list->size()) : 0;
}

const std::vector<FamilyMember>* Members() {
    return g_pFamilyMgr != nullptr ? &g_pFamilyMgr->m_current.members : nullptr;
}

const std::vector<FamilyMember>* Applicants() {
    return g_pFamilyMgr != nullptr ? &g_pFamilyMgr->m_current.applicants : nullptr;
}

}  // namespace

void CStateFamilyCenter::FillFormalMemberPage() {
    static const std::vector<FamilyMember> none;
    FillMemberPage("formalmember", "memberlistcur", "memberlisttotal",
                   Members() != nullptr ? *Members() : none, m_memberFirstRow, true);
}

void CStateFamilyCenter::FillApplicantPage() {
    static const std::vector<FamilyMember> none;
    FillMemberPage("applymember", "applylistcur", "applylisttotal",
                   Applicants() != nullptr ? *Applicants() : none, m_applicantFirstRow, false);
}

void CStateFamilyCenter::OnMemberPageUp() {
    PageUp(m_memberFirstRow, CountOf(Members()));
    FillFormalMemberPage();
}

void CStateFamilyCenter::OnMemberPageDown() {
    PageDown(m_memberFirstRow, CountOf(Members()));
    FillFormalMemberPage();
}

void CStateFamilyCenter::OnApplicantPageUp() {
    PageUp(m_applicantFirstRow, CountOf(Applicants()));
    FillApplicantPage();
}

void CStateFamilyCenter::OnApplicantPageDown() {
    PageDown(m_applicantFirstRow, CountOf(Applicants()));
    FillApplicantPage();
}
