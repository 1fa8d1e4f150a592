#pragma once

// The family shop (state 25): five kinds of clubhouse furniture and the family props from the
// catalogue ".\FamilyShop.dat", four a page, paid from the player's own M money or, for the
// chief and the vice chief, from the family bank. The server tells which items the family owns;
// the furniture chosen in each kind can be seen together in a preview. The first prop (601) is
// a mail to the whole family, written here and paid like the rest. Purchases and the mail go
// through the security password. The shop also carries the social request set.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/family/FamilyMgr.h"
#include "state/IState.h"
#include "state/SocialRequestSet.h"

class CDialogBase;
class CMsg;
namespace Ctl2D {
class ICtlEffect;
}

constexpr int32_t FAMILY_SHOP_ROWS       = 4;
constexpr int32_t FAMILY_SHOP_CATEGORIES = 6;
constexpr int32_t FAMILY_SHOP_MAIL_ITEM  = 601;
constexpr uint8_t FAMILY_SHOP_NOT_OWNED  = 255;

enum class FamilyShopPayer : uint8_t { OwnMoney = 0, FamilyBank = 1 };

// Pages of a category of n items, four a page.
int32_t FamilyShopPages(size_t n);
// The category (1..6) and index an item id names; false for an id outside the sections.
bool FamilyShopItemOf(int32_t id, int32_t& category, int32_t& index);

class CStateFamilyShop : public IState, public ISocialCarrier {
public:
    CStateFamilyShop();
    ~CStateFamilyShop() override;

    void LoadPics() override;
    void Load2DInterface() override;
    void Initialize() override;
    void Exit() override;
    void MainStep() override;
    void OnEscape() override;
    void OnMessage(CMsg& msg) override;
    void Render3D() override {}
    void RenderOverUI() override {}

    SocialCarrierKind GetSocialKind() const override { return SocialCarrierKind::FamilyShop; }
    void              LeaveForSocial(const SocialLeave& way) override;
    void              OpenSocialDialog(SocialDialog) override {}
    void              EnterSharedHouse() override;

    // A relative path is read in the installation folder; false when missing or malformed.
    bool LoadShopFile(const std::string& path);

    // --- the grid ------------------------------------------------------------------------------
    void OnCategoryTabClick(int32_t category);
    void OnPageChanged(int32_t page);
    void ShowPagePictures();
    void ApplyBuyRules();
    void OnChooseRowClick(int32_t row);  // 1..4
    void OnPreviewClick();
    void OnClosePreview();

    // --- paying --------------------------------------------------------------------------------
    void OnBuyClick(int32_t row);  // 1..4
    void FillPayWindow(int32_t row);
    void OnPaymentSelect(int32_t row);
    void OnPaymentToggle();
    void OnClosePay();
    void OnConfirmPayClick();
    void OnSendFamilyMailClick();
    void OnCloseMail();

    // --- leaving -------------------------------------------------------------------------------
    void OnLeaveClick();
    void OnGoToCentre(int32_t tab);
    void OnTransitionDone(Ctl2D::ICtlEffect* effect);

    // What tests and the walk read.
    int32_t                      GetCategory() const { return m_category; }
    int32_t                      GetCurrentIndex() const { return m_currentIndex; }
    FamilyShopPayer              GetPayer() const { return m_payer; }
    int32_t                      GetOwnMoney() const { return m_ownMoney; }
    int32_t                      GetNextState() const { return m_nextState; }
    uint8_t                      IsLeaving() const { return m_leaveFlag; }
    int32_t                      GetPage() const;
    std::vector<FamilyShopItem>& Items(int32_t category);
    CSocialRequestSet&           GetSocial() { return m_social; }

private:
    void BindControls();
    void FillRows(int32_t page, bool marks);
    void EmptyRows();
    void SetRange(int32_t category);
    void EnableMainWindows(bool enable);
    void StartLeave(int32_t next);
    void SetItemState(int32_t id, uint8_t state);
    void ShowPayPicture();
    void OnBuyAck(CMsg& msg);
    void OnItemStatesAck(CMsg& msg);
    void OnOwnedItemsAck(CMsg& msg);
    void OnFamilyInfoAck(CMsg& msg);
    void OnFamilyMailAck(CMsg& msg);
    void SendRefreshes();
    void SetOwnMoney(int32_t money);

    std::array<int32_t, 5> m_chosen{-1, -1, -1, -1, -1};
    int32_t                m_category     = 0;
    int32_t                m_currentIndex = 0;
    FamilyShopPayer        m_payer        = FamilyShopPayer::FamilyBank;
    int32_t                m_ownMoney     = 0;
    int32_t                m_payRow       = -1;
    int32_t                m_nextState    = -1;
    uint8_t                m_leaveFlag    = 0;
    uint8_t                m_requested    = 0;
    std::array<std::vector<FamilyShopItem>, FAMILY_SHOP_CATEGORIES> m_items;
    std::unique_ptr<CDialogBase>                                    m_eventInquiry;
    CSocialRequestSet                                               m_social{*this};
};
