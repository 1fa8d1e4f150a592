// The mall's life: construction with its loading picture, the picture folders, the screen, the
// opening requests, the frame step that runs the dialogs, leaves and fills the grid's cells
// one pass at a time, and the exit step that lets everything go again.

#include "state/shop/StateShop.h"

#include <string>
#include <utility>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "avatar/AvatarBuilder.h"
#include "dialog/DialogBase.h"
#include "dialog/IUIHost.h"
#include "dialog/notice/EventInquiresDlg.h"
#include "dialog/pet/RiskResultDlg.h"
#include "dialog/task/ExchangeAwardDlg.h"
#include "gamedata/GameConfig.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/CrtRand.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "sound/SoundMgr.h"
#include "state/IState.h"
#include "state/MusicTitle.h"
#include "state/shop/StateShop_local.h"
#include "system/MeshResource.h"
#include "system/PackFile.h"
#include "system/Resource.h"
#include "system/TextureMgr.h"
#include "system/UIPicMgr.h"

namespace {

// LoadPics and Exit both walk this one table, so a folder added here is loaded on the way in and
// unloaded on the way out.
constexpr const char* SHOP_PICTURES[] = {"shop\\", "shopdlg\\", "Item2D_Pack_In_Shop\\",
                                         "VevivCallDlg\\"};

constexpr int32_t  SHOP_STAR_TAB       = 9;  // the star items' section fills no grid

// The exits, by `ShopExit`.
constexpr ShopExitRule SHOP_EXITS[] = {
    {STATE_COMMUNITY_HALL, 9, false, -1, false, false},   // Hall
    {STATE_COMMUNITY_HALL, 17, false, -1, false, false},  // HallPlaces
    {STATE_MY_HOUSE, 16, true, -1, false, false},         // House
    {STATE_FAMILY_CENTER, 18, true, -1, false, false},    // Family
    {STATE_COMMUNITY_HALL, 20, false, -1, true, false},   // HallItems
    {STATE_WEB, 19, true, 4, false, false},               // Ranking
    {STATE_WEB, -1, false, 9, false, false},              // Recharge
    {STATE_COHABIT_HOUSE, 16, true, -1, false, true},     // SharedHouse
    {STATE_ROOM, -1, false, -1, false, false},            // Room
};

// Dialogs in the order the frame runs them.
constexpr ShopDialog SHOP_RUN_ORDER[] = {
    ShopDialog::AdventureResult,
    ShopDialog::EventInquiry,
    ShopDialog::AwardExchange,
    ShopDialog::Buy,
    ShopDialog::Gift,
    ShopDialog::PetGift,
    ShopDialog::PackBuy,
    ShopDialog::PackGift,
    ShopDialog::OnsaleBuy,
    ShopDialog::BuyAll,
    ShopDialog::ShoppingBag,
};

// Dialogs in the order the exit step deletes them.
constexpr ShopDialog SHOP_EXIT_ORDER[] = {
    ShopDialog::Buy,
    ShopDialog::Gift,
    ShopDialog::PetGift,
    ShopDialog::PackBuy,
    ShopDialog::AdventureResult,
    ShopDialog::OnsaleBuy,
    ShopDialog::PackGift,
    ShopDialog::BuyAll,
    ShopDialog::ShoppingBag,
    ShopDialog::EventInquiry,
    ShopDialog::AwardExchange,
};

}  // namespace

// The enum value is the row number and is not range-checked: the rows of SHOP_EXITS must stay in
// the order of `ShopExit`, with one row for each exit.
const ShopExitRule& GetShopExitRule(ShopExit exit) {
    return SHOP_EXITS[static_cast<size_t>(exit)];
}

