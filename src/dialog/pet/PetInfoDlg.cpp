// The pet dialog's window: building the layout, showing and hiding, the selection, the tabs
// and the scroll bar, and the per-frame cycle of the speech bubble, the candy reaction and the
// monster pet's countdown. Time is the program clock, compared wrap-safe.

#include "dialog/pet/PetInfoDlg.h"

#include <algorithm>
#include <cstdio>

#include "2DControl/CtlListCtrl.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/pet/PetInfoDlg_local.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/InstanceMgr.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "sound/SoundMgr.h"
#include "system/PackFile.h"
#include "system/UIPicMgr.h"
#include "world/EffectEmitter.h"

namespace pd = petdlg;

namespace petdlg {

// Fills the %s marks from left to right, one argument per mark. Arguments go in unconverted, so
// they must already be GBK. Arguments beyond the last mark are dropped, and marks without an
// argument stay in the text.
std::string Fill(const char* utf8, std::initializer_list<std::string> args) {
    std::string out  = Gbk(utf8);
    size_t      from = 0;
    for (const std::string& arg : args) {
        const size_t at = out.find("%s", from);
        if (at == std::string::npos) {
            break;
        }
        out.replace(at, 2, arg);
        // The search resumes behind the inserted text, so a %s inside an argument is left alone:
        // "%s: %s" with "A%s" and "B" gives "A%s: B".
        from = at + arg.size();
    }
    return out;
}

}  // namespace petdlg

namespace {

constexpr uint32_t COLOUR_GIFT   = 0xFFEC27B7;
constexpr int32_t  SOUND_HAPPY   = 140;

const char* const kHiddenAtCreate[] = {
    "WinPetJinghua", "RenewWin", "Petevolution", "PetChangename", "Bubble", "win_gift_counter",
    "xiedaiing",     "resting",  "risking",      "guoqi",         "expre"};
// Indexed directly by ShowExpression, so a non-negative argument there must be 0 to 3. The candy
// reaction uses 3, the last entry.
const char* const kExpressions[] = {"PetExpr\\expr10.an", "PetExpr\\expr9.an", "PetExpr\\expr6.an",
                                    "PetExpr\\expr4.an"};

// The bars' colours come from their pictures in the layout.
const char* const kBars[] = {"pro_exp",   "pro_hunger", "pro_hunger2",
                             "pro_happy", "pro_happy2", "pro_pow"};

}  // namespace

CPetInfoDlg::CPetInfoDlg() {
    SetEffectFlags(true, true, true);
}

// Resets the evolution effect here too, for a dialog deleted without going through Close. The
// layer and layout steps need the UI manager, which may already be gone.
CPetInfoDlg::~CPetInfoDlg() {
    if (m_evolutionEffect != nullptr) {
        m_evolutionEffect->Reset();
    }
    if (UI() != nullptr) {
        // A dialog deleted while it kept the layer disabled leaves it usable.
        if (m_layerDisabled != 0) {
            UI()->EnableDialogLayer(true);
        }
        if (IsCreated()) {
            CloseOwnDialogLayout();
        }
    }
}

