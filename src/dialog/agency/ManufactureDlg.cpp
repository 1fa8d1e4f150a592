/*
 * Runs the production screen for an agency's stars and holds the arithmetic behind its figures.
 * The list is filled once per change of star data, while Update repaints countdowns, bars and
 * buttons on the visible rows. A product button opens the setting window, which previews output,
 * cost and profit; confirming it checks shelf room, may ask first, and sends the job. The server's
 * reply then sets the timer, takes off the coins and marks the star as producing. Buttons and bars
 * belong to visible rows, so a star is found again through its row whenever it is needed.
 */
#include "dialog/agency/ManufactureDlg.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "2DControl/CtlButton.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlProgressBar.h"
#include "2DControl/CtlWindow.h"
#include "dialog/FeatureDialogLayout.h"
#include "dialog/IUIHost.h"
#include "dialog/agency/SpeedUpPanel.h"
#include "gamedata/GameLinks.h"
#include "gamedata/agency/CountdownMgr.h"
#include "gamedata/agency/VevivStarCompany.h"
#include "gamedata/agency/VevivStarData.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Gbk.h"
#include "platform/LogMgr.h"

namespace {

constexpr const char* MANUFACTURE_GROUPS[]      = {"Record", "Film", "Magazine", "SpeedUp"};
// The list shows producing stars (2) first, then those that can be given a job (0), then states 1
// and 3, which offer neither buttons nor a bar.
constexpr int32_t     MANUFACTURE_STATE_ORDER[] = {2, 0, 1, 3};

// Half of each countdown key and of each star lookup by name. Without a local player it is an
// empty string, so callers need no null check of their own.
std::string ManufactureOwner() {
    const CPlayerInfo* const local = LocalPlayerRecord();
    return local != nullptr ? std::string(TextOf(local->nickname)) : std::string();
}

// Without a company object the effect is 0, which leaves the formulas at their base: a bonus of 0
// multiplies by 100/100 and a discount of 0 charges the full price.
int32_t ManufactureTech(int32_t group, int32_t n) {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->GetTechEffectValue(group, n) : 0;
}

CStarCompanyInfo* ManufactureCompany() {
    return g_pVevivStarCompany != nullptr ? g_pVevivStarCompany->CurrentCompany() : nullptr;
}

Ctl2D::CCtlReportList* ManufactureList(const char* name) {
    return dynamic_cast<Ctl2D::CCtlReportList*>(FindUIControl(name));
}

// The index is a visible row, not a list row: each combo group holds one button per line on
// screen. A missing group or an index out of range gives null, which the two helpers below turn
// into "do nothing" and "not shown".
Ctl2D::CCtlButton* ManufactureSubButton(const char* group, int32_t i) {
    auto* const combo = dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl(group));
    if (combo == nullptr || i < 0 || static_cast<size_t>(i) >= combo->GetItems().size()) {
        return nullptr;
    }
    return combo->GetItems()[static_cast<size_t>(i)];
}

void ManufactureShowSub(const char* group, int32_t i, bool show) {
    if (Ctl2D::CCtlButton* const button = ManufactureSubButton(group, i)) {
        button->Show(show);
    }
}

// Click handlers use this flag to learn what a row offers at the moment, since UpdateRow shows a
// button only when the star's state allows it.
bool ManufactureSubShown(const char* group, int32_t i) {
    const Ctl2D::CCtlButton* const button = ManufactureSubButton(group, i);
    return button != nullptr && button->IsShownFlag();
}

// Bars are named by visible row, Progress0 upwards. The animation files in UpdateRow share the
// prefix, but their number is the product kind.
Ctl2D::CCtlProgressBar* ManufactureBar(int32_t i) {
    return CDialogBase::UI() != nullptr
               ? dynamic_cast<Ctl2D::CCtlProgressBar*>(
                     CDialogBase::UI()->FindControl("Progress" + std::to_string(i)))
               : nullptr;
}

