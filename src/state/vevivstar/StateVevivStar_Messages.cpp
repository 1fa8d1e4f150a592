// The agency's replies. Each handler reads its reply whole through its reader, then applies it
// to the company store, the star data, the countdowns and the screen. Names from the wire reach
// the message box only as arguments of our own texts.

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "2DControl/CtlLabel.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/CustomerDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "sound/SoundMgr.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace {

// Folds a missing company store and a store without a current company into one null, so callers
// need a single check before they touch the company.
CStarCompanyInfo* AgencyCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// Gives an empty string when there is no local player record. The result serves as the owner name
// in production timer keys and is compared with the owner a harvest reply names.
std::string AgencyLocalName() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// Searches under the own owner alone, so a star of a visited company is not found here. A non-null
// result also proves that g_pVevivStarData exists; OnStudyPush and OnStudyFinished rely on that
// when they call it without a check of their own.
CVevivStarInfo* AgencyOwnStar(const std::string& name) {
    return g_pVevivStarData != nullptr
               ? g_pVevivStarData->FindStar(g_pVevivStarData->GetOwnOwner(), name)
               : nullptr;
}

// Searches by id without an owner, unlike AgencyOwnStar. Null means either that the star data is
// absent or that the id was not found, and callers skip their star update in both cases.
CVevivStarInfo* AgencyStarById(int32_t id) {
    return g_pVevivStarData != nullptr ? g_pVevivStarData->FindStarById(id) : nullptr;
}

CCountdownMgr* AgencyTimers() {
    return g_pCountdownMgr;
}

// Syncs the group and then sets one timer, for replies that carry a single countdown. The list
// handlers call SyncGroup once before their loop and then SetTimer for each entry instead. Study
// timers are keyed by star name, production timers by owner and star id.
void AgencySyncAndSet(int32_t group, const CCountdownKey& key, int32_t seconds) {
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->SyncGroup(group);
        timers->SetTimer(group, key, seconds);
    }
}

// Sets the group's timer that has no key. Research, the three facility upgrades and the status
// refresh each count down this way, since they have one countdown per group and no star to tell
// apart.
void AgencySetDefault(int32_t group, int32_t seconds) {
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->SyncAndSetDefaultTimer(group, seconds);
    }
}

void AgencyRemove(int32_t group, const CCountdownKey& key) {
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->RemoveTimer(group, key);
    }
}

// Wipes the product and remaining time from the record, then sets state 0 through the star data
// rather than in the record itself. Harvest handlers call this last, because the product kind is
// lost afterwards. The production timer is not touched here.
void AgencyStarIdle(CVevivStarInfo& star) {
    star.productKind     = 0;
    star.productQuantity = 0;
    star.jobSeconds      = 0;
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->SetStarStateById(star.id, 0);
    }
}

}  // namespace

// The visited companies and the friend list are cleared once the reply has been read but before
// its result is tested. A refused request therefore leaves both lists empty, while an unreadable
// reply leaves them as they were.
void CStateVevivStar::OnFriendList(CMsg& msg) {
    if (AgencyCompany() == nullptr) {
        return;
    }
    agency::FriendListReply reply;
    if (!agency::ReadFriendList(msg, reply)) {
        return;
    }
    if (g_pVevivStarCompany != nullptr) {
        g_pVevivStarCompany->ClearVisitedCompanies();
    }
    if (g_pVevivStarData != nullptr) {
        g_pVevivStarData->ClearFriendList();
    }
    if (reply.result != 0) {
        return;
    }
    m_friendCount = static_cast<int32_t>(reply.names.size());
    if (g_pPlayerInfoMgr != nullptr) {
        // The count is copied to the player manager as well, so the two must be changed together.
        g_pPlayerInfoMgr->m_friendCount = m_friendCount;
    }
    for (const std::string& name : reply.names) {
        if (g_pPlayerInfoMgr == nullptr || g_pVevivStarData == nullptr) {
            break;
        }
        // A friend the client has met nowhere yet gets a record of the name alone, so that the
        // bar can show every friend.
        const CPlayerInfo* record = g_pPlayerInfoMgr->FindPlayer(name);
        if (record == nullptr) {
            CPlayerInfo known;
            ::SetText(known.nickname, std::string_view(name));
            known.inputDevice = INPUT_DEVICE_KEYBOARD;
            g_pPlayerInfoMgr->AddPlayer(known, false, true);
            // The record is looked up again because AddFriend takes a pointer, and it must be the
            // manager's own record. The local one ends with this block and its address would
            // dangle.
            record = g_pPlayerInfoMgr->FindPlayer(name);
        }
        if (record != nullptr) {
            g_pVevivStarData->AddFriend(record);
        }
    }
    // An empty list is still a good reply: the old friends are already gone, the player is told,
    // and no friend page is shown.
    if (reply.names.empty()) {
        agency::Box("您目前没有好友");
        return;
    }
    ShowFriendPage();
}

