#pragma once

// The mall: a full-screen 2D shop laid out by "Shop\Shop.xml", where the player browses the
// item catalogue by tab, category, sub-type, gender and currency, with two avatar previews and
// the shop's own dialogs, and leaves for the hall, a house, the family centre, a web page or a
// room. State ids 14 and 20 build this same class, which never asks which of the two it is.
//
// A way out is two-phase: a trigger names the next state and starts the 1000 ms fade; the first
// main step after the fade has ended asks the state manager for the switch, once, so a second
// trigger before then only changes the target.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/shop/ShopHost.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/pet/PetNotices.h"
#include "gamedata/social/CoupleRequests.h"
#include "state/CohabitRequests.h"
#include "state/IState.h"
#include "state/PromoterAnswers.h"
#include "state/shop/ShopCells.h"

class CAvatarInfo;
class CSetInfo;
class CDialogBase;
class CMeshResource;
class CMsg;
class CPlayerInfo;
class CSetInfo;
namespace Ctl2D {
class CCtlEventSink;
class CCtlScrollBar;
class CCtlAvtShow;
}  // namespace Ctl2D

// The shop's dialog slots; each holds at most one dialog.
enum class ShopDialog : size_t {
    AwardExchange,
    EventInquiry,
    Buy,
    Gift,
    PackBuy,
    PackGift,
    OnsaleBuy,
    BuyAll,
    PetGift,
    ShoppingBag,
    AdventureResult,
    Count
};

// The ways out of the shop.
enum class ShopExit {
    Hall,         // the back key and `shopexit`
    HallPlaces,   // `Apply_Pop0`
    House,        // `Apply_Pop2`
    Family,       // `shopfamily`, `Formal_Pop0`
    HallItems,    // `Formal_Pop2`, then the item list from its start
    Ranking,      // `Formal_Pop3`
    Recharge,     // `m_fill`
    SharedHouse,  // the shared house taken (13006 result 0)
    Room,         // a room joined (3003 result 0)
};

struct ShopExitRule {
    int32_t next;
    int32_t departureCode;   // -1: the state manager's code is left as it is
    bool    redirect;        // every request goes through the hall
    int32_t webKind;         // -1: unchanged
    bool    itemListAfter;   // 7000 {0} follows the fade's start
    bool    houseInfoAfter;  // 13020 follows the fade's start
};
const ShopExitRule& GetShopExitRule(ShopExit exit);

// The category code each category button selects; 0 for a control that is none of them.
uint32_t ShopCategoryOfButton(const std::string& name);

// The bare skeleton a grid cell's view shows items on, by the shop's category and the shown
// gender: the shop set (1..3) and whether it is the male one.
struct ShopSkeleton {
    int32_t set;
    bool    male;
    bool    operator==(const ShopSkeleton&) const = default;
};
ShopSkeleton ShopCellSkeleton(uint32_t category, bool male);

// What the pointer entering a cell's try-on button does for its item: whether the view turns,
// the sound effect it plays (-1 none) and whether the pet's voice plays.
struct ShopHoverRule {
    bool    turn;
    int32_t effect;
    bool    petVoice;
    bool    operator==(const ShopHoverRule&) const = default;
};
// The price factor a discount card gives (10.0 for any other code); `listed` says whether the
// card is one of the table's.
float ShopCardDiscount(int32_t cardCode, bool* listed);

ShopHoverRule ShopHoverRuleOf(int32_t code, int32_t category, ShopCells group);

// The flash sale's texts (GBK): the special price in tenths of the list price ("8.0折"), empty
// for a list price of 0; and a countdown as hours, minutes and seconds, the hours whole.
std::string ShopFlashPercentText(uint32_t specialPrice, uint32_t listPrice);
std::string ShopFlashCountdownText(int64_t seconds);

// Codes that load no mesh of their own; codes that cannot be given.
bool ShopHasNoMesh(int32_t code);
bool ShopIsUngiftable(int32_t code);

