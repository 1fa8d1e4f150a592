// Trying things on in the mall: a cell's try-on button dresses the shown gender's large preview
// (clothes with the one-piece and full-head rules, an action item's motion, pet goods on the
// pet, a pet in place of the pet), remembers what was tried on the own gender's preview for the
// buy-all dialog and moves the item to the front of its recent list. The undo button puts the
// player's own look back.
//
// The one rule: the look tables say what each preview wears, whether or not a model stands in
// the control; every change to a preview's parts goes through Dress.

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "avatar/AvatarBuilder.h"
#include "avatar/AvatarModel.h"
#include "avatar/MotionLib.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfo.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/shop/StateShop.h"
#include "state/shop/StateShop_local.h"
#include "system/PackFile.h"

namespace {

// Pet kinds to attachment slots: a run of kinds from `first` to `last` takes the slots from
// `slot` on.
struct ShopPetSlotRun {
    // Both ends belong to the run, and a kind's slot is slot plus its distance from first.
    int32_t first, last, slot;
};
// The runs do not overlap, so their order does not matter. Slots may be shared: kinds 1000012 and
// 1000017 both give 12, and 1000169 gives 30, as does 1000131 by way of the run that starts at 19.
constexpr ShopPetSlotRun SHOP_PET_SLOT_RUNS[] = {
    {1000000, 1000000, 0},  {1000001, 1000001, 1},  {1000002, 1000002, 3},  {1000003, 1000003, 2},
    {1000004, 1000004, 8},  {1000005, 1000005, 7},  {1000006, 1000006, 5},  {1000007, 1000007, 6},
    {1000008, 1000008, 4},  {1000009, 1000011, 9},  {1000012, 1000012, 12}, {1000017, 1000017, 12},
    {1000013, 1000016, 13}, {1000018, 1000018, 18}, {1000120, 1000144, 19}, {1000145, 1000167, 76},
    {1000168, 1000168, 44}, {1000169, 1000169, 30}, {1000170, 1000171, 45}, {1000172, 1000173, 48},
    {1000200, 1000216, 50}, {1000222, 1000230, 67},
};

// Catalogue part categories to their recent list, before the list mode is added.
struct ShopRecentRun {
    // Both ends belong to the run; key is the same for the whole run.
    int32_t first, last, key;
};
// A category and its +100 form have separate lists: 2 leads to 32001 and 102 to 32000. Categories
// in no run, such as 10, have no recent list here.
constexpr ShopRecentRun SHOP_RECENT_RUNS[] = {
    {0, 1, 33001},     {6, 7, 33001},     {51, 51, 33001},   {57, 57, 33001},
    {2, 5, 32001},     {50, 50, 32001},   {8, 9, 34001},     {58, 65, 34001},
    {100, 101, 33000}, {106, 107, 33000}, {151, 151, 33000}, {157, 157, 33000},
    {102, 105, 32000}, {150, 150, 32000}, {108, 109, 34000}, {158, 165, 34000},
};
constexpr int32_t SHOP_RECENT_SETS     = 31000;  // + 1 for set category 201
constexpr int32_t SHOP_RECENT_FEATURED = 31255;  // + the shown gender

// Cells of this category can be tried on only while the list mode is LIST_MODE_P; see OnTryOn.
constexpr int32_t SHOP_TRY_PACKAGES = 14000;
constexpr int32_t SHOP_RECENT_TAB   = 4;
constexpr float   SHOP_TRY_YAW      = -30.0f;
constexpr float   SHOP_TRY_PITCH    = -10.0f;
constexpr float   SHOP_TRY_ZOOM     = 0.9f;

// The large previews: the figure's place and scale, and the part of the view's usual distance
// its camera stands at, so that a standing figure fills some four fifths of the preview's height.
constexpr float SHOP_PREVIEW_X        = -37.0f;
constexpr float SHOP_PREVIEW_Z        = -510.0f;
constexpr float SHOP_PREVIEW_SCALE    = 0.9f;
constexpr float SHOP_PREVIEW_DISTANCE = 0.88f;

// The default bodies: worn codes 0..5.
constexpr uint32_t SHOP_TRY_MALE_BODY   = 900001;
// Six codes run on from each first one, one per slot: slot 2 of the female look is 900009, slot 5
// of the male look 900006.
constexpr uint32_t SHOP_TRY_FEMALE_BODY = 900007;

// The home page's featured codes, by entry.
constexpr int32_t SHOP_FEATURED_CODES[] = {29838, 29841, 29848, 29845};
// Keys of the two catalogue lists searched for a featured code: the sets first, then the single
// items.
constexpr int32_t SHOP_FEATURED_SETS    = 458;
constexpr int32_t SHOP_FEATURED_ITEMS   = 63255;

// Dress kinds that span several parts, with their +100 forms.
bool ShopIsKind(int32_t kind, int32_t base) {
    // Both forms behave alike: with base 50, kinds 50 and 150 match.
    return kind == base || kind == base + 100;
}

// The gap from 1000000 to 1119999 is left out because pets and pet goods have their codes there.
// So 1000005 is no action, while 1120000 is.
bool ShopIsActionCode(int32_t code) {
    return (code >= 100000 && code <= 999999) || code > 1119999;
}

// The part slot a catalogue part category dresses; -1 for none.
int32_t ShopSlotOfCategory(int32_t category) {
    // The +100 form is folded first so that the cases below need only the plain numbers: 151
    // becomes 51 and then slot 1.
    int32_t c = category >= 100 && category <= 165 ? category - 100 : category;
    if (c == 50) {
        c = 2;
    } else if (c == 51) {
        c = 1;
    } else if (c >= 58 && c <= 65) {
        // Categories 58..65 land on slots 11..18, so 158 becomes 58 and then 11.
        c -= 47;
    }
    // The result indexes the worn tables, so anything at or past WORN_ENTRIES is refused.
    return c >= 0 && static_cast<size_t>(c) < CStateShop::WORN_ENTRIES ? c : -1;
}

// Dress passes this on to the view with the part.
bool ShopSkinToneFlag(uint32_t code) {
    return code >= 40000 && code <= 49999;
}

void ShopFaceForward(Ctl2D::CCtlAvtShow* view) {
    if (view != nullptr) {
        view->yaw   = SHOP_TRY_YAW;
        view->pitch = SHOP_TRY_PITCH;
    }
}

}  // namespace

