// The alchemy dialog's window: the layout and its bindings, the recipe page, the material pages
// and the stone rows with their purchase.

#include "dialog/refine/RefineDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/CtlStatic.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/notice/NoticeDlg.h"
#include "dialog/refine/RefineDlg_local.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/player/SecurityPassword.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"

using refineui::Bind;
using refineui::Check;
using refineui::ControlNames;
using refineui::Enable;
using refineui::Find;
using refineui::IsChecked;
using refineui::Named;
using refineui::SetBold;
using refineui::SetFrame;
using refineui::SetLabelText;
using refineui::Show;
using refineui::StyleLabel;

namespace refineui {

// Puts one frame of an animation into a static control. A missing control or an index past the end
// changes nothing, so a frame list that was never filled leaves the control with the picture it
// had.
void SetFrame(const std::string& name, const std::vector<TexFrame>& frames, size_t index) {
    auto* const target = Find<Ctl2D::CCtlStatic>(name);
    if (target == nullptr || index >= frames.size()) {
        return;
    }
    const TexFrame& frame = frames[index];
    const DevRect   rect{frame.left, frame.top, frame.right, frame.bottom};
    target->SetPicture(frame.texture, &rect, frame.flag != 0);
}

// A shadow of 0 means the outline colour is left alone, as the stone descriptions ask for; it
// can't be used to set a fully transparent outline.
void StyleLabel(const std::string& name, uint32_t text, uint32_t shadow) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetTextColour(text);
        if (shadow != 0) {
            label->SetOutlineColour(shadow);
        }
    }
}

void SetBold(const std::string& name) {
    if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
        label->SetFontWeight(700);
    }
}

// The box is opened before its text is set, because the text goes to the box that is open. Text
// that can't be turned into GBK gives a box with an empty message instead of failing.
void Notice(const std::string& utf8) {
    if (CDialogBase::UI() == nullptr) {
        return;
    }
    CDialogBase::UI()->OpenMessageBox(1, 0, 0, 0);
    const std::optional<std::string> gbk = Utf8ToGbk(utf8);
    CDialogBase::UI()->SetMessageString(gbk.value_or(std::string()));
}

// The control names Create checks against the layout, so that a missing one is logged. The helpers
// pass over a missing control without a word, so a control newly used by the dialog should be
// added here as well, or its absence goes unseen.
std::vector<std::string> ControlNames() {
    std::vector<std::string> names = {
        "win_refine",    "progress",    "ScrollL",       "showpic",   "showpicwenhao", "daojuname",
        "dohecheng",     "help",        "WinRefineHelp", "ButtonOK",  "closes",        "NoticeDlg",
        "percent",       "hechengshu",  "shicai",        "peijian",   "teshu",         "ScrollR",
        "win_refineWay", "itemname",    "time2",         "time3",     "lgou6",         "rgou6",
        "wanbishiguan",  "wanbishi",    "wanbishitou",   "wanbishi2", "wanbishitou2",  "numper",
        "hhecheng",      "refineClose", "xuanwo"};
    for (const char* series : {"picshow%d", "wenhao%d", "upBoard%d", "emptyBoard%d", "refineNew%d",
                               "daojuname%d", "check%d"}) {
        for (int32_t i = 1; i <= 6; ++i) {
            names.push_back(Named(series, i));
        }
    }
    // Two series with similar names and different bases: cailiao_0 to cailiao_3 are the material
    // labels of the chosen recipe, cailiao1 to cailiao4 the tabs of the material pages.
    for (int32_t i = 0; i < 4; ++i) {
        names.push_back(Named("cailiao_%d", i));
        names.push_back(Named("cailiao%d", i + 1));
        names.push_back(Named("ditem%d", i + 1));
    }
    for (int32_t i = 1; i <= 10; ++i) {
        names.push_back(Named("text%d", i));
        names.push_back(Named("dikuang%d", i));
    }
    for (const char* series : {"stonedi%d", "stonename%d", "stonedes%d", "stonemany%d",
                               "stoneprice%d", "showstone%d", "buy%d"}) {
        for (int32_t i = 1; i <= 3; ++i) {
            names.push_back(Named(series, i));
        }
    }
    for (const char* series : {"lgou%d", "rgou%d", "baoshi%d", "stone%d"}) {
        for (int32_t i = 1; i <= 5; ++i) {
            names.push_back(Named(series, i));
        }
    }
    return names;
}

}  // namespace refineui

