#include "dialog/notice/ActiveDegreeDlg.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlListCtrl.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/FormatText.h"
#include "dialog/IStateHost.h"
#include "dialog/IUIHost.h"
#include "dialog/LayerControls.h"
#include "gamedata/GameLinks.h"
#include "gamedata/item/ItemInfoMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "net/InstanceMgr.h"
#include "net/Msg.h"
#include "net/MsgIds.h"
#include "platform/Clock.h"
#include "platform/Gbk.h"
#include "platform/LocalTime.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "system/PackFile.h"
#include "system/WindowWnd.h"

namespace {

constexpr const char* HUB_ROOT = "ActiveDegreeWin";

struct ReminderRow {
    const char* caption;  // UTF-8
    const char* text;     // UTF-8, one %d
};
constexpr ReminderRow REMINDER_ROWS[hub::REMINDERS] = {
    {"玩家列表", "您有%d位好友在线"},         {"活动界面", "您有%d个时限活可以参与"},
    {"储物柜", "您的%d件时装到期"},           {"道具包", "您的%d件道具已到期"},
    {"伙伴信息", "您的%d伙伴已到期"},         {"玛利沃社区", "您的%d个每日任务未完成"},
    {"炼金手册", "您有%d件物品可以进行合成"}, {"培育种植", "您有%d个果实可以收获"},
};

constexpr const char* EXPLANATION =
    "活动期间，玩家在“普通模式”、“自由模式”、“反键模式”中顺利完成游戏并累计相应盘数后就可分别兑换"
    "花蕾吉他、菲菲天使熊、呼啦夜空伞。（一天内同一个奖品只可领取一次，不可反复领取)";

void SendHubEmpty(uint16_t id) {
    GameSend(CMsg(id), 1);
}

}  // namespace

namespace hub {

int32_t Threshold(int32_t index) {
    if (index < 0 || index >= LEVEL_TOP) {
        return 0;
    }
    return ExperienceOfLevel(index + 2);
}

int32_t WalkLevel(int32_t index, int32_t experience) {
    int32_t at = index < 0 ? 0 : (index > LEVEL_TOP ? LEVEL_TOP : index);
    while (at < LEVEL_TOP && Threshold(at) < experience) {
        ++at;
    }
    return at;
}

std::string LevelText(int32_t index) {
    return index + 1 < 196 ? FormatText("%d", index + 1) : FormatText("S%d", index - 194);
}

// A server's experience far below 0 must not wrap the difference.
int32_t ExperienceToGo(int32_t index, int32_t experience) {
    if (index >= LEVEL_TOP) {
        return 0;
    }
    const int64_t toGo = static_cast<int64_t>(Threshold(index)) - experience;
    return static_cast<int32_t>(std::clamp<int64_t>(toGo, 0, INT32_MAX));
}

uint8_t CountSynthesis(const RefineHeld& held) {
    uint8_t count = 0;
    for (int32_t index = 0; index < refine::RECIPE_COUNT; ++index) {
        const CRefineRecipe recipe(index, true);
        if (refine::HasMaterialsFor(recipe, held, 1)) {
            ++count;
        }
    }
    return count;
}

std::string DiscountText(uint32_t salePrice, uint32_t listPrice) {
    if (listPrice == 0) {
        return {};
    }
    return Gbk(FormatText("%0.1f折", static_cast<double>(salePrice) * 10.0 / listPrice));
}

Served ServedBy(int32_t state, int32_t hallPage) {
    Served     served;
    const auto on = [&served](std::initializer_list<int32_t> rows) {
        for (const int32_t row : rows) {
            served.rows[static_cast<size_t>(row - 1)] = true;
        }
    };
    if (state == STATE_ROOM) {
        on({3, 4, 6, 7});
    } else if (state == STATE_COMMUNITY_HALL && hallPage == 4) {
        on({1, 2, 4, 5, 6, 7});
        served.shop = true;
    } else if (state == STATE_MY_HOUSE || state == STATE_COHABIT_HOUSE) {
        on({3, 4, 5, 6});
        served.shop = true;
    }
    return served;
}

IPopupRequests::Request RequestOfRow(int32_t row) {
    constexpr IPopupRequests::Request ROWS[REMINDERS] = {
        IPopupRequests::PlayerList, IPopupRequests::Activities, IPopupRequests::Wardrobe,
        IPopupRequests::Items,      IPopupRequests::PartnerPet, IPopupRequests::Community,
        IPopupRequests::Refine,     IPopupRequests::Garden};
    return ROWS[static_cast<size_t>(row - 1)];
}

std::optional<Summary> ReadSummary(CMsg& msg) {
    int32_t result = 0;
    msg.ReadData(&result, sizeof result);
    if (msg.IsBad() || result != 0) {
        if (msg.IsBad()) {
            MRV_LOG_WARNING("the activity summary is short (%zu bytes); ignored",
                            msg.GetBodySize());
        }
        return std::nullopt;
    }
    Summary summary;
    msg.ReadData(&summary.experience, 4);
    MsgReadWord(msg, summary.level);
    for (uint8_t& count : summary.counts) {
        MsgReadByte(msg, count);
    }
    msg.ReadData(&summary.matchSeconds, 4);
    std::string match;
    msg >> match;
    msg.ReadData(&summary.stageA, 4);
    msg.ReadData(&summary.stageB, 4);
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the activity summary is short (%zu bytes); ignored", msg.GetBodySize());
        return std::nullopt;
    }
    summary.match = GbkTruncate(match, MATCH_NAME_MAX);
    return summary;
}