// The slot passed in is the fallback: a kind in no run returns it unchanged. Kind 1000121 lies one
// past the start of its run and gives 19 + 1 = 20.
int32_t CStateShop::PetKindToSlot(int32_t kind, int32_t slot) {
    for (const ShopPetSlotRun& run : SHOP_PET_SLOT_RUNS) {
        if (kind >= run.first && kind <= run.last) {
            return run.slot + (kind - run.first);
        }
    }
    return slot;
}

// Adds the list mode to the run's key, so each mode has its own recent lists: category 3 gives
// listMode + 32001. Set categories 200 and 201 add 31000 and 31001. The result -1 means no list,
// and PushRecent ignores it.
int32_t CStateShop::RecentKeyOf(int32_t category, int32_t listMode) {
    for (const ShopRecentRun& run : SHOP_RECENT_RUNS) {
        if (category >= run.first && category <= run.last) {
            return listMode + run.key;
        }
    }
    if (category == 200 || category == 201) {
        return listMode + SHOP_RECENT_SETS + (category - 200);
    }
    return -1;
}

// Nothing is recorded in LIST_MODE_P, nor on the recent tab unless a search is active there.
bool CStateShop::IsRecording() const {
    return m_listMode != LIST_MODE_P && !(m_mainTab == SHOP_RECENT_TAB && m_searchMode == 0);
}

void CStateShop::PushRecent(int32_t key, const CItemInfo* item) {
    // Callers pass -1 for an item that is not to be remembered, so a negative key is a normal
    // case.
    if (m_catalogue != nullptr && key >= 0) {
        m_catalogue->PushRecent(key, item);
    }
}

// --- dressing ------------------------------------------------------------------------------------

void CStateShop::Dress(uint8_t gender, size_t slot, uint32_t code) {
    // Slots can come from item data, so the bound is tested before either table or view is
    // touched.
    if (slot >= WORN_ENTRIES) {
        return;
    }
    // Written before the view is tested, so the look table stays right even without a preview
    // control. Masking the gender keeps the index at 0 or 1.
    m_worn[gender & 1][slot]       = code;
    Ctl2D::CCtlAvtShow* const view = m_avtShows[gender & 1];
    if (view == nullptr) {
        return;
    }
    const auto  item = static_cast<int32_t>(code);
    std::string mesh;
    // An empty slot has no dress entry to look up. SetPart is still called with an empty mesh
    // name, so that the change reaches the view.
    if (code != EMPTY_CODE && code != 0) {
        mesh = FindDressInfo(item).meshName;
    }
    view->SetPart(static_cast<int32_t>(slot), mesh.c_str(), ShopSkinToneFlag(code) ? 1 : 0, item);
}

