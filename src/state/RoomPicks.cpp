#include "state/RoomPicks.h"

#include "2DControl/CtlButton.h"
#include "2DControl/CtlEdit.h"
#include "2DControl/CtlEditText.h"
#include "MrvUIMgr.h"
#include "gamedata/InterMotionTable.h"
#include "gamedata/PlayerInfo.h"
#include "platform/Gbk.h"

namespace {

constexpr size_t  WHISPER_NAME_CUT   = 49;
constexpr int32_t ACTION_FONT_WEIGHT = 700;

}  // namespace

int32_t NearestPickedSeat(const std::vector<int32_t>&                         picks,
                          const std::function<std::optional<float>(int32_t)>& depthOf) {
    int32_t best      = -1;
    float   bestDepth = 0.0f;
    for (const int32_t seat : picks) {
        const std::optional<float> depth = depthOf(seat);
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
    for (int32_t i = 0; table != nullptr && i < PET_ACTIONS; ++i) {
        const bool inRow = row == 0 ? table[i].alone : table[i].partner;
        if (inRow && (pet.learnedActions & (1u << i)) != 0 && listed < items.size()) {
            items[listed++]->SetText(Gbk(table[i].name));
        }
    }
    buttons.ShowItems(listed);
    return listed;
}

void StartRoomWhisper(const std::string& gbkName, const std::string& localName) {
    const std::string name = GbkTruncate(gbkName, WHISPER_NAME_CUT);
    if (name.empty() || name == localName || g_pMrvUIMgr == nullptr) {
        return;  // no whisper to oneself
    }
    if (auto* const edit = g_pMrvUIMgr->FindControlAs<Ctl2D::CCtlEdit>("ChatEdit")) {
        edit->GetTextEngine()->SetText(("[" + name + "] ").c_str());
        SetEditFocus(*edit);
    }
}
