// The shop's customers: how many walk, the kind each draws, the walk from the street to the
// counter and out again, and what they buy from the star rows. The rules are free functions so
// that they run without a scene; the state applies them to its slots every frame, and only a
// customer's return to the street makes a new figure.

#include <algorithm>
#include <array>
#include <cmath>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/ManufactureDlg.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "net/InstanceMgr.h"
#include "platform/CrtRand.h"
#include "platform/MrvMath.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/vevivstar/AgencyCustomers.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/vevivstar/StateVevivStar_local.h"

namespace agency {

namespace {

constexpr std::array<CustomerPath, CUSTOMER_PATHS> CUSTOMER_PATH_TABLE = {{
    {{150, 0, -375}, {0, 0, 100}, {-150, 0, -375}},
    {{-200, 0, -325}, {0, 0, 100}, {200, 0, -325}},
    {{-250, 0, -400}, {0, 0, 100}, {250, 0, -400}},
    {{-300, 0, -375}, {0, 0, 100}, {300, 0, -375}},
    {{-150, 0, -325}, {0, 0, 100}, {150, 0, -325}},
    {{200, 0, -350}, {0, 0, 100}, {-200, 0, -350}},
    {{250, 0, -325}, {0, 0, 100}, {-250, 0, -325}},
    {{300, 0, -375}, {0, 0, 100}, {-300, 0, -375}},
}};

constexpr std::array<ShopPoint, 2> SHOP_DOORS = {{{80, 0, -30}, {-80, 0, -30}}};

float ValueOfProduct(const CVevivStarInfo& star, int32_t product) {
    return product == 1 ? star.singing : product == 2 ? star.acting : star.dance;
}

// Sells one of `product` when the star has it and the customer has none yet this visit.
bool Sell(CVevivStarInfo& star, int32_t row, int32_t product, std::array<uint8_t, 4>& bought,
          ShelfPurchase& out) {
    int32_t& stock = star.stock[static_cast<size_t>(product - 1)];
    if (stock <= 0 || bought[static_cast<size_t>(product)] != 0 || out.count >= 3) {
        return false;
    }
    --stock;
    bought[static_cast<size_t>(product)]        = 1;
    const int32_t income                        = manufacture::SaleIncome(ValueOfProduct(star, product));
    out.sales[static_cast<size_t>(out.count++)] = {row, product, income};
    out.total += income;
    return true;
}

}  // namespace

const CustomerPath& PathOf(int32_t slot) {
    const int32_t i = ((slot % CUSTOMER_PATHS) + CUSTOMER_PATHS) % CUSTOMER_PATHS;
    return CUSTOMER_PATH_TABLE[static_cast<size_t>(i)];
}

const std::array<ShopPoint, 2>& ShopDoors() {
    return SHOP_DOORS;
}

const ShopPoint& DoorOnSideOf(const ShopPoint& street) {
    return street.x >= 0 ? SHOP_DOORS[0] : SHOP_DOORS[1];
}

void ApplyCustomerCountRule(int32_t popularity, int32_t& count, float& scale) {
    if (popularity < 160) {
        count = popularity / 20 + 1;
        scale = 1.0f;
    } else if (popularity < 320) {
        count = popularity / 40 + 1;
        scale = 2.0f;
    }
    // A negative popularity would make no customer at all; the shop always has one.
    count = std::clamp(count, 1, CUSTOMER_PATHS);
}

ShelfPurchase BuyFromShelves(int32_t kind, const std::array<CVevivStarInfo*, SHELF_ROWS>& rows,
                             std::array<uint8_t, 4>& bought) {
    ShelfPurchase out;
    if (kind < 1 || kind > 4) {
        return out;
    }
    for (int32_t row = 0; row < SHELF_ROWS; ++row) {
        CVevivStarInfo* const star = rows[static_cast<size_t>(row)];
        if (star == nullptr) {
            continue;
        }
        if (kind <= 2) {
            // Records only, from the first row that has them.
            if (star->stock[0] > 0 && bought[1] == 0) {
                Sell(*star, row, 1, bought, out);
                break;
            }
            continue;
        }
        // One product a row: a record first, else a film, else (kind 4) a magazine.
        if (Sell(*star, row, 1, bought, out) || Sell(*star, row, 2, bought, out)) {
            continue;
        }
        if (kind == 4) {
            Sell(*star, row, 3, bought, out);
        }
    }
    return out;
}

void StepCustomerMove(ShopPoint& position, float& facing, const ShopPoint& from,
                      const ShopPoint& to, uint32_t startMs, uint32_t nowMs, float scale) {
    const int32_t elapsed = static_cast<int32_t>(nowMs - startMs);
    if (elapsed < 0) {
        return;
    }
    // A long frame never carries a customer past the end: it would turn back and forth there.
    const float step = scale * static_cast<float>(elapsed) * WALK_SPEED;
    if (position.x <= to.x - scale) {
        facing     = FACING_RIGHT;
        position.x = std::min(from.x + step, to.x);
    }
    if (position.x >= to.x + scale) {
        facing     = FACING_LEFT;
        position.x = std::max(from.x - step, to.x);
    }
    if (position.z >= to.z + scale) {
        facing     = FACING_IN;
        position.z = std::max(from.z - step, to.z);
    }
    if (position.z <= to.z - scale) {
        facing     = FACING_OUT;
        position.z = std::min(from.z + step, to.z);
    }
}

bool NearPoint(const ShopPoint& position, const ShopPoint& point, float tolerance) {
    return std::fabs(position.x - point.x) < tolerance &&
           std::fabs(position.z - point.z) < tolerance;
}

}  // namespace agency