// Kind 1 is priced by singing, kind 2 by acting and anything else by dance, so kind 3 relies on
// the last branch.
float ManufactureValue(const CVevivStarInfo& star, int32_t kind) {
    return kind == 1 ? star.singing : kind == 2 ? star.acting : star.dance;
}

std::string ManufactureCoins(int64_t coins) {
    return std::to_string(coins) + Gbk("星币");
}

// Gives null for a code it doesn't know, and OnProduceAck then shows no notice. The text still has
// to go through Gbk before it reaches a control.
const char* ManufactureFailure(int32_t result) {
    switch (result) {
        case 1:
            return "未找到该明星";
        case 2:
            return "有产品未收获，收获了再生产";
        case 3:
            return "非空闲不能生产";
        case 4:
            return "星币不足！";
        case 5:
            return "产品不对";
        case 6:
            return "时间不对";
        case 7:
            return "公司信息错误";
        default:
            return nullptr;
    }
}

}  // namespace

// --- numbers -----------------------------------------------------------------------------------

namespace manufacture {

namespace {

// A star's value as a whole number: the server's float, cut towards 0 and held in 32 bits.
int64_t WholeValue(float value) {
    // NaN is the one value that differs from itself. It has to be caught here because clamp would
    // let it through and converting it to an integer is undefined.
    if (!(value == value)) {
        return 0;  // not a number
    }
    // The clamp comes before the cast, since converting an out-of-range floating value is
    // undefined too. A double holds both limits exactly, which a float would not.
    return static_cast<int64_t>(
        std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
}

}  // namespace

// The division comes last so that the percentage isn't lost to rounding. Row 1 (two half hours)
// with base 10 and bonus 20 gives 2 * 10 * 120 / 100 = 24.
int64_t Output(int32_t timeRow, int32_t outputBase, int32_t outputBonus) {
    return (static_cast<int64_t>(timeRow) + 1) * outputBase *
           (static_cast<int64_t>(outputBonus) + 100) / 100;
}

// The value is cut to a whole number before multiplying, and the result is cut again by the
// division. A discount of 10, a value of 12.7 and an output of 24 give 90 * 12 * 24 / 100 = 259.
int64_t Cost(int32_t discount, float value, int64_t output) {
    return (100 - static_cast<int64_t>(discount)) * WholeValue(value) * output / 100;
}

// Income is rounded per item and then multiplied, so the rounding scales with the output. A value
// of 12.7 earns 17 per sale, and 24 items give 408.
int64_t Profit(int64_t output, float value) {
    return output * SaleIncome(value);
}

// A base of 200 with a bonus of 15 percent holds 200 * 115 / 100 = 230 items; fractions are
// dropped.
int64_t ShelfCapacity(int32_t stockCap, int32_t shelfBonus) {
    return static_cast<int64_t>(stockCap) * (static_cast<int64_t>(shelfBonus) + 100) / 100;
}

int64_t MadeSoFar(uint32_t remaining, int32_t minutes, int32_t quantity) {
    if (minutes <= 0) {
        return quantity;  // nothing to count down: the whole quantity
    }
    const double whole = static_cast<double>(minutes) * 60.0;
    // The clamp covers a timer longer than the job, which counts as nothing made yet. With 900
    // seconds left of 60 minutes the share is 0.75, so 18 of 24 items are done; at 0 seconds the
    // full quantity is.
    const double done  = std::clamp(1.0 - static_cast<double>(remaining) / whole, 0.0, 1.0);
    return static_cast<int64_t>(done * quantity);
}

int32_t SaleIncome(float value) {
    struct Band {
        int64_t upTo;
        double  factor;
        int32_t addend;
    };
    // Each band holds an inclusive upper limit, a factor and a fixed addition. The limits must
    // stay in ascending order because the first one that fits is taken.
    static constexpr Band BANDS[] = {{10, 1.5, 0},         {30, 1.4, 0},  {38, 1.35, 1},
                                     {79, 1.35, 0},        {200, 1.3, 0}, {299, 1.25, 10},
                                     {0x7FFFFFFF, 1.2, 25}};
    const int64_t         x       = WholeValue(value);
    // The last limit equals the highest number WholeValue can give, so a band is found for each
    // value. 35 falls in the band up to 38: 35 * 1.35 + 0.5 = 47.75, cut to 47, plus 1 makes 48.
    // Values below 0 use the first band.
    for (const Band& band : BANDS) {
        if (x <= band.upTo) {
            const double income = static_cast<double>(x) * band.factor + 0.5;
            // The largest values times 1.2 no longer fit 32 bits, so the sum is made in 64 bits
            // and clamped before it is narrowed.
            return static_cast<int32_t>(std::clamp(static_cast<int64_t>(income) + band.addend,
                                                   int64_t{-2147483647}, int64_t{2147483647}));
        }
    }
    return 0;
}

}  // namespace manufacture

// Reads into a local copy and hands it over only when the whole message was there, so a short
// reply leaves the caller's record as it was.
bool ReadProduceReply(CMsg& msg, CProduceReply& out) {
    CProduceReply reply;
    uint32_t      value = 0;
    MsgReadDword(msg, value);
    reply.result = static_cast<int32_t>(value);
    if (reply.result == 0) {
        // The list order is the wire order, so fields can't be rearranged here. A failed request
        // is expected to carry only its result, which is why these reads depend on result 0.
        for (int32_t* field : {&reply.starId, &reply.kind, &reply.quantity, &reply.cost,
                               &reply.minutes, &reply.seconds}) {
            MsgReadDword(msg, value);
            *field = static_cast<int32_t>(value);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the production reply (%u) is short; ignored", msg.GetID());
        return false;
    }
    out = reply;
    return true;
}

// --- the dialog --------------------------------------------------------------------------------

CManufactureDlg::CManufactureDlg(const std::vector<CCompanyLevelRow>& companyRows,
                                 std::function<bool()>                stockRowsMissing)
    : m_companyRows(companyRows), m_stockRowsMissing(std::move(stockRowsMissing)) {}

// The question boxes hold callbacks that capture this. The box kept in m_ownBox is closed here so
// that it can't call SendProduce on a destroyed dialog.
CManufactureDlg::~CManufactureDlg() {
    CloseOwnAgencyBox(m_ownBox);
}

void CManufactureDlg::SendToServer(const CMsg& msg, int flag, int) {
    GameSend(msg, flag);
}

void CManufactureDlg::RegisterHandlers() {
    AddHandler(MSG_AGENCY_PRODUCE_RESULT, &CManufactureDlg::OnProduceAck);
    AddHandler(MSG_AGENCY_PRODUCTION_SPEEDUP_RESULT, &CManufactureDlg::OnSpeedUpAck);
    AddHandler(AGENCY_NOTICE_STARS, &CManufactureDlg::OnStarsChanged);
    AddWaitControl("WinManufactureDlg");
    AddWaitControl("WinSettingDlg");
    AddWaitControl("SP");
    SetAgencyDialogEffects(*this);
}

void CManufactureDlg::CreateLayout() {
    // Everything after this looks controls up by name, so the layout has to be loaded first. On
    // failure nothing is bound, and m_barKinds stays empty, which gives Update no rows to paint.
    if (!LoadFeatureDialog(*this, LAYOUT)) {
        return;
    }
    BindDialogClose(*this);
    Ctl2D::CCtlReportList* const stars = ManufactureList("StarList");
    BindUIClick("Previous", [this] { m_pager.Previous(); });
    BindUIClick("Next", [this] { m_pager.Next(); });
    for (int32_t kind = 1; kind <= 3; ++kind) {
        if (auto* const group = dynamic_cast<Ctl2D::CCtlComboButton*>(
                FindUIControl(MANUFACTURE_GROUPS[kind - 1]))) {
            // The kind is captured by value, because the click arrives long after the loop has
            // ended. The index handed in with the click is the visible row.
            group->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
                [this, kind](Ctl2D::CCtlEventSink*, int32_t i) { OnProductButton(kind, i); }));
        }
    }
    if (auto* const group = dynamic_cast<Ctl2D::CCtlComboButton*>(FindUIControl("SpeedUp"))) {
        group->m_onMemberClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t i) { OnSpeedUpButton(i); }));
    }
    BindUIClick("SettingEnter", [this] { OnSettingEnter(); });
    BindUIClick("SettingCancel", [this] { CloseSetting(); });
    BindUIClick("Dropdown", [] { ToggleFeatureList("ProduceTimeList"); });
    if (Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList")) {
        times->m_onRowClick.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t row) {
                // The figures follow the picked time at once, and the dropdown closes.
                // OnSettingEnter later weighs the shelves with the output computed here.
                RefreshSetting(row);
                ShowUIControl("ProduceTimeList", false);
            }));
    }

    m_panel = std::make_unique<CSpeedUpPanel>("SP", "WinManufactureDlg");
    m_panel->CreateSpeedUpPanel();
    m_panel->AddSpeedUpListener(NewDelegate(this, &CManufactureDlg::OnSpeedUpChosen));

    const int32_t visible = stars != nullptr ? stars->GetVisibleRows() : 0;
    // One entry per visible row, starting at 0. Kinds 1 to 3 differ from that, so the first
    // production shown on a row loads its picture.
    m_barKinds.assign(static_cast<size_t>(std::max(visible, 0)), 0);
    // Rows start bare; Update shows the buttons and bars that fit each star.
    for (int32_t i = 0; i < visible; ++i) {
        for (const char* group : MANUFACTURE_GROUPS) {
            ManufactureShowSub(group, i, false);
        }
        if (Ctl2D::CCtlProgressBar* const bar = ManufactureBar(i)) {
            bar->Show(false);
        }
    }
    ShowUIControl("ProduceTimeList", false);
    ShowUIControl("WinSettingDlg", false);
    ShowUIControl("SP", false);
    m_pager.SetUp(stars, g_pVevivStarData != nullptr
                             ? g_pVevivStarData->GetStarCount(ManufactureOwner())
                             : 0);
    if (Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList")) {
        times->DeleteAllItems();
        // Row 0 reads 0.5 hours and row 7 reads 4.0. SendProduce turns the same row into minutes,
        // so both formulas must change together.
        for (int32_t r = 0; r < TIME_ROWS; ++r) {
            char text[32];
            std::snprintf(text, sizeof text, "%.1f ", (r + 1) * 0.5);
            times->AddItem((text + Gbk("小时")).c_str());
        }
        times->UpdateScrollRange();
    }
    FillStarList();
    SetUILabelText("Page", "1");
}

