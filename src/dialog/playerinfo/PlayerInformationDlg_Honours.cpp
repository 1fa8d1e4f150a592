// The honour window: a scrolling grid of the shown player's honours, the row of equip slots
// (five to seven, more are bought in the shop) and the name, description and progress of the
// honour last clicked. The local player equips and takes off honours from here (14002).

#include <algorithm>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/playerinfo/PlayerInformationDlg.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"

namespace {

constexpr int32_t HONOUR_DEFAULT_SLOTS = 5;
constexpr int32_t HONOUR_SCROLL_RANGE  = 10;

// The slot panel and the slots' x by slot count; any other count leaves the panel as it is and
// puts every slot at 0.
struct SlotPanel {
    int32_t     slots;
    const char* picture;
    DevRect     rect;
    int32_t     x[7];
};
constexpr SlotPanel SLOT_PANELS[] = {
    {5, "HonourDlgEquip5Panel.an", {45, 95, 304, 100}, {-1, 53, 108, 162, 216, 0, 0}},
    {6, "HonourDlgEquip6Panel.an", {25, 95, 284, 100}, {-1, 46, 93, 139, 186, 233, 0}},
    {7, "HonourDlgEquip7Panel.an", {25, 95, 284, 100}, {-1, 46, 93, 139, 186, 233, 281}},
};

std::string HonourCellName(const char* prefix, int32_t cell) {
    return std::string(prefix) + std::to_string(cell / CPlayerInformationDlg::HONOUR_COLUMNS) +
           "_" + std::to_string(cell % CPlayerInformationDlg::HONOUR_COLUMNS);
}

std::string HonourSlotName(const char* prefix, int32_t slot) {
    return prefix + std::to_string(slot);
}

std::string HonourPicture(int32_t code) {
    const std::string& picture = FindDressInfo(code).pictureName;
    return picture.empty() ? std::string() : "MatchItems\\" + picture;
}

}  // namespace

void CPlayerInformationDlg::CreateHonourPage() {
    // The honour texts have one reader, the player data's; the page reads the file again with
    // its own blanked descriptions.
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->LoadHonourInfo(HonourBlanking::HonourPage);
    }
    if (Ctl2D::CCtlEventSink* const certificate =
            Bind("BtnCertificateDlg", &CPlayerInformationDlg::OnCertificateClick)) {
        SetTip(certificate, "情侣登记证");
    }
    SetTip(Bind("BtnBangleDlg", &CPlayerInformationDlg::OnBangleClick), "双生情缘");
    SetTip(Find("BtnHonourShow"), "徽章系统");
    SetTip(Find("Win_Equip7"), "商城购买扩充卡可以扩充装备栏");
    for (const char* name :
         {"playerHonour", "HonourName", "HonourDesc", "Pro_HonourPlan", "Lab_Equip7Panel"}) {
        Find(name);
    }
    Show("playerHonour", false);
    Bind("Btn_HonourClose", &CPlayerInformationDlg::OnHonourCloseClick);
    for (const char* name : {"Btn_HonourEquip", "Btn_HonourUnlade"}) {
        Ctl2D::CCtlEventSink* const button = Bind(name, &CPlayerInformationDlg::OnHonourEquipClick);
        Enable(name, false);
        SetTip(button, "如果同时装备称号、成就图标、徽章图标，则优先显示徽章图标");
    }
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(Find("Scr_HonourList"))) {
        bar->SetRange(0, HONOUR_SCROLL_RANGE);
        bar->m_onPosition.Add(NewDelegate(this, &CPlayerInformationDlg::OnHonourScroll));
    }
    // The grid and the equip row stay off until a honour list fills them.
    for (int32_t cell = 0; cell < HONOUR_CELLS; ++cell) {
        Find(HonourCellName("Avt_HonourItem_", cell));
        if (Ctl2D::CCtlEventSink* const button = Bind(HonourCellName("Btn_HonourItem_", cell),
                                                      &CPlayerInformationDlg::OnHonourCellClick)) {
            button->Enable(false);
        }
    }
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        Findf("Avt_Equip7Item_%d", i);
        if (Ctl2D::CCtlEventSink* const button = Bind(HonourSlotName("Btn_Equip7Item_", i),
                                                      &CPlayerInformationDlg::OnHonourSlotClick)) {
            button->Enable(false);
        }
    }
    if (g_pPlayerInfoMgr != nullptr) {
        const CPlayerInfo* const known = g_pPlayerInfoMgr->FindPlayer(m_nickname);
        if (known != nullptr && known->inChannel != 0) {
            g_pPlayerInfoMgr->RequestPlayerInfo(m_nickname);
        }
    }
}

