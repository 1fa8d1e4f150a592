// The customer places. A place is page x 10 + slot; its customer is the state's kind of that
// key, looked up each time, so a kind the state no longer holds shows as an empty place. The
// figure shows own the models they are handed: each gets a new one from the preview figure.

#include "dialog/agency/CustomerDlg.h"

#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/RoomAvatar.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/agency/AgencyDialogs.h"
#include "dialog/agency/CustomerKinds.h"
#include "dialog/task/TaskDialogs_local.h"
#include "gamedata/TableScan_local.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/Resource.h"

namespace {

// Shows the customers in pages of places, each with a figure and a progress bar, and a larger view
// of the chosen one. Create loads the layout and the target table, then asks the server for the
// customers; OnMsg turns the reply into the occupied places and opens the first page. ChoosePage
// rebuilds the page's figures and ends in ChooseSlot, which refreshes the bars and the detail
// area. Both work out places from m_page and ask PlaceCustomer whether one is occupied. Code that
// reads from another pack selects the UI pack again afterwards.
constexpr const char* CUSTOMER_EMPTY_PICTURE = "bg_wuren.an";
constexpr const char* CUSTOMER_WAIT_MOTION   = "04000001_wait.mot";
// The customers are children, far smaller than the grown figures the views are framed for:
// drawn larger, with the camera on their middle, they fill a place and the preview.
constexpr float CUSTOMER_SLOT_SCALE     = 3.5f;
constexpr float CUSTOMER_SLOT_MIDDLE    = -74.0f;
constexpr float CUSTOMER_PREVIEW_SCALE  = 4.5f;
constexpr float CUSTOMER_PREVIEW_MIDDLE = -46.0f;

std::string CustomerNumbered(const char* prefix, int32_t n) {
    return prefix + std::to_string(n);
}

std::string CustomerFormat(int32_t a, int32_t b) {
    return std::to_string(a) + "/" + std::to_string(b);
}

Ctl2D::CCtlAvtShow* CustomerShow(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlAvtShow*>(dailyui::Find(name));
}

// The wait motion, looping; each model keeps its own reference.
void CustomerWait(CAvatarModel* model) {
    if (model == nullptr || g_pResourceMgr == nullptr) {
        return;
    }
    CMotionResource* motion = nullptr;
    try {
        SetCurrentPack("Datas\\CustomerMotion.bin");
        motion = g_pResourceMgr->GetMotion(CUSTOMER_WAIT_MOTION);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the customers' wait motion cannot be read: %s", e.what());
    }
    // Placed after the catch so that a motion that cannot be read also leaves the UI pack current;
    // the model then simply stands without the motion.
    SetCurrentPack("Datas\\UI.bin");
    if (motion != nullptr) {
        model->PlayMotion(motion, 1, 0, 0, 0, -1, -1);
        model->HoldMotion(motion);
    }
}

// Fills a bar and writes the value before the target: value 30 with target 50 reads 30/50. A name
// that finds no progress bar is passed over. The callers come here only with a target above 0, so
// the range is not empty.
void CustomerBar(const std::string& name, int32_t target, int32_t value) {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(dailyui::Find(name))) {
        bar->SetRange(0, target);
        bar->SetPos(value);
        bar->SetText(CustomerFormat(value, target));
    }
}

}  // namespace

CCustomerDlg::CCustomerDlg(const Kinds& kinds) : m_kinds(kinds) {}

