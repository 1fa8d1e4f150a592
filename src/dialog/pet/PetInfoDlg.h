#pragma once

// The partner-pet dialog: up to sixteen pets, one shown at a time with its preview, its panel of
// values and the buttons that carry, rest, send out, recall, renew or abandon it; a page of
// eight slots under three tabs (moves, garments, consumables); and the evolution, rename and
// garment renewal windows. Everything it shows comes from the server and every action is a
// request; replies are read whole before anything changes. Split by topic: the window and its
// cycle (PetInfoDlg.cpp), the panel and previews (_Panel), the pages (_Pages), the actions
// (_Actions) and the replies (_Messages).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/pet/PetSpeechCycle.h"
#include "gamedata/chat/WordFilter.h"

class CAvatarInfo;
class CEffectEmitter;
class CItemInfo;
class CPlayerInfo;

// One entry of the pets' item list (11015) or of the use-item reply (11005).
struct PetItem {
    int32_t     code    = 0;
    uint16_t    count   = 0;
    uint8_t     expired = 0;
    std::string validity;      // GBK; "永久" for good
    uint8_t     currency = 0;  // 0 G, 1 M, 4 points
    std::string name;          // GBK
    uint16_t    levelLimit = 0;
    uint8_t     worn       = 0;  // 1: a pet wears it
};

class CPetInfoDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT          = "PetInfoDlg\\PetInfoDlg.xml";
    static constexpr const char* PICTURES        = "PetInfoDlg\\";
    static constexpr int32_t     PETS            = 16;
    static constexpr int32_t     SLOTS           = 8;
    static constexpr int32_t     WORN            = 6;
    static constexpr uint32_t    BUBBLE_CYCLE_MS = CPetSpeechCycle::CYCLE_MS;
    static constexpr int32_t     RENAME_CARD     = 1090011;
    static constexpr int32_t     MONSTER_CARD    = 101031;

    enum class Tab : uint8_t { Moves, Garments, Consumables };

    CPetInfoDlg();
    ~CPetInfoDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;
    void OnShow();  // asks for the pet list
    void OnHide();
    void Close();  // releases the evolution effect first

    // --- selection and tabs ---
    void OnPrev();
    void OnNext();
    void OnTab(Tab tab);
    void OnScroll(int32_t position);

    // --- the panel (PetInfoDlg_Panel.cpp) ---
    void FillPetPanel(const CAvatarInfo* pet);
    void ClearPetPanel();
    void DressWornItemPreviews();

    // --- the pages (PetInfoDlg_Pages.cpp) ---
    void ClearPageSlots();
    void DrawMovesPage();
    void DrawGarmentsPage();
    void DrawConsumablesPage();
    void DrawSelectedPage();
    void OnSlotClick(int32_t slot);
    void OnSlotDoubleClick(int32_t slot);

    // --- actions (PetInfoDlg_Actions.cpp) ---
    void OnTakeOn();
    void OnGoRest();
    void OnGoRisk();
    void OnCallBack();
    void OnAbandon();
    void OnRenewPet();
    void OnClaim();
    void OnEvolve();
    void OnEvolutionOk();
    void OnEvolutionCancel();
    void OpenRenameWindow();
    void OnRenameOk();
    void OnRenameCancel();
    void OpenRenewWindow(const CItemInfo& record);
    void OnPriceButton();
    void OnPriceRow(int32_t row);
    void OnRenewItem();
    void OnNotRenew();
    // The answers of the questions each action opens.
    void OnGoRiskAnswer(int32_t answer);
    void OnCallBackAnswer(int32_t answer);
    void OnAbandonAnswer(int32_t answer);
    void OnRenewPetAnswer(int32_t answer);
    void OnLearnAnswer(int32_t answer);
    void OnUseItemAnswer(int32_t answer);
    void OnSellAnswer(int32_t answer);
    void OnItemRenewAnswer(int32_t answer);

    // --- state, for the owners and tests ---
    CAvatarInfo*                SelectedPet() const;
    int32_t                     GetSelected() const { return m_selected; }
    uint8_t                     GetPetCount() const { return m_petCount; }
    int32_t                     GetAdventureValue() const { return m_adventureValue; }
    int32_t                     GetCountdownRemaining() const { return m_countdownRemaining; }
    bool                        IsCountdownRunning() const { return m_countdownRunning != 0; }
    Tab                         GetTab() const { return m_tab; }
    int32_t                     GetOffset(Tab tab) const;
    int32_t                     GetStorageCapacity() const { return m_storageCapacity; }
    const std::vector<PetItem>& GetGarments() const { return m_garments; }
    const std::vector<PetItem>& GetConsumables() const { return m_consumables; }
    const std::vector<PetItem>& GetAllItems() const { return m_allItems; }
    bool                        IsRenewalPending() const { return m_renewalPending != 0; }
    int32_t                     GetRenewalOptionCode() const { return m_renewalOptionCode; }