class CStateShop final : public IState, public IItemListListener, public IShopHost {
public:
    static constexpr int32_t  MAIN_TABS     = 9;
    static constexpr int32_t  SUB_TYPES     = 8;
    static constexpr int32_t  GRID_CELLS    = 8;
    static constexpr int32_t  SET_CELLS     = 2;
    static constexpr int32_t  FILL_PASSES   = 9;    // fill passes a page takes
    static constexpr uint32_t FILL_PASS_MS  = 500;  // at most one pass per this time
    static constexpr uint32_t FADE_MS       = 1000;
    static constexpr size_t   WORN_ENTRIES  = 21;

    CStateShop();
    ~CStateShop() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    void OnItemListsBuilt() override;  // the catalogue is ready: OnCatalogueReady

    // --- the ways out ---
    void    LeaveFor(ShopExit exit);
    int32_t GetNextState() const { return m_nextState; }
    bool    HasRequestedSwitch() const { return m_switchRequested != 0; }

    // --- the catalogue's selection ---
    void OnMainTabClick(Ctl2D::CCtlEventSink* sender);
    void SelectMainTab();
    void OnCategoryClick(Ctl2D::CCtlEventSink* sender);
    void OnSubTypeClick(Ctl2D::CCtlEventSink* sender);
    // The pets' garments or head wear that fit the pet on show, for the list's currency.
    void SortPetList();
    void OnPackageShortcut();
    void OnGenderClick(Ctl2D::CCtlEventSink* sender);
    void OnScroll();
    void RefreshList();
    void RefreshSubTypeLabels();

    // --- the grid (StateShop_Grid.cpp) ---
    static constexpr float    ZOOM_STEP   = 0.07f;
    static constexpr int32_t  ZOOM_STEPS  = 4;
    static constexpr uint32_t ZOOM_MS     = 15;
    static constexpr uint32_t TURN_MS     = 10;
    static constexpr int32_t  STRIP_ROWS  = 3;
    static constexpr uint8_t  NO_MAIN_TAB = 255;

    void        RefreshGrid(int32_t first);  // one fill pass of the grid from list index `first`
    void        FillSetPage(int32_t first);  // one fill pass of the outfit cells or the packages
    void        ClearGrid();
    void        ResetStrip();
    void        SelectCellSet(ShopCells which);
    void        ResetScrollRange();  // also the reader of 5001
    void        OnCatalogueReady();
    void        OnListModeButton(Ctl2D::CCtlEventSink* sender);
    void        OnSearch();
    void        ShowOptionPrice(const CItemInfo& item, uint8_t currency, int32_t cell);
    void        OnFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    void        OnRecommendFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    void        OnSuitFitHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    // The pointer moving over a cell's bag-cancel button: nothing happens, for the grid's cells
    // and the strip's rows alike.
    void        OnBagCancelMoveOver(Ctl2D::CCtlEventSink* sender, int32_t x, int32_t y);
    void        ZoomCells(uint32_t now);
    static void StepZoom(const CShopCellSet& cells);
    // The item a cell control of the set in force stands for: the grid's at the scroll
    // position, clamped to the list's end; null for none.
    const CItemInfo* CellItem(Ctl2D::CCtlEventSink* sender, CShopCellSet::Sinks kind) const;
    const ItemList*  ChooseList() const;  // the list the grid fills from; null for none

    // The meshes the grid preloads come through here; tests count them.
    using MeshLoader = std::function<CMeshResource*(const std::string& name)>;
    void SetMeshLoader(MeshLoader loader) { m_meshLoader = std::move(loader); }

    const CShopCellSet&          GetCellSet() const { return m_cells; }
    bool                         IsSearchMode() const { return m_searchMode != 0; }
    const std::vector<uint32_t>& GetPreloadedCodes() const { return m_preloadedCodes; }
    Ctl2D::CCtlAvtShow*          GetTurningView() const { return m_turningView; }

