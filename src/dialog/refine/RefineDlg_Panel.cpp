// The alchemy dialog's synthesis panel: stone slots, protection and multiplier, the success
// rate, the confirmation, and the two-phase animation that ends in the synthesis request. Nothing
// is sent until the animation has run to its end.

#include <cstdio>

#include "2DControl/CtlEffect.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "dialog/refine/RefineDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"

using refineui::Bind;
using refineui::Check;
using refineui::Enable;
using refineui::Find;
using refineui::IsChecked;
using refineui::Named;
using refineui::SetFrame;
using refineui::SetLabelText;
using refineui::Show;

namespace {

// Carries one synthesis attempt from opening the panel to sending the request. Opening resets
// m_choice for the checked recipe; accepted arrow steps and multiplier clicks then change it and
// redraw what depends on it. The synthesize button checks the materials and asks for confirmation,
// and a yes runs the wider check and starts the first phase. Update, called every frame, moves on
// to the second phase and at its end builds the request from m_choice. That choice must stay
// unchanged until the reply, because OnRefineAck applies it to the held counts.
constexpr const char* REFINE_PROTECT_PICTURES[] = {"wanbishi", "wanbishitou", "wanbishi2",
                                                   "wanbishitou2"};

// Wrap-safe: the unsigned distance from the stamp.
bool RefineElapsed(ILocalTime* time, uint32_t now, uint32_t stamp, uint32_t interval) {
    if (time != nullptr) {
        // The timer gets a copy, so the caller's stamp keeps its value whatever the call does with
        // it.
        uint32_t copy = stamp;
        return time->IsElapsed(copy, interval, false);
    }
    return now - stamp >= interval;
}

}  // namespace

void CRefineDlg::BindPanel() {
    Show("win_refineWay", false);
    Show("xuanwo", false);
    for (const char* picture : REFINE_PROTECT_PICTURES) {
        Show(picture, false);
    }
    Show("wanbishiguan", true);
    Bind("dohecheng", [this] { OnOpenPanelClick(); });
    for (int32_t slot = 0; slot < refine::SLOT_COUNT; ++slot) {
        // The slot is captured by value because the loop variable is gone when a click arrives.
        // Control names count from 1 and slots from 0, so lgou1 steps slot 0.
        Bind(Named("lgou%d", slot + 1), [this, slot] { OnStoneLeftArrow(slot); });
        Bind(Named("rgou%d", slot + 1), [this, slot] { OnStoneRightArrow(slot); });
    }
    // The sixth pair of arrows steps the protection, not a stone slot.
    Bind("lgou6", [this] { OnProtectArrow(refine::ARROW_LEFT); });
    Bind("rgou6", [this] { OnProtectArrow(refine::ARROW_RIGHT); });
    Bind("time2", [this] { OnMultiplierClick(2); });
    Bind("time3", [this] { OnMultiplierClick(3); });
    Bind("hhecheng", [this] { OnSynthesizeClick(); });
    Bind("refineClose", [this] { OnClosePanelClick(); });
}

// Returns null when the index is out of range, which includes a list not yet filled. The pointer
// goes into m_recipes and is valid only until OnRefineInfoAck rebuilds that list.
CRefineRecipe* CRefineDlg::SelectedRecipe() {
    const int32_t index = m_choice.recipe;
    return index >= 0 && index < static_cast<int32_t>(m_recipes.size())
               ? &m_recipes[static_cast<size_t>(index)]
               : nullptr;
}

float CRefineDlg::BaseRate() const {
    return refine::RecipeRowOf(m_choice.recipe).rate;
}

// Without a player record there is no bonus.
bool CRefineDlg::HasRateBonus() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && refine::WearsRateBonus(local->worn[4]);
}

void CRefineDlg::ShowRate() {
    Ctl2D::SetControlNumber(Find("numper"), refine::ShownRate(m_choice.rate));
}

