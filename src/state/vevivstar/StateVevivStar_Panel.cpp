// The agency panel: entering the own or a friend's agency, the company labels and the upgrade
// button, the ten star rows with their stock and harvest buttons, harvesting and taking, the
// friend pages and visits, the help-study window and the pop-ups. Stock lists address rows by
// the row number the server sends; harvest buttons by the star's place in name order.

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlStatic.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/StarAvatarShow.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace {

CStarCompanyInfo* PanelCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

Ctl2D::CCtlEventSink* PanelIndexed(const char* name, int32_t n) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControlIndexed(name, n) : nullptr;
}

void PanelShow(const char* name, int32_t n, bool shown) {
    hall::Show(PanelIndexed(name, n), shown);
}

void PanelText(const char* name, const std::string& text) {
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name))) {
        label->SetText(text);
    }
}

struct PanelProduct {
    const char* shelf;
    const char* normal;
    const char* hover;
    const char* pushed;
    const char* tip;
};
constexpr PanelProduct PANEL_PRODUCTS[] = {
    {"bg_changpiantu.an", "produce_cd_a.an", "produce_cd_b.an", "produce_cd_c.an", "唱片"},
    {"bg_dianyingtu.an", "produce_film_a.an", "produce_film_b.an", "produce_film_c.an", "电影"},
    {"bg_zazhitu.an", "produce_magazine_a.an", "produce_magazine_b.an", "produce_magazine_c.an",
     "杂志"},
};

const PanelProduct* PanelProductOf(int32_t kind) {
    return kind >= 1 && kind <= 3 ? &PANEL_PRODUCTS[kind - 1] : nullptr;
}

template <class F>
void PanelAsk(const char* utf8, const std::shared_ptr<CStateVevivStar* const>& alive, F answer) {
    hall::Box(6, utf8);
    if (CNoticeDlg* const box =
            CDialogBase::UI() != nullptr ? CDialogBase::UI()->GetMessageBox() : nullptr) {
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [weak = std::weak_ptr<CStateVevivStar* const>(alive), answer](int32_t code) {
                if (const auto state = weak.lock()) {
                    answer(**state, code);
                }
            }));
    }
}

}  // namespace

// A picture of the agency's folder in a control; a missing one is logged and changes nothing.
void agency::ShowPicture(Ctl2D::CCtlEventSink* control, const char* picture) {
    auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(control);
    if (target == nullptr) {
        return;
    }
    const CPicFolderScope scope("StateVevivStar\\");
    try {
        target->SetBackground(picture, nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the agency picture %s cannot be shown: %s", picture, e.what());
    }
}

// --- entering and the company labels -------------------------------------------------------

void CStateVevivStar::EnterAgency() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr) {
        agency::SendEmpty(MSG_AGENCY_COMPANY_REQUEST, 0);
        agency::SendEmpty(MSG_AGENCY_SHOP_STATUS_REQUEST, 1);
        return;
    }
    hall::Show("CompanyApprove", false);
    BuildShopScene();
    RefreshCompanyLabels();
    m_customerKinds.clear();
    for (int32_t key = 0; key < company->customerKinds; ++key) {
        m_customerKinds[key] = {};
    }
    CMsg msg(MSG_AGENCY_COMPANY_STARS_REQUEST);
    msg << company->owner;
    agency::Send(msg, 0);
}

void CStateVevivStar::RefreshCompanyLabels() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr) {
        return;
    }
    PanelText("CompanySell", agency::FormatNewString("%d", company->starCoins));
    PanelText("CompanyLevel", agency::FormatNewString("%d", company->level));
    PanelText("CompanyEvaluate", agency::FormatNewString("%d%%", company->evaluation));
    const CCompanyLevelRow* const next = FindCompanyLevelRow(m_companyRows, company->level + 1);
    const bool                    gate =
        company->level == 9 || company->level == 19 || company->level == 29 || company->level == 39;
    hall::Show("Up_btn", gate && next != nullptr && company->exp >= next->exp);
}

// --- star rows -----------------------------------------------------------------------------

int32_t CStateVevivStar::StockCapacity() const {
    const CStarCompanyInfo* const company = PanelCompany();
    const CCompanyLevelRow* const row =
        company != nullptr ? FindCompanyLevelRow(m_companyRows, company->level) : nullptr;
    if (row == nullptr || g_pVevivStarCompany == nullptr) {
        return 0;
    }
    // A 32-bit product, then divided as an unsigned number.
    const uint32_t product =
        static_cast<uint32_t>(g_pVevivStarCompany->GetTechEffectValue(5, 0) + 100) *
        static_cast<uint32_t>(row->stockCap);
    return static_cast<int32_t>(product / 100u);
}