// Rebuilds the list from the star data. The countdown, the amount made and the bar of a producing
// star are left to UpdateRow, which writes them on the next Update.
void CManufactureDlg::FillStarList() {
    Ctl2D::CCtlReportList* const list = ManufactureList("StarList");
    if (list == nullptr || g_pVevivStarData == nullptr) {
        return;
    }
    list->DeleteAllItems();
    list->UpdateScrollRange();
    const std::string owner = ManufactureOwner();
    // The picture directory is shared state: the previous one is kept and put back after the loop,
    // so the function must not return in between.
    const std::string saved = SwapImageDir(PICTURES);
    for (const int32_t state : MANUFACTURE_STATE_ORDER) {
        CVevivStarInfo* star = nullptr;
        // The star pointer goes back into each call and so carries the place in the walk. It
        // starts as null for each state.
        while (g_pVevivStarData->NextStarOfState(owner, state, star)) {
            if (star == nullptr) {
                continue;
            }
            const int32_t row = list->AddItem("");
            // Column 0 must hold the plain star name, because StarAtVisibleRow reads it back as
            // the search key.
            list->SetItemText(row, 0, star->name.c_str(), 0,
                              CVevivStarData::GetStarNameColor(*star));
            list->SetItemText(row, 1, ("Lv." + std::to_string(star->level)).c_str());
            list->SetItemText(row, 2, StarStateName(star->state).c_str(), 0,
                              StarStateColour(star->state));
            for (int32_t k = 0; k < 3; ++k) {
                list->SetItemText(row, 3 + k,
                                  std::to_string(star->stock[static_cast<size_t>(k)]).c_str());
            }
            // Only a producing star has a product to picture. States 1 and 3 get dashes instead,
            // and state 0 keeps these cells empty for its product buttons.
            if (star->state == 2) {
                const std::string kind = std::to_string(star->productKind);
                list->SetCellAnimationAt(row, 6, ("Product" + kind + ".an").c_str(), 9, -1);
                list->SetCellAnimationAt(row, 7, ("Word" + kind + ".an").c_str(), 12, -7);
            } else if (star->state == 1 || star->state == 3) {
                list->SetItemText(row, 7, "---        ---");
                list->SetItemText(row, 8, "            ---");
            }
        }
    }
    SwapImageDir(saved);
    list->UpdateScrollRange();
}

