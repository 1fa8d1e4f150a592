// The figures of the shop scene and the friend bar: the stars that stand on the street for a
// signing, the customers' figures with their mood bubbles and the floating satisfaction
// picture, a click on a customer, and the friends' figures of the current friend page.
//
// Street figures remember their star by id, never by record: the star list (63004) replaces the
// records. The friend bar dresses copies of the known players' records, which other screens
// share. Customers' labels hang under the state's own layer and go with its screen.

#include <algorithm>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlEffect.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlStatic.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/ApproveDlg.h"
#include "dialog/notice/NoticeDlg.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/HeadOverlays.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/SceneMgr.h"

namespace {

constexpr Vec3 STREET_PLACES[CStateVevivStar::STREET_FIGURES] = {
    {80, 0, 20}, {-80, 0, 20}, {140, 0, 20}, {-140, 0, 20}};

CStarCompanyInfo* FigureCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

// Body, face and figure of a gender, as the star and friend figures wear them.
void FigureBody(CPlayerInfo& record, bool male) {
    std::fill(std::begin(record.worn), std::end(record.worn), ITEM_CODE_EMPTY);
    record.worn[0] = male ? agency::MALE_BODY : agency::FEMALE_BODY;
    if (male) {
        record.worn[4] = agency::MALE_FACE;
    }
    record.figureValue = static_cast<uint8_t>(male ? agency::MALE_FIGURE : agency::FEMALE_FIGURE);
    if (g_pVevivStarData != nullptr) {
        constexpr size_t DRESS_SLOTS[] = {1, 2, 3, 5};
        for (int32_t part = 0; part < CVevivStarData::DEFAULT_PARTS; ++part) {
            record.worn[DRESS_SLOTS[part]] =
                g_pVevivStarData->GetDefaultDressItem(male ? 1 : 0, part);
        }
    }
}

// A figure's looping motion from a pack of its own; the model holds the motion while it lives.
void PlayFigureMotion(CRoomAvatar& figure, const char* pack, const char* name) {
    CAvatarModel* const model = figure.GetModel();
    if (model == nullptr || g_pResourceMgr == nullptr) {
        return;
    }
    CMotionResource* motion = nullptr;
    try {
        const CScopedPack scope(pack);
        motion = g_pResourceMgr->GetMotion(name);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the agency motion %s cannot be read: %s", name, e.what());
    }
    if (motion == nullptr) {
        MRV_LOG_WARNING("the agency motion %s is not in %s", name, pack);
        return;
    }
    model->PlayMotion(motion, 1, 1, 0, 0, -1, -1);
    model->HoldMotion(motion);
}

// The satisfaction picture keeps its place for four seconds, rises 32 in the first and fades
// out over all four. An effect's period is a way there and back; these go one way only.
void MakeSatisfactionEffects(CAgencyCustomer& customer) {
    Ctl2D::CCtlStatic* const window = customer.satisfactionWin;
    if (window == nullptr) {
        return;
    }
    constexpr uint32_t        ONE_WAY = 2;
    Ctl2D::EftTransformParams hold;
    hold.target = window;
    hold.period = 4000 * ONE_WAY;
    Ctl2D::EftTransformParams rise;
    rise.target  = window;
    rise.targetY = -32;
    rise.period  = 1000 * ONE_WAY;
    Ctl2D::EftAlphaBlendParams fade;
    fade.target                = window;
    fade.startAlpha            = 1.0f;
    fade.endAlpha              = 0.0f;
    fade.period                = 4000 * ONE_WAY;
    customer.satisfactionMoves = {Ctl2D::Attach<Ctl2D::CEftTransform>(hold),
                                  Ctl2D::Attach<Ctl2D::CEftTransform>(rise)};
    customer.satisfactionFade  = Ctl2D::Attach<Ctl2D::CEftAlphaBlend>(fade);
}

const char* BubbleOfKind(int32_t kind) {
    switch (kind) {
        case 1:
        case 2:
            return "CustomerLv1.an";
        case 3:
            return "CustomerLv2.an";
        case 4:
            return "CustomerLv3.an";
        default:
            return nullptr;
    }
}

}  // namespace

