// What the family centre, the clubhouse and the family shop leave in the state manager's pop-up
// slots when the player goes: the call pop-up goes with its pictures, the quit prompt stays.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "StateScreenFixture.h"
#include "dialog/DialogBase.h"
#include "dialog/notice/CallPopupMgr.h"
#include "gamedata/family/FamilyMgr.h"
#include "gamedata/player/PlayerInfo.h"
#include "gamedata/player/PlayerInfoMgr.h"
#include "platform/Gbk.h"
#include "state/familycenter/StateFamilyCenter.h"
#include "state/familyroom/StateFamilyRoom.h"
#include "state/familyshop/StateFamilyShop.h"

namespace {

// Stands for any pop-up: it draws nothing, and the test only asks whether its slot is still
// filled.
class CStandingDialog : public CDialogBase {
public:
    void Create() override {}
    void Update() override {}
};

// The state is given as a function and not as an object, because the parameters are made before
// any fixture exists and a state needs the fixture's managers around it.
struct FamilyState {
    const char*                              layout;
    std::function<std::unique_ptr<IState>()> make;
};

class FamilyExitsTest : public CStateScreenFixture,
                        public ::testing::WithParamInterface<FamilyState> {
protected:
    // The layouts have to be in place before the test calls Load2DInterface, and the local player
    // gets a family so that the family screens have a member to show.
    FamilyExitsTest() {
        Install(GetParam().layout);
        Install("StateCommunityHall/PopMenu.xml");
        m_net->Connect("127.0.0.1", 9000);
        CPlayerInfo local;
        SetText(local.nickname, "player");
        SetText(local.familyName, "Stars");
        local.familyId   = 77;
        local.familyRole = 255;
        local.hasFamily  = 1;
        m_players.AddPlayer(local, true, true);
    }

    // Both outlive the state, which is local to the test body and destroyed before the fixture.
    CPlayerInfoMgr m_players;
    CFamilyMgr     m_family;
};

TEST_P(FamilyExitsTest, TheCallPopUpLeavesWithTheStateAndTheQuitPromptStays) {
    const std::unique_ptr<IState> state = GetParam().make();
    state->Load2DInterface();
    state->Initialize();
    // Filled after Initialize and just before Exit, so what is left in the slots afterwards is the
    // work of Exit alone.
    m_states.SetPopup(CCallPopupMgr::POPUP_SLOT, std::make_unique<CStandingDialog>());
    m_states.SetPopup(1, std::make_unique<CStandingDialog>());
    state->Exit();
    EXPECT_EQ(m_states.GetPopup(CCallPopupMgr::POPUP_SLOT), nullptr)
        << "its text would stand on the next screen without its unloaded panel";
    EXPECT_NE(m_states.GetPopup(1), nullptr);
    // Exit left this dialog standing, so the test takes it away itself before the fixture is torn
    // down.
    m_states.SetPopup(1, nullptr);
}

// Each state gets a fixture of its own, so nothing one of them leaves behind can help or spoil the
// next.
INSTANTIATE_TEST_SUITE_P(
    Family, FamilyExitsTest,
    ::testing::Values(FamilyState{"FamilyCenter/FamilyCenter.xml",
                                  [] { return std::make_unique<CStateFamilyCenter>(); }},
                      FamilyState{"FamilyRoom/FamilyRoom.xml",
                                  [] { return std::make_unique<CStateFamilyRoom>(); }},
                      FamilyState{"FamilyShop/FamilyShop.xml",
                                  [] { return std::make_unique<CStateFamilyShop>(); }}));

}  // namespace