// Picks textures by what m_worn holds at that moment, so it has to run after the last Dress of a
// change.
void CStateShop::ApplySkinTone(uint8_t gender) {
    Ctl2D::CCtlAvtShow* const view = m_avtShows[gender & 1];
    if (view == nullptr || view->mainModel == nullptr) {
        return;
    }
    const CPlayerInfo* const local = LocalPlayerRecord();
    const bool    own  = gender == m_ownGender;
    // The player's tone applies only to the own gender's figure; the other uses 0. Tone 3 takes
    // texture variant 3, while 0 or 7 falls back to variant 0.
    const int32_t tone = own && local != nullptr ? local->skinTone : 0;
    // Tones are 1..4; the variants are numbered from the first.
    const size_t variant = own && tone >= 1 && tone <= 4 ? static_cast<size_t>(tone) : 0;
    view->mainModel->SetSkinTone(tone, gender != 0);
    for (size_t slot = 0; slot < WORN_ENTRIES; ++slot) {
        const CDressInfo& dress = FindDressInfo(static_cast<int32_t>(m_worn[gender & 1][slot]));
        // Only dresses with a texture per variant are touched; the rest keep the texture they came
        // with.
        if (dress.fiveTextures) {
            view->mainModel->SetPartTexture(static_cast<int32_t>(slot),
                                            dress.textures[variant].c_str());
        }
    }
}

// --- the cell's try-on ---------------------------------------------------------------------------

void CStateShop::OnTryOn(Ctl2D::CCtlEventSink* sender) {
    if (m_category == SHOP_TRY_PACKAGES && m_listMode != LIST_MODE_P) {
        return;
    }
    for (int32_t row = 1; row <= STRIP_ROWS; ++row) {
        hall::Enable(hall::Named("rmd_shoppingbag_%d", row), true);
    }
    hall::PlaySE(SHOP_SOUND_TRY_ON);
    // m_cells is whichever set is in force, so the same code serves the grid and the strip's rows.
    // A sender without an item stores null, and nothing is tried on.
    m_lastCellAction = CellItem(sender, m_cells.fit);
    if (m_lastCellAction != nullptr) {
        TryOnItem(*m_lastCellAction);
    }
}

// Plays the item's motion on the shown figure and changes no clothes. The index is remembered even
// when no model is there to play it.
void CStateShop::TryOnAction(int32_t code) {
    int32_t index = 0;
    if (m_catalogue != nullptr && m_catalogue->GetSpecialToolIndex(code, index)) {
        m_lastActionMotion = index;
        if (m_currentShow != nullptr && m_currentShow->mainModel != nullptr &&
            g_pMotionLib != nullptr) {
            m_currentShow->mainModel->PlayMotion(
                g_pMotionLib->GetMotion(ACTION_MOTIONS, static_cast<uint32_t>(index),
                                        m_shownGender != 0),
                0, 1, 0, 0, -1, -1);
        }
    }
}

// Sorts by code range. Action items leave first, with neither a recommendation nor a recent entry;
// pet goods are recommended for but not recorded; pets and clothes may get both.
void CStateShop::TryOnItem(const CItemInfo& item) {
    const int32_t code = item.code;
    if (ShopIsActionCode(code)) {
        TryOnAction(code);
        return;
    }
    // A try-on from the strip keeps the strip as it is.
    if (m_cells.isGrid != 0) {
        RecommendFor(code);
    }
    if (code >= 1030000 && code <= 1099999) {
        TryOnPetGoods(item);
        return;
    }
    // Placed after the pet goods have returned, which keeps them out of the recent lists, and
    // before the pet branch so that pets are included.
    if (IsRecording()) {
        PushRecent(RecentKeyOf(item.category, m_listMode), &item);
    }
    if (code >= 1000000 && code <= 1009999) {
        TryOnPet(code);
        return;
    }
    TryOnClothes(item, true);
}