void CRefineDlg::WriteNeeds() {
    // All four lines are cleared first, so a recipe with fewer materials leaves none of the
    // previous one's text behind.
    for (int32_t i = 1; i <= 4; ++i) {
        SetLabelText(Named("ditem%d", i), "");
    }
    const CRefineRecipe* const recipe = SelectedRecipe();
    if (recipe == nullptr) {
        return;
    }
    for (size_t j = 0; j < recipe->materials.size() && j < 4; ++j) {
        const CRefineMaterial& need = recipe->materials[j];
        // The stored k is one less than the number of batches: a need of 3 with k at 2 is written
        // as X9.
        SetLabelText(Named("ditem%d", static_cast<int32_t>(j) + 1),
                     need.name + " X" + std::to_string(need.count * (m_choice.k + 1)));
    }
}

void CRefineDlg::ShowSlot(int32_t slot) {
    const uint8_t level = m_choice.slots[static_cast<size_t>(slot)];
    SetFrame(Named("stone%d", slot + 1), m_levelFrames, level);
    // Slots 0 and 1 share the first frame set, 2 and 3 the second, and slot 4 uses the third. The
    // level picks the frame within the set.
    SetFrame(Named("baoshi%d", slot + 1), m_slotFrames[slot < 2 ? 0 : slot < 4 ? 1 : 2], level);
}

// Hides the four pictures, then shows those of the current mode. Every line compares the same
// field with one value, so pictures of two modes cannot be visible together.
void CRefineDlg::ShowProtection() {
    for (const char* picture : REFINE_PROTECT_PICTURES) {
        Show(picture, false);
    }
    Show("wanbishiguan", m_choice.protection == refine::PROTECT_NONE);
    Show("wanbishi", m_choice.protection == refine::PROTECT_PERFECT);
    Show("wanbishitou", m_choice.protection == refine::PROTECT_PERFECT);
    Show("wanbishi2", m_choice.protection == refine::PROTECT_KEEP);
    Show("wanbishitou2", m_choice.protection == refine::PROTECT_KEEP);
}

// Starts from a clean choice. The multiplier and the recipe are set before WriteNeeds and
// BaseRate, which read them from m_choice.
void CRefineDlg::OnOpenPanelClick() {
    m_choice.k          = 0;
    m_selectedSlot      = -1;
    m_choice.protection = refine::PROTECT_NONE;
    ShowProtection();
    Enable("win_refine", false);
    Show("win_refineWay", true);
    Enable("win_refineWay", true);
    for (int32_t slot = 0; slot < RECIPE_SLOTS; ++slot) {
        if (IsChecked(Named("check%d", slot + 1))) {
            m_selectedSlot = slot;
            break;
        }
    }
    // Turns the visible slot into a recipe index: with the list scrolled to 12 and check3 set,
    // slot 2 gives recipe 14. With nothing checked, the first visible recipe is taken.
    m_choice.recipe = m_recipeOffset + (m_selectedSlot < 0 ? 0 : m_selectedSlot);
    Check("time2", false);
    Check("time3", false);
    WriteNeeds();
    const CRefineRecipe* const recipe = SelectedRecipe();
    SetLabelText("itemname", recipe != nullptr ? recipe->name : std::string());
    m_choice.slots.fill(0);
    for (int32_t slot = 0; slot < refine::SLOT_COUNT; ++slot) {
        ShowSlot(slot);
    }
    // The low, middle and high counts are what the request carries, so they are brought in line
    // with the emptied slots here.
    refine::RecountStones(m_choice);
    m_choice.rate = refine::RateOnOpen(BaseRate(), HasRateBonus());
    ShowRate();
    // Sixteen characters hold any 32-bit number, which needs at most eleven plus the terminator.
    char rate[16];
    std::snprintf(rate, sizeof rate, "%d", refine::ShownRate(m_choice.rate));
    refineui::Notice(std::string("目前") + refine::RecipeRowOf(m_choice.recipe).name +
                     "合成成功率为" + rate + "%," + "使用界面下方炼金石可提高合成成功率");
    m_emitter1.Reset();
    m_emitter2.Reset();
}