namespace {

// Indexed by tab number. The order must match refine::Page, because OnPageTabClick uses the same
// number as the page and as the index here.
constexpr const char* REFINE_PAGE_WINDOWS[] = {"shicai", "peijian", "teshu"};
// Everything that makes up a stone row. OnPageTabClick hides and shows these series together, so a
// new control in the row belongs in this list, or it stays visible over the material lists.
constexpr const char* REFINE_STONE_SERIES[] = {"stonedi%d",   "stonename%d",  "stonedes%d",
                                               "stonemany%d", "stoneprice%d", "showstone%d",
                                               "buy%d"};

void SendRefineEmpty(uint16_t id, int flag) {
    const CMsg msg(id);
    GameSend(msg, flag);
}

}  // namespace

CRefineDlg::CRefineDlg() = default;

CRefineDlg::~CRefineDlg() {
    // The question boxes call back into this dialog.
    const std::shared_ptr<CDialogBase*> shown = m_question.lock();
    // The weak pointer tells whether the box opened by this dialog still exists, and the
    // comparison whether it is the one on screen now. A question opened by other code is thus left
    // alone.
    if (shown != nullptr && UI() != nullptr && *shown == UI()->GetMessageBox()) {
        UI()->CloseMessageBox();
    }
    m_emitter1.Reset();
    m_emitter2.Reset();
    if (UI() != nullptr && IsCreated()) {
        CloseOwnDialogLayout();
    }
}

// A time source set in m_time wins over the one of the instance manager. The result can be null,
// which Now covers by falling back to the platform clock.
ILocalTime* CRefineDlg::LocalTime() const {
    if (m_time != nullptr) {
        return m_time;
    }
    return g_pInstanceMgr != nullptr ? g_pInstanceMgr->GetLocalTime() : nullptr;
}

uint32_t CRefineDlg::Now() const {
    const ILocalTime* const time = LocalTime();
    return time != nullptr ? time->GetTime() : ClockNowMs();
}

// Without a local player record the answer is false, so the female pictures and item codes are
// used.
bool CRefineDlg::IsMale() const {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr && local->gender == 1;
}

// Loads pictures and layout, binds the controls, clears the old state and then asks the server for
// the recipe data. Missing pictures only cost a warning, while a missing layout ends the method
// before anything is bound or sent. The request goes last, so that its answer meets an empty state
// and bound controls.
void CRefineDlg::Create() {
    if (g_pUIPicMgr != nullptr) {
        try {
            g_pUIPicMgr->LoadPics(PICTURES);  // once; later loads find it loaded
        } catch (const CMrvException& e) {
            MRV_LOG_WARNING("the alchemy dialog shows without its pictures: %s", e.what());
        }
    }
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    FetchFrames();
    for (const std::string& name : ControlNames()) {
        if (Find(name) == nullptr) {
            MRV_LOG_WARNING("the alchemy layout has no control %s; it is passed over",
                            name.c_str());
        }
    }
    BindMain();
    BindPanel();

    m_recipes.clear();
    // The pages hold pointers into m_held, so whenever the held materials are emptied the pages
    // have to be emptied with them.
    m_held.clear();
    for (auto& page : m_pages) {
        page.clear();
    }
    m_emitter1.Reset();
    m_emitter2.Reset();
    for (int32_t i = 1; i <= RECIPE_SLOTS; ++i) {
        Check(Named("check%d", i), false);
    }
    if (auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollL")) {
        scroll->SetPosition(0);
    }
    // Set by hand as well, so the first recipe page is right even when the layout has no ScrollL.
    m_recipeOffset = 0;
    SendRefineEmpty(MSG_REFINE_INFO_REQUEST, 0);
}