CStateShop::CStateShop() : m_catalogue(g_pItemInfoMgr) {
    // The set holds spans over m_grid's own arrays, not copies, so a control pointer stored in
    // m_grid later is seen through m_cells at once. The spans stay valid only while m_grid lives.
    m_cells      = CShopCellSet::Of(m_grid, ShopCells::Grid);
    // The resource manager is looked up at each call, not captured here; without one the loader
    // yields null.
    m_meshLoader = [](const std::string& name) -> CMeshResource* {
        return g_pResourceMgr != nullptr ? g_pResourceMgr->GetMesh(name) : nullptr;
    };
    const CPlayerInfo* const local = LocalPlayerRecord();
    // Folded to 0 or 1 because it indexes m_worn; a missing record counts as 0.
    m_ownGender   = local != nullptr && local->gender != 0 ? 1 : 0;
    m_shownGender = m_ownGender;

    // The worn tables: the player's own for the player's gender, a plain body for the other.
    CPlayerInfo other;
    other.Reset();
    // With an own gender of 1, `other` gets 0: m_worn[1] then takes the player's parts and
    // m_worn[0] the default body. With 0 the two tables swap.
    other.gender = m_ownGender != 0 ? 0 : 1;
    other.FillDefaultParts();
    for (size_t i = 0; i < WORN_ENTRIES; ++i) {
        // Without a player record the own table is filled with EMPTY_CODE, so no entry is left
        // unset.
        m_worn[m_ownGender][i] =
            local != nullptr ? static_cast<uint32_t>(local->worn[i]) : EMPTY_CODE;
        m_worn[other.gender & 1][i] = static_cast<uint32_t>(other.worn[i]);
    }

    // A non-negative draw gives 1 to 4: 6 % 4 + 1 is 3, which picks LoadingS_3.png.
    m_loadingPicture = CrtRand() % 4 + 1;
    AddLoadingPicture("LoadingS_" + std::to_string(m_loadingPicture) + ".png");
    DrawLoadingPicture(0, LOADING_ALIGN_RIGHT, LOADING_ALIGN_BOTTOM);
    if (m_catalogue != nullptr) {
        m_catalogue->AddListener(this);
    }
}

CStateShop::~CStateShop() {
    // The catalogue outlives the shop: a later notification must not reach a freed state.
    if (m_catalogue != nullptr && g_pItemInfoMgr == m_catalogue) {
        // The global must still be the catalogue taken at construction. If it was cleared or
        // replaced, the saved pointer may lead to a freed object and is left alone.
        m_catalogue->RemoveListener(this);
    }
    // Emptied by hand so the dialogs end while the shop's other members still exist. Slots that
    // Exit has already emptied are null, and resetting them does nothing.
    for (auto& dialog : m_dialogs) {
        dialog.reset();
    }
    // One Release for each entry, with no test for null: the list may hold only meshes that were
    // really obtained, one entry for each reference held.
    for (CMeshResource* const mesh : m_preloadedMeshes) {
        mesh->Release();
    }
}

void CStateShop::LoadPics() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    for (const char* folder : SHOP_PICTURES) {
        g_pUIPicMgr->LoadPics(folder);
    }
}

void CStateShop::Load2DInterface() {
    if (UI() == nullptr) {
        return;
    }
    // The pack is current only for the screen's load and is reset straight after, so later reads
    // do not go to it. BindControls has to follow LoadScreen, which creates the controls.
    SetCurrentPack("Datas\\UI.bin");
    UI()->LoadScreen("Shop\\Shop.xml");
    ResetCurrentPack();
    BindControls();
    SelectMainTab();
    m_suppressCells = 0;
    // Entered straight from a login, the mall may be the first screen that needs the catalogue.
    if (m_catalogue != nullptr) {
        m_catalogue->CheckItemCacheOnce();
    }
    if (m_catalogue == nullptr || !m_catalogue->AreListsBuilt()) {
        // The box and the flag belong together: while m_suppressCells is 1, Initialize leaves the
        // box up and StepCellLoading fills no cells. A missing catalogue waits in the same way as
        // one whose lists are unbuilt.
        hall::Box(0, "请稍候……");
        m_suppressCells = 1;
    }
    BuildPetPreviews();
    hall::SendEmpty(MSG_FLASH_SALE_POLL);
    m_flash.lastPoll = ClockNowMs();
}