    // --- the recommendation strip (StateShop_Strip.cpp) ---
    void            RecommendFor(int32_t code);
    void            OnTryOn(Ctl2D::CCtlEventSink* sender);
    void            OnBuy(Ctl2D::CCtlEventSink* sender);
    void            OnGift(Ctl2D::CCtlEventSink* sender);
    void            OnAddToBag(Ctl2D::CCtlEventSink* sender);
    const ItemList& GetRecommended() const { return m_recommended; }
    // The item the last cell action (buy, gift, bag, try-on) was for; null before any.
    const CItemInfo* GetLastCellAction() const { return m_lastCellAction; }

    int32_t  GetMainTab() const { return m_mainTab; }
    uint32_t GetCategory() const override { return m_category; }
    uint32_t GetSubTypeOffset() const { return m_subTypeOffset; }
    int32_t  GetListKey() const { return m_listKey; }
    uint8_t  GetShownGender() const override { return m_shownGender; }
    int32_t  GetListMode() const override { return m_listMode; }
    int32_t  GetCellsLoaded() const { return m_cellsLoaded; }
    // The price factor in tenths (10 full price) the price texts and buy dialogs take.
    float GetDiscountFactor() const override { return m_discountFactor; }
    bool  IsCellLoadingSuppressed() const { return m_suppressCells != 0; }
    // The list the grid pages through, null for none (the home page, a missing list).
    const ItemList* GetShownList() const { return m_shownList; }

    // --- the pet companion and the discount (StateShop_Pet.cpp) ---
    static constexpr int32_t  PET_TAB            = 5;
    static constexpr uint8_t  NO_DISCOUNT_STATUS = 254;
    static constexpr uint32_t DISCOUNT_NOTICE_MS = 6000;

    void    UpdateDiscount(CMsg& msg);  // 5022
    void    RecomputeDiscount();
    void    BuildPetPreviews();
    void    StepDiscountNotice(uint32_t now);
    void    StepPetTalk(uint32_t now);
    bool    IsPetDiscountActive() const override { return m_petDiscountActive != 0; }
    uint8_t GetPetDiscountStatus() const { return m_petDiscountStatus; }
    // The pet `AvtPet` shows: the shop's own copy of the player's pet or of a tried pet.
    const CAvatarInfo* GetPreviewPet() const { return m_previewPet.get(); }
    bool               IsPetTriedOn() const { return m_petTriedOn != 0; }

    // --- the try-on preview (StateShop_TryOn.cpp) ---
    static constexpr int32_t SHOP_SOUND_TRY_ON = 243;
    static constexpr int32_t PREVIEW_MOTION    = 21;
    static constexpr int32_t ACTION_MOTIONS    = 36;  // the motion category of action items
    static constexpr int32_t NO_PET_SLOT       = -1;
    using TriedItems                           = std::array<const CItemInfo*, WORN_ENTRIES>;

    void OnTryOnSet(Ctl2D::CCtlEventSink* sender);
    void OnTryOnFeatured(Ctl2D::CCtlEventSink* sender);
    void OnTryOnFlashProduct(Ctl2D::CCtlEventSink* sender);
    void OnUndoChange();
    void ResetPreview();  // the shown gender's preview from the player or the default body
    void ShowGender(uint8_t gender);
    void SetPetView(Ctl2D::CCtlAvtShow* view, const CAvatarInfo* pet);
    // Where a large preview stands its figure: the model offset and scale both avatar previews
    // of the mall take, with the view's camera following the figure across and standing nearer.
    static void PlaceAvatarPreview(Ctl2D::CCtlAvtShow* view);
    // The attachment slot of a pet kind; any other kind leaves `slot` as it is.
    static int32_t PetKindToSlot(int32_t kind, int32_t slot);
    // The recent list an item of this catalogue category goes to; -1 for none.
    static int32_t RecentKeyOf(int32_t category, int32_t listMode);
    void           PushRecent(int32_t key, const CItemInfo* item);
    // Tries an item on as a cell's try-on button does; the catalogue record stays the
    // catalogue's.
    void TryOnItem(const CItemInfo& item);
    void TryOnAction(int32_t code);  // its motion on the preview
    // The part a featured item of the home page goes to.
    static int32_t FeaturedSlotOf(int32_t code);

