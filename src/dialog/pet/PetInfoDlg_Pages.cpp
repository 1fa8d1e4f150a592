// The pet dialog's right half: one page of eight slots under three tabs, the moves the selected
// pet can learn, the pets' garments and the consumables, with a click (select, play the move)
// and a double-click (learn, wear or renew, use) on a slot.

#include <algorithm>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/UIPicFolder.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/PetInfoDlg_local.h"
#include "dialog/pet/PetTables.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"

namespace pd = petdlg;
using pettables::KIND_CAT_GIRL;
using pettables::KIND_FIRST_MOVES;
using pettables::KIND_GIRL;
using pettables::KindHasMoves;
using pettables::MOVE_COUNT;
using pettables::MoveAt;
using pettables::MoveName;
using pettables::MovePrice;
using pettables::PetMove;

namespace {

// COLOUR_LABEL paints the count labels of the consumables page; the other four style the level
// line of the moves page, the LOCK pair for what is not yet learned and the LEARN pair for learned
// moves.
constexpr uint32_t COLOUR_LABEL      = 0xFF252525;
constexpr uint32_t COLOUR_LOCK       = 0xFFFF0000;
constexpr uint32_t COLOUR_LOCK_EDGE  = 0xFFFFEDFB;
constexpr uint32_t COLOUR_LEARNED    = 0xFFFFFFFF;
constexpr uint32_t COLOUR_LEARN_EDGE = 0xFF50A28E;

struct MoveColours {
    uint32_t text, edge;
};
// Entry 0 serves each group other than 2, entry 1 serves group 2; DrawMovesPage does that mapping,
// so a new group needs a change there as well as a pair here.
constexpr MoveColours kGroups[] = {{0xFFACEBFF, 0xFF006AAD}, {0xFFFFF2AD, 0xFFA4420C}};

void StylePageLabel(const std::string& name, uint32_t text, uint32_t edge) {
    if (auto* const label = pd::Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(text);
        label->SetOutlineColour(edge);
    }
}

// Takes a slot counted from 0, while the control names count from 1: slot 0 drives CabinetButton1.
// Enabling and showing go together, so a slot without content can be neither seen nor clicked.
void ShowSlotButton(int32_t slot, bool on) {
    const std::string name = pd::Named("CabinetButton%d", slot + 1);
    pd::Enable(name, on);
    pd::Show(name, on);
}

}  // namespace

// Brings the slots back to a blank state shared by the three tabs. The page drawers mostly switch
// things on and rely on this having run: the garments page never hides a worn or expired mark, and
// the moves page does not reset the gou marks.
void CPetInfoDlg::ClearPageSlots() {
    for (int32_t i = 1; i <= SLOTS; ++i) {
        pd::SetLabelText(pd::Named("motion%d", i), "");
        for (const char* const mark : {"gou%d", "yuanquan%d", "zhuazi%d", "levelL%d",
                                       "EquipFlagBack%d", "ExpireFlag%d", "ExpireText%d"}) {
            pd::Show(pd::Named(mark, i), false);
        }
        pd::SetLabelText(pd::Named("CabinetLabel%d", i), "");
        // A page shows the labels it fills: an empty one left shown would hold its place.
        pd::Show(pd::Named("motion%d", i), false);
        pd::Show(pd::Named("CabinetLabel%d", i), false);
        if (auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("CabinetItem%d", i))) {
            show->Clear();
            show->SetItemImage("");
        }
        const std::string button = pd::Named("CabinetButton%d", i);
        pd::Check(button, false);
        pd::Enable(button, false);
        pd::Show(button, false);
        pd::SetTip(button, "");
    }
}

// Draws without clearing, so marks of another tab stay unless ClearPageSlots runs first. The last
// branch takes any tab that is neither moves nor consumables.
void CPetInfoDlg::DrawSelectedPage() {
    if (m_tab == Tab::Moves) {
        DrawMovesPage();
    } else if (m_tab == Tab::Consumables) {
        DrawConsumablesPage();
    } else {
        DrawGarmentsPage();
    }
}