// Fills the frame lists that SetFrame draws from. The gender is asked once, here, so the player
// record has to be there when the dialog is created. Without a picture manager the lists stay as
// they are and the dialog works on without those frames.
void CRefineDlg::FetchFrames() {
    if (g_pUIPicMgr == nullptr) {
        return;
    }
    const bool male = IsMale();
    g_pUIPicMgr->GetAnim("RefineDlg\\empty2.an", &m_emptyFrames);
    g_pUIPicMgr->GetAnim("RefineDlg\\baoshilevel.an", &m_levelFrames);
    g_pUIPicMgr->GetAnim("RefineDlg\\stonetype.an", &m_stoneFrames);
    g_pUIPicMgr->GetAnim("RefineDlg\\stonepic1.an", &m_slotFrames[0]);
    g_pUIPicMgr->GetAnim("RefineDlg\\stonepic2.an", &m_slotFrames[1]);
    g_pUIPicMgr->GetAnim("RefineDlg\\stonepic3.an", &m_slotFrames[2]);
    g_pUIPicMgr->GetAnim("RefineDlg\\wenhao.an", &m_questionFrames);
    g_pUIPicMgr->GetAnim(male ? "RefineDlg\\gray_m.an" : "RefineDlg\\gray_f.an", &m_grayFrames);
    g_pUIPicMgr->GetAnim(male ? "RefineDlg\\normal_m.an" : "RefineDlg\\normal_f.an",
                         &m_normalFrames);
}

void CRefineDlg::BindMain() {
    Show("win_refine", false);
    if (auto* const bar = Find<Ctl2D::CCtlProgressBar>("progress")) {
        bar->SetRange(0, 100);
    }
    StyleLabel("daojuname", 0xFFFF5858, 0xFFFFE4DA);
    for (int32_t i = 0; i < 4; ++i) {
        StyleLabel(Named("cailiao_%d", i), 0xFFFFFFFF, 0xFF858585);
    }
    Enable("dohecheng", false);
    Show("WinRefineHelp", false);
    Show("NoticeDlg", false);
    // The position is the index of the first recipe shown. Step and page are both RECIPE_SLOTS, so
    // a step turns a whole page of slots.
    if (auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollL")) {
        scroll->SetRange(0, RECIPE_SCROLL);
        scroll->SetLineStep(RECIPE_SLOTS);
        scroll->SetPageSize(RECIPE_SLOTS);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnRecipeScroll(position); }));
    }
    if (auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollR")) {
        // The range stays 0 to 0 here; OnPageTabClick widens it for the stone page.
        scroll->SetRange(0, 0);
        scroll->SetLineStep(LIST_ROWS);
        scroll->SetPageSize(LIST_ROWS);
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnListScroll(position); }));
    }
    for (int32_t slot = 0; slot < RECIPE_SLOTS; ++slot) {
        // Slots count from 0 in the code and from 1 in the layout: check3 calls OnRecipeSelect(2).
        // The tabs below and the buy buttons follow the same rule.
        Bind(Named("check%d", slot + 1), [this, slot] { OnRecipeSelect(slot); });
    }
    for (int32_t tab = 0; tab < 4; ++tab) {
        Bind(Named("cailiao%d", tab + 1), [this, tab] { OnPageTabClick(tab); });
    }
    // Only marks the first tab, so that CurrentTab has an answer from the start; the rows are not
    // filled here, as no materials are known yet.
    Check("cailiao1", true);
    for (int32_t row = 1; row <= LIST_ROWS; ++row) {
        SetBold(Named("text%d", row));
    }
    for (int32_t row = 1; row <= STONE_ROWS; ++row) {
        StyleLabel(Named("stonename%d", row), 0xFFDB6D3D, 0xFFFEFF99);
        SetBold(Named("stonename%d", row));
        StyleLabel(Named("stonedes%d", row), 0xFF876200, 0);
        SetBold(Named("stonedes%d", row));
        StyleLabel(Named("stonemany%d", row), 0xFFFFFEC9, 0xFF956301);
        StyleLabel(Named("stoneprice%d", row), 0xFFFFFEC9, 0xFF956301);
        Bind(Named("buy%d", row), [this, row] { OnBuyStoneClick(row - 1); });
    }
    Bind("help", [this] { OnHelpClick(); });
    Bind("ButtonOK", [this] { OnHelpOkClick(); });
    Bind("closes", [this] { Close(); });
    SetCancelControl(Find("closes"));
}