void CRefineDlg::StepStone(int32_t slot, refine::Arrow arrow) {
    if (slot < 0 || slot >= refine::SLOT_COUNT) {
        return;
    }
    // StepSlot decides against the held stones and only returns its verdict. A refused step leaves
    // m_choice untouched and may bring a notice.
    const refine::SlotStep step = refine::StepSlot(m_choice, slot, arrow, m_held);
    if (!step.taken) {
        if (step.notice != nullptr) {
            refineui::Notice(step.notice);
        }
        return;
    }
    // The new level is stored first because ShowSlot and RecountStones read it from m_choice; the
    // rate comes last, from the recounted choice.
    m_choice.slots[static_cast<size_t>(slot)] = step.level;
    ShowSlot(slot);
    refine::RecountStones(m_choice);
    m_choice.rate = refine::RateAfterStones(m_choice, BaseRate(), HasRateBonus());
    ShowRate();
}

void CRefineDlg::OnStoneLeftArrow(int32_t slot) {
    StepStone(slot, refine::ARROW_LEFT);
}

void CRefineDlg::OnStoneRightArrow(int32_t slot) {
    StepStone(slot, refine::ARROW_RIGHT);
}

void CRefineDlg::OnProtectArrow(refine::Arrow arrow) {
    const refine::ProtectStep step = refine::StepProtection(m_choice.protection, arrow, m_held);
    if (step.taken) {
        m_choice.protection = step.mode;
        ShowProtection();
    }
    // Unlike in StepStone, a notice can accompany a step that was taken. The rate is not
    // recomputed, as protection does not enter it here.
    if (step.notice != nullptr) {
        refineui::Notice(step.notice);
    }
}

void CRefineDlg::OnMultiplierClick(int32_t box) {
    const std::string clicked = box == 3 ? "time3" : "time2";
    const std::string other   = box == 3 ? "time2" : "time3";
    // Checking one box clears the other, so double and triple are not both on. Unchecking the
    // clicked box leaves the other alone, and k is then derived from the state of both.
    if (IsChecked(clicked)) {
        Check(other, false);
    }
    m_choice.k = refine::MultiplierOf(IsChecked("time2"), IsChecked("time3"));
    if (m_choice.k > 0) {
        refineui::Notice(refine::MultiplierNotice(m_choice.k));
    }
    // WriteNeeds multiplies by k + 1, so it must run after k is updated.
    WriteNeeds();
    m_choice.rate = refine::RateAfterMultiplier(m_choice, BaseRate(), HasRateBonus());
    ShowRate();
}

void CRefineDlg::OnSynthesizeClick() {
    const CRefineRecipe* const recipe = SelectedRecipe();
    if (recipe == nullptr || UI() == nullptr) {
        return;
    }
    // Tests the materials for all k + 1 batches before asking; the remaining checks wait for the
    // answer.
    if (!refine::HasMaterialsFor(*recipe, m_held, m_choice.k + 1)) {
        refineui::Notice(refine::SHORT_MATERIALS);
        return;
    }
    const refine::ConfirmRates rates = refine::TakeConfirmRates(m_choice.rate);
    UI()->OpenMessageBox(6, 0, 0, 0);
    // The box takes GBK text; if the conversion fails it shows an empty message.
    UI()->SetMessageString(
        Utf8ToGbk(refine::ConfirmText(m_choice.recipe, rates)).value_or(std::string()));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // A weak handle: it does not keep the box alive and expires with it.
        m_question = box->GetLife();
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([this, life = GetLife()](int32_t code) {
            if (!life.expired()) {
                OnSynthesizeConfirm(code);
            }
        }));
    }
}