// Goes from screen line to list row, from there to the name in column 0, and from the name to the
// star. Null means a line past the end of the list, or missing data, and each caller has to expect
// it. The lookup is repeated on each use because scrolling or refilling puts other stars on the
// same line.
CVevivStarInfo* CManufactureDlg::StarAtVisibleRow(int32_t visible) const {
    const Ctl2D::CCtlReportList* const list = ManufactureList("StarList");
    if (list == nullptr || g_pVevivStarData == nullptr) {
        return nullptr;
    }
    const int32_t row = list->GetFirstVisible() + visible;
    std::string   name;
    if (!list->GetCellText(row, 0, &name)) {
        return nullptr;
    }
    return g_pVevivStarData->FindStar(ManufactureOwner(), name);
}

void CManufactureDlg::Update() {
    Ctl2D::CCtlReportList* const list = ManufactureList("StarList");
    if (list == nullptr) {
        return;
    }
    // UpdateRow indexes m_barKinds by visible row, so the loop is held to the size that array got
    // in CreateLayout, even if the list now reports more rows.
    const int32_t visible =
        std::min(list->GetVisibleRows(), static_cast<int32_t>(m_barKinds.size()));
    for (int32_t i = 0; i < visible; ++i) {
        UpdateRow(i, StarAtVisibleRow(i));
    }
    if (m_panel != nullptr && m_panel->IsShown() && g_pCountdownMgr != nullptr) {
        // The panel follows the star chosen when it was opened, by id, whatever rows are on screen
        // now.
        const uint32_t seconds = g_pCountdownMgr->GetTimerSeconds(
            GROUP, CCountdownOwnerKey{ManufactureOwner(), m_speedUpStar});
        m_panel->UpdateSpeedUpPanel(&seconds);
    }
}