std::optional<Offer> ReadOffer(CMsg& msg) {
    int32_t result = 0;
    Offer   offer;
    msg.ReadData(&result, sizeof result);
    MsgReadByte(msg, offer.phase);
    if (!msg.IsBad() && result == 0 && offer.phase <= OFFER_SELLING) {
        for (uint32_t* const field : {&offer.product, &offer.remaining, &offer.canBuy, &offer.total,
                                      &offer.specialPrice, &offer.nextProduct, &offer.nextRemaining,
                                      &offer.nextCount, &offer.nextSpecialPrice}) {
            msg.ReadData(field, 4);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the rush-buy offer is short (%zu bytes); ignored", msg.GetBodySize());
        return std::nullopt;
    }
    if (result != 0) {
        return std::nullopt;
    }
    return offer;
}

std::optional<OfferState> ReadOfferState(CMsg& msg) {
    int32_t    result = 0;
    OfferState state;
    msg.ReadData(&result, sizeof result);
    MsgReadByte(msg, state.phase);
    if (!msg.IsBad() && result == 0 && state.phase <= OFFER_SELLING) {
        msg.ReadData(&state.seconds, 4);
        if (state.phase == OFFER_SELLING) {
            msg.ReadData(&state.product, 4);
            msg.ReadData(&state.remaining, 4);
        }
    }
    if (msg.IsBad()) {
        MRV_LOG_WARNING("the rush-buy state is short (%zu bytes); ignored", msg.GetBodySize());
        return std::nullopt;
    }
    if (result != 0) {
        return std::nullopt;
    }
    return state;
}

std::vector<std::string> MatchRows(const Summary& summary) {
    std::vector<std::string> rows;
    if (summary.matchSeconds == -1) {
        rows.push_back(Gbk("您未参与任何比赛"));
    } else {
        const int32_t seconds = summary.matchSeconds;
        rows.push_back(Gbk("您下一场比赛将于") +
                       FormatText("%02d:%02d", seconds / 60, seconds % 60) + Gbk("开始"));
        rows.push_back(Gbk(FormatText("您目前处于%d进%d的晋级赛", summary.stageA, summary.stageB)));
    }
    if (!summary.match.empty()) {
        rows.push_back(Gbk("最火爆场次为") + summary.match);  // a name, never a format
    }
    return rows;
}

}  // namespace hub

// --- the dialog --------------------------------------------------------------------------------

CActiveDegreeDlg::CActiveDegreeDlg() : m_held(MakeRefineHeld()) {
    m_rotationTime = Now();
    m_pollTime     = m_rotationTime;
    SendHubEmpty(MSG_ACTIVE_DEGREE_REQUEST);
}

CActiveDegreeDlg::~CActiveDegreeDlg() {
    // Another dialog may have taken the layer since (a request this hub made opened it).
    if (UI() != nullptr && IsCreated() && GetRootWindow() != nullptr &&
        UI()->FindControl(HUB_ROOT) == GetRootWindow()) {
        CloseOwnDialogLayout();
    }
}

void CActiveDegreeDlg::SetClock(std::function<uint32_t()> clock) {
    m_clock        = std::move(clock);
    m_rotationTime = Now();
    m_pollTime     = m_rotationTime;
}

uint32_t CActiveDegreeDlg::Now() const {
    if (m_clock) {
        return m_clock();
    }
    return g_pInstanceMgr != nullptr && g_pInstanceMgr->GetLocalTime() != nullptr
               ? g_pInstanceMgr->GetLocalTime()->GetTime()
               : ClockNowMs();
}