// The flash sale's product on the preview, neither recommended for nor kept among the recent.
void CStateShop::OnTryOnFlashProduct(Ctl2D::CCtlEventSink* sender) {
    hall::PlaySE(SHOP_SOUND_TRY_ON);
    // Two buttons share this handler: the one named SpecialProduct means the running sale, any
    // other sender the next one.
    const uint32_t product =
        shop::Is(sender, "SpecialProduct") ? m_flash.product : m_flash.nextProduct;
    const CItemInfo* const item =
        m_catalogue != nullptr ? m_catalogue->FindProduct(static_cast<int32_t>(product)) : nullptr;
    if (item == nullptr) {
        return;
    }
    const int32_t code = item->code;
    if (ShopIsActionCode(code)) {
        TryOnAction(code);
        return;
    }
    if (code >= 1030000 && code <= 1099999) {
        TryOnPetGoods(*item);  // on the pet's preview, which stays
        return;
    }
    if (code >= 1000000 && code <= 1009999) {
        TryOnPet(code);
        return;
    }
    hall::Show("AvtPet", false);
    // The gender has to be switched first, because TryOnClothes dresses whichever figure is shown.
    // Its true argument still lets the item into the own gender's tried items.
    ShowGender(item->gender);
    TryOnClothes(*item, true);
}

// Goods need a pet to go on: without a preview pet or its control nothing happens. Which goods a
// pet takes depends on the code range, on whether it is a mount, and on the animal kind in the
// goods' dress entry. Codes outside the four ranges do nothing.
void CStateShop::TryOnPetGoods(const CItemInfo& item) {
    auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"));
    if (m_previewPet == nullptr || view == nullptr) {
        return;
    }
    const int32_t        code   = item.code;
    const CPetDressInfo& dress  = FindPetDressInfo(code);
    const int32_t        filter = dress.animalKind;
    // Kinds from 1000120 up count as mounts.
    const bool           mount  = m_previewPet->kind > 1000119;
    // Animal kind 100 fits any pet; otherwise it must equal the slot TryOnPet worked out for the
    // pet shown.
    const bool           fits   = filter == 100 || filter == m_petSlot;
    // Part kinds 1 and 5 are handed on as they are and 0 takes the first place; any other kind
    // shows nothing.
    const auto           byKind = [&](int32_t subKind) {
        if (subKind == 0) {
            view->ShowPet(0, code, 1, static_cast<uint8_t>(filter), m_previewPet.get());
        } else if (subKind == 1 || subKind == 5) {
            view->ShowPet(subKind, code, 1, static_cast<uint8_t>(filter), m_previewPet.get());
        }
    };
    if (code >= 1040000 && code <= 1049999) {
        if (!mount && fits) {
            view->ShowPetItem(1, code, 1, static_cast<uint8_t>(filter));
        }
    } else if (code >= 1030000 && code <= 1039999) {
        if (!mount && fits) {
            view->ShowPet(0, code, 1, static_cast<uint8_t>(filter), m_previewPet.get());
        }
    } else if (code >= 1051000 && code <= 1051999) {
        // Here the slot must match exactly, so the general kind 100 is not accepted, but mounts
        // and other pets are both allowed.
        if (filter == m_petSlot) {
            byKind(dress.partKind);
        }
    } else if (code >= 1053000 && code <= 1053999) {
        // This range is for mounts only, again with an exact slot match.
        if (mount && filter == m_petSlot) {
            byKind(dress.partKind);
        }
    }
}

// Starts from a bare pet of the wanted kind. If the player's current pet is of that kind its
// record is copied instead, so the preview shows it with its goods.
void CStateShop::TryOnPet(int32_t kind) {
    auto pet  = std::make_unique<CAvatarInfo>();
    pet->kind = kind;
    if (const CAvatarInfo* const own = CurrentPet(); own != nullptr && own->kind == kind) {
        *pet = *own;  // the player's own pet, as it is dressed
    }
    m_previewPet = std::move(pet);
    ShowPetPreview();
    if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"))) {
        SetPetView(view, m_previewPet.get());
    }
    for (Ctl2D::CCtlAvtShow* const show : m_avtShows) {
        if (show != nullptr) {
            show->zoom = SHOP_TRY_ZOOM;
        }
    }
    // Sets the slot that later pet goods are tested against. A kind the table lacks keeps the slot
    // of the pet before.
    m_petSlot    = PetKindToSlot(kind, m_petSlot);
    m_petTriedOn = 1;
}

