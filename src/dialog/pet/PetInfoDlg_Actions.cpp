// The pet dialog's actions on the selected pet: carry, rest, outing, recall, abandon, renewal,
// evolution and renaming, and the renewal window of an expired garment. Spending and giving a
// pet away go through the security password. Nothing is sent without a selected pet.

#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlListCtrl.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/PetInfoDlg_local.h"
#include "dialog/pet/PetTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"

namespace pd = petdlg;
using pettables::EvolutionCost;
using pettables::KIND_CAT_GIRL;
using pettables::KIND_GIRL;
using pettables::RenewalPrice;

namespace {

// Tenths, used only for the price texts from FormatPriceText. ShowRenewBalance works out the same
// cut as 88 / 100 in integers, so a new rate has to be set in both places or the label and the
// balance disagree.
constexpr float   RENEW_DISCOUNT = 8.8f;  // tenths: the renewal's 88 %
constexpr uint8_t STATE_REST     = 0;
constexpr uint8_t STATE_CARRY    = 1;
// Four bytes wide because OnGoRiskAnswer writes four bytes from its address; a narrower type here
// would make that write read past the constant.
constexpr int32_t STATE_OUTING   = 3;

// Takes the way through the security password instead of GameSend. Abandoning, pet renewal,
// evolution, learning a move and garment renewal use it; state changes and item use do not.
void SendGuarded(const CMsg& msg) {
    CSecurityPassword::GetInstance().Send(msg, 1);
}

// The pet id goes first as four bytes. Callers append the rest in the order the request needs,
// such as the state after it in OnTakeOn or the move in OnLearnAnswer.
CMsg PetIdMsg(uint16_t id, int32_t petId) {
    CMsg msg(id);
    msg.WriteData(&petId, 4);
    return msg;
}

// The result points into the record and lives only as long as it does. Null means the currency is
// neither M nor G and the record has no choice of terms; that differs from an empty table, so
// callers test the two apart.
const std::vector<CItemPriceOption>* OptionsOf(const CItemInfo& record) {
    if (record.currency == CURRENCY_M) {
        return &record.optionsM;
    }
    if (record.currency == CURRENCY_G) {
        return &record.optionsG;
    }
    return nullptr;
}

}  // namespace

void CPetInfoDlg::OnTakeOn() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    CMsg msg = PetIdMsg(MSG_PET_STATE_CHANGE, pet->petId);
    msg.WriteData(&STATE_CARRY, 1);
    GameSend(msg, 1);
    // The layer stays disabled while the request is under way. OnPetStateAck enables it at once on
    // a refusal; after a success OnPetListAck does so, when the new list has been applied.
    pd::EnableDialogLayer(false);
    m_layerDisabled = 1;
}

void CPetInfoDlg::OnGoRest() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    CMsg msg = PetIdMsg(MSG_PET_STATE_CHANGE, pet->petId);
    msg.WriteData(&STATE_REST, 1);
    GameSend(msg, 1);
    pd::EnableDialogLayer(false);
    m_layerDisabled = 1;
}

void CPetInfoDlg::OnGoRisk() {
    if (SelectedPet() == nullptr) {
        return;
    }
    // Only the question is opened here. OnGoRiskAnswer looks the pet up again, because the list
    // may be replaced before the player answers.
    Ask(3, Gbk("确定要让伙伴外出探宝吗？（每次探宝需耗费30分钟） "),
        [this](int32_t answer) { OnGoRiskAnswer(answer); });
}

void CPetInfoDlg::OnGoRiskAnswer(int32_t answer) {
    const CAvatarInfo* const pet = SelectedPet();
    if (!IsConfirm(answer) || pet == nullptr) {
        return;
    }
    // The outing's state goes as four bytes, the others as one.
    CMsg msg = PetIdMsg(MSG_PET_STATE_CHANGE, pet->petId);
    msg.WriteData(&STATE_OUTING, 4);
    GameSend(msg, 1);
    pd::EnableDialogLayer(false);
    m_layerDisabled = 1;
}

// The recall request has no body, so unlike the state changes neither the question nor its answer
// looks at the selection.
void CPetInfoDlg::OnCallBack() {
    Ask(3, Gbk("您的伙伴正在探险,确定召回吗?  "),
        [this](int32_t answer) { OnCallBackAnswer(answer); });
}