void CPlayerInformationDlg::ShowHonourPage() {
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlProgressBar*>(C("Pro_HonourPlan"))) {
        bar->SetPos(bar->GetMin());
    }
    SetText("HonourName", "");
    SetText("HonourDesc", "");
    Enable("Btn_HonourEquip", false);
    Enable("Btn_HonourUnlade", false);
    SetTip(C("Lab_Equip7Panel"), "商城购买扩充卡可以扩充装备栏");

    uint8_t slots = HONOUR_DEFAULT_SLOTS;
    if (g_pPlayerInfoMgr == nullptr || !g_pPlayerInfoMgr->GetBadgeOwnerKind(m_nickname, slots)) {
        slots = HONOUR_DEFAULT_SLOTS;
    }
    // Only seven slots exist.
    m_honourSlots          = std::min<int32_t>(slots, EQUIP_SLOTS);
    const SlotPanel* panel = nullptr;
    for (const SlotPanel& candidate : SLOT_PANELS) {
        if (candidate.slots == m_honourSlots) {
            panel = &candidate;
        }
    }
    if (panel != nullptr) {
        ShowPicture("Lab_Equip7Panel", std::string("PlayerInformationDlg\\") + panel->picture);
        if (auto* const back = dynamic_cast<Ctl2D::CCtlStatic*>(C("Lab_Equip7Panel"))) {
            back->SetPictureRect("", &panel->rect);
        }
    }
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        const bool on    = i < m_honourSlots;
        const auto place = [this, on](const std::string& name, float x, float y) {
            if (auto* const control = dynamic_cast<Ctl2D::CCtlStatic*>(C(name))) {
                if (on) {
                    control->m_x = x;
                    control->m_y = y;
                }
                control->Show(on);
            }
        };
        const float x = panel != nullptr ? static_cast<float>(panel->x[i]) : 0.0f;
        place(HonourSlotName("Btn_Equip7Item_", i), x, -1.0f);
        place(HonourSlotName("Avt_Equip7Item_", i), x + 6.0f, 5.0f);
    }
    ClearHonourCells();
    FillHonourCells();
}

void CPlayerInformationDlg::ClearHonourCells() {
    for (int32_t cell = 0; cell < HONOUR_CELLS; ++cell) {
        ShowPicture(HonourCellName("Avt_HonourItem_", cell), "");
        Enable(HonourCellName("Btn_HonourItem_", cell), false);
        m_honourCells[static_cast<size_t>(cell)] = HonourCell{};
    }
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        ShowPicture(HonourSlotName("Avt_Equip7Item_", i), "");
        Enable(HonourSlotName("Btn_Equip7Item_", i), false);
        m_slotCells[static_cast<size_t>(i)] = HonourCell{};
    }
}

