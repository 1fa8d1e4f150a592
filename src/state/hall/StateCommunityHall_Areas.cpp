// The hall's areas: the square's pointer and halos, the walks between areas with their camera
// sets, the two shortcut menus, the back handler and the lobby page's ways out.
//
// A walk: an entry stores its code and sets the scene's walk step to 2; StartAreaCamera plays
// the code's camera set; CheckAreaArrival sees the track end and hands the walk to the scene,
// whose steps reach 5; the frame then acts on the code (RunAreaTransition). Arrivals on the
// square are finished by CheckAreaArrival itself.

#include <algorithm>
#include <iterator>

#include "2DControl/CtlButton.h"
#include "dialog/DialogBase.h"
#include "dialog/angel/CarnivalChain.h"
#include "dialog/lobby/OptionDlg.h"
#include "dialog/refine/RefineDlg.h"
#include "gamedata/DialogRequest.h"
#include "gamedata/GameConfig.h"
#include "gamedata/activity/AngelBadgeMgr.h"
#include "gamedata/chat/ChatSysMgr.h"
#include "gamedata/pet/PartnerMgr.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "gamedata/room/RoomData.h"
#include "gamedata/social/MailCache.h"
#include "net/MsgIds.h"
#include "platform/LogMgr.h"
#include "state/IState.h"
#include "state/hall/StateCommunityHall.h"
#include "state/hall/StateCommunityHall_local.h"
#include "system/Camera.h"
#include "system/CameraMgr.h"
#include "system/PackFile.h"
#include "system/RenderSysD3D.h"
#include "world/StageScene.h"

namespace {

// Compared with the room data's channel kind by IsLimited. On such a channel PickedArea drops
// picks other than object 4, which is the walk with code 5.
constexpr uint16_t HALL_LIMITED_KIND = 8;

// One row per walk code. StartAreaCamera finds the row by its code, loads cameraSet, starts the
// main list and then carries out extra.
struct CameraStart {
    uint32_t code;
    int32_t  cameraSet;
    // FadeArrival and FadeSetup both start the fade at once and differ only in the flag they
    // leave, m_fadeOnArrival or m_fadeOnSetup. WalkEight and WalkTwo overwrite the scene's walk
    // step with 8 or 2. WalkTwoFade does what WalkTwo and FadeArrival do together.
    enum Extra : uint8_t { None, FadeArrival, FadeSetup, WalkEight, WalkTwo, WalkTwoFade } extra;
};

// The rows are searched by code, not indexed, so the gap at 8 does no harm. Code 9, for example,
// loads set 80 and puts the walk step to 8, while code 5 loads set 81 and fades.
constexpr CameraStart HALL_CAMERA_STARTS[] = {
    {1, 89, CameraStart::None},          {2, 91, CameraStart::None},
    {3, 87, CameraStart::None},          {4, 79, CameraStart::None},
    {5, 81, CameraStart::FadeArrival},   {6, 83, CameraStart::None},
    {7, 85, CameraStart::None},          {9, 80, CameraStart::WalkEight},
    {10, 82, CameraStart::FadeSetup},    {11, 84, CameraStart::WalkEight},
    {12, 86, CameraStart::None},         {13, 88, CameraStart::WalkEight},
    {14, 90, CameraStart::WalkEight},    {15, 92, CameraStart::WalkEight},
    {16, 95, CameraStart::None},         {17, 93, CameraStart::FadeArrival},
    {18, 94, CameraStart::None},         {19, 96, CameraStart::None},
    {20, 97, CameraStart::None},         {21, 108, CameraStart::None},
    {22, 109, CameraStart::FadeArrival}, {23, 110, CameraStart::None},
    {24, 111, CameraStart::None},        {25, 112, CameraStart::None},
    {26, 118, CameraStart::None},        {27, 122, CameraStart::None},
    {28, 120, CameraStart::None},        {29, 119, CameraStart::FadeArrival},
    {30, 121, CameraStart::None},        {31, 103, CameraStart::None},
    {32, 105, CameraStart::None},        {33, 106, CameraStart::None},
    {34, 104, CameraStart::FadeArrival}, {35, 107, CameraStart::None},
    {36, 113, CameraStart::WalkTwo},     {37, 116, CameraStart::WalkTwo},
    {38, 115, CameraStart::WalkTwo},     {39, 114, CameraStart::WalkTwoFade},
    {40, 117, CameraStart::WalkTwo},     {41, 98, CameraStart::FadeSetup},
    {42, 100, CameraStart::FadeSetup},   {43, 99, CameraStart::FadeSetup},
    {44, 102, CameraStart::FadeSetup},   {45, 101, CameraStart::FadeSetup},
    {46, 124, CameraStart::WalkEight},   {47, 123, CameraStart::None},
};

// The code lives in the state manager, not in this object. Without a manager the result is 0,
// which the callers read as no walk under way.
uint32_t HallCode() {
    return IState::States() != nullptr ? static_cast<uint32_t>(IState::States()->m_hallAction) : 0;
}

void SetHallCode(uint32_t code) {
    if (IState::States() != nullptr) {
        IState::States()->m_hallAction = static_cast<int32_t>(code);
    }
}

// With no room data the channel counts as unlimited.
bool IsLimited() {
    return g_pRoomData != nullptr && g_pRoomData->m_channelKind == HALL_LIMITED_KIND;
}

// What the items of the two menus do, on the square and on the lobby page; null: the item
// does nothing there.
using HallAction                                   = CStateCommunityHall::HallAction;
// The position in the table is the item's number: BuildMenu looks up the control with that index
// and OnMenuItem calls the entry at the same index. Changing the order here without the menu's
// layout would give items the wrong action.
const CStateCommunityHall::HallMenu HALL_INFO_MENU = {
    &CStateCommunityHall::GoToFamilyCentre, &CStateCommunityHall::OpenExchangeAwardDialog,
    &CStateCommunityHall::GoToWeddingArea, &CStateCommunityHall::GoToRanking,
    &CStateCommunityHall::OpenOptionsDialog};
// Items 0, 2 and 3 differ from the square's table: they go through LeaveLobbyPage, which closes
// the page before the walk. The two dialog items are the same on both pages.
const CStateCommunityHall::HallMenu HALL_LOBBY_INFO_MENU = {
    &CStateCommunityHall::LeaveLobbyForFamily, &CStateCommunityHall::OpenExchangeAwardDialog,
    &CStateCommunityHall::LeaveLobbyForWedding, &CStateCommunityHall::LeaveLobbyForRanking,
    &CStateCommunityHall::OpenOptionsDialog};
// The last null only fills the table up to the size shared with the info menu, since this menu has
// no fifth item.
const CStateCommunityHall::HallMenu HALL_PLACES_MENU = {
    &CStateCommunityHall::GoToDanceRooms, &CStateCommunityHall::GoToShopArea,
    &CStateCommunityHall::GoToHouseArea, &CStateCommunityHall::GoToCarnival, nullptr};
// Item 0 is null because it has no action on this page; OpenLobbyPlacesMenu also passes 0 as the
// item to disable.
const CStateCommunityHall::HallMenu HALL_LOBBY_PLACES_MENU = {
    nullptr, &CStateCommunityHall::LeaveLobbyForShop, &CStateCommunityHall::LeaveLobbyForHouse,
    &CStateCommunityHall::GoToCarnival, nullptr};

// The body is a single 32-bit zero. Both ways to the wedding area send it: GoToWeddingArea and a
// pick of object 2 on the square.
void SendItemListRequest() {
    CMsg          msg(MSG_ITEM_LIST_NEXT);
    const int32_t zero = 0;
    msg.WriteData(&zero, 4);
    hall::Send(msg);
}

}  // namespace