void CManufactureDlg::UpdateRow(int32_t visible, const CVevivStarInfo* star) {
    Ctl2D::CCtlReportList* const  list      = ManufactureList("StarList");
    Ctl2D::CCtlProgressBar* const bar       = ManufactureBar(visible);
    const bool                    producing = star != nullptr && star->state == 2;
    // An empty line must lose its buttons and bar, or those of the star shown there before would
    // remain.
    if (star == nullptr) {
        for (const char* group : MANUFACTURE_GROUPS) {
            ManufactureShowSub(group, visible, false);
        }
        if (bar != nullptr) {
            bar->Show(false);
        }
        return;
    }
    // The list needs no null check at this point: Update returns early without it, and a star
    // can't be found without it either.
    const int32_t row = list->GetFirstVisible() + visible;
    if (producing) {
        const uint32_t remaining =
            g_pCountdownMgr != nullptr
                ? g_pCountdownMgr->GetTimerSeconds(GROUP,
                                                   CCountdownOwnerKey{ManufactureOwner(), star->id})
                : 0;
        // With no seconds left the cell says the goods are waiting to be collected. The temporary
        // strings live until the end of the statement, so their c_str pointers stay valid for the
        // call.
        list->SetItemText(
            row, 7, remaining > 0 ? FormatCountdown(remaining).c_str() : Gbk("未收获").c_str());
        const int64_t made =
            manufacture::MadeSoFar(remaining, star->productionMinutes, star->productQuantity);
        list->SetItemText(row, 8, ("+" + std::to_string(made)).c_str());
        if (bar != nullptr) {
            // Remembers which picture the bar has, so the animation is loaded only when scrolling
            // or a new job brings another kind to this line, not on each Update.
            int32_t& shown = m_barKinds[static_cast<size_t>(visible)];
            if (shown != star->productKind) {
                shown                   = star->productKind;
                const std::string saved = SwapImageDir(PICTURES);
                bar->SetBarAnimation("Progress" + std::to_string(star->productKind) + ".an");
                SwapImageDir(saved);
            }
            const int32_t whole = std::max(star->productionMinutes, 0) * 60;
            bar->SetRange(0, whole);
            // Widened first, so that a timer longer than the job gives a negative number and not a
            // huge unsigned one; the clamp then makes it 0. A 60-minute job with 900 seconds left
            // stands at 2700 of 3600.
            const int64_t done = static_cast<int64_t>(whole) - remaining;
            bar->SetPos(static_cast<int32_t>(std::clamp<int64_t>(done, 0, whole)));
        }
    }
    for (int32_t k = 0; k < 3; ++k) {
        list->SetItemText(row, 3 + k, std::to_string(star->stock[static_cast<size_t>(k)]).c_str());
    }
    for (int32_t k = 0; k < 3; ++k) {
        ManufactureShowSub(MANUFACTURE_GROUPS[k], visible, star->state == 0);
    }
    // The third product button and the speed-up never show together: one needs state 0, the other
    // state 2 and a job length other than 0.
    ManufactureShowSub("SpeedUp", visible, producing && star->jobSeconds != 0);
    if (bar != nullptr) {
        bar->Show(producing);
    }
}