// Works in two passes: the first makes all slots inert with a general tip, the second fills those
// that hold a move. With no pet, or a kind without moves, the page stays as the first pass left
// it.
void CPetInfoDlg::DrawMovesPage() {
    for (int32_t i = 1; i <= SLOTS; ++i) {
        pd::SetLabelText(pd::Named("motion%d", i), "");
        for (const char* const mark : {"yuanquan%d", "zhuazi%d", "levelL%d"}) {
            pd::Show(pd::Named(mark, i), false);
        }
        pd::Enable(pd::Named("CabinetButton%d", i), false);
        pd::SetTip(pd::Named("CabinetButton%d", i),
                   Gbk("在等待房间中输入“动作名”触发动作，或右键伙伴在动作菜单中选择播放"));
    }
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr || !KindHasMoves(pet->kind)) {
        return;
    }
    const bool    priced = pet->kind == KIND_CAT_GIRL || pet->kind == KIND_GIRL;
    // The last page may be short. If the table had 12 moves and the offset were 8, four of the
    // eight slots would be filled; an offset past the end gives a negative n and the loop does not
    // run.
    const int32_t n      = std::min(SLOTS, MOVE_COUNT - m_moveOffset);
    for (int32_t i = 0; i < n; ++i) {
        const PetMove* const move = MoveAt(m_moveOffset + i);
        if (move == nullptr) {
            continue;
        }
        const int32_t     n1     = i + 1;
        const std::string label  = pd::Named("motion%d", n1);
        const std::string level  = pd::Named("levelL%d", n1);
        const std::string button = pd::Named("CabinetButton%d", n1);
        // The button is enabled even for a move the pet's level still locks, which is why both
        // click handlers compare the levels again.
        ShowSlotButton(i, true);
        pd::Show(label, true);
        // One kind takes its grouping from a field of its own, so the same move can have different
        // colours on different pets.
        const int32_t      group   = pet->kind == KIND_FIRST_MOVES ? move->group120 : move->group;
        const MoveColours& colours = kGroups[group == 2 ? 1 : 0];
        StylePageLabel(label, colours.text, colours.edge);
        pd::SetLabelText(label, Gbk(MoveName(*move, pet->kind)));
        // Priced kinds get the move's own name in the tip; the others keep the general text set in
        // the first pass.
        if (priced) {
            pd::SetTip(
                button,
                pd::Fill(pet->kind == KIND_CAT_GIRL
                             ? "在等待房间中输入“%s”触发动作，或右键伙伴在动作菜单中选择播放"
                             : "在等待房间中输入“%s”触发动作，或右键宠物在动作菜单中选择播放",
                         {Gbk(MoveName(*move, pet->kind))}));
        }
        // learnedMotions holds one bit per move, counted over the whole table and not per page:
        // with offset 4, slot 2 tests bit 6, the value 64. The double-click handler tests the same
        // bit, so the numbering must match.
        const bool learned = (pet->learnedMotions & (1u << (m_moveOffset + i))) != 0;
        // A locked move shows the level it needs and the yuanquan mark, then skips the rest. A pet
        // of level 3 facing a move of level 5 reads "限制5LV ".
        if (pet->level < move->level) {
            pd::Show(level, true);
            StylePageLabel(level, COLOUR_LOCK, COLOUR_LOCK_EDGE);
            pd::SetLabelText(level, pd::Fill(priced ? " 限制%sLV " : "限制%sLV ",
                                             {std::to_string(move->level)}));
            pd::Show(pd::Named("yuanquan%d", n1), true);
            pd::Show(pd::Named("zhuazi%d", n1), false);
            continue;
        }
        pd::Show(pd::Named("yuanquan%d", n1), false);
        // Of zhuazi and gou exactly one is shown for an unlocked move, depending on the learned
        // bit.
        pd::Show(pd::Named("zhuazi%d", n1), !learned);
        pd::Enable(pd::Named("zhuazi%d", n1), true);
        pd::Show(pd::Named("gou%d", n1), learned);
        // Kinds without prices get no level line here; theirs was hidden in the first pass and
        // appears just for locked moves.
        if (priced) {
            pd::Show(level, true);
            if (learned) {
                StylePageLabel(level, COLOUR_LEARNED, COLOUR_LEARN_EDGE);
                pd::SetLabelText(level, Gbk("已学习"));
            } else {
                StylePageLabel(level, COLOUR_LOCK, COLOUR_LOCK_EDGE);
                pd::SetLabelText(level, Gbk("双击可学习"));
            }
        }
    }
}