void CActiveDegreeDlg::Create() {
    m_closed = 0;
    if (UI() == nullptr) {
        MarkClosed();
        return;
    }
    // The hub covers the screen and takes its input: a menu the screen had open goes with it.
    UI()->HidePopMenu();
    try {
        SetCurrentPack("Datas\\UI.bin");
        UI()->LoadOwnDialogLayout(*this, LAYOUT, true);
    } catch (const CMrvException& e) {
        MRV_LOG_ERROR("the activity hub has no layout: %s", e.what());
        MarkClosed();
        return;
    }
    SetRootWindow(layerctl::Find<Ctl2D::CCtlWindow>(HUB_ROOT));
    BindButtons();
    for (const char* hidden :
         {"MatchReq", "GoShopping", "Shopping", "LabAction1", "LabAction2", "EdtActExplanation"}) {
        layerctl::Show(hidden, false);
    }
    for (int32_t tab = 3; tab <= TAB_COUNT; ++tab) {
        layerctl::Enable(layerctl::Named("Btn%d", tab), false);
    }
    for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
        layerctl::Enable(layerctl::Named("MsgBoxBtn%d", row), false);
    }
    layerctl::SetLabelOutline("EXP", 0xFF382084);
    layerctl::SetLabelOutline("Level", 0xFF382084);
    layerctl::SetLabelOutline("Rob", 0xFFC60EB6);
    layerctl::SetLabelOutline("Save", 0xFFFFBA00);
    layerctl::SetLabelOutline("Piece", 0xFFFFBA00);
    layerctl::SetLabelOutline("Original", 0xFFF2E4FF);
    layerctl::SetLabelOutline("discount", 0xFFF2E4FF);

    SendHubEmpty(MSG_REFINE_INFO_REQUEST);
    SendHubEmpty(MSG_FLASH_SALE_PHASE_SEEN);
    SendHubEmpty(MSG_FLASH_SALE_POLL);

    const int32_t     state  = States() != nullptr ? States()->GetCurrentId() : STATE_NONE;
    const int32_t     page   = States() != nullptr ? States()->m_hallPage : -1;
    const hub::Served served = hub::ServedBy(state, page);
    for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
        layerctl::Enable(layerctl::Named("MsgBoxBtn%d", row),
                         served.rows[static_cast<size_t>(row - 1)]);
    }
    if (served.shop) {
        layerctl::Show("GoShopping", true);
    }
    FillReminders(false);
}

void CActiveDegreeDlg::BindButtons() {
    const auto bind = [](const std::string& name, std::function<void()> action) {
        if (Ctl2D::CCtlEventSink* const button = layerctl::Find(name)) {
            button->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [action = std::move(action)](int32_t, Ctl2D::CCtlEventSink*, uint32_t) {
                    action();
                }));
        }
    };
    for (const char* name : {"Close", "ComeBack"}) {
        bind(name, [this] { MarkClosed(); });
    }
    bind("ExitGame", [this] { OnExitGame(); });
    bind("PkStar", [this] { OnPkStar(); });
    bind("MatchReq", [this] { requests[Match] = 1; });
    bind("GoShopping", [this] { requests[Shop] = 1; });
    for (int32_t tab = 1; tab <= 4; ++tab) {
        bind(layerctl::Named("Btn%d", tab), [this, tab] { SelectTab(tab); });
    }
    for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
        bind(layerctl::Named("MsgBoxBtn%d", row), [this, row] { OnReminder(row); });
    }
    if (auto* const bar = layerctl::Find<Ctl2D::CCtlScrollBar>("MsgInfoScroll")) {
        bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t) { FillReminders(m_scrolling != 0); }));
    }
    m_cancelControl = layerctl::Find("Close");
}

void CActiveDegreeDlg::OnExitGame() {
    if (g_pWindowWnd != nullptr) {
        g_pWindowWnd->PostDestroy();
    }
}

void CActiveDegreeDlg::OnPkStar() {
    MarkClosed();
    SendHubEmpty(MSG_SERVER_LEAVE);
}

void CActiveDegreeDlg::OnReminder(int32_t row) {
    if (m_scrolling != 0 || row < 1 || row > hub::REMINDERS) {
        return;
    }
    requests[hub::RequestOfRow(row)] = 1;
}