// --- setting a production ----------------------------------------------------------------------

void CManufactureDlg::OnProductButton(int32_t kind, int32_t visible) {
    // A click counts only if the button is shown on that line, because the visible flag reflects
    // the star's state.
    if (!ManufactureSubShown(MANUFACTURE_GROUPS[kind - 1], visible)) {
        // A magazine button hides where a running production shows its speed-up.
        if (kind == 3 && ManufactureSubShown("SpeedUp", visible)) {
            OnSpeedUpButton(visible);
        }
        return;
    }
    const CStarCompanyInfo* const company = ManufactureCompany();
    // RefreshSetting takes the base output from this row. Opening without it would show the
    // figures left from an earlier setting.
    if (company == nullptr || FindCompanyLevelRow(m_companyRows, company->level) == nullptr) {
        MRV_LOG_WARNING(
            "the production dialog has no company or no row for its level; "
            "nothing opens");
        return;
    }
    // What is kept is the screen line, not the star. RefreshSetting, OnSettingEnter and
    // SendProduce each turn it back into a star and stop if there is none.
    m_chosenRow = visible;
    m_kind      = kind;
    if (Ctl2D::CCtlEventSink* const product = FindUIControl("Product")) {
        const std::string saved = SwapImageDir(PICTURES);
        if (auto* const window = dynamic_cast<Ctl2D::CCtlWindow*>(product)) {
            window->SetPictureRect(("Word" + std::to_string(kind) + ".an").c_str(), nullptr);
        }
        SwapImageDir(saved);
    }
    ShowUIControl("WinSettingDlg", true);
    // The selection and the figures must both begin at row 0, since SendProduce reads the
    // selection while the player sees the figures.
    if (Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList")) {
        times->SelectItem(0);
    }
    ShowUIControl("ProduceTimeList", false);
    RefreshSetting(0);
    EnableUIControl("WinManufactureDlg", false);
}