void CStateVevivStar::ApplyStockRows(const std::vector<agency::StockRow>& rows, bool countFilled) {
    if (g_pVevivStarData == nullptr) {
        return;
    }
    const std::string& own = g_pVevivStarData->GetOwnOwner();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int32_t row = rows[i][0], id = rows[i][1], kind = rows[i][2], stock = rows[i][3];
        if (id == 0) {
            if (i < static_cast<size_t>(STAR_ROWS)) {
                ShowRowEmpty(static_cast<int32_t>(i));
            } else {
                MRV_LOG_WARNING("an empty stock row at position %zu; the panel has %d; ignored", i,
                                STAR_ROWS);
            }
            continue;
        }
        CVevivStarInfo* const star = g_pVevivStarData->FindStarByOwnerAndId(own, id);
        if (star == nullptr) {
            continue;
        }
        if (row < 0 || row >= STAR_ROWS) {
            MRV_LOG_WARNING("a stock row numbered %d; the panel has %d; ignored", row, STAR_ROWS);
            continue;
        }
        star->shelfKind = kind;
        if (kind >= 1 && kind <= 3) {
            star->stock[static_cast<size_t>(kind - 1)] = stock;
        }
        m_currentRow = row;
        FillStarRow(row, *star);
        PanelShow("Empty_Label_", row, false);
        if (countFilled) {
            ++m_filledRows;
        }
    }
}

void CStateVevivStar::FillStarRow(int32_t row, const CVevivStarInfo& star) {
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(PanelIndexed("StarName_", row))) {
        name->SetText(star.name);
        name->SetTextColour(CVevivStarData::GetStarNameColor(star));
        name->Show(true);
    }
    Ctl2D::CCtlEventSink* const product = PanelIndexed("product_", row);
    if (const PanelProduct* const shelf = PanelProductOf(star.shelfKind)) {
        agency::ShowPicture(product, shelf->shelf);
    } else {
        agency::ShowPicture(product, "empty.an");
        PanelShow("Empty_Label_", row, false);
    }
    hall::Show(product, true);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(PanelIndexed("Progress_", row))) {
        bar->Show(true);
        const int32_t capacity = StockCapacity();
        const int32_t stock    = star.shelfKind >= 1 && star.shelfKind <= 3
                                     ? star.stock[static_cast<size_t>(star.shelfKind - 1)]
                                     : 0;
        if (g_pVevivStarCompany != nullptr && g_pVevivStarCompany->GetTechGroupCount() > 0) {
            bar->SetRange(0, capacity);
        }
        bar->SetPos(std::clamp(stock, bar->GetMin(), std::max(bar->GetMin(), bar->GetMax())));
        bar->SetText(agency::FormatNewString("%d/%d", stock, capacity));
    }
    PanelShow("Lock_Label_", row, false);
    PanelShow("bg_progress_", row, true);
}

void CStateVevivStar::ShowRowEmpty(int32_t row) {
    for (const char* name : {"Lock_Label_", "StarName_", "product_", "Progress_", "bg_progress_"}) {
        PanelShow(name, row, false);
    }
    PanelShow("Empty_Label_", row, true);
}

// --- harvest and take ----------------------------------------------------------------------

void CStateVevivStar::RefreshHarvestButtons() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    for (int32_t i = 0; i < STAR_ROWS; ++i) {
        const CVevivStarInfo* const star = g_pVevivStarData->GetStarAt(company->owner, i);
        const PanelProduct* const   kind =
            star != nullptr ? PanelProductOf(star->productKind) : nullptr;
        if (star == nullptr || star->state != 2 || star->jobSeconds != 0 || kind == nullptr) {
            continue;
        }
        if (auto* const button = dynamic_cast<Ctl2D::CCtlButton*>(PanelIndexed("Produce_", i))) {
            const CPicFolderScope scope("StateVevivStar\\");
            button->SetStateAnimation(kind->normal, 0);
            button->SetStateAnimation(kind->hover, 1);
            button->SetStateAnimation(kind->pushed, 2);
            button->SetTipText(Gbk(kind->tip));
            button->Show(true);
        }
    }
}

