// The seats' honours: the badges a player wears stand in a row over the head, and the pointer
// over a play seat's portrait opens a panel of every honour that player has earned, ten at a
// time with a scroll bar for the rest. Both read the player manager's badge book, which the
// server fills by nickname; a player without an entry shows nothing new.

#include <algorithm>
#include <cstring>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlLabel.h"
#include "2DControl/CtlScrollBar.h"
#include "2DControl/UIPicFolder.h"
#include "gamedata/item/DressTables.h"
#include "gamedata/player/HeadEffort.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "platform/Delegate.h"
#include "platform/LogMgr.h"
#include "platform/MrvException.h"
#include "state/hall/StateCommunityHall_local.h"
#include "state/room/StateRoom.h"
#include "system/InputMgrDInput.h"
#include "system/PackFile.h"

namespace {

constexpr int32_t HONOUR_PANEL_VIEWS = 10;
constexpr int32_t SCREEN_RIGHT       = 800;
constexpr uint8_t HONOUR_MALE_LOOK   = 1;  // badges are drawn as the men's pictures

std::string HonourNickname(const CPlayerInfo& player) {
    return std::string(player.nickname, strnlen(player.nickname, sizeof player.nickname));
}

bool StrictlyInside(const DevRect& rect, int32_t x, int32_t y) {
    return x > rect.left && x < rect.right && y > rect.top && y < rect.bottom;
}

// A head picture of the badges' folder; one the pack lacks leaves the control empty.
void ShowHeadBadge(Ctl2D::CCtlStatic* control, const char* picture) {
    const CPicFolderScope folder("PlayerInformationDlg\\");
    try {
        control->SetBackground(picture, nullptr);
    } catch (const CMrvException& e) {
        MRV_LOG_WARNING("the achievement picture %s cannot be shown: %s", picture, e.what());
        control->SetBackground(nullptr, nullptr);
    }
}

DevRect ScreenRectOf(const Ctl2D::CCtlWindow& window) {
    DevRect rect{0, 0, window.GetWidth(), window.GetHeight()};
    window.RectToScreen(rect);
    return rect;
}

}  // namespace

// The panel stays hidden until a seat's honours are asked for; a layout without its scroll bar
// or some of its ten views still enters, the missing ones skipped.
void CStateRoom::BuildHonourPanel() {
    LoadHonourInfo();
    SetCurrentPack("Datas\\UI.bin");  // the table came from the data pack
    hall::Show("Win_HonourPanel", false);
    if (auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("Scr_HonourFullList"))) {
        bar->m_onPosition.Add(NewDelegateFn<Ctl2D::CCtlEventSink*, int32_t>(
            [this](Ctl2D::CCtlEventSink*, int32_t value) { OnHonourScroll(value); }));
        bar->EnableWheel(true);
        bar->Show(false);
    }
    m_honourViews.clear();
    for (int32_t i = 0; i < HONOUR_PANEL_VIEWS; ++i) {
        if (auto* const view = dynamic_cast<Ctl2D::CCtlAvtShow*>(
                hall::Find(hall::Named("Avt_HonourFull_%d", i)))) {
            view->Clear();
            view->Show(false);
            m_honourViews.push_back(view);
        }
    }
    m_honourPlayer.clear();
    m_honourScrollStart = 0;
    m_hoverX = m_hoverY = -1;
}

void CStateRoom::OnSeatViewHover(int32_t x, int32_t y) {
    if (m_uiDisplayMode != 2) {
        return;
    }
    Ctl2D::CCtlEventSink* const panel = hall::Find("Win_HonourPanel");
    int32_t                     centreX = 0, centreY = 0;
    std::string                 name;
    if (!HitTestSeatViews(x, y, centreX, centreY, name)) {
        if (panel != nullptr) {
            panel->Show(false);
        }
        return;
    }
    if (!name.empty()) {
        m_honourPlayer = name;
        FillHonourPanel(name);
    }
    if (panel != nullptr) {
        panel->Show(true);
    }
}