void CPetInfoDlg::OnCallBackAnswer(int32_t answer) {
    if (IsConfirm(answer)) {
        pd::SendEmpty(MSG_PET_RECALL, 1);
    }
}

void CPetInfoDlg::OnAbandon() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    Ask(3, pd::Fill("确定要遗弃伙伴%s吗?", {std::string(TextOf(pet->name))}),
        [this](int32_t answer) { OnAbandonAnswer(answer); });
}

void CPetInfoDlg::OnAbandonAnswer(int32_t answer) {
    // Enabled before the answer is tested, so a refusal or a vanished pet still leaves the window
    // usable.
    pd::Enable("PetInfo", true);
    const CAvatarInfo* const pet = SelectedPet();
    if (!IsConfirm(answer) || pet == nullptr) {
        return;
    }
    pd::EnableDialogLayer(false);
    m_layerDisabled = 1;
    SendGuarded(PetIdMsg(MSG_PET_ABANDON, pet->petId));
}

void CPetInfoDlg::OnRenewPet() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    // The price depends on the pet's kind and is only shown to the player; the request that
    // follows carries the pet id and no amount.
    Ask(3,
        pd::Fill("您的伙伴已到期，花费%sM币，就能永久拥有伙伴%s!",
                 {std::to_string(RenewalPrice(pet->kind)), std::string(TextOf(pet->name))}),
        [this](int32_t answer) { OnRenewPetAnswer(answer); });
}

void CPetInfoDlg::OnRenewPetAnswer(int32_t answer) {
    const CAvatarInfo* const pet = SelectedPet();
    if (IsConfirm(answer) && pet != nullptr) {
        SendGuarded(PetIdMsg(MSG_PET_RENEW, pet->petId));
    }
}

void CPetInfoDlg::OnClaim() {
    // No request claims a waiting pet; the panel stays usable rather than locked for good.
    MRV_LOG_INFO("claiming a waiting pet sends nothing");
}

// --- evolution ---------------------------------------------------------------------------------

void CPetInfoDlg::OnEvolve() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    // All four pictures are hidden first, because the code below touches at most one of them and
    // one shown for an earlier pet would otherwise stay.
    for (const char* const name : {"girl2", "girl3", "maonv2", "maonv3"}) {
        pd::Show(name, false);
    }
    pd::SetLabelText("labelevolution",
                     pd::Fill("伙伴进化需要%sM币，确定要进化吗？",
                              {std::to_string(EvolutionCost(pet->kind, pet->stage))}));
    // The picture is that of the next stage: a cat girl at stage 1 shows maonv2, at stage 2
    // maonv3. At another stage maonv3 is set with false and stays hidden. Other kinds show no
    // picture, only the cost.
    if (pet->kind == KIND_CAT_GIRL) {
        pd::Show(pet->stage == 1 ? "maonv2" : "maonv3", pet->stage == 1 || pet->stage == 2);
    } else if (pet->kind == KIND_GIRL) {
        pd::Show(pet->stage == 1 ? "girl2" : "girl3", pet->stage == 1 || pet->stage == 2);
    }
    pd::Show("Petevolution", true);
    pd::Enable("Petevolution", true);
    // The main window is locked while the question is open; OnEvolutionOk and OnEvolutionCancel
    // both unlock it.
    pd::Enable("PetInfo", false);
}

void CPetInfoDlg::OnEvolutionOk() {
    const CAvatarInfo* const pet = SelectedPet();
    // The question is closed and the main window unlocked before the pet is tested, so a missing
    // pet cannot leave the dialog locked.
    pd::Show("Petevolution", false);
    pd::Enable("Petevolution", false);
    pd::Enable("PetInfo", true);
    if (pet == nullptr) {
        return;
    }
    SendGuarded(PetIdMsg(MSG_PET_EVOLVE, pet->petId));
    if (UI() != nullptr) {
        // This waiting box is closed by OnEvolveAck when the evolution has succeeded.
        UI()->OpenMessageBox(0, 1, 0, 0);
        UI()->SetMessageString(Gbk("请稍候……"));
    }
}

void CPetInfoDlg::OnEvolutionCancel() {
    pd::Show("Petevolution", false);
    pd::Enable("Petevolution", false);
    pd::Enable("PetInfo", true);
}

// --- renaming ----------------------------------------------------------------------------------

void CPetInfoDlg::OpenRenameWindow() {
    const CAvatarInfo* const pet = SelectedPet();
    pd::Show("PetChangename", true);
    pd::Enable("PetInfo", false);
    pd::SetLabelText("lastpetname",
                     pet != nullptr ? std::string(TextOf(pet->name)) : std::string());
}