// Dresses one item, then settles the slots it shares with one-piece clothes and full heads. The
// flags m_onePiece and m_fullHead tell whether such an item is worn, so an old one is taken apart
// before a new one is set up. Skin tone comes last, once every slot is final.
void CStateShop::TryOnClothes(const CItemInfo& item, bool recorded) {
    const auto    code = static_cast<uint32_t>(item.code);
    const uint8_t g    = m_shownGender & 1;
    // Only the own gender's try-ons in modes other than LIST_MODE_P and LIST_MODE_JJ go into the
    // tables kept for buying.
    const bool    ownTried =
        g == m_ownGender && m_listMode != LIST_MODE_P && m_listMode != LIST_MODE_JJ && recorded;
    const CDressInfo& dress = FindDressInfo(item.code);
    const int32_t     slotI = ShopSlotOfCategory(item.category);
    // Leaves before any table or pack has changed.
    if (dress.partKind < 0 || slotI < 0) {
        return;  // nothing to show it with
    }
    const auto slot = static_cast<size_t>(slotI);
    SetCurrentPack("Datas\\Avatar.bin");
    // m_triedOn remembers the item tried in the slot, while Dress records what the figure wears,
    // which the rules below may still change.
    m_triedOn[g][slot] = code;
    Dress(g, slot, code);
    if (ownTried) {
        // The item's address is kept, not a copy, so the item has to outlive this entry. Clearing
        // the flag marks the slot as no longer part of a tried set.
        m_triedItems[slot] = &item;
        m_setParts[slot]   = 0;
    }
    const auto& base = m_baseLook[g];
    // A one-piece sits in slot 2 and leaves slot 3 empty. A new item in either slot ends it, and
    // the other slot gets its base part back. If the new item is itself a one-piece, the block
    // further down empties slot 3 again and sets the flag anew.
    if (m_onePiece[g] != 0 && (slot == 2 || slot == 3)) {
        if (slot == 2) {
            Dress(g, 3, base[3]);
        } else {
            Dress(g, 2, base[2]);
            // The one-piece was noted under slot 2 and is gone now, so it must not stay among the
            // tried items.
            if (ownTried) {
                m_triedItems[2] = nullptr;
                m_setParts[2]   = 0;
            }
        }
        m_onePiece[g] = 0;
    }
    // A full head sits in slot 1 and leaves slots 0 and 6 empty, so a new item in any of the three
    // ends it.
    if (m_fullHead[g] != 0 && (slot == 0 || slot == 1 || slot == 6)) {
        // Clears the full head first. With a new item in slot 1, its code was just emptied too, so
        // it is put on again.
        Dress(g, 1, EMPTY_CODE);
        if (slot == 1) {
            Dress(g, 1, code);
            Dress(g, 0, base[0]);
        } else if (slot == 0) {
            Dress(g, 1, base[1]);
            if (ownTried) {
                m_triedItems[1] = nullptr;
            }
        } else {
            // The new item is in slot 6, so both slots the full head had taken go back to the base
            // look.
            Dress(g, 0, base[0]);
            Dress(g, 1, base[1]);
            if (ownTried) {
                m_triedItems[0] = nullptr;
                m_triedItems[1] = nullptr;
            }
        }
        m_fullHead[g] = 0;
    }
    // Kinds 50 and 150 cover the legs as well, so slot 3 is emptied and its tried item forgotten.
    if (ShopIsKind(dress.partKind, 50)) {
        Dress(g, 3, EMPTY_CODE);
        m_onePiece[g] = 1;
        if (ownTried) {
            m_triedItems[3] = nullptr;
        }
    } else if (ShopIsKind(dress.partKind, 51)) {
        // Slot 1 is emptied along with the others and has to be filled again afterwards; the order
        // cannot be turned round.
        for (const size_t emptied : {size_t{1}, size_t{0}, size_t{6}}) {
            Dress(g, emptied, EMPTY_CODE);
        }
        Dress(g, 1, code);
        m_fullHead[g] = 1;
        if (ownTried) {
            m_triedItems[0] = nullptr;
        }
    } else if (ShopIsKind(dress.partKind, 57)) {
        // Kinds 57 and 157 are worn in slot 7.
        Dress(g, 7, code);
    }
    // The set is forgotten once none of its parts is left. With a set in slots 1 and 5, trying on
    // a single item in slot 1 keeps it; another in slot 5 drops it.
    if (m_triedSet != nullptr &&
        std::none_of(m_setParts.begin(), m_setParts.end(), [](uint8_t f) { return f != 0; })) {
        m_triedSet = nullptr;
    }
    if (slot == 6) {
        // An item in slot 6 with five textures stands in for slot 0, which is emptied; any other
        // brings the base part back.
        Dress(g, 0, dress.fiveTextures ? EMPTY_CODE : base[0]);
    }
    ApplySkinTone(g);
    ResetCurrentPack();
}