    // What the buy-all dialog offers: the items tried on the own gender's preview, by slot.
    const TriedItems& GetTriedItems() const { return m_triedItems; }
    const CSetInfo*   GetTriedSet() const { return m_triedSet; }
    bool              IsOnePieceWorn(uint8_t gender) const { return m_onePiece[gender & 1] != 0; }
    bool              IsFullHeadWorn(uint8_t gender) const { return m_fullHead[gender & 1] != 0; }
    int32_t           GetPetSlot() const { return m_petSlot; }
    // The action index the last action item played, -1 before any.
    int32_t             GetLastActionMotion() const { return m_lastActionMotion; }
    Ctl2D::CCtlAvtShow* GetCurrentPreview() const { return m_currentShow; }

    // --- the star items (StateShop_Star.cpp) ---
    static constexpr int32_t STAR_CELLS   = 8;
    static constexpr int32_t STAR_ROW     = 3;  // items a scroll step moves
    static constexpr int32_t STAR_NO_PART = 255;

    void OpenStarSection();
    void GoToStar(int32_t index);
    void ShowStar();
    void ShowStarPage();
    void HideStarCells();
    void OnStarLeft();
    void OnStarRight();
    void OnStarScroll(int32_t position);
    void OnStarTryOn(Ctl2D::CCtlEventSink* sender);
    void OnStarBuy(Ctl2D::CCtlEventSink* sender);
    void OnStarBuyAnswer(int32_t answer);
    void OnStarTab(Ctl2D::CCtlEventSink* sender);
    void OnStarItemBuyAck(CMsg& msg);  // 63020, for the star-agency data

    int32_t            GetStarIndex() const { return m_starIndex; }
    int32_t            GetStarCount() const { return m_starCount; }
    const CPlayerInfo* GetStarRecord() const { return m_starRecord.get(); }

    // --- the worn and tried-on tables, per gender (0 female, 1 male) ---
    uint32_t GetWorn(uint8_t gender, size_t entry) const {
        return m_worn[gender & 1][entry % WORN_ENTRIES];
    }
    uint32_t GetTriedOn(uint8_t gender, size_t entry) const {
        return m_triedOn[gender & 1][entry % WORN_ENTRIES];
    }
    void SetTriedOn(uint8_t gender, size_t entry, uint32_t code) {
        m_triedOn[gender & 1][entry % WORN_ENTRIES] = code;
    }

    // --- dialogs ---
    CDialogBase* GetDialog(ShopDialog slot) const;
    void         OpenDialog(ShopDialog slot, std::unique_ptr<CDialogBase> dialog);

    // --- buying and giving (StateShop_Buy.cpp) ---
    static constexpr size_t  BAG_ITEMS         = 100;
    static constexpr size_t  BAG_BULLETIN_BYTES = 128;  // the longest bulletin kept
    static constexpr int32_t FEATURED_SET_KEY  = 458;
    static constexpr int32_t FEATURED_ITEM_KEY = 63255;
    static constexpr int32_t FEATURED_CODES[4] = {29838, 29841, 29848, 29845};

    void OnBuySet(Ctl2D::CCtlEventSink* sender);
    void OnGiftSet(Ctl2D::CCtlEventSink* sender);
    void OnAddSetToBag(Ctl2D::CCtlEventSink* sender);
    void OnOpenBag(Ctl2D::CCtlEventSink* sender);
    void OnBuyAll(Ctl2D::CCtlEventSink* sender);
    void OnBuyFeatured(Ctl2D::CCtlEventSink* sender);
    void OnGiftFeatured(Ctl2D::CCtlEventSink* sender);
    // The featured entry's set (first) or item; none for no entry chosen.
    struct Featured {
        const CSetInfo*  set  = nullptr;
        const CItemInfo* item = nullptr;
    };
    Featured FindFeatured(int32_t entry) const;
    // The home page's featured buttons: shown, enabled and described; one picture group each.
    void     SetupFeatured();
    void     OnFeaturedHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    void     SetFeaturedSelected(int32_t entry) { m_featuredSelected = entry; }
    int32_t  GetFeaturedSelected() const { return m_featuredSelected; }