CCustomerDlg::~CCustomerDlg() {
    CloseOwnAgencyBox(m_notice);
    if (m_preview != nullptr) {
        m_preview->LinkModels(nullptr);
    }
    // The preview figure was built on a raw pointer to m_previewRecord. Destroying it here, in the
    // destructor's body, guarantees the record still exists, whatever order the members are
    // declared in.
    m_preview.reset();
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// Turns each table line into a row of three targets. A row's position in the result is the place
// number TargetOf looks up, so the order of the lines carries meaning.
std::vector<CCustomerDlg::InfoRow> CCustomerDlg::ParseCustomerInfo(std::string_view text) {
    std::vector<InfoRow> rows;
    ForEachTableLine(text, [&rows](std::string_view line) {
        CTableLineScanner scan(line);
        InfoRow           row{};
        if (!scan.ReadInt(row[0]) || !scan.ReadInt(row[1]) || !scan.ReadInt(row[2])) {
            MRV_LOG_WARNING("CustomerInfo.txt: a line without three numbers skipped");
            return;
        }
        rows.push_back(row);
    });
    return rows;
}

// Gives the value a customer's bar counts towards, or 0 when the place has no row or the kind is
// outside 1 to 4; callers take 0 as "draw no progress". Kinds 3 and 4 share the third column:
// place 12 with kind 4 reads column 2 of row 12, counting both from 0.
int32_t CCustomerDlg::TargetOf(const std::vector<InfoRow>& table, int32_t place, int32_t kind) {
    if (place < 0 || static_cast<size_t>(place) >= table.size() || kind < 1 || kind > 4) {
        return 0;
    }
    const InfoRow& row = table[static_cast<size_t>(place)];
    return kind == 1 ? row[0] : kind == 2 ? row[1] : row[2];
}

void CCustomerDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this);
    dailyui::Bind("Pre_Btn", [this] { StepPage(-1); });
    dailyui::Bind("Next_Btn", [this] { StepPage(1); });
    for (int32_t i = 0; i < SLOTS; ++i) {
        dailyui::Bind(CustomerNumbered("Customer_Btn_", i), [this, i] { ChooseSlot(i); });
    }
    for (int32_t p = 0; p < PAGES; ++p) {
        dailyui::Bind(CustomerNumbered("Page_", p), [this, p] { ChoosePage(p); });
    }
    dailyui::SetLabelText("Lab_CustomerName", std::string());
    dailyui::Check("Customer_Btn_0", true);
    dailyui::Check("Page_0", true);
    for (const char* name : {"CD_Lab", "Film_Lab", "Magazine_Lab"}) {
        dailyui::Show(name, false);
    }
    const auto text = ReadPackTable("Datas.bin", "CustomerInfo.txt");
    SetCurrentPack("Datas\\UI.bin");
    // Without the table the dialog still opens: the rows stay empty, TargetOf answers 0 for each
    // place and the bars remain blank.
    m_info = text ? ParseCustomerInfo(*text) : std::vector<InfoRow>();
    if (g_pInstanceMgr != nullptr && g_pInstanceMgr->GetNetHandler() != nullptr) {
        g_pInstanceMgr->GetNetHandler()->Send(CMsg(MSG_AGENCY_CUSTOMER_KINDS_REQUEST), 1);
    }
}

void CCustomerDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || msg->GetID() != MSG_AGENCY_CUSTOMER_KINDS) {
        return;
    }
    // The reply is read into a local first, so a body that fails to parse or a refusing result
    // leaves m_places untouched.
    agency::CustomerKindsReply reply;
    if (!agency::ReadCustomerKinds(*msg, reply)) {
        return;  // logged; the places stay as they were
    }
    if (reply.result != 0) {
        m_notice = ShowAgencyNotice(Gbk("未知错误"));
        return;
    }
    m_count = static_cast<int32_t>(reply.entries.size());
    // Cleared before the refill, so a place whose key is absent from the new reply becomes empty.
    m_places.clear();
    for (const agency::CustomerKindEntry& entry : reply.entries) {
        m_places[entry.key] = entry.key;
    }
    // Each accepted reply returns the view to the first page and slot, whatever the player had
    // chosen before.
    ChoosePage(0);
}