bool CStateRoom::HitTestSeatViews(int32_t x, int32_t y, int32_t& centreX, int32_t& centreY,
                                  std::string& name) const {
    auto* const panel = dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find("Win_HonourPanel"));
    if (panel != nullptr && panel->IsShown() && StrictlyInside(ScreenRectOf(*panel), x, y)) {
        return true;  // the panel stays with what it shows
    }
    bool hit = false;
    for (int32_t seat = 0; seat < PLAY_SEATS; ++seat) {
        auto* const view =
            dynamic_cast<Ctl2D::CCtlWindow*>(hall::Find(hall::Named("AvatarView%d", seat + 1)));
        if (view == nullptr || GetSeatAvatar(seat) == nullptr) {
            continue;
        }
        const DevRect rect = ScreenRectOf(*view);
        if (!StrictlyInside(rect, x, y)) {
            continue;
        }
        hit     = true;  // a later seat that holds the point too wins
        centreX = (rect.left + rect.right) / 2;
        centreY = (rect.top + rect.bottom) / 2;
        const CPlayerInfo* const player =
            g_pRoomData != nullptr ? g_pRoomData->GetSeatPlayer(seat) : nullptr;
        name = player != nullptr ? HonourNickname(*player) : std::string();
        if (panel != nullptr) {
            const int32_t width = panel->GetWidth();
            panel->m_x = static_cast<float>(centreX + width > SCREEN_RIGHT ? centreX - width
                                                                           : centreX);
            panel->m_y = static_cast<float>(centreY);
        }
    }
    return hit;
}

void CStateRoom::FillHonourPanel(const std::string& name) {
    if (name.empty()) {
        return;
    }
    ClearHonourPanel();
    int32_t count = 0;
    if (g_pPlayerInfoMgr == nullptr || !g_pPlayerInfoMgr->GetEarnedBadgeCount(name, count)) {
        return;
    }
    auto* const bar = dynamic_cast<Ctl2D::CCtlScrollBar*>(hall::Find("Scr_HonourFullList"));
    if (count <= HONOUR_PANEL_VIEWS) {
        m_honourScrollStart = 0;
    } else if (bar != nullptr) {
        bar->SetRange(0, count - HONOUR_PANEL_VIEWS);
        bar->Show(true);
    }
    // A shorter list than the last one leaves no start past its end.
    m_honourScrollStart = std::clamp(m_honourScrollStart, 0,
                                     std::max(0, count - HONOUR_PANEL_VIEWS));
    size_t next = 0;
    for (int32_t i = m_honourScrollStart;
         i < m_honourScrollStart + HONOUR_PANEL_VIEWS && i < count && next < m_honourViews.size();
         ++i) {
        int32_t code = 0, percent = 0;
        if (!g_pPlayerInfoMgr->GetBadge(name, i, static_cast<int32_t>(BadgeList::Earned), code,
                                        percent)) {
            continue;
        }
        Ctl2D::CCtlAvtShow* const view = m_honourViews[next++];
        view->ShowItem(code, HONOUR_MALE_LOOK);
        view->Show(true);
    }
}

void CStateRoom::OnHonourScroll(int32_t value) {
    m_honourScrollStart = value;
    FillHonourPanel(m_honourPlayer);
}

void CStateRoom::ClearHonourPanel() {
    for (Ctl2D::CCtlAvtShow* const view : m_honourViews) {
        view->Clear();
        view->Show(false);
    }
    hall::Show("Scr_HonourFullList", false);
}

// The worn badges over a seat's head: one a view in order, a special one on the seat's
// small figure; while any seat shows badges, no title or own marker is shown over the heads.
void CStateRoom::ShowSeatShownItems(const CPlayerInfo& player, int32_t seat) {
    if (!IsSeat(seat) || g_pPlayerInfoMgr == nullptr || m_honourAvatars[seat][0] == nullptr) {
        return;
    }
    const std::string name = HonourNickname(player);
    int32_t           worn = 0, progress = 0;
    if (!g_pPlayerInfoMgr->GetBadgeCounts(name, worn, progress)) {
        return;
    }
    for (Ctl2D::CCtlAvtShow* const view : m_honourAvatars[seat]) {
        view->Clear();
        view->Show(false);
    }
    const int32_t n = std::min(worn, progress);
    if (m_overheads[seat].title != nullptr) {
        m_overheads[seat].title->Show(n == 0);
    }
    if (n > 0) {
        for (SeatOverhead& o : m_overheads) {
            if (o.title != nullptr) {
                o.title->Show(false);
            }
            if (o.ownMarker != nullptr) {
                o.ownMarker->Show(false);
            }
        }
    }
    int32_t special = -1;
    size_t  next    = 0;
    for (int32_t k = 0; k < n && next < m_honourAvatars[seat].size(); ++k) {
        int32_t code = 0, percent = 0;
        if (!g_pPlayerInfoMgr->GetBadge(name, k, static_cast<int32_t>(BadgeList::Worn), code,
                                        percent)) {
            continue;
        }
        if (CPlayerInfoMgr::IsSpecialItemCode(code)) {
            special = code;
            continue;
        }
        Ctl2D::CCtlAvtShow* const view = m_honourAvatars[seat][next++];
        view->ShowItem(code, HONOUR_MALE_LOOK);
        view->Show(true);
    }
    if (special < 0) {
        return;
    }
    for (Ctl2D::CCtlWindow* const overlay : m_seatOverlays[seat]) {
        if (auto* const figure = dynamic_cast<Ctl2D::CCtlAvtShow*>(overlay)) {
            figure->ShowItem(special, HONOUR_MALE_LOOK);
            figure->Show(true);
            if (m_overlayAnchors[seat] != nullptr) {
                m_overlayAnchors[seat]->Show(true);
            }
            break;
        }
    }
}