    const std::vector<const CItemInfo*>& GetShoppingBag() const { return m_shoppingBag; }
    const std::vector<const CSetInfo*>&  GetPackageBag() const { return m_packageBag; }
    // The vouchers the player holds, as the voucher reply said.
    int32_t GetVoucherCount() const override { return m_voucherCount; }
    // What the bag dialog bought leaves the bag.
    void EmptyShoppingBag() override;
    // The pieces of the flash sale's product the player may still buy (the flash-sale state
    // reply's "can buy"; 0 until one is read).
    uint32_t GetFlashCanBuy() const override { return m_flash.canBuy; }
    void     SetFlashCanBuy(uint32_t count) { m_flash.canBuy = count; }

    // --- the flash sale (StateShop_Flash.cpp) ---
    static constexpr uint8_t  FLASH_SELLING    = 7;  // below: waiting for the start; above: none
    static constexpr uint32_t FLASH_POLL_MS    = 15000;
    static constexpr uint32_t FLASH_OVERDUE_MS = 1000;  // polls of a countdown past 0
    struct FlashSale {
        uint8_t  phase            = 0;
        int32_t  countdown        = 0;  // seconds to the next phase change, from `countdownStart`
        uint32_t countdownStart   = 0;
        uint32_t product          = 0;  // product ids
        uint32_t remaining        = 0;
        uint32_t canBuy           = 0;
        uint32_t total            = 0;
        uint32_t specialPrice     = 0;
        uint32_t nextProduct      = 0;
        uint32_t nextRemaining    = 0;
        uint32_t nextCount        = 0;
        uint32_t nextSpecialPrice = 0;
        uint8_t  firstShow        = 0;  // the next sale's reply puts the panel on the screen
        uint32_t lastPoll         = 0;
        uint32_t lastOverduePoll  = 0;
        uint8_t  countdownSet     = 0;  // a phase with a countdown has been read
        uint8_t  overduePolled    = 0;
        int64_t  shownSeconds     = -1;  // what the countdown's labels show
    };
    void             OnFlashSaleStateAck(CMsg& msg);  // 59003
    void             OnFlashSaleState(CMsg& msg);     // 59005
    void             ShowFlashSale();
    // "限时": the package shortcut under it, the sale's panel over it once the sale answers.
    void             OnFlashSaleTab();
    void             UpdateFlashCountdown(uint32_t now);
    void             OnFlashBuy();
    void             OnFlashGift();
    // The product the sale sells now; null (said or logged) while it waits or when unknown.
    const CItemInfo* FlashProductOnSale() const;
    void             OnFlashProductHover(Ctl2D::CCtlEventSink* sender, int32_t leaving);
    const FlashSale& GetFlashSale() const { return m_flash; }

    // --- the replies read while shopping (StateShop_Replies.cpp) ---
    void OnMoneyAck(CMsg& msg);         // 2087
    void OnCouponOfferAck(CMsg& msg);   // 5027
    void OnBalanceAck(CMsg& msg);       // 5029
    void OnSpaceResultAck(CMsg& msg);   // 7009
    void OnPetAdventureAck(CMsg& msg);  // 11013
    // The outing's result waits while one of the buy and gift dialogs is open.
    bool                      IsAdventureHeld() const;
    void                      ShowAdventureResult();
    bool                      IsAdventurePending() const { return m_adventurePending != 0; }
    const PetAdventureResult& GetAdventure() const { return m_adventure; }

