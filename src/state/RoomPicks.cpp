/*
 * Stateless helpers for choosing a seated player and acting on one through the popup menu, the pet
 * buttons and the chat edit. The two pet functions are linked by the button text alone:
 * FillPetActionButtons writes action names into the buttons, and SendPetActionOfButton reads the
 * pressed button's name back to find the action. The controls that are not passed in are looked up
 * by name on the current screen at each call.
 */
#include "state/RoomPicks.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "2DControl/CtlStatic.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/room/InterMotionTable.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"

namespace {

constexpr size_t  WHISPER_NAME_CUT   = 49;
constexpr int32_t ACTION_FONT_WEIGHT = 700;
constexpr int32_t POP_ROW_STEP       = 27;

}  // namespace

int32_t NearestPickedSeat(const std::vector<int32_t>&                         picks,
                          const std::function<std::optional<float>(int32_t)>& depthOf) {
    int32_t best      = -1;
    float   bestDepth = 0.0f;
    for (const int32_t seat : picks) {
        const std::optional<float> depth = depthOf(seat);
        // A seat without a depth is skipped, and the strict comparison keeps the earlier seat on a
        // tie: picks 4, 1, 2 with depths 0.8, 0.5, 0.5 give seat 1.
        if (depth && (best < 0 || *depth < bestDepth)) {
            best      = seat;
            bestDepth = *depth;
        }
    }
    return best;
}

uint32_t FillPetActionButtons(Ctl2D::CCtlComboButton& buttons, const CAvatarInfo& pet,
                              int32_t row) {
    const std::vector<Ctl2D::CCtlButton*>& items = buttons.GetItems();
    for (Ctl2D::CCtlButton* const item : items) {
        item->SetFontWeight(ACTION_FONT_WEIGHT);
        item->SetText("");
    }
    const PetActionRow* const table  = PetActionTable(pet.kind);
    uint32_t                  listed = 0;
    // A kind without an action table skips the loop, so no button is shown.
    for (int32_t i = 0; table != nullptr && i < PET_ACTIONS; ++i) {
        const bool inRow = row == 0 ? table[i].alone : table[i].partner;
        // Bit i of learnedMotions stands for table row i, but the buttons are filled without gaps:
        // with bits 0 and 2 set and both rows fitting, they land in buttons 0 and 1. Actions
        // beyond the last button are dropped.
        if (inRow && (pet.learnedMotions & (1u << i)) != 0 && listed < items.size()) {
            items[listed++]->SetText(Gbk(table[i].name));
        }
    }
    buttons.ShowItems(listed);
    return listed;
}

void StartRoomWhisper(const std::string& gbkName, const std::string& localName) {
    const std::string name = GbkTruncate(gbkName, WHISPER_NAME_CUT);
    if (name.empty() || name == localName || CDialogBase::UI() == nullptr) {
        return;  // no whisper to oneself
    }
    if (auto* const edit = CDialogBase::UI()->FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")) {
        edit->GetTextEngine()->SetText(("[" + name + "] ").c_str());
        SetEditFocus(*edit);
    }
}

void SendPetActionOfButton(const CPlayerInfo* local, int32_t index) {
    auto* const buttons =
        CDialogBase::UI() != nullptr
            ? CDialogBase::UI()->FindControlAs<Ctl2D::CCtlComboButton>("Pop_Button")
            : nullptr;
    if (local == nullptr || local->GetCarriedPet() == nullptr || buttons == nullptr || index < 0 ||
        static_cast<size_t>(index) >= buttons->GetItems().size()) {
        return;
    }
    const CAvatarInfo& pet    = *local->GetCarriedPet();
    // Found by name, because a button's index is not the action's index once unlearned actions
    // have been left out.
    const int32_t      action = FindPetAction(pet.kind, buttons->GetItems()[index]->GetText().c_str());
    hall::Show("Pop_Menu", false);
    CMsg msg(MSG_MOUNT_WORD);
    // The payload order is fixed: four bytes of pet id, then four of action.
    msg.WriteData(&pet.petId, 4);
    msg.WriteData(&action, 4);
    hall::Send(msg);
}

void ShowRoomPopMenu(Ctl2D::CCtlStatic* menu, std::span<Ctl2D::CCtlEventSink* const> entries,
                     const Ctl2D::CCtlEventSink* sizing, int32_t maxX, int32_t maxY) {
    if (menu != nullptr) {
        // Has to come first, as the placing below starts from the menu's position at the cursor.
        menu->MoveToCursor();
        // A null `sizing`, or one that is not a sprite, counts as 0 by 0.
        const auto* const  size = dynamic_cast<const Ctl2D::CCtlSprite*>(sizing);
        const RoomPopPoint at =
            PlaceRoomPopMenu(maxX, maxY, size != nullptr ? size->GetWidth() : 0,
                             size != nullptr ? size->GetHeight() : 0,
                             static_cast<int32_t>(menu->m_x), static_cast<int32_t>(menu->m_y));
        menu->m_x = static_cast<float>(at.x);
        menu->m_y = static_cast<float>(at.y);
        menu->Show(true);
    }
    int32_t y = 0;
    // Hidden entries take no row, so callers set what is shown beforehand: with the middle one of
    // three hidden, the others stand at 0 and 27. A null entry fails the cast and is skipped.
    for (Ctl2D::CCtlEventSink* const entry : entries) {
        auto* const sprite = dynamic_cast<Ctl2D::CCtlSprite*>(entry);
        if (sprite != nullptr && entry->IsShownFlag()) {
            sprite->m_y = static_cast<float>(y);
            y += POP_ROW_STEP;
        }
    }
}