// --- sets and the home page ----------------------------------------------------------------------

void CStateShop::OnTryOnSet(Ctl2D::CCtlEventSink* sender) {
    const int32_t         cell = CShopCellSet::IndexOf(std::span(m_suits.fit), sender);
    const ItemList* const list =
        m_catalogue != nullptr ? m_catalogue->FindSetList(KeyOf(m_category)) : nullptr;
    if (cell < 0 || list == nullptr || list->empty()) {
        return;
    }
    // The scroll position is the first visible list entry, and the cell is counted from it.
    const int32_t first = m_scroll != nullptr ? std::max(m_scroll->GetPosition(), 0) : 0;
    // Held to the last entry: position 4 and cell 3 in a list of 6 give 5, not 7. The empty list
    // was refused above, so size() - 1 cannot wrap.
    const size_t  index = std::min(static_cast<size_t>(first + cell), list->size() - 1);
    // Set lists hold only the catalogue's set records.
    const auto* const set = static_cast<const CSetInfo*>((*list)[index]);
    if (set == nullptr) {
        return;
    }
    // On the recent tab sets are not recorded again, with or without a search. The -1 makes
    // PushRecent do nothing.
    const bool record = m_listMode != LIST_MODE_P && m_mainTab != SHOP_RECENT_TAB;
    TryOnSet(*set, record ? RecentKeyOf(set->category, m_listMode) : -1);
}

// Unlike a single item, a set replaces the whole look: the figure goes back to its base parts, and
// the set's parts are then dressed one by one. A negative recentKey keeps it out of the recent
// lists.
void CStateShop::TryOnSet(const CSetInfo& set, int32_t recentKey) {
    const uint8_t g = m_shownGender & 1;
    const bool    ownTried =
        g == m_ownGender && m_listMode != LIST_MODE_P && m_listMode != LIST_MODE_JJ;
    SetCurrentPack("Datas\\Avatar.bin");
    if (Ctl2D::CCtlAvtShow* const view = m_avtShows[g]) {
        view->ResetToBaseParts();
    }
    // The table is brought in line with the view's reset: slots 0..5 take the base look and the
    // rest are empty.
    for (size_t slot = 0; slot < WORN_ENTRIES; ++slot) {
        m_worn[g][slot] = slot < 6 ? m_baseLook[g][slot] : EMPTY_CODE;
    }
    m_onePiece[g] = 0;
    if (ownTried) {
        // Single items tried before are no longer worn, so they are dropped and the set takes
        // their place. Its address is kept, so the set has to outlive the entry.
        m_triedItems.fill(nullptr);
        m_setParts.fill(0);
        m_triedSet = &set;
    }
    PushRecent(recentKey, &set);
    for (const CItemInfo& part : set.slots) {
        const CDressInfo& dress = FindDressInfo(part.code);
        // A set need not fill all its slots; empty codes and parts without a dress entry are
        // passed over.
        if (part.code <= 0 || part.code == static_cast<int32_t>(EMPTY_CODE) || dress.partKind < 0) {
            continue;
        }
        // Folds the +100 form, so kind 106 is treated as 6. The cases below then move the kinds
        // that span several parts to the slot they are worn in.
        int32_t slot = dress.partKind >= 100 ? dress.partKind - 100 : dress.partKind;
        if (ShopIsKind(dress.partKind, 50)) {
            Dress(g, 3, EMPTY_CODE);
            m_onePiece[g] = 1;
            slot          = 2;
        } else if (ShopIsKind(dress.partKind, 51)) {
            // Both head slots are emptied before the full head is dressed in slot 1 at the end of
            // this pass.
            Dress(g, 1, EMPTY_CODE);
            Dress(g, 0, EMPTY_CODE);
            m_fullHead[g] = 1;
            slot          = 1;
        } else if (ShopIsKind(dress.partKind, 57)) {
            slot = 7;
        } else if (slot == 6) {
            Dress(g, 0, dress.fiveTextures ? EMPTY_CODE : m_baseLook[g][0]);
            m_fullHead[g] = 0;
        }
        // Sends 58..65 to slots 11..18, as for single items, and turns a kind with no slot into
        // -1.
        slot = ShopSlotOfCategory(slot);
        if (slot < 0) {
            continue;
        }
        Dress(g, static_cast<size_t>(slot), static_cast<uint32_t>(part.code));
        if (ownTried) {
            // These flags are what TryOnClothes clears one by one to learn when nothing of the set
            // is left.
            m_setParts[static_cast<size_t>(slot)] = 1;
        }
    }
    ApplySkinTone(g);
    ResetCurrentPack();
}