// --- walks ------------------------------------------------------------------------------------

void CStateCommunityHall::ShowHalos(bool show) {
    for (Ctl2D::CCtlEventSink* const halo : m_haloWindows) {
        hall::Show(halo, show);
    }
}

void CStateCommunityHall::HideTaskMarkers() {
    for (Ctl2D::CCtlEventSink* const mark : m_taskMarks) {
        hall::Show(mark, false);
    }
}

// Common start of the walks that leave by a code. It only sets state: the camera set is loaded
// later by StartAreaCamera, which needs both the code and a transition step of 0.
void CStateCommunityHall::WalkTo(uint32_t code) {
    SetHallCode(code);
    if (m_scene != nullptr) {
        // Step 2 is the one CheckAreaArrival turns into 3 when the track ends. As it is not 1, it
        // also makes SquareClick and PickedArea ignore clicks during the walk.
        m_scene->m_walkStep    = 2;
        m_scene->m_currentArea = -1;
    }
    hall::Restart(m_tranHall1);
    m_transitionStep = 0;
    HideTaskMarkers();
    hall::Show("BnBubble", false);
    // While this is 1, OnBack ignores its presses; CheckAreaArrival changes it to 2 on arrival.
    m_transitionRunning = 1;
    ShowHalos(false);
}

// The code of a walk depends on the area it starts from: the wedding area (and its two
// dialogs' pages), the shop street, the house area, or anywhere else. A code of 0 walks as from
// anywhere, without the area's closing effect; `gated` waits for the area's opening effect.
struct CStateCommunityHall::AreaWalk {
    uint32_t fromWedding, fromShop, fromHouse, fromElsewhere;
    bool     gated;
};

// Picks the code by the current page. GoToRanking on page 3, for example, restarts m_tranShop2 and
// walks with code 19; on the square it walks with code 1. GoToShopArea on page 3 has 0 for the
// shop, so it falls through to code 4 and plays no closing effect.
void CStateCommunityHall::WalkByPage(const AreaWalk& walk) {
    const bool wedding =
        m_page == 2 || m_page == HALL_PAGE_INTIMATE || m_page == HALL_PAGE_MARRIAGE;
    // The wedding window has no closing effect here: its two effects are reset and the window is
    // hidden at once, before the walk starts.
    if (wedding && walk.fromWedding != 0) {
        hall::Reset(m_tranWedding1);
        hall::Reset(m_tranWedding2);
        hall::Show("weddingwin", false);
        WalkTo(walk.fromWedding);
        return;
    }
    const bool shop  = m_page == 3 && walk.fromShop != 0;
    const bool house = m_page == HALL_PAGE_HOUSE && walk.fromHouse != 0;
    if (shop || house) {
        // Nothing is stored when the opening effect is still running, so the press is lost rather
        // than delayed. Only GoToDanceRooms asks for this.
        if (walk.gated && !hall::Finished(shop ? m_tranShop1 : m_tranHouse1)) {
            return;
        }
        // The window itself is hidden later, when OnHallEffectEnd is told that this effect has
        // ended.
        hall::Restart(shop ? m_tranShop2 : m_tranHouse2);
        WalkTo(shop ? walk.fromShop : walk.fromHouse);
        return;
    }
    WalkTo(walk.fromElsewhere);
}

// The values are the codes from the wedding area, the shop, the house area and elsewhere, then the
// gate. From the house area this is code 23, which plays camera set 110.
void CStateCommunityHall::GoToFamilyCentre() {
    WalkByPage({38, 18, 23, 6, false});
}

void CStateCommunityHall::GoToRanking() {
    WalkByPage({40, 19, 24, 1, false});
}

// The request goes out on every call, before the page is looked at. The first 0 means that a call
// from the wedding area itself walks with code 3, as from anywhere else.
void CStateCommunityHall::GoToWeddingArea() {
    SendItemListRequest();
    WalkByPage({0, 20, 25, 3, false});
}

void CStateCommunityHall::GoToDanceRooms() {
    WalkByPage({39, 17, 22, 5, true});
}

void CStateCommunityHall::GoToShopArea() {
    WalkByPage({36, 0, 21, 4, false});
}