// The check boxes themselves are the record of the open page; no field repeats it. OnPageTabClick
// keeps one of them checked, and if none is, the first page counts as open.
int32_t CRefineDlg::CurrentTab() const {
    for (int32_t tab = 0; tab < 4; ++tab) {
        if (IsChecked(Named("cailiao%d", tab + 1))) {
            return tab;
        }
    }
    return 0;
}

void CRefineDlg::SetProgressBar(uint8_t count) {
    if (auto* const bar = Find<Ctl2D::CCtlProgressBar>("progress")) {
        // The count is not a percentage: ProgressPosition turns it into a place on the bar, whose
        // range of 0 to 100 is set in BindMain.
        bar->SetPos(refine::ProgressPosition(count));
    }
}

// --- the recipe page

// Props and the pet show as for a male player; clothes by the player's gender.
void CRefineDlg::ShowRecipeItem(const std::string& control, int32_t index, size_t record) {
    const refine::RecipeRow& row  = refine::RecipeRowOf(index);
    // A male code above 100000 is used for both genders. For a female player a row with male code
    // 100001 shows that code with the male flag, while one with 50000 shows the row's female code
    // with the flag 0.
    const bool               male = row.male > 100000 || IsMale();
    const ShownItem          item{static_cast<int32_t>(male ? row.male : row.female),
                         static_cast<uint8_t>(male ? 1 : 0)};
    // Remembered even if the control is missing. Slots use their own index as the record and the
    // large preview uses PREVIEW, so the two don't overwrite each other.
    m_shownItems[record] = item;
    if (auto* const view = Find<Ctl2D::CCtlAvtShow>(control)) {
        // The current pack is shared state: the item is drawn from the avatar pack, and the UI
        // pack is put back at once for whatever loads a picture next.
        SetCurrentPack("Datas\\Avatar.bin");
        view->ShowItem(item.code, item.male);
        SetCurrentPack("Datas\\UI.bin");
    }
}

// Draws the visible slots from m_recipes, starting at m_recipeOffset: with an offset of 6, slot 2
// shows recipe 8 in picshow3. It stops at the end of m_recipes, so nothing is drawn while the
// recipes have not arrived.
void CRefineDlg::DrawRecipeSlots(int32_t count, bool tooltips) {
    for (int32_t slot = 0; slot < count && slot < RECIPE_SLOTS; ++slot) {
        const int32_t index = m_recipeOffset + slot;
        if (index < 0 || index >= static_cast<int32_t>(m_recipes.size())) {
            break;
        }
        const CRefineRecipe&     recipe  = m_recipes[static_cast<size_t>(index)];
        const refine::RecipeRow& row     = refine::RecipeRowOf(index);
        const std::string        picture = Named("picshow%d", slot + 1);
        const std::string        mark    = Named("wenhao%d", slot + 1);
        Show(picture, false);
        Show(mark, false);
        Show(Named("refineNew%d", slot + 1), false);
        // The item is revealed once the recipe is ready or started. Otherwise the question mark
        // stands in for it, as it also does for a row whose male code is exactly 100000, whatever
        // its state.
        const bool               known = recipe.ready != 0 || recipe.started != 0;
        std::vector<std::string> shown;
        if (known && row.male != 100000) {
            ShowRecipeItem(picture, index, static_cast<size_t>(slot));
            Show(picture, true);
            shown.push_back(picture);
        } else {
            Show(mark, true);
            shown.push_back(mark);
        }
        const std::string up    = Named("upBoard%d", slot + 1);
        const std::string empty = Named("emptyBoard%d", slot + 1);
        // Only a recipe that is started but not ready gets upBoard. A ready one and an untouched
        // one both get emptyBoard.
        const bool        half  = recipe.ready == 0 && recipe.started != 0;
        Show(up, half);
        Show(empty, !half);
        shown.push_back(half ? up : empty);
        // Without tooltips the tips set by an earlier draw stay as they are.
        if (!tooltips) {
            continue;
        }
        const std::string* const tip =
            g_pItemInfoMgr != nullptr
                ? g_pItemInfoMgr->FindDescription(static_cast<int32_t>(recipe.item))
                : nullptr;
        // The tip goes on both controls shown for the slot, the picture or question mark and the
        // board. With no description the old text is cleared and the tip switched off, so a slot
        // never keeps the tip of the recipe that was there before.
        for (const std::string& name : shown) {
            if (Ctl2D::CCtlEventSink* const control = Find(name)) {
                control->SetTipText(tip != nullptr ? *tip : std::string());
                control->ShowTip(tip != nullptr && !tip->empty());
            }
        }
    }
}