void CStateVevivStar::HideHarvestButton(int32_t starId) {
    const int32_t at = g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarPosition(starId) : -1;
    if (at >= 0 && at < STAR_ROWS) {
        PanelShow("Produce_", at, false);
    }
}

void CStateVevivStar::SendHarvest(int32_t starId, bool withStatus) {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr) {
        return;
    }
    if (withStatus) {
        agency::SendEmpty(MSG_AGENCY_SHOP_STATUS_REQUEST, 0);
    }
    CMsg msg(MSG_AGENCY_HARVEST);
    msg << company->owner;
    msg.WriteData(&starId, sizeof starId);
    agency::Send(msg, 0);
}

void CStateVevivStar::OnProduce(int32_t row) {
    const CStarCompanyInfo* const company = PanelCompany();
    const CVevivStarInfo* const   star    = company != nullptr && g_pVevivStarData != nullptr
                                                ? g_pVevivStarData->GetStarAt(company->owner, row)
                                                : nullptr;
    if (star == nullptr) {
        return;
    }
    if (!IsOwnAgency()) {
        SendHarvest(star->id, false);  // taking a friend's goods
        return;
    }
    const int32_t held = star->productKind >= 1 && star->productKind <= 3
                             ? star->stock[static_cast<size_t>(star->productKind - 1)]
                             : 0;
    if (StockCapacity() < held + star->productQuantity) {
        m_pendingStar = star->id;
        PanelAsk("栏位剩余空间不足，存放不下的商品会被抛弃，是否仍要收获？", m_alive,
                 [](CStateVevivStar& state, int32_t code) { state.OnHarvestAnswer(code); });
        return;
    }
    SendHarvest(star->id, true);
}

void CStateVevivStar::OnHarvestAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        SendHarvest(m_pendingStar, true);
    }
}

// --- the friend bar ------------------------------------------------------------------------

void CStateVevivStar::OnFriendButton() {
    agency::SendEmpty(MSG_FRIEND_LIST_REQUEST, 1);
}

void CStateVevivStar::ShowFriendPage() {
    if (g_pVevivStarData == nullptr) {
        return;
    }
    m_friendsShown = g_pVevivStarData->GetFriendList();
    if (m_friendsShown.empty()) {
        return;
    }
    const int32_t count = static_cast<int32_t>(m_friendsShown.size());
    int32_t       page  = g_pVevivStarData->GetFriendPage();
    if (page < 0 || page * FRIEND_SLOTS >= count) {
        page = 0;  // a page saved for a longer list
        g_pVevivStarData->SetFriendPage(0);
    }
    m_friendPage        = page;
    const int32_t first = page * FRIEND_SLOTS;
    const int32_t end   = std::min(first + FRIEND_SLOTS, count);
    g_pVevivStarData->SetFriendRange(first, end);
    CMsg    msg(MSG_AGENCY_FRIEND_COMPANIES_REQUEST);
    int32_t n = end - first;
    msg.WriteData(&n, sizeof n);
    for (int32_t i = first; i < end; ++i) {
        msg << m_friendsShown[static_cast<size_t>(i)];
    }
    agency::Send(msg, 0);
}

void CStateVevivStar::TurnPage(int32_t page) {
    m_friendPage = page;
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->SetFriendPage(page);
    }
    ShowFriendPage();
    for (int32_t slot = 0; slot < FRIEND_SLOTS; ++slot) {
        if (auto* const check =
                dynamic_cast<Ctl2D::CCtl3StateButton*>(PanelIndexed("FriendCheck_", slot))) {
            check->SetChecked(false);
        }
    }
}

void CStateVevivStar::OnPrevPage() {
    if (m_friendPage > 0) {
        TurnPage(m_friendPage - 1);
    }
}

void CStateVevivStar::OnNextPage() {
    const int32_t count = g_pVevivStarData != nullptr ? g_pVevivStarData->GetFriendCount() : 0;
    if ((m_friendPage + 1) * FRIEND_SLOTS < count) {
        TurnPage(m_friendPage + 1);
    }
}

