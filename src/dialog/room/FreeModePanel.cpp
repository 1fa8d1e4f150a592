#include "dialog/room/FreeModePanel.h"

#include <string>
#include <utility>

#include "2DControl/CtlLabel.h"
#include "2DControl/CtlNumLabel.h"
#include "dialog/IUIHost.h"
#include "gamedata/room/FreeModeState.h"
#include "gamedata/room/RoomData.h"

namespace {

// Extra experience and G money in per cent: a row per number of players from one (no player
// reads the first row), a column per FMprofit label.
constexpr CFreeModePanel::ProfitTable FREE_MODE_PROFITS = {{
    {0, 0, 0, 0, 0},
    {3, 5, 0, 0, 0},
    {10, 15, 0, 0, 0},
    {15, 20, 1, 4, 7},
    {20, 25, 2, 5, 8},
    {30, 30, 3, 6, 9},
}};

Ctl2D::CCtlEventSink* FindFreeModeControl(const std::string& name) {
    return CDialogBase::UI() != nullptr ? CDialogBase::UI()->FindControl(name) : nullptr;
}

void ShowFreeModeControl(Ctl2D::CCtlEventSink* control, bool show) {
    if (control != nullptr) {
        control->Show(show);
    }
}

}  // namespace

CFreeModePanel::CFreeModePanel(std::function<void()> showSongLevel)
    : m_profits(FREE_MODE_PROFITS), m_showSongLevel(std::move(showSongLevel)) {}

void CFreeModePanel::Init() {
    m_panel         = FindFreeModeControl("FreeModePanel");
    m_infoHide      = FindFreeModeControl("FMinfoHide");
    m_infoShow      = FindFreeModeControl("FMinfoShow");
    m_info          = FindFreeModeControl("FMinfo");
    const auto bind = [this](Ctl2D::CCtlEventSink* control,
                             void (CFreeModePanel::*handler)(Ctl2D::CCtlEventSink*)) {
        if (control != nullptr) {
            control->m_onCommand.Add(NewDelegateFn<int32_t, Ctl2D::CCtlEventSink*, uint32_t>(
                [this, handler](int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
                    (this->*handler)(sender);
                }));
        }
    };
    bind(m_infoHide, &CFreeModePanel::OnInfoToggle);
    bind(m_infoShow, &CFreeModePanel::OnInfoToggle);
    ShowFreeModeControl(m_infoShow, false);
    for (int32_t i = 0; i < COLUMNS; ++i) {
        m_profitLabels[i] = FindFreeModeControl("FMprofit_" + std::to_string(i + 1));
    }
    m_percent1  = FindFreeModeControl("FMpercent_1");
    m_percent2  = FindFreeModeControl("FMpercent_2");
    m_gameLevel = FindFreeModeControl("FMGameLevel");
    m_levelPrev = FindFreeModeControl("FMLvlSelL");
    m_levelNext = FindFreeModeControl("FMLvlSelR");
    m_levelName = FindFreeModeControl("FMLvlChoose");
    bind(m_levelPrev, &CFreeModePanel::OnLevelPrev);
    bind(m_levelNext, &CFreeModePanel::OnLevelNext);
}

void CFreeModePanel::Refresh() {
    if (g_pRoomData == nullptr || !g_pRoomData->m_freeMode.IsActive()) {
        m_shown = false;
        ShowFreeModeControl(m_panel, false);
        ShowFreeModeControl(m_gameLevel, false);
        return;
    }
    const CRoomData& room = *g_pRoomData;
    m_shown               = true;
    // The panel itself stays folded away; the interface buttons flip it the same way.
    ShowFreeModeControl(m_panel, true);
    ShowFreeModeControl(m_panel, false);
    const int32_t players = room.GetPlayerCount();
    ShowProfits(players > 0 ? players - 1 : 0);
    const bool guest = room.m_ownSeat < ROOM_PLAY_SEATS && room.m_ownSeat != room.m_masterSeat;
    ShowFreeModeControl(m_gameLevel, guest);
    if (guest) {
        RefreshLevel();
    }
}

void CFreeModePanel::ShowProfits(int32_t row) {
    if (row < 0 || row >= ROWS) {
        return;
    }
    for (int32_t i = 0; i < COLUMNS; ++i) {
        Ctl2D::SetControlNumber(m_profitLabels[i], m_profits[row][i]);
    }
}

void CFreeModePanel::RefreshLevel() {
    if (g_pRoomData == nullptr) {
        return;
    }
    if (g_pRoomData->m_levelRange == ROOM_NONE && m_showSongLevel) {
        m_showSongLevel();  // a fixed song shows its level at the new difficulty
    }
    if (auto* const name = dynamic_cast<Ctl2D::CCtlLabel*>(m_levelName)) {
        name->SetText(CFreeModeState::LevelName(g_pRoomData->m_difficulty));
    }
}

void CFreeModePanel::StepLevel(int32_t step) {
    if (g_pRoomData == nullptr) {
        return;
    }
    CRoomData&    room = *g_pRoomData;
    const int32_t level =
        (room.m_difficulty + step + CFreeModeState::LEVELS) % CFreeModeState::LEVELS;
    room.m_difficulty = static_cast<uint8_t>(level);
    room.m_freeMode.SetLevel(level);
    RefreshLevel();
}

void CFreeModePanel::OnLevelPrev(Ctl2D::CCtlEventSink* /*sender*/) {
    StepLevel(-1);
}

void CFreeModePanel::OnLevelNext(Ctl2D::CCtlEventSink* /*sender*/) {
    StepLevel(1);
}

void CFreeModePanel::OnInfoToggle(Ctl2D::CCtlEventSink* /*sender*/) {
    s_infoToggle = !s_infoToggle;
    ShowFreeModeControl(m_info, s_infoToggle);
    ShowFreeModeControl(m_infoHide, s_infoToggle);
    ShowFreeModeControl(m_infoShow, !s_infoToggle);
}

void CFreeModePanel::OnInterfaceToggle() {
    if (!m_shown) {
        return;
    }
    s_panelToggle = !s_panelToggle;
    ShowFreeModeControl(m_panel, s_panelToggle);
    ShowFreeModeControl(m_panel, false);
}