// Fills the slots from m_garments, starting at m_garmentOffset, and packs currency, name, count,
// fitting pet, level and expiry into one tooltip per button.
void CPetInfoDlg::DrawGarmentsPage() {
    // The size is cast to a signed type before the subtraction, so an offset beyond the list gives
    // a negative n and an empty page instead of a huge unsigned count. Ten garments at offset 8
    // fill two slots.
    const int32_t n =
        std::min<int32_t>(SLOTS, static_cast<int32_t>(m_garments.size()) - m_garmentOffset);
    for (int32_t i = 0; i < n; ++i) {
        const PetItem& e = m_garments[static_cast<size_t>(m_garmentOffset + i)];
        // An empty entry still occupies its slot, so the slot number plus the offset remains a
        // valid index into m_garments for the double-click.
        if (e.code == ITEM_CODE_EMPTY) {
            continue;
        }
        const int32_t n1 = i + 1;
        ShowSlotButton(i, true);
        if (auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("CabinetItem%d", n1))) {
            // The exception is caught per garment: one that cannot be drawn keeps its button and
            // tooltip, and the remaining slots are still filled.
            try {
                show->ShowItem(e.code, 1);
            } catch (const CMrvException& ex) {
                MRV_LOG_ERROR("pet garment %d shows nothing: %s", e.code, ex.what());
            }
        }
        std::string tip;
        if (e.currency == 0) {
            tip += Gbk("(G币)");
        } else if (e.currency == 1) {
            tip += Gbk("(M币)");
        } else if (e.currency == 4) {
            tip += Gbk("(积分)");
        }
        tip += e.name;
        // A count of 0xFFFF adds no "X" part; a count of 3 adds "X3".
        if (e.count != 0xFFFF) {
            tip += "X" + std::to_string(e.count);
        }
        tip += Gbk("\r\n适用伙伴：");
        // Codes below 1051000 fit one fixed type without a table lookup. From there on the dress
        // table's animalKind decides, and a value other than 21 or 22 leaves the type blank.
        if (e.code < 1051000) {
            tip += Gbk("可爱型");
        } else {
            const int32_t animal = FindPetDressInfo(e.code).animalKind;
            tip += animal == 21 ? Gbk("猫女") : animal == 22 ? Gbk("公主") : std::string();
        }
        tip += Gbk("\r\n等级限制：");
        // Below 1051000 the limit is a number; above, each block of a thousand codes stands for a
        // grade. Code 1052300 fails the first two tests, passes the third and reads "中级" once the
        // suffix is added.
        if (e.code < 1051000) {
            tip += std::to_string(e.levelLimit);
        } else if (e.code < 1052000) {
            tip += Gbk("初");
        } else if (e.code < 1053000) {
            tip += Gbk("中");
        } else if (e.code < 1054000) {
            tip += Gbk("高");
        }
        tip += Gbk("级\r\n到期时间：") + e.validity;
        pd::SetTip(pd::Named("CabinetButton%d", n1), tip);
        if (e.expired != 0) {
            pd::Show(pd::Named("ExpireFlag%d", n1), true);
            pd::Show(pd::Named("ExpireText%d", n1), true);
        }
        if (e.worn == 1) {
            pd::Show(pd::Named("EquipFlagBack%d", n1), true);
        }
    }
}

