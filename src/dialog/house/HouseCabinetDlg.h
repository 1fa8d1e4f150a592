#pragma once

// The house wardrobe: nine slots a page of the clothes kept at home, by body part, drawn as
// small figures or pictures with worn and expired marks, and the gift box. A double click wears
// or takes off, opens a gift pack or starts a renewal; a right click or "DeleteCostume" asks for
// a split, which the owner carries out with the depart dialog; "other_all_coat" buys space.
// The owned-item list reads 7001 first and asks for every further page itself: the wardrobe
// only asks for a fresh list (7000 with 0) and reads the pages its owner hands on.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/item/MyItemList.h"

class CItemInfo;
class CPlayerInfo;
namespace Ctl2D {
class CCtlAvtShow;
class CCtlButton;
class CCtlEventSink;
class CCtlLabel;
class CCtlReportList;
}  // namespace Ctl2D

class CHouseCabinetDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT       = "MyHouseDlg\\HouseCabinetDlg.xml";
    static constexpr const char* POP_MENU     = "MyHouseDlg\\PopMenu.xml";
    static constexpr const char* PICTURES     = "MyHouseDlg\\";
    static constexpr int32_t     SLOTS        = 9;
    static constexpr int32_t     FILTER_ALL   = 21;
    static constexpr int32_t     NO_ITEM      = 0x7FFFFFFF;
    static constexpr uint16_t    IN_WARDROBE  = 0xFFFF;
    static constexpr uint16_t    IN_GIFT_BOX  = 0xFFFE;
    static constexpr uint32_t    SPACE_KIND   = 200;  // 7008's kind of the wardrobe space
    static constexpr int32_t     SOUND_USE    = 232;
    static constexpr float       RENEW_FACTOR = 8.8f;  // renewals cost 88 % of the list price
    // A wardrobe holds a few hundred clothes; this is far beyond any and bounds what endless
    // item pages can make it keep, sort and page through.
    static constexpr size_t ITEM_LIMIT = 10000;

    // A split asked for: the wardrobe closes with the item chosen, its owner opens the depart
    // dialog and then a fresh wardrobe.
    struct DepartRequest {
        uint8_t              asked    = 0;
        int32_t              itemCode = 0;
        std::vector<CMyItem> shown;  // the list the wardrobe shows
        int32_t              selected = 0;
    };

    // How one wardrobe slot draws its item, in the order the steps run.
    struct SlotPlan {
        const char* skeleton    = nullptr;  // "mshop0001.hrc" and its kin; null: slot empty
        uint8_t     male        = 1;
        bool        picture     = false;  // the dress table's flat picture, no figure
        int32_t     defaultFace = 0;      // dress entry put into part 0 first; 0 none
        int32_t     partSlot    = -1;     // the part slot the item's mesh goes into
        int32_t     partCode    = 0;      // the code handed with the mesh
        bool        texture     = false;  // the first texture variant goes onto the part
    };

    CHouseCabinetDlg();
    ~CHouseCabinetDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;
    void OnOpened() override;      // the figures show once the window has opened
    void OnTransition() override;  // and hide while it moves

    DepartRequest& GetDepartRequest() { return m_depart; }

    // --- the pure rules, for the owner and the tests --------------------------------------
    // The body-part group of a dress part kind (kind mod 100); -1 for a code the table lacks.
    static int32_t PartGroup(int32_t partKind);
    static int32_t PartGroupOfCode(int32_t code);
    // Whether a category filter admits a part group.
    static bool PassesFilter(int32_t filter, int32_t group);
    // The worn-code slot of a part group, -1 for a group without one.
    static int32_t WornSlotOfGroup(int32_t group);
    static int32_t PageCount(uint16_t capacity);
    // Slots a page of a list fills from its first index.
    static int32_t     FilledSlots(size_t listSize, int32_t first);
    static SlotPlan    PlanWearSlot(int32_t code);
    static int32_t     GiftModelCode(int32_t code);
    static std::string SlotTooltip(const CMyItem& item);  // GBK
    // Keeps groups 0..20 (one-pieces with coats, masks and star faces with glasses) in
    // received order within a group; every other group leaves the list.
    static void SortByPartGroup(std::vector<CMyItem>& list);

    // --- list, tabs, paging (frame) -------------------------------------------------------
    void OnCategoryClick(Ctl2D::CCtlEventSink* tab);
    void OnClassUpClick();
    void OnClassDownClick();
    void OnTabClick(Ctl2D::CCtlEventSink* tab);
    void OnOtherAllSlotClick();
    void OnPrevPage();
    void OnNextPage();
    void OnCabinetButtonClick(int32_t slot);  // 0..8
    // --- slots ------------------------------------------------------------------------------
    void ClearPage();
    void FillWearPage();
    void FillGiftPage();
    void OpenPackWin(size_t setIndex);
    // --- actions ----------------------------------------------------------------------------
    void OnCabinetButtonDblClick(int32_t slot);
    void OnCabinetButtonRClick(int32_t slot);
    void OnOpenClick();
    void OnNotOpenClick();
    void OnSplitClick();
    void OnSplitMenuClick();
    void OnBuySpaceClick();
    void OnBuySpaceConfirm(int32_t answer);
    void ClearSelection();
    // --- renewal and sale -------------------------------------------------------------------
    void StartRenewal(int32_t shownIndex, bool goldLeaf);
    void OpenRenewWin(size_t catalogueIndex, bool goldLeaf);
    void OnPriceRowSelect(int32_t row);
    void OnRenewClick();
    void OnRenewConfirm(int32_t answer);
    void OnSellConfirm(int32_t answer);
    // "notrenew": the renewal window gives way to the wardrobe; nothing is sent.
    void OnNotRenew(Ctl2D::CCtlEventSink* sender = nullptr);
    // "price": opens or closes the price list.
    void OnPriceButton(Ctl2D::CCtlEventSink* sender = nullptr);

    // --- what the tests read ----------------------------------------------------------------
    const std::vector<CMyItem>& GetFullList() const { return m_fullList; }
    const std::vector<CMyItem>& GetGiftList() const { return m_giftList; }
    const std::vector<CMyItem>& GetShownList() const { return m_shownList; }
    int32_t                     GetFilter() const { return m_filter; }
    int32_t                     GetCurrentPage() const { return m_currentPage; }
    int32_t                     GetPageCount() const { return m_pageCount; }
    int32_t                     GetFirstIndex() const { return m_firstIndex; }
    int32_t                     GetSelection() const { return m_selection; }
    int32_t                     GetGiftSelection() const { return m_giftSelection; }
    int32_t                     GetSelectedCode() const { return m_selectedCode; }
    int32_t                     GetPendingPackCode() const { return m_pendingPackCode; }
    int32_t                     GetClassPage() const { return m_classPage; }
    int32_t                     GetSalePrice() const { return m_salePrice; }
    int32_t                     GetRenewIndex() const { return m_renewIndex; }
    uint8_t                     IsRenewPending() const { return m_renewPending; }
    uint32_t                    GetPriceOptionId() const { return m_priceOptionId; }
    int32_t                     GetPriceOptionCount() const { return m_priceOptionCount; }

