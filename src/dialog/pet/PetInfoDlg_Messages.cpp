// The pet dialog's replies. Each is read whole first; a short one, or a count past its body, is
// logged and changes nothing. The pet list reads the same pet record as the profile does.

#include <algorithm>
#include <memory>

#include "2DControl/CtlAvtShow.h"
#include "dialog/pet/PetInfoDlg.h"
#include "dialog/pet/PetInfoDlg_local.h"
#include "dialog/pet/PetTables.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/PlayerInfoMgr_PetFields.h"
#include "net/MsgIds.h"
#include "platform/MrvException.h"
#include "platform/MrvMath.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "world/EffectEmitter.h"

namespace pd = petdlg;
using pettables::AbandonText;
using pettables::ChargeText;
using pettables::EvolveText;
using pettables::ItemRenewText;
using pettables::LearnText;
using pettables::MoveAt;
using pettables::PetMove;
using pettables::RenewText;
using pettables::StateText;
using pettables::UseItemText;

namespace {

constexpr int32_t SOUND_EVOLVED       = 150;
constexpr int32_t EFFECT_EVOLUTION    = 78;
// The smallest size of one entry, 13 bytes, counting each string as a single byte. It must follow
// the fields read in OnPetItemListAck, or PetCountFits refuses good lists or lets impossible
// counts pass.
constexpr size_t  PET_ITEM_MIN_BYTES  = 4 + 2 + 1 + 1 + 1 + 1 + 2 + 1;  // strings empty
// 11 bytes, without the extra byte or four bytes that some codes add. It is therefore a lower
// bound, and an entry cut short in those extras is caught by Whole after the loop.
constexpr size_t  USED_ITEM_MIN_BYTES = 4 + 2 + 1 + 1 + 1 + 2;

// Called once after a run of reads rather than after each. Until it has returned true the values
// read may be meaningless and must not reach the dialog or the player.
bool Whole(const CMsg& msg, const char* what) {
    if (msg.IsBad()) {
        MRV_LOG_WARNING("%s %u came short; ignored", what, msg.GetID());
        return false;
    }
    return true;
}

// Stands between reading a count and looping or allocating by it. With 13 bytes an entry, a count
// of 100 needs 1300 bytes still unread. Negative counts are refused first, since the cast would
// make them huge.
bool PetCountFits(const CMsg& msg, int64_t count, size_t entryBytes, const char* what) {
    if (msg.IsBad() || count < 0 ||
        static_cast<uint64_t>(count) * entryBytes > msg.GetRemaining()) {
        MRV_LOG_WARNING("%s %u promises %lld entries in %zu bytes; ignored", what, msg.GetID(),
                        static_cast<long long>(count), msg.GetRemaining());
        return false;
    }
    return true;
}

// Null stands for a result that is passed over in silence; OnLearnMotionAck uses this on purpose.
void BoxText(const char* utf8) {
    if (utf8 != nullptr) {
        pd::Box(1, utf8);
    }
}

}  // namespace

void CPetInfoDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr) {
        return;
    }
    switch (msg->GetID()) {
        case MSG_PET_CHARGE_ACK:
            OnPetChargeAck(*msg);
            break;
        case MSG_PET_ABANDONED:
            OnAbandonAck(*msg);
            break;
        case MSG_PET_ITEM_USED:
            OnUseItemAck(*msg);
            break;
        case MSG_PET_STATE_CHANGED:
            OnPetStateAck(*msg);
            break;
        case MSG_PET_STORAGE_EXPANDED:
            OnStorageExpandAck(*msg);
            break;
        case MSG_OWN_PET_CHANGED:
            OnPetListAck(*msg);
            break;
        // The body is not read; the message only prompts a fresh pet list, which brings the
        // adventure value with it.
        case MSG_PET_ADVENTURE:
            pd::SendEmpty(MSG_PET_LIST_REQUEST, 0);
            break;
        case MSG_PET_ITEM_LIST:
            OnPetItemListAck(*msg);
            break;
        case MSG_PET_ITEM_SOLD:
            OnItemSellAck(*msg);
            break;
        case MSG_PET_STATE:
            OnPetStatusAck(*msg);
            break;
        case MSG_PET_RENEWED:
            OnPetRenewAck(*msg);
            break;
        case MSG_PET_RECALLED:
            OnRecallAck(*msg);
            break;
        case MSG_PET_LEVEL:
            OnEvolveAck(*msg);
            break;
        case MSG_PET_MOTION_LEARNED:
            OnLearnMotionAck(*msg);
            break;
        case MSG_ITEM_RENEWED:
            OnItemRenewAck(*msg);
            break;
        case MSG_ITEM_SALE_PRICE:
            OnItemPriceAck(*msg);
            break;
        default:
            break;
    }
}