// The speech, candy and countdown timers are stamped and compared with times from this method, so
// they share one clock. ClockNowMs steps in when the instance manager or its local time is
// missing.
uint32_t CPetInfoDlg::Now() const {
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

CPlayerInfo* CPetInfoDlg::Local() const {
    return LocalPlayerRecord();
}

// Null when there is no player record or the selection is negative, so callers must test the
// result. The sign is checked before the cast, because -1 as size_t would become a huge index.
CAvatarInfo* CPetInfoDlg::SelectedPet() const {
    const CPlayerInfo* const local = Local();
    return local != nullptr && m_selected >= 0 ? local->GetPet(static_cast<size_t>(m_selected))
                                               : nullptr;
}

int32_t CPetInfoDlg::GetOffset(Tab tab) const {
    switch (tab) {
        case Tab::Moves:
            return m_moveOffset;
        case Tab::Garments:
            return m_garmentOffset;
        case Tab::Consumables:
            return m_consumableOffset;
    }
    return 0;
}

// Controls exist once the layout has loaded, so binding and initial values come after it, and a
// failed load leaves before either. OnShow runs last, when the selection it shows has been
// settled.
void CPetInfoDlg::Create() {
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindControls();
    for (const char* const name : kHiddenAtCreate) {
        pd::Show(name, false);
    }
    pd::Show("price_list", false);
    const CPlayerInfo* const local = Local();
    char                     money[32];
    // Without a player record both money labels read 0.
    std::snprintf(money, sizeof money, "%d G", local != nullptr ? local->gMoney : 0);
    pd::SetLabelText("G_count", money);
    std::snprintf(money, sizeof money, "%d M", local != nullptr ? local->mMoney : 0);
    pd::SetLabelText("M_count", money);
    for (const char* const bar : kBars) {
        if (auto* const control = pd::Find<Ctl2D::CCtlProgressBar>(bar)) {
            control->SetRange(0, 100);
            control->SetStartFull();
            control->ShowText(false);  // the labels beside the bars name them
        }
    }
    pd::SetLabelColour("lblGift", COLOUR_GIFT);
    // Stays disabled until RunCountdown reaches zero and enables it.
    pd::Enable("btnGiftCounter", false);
    pd::Enable("elevel1", false);
    pd::Enable("labelelevel1", false);
    pd::Check("cloth", true);
    if (auto* const scroll = pd::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        // The same range OnTab gives the garment and consumable tabs.
        scroll->SetRange(0, 316);
        scroll->SetPosition(0);
    }

    const CAvatarInfo* carried = local != nullptr ? local->GetCarriedPet() : nullptr;
    // With no carried pet, stage 0 picks the first row of places in PlaceBubble.
    PlaceBubble(carried != nullptr ? carried->stage : 0);
    ShowClockDigits(-1);
    pd::Enable("takeon", true);
    pd::Enable("goRisk", true);
    pd::Enable("gorest", true);
    for (const char* const name : {"pro_hunger", "pro_hunger2", "pro_happy", "pro_happy2"}) {
        pd::Show(name, false);
    }
    m_storageCapacity = 320;

    // Selects the first pet whose state is 1 and plays its sound. When none is in that state, or
    // there is no player record, m_selected keeps its value.
    for (int32_t slot = 0; local != nullptr && slot < PETS; ++slot) {
        const CAvatarInfo* const pet = local->GetPet(static_cast<size_t>(slot));
        if (pet != nullptr && pet->state == 1) {
            m_selected = slot;
            if (g_pSoundMgr != nullptr) {
                g_pSoundMgr->PlayPetSE(pet->kind, 0);
            }
            break;
        }
    }
    m_speech.Start(Now());
    // The countdown's tick starts at the same moment as the speech cycle, so a running countdown
    // does not measure its first second from an older time.
    m_countdownTick = m_speech.GetStart();
    DressWornItemPreviews();
    ClearPageSlots();
    m_closed = 0;
    OnShow();
}

void CPetInfoDlg::BindControls() {
    pd::Bind("close", [this] { Close(); });
    pd::Bind("ok", [this] { Close(); });
    SetCancelControl(pd::Find("close"));
    pd::Bind("prev", [this] { OnPrev(); });
    pd::Bind("next", [this] { OnNext(); });
    pd::Bind("motion", [this] { OnTab(Tab::Moves); });
    pd::Bind("cloth", [this] { OnTab(Tab::Garments); });
    pd::Bind("item", [this] { OnTab(Tab::Consumables); });
    pd::Bind("takeon", [this] { OnTakeOn(); });
    pd::Bind("gorest", [this] { OnGoRest(); });
    pd::Bind("goRisk", [this] { OnGoRisk(); });
    pd::Bind("callback", [this] { OnCallBack(); });
    pd::Bind("yiqi", [this] { OnAbandon(); });
    pd::Bind("xufei", [this] { OnRenewPet(); });
    pd::Bind("claim", [this] { OnClaim(); });
    pd::Bind("elevel1", [this] { OnEvolve(); });
    pd::Bind("evolutionok", [this] { OnEvolutionOk(); });
    pd::Bind("evolutioncancel", [this] { OnEvolutionCancel(); });
    pd::Bind("Changenameok", [this] { OnRenameOk(); });
    pd::Bind("Changenamecancel", [this] { OnRenameCancel(); });
    pd::Bind("renew", [this] { OnRenewItem(); });
    pd::Bind("notrenew", [this] { OnNotRenew(); });
    pd::Bind("price", [this] { OnPriceButton(); });
    if (auto* const list = pd::Find<Ctl2D::CCtlListCtrl>("price_list")) {
        list->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) { OnPriceRow(row); }));
    }
    if (auto* const scroll = pd::Find<Ctl2D::CCtlScrollBar>("pet_scroll")) {
        scroll->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t position) { OnScroll(position); }));
    }
    // Slots count from 0 but the layout's names from 1, so slot 0 is CabinetButton1. The handlers
    // capture slot by value and so keep their own number after the loop moves on.
    for (int32_t slot = 0; slot < SLOTS; ++slot) {
        auto* const button = pd::Find<Ctl2D::CCtlButton>(pd::Named("CabinetButton%d", slot + 1));
        if (button == nullptr) {
            continue;
        }
        button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
            [this, slot](int32_t, Ctl2D::CCtlEventSink*, uint32_t) { OnSlotClick(slot); }));
        button->m_onDoubleClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this, slot](Ctl2D::CCtlEventSink*, int32_t) { OnSlotDoubleClick(slot); }));
    }
}