void CStateCommunityHall::GoToHouseArea() {
    WalkByPage({37, 16, 0, 7, false});
}

// On the square this is the same walk as picking object 1, whose code is 1 + 1 = 2. On other pages
// the dialog opens in place and no walk starts.
void CStateCommunityHall::GoToCarnival() {
    if (m_page == HALL_PAGE_SQUARE) {
        WalkTo(2);
    } else {
        OpenCarnival();
    }
}

void CStateCommunityHall::OpenCarnival() {
    OpenDialog(HallDialog::Carnie, std::make_unique<CCarnieDlg>());
}

namespace {

// Links the kinds used by the dialog request with the hall's dialog slots, and is read both ways:
// slot to kind for the dialog that closed, kind to slot for the one to open next. LeaveCarnival
// also goes through it, so a dialog without a row here does not keep the carnival page open.
constexpr std::pair<CarnivalDialog, HallDialog> CARNIVAL_SLOTS[] = {
    {CarnivalDialog::Carnie, HallDialog::Carnie},
    {CarnivalDialog::AngelGift, HallDialog::AngelGift},
    {CarnivalDialog::Wish, HallDialog::Wish},
    {CarnivalDialog::Angel, HallDialog::Angel},
    {CarnivalDialog::WishList, HallDialog::WishList},
    {CarnivalDialog::WishGiftList, HallDialog::WishGiftList},
    {CarnivalDialog::Refine, HallDialog::Refine},
    {CarnivalDialog::Pieces, HallDialog::Pieces},
    {CarnivalDialog::TreasureHouse, HallDialog::TreasureHouse},
    {CarnivalDialog::RightsGame, HallDialog::RightsGame},
    {CarnivalDialog::Rainbow, HallDialog::Rainbow},
    {CarnivalDialog::Certificate, HallDialog::Certificate},
    {CarnivalDialog::BangleShow, HallDialog::BangleShow},
    {CarnivalDialog::LoveTree, HallDialog::LoveTree},
};

}  // namespace

// Opens the dialog that follows the closed one, if there is one, and then lets LeaveCarnival
// decide whether the page is done. A slot without a row in the table is ignored.
void CStateCommunityHall::OnCarnivalDialogClosed(HallDialog slot) {
    const auto closed = std::find_if(std::begin(CARNIVAL_SLOTS), std::end(CARNIVAL_SLOTS),
                                     [slot](const auto& row) { return row.second == slot; });
    if (closed == std::end(CARNIVAL_SLOTS)) {
        return;
    }
    // The comparison relies on the order of the CarnivalDialog values: kinds up to WishGiftList
    // can lead to another dialog, later ones go straight to LeaveCarnival.
    if (g_pDialogRequest != nullptr && closed->first <= CarnivalDialog::WishGiftList) {
        const CarnivalDialog next = NextCarnivalDialog(closed->first, *g_pDialogRequest);
        for (const auto& [kind, nextSlot] : CARNIVAL_SLOTS) {
            if (kind == next) {
                // There is no return after this. LeaveCarnival below still runs and stays on the
                // page if it finds the new dialog in its slot and not closed.
                OpenDialog(nextSlot, MakeCarnivalDialog(next));
            }
        }
    }
    LeaveCarnival();
}

// The carnival's page shows the scene alone: with none of its dialogs left the walk returns to
// the square, whose bar and buttons come back on arrival.
void CStateCommunityHall::LeaveCarnival() {
    // A code already set belongs to a walk under way and must not be overwritten by the walk back.
    if (m_page != HALL_PAGE_CARNIVAL || HallCode() != HALL_CODE_NONE || m_leaveArmed != 0) {
        return;
    }
    // A slot can still hold a dialog that has already closed. Such a dialog does not count; only
    // one that is still open keeps the page.
    for (const auto& row : CARNIVAL_SLOTS) {
        if (const CDialogBase* const dialog = GetDialog(row.second);
            dialog != nullptr && !dialog->IsClosed()) {
            return;
        }
    }
    SetHallCode(HALL_CODE_FROM_CARNIVAL);
}

// Code 6 of the dialog request, left by a screen that closed for the alchemy dialog. While the
// hub or the player panel is still on the dialog layer (closing), the code waits for it.
void CStateCommunityHall::OpenRefineRequest() {
    constexpr int32_t REFINE_REQUEST = 6;
    if (g_pDialogRequest == nullptr || g_pDialogRequest->action != REFINE_REQUEST ||
        GetDialog(HallDialog::Carnie) != nullptr ||
        GetDialog(HallDialog::PlayerInformation) != nullptr ||
        GetDialog(HallDialog::Refine) != nullptr) {
        return;
    }
    // The request is used up before the dialog opens, so later calls do not open it a second time.
    g_pDialogRequest->action = 0;
    OpenDialog(HallDialog::Refine, std::make_unique<CRefineDlg>());
}

bool CStateCommunityHall::LeaveForStarAgency() {
    hall::Fade();
    m_nextState = STATE_VEVIV_STAR;
    Leave();
    return true;
}

// The end of m_lobbyEffects[1], restarted here, is what OnHallEffectEnd waits for to finish
// closing the page. Callers set the code and the next state around this call, and they are read
// when that effect ends.
void CStateCommunityHall::RunLobbyClosingEffects() {
    hall::Show("hallwin0", true);  // the page gives the bar its place back
    // An opening fade still running on the same window would undo each closing step, and
    // the page would never close.
    for (const size_t i : {0u, 2u, 4u, 6u}) {  // tranwin11, 21, 31, 41
        hall::Reset(m_lobbyEffects[i]);
    }
    for (const size_t i : {1u, 3u, 5u, 7u}) {  // tranwin12, 22, 32, 42
        hall::Restart(m_lobbyEffects[i]);
    }
}

