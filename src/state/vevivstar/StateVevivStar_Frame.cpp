// The agency's frame and its message switch. Every frame: the record buttons, the music, the
// company figures once the company and its technologies are known, the scene, the leave after
// the fade, the street figures, the rows whose star sold out, the customers' labels and the one
// open dialog. Every reply: the state's own reader first, then the open dialog, rewound.

#include <algorithm>
#include <array>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/RoomAvatar.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "sound/SoundMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"
#include "system/InputMgrDInput.h"
#include "world/StageScene.h"

namespace {

Ctl2D::CCtlLabel* AgencyLabel(const char* name) {
    return dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(name));
}

void AgencySetLabel(const char* name, const std::string& text) {
    if (Ctl2D::CCtlLabel* const label = AgencyLabel(name)) {
        label->SetText(text);
    }
}

}  // namespace

void CStateVevivStar::MainStep() {
    const bool canLevel = g_pVevivStarData != nullptr && g_pVevivStarData->AnyStarCanLevelUp();
    hall::Show("Record_btn", !canLevel);
    hall::Show("RecordUp_btn", canLevel);
    // The customers' mouse pass: hover and clicks on their figures.
    const int32_t active = std::min(m_customerCount, CUSTOMER_SLOTS);
    for (int32_t slot = 0; slot < active; ++slot) {
        CRoomAvatar* const figure = m_customers[static_cast<size_t>(slot)].figure.get();
        if (figure != nullptr && figure->GetModel() != nullptr) {
            figure->Update();
            if (g_pInputMgr != nullptr && m_leaving == 0) {
                figure->UpdatePick(g_pInputMgr->GetEvents());
            }
        }
    }
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(agency::MUSIC_KIND);
    }
    StepCompanyFigures();
    if (m_scene != nullptr) {
        m_scene->Update();
    }
    CarryOutLeave();
    StepStarFigures();
    StepEmptyRows();
    const bool own = IsOwnAgency();
    for (int32_t slot = 0; slot < active; ++slot) {
        WalkCustomer(slot, own);
    }
    MoveCustomers();
    PlaceCustomerLabels();
    if (m_dialog != nullptr) {
        m_dialog->Run();
        if (m_dialog != nullptr && m_dialog->IsClosed()) {
            m_dialog.reset();
        }
    }
}

// Nothing is drawn before the company and its technologies have come.
void CStateVevivStar::StepCompanyFigures() {
    const CStarCompanyInfo* const company =
        g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
    if (company == nullptr || g_pVevivStarCompany->GetTechGroupCount() == 0) {
        return;
    }
    const CCompanyLevelRow* const row  = FindCompanyLevelRow(m_companyRows, company->level);
    const CCompanyLevelRow* const next = FindCompanyLevelRow(m_companyRows, company->level + 1);
    AgencySetLabel("CompanySell", agency::FormatNewString("%d", company->starCoins));
    const int32_t cap =
        (row != nullptr ? row->satisfaction : 0) + g_pVevivStarCompany->GetTechEffectValue(9, 0);
    AgencySetLabel("CompanyApprove",
                   agency::FormatNewString("%d / %d", company->satisfaction, cap));
    const CPlayerInfo* const local = LocalPlayerRecord();
    AgencySetLabel("My_M_Money", IsOwnAgency() && local != nullptr
                                     ? agency::FormatNewString("%d", local->mMoney)
                                     : std::string());
    const int32_t stars =
        g_pVevivStarData != nullptr ? g_pVevivStarData->GetStarCount(company->owner) : 0;
    AgencySetLabel("HaveStarNum",
                   agency::FormatNewString("%d/%d", stars, row != nullptr ? row->maxStars : 0));
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(hall::Find("StarLvProgress"))) {
        const int32_t needed = next != nullptr ? next->exp : 0;
        bar->SetRange(0, needed);
        bar->SetPos(company->exp);
        bar->SetText(agency::FormatNewString("%d/%d", company->exp, needed));
    }
}

void CStateVevivStar::StepStarFigures() {
    for (const auto& figure : m_streetFigures) {
        if (figure != nullptr) {
            figure->Update();
            figure->UpdateStatusEffects();
            figure->PlayPetIdle();
        }
    }
}