// Starts the chain that fills the agency. It creates the company, shows the shop and asks for
// facility levels and customer kinds. OnFacilityLevels then asks for the research list, and
// OnResearchList for the academy, the production and the stock.
void CStateVevivStar::OnOwnCompany(CMsg& msg) {
    agency::OwnCompanyReply reply;
    if (!agency::ReadOwnCompany(msg, reply) || reply.result != 0 ||
        g_pVevivStarCompany == nullptr) {
        return;
    }
    auto company          = std::make_unique<CStarCompanyInfo>();
    company->starCoins    = reply.coins;
    company->level        = reply.level;
    company->exp          = reply.exp;
    company->satisfaction = reply.satisfaction;
    company->evaluation   = reply.evaluation;
    company->owner        = AgencyLocalName();
    // The reply brings no worn items for the company, so each slot starts with the empty mark
    // instead of a zero that could pass for an item code.
    company->worn.fill(agency::WORN_EMPTY);
    // Ownership passes to the store here and the local pointer is empty afterwards. The store must
    // have the company before the scene and labels are built, so that whatever they read from the
    // current company is the new one.
    g_pVevivStarCompany->SetCurrentCompany(std::move(company));
    BuildShopScene();
    RefreshCompanyLabels();
    agency::SendEmpty(MSG_AGENCY_FACILITY_REQUEST, 0);
    agency::SendEmpty(MSG_AGENCY_CUSTOMER_KINDS_REQUEST, 0);
}

// Sets the academy level, then the study data and countdown of each own star. The group is synced
// once, before the first timer is set. An entry whose name matches no own star is skipped, timer
// included.
void CStateVevivStar::OnAcademyList(CMsg& msg) {
    agency::AcademyListReply reply;
    if (!agency::ReadAcademyList(msg, reply) || reply.result != 0) {
        return;
    }
    if (CStarCompanyInfo* const company = AgencyCompany()) {
        company->academyLevel = reply.level;
    }
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->SyncGroup(agency::GROUP_STUDY);
    }
    for (const agency::AcademyEntry& entry : reply.entries) {
        if (CVevivStarInfo* const star = AgencyOwnStar(entry.name)) {
            star->studyHours = entry.hours;
            star->studyKind  = entry.kind;
            star->jobSeconds = entry.seconds;
            if (CCountdownMgr* const timers = AgencyTimers()) {
                timers->SetTimer(agency::GROUP_STUDY, entry.name, entry.seconds);
            }
        }
    }
    // The button is enabled here, after the stars and timers are in place; a failed or unreadable
    // reply returns earlier and leaves it alone.
    hall::Enable("School_btn", true);
}

void CStateVevivStar::OnHelpStudyResult(CMsg& msg) {
    agency::HelpStudyReply reply;
    // The outcome of the read is kept rather than acted on at once, because the three buttons must
    // be enabled again even after an unreadable reply. Returning first would leave them as they
    // were.
    const bool             whole = agency::ReadHelpStudy(msg, reply);
    for (const char* name : {"Left_btn", "Right_btn", "HelpStudy_btn"}) {
        hall::Enable(name, true);
    }
    if (!whole) {
        return;
    }
    const CStarCompanyInfo* const company = AgencyCompany();
    // Counts the stars in state 1 while the helped star is still in the list. The number has to be
    // taken before RemoveStarByName, which would otherwise make it one too small for MoveHelpOn.
    const int32_t                 before  = company != nullptr && g_pVevivStarData != nullptr
                                                ? g_pVevivStarData->GetStarCountInState(company->owner, 1)
                                                : 0;
    switch (reply.result) {
        case 0:
            PlayPopup(1);
            if (reply.finished == 1) {
                agency::BoxFormatted("由于你的帮助，%s顺利完成了学习！", reply.name);
                // MoveHelpOn runs while the finished star is still stored, and the removal
                // follows. Swapping the two would let it work on a list that no longer matches the
                // count it is given.
                MoveHelpOn(before);
                if (company != nullptr && g_pVevivStarData != nullptr) {
                    g_pVevivStarData->RemoveStarByName(company->owner, reply.name);
                }
            } else {
                agency::BoxFormatted("多谢帮助！(%s缩短了10分钟学习时间)", reply.name);
            }
            break;
        // The star had finished before the help arrived. The list is moved on and the star removed
        // just as after a help that finishes the study, but with another text and without the
        // popup sound.
        case 1:
            agency::Box("该明星已经学习完毕");
            MoveHelpOn(before);
            if (company != nullptr && g_pVevivStarData != nullptr) {
                g_pVevivStarData->RemoveStarByName(company->owner, reply.name);
            }
            break;
        case 3:
            agency::Box("今天该好友处获得的满意值已满，不能再帮助该好友");
            break;
        case 6:
            agency::Box("满意度已到上限！不能帮助好友！");
            break;
        default:
            break;
    }
}