void CPetInfoDlg::OnPetChargeAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    pd::Read<int32_t>(msg);
    const auto spent = pd::Read<int32_t>(msg);
    if (!Whole(msg, "pet charge")) {
        return;
    }
    if (CPlayerInfo* const local = Local()) {
        // The amount is widened before it is negated, because the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        local->mMoney = AddMoney(local->mMoney, -int64_t{spent});
    }
    if (result == 0) {
        pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
        return;
    }
    BoxText(ChargeText(result));
}

void CPetInfoDlg::OnAbandonAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    pd::Read<int32_t>(msg);
    // The layer that OnAbandonAnswer disabled comes back before the reply is checked, so even a
    // short one does not leave the dialog locked.
    pd::EnableDialogLayer(true);
    m_layerDisabled = 0;
    if (!Whole(msg, "pet abandon")) {
        return;
    }
    if (result == 0) {
        pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
        // The slot of the abandoned pet may be empty or hold another pet in the coming list, so
        // the selection goes back to the first.
        m_selected = 0;
        return;
    }
    pd::Box(1, AbandonText(result));
}

void CPetInfoDlg::OnUseItemAck(CMsg& msg) {
    pd::EnableDialogLayer(true);
    m_layerDisabled   = 0;
    const auto result = pd::Read<int32_t>(msg);
    // The result decides what follows it in the body: minutes for -11, nothing for the other
    // failures, a counted list for 0. Each way checks the message only after reading its own part.
    if (result == -11) {
        const auto minutes = pd::Read<int32_t>(msg);
        if (Whole(msg, "pet item use")) {
            pd::BoxGbk(
                1, pd::Fill("您的伙伴刚吃过蛋糕\n请过%s分钟后再试试", {std::to_string(minutes)}));
        }
        return;
    }
    if (result != 0) {
        if (Whole(msg, "pet item use")) {
            BoxText(UseItemText(result));
        }
        return;
    }
    const auto n = pd::Read<int32_t>(msg);
    if (!PetCountFits(msg, n, USED_ITEM_MIN_BYTES, "pet item use")) {
        return;
    }
    int32_t code = 0, gained = 0;
    uint8_t upset = 0;
    // Entries are read to move through the body, but code, gained and upset are overwritten each
    // time, so the notices below speak of the last entry only.
    for (int32_t i = 0; i < n; ++i) {
        std::string validity, name;
        code = pd::Read<int32_t>(msg);
        pd::Read<uint16_t>(msg);
        msg >> validity;
        pd::Read<uint8_t>(msg);
        msg >> name;
        pd::Read<uint16_t>(msg);
        // These extras exist for the listed codes alone. Reading one for another code, or leaving
        // one out, would shift every later field. Both values fall back to 0 for an entry without
        // them.
        upset  = code == 1090000 ? pd::Read<uint8_t>(msg) : 0;
        gained = code == 1090007 || code == 1090008 || code == 1090010 ? pd::Read<int32_t>(msg) : 0;
    }
    if (!Whole(msg, "pet item use")) {
        return;
    }
    // Requested even when the list of used items is empty, in which case no notice follows.
    pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
    if (n == 0) {
        return;
    }
    const CAvatarInfo* const pet  = SelectedPet();
    // A copy of the name as it stands now, from the list held before the requested one arrives.
    const std::string        name = pet != nullptr ? std::string(TextOf(pet->name)) : std::string();
    switch (code) {
        case 1090005:
            m_candy.fill(1);
            pd::Box(1, "您的伙伴乐滋滋的吃了糖果，心情值上升10");
            break;
        case 1090006:
            pd::Box(1, "您的伙伴兴高采烈滴吃了粽子，饱食度恢复50，心情值上升10");
            break;
        case 1090007:
        case 1090008:
        case 1090010:
            pd::BoxGbk(1, pd::Fill("%s吃了蛋糕后经验值增长了%s\n（1小时内不能再次食用）",
                                   {name, std::to_string(gained)}));
            break;
        // The rename window closes only here, after the server has accepted the card, with the
        // same clean-up as OnRenameCancel.
        case RENAME_CARD:
            pd::Box(1, "恭喜!伙伴改名成功!");
            pd::Show("PetChangename", false);
            pd::Enable("PetInfo", true);
            pd::SetLabelText("lastpetname", "");
            pd::SetEditText("Petname", "");
            break;
        case MONSTER_CARD:
            // The ten minutes are fixed text and do not come from the reply.
            pd::BoxGbk(1, pd::Fill("您的%s怪兽携带时间延长了%s分钟。", {name, "10"}));
            break;
        default:
            break;
    }
    // Only code 1090000 can set this, so the notice appears after that item and no other.
    if (upset == 1) {
        pd::Box(1, "糟糕！您的伙伴吃坏了肚子，饱食度减少了");
    }
}