namespace {

constexpr int32_t    SOUND_SALE        = 345;
constexpr float      MOOD_HIDE_Z       = 60.0f;
constexpr const char PICTURE_HAPPY[]   = "lab_happy.an";
constexpr const char PICTURE_UNHAPPY[] = "lab_unhappy.an";
constexpr const char PICTURE_SIGN[]    = "lab_sign.an";

uint32_t CustomerNowMs() {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : 0u;
}

CStarCompanyInfo* CustomerCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

void PlaceCustomerModel(CAgencyCustomer& customer) {
    if (customer.figure == nullptr) {
        return;
    }
    const agency::ShopPoint& p = customer.position;
    customer.figure->SetPosition(p.x, p.y, p.z);
    const Quat turn = QuatRotationAxis(Vec3{0.0f, 1.0f, 0.0f}, customer.facing);
    for (CAvatarModel* const model :
         {customer.figure->GetModel(), customer.figure->GetCustomerModel()}) {
        if (model != nullptr) {
            model->SetRotation(turn);
        }
    }
    if (CAvatarModel* const shown = customer.figure->GetCustomerModel()) {
        shown->SetPosition(Vec3{p.x, p.y, p.z});
    }
}

bool AnyStarOnTheStreet(const std::string& owner) {
    if (g_pVevivStarData == nullptr) {
        return false;
    }
    return g_pVevivStarData->GetStarCountInState(owner, 3) > 0;
}

}  // namespace

void CStateVevivStar::CustomerCountRule() {
    const CStarCompanyInfo* const company = CustomerCompany();
    if (company != nullptr) {
        agency::ApplyCustomerCountRule(company->popularity, m_customerCount, m_customerSpeed);
    }
}

void CStateVevivStar::DrawCustomerKind(int32_t slot) {
    const int32_t key = agency::DrawKindKey(m_customerKinds, CrtRand());
    if (key < 0) {
        return;  // no kinds yet: nobody comes
    }
    MakeCustomerFigure(key, slot, m_customerKinds.at(key).kind);
}

void CStateVevivStar::GiveNewKinds(int32_t slots, bool withKind) {
    for (int32_t slot = 0; slot < std::min(slots, CUSTOMER_SLOTS); ++slot) {
        if (withKind) {
            DrawCustomerKind(slot);
        } else if (const int32_t key = agency::DrawKindKey(m_customerKinds, CrtRand()); key >= 0) {
            MakeCustomerFigure(key, slot, 0);
        }
    }
}

bool CStateVevivStar::CustomerBuys(int32_t slot) {
    CStarCompanyInfo* const company = CustomerCompany();
    if (slot < 0 || slot >= CUSTOMER_SLOTS || company == nullptr || g_pVevivStarData == nullptr ||
        !IsOwnAgency()) {
        return false;
    }
    CAgencyCustomer& customer = m_customers[static_cast<size_t>(slot)];
    const auto       entry    = m_customerKinds.find(customer.kindKey);
    if (entry == m_customerKinds.end()) {
        return false;
    }
    const std::string&                              owner = g_pVevivStarData->GetOwnOwner();
    std::array<CVevivStarInfo*, agency::SHELF_ROWS> rows{};
    for (int32_t row = 0; row < agency::SHELF_ROWS; ++row) {
        const auto* const label = dynamic_cast<Ctl2D::CCtlLabel*>(
            UI() != nullptr ? UI()->FindControlIndexed("StarName_", row) : nullptr);
        if (label != nullptr && !label->GetText().empty()) {
            rows[static_cast<size_t>(row)] = g_pVevivStarData->FindStar(owner, label->GetText());
        }
    }
    const agency::ShelfPurchase bought =
        agency::BuyFromShelves(entry->second.kind, rows, customer.bought);
    for (int32_t i = 0; i < bought.count; ++i) {
        const agency::ShelfSale& sale  = bought.sales[static_cast<size_t>(i)];
        const CVevivStarInfo&    star  = *rows[static_cast<size_t>(sale.row)];
        const int32_t            stock = star.stock[static_cast<size_t>(sale.product - 1)];
        if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(
                UI() != nullptr ? UI()->FindControlIndexed("Progress_", sale.row)
                                       : nullptr)) {
            bar->SetPos(stock);
            bar->SetText(agency::FormatNewString("%d/%d", stock, bar->GetMax()));
        }
        company->starCoins += sale.income;
    }
    if (bought.count == 0) {
        return false;
    }
    ShowSaleIncome(bought.total);
    hall::PlaySE(SOUND_SALE);
    return true;
}