void CActiveDegreeDlg::SelectTab(int32_t tab) {
    for (int32_t k = 1; k <= 4; ++k) {
        if (auto* const button =
                layerctl::Find<Ctl2D::CCtl3StateButton>(layerctl::Named("Btn%d", k))) {
            button->SetChecked(k == tab);
        }
    }
    m_currentTab = tab - 1;
    if (tab == 1) {
        layerctl::Show("EdtActExplanation", true);
        if (auto* const text = layerctl::Find<Ctl2D::CCtlLabel>("EdtActExplanation")) {
            text->SetText(Gbk(EXPLANATION));
            text->SetFontWeight(700);
        }
    } else {
        layerctl::Show("EdtActExplanation", false);
    }
}

// --- messages ----------------------------------------------------------------------------------

void CActiveDegreeDlg::OnMsg(CMsg* msg) {
    if (msg == nullptr || IsClosed()) {
        return;
    }
    msg->Clear();
    switch (msg->GetID()) {
        case MSG_ACTIVE_DEGREE_INFO:
            OnSummary(*msg);
            break;
        case MSG_REFINE_INFO:
            OnMaterials(*msg);
            break;
        case MSG_FLASH_SALE_INFO:
            OnOffer(*msg);
            break;
        case MSG_FLASH_SALE_STATE:
            OnOfferState(*msg);
            break;
        default:
            break;
    }
}

void CActiveDegreeDlg::OnSummary(CMsg& msg) {
    std::optional<hub::Summary> summary = hub::ReadSummary(msg);
    if (!summary) {
        return;
    }
    m_summary    = std::move(*summary);
    m_levelIndex = hub::WalkLevel(m_summary.level, m_summary.experience);
    FillReminders(false);
}

void CActiveDegreeDlg::OnMaterials(CMsg& msg) {
    const std::optional<refine::InfoReply> reply = refine::ReadInfoReply(msg);
    if (!reply) {
        return;
    }
    m_held           = refine::HeldFromInfo(*reply);  // kinds past the 27 are left out
    m_synthesisCount = hub::CountSynthesis(m_held);
    FillReminders(false);
}

void CActiveDegreeDlg::FillReminders(bool scrolling) {
    m_levelIndex = hub::WalkLevel(m_levelIndex, m_summary.experience);
    if (scrolling || !IsCreated()) {
        return;
    }
    const std::array<int32_t, hub::REMINDERS> counts = {
        m_summary.counts[0], m_summary.counts[7], m_summary.counts[3], m_summary.counts[4],
        m_summary.counts[5], m_summary.counts[6], m_synthesisCount,    m_summary.counts[1]};
    for (int32_t row = 1; row <= hub::REMINDERS; ++row) {
        const ReminderRow& text = REMINDER_ROWS[row - 1];
        layerctl::SetLabelText(layerctl::Named("MsgBtnName%d", row), Gbk(text.caption));
        layerctl::SetLabelText(
            layerctl::Named("MsgBoxInfo%d", row),
            Gbk(layerctl::Named(text.text, counts[static_cast<size_t>(row - 1)])));
    }
    layerctl::SetLabelText("EXP",
                           std::to_string(hub::ExperienceToGo(m_levelIndex, m_summary.experience)));
    layerctl::SetLabelText("Level", hub::LevelText(m_levelIndex));

    auto* const list = layerctl::Find<Ctl2D::CCtlReportList>("MatchList");
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    const std::vector<std::string> rows = hub::MatchRows(m_summary);
    for (size_t row = 0; row < rows.size(); ++row) {
        const int32_t at = list->AddItem("");
        if (row == 0) {
            list->SetCellAnimation(at, 0, "OrangeBall.an");
        }
        list->SetItemText(at, 1, rows[row].c_str());
    }
    list->UpdateScrollRange();
}

void CActiveDegreeDlg::OnOffer(CMsg& msg) {
    const std::optional<hub::Offer> offer = hub::ReadOffer(msg);
    if (!offer) {
        return;
    }
    if (offer->phase > hub::OFFER_SELLING) {
        m_offer.phase = offer->phase;
        m_offerValid  = 0;
        return;
    }
    m_offer      = *offer;
    m_offerValid = 1;
    ShowOffer();
}

void CActiveDegreeDlg::ShowOffer() {
    const CItemInfo* const item =
        g_pItemInfoMgr != nullptr
            ? g_pItemInfoMgr->FindProduct(static_cast<int32_t>(m_offer.product))
            : nullptr;
    if (item == nullptr) {
        MRV_LOG_INFO("the rush-buy product %u is not in the catalogue", m_offer.product);
        return;
    }
    if (auto* const view = layerctl::Find<Ctl2D::CCtlAvtShow>("Shopping")) {
        view->Show(true);
        view->ShowItem(item->code, item->gender == GENDER_MALE ? 1 : 0);
    }
    const auto listPrice = static_cast<uint32_t>(item->price > 0 ? item->price : 0);
    layerctl::SetLabelText("Rob", std::to_string(m_offer.specialPrice) + "M");
    layerctl::SetLabelText("Original", std::to_string(listPrice) + "M");
    layerctl::SetLabelText("discount", hub::DiscountText(m_offer.specialPrice, listPrice));
    layerctl::SetLabelText("Save",
                           std::to_string(static_cast<int64_t>(listPrice) - m_offer.specialPrice));
    layerctl::SetLabelText("Piece", std::to_string(m_offer.remaining));
}

