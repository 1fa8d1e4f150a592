#pragma once

// The alchemy dialog: the main window pages through the 49 recipes six at a time and shows what
// the chosen one needs; four material pages list the held materials and sell the stones; the
// synthesis panel places stones, a protection stone and a multiplier, shows the success rate
// and, once confirmed, plays a five-second animation before it sends the request. The server
// owns the counts and the outcome; the dialog asks for the materials once, at creation.
//
// Owners: load the "RefineDlg\" pictures, construct it with no arguments, run it every frame,
// hand it every message, delete it once it has closed.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialog/DialogBase.h"
#include "dialog/refine/RefineRules.h"
#include "system/TextureMgr.h"
#include "world/EffectEmitter.h"

class ILocalTime;

class CRefineDlg : public CDialogBase {
public:
    static constexpr const char* LAYOUT        = "RefineDlg\\RefineDlg.xml";
    static constexpr const char* PICTURES      = "RefineDlg\\";
    static constexpr int32_t     RECIPE_SLOTS  = 6;
    static constexpr int32_t     LIST_ROWS     = 10;
    static constexpr int32_t     STONE_ROWS    = 3;
    static constexpr int32_t     RECIPE_SCROLL = refine::RECIPE_COUNT - RECIPE_SLOTS;  // 43
    static constexpr uint32_t    PHASE1_MS     = 3000;
    static constexpr uint32_t    PHASE2_MS     = 2000;
    static constexpr int32_t     SOUND_START   = 335;
    static constexpr int32_t     SOUND_SUCCESS = 333;  // also the end of the vortex
    static constexpr int32_t     SOUND_FAILURE = 334;
    static constexpr int32_t     EFFECT_VORTEX = 196;
    static constexpr int32_t     EFFECT_FLASH  = 186;

    // The item an item view was last given: the six recipe slots, then the preview.
    struct ShownItem {
        int32_t code = 0;
        uint8_t male = 0;
    };
    static constexpr size_t PREVIEW = RECIPE_SLOTS;

    CRefineDlg();
    ~CRefineDlg() override;

    void Create() override;
    void Update() override;
    void OnMsg(CMsg* msg) override;

    // Tests drive the animation by hand; otherwise the program's local timer.
    void SetLocalTime(ILocalTime* time) { m_time = time; }

    // The main window and its pages.
    void OnRecipeScroll(int32_t position);
    void OnRecipeSelect(int32_t slot);  // 0..5
    void OnPageTabClick(int32_t tab);   // 0..3
    void OnListScroll(int32_t position);
    void OnBuyStoneClick(int32_t row);  // 0..2
    void OnBuyStoneConfirm(int32_t code);
    void OnHelpClick();
    void OnHelpOkClick();
    // The synthesis panel.
    void OnOpenPanelClick();
    void OnStoneLeftArrow(int32_t slot);  // 0..4
    void OnStoneRightArrow(int32_t slot);
    void OnProtectArrow(refine::Arrow arrow);
    void OnMultiplierClick(int32_t box);  // 2 double, 3 triple
    void OnSynthesizeClick();
    void OnSynthesizeConfirm(int32_t code);
    void OnClosePanelClick();
    void OnResultBoxClosed();
    // The replies.
    void OnRefineInfoAck(CMsg& msg);  // 2140
    void OnRefineAck(CMsg& msg);      // 2137
    void OnBuyAck(CMsg& msg);         // 5003

    const refine::Choice&             GetChoice() const { return m_choice; }
    const RefineHeld&                 GetHeld() const { return m_held; }
    const std::vector<CRefineRecipe>& GetRecipes() const { return m_recipes; }
    int32_t                           GetRecipeOffset() const { return m_recipeOffset; }
    int32_t                           GetListOffset() const { return m_listOffset; }
    int32_t                           GetSelectedSlot() const { return m_selectedSlot; }
    uint8_t                           GetProgress() const { return m_progress; }
    bool                              IsPhase1() const { return m_phase1; }
    bool                              IsPhase2() const { return m_phase2; }
    const ShownItem&      GetShownItem(size_t record) const { return m_shownItems[record]; }
    const CEffectEmitter& GetEmitter(int32_t n) const { return n == 0 ? m_emitter1 : m_emitter2; }
    // The page lists, as shown: views into the held list.
    const std::vector<const CRefineMaterial*>& GetPageList(refine::Page page) const {
        return m_pages[static_cast<size_t>(page)];
    }

private:
    // Window and pages.
    void        FetchFrames();
    void        BindMain();
    void        BindPanel();
    void        BuildPages();
    void        DrawRecipeSlots(int32_t count, bool tooltips);
    void        ShowRecipeItem(const std::string& control, int32_t index, size_t record);
    void        ShowRecipeMaterials(int32_t index, bool afterResult);
    void        FillListRows(refine::Page page, int32_t first);
    void        FillStoneRows(int32_t offset);
    void        ClearStoneRows();
    void        WriteStoneCounts();
    void        RedrawShownRows();
    void        SetProgressBar(uint8_t count);
    int32_t     CurrentTab() const;
    bool        IsMale() const;
    ILocalTime* LocalTime() const;  // the one set, else the program's
    uint32_t    Now() const;
    // The panel.
    void           WriteNeeds();
    void           ShowSlot(int32_t slot);
    void           ShowProtection();
    void           StepStone(int32_t slot, refine::Arrow arrow);
    float          BaseRate() const;
    bool           HasRateBonus() const;
    void           ShowRate();
    void           StartPhase1();
    void           SendRefineRequest();
    CRefineRecipe* SelectedRecipe();

    ILocalTime*                                        m_time = nullptr;
    RefineHeld                                         m_held;
    std::array<std::vector<const CRefineMaterial*>, 4> m_pages;
    std::vector<CRefineRecipe>                         m_recipes;
    uint8_t                                            m_progress     = 0;
    int32_t                                            m_recipeOffset = 0;
    int32_t                                            m_listOffset   = 0;
    int32_t                                            m_selectedSlot = -1;
    int32_t                                            m_stoneRow     = 0;
    refine::Choice                                     m_choice;
    bool                                               m_phase1      = false;
    bool                                               m_phase2      = false;
    uint32_t                                           m_phase1Start = 0;
    uint32_t                                           m_phase2Start = 0;
    CEffectEmitter                                     m_emitter1;
    CEffectEmitter                                     m_emitter2;
    std::weak_ptr<CDialogBase*>                        m_question;
    std::array<ShownItem, RECIPE_SLOTS + 1> m_shownItems{};  // the box whose answer calls back here

    std::vector<TexFrame>                m_emptyFrames;
    std::vector<TexFrame>                m_levelFrames;
    std::vector<TexFrame>                m_stoneFrames;
    std::array<std::vector<TexFrame>, 3> m_slotFrames;
    std::vector<TexFrame>                m_questionFrames;
    std::vector<TexFrame>                m_grayFrames;
    std::vector<TexFrame>                m_normalFrames;
};