// Shared way out of the lobby page. A next of 0 keeps the player in this state, as for the house
// area with code 42. Any other value is stored in m_nextState and raises m_leaveFlag.
void CStateCommunityHall::LeaveLobbyPage(int32_t next, uint32_t code, bool redirect) {
    hall::EnableScreen(false);
    RunLobbyClosingEffects();
    hall::PlaySE(SOUND_OUT);
    m_transitionRunning = 1;
    m_transitionStep    = 0;
    if (m_scene != nullptr) {
        m_scene->m_walkStep    = 2;
        m_scene->m_currentArea = -1;
    }
    if (next != 0) {
        m_nextState = next;
        m_leaveFlag = 1;
    }
    if (redirect && IState::States() != nullptr) {
        // OnHallEffectEnd reads this flag when the closing effect ends: with it set, the scene's
        // walk step stays as it is instead of going to 8.
        IState::States()->m_redirectToHall = 1;
    }
    SetHallCode(code);
}

void CStateCommunityHall::LeaveLobbyForShop() {
    LeaveLobbyPage(14, 41, false);
}

void CStateCommunityHall::LeaveLobbyForFamily() {
    LeaveLobbyPage(23, 43, true);
}

void CStateCommunityHall::LeaveLobbyForHouse() {
    LeaveLobbyPage(0, 42, false);
}

void CStateCommunityHall::LeaveLobbyForRanking() {
    if (g_pGameConfig != nullptr) {
        g_pGameConfig->m_webPageKind = 4;
    }
    LeaveLobbyPage(STATE_WEB, 45, true);
}

void CStateCommunityHall::LeaveLobbyForWedding() {
    // The next state is the hall itself. Code 44 is also one of the two that OnHallEffectEnd
    // exempts from walk step 8.
    LeaveLobbyPage(STATE_COMMUNITY_HALL, 44, false);
}

void CStateCommunityHall::OnReturnToSquare() {
    RunLobbyClosingEffects();
    if (g_pCameraMgr != nullptr) {
        g_pCameraMgr->UseDefaultCamera();
    }
    hall::PlaySE(SOUND_OUT);
    SetHallCode(HALL_CODE_TO_SQUARE);
    // Going back to the square is no change of state, so a next state chosen earlier must not
    // remain.
    m_nextState = 0;
}

// --- the square -------------------------------------------------------------------------------

// The map object under a screen point. The pick projects through the device's transforms,
// which hold the interface's own between frames: the 3D camera's are put back first.
int32_t CStateCommunityHall::PickArea(int32_t x, int32_t y) const {
    if (g_pRenderSys != nullptr && g_pRenderSys->GetDevice() != nullptr &&
        g_pCameraMgr != nullptr) {
        g_pRenderSys->GetDevice()->SetTransform(TransformType::View, g_pCameraMgr->GetView());
        g_pRenderSys->GetDevice()->SetTransform(TransformType::Projection,
                                                g_pCameraMgr->GetProjection());
    }
    // -1 stands for no object. PickedArea rejects it as below 0 and UpdateAreaHalos lights no halo
    // for it.
    int32_t picked = -1;
    // m_scene is used without a test, so callers must check it first, as SquareMouseMove and
    // SquareClick do.
    m_scene->PickHouseObject(x, y, &picked, false);
    return picked;
}

// Stores the object under the pointer, from which UpdateAreaHalos chooses the halo to light.
// During a walk, or with one of the two dialogs present, it stores -1, so a halo that is lit fades
// out.
void CStateCommunityHall::SquareMouseMove(int32_t x, int32_t y) {
    if (m_scene == nullptr) {
        return;
    }
    if (HallCode() != 0 || GetDialog(HallDialog::Marriage) != nullptr ||
        GetDialog(HallDialog::IntimateFriend) != nullptr) {
        m_scene->m_currentArea = -1;
        return;
    }
    m_scene->m_currentArea = PickArea(x, y);
}

void CStateCommunityHall::SquareClick(int32_t x, int32_t y) {
    if (m_scene == nullptr || m_scene->m_walkStep != 1) {
        return;  // only while the camera rests on the square
    }
    PickedArea(PickArea(x, y));
}

// Acts on a picked map object. 0 to 6 start a walk with code ch + 1, 7 goes to OnBack, and 32 to
// 42 without 39 and 40 are task markers. Other numbers, including -1, do nothing.
void CStateCommunityHall::PickedArea(int32_t ch) {
    if (m_scene == nullptr || m_scene->m_walkStep != 1) {
        return;
    }
    if (IsLimited()) {
        hall::Enable("hallhouse", false);
        hall::Enable("hallrank", false);
        // This comes before the other cases, so on a limited channel the task markers and the way
        // out through object 7 are dropped too.
        if (ch != 4) {
            return;
        }
    }
    const bool taskMarker = ch >= 32 && ch <= 42 && ch != 39 && ch != 40;
    if (!taskMarker && (ch < 0 || ch > 7)) {
        return;
    }
    // A player signed up for a partner contest waits here to be matched.
    if (g_pPartnerMgr != nullptr && g_pPartnerMgr->IsSignedUp() != 0) {
        hall::Box(1, "您正处于报名状态，请在大厅等候自动匹配对手。");
        return;
    }
    // The sign-up test above comes first, so a signed-up player can neither take a task nor leave
    // through object 7.
    if (taskMarker) {
        AcceptTask(ch);
        return;
    }
    if (ch == 7) {
        OnBack();
        return;
    }
    // One window, one fade: run together, the fade-in and the fade-out undo each other's step
    // every frame and never end on a steady frame rate. The bar leaves as the player walks off.
    hall::Reset(m_tranHall0);
    hall::Restart(m_tranHall1);
    HideTaskMarkers();
    hall::Show("BnBubble", false);
    hall::Show(m_listShow, true);
    hall::Enable(m_listShow, true);
    hall::Show(m_avtShow, false);
    hall::Show("AvatarShow", true);
    m_transitionRunning = 1;
    m_transitionStep    = 0;  // the walk plays its camera set, as every other walk does
    // Object 4 becomes code 5, for example: camera set 81 with a fade. Object 2 becomes code 3,
    // the code GoToWeddingArea uses from the square, and so needs the same item list request.
    SetHallCode(static_cast<uint32_t>(ch) + 1);
    if (ch == 2) {
        SendItemListRequest();
    }
    m_scene->m_walkStep = 2;
    ShowHalos(false);
    m_scene->m_currentArea = -1;
}