CAvatarModel* CStateVevivStar::MakeModel(const CPlayerInfo& record, bool star) {
    if (m_modelMaker) {
        return m_modelMaker(record);
    }
    const CScopedPack pack(star ? "Datas\\VevivStarAvatar.bin" : "Datas\\Avatar.bin");
    return star ? CreateStarAvatar(record) : CreatePlayerAvatar(record, false, true, false);
}

CRoomAvatar* CStateVevivStar::GetStreetFigure(int32_t i) const {
    return i >= 0 && i < STREET_FIGURES ? m_streetFigures[static_cast<size_t>(i)].get() : nullptr;
}

int32_t CStateVevivStar::GetStreetFigureCount() const {
    return static_cast<int32_t>(std::count_if(m_streetFigures.begin(), m_streetFigures.end(),
                                              [](const auto& f) { return f != nullptr; }));
}

const CPlayerInfo* CStateVevivStar::GetFriendRecord(int32_t slot) const {
    return slot >= 0 && slot < FRIEND_SLOTS ? m_friendRecords[static_cast<size_t>(slot)].get()
                                            : nullptr;
}

// --- street stars --------------------------------------------------------------------------

void CStateVevivStar::ReleaseStreetStars() {
    for (size_t i = 0; i < m_streetFigures.size(); ++i) {
        if (m_streetFigures[i] != nullptr) {
            m_streetFigures[i]->LinkModels(nullptr);
            m_streetFigures[i].reset();
        }
        m_streetRecords[i].reset();
        m_streetIds[i] = 0;
    }
}