void CStateShop::OnTryOnFeatured(Ctl2D::CCtlEventSink* sender) {
    int32_t entry = -1;
    // The loop does not stop at the pressed button, because the others still have to be unchecked.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(SHOP_FEATURED_CODES)); ++i) {
        const bool pressed = shop::Is(sender, hall::Named("Elaborate%d", i));
        shop::Check(hall::Named("Elaborate%d", i), pressed);
        if (pressed) {
            entry = i;
        }
    }
    if (entry < 0) {
        return;
    }
    // The chosen entry is what the home page's buy and gift buttons then offer.
    m_featuredSelected = entry;
    OnFeaturedHover(sender, 0);
    // Done before the gender changes, while m_currentShow is still the figure that was shown until
    // now.
    if (m_currentShow != nullptr && m_currentShow->mainModel != nullptr) {
        m_currentShow->mainModel->ClearItemEffects();
    }
    // Entries 0 and 3 are women's goods, 1 and 2 men's: as a click on the gender button.
    const std::string gender = entry == 0 || entry == 3 ? "female" : "male";
    if (Ctl2D::CCtlEventSink* const button = hall::Find(gender)) {
        OnGenderClick(button);
    } else {
        ShowGender(entry == 0 || entry == 3 ? 0 : 1);
    }
    const int32_t wanted = SHOP_FEATURED_CODES[entry];
    // Read after the gender switch, so the key is 31255 or 31256 for the figure now shown.
    const int32_t key    = m_shownGender + SHOP_RECENT_FEATURED;
    if (m_catalogue == nullptr) {
        return;
    }
    // A set that contains the featured code is preferred and tried on whole; the single-item list
    // is used only when no set has it.
    if (const ItemList* const sets = m_catalogue->FindSetList(SHOP_FEATURED_SETS)) {
        for (const CItemInfo* const entryRecord : *sets) {
            const auto* const set = static_cast<const CSetInfo*>(entryRecord);
            if (set != nullptr &&
                std::any_of(set->slots.begin(), set->slots.end(),
                            [wanted](const CItemInfo& p) { return p.code == wanted; })) {
                TryOnSet(*set, key);
                return;
            }
        }
    }
    const ItemList* const items = m_catalogue->FindItemList(SHOP_FEATURED_ITEMS);
    if (items == nullptr) {
        return;
    }
    const auto found = std::find_if(items->begin(), items->end(), [wanted](const CItemInfo* i) {
        return i != nullptr && i->code == wanted;
    });
    if (found == items->end()) {
        return;
    }
    const CItemInfo& item = **found;
    // A pet goes to the pet preview and is placed beside both figures. It returns before
    // PushRecent, so it is not recorded.
    if (item.code >= 1000000 && item.code <= 1009999) {
        TryOnPet(item.code);
        for (Ctl2D::CCtlAvtShow* const show : m_avtShows) {
            SetPetView(show, m_previewPet.get());
        }
        return;
    }
    PushRecent(key, &item);
    const uint8_t g    = m_shownGender & 1;
    // The slot comes from the featured code itself here, not from the item's category.
    const size_t  slot = static_cast<size_t>(FeaturedSlotOf(item.code));
    const auto    code = static_cast<uint32_t>(item.code);
    SetCurrentPack("Datas\\Avatar.bin");
    m_triedOn[g][slot] = code;
    Dress(g, slot, code);
    if (g == m_ownGender && m_listMode != LIST_MODE_P && m_listMode != LIST_MODE_JJ) {
        m_triedItems[slot] = &item;
        m_setParts[slot]   = 0;
    }
    ApplySkinTone(g);
    ResetCurrentPack();
}

// Codes in the first list go to slot 4, those in the second to slot 8, and any other to slot 0.
int32_t CStateShop::FeaturedSlotOf(int32_t code) {
    constexpr int32_t hands[] = {17376, 17717};
    constexpr int32_t backs[] = {17697, 17698, 21141, 21142, 27683, 27684};
    if (std::find(std::begin(hands), std::end(hands), code) != std::end(hands)) {
        return 4;
    }
    return std::find(std::begin(backs), std::end(backs), code) != std::end(backs) ? 8 : 0;
}

// --- undo, the previews and the pet view ---------------------------------------------------------