// Tells the owner what happened to a study. Result 1 ends it: the record gets its experience and
// state 0, the timer goes, and the open dialog is told. The last two happen even if the star is
// not found. Result 0 shortens the countdown.
void CStateVevivStar::OnStudyPush(CMsg& msg) {
    agency::StudyPushReply reply;
    if (!agency::ReadStudyPush(msg, reply)) {
        return;
    }
    CVevivStarInfo* const star = AgencyOwnStar(reply.name);
    if (reply.result == 1) {
        if (star != nullptr) {
            star->exp        = static_cast<uint32_t>(reply.exp);
            star->jobSeconds = 0;
            g_pVevivStarData->SetStarState(g_pVevivStarData->GetOwnOwner(), reply.name, 0);
        }
        AgencyRemove(agency::GROUP_STUDY, reply.name);
        NotifyDialog(agency::NOTICE_STUDY, nullptr);
    } else if (reply.result == 0 && star != nullptr && AgencyTimers() != nullptr) {
        // The 600 seconds are the ten minutes named in the helper's text in OnHelpStudyResult; a
        // change to one needs the other changed too.
        AgencyTimers()->ReduceTimer(agency::GROUP_STUDY, 600, reply.name);
    }
}

// The reader is given the number of technology groups, so m_techGroups must be loaded before this
// reply arrives. OnFacilityLevels sees to that by loading the table just before it sends the
// research request.
void CStateVevivStar::OnResearchList(CMsg& msg) {
    agency::ResearchListReply reply;
    if (!agency::ReadResearchList(msg, m_techGroups.size(), reply) || reply.result != 0) {
        return;
    }
    if (CStarCompanyInfo* const company = AgencyCompany()) {
        company->researchLevel = reply.level;
        company->research      = reply.research;
    }
    if (g_pVevivStarCompany != nullptr) {
        g_pVevivStarCompany->BuildTechProgress(m_techGroups, reply.counts);
    }
    // Zero seconds means that no research is counting down, so no timer is set for it.
    if (reply.seconds != 0) {
        AgencySetDefault(agency::GROUP_RESEARCH, reply.seconds);
    }
    hall::Enable("Develop_btn", true);
    hall::Enable("Detective_btn", true);
    // These requests wait until the company holds its research data. The replies to them fill in
    // the studies, the running productions and the shelves.
    agency::SendEmpty(MSG_AGENCY_ACADEMY_REQUEST, 0);
    agency::SendEmpty(MSG_AGENCY_PRODUCTION_REQUEST, 0);
    agency::SendEmpty(MSG_AGENCY_STOCK_REQUEST, 0);
}

// Shared ending for research, reached from the speed-up and from the finished reply. It stops the
// countdown, lets the store complete the technology, clears the running research, tells the dialog
// and asks for the stock again.
void CStateVevivStar::FinishResearch() {
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->RemoveDefaultTimer(agency::GROUP_RESEARCH);
    }
    const CStarCompanyInfo* const company = AgencyCompany();
    // Taken before the research number is cleared below. Numbers start at 1 and groups at 0, so
    // research 3 gives group 2. No research (0) and no company both give -1.
    const int32_t                 group   = company != nullptr ? company->research - 1 : -1;
    if (g_pVevivStarCompany != nullptr) {
        // The store completes the technology while the company still names the running research.
        // Clearing the number first would take that information away from it.
        g_pVevivStarCompany->FinishResearch(m_techGroups);
    }
    if (CStarCompanyInfo* const after = AgencyCompany()) {
        after->research = 0;
    }
    NotifyDialog(agency::NOTICE_RESEARCH, &group);
    agency::SendEmpty(MSG_AGENCY_STOCK_REQUEST, 0);
}

// Result 0 sets the new balance and either restarts the countdown with the time left or, at zero,
// finishes the research. Result 1 finishes it locally too, so a countdown the server no longer
// knows does not keep running here.
void CStateVevivStar::OnResearchSpeedUp(CMsg& msg) {
    agency::ResearchSpeedUpReply reply;
    if (!agency::ReadResearchSpeedUp(msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->mMoney = reply.money;
            }
            if (reply.seconds != 0) {
                AgencySetDefault(agency::GROUP_RESEARCH, reply.seconds);
            } else {
                FinishResearch();
            }
            break;
        case 1:
            agency::Box("研发的科技已完成或不存在");
            FinishResearch();
            break;
        case 2:
            agency::Box("M币不足！");
            break;
        default:
            break;
    }
}

void CStateVevivStar::OnStockList(CMsg& msg) {
    agency::StockListReply reply;
    if (!agency::ReadStockList(msg, reply) || reply.result != 0) {
        return;
    }
    // A full stock list starts the row count afresh and passes true to ApplyStockRows.
    // OnShopStatus feeds the same method with false and leaves m_filledRows as it is.
    m_lastListSize = static_cast<int32_t>(reply.rows.size());
    m_filledRows   = 0;
    ApplyStockRows(reply.rows, true);
}