    // --- other players' requests and the player's own results (StateShop_Social.cpp) ---
    void OnCoupleApply(CMsg& msg);                        // 6501
    void OnCoupleApplyResult(CMsg& msg);                  // 6505
    void OnRingChangeApply(CMsg& msg);                    // 6507
    void OnRingChangeResult(CMsg& msg);                   // 6511
    void OnPromoterInvite(CMsg& msg);                     // 4504
    void OnStudentApply(CMsg& msg);                       // 4514
    void OnPromoterAnswer(CMsg& msg, bool asPromoter);    // 4507 as the promoter, 4517 as a student
    void OnCohabitInviteResult(CMsg& msg);                // 13001
    void OnCohabitInvite(CMsg& msg);                      // 13002
    void OnHouseRoomEntryAck(CMsg& msg);                  // 13006
    void OnCohabitAnswerAck(CMsg& msg);                   // 13056
    void OnRoomInvite(CMsg& msg);                         // 2058
    void OnRoomEnterAck(CMsg& msg);                       // 3003
    uint8_t GetStageRoom() const { return m_stageRoom; }  // 255: none pending

    // --- the header's buttons and menus ---
    void OnHouseMenu();
    void OnHouseMenuEntry(Ctl2D::CCtlEventSink* sender);
    void OnWeddingMenu();
    void OnWeddingMenuEntry(Ctl2D::CCtlEventSink* sender);
    void OnEventInquiry();
    void UpdateMusicTitle();

    // The loading picture's number, 1..4, drawn at construction.
    int32_t GetLoadingPicture() const { return m_loadingPicture; }

private:
    // --- life (StateShop.cpp) ---
    void RunDialogs();
    void CarryOutExit();
    void StepCellLoading(uint32_t now);

    // --- the pet (StateShop_Pet.cpp) ---
    static const CAvatarInfo* CurrentPet();  // the player's, read afresh: records get replaced
    void                      TakePlayerPet();
    void                      ShowPetPreview();
    void                      OnPetStateAck(CMsg& msg);

    // --- the try-on (StateShop_TryOn.cpp) ---
    void Dress(uint8_t gender, size_t slot, uint32_t code);  // the look and the preview
    void TryOnPetGoods(const CItemInfo& item);
    void TryOnPet(int32_t kind);
    void TryOnClothes(const CItemInfo& item, bool recorded);
    void TryOnSet(const CSetInfo& set, int32_t recentKey);  // -1: not recorded
    void ApplySkinTone(uint8_t gender);
    void RebuildPreview(uint8_t gender);
    bool IsRecording() const;  // whether a try-on goes into the recent lists

    // --- the screen (StateShop_Bind.cpp) ---
    void BindControls();
    void BindHeader();
    void BindCatalogueButtons();
    void BindFlashSale();
    void BindStar();
    void BindCells();
    void Bind(const std::string& name, std::function<void(Ctl2D::CCtlEventSink*)> click);
    void BindClick(const std::string& name, void (CStateShop::*handler)(Ctl2D::CCtlEventSink*));
    void OnCosmetologyPage(Ctl2D::CCtlEventSink* sender);
    void BindGridCells();
    void BindStripRows();

    // --- the catalogue (StateShop_Catalogue.cpp) ---
    int32_t KeyOf(uint32_t category) const;  // base(category + shown gender) + offset + mode
    void    SetScrollRange(Ctl2D::CCtlScrollBar* bar, size_t count, int32_t page);
    void    PlaceScrollPosition(const ItemList* list);
    void    EnableBagButtons();
    void    ClearCatalogueSelection();
    void    ResetCategorySelection();  // the first steps of every category click
    void    ShowGenderPreview(uint8_t gender);

    // --- the requests' answers (StateShop_Social.cpp) ---
    void ListenToBox(void (CStateShop::*answer)(int32_t));
    void OnCoupleApplyAnswer(int32_t answer);
    void OnRingChangeAnswer(int32_t answer);
    void OnPromoterInviteAnswer(int32_t answer);
    void OnStudentApplyAnswer(int32_t answer);
    void OnCohabitConsentAnswer(int32_t answer);
    void OnCohabitInviteAnswer(int32_t answer);
    void OnRoomInviteAnswer(int32_t answer);