// Unlike the garments page it shows the count in a visible label and takes the tooltip from the
// item descriptions.
void CPetInfoDlg::DrawConsumablesPage() {
    const int32_t n =
        std::min<int32_t>(SLOTS, static_cast<int32_t>(m_consumables.size()) - m_consumableOffset);
    for (int32_t i = 0; i < n; ++i) {
        const PetItem&    e     = m_consumables[static_cast<size_t>(m_consumableOffset + i)];
        const int32_t     n1    = i + 1;
        const std::string label = pd::Named("CabinetLabel%d", n1);
        pd::Show(label, true);
        pd::SetLabelColour(label, COLOUR_LABEL);
        if (auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("CabinetItem%d", n1))) {
            try {
                // Codes 1090000 to 1099999 are drawn as a picture named by the dress table, read
                // with the petdaoju pack current; the monster card goes through ShowItem. Any
                // other code gets its count and button but no picture.
                if (e.code >= 1090000 && e.code <= 1099999) {
                    const CPicFolderScope folder("Item2D_Pack\\");
                    SetCurrentPack("Datas\\petdaoju.bin");
                    show->SetItemImage(FindPetDressInfo(e.code).pictureName.c_str());
                    ResetCurrentPack();
                } else if (e.code == MONSTER_CARD) {
                    show->ShowItem(e.code, 1);
                }
            } catch (const CMrvException& ex) {
                MRV_LOG_ERROR("pet item %d shows nothing: %s", e.code, ex.what());
            }
        }
        pd::SetLabelText(label, "X" + std::to_string(e.count));
        ShowSlotButton(i, true);
        // A missing manager or description ends in an empty tip, which also replaces whatever tip
        // the button had.
        const std::string* const description =
            g_pItemInfoMgr != nullptr ? g_pItemInfoMgr->FindDescription(e.code) : nullptr;
        pd::SetTip(pd::Named("CabinetButton%d", n1),
                   description != nullptr ? *description : std::string());
    }
}

// The buttons act as a radio group: the clicked one is checked and the rest unchecked, whatever
// the tab. On the moves tab the selected pet's preview also plays the move, learned or not,
// provided the level is reached.
void CPetInfoDlg::OnSlotClick(int32_t slot) {
    for (int32_t i = 0; i < SLOTS; ++i) {
        pd::Check(pd::Named("CabinetButton%d", i + 1), i == slot);
    }
    if (m_tab != Tab::Moves) {
        return;
    }
    const CAvatarInfo* const pet  = SelectedPet();
    const PetMove* const     move = MoveAt(m_moveOffset + slot);
    if (pet == nullptr || move == nullptr || pet->level < move->level) {
        return;
    }
    auto* const show = pd::Find<Ctl2D::CCtlAvtShow>(pd::Named("PetShow%d", m_selected + 1));
    if (show != nullptr) {
        // The motion is looked up while the petmotion pack is current. The reset stands after the
        // catch, so the pack is put back whether or not the move plays.
        try {
            SetCurrentPack("Datas\\petmotion.bin");
            show->SetPetMotionEx(move->action, pet->kind, 1, 1, pet->stage);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("pet move %d does not play: %s", move->action, e.what());
        }
        ResetCurrentPack();
    }
}