// Each halo's state runs in a circle: 0 hidden, 1 fading in, 2 lit, 3 fading out. This method
// makes the steps 0 to 1 and 2 to 3; OnHallEffectEnd makes 1 to 2 and 3 to 0 when the fade ends.
// States 1 and 3 keep a running fade from being restarted.
void CStateCommunityHall::UpdateAreaHalos() {
    if (m_page != HALL_PAGE_SQUARE || m_scene == nullptr) {
        return;
    }
    const int32_t a = m_scene->m_currentArea;
    if (a >= 0 && a < HALL_HALOS && m_haloState[static_cast<size_t>(a)] == 0) {
        hall::Restart(m_haloShow[static_cast<size_t>(a)]);
        m_haloState[static_cast<size_t>(a)] = 1;
    }
    for (int32_t i = 0; i < HALL_HALOS; ++i) {
        // A halo still fading in when the pointer leaves is in state 1 and is skipped. It fades
        // out on a later call, once the end of its effect has brought it to 2.
        if (i != a && m_haloState[static_cast<size_t>(i)] == 2) {
            hall::Restart(m_haloHide[static_cast<size_t>(i)]);
            m_haloState[static_cast<size_t>(i)] = 3;
        }
    }
}

// Follows up an effect that has ended. The effect is told by comparing its pointer with the
// members, and the first match ends the call.
void CStateCommunityHall::OnHallEffectEnd(Ctl2D::ICtlEffect* effect) {
    for (size_t i = 0; i < static_cast<size_t>(HALL_HALOS); ++i) {
        if (effect == m_haloShow[i]) {
            // Takes the state from 1, set by UpdateAreaHalos, to 2, from which the halo may fade
            // out again.
            ++m_haloState[i];
            return;
        }
        if (effect == m_haloHide[i]) {
            m_haloState[i] = 0;
            return;
        }
    }
    for (size_t i = 0; i < static_cast<size_t>(HALL_AREAS); ++i) {
        // The tip effects are stored in pairs: the end of number 2i starts 2i + 1. For area 3 the
        // end of effect 6 starts effect 7.
        if (effect == m_tipEffects[i * 2]) {
            hall::Restart(m_tipEffects[i * 2 + 1]);
            return;
        }
    }
    // The null test matters because an effect that was not found would leave a null member, and a
    // null argument would then match it.
    if (effect != nullptr && (effect == m_tranShop2 || effect == m_tranHouse2)) {
        hall::Show(effect == m_tranShop2 ? "shopwin" : "housewin", false);
        return;
    }
    // Index 1 is the first of the four closing effects. Its end alone counts as the end of the
    // page's closing; the others are reset below whether or not they have finished.
    if (effect != nullptr && effect == m_lobbyEffects[1]) {
        m_lobbyClosing = 1;
        for (Ctl2D::ICtlEffect* const e : m_lobbyEffects) {
            if (e != m_lobbyEffects[8]) {
                hall::Reset(e);
            }
        }
        const uint32_t code     = HallCode();
        const bool     redirect =
            IState::States() != nullptr && IState::States()->m_redirectToHall != 0;
        // Codes 41 and 44 and the redirected exits keep the walk step LeaveLobbyPage gave them. Of
        // the exits by LeaveLobbyPage, code 42 to the house area is the one that goes on to step 8
        // here.
        if (!redirect && code != 41 && code != 44 && m_scene != nullptr) {
            m_scene->m_walkStep = 8;
        }
    }
}

// --- the back handler -------------------------------------------------------------------------