void CManufactureDlg::RefreshSetting(int32_t timeRow) {
    const Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList");
    std::string                        text;
    if (times != nullptr && times->GetCellText(timeRow, 0, &text)) {
        SetUILabelText("ProduceTime", text);
    }
    const CStarCompanyInfo* const company = ManufactureCompany();
    const CCompanyLevelRow* const level =
        company != nullptr ? FindCompanyLevelRow(m_companyRows, company->level) : nullptr;
    if (level == nullptr) {
        return;
    }
    // A negative row counts as the first one. The result is kept in m_output because
    // OnSettingEnter compares that same amount with the shelf space.
    m_output = manufacture::Output(std::max(timeRow, 0), level->output, ManufactureTech(4, 0));
    SetUILabelText("ProduceOutput", std::to_string(m_output));
    const CVevivStarInfo* const star = StarAtVisibleRow(m_chosenRow);
    if (star == nullptr) {
        return;
    }
    const float value = ManufactureValue(*star, m_kind);
    // Effect groups 0 to 2 are the discounts for kinds 1 to 3; group 4 raises the output and group
    // 5 the shelf space.
    SetUILabelText("ProduceCost", ManufactureCoins(manufacture::Cost(ManufactureTech(m_kind - 1, 0),
                                                                     value, m_output)));
    SetUILabelText("ProduceProfit", ManufactureCoins(manufacture::Profit(m_output, value)));
}

// Undoes what OnProductButton opened and lets the main window take input again. It also puts the
// selected time back to row 0, so read the selection before calling this.
void CManufactureDlg::CloseSetting() {
    ShowUIControl("WinSettingDlg", false);
    if (Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList")) {
        times->SelectItem(0);
    }
    ShowUIControl("ProduceTimeList", false);
    EnableUIControl("WinManufactureDlg", true);
}

void CManufactureDlg::OnSettingEnter() {
    const CVevivStarInfo* const star = StarAtVisibleRow(m_chosenRow);
    // The kind indexes the stock array just below, so anything outside 1 to 3 has to stop here.
    if (star == nullptr || m_kind < 1 || m_kind > 3) {
        return;
    }
    const int32_t stock   = star->stock[static_cast<size_t>(m_kind - 1)];
    const bool    missing = m_stockRowsMissing && m_stockRowsMissing();
    // With none of this kind in stock, the player is asked first unless the callback reports
    // missing shelf rows. Without a callback, missing is false. The job goes out only through the
    // function handed to the question.
    if (stock == 0 && !missing) {
        m_ownBox = AskAgencyQuestion(*this,
                                     Gbk("您已经没有多余的货架栏位销售新的商品了。请确保生产完成后"
                                         "有空余的空间，否则收获后只能全部抛弃，是否确定要生产？"),
                                     [this] { SendProduce(); });
        return;
    }
    const CStarCompanyInfo* const company = ManufactureCompany();
    const CCompanyLevelRow* const level =
        company != nullptr ? FindCompanyLevelRow(m_companyRows, company->level) : nullptr;
    if (level == nullptr) {
        MRV_LOG_WARNING(
            "the production dialog has no company row to weigh the shelves; "
            "nothing sent");
        return;
    }
    const int64_t capacity = manufacture::ShelfCapacity(level->stockCap, ManufactureTech(5, 0));
    // Filling the shelf exactly is allowed. At a capacity of 230 and an output of 24, a stock of
    // 206 goes straight through, while 210 makes 234 and asks first.
    if (stock + m_output > capacity) {
        m_ownBox =
            AskAgencyQuestion(*this,
                              Gbk("您目前销售该商品的栏位不足以存放此次的产量。请确保生产完成后有足"
                                  "够的空间，否则收获后存放不下的商品会被抛弃，是否确定要生产？"),
                              [this] { SendProduce(); });
        return;
    }
    SendProduce();
}