// Moves the slots to another part of the recipe table. A position equal to the present offset is
// ignored, so setting the scroll bar to where it already stands costs nothing. The selection is
// dropped, because it belongs to a slot and the slot now holds another recipe.
void CRefineDlg::OnRecipeScroll(int32_t position) {
    if (position == m_recipeOffset || position < 0 || position > RECIPE_SCROLL) {
        return;
    }
    Enable("dohecheng", false);
    m_recipeOffset  = position;
    // Near the end fewer recipes than slots are left: with four left for six slots n is 4, and the
    // last two names are blanked. The names come from the fixed table, so they appear even before
    // the server has answered.
    const int32_t n = std::min(refine::RECIPE_COUNT - position, RECIPE_SLOTS);
    for (int32_t slot = 0; slot < RECIPE_SLOTS; ++slot) {
        SetLabelText(Named("daojuname%d", slot + 1),
                     slot < n ? Gbk(refine::RecipeRowOf(position + slot).name) : std::string());
        Check(Named("check%d", slot + 1), false);
    }
    SetLabelText("daojuname", "");
    for (int32_t i = 0; i < 4; ++i) {
        SetLabelText(Named("cailiao_%d", i), "");
    }
    // All item pictures are emptied first, because DrawRecipeSlots touches only the first n slots
    // and the rest would go on showing old items.
    for (int32_t slot = 1; slot <= RECIPE_SLOTS; ++slot) {
        SetFrame(Named("picshow%d", slot), m_emptyFrames, 0);
    }
    DrawRecipeSlots(n, true);
    Show("showpic", false);
    Show("showpicwenhao", false);
}

void CRefineDlg::OnRecipeSelect(int32_t slot) {
    if (slot < 0 || slot >= RECIPE_SLOTS) {
        return;
    }
    // Makes the boxes act as a single choice. It comes before the check on the recipes, so the
    // click is seen even when there are no details to show yet.
    for (int32_t i = 0; i < RECIPE_SLOTS; ++i) {
        Check(Named("check%d", i + 1), i == slot);
    }
    const int32_t index = m_recipeOffset + slot;
    if (index >= static_cast<int32_t>(m_recipes.size())) {
        return;  // before the material reply, or past the last recipe
    }
    CRefineRecipe& recipe = m_recipes[static_cast<size_t>(index)];
    ShowRecipeMaterials(index, false);
    // Has to come before the button and the preview, which read ready and started: the status is
    // worked out again from what is held now, not from what was held when the list was drawn.
    refine::UpdateRecipeStatus(recipe, m_held);
    Enable("dohecheng", recipe.ready != 0);
    Show("showpic", false);
    Show("showpicwenhao", false);
    const refine::RecipeRow& row   = refine::RecipeRowOf(index);
    const bool               known = recipe.ready != 0 || recipe.started != 0;
    // The same rule as in DrawRecipeSlots, so slot and preview agree on when an item is revealed.
    if (known && row.male != 100000) {
        ShowRecipeItem("showpic", index, PREVIEW);
        Show("showpic", true);
    } else {
        Show("showpicwenhao", true);
    }
}