void CPetInfoDlg::OnRenameOk() {
    const CAvatarInfo* const pet = SelectedPet();
    if (pet == nullptr) {
        return;
    }
    const std::string typed    = pd::EditText("Petname");
    const std::string filtered = m_wordFilter.Filter(typed);
    // A name the filter would alter is refused rather than sent in its altered form. The rename
    // window stays open so the player can correct it.
    if (filtered != typed) {
        pd::Box(1, "伙伴名含有非法字符");
        return;
    }
    // The offset of the page plus the slot on it gives the place in the list: offset 8 and slot 2
    // name entry 10. If the list has no such entry, the code of the plain rename card is sent.
    const int32_t index = m_consumableOffset + m_chosenConsumable;
    const int32_t card  = index >= 0 && index < static_cast<int32_t>(m_consumables.size())
                              ? m_consumables[static_cast<size_t>(index)].code
                              : RENAME_CARD;
    CMsg          msg(MSG_PET_USE_ITEM);
    // The same head as in OnUseItemAnswer, card code and then pet id, with the new name added at
    // the end. OnUseItemAck closes the window once the card has been used.
    msg.WriteData(&card, 4).WriteData(&pet->petId, 4);
    msg << typed.c_str();
    GameSend(msg, 1);
}

void CPetInfoDlg::OnRenameCancel() {
    pd::Show("PetChangename", false);
    pd::Enable("PetInfo", true);
    pd::SetLabelText("lastpetname", "");
    pd::SetEditText("Petname", "");
}

// --- garment renewal ---------------------------------------------------------------------------

void CPetInfoDlg::ShowRenewBalance(int32_t price) {
    const CPlayerInfo* const local = Local();
    if (local == nullptr || m_renewalRecord == nullptr) {
        return;
    }
    // Whatever is not M counts as G here. That holds because both callers come here only after
    // OptionsOf has found a table, which it does for these two currencies alone.
    const bool    inM     = m_renewalRecord->currency == CURRENCY_M;
    const int32_t balance = inM ? local->mMoney : local->gMoney;
    // The product is widened first, since a price of 30,000,000 times 88 no longer fits in 32
    // bits. The division drops the fraction: 99 costs 87.
    const auto    cost    = static_cast<int32_t>(static_cast<int64_t>(price) * 88 / 100);
    char          text[32];
    // The label shows what would be left after paying, and a balance too small for the price
    // appears as a negative number.
    std::snprintf(text, sizeof text, inM ? "%d M" : "%d G", balance - cost);
    pd::SetLabelText(inM ? "M_count" : "G_count", text);
}

void CPetInfoDlg::OpenRenewWindow(const CItemInfo& record) {
    pd::SetLabelText("CurPrice", "");
    pd::SetLabelText("ItemName", "");
    // Cleared so that the option chosen for an earlier garment cannot be sent for this one.
    m_renewalOptionCode = 0;
    pd::Show("RenewWin", true);
    pd::Enable("PetInfo", false);
    pd::Show("PetInfo", false);
    pd::SetLabelText("ItemName", std::string(record.name));
    if (auto* const show = pd::Find<Ctl2D::CCtlAvtShow>("AvatarItem")) {
        // A preview that throws is logged and the window goes on without a picture, since the
        // renewal itself does not need it.
        try {
            show->ShowItem(record.code, 1);
        } catch (const CMrvException& e) {
            MRV_LOG_ERROR("renewed item %d shows nothing: %s", record.code, e.what());
        }
    }
    // Only the address is kept, so the record must outlive the window's use. It is set before the
    // first option is shown because ShowRenewBalance does nothing without it.
    m_renewalRecord                                 = &record;
    auto* const                                list = pd::Find<Ctl2D::CCtlListCtrl>("price_list");
    const std::vector<CItemPriceOption>* const options = OptionsOf(record);
    if (list != nullptr) {
        list->DeleteAllItems();
    }
    // With no table of terms the record's own code is what gets renewed, and the price button is
    // hidden because there is nothing to choose.
    if (options == nullptr) {
        m_renewalOptionCode = record.code;
        pd::SetLabelText("CurPrice", record.FormatPriceText(-1, RENEW_DISCOUNT));
        pd::Show("price", false);
        return;
    }
    pd::Show("price", true);
    // Rows are inserted in the order of the options, and OnPriceRow relies on that when it uses
    // the row as an index.
    for (size_t k = 0; k < options->size() && list != nullptr; ++k) {
        list->InsertItemAt(static_cast<int32_t>(k),
                           record.FormatPriceText(static_cast<int32_t>(k), RENEW_DISCOUNT).c_str());
    }
    if (!options->empty()) {
        // The first option is chosen at once, so pressing renew without opening the list sends a
        // code that matches the price on show.
        m_renewalOptionCode = options->front().recordId;
        pd::SetLabelText("CurPrice", record.FormatPriceText(0, RENEW_DISCOUNT));
        ShowRenewBalance(options->front().price);
    }
}