    // --- messages (StateShop_Messages.cpp) ---
    void OnPlayerInfoAck();
    void OnWornItemsAck(CMsg& msg);
    void PassToDialogs(CMsg& msg);

    // --- grid helpers ---
    template <size_t N>
    void ClearCells(ShopCellGroup<N>& cells, std::array<int32_t, N>& shown, int32_t set);
    void FillCell(const CShopCellSet& cells, int32_t cell, const CItemInfo& item);
    void ShowPriceLines(const CShopCellSet& cells, int32_t cell, const CItemInfo& item);
    void PreloadItem(int32_t code);
    bool IsPreloaded(int32_t code) const;
    void HoverCell(const CShopCellSet& cells, ShopCells group, Ctl2D::CCtlEventSink* sender,
                   bool leaving);
    void StopTurning(const CShopCellSet& cells);
    // The shop's buy and gift dialogs share the one dialog layer: a new one replaces them all.
    void            OpenShopDlg(ShopDialog slot, std::unique_ptr<CDialogBase> dialog);
    bool            IsPackagePage() const;
    bool            IsOwnGenderShown() const { return m_shownGender == m_ownGender; }
    const CSetInfo* SuitAt(Ctl2D::CCtlEventSink* sender, const char* format) const;
    void            DisableBaggedCells();
    void            ShowFeaturedGroup(int32_t entry, const char* kind);
    void            OnVoucherCountAck(CMsg& msg);
    void            OnBagDiscountAck(CMsg& msg);  // the bag's discount and bulletin
    void            OnItemResultAck(CMsg& msg);   // 7003, after wearing a bought item

    // The selection.
    int32_t                m_mainTab       = 0;
    uint32_t               m_category      = HOME_CATEGORY;
    uint32_t               m_subTypeOffset = 0;
    int32_t                m_listKey       = 0;
    uint8_t                m_shownGender   = 0;
    uint8_t                m_ownGender     = 0;
    int32_t                m_listMode      = LIST_MODE_M;
    std::array<uint8_t, 4> m_petSort{};       // 41000, 43000, 42000, 44000
    std::array<uint8_t, 2> m_petSortMarks{};  // the sorted list in use for 43000, 42000
    const ItemList*        m_shownList = nullptr;
    Ctl2D::CCtlScrollBar*  m_scroll    = nullptr;  // the bar in use

    // The ways out.
    int32_t m_nextState       = -1;
    uint8_t m_leaving         = 0;
    uint8_t m_switchRequested = 0;

    // Cell loading.
    int32_t  m_cellsLoaded   = 0;
    uint32_t m_lastFillPass  = 0;
    uint8_t  m_suppressCells = 0;

    // Worn and tried-on tables, female first.
    std::array<std::array<uint32_t, WORN_ENTRIES>, 2> m_worn{};
    std::array<std::array<uint32_t, WORN_ENTRIES>, 2> m_triedOn{};

    // Dialogs.
    std::array<std::unique_ptr<CDialogBase>, static_cast<size_t>(ShopDialog::Count)> m_dialogs;
    uint8_t            m_adventurePending = 0;
    PetAdventureResult m_adventure;
    uint8_t m_lastInviteAnswer = 255;  // the refusal byte of the player's last answer

    // The last request of each kind, which its box's answer refers to.
    CoupleApply        m_coupleApply;
    RingChangeApply    m_ringChange;
    PromoterInvitation m_promoterInvitation;
    std::string        m_studentApplicant;
    CohabitInvite      m_cohabitInvite;
    uint8_t            m_stageRoom  = 255;
    uint8_t            m_stageExtra = 0;

    // The screen.
    std::array<Ctl2D::CCtlAvtShow*, 2> m_avtShows{};  // by gender
    Ctl2D::CCtlAvtShow*                m_currentShow      = nullptr;
    int32_t                            m_shownTrack       = -1;
    uint32_t                           m_entryTime        = 0;
    int32_t                            m_loadingPicture   = 1;
    float                              m_discountFactor   = 10.0f;
    CItemInfoMgr*                      m_catalogue        = nullptr;  // the one registered with