void CStateShop::RebuildPreview(uint8_t gender) {
    // Sets up the base look, the worn look and both flags, and then builds the model from the same
    // codes. The own gender copies the player's record; the other gets a default body.
    const uint8_t            g = gender & 1;
    const CPlayerInfo* const local = LocalPlayerRecord();
    CPlayerInfo body;
    body.Reset();
    body.gender = g;
    if (g == m_ownGender && local != nullptr) {
        body = *local;
        for (size_t i = 0; i < WORN_ENTRIES; ++i) {
            m_baseLook[g][i] = static_cast<uint32_t>(local->worn[i]);
        }
    } else {
        const uint32_t first = g != 0 ? SHOP_TRY_MALE_BODY : SHOP_TRY_FEMALE_BODY;
        for (size_t i = 0; i < WORN_ENTRIES; ++i) {
            // For the male body slot 5 is 900001 + 5 = 900006, and slots from 6 up are empty.
            m_baseLook[g][i] = i < 6 ? first + static_cast<uint32_t>(i) : EMPTY_CODE;
            body.worn[i]     = static_cast<int32_t>(m_baseLook[g][i]);
        }
        body.skinTone = 0;
    }
    // The player may already wear a one-piece or a full head, so the flags are read from the base
    // look in slots 2 and 1. All this happens before the view is tested, so the tables hold
    // without a control.
    m_worn[g]     = m_baseLook[g];
    m_onePiece[g] = ShopIsKind(FindDressInfo(static_cast<int32_t>(m_baseLook[g][2])).partKind, 50);
    m_fullHead[g] = ShopIsKind(FindDressInfo(static_cast<int32_t>(m_baseLook[g][1])).partKind, 51);
    Ctl2D::CCtlAvtShow* const view = m_avtShows[g];
    if (view == nullptr) {
        return;
    }
    // The pack is put back on both ways out. When building fails, the view keeps the model it had.
    try {
        SetCurrentPack("Datas\\Avatar.bin");
        CAvatarModel* const model = CreatePlayerAvatar(body, false, true, g != 0);
        ResetCurrentPack();
        if (model != nullptr) {
            view->SetModel(model, g);
            view->SetMotion(PREVIEW_MOTION, 1);
        }
    } catch (const CMrvException& e) {
        ResetCurrentPack();
        MRV_LOG_ERROR("the shop's preview: %s", e.what());
    }
    ShopFaceForward(view);
}

// Rebuilds the shown figure only; what m_triedOn and m_triedItems remember is left as it is.
void CStateShop::ResetPreview() {
    RebuildPreview(m_shownGender);
}

void CStateShop::OnUndoChange() {
    TakePlayerPet();
    if (m_previewPet != nullptr) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"))) {
            SetPetView(view, m_previewPet.get());
        }
    }
    // Both looks go back, so both previews are built again to match them.
    for (auto& tried : m_triedOn) {
        // 0 stands for nothing tried in the slot.
        tried.fill(0);
    }
    RebuildPreview(m_shownGender != 0 ? 0 : 1);
    RebuildPreview(m_shownGender);
    if (m_shownGender == m_ownGender) {
        m_triedItems.fill(nullptr);
        m_setParts.fill(0);
        m_triedSet = nullptr;
    }
}

// The gender is masked to 0 or 1 because it indexes the two previews and their tables.
void CStateShop::ShowGender(uint8_t gender) {
    m_shownGender = gender & 1;
    ShowGenderPreview(m_shownGender);
}

void CStateShop::PlaceAvatarPreview(Ctl2D::CCtlAvtShow* view) {
    if (view == nullptr) {
        return;
    }
    view->SetModelOffset(SHOP_PREVIEW_X, 0, SHOP_PREVIEW_Z);
    view->rootScale = SHOP_PREVIEW_SCALE;
    // The view's camera looks down the middle of the control: it follows the figure across, or
    // the figure stands off in the control's left half.
    view->viewOffset = {SHOP_PREVIEW_X, 0, 0};
    view->viewFactor = SHOP_PREVIEW_DISTANCE;
}

// Places the pet in the given view, but turns the currently shown figure to the front, which may
// be a different control. A null view or pet changes nothing.
void CStateShop::SetPetView(Ctl2D::CCtlAvtShow* view, const CAvatarInfo* pet) {
    if (view == nullptr || pet == nullptr) {
        return;
    }
    view->PlacePet(pet);
    ShopFaceForward(m_currentShow);
}