void CPlayerInformationDlg::FillHonourCells() {
    int32_t worn = 0, all = 0;
    if (g_pPlayerInfoMgr == nullptr || !g_pPlayerInfoMgr->GetBadgeCounts(m_nickname, worn, all)) {
        return;
    }
    m_equippedCount = worn;
    m_honourCount   = all;
    for (int32_t i = 0; i < std::min(worn, EQUIP_SLOTS); ++i) {
        HonourCell cell;
        if (!g_pPlayerInfoMgr->GetBadge(m_nickname, i, 1, cell.code, cell.value)) {
            continue;
        }
        const std::string picture = HonourSlotName("Avt_Equip7Item_", i);
        ShowPicture(picture, HonourPicture(cell.code));
        Show(picture, true);
        Enable(HonourSlotName("Btn_Equip7Item_", i), true);
        m_slotCells[static_cast<size_t>(i)] = cell;
    }
    const int64_t first = int64_t{m_honourPage} * HONOUR_COLUMNS;
    for (int32_t cell = 0; cell < HONOUR_CELLS && first + cell < all; ++cell) {
        HonourCell entry;
        if (first + cell < 0 ||
            !g_pPlayerInfoMgr->GetBadge(m_nickname, static_cast<int32_t>(first + cell), 0,
                                        entry.code, entry.value)) {
            continue;
        }
        ShowPicture(HonourCellName("Avt_HonourItem_", cell), HonourPicture(entry.code));
        Show(HonourCellName("Avt_HonourItem_", cell), true);
        Enable(HonourCellName("Btn_HonourItem_", cell), true);
        m_honourCells[static_cast<size_t>(cell)] = entry;
    }
}

void CPlayerInformationDlg::ClearHonourMarks() {
    for (int32_t cell = 0; cell < HONOUR_CELLS; ++cell) {
        SetChecked(HonourCellName("Btn_HonourItem_", cell), false);
    }
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        SetChecked(HonourSlotName("Btn_Equip7Item_", i), false);
    }
}

void CPlayerInformationDlg::ShowHonourDetail(int32_t code, int32_t mode) {
    std::string title, text;
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->GetHonourText(code, title, text)) {
        if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(C("HonourName"))) {
            name->SetText(title);
        }
        if (auto* const desc = dynamic_cast<Ctl2D::CCtlLabel*>(C("HonourDesc"))) {
            desc->SetText(text);
        }
    }
    int32_t value = 0;
    if (g_pPlayerInfoMgr != nullptr &&
        g_pPlayerInfoMgr->FindBadgePercent(m_nickname, mode, code, value)) {
        SetBar("Pro_HonourPlan", value);
    }
    const bool own = IsLocalPlayerShown();
    Enable("Btn_HonourEquip", own && mode == 0);
    Enable("Btn_HonourUnlade", own && mode == 1);
    m_selectedHonour = code;
}

void CPlayerInformationDlg::OnHonourCellClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t cell = 0; cell < HONOUR_CELLS; ++cell) {
        if (sender != nullptr && sender == C(HonourCellName("Btn_HonourItem_", cell))) {
            ClearHonourMarks();
            SetChecked(HonourCellName("Btn_HonourItem_", cell), true);
            ShowHonourDetail(m_honourCells[static_cast<size_t>(cell)].code, 0);
            return;
        }
    }
}

void CPlayerInformationDlg::OnHonourSlotClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    for (int32_t i = 0; i < EQUIP_SLOTS; ++i) {
        if (sender != nullptr && sender == C(HonourSlotName("Btn_Equip7Item_", i))) {
            ClearHonourMarks();
            SetChecked(HonourSlotName("Btn_Equip7Item_", i), true);
            ShowHonourDetail(m_slotCells[static_cast<size_t>(i)].code, 1);
            return;
        }
    }
}

void CPlayerInformationDlg::OnHonourEquipClick(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    const bool equip = sender != nullptr && sender == C("Btn_HonourEquip");
    ClearHonourMarks();
    CMsg request(MSG_BADGE_EQUIP);
    request.WriteData(&m_selectedHonour, 4);
    MsgWriteByte(request, equip ? 1 : 0);
    Send(request, 1);
}

void CPlayerInformationDlg::OnHonourCloseClick(int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
    Show("playerHonour", false);
    Enable("WinPlayerInfo", true);
}

void CPlayerInformationDlg::OnHonourScroll(Ctl2D::CCtlEventSink*, int32_t position) {
    m_honourPage = std::max(position, 0);
    ClearHonourCells();
    FillHonourCells();
}
