// The whole client, headless, against the sandbox with the player's badge book coming with her
// room: the two badges she wears stand over her head, and the pointer over her seat's portrait
// opens the panel of her eleven honours, ten at a time; the panel's scroll bar shows the
// eleventh, and the pointer elsewhere puts the panel away. Input only through SDL's queue.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "2DControl/CtlAvtShow.h"
#include "2DControl/CtlButton.h"
#include "2DControl/CtlScrollBar.h"
#include "LayoutCheck.h"
#include "MrvUIMgr.h"
#include "SongApproach.h"
#include "StateMgr.h"
#include "WalkSupport.h"
#include "gamedata/room/RoomData.h"
#include "state/room/StateRoom.h"

namespace {

class RoomHonoursWalk : public CWalkFixture {};

Ctl2D::CCtlWindow* ScreenWindow(const std::string& name) {
    return dynamic_cast<Ctl2D::CCtlWindow*>(g_pMrvUIMgr->FindControl(name));
}

// The item codes the panel's ten views show, -1 for a hidden one.
std::array<int32_t, 10> PanelCodes(const CStateRoom& room) {
    std::array<int32_t, 10> codes{};
    for (size_t i = 0; i < codes.size(); ++i) {
        const Ctl2D::CCtlAvtShow* const view = room.GetHonourPanelView(i);
        codes[i] = view != nullptr && view->IsShown() ? view->lastItemCode : -1;
    }
    return codes;
}

TEST_F(RoomHonoursWalk, APortraitOpensItsPlayersHonoursWhichScrollAndGoWithThePointer) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"room_badges", "1"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    enum class Leg { Worn, Open, Scrolled, Away, Done };
    Leg           leg = Leg::Worn;
    CSongApproach approach;
    const auto    room = [] { return Current<CStateRoom>(); };
    const auto    bar  = [] {
        return dynamic_cast<Ctl2D::CCtlScrollBar*>(ScreenWindow("Scr_HonourFullList"));
    };
    approach.SetRoomStep([&](int settled) {
        CStateRoom* const r = room();
        if (r == nullptr || settled <= 2 || g_pRoomData == nullptr) {
            return false;
        }
        const int32_t            own   = g_pRoomData->m_ownSeat;
        const Ctl2D::CCtlWindow* panel = ScreenWindow("Win_HonourPanel");
        switch (leg) {
            case Leg::Worn: {
                // Her two worn badges over her head, the five other views empty.
                const Ctl2D::CCtlAvtShow* const first  = r->GetHonourAvatar(own, 0);
                const Ctl2D::CCtlAvtShow* const second = r->GetHonourAvatar(own, 1);
                if (first == nullptr || !first->IsShown() || second == nullptr ||
                    !second->IsShown()) {
                    return false;
                }
                EXPECT_EQ(first->lastItemCode, 100121);
                EXPECT_EQ(second->lastItemCode, 100140);
                EXPECT_FALSE(r->GetHonourAvatar(own, 2)->IsShown());
                EXPECT_TRUE(panel != nullptr && !panel->IsShown()) << "the panel waits for the pointer";
                PushMove(ControlCentre(*ScreenWindow("AvatarView" + std::to_string(own + 1))));
                leg = Leg::Open;
                return false;
            }
            case Leg::Open: {
                if (panel == nullptr || !panel->IsShown()) {
                    return false;
                }
                const std::array<int32_t, 10> first = {100120, 100121, 100130, 100140, 100160,
                                                       100161, 100180, 100181, 100182, 100183};
                EXPECT_EQ(PanelCodes(*r), first);
                EXPECT_TRUE(bar() != nullptr && bar()->IsShown()) << "eleven honours scroll";
                EXPECT_EQ(bar()->GetMaximum(), 1);
                EXPECT_TRUE(LayoutCheck::FindOverlaps(*panel, "the honour panel").empty());
                EXPECT_TRUE(
                    LayoutCheck::FindTextsThatDoNotFit(*panel, "the honour panel",
                                                       LayoutCheck::Shown::Only)
                        .empty());
                // The pointer crosses into the panel to its scroll bar's lower arrow: the panel
                // stays, and the arrow shows the eleventh.
                PushClick(ControlCentre(*bar()->GetDownButton()));
                leg = Leg::Scrolled;
                return false;
            }
            case Leg::Scrolled: {
                if (r->GetHonourScrollStart() != 1) {
                    return false;
                }
                EXPECT_TRUE(panel->IsShown());
                const std::array<int32_t, 10> next = {100121, 100130, 100140, 100160, 100161,
                                                      100180, 100181, 100182, 100183, 100184};
                EXPECT_EQ(PanelCodes(*r), next);
                PushMove({400, 300});
                leg = Leg::Away;
                return false;
            }
            case Leg::Away:
                if (!panel->IsShown()) {
                    leg = Leg::Done;
                }
                return false;
            case Leg::Done:
                return false;  // the walk ends here, before the song
        }
        return false;
    });
    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        approach.Step(settled);
        return leg == Leg::Done;
    });
    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(leg, Leg::Done) << run.stalled;
    EXPECT_EQ(MissingFilesInTheLog(), "");
}

// Three achievements the server names for her seat stand over her head in a row, centred, and
// her title gives them its place.
TEST_F(RoomHonoursWalk, AchievementsShownOnASeatStandOverTheHeadInPlaceOfTheTitle) {
    CTestServer server(TestServerScript::Sandbox(),
                       {.runTimeoutMs = 0,
                        .params       = QuietWalkParams({{"room_achievements", "1"}}),
                        .testClock    = true});
    ASSERT_NE(server.GetPort(), 0) << server.GetOutput();

    bool          seen = false;
    CSongApproach approach;
    approach.SetRoomStep([&](int settled) {
        const CStateRoom* const r = Current<CStateRoom>();
        if (r == nullptr || settled <= 2 || g_pRoomData == nullptr || seen) {
            return false;
        }
        const int32_t            own  = g_pRoomData->m_ownSeat;
        const Ctl2D::CCtlStatic* head = r->GetHeadPicture(own, 2);
        if (head == nullptr || head->GetWidth() != 24) {
            return false;  // the third picture has not come yet
        }
        for (size_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "achievement " << k);
            const Ctl2D::CCtlStatic* const picture = r->GetHeadPicture(own, k);
            EXPECT_EQ(picture->GetWidth(), 24) << "its picture";
            EXPECT_EQ(picture->m_x, static_cast<float>(25 * (static_cast<int32_t>(k) - 1) - 12));
        }
        EXPECT_EQ(r->GetOverheadLabel(own, 2)->GetText(), "") << "the title gives way";
        seen = true;
        return false;
    });
    const WalkRun run = RunWalk(server, WALK_LIMIT, [&](int settled) {
        approach.Step(settled);
        return seen;
    });
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(seen) << run.stalled;
    EXPECT_EQ(MissingFilesInTheLog(), "");
}

}  // namespace
