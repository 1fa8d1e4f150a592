#pragma once

// The bangle workshop: seven pages under six tabs, where the player buys bangle designs and
// show boxes, looks at and wears the bangles, engraves and forges a bangle step by step, claims
// its rewards, gives it to a friend and wears show boxes, and reads the recent gifts. The
// server keeps every bangle; the dialog holds only what the replies of this opening said.
// Each reply goes to the page that asked for it by the page state (the replies carry no
// request number), and a page that has not been entered reads nothing.
//
// Owners: construct it with no arguments, run it every frame, hand it every message.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialog/DialogBase.h"
#include "dialog/bangle/Bangle_local.h"
#include "world/EffectEmitter.h"

class CBangleSystemDlg : public CDialogBase {
public:
    static constexpr int32_t  FORGE_EFFECT     = 664;
    static constexpr int32_t  FORGE_SOUND      = 349;
    static constexpr uint32_t FORGE_EFFECT_MS  = 1500;  // effect, then the request
    static constexpr uint32_t FORGE_OUTCOME_MS = 1800;  // the outcome picture's stay

    enum Page : int32_t {
        PAGE_FIRST_BUY,
        PAGE_BUY,
        PAGE_SHOW,
        PAGE_LETTER,
        PAGE_FORGE,
        PAGE_PRESENT,
        PAGE_BOX
    };
    enum Route : int32_t { ROUTE_NONE = -1, ROUTE_LETTER_OR_SHOW = 0, ROUTE_FORGE_OR_PRESENT = 1 };

    CBangleSystemDlg();
    ~CBangleSystemDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }

    // The frame and the buy and show pages.
    void OnCommonClose();
    void OnTab(int32_t page);
    void OnBuyMode(bool bangles);
    void OnSlotClick(int32_t slot);
    void OnBuyClick();
    void OnShowStep(int32_t step);  // -1 back, +1 next
    void OnShowList(int32_t kind);
    void OnBangleWear(int32_t wear);
    // The craft pages.
    void OnLetterStep(int32_t step);
    void OnPhrase(int32_t phrase);  // 0..3
    void OnTakeTypedText();
    void OnEngraveClick();
    void OnForgeClick(int32_t currency);
    void OnForgeStep(int32_t step);
    void OnRewardWindow();
    void OnDraw(int32_t reward);
    void OnPresentStep(int32_t step);
    void OnFriendPicked(int32_t row);
    void OnGiveClick();
    void OnBoxStep(int32_t step);  // -2 or +2 boxes
    void OnBoxSlot(int32_t slot);
    void OnBoxWear(int32_t wear);

    int32_t                       GetPage() const { return m_page; }
    const std::array<int32_t, 4>& GetCounts() const { return m_counts; }
    int32_t                       GetChosenSlot() const { return m_chosenSlot; }
    int32_t                       GetShowKind() const { return m_showKind; }
    int32_t                       GetShowIndex() const { return m_showIndex; }
    int32_t                       GetLetterIndex() const { return m_letterIndex; }
    int32_t                       GetForgingIndex() const { return m_forgingIndex; }
    int32_t                       GetPresentIndex() const { return m_presentIndex; }
    int32_t                       GetBoxFirst() const { return m_boxFirst; }
    const std::string&            GetEngraving() const { return m_engraving; }  // GBK
    bool                          IsForging() const { return m_effectRunning; }
    bool                          IsOutcomeShown() const { return m_outcomeShown; }
    const std::string&            GetPicture(const std::string& control) const {
                   return m_pictures.Get(control);
    }
    const bangle::CGiftRows& GetGifts() const { return m_gifts; }
    const CEffectEmitter&    GetForgeEffect() const { return m_effect; }

private:
    struct BuySlot {
        int32_t     item = 0;
        std::string price;  // GBK, the price and its currency letter
    };

    uint32_t Now() const { return m_clock ? m_clock() : 0; }
    void     BindFrame();
    void     BindCraft();
    void     ShowPage();
    void     RequestPage();
    // The buy page.
    void EmptySlots();
    void OnCatalogue(CMsg& msg, bool bangles);
    void OnPurchase(CMsg& msg);
    // The show page.
    void SendShowRequest();
    void OnShownBangle(CMsg& msg);
    void OnWornBox(CMsg& msg);
    void OnCounts(CMsg& msg);
    // The craft pages.
    void SetEngraving(const std::string& gbk);
    void OnLetterBangle(const bangle::WorkshopBangle& bangle);
    void OnForgeBangle(const bangle::WorkshopBangle& bangle);
    void OnForgeResult(CMsg& msg);
    void OnRewardResult(CMsg& msg);
    void OnPresentBangle(CMsg& msg);
    void OnBoxPage(CMsg& msg);
    void ShowResult(uint16_t reply, CMsg& msg, int32_t wearFlag = 1);
    void StepForgeTimers();

    std::function<uint32_t()>   m_clock;
    bangle::CPictureBoard       m_pictures;
    bangle::CGiftRows           m_gifts;
    std::weak_ptr<CDialogBase*> m_question;

    // Frame, buy and show pages.
    int32_t                m_page = PAGE_FIRST_BUY;
    std::array<int32_t, 4> m_counts{};  // boxes, finished, received, in the workshop
    bool                   m_refreshPending = true;
    bool                   m_bangleMode     = true;
    std::array<BuySlot, bangle::CATALOGUE_SLOT> m_slots{};
    int32_t                                     m_chosenSlot = -1;
    int32_t                                     m_showKind   = 0;
    int32_t                                     m_showIndex  = 0;
    int32_t                                     m_bangleWear = 1;
    int32_t                                     m_route15009 = ROUTE_NONE;
    int32_t                                     m_route15013 = ROUTE_NONE;

    // Craft pages.
    int32_t        m_letterIndex = 0;
    std::string    m_engraving;  // GBK, at most bangle::ENGRAVING_MAX bytes
    int32_t        m_forgingIndex = 0;
    int32_t        m_stepM = 0, m_stepG = 0;
    int32_t        m_finishPrice   = bangle::FINISH_PRICE;
    bool           m_finished      = false;
    int32_t        m_forgeCurrency = bangle::FORGE_M;
    int32_t        m_firstClaimed = -1, m_secondClaimed = -1, m_secondOffered = -1;
    int32_t        m_rewardChoice = 0;
    int32_t        m_presentIndex = 0;
    int32_t        m_boxFirst     = 0;
    int32_t        m_boxSlot      = 0;
    int32_t        m_boxWear      = 1;
    CEffectEmitter m_effect;
    bool           m_effectRunning = false;
    uint32_t       m_effectStart   = 0;
    bool           m_outcomeShown  = false;
    uint32_t       m_outcomeStart  = 0;
};