// Hides the previews, asks for the pet list again, then shows the preview of the current selection
// without waiting for the reply. Note the numbering: PetShow and CabinetItem names start at 1,
// Equip names at 0.
void CPetInfoDlg::OnShow() {
    for (int32_t slot = 1; slot <= PETS; ++slot) {
        pd::Show(pd::Named("PetShow%d", slot), false);
    }
    pd::SendEmpty(MSG_PET_LIST_REQUEST, 1);
    ShowOnlyPreview(m_selected);
    for (int32_t i = 0; i < WORN; ++i) {
        pd::Show(pd::Named("Equip%d", i), true);
    }
    for (int32_t slot = 1; slot <= SLOTS; ++slot) {
        pd::Show(pd::Named("CabinetItem%d", slot), true);
    }
}

// Hides the same three groups of controls that OnShow handles; a group added to one belongs in the
// other as well.
void CPetInfoDlg::OnHide() {
    for (int32_t slot = 1; slot <= PETS; ++slot) {
        pd::Show(pd::Named("PetShow%d", slot), false);
    }
    for (int32_t i = 0; i < WORN; ++i) {
        pd::Show(pd::Named("Equip%d", i), false);
    }
    for (int32_t slot = 1; slot <= SLOTS; ++slot) {
        pd::Show(pd::Named("CabinetItem%d", slot), false);
    }
}

void CPetInfoDlg::Close() {
    if (m_evolutionEffect != nullptr) {
        m_evolutionEffect->Reset();
    }
    CDialogBase::Close();
}

// Slot 2 shows PetShow3 and hides the others. A slot of -1 matches no preview and hides them all,
// which StepSelection uses before it moves.
void CPetInfoDlg::ShowOnlyPreview(int32_t slot) {
    for (int32_t i = 0; i < PETS; ++i) {
        pd::Show(pd::Named("PetShow%d", i + 1), i == slot);
    }
}

// Shows the last two decimal digits: 47 gives 4 and 7, 5 gives 0 and 5, and 123 gives 2 and 3. A
// negative value puts the empty picture in both places.
void CPetInfoDlg::ShowClockDigits(int32_t value) {
    auto digit = [](const char* name, int32_t d) {
        auto* const target = pd::Find<Ctl2D::CCtlStatic>(name);
        if (target == nullptr || g_pUIPicMgr == nullptr) {
            return;
        }
        const std::string picture =
            d < 0 ? "PetInfoDlg\\empty.an" : "PetInfoDlg\\num" + std::to_string(d) + ".an";
        const TexFrame frame = g_pUIPicMgr->GetAnim(picture);
        const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
        target->SetPicture(frame.texture, &rect, frame.flag != 0);
    };
    const bool shown = value >= 0;
    digit("time1", shown ? (value / 10) % 10 : -1);
    digit("time2", shown ? value % 10 : -1);
}