void CStateVevivStar::BuildStreetStars() {
    ReleaseStreetStars();
    const CStarCompanyInfo* const company = FigureCompany();
    if (company == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    const int32_t scene = agency::SceneOfLevel(company->level);
    if (scene == 0) {
        return;  // a level past the rows has no street
    }
    const std::string& owner = company->owner;
    const int32_t      count = g_pVevivStarData->GetStarCount(owner);
    size_t             slot  = 0;
    for (int32_t i = 0; i < count && slot < m_streetFigures.size(); ++i) {
        const CVevivStarInfo* const star = g_pVevivStarData->GetStarAt(owner, i);
        if (star == nullptr || star->state != 3) {
            continue;
        }
        const bool male   = star->gender == 1;
        auto       record = std::make_unique<CPlayerInfo>();
        record->gender    = male ? 1 : 0;
        FigureBody(*record, male);
        for (const CVevivStarItem& item : star->items) {
            constexpr int32_t PART_SLOTS[] = {1, 2, 3, 5};
            const int32_t     part         = item.kind % 100;
            if (item.worn == 1 && part >= 0 && part <= 3) {
                record->worn[PART_SLOTS[part]] = item.code;
            }
        }
        CAvatarModel* const model = MakeModel(*record, true);
        if (model == nullptr) {
            continue;
        }
        auto figure = std::make_unique<CRoomAvatar>(record.get(), model, nullptr,
                                                    static_cast<uint8_t>(scene));
        figure->SetModelScale(1.1f, 1.1f, 1.1f);
        if (g_pSceneMgr != nullptr) {
            figure->LinkModels(g_pSceneMgr->GetRoot());
        }
        PlayFigureMotion(*figure, agency::STAR_MOTION_PACK, agency::STAR_WAIT_MOTION);
        const Vec3& at = STREET_PLACES[slot];
        figure->SetPosition(at.x, at.y, at.z);
        m_streetIds[slot]     = star->id;
        m_streetRecords[slot] = std::move(record);
        m_streetFigures[slot] = std::move(figure);
        ++slot;
    }
}

// --- customers -----------------------------------------------------------------------------

void CStateVevivStar::ReleaseCustomers() {
    for (CAgencyCustomer& customer : m_customers) {
        if (customer.figure != nullptr) {
            customer.figure->LinkModels(nullptr);
            customer.figure.reset();
        }
        if (customer.labels != nullptr) {
            customer.labels->Show(false);
        }
    }
}

void CStateVevivStar::MakeCustomerFigure(int32_t kindKey, int32_t slot, int32_t kind) {
    if (slot < 0 || slot >= CUSTOMER_SLOTS) {
        return;
    }
    CAgencyCustomer&              customer = m_customers[static_cast<size_t>(slot)];
    const CStarCompanyInfo* const company  = FigureCompany();
    CPlayerInfo* const            local    = LocalPlayerRecord();
    const int32_t scene = company != nullptr ? agency::SceneOfLevel(company->level) : 0;
    customer.kindKey    = kindKey;
    customer.kind                          = kind;
    customer.given      = 0;
    if (customer.figure != nullptr) {
        customer.figure->LinkModels(nullptr);
        customer.figure.reset();
    }
    if (local == nullptr || scene == 0) {
        return;
    }
    CAvatarModel* const model = MakeModel(*local, false);
    if (model == nullptr) {
        return;
    }
    customer.figure =
        std::make_unique<CRoomAvatar>(local, model, nullptr, static_cast<uint8_t>(scene));
    if (!m_modelMaker) {
        customer.figure->CreateCustomerModel(kindKey);
    }
    PlayFigureMotion(*customer.figure, agency::CUSTOMER_MOTION_PACK, agency::CUSTOMER_WALK_MOTION);
    customer.figure->avatarClickListeners.Add(
        NewDelegateFn<CRoomAvatar*>([this](CRoomAvatar* clicked) {
            OnCustomerClicked(clicked != nullptr ? clicked->GetModel() : nullptr);
        }));
    if (g_pSceneMgr != nullptr) {
        customer.figure->LinkModels(g_pSceneMgr->GetRoot());
    }
    customer.figure->SetPosition(customer.position.x, customer.position.y, customer.position.z);
    if (!IsOwnAgency()) {
        return;
    }
    Ctl2D::CCtlStatic* const layer =
        UI() != nullptr ? UI()->GetLayerRoot(UI_LAYER_SCREEN) : nullptr;
    if (customer.labels == nullptr && layer != nullptr) {
        customer.labels = MakeHeadChild<Ctl2D::CCtlStatic>(layer, DevRect{0, 0, 128, 25});
        if (customer.labels != nullptr) {
            customer.bubble =
                MakeHeadChild<Ctl2D::CCtlLabel>(customer.labels, DevRect{0, 0, 40, 24});
            customer.satisfactionWin =
                MakeHeadChild<Ctl2D::CCtlStatic>(customer.labels, DevRect{0, 0, 800, 600});
            if (customer.satisfactionWin != nullptr) {
                customer.satisfactionPic = MakeHeadChild<Ctl2D::CCtlLabel>(customer.satisfactionWin,
                                                                           DevRect{0, 0, 64, 32});
                agency::ShowPicture(customer.satisfactionPic, "gif_jiamanyizhi_2.an");
                MakeSatisfactionEffects(customer);
                customer.satisfactionWin->Show(false);
            }
        }
    }
    if (customer.labels != nullptr) {
        customer.labels->Show(true);
    }
    if (customer.bubble != nullptr) {
        customer.bubble->Show(true);
        if (const char* const picture = BubbleOfKind(kind)) {
            agency::ShowPicture(customer.bubble, picture);
        }
    }
}

void CStateVevivStar::PlaceCustomerLabels() {
    if (!IsOwnAgency()) {
        return;
    }
    const int32_t active = std::min(m_customerCount, CUSTOMER_SLOTS);
    for (int32_t slot = 0; slot < active; ++slot) {
        CAgencyCustomer& customer = m_customers[static_cast<size_t>(slot)];
        if (customer.figure == nullptr || customer.figure->GetModel() == nullptr) {
            continue;
        }
        float head[2] = {0, 0};
        customer.figure->GetHeadScreenPos(head);
        if (customer.bubble != nullptr) {
            customer.bubble->m_x = head[0] - 60;
            customer.bubble->m_y = head[1] - 20;
        }
        if (customer.satisfactionPic != nullptr) {
            customer.satisfactionPic->m_x = head[0] - 45;
            customer.satisfactionPic->m_y = head[1] - 20;
        }
    }
}

void CStateVevivStar::OnCustomerClicked(const CAvatarModel* model) {
    CStarCompanyInfo* const company = FigureCompany();
    if (model == nullptr || company == nullptr || !IsOwnAgency() || m_customerKinds.empty() ||
        m_dialog != nullptr) {
        return;
    }
    const int32_t scanned = std::min(static_cast<int32_t>(m_customerKinds.size()), CUSTOMER_SLOTS);
    for (int32_t slot = 0; slot < scanned; ++slot) {
        CAgencyCustomer& customer = m_customers[static_cast<size_t>(slot)];
        if (customer.figure == nullptr || customer.figure->GetModel() != model ||
            customer.happy == 0 || customer.given != 0 || customer.kind >= 4 ||
            (customer.bubble != nullptr && !customer.bubble->IsShown())) {
            continue;
        }
        if (customer.arrived != 0 && customer.pastDoor == 0) {
            if (company->satisfaction == 0) {
                hall::Box(6, "满意值为零，是否需要购买满意值？");
                if (CNoticeDlg* const box =
                        UI() != nullptr ? UI()->GetMessageBox() : nullptr) {
                    box->m_onAnswer.Add(NewDelegateFn<int32_t>(
                        [alive = std::weak_ptr<CStateVevivStar* const>(m_alive)](int32_t answer) {
                            if (const auto state = alive.lock()) {
                                (*state)->OnBuySatisfactionAnswer(answer);
                            }
                        }));
                }
                return;
            }
            CMsg          msg(MSG_AGENCY_CUSTOMER_SERVED);
            const int32_t served[2] = {customer.kindKey, 1};
            msg.WriteData(served, sizeof served);
            agency::Send(msg, 1);
            hall::Show(customer.bubble, false);
            GiveSatisfaction(customer);
            hall::PlaySE(agency::SOUND_SERVED);
            return;
        }
        if (customer.pastDoor != 0) {
            CMsg          msg(MSG_AGENCY_CUSTOMER_SERVED);
            const int32_t served[2] = {customer.kindKey, 2};
            msg.WriteData(served, sizeof served);
            agency::Send(msg, 1);
            hall::Show(customer.bubble, false);
            const int32_t bonus = g_pVevivStarCompany->GetTechEffectValue(6, 1);
            company->starCoins += bonus;
            ShowSaleIncome(bonus);
            GiveSatisfaction(customer);
            return;
        }
    }
}

void CStateVevivStar::GiveSatisfaction(CAgencyCustomer& customer) {
    CStarCompanyInfo* const company = FigureCompany();
    if (company == nullptr || company->satisfaction <= 0 || customer.given != 0) {
        return;
    }
    customer.given = 1;
    if (customer.satisfactionWin != nullptr) {
        customer.satisfactionWin->Show(true);
    }
    for (Ctl2D::CEftTransform* const move : customer.satisfactionMoves) {
        if (move != nullptr) {
            move->Restart();
        }
    }
    if (customer.satisfactionFade != nullptr) {
        customer.satisfactionFade->Restart();
    }
    --company->satisfaction;
    PlayPopup(0);
}

void CStateVevivStar::OnBuySatisfactionAnswer(int32_t answer) {
    if (answer == NOTICE_YES) {
        OpenDialog(std::make_unique<CApproveDlg>());
    }
}

// --- the friend bar ------------------------------------------------------------------------

void CStateVevivStar::UpdateFriendPageLabel() {
    const int32_t page = g_pVevivStarData != nullptr ? g_pVevivStarData->GetFriendPage() : 0;
    if (auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("Page_Label"))) {
        label->SetText(agency::FormatNewString("%d / %d", page + 1, m_pageCount));
    }
    hall::Enable("Pre_btn", page > 0);
    hall::Enable("Next_btn", page < m_pageCount - 1);
}