// Answers null unless the reply listed the place and m_kinds holds its key. The pointer reaches
// into m_kinds' own element, so use it at once and do not keep it across a change of that map.
const CAgencyCustomerKind* CCustomerDlg::PlaceCustomer(int32_t place) const {
    const auto key = m_places.find(place);
    if (key == m_places.end() || key->second != place) {
        return nullptr;
    }
    const auto kind = m_kinds.find(key->second);
    return kind != m_kinds.end() ? &kind->second : nullptr;
}

// Makes a new model for the place and hands it to the caller, or null. The preview figure behind
// it is made on the first call and reused after that; if making it fails, m_preview stays null and
// the next call tries again.
CAvatarModel* CCustomerDlg::CustomerModel(int32_t place) {
    if (m_preview == nullptr) {
        CPlayerInfo* const local = LocalPlayerRecord();
        if (local == nullptr) {
            return nullptr;
        }
        // A copy owned by the dialog, because the preview figure keeps working from this record's
        // address. It is replaced only while m_preview is null, so no living figure points at the
        // old copy.
        m_previewRecord     = std::make_unique<CPlayerInfo>(*local);
        CAvatarModel* model = nullptr;
        try {
            SetCurrentPack("Datas\\Avatar.bin");
            model = CreateStarAvatar(*m_previewRecord);
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the customers' preview figure cannot be made: %s", e.what());
        }
        SetCurrentPack("Datas\\UI.bin");
        if (model == nullptr) {
            return nullptr;
        }
        m_preview = std::make_unique<CRoomAvatar>(m_previewRecord.get(), model, nullptr, 0);
    }
    m_preview->CreateCustomerModel(place);
    SetCurrentPack("Datas\\UI.bin");
    return m_preview->TakeCustomerModel();
}

void CCustomerDlg::BuildPage() {
    for (int32_t i = 0; i < SLOTS; ++i) {
        // With ten slots, slot 3 of page 2 is place 23.
        const int32_t             place  = m_page * SLOTS + i;
        const std::string         show   = CustomerNumbered("Customer_", i);
        const std::string         pic    = CustomerNumbered("CustomerPic_", i);
        const std::string         btn    = CustomerNumbered("Customer_Btn_", i);
        Ctl2D::CCtlAvtShow* const figure = CustomerShow(show);
        if (figure != nullptr) {
            // Emptied before the place is checked, so the previous page's figure is gone even when
            // no new model can be made.
            figure->Clear();
        }
        if (PlaceCustomer(place) == nullptr) {
            if (auto* const target = dynamic_cast<Ctl2D::CCtlStatic*>(dailyui::Find(pic))) {
                // The empty picture is named without a folder; this scope supplies PICTURES while
                // the background is set.
                const CPicFolderScope scope(PICTURES);
                try {
                    target->SetBackground(CUSTOMER_EMPTY_PICTURE, nullptr);
                } catch (const CMrvException& e) {
                    MRV_LOG_WARNING("the empty customer place cannot be shown: %s", e.what());
                }
            }
            dailyui::Show(pic, true);
            dailyui::Show(show, false);
            // Disabling the button stops clicks only. ChoosePage still selects slot 0 when that
            // place is empty, which is why ChooseSlot handles empty places itself.
            dailyui::Enable(btn, false);
            continue;
        }
        if (figure != nullptr) {
            if (CAvatarModel* const model = CustomerModel(place)) {
                figure->SetModel(model, 0);
                figure->SetModelOffset(0, 0, 0);
                figure->rootScale  = CUSTOMER_SLOT_SCALE;
                figure->viewOffset = {0, CUSTOMER_SLOT_MIDDLE, 0};
                CustomerWait(model);
            }
        }
        dailyui::Show(pic, false);
        dailyui::Show(show, true);
        dailyui::Enable(btn, true);
    }
}