void CStateVevivStar::WalkCustomer(int32_t slot, bool own) {
    CAgencyCustomer&            customer = m_customers[static_cast<size_t>(slot)];
    const agency::CustomerPath& path     = agency::PathOf(slot);
    const float                 s        = m_customerSpeed;
    const uint32_t              now      = CustomerNowMs();
    // Deep in the shop the bubble would float over the counter.
    if (own && customer.bubble != nullptr) {
        if (customer.position.z > MOOD_HIDE_Z && customer.moodHidden == 0) {
            customer.bubble->Show(false);
            customer.moodHidden = 1;
        } else if (customer.moodHidden != 0 && customer.position.z <= MOOD_HIDE_Z - 2 * s) {
            customer.bubble->Show(true);
            customer.moodHidden = 0;
        }
    }
    // Each walk turns at the door on its street side: in from the start, out towards the exit.
    if (customer.walkIn == 0) {
        customer.segmentStartMs = now;
        customer.walkIn         = 1;
        customer.toDoor         = 1;
        customer.segmentStart   = path.start;
        customer.segmentEnd     = agency::DoorOnSideOf(path.start);
    } else if (customer.walkOutPending != 0) {
        customer.segmentStartMs = now;
        customer.walkOutPending = 0;
        customer.toDoor         = 1;
        customer.segmentStart   = path.counter;
        customer.segmentEnd     = agency::DoorOnSideOf(path.exit);
    } else if (customer.toDoor != 0 &&
               agency::NearPoint(customer.position, customer.segmentEnd, s)) {
        customer.segmentStartMs = now;
        customer.toDoor         = 0;
        customer.segmentStart   = customer.segmentEnd;
        customer.segmentEnd     = customer.arrived != 0 ? path.exit : path.counter;
    }
    if (agency::NearPoint(customer.position, path.counter, s) && customer.arrived == 0) {
        customer.walkOutPending = 1;
        customer.arrived        = 1;
        if (own) {
            const bool happy = CustomerBuys(slot);
            customer.happy   = happy ? 1 : 0;
            agency::ShowPicture(customer.bubble, happy ? PICTURE_HAPPY : PICTURE_UNHAPPY);
        }
    }
    for (const agency::ShopPoint& door : agency::ShopDoors()) {
        if (agency::NearPoint(customer.position, door, s) && customer.arrived != 0 &&
            customer.pastDoor == 0) {
            customer.pastDoor                     = 1;
            const CStarCompanyInfo* const company = CustomerCompany();
            if (own && customer.happy != 0 && company != nullptr &&
                AnyStarOnTheStreet(company->owner)) {
                agency::ShowPicture(customer.bubble, PICTURE_SIGN);
            }
        }
    }
    if (agency::NearPoint(customer.position, path.exit, s)) {
        customer.happy = customer.pastDoor = customer.arrived = 0;
        if (customer.figure != nullptr) {
            customer.figure->LinkModels(nullptr);
            customer.figure.reset();
        }
        customer.walkIn = customer.walkOutPending = customer.toDoor = customer.moodHidden = 0;
        // Back at the start it stands until its walk in begins next frame.
        customer.position     = path.start;
        customer.segmentStart = path.start;
        customer.segmentEnd   = path.start;
        DrawCustomerKind(slot);
        if (own && customer.bubble != nullptr) {
            customer.bubble->Show(true);
        }
        customer.bought.fill(0);
    }
    PlaceCustomerModel(customer);
}

void CStateVevivStar::MoveCustomers() {
    const uint32_t now    = CustomerNowMs();
    const int32_t  active = std::min(m_customerCount, CUSTOMER_SLOTS);
    for (int32_t slot = 0; slot < active; ++slot) {
        CAgencyCustomer& customer = m_customers[static_cast<size_t>(slot)];
        agency::StepCustomerMove(customer.position, customer.facing, customer.segmentStart,
                                 customer.segmentEnd, customer.segmentStartMs, now,
                                 m_customerSpeed);
        PlaceCustomerModel(customer);
    }
}