// In the own agency a row whose star has sold out of all three goods shows empty.
void CStateVevivStar::StepEmptyRows() {
    if (!IsOwnAgency() || g_pVevivStarData == nullptr) {
        return;
    }
    const std::string& owner = g_pVevivStarData->GetOwnOwner();
    for (int32_t row = 0; row < STAR_ROWS; ++row) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(
            UI() != nullptr ? UI()->FindControlIndexed("StarName_", row) : nullptr);
        if (label == nullptr || !label->IsShown() || label->GetText().empty()) {
            continue;
        }
        const CVevivStarInfo* const star = g_pVevivStarData->FindStar(owner, label->GetText());
        if (star != nullptr && star->stock[0] == 0 && star->stock[1] == 0 && star->stock[2] == 0) {
            ShowRowEmpty(row);
        }
    }
}

void CStateVevivStar::OnMessage(CMsg& msg) {
    switch (msg.GetID()) {
        case MSG_FRIEND_LIST:
            OnFriendList(msg);
            break;
        case MSG_AGENCY_COMPANY:
            OnOwnCompany(msg);
            break;
        case MSG_AGENCY_ACADEMY_LIST:
            OnAcademyList(msg);
            break;
        case MSG_AGENCY_HELP_STUDY_RESULT:
            OnHelpStudyResult(msg);
            break;
        case MSG_AGENCY_STUDY_NOTICE:
            OnStudyPush(msg);
            break;
        case MSG_AGENCY_RESEARCH_LIST:
            OnResearchList(msg);
            break;
        case MSG_AGENCY_RESEARCH_SPEEDUP_RESULT:
            OnResearchSpeedUp(msg);
            break;
        case MSG_AGENCY_STOCK_LIST:
            OnStockList(msg);
            break;
        case MSG_AGENCY_PRODUCTION_LIST:
            OnProductionList(msg);
            break;
        case MSG_AGENCY_STUDY_RESULT:
            OnStudyFinished(msg);
            break;
        case MSG_AGENCY_PRODUCTION_RESULT:
            OnProductionFinished(msg);
            break;
        case MSG_AGENCY_HARVEST_RESULT:
            OnHarvestResult(msg);
            break;
        case MSG_AGENCY_FORCED_HARVEST_RESULT:
            OnForcedHarvest(msg);
            break;
        case MSG_AGENCY_PRODUCTION_STARTED:
            OnProductionStarted(msg);
            break;
        case MSG_AGENCY_CUSTOMER_KINDS:
            OnCustomerKinds(msg);
            break;
        case MSG_AGENCY_NEW_CUSTOMER:
            OnNewCustomer(msg);
            break;
        case MSG_AGENCY_SHOP_STATUS:
            OnShopStatus(msg);
            break;
        case MSG_AGENCY_FACILITY_LEVELS:
            OnFacilityLevels(msg);
            break;
        case MSG_AGENCY_UPGRADE_RESULT:
            // A facility dialog's upgrade is the dialog's to answer.
            if (m_dialog == nullptr) {
                OnUpgradeResult(msg);
            }
            break;
        case MSG_AGENCY_RESEARCH_RESULT:
            OnResearchFinished(msg);
            break;
        case MSG_AGENCY_FRIEND_COMPANIES:
            OnFriendCompanies(msg);
            break;
        case MSG_AGENCY_FACILITY_CHECK_RESULT:
            OnFacilityCheck(msg);
            break;
        case MSG_AGENCY_COMPANY_STARS:
            OnCompanyStars(msg);
            break;
        case MSG_AGENCY_STREET_RESULT:
            OnStreetResult(msg);
            break;
        case MSG_AGENCY_PRODUCTION_SPEEDUP_RESULT:
            OnProductionSpeedUp(msg);
            break;
        case MSG_AGENCY_SATISFACTION:
            OnSatisfaction(msg);
            break;
        case MSG_AGENCY_SATISFACTION_BOUGHT:
            OnSatisfactionBought(msg);
            break;
        default:
            break;
    }
    if (m_dialog != nullptr) {
        msg.Clear();
        m_dialog->OnMsg(&msg);
    }
}

// A local notice, built here and handed to the open dialog only.
void CStateVevivStar::NotifyDialog(uint16_t id, const int32_t* value) {
    if (m_dialog == nullptr) {
        return;
    }
    CMsg notice(id);
    if (value != nullptr) {
        notice.WriteData(value, sizeof *value);
    }
    notice.Clear();
    m_dialog->OnMsg(&notice);
}