void CStateCommunityHall::OnBack() {
    // 1 means a walk is still running. After arrival the value is 2 and presses are taken again.
    if (m_transitionRunning == 1) {
        return;
    }
    if (HallCode() != 0 || GetDialog(HallDialog::Marriage) != nullptr ||
        GetDialog(HallDialog::IntimateFriend) != nullptr) {
        if (m_scene != nullptr) {
            m_scene->m_currentArea = -1;
        }
        return;
    }
    switch (m_page) {
        case 2:
        case HALL_PAGE_INTIMATE:
        case HALL_PAGE_MARRIAGE:
            hall::Reset(m_tranWedding1);
            hall::Reset(m_tranWedding2);
            hall::Show("weddingwin", false);
            hall::PlaySE(SOUND_OUT);
            // Code 13 lies in the range 9 to 15, whose walks CheckAreaArrival finishes on the
            // square.
            SetHallCode(13);
            return;
        case 3:
        case HALL_PAGE_HOUSE: {
            Ctl2D::ICtlEffect* const opening = m_page == 3 ? m_tranShop1 : m_tranHouse1;
            // The press is dropped while the window is still opening, so the opening and closing
            // effects do not run on it together.
            if (!hall::Finished(opening)) {
                return;
            }
            hall::Restart(m_page == 3 ? m_tranShop2 : m_tranHouse2);
            hall::Restart(m_tranHall1);
            HideTaskMarkers();
            hall::Show("BnBubble", false);
            hall::PlaySE(SOUND_OUT);
            // Code 9 plays camera set 80 from the shop and code 12 plays set 86 from the house
            // area. Both end on the square.
            SetHallCode(m_page == 3 ? 9 : 12);
            m_transitionRunning = 1;
            return;
        }
        case HALL_PAGE_LOBBY: {
            // One dialog a press, in this order; the square once none is open.
            constexpr HallDialog ORDER[] = {HallDialog::RoomCreate,
                                            HallDialog::RoomPassword,
                                            HallDialog::PlayerInformation,
                                            HallDialog::BabyInfo,
                                            HallDialog::CohabitHouseInfo,
                                            HallDialog::PartnerPet,
                                            HallDialog::PetAdventureResult,
                                            HallDialog::Options,
                                            HallDialog::Rainbow,
                                            HallDialog::SecondBossNotice,
                                            HallDialog::QuickEnter,
                                            HallDialog::Mail,
                                            HallDialog::Refine,
                                            HallDialog::Certificate,
                                            HallDialog::BangleShow,
                                            HallDialog::TreasureHouse,
                                            HallDialog::RightsGame,
                                            HallDialog::LoveTree,
                                            HallDialog::FriendNotice,
                                            HallDialog::AddFriend,
                                            HallDialog::Item,
                                            HallDialog::PartnerTeam,
                                            HallDialog::PartnerInfo,
                                            HallDialog::RoomInformation,
                                            HallDialog::DailyTask,
                                            HallDialog::AwardExchange};
            for (const HallDialog slot : ORDER) {
                if (CDialogBase* const dialog = GetDialog(slot);
                    dialog != nullptr && !dialog->IsClosed()) {
                    dialog->Close();
                    return;
                }
            }
            // The picker comes after the dialogs: it is tried only when none of those above is
            // open.
            if (CloseChatExpressionPicker()) {
                return;
            }
            OnReturnToSquare();
            return;
        }
        default:
            break;
    }
    // Closing these two does not use up the press: the method goes on and may still leave the
    // hall. An options dialog does use it up.
    for (const HallDialog slot : {HallDialog::Rainbow, HallDialog::SecondBossNotice}) {
        if (CDialogBase* const dialog = GetDialog(slot)) {
            dialog->Close();
        }
    }
    if (CDialogBase* const options = GetDialog(HallDialog::Options)) {
        options->Close();
        return;
    }
    hall::Restart(m_tranHall1);
    HideTaskMarkers();
    hall::Show("BnBubble", false);
    hall::PlaySE(SOUND_OUT);
    m_nextState = STATE_LOBBY_SEL;
    SetHallCode(HALL_CODE_LEAVE_HALL);
    m_transitionRunning = 1;
    m_transitionStep    = 0;
    if (m_scene != nullptr) {
        // This walk starts at step 8, not 2, so CheckAreaArrival skips its change from 2 to 3 and
        // waits for the scene to stand at 9.
        m_scene->m_walkStep    = 8;
        m_scene->m_currentArea = -1;
    }
    ShowHalos(false);
    // The halos are hidden without their fade-out, so their states are put back to hidden by hand.
    m_haloState.fill(0);
}

// The chat's expression picker of the lobby page, while it is up, goes before the page.
bool CStateCommunityHall::CloseChatExpressionPicker() {
    // The result tells OnBack whether the press was used up: true only when a picker was on screen
    // and has been hidden.
    if (UI() == nullptr || g_pChatSysMgr == nullptr || !m_chat.IsAttached() ||
        g_pChatSysMgr->GetExpressionPanel() == nullptr) {
        return false;
    }
    // The screen's button bears the window's name; the menu's window is no button.
    Ctl2D::CCtlEventSink* const picker = UI()->FindControl("expression");
    if (picker == nullptr || dynamic_cast<Ctl2D::CCtlButton*>(picker) != nullptr ||
        !picker->CanTakeInput()) {
        return false;
    }
    picker->Show(false);  // the opener shows it again with the next press
    UI()->HidePopMenu();
    return true;
}

// --- menus ------------------------------------------------------------------------------------

void CStateCommunityHall::BuildMenu(const char* menu, const char* hide, const char* itemFormat,
                                    int32_t disabledItem, const HallMenu& actions) {
    if (UI() == nullptr) {
        return;
    }
    // The pack is current only while the menu's layout is read, and it is reset straight after so
    // that later loads do not look in it.
    SetCurrentPack("Datas\\UI.bin");
    UI()->CreatePopMenu("StateCommunityHall\\PopMenu.xml");
    ResetCurrentPack();
    // The table is kept by its address and read when an item is pressed, so it must outlive the
    // menu. The constants at the top of the file do.
    m_menuActions    = &actions;
    m_menuItemFormat = itemFormat;
    for (int32_t item = 0; item < static_cast<int32_t>(actions.size()); ++item) {
        Ctl2D::CCtlEventSink* const control = UI()->FindControlIndexed(itemFormat, item);
        if (control == nullptr) {
            continue;  // the places menu has four items
        }
        control->m_onCommand.Add(NewDelegate(this, &CStateCommunityHall::OnMenuItem));
        // Items count from 0, so a disabledItem of -1 leaves them all enabled.
        control->Enable(item != disabledItem);
    }
    hall::Show(menu, true);
    hall::Enable(menu, true);
    // Both menus come from the same layout, so the one not asked for is hidden.
    hall::Show(hide, false);
}

// The sender is matched against each item's control to get its index, which is then the index into
// the table BuildMenu stored. A sender that matches none does nothing.
void CStateCommunityHall::OnMenuItem(int32_t, Ctl2D::CCtlEventSink* sender, uint32_t) {
    if (UI() == nullptr || m_menuActions == nullptr) {
        return;
    }
    for (size_t item = 0; item < m_menuActions->size(); ++item) {
        if (UI()->FindControlIndexed(m_menuItemFormat, static_cast<int32_t>(item)) ==
            sender) {
            // The entry is read first and the menu hidden before the action runs, so a walk or
            // dialog starts with the menu already gone.
            const HallAction action = (*m_menuActions)[item];
            UI()->HidePopMenu();
            if (action != nullptr) {
                (this->*action)();
            } else {
                MRV_LOG_INFO("menu item %zu does nothing on this page", item);
            }
            return;
        }
    }
}