// Writes the name of the recipe and up to four materials as held/needed. The labels are blanked
// first, so a recipe with two materials leaves the other two empty and an index out of range
// leaves all four empty.
void CRefineDlg::ShowRecipeMaterials(int32_t index, bool afterResult) {
    for (int32_t i = 0; i < 4; ++i) {
        SetLabelText(Named("cailiao_%d", i), "");
    }
    if (index < 0 || index >= static_cast<int32_t>(m_recipes.size())) {
        return;
    }
    const CRefineRecipe& recipe = m_recipes[static_cast<size_t>(index)];
    SetLabelText("daojuname", recipe.name);
    for (size_t j = 0; j < recipe.materials.size() && j < 4; ++j) {
        const CRefineMaterial& need  = recipe.materials[j];
        const uint8_t          have  = refine::HeldCount(m_held, need.kind);
        const std::string      label = Named("cailiao_%d", static_cast<int32_t>(j));
        char                   counts[32];
        std::snprintf(counts, sizeof counts, "%d/%d", have, need.count);
        SetLabelText(label, need.name + counts);
        // After a result there are two styles, enough or not enough. When a recipe is picked there
        // are three: grey for none held, white for some, cream for enough. Holding 2 of 5 is thus
        // white on selection and grey after a result.
        if (afterResult) {
            if (have >= need.count) {
                StyleLabel(label, 0xFFFFFEC9, 0xFF956301);
            } else {
                StyleLabel(label, 0xFFB8B8B8, 0xFF858585);
            }
        } else if (have == 0) {
            StyleLabel(label, 0xFFB8B8B8, 0xFF858585);
        } else if (have < need.count) {
            StyleLabel(label, 0xFFFFFFFF, 0xFF858585);
        } else {
            StyleLabel(label, 0xFFFFFEC9, 0xFF956301);
        }
    }
}

// --- the material pages

void CRefineDlg::BuildPages() {
    for (auto& page : m_pages) {
        page.clear();
    }
    for (const CRefineMaterial& record : m_held) {
        // Pointers, not copies: a change to m_held that moves or removes its elements leaves them
        // dangling, so the pages must be built again before FillListRows reads them.
        m_pages[static_cast<size_t>(refine::MaterialPage(record.kind))].push_back(&record);
    }
    for (const refine::Page page :
         {refine::PAGE_SHICAI, refine::PAGE_PEIJIAN, refine::PAGE_TESHU}) {
        auto& list = m_pages[static_cast<size_t>(page)];
        // Lower grades come first, and within a grade the smaller counts: grade 0 with 2, grade 0
        // with 9, then grade 1 with 1. Equal entries keep their order from m_held, so the list
        // doesn't shuffle between builds.
        std::stable_sort(list.begin(), list.end(),
                         [](const CRefineMaterial* a, const CRefineMaterial* b) {
                             if (a->grade != b->grade) {
                                 return a->grade < b->grade;
                             }
                             return a->count < b->count;
                         });
    }
}

// Shows the records of a page from index first on. With 12 records and first at 10, two rows are
// filled and the others blanked, so no text from an earlier position remains. A negative first
// blanks every row.
void CRefineDlg::FillListRows(refine::Page page, int32_t first) {
    const auto& list = m_pages[static_cast<size_t>(page)];
    for (int32_t row = 0; row < LIST_ROWS; ++row) {
        const std::string name = Named("text%d", row + 1);
        const size_t      at   = static_cast<size_t>(first + row);
        if (first < 0 || at >= list.size()) {
            SetLabelText(name, "");
            continue;
        }
        const CRefineMaterial& record = *list[at];
        SetLabelText(name, record.name + "    X" + std::to_string(record.count));
        // A count of zero comes before the grade: the row turns grey whatever its grade, and only
        // the text colour changes, not the outline.
        if (record.count == 0) {
            if (auto* const label = Find<Ctl2D::CCtlLabel>(name)) {
                label->SetTextColour(0xFF929292);
            }
        } else if (record.grade == 0) {
            StyleLabel(name, 0xFF7A902D, 0xFFE9FAC8);
        } else if (record.grade == 1) {
            StyleLabel(name, 0xFFD54167, 0xFFFEFFB6);
        } else if (record.grade == 2) {
            StyleLabel(name, 0xFF5836AE, 0xFFFFD0EE);
        }
    }
}

