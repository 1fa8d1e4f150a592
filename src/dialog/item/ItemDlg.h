#pragma once

// The inventory: the items the local player owns, eight to a page under an item-class tab, the
// selected item's details, the worn backgrounds and the equipped special items (by category or
// as the worn M and P cards), and the use of an item by a double-click. The owned items come
// from the owned-item list, which reads 7001 and 7018 first and pages 7001 itself: the dialog
// only rebuilds its lists from it and never asks for a page of its own. The social states own
// it and hand it every message.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/chat/ExpressionPanel.h"
#include "gamedata/house/GrowLotteryAwards.h"
#include "gamedata/item/MyItemList.h"
#include "net/Msg.h"

namespace Ctl2D {
class CCtlAvtShow;
class CCtlButton;
class CCtlEventSink;
class CCtlLabel;
}  // namespace Ctl2D
class CPlayerInfo;

class CItemDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT       = "ItemDlg\\ItemDlg.xml";
    static constexpr const char* PICTURES     = "itemdlg\\";  // also loaded at start
    static constexpr int32_t     SOUND_USE    = 232;
    static constexpr int32_t     SOUND_BAG    = 257;
    static constexpr uint32_t    BAG_SOUND_MS = 1800;  // the lucky-bag card's hover sound gap

    // How an item view draws a code: the steps run in this order.
    struct ViewPlan {
        const char* skeleton = nullptr;  // loaded first when set
        bool        picture  = false;    // the dress table's flat picture
        bool        clear    = false;    // every part off before showing the code
        bool        showItem = false;    // the view's own choice by code range
        bool        headPart = false;    // head-only with part 1 from the dress table
    };
    static ViewPlan PlanSlotView(int32_t code);
    static ViewPlan PlanDetailView(int32_t code);
    // The item class a tab selects: 0, 21000, 22000, 24000 or 25000.
    static int32_t ItemClassOf(int32_t code);

    CItemDlg();
    ~CItemDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void OnShow();  // asks for both item lists and shows the item views
    void OnHide();

    // --- the item pages (frame) ---
    void SelectSlot(int32_t button);  // 1..8
    void ItemPageUp();
    void ItemPageDown();
    void SelectTab(Ctl2D::CCtlEventSink* tab);
    void OnCabinetDoubleClick(int32_t button);  // 1..8
    // --- the equipped panel ---
    void SelectMCards();
    void SelectPCards();
    void CloseCards();
    void EquippedPageUp();
    void EquippedPageDown();
    void TakeOffRow(int32_t row);  // 0..7
    void TakeOffCharBack();
    void TakeOffListBack();
    void OnRemoveCardConfirm(int32_t answer);
    // --- item use ---
    void UseItem(int32_t slotIndex);  // 0..7 of the shown page
    void OnCabinetHover(int32_t button, uint32_t nowMs);
    void OnNicknameOk();
    void CloseNicknamePanel();
    // --- space, sale, deletion and the clothes trade-in ---
    void    OnBuyItemSlot();
    void    OnBuySpaceConfirm(int32_t answer);
    void    OnDeleteItem();
    void    OnDeleteConfirm(int32_t answer);
    void    SendDeleteItem();
    void    OnSaleConfirm(int32_t answer);
    void    OnAvatarSlotClick(int32_t slot);  // 0..8
    void    OnAvatarBagScroll(int32_t position);
    void    OnTradeInOk();
    void    OnTradeInConfirm(int32_t answer);
    void    SendTradeIn();
    void    OnCloseAvatarBag();
    void    CloseAvatarBagAndRefresh();
    void    DrawAvatarBagPage();
    void    ClearAvatarBag();
    int32_t GetBagScroll() const { return m_bagScroll; }
    int32_t GetBagSel() const { return m_bagSel; }
    // --- lucky bags and the growth lottery ---
    void                     OpenLuckyBagPanel();
    void                     OnBagCheckClick(Ctl2D::CCtlEventSink* sender);
    void                     OnConfirmBag();
    void                     OnCloseBagPanel();
    void                     LoadGrowLotteryAwards();
    void                     ShowGrowLottery(int32_t level);
    void                     ClearLotteryAwards();
    void                     OnBeginLottery();
    void                     OnCloseLottery();
    int32_t                  GetBagChoice() const { return m_bagChoice; }
    const GrowLotteryAwards& GetLotteryAwards() const { return m_awards; }

    // --- invitations and birthday cards, and the veviv radar ---
    void    OpenInvitation(int32_t code);  // 100052 or 100725
    void    OnInviteFriendClick(int32_t row);
    void    OnInviteAll();
    void    OnSendInvitation();
    void    OnCloseInvitation();
    void    FillFriendLists();  // from the friend name list, at creation and on 2032
    void    OnEquippedRadarPress(Ctl2D::CCtlEventSink* sender);
    void    OnUseRadar();
    void    OnCloseRadar();
    int32_t GetInviteChosen() const { return m_inviteChosen; }
    int32_t GetInviteSent() const { return m_inviteSent; }
    bool    IsRadarWaiting() const { return m_radarWaiting; }
    // --- use results and title cards ---
    // The rows of a built-in title card a player may choose (row 0 included); 0 for a card
    // without a built-in table.
    static uint8_t BuiltInTitlesUnlocked(int32_t card, const CPlayerInfo& player);
    void           ShowTitleList(int32_t card);        // a built-in title card
    bool           ShowHonourTitleList(int32_t card);  // false: no honour title card
    void           OnChooseTitle();
    void           OnCloseTitleList();
    uint8_t        GetTitleUnlocked() const { return m_titleUnlocked; }

    const std::vector<CMyItem>& GetRows() const { return m_rows; }
    const std::vector<CMyItem>& GetSourceRows() const { return m_sourceRows; }
    const std::vector<CMyItem>& GetBagRows() const { return m_bagRows; }
    const std::vector<CMyItem>& GetMCardRows() const { return m_mCardRows; }
    const std::vector<CMyItem>& GetPCardRows() const { return m_pCardRows; }
    int32_t                     GetPage() const { return m_page; }
    int32_t                     GetTotalPages() const { return m_totalPages; }
    int32_t                     GetPageStart() const { return pageStart; }
    int32_t                     GetSelectedRow() const { return m_selectedRow; }
    int32_t                     GetSelectedCode() const { return m_selectedCode; }
    int32_t                     GetTabClass() const { return m_tabClass; }
    int32_t                     GetEquipFirst() const { return m_equipFirst; }
    int32_t                     GetEquipPage() const { return m_equipPage; }
    int32_t                     GetMCardFirst() const { return m_mCardFirst; }
    int32_t                     GetPCardFirst() const { return m_pCardFirst; }
    int32_t                     GetPendingUseCode() const { return m_pendingUseCode; }
    int32_t                     GetPendingUseSlot() const { return m_pendingUseSlot; }
    int32_t                     GetWeddingCards() const { return m_weddingCards; }
    int32_t                     GetBirthdayCards() const { return m_birthdayCards; }
    int32_t                     GetSalePrice() const { return m_salePrice; }
    void                        SetSalePrice(int32_t price) { m_salePrice = price; }
    int32_t                     GetLotteryLevel() const { return m_lotteryLevel; }
    int32_t                     GetUseSlot() const { return m_useSlot; }
    // The worn code a category shows, ITEM_CODE_EMPTY when none.
    static int32_t WornOfCategory(const CPlayerInfo& player, int32_t category);
    // --- banners and call cards ---
    static constexpr const char* POP_MENU          = "ItemDlg\\ItemPopMenu.xml";
    static constexpr size_t      BANNER_TEXT_BYTES = 259;
    static constexpr uint32_t    CALL_TEXT_COLOUR  = 0xFF873059;
    enum class BannerStep : uint8_t { Idle, Queued, Asking, Sent };
    void OnSendBannerClick();
    void SendBannerRequest();
    void OnCloseBanner();
    void OnBannerObjToggle();
    void OnBannerFriendPicked();
    void InsertBannerExpression(int index);  // also the picker's pick handler
    void OpenExpressionPicker();
    // Where the picker opens for a pointer: at it, across it where it would leave the screen,
    // and never past an edge of the 800x600 screen.
    static void PlacePicker(int32_t mouseX, int32_t mouseY, int32_t width, int32_t height, float& x,
                            float& y);
    int32_t     GetBannerCode() const { return m_bannerCode; }
    BannerStep  GetBannerStep() const { return m_bannerStep; }
    const CExpressionPanel* GetExpressionPanel() const { return m_expressionPanel.get(); }

    // The names Create looked up and those the layout lacked.
    const std::set<std::string>& GetLookedUpNames() const { return m_lookedUp; }
    const std::set<std::string>& GetMissingNames() const { return m_missing; }