void CPetInfoDlg::OnPetStateAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    pd::Read<int32_t>(msg);
    if (!Whole(msg, "pet state")) {
        return;
    }
    if (result == 0) {
        pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
        if (CPlayerInfo* const local = Local()) {
            // The local player drops its baby and the id along with it at once, without waiting
            // for the list that has just been requested.
            local->SetBaby(nullptr);
            local->babyId = -1;
        }
        return;  // the layer comes back with the pet list
    }
    // No list follows a refusal, so the layer has to be enabled here.
    pd::Box(1, StateText(result));
    pd::EnableDialogLayer(true);
    m_layerDisabled = 0;
}

void CPetInfoDlg::OnStorageExpandAck(CMsg& msg) {
    const auto kind   = pd::Read<int32_t>(msg);
    const auto result = pd::Read<int32_t>(msg);
    int32_t    spent = 0, size = 0;
    // The amount and the new size are in the body only after a success; reading them after a
    // failure would mark a good reply as short.
    if (result == 0) {
        spent = pd::Read<int32_t>(msg);
        size  = pd::Read<int32_t>(msg);
    }
    if (!Whole(msg, "pet storage")) {
        return;
    }
    if (result == -2) {
        pd::Box(1, "已达到最大空间 ");
    }
    if (result != 0) {
        return;
    }
    m_storageCapacity = size;
    pd::BoxGbk(1, pd::Fill("空间扩充至%s栏 ", {std::to_string(size)}));
    if (auto* const scroll = pd::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        // The last position leaves four units in view: size 320 gives 0 to 316, and a size below 4
        // gives 0 to 0 rather than a negative end. The old position is clamped to the new range.
        scroll->SetRange(0, std::max(size - 4, 0));
        scroll->SetPosition(std::clamp(scroll->GetPosition(), 0, std::max(size - 4, 0)));
    }
    CPlayerInfo* const local = Local();
    if (local == nullptr) {
        return;
    }
    // The place in this table is the index in storageSizes, so kind 1200 sets entry 2. The order
    // must match that array; an unknown kind sets no entry.
    static constexpr int32_t kKinds[] = {1000, 1100, 1200, 1300};
    for (size_t k = 0; k < 4; ++k) {
        if (kKinds[k] == kind) {
            // The field is one byte, so a size of 320 is stored as 255 while m_storageCapacity
            // keeps the full number.
            local->storageSizes[k] = static_cast<uint8_t>(std::clamp(size, 0, 255));
        }
    }
    local->gMoney = AddMoney(local->gMoney, -int64_t{spent});
}