// Brings the right side back to a plain, empty list first and then builds the chosen page on it.
// Tabs 0 to 2 are material lists and leave early; tab 3 swaps the list rows for the stone rows.
// Coming from any page therefore gives the same result.
void CRefineDlg::OnPageTabClick(int32_t tab) {
    if (tab < 0 || tab > 3) {
        return;
    }
    auto* const scroll = Find<Ctl2D::CCtlScrollBar>("ScrollR");
    if (scroll != nullptr) {
        scroll->SetRange(0, 0);
        scroll->SetLineStep(LIST_ROWS);
        scroll->SetPageSize(LIST_ROWS);
        scroll->SetPosition(0);
    }
    for (int32_t row = 1; row <= LIST_ROWS; ++row) {
        Show(Named("text%d", row), true);
        Show(Named("dikuang%d", row), true);
        SetLabelText(Named("text%d", row), "");
    }
    for (const char* series : REFINE_STONE_SERIES) {
        for (int32_t row = 1; row <= STONE_ROWS; ++row) {
            Show(Named(series, row), false);
        }
    }
    for (const char* picture : {"wanbishi", "wanbishitou", "wanbishi2", "wanbishitou2"}) {
        Show(picture, false);
    }
    // Has to be done before the stone page sets its scroll position below, because OnListScroll
    // asks CurrentTab which page it is to draw.
    for (int32_t t = 0; t < 4; ++t) {
        Check(Named("cailiao%d", t + 1), t == tab);
    }
    for (const char* window : REFINE_PAGE_WINDOWS) {
        Show(window, false);
    }
    if (tab < 3) {
        Show(REFINE_PAGE_WINDOWS[tab], true);
        FillListRows(static_cast<refine::Page>(tab), 0);
        return;
    }
    if (scroll != nullptr) {
        // The position is the first stone shown, so the page can start at stone 0, 1 or 2.
        scroll->SetRange(0, 2);
        scroll->SetLineStep(STONE_ROWS);
        scroll->SetPageSize(STONE_ROWS);
        scroll->SetPosition(0);
    }
    for (int32_t row = 1; row <= LIST_ROWS; ++row) {
        Show(Named("text%d", row), false);
        Show(Named("dikuang%d", row), false);
    }
    for (const char* series : REFINE_STONE_SERIES) {
        for (int32_t row = 1; row <= STONE_ROWS; ++row) {
            Show(Named(series, row), true);
        }
    }
}

void CRefineDlg::ClearStoneRows() {
    for (int32_t row = 1; row <= STONE_ROWS; ++row) {
        for (const char* series : {"stonename%d", "stonedes%d", "stonemany%d", "stoneprice%d"}) {
            SetLabelText(Named(series, row), "");
        }
        SetFrame(Named("showstone%d", row), m_emptyFrames, 0);
    }
}

// Row r shows stone offset + r, so an offset of 2 puts stone 3 in the second row. The loop ends at
// the end of the stone table, which leaves later rows as they were; OnListScroll clears them
// beforehand.
void CRefineDlg::FillStoneRows(int32_t offset) {
    for (int32_t row = 0; row < STONE_ROWS; ++row) {
        const int32_t stone = offset + row;
        if (stone < 0 || stone >= refine::STONE_COUNT) {
            break;
        }
        const refine::StoneRow& info = refine::StoneRowOf(stone);
        SetLabelText(Named("stonename%d", row + 1), Gbk(info.name));
        // Our own formats: shown as the formatted label shows them.
        SetLabelText(Named("stonedes%d", row + 1), Gbk(refine::StoneDescriptionShown(stone)));
        SetFrame(Named("showstone%d", row + 1), m_stoneFrames, static_cast<size_t>(stone));
    }
    // The counts take their start from m_listOffset, not from the parameter, so the two must agree
    // when this is called.
    WriteStoneCounts();
}