// Brings the timers and star records in line with the productions listed. The buttons are
// refreshed after the loop, when each known star has its new product and remaining time.
void CStateVevivStar::OnProductionList(CMsg& msg) {
    agency::ProductionListReply reply;
    if (!agency::ReadProductionList(msg, reply) || reply.result != 0) {
        return;
    }
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->SyncGroup(agency::GROUP_PRODUCE);
    }
    const std::string local = AgencyLocalName();
    for (const agency::ProductionEntry& entry : reply.entries) {
        // An entry with no time left gets no timer, but its star is still updated below, so a
        // finished product waiting for harvest is recorded. The timer does not depend on the star
        // being known.
        if (entry.seconds != 0 && AgencyTimers() != nullptr) {
            AgencyTimers()->SetTimer(agency::GROUP_PRODUCE, CCountdownOwnerKey{local, entry.starId},
                                     entry.seconds);
        }
        if (CVevivStarInfo* const star = AgencyStarById(entry.starId)) {
            star->productKind       = entry.kind;
            star->productQuantity   = entry.quantity;
            star->productionMinutes = entry.minutes;
            star->jobSeconds        = entry.seconds;
        }
    }
    hall::Enable("REC_btn", true);
    RefreshHarvestButtons();
}

void CStateVevivStar::OnStudyFinished(CMsg& msg) {
    agency::StudyFinishedReply reply;
    if (!agency::ReadStudyFinished(msg, reply) || reply.result != 0) {
        return;
    }
    // Time left means the local countdown ran out too early. With 5 seconds left the timer is set
    // to 5 and the star keeps studying; with 0 the star gets its experience and goes idle.
    if (reply.seconds != 0) {
        AgencySyncAndSet(agency::GROUP_STUDY, reply.name, reply.seconds);
        return;
    }
    if (CVevivStarInfo* const star = AgencyOwnStar(reply.name)) {
        star->exp        = static_cast<uint32_t>(reply.exp);
        star->jobSeconds = 0;
        g_pVevivStarData->SetStarState(g_pVevivStarData->GetOwnOwner(), reply.name, 0);
    }
    NotifyDialog(agency::NOTICE_STUDY, nullptr);
}

// The owner comes from the reply, so this works for a visited company's stars as well as the own
// ones. Remaining time restarts the timer under that owner; otherwise the star's job time becomes
// zero and the harvest buttons are refreshed.
void CStateVevivStar::OnProductionFinished(CMsg& msg) {
    agency::ProductionFinishedReply reply;
    if (!agency::ReadProductionFinished(msg, reply)) {
        return;
    }
    if (reply.result == 1) {
        agency::Box("未找到该玩家");
        return;
    }
    if (reply.result != 0) {
        return;
    }
    if (reply.seconds != 0) {
        AgencySyncAndSet(agency::GROUP_PRODUCE, CCountdownOwnerKey{reply.owner, reply.starId},
                         reply.seconds);
        return;
    }
    CVevivStarInfo* const star =
        g_pVevivStarData != nullptr
            ? g_pVevivStarData->FindStarByOwnerAndId(reply.owner, reply.starId)
            : nullptr;
    if (star != nullptr) {
        // Only the time is cleared. The product kind and quantity stay, because OnHarvestResult
        // still needs the kind to choose its text.
        star->jobSeconds = 0;
    }
    RefreshHarvestButtons();
}

void CStateVevivStar::OnHarvestResult(CMsg& msg) {
    agency::HarvestReply reply;
    if (!agency::ReadHarvest(msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0: {
            CVevivStarInfo* const star = AgencyStarById(reply.starId);
            if (star != nullptr) {
                // The kind is read here, before AgencyStarIdle resets it to 0 further down. After
                // that reset each harvest would be announced as a magazine, the text for any kind
                // but 1 and 2.
                const char* const format = star->productKind == 1   ? "收取了唱片 %d"
                                           : star->productKind == 2 ? "收取了电影 %d"
                                                                    : "收取了杂志 %d";
                if (auto* const tip = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("ProduceTip"))) {
                    const std::string shown = Gbk(format);
                    // Keeps the text up to the placeholder and appends the amount, so "收取了唱片 %d"
                    // with 5 becomes "收取了唱片 5". Anything after the placeholder would be dropped,
                    // so these texts must end with it. A GBK trail byte is never '%', so the
                    // search cannot match inside a character.
                    tip->SetText(shown.substr(0, shown.find("%d")) + std::to_string(reply.amount));
                }
            }
            // Harvesting from a friend leaves that star's record and button alone. For the own
            // company the star goes idle and the shelves are asked for again, since the product
            // now belongs there.
            if (reply.owner == AgencyLocalName()) {
                HideHarvestButton(reply.starId);
                if (star != nullptr) {
                    AgencyStarIdle(*star);
                }
                agency::SendEmpty(MSG_AGENCY_STOCK_REQUEST, 0);
            }
            for (const char* name : {"tranwin11", "tranwin12", "AlphaTran"}) {
                hall::Restart(hall::FindEffect(name));
            }
            break;
        }
        // Results 1 and 2 mean there is nothing left to collect, so the button is hidden. Results
        // 3 to 5 refuse this player's attempt only, and the button stays.
        case 1:
            HideHarvestButton(reply.starId);
            agency::Box("未找到该玩家");
            break;
        case 2:
            HideHarvestButton(reply.starId);
            agency::Box("产品可能已收获");
            break;
        case 3:
            agency::Box("已经偷过了该好友明星制作的产品，不能再偷");
            break;
        case 4:
            agency::Box("该产品所剩无几，请手下留情...");
            break;
        case 5:
            agency::Box("您没有货架可以摆放该产品，不能偷取");
            break;
        case 6:
            // The id is kept because the player answers later, when the reply is gone.
            // OnForcedHarvestAnswer reads it from here.
            m_pendingStar = reply.starId;
            hall::Box(
                6,
                "货架或栏位已满，明星无处销售新生产的商品，若要收获将被全部抛弃，是否仍要收获？");
            if (CNoticeDlg* const box =
                    UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
                // The answer can come after this state has been destroyed, so the delegate holds a
                // weak pointer instead of the state itself. If the lock fails, the answer is
                // ignored.
                box->m_onAnswer.Add(NewDelegateFn<int32_t>(
                    [alive = std::weak_ptr<CStateVevivStar* const>(m_alive)](int32_t answer) {
                        if (const auto state = alive.lock()) {
                            (*state)->OnForcedHarvestAnswer(answer);
                        }
                    }));
            }
            break;
        default:
            break;
    }
}