void CStateCommunityHall::OpenInfoMenu() {
    BuildMenu("Formal_Pop_Menu", "Apply_Pop_Menu", "Formal_Pop", -1, HALL_INFO_MENU);
}

void CStateCommunityHall::OpenLobbyInfoMenu() {
    BuildMenu("Formal_Pop_Menu", "Apply_Pop_Menu", "Formal_Pop", -1, HALL_LOBBY_INFO_MENU);
}

void CStateCommunityHall::OpenPlacesMenu() {
    // The page is taken from the state manager, not from m_page. On the lobby page item 0, the
    // dance rooms, is disabled.
    const bool lobby =
        IState::States() != nullptr && IState::States()->m_hallPage == HALL_PAGE_LOBBY;
    BuildMenu("Apply_Pop_Menu", "Formal_Pop_Menu", "Apply_Pop", lobby ? 0 : -1, HALL_PLACES_MENU);
}

void CStateCommunityHall::OpenLobbyPlacesMenu() {
    BuildMenu("Apply_Pop_Menu", "Formal_Pop_Menu", "Apply_Pop", 0, HALL_LOBBY_PLACES_MENU);
}

void CStateCommunityHall::OpenOptionsDialog() {
    OpenDialog(HallDialog::Options, std::make_unique<COptionDlg>());
}

// --- cameras ----------------------------------------------------------------------------------

void CStateCommunityHall::ApplyCamera(float ex, float ey, float ez, float tx, float ty, float tz) {
    // The first three values are the eye, the last three the point looked at. Clearing the lists
    // drops a loaded camera track, so this is for placing the camera at rest, not during a walk.
    if (g_pCameraMgr == nullptr) {
        return;
    }
    g_pCameraMgr->ClearCameraLists();
    g_pCameraMgr->UseDefaultCamera();
    g_pCameraMgr->GetActiveCamera()->InitLookAt({ex, ey, ez}, {tx, ty, tz});
    g_pCameraMgr->m_fov               = HALL_FOV;
    // The field of view has just changed, so both projections are marked to be worked out again.
    g_pCameraMgr->m_projectionDirty   = 1;
    g_pCameraMgr->m_uiProjectionDirty = 1;
}

// Chooses where the camera stands and which page shows when the hall is entered. The previous
// state is tested before the code, so a code left over from earlier has no say when the player
// comes from state 6 or 2.
void CStateCommunityHall::SetupAreaCamera() {
    const int32_t  previous = IState::States() != nullptr ? IState::States()->GetPreviousId() : 0;
    const uint32_t code     = HallCode();
    const bool     fromWebLobby =
        previous == 17 && g_pGameConfig != nullptr && g_pGameConfig->m_webPageKind == 5;
    if (previous == 6 || fromWebLobby) {
        ApplyCamera(-22, 258, -145, 5, 255, 7);
        SetHallCode(0);
    } else if (previous == 2) {
        ApplyCamera(-193, 508, -674, -84, 274, -184);
        // Coming from state 2 starts a walk instead of a resting view: with this code
        // CheckAreaArrival finishes on the square. The step of 0 is what StartAreaCamera needs to
        // begin.
        SetHallCode(HALL_CODE_FROM_SEL);
        m_transitionStep    = 0;
        m_transitionRunning = 1;
    } else if (code == 9 || code == 16 || code == HALL_CODE_FROM_WEB) {
        // The view is where the walk begins, not where it ends. Code 9 leads from the shop to the
        // square, so the camera stands in the shop on page 3, and CheckAreaArrival sets the
        // square's page later.
        ApplyCamera(-107, 11, -82, -139, 38, 12);
        SetPage(3);
    } else if (code == 10 || code == 41 || code == 42) {
        ApplyCamera(-22, 258, -145, 5, 255, 7);
        SetPage(HALL_PAGE_LOBBY);
    } else if (code == 11) {
        ApplyCamera(170, 106, 105, 237, 248, 135);
        SetPage(5);
    } else if (code == 12 || code == 21) {
        ApplyCamera(61, 10, -208, 178, 44, -103);
        SetPage(HALL_PAGE_HOUSE);
    } else if (code == 13) {
        ApplyCamera(-174, 31, -168, -226, 46, -86);
        SetPage(2);
    } else if (code == 14) {
        ApplyCamera(45, 44, -9, 114, 69, 133);
        SetPage(0);
    } else if (code == 15) {
        ApplyCamera(-112, 31, 78, -47, 57, 222);
        SetPage(1);
    } else {
        // The square's resting view, used for code 0 and for codes with no case above.
        ApplyCamera(-180, 254, -604, -98, 194, -237);
        SetPage(HALL_PAGE_SQUARE);
    }
}

void CStateCommunityHall::ResetExitCamera() {
    if (g_pCameraMgr == nullptr) {
        return;
    }
    g_pCameraMgr->ClearCameraLists();
    g_pCameraMgr->UseDefaultCamera();
    // Only two of the states being entered get a view of their own; for the others the default
    // camera stays.
    const int32_t entering = IState::States() != nullptr ? IState::States()->GetRequestedId() : 0;
    if (entering == STATE_LOBBY_SEL) {
        ApplyCamera(-146, 572, -599, -62, 358, -200);
    } else if (entering == 23) {
        ApplyCamera(170, 105, 106, 237, 135, 248);
    }
}

