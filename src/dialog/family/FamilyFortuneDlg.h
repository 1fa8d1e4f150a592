#pragma once

// The family bank of the clubhouse: the family's name and bank money, the player's M money, the
// donation window, and the family's donations and purchases five to a page on six page buttons.
// A donation spends money, so it goes through the security password.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/DialogBase.h"
#include "gamedata/family/FamilyMgr.h"

class CMsg;

struct FamilyDonationRecord {
    std::string donor;  // GBK
    int32_t     amount = 0;
    std::string time;  // "YYYYMMDDhhmm"
};

struct FamilyConsumeRecord {
    std::string buyer;  // GBK
    int32_t     item  = 0;
    int32_t     price = 0;
    std::string time;
};

// A typed amount: a positive number that fits an int32; nullopt for an empty text, 0, or a number
// past 2^31 - 1.
std::optional<int32_t> ParseDonation(std::string_view text);

class CFamilyFortuneDlg : public CDialogBase {
public:
    static constexpr int32_t  ROWS          = 5;
    static constexpr int32_t  PAGE_BUTTONS  = 6;
    static constexpr uint32_t PAGE_ENABLED  = 0xFFBB2077;
    static constexpr uint32_t PAGE_DISABLED = 0xFF9C93A6;
    static constexpr uint32_t PAGE_CURRENT  = 0xFFFFFB8A;

    CFamilyFortuneDlg();
    ~CFamilyFortuneDlg() override;

    void Create() override;
    void OnMsg(CMsg* msg) override;

    void OnDonateClick();
    void OnConfirmDonateClick();
    void OnCancelDonateClick();
    void OnDonationTabClick();
    void OnConsumeTabClick();
    void OnPageButtonClick(int32_t button);

    // The item's name in the family shop file; "" for an id it does not list.
    std::string GetItemName(int32_t item) const;

    int32_t                                  GetPage() const { return m_page; }
    int32_t                                  GetTab() const { return m_tab; }
    const std::vector<FamilyDonationRecord>& GetDonations() const { return m_donations; }
    const std::vector<FamilyConsumeRecord>&  GetPurchases() const { return m_purchases; }
    void SetShopItems(const FamilyShopSections& items) { m_shop = items; }

private:
    void    OnDonationListAck(CMsg& msg);
    void    OnConsumeListAck(CMsg& msg);
    void    OnDonateAck(CMsg& msg);
    void    OnFamilyInfoAck(CMsg& msg);
    void    UpdatePageButtons();
    void    FillPage();
    void    LoadShopFile();
    int32_t ShownCount() const;

    int32_t                           m_page     = 0;
    int32_t                           m_tab      = 1;
    int32_t                           m_ownMoney = 0;
    int32_t                           m_amount   = 0;
    std::vector<FamilyDonationRecord> m_donations;
    std::vector<FamilyConsumeRecord>  m_purchases;
    FamilyShopSections                m_shop;
};