void CPetInfoDlg::OnPetListAck(CMsg& msg) {
    const auto n = pd::Read<uint8_t>(msg);
    if (!PetCountFits(msg, n, PET_RECORD_MIN_BYTES, "pet list")) {
        return;
    }
    // The new pets are gathered here and the player's own stay untouched until the whole message
    // has proved good.
    std::vector<std::unique_ptr<CAvatarInfo>> pets;
    bool                                      outing = false, monster = false;
    for (int32_t i = 0; i < n; ++i) {
        auto pet = std::make_unique<CAvatarInfo>();
        ReadPetFields(msg, *pet);
        // These two flags tell which numbers follow the records, so they are taken from every
        // record, including those past the sixteenth. With both set, the adventure value comes
        // before the minutes.
        outing  = outing || pet->state == 3;
        monster = monster || pet->isMonster != 0;
        pets.push_back(std::move(pet));
    }
    const uint32_t     adventure = outing ? pd::Read<uint32_t>(msg) : 0;
    const uint32_t     minutes   = monster ? pd::Read<uint32_t>(msg) : 0;
    CPlayerInfo* const local     = Local();
    if (!Whole(msg, "pet list") || local == nullptr) {
        return;
    }
    // Cut only after all records and the trailing numbers were read; stopping at sixteen would
    // take the next record for those numbers.
    if (n > PETS) {
        MRV_LOG_WARNING("the pet list holds %u pets; the first %d are kept", n, PETS);
        pets.resize(PETS);
    }

    pd::Show("win_gift_counter", false);
    // The countdown is stopped for each list and started again below only if a monster is among
    // the pets.
    m_countdownRunning = 0;
    const auto kept    = static_cast<uint8_t>(pets.size());
    m_petCount         = kept;
    local->petCount    = kept;
    // Dropped before the slots are refilled, so the carried pet never refers to one that is being
    // replaced, and a list without a carried pet leaves none.
    local->ClearCarriedPet();
    local->carriedPetId = -1;
    if (kept == 0) {
        ClearPetPanel();
        local->ReleasePetsFrom(0);  // an empty list frees the slots, as a shorter one does
        pd::SendEmpty(MSG_PLAYER_INFO_REQUEST, 0);
    } else {
        // Starts from 0 so that the highest level is that of this list and not of a pet that has
        // gone.
        local->maxPetLevel = 0;
        int32_t carried    = -1;
        for (size_t i = 0; i < pets.size(); ++i) {
            local->maxPetLevel = std::max(local->maxPetLevel, pets[i]->level);
            if (pets[i]->state == 1) {
                carried             = static_cast<int32_t>(i);
                local->carriedPetId = pets[i]->petId;
            }
            // Level, state and id are read before this line, because the move leaves pets[i]
            // empty. The preview has to take the pet from its slot in the player.
            local->SetPet(i, std::move(pets[i]));
            BuildPreview(static_cast<int32_t>(i), *local->GetPet(i));
        }
        // Frees the slots beyond the new list: going from five pets to three releases those from
        // index 3 on. The carried pet is set afterwards, once its slot is filled.
        local->ReleasePetsFrom(kept);
        if (carried >= 0) {
            local->SetCarriedPet(static_cast<size_t>(carried));
        }
        if (outing) {
            // Capped while still unsigned; a cast of a very large value first could come out
            // negative and slip under the cap.
            m_adventureValue = static_cast<int32_t>(std::min<uint32_t>(adventure, 99));
        }
        if (monster) {
            // The server's minutes count only when no time is held. A list that arrives during a
            // countdown lets it run on instead of setting it back.
            if (m_countdownRemaining < 0) {
                m_countdownRemaining =
                    static_cast<int32_t>(std::min<uint64_t>(uint64_t{minutes} * 60000, INT32_MAX));
            }
            pd::Show("win_gift_counter", true);
            m_countdownTick    = Now();
            m_countdownRunning = 1;
        }
        ShowOnlyPreview(-1);
        // A selection that still has a pet is kept across lists. Only when its slot is empty does
        // it move to the carried pet, if there is one.
        if (local->GetPet(static_cast<size_t>(m_selected)) == nullptr && carried >= 0) {
            m_selected = carried;
        }
        ShowOnlyPreview(m_selected);
        FillPetPanel(SelectedPet());
        // One pet has nothing to step through; a later, longer list brings the steps back.
        pd::Show("prev", kept > 1);
        pd::Show("next", kept > 1);
    }
    // Asked for last because OnPetItemListAck dresses the previews, which must have been built for
    // the new pets by then.
    pd::SendEmpty(MSG_PET_ITEM_LIST_REQUEST, 1);
    pd::EnableDialogLayer(true);
    m_layerDisabled = 0;
}

void CPetInfoDlg::OnPetItemListAck(CMsg& msg) {
    const auto n = pd::Read<int32_t>(msg);
    if (!PetCountFits(msg, n, PET_ITEM_MIN_BYTES, "pet item list")) {
        return;
    }
    // Allocated only after the count has been checked against the body, so a false count cannot
    // ask for a huge block.
    std::vector<PetItem> items(static_cast<size_t>(n));
    for (PetItem& e : items) {
        e.code    = pd::Read<int32_t>(msg);
        e.count   = pd::Read<uint16_t>(msg);
        e.expired = pd::Read<uint8_t>(msg);
        msg >> e.validity;
        e.currency = pd::Read<uint8_t>(msg);
        msg >> e.name;
        e.levelLimit = pd::Read<uint16_t>(msg);
        e.worn       = pd::Read<uint8_t>(msg);
    }
    if (!Whole(msg, "pet item list")) {
        return;
    }
    m_allItems.clear();
    m_garments.clear();
    m_consumables.clear();
    for (PetItem& e : items) {
        // The monster card, 101031, lies outside the range of the other consumables and is named
        // apart. Entries with a count of 0 are left off this page but stay in m_allItems.
        if (((e.code >= 1090000 && e.code < 1099999) || e.code == MONSTER_CARD) && e.count > 0) {
            m_consumables.push_back(e);
        }
        // Code 1035000, for one, is a garment. Unlike a consumable it is listed whatever its count
        // says.
        if (e.code >= 1030000 && e.code < 1060000) {
            m_garments.push_back(e);
        }
        // The move comes last because it empties the entry, and the two pages above need their
        // copies first.
        m_allItems.push_back(std::move(e));
    }
    // The slots are cleared while the lists are already new, then the previews are dressed and the
    // open page drawn from them.
    ClearPageSlots();
    DressWornItemPreviews();
    DrawSelectedPage();
}