// The six achievements a player shows stand in a row over the head, in place of the title;
// badges worn over the head take their place.
void CStateRoom::ShowSeatHeadEffects(const CPlayerInfo& player, int32_t seat) {
    if (!IsSeat(seat) || m_overheads[seat].heads[0] == nullptr) {
        return;
    }
    SeatOverhead& o = m_overheads[seat];
    for (Ctl2D::CCtlStatic* const head : o.heads) {
        ShowHeadBadge(head, "empty.an");
    }
    int32_t worn = 0, progress = 0;
    if (g_pPlayerInfoMgr != nullptr &&
        g_pPlayerInfoMgr->GetBadgeCounts(HonourNickname(player), worn, progress) && worn != 0) {
        return;  // the title stays as it is
    }
    const HeadEffortTable& effects = LoadHeadEffortTable();
    int32_t                n       = 0;
    for (int32_t k = 0; k < static_cast<int32_t>(PLAYER_BADGE_IDS) && k < 6; ++k) {
        const int32_t value = player.badgeIds[k];
        if (value == -1) {
            continue;
        }
        n              = k + 1;
        const auto row = effects.find(value);
        if (row == effects.end()) {
            continue;  // a value without a head effect shows nothing
        }
        const std::string& picture = FindDressInfo(row->second.ItemCode()).pictureName;
        if (!picture.empty()) {
            ShowHeadBadge(o.heads[static_cast<size_t>(k)], picture.c_str());
        }
    }
    const float y = o.heads[0]->m_y;
    for (int32_t k = 0; k < n; ++k) {
        Ctl2D::CCtlStatic* const head = o.heads[static_cast<size_t>(k)];
        head->m_x = static_cast<float>(25 * (k - n / 2) - (n % 2 != 0 ? 12 : 0));
        head->m_y = y;
    }
    if (n > 0) {
        o.title->SetText("");
    } else {
        ShowSeatTitle(player, seat);
    }
}

Ctl2D::CCtlStatic* CStateRoom::GetHeadPicture(int32_t seat, size_t index) const {
    return IsSeat(seat) && index < m_overheads[seat].heads.size() ? m_overheads[seat].heads[index]
                                                                  : nullptr;
}

void CStateRoom::RefreshSeatHonours(const CPlayerInfo& player, int32_t seat) {
    ShowSeatShownItems(player, seat);
    ShowSeatHeadEffects(player, seat);
    if (seat < PLAY_SEATS && HonourNickname(player) == m_honourPlayer) {
        FillHonourPanel(m_honourPlayer);  // the open panel follows the book too
    }
}

void CStateRoom::StepSeatHonours() {
    if (g_pInputMgr != nullptr) {
        int32_t x = 0, y = 0;
        g_pInputMgr->GetMousePos(x, y);
        if (x != m_hoverX || y != m_hoverY) {
            m_hoverX = x;
            m_hoverY = y;
            OnSeatViewHover(x, y);
        }
    }
    if (g_pPlayerInfoMgr == nullptr || g_pPlayerInfoMgr->m_badgesChanged == 0 ||
        g_pRoomData == nullptr) {
        return;
    }
    g_pPlayerInfoMgr->m_badgesChanged = 0;
    for (int32_t seat = 0; seat < SEATS; ++seat) {
        if (const CPlayerInfo* const player = g_pRoomData->GetSeatPlayer(seat)) {
            RefreshSeatHonours(*player, seat);
        }
    }
}