private:
    // Layout
    Ctl2D::CCtlEventSink* Find(const std::string& name);
    Ctl2D::CCtlEventSink* FindN(const char* stem, int32_t n);
    Ctl2D::CCtlLabel*     Label(const std::string& name);
    Ctl2D::CCtlAvtShow*   View(const std::string& name);
    void                  BindClick(const std::string& name, void (CItemDlg::*action)());
    void                  CreateControls();
    void                  SetLabel(const std::string& name, const std::string& text);
    void                  ShowControl(const std::string& name, bool show);
    void                  EnableControl(const std::string& name, bool enable);

    // Lists and pages
    void OnItemBagList(CMsg& msg);      // 7018
    void OnAvatarItemPage(CMsg& msg);   // 7001
    void OnPlayerRecord(CMsg& msg);     // 2001
    void OnItemSold(CMsg& msg);         // 5005
    void OnDiscarded(CMsg& msg);        // 7020
    void OnBackgroundState(CMsg& msg);  // 2170
    void RebuildShownList();
    void CountPages();
    void ClearItemSlots();
    void ClearDetail();
    void FillItemPage();
    void FillItemPageIfAny();
    void MarkSelection();
    void ShowBalances();

    // Views
    void        DrawSlot(int32_t slot, int32_t code);  // slot 0..7
    void        DrawDetail(int32_t code);
    static void ApplyPlan(Ctl2D::CCtlAvtShow& view, int32_t code, const ViewPlan& plan);
    static void ClearView(Ctl2D::CCtlAvtShow* view);
    static void StretchPicture(Ctl2D::CCtlAvtShow& view);  // after a picture is set

    // Equipped panel
    void           FillEquipped();  // in the current mode
    void           StartFill();
    void           FillCategories();
    void           FillCards(const std::vector<CMyItem>& rows, int32_t first, bool pCards);
    void           LabelCategories();
    void           PageCards(std::vector<CMyItem>& rows, int32_t& first, int32_t step, bool pCards);
    static int32_t CardPages(size_t rows);

    // Item use
    void           AskCertificateFirst(int32_t slot);
    void           AskRemoveCard(int32_t code, bool antiKick);
    void           SendUse(int32_t code, uint16_t slot);
    const CMyItem* RowAt(int64_t index) const;

    // Invitations and the radar
    void CreateInvitationControls();
    void OnInvitationMailResult(CMsg& msg);  // 6005
    void ShowInviteChosen();
    void OnRadarResult(CMsg& msg);  // 2051
    // Use results and title cards
    void OnItemUsed(CMsg& msg);             // 7003
    void OnTreasureBox(CMsg& msg);          // 7016
    void OnAttributeCard(CMsg& msg);        // 2163
    void OnSnowflakeExchanged(CMsg& msg);   // 63503
    void OnRiceBall(CMsg& msg);             // 2138
    void OnAlchemyMaterial(CMsg& msg);      // 2142
    void OnSpiritLimitCard(CMsg& msg);      // 56012
    void OnSpiritCard(CMsg& msg);           // 56005
    void OnEventGift(CMsg& msg);            // 2127
    void OnTitleResult(CMsg& msg);          // 4093
    void ShowUsedEquipPanel(int16_t slot);  // the card page of the used row's slot
    void FillTitleList(const std::vector<std::pair<std::string, std::string>>& rows);
    void OpenTitleWindow(int32_t card, uint8_t unlocked);
    // Banners and call cards
    void CreateBannerControls();
    void OpenBannerWindow(int32_t code);
    void CloseBannerWindow();           // what a send and the own call's broadcast both close
    void OnBannerQueue(CMsg& msg);      // 2160
    void OnBannerSent(CMsg& msg);       // 2161
    void OnBannerBroadcast(CMsg& msg);  // 2055, 2125, 2134
    void OnBannerQueueAnswer(int32_t answer);
    bool TakeBannerInput(std::string& receiver, std::string* text);
    bool WaitsForOwnLine();
    void ReleaseExpressionPicker();  // its buttons call into the dialog
    // Space, sale, deletion and the clothes trade-in; lucky bags and the growth lottery
    void    CreateManageControls();
    void    CreateLuckyBagControls();
    void    OnBuySpaceResult(CMsg& msg);          // 7009
    void    OnSalePrice(CMsg& msg);               // 5007
    void    OnTradeInResult(CMsg& msg);           // 4122
    void    OnLuckyBagResult(CMsg& msg);          // 2113
    void    OnLotteryResult(CMsg& msg);           // 13097
    void    SetTicked(int32_t box, bool ticked);  // 0..2
    int32_t FirstTickedBag();

    // Controls found by name
    std::unordered_map<std::string, Ctl2D::CCtlEventSink*> m_controls;
    std::set<std::string>                                  m_lookedUp;
    std::set<std::string>                                  m_missing;
    std::array<Ctl2D::CCtlAvtShow*, 8>                     m_slotViews{};
    std::array<Ctl2D::CCtlAvtShow*, 8>                     m_equipViews{};
    Ctl2D::CCtlAvtShow*                                    m_detailView = nullptr;

    uint8_t                              m_mCardMode = 0;
    uint8_t                              m_pCardMode = 0;
    std::vector<CMyItem>                 m_mCardRows;
    std::vector<CMyItem>                 m_pCardRows;
    int32_t                              m_mCardFirst = 0;
    int32_t                              m_pCardFirst = 0;
    std::vector<CMyItem>                 m_rows;  // the shown list: the source rows of the tab
    int32_t                              m_equipFirst  = 0;
    int32_t                              m_page        = 1;
    int32_t                              m_totalPages  = 1;
    int32_t                              m_equipPage   = 1;
    int32_t                              m_equipPages  = 5;
    int32_t                              pageStart     = 0;
    int32_t                              m_selectedRow = -1;
    int32_t                              m_salePrice   = 0;
    std::unordered_map<int32_t, int32_t> m_equipSlotMap;
    int32_t                              m_pendingUseCode = -1;
    int16_t                              m_pendingUseSlot = -1;
    int32_t                              m_selectedCode   = 0x7FFFFFFF;
    CMsg                                 m_heldUseMsg;
    int32_t                              m_weddingCards  = 0;
    int32_t                              m_birthdayCards = 0;
    std::vector<CMyItem>                 m_bagRows;  // avatar items (slot 0xFFFF) of the 7001 pages
    int32_t                              m_bagScroll      = 0;
    int32_t                              m_useSlot        = -1;
    uint32_t                             m_lastBagSoundMs = 0;
    uint32_t                             m_hoverMs        = 0;
    int32_t                              m_clickedCode    = 0;
    std::vector<CMyItem>                 m_sourceRows;  // every owned item of the item bag
    int32_t                              m_tabClass     = 0;
    int32_t                              m_lotteryLevel = 0;  // the growth lottery shown, 0 none
    int32_t                              m_lotteryFruit = 0;  // the fruit the lottery start sends
    int32_t                              m_bannerCode   = 0x7FFFFFFF;
    int32_t                              m_inviteCode   = 0x7FFFFFFF;
    // invitations and the radar
    int32_t m_inviteChosen    = 0;  // ticked friends
    int32_t m_inviteSent      = 0;  // mails the last send asked for
    int32_t m_inviteReplies   = 0;
    int32_t m_inviteDelivered = 0;
    bool    m_radarWaiting    = false;  // 2051 is ours only while our own search waits
    uint8_t                              m_titleUnlocked = 0;  // rows 0.. of the title list on show
    // banners and call cards
    std::unique_ptr<CExpressionPanel> m_expressionPanel;  // made by the first picker click
    BannerStep                        m_bannerStep = BannerStep::Idle;
    uint16_t                          m_ownLineId  = 0;  // the broadcast a sent line returns as
    // Space, sale, deletion and the clothes trade-in; lucky bags and the growth lottery
    int32_t           m_bagSel      = -1;          // the chosen row of the clothes bag
    int32_t           m_tradeInCode = 0x7FFFFFFF;  // the clothes the open question names
    int32_t           m_bagChoice   = 3;           // the chosen lucky bag 0..2, 3 none
    GrowLotteryAwards m_awards;
};