void CPetInfoDlg::OnPriceButton() {
    pd::Show("price_list", !pd::IsVisible("price_list"));
}

void CPetInfoDlg::OnPriceRow(int32_t row) {
    if (m_renewalRecord == nullptr) {
        return;
    }
    const std::vector<CItemPriceOption>* const options = OptionsOf(*m_renewalRecord);
    // The negative test comes before the cast, which would turn -1 into a huge index. A row
    // outside the table leaves the earlier choice and the open list as they are.
    if (options == nullptr || row < 0 || static_cast<size_t>(row) >= options->size()) {
        return;
    }
    const CItemPriceOption& option = (*options)[static_cast<size_t>(row)];
    m_renewalOptionCode            = option.recordId;
    pd::SetLabelText("CurPrice", m_renewalRecord->FormatPriceText(row, RENEW_DISCOUNT));
    ShowRenewBalance(option.price);
    pd::Show("price_list", false);
}

// Sends the code last set by OpenRenewWindow or OnPriceRow. The window stays open until
// OnItemRenewAck closes it.
void CPetInfoDlg::OnRenewItem() {
    CMsg           msg(MSG_ITEM_RENEW);
    const uint32_t code = static_cast<uint32_t>(m_renewalOptionCode);
    msg.WriteData(&code, 4);
    SendGuarded(msg);
}

void CPetInfoDlg::OnNotRenew() {
    pd::Show("RenewWin", false);
    // OpenRenewWindow both hid and disabled the main window, so both have to be undone.
    pd::Show("PetInfo", true);
    pd::Enable("PetInfo", true);
}

// --- answers -----------------------------------------------------------------------------------

void CPetInfoDlg::OnLearnAnswer(int32_t answer) {
    const CAvatarInfo* const pet = SelectedPet();
    // 255 marks that no move is chosen. It is tested on the slot itself, before the offset is
    // added and the mark is lost.
    if (!IsConfirm(answer) || pet == nullptr || m_chosenMove == 255) {
        return;
    }
    CMsg          msg  = PetIdMsg(MSG_PET_LEARN_MOTION, pet->petId);
    // The slot becomes a place in the whole list of moves: slot 3 at offset 8 gives 11. It travels
    // as a single byte.
    const uint8_t move = static_cast<uint8_t>(m_chosenMove + m_moveOffset);
    msg.WriteData(&move, 1);
    SendGuarded(msg);
}

void CPetInfoDlg::OnUseItemAnswer(int32_t answer) {
    const CAvatarInfo* const pet   = SelectedPet();
    const int32_t            index = m_consumableOffset + m_chosenConsumable;
    // The range is tested at the answer because a new item list may have replaced m_consumables
    // while the question was open.
    if (!IsConfirm(answer) || pet == nullptr || index < 0 ||
        index >= static_cast<int32_t>(m_consumables.size())) {
        return;
    }
    CMsg msg(MSG_PET_USE_ITEM);
    msg.WriteData(&m_consumables[static_cast<size_t>(index)].code, 4).WriteData(&pet->petId, 4);
    GameSend(msg, 1);
}

void CPetInfoDlg::OnSellAnswer(int32_t answer) {
    // The offer names an item from a list no reply fills: there is nothing to sell.
    if (IsConfirm(answer)) {
        MRV_LOG_INFO("the pet item sale has no item to name; nothing sent");
    }
}

// Answers the renewal question of OnItemPriceAck. That reply is read for a name, amounts and a
// term but no item code, so a yes is only logged.
void CPetInfoDlg::OnItemRenewAnswer(int32_t answer) {
    if (IsConfirm(answer)) {
        MRV_LOG_INFO("the pet item renewal offer has no item to name; nothing sent");
    }
}