void CStateVevivStar::OnForcedHarvestAnswer(int32_t answer) {
    // Any answer but yes sends nothing, and the product stays with the star.
    if (answer == NOTICE_YES) {
        agency::SendInt(MSG_AGENCY_FORCED_HARVEST, m_pendingStar, 0);
    }
}

void CStateVevivStar::OnForcedHarvest(CMsg& msg) {
    agency::ForcedHarvestReply reply;
    if (!agency::ReadForcedHarvest(msg, reply)) {
        return;
    }
    if (reply.result == 1) {
        agency::Box("数据库错误");
        return;
    }
    if (reply.result != 0) {
        return;
    }
    // The goods are thrown away, so unlike a normal harvest there is no amount to show and no
    // stock request. The star goes idle before the buttons are refreshed, so the refresh sees it
    // without a product.
    HideHarvestButton(reply.starId);
    if (CVevivStarInfo* const star = AgencyStarById(reply.starId)) {
        AgencyStarIdle(*star);
    }
    RefreshHarvestButtons();
}

void CStateVevivStar::OnProductionStarted(CMsg& msg) {
    agency::ProductionStartedPush push;
    const CStarCompanyInfo* const company = AgencyCompany();
    // The order of the tests matters: the push is read before its owner is used, and the company
    // is checked for null before its owner is compared. A push about a company other than the one
    // on screen is dropped.
    if (!agency::ReadProductionStarted(msg, push) || company == nullptr ||
        push.owner != company->owner || g_pVevivStarData == nullptr) {
        return;
    }
    AgencySyncAndSet(agency::GROUP_PRODUCE, CCountdownOwnerKey{push.owner, push.starId},
                     push.seconds);
    if (CVevivStarInfo* const star =
            g_pVevivStarData->FindStarByOwnerAndId(push.owner, push.starId)) {
        star->productKind     = push.kind;
        star->productQuantity = push.quantity;
        star->jobSeconds      = push.seconds;
        g_pVevivStarData->SetStarStateById(push.starId, 2);
        RefreshHarvestButtons();
        return;
    }
    // A star not yet known under this owner gets a record with the id, state 2 and the production
    // data, since the push is not used for a name or looks. Ownership moves to the star data.
    auto star             = std::make_unique<CVevivStarInfo>();
    star->id              = push.starId;
    star->state           = 2;
    star->productKind     = push.kind;
    star->productQuantity = push.quantity;
    star->jobSeconds      = push.seconds;
    g_pVevivStarData->AddStar(push.owner, std::move(star));
}

// The reply replaces the whole table of customer kinds, so keys missing from it disappear. The
// stars on the street are rebuilt afterwards.
void CStateVevivStar::OnCustomerKinds(CMsg& msg) {
    agency::CustomerKindsReply reply;
    if (!agency::ReadCustomerKinds(msg, reply) || reply.result != 0) {
        return;
    }
    m_customerKinds.clear();
    for (const agency::CustomerKindEntry& entry : reply.entries) {
        m_customerKinds[entry.key] = {entry.value, entry.kind};
    }
    BuildStreetStars();
    // Customers are not given new kinds while a dialog is open or a newly opened customer awaits
    // the player's answer. The count is capped at the number of slots.
    if (m_dialog == nullptr && m_newCustomer == 0) {
        GiveNewKinds(std::min(m_customerCount, CUSTOMER_SLOTS), true);
    }
}