// Loads the camera set of the current code once per walk: the step must be 0, and CheckAreaArrival
// raises it to 1. A new walk has to put the step back to 0 to be played.
void CStateCommunityHall::StartAreaCamera() {
    const uint32_t code = HallCode();
    if (code < 1 || code > HALL_CODE_MAX || m_transitionStep != 0 || g_pCameraMgr == nullptr) {
        return;
    }
    g_pCameraMgr->ClearCameraLists();
    const auto start = std::find_if(std::begin(HALL_CAMERA_STARTS), std::end(HALL_CAMERA_STARTS),
                                    [code](const CameraStart& s) { return s.code == code; });
    if (start == std::end(HALL_CAMERA_STARTS)) {
        return;  // 8, 48 and the codes without a walk start nothing
    }
    // Not every entry sets this itself: OnBack's way out of the wedding area stores only code 13.
    // Without it CheckAreaArrival would return early and the walk would not end.
    m_transitionRunning = 1;
    g_pCameraMgr->LoadCameraSet(start->cameraSet);
    g_pCameraMgr->StartMainList();
    switch (start->extra) {
        case CameraStart::FadeArrival:
            hall::Fade();
            m_fadeOnArrival = 1;
            break;
        case CameraStart::FadeSetup:
            hall::Fade();
            m_fadeOnSetup = 1;
            break;
        case CameraStart::WalkEight:
            if (m_scene != nullptr) {
                // Replaces the step the entry may have set. The codes with this extra all lead
                // back to the square, apart from 46.
                m_scene->m_walkStep = 8;
            }
            break;
        case CameraStart::WalkTwo:
        case CameraStart::WalkTwoFade:
            if (m_scene != nullptr) {
                // These are codes 36 to 40, the walks that start in the wedding area.
                m_scene->m_walkStep = 2;
            }
            // Only code 39 has this, the walk from the wedding area to the dance rooms. It fades
            // on arrival just as codes 5, 17 and 22 do for the same goal from other areas.
            if (start->extra == CameraStart::WalkTwoFade) {
                hall::Fade();
                m_fadeOnArrival = 1;
            }
            break;
        case CameraStart::None:
            break;
    }
}

void CStateCommunityHall::CheckAreaArrival() {
    const uint32_t code = HallCode();
    if (m_transitionRunning == 0 || code < 1 || code > HALL_CODE_MAX) {
        return;
    }
    // A walk whose camera set is missing arrives at once rather than never.
    const bool ended = g_pCameraMgr == nullptr || g_pCameraMgr->IsTrackEnded() ||
                       g_pCameraMgr->GetListCount(CameraList::A) == 0;
    // The step is 0 on the first call of a walk, so arrival is tested from the second call on,
    // when the camera track has had its chance to start.
    if (m_transitionStep == 1 && ended) {
        // Back from a passed certification: its gift waits in the mailbox, told as the walk ends.
        if (g_pAngelBadgeMgr != nullptr && g_pAngelBadgeMgr->returned != 0 &&
            g_pAngelBadgeMgr->passed != 0) {
            // Both flags are cleared together so that the message shows once.
            g_pAngelBadgeMgr->returned = g_pAngelBadgeMgr->passed = 0;
            hall::Box(1, "恭喜获得天使大礼包，请去邮箱查看");
        }
        hall::EnableScreen(true);
        m_transitionRunning = 2;
        // These walks end on the square and are completed here. Clearing the code at the end stops
        // further calls at the top of the method and lets the pointer and the back handler work
        // again.
        if ((code >= 9 && code <= 15) || code == HALL_CODE_FROM_SEL) {
            hall::Restart(m_tranHall0);
            if (m_familyItemFlag != 0) {
                hall::Show("BnBubble", true);
            }
            SetPage(HALL_PAGE_SQUARE);
            OnTaskMarksAck();  // the markers stand on the square only
            if (m_scene != nullptr) {
                // A click on the square needs step 1, so clicks are not taken until the step has
                // moved on from 0.
                m_scene->m_walkStep = 0;
            }
            ShowHalos(true);
            SetHallCode(0);
        } else if (m_scene != nullptr) {
            // The code is kept here, so the method comes through again on later calls. For code 5
            // one call turns step 2 into 3, and a later one, once the scene stands at 9, turns it
            // into 5, where the frame acts on the code.
            if ((code >= 1 && code <= 7) || (code >= 16 && code <= 45)) {
                if (m_scene->m_walkStep == 2) {
                    m_scene->m_walkStep = 3;
                }
            }
            if (((code >= 1 && code <= 7) || (code >= 16 && code <= 45) ||
                 code == HALL_CODE_LEAVE_HALL) &&
                m_scene->m_walkStep == 9) {
                m_scene->m_walkStep = 5;
            }
        }
    }
    // This comes after the arrival test, so a walk cannot end on its first call. StartAreaCamera
    // plays nothing once the step is 1, so it has to run before this method in the frame that
    // starts a walk.
    if (m_transitionStep == 0) {
        m_transitionStep = 1;
    }
}

void CStateCommunityHall::CloseLobbyPage() {
    if (g_pMailCache != nullptr) {
        g_pMailCache->Clear();
    }
    m_chat.Unbind();
    hall::Show("Bubble", false);
    if (IState::States() != nullptr) {
        IState::States()->SetPopup(0, nullptr);
    }
    for (const HallDialog slot : {HallDialog::RoomCreate,
                                  HallDialog::RoomPassword,
                                  HallDialog::PlayerInformation,
                                  HallDialog::PartnerPet,
                                  HallDialog::PetAdventureResult,
                                  HallDialog::Options,
                                  HallDialog::PartnerTeam,
                                  HallDialog::PartnerInfo,
                                  HallDialog::AddFriend,
                                  HallDialog::QuickEnter,
                                  HallDialog::Mail,
                                  HallDialog::Carnie,
                                  HallDialog::AngelGift,
                                  HallDialog::Wish,
                                  HallDialog::Angel,
                                  HallDialog::WishList,
                                  HallDialog::WishGiftList,
                                  HallDialog::TreasureHouse,
                                  HallDialog::RightsGame,
                                  HallDialog::LoveTree,
                                  HallDialog::FriendNotice,
                                  HallDialog::Item,
                                  HallDialog::RoomInformation,
                                  HallDialog::BabyInfo,
                                  HallDialog::Activity}) {
        // The slot is emptied at once, without the Close call OnBack uses. A pointer got earlier
        // from GetDialog for one of these slots must not be used after this.
        m_dialogs[static_cast<size_t>(slot)].reset();
    }
}