void CPetInfoDlg::PlaceBubble(int32_t stage) {
    // Vertical places of the label, the bubble and the expression, by growth stage.
    struct Place {
        float label, bubble, expression;
    };
    static constexpr Place kPlaces[] = {{220, 225, 215}, {150, 155, 145}, {80, 85, 75}};
    // Stage 3 and above takes the last row, stage 2 the middle one, and anything lower, 0
    // included, the first. In each row the bubble sits 5 below the label's value plus 10 above the
    // expression's, as in 220, 225, 215.
    const Place&           p         = kPlaces[stage >= 3 ? 2 : stage == 2 ? 1 : 0];
    auto                   at        = [](const char* name, float y) {
        if (auto* const control = pd::Find<Ctl2D::CCtlWindow>(name)) {
            control->m_y = y;
        }
    };
    at("labeltext", p.label);
    at("Bubble", p.bubble);
    at("expre", p.expression);
}

// A negative number hides the expression; otherwise it is an index into kExpressions.
void CPetInfoDlg::ShowExpression(int32_t which) {
    if (which < 0) {
        pd::Show("expre", false);
        return;
    }
    if (auto* const target = pd::Find<Ctl2D::CCtlStatic>("expre");
        target != nullptr && g_pUIPicMgr != nullptr) {
        const TexFrame frame = g_pUIPicMgr->GetAnim(kExpressions[which]);
        const DevRect  rect{frame.left, frame.top, frame.right, frame.bottom};
        target->SetPicture(frame.texture, &rect, frame.flag != 0);
    }
    pd::Show("expre", true);
}

// Null clears the label. Other text arrives as UTF-8 and is converted to GBK for it.
void CPetInfoDlg::SetBubbleText(const char* utf8) {
    pd::SetLabelText("labeltext", utf8 != nullptr ? Gbk(utf8) : std::string());
}

// --- selection, tabs, scroll -------------------------------------------------------------------

void CPetInfoDlg::StepSelection(int32_t step) {
    // The old pet's slots and preview are cleared before the selection moves, so nothing of them
    // stays beside the new pet.
    ClearPageSlots();
    ShowOnlyPreview(-1);
    const int32_t count = m_petCount;
    if (count > 0) {
        // Adding count before the second remainder keeps the result from going negative: with 3
        // pets, stepping back from 0 gives (-1 + 3) % 3 = 2, and stepping on from 2 gives 0. The
        // check above avoids a division by zero when there are no pets.
        m_selected = ((m_selected + step) % count + count) % count;
    }
    ShowOnlyPreview(m_selected);
    CAvatarInfo* const pet = SelectedPet();
    FillPetPanel(pet);
    // Pets in state 2 or 3 are selected silently.
    if (pet != nullptr && pet->state != 2 && pet->state != 3 && g_pSoundMgr != nullptr) {
        g_pSoundMgr->PlayPetSE(pet->kind, 0);
    }
    DressWornItemPreviews();
    DrawSelectedPage();
    // The bubble, its text and the expression may still show a reaction from before the step, so
    // they are taken down.
    pd::Show("expre", false);
    pd::Show("Bubble", false);
    SetBubbleText(nullptr);
}

void CPetInfoDlg::OnPrev() {
    StepSelection(-1);
}

void CPetInfoDlg::OnNext() {
    StepSelection(1);
}

void CPetInfoDlg::OnTab(Tab tab) {
    // The three tab buttons are unchecked first and the chosen one is checked below, so exactly
    // one ends up marked.
    pd::Check("motion", false);
    pd::Check("cloth", false);
    pd::Check("item", false);
    auto* const scroll = pd::Find<Ctl2D::CCtlScrollBar>("pet_scroll");
    if (scroll != nullptr) {
        scroll->SetPosition(std::max(scroll->GetMinimum(), 0));
    }
    ClearPageSlots();
    m_tab = tab;
    pd::Check(tab == Tab::Moves ? "motion" : tab == Tab::Garments ? "cloth" : "item", true);
    if (scroll != nullptr) {
        scroll->SetRange(0, tab == Tab::Moves ? 20 : 316);
    }
    m_storageCapacity = 320;
    switch (tab) {
        case Tab::Moves:
            DrawMovesPage();
            break;
        case Tab::Garments:
            // An offset at or past the end of the list draws nothing, and the page stays as
            // ClearPageSlots left it: offset 8 with 5 garments, for example. The consumables
            // follow the same rule.
            if (m_garmentOffset < static_cast<int32_t>(m_garments.size())) {
                DrawGarmentsPage();
            }
            break;
        case Tab::Consumables:
            if (m_consumableOffset < static_cast<int32_t>(m_consumables.size())) {
                DrawConsumablesPage();
            }
            break;
    }
}