void CStateVevivStar::OnNewCustomer(CMsg& msg) {
    agency::NewCustomerPush push;
    if (!agency::ReadNewCustomer(msg, push) || push.result != 0) {
        return;
    }
    // The slot comes from the wire and indexes m_customers directly. A negative one would turn
    // into a huge index in the cast below.
    if (push.slot < 0 || push.slot >= CUSTOMER_SLOTS) {
        MRV_LOG_WARNING("a new customer for slot %d; the shop has %d; ignored", push.slot,
                        CUSTOMER_SLOTS);
        return;
    }
    CAgencyCustomer& customer = m_customers[static_cast<size_t>(push.slot)];
    customer.value1           = push.value1;
    customer.value2           = push.value2;
    customer.opened           = push.opened;
    // A value of 1 holds back the handing out of kinds in OnCustomerKinds until the box below is
    // answered, where it is set to 0 again.
    m_newCustomer             = push.opened;
    if (push.opened != 1) {
        return;
    }
    agency::SendEmpty(MSG_AGENCY_CUSTOMER_KINDS_REQUEST, 0);
    agency::Box("恭喜你，开启新顾客了！");
    if (CNoticeDlg* const box = UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
        // Runs when the box is answered, perhaps after the state is gone, hence the weak pointer.
        // The flag is cleared for each answer, but the customer dialog opens only for
        // NOTICE_CLOSE. It is built from the kinds as they stand then, not as they were when the
        // box appeared.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>(
            [alive = std::weak_ptr<CStateVevivStar* const>(m_alive)](int32_t answer) {
                const auto state = alive.lock();
                if (state == nullptr) {
                    return;
                }
                (*state)->m_newCustomer = 0;
                if (answer == NOTICE_CLOSE) {
                    // The open dialog goes before the customer dialog takes its place.
                    (*state)->OpenDialog(std::make_unique<CCustomerDlg>((*state)->m_customerKinds));
                }
            }));
    }
}

void CStateVevivStar::OnShopStatus(CMsg& msg) {
    // The next refresh is scheduled before the reply is read. If this came after the checks, one
    // bad reply would end the periodic update.
    AgencySetDefault(agency::GROUP_STATUS, STATUS_REFRESH_S);
    agency::ShopStatusReply reply;
    if (!agency::ReadShopStatus(msg, reply) || reply.result != 0) {
        return;
    }
    CStarCompanyInfo* const company = AgencyCompany();
    if (company != nullptr) {
        company->starCoins = reply.coins;
        company->exp       = reply.exp;
    }
    m_lastListSize = static_cast<int32_t>(reply.rows.size());
    ApplyStockRows(reply.rows, false);
    if (company != nullptr) {
        // Popularity is stored before CustomerCountRule runs, so the rule works with the value
        // from this reply.
        company->popularity = reply.popularity;
        CustomerCountRule();
        if (reply.upgraded == 1) {
            // The reply signals an upgrade with a flag rather than a level, so the level is raised
            // by one here and the label rewritten to match.
            ++company->level;
            if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("CompanyLevel"))) {
                label->SetText(std::to_string(company->level));
            }
            hall::Show("UpgradeEffect", true);
            hall::Restart(hall::FindEffect("UpgradeEffect"));
        }
    }
}

void CStateVevivStar::OnFacilityLevels(CMsg& msg) {
    agency::FacilityLevelsReply reply;
    if (!agency::ReadFacilityLevels(msg, reply)) {
        return;
    }
    if (reply.result == 0) {
        CStarCompanyInfo* const company = AgencyCompany();
        // The kind serves twice: 0, 1 and 2 choose the scout, academy or research level, and the
        // same number is the timer group. A kind 1 pair of {3, 120} sets the academy to level 3
        // and starts 120 seconds on group 1. The timer group numbers must keep matching.
        for (int32_t kind = 0; kind < 3; ++kind) {
            const auto& level = reply.levels[static_cast<size_t>(kind)];
            if (company != nullptr) {
                (kind == 0   ? company->scoutLevel
                 : kind == 1 ? company->academyLevel
                             : company->researchLevel) = level[0];
            }
            if (level[1] != 0) {
                AgencySetDefault(kind, level[1]);
            }
        }
    }
    // Whatever the result, the table is read again and the research list asked for.
    m_techGroups = LoadTechnologyEffects();
    agency::SendEmpty(MSG_AGENCY_RESEARCH_REQUEST, 0);
}

// Result -1 is a lack of coins and 0 a success; other results pass silently. No level changes
// here.
void CStateVevivStar::OnUpgradeResult(CMsg& msg) {
    int32_t result = 0;
    if (!agency::ReadResultOnly(msg, result)) {
        return;
    }
    if (result == -1) {
        agency::Box("星币不足！");
    } else if (result == 0) {
        agency::Box("升级成功！");
        hall::PlaySE(agency::SOUND_UPGRADE);
        agency::SendEmpty(MSG_AGENCY_STOCK_REQUEST, 0);
    }
}