void CManufactureDlg::SendProduce() {
    // Looked up again because a question may have stood open since OnSettingEnter, and the list
    // can be refilled in that time.
    const CVevivStarInfo* const star = StarAtVisibleRow(m_chosenRow);
    if (star == nullptr) {
        return;
    }
    const Ctl2D::CCtlReportList* const times = ManufactureList("ProduceTimeList");
    // The row and the star id are taken before CloseSetting, which selects row 0 again; read
    // afterwards, each job would last 30 minutes.
    const int32_t                      row   = times != nullptr ? times->GetCurSel() : -1;
    const int32_t                      id    = star->id;
    CloseSetting();
    const int32_t minutes = (row + 1) * 30;
    CMsg          msg(MSG_AGENCY_PRODUCE);
    // The server gets star id, kind and minutes, four bytes each and in this order. Output and
    // cost aren't sent; the reply brings the quantity and cost that count.
    msg.WriteData(&id, 4).WriteData(&m_kind, 4).WriteData(&minutes, 4);
    SendAndWait(&msg, 1);
}

void CManufactureDlg::OnProduceAck(CMsg* msg) {
    CProduceReply reply;
    if (msg == nullptr || !ReadProduceReply(*msg, reply)) {
        return;
    }
    if (reply.result != 0) {
        if (const char* const text = ManufactureFailure(reply.result)) {
            m_ownBox = ShowAgencyNotice(Gbk(text));
        }
        return;
    }
    if (g_pCountdownMgr != nullptr) {
        g_pCountdownMgr->SyncGroup(GROUP);
        // Stored under the owner and star id, the same key that UpdateRow and the speed-up code
        // read.
        g_pCountdownMgr->SetTimer(GROUP, CCountdownOwnerKey{ManufactureOwner(), reply.starId},
                                  reply.seconds);
    }
    if (CStarCompanyInfo* const company = ManufactureCompany()) {
        // Takes off the cost the server reports, not the one the setting window showed.
        company->starCoins -= reply.cost;
    }
    if (g_pVevivStarData != nullptr) {
        if (CVevivStarInfo* const star = g_pVevivStarData->FindStarById(reply.starId)) {
            // The record is completed before FillStarList runs, so the rebuilt list finds the star
            // in state 2, moves it into the first group and draws its product.
            star->productKind       = reply.kind;
            star->productQuantity   = reply.quantity;
            star->productionMinutes = reply.minutes;
            star->jobSeconds        = reply.seconds;
        }
        g_pVevivStarData->SetStarStateById(reply.starId, 2);
    }
    FillStarList();
}

// --- speed-up ----------------------------------------------------------------------------------

void CManufactureDlg::OnSpeedUpButton(int32_t visible) {
    if (!ManufactureSubShown("SpeedUp", visible)) {
        return;
    }
    const CVevivStarInfo* const star = StarAtVisibleRow(visible);
    if (star == nullptr || m_panel == nullptr) {
        return;
    }
    // The id is kept, not the row, so scrolling or refilling the list while the panel is open
    // can't switch the order to another star.
    m_speedUpStar = star->id;
    m_panel->Open();
}

void CManufactureDlg::OnSpeedUpChosen(int32_t row) {
    // The time is checked again on choosing, because the countdown goes on while the panel is
    // open.
    if (g_pCountdownMgr == nullptr ||
        g_pCountdownMgr->GetTimerSeconds(
            GROUP, CCountdownOwnerKey{ManufactureOwner(), m_speedUpStar}) == 0) {
        return;  // run out already: nothing left to hurry
    }
    CMsg msg(MSG_AGENCY_PRODUCTION_SPEEDUP);
    msg.WriteData(&m_speedUpStar, 4).WriteData(&row, 4);
    SendAndWaitGuarded(&msg, 1);
}