void CPetInfoDlg::OnItemSellAck(CMsg& msg) {
    pd::Read<uint16_t>(msg);
    const auto result = pd::Read<int32_t>(msg);
    if (Whole(msg, "pet item sale") && result == 0) {
        pd::SendEmpty(MSG_PET_ITEM_LIST_REQUEST, 0);
    }
}

void CPetInfoDlg::OnPetStatusAck(CMsg& msg) {
    const std::optional<PetStatus> status = ReadPetStatus(msg);
    // An empty result means the status could not be read, and the pet and the panel stay as they
    // were.
    if (!status) {
        return;
    }
    const CPlayerInfo* const local = Local();
    // The status belongs to the carried pet, which need not be the one on show. The panel is
    // refilled from the selected pet, so the new values appear only when the two are the same.
    if (CAvatarInfo* const pet = local != nullptr ? local->GetCarriedPet() : nullptr) {
        pet->level      = status->stateByte;
        pet->experience = status->stateValue;
        pet->hunger     = status->hunger;
        pet->mood       = status->mood;
        pet->vigour     = status->third;
    }
    FillPetPanel(SelectedPet());
}

void CPetInfoDlg::OnPetRenewAck(CMsg& msg) {
    pd::Read<int32_t>(msg);
    const auto result = pd::Read<int32_t>(msg);
    // Present only after a success, so a failure must not try to read it.
    const auto fame   = result == 0 ? pd::Read<int32_t>(msg) : 0;
    if (!Whole(msg, "pet renewal")) {
        return;
    }
    if (result != 0) {
        BoxText(RenewText(result));
        return;
    }
    pd::SendEmpty(MSG_PET_LIST_REQUEST, 0);
    pd::SendEmpty(MSG_PLAYER_INFO_REQUEST, 1);
    pd::BoxGbk(
        1, Gbk("续费成功") + Gbk("\n(本次续费使您获得") + std::to_string(fame) + Gbk("知名度)"));
}

void CPetInfoDlg::OnRecallAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    // A failed recall shows no notice and leaves the pets as they were.
    if (Whole(msg, "pet recall") && result == 0) {
        pd::SendEmpty(MSG_PET_LIST_REQUEST, 0);
    }
}

void CPetInfoDlg::OnEvolveAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    uint8_t    stage  = 0;
    // The pet id and the new stage follow only a success. The id is read to reach the stage and is
    // not compared with the selection.
    if (result == 0) {
        pd::Read<int32_t>(msg);
        stage = pd::Read<uint8_t>(msg);
    }
    if (!Whole(msg, "pet evolution")) {
        return;
    }
    if (result != 0) {
        BoxText(EvolveText(result));
        return;
    }
    CAvatarInfo* const pet = SelectedPet();
    if (pet != nullptr) {
        pet->stage = stage;
        PlaySound(SOUND_EVOLVED);
        // The stage is set first, so the preview is rebuilt from the pet's new state without
        // waiting for a new list.
        BuildPreview(m_selected, *pet);
    }
    if (g_pRenderSys != nullptr) {
        g_pRenderSys->SetWorldTransform(MatrixIdentity());
        // The effect gets its own camera instead of the world's: an orthographic view 800 by 600
        // units in size, looking at the origin from 1000 units in front, within the depth range of
        // 100 to 10000.
        const Matrix view       = MatrixLookAtLH({0, 0, -1000}, {0, 0, 0}, {0, 1, 0});
        const Matrix projection = MatrixOrthoLH(800, 600, 100, 10000);
        if (m_evolutionEffect == nullptr) {
            m_evolutionEffect = std::make_unique<CEffectEmitter>();
        }
        // One emitter is made on first use and kept, so the remains of an earlier evolution are
        // reset before the effect is created again.
        m_evolutionEffect->Reset();
        const Vec3 position{-35, 10, 0}, rotation{0, 0, 0}, scale{50, 50, 50};
        m_evolutionEffect->CreateAt(EFFECT_EVOLUTION, &position, &rotation, &scale, 2, 0, 1, &view,
                                    &projection, this);
    }
    pd::Enable("elevel1", false);
    if (UI() != nullptr) {
        // Takes away the waiting box that OnEvolutionOk opened.
        UI()->CloseMessageBox();
    }
    pd::SendEmpty(MSG_PURCHASE_REFRESH, 0);
}