// Blanks each slot's label and bar first and then fills only those with a customer and a target,
// so nothing from the page shown before is left behind.
void CCustomerDlg::RefreshSlotBars() {
    for (int32_t i = 0; i < SLOTS; ++i) {
        dailyui::SetLabelText(CustomerNumbered("CustomerLv_", i), std::string());
        const std::string bar = CustomerNumbered("Pro_CustomerLv_", i);
        if (auto* const progress = dynamic_cast<Ctl2D::CCtlProgressBar*>(dailyui::Find(bar))) {
            progress->SetPos(0);
            progress->SetText(" ");
        }
        const int32_t                    place    = m_page * SLOTS + i;
        const CAgencyCustomerKind* const customer = PlaceCustomer(place);
        const int32_t target = customer != nullptr ? TargetOf(m_info, place, customer->kind) : 0;
        if (target > 0) {
            CustomerBar(bar, target, customer->value);
        }
    }
}

void CCustomerDlg::ChooseSlot(int32_t slot) {
    if (slot < 0 || slot >= SLOTS) {
        return;
    }
    for (const char* name : {"CD_Lab", "Film_Lab", "Magazine_Lab"}) {
        dailyui::Show(name, false);
    }
    RefreshSlotBars();
    for (int32_t i = 0; i < SLOTS; ++i) {
        dailyui::Check(CustomerNumbered("Customer_Btn_", i), i == slot);
    }
    // Stored before the place is checked, so an empty slot counts as chosen too.
    m_slot                                    = slot;
    const int32_t                    place    = m_page * SLOTS + slot;
    const CAgencyCustomerKind* const customer = PlaceCustomer(place);
    Ctl2D::CCtlAvtShow* const        large    = CustomerShow("Customer_Avt");
    if (customer == nullptr) {
        // An empty place leaves the detail area empty.
        if (large != nullptr) {
            large->Clear();
        }
        dailyui::SetLabelText("PlayerLevel", std::string());
        dailyui::SetLabelText("Lab_CustomerName", std::string());
        return;
    }
    if (large != nullptr) {
        large->Clear();
        if (CAvatarModel* const model = CustomerModel(place)) {
            large->SetModel(model, 0);
            large->SetModelOffset(0, 50, 0);
            large->rootScale  = CUSTOMER_PREVIEW_SCALE;
            large->viewOffset = {0, CUSTOMER_PREVIEW_MIDDLE, 0};
            CustomerWait(model);
        }
    }
    dailyui::SetLabelText("PlayerLevel", "LV " + std::to_string(customer->kind));
    const int32_t target = TargetOf(m_info, place, customer->kind);
    if (target > 0) {
        CustomerBar("Pro_CustomerLevel", target, customer->value);
    }
    // The three labels build up with the kind: 1 and 2 show only the first, 3 adds the film label,
    // and 4 shows all three.
    dailyui::Show("CD_Lab", customer->kind >= 1 && customer->kind <= 4);
    dailyui::Show("Film_Lab", customer->kind == 3 || customer->kind == 4);
    dailyui::Show("Magazine_Lab", customer->kind == 4);
    std::string name;
    if (g_pVevivStarData != nullptr && g_pVevivStarData->GetCustomerName(place, name)) {
        dailyui::SetLabelText("Lab_CustomerName", name);
    }
}

void CCustomerDlg::ChoosePage(int32_t page) {
    if (page < 0 || page >= PAGES) {
        return;
    }
    for (int32_t p = 0; p < PAGES; ++p) {
        dailyui::Check(CustomerNumbered("Page_", p), p == page);
    }
    // Must be set before the two calls below, since BuildPage and ChooseSlot both compute their
    // places from m_page.
    m_page = page;
    dailyui::Check("Customer_Btn_0", true);
    BuildPage();
    ChooseSlot(0);
}

// Stops at both ends instead of wrapping: from page 0 a step of -1 gives -1, and the page on
// screen is left as it is without a rebuild.
void CCustomerDlg::StepPage(int32_t delta) {
    const int32_t page = m_page + delta;
    if (page >= 0 && page < PAGES) {
        ChoosePage(page);
    }
}