void CPetInfoDlg::OnScroll(int32_t position) {
    // A position above the capacity is ignored before anything is cleared, so the page on screen
    // stays.
    if (position > m_storageCapacity) {
        return;
    }
    ClearPageSlots();
    const int32_t offset = std::max(position, 0);
    // The offset is stored for the open tab alone; the other two keep theirs.
    switch (m_tab) {
        case Tab::Moves:
            m_moveOffset = offset;
            break;
        case Tab::Garments:
            m_garmentOffset = offset;
            break;
        case Tab::Consumables:
            m_consumableOffset = offset;
            break;
    }
    DrawSelectedPage();
}

// --- the frame ---------------------------------------------------------------------------------

void CPetInfoDlg::Update() {
    // Read once, so the three steps of a frame work with the same time. The carried flag gates the
    // bubble cycle, while the candy reaction and the countdown run without it.
    const uint32_t now = Now();
    if (m_carriedFlag != 0) {
        RunBubbleCycle(now);
    }
    RunCandy(now);
    RunCountdown(now);
}

// Lets the speech cycle drive this dialog's controls through four calls. The view lives on the
// stack and is valid only during Run, so it must not be kept. Without a player record the pet is
// passed as null.
void CPetInfoDlg::RunBubbleCycle(uint32_t now) {
    struct View final : IPetSpeechView {
        explicit View(CPetInfoDlg& dlg) : dlg(dlg) {}
        void ShowBubble(bool shown) override { pd::Show("Bubble", shown); }
        void SetBubbleText(const char* utf8) override { dlg.SetBubbleText(utf8); }
        void ShowExpression(int32_t which) override { dlg.ShowExpression(which); }
        void PlaySound(int32_t effect) override { dlg.PlaySound(effect); }
        CPetInfoDlg& dlg;
    } view(*this);
    const CPlayerInfo* const local = Local();
    m_speech.Run(now, local != nullptr ? local->GetCarriedPet() : nullptr, view);
}

// Plays the reaction in three steps, one flag each, cleared as the step runs. With all three set
// and a first frame at 10000, the bubble appears then, the expression and sound come from 10500,
// and both pictures go from 13000.
void CPetInfoDlg::RunCandy(uint32_t now) {
    if (m_candy[0] != 0) {
        m_candy[0]  = 0;
        m_candyTime = now;
        pd::Show("Bubble", true);
        return;
    }
    const uint32_t since = ClockElapsed(m_candyTime, now);
    if (m_candy[1] != 0 && since >= 500) {
        m_candy[1] = 0;
        ShowExpression(3);
        PlaySound(SOUND_HAPPY);
    }
    // Waiting for the second flag to clear keeps the hiding behind the expression. If a frame
    // comes 4000 ms after the start, both steps run in it, in this order.
    if (m_candy[1] == 0 && m_candy[2] != 0 && since >= 3000) {
        m_candy[2] = 0;
        ShowExpression(-1);
        pd::Show("Bubble", false);
    }
}

void CPetInfoDlg::RunCountdown(uint32_t now) {
    if (m_countdownRunning == 0) {
        // With no countdown running, the label reads zero while its window is visible; the button
        // is left as it is.
        if (pd::IsVisible("win_gift_counter")) {
            pd::SetLabelText("lblGift", "00:00");
        }
        return;
    }
    // Takes off at most one second per frame, and the clamp stops the remainder at zero: 400 ms
    // left becomes 0, not -600.
    if (ClockElapsed(m_countdownTick, now) >= 1000) {
        m_countdownTick      = now;
        m_countdownRemaining = std::max(m_countdownRemaining - 1000, 0);
    }
    // 125000 ms is 125 seconds and shows as 02:05. Part seconds are cut off, so 999 ms shows as
    // 00:00.
    const int32_t seconds = std::max(m_countdownRemaining, 0) / 1000;
    char          text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
    pd::SetLabelText("lblGift", text);
    if (m_countdownRemaining <= 0) {
        // Clearing the flag makes later frames take the early return above, so the button is
        // enabled once per countdown.
        m_countdownRunning = 0;
        pd::Enable("btnGiftCounter", true);
    }
}