// Writes only what depends on the held materials, along with the price. RedrawShownRows calls it
// alone, without touching names and pictures.
void CRefineDlg::WriteStoneCounts() {
    for (int32_t row = 0; row < STONE_ROWS; ++row) {
        const int32_t stone = m_listOffset + row;
        if (stone < 0 || stone >= refine::STONE_COUNT) {
            break;
        }
        SetLabelText(Named("stonemany%d", row + 1),
                     std::to_string(refine::StoneCount(m_held, stone)));
        SetLabelText(Named("stoneprice%d", row + 1),
                     std::to_string(refine::StoneRowOf(stone).price) + "M");
    }
}

void CRefineDlg::OnListScroll(int32_t position) {
    // Stored for every page, before the switch, because the stone counts and the purchase work
    // from it.
    m_listOffset = position;
    switch (CurrentTab()) {
        case 1:
            // A page that fits into the visible rows has nothing to scroll and is left as it was
            // drawn.
            if (m_pages[refine::PAGE_PEIJIAN].size() > static_cast<size_t>(LIST_ROWS)) {
                FillListRows(refine::PAGE_PEIJIAN, position);
            }
            break;
        case 2:
            FillListRows(refine::PAGE_TESHU, position);
            break;
        case 3:
            ClearStoneRows();
            // Keeps the last page of stones full: with five stones in three rows a position of 4
            // would be drawn from stone 2.
            FillStoneRows(std::clamp(position, 0, refine::STONE_COUNT - STONE_ROWS));
            break;
        default:
            break;
    }
}

void CRefineDlg::RedrawShownRows() {
    const int32_t tab = CurrentTab();
    if (tab < 3) {
        FillListRows(static_cast<refine::Page>(tab), 0);
    }
    // Done on every tab, since the stone labels are only hidden on the other pages and would
    // otherwise reappear with old counts.
    WriteStoneCounts();
}

// Asks before buying; nothing is sent until the answer arrives in OnBuyStoneConfirm. The row is
// kept in m_stoneRow for that answer, and the clamp keeps the name lookup inside the stone table.
void CRefineDlg::OnBuyStoneClick(int32_t row) {
    if (row < 0 || row >= STONE_ROWS || UI() == nullptr) {
        return;
    }
    m_stoneRow          = row;
    const int32_t stone = std::clamp(m_listOffset + row, 0, refine::STONE_COUNT - 1);
    UI()->OpenMessageBox(6, 0, 0, 0);
    UI()->SetMessageString(Gbk("您确定要购买") + Gbk(refine::StoneRowOf(stone).name) +
                                  Gbk("吗？"));
    if (CNoticeDlg* const box = UI()->GetMessageBox()) {
        // Lets the destructor recognise this box and close it if the dialog goes first.
        m_question = box->GetLife();
        // The handler holds a bare this, so it looks at the life token first: once the dialog is
        // gone the token has expired and the answer is dropped without touching the object.
        box->m_onAnswer.Add(NewDelegateFn<int32_t>([this, life = GetLife()](int32_t code) {
            if (!life.expired()) {
                OnBuyStoneConfirm(code);
            }
        }));
    }
}

void CRefineDlg::OnBuyStoneConfirm(int32_t code) {
    if (code != NOTICE_YES) {
        return;
    }
    const int32_t stone = m_listOffset + m_stoneRow;
    // The index is worked out afresh from the offset and the row, so it is checked again before
    // the table is read.
    if (stone < 0 || stone >= refine::STONE_COUNT) {
        return;
    }
    CMsg           msg(MSG_SHOP_BUY);
    const uint32_t item  = refine::StoneRowOf(stone).shopItem;
    const uint8_t  zero8 = 0;
    const uint32_t zero  = 0;
    // The body is ten bytes in this order: the shop item in four, two single zero bytes, and a
    // four-byte zero.
    msg.WriteData(&item, sizeof item);
    msg.WriteData(&zero8, 1).WriteData(&zero8, 1);
    msg.WriteData(&zero, sizeof zero);
    // A purchase goes through the security password, not straight out with GameSend as the
    // information request in Create does.
    CSecurityPassword::GetInstance().Send(msg, 1);
}

void CRefineDlg::OnHelpClick() {
    Show("WinRefineHelp", true);
}

void CRefineDlg::OnHelpOkClick() {
    Show("WinRefineHelp", false);
}