// Has to run after Load2DInterface, whose m_suppressCells decides here whether the wait box may
// close.
void CStateShop::Initialize() {
    if (g_pPlayerInfoMgr != nullptr) {
        g_pPlayerInfoMgr->Load3dEftTable();
        g_pPlayerInfoMgr->m_afterLogin = 0;
    }
    OnUndoChange();
    if (UI() != nullptr) {
        // The box of the way in ends here, unless the catalogue's wait holds it.
        if (m_suppressCells == 0) {
            UI()->CloseMessageBox();
        }
        UI()->FadeIn(FADE_MS);
    }
    m_entryTime = ClockNowMs();
    hall::SendEmpty(MSG_BAG_BULLETIN_REQUEST);
    if (auto* const title = dynamic_cast<Ctl2D::CCtlLabel*>(hall::Find("MusicName"))) {
        title->SetLayoutMode(5);
        title->Show(false);
    }
    hall::SendEmpty(MSG_VOUCHER_COUNT_REQUEST);
}

void CStateShop::MainStep() {
    if (g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayBGMIfIdle(0);
    }
    // One reading serves the timed steps of the frame, so they all measure against the same
    // moment.
    const uint32_t now = ClockNowMs();
    UpdateFlashCountdown(now);
    if (g_pPlayerInfoMgr != nullptr && g_pPlayerInfoMgr->TakePetStatusTurn(now)) {
        hall::SendEmpty(MSG_PET_STATE_REQUEST);
    }
    if (m_adventurePending != 0 && !IsAdventureHeld()) {
        ShowAdventureResult();
    }
    StepDiscountNotice(now);
    StepPetTalk(now);
    // The dialogs run before the exit step, so a way out chosen in a dialog is already looked at
    // in this frame.
    RunDialogs();
    CarryOutExit();
    StepCellLoading(now);
    ZoomCells(now);
    UpdateMusicTitle();
}

void CStateShop::RunDialogs() {
    for (const ShopDialog slot : SHOP_RUN_ORDER) {
        auto& dialog = m_dialogs[static_cast<size_t>(slot)];
        if (dialog != nullptr) {
            dialog->Run();
            // `dialog` refers to the slot itself, not to a copy, so the second test sees a slot
            // that Run has emptied or refilled.
            if (dialog != nullptr && dialog->IsClosed()) {
                dialog.reset();
            }
        }
    }
}

void CStateShop::StepCellLoading(uint32_t now) {
    if (m_cellsLoaded >= FILL_PASSES || ClockElapsed(m_lastFillPass, now) < FILL_PASS_MS) {
        return;
    }
    // The time is noted even when the refresh below is skipped. Once the wait or the star tab
    // ends, the next pass can therefore be up to FILL_PASS_MS away.
    m_lastFillPass = now;
    if (m_suppressCells == 0 && m_mainTab != SHOP_STAR_TAB) {
        RefreshGrid(m_scroll != nullptr ? m_scroll->GetPosition() : 0);
    }
}

// Called each frame, but asks for the switch once at most: -1 means no exit was chosen, and
// m_switchRequested blocks repeats. A running fade holds the request back until it is done; with
// no fade or no UI it goes out at once.
void CStateShop::CarryOutExit() {
    if (m_nextState == -1 || m_switchRequested != 0) {
        return;
    }
    if (UI() != nullptr && UI()->IsFading() && !UI()->IsFadeDone()) {
        return;
    }
    if (IState::States() == nullptr) {
        return;
    }
    if (IState::States()->RequestWayOut(m_nextState, m_leaving != 0)) {
        m_switchRequested = 1;
        return;
    }
    // A way out to a state the table does not hold leaves the player in the shop.
    MRV_LOG_INFO("the shop's way to state %d is not in the state table; the shop stays",
                 m_nextState);
    // Back to -1, or the refused request would be repeated every frame. The box and fade-out begun
    // by LeaveFor are undone below, and as m_switchRequested is still 0, another exit can be
    // chosen.
    m_nextState = -1;
    m_leaving   = 0;
    if (UI() != nullptr) {
        UI()->CloseMessageBox();
        UI()->FadeIn(FADE_MS);
    }
}

