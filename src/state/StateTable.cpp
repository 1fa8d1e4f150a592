// The state table: every state the client has, by id (see StateTable.h).

#include "state/StateTable.h"

#include "state/cohabithouse/StateMyCohabitHouse.h"
#include "state/developer/StateAvatarShow.h"
#include "state/developer/StateDebugMenu.h"
#include "state/developer/StateNote.h"
#include "state/developer/StateSceneViewer.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyshop/StateFamilyShop.h"
#include "state/gameplay/StateGameplay.h"
#include "state/gameplay_kx/StateGamePlay_KX.h"
#include "state/gameplaymatch/StateGameplayMatch.h"
#include "state/hall/StateCommunityHall.h"
#include "state/lobby/StateLobby.h"
#include "state/login/StateLogin.h"
#include "state/matchlobby/StateMatchLobby.h"
#include "state/matchroom/StateMatchRoom.h"
#include "state/myhouse/StateMyHouse.h"
#include "state/replay/StateReplay.h"
#include "state/replay_kx/StateReplay_KX.h"
#include "state/room/StateRoom.h"
#include "state/serversel/StateLobbySel.h"
#include "state/shop/StateShop.h"
#include "state/teaching/StateTeaching.h"
#include "state/vevivstar/StateVevivStar.h"
#include "state/web/StateWeb.h"

namespace {

// Pairs each state id with a name and a function that builds that state's object, and hands the
// whole list out as a read-only view. Nothing is constructed when the table is set up: a row holds
// just the address of one MakeState instantiation, and a state comes to life when a caller invokes
// the row's make. The caller then owns the result.
template <class T>
std::unique_ptr<IState> MakeState() {
    // The unique_ptr<T> converts to unique_ptr<IState> on return, so T must derive from IState and
    // be constructible without arguments. Deletion later goes through IState's virtual destructor.
    return std::make_unique<T>();
}

// Look a row up by its id, not by its position: the ids have gaps, so id 6 sits at index 4 and id
// 29 at index 24. The class name is no key either, since ids 14 and 20 both build CStateShop.
constexpr GameStateRow kStates[] = {
    {1, "CStateLogin", MakeState<CStateLogin>},
    {2, "CStateLobbySel", MakeState<CStateLobbySel>},
    {3, "CStateLobby", MakeState<CStateLobby>},
    {4, "CStateMatchLobby", MakeState<CStateMatchLobby>},
    {6, "CStateRoom", MakeState<CStateRoom>},
    {7, "CStateMatchRoom", MakeState<CStateMatchRoom>},
    {8, "CStateMatchRoom_Stage", MakeState<CStateMatchRoom_Stage>},
    {9, "CStateTeaching", MakeState<CStateTeaching>},
    {10, "CStateGameplay", MakeState<CStateGameplay>},
    {11, "CStateGameplayMatch", MakeState<CStateGameplayMatch>},
    {12, "CStateGameplayMatch_Stage", MakeState<CStateGameplayMatch_Stage>},
    {13, "CStateGamePlay_KX", MakeState<CStateGamePlay_KX>},
    {14, "CStateShop", MakeState<CStateShop>},
    {15, "CStateMyHouse", MakeState<CStateMyHouse>},
    {16, "CStateCommunityHall", MakeState<CStateCommunityHall>},
    {17, "CStateWeb", MakeState<CStateWeb>},
    {18, "CStateReplay", MakeState<CStateReplay>},
    {19, "CStateReplay_KX", MakeState<CStateReplay_KX>},
    {20, "CStateShop", MakeState<CStateShop>},
    {23, "CStateFamilyCenter", MakeState<CStateFamilyCenter>},
    {24, "CStateFamilyRoom", MakeState<CStateFamilyRoom>},
    {25, "CStateFamilyShop", MakeState<CStateFamilyShop>},
    {26, "CStateMyCohabitHouse", MakeState<CStateMyCohabitHouse>},
    {27, "CStateVevivStar", MakeState<CStateVevivStar>},
    {29, "CStateDebugMenu", MakeState<CStateDebugMenu>},
    {30, "CStateAvatarShow", MakeState<CStateAvatarShow>},
    {31, "CStateNote", MakeState<CStateNote>},
    {32, "CStateSceneView", MakeState<CStateSceneViewer>},
};

}  // namespace

std::span<const GameStateRow> GameStateTable() {
    // The span takes its length from the array, so a new row needs no count changed. It copies
    // nothing and stays valid because kStates has static storage.
    return kStates;
}