    // The grid, the strip and the outfit cells.
    ShopCellGroup<GRID_CELLS>       m_grid;
    ShopCellGroup<STRIP_ROWS>       m_strip;
    ShopCellGroup<SET_CELLS>        m_suits;
    std::array<int32_t, GRID_CELLS> m_gridShown{};  // the code each view shows, 0 none
    std::array<int32_t, STRIP_ROWS> m_stripShown{};
    std::array<int32_t, SET_CELLS>  m_suitShown{};
    CShopCellSet                    m_cells;
    uint8_t                         m_searchMode   = 0;
    uint8_t                         m_savedMainTab = NO_MAIN_TAB;
    std::vector<uint32_t>           m_preloadedCodes;
    std::vector<CMeshResource*>     m_preloadedMeshes;  // one reference each
    MeshLoader                      m_meshLoader;
    std::vector<const CItemInfo*>   m_shoppingBag;
    std::vector<const CSetInfo*>    m_packageBag;
    int32_t                         m_featuredSelected     = -1;
    int32_t                         m_voucherCount         = 0;
    FlashSale                       m_flash;
    uint8_t                         m_bagDiscountPercent   = 0;
    int32_t                         m_bagDiscountThreshold = 0;
    std::string                     m_bagBulletin;
    Ctl2D::CCtlAvtShow*             m_turningView = nullptr;
    uint32_t                        m_lastZoom    = 0;
    ItemList                        m_recommended;
    const CItemInfo*                m_lastCellAction = nullptr;

    // The pet companion and the discount.
    uint32_t                     m_petCycleStart         = 0;
    uint32_t                     m_discountNoticeTime    = 0;
    uint8_t                      m_discountNoticePending = 0;
    uint8_t                      m_petSteps              = 0;
    uint8_t                      m_bargainSteps          = 0;
    uint8_t                      m_petDiscountActive     = 0;
    int32_t                      m_petDiscountValue      = 0;
    uint8_t                      m_petDiscountStatus     = NO_DISCOUNT_STATUS;
    std::unique_ptr<CAvatarInfo> m_previewPet;
    uint8_t                      m_petTriedOn = 0;

    // The try-on: the look each preview was built with, what was tried on the own gender's,
    // the marks of a one-piece dress and a full-head item, and the shown pet's slot.
    std::array<std::array<uint32_t, WORN_ENTRIES>, 2> m_baseLook{};
    TriedItems                                        m_triedItems{};
    const CSetInfo*                                   m_triedSet = nullptr;
    std::array<uint8_t, WORN_ENTRIES>                 m_setParts{};
    std::array<uint8_t, 2>                            m_onePiece{};
    std::array<uint8_t, 2>                            m_fullHead{};
    int32_t                                           m_petSlot          = NO_PET_SLOT;
    int32_t                                           m_lastActionMotion = -1;

    // The star section: which star, its record and items, the page, the tried parts, what each
    // cell's buttons keep and the item being bought.
    struct StarCell {
        int32_t     productId = 0;
        std::string name;  // the buy button's tooltip
        int32_t     part = STAR_NO_PART;
        int32_t     code = 0;
    };
    int32_t                          m_starIndex = 0;
    int32_t                          m_starCount = 0;
    int32_t                          m_starRow   = 0;
    std::unique_ptr<CPlayerInfo>     m_starRecord;
    std::vector<CStarItem>           m_starItems;
    std::map<int32_t, int32_t>       m_starTried;  // part 0..3 to item code
    std::array<StarCell, STAR_CELLS> m_starCells{};
    int32_t                          m_starBuyProduct = 0;
    std::string                      m_starBuyName;
    // The box's answer may come after the shop is gone: it asks this first.
    std::shared_ptr<CStateShop* const> m_alive = std::make_shared<CStateShop* const>(this);
};