void CPetInfoDlg::OnLearnMotionAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    int32_t    petId  = -1;
    uint8_t    move   = 0;
    if (result == 0) {
        petId = pd::Read<int32_t>(msg);
        move  = pd::Read<uint8_t>(msg);
    }
    if (!Whole(msg, "pet move")) {
        return;
    }
    if (result != 0) {
        // Result 5 is kept silent by handing BoxText a null; other failures show the text the
        // table has for them.
        BoxText(result == 5 ? nullptr : LearnText(result));
        return;
    }
    const CAvatarInfo* const pet   = SelectedPet();
    const PetMove* const     entry = MoveAt(move);
    std::string              text  = Gbk("您的伙伴：");
    // The name is added only if the pet in the reply is still the selected one. Otherwise the
    // notice goes out without a name rather than with a wrong one.
    if (pet != nullptr && pet->petId == petId) {
        text += std::string(TextOf(pet->name));
    }
    text += Gbk("已经学会了动作：");
    // A move number the table does not know leaves the move's name out instead of reading through
    // null.
    if (entry != nullptr) {
        text += Gbk(entry->name);
    }
    pd::BoxGbk(1, text);
    pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
    pd::SendEmpty(MSG_PURCHASE_REFRESH, 0);
}

void CPetInfoDlg::OnItemRenewAck(CMsg& msg) {
    const auto result = pd::Read<int32_t>(msg);
    if (result == 0) {
        pd::Read<int32_t>(msg);
    }
    if (!Whole(msg, "pet item renewal")) {
        return;
    }
    if (result != 0) {
        BoxText(ItemRenewText(result));
    } else {
        pd::SendEmpty(MSG_PET_ITEM_LIST_REQUEST, 0);
        pd::SendEmpty(MSG_PURCHASE_REFRESH, 0);
    }
    // The renewal window closes after a failure as well as a success; only a short reply leaves it
    // open.
    pd::Show("RenewWin", false);
    pd::Show("PetInfo", true);
    pd::Enable("PetInfo", true);
}

void CPetInfoDlg::OnItemPriceAck(CMsg& msg) {
    const auto  result = pd::Read<int32_t>(msg);
    std::string name;
    int32_t     first = 0, price = 0;
    int16_t     days     = 0;
    uint8_t     currency = 0;
    // After a failure the body ends with the result, so the other fields keep their zeros and the
    // method returns below.
    if (result == 0) {
        msg >> name;
        first    = pd::Read<int32_t>(msg);
        days     = pd::Read<int16_t>(msg);
        currency = pd::Read<uint8_t>(msg);
        price    = pd::Read<int32_t>(msg);
    }
    if (!Whole(msg, "pet item price") || result != 0) {
        return;
    }
    m_priceItemName = name;
    // The same reply serves two questions, and this flag picks the renewal. It is cleared before
    // the price is looked at, so the next reply counts as a sale offer again even if this item
    // cannot be renewed.
    if (m_renewalPending != 0) {
        m_renewalPending = 0;
        if (price == 0) {
            pd::Box(1, "该物品不能续费");
            return;
        }
        // A price of 30 with currency 1 and 7 days asks for 30M币 and promises 7天. An unknown
        // currency leaves the number without a unit.
        const char* const word = currency == 0   ? "G币"
                                 : currency == 1 ? "M币"
                                 : currency == 4 ? "积分"
                                                 : "";
        Ask(3,
            Gbk("该物品已到期，花费") + std::to_string(price) + Gbk(word) + Gbk("可继续使用") +
                std::to_string(days) + Gbk("天"),
            [this](int32_t answer) { OnItemRenewAnswer(answer); });
        return;
    }
    // Without a renewal the first number is the sale price.
    Ask(3, name + Gbk("出售价格：") + std::to_string(first) + Gbk("G币"),
        [this](int32_t answer) { OnSellAnswer(answer); });
}