void CStateVevivStar::OnResearchFinished(CMsg& msg) {
    agency::SecondsReply reply;
    if (!agency::ReadResearchFinished(msg, reply) || reply.result != 0) {
        return;
    }
    // Time left restarts the countdown from the server's value; zero means the research is really
    // done.
    if (reply.seconds != 0) {
        AgencySetDefault(agency::GROUP_RESEARCH, reply.seconds);
    } else {
        FinishResearch();
    }
}

void CStateVevivStar::OnFriendCompanies(CMsg& msg) {
    agency::FriendCompaniesReply reply;
    if (!agency::ReadFriendCompanies(msg, reply) || reply.result != 0 ||
        g_pVevivStarCompany == nullptr) {
        return;
    }
    // Companies are added to those the store already holds. OnFriendList is what empties that
    // list.
    for (const agency::FriendCompanyEntry& entry : reply.entries) {
        CStarCompanyInfo company;
        company.owner         = entry.owner;
        company.level         = entry.level;
        company.customerKinds = entry.kinds;
        company.valueA        = entry.valueA;
        company.valueB        = entry.valueB;
        company.flag1         = entry.flag1;
        company.flag2         = entry.flag2;
        company.worn.fill(agency::WORN_EMPTY);
        // Maps the position in the reply to the worn slot: the first code goes to slot 1, the
        // fourth to slot 5 and the fifth to slot 0. There are five targets, so entry.worn may hold
        // no more than five codes.
        constexpr size_t SLOTS[] = {1, 2, 3, 5, 0};
        for (size_t i = 0; i < entry.worn.size(); ++i) {
            company.worn[SLOTS[i]] = entry.worn[i];
        }
        // Items are placed after the worn codes and replace them where both claim a slot. An item
        // whose part has no slot in the array is skipped.
        for (const int32_t code : entry.items) {
            const int slot = WornSlotOfKind(FindDressInfo(code).partKind);
            if (slot >= 0 && static_cast<size_t>(slot) < company.worn.size()) {
                company.worn[static_cast<size_t>(slot)] = code;
            }
        }
        g_pVevivStarCompany->AddVisitedCompany(company);
    }
    RebuildFriendBar();
    hall::Show("Win_HelpStudy", false);
}

void CStateVevivStar::OnFacilityCheck(CMsg& msg) {
    agency::FacilityCheckReply reply;
    if (!agency::ReadFacilityCheck(msg, reply) || reply.result != 0) {
        return;
    }
    // The kind is both the timer group and the choice of level. Without this test a kind above 2
    // would count as research below and could reset the timer of an unrelated group.
    if (reply.kind < 0 || reply.kind > 2) {
        MRV_LOG_WARNING("a facility check for kind %d; there are three; ignored", reply.kind);
        return;
    }
    if (reply.seconds != 0) {
        AgencySetDefault(reply.kind, reply.seconds);
        return;
    }
    if (CStarCompanyInfo* const company = AgencyCompany()) {
        // The countdown is over, so the level rises by one; the reply's time is what decides this,
        // not the local timer.
        ++(reply.kind == 0   ? company->scoutLevel
           : reply.kind == 1 ? company->academyLevel
                             : company->researchLevel);
    }
    NotifyDialog(agency::NOTICE_FACILITY, &reply.kind);
}

// Fills in the stars of the company on screen. Production timers are set for own and visited
// companies alike, but records are added to the star data only when visiting. For the own company
// each record built here is dropped at the end of its turn.
void CStateVevivStar::OnCompanyStars(CMsg& msg) {
    agency::CompanyStarsReply     reply;
    const CStarCompanyInfo* const company = AgencyCompany();
    if (!agency::ReadCompanyStars(msg, reply) || reply.result != 0 || company == nullptr) {
        return;
    }
    if (CCountdownMgr* const timers = AgencyTimers()) {
        timers->SyncGroup(agency::GROUP_PRODUCE);
    }
    const bool own = IsOwnAgency();
    for (const agency::CompanyStarEntry& entry : reply.entries) {
        auto star             = std::make_unique<CVevivStarInfo>();
        star->id              = entry.id;
        star->name            = entry.name;
        star->level           = entry.level;
        star->gender          = entry.gender;
        star->state           = entry.state;
        star->productKind     = entry.kind;
        star->productQuantity = entry.quantity;
        star->jobSeconds      = entry.seconds;
        star->worn.fill(agency::WORN_EMPTY);
        constexpr size_t SLOTS[] = {1, 2, 3, 5, 0};
        for (size_t i = 0; i < entry.worn.size(); ++i) {
            star->worn[SLOTS[i]] = entry.worn[i];
        }
        for (const auto& item : entry.items) {
            constexpr size_t PART_SLOTS[] = {1, 2, 3, 5};
            // The last two digits give the part: 203 gives 3, which is slot 5. The remainder of a
            // negative number is negative in C++, so both bounds are tested. Items come after the
            // worn codes and override them.
            const int32_t    part         = item[0] % 100;
            if (part >= 0 && part <= 3) {
                star->worn[PART_SLOTS[part]] = item[1];
            }
        }
        // A timer is needed only for a star in state 2 with time left. Its owner is the current
        // company's, so that a later lookup by owner and id matches.
        if (entry.state == 2 && entry.seconds != 0 && AgencyTimers() != nullptr) {
            AgencyTimers()->SetTimer(agency::GROUP_PRODUCE,
                                     CCountdownOwnerKey{company->owner, entry.id}, entry.seconds);
        }
        if (!own && g_pVevivStarData != nullptr) {
            g_pVevivStarData->AddStar(company->owner, std::move(star));
        }
    }
    RefreshHelpStudy();
    RefreshHarvestButtons();
    // The count is set before kinds are handed to the same four customers; the two numbers must
    // agree.
    m_customerCount = 4;
    GiveNewKinds(4, false);
    BuildStreetStars();
    hall::Show("Win_VevivStarBtnLst1", false);
    RebuildFriendBar();
}