void CStateVevivStar::OnVisit(int32_t slot) {
    auto* const check = dynamic_cast<Ctl2D::CCtl3StateButton*>(PanelIndexed("FriendCheck_", slot));
    CStarCompanyInfo visited;
    if (check == nullptr || g_pVevivStarCompany == nullptr ||
        !g_pVevivStarCompany->FindVisitedCompany(check->GetValue(), visited)) {
        return;
    }
    CStarCompanyInfo* company = PanelCompany();
    if (company == nullptr) {
        g_pVevivStarCompany->SetCurrentCompany(std::make_unique<CStarCompanyInfo>());
        company = PanelCompany();
    }
    // The owner's later worn slots and the two values stay the current record's.
    const std::array<int32_t, 21> worn   = company->worn;
    const int32_t                 valueA = company->valueA, valueB = company->valueB;
    *company = visited;
    std::copy(worn.begin() + 11, worn.end(), company->worn.begin() + 11);
    company->valueA = valueA;
    company->valueB = valueB;
    for (int32_t other = 0; other < FRIEND_SLOTS; ++other) {
        if (auto* const box =
                dynamic_cast<Ctl2D::CCtl3StateButton*>(PanelIndexed("FriendCheck_", other))) {
            box->SetChecked(other == slot);
        }
    }
    m_visiting = 1;
    StartLeave(agency::TO_AGENCY, true);
}

// --- helping a friend's stars study -------------------------------------------------------

void CStateVevivStar::ShowHelpStar(const CVevivStarInfo* star) {
    auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("Friend_Head"));
    if (star == nullptr) {
        return;
    }
    if (show != nullptr) {
        BuildStarAvatarShow(*show, *star);
        show->SetModelOffset(0.0f, -200.0f, 0.0f);
        show->viewFactor = 9.0f;
    }
    PanelText("Star_Name", star->name);
}

void CStateVevivStar::RefreshHelpStudy() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    const bool studying = g_pVevivStarData->GetStarCountInState(company->owner, 1) > 0;
    hall::Show("Win_HelpStudy", studying);
    if (studying) {
        ShowHelpStar(g_pVevivStarData->GetStarInState(company->owner, 1, 0));
    }
}

void CStateVevivStar::MoveHelpOn(int32_t studyingBefore) {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    const CVevivStarInfo* next = g_pVevivStarData->GetNextStarInState(company->owner);
    if (next == nullptr) {
        next = g_pVevivStarData->GetPrevStarInState(company->owner);
    }
    if (next != nullptr) {
        ShowHelpStar(next);
        return;
    }
    if (auto* const show = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("Friend_Head"))) {
        show->Clear();
    }
    hall::Show("Win_HelpStudy", studyingBefore > 1);
}

void CStateVevivStar::OnHelpLeft() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company != nullptr && g_pVevivStarData != nullptr) {
        ShowHelpStar(g_pVevivStarData->GetPrevStarInState(company->owner));
    }
}

void CStateVevivStar::OnHelpRight() {
    const CStarCompanyInfo* const company = PanelCompany();
    if (company != nullptr && g_pVevivStarData != nullptr) {
        ShowHelpStar(g_pVevivStarData->GetNextStarInState(company->owner));
    }
}

void CStateVevivStar::OnHelpStudy() {
    const CStarCompanyInfo* const company = PanelCompany();
    const CVevivStarInfo* const   star    = company != nullptr && g_pVevivStarData != nullptr
                                                ? g_pVevivStarData->GetCursorStar(company->owner)
                                                : nullptr;
    if (star == nullptr) {
        return;
    }
    CMsg msg(MSG_AGENCY_HELP_STUDY);
    msg << company->owner << star->name;
    agency::Send(msg, 1);
    for (const char* name : {"Left_btn", "Right_btn", "HelpStudy_btn"}) {
        hall::Enable(name, false);
    }
}

// --- pop-ups -------------------------------------------------------------------------------

void CStateVevivStar::PlayPopup(int32_t effect) {
    const bool customer = effect == 0;
    hall::Show(customer ? "win3" : "win4", true);
    for (const char* name : customer ? std::array<const char*, 2>{"tranwin31", "tranwin32"}
                                     : std::array<const char*, 2>{"tranwin41", "tranwin42"}) {
        hall::Restart(hall::FindEffect(name));
    }
    if (UI() != nullptr) {
        hall::Restart(UI()->FindEffectIndexed("AlphaTran", customer ? 3 : 4));
    }
}

void CStateVevivStar::ShowSaleIncome(int32_t income) {
    hall::Show("ProduceTipImage", true);
    for (const char* name : {"tranwin21", "tranwin22", "AlphaTran2"}) {
        hall::Restart(hall::FindEffect(name));
    }
    PanelText("ProduceTip2", agency::FormatNewString("%d", income));
}