// Only records the destination and starts the fade; CarryOutExit makes the switch in a later step.
// Until that request is accepted, a second call replaces the destination.
void CStateShop::LeaveFor(ShopExit exit) {
    if (m_switchRequested != 0) {
        return;  // the switch is on its way
    }
    const ShopExitRule& rule = GetShopExitRule(exit);
    m_nextState              = rule.next;
    m_leaving                = 1;
    if (IState::States() != nullptr) {
        // A negative code leaves m_hallAction as it was; webKind below follows the same rule.
        if (rule.departureCode >= 0) {
            IState::States()->m_hallAction = rule.departureCode;
        }
        if (rule.redirect) {
            IState::States()->m_redirectToHall = 1;
        }
    }
    if (rule.webKind >= 0 && g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = static_cast<uint8_t>(rule.webKind);
    }
    if (UI() != nullptr) {
        UI()->FadeOut(FADE_MS);
    }
    hall::Box(0, "");
    if (rule.itemListAfter) {
        CMsg           request(MSG_ITEM_LIST_NEXT);
        const uint32_t start = 0;
        request.WriteData(&start, sizeof start);
        hall::Send(request);
    }
    if (rule.houseInfoAfter) {
        hall::SendEmpty(MSG_HOUSE_INFO_REQUEST);
    }
}

void CStateShop::OnEscape() {
    LeaveFor(ShopExit::Hall);
}

void CStateShop::OnItemListsBuilt() {
    OnCatalogueReady();
}

// Null for an empty slot or one out of range. The shop keeps ownership, so the pointer is good
// only until the slot is reset or refilled.
CDialogBase* CStateShop::GetDialog(ShopDialog slot) const {
    return slot < ShopDialog::Count ? m_dialogs[static_cast<size_t>(slot)].get() : nullptr;
}

// Takes ownership in any case: with a slot out of range the dialog is destroyed on return, and a
// null dialog just empties the slot.
void CStateShop::OpenDialog(ShopDialog slot, std::unique_ptr<CDialogBase> dialog) {
    if (slot < ShopDialog::Count) {
        // The old dialog goes first, so two never hold one slot's place on the dialog stack.
        m_dialogs[static_cast<size_t>(slot)].reset();
        m_dialogs[static_cast<size_t>(slot)] = std::move(dialog);
    }
}

void CStateShop::Exit() {
    // The dialogs go before the picture folders are unloaded, so none is left standing over
    // pictures that are gone.
    for (const ShopDialog slot : SHOP_EXIT_ORDER) {
        m_dialogs[static_cast<size_t>(slot)].reset();
    }
    if (g_pUIPicMgr != nullptr) {
        for (const char* folder : SHOP_PICTURES) {
            g_pUIPicMgr->UnloadPics(folder);
        }
    }
    if (IState::States() != nullptr && IState::States()->GetPopup(1) != nullptr) {
        IState::States()->SetPopup(1, nullptr);
    }
    if (auto* const pet = dynamic_cast<Ctl2D::CCtlAvtShow*>(hall::Find("AvtPet"))) {
        pet->shownPet = nullptr;  // the copy goes with the shop
    }
    // These pointers are only forgotten, nothing is deleted through them. StepCellLoading tests
    // m_scroll and takes position 0 when it is null.
    m_avtShows.fill(nullptr);
    m_currentShow = nullptr;
    m_scroll      = nullptr;
}

void CStateShop::UpdateMusicTitle() {
    ::UpdateMusicTitle(m_shownTrack, ClockNowMs());
}