void CStateVevivStar::OnStreetResult(CMsg& msg) {
    agency::StreetReply reply;
    if (!agency::ReadStreet(msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            if (g_pVevivStarData != nullptr) {
                // The state is stored before the street is rebuilt, so that the rebuild sees it.
                // State 3 is on the street and 0 idle; another state is stored too, but gets a log
                // line in place of a text.
                g_pVevivStarData->SetStarState(g_pVevivStarData->GetOwnOwner(), reply.name,
                                               reply.state);
            }
            BuildStreetStars();
            if (reply.state == 0) {
                agency::BoxFormatted("明星%s, 已收工,目前处于空闲状态", reply.name);
            } else if (reply.state == 3) {
                agency::BoxFormatted("明星%s, 站街成功,请去街上查看", reply.name);
            } else {
                MRV_LOG_WARNING("the street result names state %d; no text for it", reply.state);
            }
            break;
        case 1:
            agency::Box("该明星不存在");
            break;
        case 2:
            agency::Box("明星在其他状态, 只有空闲状态可以参加签售");
            break;
        case 3:
            agency::Box("签售人数已满(最高4人)");
            break;
        default:
            break;
    }
}

void CStateVevivStar::OnProductionSpeedUp(CMsg& msg) {
    agency::ProductionSpeedUpReply reply;
    if (!agency::ReadProductionSpeedUp(msg, reply)) {
        return;
    }
    const CCountdownOwnerKey key{AgencyLocalName(), reply.starId};
    // Ends the production locally: it removes the timer and clears the star's time, leaving the
    // product for harvest. Result 0 without time left and result 3 share it. It captures by
    // reference, so it must not outlive this call.
    const auto               finished = [&] {
        AgencyRemove(agency::GROUP_PRODUCE, key);
        if (CVevivStarInfo* const star = AgencyStarById(reply.starId)) {
            star->jobSeconds = 0;
        }
    };
    switch (reply.result) {
        case 0:
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->mMoney = reply.money;
            }
            if (reply.seconds != 0) {
                AgencySyncAndSet(agency::GROUP_PRODUCE, key, reply.seconds);
            } else {
                finished();
                RefreshHarvestButtons();
            }
            break;
        case 1:
            agency::Box("未找到该明星");
            break;
        case 2:
            agency::Box("该明星没有在生产");
            break;
        case 3:
            // The production had already ended, so the star is settled as finished, but the
            // balance is left untouched.
            finished();
            agency::Box("该明星已经生产完成");
            RefreshHarvestButtons();
            break;
        case 4:
            agency::Box("M币不足！");
            break;
        case 5:
            agency::Box("加速时间不对");
            break;
        default:
            break;
    }
}

// Stores the value without redrawing anything; an unreadable reply keeps the old one.
void CStateVevivStar::OnSatisfaction(CMsg& msg) {
    int32_t value = 0;
    if (!agency::ReadSatisfaction(msg, value)) {
        return;
    }
    if (CStarCompanyInfo* const company = AgencyCompany()) {
        company->satisfaction = value;
    }
}

void CStateVevivStar::OnSatisfactionBought(CMsg& msg) {
    agency::SatisfactionBoughtReply reply;
    if (!agency::ReadSatisfactionBought(msg, reply)) {
        return;
    }
    switch (reply.result) {
        case 0:
            if (CStarCompanyInfo* const company = AgencyCompany()) {
                // Satisfaction and balance arrive as new totals and are assigned, not added. The
                // text shown below repeats the same two numbers.
                company->satisfaction = reply.satisfaction;
            }
            if (CPlayerInfo* const local = LocalPlayerRecord()) {
                local->mMoney = reply.money;
            }
            hall::BoxGbk(1, Gbk(agency::FormatNewString("购买成功, 当前满意度为:%d, 当前M币为:%d",
                                                        reply.satisfaction, reply.money)
                                    .c_str()));
            break;
        case 1:
            agency::Box("M币不足");
            break;
        case 2:
            agency::Box("数据库错误");
            break;
        case 3:
            agency::Box("类型错误");
            break;
        default:
            break;
    }
}