void CRefineDlg::OnSynthesizeConfirm(int32_t code) {
    if (code != NOTICE_YES) {
        return;
    }
    const CRefineRecipe* const recipe = SelectedRecipe();
    if (recipe == nullptr) {
        return;
    }
    // The held list can change while the box is open, since OnRefineInfoAck may replace it, so the
    // choice is checked again against the current counts. A refusal leaves the panel open for
    // changes.
    if (const std::optional<std::string> refusal =
            refine::CheckBeforeRequest(m_choice, *recipe, m_held)) {
        refineui::Notice(*refusal);
        return;
    }
    StartPhase1();
}

void CRefineDlg::StartPhase1() {
    PlaySound(SOUND_START);
    Show("xuanwo", true);
    if (UI() != nullptr) {
        // The cast gives null both when the effect is missing and when it has another type; the
        // animation then goes on without it.
        if (auto* const fade = dynamic_cast<Ctl2D::CEftAlphaBlend*>(
                UI()->FindEffect("AlphaShowTimeLean"))) {
            fade->Restart();
        }
        if (auto* const turn =
                dynamic_cast<Ctl2D::CEftCircumgyrate*>(UI()->FindEffect("Cirwin"))) {
            turn->Start();
        }
    }
    m_emitter1.Create(EFFECT_VORTEX, 2, 2, 0, nullptr, nullptr);
    m_emitter1.SetTransform(8, 55, 20, 0, 0, 0, 50, 50, 50);
    m_phase1Start = Now();
    m_phase1      = true;
    // Disabling the panel keeps its controls from changing m_choice while the animation runs, as
    // the request is built from it only at the end.
    Enable("win_refineWay", false);
}

// Both phases are tested in each frame, the first one first. If phase one starts at 10000 and a
// frame comes at 13010, phase two starts at 13010 and the request leaves in the first frame at or
// after 15010.
void CRefineDlg::Update() {
    const uint32_t now = Now();
    if (m_phase1 && RefineElapsed(LocalTime(), now, m_phase1Start, PHASE1_MS)) {
        Show("xuanwo", false);
        if (UI() != nullptr) {
            if (auto* const turn =
                    dynamic_cast<Ctl2D::CEftCircumgyrate*>(UI()->FindEffect("Cirwin"))) {
                turn->Stop();  // back at its start angle
            }
        }
        m_emitter1.Reset();
        m_emitter2.Create(EFFECT_FLASH, 2, 2, 0, nullptr, nullptr);
        m_emitter2.SetTransform(10, 45, 20, 0, 0, 0, 40, 40, 40);
        m_phase2Start = now;
        m_phase2      = true;
        PlaySound(SOUND_SUCCESS);
        m_phase1 = false;
    }
    if (m_phase2 && RefineElapsed(LocalTime(), now, m_phase2Start, PHASE2_MS)) {
        m_emitter2.Reset();
        SendRefineRequest();
        // Clearing the flag makes this a single request per animation; left set, the next frame
        // would send another.
        m_phase2 = false;
    }
}

void CRefineDlg::SendRefineRequest() {
    const refine::RecipeRow& row      = refine::RecipeRowOf(m_choice.recipe);
    const uint32_t           item     = IsMale() ? row.male : row.female;
    // The server gets four bytes of item code, then these six bytes in this order. Stones go as
    // counts per grade, not as slot levels, and a recipe index of at most 48 fits its byte.
    const uint8_t            fields[] = {m_choice.low,  m_choice.middle,
                                         m_choice.high, m_choice.protection,
                                         m_choice.k,    static_cast<uint8_t>(m_choice.recipe)};
    CMsg                     msg(MSG_REFINE);
    msg.WriteData(&item, sizeof item);
    msg.WriteData(fields, sizeof fields);
    GameSend(msg, 0);
}

// Leaves m_choice as it is; the next opening resets it.
void CRefineDlg::OnClosePanelClick() {
    Show("win_refineWay", false);
    Enable("win_refine", true);
}

// After a success or failure this is what gives the main window back. The panel is hidden still
// disabled, and OnOpenPanelClick enables it again.
void CRefineDlg::OnResultBoxClosed() {
    Show("win_refineWay", false);
    Enable("win_refine", true);
}