private:
    // Replies (PetInfoDlg_Messages.cpp).
    void OnPetChargeAck(CMsg& msg);
    void OnAbandonAck(CMsg& msg);
    void OnUseItemAck(CMsg& msg);
    void OnPetStateAck(CMsg& msg);
    void OnStorageExpandAck(CMsg& msg);
    void OnPetListAck(CMsg& msg);
    void OnPetItemListAck(CMsg& msg);
    void OnItemSellAck(CMsg& msg);
    void OnPetStatusAck(CMsg& msg);
    void OnPetRenewAck(CMsg& msg);
    void OnRecallAck(CMsg& msg);
    void OnEvolveAck(CMsg& msg);
    void OnLearnMotionAck(CMsg& msg);
    void OnItemRenewAck(CMsg& msg);
    void OnItemPriceAck(CMsg& msg);

    void     BindControls();
    void     BuildPreview(int32_t slot, CAvatarInfo& pet);
    void     ShowOnlyPreview(int32_t slot);
    void     ShowClockDigits(int32_t value);
    void     PlaceBubble(int32_t stage);
    void     RunBubbleCycle(uint32_t now);
    void     RunCandy(uint32_t now);
    void     RunCountdown(uint32_t now);
    void     ShowExpression(int32_t which);  // 0 hungry, 1 overfull, 2 unhappy, 3 happy; -1 none
    void     SetBubbleText(const char* utf8);
    void     StepSelection(int32_t step);
    void     ShowRenewBalance(int32_t price);
    uint32_t Now() const;
    CPlayerInfo* Local() const;
    template <typename Fn>
    void Ask(int32_t kind, const std::string& gbk, Fn onAnswer);

    CWordFilter                     m_wordFilter;
    std::unique_ptr<CEffectEmitter> m_evolutionEffect;
    uint8_t                         m_petCount        = 0;
    int32_t                         m_selected        = 0;
    int32_t                         m_adventureValue  = -1;
    int32_t                         m_storageCapacity = 320;
    std::vector<PetItem>            m_allItems, m_garments, m_consumables;
    Tab                             m_tab               = Tab::Garments;
    int32_t                         m_garmentOffset     = 0;
    int32_t                         m_moveOffset        = 0;
    int32_t                         m_consumableOffset  = 0;
    int32_t                         m_chosenConsumable  = 0;
    uint8_t                         m_chosenMove        = 255;
    uint8_t                         m_renewalPending    = 0;
    int32_t                         m_renewalEntry      = -1;
    int32_t                         m_renewalOptionCode = 0;
    const CItemInfo*                m_renewalRecord     = nullptr;
    uint8_t                         m_carriedFlag       = 1;
    CPetSpeechCycle                 m_speech;
    std::array<uint8_t, 3>          m_candy{};
    uint32_t                        m_candyTime          = 0;
    uint8_t                         m_countdownRunning   = 0;
    int32_t                         m_countdownRemaining = -1;
    uint32_t                        m_countdownTick      = 0;
    uint8_t                         m_layerDisabled      = 0;  // this dialog disabled the layer
    std::string                     m_priceItemName;           // GBK, of the last 5007
};