private:
    // Layout
    Ctl2D::CCtlEventSink* Find(const std::string& name) const;
    Ctl2D::CCtlButton*    Button(const std::string& name) const;
    Ctl2D::CCtlAvtShow*   View(const std::string& name) const;
    void                  SetLabel(const std::string& name, const std::string& text) const;
    void                  ShowControl(const std::string& name, bool show) const;
    void                  EnableControl(const std::string& name, bool enable) const;
    void                  SelectButton(const std::string& name, bool selected) const;
    // The box tab shown: kept here, as a button's pushed look goes with the pointer.
    bool                  IsCoatTab() const { return m_tab == Tab::Coat; }
    bool                  IsGiftTab() const { return m_tab == Tab::Gift; }
    void                  BindControls();
    void                  BindClick(const std::string& name, void (CHouseCabinetDlg::*action)());
    void                  UnselectSlots() const;
    void                  ShowPageLabels(int32_t page, int32_t count) const;
    void                  OnPageTurned(bool coat);
    void                  ShowCategoryPage() const;
    void                  ShowBalances() const;
    void                  BuildAvatarPreview(bool withMotion);
    void                  RefillCurrentTab();
    void                  ReturnToWardrobe() const;
    void                  AskForList() const;
    void                  AnswerTo(void (CHouseCabinetDlg::*handler)(int32_t));
    static CPlayerInfo*   Local();

    // Replies
    void OnItemListAck(CMsg& msg);    // 7001
    void OnPlayerInfoAck(CMsg& msg);  // 2001
    void OnMoneyAck(CMsg& msg);       // 2087
    void OnWearAck(CMsg& msg);        // 7003
    void OnBuySpaceAck(CMsg& msg);    // 7009
    void OnDeleteItemAck(CMsg& msg);  // 7020
    void OnSellAck(CMsg& msg);        // 5005
    void OnItemOfferAck(CMsg& msg);   // 5007
    void OnRenewAck(CMsg& msg);       // 7011
    void BuildSplitMenu();

    enum class Tab : uint8_t { None, Coat, Gift };

    DepartRequest m_depart;
    Tab           m_tab = Tab::Coat;

    // Renewal window
    int32_t              m_priceOptionCount = 0;
    uint32_t             m_priceOptionId    = 0;
    const CItemInfo*     m_renewItem        = nullptr;
    int32_t              m_classPage        = 0;
    int32_t              m_filter           = FILTER_ALL;
    std::vector<CMyItem> m_fullList;
    int32_t              m_currentPage = 1;
    int32_t              m_pageCount   = 1;
    std::vector<CMyItem> m_giftList;
    int32_t              m_giftPage        = 1;
    int32_t              m_giftPageCount   = 1;
    int32_t              m_giftFirst       = 0;
    int32_t              m_giftSelection   = -1;
    int32_t              m_pendingPackCode = -1;
    int32_t              m_salePrice       = 0;
    int32_t              m_spacePrompt     = -1;
    uint8_t              m_renewPending    = 0;
    int32_t              m_renewIndex      = -1;
    int32_t              m_renewPrice      = 0;
    uint8_t              m_renewCurrency   = 0;
    int32_t              m_firstIndex      = 0;
    int32_t              m_selection       = -1;
    int32_t              m_selectedCode    = NO_ITEM;
    std::vector<CMyItem> m_shownList;
    bool                 m_listWhole = false;  // the last page read said nothing follows
    bool                 m_itemLimitLogged = false;
};