// Each tab checks for a selected pet in its own way, because renewing an expired garment works
// without one. Learning and using an item first ask a question; wearing sends its request at once.
void CPetInfoDlg::OnSlotDoubleClick(int32_t slot) {
    CAvatarInfo* const pet = SelectedPet();
    if (m_tab == Tab::Moves) {
        const int32_t        m    = m_moveOffset + slot;
        const PetMove* const move = MoveAt(m);
        if (move == nullptr || pet == nullptr) {
            return;  // past move 11 names no move
        }
        if (pet->level < move->level) {
            pd::Box(1, "您的伙伴等级不足，尚不能学习该动作");
            return;
        }
        // Tested after the level, so a pet below the required level gets the level message even if
        // the bit is set.
        if ((pet->learnedMotions & (1u << m)) != 0) {
            pd::Box(1, "伙伴已学会该动作，动作可在等待舞台播放");
            return;
        }
        // The answer callback receives just the answer, so the choice is stored before asking. It
        // is the slot within the page, not the table index m.
        m_chosenMove                       = static_cast<uint8_t>(slot);
        // In the priced question the adjacent literals join into one pattern with three "%s": pet
        // name, move name and price. The arguments must keep that order.
        const std::optional<int32_t> price = MovePrice(*move, pet->kind);
        // Kinds whose moves carry no price ask without the price line.
        const std::string question =
            price ? pd::Fill(
                        "使您的伙伴在等待舞台中做出各种可爱动作\n确定要给“%s”学习“%"
                        "s”动作吗？\n学费为%s M币",
                        {std::string(TextOf(pet->name)), Gbk(MoveName(*move, pet->kind)),
                         std::to_string(*price)})
                  : pd::Fill("使您的伙伴在等待舞台中做出各种可爱动作\n确定要给“%s”学习“%s”动作吗？",
                             {std::string(TextOf(pet->name)), Gbk(MoveName(*move, pet->kind))});
        Ask(3, question, [this](int32_t answer) { OnLearnAnswer(answer); });
        return;
    }
    if (m_tab == Tab::Garments) {
        const int32_t index = m_garmentOffset + slot;
        // The slot may lie past the end of a short last page, so the index is checked before the
        // entry is read.
        if (index < 0 || index >= static_cast<int32_t>(m_garments.size())) {
            return;
        }
        const PetItem& e = m_garments[static_cast<size_t>(index)];
        if (e.expired != 0) {
            // Without this check an incomplete list could yield no record, and the player would be
            // told the item is out of stock.
            if (g_pItemInfoMgr == nullptr || !g_pItemInfoMgr->AreListsBuilt()) {
                pd::Box(1, "商品列表尚未下载完毕,请稍候再续费");
                return;
            }
            // Items on sale are tried first, then the hidden ones, with the same code and
            // currency, so a garment no longer offered openly can still be renewed.
            const CItemInfo* record = g_pItemInfoMgr->FindForSale(e.code, e.currency);
            if (record == nullptr) {
                record = g_pItemInfoMgr->FindHidden(e.code, e.currency);
            }
            if (record == nullptr) {
                pd::Box(1, "对不起，该商品暂时缺货，无法续买");
                return;
            }
            m_renewalPending = 1;
            // Here the index into the whole list is kept, unlike m_chosenMove and
            // m_chosenConsumable, which hold the page slot: offset 8 and slot 1 store 9.
            m_renewalEntry   = index;
            OpenRenewWindow(*record);
            return;
        }
        const CPlayerInfo* const local = Local();
        if (local == nullptr || local->CountPets() == 0 || pet == nullptr) {
            pd::Box(1, "没有携带的伙伴 ");
            return;
        }
        // The body is the item code followed by the pet id, four bytes each, in that order. The
        // worn flag is not consulted, so a worn garment sends the same message.
        CMsg msg(MSG_PET_USE_ITEM);
        msg.WriteData(&e.code, 4).WriteData(&pet->petId, 4);
        GameSend(msg, 1);
        pd::EnableDialogLayer(false);
        // Records that the dialog layer was disabled along with the request; nothing in this
        // method enables it again.
        m_layerDisabled = 1;
        return;
    }
    const int32_t index = m_consumableOffset + slot;
    if (index < 0 || index >= static_cast<int32_t>(m_consumables.size())) {
        return;
    }
    m_chosenConsumable = slot;
    const PetItem& e   = m_consumables[static_cast<size_t>(index)];
    // The rename card opens its own window in place of the question, and it is the one consumable
    // that reports a missing pet; the others return silently.
    if (e.code == RENAME_CARD) {
        if (pet == nullptr) {
            pd::Box(1, "当前宠物不存在");
        } else {
            OpenRenameWindow();
        }
        return;
    }
    if (pet == nullptr) {
        return;  // no action without a selected pet
    }
    Ask(3, pd::Fill("要给%s使用%s吗? ", {std::string(TextOf(pet->name)), e.name}),
        [this](int32_t answer) { OnUseItemAnswer(answer); });
}
