// The wardrobe's slots: a page emptied and filled from the shown list or the gift box, each item
// as a small figure on a shop skeleton or as a flat picture, with its tooltip and its worn and
// expired marks; the sort by body part; the pack window of a gift set.

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/UIPicFolder.h"
#include "avatar/AvatarModel.h"
#include "dialog/house/HouseCabinetDlg.h"
#include "dialog/house/HouseCabinetDlg_local.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

using namespace housecabinet;

namespace {

// Both ends belong to the range, so a single code is written with first equal to last, as in
// {16419, 16419}.
struct CabinetCodeRange {
    int32_t first, last;
};
// Items drawn as pictures: their figures would say nothing at this size.
constexpr CabinetCodeRange CABINET_PICTURE_CODES[] = {
    {1421, 1432},   {2532, 2533},   {12848, 12849}, {13765, 13766}, {16419, 16419},
    {16422, 16422}, {17279, 17284}, {21539, 21540}, {23085, 23086}, {24742, 24746},
    {24895, 24895}, {25083, 25086}, {26179, 26180}, {26197, 26198}, {26203, 26206},
};
// CabinetIsIn takes an array of exactly eight codes, so adding or removing one here means changing
// its parameter type too.
constexpr int32_t CABINET_WING_CODES[]  = {17365, 17368, 17379, 17380, 17537, 17538, 21743, 21744};
constexpr int32_t CABINET_CANDY_CODES[] = {16565, 16568, 22955, 22958};

bool CabinetInRange(int32_t code, int32_t first, int32_t last) {
    return code >= first && code <= last;
}

bool CabinetIsPictureCode(int32_t code) {
    for (const CabinetCodeRange& r : CABINET_PICTURE_CODES) {
        if (CabinetInRange(code, r.first, r.last)) {
            return true;
        }
    }
    // In this last range the even codes alone are pictures: 26284 is one, 26285 is not, so a plain
    // row of the table could not express it.
    return CabinetInRange(code, 26284, 26304) && code % 2 == 0;
}

bool CabinetIsIn(const int32_t (&codes)[8], int32_t code) {
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

bool CabinetIsCandy(int32_t code) {
    return std::find(std::begin(CABINET_CANDY_CODES), std::end(CABINET_CANDY_CODES), code) !=
           std::end(CABINET_CANDY_CODES);
}

// An unlisted currency gives an empty string, not null, because SlotTooltip hands the result
// straight to Gbk.
const char* CabinetCurrencyPrefix(uint8_t currency) {
    switch (currency) {
        case 0:
            return "(G币)";
        case 1:
            return "(M币)";
        case 4:
            return "(积分)";
        default:
            return "";
    }
}

// Stops at the first zero or at the capacity, so a field filled to its last byte without a
// terminator is not read past its end. The view points into the caller's field and must not
// outlive it.
std::string_view CabinetField(const char* text, size_t capacity) {
    return std::string_view(text, strnlen(text, capacity));
}

uint8_t CabinetEffectFlag(int32_t code) {
    return CabinetInRange(code, 40000, 49999) ? 1 : 0;
}

// The sort's group: one-pieces with coats, masks and star faces with glasses.
int32_t CabinetSortGroup(int32_t group) {
    // The same folding as in PlanWearSlot. Unfolded, 50, 51 and 57 would lie beyond 20, the last
    // group SortByPartGroup collects, and their items would drop out of the list.
    switch (group) {
        case 50:
            return 2;
        case 51:
            return 1;
        case 57:
            return 7;
        default:
            return group;
    }
}

}  // namespace

// Decides how a code is drawn without touching a control; FillWearPage carries the plan out. The
// part kind holds two facts: below 100 is male, and the remainder by 100 is the part. Kind 104 is
// thus part 4 on the "w" skeleton. The skeleton is chosen before the early returns because
// pictures and wings need one as well.
CHouseCabinetDlg::SlotPlan CHouseCabinetDlg::PlanWearSlot(int32_t code) {
    SlotPlan          plan;
    const CDressInfo& entry = FindDressInfo(code);
    const int32_t     kind  = entry.partKind;
    if (code == NO_ITEM || kind < 0) {
        return plan;  // an unknown code draws nothing
    }
    const bool male = kind < 100;
    plan.male       = male ? 1 : 0;
    plan.skeleton   = kind % 100 == 4 ? (male ? "mshop0002.hrc" : "wshop0002.hrc")
                                      : (male ? "mshop0001.hrc" : "wshop0001.hrc");
    // Ends the plan before any part is chosen: FillWearPage takes the picture branch and does not
    // read the part fields.
    if (CabinetIsPictureCode(code)) {
        plan.picture = true;
        return plan;
    }
    if (CabinetIsIn(CABINET_WING_CODES, code)) {
        plan.partSlot = 8;
        plan.partCode = code;
        return plan;
    }
    plan.texture = !entry.textures[0].empty();
    // A part 6 item with no texture of its own gets a default face, which FillWearPage puts into
    // slot 0 before the item's mesh.
    if (kind % 100 == 6 && !plan.texture) {
        plan.defaultFace = male ? 900001 : 900007;
    }
    // Kinds 50, 51 and 57 and their counterparts above 100 share the slots 2, 1 and 7 and leave
    // partCode at its default. Other kinds use the remainder as the slot and pass their code on:
    // 106 goes to slot 6, 157 to slot 7.
    switch (kind) {
        case 50:
        case 150:
            plan.partSlot = 2;
            break;
        case 51:
        case 151:
            plan.partSlot = 1;
            break;
        case 57:
        case 157:
            plan.partSlot = 7;
            break;
        default:
            plan.partSlot = kind % 100;
            plan.partCode = code;
            break;
    }
    return plan;
}

// Whole blocks of gift codes share one model, so this gives the code whose mesh stands for the
// gift: 625000 becomes 100796, 640002 becomes 100881, 640003 becomes 100400. A code outside the
// blocks stands for itself. The result serves the mesh lookup alone; tooltip and count still come
// from the item.
int32_t CHouseCabinetDlg::GiftModelCode(int32_t code) {
    if (CabinetInRange(code, 600000, 619999)) {
        return 100400;
    }
    if (CabinetInRange(code, 620000, 629999)) {
        return 100796;
    }
    if (CabinetInRange(code, 630000, 639999)) {
        return 100798;
    }
    if (code == 640001 || code == 640002) {
        return 100881;
    }
    if (CabinetInRange(code, 640003, 640006) || CabinetInRange(code, 641000, 642000)) {
        return 100400;
    }
    return code;
}

// The literals go through Gbk while name and validity are appended byte for byte, so those fields
// have to be in that encoding already. Candy codes replace prefix, name and count with a fixed
// sentence; the level and expiry lines follow in both cases.
std::string CHouseCabinetDlg::SlotTooltip(const CMyItem& item) {
    std::string tip;
    if (CabinetIsCandy(item.code)) {
        tip = Gbk("装备后在等待房间内输入“糖果”，角色会播放特殊动作");
    } else {
        tip = Gbk(CabinetCurrencyPrefix(item.currency));
        tip += CabinetField(item.name, sizeof item.name);
        // -1 means the item has no count; a count of 0 is still written, as "X0".
        if (item.count != -1) {
            tip += "X" + std::to_string(item.count);
        }
    }
    tip += Gbk("\r\n等级限制：") + std::to_string(item.levelLimit) + Gbk("级\r\n到期时间：");
    tip += CabinetField(item.validity, sizeof item.validity);
    return tip;
}

// Collects the list group by group, one pass over the copy for each, so items of one group keep
// their incoming order: groups 4, 2, 4, 1 come out as 1, 2, 4, 4 with the two 4s unswapped. The
// groups are worked out once beforehand because every pass reads them.
void CHouseCabinetDlg::SortByPartGroup(std::vector<CMyItem>& list) {
    const std::vector<CMyItem> copy = std::move(list);
    list.clear();
    std::vector<int32_t> groups;
    groups.reserve(copy.size());
    for (const CMyItem& item : copy) {
        groups.push_back(CabinetSortGroup(PartGroupOfCode(item.code)));
    }
    for (int32_t group = 0; group <= 20; ++group) {
        for (size_t i = 0; i < copy.size(); ++i) {
            if (groups[i] == group) {
                list.push_back(copy[i]);
            }
        }
    }
}

// --- the page -----------------------------------------------------------------------------------

void CHouseCabinetDlg::ClearPage() {
    // Covers all slots and not just the filled ones. The fill methods leave a slot without an item
    // untouched and do not hide old marks, so whatever stayed here would show through on a shorter
    // page.
    for (int32_t i = 0; i < SLOTS; ++i) {
        if (Ctl2D::CCtlEventSink* const button = Find(CabinetSlot("CabinetButton", i))) {
            button->Enable(false);
            button->SetTipText("");
        }
        // A slot may hold a figure or a flat picture from the last fill, so both are removed.
        if (Ctl2D::CCtlAvtShow* const view = View(CabinetSlot("CabinetWear", i))) {
            if (view->mainModel != nullptr) {
                view->mainModel->RemoveAllParts();
            }
            view->SetItemImage("");
        }
        for (const char* stem : {"EquipFlagBack", "EquipFlag", "ExpireFlag", "ExpireText"}) {
            ShowControl(CabinetSlot(stem, i), false);
        }
        SetLabel(CabinetSlot("Time", i), "");
    }
}

// Fills one page of m_shownList starting at m_firstIndex, on slots that ClearPage has emptied. The
// avatar pack is current for the whole loop; the normal end and the break for a missing local
// player both reach ResetCurrentPack, which a return inside the loop would skip.
void CHouseCabinetDlg::FillWearPage() {
    const int32_t filled = FilledSlots(m_shownList.size(), m_firstIndex);
    SetCurrentPack("Datas\\avatar.bin");
    for (int32_t i = 0; i < filled; ++i) {
        const CMyItem& item = m_shownList[static_cast<size_t>(m_firstIndex + i)];
        // An empty entry leaves its slot blank and disabled, and the items after it keep their
        // positions.
        if (item.code == NO_ITEM) {
            continue;
        }
        EnableControl(CabinetSlot("CabinetButton", i), true);
        const SlotPlan            plan  = PlanWearSlot(item.code);
        const CDressInfo&         entry = FindDressInfo(item.code);
        Ctl2D::CCtlAvtShow* const view  = View(CabinetSlot("CabinetWear", i));
        if (view != nullptr && plan.skeleton != nullptr) {
            // The try stands inside the loop, so an item that fails to load costs its own figure
            // and no other; its button, tooltip and marks are still set.
            try {
                view->LoadGarmentModel(plan.skeleton, plan.male, item.code);
                if (plan.picture) {
                    // The folder object lives to the end of this block, so it covers this one
                    // picture.
                    const CPicFolderScope folder("Item2D_Pack\\");
                    view->SetItemImage(entry.pictureName.c_str());
                } else {
                    if (plan.defaultFace != 0) {
                        view->SetPart(0, FindDressInfo(plan.defaultFace).meshName.c_str(), 0, 0);
                    }
                    view->SetPart(plan.partSlot, entry.meshName.c_str(),
                                  CabinetEffectFlag(item.code), plan.partCode);
                    if (plan.texture && view->mainModel != nullptr) {
                        view->mainModel->SetPartTexture(entry.partKind % 100,
                                                        entry.textures[0].c_str());
                    }
                }
            } catch (const CMrvException& e) {
                MRV_LOG_WARNING("wardrobe item %d has no figure: %s", item.code, e.what());
            }
        }
        if (Ctl2D::CCtlEventSink* const button = Find(CabinetSlot("CabinetButton", i))) {
            button->SetTipText(SlotTooltip(item));
        }
        if (item.markA != 0) {
            ShowControl(CabinetSlot("ExpireFlag", i), true);
            ShowControl(CabinetSlot("ExpireText", i), true);
        }
        if (Local() == nullptr) {
            break;
        }
        if (item.markB == 1) {
            ShowControl(CabinetSlot("EquipFlagBack", i), true);
            ShowControl(CabinetSlot("EquipFlag", i), true);
        }
    }
    ResetCurrentPack();
}

// The same walk over m_giftList from m_giftFirst, with the gift pack current. All gifts share one
// skeleton and differ by the mesh in part 1; there is no worn mark here, and the "Time" label
// carries the count.
void CHouseCabinetDlg::FillGiftPage() {
    const int32_t filled = FilledSlots(m_giftList.size(), m_giftFirst);
    SetCurrentPack("Datas\\daoju.bin");
    for (int32_t i = 0; i < filled; ++i) {
        const CMyItem& item = m_giftList[static_cast<size_t>(m_giftFirst + i)];
        if (item.code == NO_ITEM) {
            continue;
        }
        EnableControl(CabinetSlot("CabinetButton", i), true);
        if (Ctl2D::CCtlAvtShow* const view = View(CabinetSlot("CabinetWear", i))) {
            try {
                view->LoadModel("daoju.hrc", 1);
                view->SetPropMode(1);
                view->SetPart(1, FindDressInfo(GiftModelCode(item.code)).meshName.c_str(), 0, 0);
            } catch (const CMrvException& e) {
                MRV_LOG_WARNING("gift %d has no figure: %s", item.code, e.what());
            }
        }
        if (Ctl2D::CCtlEventSink* const button = Find(CabinetSlot("CabinetButton", i))) {
            // A copy, since the list's own item must keep its code. With code 0 SlotTooltip takes
            // the branch with currency, name and count.
            CMyItem plain = item;
            plain.code    = 0;  // no candy text in the gift box
            button->SetTipText(SlotTooltip(plain));
        }
        if (item.count != -1) {
            char count[16];
            // The width of 2 lines up short counts: 5 gives "X 5" and 12 gives "X12". Even the
            // longest int fits the 16 bytes.
            std::snprintf(count, sizeof count, "X%2d", item.count);
            SetLabel(CabinetSlot("Time", i), count);
        }
        if (item.markA != 0) {
            ShowControl(CabinetSlot("ExpireFlag", i), true);
            ShowControl(CabinetSlot("ExpireText", i), true);
        }
    }
    ResetCurrentPack();
}

void CHouseCabinetDlg::OpenPackWin(size_t setIndex) {
    const auto* const sets =
        g_pItemInfoMgr != nullptr ? &g_pItemInfoMgr->GetSetContents() : nullptr;
    // The tests run from left to right, each making the next one possible. They stand before any
    // control is changed, so an unknown set leaves the wardrobe window open and enabled.
    if (sets == nullptr || setIndex >= sets->size() || (*sets)[setIndex] == nullptr) {
        MRV_LOG_WARNING("outfit set %zu is not in the catalogue", setIndex);
        return;
    }
    const CSetInfo& set = *(*sets)[setIndex];
    ShowControl("OpenWin", true);
    EnableControl("HouseCabinetWin", false);
    ShowControl("HouseCabinetWin", false);
    const CPlayerInfo* const local = Local();
    // Without a local player the flag is 0, the same as for a gender other than 1.
    const uint8_t            male  = local != nullptr && local->gender == 1 ? 1 : 0;
    // Blanks every box before the second loop fills them, so no count of an earlier set remains
    // beside an empty slot. Slot 0 is "AvatarItem1" with "num_1".
    for (size_t k = 0; k < CSetInfo::SLOTS; ++k) {
        const std::string n = std::to_string(k + 1);
        if (Ctl2D::CCtlAvtShow* const view = View("AvatarItem" + n)) {
            view->SetItemImage("");
            view->ShowItem(NO_ITEM, male);
        }
        SetLabel("num_" + n, "");
    }
    for (size_t k = 0; k < CSetInfo::SLOTS; ++k) {
        const CItemInfo&  item = set.slots[k];
        const std::string n    = std::to_string(k + 1);
        if (Ctl2D::CCtlAvtShow* const view = View("AvatarItem" + n)) {
            view->ShowItem(item.code, male);
        }
        // An empty slot or a count of -1 keeps the blank label of the first loop.
        if (item.code != NO_ITEM && item.packCount != -1) {
            SetLabel("num_" + n, "x " + std::to_string(item.packCount));
            ShowControl("num_" + n, true);
        }
    }
}