void CActiveDegreeDlg::OnOfferState(CMsg& msg) {
    const std::optional<hub::OfferState> state = hub::ReadOfferState(msg);
    if (!state) {
        return;
    }
    if (state->phase != m_offer.phase) {
        SendHubEmpty(MSG_FLASH_SALE_PHASE_SEEN);
    }
    m_offer.phase      = state->phase;
    const uint32_t now = Now();
    if (state->phase <= hub::OFFER_SELLING) {
        // The magnitude of the least int32 does not fit back; the widest countdown shown is enough.
        const int64_t seconds = state->seconds;
        m_countdown =
            static_cast<int32_t>(std::min<int64_t>(seconds < 0 ? -seconds : seconds, INT32_MAX));
        m_countdownStart = now;
        m_pollTime       = now;
        m_overdueSent    = 0;
        m_countdownSet   = 1;
        if (state->phase == hub::OFFER_SELLING) {
            m_offer.product   = state->product;
            m_offer.remaining = state->remaining;
            layerctl::SetLabelText("Piece", std::to_string(state->remaining));
        }
    } else if (state->phase == hub::OFFER_ENDED) {
        m_countdown      = 0;
        m_countdownStart = now;
        m_pollTime       = now;
        m_countdownSet   = 1;
    }
}

// --- every frame -------------------------------------------------------------------------------

void CActiveDegreeDlg::Update() {
    if (IsClosed()) {
        return;
    }
    const uint32_t now = Now();
    RunCountdown(now);
    if (ClockElapsed(m_pollTime, now) > hub::POLL_MS) {
        SendHubEmpty(MSG_FLASH_SALE_POLL);
        m_pollTime = now;
    }
    Rotate(now);
}

void CActiveDegreeDlg::RunCountdown(uint32_t now) {
    if (m_countdownSet == 0) {
        return;
    }
    const auto elapsed = static_cast<int64_t>(ClockElapsed(m_countdownStart, now) / 1000);
    int64_t    left    = m_countdown - elapsed;
    if (left < 0) {
        // A countdown that ran out asks again, but not every frame.
        if (m_offer.phase <= hub::OFFER_SELLING &&
            (m_overdueSent == 0 || ClockElapsed(m_overdueTime, now) >= hub::OVERDUE_MS)) {
            SendHubEmpty(MSG_FLASH_SALE_POLL);
            m_overdueSent = 1;
            m_overdueTime = now;
        }
        left = 0;
    }
    if (left != m_secondsShown) {
        m_secondsShown = static_cast<int32_t>(left);
        layerctl::SetLabelText(
            "Time",
            FormatText("%02d:%02d:%02d", static_cast<int32_t>(left / 3600),
                       static_cast<int32_t>(left / 60 % 60), static_cast<int32_t>(left % 60)));
    }
}

void CActiveDegreeDlg::Rotate(uint32_t now) {
    if (ClockElapsed(m_rotationTime, now) < hub::ROTATE_MS) {
        return;
    }
    if (m_offerValid != 0) {
        m_currentTab %= 3;
        layerctl::Enable("Btn3", true);
        layerctl::Show("Time", true);
    } else {
        m_currentTab %= 2;
        layerctl::Show("Time", false);
    }
    SelectTab(m_currentTab + 1);
    ++m_currentTab;
    m_rotationTime = now;
}

int32_t CActiveDegreeDlg::GetMarkedTab() const {
    for (int32_t k = 1; k <= 4; ++k) {
        if (layerctl::IsChecked(layerctl::Named("Btn%d", k))) {
            return k;
        }
    }
    return 0;
}

bool OpenActivityHub() {
    if (CDialogBase::States() == nullptr) {
        return false;
    }
    CDialogBase::States()->SetPopup(CActiveDegreeDlg::HUB_SLOT, nullptr);
    CDialogBase::States()->SetPopup(CActiveDegreeDlg::HUB_SLOT,
                                    std::make_unique<CActiveDegreeDlg>());
    return true;
}