void CStateVevivStar::RebuildFriendBar() {
    for (int32_t slot = 0; slot < FRIEND_SLOTS; ++slot) {
        hall::Show(hall::Find(hall::Named("FriendAvt_%d", slot)), false);
        hall::Enable(hall::Find(hall::Named("FriendCheck_%d", slot)), false);
        if (auto* const name =
                dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("FriendName_%d", slot)))) {
            name->SetText("");
        }
        m_friendRecords[static_cast<size_t>(slot)].reset();
    }
    if (g_pVevivStarData == nullptr || g_pVevivStarCompany == nullptr) {
        return;
    }
    const std::array<int32_t, 2> range = g_pVevivStarData->GetFriendRange();
    const int32_t                count = g_pVevivStarData->GetFriendCount();
    m_friendPage                       = g_pVevivStarData->GetFriendPage();
    m_pageCount                        = (count + FRIEND_SLOTS - 1) / FRIEND_SLOTS;
    UpdateFriendPageLabel();
    m_friendsShown = g_pVevivStarData->GetFriendList();
    for (int32_t slot = 0, i = range[0]; slot < FRIEND_SLOTS; ++slot, ++i) {
        if (i >= range[1] || i < 0 || i >= static_cast<int32_t>(m_friendsShown.size())) {
            continue;
        }
        const std::string&       name = m_friendsShown[static_cast<size_t>(i)];
        const CPlayerInfo* const known =
            g_pPlayerInfoMgr != nullptr ? g_pPlayerInfoMgr->FindPlayer(name) : nullptr;
        CStarCompanyInfo company;
        if (known == nullptr || !g_pVevivStarCompany->FindVisitedCompany(name, company)) {
            continue;  // a friend the player data has forgotten since has no figure
        }
        // The shared record stays as other screens know it; the bar dresses its own copy.
        auto copy = std::make_unique<CPlayerInfo>(*known);
        FigureBody(*copy, copy->gender != 0);
        std::copy(company.worn.begin(), company.worn.end(), std::begin(copy->worn));
        copy->worn[8] = ITEM_CODE_EMPTY;
        FillFriendSlot(*copy, slot, i, company.level != 0);
        m_friendRecords[static_cast<size_t>(slot)] = std::move(copy);
    }
    hall::Show("Win_VevivStarBtnLst1", false);
    hall::Show("Friend_btn", false);
    hall::Show("Win_VevivStarBtnLst2", true);
    hall::Show("Back_btn", true);
}

void CStateVevivStar::FillFriendSlot(const CPlayerInfo& record, int32_t slot, int32_t index,
                                     bool checkEnabled) {
    if (slot < 0 || slot >= FRIEND_SLOTS) {
        return;
    }
    (void)index;  // the check box carries the nickname the visit looks up
    const std::string nickname(TextOf(record.nickname));
    if (auto* const show =
            dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find(hall::Named("FriendAvt_%d", slot)))) {
        show->Show(true);
        show->SetModel(MakeModel(record, false), record.gender != 0 ? 1 : 0);
        show->SetModelOffset(0.0f, -200.0f, 0.0f);
        show->rootScale = 9.0f;
    }
    if (auto* const check = dynamic_cast<Ctl2D::CCtl3StateButton*>(
            hall::Find(hall::Named("FriendCheck_%d", slot)))) {
        check->SetValue(nickname);
        check->Enable(checkEnabled);
        const CStarCompanyInfo* const company = FigureCompany();
        check->SetChecked(company != nullptr && company->owner == nickname);
    }
    if (auto* const name =
            dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find(hall::Named("FriendName_%d", slot)))) {
        name->SetText(nickname);
    }
}
